// The object manager's reference hooks on smart objects and definitions: change
// notification, resolved and deleted references, deletion permission. A smart
// object passes the references of its definition on to it; a definition logs its
// owner when a parent changes or resolves changed, and marks it when a parent is
// deleted.
#include <algorithm>
#include <vector>

#include "docu/update.h"
#include "docu_internal.h"
#include "update_internal.h"

using namespace Orvo;

namespace {

// The definition of `so` when `referrer` is that definition or lies inside it.
SO_parms* DefinitionHolding(const SO* so, const OM::Object* referrer) {
    SO_parms* parms = so->GetParms();
    if (!parms || referrer == so) return nullptr;
    for (const OM::Object* o = referrer; o; o = OM_ask_subobject_owner(o))
        if (o == parms) return parms;
    return nullptr;
}

// Read in place, as the engine reads them: no list of the parents is built for
// each notification.
bool IsParentOf(const SO_parms* parms, tag_t tag) {
    if (tag == NULL_TAG) return false;
    bool parent = false;
    Docu::ForEachParent(parms, [&parent, tag](tag_t p) { parent = parent || p == tag; });
    return parent;
}

// Whether `sub` is held by the definition in one of its declared parent
// attributes of sub-objects (whose own declared parents are the definition's).
bool HoldsParentSubObject(const SO_parms* parms, const OM::Object* sub) {
    const auto* storage = reinterpret_cast<const unsigned char*>(parms);
    for (const Docu::DeclaredParent& parent : Docu::DeclaredParentsOf(parms->GetClassId())) {
        if (parent.access == Docu::DeclaredParent::kSubObjectArray) {
            const auto& cell = *reinterpret_cast<const OM::VarArray*>(storage + parent.id->offset);
            const auto* subs = static_cast<OM::Object* const*>(cell.data);
            if (std::find(subs, subs + cell.length, sub) != subs + cell.length) return true;
        } else if (parent.access == Docu::DeclaredParent::kSubObjects) {
            for (int i = 0, n = parent.array ? OM_ask_array_length(parms, *parent.id) : 1; i < n; ++i)
                if (sub == (parent.array ? OM_ask_pointer_elem(parms, *parent.id, i)
                                         : static_cast<const void*>(OM_ask_subobject(parms, *parent.id))))
                    return true;
        }
    }
    return false;
}

}  // namespace

// ---- SO: references of the definition go to the definition ------------------------------

void SO::traverse_on_delete(OM::MethodicObject* referrer, const OM::AttributeId& attribute,
                            OM::MethodicObject* referent, bool* traverse) {
    RM_displayable_entity::traverse_on_delete(referrer, attribute, referent, traverse);
    if (SO_parms* parms = DefinitionHolding(this, referrer))
        parms->traverse_on_delete(referrer, attribute, referent, traverse);
}

void SO::allow_delete(OM::MethodicObject* referrer, const OM::AttributeId& attribute, OM::MethodicObject* referent,
                      bool* allow) {
    RM_displayable_entity::allow_delete(referrer, attribute, referent, allow);
    if (SO_parms* parms = DefinitionHolding(this, referrer)) parms->allow_delete(referrer, attribute, referent, allow);
}

void SO::OnReferenceResolved(OM::MethodicObject* referrer, const OM::AttributeId& attribute,
                             const OM::ReferenceChangeData& change, OM::ReferenceResolvedResult* result) {
    RM_displayable_entity::OnReferenceResolved(referrer, attribute, change, result);
    if (SO_parms* parms = DefinitionHolding(this, referrer))
        parms->OnReferenceResolved(referrer, attribute, change, result);
}

void SO::notify_on_update(OM::MethodicObject* referrer, const OM::AttributeId& attribute, OM::MethodicObject* changed,
                          OM::ChangedFlags flags, bool* logged) {
    RM_displayable_entity::notify_on_update(referrer, attribute, changed, flags, logged);
    if (SO_parms* parms = DefinitionHolding(this, referrer))
        parms->notify_on_update(referrer, attribute, changed, flags, logged);
}

void SO::on_reference_deleted(OM::MethodicObject* referrer, const OM::AttributeId& attribute,
                              OM::MethodicObject* deleted, OM_deleted_ref_action_t* action) {
    RM_displayable_entity::on_reference_deleted(referrer, attribute, deleted, action);
    if (SO_parms* parms = DefinitionHolding(this, referrer))
        parms->on_reference_deleted(referrer, attribute, deleted, action);
}

// ---- SO_parms: parents ------------------------------------------------------------------------

void SO_parms::notify_on_update(OM::MethodicObject* referrer, const OM::AttributeId& attribute,
                                OM::MethodicObject* changed, OM::ChangedFlags flags, bool* logged) {
    OM::SubObject::notify_on_update(referrer, attribute, changed, flags, logged);
    if (!logged || *logged || !changed || !flags.HasAnyMajorFlags()) return;
    // A declared parent attribute of this definition needs no search of the
    // parents (the update engine itself leaves deferred and delayed objects out).
    if (referrer == this && Docu::IsParentAttribute(GetClassId(), attribute)) {
        *logged = true;
        return;
    }
    // Nor does one of a sub-object that the definition holds for its parents (a
    // constraint naming its geometry), unless the changed object is the owner.
    if (referrer && OM_ask_subobject_owner(referrer) == this &&
        Docu::IsParentAttribute(referrer->GetClassId(), attribute) && HoldsParentSubObject(this, referrer) &&
        changed != OM_ask_subobject_owner(this)) {
        *logged = true;
        return;
    }
    tag_t owner = AskOwnerTag();
    if (owner != NULL_TAG) *logged = SO_ask_should_be_logged(owner, OM_ask_object_tag(changed));
}

void SO_parms::OnReferenceResolved(OM::MethodicObject* referrer, const OM::AttributeId& attribute,
                                   const OM::ReferenceChangeData& change, OM::ReferenceResolvedResult* result) {
    OM::SubObject::OnReferenceResolved(referrer, attribute, change, result);
    if (!result || !change.object) return;
    if (change.type != OM::ReferenceChangeData::kChanged && change.type != OM::ReferenceChangeData::kResolvedNoState)
        return;
    if (IsParentOf(this, OM_ask_object_tag(change.object))) *result = OM::ReferenceResolvedResult::LogToUpdate;
}

void SO_parms::on_reference_deleted(OM::MethodicObject* referrer, const OM::AttributeId& attribute,
                                    OM::MethodicObject* deleted, OM_deleted_ref_action_t* action) {
    OM::SubObject::on_reference_deleted(referrer, attribute, deleted, action);
    SO* owner = AskOwner();
    if (!owner || !deleted || !IsParentOf(this, OM_ask_object_tag(deleted))) return;
    Docu::ChangeStatus(owner, RM_STATUS_DELETED_PARENT | RM_STATUS_OUT_OF_DATE, 0);
}

// ---- Queries -------------------------------------------------------------------------------------

bool SO_ask_should_be_logged(tag_t tag, tag_t changed) {
    SO* so = Docu::SmartObjectOrNull(tag);
    SO_parms* parms = so ? so->GetParms() : nullptr;
    if (!parms || changed == NULL_TAG || changed == tag) return false;
    if (DUC_is_object_deferred(tag) || DUC_is_object_delayed(tag)) return false;
    return IsParentOf(parms, changed);
}
