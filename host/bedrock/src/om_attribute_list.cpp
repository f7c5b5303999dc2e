/*
 * Walks the slots of an object's class and returns one entry per attribute, pairing the registry's
 * description with the element count; a null object gives an empty list.
 */
#include "bedrock/om_attribute_list.h"

#include "om_internal.h"

using namespace Orvo::OM;

std::vector<OM_attribute_entry_s> OM_ask_attributes_of_object(const Object* object) {
    std::vector<OM_attribute_entry_s> out;
    if (!object) return out;
    Registry& r = R();
    const ClassDesc& c = Cls(object->GetClassId());
    for (std::uint32_t s : c.allSlots) {
        const AttrDesc& d = r.attrs[s];
        if (d.optHolder) continue;  // the store of optional values, not an attribute
        const AttributeId id{static_cast<std::uint32_t>(d.classId), d.slot, d.offset};
        // Only the object itself knows this length; otherwise the descriptor's count holds.
        const int count = d.vla ? OM_ask_array_length(object, id) : static_cast<int>(d.count);
        out.push_back({id, d.type, d.flags, d.isArray, count});
    }
    return out;
}
