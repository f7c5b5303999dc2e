// Continuity assessment of a fitted B-surface: the distance of the interior
// data points from it, and along each of its four boundaries how well it meets
// the position, tangent (normal direction) and curvature targets stored with
// the boundary's data points. Results go into the fit's CNSTR_FIT_DISCONT_INFO
// (numerics/ffm_records.h), where the refinement of the fits reads them.
//
// Distances are model lengths, angles degrees; curvature deviations are
// absolute, or relative when the boundary data ask for it. Statuses: 0
// success, 2 failure (a missing record, a boundary iso-curve that cannot be
// made); a failed status leaves the boundaries measured before in place.
//
// The tangent and curvature measures visit every point of a boundary set (its
// inner points only when the fit has no corner rows), so that a side which
// meets its targets at the corners but not between them fails its level.
//
// A data point whose own measure fails is skipped: it neither fails its
// boundary nor counts for the largest deviation. A boundary whose every point
// to be measured at a level fails its measure fails that level.
#pragma once

#include "calculus/evaluator.h"
#include "calculus/records.h"
#include "numerics/ffm_records.h"

// Measure types of CNSTR_FIT_compute_discont_at_common_pnt.
inline constexpr int CNSTR_FIT_MEASURE_TANGENT_PLANE = -1;  // |90 - angle(a, b)|, b a surface tangent
inline constexpr int CNSTR_FIT_MEASURE_POSITION = 0;        // distance of the point from the curve
inline constexpr int CNSTR_FIT_MEASURE_NORMAL = 1;          // angle between a and the surface normal
inline constexpr int CNSTR_FIT_MEASURE_CURVATURE = 2;       // normal curvatures across the boundary

// One measure at one data point (`point`: its 24 value rows). Type 0 uses the
// curve (and the curve parameter as the start of the search); type 1 the
// surface normal at (u, v) against the target normal a; type -1 the tangent b
// against a; type 2 the normal curvatures in the direction a x b of the
// target (from the point's stored derivatives, or of the wall below fitting
// version 60) and of the surface at (u, v), each signed by its side of the
// target normal (curvatures bending opposite ways differ by the sum of their
// magnitudes). 0 with the measure in *result, 2 on failure.
int CNSTR_FIT_compute_discont_at_common_pnt(int measure_type, double* point, CALC_CURVE_struct_s* curve,
                                            double curve_parameter, SURF* surface, double u, double v, int wall,
                                            double* a, double* b, CNSTR_FIT_INFO* fit, double* result);

// The three boundary measures of the surface (an evaluator surface over a
// B-surface record for the position measure, which cuts its iso-curves).
int CNSTR_FIT_compute_g0_discont(SURF* surface, CNSTR_FIT_INFO* fit);
int CNSTR_FIT_compute_g1_discont(SURF* surface, CNSTR_FIT_INFO* fit);
int CNSTR_FIT_compute_g2_discont(SURF* surface, CNSTR_FIT_INFO* fit);

// Position, tangent and curvature measures in that order; the first non-zero
// status is returned.
int CNSTR_FIT_compute_bsrf_discont(BSURF_DATA* surface, CNSTR_FIT_INFO* fit);

// The boundary measures, then the verdict: 1 when every boundary meets each
// level up to its continuity (the highest level met per boundary is recorded,
// -1 when even position fails).
int CNSTR_FIT_assess_bsrf_discont(BSURF_DATA* surface, CNSTR_FIT_INFO* fit, int* all_levels_met);

// The boundary parameters of the points of `boundary` (0 to 3) that miss
// `level` (1 tangent, 2 curvature) on the surface, as the assessment measures
// them; `params` holds at least the boundary set's point count.
int CNSTR_FIT_bndry_miss_params(BSURF_DATA* surface, CNSTR_FIT_INFO* fit, int boundary, int level, double* params,
                                int* count);

// Distances of the interior points from their projections onto the surface.
int CNSTR_FIT_compute_interior_deviation(BSURF_DATA* surface, CNSTR_FIT_INFO* fit);
