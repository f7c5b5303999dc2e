// Preparation of B-spline fits: chord-length and centripetal parameters of data
// points, knot vectors chosen from parameters, the merge of two knot vectors, a
// common knot vector for several curves repaired span by span, the parameter at
// an arc length, uniform sampling of a curve and a parameter-limit test.
//
// Knot vectors returned here are evaluator memory (release with evfree); data
// point records are those of numerics/ffm_records.h. Statuses: 0 success,
// 2 bad input or failure (1 for the sampling of a curve entity).
#pragma once

#include <cstdint>

#include "calculus/evaluator.h"
#include "numerics/ffm_records.h"

// Parameters of the points onto [range[0], range[1]] by accumulated chord length
// (centripetal non-zero: square roots of the chords), written to params row 0.
// Coincident points get equal steps. 2 for a null record or range.
int FFU_get_PNT_data_parameters(const double range[2], int centripetal, DATA_POINT_INFO* points);

// Clamped knot vector of degree + last_pole + 2 knots from the parameters of
// points 0 .. last_point: averaged for interpolation (last_point == last_pole),
// spread over the data for approximation. Null when last_point < last_pole or
// the input is unusable.
double* FFU_select_a_knot_vector(const DATA_POINT_INFO* points, int last_point, int last_pole, int degree);

// The first vector with every value of the second that lies more than
// kKnotMergeTolerance (numera/tol.h) from all its knots, sorted; the count goes to *merged_count. Null when the second
// vector reaches outside the first or merged_count is null.
double* FFU_merge_two_knot_vectors(int count1, const double* knots1, int count2, const double* knots2,
                                   int* merged_count);

// One knot vector of knot_count knots (before the fixed knots are merged in) for
// fitting every curve's points; points_to_repair receive extra points in spans
// that lack data. curves may be null (extra points are then midpoints).
int FFU_compute_common_knot_vector(CALC_CURVE_struct_s** curves, DATA_POINT_INFO** points_for_averaging,
                                   DATA_POINT_INFO** points_to_repair, int curve_count, int degree, int knot_count,
                                   int fixed_count, const double* fixed_knots, double* knots_out);

// Removes surplus knots (down to wanted_count) from spans without data and adds
// data points to spans that have none. knots (current_count values) is worked on
// in place; the result goes to knots_out (at most wanted_count values).
int FFU_improve_common_knot_vector(CALC_CURVE_struct_s** curves, DATA_POINT_INFO** points, int curve_count, int degree,
                                   int current_count, double* knots, int wanted_count, int fixed_count,
                                   const double* fixed_knots, double* knots_out);

// Adds one point to the record inside the first gap of its parameters that holds
// [span_start, span_end] strictly: on the curve at the middle of the gap's arc
// length, or without a curve the midpoint of the two neighbours.
int FFU_insert_a_new_data_point(CALC_CURVE_struct_s* curve, DATA_POINT_INFO* points, double span_start,
                                double span_end);

// The arc-length search below has converged when the square of its last
// parameter correction is at most this: about 1e-10 of a parameter, the
// number tolerance, far below any length the callers measure.
inline constexpr double FFU_ARCLENGTH_CONVERGED2 = 1e-20;

// Parameter at arc length `arc_length` from the start of the curve's parameter
// interval (total length `total_length`). *error gets the last correction; a
// caller treats error² > FFU_ARCLENGTH_CONVERGED2 as failure.
double FFU_locate_pnt_on_crv_by_arclength(CALC_CURVE_struct_s* curve, double arc_length, double total_length,
                                          const double* start_guess, double* error);

// count samples at equal parameter steps over range: positions (3 doubles each)
// and, when given, parameters. 1 on bad input or a curve without an evaluator.
int FFU_SampleCurveWithUniformParameter(std::uint32_t curve, const double range[2], int count, double* points,
                                        double* parameters);

// Whether value lies within the optional limits (wrapping limits allowed on a
// closed curve); the violated limit, if any, goes to *violated_limit.
bool FFU_IsValueOnCurveWithinLimits(double value, const double limits[2], const bool has_limit[2],
                                    const bool inclusive[2], double tolerance, const double curve_range[2], bool closed,
                                    double* violated_limit);
