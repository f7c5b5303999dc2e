// Parts and the session context. A part is a root object group whose root object
// is a PART_part; the session keeps the list of its parts, the work part, the root
// part and the work occurrence.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bedrock/callback.h"
#include "bedrock/memory.h"
#include "bedrock/om_persist.h"
#include "bedrock/om_refcache.h"
#include "bedrock/om_undo.h"
#include "docu/stub_links.h"
#include "docu/update.h"
#include "docu_internal.h"
#include "part_loading.h"

using namespace Orvo;

namespace {

std::vector<tag_t> g_parts;  // parts of the session, in creation order
tag_t g_workPart = NULL_TAG;
tag_t g_rootPart = NULL_TAG;
tag_t g_workOcc = NULL_TAG;
tag_t g_beingLoaded = NULL_TAG;            // the part PART_open is finishing
std::vector<tag_t> g_transientlyModified;  // parts with the transient modification mark

bool IsLivePart(tag_t tag) {
    OM::Object* object = TAG_ask_pointer_of_tag(tag);
    return object && OM::IsSubClass(object->GetClassId(), PART_part::ThisClassId);
}

void ForgetDeadParts() {
    const auto dead = [](tag_t t) { return !IsLivePart(t); };
    g_parts.erase(std::remove_if(g_parts.begin(), g_parts.end(), dead), g_parts.end());
    g_transientlyModified.erase(std::remove_if(g_transientlyModified.begin(), g_transientlyModified.end(), dead),
                                g_transientlyModified.end());
}

// The session's parts go back with an undo mark: a part closed since the mark
// revives with its objects (and the references other parts hold into it), so it
// is one of the session's parts again, and a part made or opened since goes. Each
// mark keeps the list, the work part, the root part and the work occurrence as
// they were when it was set.
struct PartSessionState {
    std::vector<tag_t> parts;
    tag_t workPart = NULL_TAG, rootPart = NULL_TAG, workOcc = NULL_TAG;
    bool IsCurrent() const {
        return workPart == g_workPart && rootPart == g_rootPart && workOcc == g_workOcc && parts == g_parts;
    }
};

// The states of the marks set. The marks nested within one another (an update
// sets one per object it evaluates) mostly see the session as the enclosing mark
// did: such a mark shares that mark's state instead of copying the list. The
// state of the newest mark is always the last of `distinct`.
struct MarkStates {
    std::vector<PartSessionState> distinct;
    std::vector<std::uint32_t> ofMark;  // by mark: its state in `distinct`
    // Forgets the marks from `index` on, and the states only they held.
    void Trim(std::size_t index) {
        ofMark.resize(index);
        distinct.resize(ofMark.empty() ? 0 : ofMark.back() + 1);
    }
};

MarkStates& States() {
    static MarkStates states;
    return states;
}

void PartStateMarkSet(int count) {
    MarkStates& states = States();
    const auto marks = static_cast<std::size_t>(count);
    if (states.ofMark.size() >= marks) states.Trim(marks - 1);
    while (states.ofMark.size() < marks) {
        if (states.ofMark.empty() || !states.distinct.back().IsCurrent())
            states.distinct.push_back(PartSessionState{g_parts, g_workPart, g_rootPart, g_workOcc});
        states.ofMark.push_back(static_cast<std::uint32_t>(states.distinct.size() - 1));
    }
}

void PartStateRolledBack(int index) {
    MarkStates& states = States();
    const auto mark = static_cast<std::size_t>(index);
    if (mark >= states.ofMark.size()) return;
    const PartSessionState state = states.distinct[states.ofMark[mark]];  // a lower mark may share it
    states.Trim(mark);
    g_parts = state.parts;
    g_workPart = state.workPart;
    g_rootPart = state.rootPart;
    g_workOcc = state.workOcc;
    ForgetDeadParts();
}

void PartStateDiscarded(int index) {
    MarkStates& states = States();
    if (static_cast<std::size_t>(index) < states.ofMark.size()) states.Trim(static_cast<std::size_t>(index));
}

const OM_undo_client_s g_partStateUndo = {PartStateMarkSet, PartStateRolledBack, PartStateDiscarded};
// Registered before any mark can be set, so that every mark has its state.
[[maybe_unused]] const bool g_partStateRegistered = (OM_add_undo_client(&g_partStateUndo), true);

const ERROR_table_entry_s kErrorTexts[] = {
    {DOCU_ERR_BAD_TAG, "Tag does not name a live object"},
    {DOCU_ERR_WRONG_CLASS, "Object is not of the class asked for"},
    {DOCU_ERR_NOT_ENTITY, "Object is not an entity of a part"},
    {DOCU_ERR_NO_PART, "No such part"},
    {DOCU_ERR_UPDATE_CYCLE, "Smart objects depend on each other in a cycle"},
    {DOCU_ERR_DELETED_OBJECT, "Object has been deleted"},
    {DOCU_ERR_BAD_STATUS, "Unexpected update status"},
    {DOCU_ERR_UPDATE_BUSY, "An update is already running"},
    {DOCU_ERR_NO_RECORD, "Entity has no such record"},
    {DOCU_ERR_RECORD_RANGE, "Item outside the record"},
    {DOCU_ERR_RECORD_KIND, "Record holds another kind of item"},
    {DOCU_ERR_BAD_ARGUMENT, "Bad argument"},
    {DOCU_ERR_PART_FILE, "Part file cannot be saved or loaded"},
    {DOCU_ERR_KBE_ATTRIBUTE, "Entity has no rule-language attribute of that token"},
    {DOCU_ERR_EXP_SYNTAX, "Expression cannot be parsed"},
    {DOCU_ERR_EXP_ARITHMETIC, "Expression has no finite value"},
    {DOCU_ERR_EXP_UNKNOWN_NAME, "Expression refers to an unknown name"},
    {DOCU_ERR_EXP_DUPLICATE_NAME, "Expression name already used"},
    {DOCU_ERR_EXP_CYCLE, "Expressions refer to each other in a cycle"},
    {DOCU_ERR_EXP_BAD_NAME, "Invalid expression name"},
    {DOCU_ERR_EXP_NOT_NUMBER, "Expression is not a number"},
    {DOCU_ERR_EXP_INTERPART, "Interpart expressions are off"},
    {DOCU_ERR_EXP_AMBIGUOUS_PART, "Foreign name names several loaded parts"},
    {DOCU_ERR_OCC, "Bad occurrence"},
    {0, nullptr},
};

}  // namespace

