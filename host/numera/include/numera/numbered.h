// The numbered geometry helpers of the mathematics library: line, plane and
// circle constructions, angle reductions and comparisons, point mappings by
// orientation matrices, and the B-spline knot-span and basis-function helpers.
// Points and vectors are double[3]; matrices are the nine doubles of an
// MTX3_s (rows X, Y, Z). Every argument comes by pointer or value as stated,
// statuses are written to the out argument named `status` (or returned), and
// an out point is always written (with the input point, or zeros, when the
// construction fails), so that no caller reads an undefined value.
#pragma once

#include "numera/types.h"

// --- Angles and plain numbers ----------------------------------------------

// The angle of the 2D vector (x, y) from the X axis towards Y, in [0, 2 pi);
// 0 for the zero vector or non-finite input. Note the order: y first.
double h053(double y, double x);
// `angle` reduced into one period: the value in [0, period) that differs from
// it by a whole number of periods (period > 0; the angle unchanged otherwise).
double h002(double angle, double period);
// `angle` reduced into [0, 2 pi).
double h0062(double angle);
// Whether `mid` lies strictly inside the counter-clockwise sweep from `start`
// to `end` (all in radians, any turn): *flag = 1 when it does, else 0.
void h012(double start, double end, double mid, int* flag);
// Equality of two numbers: *flag = 1 when |a - b| is within the number
// tolerance (mode 0) or the length tolerance (any other mode), else 0.
// The pair itself is left unchanged. Returns *flag.
int h805(double a, double b, int mode, int* flag);
// Comparison of two numbers beyond the number tolerance e: kind 1 answers
// 1 when a < b - e, kind 2 when a > b + e, kind 0 when |a - b| <= e; else 0.
int h807(double a, double b, int kind);

// --- Points, lines and planes ---------------------------------------------

double h201(const double p[3], const double q[3]);  // distance
// *status = 1 when the two points lie within the length tolerance, else 0.
void h202(const double p[3], const double q[3], int* status);
// *flag = 1 when the two points coincide within the length tolerance, else 0
// (the flag's entry value is ignored).
void h302(const double p[3], const double q[3], int* flag);
// Distance from `point` to the line through a and b (to a when a == b).
double h311(const double point[3], const double a[3], const double b[3]);
// Parameter t of the foot of `point` on the line a + t (b - a); 0 when a == b.
double h314(const double point[3], const double a[3], const double b[3]);
// Foot of `point` on the line through a and b (a when a == b).
void h430(const double point[3], const double a[3], const double b[3], double foot[3]);
// Foot of `point` on the line through line_point along direction (line_point
// when the direction is zero).
void h431(const double point[3], const double line_point[3], const double direction[3], double foot[3]);

// Intersection of the line (point, direction) with the plane (plane_point,
// normal). *status: 2 the line meets the plane, `out` the meeting point;
// 1 the line is parallel to the plane (on it or not); 0 zero or non-finite
// direction or normal. `out` is the point itself unless the status is 2.
void h635(const double point[3], const double direction[3], const double plane_point[3], const double normal[3],
          int* status, double out[3]);
// Intersection of the line through p1 and p2 with the plane (plane_point,
// normal). *status: 1 meets (out the point); 2 the line lies in the plane;
// 3 parallel to the plane, off it; 0 degenerate line or normal. `out` is p1
// unless the status is 1.
void h633(const double p1[3], const double p2[3], const double plane_point[3], const double normal[3], int* status,
          double out[3]);
// Intersection line of the planes (p1, n1) and (p2, n2). *status: 2 success,
// `point` the point of the line nearest to p1 and `direction` unit(n1 x n2);
// 1 parallel planes; 0 a zero or non-finite normal.
void h634(const double p1[3], const double n1[3], const double p2[3], const double n2[3], int* status, double point[3],
          double direction[3]);
// Common point of three planes (q_i, n_i). *status 1 success; 2 when two of
// the normals are parallel (or zero) so that no single point exists.
void h6343(const double q0[3], const double n0[3], const double q1[3], const double n1[3], const double q2[3],
           const double n2[3], int* status, double out[3]);
// The same construction under its other name.
void h701(const double q0[3], const double n0[3], const double q1[3], const double n1[3], const double q2[3],
          const double n2[3], int* status, double out[3]);
// Whether `point` is off the plane (plane_point, normal) by more than the
// length tolerance: returns 1 when off, 0 when on; *deviation the signed
// distance along the unit normal (0 and 1 for a zero normal).
int h638(const double point[3], const double plane_point[3], const double normal[3], double* deviation);

