// Which sketch a curve or point belongs to: the sketches of planar/sketch.h
// know their members; a builder of another kind of sketch tells its members here.
#pragma once

#include "bedrock/om.h"

// Records `member` as a member of `sketch` (0 removes it from any sketch).
void SKET_set_sketch_of_member(tag_t member, tag_t sketch);
// *found is the number of sketches the object belongs to (recorded here or a
// member of a sketch) and *sketch the first of them (the recorded one first), or 0
// and 0. Either output may be null.
void ES_find_sketch_of_member(tag_t member, int* found, tag_t* sketch);
// The sketch the geometry belongs to: the first that ES_find_sketch_of_member
// finds; 0 for geometry of no sketch.
tag_t SKET_ask_parent_sketch(tag_t geometry);
// Whether the object is a smart point of a sketch: a point entity (type 2) with a
// definition that belongs to a sketch.
bool SKET_is_sketch_smart_point(tag_t point);
