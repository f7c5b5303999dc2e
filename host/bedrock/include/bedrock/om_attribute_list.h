// The attributes of an object, for walks over everything an object holds (the
// replacement of one referenced object by another, for instance).
#pragma once

#include <vector>

#include "bedrock/om.h"
#include "bedrock/om_class.h"

// One attribute of an object: its identifier, type code (AttributeType), flags
// (the kAtt* properties), whether it is an array (read by element) and its
// element count in the object (1 for a single value).
struct OM_attribute_entry_s {
    Orvo::OM::AttributeId id;
    unsigned type;
    unsigned flags;
    bool array;
    int count;
};

// The attributes of the object's class, its own and inherited, in the order of
// the class's attribute table (inherited ones first).
std::vector<OM_attribute_entry_s> OM_ask_attributes_of_object(const Orvo::OM::Object* object);
