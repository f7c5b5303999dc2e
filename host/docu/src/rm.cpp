// The record manager's entities: type-to-class mapping, entering objects into
// parts, the status word, display data, layers, cycling and entity checkers.
#include <algorithm>
#include <array>
#include <cstdarg>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

#include "bedrock/memory.h"
#include "docu/display_rule_attributes.h"
#include "docu/display_table.h"
#include "docu/update.h"
#include "docu_internal.h"

using namespace Orvo;
using Orvo::Docu::ChangeStatus;
using Orvo::Docu::Entity;
using Orvo::Docu::EntityOrNull;
using Orvo::Docu::HasStatus;

namespace {

// The display attributes of the rule language, installed by its library
// (RM_set_display_rule_attributes).
const RM_display_rule_attributes_s* g_displayRuleAttributes = nullptr;

// (type, subtype) -> class; an ambiguous mapping is stored under subtype -1.
std::map<std::pair<int, int>, int>& TypeMap() {
    // The map is a function-local static, built on the first call, so a mapping registered during
    // static initialization already finds it constructed.
    static std::map<std::pair<int, int>, int> map;
    return map;
}

// class -> (type, subtype) as RM_ask_type_of_class found them: every new entity
// asks, and the answer changes only with the mapping, which empties this.
std::unordered_map<int, std::pair<int, int>>& TypeOfClassMemo() {
    // An entry may come from a mapping of a superclass, so one changed mapping can alter the
    // answers of many classes; RM_set_type_class_mapping therefore clears the memo as a whole.
    static std::unordered_map<int, std::pair<int, int>> memo;
    return memo;
}

// The entity type of a class: the class itself first, then its superclasses;
// of several subtypes mapped to one class, the least.
std::pair<int, int> TypeOfClass(int classId) {
    // The nearest mapped class wins: a subclass without a mapping of its own takes the type of its
    // closest mapped superclass. The walk ends when the class id is no longer positive.
    for (int c = classId; c > 0; c = OM_ask_superclass(c)) {
        int bestType = -1;
        int bestSubtype = 0;
        // The map is keyed by type, so finding a class means scanning it from end to end. With
        // (5,3) and (5,1) both mapped to the class, the answer is (5,1).
        for (const auto& [key, mapped] : TypeMap()) {
            if (mapped != c) continue;
            // An ambiguous mapping, stored as subtype -1, counts as subtype 0 here. The comparison
            // below is strict, so on equal subtypes the first key in map order stays: of (12,0)
            // and (40,0), type 12.
            int sub = key.second < 0 ? 0 : key.second;
            if (bestType < 0 || sub < bestSubtype) {
                bestType = key.first;
                bestSubtype = sub;
            }
        }
        if (bestType >= 0) return {bestType, bestSubtype};
    }
    // Type -1 says that neither the class nor a superclass is mapped. InitEntity turns it into a
    // stored type of 0.
    return {-1, 0};
}

// One registered checker with the pointer to hand back to it. The client data is passed through as
// given, and nothing here frees it.
struct Checker {
    RM_entity_checker_fn_t fn;
    void* clientData;
};
// Entity type to its checkers, which CheckOne runs in the order they were added.
std::map<int, std::vector<Checker>>& Checkers() {
    static std::map<int, std::vector<Checker>> checkers;
    return checkers;
}

// Entity type -> the checks of its records when a part file is read.
std::map<int, std::vector<RM_load_check_fn_t>>& LoadChecks() {
    static std::map<int, std::vector<RM_load_check_fn_t>> checks;
    return checks;
}

}  // namespace

