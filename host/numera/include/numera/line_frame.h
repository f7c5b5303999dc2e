// Where a line meets the plane of a frame, the work-to-absolute point mapping
// of the older interface, and the Frenet frame of a curve point.
#pragma once

// Statuses of h6357a.
inline constexpr int H6357A_CROSSING = 0;   // the line meets the plane in one point
inline constexpr int H6357A_PARALLEL = 1;   // the line runs parallel to the plane (or in it)
inline constexpr int H6357A_BAD_INPUT = 2;  // a point or frame value not finite, the points equal, or no plane

// The line through p0 and p1 against the plane of the frame (nine values:
// origin, X axis, Y axis; the plane holds the origin and is spanned by X and Y).
// On H6357A_CROSSING, point receives the crossing and *t its line parameter
// (0 at p0, 1 at p1); otherwise nothing is written.
void h6357a(const double p0[3], const double p1[3], const double frame[9], double point[3], double* t, int* status);

// A point in work coordinates to absolute coordinates (the same as map12).
void map02(const double work_point[3], double absolute_point[3]);

// Unit tangent T, unit principal normal N (towards the centre of curvature),
// binormal B = T x N and curvature k of a curve point from its first and second
// derivatives. Where the curvature is zero (D2 along D1), k is 0 and N, B are
// any pair completing T to a right-handed frame. 0 success, 1 D1 is no direction
// (zero or not finite; nothing written).
int DGEOM_crv_diff_property(const double d1[3], const double d2[3], double tangent[3], double normal[3],
                            double binormal[3], double* curvature);
