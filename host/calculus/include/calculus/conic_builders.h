// Conic pieces as cubic B-curves: the one writer of a conic's control triangle
// as a cubic Bezier segment, the circle constructions the conic sections share,
// the cubic bridge between two points with end slopes and the circular arc
// through two points by radius ("rho points").
//
// A conic is given by its control triangle P0, P1 (the apex, where the end
// tangents meet), P2 and the middle weight w of the rational quadratic with
// end weights 1. Curves made here are single cubic segments over knots
// 0, 0, 0, 0, 1, 1, 1, 1 whose poles are homogeneous (x w, y w, z w, w).
#pragma once

#include "calculus/records.h"

// The sixteen homogeneous pole values of the conic (p0, apex, p2, w) as one
// cubic segment. Rational (polynomial 0): the rational quadratic raised to
// degree 3, exact: (p0, 1), ((p0 + 2w apex) / 3, (1 + 2w) / 3),
// ((p2 + 2w apex) / 3, (1 + 2w) / 3), (p2, 1). Polynomial (any other value):
// the non-rational cubic with inner poles p0 + s (apex - p0) and
// p2 + s (apex - p2), s = (4/3) w / (1 + w), which meets the conic at its ends
// and its shoulder point with the conic's end tangents.
void bc_conic_cubic_poles(const double p0[3], const double apex[3], const double p2[3], double w, int polynomial,
                          double poles[16]);

// The apex of the circle through start, middle and end: the meeting point of
// the circle's tangents at start and end. 0 on success; 1 when the points are
// collinear or coincide, or the tangents are parallel (a half circle).
int bc_circle_apex(const double start[3], const double middle[3], const double end[3], double apex[3]);

// The middle point of the arc of radius r from a0 to a1 in the plane of unit
// normal `normal`, on the side of -unit((a1 - a0) x normal) (the arc is the
// shorter one): (a0 + a1) / 2 + n (sqrt(r^2 - h^2) - r) with h half the chord.
// 0 on success; 1 when r is below half the chord (no such arc); 2 when the
// chord is shorter than bc_kShortestChord (middle = a0). A radius within
// bc_kShortestChord of half the chord gives the half circle's middle point.
inline constexpr double bc_kShortestChord = 1e-10;
int bc_arc_middle_point(const double a0[3], const double a1[3], const double normal[3], double r, double middle[3]);

// The cubic bridge from p0 to p1: the Bezier segment whose inner poles lie a
// third of the chord along each end's tangent. Each end vector gives the
// tangent's line (continuity 0 or 1 both hold the vector's direction, the
// bridge's tangent being oriented along the chord); a zero vector, or a
// continuity below 0, leaves that end's tangent along the chord. `shape` is
// the bridge's form: 11, the only one, is the cubic with tangent lengths a
// third of the chord. `output`, when not null, receives the two inner poles
// (six doubles). *error: 0 success; -1 the ends coincide (the bridge is a
// point, still returned); 1 bad input (a value not finite, another shape),
// with null returned.
BCURVE_DATA* bc_bridge_pts(const double p0[3], const double v0[3], const double p1[3], const double v1[3],
                           const int continuity[2], int shape, double* output, int* error);

// The circular arc of radius rho from data[0..2] to data[3..5] in the plane
// (plane[0..2] unit normal, plane[3] offset), bulging to the side given by
// bc_arc_middle_point, as one exact rational segment (polynomial 0) or its
// polynomial approximation. dimension must be 3 and count 1 (one section);
// tolerances (distance, angle) are checked to be finite and positive.
// *error: 0 success; -2 the two points coincide (a point curve is returned);
// 1 bad input; 2 rho below half the chord (null returned).
BCURVE_DATA* BSRF_crv_by_rho_pts(int dimension, int count, int polynomial, const double plane[4], const double* data,
                                 double rho, const double tolerances[2], int* error);
