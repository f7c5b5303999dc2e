// Parents of angle measurements that only the families above the scalars can
// make or read: the direction an angle of two objects stores for a linear
// parent, and the object such a direction was made on (declared here, defined
// with the directions).
#pragma once

#include "bedrock/om.h"
#include "docu/so.h"

// The object an angle of two objects stores for `object`. A line (entity type 3)
// that is no stub becomes a direction, made in the scalar's part, along a new
// associative extracted curve of it (through `transform`): reversed when
// `qualifier` is 2 (the start was picked), that choice turned round once more when
// the extract runs opposite to the line. Anything else, a straight kernel edge
// included (its extract is a B-curve, along which no direction is made), is
// stored as it is.
tag_t ES_angle_stored_object(tag_t scalar, SO_update_option_t option, tag_t object, int qualifier, tag_t transform);
// The object the user chose for a stored object: a direction along a line
// answers that line's source curve (the parent of an extracted curve, 0 for an
// extracted curve without definition), anything else itself, 0 stays 0. Raises
// 660008 for an object that claims a line-direction definition but is no direction.
tag_t ES_angle_effective_object(tag_t stored);
// The line of a direction defined along a line; 0 for anything else.
tag_t ES_angle_line_of_direction(tag_t stored);
// Whether the object is a direction defined on a plane.
bool ES_angle_is_plane_direction(tag_t stored);
