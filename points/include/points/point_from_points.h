// Points placed by simple geometry on other objects: between two points at a
// fraction, the midpoint of two points, a point plus an offset vector, a point
// projected onto or mirrored through an object, and a point projected onto an
// axis. The definitions are Orvo::POINT_between_points_parms,
// POINT_midpoint_parms, POINT_offset_parms, POINT_projected_parms,
// POINT_mirrored_parms and POINT_on_axis_parms ("points/POINT.h").
//
// Each creator makes the point in the part, stores its parents and hands it to
// the update with the option; it refuses, creating nothing, a parent of the
// wrong class (660008) or a missing one.
#pragma once

#include "bedrock/om.h"
#include "docu/so.h"

// Errors of the points from other points.
inline constexpr int POINT_ERR_CANNOT_PROJECT = 1520027;  // "Cannot project point to %u" / "Cannot mirror point by %u"

// point1 + s (point2 - point1) with s the value of the scalar, used as the
// fraction itself (0 gives point1, 1 point2, values outside [0, 1] extrapolate).
tag_t POINT_create_between_points(tag_t part, SO_update_option_t option, tag_t percentage, const tag_t points[2]);
// Halfway between the two points.
tag_t POINT_create_midpoint(tag_t part, SO_update_option_t option, tag_t point_1, tag_t point_2);
// The base point moved by the offset's vector.
tag_t POINT_create_offset(tag_t part, SO_update_option_t option, tag_t point, tag_t offset);
// The point reflected through its closest point on the object (2C - P).
tag_t POINT_create_mirrored(tag_t part, SO_update_option_t option, tag_t point, tag_t object);
// The closest point of the object to the point. An object that is analysis
// input is handed to the analysis application's creator, whose result is
// returned; nothing is made here then.
tag_t POINT_create_projected(tag_t part, SO_update_option_t option, tag_t point, tag_t object);
// The foot of the perpendicular from the reference point to the axis line.
tag_t POINT_create_on_axis(tag_t part, SO_update_option_t option, tag_t ref_point, tag_t axis);

// The parents of a between-points point; zeros for any other point.
void POINT_ask_between_points_parms(tag_t point, tag_t* point1, tag_t* point2, tag_t* percentage);
// True when the point's definition is an offset point's (or a subclass's).
bool POINT_is_offset(tag_t point);
