// The records of modelling-update parents (schema Orvo::DOCU_MODELING_PARENTS).
#include "docu/so_modeling_parents.h"

#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "docu/errors.h"
#include "docu/om_table.h"
#include "docu_internal.h"

namespace OM = Orvo::OM;

namespace Orvo {
// Stores the list of modelling-update parents of a smart object in a separate record that refers
// back to its owner by tag. Setting replaces the whole list, creating the record when needed and
// deleting it when the list is empty. Asking and deleting go through the same lookup from the
// owner, so having no record and having no parents mean the same thing.
class SO_modeling_update_parents : public OM::TaggedObject {
public:
    static int& ThisClassId;
    static OM::AttributeId ownerAttId;
    static OM::AttributeId featuresAttId;
    tag_t m_owner;
    OM::VarArray m_features;

    // The record goes with the smart object it belongs to.
    void on_reference_deleted(OM::MethodicObject* referrer, const OM::AttributeId& attribute,
                              OM::MethodicObject* deleted, OM_deleted_ref_action_t* action) override {
        // Only the owner's deletion is decided here; for a deleted feature the caller's action
        // stays as it was.
        if (attribute == ownerAttId) *action = OM_deleted_ref_delete_referrer;
    }

protected:
    friend struct Docu::ClassAccess;
    SO_modeling_update_parents(int classId, void* omData) : OM::TaggedObject(classId, omData) {}
    ~SO_modeling_update_parents() override = default;
};
}  // namespace Orvo

namespace {
int g_recordClassId = 0;
}
int& Orvo::SO_modeling_update_parents::ThisClassId = g_recordClassId;
OM::AttributeId Orvo::SO_modeling_update_parents::ownerAttId;
OM::AttributeId Orvo::SO_modeling_update_parents::featuresAttId;

namespace {

using Orvo::SO_modeling_update_parents;

OM::ClassAttributeStruct g_atts[] = {
    Orvo::Docu::AttributeEntry(&g_recordClassId, &SO_modeling_update_parents::ownerAttId, "owner", 101,
                               OM_FIELD_OFFSET(SO_modeling_update_parents, m_owner), OM::kTypeTag, OM::kAttReference),
    Orvo::Docu::AttributeEntry(&g_recordClassId, &SO_modeling_update_parents::featuresAttId, "features", 102,
                               OM_FIELD_OFFSET(SO_modeling_update_parents, m_features), OM::kTypeTag,
                               OM::kAttVariableArray | OM::kAttReference, OM::kVariableLength),
};
const char* const kSchemaNames[] = {"Orvo::DOCU_MODELING_PARENTS"};
OM::ClassRegistrant g_record("Orvo::SO_modeling_update_parents", 0, nullptr, &g_recordClassId, 1, 0, 2, g_atts,
                             "Orvo::OM::TaggedObject", "Orvo::DOCU_MODELING_PARENTS", 1, kSchemaNames, 1,
                             Orvo::Docu::ClassAccess::Create<SO_modeling_update_parents>,
                             Orvo::Docu::ClassAccess::Size<SO_modeling_update_parents>, nullptr, nullptr);

// The record of the smart object; null when it has none.
SO_modeling_update_parents* RecordOf(const Orvo::SO* owner) {
    return static_cast<SO_modeling_update_parents*>(Orvo::Docu::FirstReferencingTop(owner, g_recordClassId));
}

}  // namespace

// Null parms, no owner and no record all give an empty list, so callers cannot tell them apart.
std::vector<tag_t> SO_ask_modeling_update_parents(const Orvo::SO_parms* parms) {
    const Orvo::SO* owner = parms ? parms->AskOwner() : nullptr;
    const SO_modeling_update_parents* record = owner ? RecordOf(owner) : nullptr;
    std::vector<tag_t> features;
    if (!record) return features;
    // Sized first, because OM_ask_tags writes straight into the vector's storage.
    features.resize(static_cast<std::size_t>(OM_ask_array_length(record, SO_modeling_update_parents::featuresAttId)));
    if (!features.empty())
        OM_ask_tags(record, SO_modeling_update_parents::featuresAttId, 0, static_cast<int>(features.size()),
                    features.data());
    return features;
}

void SO_set_modeling_update_parents(Orvo::SO_parms* parms, const std::vector<tag_t>& features) {
    Orvo::SO* owner = parms ? parms->AskOwner() : nullptr;
    // The code below uses the owner unchecked, so it relies on ERROR_raise not returning.
    if (!owner)
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_BAD_ARGUMENT, "A definition without owner has no modelling parents");
    // All tags are checked before the record is touched: with {feature, NULL_TAG} the error is
    // raised and the stored list stays unchanged. Duplicates are not filtered out.
    for (tag_t feature : features)
        if (feature == NULL_TAG)
            ERROR_raise(__FILE__, __LINE__, DOCU_ERR_BAD_TAG, "A modelling-update parent of %u is null",
                        OM_ask_object_tag(owner));
    SO_modeling_update_parents* record = RecordOf(owner);
    if (features.empty()) {
        if (record) OM_delete_object(record);
        return;
    }
    if (!record) {
        record = static_cast<SO_modeling_update_parents*>(OM_create_object(g_recordClassId));
        OM_add_to_root_object_group(OM_ask_root_object_group(owner), record);
        // RecordOf finds the record through this reference, so it must be set before the next
        // lookup.
        OM_set_tag(record, SO_modeling_update_parents::ownerAttId, OM_ask_object_tag(owner));
    }
    const int n = static_cast<int>(features.size());
    // The length comes first so that the write of elements 0 to n - 1 fits. Going from five
    // features to two leaves exactly the two new ones.
    OM_set_array_length(record, SO_modeling_update_parents::featuresAttId, n);
    OM_set_tags(record, SO_modeling_update_parents::featuresAttId, 0, n, features.data());
}

void SO_delete_modeling_refs(tag_t tag) {
    Orvo::SO_parms* parms = SO_is_so(tag) ? SO_ask_parms(tag) : nullptr;
    // Passing an empty list deletes the record. The test before it also skips parms without an
    // owner, for which the setter would raise an error.
    if (parms && !SO_ask_modeling_update_parents(parms).empty()) SO_set_modeling_update_parents(parms, {});
}
