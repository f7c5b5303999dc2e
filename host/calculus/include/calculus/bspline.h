// B-spline curve algorithms on BCURVE_DATA records: span search, basis
// functions and their derivatives, evaluation, knot insertion, removal and
// refinement, degree elevation, splitting, joining, reversal,
// reparameterisation and compatibility of several curves.
//
// Statuses: 0 success; 1 bad argument (null record, parameter not finite,
// multiplicity or order out of reach); 2 the record itself is invalid (knots out
// of order, too few poles, empty parameter range); 3 the operation could not be
// done (a knot that cannot be removed within the tolerance, ends that do not meet).
#pragma once

#include "calculus/records.h"

// --- Basis functions ------------------------------------------------------

// Non-zero basis functions of a knot vector and their derivatives at t. `side` 1
// takes the span to the right of an interior knot, 0 the span to its left. out[d]
// receives the `order` values of derivative d for d = 0 .. nderiv (nderiv below
// order). Returns the span index s (knots[s] <= t < knots[s + 1], within the
// domain [knots[order - 1], knots[knot_count - order]]); the first non-zero basis
// function is s - order + 1. Returns -1 for bad input.
int compute_bsplines(double t, int nderiv, int side, int order, int knot_count, const double* knots, double** out);

// --- Record services ------------------------------------------------------

// Status of a record's consistency (0 when it can be evaluated).
int BCEV_check_bcurve_data(const BCURVE_DATA* curve);

// Parameter range [knots[order - 1], knots[pole_count]].
void BCEV_ask_range(const BCURVE_DATA* curve, double range[2]);

// New record of n poles and the order, weights 1, positions 0, default knots
// (uniform and clamped on [0, 1]). A periodic record has room for the n poles
// and the order - 1 repeated after them, uniform unclamped knots whose domain
// is [0, 1] once its pole count is n + order - 1; it starts with pole count n,
// and the caller sets n + order - 1 after filling it (em0952). Null for bad counts.
BCURVE_DATA* BCEV_alloc_bcurve_data(int n, int order, int periodic);

// Fills a record from `poles` (x, y, z, w, four doubles each, one per record
// pole). For a periodic record (room for pole_count + order - 1 poles) the first
// order - 1 poles are repeated at the end, and the knots become the default
// knots of BCEV_alloc_bcurve_data. Returns 0, or 1 for bad arguments.
int em0952(const double* poles, BCURVE_DATA* curve);

// New record over copies of a knot vector of `knot_count` values and poles
// (x*w, y*w, z*w, w); the pole count is knot_count - order. Null when refused.
BCURVE_DATA* BCEV_alloc_bcurve_data_for_adoption(int order, int periodic, int knot_count, const double* knots,
                                                 const double* poles);

// Deep copy; null for an invalid record.
BCURVE_DATA* BCEV_copy_bcurve_data(const BCURVE_DATA* curve);

// Largest multiplicity of a knot inside the range [knots[degree],
// knots[knot_count - degree - 1]] (0 without one); for a periodic knot vector
// (periodic 1) the seam knot at the range's start counts with all its copies.
// 0 for bad input (too few knots, knots out of order or not finite).
int BCEV_ask_max_multiplicity(int knot_count, const double* knots, int degree, int periodic);
// The same for a record (its pole count + order knots, order - 1, closure).
int BCEV_ask_max_multiplicity(const BCURVE_DATA* curve);

// Greville abscissa of pole i: the mean of knots i + 1 .. i + order - 1 (0 for
// bad input), from the counts and knots or from a record.
double BCEV_calc_ith_Greville_abscissa(int i, int pole_count, int order, const double* knots);
double BCEV_calc_ith_Greville_abscissa(const BCURVE_DATA* curve, int i);

// --- Evaluation -----------------------------------------------------------

// Position and nderiv derivatives (0 to 3) at t, three doubles each, rational
// curves included. Parameters outside the range evaluate the end span's
// polynomial (the curve's natural extension); a periodic curve wraps them.
// Updates the record's span cache. Status as above: callers write records
// directly, so every call checks the knots it reads (the 2 order knots around
// the span, in order and finite, the span holding t) and answers 2, as
// BCEV_check_bcurve_data would, when they are spoilt.
int BCEV_evaluate(BCURVE_DATA* curve, double t, int nderiv, double* out);

// The same in the call form (curve, derivative count, t, out).
int ev0900(BCURVE_DATA* curve, int nderiv, double t, double* out);

// The same in the call form of the loft: (curve, t, derivative count, out, 0, 1).
int bcrv_evaluation(BCURVE_DATA* curve, double t, int nderiv, double* out, int reserved, int one);

// --- Knots ----------------------------------------------------------------

// Inserts u `times` times in place (the multiplicity is capped at the degree).
int bc_add_m_knot(BCURVE_DATA* curve, double u, int times);
// Inserts u once in place.
int BCEV_add_knot_to_bcurve_data(BCURVE_DATA* curve, double u);
// Inserts the non-decreasing values x[0 .. count - 1] in place (knot refinement).
int BCEV_refine_knots(BCURVE_DATA* curve, const double* x, int count);
// Removes the interior knot u up to `times` times in place, as long as the curve
// moves by at most `tolerance`; `removed` receives the number taken out.
int BCEV_remove_knot(BCURVE_DATA* curve, double u, int times, double tolerance, int* removed);

// New record of the same curve with its degree raised by `increase` (>= 0).
// Null for bad input, and for a record with a knot inside its range of
// multiplicity order (the curve breaks there: no degree is raised).
BCURVE_DATA* BCEV_elevate_degree(const BCURVE_DATA* curve, int increase);

