// The ends, point and direction of a datum axis as the families below the direction
// family read them (a line along a datum axis takes its end points from the axis; the
// identity checksums of the curves read all three). The datum axes themselves, and
// these readers, are defined with the direction family.
#pragma once

#include "bedrock/om.h"
#include "numera/types.h"

// The start and end point of the axis in absolute coordinates, through its occurrence.
void DAXIS_ask_end_points(tag_t daxis, double start[3], double end[3]);
// Occurrence-aware: the start point and the unit direction of the axis.
Orvo::Math::Point3 DAXIS_ask_point(tag_t daxis);
Orvo::Math::Vector3 DAXIS_ask_direction(tag_t daxis);
