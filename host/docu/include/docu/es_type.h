// The numbered entity-type query of the older interface.
#pragma once

#include "bedrock/om.h"

// The entity type of a live entity (as RM_ask_entity_type); 0 for a null tag or
// one of no live object.
int es0022(const tag_t* entity);