// --- Knots by index (pole editors) ------------------------------------------

// Number of knots equal to knots[index] counted from index towards the start
// (left) or the end (right), index itself included; 0 for a bad index.
int bcData_left_multiplicity(const BCURVE_DATA* curve, int index);
int bcData_right_multiplicity(const BCURVE_DATA* curve, int index);
// Inserts u `times` times in place. `index` is the knot span that holds u (the
// index of u's last copy when u is already a knot) and `mult` u's present
// multiplicity (0 when it is no knot); both are checked against the record.
// 0 success; 1 bad arguments (index or multiplicity that do not fit, a result
// above the degree); 2 invalid record. A periodic record takes u in every
// period and stays periodic; its seam knot may be raised at either end of the
// range (the index of its last copy there).
int bcData_insert_knot_with_index(BCURVE_DATA* curve, double u, int index, int mult, int times);
// Removes the interior knot whose last copy is at `index` and whose multiplicity
// is `mult`, up to *count times, in place, as long as the curve moves by at most
// `tolerance`; *count receives the number removed. 0 all removed; 3 fewer (the
// curve would have moved more); 1 bad arguments (index not the last copy of an
// interior knot of that multiplicity); 2 invalid record. A periodic record
// loses the knot in every period; its seam knot only down to one copy.
int bcData_remove_knot(BCURVE_DATA* curve, int index, int mult, int* count, double tolerance);
// Lowers a snap tolerance for the knots of a curve (order, pole count) to a
// quarter of the shortest non-empty knot span of the range, so that a parameter
// snaps to one knot at most; a negative or non-finite tolerance becomes 0.
void BCLZ__adjust_snap_tol(double* tolerance, const double* knots, int order, int pole_count);

// New record of the same curve raised to `degree` (at least the present one).
// Null with *status 1 for a bad degree, 2 for an invalid record; 0 on success.
BCURVE_DATA* em0950(const BCURVE_DATA* curve, int degree, int* status);

// --- Pieces, joins, direction, parameters ---------------------------------

// New clamped record of the piece over range[0] < range[1] inside the curve's
// range (a small overshoot is clamped to it). Null on failure.
BCURVE_DATA* em0941(const BCURVE_DATA* curve, const double range[2]);

// Reverses the direction in place over the same parameter range.
int bc_rev_dir(BCURVE_DATA* curve);

// Maps the parameter range linearly onto [t0, t1] (t0 < t1) in place.
int BCEV_reparameterise(BCURVE_DATA* curve, double t0, double t1);

// Makes an unclamped (periodic) record clamped at both ends in place.
int BCEV_clamp(BCURVE_DATA* curve);

// Extends an open record in place along its end polynomial to parameter t: t above
// the range's end lengthens the end, t below its start the start. The curve stays
// as it was over its former range (the record comes back clamped); a t inside the
// range changes nothing. 0 success, 1 bad input (t not finite, a closed record),
// 2 an invalid record, 3 a weight that the extension makes zero or negative (the
// record is then left as it was).
int BCEV_extend_to_parameter(BCURVE_DATA* curve, double t);

// Joins `count` records end to end into a new clamped record of the highest
// order. `reparameterise` 1 places piece i on [breaks[i - 1], breaks[i]] (piece 0
// starts at 0); 0 keeps each piece's length of range, shifted to follow on.
// Consecutive ends must meet within `tolerance` (the joint takes their mean);
// a piece to be raised to the highest order must not break at a knot inside its
// range (multiplicity order: status 3).
// `reserved`, `reserved_d` and `flags` are accepted and ignored. The pieces stay
// the caller's. Null on failure, with the reason in *status.
BCURVE_DATA* BSRF_join_bcs(int count, BCURVE_DATA** curves, int reparameterise, int reserved, double tolerance,
                           double reserved_d, const double* breaks, int flags, int* status);

// Refines two records of equal order and range in place so that both carry the
// union of their knot vectors. 0, or 1 for different orders, 2 for an invalid
// record, 4 for different parameter ranges.
int BCEV_make_2bcs_compatible(BCURVE_DATA* a, BCURVE_DATA* b);

// Makes several curves compatible: common order (degree elevation) and common
// knot vector, in place. 0 or the first failing status.
int BCEV_make_bcs_compatible(int count, BCURVE_DATA** curves);

// --- Frames and placement ---------------------------------------------------

// Completes a 3x3 frame (rows X, Y, Z; nine doubles) into a right-handed
// orthonormal one; a row of zeros is a missing row. X is required and kept in
// direction. With Z given, Z is made perpendicular to X and Y = Z x X; with Y
// given (and no Z), Y is made perpendicular to X and Z = X x Y. With X alone, Z
// is X crossed with the coordinate axis X leans on least (the axis of X's
// smallest component: X x e_z, e_x x X or e_y x X, as a straight curve's frame
// is chosen), so that a horizontal X gets a horizontal Z and a vertical Y.
// *status: 0 success; 1 no X, or the row given is parallel to X (the frame is
// then left as it was).
void BSRF_get_a_mtx(double frame[9], int* status);

// Transforms a B-curve record in place by a frame M (rows: where the local x,
// y and z axes go), an origin o and a scale k, with p -> M^T p (local
// coordinates to absolute):
//   mode 0 (turn about o):   p' = o + k M^T (p - o)
//   mode 1 (place at o):     p' = o + k M^T p
// Weights are kept. `reserved` is not read. 0 success, 1 bad input (null
// record, mode, non-finite values), 2 an invalid record.
int ev0940_x(int mode, int reserved, BCURVE_DATA* curve, const double frame[9], const double origin[3], double scale);
