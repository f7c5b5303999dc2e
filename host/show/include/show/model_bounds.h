// The extent of a part's model.
#pragma once

#include "bedrock/om.h"

// The model's object (the part) and the box of the part's displayable entities
// that can be boxed (min x, max x, min y, max y, min z, max z; absolute
// coordinates). False, with the box all 0, when nothing could be boxed.
bool MDL_BND_ask_object_and_bounds(tag_t part, tag_t* object, double bounds[6]);
