// The point and direction of an axis smart object (entity type 241) as the families
// below the direction family read them (a point projected onto an axis). The axes
// themselves, and these readers, are defined with the direction family
// (frames/axis.h declares them too).
#pragma once

#include "bedrock/om.h"
#include "numera/types.h"

// The class-verifying readers: 660008 for a tag of another class. The direction
// is unit.
Orvo::Math::Point3 AXIS_ask_point(tag_t axis);
Orvo::Math::Vector3 AXIS_ask_direction(tag_t axis);
