// Directions along an axis of a coordinate system, for the families below the
// directions (a point projected along a coordinate system's plane normal owns
// one): declared here, defined with the directions.
#pragma once

#include "bedrock/om.h"
#include "docu/so.h"

// A new direction along axis 0, 1 or 2 (X, Y, Z) of the coordinate system, at its
// origin (DIRR_create_from_csys).
tag_t ES_create_direction_from_csys(tag_t part, SO_update_option_t option, tag_t csys, int axis);
// Makes the direction follow axis `axis` of `csys`: a definition along a
// coordinate-system axis takes the new coordinate system and axis; any other
// definition is replaced by one. Nothing is updated here.
void ES_define_direction_from_csys(tag_t direction, tag_t csys, int axis);
