// Fitting B-curves through points: global interpolation with optional end
// tangents, and least-squares approximation with a given pole count and
// optional end points and end tangents held. Results are non-rational clamped
// records that the caller frees with ev0952.
#pragma once

#include "calculus/records.h"

// Parameterisation of the points.
inline constexpr int BCEV_PARAM_UNIFORM = 0;
inline constexpr int BCEV_PARAM_CHORD = 1;        // chord length
inline constexpr int BCEV_PARAM_CENTRIPETAL = 2;  // square root of the chord length

// Fit statuses: 0 success, 1 bad input (count, order, non-finite values,
// parameters not increasing), 2 the system could not be solved (coincident
// points give repeated parameters, for example).

// Parameters of `count` points (three doubles each) on [0, 1] by a method; the
// points must not all coincide for the chord methods. Status as above.
int BCEV_parameterise_points(int count, const double* points, int method, double* params);

// Curve of the order through `count` points at their parameters (null: by
// `method`), with optional start and end tangents (derivative vectors with
// respect to the curve parameter; null for none). The curve runs on
// [params[0], params[count - 1]] (on [0, 1] when the parameters are computed).
// The order is lowered to count (+ tangents) when fewer points are given.
BCURVE_DATA* BCEV_interpolate_points(int count, const double* points, int order, int method, const double* params,
                                     const double* start_tangent, const double* end_tangent, int* status);

// End conditions of the approximation.
inline constexpr int BCEV_FIT_FREE_ENDS = 0;      // every pole by least squares
inline constexpr int BCEV_FIT_HOLD_ENDS = 1;      // first and last point interpolated
inline constexpr int BCEV_FIT_HOLD_TANGENTS = 2;  // ends and the given end tangents held

// Least-squares curve of `pole_count` poles and the order through `count`
// points (params null: by `method`). With BCEV_FIT_HOLD_TANGENTS the tangents
// are derivative vectors at the ends (both required). `max_deviation`, when not
// null, receives the largest distance from a point to the curve at its parameter.
BCURVE_DATA* BCEV_approximate_points(int count, const double* points, int order, int pole_count, int method,
                                     const double* params, int end_condition, const double* start_tangent,
                                     const double* end_tangent, double* max_deviation, int* status);

// Fitting version of the library (process-wide): read and set. Callers that
// raise it for one call restore the value they read.
void BSRF_crvfit_qur_vers(int* version);
void BSRF_crvfit_version(int version);
// The version a process starts with.
inline constexpr int BSRF_CRVFIT_DEFAULT_VERSION = 100;