namespace Orvo {

// Sets the condemned bit and clears the alive bit in one change. RM_uncondemn_entity is the
// reverse.
void RM_entity::condemn() { ChangeStatus(this, RM_STATUS_CONDEMNED, RM_STATUS_ALIVE); }

// Runs the load checks registered for the type stored in the entity, in the order they were added.
// A type without checks passes at once, and the class of the object plays no part in the choice.
void RM_entity::verify_load() {
    const auto& checks = LoadChecks();
    const auto it = checks.find(m_type);
    if (it == checks.end()) return;
    const tag_t tag = OM_ask_object_tag(this);
    for (RM_load_check_fn_t check : it->second) check(tag);
}

// Refuses deletion as soon as one other alive entity refers to this one, directly or through
// something it owns. Referrers that are not alive do not block, so a group of condemned entities
// that refer to each other can still go.
OM_can_delete_result_t RM_entity::can_delete() const {
    auto* self = const_cast<RM_entity*>(this);
    OM::Object** referrers = nullptr;
    const int count = OM_ask_referencing_top_objects(self, RM_entity::ThisClassId, &referrers);
    OM_can_delete_result_t result = OM_can_delete_yes;
    for (int i = 0; i < count && result == OM_can_delete_yes; ++i) {
        auto* other = static_cast<RM_entity*>(referrers[i]);
        if (other != this && HasStatus(other, RM_STATUS_ALIVE)) result = OM_can_delete_referenced;
    }
    // The loop ends through its condition instead of returning, so the referrer array is freed on
    // both outcomes.
    SM_free(referrers);
    return result;
}

// The display attributes every drawn entity has, when the rule language is there
// (docu/display_rule_attributes.h); a family lists its own attributes first.
void RM_displayable_entity::ask_kbe_attributes(int* count, int** tokens, int** kinds) {
    // Without an installed attribute table the three outputs stay as the caller set them.
    if (g_displayRuleAttributes) g_displayRuleAttributes->list(count, tokens, kinds);
}

// Forwards to the installed attribute table by tag. With none installed the answer is
// DOCU_ERR_KBE_ATTRIBUTE and the value is not touched; setting a value below follows the same
// pattern.
int RM_displayable_entity::ask_kbe_attribute_value(int token, IM::InstanceValue* value) {
    return g_displayRuleAttributes ? g_displayRuleAttributes->ask(OM_ask_object_tag(this), token, value)
                                   : DOCU_ERR_KBE_ATTRIBUTE;
}

int RM_displayable_entity::set_kbe_attribute_value(int token, IM::InstanceValue* value) {
    return g_displayRuleAttributes ? g_displayRuleAttributes->set(OM_ask_object_tag(this), token, value)
                                   : DOCU_ERR_KBE_ATTRIBUTE;
}

char* RM_displayable_entity::ask_kbe_class_name() const { return nullptr; }

KLINK* RM_displayable_entity::create_klink(OM::Object*) { return nullptr; }

// The displayable entity as such has no geometry for the display to ask about.
bool RM_displayable_entity::ask_box_in_view(VIEW_base*, const MTX4_s*, BOX3_s*) { return false; }

// The selection box defaults to the box drawn in the view, so both questions get the same box and
// the same success or failure.
bool RM_displayable_entity::ask_selection_box_in_view(VIEW_base* view, const MTX4_s* viewMatrix, BOX3_s* box) {
    return ask_box_in_view(view, viewMatrix, box);
}

bool RM_displayable_entity::ask_in_selection_area(SEL_area_test_context_s*) { return false; }

bool RM_displayable_entity::ask_attention_point(DSS_attention_point_context_s*) { return false; }

bool RM_displayable_entity::AskVisualTagPositioning(IVisualTagPositioningContext*) { return false; }

// Adds this entity's own tag to the context's list. A null context is ignored, and a second call
// with the same context adds the tag again.
void RM_displayable_entity::highlight(DSS_highlight_context_s* context) {
    if (context) context->entities.push_back(OM_ask_object_tag(this));
}

}  // namespace Orvo

// ---- Type-to-class mapping -----------------------------------------------------

