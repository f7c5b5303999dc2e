// Entity services of directions for the families below the directions: the unit
// vector of a direction entity (declared here, defined with the directions).
#pragma once

#include "bedrock/om.h"
#include "docu/so.h"
#include "numera/types.h"

// Whether the tag names a direction.
bool ES_is_direction(tag_t tag);
// The direction's unit vector (its reversal applied). Raises 660008 for a tag
// that is no direction.
Orvo::Math::Vector3 ES_ask_direction_vector(tag_t direction);
// The direction's anchor point (where its arrow starts). Raises 660008 for a tag
// that is no direction.
Orvo::Math::Point3 ES_ask_direction_point(tag_t direction);
// A new direction along the axis (plane normal) of the arc, ellipse, parabola or
// hyperbola (or an edge on one), anchored at its centre, reversed with `flip`
// (DIRR_create_axis_of_conic).
tag_t ES_create_axis_of_conic(tag_t part, SO_update_option_t option, tag_t conic, bool flip);
// Reverses the direction (DIRR_flip_direction): false when its kind cannot be
// reversed that way.
bool ES_flip_direction(tag_t direction);
