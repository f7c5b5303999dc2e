// Points where a line meets a face: the line from one point through another
// (Orvo::POINT_face_two_points_parms), the line of a direction object
// (POINT_surface_vector_parms) and the line from a point along a direction
// (POINT_projected_along_direction_parms). Hits inside the face count (its
// boundary included), or on the face's whole surface where asked.
#pragma once

#include "bedrock/om.h"
#include "docu/so.h"

// Errors of the face projections.
inline constexpr int POINT_ERR_SAME_POINTS = 1520008;    // the two points of the line coincide
inline constexpr int POINT_ERR_MULTIPLE_HITS = 1705002;  // "Multiple intesection points found."

// The hit of the line from ref_point through point with the face (with extend,
// with the face's surface) nearest point. Parents of the wrong kind are
// refused (660008) before anything is made.
tag_t POINT_create_face_two_points(tag_t part, SO_update_option_t option, tag_t face, tag_t point, tag_t refPoint,
                                   bool extend);
// The hit of the direction's line (its anchor point along it) with the face
// (bounded: inside the face only); with several hits the one the hint point
// picks, and without hint point the error POINT_ERR_MULTIPLE_HITS.
tag_t POINT_create_surface_vector(tag_t part, SO_update_option_t option, tag_t face, tag_t vector, tag_t hint,
                                  bool bounded);
// The first hit ahead of the point along the direction with the face.
tag_t POINT_create_projected_along_direction(tag_t part, SO_update_option_t option, tag_t face, tag_t direction,
                                             tag_t point);