void RM_set_type_class_mapping(int type, int subtype, int classId) {
    // A class id must be positive and have a registered name. The error is raised before the map
    // is touched, so a refused mapping leaves the former one in force.
    if (classId <= 0 || OM_ask_class_name(classId) == nullptr)
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_BAD_ARGUMENT, "Cannot map entity type %d subtype %d to class id %d",
                    type, subtype, classId);
    // Mapping the same type and subtype again replaces the former class.
    TypeMap()[{type, subtype}] = classId;
    TypeOfClassMemo().clear();
}

// Stores the class under subtype -1, the entry RM_ask_class_of_type falls back on when a subtype
// has no mapping of its own.
void RM_set_ambiguous_subtype_mapping(int type, int classId) { RM_set_type_class_mapping(type, -1, classId); }

// Checks accumulate per type, and verify_load calls them in this order. The same check added twice
// runs twice.
void RM_add_load_check(int type, RM_load_check_fn_t check) {
    if (!check) ERROR_raise(__FILE__, __LINE__, DOCU_ERR_BAD_ARGUMENT, "No load check for entity type %d", type);
    LoadChecks()[type].push_back(check);
}

// Looks for the exact pair first, then for the type's ambiguous entry. With (7,2) mapped to class
// A and (7,-1) to class B, subtype 2 gives A and subtype 5 gives B. The result is 0 when neither
// entry exists.
int RM_ask_class_of_type(int type, int subtype) {
    const auto& map = TypeMap();
    auto it = map.find({type, subtype});
    if (it != map.end()) return it->second;
    it = map.find({type, -1});
    return it != map.end() ? it->second : 0;
}

// Answers from the memo and fills it on a first question. The answer "not mapped" (-1 with subtype
// 0) is remembered as well, and the subtype pointer may be null.
int RM_ask_type_of_class(int classId, int* subtype) {
    auto& memo = TypeOfClassMemo();
    auto found = memo.find(classId);
    if (found == memo.end()) found = memo.emplace(classId, TypeOfClass(classId)).first;
    if (subtype) *subtype = found->second.second;
    return found->second.first;
}

// ---- Entities ----------------------------------------------------------------------

static tag_t InitEntity(OM::Object* object, tag_t partOrObject, const int* subtype) {
    // The class is tested first because the cast to RM_entity below is unchecked.
    if (!object || !OM::IsSubClass(object->GetClassId(), RM_entity::ThisClassId))
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_WRONG_CLASS, "Object of class %s cannot be an entity of a part",
                    object ? OM_ask_class_name(object->GetClassId()) : "<null>");
    // The caller may name a part or an object lying in one; the new entity goes into the same
    // part.
    OM::Object* anchor = Docu::LiveObject(partOrObject);
    tag_t part = Docu::PartOfObject(anchor);
    if (part == NULL_TAG) ERROR_raise(__FILE__, __LINE__, DOCU_ERR_NO_PART, "Object %u is in no part", partOrObject);
    auto* entity = static_cast<RM_entity*>(object);
    int defaultSubtype = 0;
    int type = RM_ask_type_of_class(object->GetClassId(), &defaultSubtype);
    // Joining the part's root object group is what lets the cycling functions and RM_check_part
    // find the entity later.
    OM_add_to_root_object_group(OM_ask_root_object_group(TAG_ask_pointer_of_tag(part)), object);
    // The type comes from the class, and an unmapped class is stored as type 0.
    OM_set_short(entity, RM_entity::typeAttId, static_cast<short>(type < 0 ? 0 : type));
    // The subtype arrives as a pointer so that an explicit 0 can be told from "not given". A given
    // value wins over the subtype of the mapping.
    OM_set_short(entity, RM_entity::subtypeAttId, static_cast<short>(subtype ? *subtype : defaultSubtype));
    // This writes the whole status word, not one bit: status bits the object had before are gone,
    // and it starts out just alive.
    OM_set_short(entity, RM_entity::statusAttId, static_cast<short>(RM_STATUS_ALIVE));
    // The entity takes the part's work layer of this moment; a later change of the work layer does
    // not move it.
    OM_set_int(entity, RM_entity::layerAttId, Docu::Part(part)->m_workLayer);
    return OM_ask_object_tag(object);
}

