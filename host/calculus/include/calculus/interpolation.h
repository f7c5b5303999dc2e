// Interpolation through points with per-point conditions: a tangent (a
// direction, or a derivative vector when its magnitude is given), a curvature
// vector and a curvature-derivative vector at any point, open or periodic; the
// fit at knots placed at the given parameters; the fitting version; and the
// spline definition data of an evaluator curve.
//
// Conditions come as three arrays per kind: 0-based point indices (increasing),
// kinds and vectors (three doubles each).
//  - tangents, kind 1: a direction; the length of the curve's first derivative
//    there is estimated from the chords of the neighbouring points;
//    kind 2: the first derivative itself (the direction scaled by its magnitude).
//  - curvatures, kind 2: the curvature vector (its part normal to the tangent
//    is met; the tangential second derivative is set to zero).
//  - curvature derivatives, kind 1: the derivative of the curvature vector with
//    respect to arc length (met with the tangential third derivative of a
//    curve whose speed is constant to third order at the point).
//
// The size record is six ints: degree, periodic (0 or 1), point count n, and the
// counts of tangents, curvatures and curvature derivatives. Parameters: n
// increasing values for an open curve, n + 1 for a periodic one (the last is the
// return to the first point); null for chord-length parameters on [0, 1].
//
// Statuses: 0 success; 1 bad input (counts, degree, indices, kinds, values not
// finite, parameters not increasing, too few unknowns for the degree); 2 the
// system could not be solved; 3 no entity made (no maker installed, or it
// refused the curve).
#pragma once

#include "calculus/evaluator.h"
#include "calculus/records.h"

struct BCDF_s;

inline constexpr int BCRVFIT_TANGENT_DIRECTION = 1;
inline constexpr int BCRVFIT_TANGENT_VECTOR = 2;
inline constexpr int BCRVFIT_CURVATURE_VECTOR = 2;
inline constexpr int BCRVFIT_CURVATURE_DERIVATIVE = 1;

// Indices into the size record.
enum BCRVFIT_size_e {
    BCRVFIT_SIZE_DEGREE = 0,
    BCRVFIT_SIZE_PERIODIC = 1,
    BCRVFIT_SIZE_POINTS = 2,
    BCRVFIT_SIZE_TANGENTS = 3,
    BCRVFIT_SIZE_CURVATURES = 4,
    BCRVFIT_SIZE_DERIVATIVES = 5,
};

// The record of the general interpolation: a clamped (open) or periodic
// non-rational curve of the degree through the points at their parameters with
// every condition met, on [params[0], params[n - 1]] ([params[0], params[n]]
// periodic). One unknown per point and condition: the knots average the
// parameters repeated once per condition at their point (clamped), or follow
// them over the period (periodic). The degree must be below the number of
// unknowns. options: three words; words 0 and 1 are reserved (callers pass 1);
// word 2 set asks for natural ends: each end of an open curve of degree 2 or
// more without a tangent also gets a zero second derivative (one more unknown
// each). Null options are all 0. Freed with ev0952; null with the status.
BCURVE_DATA* BCEV_interpolate_general(const int sizes[6], const int options[3], const double* points,
                                      const double* params, const int* tangent_points, const int* tangent_kinds,
                                      const double* tangents, const int* curvature_points, const int* curvature_kinds,
                                      const double* curvatures, const int* derivative_points,
                                      const int* derivative_kinds, const double* derivatives, int* status);

// The same curve made a B-curve entity (through the installed maker) whose tag
// goes to *curve (0 on failure). Answers the status, also written to *status.
int BCRVFIT_interpolate_general(const int sizes[6], const int options[3], const double* points, const double* params,
                                const int* tangent_points, const int* tangent_kinds, const double* tangents,
                                const int* curvature_points, const int* curvature_kinds, const double* curvatures,
                                const int* derivative_points, const int* derivative_kinds, const double* derivatives,
                                unsigned int* curve, int* status);

// Interpolation at knots placed at the given parameters: the breakpoints are
// the parameters themselves (clamped ends, or one period), so the degree is
// kept whatever the number of points; the spans around a point are split at
// their middles where its conditions need more poles than the spans give, and
// further (the widest first) until p - 1 poles are left free; that freedom is
// taken by the least bending energy (the integral of the squared second
// derivative; for an open cubic without conditions this is the natural
// spline). An evaluator that owns its record (free with evcrvf); null with the
// status.
CALC_CURVE_struct_s* BCRVFIT_interpolate_at_given_knots(const int sizes[6], const double* points, const double* params,
                                                        const int* tangent_points, const int* tangent_kinds,
                                                        const double* tangents, const int* curvature_points,
                                                        const int* curvature_kinds, const double* curvatures,
                                                        const int* derivative_points, const int* derivative_kinds,
                                                        const double* derivatives, int* status);

// Sets the fitting version of the library (process-wide, the value
// BSRF_crvfit_qur_vers reads). It stays until set again: a caller that sets it
// for one fit reads the value before and sets it back after.
void BCRVFIT_set_algorithm_version(int version);

// Makes a B-curve entity from a record (a copy of it) and answers 0 with its
// tag, or a non-zero status with tag 0. The entity layer installs it when it
// loads; null uninstalls it.
using BCRVFIT_entity_maker_t = int (*)(const BCURVE_DATA* record, unsigned int* entity);
void BCRVFIT_set_entity_maker(BCRVFIT_entity_maker_t maker);
// The maker installed (null when none).
BCRVFIT_entity_maker_t BCRVFIT_ask_entity_maker();

// Spline definition data of an evaluator curve: interpolation data of the
// curve's order (at most 25; 4 for curves other than B-curves) through the
// curve's points at its distinct knots (other curves: at the ends of eight even
// spans), at the curve's own parameters, with automatic slopes (kind 0, the
// curve's first derivative) at both ends of an open curve; periodic when the
// curve is closed (the first point repeated as the last). The longest span is
// split while the order needs more unknowns. Null for a null or unevaluable
// curve. Freed with BCDF_free_structure.
BCDF_s* BCEV_create_df(CALC_CURVE_struct_s* curve);
