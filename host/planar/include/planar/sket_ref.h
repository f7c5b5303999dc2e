// The sketcher's reference mark of an entity: a reference object is construction
// geometry of a sketch, drawn but not used as profile. The mark is kept with the
// entity (a flag record, docu/rm_flag.h), so it is saved, loaded and undone with it.
#pragma once

#include "bedrock/om.h"

// Marks the entity as a reference object, or clears the mark. Raises for a tag
// that names no live entity.
void SKET_set_ref_bit_state(tag_t entity, bool reference);
// Whether the entity carries the mark; false for one that does not.
bool SKET_ask_ref_bit_state(tag_t entity);
