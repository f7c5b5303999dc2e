/*
 * Walks the attributes of one object and hands its pointer, subobject and tag values to the
 * matching visitor, with the attribute entry and index. The walk stays on that object: going on
 * into what it reports is up to the visitor.
 */
#include "timeline/cm_traverse.h"

#include "bedrock/om_class.h"

void CM_traverse_object(Orvo::OM::Object* object, const CM_pointer_visitor_t& pointers, const CM_tag_visitor_t& tags) {
    if (!object) return;
    for (const OM_attribute_entry_s& a : OM_ask_attributes_of_object(object)) {
        switch (a.type) {
        case Orvo::OM::kTypePointer:
            for (int i = 0; i < a.count; ++i)
                pointers(object, a, i, a.array ? OM_ask_pointer_elem(object, a.id, i) : OM_ask_pointer(object, a.id));
            break;
        case Orvo::OM::kTypeSubObject:
            // Subobjects go through the pointer visitor with index 0; arrays of them are passed
            // over.
            if (!a.array) pointers(object, a, 0, OM_ask_subobject(object, a.id));
            break;
        case Orvo::OM::kTypeTag:
            for (int i = 0; i < a.count; ++i)
                tags(object, a, i, a.array ? OM_ask_tag_elem(object, a.id, i) : OM_ask_tag(object, a.id));
            break;
        default: break;
        }
    }
}
