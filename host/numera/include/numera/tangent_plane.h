// The tangent plane of a face described by its kind's data, through a point.
#pragma once

// Modes of v6057: the surface the data describe.
inline constexpr int V6057_CYLINDER = 1;  // axis point, axis direction, radius
inline constexpr int V6057_CONE_OR_PLANE = 2;

// The tangent plane of the surface that `data` describe, at the surface point
// nearest to `point` (the plane through `point` when it lies on the surface).
// `data` is what an analysis face gives after its kind: a point, a direction and
// two values (eight doubles). Mode 1 (V6057_CYLINDER): the cylinder of radius
// data[6] about the line through data[0..2] along data[3..5]. Mode 2: the cone
// whose radius is data[6] at data[0..2] and grows by the half-angle data[7]
// (radians, strictly between 0 and pi/2) along data[3..5]; with any other
// half-angle, the plane through data[0..2] with normal data[3..5].
// `reference` (a point of the face) chooses the side of the axis where a point
// on the axis of a cylinder or cone has no nearest surface point of its own:
// the side the reference lies on.
// *status: 0 with the plane's origin (the surface point) and unit normal
// (pointing away from the axis, or along the plane's normal); 2 when no plane is
// found (a zero direction, a negative radius, the point and the reference both on
// the axis, a value that is not finite), with the outputs untouched.
void v6057(const double point[3], int mode, const double reference[3], const double data[8], double origin[3],
           double normal[3], int* status);
