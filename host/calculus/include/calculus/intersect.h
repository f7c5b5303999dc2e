// Intersections of curve evaluators with each other and with B-surfaces.
#pragma once

#include "calculus/evaluator.h"
#include "calculus/surface.h"

// Distance below which two curves (or a curve and a surface) meet.
inline constexpr double CALC_INTERSECT_TOLERANCE = 1e-6;

// One intersection of two curves, the one nearest the help point (null help:
// the first along curve a). point receives the intersection, t the parameters
// on a and b. Statuses: 1 intersection, 2 no intersection: point is the middle
// of the closest approach and t its parameters, 3 failure (bad input, or curves
// that neither meet nor have a closest approach).
int em10(CALC_CURVE_struct_s* a, CALC_CURVE_struct_s* b, const double help[3], double point[3], double t[2]);

// Closest approach of two curves: t the parameters on a and b, *distance the
// gap between the two points (0 where the curves meet; the first meeting along
// a when they meet more than once). 0 success, -1 failure (bad input).
int em0155b(CALC_CURVE_struct_s* a, CALC_CURVE_struct_s* b, double t[2], double* distance);

// All intersections of two curves (at most `max` of them, ordered along a):
// parameters on a and b and the points (three doubles each). Every place where
// the curves come within CALC_INTERSECT_TOLERANCE of each other is found:
// crossings however close to each other or shallow, and touches (a near
// touch, where the curves pass within the tolerance without meeting, gives its
// closest approach, once); points within the tolerance of each other are one.
// Returns the count, or -1 for bad input. Overlapping pieces give their end
// points and no point between them: an end is the end point of the curve
// whose range ends there, or where the curves part, the place where their gap
// leaves the band of the gap inside the overlap (that gap and an eighth of the
// way from it to the tolerance). An overlap all round two closed curves has
// no ends and gives one point of it, the start of a.
int EVC_intersect_curves(CALC_CURVE_struct_s* a, CALC_CURVE_struct_s* b, int max, double* ta, double* tb,
                         double* points);

// Intersection of a curve with a B-surface nearest the help point (null: the
// first along the curve), among every place where they meet within
// CALC_INTERSECT_TOLERANCE (crossings however shallow or close together, and
// touches, a near touch by its closest approach; found by subdivision of the
// curve's and the surface's Bézier pieces). 0 found (t on the curve, uv on the
// surface), 1 none, 3 failure.
int EVC_intersect_curve_surface(CALC_CURVE_struct_s* curve, const SURF* surface, const double help[3], double point[3],
                                double* t, double uv[2]);

// Parameters *s, *t in [0, 1] of the closest points of the segments a0-a1 and
// b0-b1 (either may be a single point; parallel segments give a closest pair
// with an end of one of them).
void EVC_segments_closest(const double a0[3], const double a1[3], const double b0[3], const double b1[3], double* s,
                          double* t);
