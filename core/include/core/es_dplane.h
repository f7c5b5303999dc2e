// The point and normal of a datum plane as the families below the direction family
// read them (the identity checksums of the curves). The datum planes themselves, and
// these readers, are defined with the direction family.
#pragma once

#include "bedrock/om.h"
#include "numera/types.h"

// Occurrence-aware: the origin point and the unit normal of the datum plane.
Orvo::Math::Point3 DPLANE_ask_point(tag_t dplane);
Orvo::Math::Vector3 DPLANE_ask_direction(tag_t dplane);
