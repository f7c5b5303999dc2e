// Splines through points with optional end slopes and end curvatures: the
// fits of the through-points spline definitions, made B-curve entities (the
// entity maker of calculus/interpolation.h). All three stand on the general
// interpolation (BCRVFIT_interpolate_general).
//
// request: degree, periodic (0 or 1), point count n. options: the option triple
// of the interpolation (words 0 and 1 reserved, word 2 set: natural ends, a
// zero second derivative at each end of an open curve that has no slope).
// points: n points of three doubles. params: null (chord lengths), or n values
// for an open curve and n + 1 for a periodic one (the last is the return to
// the first point).
//
// Slope types per end: 0 or below, no slope; 1, the slope vector gives the
// direction only (the length of the first derivative follows the chords);
// 2, the slope vector is the first derivative itself (a magnitude is given).
// Curvature types per end: 0 or below, none; above 0, the curvature vector
// (its part normal to the tangent is met).
//
// Each answers the status (also written to *status): 0 with the new entity's
// tag in *curve; 1 bad input (a type above 2, a slope or curvature on a
// periodic curve, counts, values); the interpolation's statuses otherwise.
// *curve is 0 on failure.
#pragma once

int BCRVFIT_thru_pts(const int request[3], const int options[3], const double* points, const double* params,
                     unsigned int* curve, int* status);

// slopes: start then end slope vector (six doubles); types: start, end.
int BCRVFIT_thru_pts_endslopes(const int request[3], const int options[3], const double* points, const double* params,
                               const double slopes[6], const int slope_types[2], unsigned int* curve, int* status);

// The same with curvature vectors at the ends (six doubles) and their types.
int BCRVFIT_thru_pts_endcnstrns(const int request[3], const int options[3], const double* points, const double* params,
                                const double slopes[6], const int slope_types[2], const double curvatures[6],
                                const int curvature_types[2], unsigned int* curve, int* status);
