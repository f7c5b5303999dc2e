// The point where a line meets a plane.
#pragma once

// Intersects the line through `linePoint` along `lineDirection` with the plane through
// `planePoint` with normal `planeNormal` (neither direction need be a unit vector).
// Answers 0 with the point in `intersection`; 1, writing nothing, when the line is
// parallel to the plane (the sine of their angle within 1e-10) or a direction is
// zero or a value is not finite.
int intersect_line_plane(const double linePoint[3], const double lineDirection[3], const double planePoint[3],
                         const double planeNormal[3], double intersection[3]);
