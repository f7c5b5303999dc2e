// Partial loading marks of parts (part_names.cpp), read by the load state.
#pragma once

#include "bedrock/om.h"

bool PART__is_marked_partial(tag_t part);
