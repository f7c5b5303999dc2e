// Walls: the neighbouring sheets (kernel bodies, or B-surface segment data)
// along whose boundaries a new surface must meet position, tangent and
// curvature continuity. A wall is sewn into one sheet, evaluated at the point
// nearest a position, and measured: the curvature vector of its section by a
// plane, the normal curvature of a surface or wall in a direction, and
// relative deviations of curvature values and vectors.
//
// Statuses: 0 success, 2 failure; nothing is raised or written.
#pragma once

#include "calculus/near_point.h"
#include "calculus/surface.h"
#include "numera/types.h"

// The wall's faces sewn into one new sheet body at the tolerance (part
// units), and again at 0.001 when that fails. Body 0 gives sheet 0 and 0.
int FFU_regenerate_wall(int body, double tolerance, int* sheet);

// The wall point nearest to `point`. Mode 0 fills the position, Su, Sv, the
// unit normal and every higher derivative and decides whether the point lies
// on the wall (*on_wall); mode 1 fills Su, Sv, Suu and Svv only (the flag
// stays 1); other modes fill nothing. 2 when the body has no faces or no
// nearest point is found.
int FFU_evaluate_from_wall(int body, double point[3], int mode, SRF_VALUE* value, int* on_wall);

// The same over segment data (count segments, the curve parameter choosing
// the segment). 2 when the evaluation reports an error.
int FFU_evaluate_from_seg_data_wall(BSRF_seg_data_t* wall, int count, double parameter, double point[3], int mode,
                                    SRF_VALUE* value, int* on_wall);

// Curvature vector of the wall's section by the plane through the point with
// unit normal `plane_normal`. 2 when the section has no tangent (the plane
// normal along the wall normal) or the wall's derivatives span no plane.
int FFU_plane_cut_curvature_at_value(SRF_VALUE value, Orvo::Math::Vector3 plane_normal, Orvo::Math::Vector3* curvature);

// The same at the wall point nearest to `point` (plane normal of any length
// above the length tolerance).
int FFU_compute_plane_cut_wall_curvature(int body, double point[3], Orvo::Math::Vector3 plane_normal,
                                         Orvo::Math::Vector3* curvature, int* on_wall);

// Normal curvature in `direction`: of the surface at (u, v) when one is
// given, else of the wall body at the point nearest to `point`.
int FFU_compute_normal_curvature(SURF* surface, double u, double v, int body, double point[3], double direction[3],
                                 double* curvature, int* on_wall);

// | |a| - |b| | over the mean magnitude, 0 when the mean is below the
// tolerance (or 1e-10).
double FFU_compute_relative_G2G3_deviation(double a, double b, double tolerance);

// |a - b| over the mean length; 0 when the difference is shorter than the
// tolerance or the mean is; 2 (the largest deviation there is) when either
// vector is 1e19 long or longer.
double FFU_compute_relative_G2G3_deviation_vectors(double a[3], double b[3], double tolerance);