tag_t RM_init_entity(OM::Object* object, tag_t partOrObject) { return InitEntity(object, partOrObject, nullptr); }

tag_t RM_init_entity_with_subtype(OM::Object* object, tag_t partOrObject, int subtype) {
    return InitEntity(object, partOrObject, &subtype);
}

tag_t RM_ask_rm_part_of_entity(tag_t tag) { return Docu::PartOfObject(Entity(tag)); }

tag_t RM_ask_current_part() { return CONTEXT_ask_work_part(); }

// Wider than RM_is_entity: an object that lies in a part counts even if it is not an entity. A tag
// that leads to no object gives false.
bool RM_is_object(tag_t tag) {
    OM::Object* object = TAG_ask_pointer_of_tag(tag);
    return object && Docu::PartOfObject(object) != NULL_TAG;
}

bool RM_is_entity(tag_t tag) { return EntityOrNull(tag) != nullptr; }

bool RM_is_entity_displayable(tag_t tag) {
    RM_entity* entity = EntityOrNull(tag);
    return entity && OM::IsSubClass(entity->GetClassId(), RM_displayable_entity::ThisClassId);
}

// Access 0 asks for the entity to be logged with the object manager before the caller gets the
// pointer, unless its logged flag is already set. Other access values return the pointer without
// logging.
RM_entity* RM_ask_entity_of_tag(tag_t tag, int access) {
    RM_entity* entity = Entity(tag);
    if (access == 0 && !(entity->GetOmFlags() & OM::kOmFlagLogged)) OM__log(entity);
    return entity;
}

RM_entity* RM_ask_non_null_entity(tag_t tag, int access) { return RM_ask_entity_of_tag(tag, access); }

// Takes the same path as RM_ask_entity_of_tag, so the entity is logged when access is 0, not
// because of which entry was called.
RM_entity* RM_ask_modif_entity(tag_t tag, int access) { return RM_ask_entity_of_tag(tag, access); }

int RM_ask_entity_type(tag_t tag) { return Entity(tag)->m_type; }

int RM_ask_entity_subtype(tag_t tag) { return Entity(tag)->m_subtype; }

// Either output may be null when the caller wants just the other one.
void RM_ask_entity_type_and_subtype(tag_t tag, int* type, int* subtype) {
    RM_entity* entity = Entity(tag);
    if (type) *type = entity->m_type;
    if (subtype) *subtype = entity->m_subtype;
}

void rm515(tag_t tag, int* type, int* subtype) { RM_ask_entity_type_and_subtype(tag, type, subtype); }

unsigned short RM_ask_entity_state(tag_t tag) { return Entity(tag)->AskStatus(); }

bool RM_ask_alive_state(tag_t tag) { return HasStatus(Entity(tag), RM_STATUS_ALIVE); }
bool RM_ask_condemned_state(tag_t tag) { return HasStatus(Entity(tag), RM_STATUS_CONDEMNED); }
bool RM_ask_sleep_state(tag_t tag) { return HasStatus(Entity(tag), RM_STATUS_ASLEEP); }
bool RM_ask_out_of_date_state(tag_t tag) { return HasStatus(Entity(tag), RM_STATUS_OUT_OF_DATE); }
bool RM_ask_deleted_parent_state(tag_t tag) { return HasStatus(Entity(tag), RM_STATUS_DELETED_PARENT); }
bool RM_ask_got_dumb_state(tag_t tag) { return HasStatus(Entity(tag), RM_STATUS_GOT_DUMB); }
bool RM_has_tombstone_refs(tag_t tag) { return HasStatus(Entity(tag), RM_STATUS_TOMBSTONE_REFS); }
bool RM_ask_not_occurrenceable_state(tag_t tag) { return HasStatus(Entity(tag), RM_STATUS_NOT_OCCURRENCEABLE); }
bool RM_is_hidden(tag_t tag) { return HasStatus(Entity(tag), RM_STATUS_HIDDEN); }
bool RM_ask_modified_state(tag_t tag) { return HasStatus(Entity(tag), RM_STATUS_MODIFIED); }