// Line-line intersection of (a, u) and (p, v), each a point and a direction.
// *status: 4 the lines meet (within the length tolerance), `out` the common
// point; 3 skew lines, `out` the middle of their closest approach; 2 the same
// line, `out` = a; 1 parallel distinct lines, `out` = a; 0 a zero direction.
void h632(const double a[3], const double u[3], const double p[3], const double v[3], int* status, double out[3]);
// Relation of the line through a1, b1 to the line through a2, b2, returned:
// 4 they meet (out the point); 3 skew (out the point of the first line nearest
// the second); 2 the same line; 1 parallel distinct; 0 a degenerate line
// (out = a1 for 0 to 2).
int h630(const double a1[3], const double b1[3], const double a2[3], const double b2[3], double out[3]);
// Intersection in the XY plane of the line through p1, p2 with the line
// through q1, q2 (z ignored; out z = p1's z). *status: 2 success; 1 parallel;
// 0 a degenerate line (out = p1 then).
void h600(const double p1[3], const double p2[3], const double q1[3], const double q2[3], int* status, double out[3]);
// Solves a1 x + b1 y = c1, a2 x + b2 y = c2 (rows (a, b, c)). *status: 2
// success, xy written; 1 singular (xy zero).
void h601(const double row1[3], const double row2[3], int* status, double xy[2]);

// Of `count` points (three doubles each), the index of the one nearest to
// `point`; `closest` receives it. The points are hits of one line along
// `direction`, so the nearest is also the one nearest along the line. -1 (and
// `closest` = `point`) when there are none or no point is finite; non-finite
// points are passed over.
int PNT3_ask_closest_point(const double point[3], const double direction[3], int count, const double* points,
                           double closest[3]);
// Poles (x, y, z, w) as positions: true when the two are within the length
// tolerance of each other (false when either is not finite or has a zero
// weight), and when all `count` poles are (true for fewer than two).
bool bc_POLE_equal_in_3d(const double a[4], const double b[4]);
bool bc_POLE_identical_poles_in_3d(int count, const double* poles);

// --- Circles and frames ----------------------------------------------------

// The 2D point at `angle` radians on the circle (centre, radius).
void h220(const double centre[2], double radius, double angle, double out[2]);
// Circle through three points: returns 0 with the centre and radius, -1 when
// the points are collinear or coincide (centre = p1, radius 0).
int h223(const double p1[3], const double p2[3], const double p3[3], double centre[3], double* radius);
// Plane matrix through three points: X = unit(p2 - p1), Z = unit((p2 - p1) x
// (p3 - p1)), Y = Z x X. *flag 1 success, 0 failure (collinear; identity).
void h960(const double p1[3], const double p2[3], const double p3[3], double matrix[9], int* flag);
// Plane matrix through `point` and the line through l1, l2: X = unit(l2 - l1),
// Z = unit(X x (point - l1)), Y = Z x X. *status 1 success, 0 failure.
void v6043(const double point[3], const double l1[3], const double l2[3], double matrix[9], int* status);
// Frame from a Z axis line and an X point: Z = unit(l1 - l2), X = unit(the
// part of (x_point - l1) perpendicular to Z), Y = Z x X; axes[0..2] = X,
// axes[3..5] = Y, origin = l1. *status 1 success, 2 when the X point lies on
// the axis or the line is degenerate (axes and origin then zero).
void v6045(const double l1[3], const double l2[3], const double x_point[3], double axes[6], double origin[3],
           int* status);
// Matrix whose Z row is `normal` (MTX3_init_z). Returns 1, or 0 for a zero normal.
int h099(const double normal[3], double matrix[9]);
int h924(const double normal[3], double matrix[9]);
// `point` in the matrix's coordinates: each row dotted with it (M p).
void h100(const double point[3], const double matrix[9], double out[3]);
// Matrix coordinates back to absolute: M^T p.
void h105(const double point[3], const double matrix[9], double out[3]);
// `point` in the frame (origin, matrix): M (p - origin).
void h956(const double point[3], const double origin[3], const double matrix[9], double out[3]);
// A vector into the matrix's coordinates: M v.
void h962(const double vector[3], const double matrix[9], double out[3]);
// A point through a 4x4 transform (homogeneous mapping, numera/mtx.h).
void h104(const double point[3], const double transform[16], double out[3]);
// The inverse of an orientation matrix: its transpose.
void h110(const double matrix[9], double out[9]);
// Cleans an orientation matrix in place: elements within 1e-15 of 0, 1 or -1
// become exactly that.
void h751(double matrix[9]);
// The 4x4 transform into the frame placed at `origin` with axes the rows of
// `matrix`: p' = M (p - origin).
void h121(const double origin[3], const double matrix[9], MTX4_s* out);

