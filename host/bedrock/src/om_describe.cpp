// Read-only description of registered classes and attributes.
#include "bedrock/om_describe.h"

#include "om_internal.h"

using namespace Orvo::OM;

namespace {

// Answers queries about registered classes and attributes from the registry's descriptors, which
// it leaves unaltered. The queries that take a class id share one lookup, which gives null for an
// id that is zero, negative or past the table. Each turns that null into its own failure value: -1
// for a count, null for a string, false for the callback test, a default AttributeId for an
// attribute. Returned strings point into the descriptors, so the caller must not free them.
const ClassDesc* Find(int classId) {
    Registry& r = R();
    if (classId <= 0 || static_cast<std::size_t>(classId) >= r.classes.size()) return nullptr;
    return r.classes[static_cast<std::size_t>(classId)];
}

}  // namespace

bool OM_ask_attribute_info(const AttributeId& attribute, OM_attribute_info_s* info) {
    Registry& r = R();
    if (attribute.IsNull() || attribute.slot >= r.attrs.size() || info == nullptr) return false;
    const AttrDesc& d = r.attrs[attribute.slot];
    // The slot alone finds a descriptor; an id whose class disagrees with it is refused before
    // `info` is written.
    if (d.classId != static_cast<int>(attribute.classId)) return false;
    info->name = d.name.c_str();
    info->classId = d.classId;
    info->number = d.number;
    info->type = d.type;
    info->flags = d.flags;
    info->elementCount = d.storedCount;
    // An optional value lives in a buffer of its own, so it has no offset in the object to report.
    info->fieldOffset = d.optional ? kOptionalFieldOffset : d.offset;
    info->optional = d.optional;
    return true;
}

int OM_ask_class_attribute_count(int classId) {
    const ClassDesc* c = Find(classId);
    return c ? static_cast<int>(c->ownSlots.size()) : -1;
}

// Indexes run over the attributes the class itself declares, not inherited ones: with three of
// them, 0 to 2 are valid and 3 gives a default id.
AttributeId OM_ask_class_attribute(int classId, int index) {
    const ClassDesc* c = Find(classId);
    if (!c || index < 0 || static_cast<std::size_t>(index) >= c->ownSlots.size()) return AttributeId{};
    const AttrDesc& d = R().attrs[c->ownSlots[static_cast<std::size_t>(index)]];
    return AttributeId{static_cast<std::uint32_t>(d.classId), d.slot, d.offset};
}

bool OM_ask_class_has_size_callback(int classId) {
    const ClassDesc* c = Find(classId);
    return c && c->size != nullptr;
}

const char* OM_ask_superclass_name(int classId) {
    const ClassDesc* c = Find(classId);
    return c ? c->superName.c_str() : nullptr;
}

// Either out parameter may be null; for an unknown class neither is written.
const char* OM_ask_class_schema(int classId, unsigned* version, int* schemaNameCount) {
    const ClassDesc* c = Find(classId);
    if (!c) return nullptr;
    if (version) *version = c->schemaVersion;
    if (schemaNameCount) *schemaNameCount = static_cast<int>(c->schemaNames.size());
    return c->schema.c_str();
}

int OM_ask_class_former_name_count(int classId) {
    const ClassDesc* c = Find(classId);
    return c ? static_cast<int>(c->formerNames.size()) : -1;
}

const char* OM_ask_class_former_name(int classId, int index) {
    const ClassDesc* c = Find(classId);
    if (!c || index < 0 || static_cast<std::size_t>(index) >= c->formerNames.size()) return nullptr;
    return c->formerNames[static_cast<std::size_t>(index)].c_str();
}
