// Fitting B-curves through points: global interpolation with optional end
// tangents, and least-squares approximation with a given pole count and
// optional end points and end tangents held. Results are non-rational clamped
// records that the caller frees with ev0952.
#pragma once

#include "calculus/records.h"

struct CALC_CURVE_struct_s;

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
// The fitting version for the length of a scope: the value read on
// construction is put back when the scope ends, an exception included, so an
// entry that raises the version for one call never leaves it raised.
class BSRF_crvfit_version_scope {
public:
    BSRF_crvfit_version_scope() { BSRF_crvfit_qur_vers(&m_former); }
    ~BSRF_crvfit_version_scope() { BSRF_crvfit_version(m_former); }
    BSRF_crvfit_version_scope(const BSRF_crvfit_version_scope&) = delete;
    BSRF_crvfit_version_scope& operator=(const BSRF_crvfit_version_scope&) = delete;
    int former() const { return m_former; }
    // Sets the version for the scope.
    void set(int version) { BSRF_crvfit_version(version); }
    // Raises the version to `version` for the scope when it is lower.
    void raise_to(int version) {
        if (m_former < version) BSRF_crvfit_version(version);
    }

private:
    int m_former = 0;
};
// The version a process starts with.
inline constexpr int BSRF_CRVFIT_DEFAULT_VERSION = 100;

// --- Fitting a curve that is known by samples -------------------------------

// Sampling callback of BSRF_crvfit_b: (context, interval {a, b}, count,
// derivative kind, out points, out derivatives, out status). It fills `count`
// points at a + i (b - a) / (count - 1) (the last at b) and, packed one after
// another, the derivatives of the points that need one: every point for kind 2,
// the first and the last for kind 1, none for kind 0. A non-zero status is a
// failed sampling.
using BSRF_crvfit_sample_t = void (*)(void* context, double* interval, int count, int deriv_kind, double* points,
                                      double* derivatives, int* status);

// End-condition kinds of BSRF_crvfit_b.
inline constexpr int BSRF_END_FREE = 0;        // the end point is met, nothing more
inline constexpr int BSRF_END_TANGENT = 1;     // and the sampled derivative there
inline constexpr int BSRF_END_DERIVATIVE = 2;  // and the derivative given as data (three doubles)

// Fits a non-rational B-curve to the sampled curve over `interval`, on the
// same parameter: poles are added until every check sample lies within
// tolerances[0] of the curve at its parameter. fit_option is the degree (0 for
// cubic). errors receives the largest position error and the largest angle
// (radians) between sampled and fitted derivatives at the check samples.
// `reserved` and `reserved_ptr` are not used. Statuses: 0 met, 1 bad input,
// 2 sampling failed, 3 the tolerance was not met within 1,000 poles (the best
// curve is returned).
BCURVE_DATA* BSRF_crvfit_b(BSRF_crvfit_sample_t sample, void* context, const double interval[2], int reserved,
                           void* reserved_ptr, const double* tolerances, int start_kind, const double* start_data,
                           int end_kind, const double* end_data, int fit_option, double errors[2], int* status);

// Break parameters of a knot vector where the curve may lose tangent
// continuity (interior knots of multiplicity order - 1 or more), with both ends
// of the range: a host-memory array (SM_free) into *breaks and its size into
// *count. 0 success, 1 bad input.
int find_c0_breaks(int order, int knot_count, const double* knots, double** breaks, int* count);

// Joins curves end to end (their ends within `tolerance`), each keeping its
// parameter length; null when they cannot be joined. The curves stay the caller's.
BCURVE_DATA* bc_jnt_bcs(int count, BCURVE_DATA** curves, double tolerance);

// Closed (periodic) curve of the order through `count` points (at least 3,
// the first not repeated at the end), at their parameters (params: count + 1
// increasing values, the last for the return to the first point; null: by
// `method`, closing chord included). The record is periodic (closure 1) with
// the first order - 1 poles repeated at the end, continuous to derivative
// order - 2 across the seam, on [params[0], params[count]] ([0, 1] when
// computed). Even degrees (odd orders) put their knots half way between the
// parameters (knots at the data sites make them singular), so their range
// starts half a step later and the points sit at their parameters modulo the
// period.
BCURVE_DATA* BCEV_interpolate_points_periodic(int count, const double* points, int order, int method,
                                              const double* params, int* status);

// Cubic approximation of an evaluator curve over its range, on the same
// parameter, through BSRF_crvfit_b with the end tangents held: every check
// sample within tolerances[0]. A new B-curve handle (evcrvf), or null with
// *status non-zero (the fit's status; 1 for bad input).
CALC_CURVE_struct_s* BSRF_crv_2_p_cub(CALC_CURVE_struct_s* curve, const double* tolerances, int* status);

// The curve refitted (cubic, through BSRF_crvfit_b, end tangents held) on its
// normalised arc length: the result's parameter s in [0, 1] is at the fraction
// s of the length from the start, within `tolerance` (the angle tolerance is
// accepted and not read). A new B-curve handle (evcrvf), or null with *status
// non-zero (1 bad input or a curve without length; else the fit's status).
CALC_CURVE_struct_s* crvfit_arclen(CALC_CURVE_struct_s* curve, double tolerance, double angle_tolerance, int* status);
