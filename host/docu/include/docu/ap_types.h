// The application types of a part: small numbers the host's applications give a
// part (the first one decides, for example, whether its coordinate systems carry
// labels). This host keeps them for the session, set by whoever makes the part
// (tests); a part that was given none has none.
#pragma once

#include "bedrock/om.h"

// The part's application types in the order given: their count and a new array
// (SM_free; null when there are none).
void AP_ask_types(tag_t part, int* count, int** types);
// Gives the part these application types (replacing the former ones); a count of
// 0 clears them.
void AP_set_types(tag_t part, int count, const int* types);