// ChangeStatus takes the bits to set and then the bits to clear. One of the two is 0 here, so the
// other bits of the status word keep their values.
static void SetFlag(tag_t tag, unsigned short bit, bool on) {
    RM_entity* entity = Entity(tag);
    if (on)
        ChangeStatus(entity, bit, 0);
    else
        ChangeStatus(entity, 0, bit);
}

// Goes through the entity's condemn() instead of writing the bits here. It does not ask can_delete
// and deletes nothing.
void RM_condemn_entity_quick(tag_t tag) { Entity(tag)->condemn(); }

// Sets the alive bit whatever the state was before condemning: an entity that was not alive when
// it was condemned comes back alive.
void RM_uncondemn_entity(tag_t tag) { ChangeStatus(Entity(tag), RM_STATUS_ALIVE, RM_STATUS_CONDEMNED); }

void RM_set_sleep_state(tag_t tag, bool asleep) { SetFlag(tag, RM_STATUS_ASLEEP, asleep); }
void RM_set_out_of_date_state(tag_t tag, bool outOfDate) { SetFlag(tag, RM_STATUS_OUT_OF_DATE, outOfDate); }
void RM_set_deleted_parent_state(tag_t tag, bool on) { SetFlag(tag, RM_STATUS_DELETED_PARENT, on); }
void RM_set_got_dumb_state(tag_t tag, bool on) { SetFlag(tag, RM_STATUS_GOT_DUMB, on); }
void RM_set_tombstone_refs_state(tag_t tag, bool on) { SetFlag(tag, RM_STATUS_TOMBSTONE_REFS, on); }

void RM_set_modified(RM_entity* entity) {
    if (!entity) ERROR_raise(__FILE__, __LINE__, DOCU_ERR_BAD_ARGUMENT, "RM_set_modified: no entity");
    // Writers mark the entity before they change it: what an update derived from it goes.
    UPDATE_drop_cached_data(OM_ask_object_tag(entity));
    // Adds the modified bit and leaves the others alone, so an alive or out-of-date entity stays
    // so.
    ChangeStatus(entity, RM_STATUS_MODIFIED, 0);
}

// The status is tested before can_delete, so the search for referrers is spared for entities that
// fail it. A tag that names no entity gives false, not an error.
bool RM_is_entity_deleteable(tag_t tag) {
    RM_entity* entity = EntityOrNull(tag);
    if (!entity || !HasStatus(entity, RM_STATUS_CONDEMNED | RM_STATUS_ASLEEP)) return false;
    return entity->can_delete() == OM_can_delete_yes;
}

// ---- Display data and layers ---------------------------------------------------------

void RM_set_display_data(tag_t tag, const RM_display_data_s* data) {
    if (!data) ERROR_raise(__FILE__, __LINE__, DOCU_ERR_BAD_ARGUMENT, "No display data given for entity %u", tag);
    RM_entity* entity = Entity(tag);
    // The order color, font, width, density is the layout of the stored array. RM_ask_display_data
    // reads the same indexes 0 to 3, so the two must change together.
    const int values[4] = {data->color, data->font, data->width, data->density};
    OM_set_ints(entity, RM_entity::displayAttId, 0, 4, values);
}

void RM_ask_display_data(tag_t tag, RM_display_data_s* data) {
    RM_entity* entity = Entity(tag);
    if (!data)
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_BAD_ARGUMENT, "No place for the display data of entity %u", tag);
    data->color = entity->m_display[0];
    data->font = entity->m_display[1];
    data->width = entity->m_display[2];
    data->density = entity->m_display[3];
}

