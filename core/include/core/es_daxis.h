// The ends of a datum axis as the families below the direction family read them
// (a line along a datum axis takes its end points from the axis). The datum axes
// themselves, and these readers, are defined with the direction family.
#pragma once

#include "bedrock/om.h"

// The start and end point of the axis in absolute coordinates, through its occurrence.
void DAXIS_ask_end_points(tag_t daxis, double start[3], double end[3]);
