// Cubic Bezier pieces of circular arcs, as constraint-defined curves hand arcs on
// to the spline code: one non-rational cubic per piece, through the arc's ends
// with its end tangents, the inner poles 4/3 of the way from each end to the
// meeting point of that end's tangent and the middle's. The radial error of a
// piece of sweep s is at most (4/27) sin^6(s/4) / cos^2(s/4) of the radius
// (3.1e-3 for a third of a turn).
#pragma once

struct BCURVE_DATA;
struct EVC_arc_s;

// The piece over the angles range[0] to range[1] of the arc's circle: order 4,
// knots 0 0 0 0 1 1 1 1, weights 1. Null when the tangents at the ends and the
// middle do not meet (a circle of no radius, a range of no sweep or of half a
// turn or more). The caller frees the record (ev0952).
BCURVE_DATA* curve_arc_to_bcseg(const EVC_arc_s* arc, const double range[2]);

// The arc in 1, 2 or 3 equal pieces (more than a third of a turn: 2, more than
// two thirds: 3) into out[0 ... n-1]; answers n, or 0 with nothing made when a
// piece cannot be made.
inline constexpr int kArcBezierMostPieces = 3;
int curve_arc_to_mult_bc(const EVC_arc_s* arc, BCURVE_DATA* out[kArcBezierMostPieces]);
