// Queries of the routing application about objects of a part.
#pragma once

#include "bedrock/om_class.h"

// Whether `object` depends on `curve`: the curve is among the object's
// ancestors. False for a null tag or an object without a definition.
bool ROUTE_is_descendent_of_parent(tag_t curve, tag_t object);
