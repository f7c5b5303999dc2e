// Read-only description of registered classes and attributes, as the object manager
// holds them after registration: what a generated registration really passed.
#pragma once

#include "bedrock/om_class.h"

struct OM_attribute_info_s {
    const char* name;
    int classId;  // declaring class
    unsigned number;
    unsigned type;          // type code
    unsigned flags;         // attribute flag word
    unsigned elementCount;  // as registered: 0 scalar, n, 0xFFFF, number of dimensions
    unsigned fieldOffset;   // 0xFFFFFFFF for an optional attribute
    bool optional;
};

// Fills the description of a bound attribute identifier; false for a null or unknown one.
bool OM_ask_attribute_info(const Orvo::OM::AttributeId& attribute, OM_attribute_info_s* info);

// Attributes that the class itself registered (inherited ones not counted); -1 for an unknown class.
int OM_ask_class_attribute_count(int classId);
// The identifier of the class's own attribute at a position of its table (field order).
Orvo::OM::AttributeId OM_ask_class_attribute(int classId, int index);
// Whether the class registered a size callback.
bool OM_ask_class_has_size_callback(int classId);
// The registered superclass name; null for an unknown class.
const char* OM_ask_superclass_name(int classId);
// The schema of the class, its version and its schema names; null for an unknown class.
const char* OM_ask_class_schema(int classId, unsigned* version, int* schemaNameCount);
// The class's former names (count), and one of them.
int OM_ask_class_former_name_count(int classId);
const char* OM_ask_class_former_name(int classId, int index);
