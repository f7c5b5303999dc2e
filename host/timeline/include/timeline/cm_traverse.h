// The attribute walk of the current model: every pointer, sub-object and tag
// held by an object, element by element, handed to a visitor that may rewrite it.
#pragma once

#include <functional>

#include "bedrock/om.h"
#include "bedrock/om_attribute_list.h"

// Visitors get the holding object, the attribute, the element index (0 for a
// single value) and the value held there. Pointer visitors see the elements of
// pointer attributes and single sub-objects; tag visitors those of tag attributes.
using CM_pointer_visitor_t =
    std::function<void(Orvo::OM::Object* holder, const OM_attribute_entry_s& attribute, int index, void* value)>;
using CM_tag_visitor_t =
    std::function<void(Orvo::OM::Object* holder, const OM_attribute_entry_s& attribute, int index, tag_t value)>;

// Walks the attributes of the object in the order of its class's attribute table.
// Attributes of other types are passed over. A null object is no walk.
void CM_traverse_object(Orvo::OM::Object* object, const CM_pointer_visitor_t& pointers, const CM_tag_visitor_t& tags);
