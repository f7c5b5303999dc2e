// What the smart-object entries share with the update engine.
#pragma once

#include <vector>

#include "docu/so.h"

namespace Orvo::Docu {

// Parents of a smart object through its definition, without repeats; empty for a
// plain object.
void ParentsOf(const SO* so, std::vector<tag_t>& parents);
// Whether the attribute is a declared parent attribute of the class (or of a superclass).
bool IsParentAttribute(int classId, const OM::AttributeId& attribute);
// Raises the cycle error when the object is among its own ancestors.
void RefuseCycle(tag_t tag);
// Runs one object's update (first evaluation when `initial`) under its own undo
// mark: an exception rolls it back and is passed on. Records the status; a
// failure is said as a refusal of `call` (bedrock/debug.h).
SO_update_status_t EvaluateNow(tag_t tag, bool initial, const char* call);
// Records the first-evaluation wish of a logged object.
void LogForUpdate(tag_t tag, bool initial);

}  // namespace Orvo::Docu