namespace {

// Creation display data by part and entity type.
std::map<std::pair<tag_t, int>, std::array<int, RM_CREATION_DISPLAY_VALUES>>& CreationDisplayData() {
    static std::map<std::pair<tag_t, int>, std::array<int, RM_CREATION_DISPLAY_VALUES>> data;
    return data;
}

// Turns an object of a part into the part's tag, so that creation data set through one object is
// found through another of the same part. NULL_TAG is refused without asking the part library.
tag_t PartOrRaise(tag_t object) {
    const tag_t part = object != NULL_TAG ? PART_ask_part_of_object(object) : NULL_TAG;
    if (part == NULL_TAG) ERROR_raise(__FILE__, __LINE__, DOCU_ERR_BAD_ARGUMENT, "Object %u lies in no part", object);
    return part;
}

}  // namespace

void RM_set_creation_display_data_allowing_new_default(tag_t part, int type,
                                                       const int values[RM_CREATION_DISPLAY_VALUES]) {
    const tag_t owner = PartOrRaise(part);
    // Indexing adds the entry when the part has none for this type, which is how a new default
    // comes in; otherwise the old values are overwritten.
    std::array<int, RM_CREATION_DISPLAY_VALUES>& kept = CreationDisplayData()[{owner, type}];
    std::copy(values, values + RM_CREATION_DISPLAY_VALUES, kept.begin());
}

// Returns false and leaves the values untouched when nothing was set for the part and type. It
// searches with find, so asking does not create an entry.
bool RM_ask_creation_display_data(tag_t part, int type, int values[RM_CREATION_DISPLAY_VALUES]) {
    const auto it = CreationDisplayData().find({PartOrRaise(part), type});
    if (it == CreationDisplayData().end()) return false;
    std::copy(it->second.begin(), it->second.end(), values);
    return true;
}

namespace {

std::map<std::pair<int, int>, std::array<int, RM_CREATION_DISPLAY_VALUES>>& DisplayTable() {
    static std::map<std::pair<int, int>, std::array<int, RM_CREATION_DISPLAY_VALUES>> table;
    return table;
}

}  // namespace

void RM_set_display_table_entry(int type, int subtype, const int values[RM_CREATION_DISPLAY_VALUES]) {
    std::copy(values, values + RM_CREATION_DISPLAY_VALUES, DisplayTable()[{type, subtype}].begin());
}

// A missing row is not an error: the whole output is filled with -1.
void RM_ask_display_table_entry(int type, int subtype, int values[RM_CREATION_DISPLAY_VALUES]) {
    const auto it = DisplayTable().find({type, subtype});
    if (it == DisplayTable().end()) {
        std::fill(values, values + RM_CREATION_DISPLAY_VALUES, -1);
        return;
    }
    std::copy(it->second.begin(), it->second.end(), values);
}

// Copies a table row into the part's creation data. The subtype just picks the row, since the
// part's data is kept by type alone: a second call for another subtype of the same type overwrites
// the first. A missing row stores -1 values, which RM_ask_creation_display_data then reports as
// set.
void RM_set_creation_display_data_from_table_entry(tag_t part, int type, int subtype, int) {
    int values[RM_CREATION_DISPLAY_VALUES];
    RM_ask_display_table_entry(type, subtype, values);
    RM_set_creation_display_data_allowing_new_default(part, type, values);
}

int RM_ask_layer(tag_t tag) { return Entity(tag)->m_layer; }

// Keeps the pointer and copies nothing, so the table must live as long as it is installed. Passing
// null makes the attribute methods answer as if there were no rule language.
void RM_set_display_rule_attributes(const RM_display_rule_attributes_s* attributes) {
    g_displayRuleAttributes = attributes;
}

void RM_set_layer(tag_t tag, int layer) {
    // Both ends are allowed, so RM_HIDDEN_LAYER itself is a valid layer while 0 and negative
    // numbers are refused.
    if (layer < 1 || layer > RM_HIDDEN_LAYER)
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_BAD_ARGUMENT, "Layer %d is outside 1 to 256 and the hidden layer",
                    layer);
    OM_set_int(Entity(tag), RM_entity::layerAttId, layer);
}

// ---- Cycling ---------------------------------------------------------------------------

