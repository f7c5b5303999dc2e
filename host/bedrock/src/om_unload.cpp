// Whether a deletion is an unload (the object's whole group going).
#include "bedrock/om_unload.h"

#include <vector>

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

using namespace Orvo::OM;

namespace {

// Whether an object of another group than `group` (and of some group) refers to the tag.
bool ReferredFromOtherGroup(tag_t tag, std::uint32_t group, TopObjects& tops) {
    Registry& r = R();
    const RefList* list = r.referrers.Find(tag);
    if (!list) return false;
    for (const RefEntry& e : *list) {
        if (!e.from || (OA::Flags(e.from) & kOmFlagDeleted)) continue;
        const std::uint32_t from = OA::Group(tops.Of(e.from));
        if (from != 0 && from != group) return true;
    }
    return false;
}

// The sub-objects `o` owns directly: the holder of its optional attributes and
// those of its sub-object attributes, in attribute order.
void OwnedSubObjects(Object* o, std::vector<Object*>& out) {
    Registry& r = R();
    const ClassDesc& c = Cls(o->GetClassId());
    if (c.optHolderSlot != 0xFFFFFFFFu) {
        Object* holder = *reinterpret_cast<Object**>(reinterpret_cast<unsigned char*>(o) +
                                                     r.attrs[c.optHolderSlot].offset);
        if (OwnedBy(holder, o)) out.push_back(holder);
    }
    if (!c.hasSubObjects) return;
    ForEachCell(o, [&](const AttrDesc& d, unsigned char* cell) {
        if (d.type != kTypeSubObject) return;
        auto [data, n] = Elements(d, cell);
        for (std::uint32_t i = 0; i < n; ++i) {
            Object* sub = reinterpret_cast<Object**>(data)[i];
            if (OwnedBy(sub, o)) out.push_back(sub);
        }
    });
}

}  // namespace

std::vector<Orvo::OM::Object*> OM_ask_objects_referred_from_other_groups(OM_rog_t group) {
    std::vector<Object*> referred;
    Registry& r = R();
    if (r.referrers.Empty()) {
        (void)OM_cycle_root_object_group(group, NULL_TAG);  // still refuses a dead group
        return referred;
    }
    TopObjects tops;
    // Depth first with a stack of its own: chains of owned sub-objects can be long.
    std::vector<Object*> stack, owned;
    for (tag_t t = OM_cycle_root_object_group(group, NULL_TAG); t != NULL_TAG;
         t = OM_cycle_root_object_group(group, t)) {
        stack.push_back(TAG_ask_pointer_of_tag(t));
        while (!stack.empty()) {
            Object* o = stack.back();
            stack.pop_back();
            if (!o) continue;
            if (ReferredFromOtherGroup(OA::Tag(o), group, tops)) referred.push_back(o);
            owned.clear();
            OwnedSubObjects(o, owned);
            stack.insert(stack.end(), owned.rbegin(), owned.rend());  // the first sub-object comes next
        }
    }
    return referred;
}
