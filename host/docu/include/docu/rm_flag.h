// An on-or-off mark of an entity kept as a record of its own (one int item, 1),
// so that it is saved, loaded and undone with the entity. The marks that other
// libraries keep on entities (the sketcher's reference mark, the display's
// show-through attribute) are such records, each under its own code.
#pragma once

#include "bedrock/om.h"

// Sets or clears the mark of record `code`; nothing changes when it already is so.
// Raises for a tag that names no live entity.
void RM_set_flag_record(tag_t entity, int code, bool on);
// Whether the entity carries the mark of record `code`.
bool RM_ask_flag_record(tag_t entity, int code);
