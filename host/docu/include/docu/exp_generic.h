// The class test of a generic expression, for callers that only read an
// expression's text and variable name (docu/exp.h).
#pragma once

#include "bedrock/om.h"

// Whether the tag names a live expression, of a number or a text, whose text and
// variable name can be read. Vector and point expressions (docu/exp_vector.h,
// docu/exp_point.h) hold a value only and answer false, as do deleted objects and
// the null tag.
bool EXP_is_generic(tag_t tag);