tag_t RM_next_entity_of_type(tag_t part, int type, tag_t* state) {
    // One step of a cycle: goes on after the tag in state and stops at the next entity of the
    // type. State must be NULL_TAG to begin. With a null state the search starts over on each call
    // and finds the first match again.
    OM_rog_t group = OM_ask_root_object_group(Docu::Part(part));
    tag_t current = state ? *state : NULL_TAG;
    while ((current = OM_cycle_root_object_group(group, current)) != NULL_TAG) {
        RM_entity* entity = EntityOrNull(current);
        // The group may hold objects that are not entities; they are passed over.
        if (entity && entity->m_type == type) break;
    }
    // At the end of the group state becomes NULL_TAG, so one more call begins the cycle again from
    // the start.
    if (state) *state = current;
    return current;
}

void RM_cycle_entities_by_type(tag_t part, int type, tag_t* state) {
    (void)Docu::Part(part);
    (void)type;
    // Starting a cycle just resets the position. The type is given again with each call of
    // RM_next_entity_of_type.
    if (state) *state = NULL_TAG;
}

// Keeps part, type and position together, so that RM_next_entity_by_type needs nothing but the
// cycle record. Call it before the first step.
void RM_start_type_cycle_in_part(tag_t part, int type, RM_type_cycle_s* cycle) {
    (void)Docu::Part(part);
    if (!cycle) ERROR_raise(__FILE__, __LINE__, DOCU_ERR_BAD_ARGUMENT, "No cycle state given for part %u", part);
    cycle->part = part;
    cycle->type = type;
    cycle->last = NULL_TAG;
}

tag_t RM_next_entity_by_type(RM_type_cycle_s* cycle) {
    if (!cycle) ERROR_raise(__FILE__, __LINE__, DOCU_ERR_BAD_ARGUMENT, "No cycle state given");
    return RM_next_entity_of_type(cycle->part, cycle->type, &cycle->last);
}

// ---- Checkers ---------------------------------------------------------------------------

void RM_add_entity_checker(int type, RM_entity_checker_fn_t checker, void* clientData) {
    if (!checker) ERROR_raise(__FILE__, __LINE__, DOCU_ERR_BAD_ARGUMENT, "No checker given for entity type %d", type);
    Checkers()[type].push_back({checker, clientData});
}

// Adds the findings for one entity to a result that may already hold those of others: the status
// can just rise and messages are appended. A type without checkers changes nothing.
static void CheckOne(tag_t tag, RM_check_result_s& result) {
    RM_entity* entity = Entity(tag);
    auto it = Checkers().find(entity->m_type);
    if (it == Checkers().end()) return;
    OM_check_control_s control;
    {
        // The control is declared outside this block so that it outlives the scope; its status and
        // messages are read after the scope has ended.
        OM::CheckScope scope(&control);
        for (const Checker& checker : it->second) {
            OM_check_status_t status = checker.fn(tag, &control, checker.clientData);
            // The highest status wins, whatever the order: checkers returning 1, 3 and 2 leave 3.
            if (status > result.status) result.status = status;
        }
    }
    // A checker can report through its return value or through the control, so both are compared.
    if (control.status > result.status) result.status = control.status;
    result.messages.insert(result.messages.end(), control.messages.begin(), control.messages.end());
}

RM_check_result_s RM_check_entity(tag_t tag) {
    RM_check_result_s result{0, {}};
    CheckOne(tag, result);
    return result;
}

// Gives one result for the whole part: the highest status among its entities, with their messages
// joined in cycle order. A part without findings gives status 0 and no messages.
RM_check_result_s RM_check_part(tag_t part) {
    RM_check_result_s result{0, {}};
    OM_rog_t group = OM_ask_root_object_group(Docu::Part(part));
    for (tag_t t = OM_cycle_root_object_group(group, NULL_TAG); t != NULL_TAG; t = OM_cycle_root_object_group(group, t))
        if (EntityOrNull(t)) CheckOne(t, result);
    return result;
}