namespace Orvo::Docu {

void EnsureErrorTexts() {
    static bool registered = false;
    if (!registered) {
        registered = true;
        ERROR_register_decoder_fn(DOCU_ERR_FIRST, 100, ERROR_decode_in_table, kErrorTexts);
    }
}

OM::Object* LiveObject(tag_t tag) {
    OM::Object* object = TAG_ask_pointer_of_tag(tag);
    if (!object) {
        EnsureErrorTexts();
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_BAD_TAG, "Tag %u does not name a live object", tag);
    }
    return object;
}

constinit std::vector<std::uint8_t> ClassKinds::s_kinds;

std::uint8_t ClassKinds::Learn(int classId) {
    std::uint8_t kinds = (OM::IsSubClass(classId, RM_entity::ThisClassId) ? kEntity : 0) |
                         (OM::IsSubClass(classId, SO::ThisClassId) ? kSmart : 0) |
                         (OM::IsSubClass(classId, OM::MethodicObject::ThisClassId) ? kMethodic : 0);
    // Kept once the classes asked about are registered (before that nothing is
    // an instance of them, and the answer would change).
    if (classId > 0 && RM_entity::ThisClassId > 0 && SO::ThisClassId > 0 && OM::MethodicObject::ThisClassId > 0) {
        const auto index = static_cast<std::size_t>(classId);
        if (index >= s_kinds.size()) s_kinds.resize(index + 1, 0);
        s_kinds[index] = static_cast<std::uint8_t>(kinds | kKnown);
    }
    return kinds;
}

RM_entity* EntityOrNull(tag_t tag) {
    OM::Object* object = TAG_ask_pointer_of_tag(tag);
    if (!object || !ClassKinds::Is(object, ClassKinds::kEntity)) return nullptr;
    return static_cast<RM_entity*>(object);
}

RM_entity* Entity(tag_t tag) {
    OM::Object* object = LiveObject(tag);
    if (!ClassKinds::Is(object, ClassKinds::kEntity))
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_NOT_ENTITY, "Object %u of class %s is not an entity", tag,
                    OM_ask_class_name(object->GetClassId()));
    return static_cast<RM_entity*>(object);
}

