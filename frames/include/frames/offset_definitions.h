// Offsets built from other smart objects: a direction and a distance, another
// offset carried through a transform, and three scalars read as Cartesian,
// cylindrical or spherical components. Each creator makes the offset with its
// definition, stores the inputs as they come and hands it to the update; the
// first update evaluates (a parent that is missing or of the wrong kind raises
// the error of the query that reads it).
#pragma once

#include "bedrock/om.h"
#include "docu/so.h"

// Anchored at the direction's point; the vector is the distance times the
// direction's unit vector.
tag_t OFFSET_create_dir_dist(tag_t part, SO_update_option_t option, tag_t direction, tag_t distance);
// The base offset's stored point and vector, mapped by the transform's matrix
// (as OFFSET_transform maps a plain offset) when there is one.
tag_t OFFSET_create_extract(tag_t part, SO_update_option_t option, tag_t offset, tag_t xform);
// Vector and point both (x, y, z).
tag_t OFFSET_create_three_scalars(tag_t part, SO_update_option_t option, const tag_t xyz[3]);
// (r cos a, r sin a, h), angles in radians; the point stays where it was made.
tag_t OFFSET_create_cylindrical(tag_t part, SO_update_option_t option, tag_t radius, tag_t angle, tag_t zdelta);
// (r cos a1 cos a2, r sin a1 cos a2, r sin a2): azimuth from X in the XY plane and
// elevation from it, in radians; the point stays where it was made.
tag_t OFFSET_create_spherical(tag_t part, SO_update_option_t option, tag_t radius, tag_t angle1, tag_t angle2);
