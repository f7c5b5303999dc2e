// Entity services of directions for the families below the directions: the unit
// vector of a direction entity (declared here, defined with the directions).
#pragma once

#include "bedrock/om.h"
#include "numera/types.h"

// Whether the tag names a direction.
bool ES_is_direction(tag_t tag);
// The direction's unit vector (its reversal applied). Raises 660008 for a tag
// that is no direction.
Orvo::Math::Vector3 ES_ask_direction_vector(tag_t direction);
// The direction's anchor point (where its arrow starts). Raises 660008 for a tag
// that is no direction.
Orvo::Math::Point3 ES_ask_direction_point(tag_t direction);
