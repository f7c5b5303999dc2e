// Constrained refit of B-curves: one curve on a given knot vector fitted to
// data points by least squares under interpolation points and kept end poles,
// and several curves on one common knot vector with the smallest pole count
// (searched by bisection) at which every curve stays within its tolerance.
// The skinning of surfaces refits all its pole rows at once; the surface
// rebuild of the numerics refits its parameter maps with the second.
//
// Statuses: 0 success, -2 bad input or a failed geometric step; statuses of
// the sampling, parameterisation, common-knot and curve-fit calls are passed
// on unchanged. Records returned belong to the caller (ev0952).
#pragma once

#include "calculus/evaluator.h"
#include "calculus/fit_records.h"
#include "calculus/records.h"
#include "numera/types.h"
#include "numerics/curve_refit_hook.h"

// Fits the poles of *tmpl (order, pole count, knots and periodic flag stay) to
// the data points (or, with use_points and no points, to samples of `source`)
// under interpolation rows (point i at parameter i) and, for an open template,
// the fixed end poles of end_pair ({k0, k1}: the first k0 + 1 and the last
// k1 + 1 poles keep their values; -1 fixes none; null fixes none). A periodic
// template (closure 1) ignores the end pair; its last degree poles are held
// equal to its first ones. fit_params are the fairing weights of the first,
// second and third derivative. On failure *tmpl is left as it was.
int M_RAIL_constr_refit_crv(CALC_CURVE_struct_s* source, DATA_POINT_INFO* points, bool use_points, const int* end_pair,
                            int interp_count, const Orvo::Math::Point3* interp_points, const double* interp_params,
                            int dimension, const double* fit_params, BCURVE_DATA** tmpl);

// The refit above for many coordinate columns at once, all on the space of
// `space` (order, pole count, knots, closure; its poles are not read) with
// their data at the same parameters: `points` (null when the rows and the
// fairing decide alone) carries `dimension` coordinates; interpolation row i
// at interp_params[i] takes interp_values[i * dimension + c] in column c; the
// poles end_pair fixes (first the start poles 0 .. k0, then the end poles
// n - 1 .. n - 1 - k1) take `dimension` values each from fixed_values in that
// order. One factorisation serves every column. On success `poles` holds
// pole_count rows of `dimension` values; on failure it is not written.
int M_RAIL_constr_refit_poles(const BCURVE_DATA* space, const DATA_POINT_INFO* points, const int* end_pair,
                              const double* fixed_values, int interp_count, const double* interp_values,
                              const double* interp_params, int dimension, const double* fit_params, double* poles);

// Refits `count` curves on one common knot vector of the given degree and
// finds, by bisection between the start pole count and the first curve's
// number of data points, the smallest pole count at which every curve's
// deviation stays within its tolerance. deviations receive the squared
// deviations of the curves returned. Returns 0 with the curves of the best
// pass kept when every curve met its tolerance at some pole count or the
// first pass's curves otherwise (a tolerance no pole count meets is no
// failure: the deviations show it); every curve returned has been fitted.
// curves_out (count entries) is cleared first and filled on status 0 only.
int M_RAIL_multi_crvs_constr_refit(CALC_CURVE_struct_s** curves, DATA_POINT_INFO** points, int count,
                                   const int* deviation_types, int degree, int min_poles, int knot_count,
                                   const double* knots, const int* interp_counts, Orvo::Math::Point3** interp_points,
                                   double** interp_params, const M_RAIL_end_vectors_s* end_vectors, int** end_pairs,
                                   double** fit_params, const double* tolerances, double* deviations,
                                   BCURVE_DATA** curves_out);

// One pass of the multi-curve refit at pole_count poles: the common knot
// vector, then the worst curve of the previous pass (*worst) first and, when
// it meets its tolerance or first_pass is set, every other curve. Curves that
// miss their tolerance are counted in *failures and the last one becomes
// *worst. templates (count entries) receive the fitted curves; copies are the
// data points the knot vector may add points to.
int M_RAIL_refit_crvs_on_common_knots(CALC_CURVE_struct_s** curves, DATA_POINT_INFO** points, DATA_POINT_INFO** copies,
                                      int count, const int* deviation_types, int degree, int pole_count, int knot_count,
                                      const double* knots, const int* interp_counts, Orvo::Math::Point3** interp_points,
                                      double** interp_params, const M_RAIL_end_vectors_s* end_vectors, int** end_pairs,
                                      double** fit_params, const double* tolerances, double* deviations,
                                      bool first_pass, int* worst, int* failures, BCURVE_DATA** templates);

// Replaces *tmpl by an empty curve of the degree on the knots (knot_count
// values; the periodic flag of the old template) whose end poles hold the
// positions and derivatives of end_vectors as end_pair asks (weights 1).
// -2 for a null template, knots or end vectors, an end value beyond
// min(2, degree), or more fixed poles than the curve has.
int M_RAIL_make_end_constrained_template(int degree, int knot_count, const double* knots, const int* end_pair,
                                         const M_RAIL_end_vectors_s* end_vectors, BCURVE_DATA** tmpl);

// The first end_pair[0] + 1 and last end_pair[1] + 1 poles (at most three
// each) of a clamped B-curve of the degree on the knots whose end position,
// first and second derivatives are those of end_vectors: start_poles[k] is
// pole k, end_poles[k] pole n - 1 - k. -2 for bad input (an end value beyond
// min(2, degree), a null argument, a zero knot span at an end).
int M_RAIL_end_poles_from_derivatives(const int* end_pair, const M_RAIL_end_vectors_s* end_vectors, int degree,
                                      int knot_count, const double* knots, Orvo::Math::Point3 start_poles[3],
                                      Orvo::Math::Point3 end_poles[3]);

// Deviation of a refitted curve: with a source curve, 100 points at equal arc
// length along the refit against their closest points on the source; without
// one, the interior data points against their closest points on the refit.
// Type 0 measures the squared distance; the largest goes to *deviation and
// *ok is 1 when it is at most tolerance². -2 for bad input or a failed
// location.
int M_RAIL_measure_refit_deviation(int deviation_type, CALC_CURVE_struct_s* source, const DATA_POINT_INFO* points,
                                   BCURVE_DATA* refit, double tolerance, int* ok, double* deviation);
