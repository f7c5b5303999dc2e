// Curves on surfaces: the evaluator surface of a kernel face at a tolerance
// (with the face-surface algorithm version), the start value of a projection
// onto a surface, and the mapping of a parameter-plane curve c(t) = (u(t), v(t))
// onto a surface as a 3D B-curve that stays within a tolerance of S(c(t)).
#pragma once

#include "calculus/records.h"

// Face-surface algorithm version (process-wide). Version 0 gives the surface of
// a face over the kernel surface's own parameter range; version 1 and above
// over the face's parameter box, so that projections stay on the face. The
// first form reads it, the second sets it and answers the former value;
// callers that raise it for one call put the former value back.
int kfp_alg_version();
int kfp_alg_version(int version);

// New evaluator surface (freed with evsrff) of the kernel face at the
// tolerance, as the face-surface version selects; a direction is closed
// (closure 1) when the surface is periodic in it and the range covers the whole
// period. Null for a face without surface, or a tolerance that is not finite
// or not above 0. The kernel's surfaces are evaluated exactly: the tolerance
// only has to be a usable one.
SURF* kfp_srf(int face, double tolerance);

// Start parameters for a projection of `point` onto the evaluator surface: the
// parameters of the nearest sample of a 16 x 16 grid over its box. 0, or 1 for
// bad input or a surface that cannot be evaluated.
int em76b(const SURF* surface, const double point[3], double uv[2]);

// Refit settings of a curve on a surface: two integers (stored by the spline
// side as elements 0 and 2 of its refit data). `degree` is the degree of the
// mapped curve (1 to 7); `uniform` 1 refines every span at once (an evenly
// spaced result), 0 only the spans that miss the tolerance.
struct bc_rebuild_option_data_s {
    int degree;
    int uniform;
};

// Highest degree the refit settings may ask for.
inline constexpr int BC_COS_MOST_REFIT_DEGREE = 7;

// Mapping kinds of bc_create_cos.
inline constexpr int BC_COS_KIND_CUBIC = 1;    // cubic result
inline constexpr int BC_COS_KIND_QUINTIC = 2;  // quintic result
inline constexpr int BC_COS_KIND_REFIT = 3;    // degree and refinement from the refit settings

// Statuses of bc_create_cos.
inline constexpr int BC_COS_BAD_INPUT = 1;      // null arguments, kind, settings or tolerance refused
inline constexpr int BC_COS_NOT_EVALUATED = 2;  // the curve or the surface cannot be evaluated on the range
inline constexpr int BC_COS_NOT_CONVERGED = 3;  // the tolerance was not met within the point budget
inline constexpr int BC_COS_FIT_FAILED = 4;     // the interpolation refused the points

// Maps the parameter curve `uv_curve` (its first two coordinates are u and v;
// its parameter range is kept) onto `surface` as a new non-rational B-curve
// *result (freed with ev0952) whose parameter is that of the parameter curve:
// |C(t) - S(c(t))| <= tolerances[0] at the check samples of every span (five
// inside each span between the interpolated points). tolerances[1] (an angle)
// is accepted and not read. options: kind (1 to 3), open flag, and the two refit
// settings (read by kind 3 only).
//
// The approximation (error-bounded interpolation with refinement): S(c(t)) is
// interpolated at breakpoints that start as the parameter curve's distinct knots
// with each span halved; the ends take the first derivative and the curvature
// vector of S(c(t)) (degree 3 and above; degree 2 the derivative only), so that
// curves whose parameter curves join with equal derivatives join G2 in space.
// Every span between breakpoints whose check samples miss the tolerance is
// halved (kind 3 with `uniform`: every span), and the curve is interpolated
// again, until all samples are within the tolerance.
//  - kind 1: degree 3. With the open flag 0 and S(c) closing within the
//    tolerance, the result is a periodic cubic (no end conditions: closed C2).
//  - kind 2: degree 5, open.
//  - kind 3: the refit settings' degree and refinement, open.
// 0 success; BC_COS_* otherwise (*result null).
int bc_create_cos(const BCURVE_DATA* uv_curve, const SURF* surface, const double tolerances[2], const int options[4],
                  BCURVE_DATA** result);
