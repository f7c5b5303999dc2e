// Which sketch a curve or point belongs to. No sketch of this host records its
// members by itself: whoever builds a sketch tells its members here.
#pragma once

#include "bedrock/om.h"

// Records `member` as a member of `sketch` (0 removes it from any sketch).
void SKET_set_sketch_of_member(tag_t member, tag_t sketch);
// *found is 1 and *sketch the sketch when the object is a recorded member, else
// *found is 0 and *sketch 0. Either output may be null.
void ES_find_sketch_of_member(tag_t member, int* found, tag_t* sketch);
