// Plane geometry over 2D point sets: convex hull, openings (pockets) of a closed
// polyline against its hull and their classification, intersection of two
// lines, and the intersection polygon of two convex polygons. Arrays handed
// out are allocated with SM_alloc and belong to the caller (SM_free).
#pragma once

#include "numera/types.h"

// Convex hull of n points (x0, y0, x1, y1, ...): point indices counter-clockwise
// from the leftmost point (the highest of equal leftmost), no three consecutive
// vertices collinear. Returns the vertex count; *hull is null when it is 0.
int HULL2D_find_hull(const double* points, int n, int** hull);

// Openings of the closed polyline `points` (in index order) against its hull
// vertices: index pairs (start, end) of the stretches that leave the hull edges
// by more than `tolerance`. *openings is null when there is none.
void HULL2D_find_openings(const int* hull, int hull_count, const double* points, int n, double tolerance,
                          int* opening_count, int** openings);

// Class of the opening from `start` to `end` along the polyline: 0 undercut,
// 1 steep (or a chord not longer than the step), 2 otherwise; with the opening
// angle, the indices of the extreme turning points and the turning outputs.
int HULL2D_classify_openings(int start, int end, const double* points, int n, double opening_angle, double step_length,
                             double angle_tolerance, double* angle, int extreme[2], double turning[2]);

// Intersection of the lines P1 + t1 D1 and P2 + t2 D2; false (t1 = t2 = 0) for
// near-parallel lines or when the two line points do not meet.
bool HULL2D_intersect_rays(Orvo::Math::Point2 P1, Orvo::Math::Vector2 D1, Orvo::Math::Point2 P2, Orvo::Math::Vector2 D2,
                           double* t1, double* t2, Orvo::Math::Point2* intersection);

// Intersection of the convex counter-clockwise polygons P (N vertices, edge
// vectors V(i) = P(i) - P(i-1)) and Q (M, W): 1 when their boundaries meet,
// crossing or touching, with the vertices of the intersection (counter-
// clockwise, at most N + M, none repeated or on the segment between its
// neighbours; an intersection without area, where the polygons touch at a
// point or along an edge, is its one point or the two ends of its segment);
// otherwise 2 when P lies inside Q, 3 when Q lies inside P, 0 when they are
// disjoint. A polygon inside the other that touches its boundary, and two
// identical polygons, give 1 with the inner polygon. Points within 1e-12 of
// the polygons' size of an edge count as on it. *vertices is allocated in
// every case but for non-finite input (0).
int HULL2D_find_hull_collision(int N, const Orvo::Math::Point2* P, const Orvo::Math::Vector2* V, int M,
                               const Orvo::Math::Point2* Q, const Orvo::Math::Vector2* W, int* count,
                               Orvo::Math::Point2** vertices);
// The same, computing the edge vectors of both polygons.
int HULL2D_find_hull_collision(int N, const Orvo::Math::Point2* P, int M, const Orvo::Math::Point2* Q, int* count,
                               Orvo::Math::Point2** vertices);
