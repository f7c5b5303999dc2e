// The recorded names of the parts of a definition's interpart parents (schema
// Orvo::DOCU_IP_PARENT_PARTNAMES; docu/so_ip_parent_partnames.h).
#include "docu/so_ip_parent_partnames.h"

#include "bedrock/memory.h"
#include "docu/om_table.h"
#include "docu_internal.h"

namespace OM = Orvo::OM;

namespace Orvo {
// Keeps the part names for a smart object in a separate record that refers back to its owner by
// tag. Setting asks the installed source callback for a fresh map, then creates, refills or
// deletes the record. Asking finds the same record through the owner's referrers and flattens its
// map. The source has to be installed before names are set, because without one a set removes the
// existing record.
class SO_ip_parent_partnames : public OM::TaggedObject {
public:
    static int& ThisClassId;
    static OM::AttributeId ownerAttId;
    static OM::AttributeId namesAttId;
    tag_t m_owner;
    OM::Object* m_names;  // owned OM_string_object_map

    // The record goes with the smart object it belongs to.
    void on_reference_deleted(OM::MethodicObject* referrer, const OM::AttributeId& attribute,
                              OM::MethodicObject* deleted, OM_deleted_ref_action_t* action) override {
        // For any other attribute the caller's action stays as it was.
        if (attribute == ownerAttId) *action = OM_deleted_ref_delete_referrer;
    }

protected:
    friend struct Docu::ClassAccess;
    SO_ip_parent_partnames(int classId, void* omData) : OM::TaggedObject(classId, omData) {}
    ~SO_ip_parent_partnames() override = default;
};
}  // namespace Orvo

namespace {
int g_recordClassId = 0;
SO_ip_parent_partnames_fn_t g_source = nullptr;
}  // namespace
int& Orvo::SO_ip_parent_partnames::ThisClassId = g_recordClassId;
OM::AttributeId Orvo::SO_ip_parent_partnames::ownerAttId;
OM::AttributeId Orvo::SO_ip_parent_partnames::namesAttId;

namespace {

using Orvo::SO_ip_parent_partnames;

OM::ClassAttributeStruct g_atts[] = {
    Orvo::Docu::AttributeEntry(&g_recordClassId, &SO_ip_parent_partnames::ownerAttId, "owner", 101,
                               OM_FIELD_OFFSET(SO_ip_parent_partnames, m_owner), OM::kTypeTag, OM::kAttReference),
    Orvo::Docu::AttributeEntry(&g_recordClassId, &SO_ip_parent_partnames::namesAttId, "names", 102,
                               OM_FIELD_OFFSET(SO_ip_parent_partnames, m_names), OM::kTypeSubObject,
                               OM::kAttOwnedSubObject),
};
const char* const kSchemaNames[] = {"Orvo::DOCU_IP_PARENT_PARTNAMES"};
// Built after g_atts and kSchemaNames, which it reads: initialization within a file follows
// declaration order. The 2 matches the entries in g_atts and has to change with them.
OM::ClassRegistrant g_record("Orvo::SO_ip_parent_partnames", 0, nullptr, &g_recordClassId, 1, 0, 2, g_atts,
                             "Orvo::OM::TaggedObject", "Orvo::DOCU_IP_PARENT_PARTNAMES", 1, kSchemaNames, 1,
                             Orvo::Docu::ClassAccess::Create<SO_ip_parent_partnames>,
                             Orvo::Docu::ClassAccess::Size<SO_ip_parent_partnames>, nullptr, nullptr);

// The record of the smart object; null when it has none.
SO_ip_parent_partnames* RecordOf(const Orvo::SO* owner) {
    // The cast is unchecked and relies on the class id given to the lookup.
    return static_cast<SO_ip_parent_partnames*>(Orvo::Docu::FirstReferencingTop(owner, g_recordClassId));
}

}  // namespace

void SO_set_ip_parent_partnames_source(SO_ip_parent_partnames_fn_t source) { g_source = source; }

void Orvo::SO_parms::set_ip_parent_partnames() {
    SO* owner = AskOwner();
    if (!owner) return;
    // The returned map becomes this method's to delete or to hand to the record.
    OM_string_object_map* names = g_source ? g_source(OM_ask_object_tag(owner)) : nullptr;
    // An empty map is treated like no map, so a record is not kept for zero names. If the source
    // gives three names and later an empty map, the first call makes the record and the second
    // deletes it.
    if (names && names->Size() == 0) {
        OM_delete_object(names);
        names = nullptr;
    }
    SO_ip_parent_partnames* record = RecordOf(owner);
    if (!names) {
        if (record) OM_delete_object(record);
        return;
    }
    if (!record) {
        record = static_cast<SO_ip_parent_partnames*>(OM_create_object(g_recordClassId));
        OM_add_to_root_object_group(OM_ask_root_object_group(owner), record);
        // RecordOf finds the record through this reference; without it the next call would create
        // a second one.
        OM_set_tag(record, SO_ip_parent_partnames::ownerAttId, OM_ask_object_tag(owner));
    }
    // The record owns its map: a map replaced here is deleted here.
    if (OM::Object* old = OM_ask_subobject(record, SO_ip_parent_partnames::namesAttId)) {
        // Detached first, so the record does not point at a deleted map.
        OM_set_subobject(record, SO_ip_parent_partnames::namesAttId, nullptr);
        OM_delete_object(old);
    }
    OM_set_subobject(record, SO_ip_parent_partnames::namesAttId, names);
}

int Orvo::SO_parms::ask_ip_parent_partnames(char*** names) const {
    const SO* owner = AskOwner();
    const SO_ip_parent_partnames* record = owner ? RecordOf(owner) : nullptr;
    const auto* map = record ? static_cast<const OM_string_object_map*>(
                                   OM_ask_subobject(record, SO_ip_parent_partnames::namesAttId))
                             : nullptr;
    // A missing owner, record or map reaches the flattening as null.
    return OM_string_object_map_sm_flatten(map, names);
}
