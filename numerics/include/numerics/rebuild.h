// The surface rebuild: a B-surface refitted to boundary curves and walls with
// position, tangent (G1) or curvature (G2) continuity by repeated constrained
// surface fits (numerics/cnstr_fit.h). This header holds the fit's call-backs
// that the rebuild installs: the least-squares terms (data points, cross-
// boundary tangents and curvatures, the smoothness energy) and the constraint
// rows (fixed poles, iso curves, surface points, tangent planes, tangent
// directions, parameter derivatives, corner rows, boundary curvatures, corner
// twists), and the tangent coordinates of a vector on a surface or a wall.
//
// Statuses: 0 success, -2 failure; statuses of the services called are passed on.
// The problem record of every call-back is the fit's SRF_FIT_SYSTEM_INFO
// (numerics/ffm_records.h), whose comment gives the unknowns' layouts.
#pragma once

#include "calculus/surface.h"
#include "numerics/ffm_records.h"

// --- Least-squares terms ------------------------------------------------------

// The smoothness energy of the current surface (the modelling library's
// thin-plate matrix under the record's energy weights), in full storage or,
// with `banded`, in band storage. A system already in the pointer must have
// that shape and gets the energy added; one made here is handed over. On
// failure a system made here is freed and the pointer cleared; a caller's
// system stays the caller's. A curve fit (fit_kind 0) has no smoothness
// energy here: -2.
int REBUILD_setup_deriv_energy_matrix(void* problem, LINEAR_SYSTEM_INFO** system);

// The data-point term (data_weight > 0), the cross-boundary tangent term
// (g1_weight > 0, boundaries of level 1 or more) and the cross-boundary
// curvature term (g2_weight > 0, level 2), each added when its weight is
// positive. Full storage writes both triangles; band storage (`banded`, with
// the coupled layout interleaved) the upper band, and a coupling outside the
// band fails the term. Failure rules as the smoothness energy.
int REBUILD_setup_banded_ls_matrix(void* problem, LINEAR_SYSTEM_INFO** system);

// --- Constraint rows ------------------------------------------------------------

// The constraint call-back: counts and fills the rows of every kind the fit
// asks for, fixing rows last (n_fix of them). With no row at all the output is
// left as it was and the status is 0.
int REBUILD_setup_constraint_matrix(void* problem, LINEAR_SYSTEM_INFO** system, int* n_fix);

// Least-squares coordinates (a, b) of `vector` in the tangent basis (Su, Sv):
// of `surface` at (u, v) when given, else of the wall body at the point
// nearest `point`. -2 for missing input or a failed wall evaluation; a
// failed 2 x 2 solve sets a = b = 0 and returns the solver's status.
int REBUILD_tangent_coords(SURF* surface, double u, double v, int wall, const double* point, const double* vector,
                           double* a, double* b);

// The corner data points of a boundary's set: the indices of the points at
// its first and its second corner (both parameters within 1e-6). A corner not
// found gives -1 (the callers then treat the corner as having no data).
void REBUILD_find_corner_points(int family, int side, const double first_knots[2], const double last_knots[2],
                                const DATA_POINT_INFO* points, int* first_index, int* second_index);
