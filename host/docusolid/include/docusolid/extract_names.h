// The names of extract features that link geometry from another part: whether a
// record is such a link, and the user name a link feature takes from the object
// it links once that object is known (a replaced or resolved source).
#pragma once

#include "bedrock/om.h"

// True when the record is a live extract feature (EXTRACT_is_extract_frec) that
// links geometry of another part (an interpart link of the feature model).
bool EXTRACT_ask_has_ip_ref(tag_t record);

// Gives the extract feature `record` the user name of `object` when the object
// has one (a record that is no live extract feature, or an object of no name,
// changes nothing). `kind` says which caller applies the name (1 a replaced
// parent, 3 a resolved link); every kind applies it the same way here. Logged for
// undo.
void EXTRACT_apply_user_name_if_present(int kind, tag_t object, tag_t record);
