// References of the pole-editing evaluators: each is held as the referred
// object's tag, so that an object deleted elsewhere (a sibling's data object,
// a zone) reads back as null rather than as a stale object.
#pragma once

#include "bedrock/om.h"
#include "bedrock/om_class.h"

namespace Orvo::ModlUtils {

// The live object of class T that the tag names; null for 0, a deleted tag or
// an object of another class.
template <class T>
T* ReferencedObject(tag_t tag) {
    Orvo::OM::Object* object = TAG_ask_pointer_of_tag(tag);
    return object && object->IsOfClass(T::ThisClassId) ? static_cast<T*>(object) : nullptr;
}

}  // namespace Orvo::ModlUtils
