// RM_replace_object_data: an entity takes over the data of another entity and
// keeps its own tag, status, display data, layer, definition and smart-object
// settings; the other entity is deleted. Within one class the attributes are
// copied through the object manager's class descriptions, so every class is
// served without code of its own. Across classes the replacement itself becomes
// the entity: the object manager gives it the entity's tag.
#include <string>
#include <vector>

#include "bedrock/om_copy.h"
#include "bedrock/om_describe.h"
#include "docu/update.h"
#include "docu_internal.h"

using namespace Orvo;

namespace {

// Entity bookkeeping that stays with the entity whose data are replaced.
const AttributeId* const kKeptAttributes[] = {
    &RM_entity::statusAttId, &RM_entity::status2AttId,   &RM_entity::layerAttId, &RM_entity::displayAttId,
    &SO::updateOptionAttId,  &SO::algorithmVersionAttId, &SO::versionGatesAttId, &SO::interpartAttId,
};

bool Kept(const AttributeId& id) {
    for (const AttributeId* kept : kKeptAttributes)
        if (id == *kept) return true;
    return false;
}

// Moves owned sub-objects from `from` to `to`; the receiver's former ones are deleted.
void MoveSubObjects(OM::Object* to, OM::Object* from, const AttributeId& id, const OM_attribute_info_s& info) {
    if (info.elementCount == 0) {
        OM::Object* moving = OM_ask_subobject(from, id);
        OM::Object* old = OM_ask_subobject(to, id);
        OM_set_subobject(from, id, nullptr);
        OM_set_subobject(to, id, moving);
        if (old && old != moving) OM_delete_object(old);
        return;
    }
    int n = OM_ask_array_length(from, id);
    std::vector<OM::Object*> moving(n);
    for (int i = 0; i < n; ++i) {
        moving[i] = static_cast<OM::Object*>(OM_ask_pointer_elem(from, id, i));
        OM_set_pointer_elem(from, id, i, nullptr);
    }
    int old = OM_ask_array_length(to, id);
    std::vector<OM::Object*> former(old);
    for (int i = 0; i < old; ++i) {
        former[i] = static_cast<OM::Object*>(OM_ask_pointer_elem(to, id, i));
        OM_set_pointer_elem(to, id, i, nullptr);
    }
    if (info.elementCount == OM::kVariableLength) OM_set_array_length(to, id, n);
    for (int i = 0; i < n; ++i) OM_set_pointer_elem(to, id, i, moving[i]);
    for (OM::Object* f : former)
        if (f) OM_delete_object(f);
}

// Values are copied; owned sub-objects move, so the receiver takes over the very
// objects the replacement held.
void CopyAttribute(OM::Object* to, OM::Object* from, const AttributeId& id) {
    OM_attribute_info_s info{};
    if (!OM_ask_attribute_info(id, &info) || (info.flags & OM::kAttTransient)) return;
    if (info.type == OM::kTypeSubObject && !(info.optional && !OM_is_opt_att_present(from, id))) {
        MoveSubObjects(to, from, id, info);
        return;
    }
    OM_copy_attribute(to, from, id);
}

bool HasAttribute(const OM::Object* object, const AttributeId& id) {
    return OM::IsSubClass(object->GetClassId(), static_cast<int>(id.classId));
}

// The replacement `from`, of another class than the entity `to`, becomes the
// entity: it receives the definition and the bookkeeping that stays, the two
// objects exchange their tags (so every reference to `current` reaches it), the
// links it carries answer to `current` at their other ends, and the former object,
// now under the replacement's tag, is deleted. Everything that can be refused is
// refused before anything changes.
void ReplaceAcrossClasses(tag_t current, RM_entity* to, tag_t replacement, RM_entity* from) {
    // The tags can only change hands within one part (one root object group).
    if (OM_ask_root_object_group(to) != OM_ask_root_object_group(from) || OM_ask_subobject_owner(to) ||
        OM_ask_subobject_owner(from))
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_BAD_ARGUMENT,
                    "Entity %u cannot take over the data of entity %u of another part", current, replacement);
    SO* toSo = Docu::SmartObjectOrNull(current);
    SO* fromSo = Docu::SmartObjectOrNull(replacement);
    SO_parms* keptParms = toSo ? toSo->GetParms() : nullptr;
    if (keptParms && !fromSo)
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_WRONG_CLASS,
                    "Entity %u keeps its definition and cannot take over the data of entity %u of class %s, which "
                    "is not a smart object",
                    current, replacement, OM_ask_class_name(from->GetClassId()));
    // The definition moves first: should the replacement's class refuse it, it
    // goes back and nothing else has changed.
    SO_parms* droppedParms = fromSo ? fromSo->GetParms() : nullptr;
    if (keptParms) toSo->SetParms(nullptr);
    if (droppedParms) fromSo->SetParms(nullptr);
    if (keptParms) {
        try {
            fromSo->SetParms(keptParms);
        } catch (...) {
            if (droppedParms) fromSo->SetParms(droppedParms);
            toSo->SetParms(keptParms);
            throw;
        }
    }
    // The entity's own links go with its data, both ends, as within one class.
    for (int code : RM_ask_record_codes(current)) rm221(current, code);
    for (const AttributeId* id : kKeptAttributes)
        if (HasAttribute(to, *id) && HasAttribute(from, *id)) CopyAttribute(from, to, *id);
    OM_exchange_tags(to, from);
    Docu::RepointPartnerEnds(current, replacement);
    if (droppedParms) OM_delete_object(droppedParms);
    RM_set_modified(from);
    OM_delete_object(to);
    Docu::NoteGraphChanged();
}

}  // namespace

