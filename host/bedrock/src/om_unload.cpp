// Whether a deletion is an unload (the object's whole group going).
#include "bedrock/om_unload.h"

#include "om_internal.h"

bool OM_is_object_being_unloaded(const Orvo::OM::Object* object) {
    using Orvo::OM::ObjectAccess;
    if (!object) return false;
    const Orvo::OM::Registry& r = Orvo::OM::R();
    if (!r.deletingGroup) return false;
    auto* o = const_cast<Orvo::OM::Object*>(object);
    while (ObjectAccess::Owner(o)) o = ObjectAccess::Owner(o);
    return ObjectAccess::Group(o) == r.deletingGroup;
}
