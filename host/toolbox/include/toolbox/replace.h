// A new part that replaces the work part's model in a new file.
#pragma once

#include "bedrock/om.h"

// The answer of a part made.
inline constexpr int REPLACE_PART_MADE = 3;

// Makes a new part of the file name and units for a model of the bounds (min x,
// max x, min y, max y, min z, max z; accepted without further effect here) and
// answers REPLACE_PART_MADE with the part. Any other answer leaves nothing behind:
// no part is made (a part made part way is closed again), and `part` is 0. The
// answer is then the host's code why (a name taken, unknown units), or 1 for a
// refusal a caller (a test) asked for with REPLACE_set_refusal.
int REPLACE_part_create_new_part(const char* fileName, int units, const double bounds[6], tag_t* part);
// While set, the next calls make their part and then refuse, closing it again.
void REPLACE_set_refusal(bool refuse);