void RM_replace_object_data(tag_t current, tag_t replacement) {
    RM_entity* to = Docu::Entity(current);
    RM_entity* from = Docu::Entity(replacement);
    if (current == replacement) return;
    // The entity's data change (and across classes its tag changes hands).
    UPDATE_drop_cached_data(current);
    UPDATE_drop_cached_data(replacement);
    if (to->GetClassId() != from->GetClassId()) {
        ReplaceAcrossClasses(current, to, replacement, from);
        return;
    }
    // The definition is not data: the receiver keeps its own.
    SO* toSo = Docu::SmartObjectOrNull(current);
    SO* fromSo = Docu::SmartObjectOrNull(replacement);
    SO_parms* keptParms = toSo ? toSo->GetParms() : nullptr;
    SO_parms* droppedParms = fromSo ? fromSo->GetParms() : nullptr;
    if (keptParms) toSo->SetParms(nullptr);
    if (droppedParms) fromSo->SetParms(nullptr);
    // The receiver's own links go first, so that no partner end points at it wrongly.
    for (int code : RM_ask_record_codes(current)) rm221(current, code);
    for (int c = to->GetClassId(); c > 0; c = OM_ask_superclass(c)) {
        int n = OM_ask_class_attribute_count(c);
        for (int i = 0; i < n; ++i) {
            AttributeId id = OM_ask_class_attribute(c, i);
            if (!Kept(id)) CopyAttribute(to, from, id);
        }
    }
    // Links of the replacement now belong to the receiver: their partner ends follow.
    Docu::RepointPartnerEnds(current, replacement);
    if (keptParms) toSo->SetParms(keptParms);
    if (droppedParms) OM_delete_object(droppedParms);
    RM_set_modified(to);
    OM_delete_object(from);
}

void RM_change_entity_class(tag_t tag, int classId, int subtype) {
    RM_entity* entity = Docu::Entity(tag);
    if (subtype < 0) subtype = entity->m_subtype;
    if (entity->GetClassId() == classId) {
        if (entity->m_subtype != subtype) OM_set_short(entity, RM_entity::subtypeAttId, static_cast<short>(subtype));
        return;
    }
    if (classId <= 0 || OM_ask_class_name(classId) == nullptr || !OM::IsSubClass(classId, RM_entity::ThisClassId))
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_WRONG_CLASS, "Entity %u cannot become an object of class id %d", tag,
                    classId);
    // The new object takes the records (links included) first: the replacement then
    // gives it the entity's tag, so that the other ends of the links name it.
    OM::Object* object = OM_create_object(classId);
    const tag_t replacement = RM_init_entity_with_subtype(object, tag, subtype);
    OM::Object* records = OM_ask_subobject(entity, RM_entity::recordsAttId);
    OM_set_subobject(entity, RM_entity::recordsAttId, nullptr);
    OM_set_subobject(object, RM_entity::recordsAttId, records);
    RM_replace_object_data(tag, replacement);
}
