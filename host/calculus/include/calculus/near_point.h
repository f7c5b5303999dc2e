// Nearest points on walls: the point of a set of kernel faces, or of B-surface
// segment data along a boundary curve, nearest to a position, with the
// surface's derivatives there. The surface rebuild measures the continuity of
// a new surface against such walls.
#pragma once

#include <cstdint>

#include "calculus/records.h"

// The near-point buffer: the vectors of an evaluation record without the unit
// normal. Request 3 fills every vector. Request 2 fills what a curvature
// measure needs: the position, Su, Sv and, in the next two slots, the pure
// second derivatives Suu and Svv; the rest stays zero.
struct BSRF_near_point_s {
    double position[3];
    double su[3];
    double sv[3];
    double d2[3][3];       // request 3: Suu, Suv, Svv; request 2: Suu, Svv, 0
    double d3[4][3];       // request 3: Suuu, Suuv, Suvv, Svvv
    double raw_normal[3];  // Su x Sv (request 3)
};

// Requests of the near-point calls.
inline constexpr int BSRF_NEAR_DERIVATIVES = 2;
inline constexpr int BSRF_NEAR_ALL = 3;

// One segment of a boundary curve lying on a wall: the curve's parameter
// interval and the evaluator surface (a B-surface or a kernel surface) the
// segment lies on. The segment data own nothing: the surfaces stay the
// caller's.
struct BSRF_seg_data_t {
    double range[2];
    SURF* surface;
};

// Nearest point of the faces (kernel tags) to `point` (part units): the
// kernel finds it on the trimmed faces, the face's surface is evaluated there
// in part units. 0 success, 1 bad input (no faces, null arguments, a request
// other than 2 or 3, a point that is not finite), 2 no face gives a point.
int BSRF__get_near_nor(const double point[3], int face_count, const int* faces, int request, BSRF_near_point_s* buffer);

// Nearest point of segment data to `point`: the segment whose interval holds
// `parameter` (the nearest interval when none does) is the wall there; the
// point is projected onto its surface. *error is 0 on success, 1 for bad
// input, 2 when the projection or the evaluation fails; the result is *error.
int BSRF_get_near_nor_w_seg_data(const double point[3], int count, double parameter, const BSRF_seg_data_t* segments,
                                 int request, BSRF_near_point_s* buffer, int* error);
