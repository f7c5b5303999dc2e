// The display table of the session: the creation display values of an entity type
// and subtype that the display offers for new parts, and the setting of a part's
// creation display data (docu/rm.h) from an entry.
#pragma once

#include "docu/rm.h"

// An entry never set holds -1 throughout (each value left at the part's default).
void RM_set_display_table_entry(int type, int subtype, const int values[RM_CREATION_DISPLAY_VALUES]);
void RM_ask_display_table_entry(int type, int subtype, int values[RM_CREATION_DISPLAY_VALUES]);
// Sets the creation display data of the type in the part from the table entry of
// the type and subtype, as RM_set_creation_display_data_allowing_new_default does.
// `option` is the display's option word; this host knows only 0.
void RM_set_creation_display_data_from_table_entry(tag_t part, int type, int subtype, int option);
