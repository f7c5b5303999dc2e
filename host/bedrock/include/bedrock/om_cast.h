// Conversions to a class that answer null instead of raising: for code that asks
// whether an object is of a class and then uses it as one. (TagToPointer, in
// bedrock/om.h, is the conversion that raises.)
#pragma once

#include "bedrock/om.h"

namespace Orvo::OM {

// The object as T when it is of class T or of a subclass; null otherwise (a null
// object included).
template <class T>
T* ObjectIfOfClass(Object* object) {
    return object && IsSubClass(object->GetClassId(), T::ThisClassId) ? static_cast<T*>(object) : nullptr;
}
template <class T>
const T* ObjectIfOfClass(const Object* object) {
    return object && IsSubClass(object->GetClassId(), T::ThisClassId) ? static_cast<const T*>(object) : nullptr;
}

// The object a tag names, as T when it is of class T or of a subclass; null for
// the null tag, a dead tag or an object of another class.
template <class T>
T* TagIfOfClass(tag_t tag) {
    return tag != NULL_TAG ? ObjectIfOfClass<T>(TAG_ask_pointer_of_tag(tag)) : nullptr;
}

// The object a tag names when it is loaded, not a stub standing for an object of
// a part that is not loaded; null for the null tag, a dead tag or a stub.
inline Object* TagIfLoaded(tag_t tag) {
    Object* object = tag != NULL_TAG ? TAG_ask_pointer_of_tag(tag) : nullptr;
    return object && !OM_is_stub(object) ? object : nullptr;
}

// The same, as T when it is of class T or of a subclass.
template <class T>
T* TagIfLoadedOfClass(tag_t tag) {
    return ObjectIfOfClass<T>(TagIfLoaded(tag));
}

// Whether a tag names a live object of class T or of a subclass.
template <class T>
bool TagIsOfClass(tag_t tag) {
    return TagIfOfClass<T>(tag) != nullptr;
}

}  // namespace Orvo::OM
