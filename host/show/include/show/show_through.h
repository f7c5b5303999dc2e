// The show-through display attribute of entities: an entity shown through the
// faces in front of it. Kept with each entity (a flag record, docu/rm_flag.h), so it is saved,
// loaded and undone with it.
#pragma once

#include "bedrock/om.h"

// Switches the attribute of each entity on or off. Raises for a tag that names no
// live entity (the entities before it keep their new setting).
void DSS_ATTR_set_show_through(const tag_t* entities, int count, bool on);
bool DSS_ATTR_ask_show_through(tag_t entity);