SO* SmartObjectOrNull(tag_t tag) {
    OM::Object* object = TAG_ask_pointer_of_tag(tag);
    if (!object || !ClassKinds::Is(object, ClassKinds::kSmart)) return nullptr;
    return static_cast<SO*>(object);
}

SO* SmartObject(tag_t tag) {
    OM::Object* object = LiveObject(tag);
    if (!ClassKinds::Is(object, ClassKinds::kSmart))
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_WRONG_CLASS, "Object %u of class %s is not a smart object", tag,
                    OM_ask_class_name(object->GetClassId()));
    return static_cast<SO*>(object);
}

PART_part* Part(tag_t tag) {
    OM::Object* object = TAG_ask_pointer_of_tag(tag);
    if (!object || !OM::IsSubClass(object->GetClassId(), PART_part::ThisClassId)) {
        EnsureErrorTexts();
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_NO_PART, "Tag %u is not a part", tag);
    }
    return static_cast<PART_part*>(object);
}

tag_t PartOfObject(const OM::Object* object) {
    if (!object) return NULL_TAG;
    if (OM::IsSubClass(object->GetClassId(), PART_part::ThisClassId)) return OM_ask_object_tag(object);
    const OM::Object* top = OM_ask_top_object(object);
    OM_rog_t group = OM_ask_root_object_group(top ? top : object);
    if (group == 0) return NULL_TAG;
    tag_t root = OM_ask_root_object(group);
    return IsLivePart(root) ? root : NULL_TAG;
}

void ChangeStatus(RM_entity* entity, unsigned short set, unsigned short clear) {
    auto old = static_cast<unsigned short>(entity->m_status);
    auto value = static_cast<unsigned short>((old & ~clear) | set);
    if (value != old) OM_set_short(entity, RM_entity::statusAttId, static_cast<short>(value));
}

}  // namespace Orvo::Docu

// ---- Parts -----------------------------------------------------------------------------

tag_t PART_create_part(const char* fileName, int units, tag_t* part) {
    Docu::EnsureErrorTexts();
    if (!fileName || !*fileName) ERROR_raise(__FILE__, __LINE__, DOCU_ERR_BAD_ARGUMENT, "A part needs a file name");
    if (units != PART_UNITS_INCHES && units != PART_UNITS_MM)
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_BAD_ARGUMENT, "Unknown units code %d for part %s", units, fileName);
    if (PART_ask_part_of_filename(fileName) != NULL_TAG || TAG_ask_group_of_name(fileName) != 0)
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_BAD_ARGUMENT, "A part named %s is already loaded", fileName);
    OM_rog_t group = OM_create_root_object_group(fileName);
    auto* object = static_cast<PART_part*>(OM_create_object(PART_part::ThisClassId));
    OM_add_to_root_object_group(group, object);
    tag_t tag = OM_ask_object_tag(object);
    OM_set_root_object(group, tag);
    OM_set_int(object, PART_part::unitsAttId, units);
    OM_set_int(object, PART_part::releaseAttId, PART_CURRENT_RELEASE);
    OM_set_string(object, PART_part::nameAttId, fileName);
    OM_set_int(object, PART_part::workLayerAttId, 1);
    g_parts.push_back(tag);
    if (!IsLivePart(g_workPart)) g_workPart = tag;
    if (!IsLivePart(g_rootPart)) g_rootPart = tag;
    if (part) *part = tag;
    return tag;
}

tag_t PART_ask_part_of_object_p(const OM::Object* object) { return Docu::PartOfObject(object); }

tag_t PART_ask_part_of_object(tag_t object) { return Docu::PartOfObject(TAG_ask_pointer_of_tag(object)); }

int PART_ask_units(tag_t part) { return Docu::Part(part)->m_units; }

int PART_ask_units_of_object(tag_t object) { return PART_ask_units(PART_ask_part_of_object(object)); }

int PART_ask_release_number(tag_t part) { return Docu::Part(part)->m_release; }

const char* PART_ask_filename_of_part(tag_t part) {
    const char* name = Docu::Part(part)->m_name;
    return name ? name : "";
}

const char* PART_ask_filename_of_tag(tag_t object) {
    return PART_ask_filename_of_part(PART_ask_part_of_object(object));
}

