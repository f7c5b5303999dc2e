// The expression a tag names, as the definitions that hold expression tags read it.
#pragma once

#include "bedrock/om.h"
#include "docu/exp.h"

// Null for the null tag; a deleted tag raises the object manager's deleted-tag
// error and an object of another class its bad-object error, both naming
// EXP_expression (above checking level 0 the class is verified first).
inline Orvo::EXP_expression* tag_to_expression(tag_t tag) {
    return Orvo::OM::TagToPointerOrNull<Orvo::EXP_expression>(tag);
}
