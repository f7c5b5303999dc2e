// Points taken directly from datums: the start point of a datum axis. The
// definition is Orvo::PointOnDatumAxisParms ("points/POINT.h").
#pragma once

#include "bedrock/om.h"
#include "docu/so.h"

// The start point of the datum axis; anything else but a datum axis is refused
// (660008) before anything is made.
tag_t PointCreateOnDatumAxis(tag_t part, SO_update_option_t option, tag_t axis);