// --- B-spline knots and basis functions ------------------------------------

// Index s of the knot span [knots[s], knots[s+1]) that holds t, with s in
// [order - 1, knot_count - order - 1]; a t within `tolerance` of a knot
// counts as that knot, and the end of the range belongs to the last non-empty
// span. -1 when t lies outside the range by more than the tolerance, or the
// knots are too few or out of order there.
int h0917x(double t, const double* knots, int knot_count, int order, double tolerance);
int h0917(double t, const double* knots, int knot_count, int order, double tolerance);
// Value and derivatives up to `derivative_order` of the basis function
// `index` (0-based) of the given order at t, written to out[0..derivative_order].
// 0 on success; 1 for bad arguments (counts, index, an order outside 1 ... 32,
// null pointers), 2
// for a t outside the knot range or non-finite. At the end of the range the
// basis is continuous from the left; a t past either end of the range by no
// more than the number tolerance (times the range when above 1) is taken as
// that end.
int h0916(int knot_count, const double* knots, int index, int order, double t, int derivative_order, double* out);
// The table h0916 reads its value from: t is first taken to the end of the
// valid range [knots[order-1], knots[knot_count-order]] when it lies past it by
// no more than h0916's allowance (written back); inside that range, the span s
// and the table of every basis function of the span (basis s - order + 1 + k at
// ders[d · order + k]) with its derivatives d up to min(derivative_order,
// order - 1). 1 with the table made, 0 outside the range, -1 when no span holds t.
// The caller checks the knots and keeps order <= kMaxBasisOrder; ders holds
// order · order values.
int h0916_span_table(int knot_count, const double* knots, int order, double* t, int derivative_order, int* span,
                     double* ders);
// Number of wrapped (repeated) poles of a periodic B-curve record of
// `pole_count` poles: the largest w in [1, order - 1] for which the knot
// vector repeats with a shift of pole_count - w spans; 0 when it does not
// repeat (not wrapped) or the arguments are bad.
int em0928(int pole_count, int order, const double* knots);

// --- Interpolation with derivative conditions ------------------------------
// Interpolation of `count` points at increasing parameters, with derivative
// conditions (a parameter and a derivative order 1 or 2 each). The unknowns are
// N = count + condition_count poles. For a periodic fit the points are the
// distinct points of one period, `params` holds count + 1 values (the last one
// ends the period), and the spline has N + order - 1 poles, the last order - 1
// repeating the first ones. Its domain is one period from knots[order - 1]:
// the first parameter for odd degrees; for even degrees, whose knots lie
// midway between the parameters, parameters before it belong one period on.

// Knot vector into `knots`: N + order values (clamped, the averaged
// parameters and condition parameters), or N + 2 order - 1 for a periodic fit.
// 0, 1 for bad arguments (counts, order outside 2 ... N, null pointers, a
// dimension outside 1 ... 3), 2 for parameters not increasing or a condition
// parameter outside their range.
int h0914(int count, int order, int periodic, int dimension, const double* params, int condition_count,
          const double* condition_params, double* knots);
// The N x N collocation matrix, row-major, into `matrix`: row i < count holds
// the basis values at params[i], row count + k the basis derivatives of order
// condition_orders[k] at condition_params[k]; for a periodic fit the repeated
// poles are folded onto the first ones. 0, or the h0916 failure code, 1 for bad
// arguments.
int h0928(int count, int order, int periodic, const double* params, int condition_count, const double* condition_params,
          const int* condition_orders, const double* knots, double* matrix);
// Solves the n x n system (matrix, row-major, overwritten) for the poles:
// `rhs` and `poles` hold n rows of `dimension` values (the points, then the
// condition values, in the order of the collocation rows). 0, 1 singular,
// 2 bad arguments.
int h0929(int n, double* matrix, int dimension, const double* rhs, double* poles);

// --- Bits of a word ----------------------------------------------------------

// Bit `bit` of a word, counted from 0 at the lowest: whether it is set (1 or 0),
// the word with it set, the word with it cleared. A position outside 0 to 31
// names no bit: the test answers 0 and the word comes back unchanged.
int mbtex(int word, int bit);
int mbtst(int word, int bit);
int mbtcl(int word, int bit);