tag_t PART_ask_part_of_tag_file(const TAG_file_s* file) {
    OM_rog_t group = TAG_ask_group_of_file(file);
    tag_t root = group ? OM_ask_root_object(group) : NULL_TAG;
    return IsLivePart(root) ? root : NULL_TAG;
}

tag_t PART_ask_part_of_filename(const char* fileName) {
    ForgetDeadParts();
    for (tag_t part : g_parts) {
        const char* name = Docu::Part(part)->m_name;
        if (fileName && name && std::strcmp(name, fileName) == 0) return part;
    }
    return NULL_TAG;
}

void PART_ask_tv_scale_factors(tag_t object, double factors[2]) {
    // Kernel lengths are metres.
    int units = PART_ask_units_of_object(object);
    if (units == PART_UNITS_INCHES) {
        factors[0] = 1.0 / 0.0254;
        factors[1] = 0.0254;
    } else {
        factors[0] = 1000.0;
        factors[1] = 0.001;
    }
}

PART_load_state_t PART_ask_load_state(tag_t part) {
    // Parts are loaded whole: a live part is fully loaded unless a caller marked it
    // partially loaded (part_names.h).
    if (!IsLivePart(part)) return PART_NOT_LOADED;
    return PART__is_marked_partial(part) ? PART_PARTIALLY_LOADED : PART_FULLY_LOADED;
}

bool PART_is_part_loaded(tag_t part) { return PART_ask_load_state(part) != PART_NOT_LOADED; }
bool PART_is_part_fully_loaded(tag_t part) { return PART_ask_load_state(part) == PART_FULLY_LOADED; }
bool PART_partially_loaded(tag_t part) { return PART_ask_load_state(part) == PART_PARTIALLY_LOADED; }
bool PART_partially_loaded_p(const PART_part* part) {
    if (!part) ERROR_raise(__FILE__, __LINE__, DOCU_ERR_NO_PART, "No part given");
    return PART_partially_loaded(OM_ask_object_tag(part));
}

bool PART_is_timeline_data_loaded(tag_t part) { return PART_is_part_fully_loaded(part); }

void PART_ensure_occ_data_loaded(tag_t part) {
    if (!IsLivePart(part)) ERROR_raise(__FILE__, __LINE__, DOCU_ERR_NO_PART, "Tag %u is no loaded part", part);
}

bool PART_is_being_loaded(tag_t part) { return part != NULL_TAG && part == g_beingLoaded; }

void PART_set_transient_mod(tag_t part) {
    (void)Docu::Part(part);
    if (!PART_ask_transient_mod(part)) g_transientlyModified.push_back(part);
}

void PART_clear_transient_mod(tag_t part) {
    (void)Docu::Part(part);
    g_transientlyModified.erase(std::remove(g_transientlyModified.begin(), g_transientlyModified.end(), part),
                                g_transientlyModified.end());
}

bool PART_ask_transient_mod(tag_t part) {
    return std::find(g_transientlyModified.begin(), g_transientlyModified.end(), part) != g_transientlyModified.end();
}

bool PART_is_all_conversion_done(tag_t part) { return IsLivePart(part); }

tag_t PART_ask_rm_part_of_part(tag_t part) {
    (void)Docu::Part(part);
    return part;
}

tag_t PART_ask_cm_part_of_part(tag_t part) {
    (void)Docu::Part(part);
    return part;
}

tag_t PART_ask_occ_part_of_part(tag_t part) { return Docu::Part(part)->m_occPart; }

void PART_set_occ_part_of_part(tag_t part, tag_t occPart) {
    OM_set_tag(Docu::Part(part), PART_part::occPartAttId, occPart);
}

const CALLBACK_reason_s PART_save_reason{"PART_save_reason"};

void PART_save(tag_t part, const char* fileName) {
    PART_part* object = Docu::Part(part);
    const std::string former = object->m_name ? object->m_name : "";
    if (fileName && *fileName && former != fileName) {
        tag_t other = PART_ask_part_of_filename(fileName);
        if (other != NULL_TAG && other != part)
            ERROR_raise(__FILE__, __LINE__, DOCU_ERR_BAD_ARGUMENT, "A part named %s is already loaded", fileName);
        OM_set_string(object, PART_part::nameAttId, fileName);
    }
    if (!object->m_name || !*object->m_name)
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_PART_FILE, "Part %u has no file name", part);
    try {
        tag_t saved = part;
        CALLBACK_call_list(&PART_save_reason, &saved);
        Docu::RecordStubLinks(part);
        OM_save_root_object_group(OM_ask_root_object_group(object), object->m_name);
        Docu::NoteStubLinksSaved(part);
    } catch (...) {
        // A save under a new name that fails leaves the part named as before.
        if (former != object->m_name) OM_set_string(object, PART_part::nameAttId, former.c_str());
        throw;
    }
}

