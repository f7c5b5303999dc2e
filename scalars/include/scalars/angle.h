// Angle scalars of three points: the angle at the first point (the vertex)
// between the other two, in degrees, reported by the angle option's convention.
#pragma once

#include "bedrock/om.h"
#include "docu/so.h"

// A new angle of three points (dimensionality angle), updated once. Option 0
// reports an angle above 180 as 360 minus it, option 1 an angle below 180 so,
// other options as it is. Refused with SCALAR_ERR_INVALID_INPUT (nothing made)
// unless all three are points.
tag_t SCALAR_create_angle_3_pts(tag_t part, SO_update_option_t option, const tag_t points[3], int angleOption);
// The stored points and option; zeros without definition.
void SCALAR_angle_3_pts_ask_objects(tag_t scalar, tag_t points[3], int* angleOption);
// A new definition in place (the scalar keeps its tag). A former point the new
// definition no longer uses at its place is logged for deletion only when nothing
// else refers to it: a point a user's other objects read stays.
void SCALAR_angle_3_pts_set_definition(tag_t scalar, SO_update_option_t option, const tag_t points[3], int angleOption);

inline constexpr int SCALAR_PASTE_ANGLE_POINT_MISSING = 674457;