tag_t PART_open(const char* fileName) {
    Docu::EnsureErrorTexts();
    if (!fileName || !*fileName) ERROR_raise(__FILE__, __LINE__, DOCU_ERR_BAD_ARGUMENT, "No part file name given");
    if (tag_t loaded = PART_ask_part_of_filename(fileName)) return loaded;
    // The group takes the file name; a group of that name left from a part saved
    // under another name is told apart by a suffix.
    std::string groupName = fileName;
    for (int i = 1; TAG_ask_group_of_name(groupName.c_str()) != 0; ++i)
        groupName = std::string(fileName) + "#" + std::to_string(i);
    OM_rog_t group = OM_load_root_object_group(fileName, groupName.c_str());
    tag_t part = OM_ask_root_object(group);
    for (tag_t t = OM_cycle_root_object_group(group, NULL_TAG); !IsLivePart(part) && t != NULL_TAG;
         t = OM_cycle_root_object_group(group, t))
        part = t;
    if (!IsLivePart(part)) {
        OM_delete_root_object_group(group);
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_PART_FILE, "File %s holds no part", fileName);
    }
    g_beingLoaded = part;
    struct Done {
        ~Done() { g_beingLoaded = NULL_TAG; }
    } done;
    // The file may have been copied or renamed: the part takes the name it was opened by.
    OM_set_string(Docu::Part(part), PART_part::nameAttId, fileName);
    g_parts.push_back(part);
    if (!IsLivePart(g_workPart)) g_workPart = part;
    if (!IsLivePart(g_rootPart)) g_rootPart = part;
    // Smart objects saved out of date are brought up to date by the next update.
    for (tag_t t : DUC_ask_out_of_date_objects(part))
        if (!DUC_is_object_deferred(t)) UPDATE_log_entity_to_update(t);
    // References between this part and the loaded ones find their objects.
    Docu::ReadStubLinks(part);
    PART_resolve_stubs();
    return part;
}

std::vector<tag_t> PART_ask_loaded_parts() {
    ForgetDeadParts();
    return g_parts;
}

void PART_close(tag_t part) {
    PART_part* object = Docu::Part(part);
    const OM_rog_t group = OM_ask_root_object_group(object);
    Docu::ForgetExpressionNames(group);
    // References of the other loaded parts into this one become stubs to find it again.
    Docu::UnloadStubLinks(part);
    OM_delete_root_object_group(group);
    ForgetDeadParts();
    if (g_workPart == part) g_workPart = g_parts.empty() ? NULL_TAG : g_parts.front();
    if (g_rootPart == part) g_rootPart = g_workPart;
    g_workOcc = NULL_TAG;
    Docu::NoteGraphChanged();
}

// ---- Context ------------------------------------------------------------------------------

tag_t CONTEXT_ask_work_part() { return IsLivePart(g_workPart) ? g_workPart : NULL_TAG; }

PART_part* CONTEXT_ask_work_part_p() {
    tag_t part = CONTEXT_ask_work_part();
    return part ? Docu::Part(part) : nullptr;
}

tag_t CONTEXT_ask_root_part() { return IsLivePart(g_rootPart) ? g_rootPart : NULL_TAG; }

tag_t CONTEXT_ask_work_occ() { return TAG_ask_pointer_of_tag(g_workOcc) ? g_workOcc : NULL_TAG; }

void CONTEXT_set_work_part(tag_t part) {
    (void)Docu::Part(part);
    g_workPart = part;
}

void CONTEXT_set_root_part_quiet(tag_t part) {
    (void)Docu::Part(part);
    g_rootPart = part;
}

void CONTEXT_set_work_occ(tag_t partOccurrence) {
    if (partOccurrence != NULL_TAG) (void)Docu::LiveObject(partOccurrence);
    g_workOcc = partOccurrence;
}

void DOCU_init_errors() { Docu::EnsureErrorTexts(); }
