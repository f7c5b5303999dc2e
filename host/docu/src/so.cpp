// The smart-object and definition bases and the SO_ entries: definitions,
// parents and children, options, version gates, and the hand-over to the update
// engine.
#include <algorithm>
#include <map>
#include <unordered_set>
#include <vector>

#include "bedrock/memory.h"
#include "bedrock/om_user_class.h"
#include "bedrock/om_copy.h"
#include "bedrock/om_describe.h"
#include "bedrock/om_undo.h"
#include "docu/so_internal.h"
#include "docu/update.h"
#include "docu_internal.h"
#include "update_internal.h"

using namespace Orvo;

namespace {

using Docu::DeclaredParent;

// Declared parent attributes by the declaring class.
std::map<int, std::vector<DeclaredParent>>& ParentAttributes() {
    // Holds just what each class declared itself; DescribeParentsOf adds the declarations of the
    // superclasses. Being a function-local static, it is ready for declarations made during static
    // initialization.
    static std::map<int, std::vector<DeclaredParent>> table;
    return table;
}

// How a declared attribute is read. Its attribute identifier is bound by the time
// a class has instances, which is when the engine first asks.
DeclaredParent Describe(const DeclaredParent& declared) {
    // Starts from reading through the object manager, which needs no knowledge of the storage, and
    // moves to a direct way of reading when the attribute's description fits it.
    DeclaredParent parent = declared;
    parent.access = DeclaredParent::kThroughManager;
    OM_attribute_info_s info{};
    if (OM_ask_attribute_info(*declared.id, &info) && info.type == OM::kTypeSubObject) {
        parent.access = DeclaredParent::kSubObjects;
        // A variable array of sub-objects stored in the definition itself is read
        // in place, as a variable array of tags is.
        if (declared.array && !info.optional && info.elementCount == OM::kVariableLength &&
            info.fieldOffset == declared.id->offset)
            parent.access = DeclaredParent::kSubObjectArray;
        return parent;
    }
    // Reading a tag in place needs a plain, non-optional tag attribute stored at the very offset
    // its identifier names. In other cases the manager stays in between.
    if (!OM_ask_attribute_info(*declared.id, &info) || info.optional || info.type != OM::kTypeTag ||
        info.fieldOffset != declared.id->offset)
        return parent;
    // An element count of 0 marks a single value. A declaration that disagrees with the stored
    // shape, or an array of fixed length, matches neither branch and is still read through the
    // manager.
    if (!declared.array && info.elementCount == 0)
        parent.access = DeclaredParent::kTagField;
    else if (declared.array && info.elementCount == OM::kVariableLength)
        parent.access = DeclaredParent::kTagArray;
    return parent;
}

// Keeps the order of first arrival and drops null tags. The search is linear, so it suits short
// lists.
void AddUnique(std::vector<tag_t>& list, tag_t tag) {
    if (tag != NULL_TAG && std::find(list.begin(), list.end(), tag) == list.end()) list.push_back(tag);
}

// Gives the old-to-new tag map of a copy closure. While it is null, SO_parms::copy cannot
// translate parents and returns its error code.
SO_closure_copy_map_fn_t g_closureCopyMap = nullptr;

}  // namespace

void SO_set_closure_copy_map_fn(SO_closure_copy_map_fn_t fn) { g_closureCopyMap = fn; }

namespace Orvo::Docu {

// Indexed by class id. constinit makes the vector ready before dynamic initialization runs, so a
// declaration made that early can walk it.
constinit std::vector<ClassParents> g_classParents;

// Builds the parent list of a class, its own declarations before those of its superclasses, and
// stores it in the cache. The reference returned points into the cache, so do not keep it across
// calls that may add a class or a declaration.
const std::vector<DeclaredParent>& DescribeParentsOf(int classId) {
    std::vector<ClassParents>& cache = g_classParents;
    // Negative ids share slot 0, and the walk below does nothing for it, so their list is empty.
    if (classId < 0) classId = 0;
    const auto index = static_cast<std::size_t>(classId);
    // The cache grows to the highest class id asked for: id 40 needs 41 slots, and the slots
    // between stay uncached.
    if (index >= cache.size()) cache.resize(index + 1);
    std::vector<DeclaredParent> all;
    for (int c = classId; c > 0; c = OM_ask_superclass(c)) {
        auto it = ParentAttributes().find(c);
        if (it != ParentAttributes().end())
            for (const DeclaredParent& declared : it->second) all.push_back(Describe(declared));
    }
    // The list is replaced, not extended, so describing a class again after a new declaration
    // repeats nothing.
    cache[index].attributes = std::move(all);
    cache[index].cached = true;
    return cache[index].attributes;
}

// Compares identifiers by value and covers inherited declarations, since the list it reads
// includes those of the superclasses.
bool IsParentAttribute(int classId, const OM::AttributeId& attribute) {
    for (const DeclaredParent& declared : DeclaredParentsOf(classId))
        if (*declared.id == attribute) return true;
    return false;
}

// Removes null tags and repeats from start onwards, keeping order. What stands before start is
// neither changed nor compared: with start 1, {7, 7, 0, 9, 7} becomes {7, 7, 9}.
void KeepFirstOfEach(std::vector<tag_t>& list, std::size_t start) {
    // Long runs are checked through a hash set, so that an object with thousands
    // of parents costs no quadratic search.
    constexpr std::size_t kSearchLimit = 32;
    const auto first = list.begin() + static_cast<std::ptrdiff_t>(start);
    std::size_t kept = start;
    if (list.size() - start <= kSearchLimit) {
        // Kept tags are written back into the same vector. The write position never passes the
        // read position, so no unread tag is overwritten, and the iterators hold because the size
        // does not change until the end.
        for (std::size_t i = start; i < list.size(); ++i) {
            tag_t tag = list[i];
            const auto end = list.begin() + static_cast<std::ptrdiff_t>(kept);
            if (tag != NULL_TAG && std::find(first, end, tag) == end) list[kept++] = tag;
        }
    } else {
        std::unordered_set<tag_t> seen;
        for (std::size_t i = start; i < list.size(); ++i) {
            tag_t tag = list[i];
            if (tag != NULL_TAG && seen.insert(tag).second) list[kept++] = tag;
        }
    }
    list.resize(kept);
}

}  // namespace Orvo::Docu

void SO_declare_parent_attribute(int classId, const OM::AttributeId* attribute, bool array) {
    if (!attribute || classId <= 0)
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_BAD_ARGUMENT, "Bad parent attribute declaration for class %d",
                    classId);
    // A declaration made again (a start-up run twice, or a class whose registration
    // and start-up both declare it) adds nothing: each parent is read once.
    std::vector<DeclaredParent>& declared = ParentAttributes()[classId];
    for (const DeclaredParent& d : declared)
        if (d.id == attribute && d.array == array) return;
    // Stores the pointer to the identifier, not its value, because the identifier may be bound
    // later; Describe reads through it. The identifier must therefore stay where it is.
    declared.push_back({attribute, array, DeclaredParent::kThroughManager});
    // Subclasses inherit the declaration, so their cached lists are out of date too. All entries
    // are marked for a new description instead of looking for the ones concerned.
    for (Docu::ClassParents& entry : Docu::g_classParents) entry.cached = false;
}

namespace Orvo {

// ---- SO ------------------------------------------------------------------------------------

int SO::copy_so(CMCP_closure* closure, tag_t* copy) {
    // The output is also an input: *copy must already name the target object, which receives the
    // copied definition.
    if (!copy) return 670001;
    SO_parms* parms = GetParms();
    // An object without a definition has nothing to copy, and that counts as success.
    if (!parms) return 0;
    return parms->copy(OM_ask_object_tag(this), closure, *copy);
}

// Returns 0 when the object can be updated and 1 when it cannot, the reverse of can_so_update. An
// object without a definition gives 1.
int SO::can_update() {
    SO_parms* parms = GetParms();
    return parms && parms->can_so_update(nullptr, nullptr) ? 0 : 1;
}

bool SO::can_undefer() { return true; }

SO_update_status_t SO::update(SO_update_mode_t mode) {
    SO_parms* parms = GetParms();
    if (!parms) return SO_update_unchanged;
    return parms->update_so(mode);
}

char* SO::ask_icon_name() const { return nullptr; }

char* SO::ask_journal_class_name() const { return nullptr; }

// The name is copied, so the caller gets a string of its own.
char* SO::ask_user_class_name() const { return SM_string_copy(OM_ask_user_class_name_of_tag(OM_ask_object_tag(this))); }

void SO::init_xfered_object(OM::MethodicObject*, OM_xfer_data_s*) {}

bool SO::is_displayable() const { return true; }

// ---- SO_parms ---------------------------------------------------------------------------------

SO_update_status_t SO_parms::update_so(SO_update_mode_t) {
    ERROR_raise(__FILE__, __LINE__, Error::kAbstractMethodCode,
                "Attempt to invoke abstract method SO_parms::update_so on &%p of class %s", static_cast<void*>(this),
                OM_ask_class_name(GetClassId()));
}

// Tells whether the definition can compute now. A parent blocks if it is gone, is a stub or is an
// entity asleep; being out of date does not block. A definition without parents can always be
// updated.
bool SO_parms::can_so_update(OM::Set* const blocking, OM::Set* const /*pending*/) {
    // Every update asks this: the parents are read where they are stored. A
    // parent held twice is judged twice alike.
    bool ok = true;
    Docu::ForEachParent(this, [&](tag_t parent) {
        OM::Object* object = TAG_ask_pointer_of_tag(parent);
        RM_entity* entity = object && Docu::ClassKinds::Is(object, Docu::ClassKinds::kEntity)
                                ? static_cast<RM_entity*>(object)
                                : nullptr;
        bool usable = object && !OM_is_stub(object) && !(entity && Docu::HasStatus(entity, RM_STATUS_ASLEEP));
        // The walk goes on after the first unusable parent, so that the set receives each of them.
        // The set may be null, as in SO::can_update.
        if (!usable) {
            ok = false;
            if (blocking) blocking->Insert(parent);
        }
    });
    return ok;
}

// Appends to what the caller's list already holds. Repeats are removed among the new tags alone,
// so callers that want just these parents clear the list first.
void SO_parms::ask_parents(std::vector<tag_t>& parents) const {
    std::size_t start = parents.size();
    Docu::ForEachParent(this, [&](tag_t parent) { parents.push_back(parent); });
    Docu::KeepFirstOfEach(parents, start);
}

int SO_parms::copy(tag_t source, CMCP_closure* closure, tag_t target) {
    // Needs a closure, an installed map function and a map from it; if one is missing, 670001 is
    // returned before anything is copied.
    const OM_tag_map* map = closure && g_closureCopyMap ? g_closureCopyMap(closure) : nullptr;
    if (!map) return 670001;
    auto* copy = static_cast<SO_parms*>(OM_copy_object(this));
    try {
        // The fresh copy still names the parents of the source. They are replaced before the copy
        // is attached, so the target does not get a definition pointing at the old parents. The
        // qualified call runs this class's version even where a subclass has its own.
        copy->SO_parms::replace_parents(map);
        SO_set_parms(target, copy);
    } catch (...) {
        // The failure may come before or after the copy got an owner. Just a copy without an owner
        // is deleted here; one already attached belongs to its target.
        if (!OM_ask_subobject_owner(copy)) OM_delete_object(copy);
        throw;
    }
    // The copy computes as its source does: with the version gates and the
    // algorithm version its definition was made under, updated the same way.
    const SO* from = Docu::SmartObjectOrNull(source);
    SO* to = Docu::SmartObjectOrNull(target);
    if (from && to && from != to) {
        OM_set_int(to, SO::versionGatesAttId, from->m_versionGates);
        OM_set_int(to, SO::algorithmVersionAttId, from->m_algorithmVersion);
        OM_set_int(to, SO::updateOptionAttId, from->m_updateOption);
    }
    return 0;
}

namespace {

// Replaces the declared parents of a definition, or of one of its owned
// sub-objects that hold parents, by the map.
void ReplaceDeclaredParents(OM::Object* object, const OM_tag_map* map) {
    for (const Docu::DeclaredParent& attribute : Docu::DeclaredParentsOf(object->GetClassId())) {
        // A single attribute is handled as a list of one element, so one loop serves both shapes.
        int n = attribute.array ? OM_ask_array_length(object, *attribute.id) : 1;
        for (int i = 0; i < n; ++i) {
            if (attribute.access == Docu::DeclaredParent::kSubObjects ||
                attribute.access == Docu::DeclaredParent::kSubObjectArray) {
                auto* sub = static_cast<OM::Object*>(attribute.array ? OM_ask_pointer_elem(object, *attribute.id, i)
                                                                     : OM_ask_subobject(object, *attribute.id));
                // An owned sub-object holds parents declared under its own class, so the
                // replacement recurses with that class's list. An empty slot is skipped.
                if (sub) ReplaceDeclaredParents(sub, map);
                continue;
            }
            tag_t old = attribute.array ? OM_ask_tag_elem(object, *attribute.id, i) : OM_ask_tag(object, *attribute.id);
            tag_t now = old == NULL_TAG ? NULL_TAG : OM_lookup_in_tag_map(map, old);
            // A parent the map does not know is kept, so the copy goes on sharing parents that
            // were not copied with it. A parent mapped to itself needs no write.
            if (now == NULL_TAG || now == old) continue;
            if (attribute.array)
                OM_set_tag_elem(object, *attribute.id, i, now);
            else
                OM_set_tag(object, *attribute.id, now);
        }
    }
}

}  // namespace

// A null map is accepted and changes nothing; the result is 0 either way.
int SO_parms::replace_parents(const OM_tag_map* map) {
    if (map) ReplaceDeclaredParents(this, map);
    return 0;
}

int SO_parms::ask_extract_defining_data(tag_t** parents, tag_t** xforms) {
    if (parents) *parents = nullptr;
    if (xforms) *xforms = nullptr;
    return 0;
}

bool SO_parms::detect_save_as(tag_t** /*parents*/, tag_t** /*xforms*/, int* /*count*/) { return false; }

bool SO_parms::can_reference_be_reassociated(OM::Object* /*referrer*/, int index, bool /*flag*/, tag_t candidate) {
    // The storage is kept between calls to spare allocations. It must be cleared first, because
    // ask_parents appends.
    thread_local std::vector<tag_t> parents;
    parents.clear();
    ask_parents(parents);
    // The index counts positions in the list from ask_parents, where null tags and repeats are
    // gone, not slots of the stored attributes.
    if (index < 0 || static_cast<std::size_t>(index) >= parents.size()) return false;
    OM::Object* now = TAG_ask_pointer_of_tag(parents[static_cast<std::size_t>(index)]);
    OM::Object* next = TAG_ask_pointer_of_tag(candidate);
    // The candidate must be of the present parent's class or a subclass of it, so that the
    // definition still finds the kind of object it was made with.
    return now && next && OM::IsSubClass(next->GetClassId(), now->GetClassId());
}

PART_stub_resolve_rule_t SO_parms::ask_stubref_resolve_rule(const OM::AttributeId&, int, tag_t) {
    return OM_ask_default_stubref_resolve_rule();
}

// Goes to the top object, so it also works for a definition nested below another sub-object. Null
// when the top is not a smart object, as for a definition not yet attached.
SO* SO_parms::AskOwner() const {
    OM::Object* top = OM_ask_top_object(this);
    if (!top || !OM::IsSubClass(top->GetClassId(), SO::ThisClassId)) return nullptr;
    return static_cast<SO*>(top);
}

tag_t SO_parms::AskOwnerTag() const {
    SO* owner = AskOwner();
    return owner ? OM_ask_object_tag(owner) : NULL_TAG;
}

// Writes just when the word changes. With word 5 and bits 4, switching off stores 1, while
// switching on leaves 5 and writes nothing.
void SO_parms::SetStatusBits(int bits, bool on) {
    const int word = on ? (m_statusWord | bits) : (m_statusWord & ~bits);
    if (word != m_statusWord) OM_set_int(this, statusWordAttId, word);
}

}  // namespace Orvo

namespace Orvo::Docu {

// Clears the list before filling it, so callers can reuse one vector in a loop. An object without
// a definition has no parents.
void ParentsOf(const SO* so, std::vector<tag_t>& parents) {
    parents.clear();
    if (SO_parms* parms = so->GetParms()) parms->ask_parents(parents);
}

// Raises an error if the object can be reached from its own parents. The update entries call it
// before they mark or log the object, so a refused ring is not handed to the engine.
void RefuseCycle(tag_t tag) {
    // Depth-first walk up the parents; meeting the object again is a cycle.
    std::vector<tag_t> stack;
    std::unordered_set<tag_t> seen;
    std::vector<tag_t> parents;
    SO* so = SmartObject(tag);
    ParentsOf(so, parents);
    // A direct self-reference is looked for first, before the shortcut on the number of referrers
    // can end the check.
    if (std::find(parents.begin(), parents.end(), tag) != parents.end())
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_UPDATE_CYCLE, "Smart object %u is its own parent", tag);
    // Only an object that something refers to can close a ring (new objects cannot).
    if (OM_count_referencing_top_objects(so, SO::ThisClassId) == 0) return;
    stack = parents;
    while (!stack.empty()) {
        tag_t t = stack.back();
        stack.pop_back();
        if (t == tag)
            ERROR_raise(__FILE__, __LINE__, DOCU_ERR_UPDATE_CYCLE,
                        "Smart object %u depends on itself through its parents", tag);
        // An ancestor shared by several branches is walked once. This also ends the walk when the
        // ancestors contain a ring that does not include this object.
        if (!seen.insert(t).second) continue;
        // Objects that are not smart objects have no parents to follow, so the branch ends there.
        if (SO* so = SmartObjectOrNull(t)) {
            ParentsOf(so, parents);
            stack.insert(stack.end(), parents.begin(), parents.end());
        }
    }
}

}  // namespace Orvo::Docu

void SO_init_modules() {
    Docu::EnsureErrorTexts();
    DUC_set_delayed_update(false);
}

// ---- Definitions ---------------------------------------------------------------------------

bool SO_is_so(tag_t tag) {
    SO* so = Docu::SmartObjectOrNull(tag);
    return so && so->GetParms() != nullptr;
}

SO_parms* SO_ask_parms(tag_t tag) {
    SO* so = Docu::SmartObjectOrNull(tag);
    return so ? so->GetParms() : nullptr;
}

SO_parms* SO_ask_parms_p(const OM::Object* object) {
    if (!object || !OM::IsSubClass(object->GetClassId(), SO::ThisClassId)) return nullptr;
    return static_cast<const SO*>(object)->GetParms();
}

// The smart object takes over the definition, and the former one is deleted. Passing null just
// removes the old definition.
void SO_set_parms(tag_t tag, SO_parms* parms) {
    SO* so = Docu::SmartObject(tag);
    if (parms && !OM::IsSubClass(parms->GetClassId(), SO_parms::ThisClassId))
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_WRONG_CLASS, "Object of class %s is not a definition",
                    OM_ask_class_name(parms->GetClassId()));
    SO_parms* old = so->GetParms();
    // Setting the same definition again must stop here; going on would delete the definition that
    // has just been set.
    if (old == parms) return;
    so->SetParms(parms);
    if (old) OM_delete_object(old);
    Docu::NoteGraphChanged();
}

void SO_delete_parms(tag_t tag) {
    SO* so = Docu::SmartObject(tag);
    if (SO_parms* parms = so->GetParms()) {
        // The definition is detached before it is deleted, so the owner does not hold a pointer to
        // a deleted object.
        so->SetParms(nullptr);
        OM_delete_object(parms);
    }
    Docu::NoteGraphChanged();
}

void SO_replace_parms(tag_t target, tag_t source) {
    SO* to = Docu::SmartObject(target);
    // The source is a definition or the smart object that owns one.
    OM::Object* given = Docu::LiveObject(source);
    SO* from = nullptr;
    if (OM::IsSubClass(given->GetClassId(), SO_parms::ThisClassId))
        from = static_cast<SO_parms*>(given)->AskOwner();
    else
        from = Docu::SmartObject(source);
    if (from == to) return;
    SO_parms* parms = from ? from->GetParms() : nullptr;
    // A definition given directly but attached to no smart object ends here too, since the move
    // works through its owner.
    if (!parms) ERROR_raise(__FILE__, __LINE__, DOCU_ERR_BAD_ARGUMENT, "Object %u gives no definition to move", source);
    // Setting an owned attribute only detaches the former sub-object: the
    // definition leaves the source, the target's old one is deleted, and the
    // source, made only to carry the new definition, goes. A family that refuses
    // the definition leaves both objects as they were.
    OM_undo_mark_t mark = OM_set_undo_mark();
    try {
        from->SetParms(nullptr);
        SO_parms* old = to->GetParms();
        to->SetParms(parms);
        if (old) OM_delete_object(old);
        OM_delete_object(from);
    } catch (...) {
        // The mark was set before the first change, so going back to it restores both objects; the
        // caller still gets the error.
        OM_rollback_to_mark(mark);
        throw;
    }
    OM_discard_undo_mark(mark);
    Docu::NoteGraphChanged();
}

// Without the all-ancestors bit just the direct parents are filtered; with it the walk goes up
// level by level. Unknown mode bits are refused instead of ignored.
std::vector<tag_t> SO_ask_parents(tag_t tag, int mode) {
    constexpr int kKinds = SO_PARENTS_SMART | SO_PARENTS_PLAIN | SO_PARENTS_ANY;
    if (mode < 0 || (mode & ~(kKinds | SO_PARENTS_ALL_ANCESTORS)) != 0)
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_BAD_ARGUMENT, "Unknown parent mode %d for object %u", mode, tag);
    // A mode without a kind bit means both kinds, so mode 0 gives all direct parents and the
    // all-ancestors bit alone gives all ancestors.
    bool smart = (mode & (SO_PARENTS_SMART | SO_PARENTS_ANY)) || !(mode & kKinds);
    bool plain = (mode & (SO_PARENTS_PLAIN | SO_PARENTS_ANY)) || !(mode & kKinds);
    auto wanted = [&](tag_t t) { return SO_is_so(t) ? smart : plain; };
    std::vector<tag_t> parents;
    Docu::ParentsOf(Docu::SmartObject(tag), parents);
    std::vector<tag_t> result;
    if (!(mode & SO_PARENTS_ALL_ANCESTORS)) {
        for (tag_t t : parents)
            if (wanted(t)) result.push_back(t);
        return result;
    }
    // All ancestors, nearest first; the walk goes through every kind.
    std::unordered_set<tag_t> seen;
    std::vector<tag_t> frontier = parents;
    while (!frontier.empty()) {
        std::vector<tag_t> next;
        for (tag_t t : frontier) {
            // An ancestor reached by two routes is listed once, at its nearest level: if B and C
            // are the parents and both have parent D, the result is B, C, D.
            if (!seen.insert(t).second) continue;
            // The kind filter decides what is listed, not where the walk goes, so a smart ancestor
            // is still found behind an unwanted one.
            if (wanted(t)) result.push_back(t);
            if (SO* so = Docu::SmartObjectOrNull(t)) {
                Docu::ParentsOf(so, parents);
                next.insert(next.end(), parents.begin(), parents.end());
            }
        }
        frontier.swap(next);
    }
    return result;
}

int SO_ask_parents(tag_t tag, int mode, OM::Set* set) {
    if (!set) ERROR_raise(__FILE__, __LINE__, DOCU_ERR_BAD_ARGUMENT, "No set given for the parents of %u", tag);
    std::vector<tag_t> parents = SO_ask_parents(tag, mode);
    for (tag_t parent : parents) set->Insert(parent);
    // Counts the parents found, not the new members of the set: a parent the set already held is
    // counted as well.
    return static_cast<int>(parents.size());
}

int SO_ask_parent_frecs(tag_t tag, bool allAncestors, OM::Set* set) {
    if (!set) ERROR_raise(__FILE__, __LINE__, DOCU_ERR_BAD_ARGUMENT, "No set given for the parent features of %u", tag);
    // Feature records belong to the timeline library above this one: found by the
    // class name it registers, none while it is not there.
    int recordClass = OM_lookup_class("Orvo::FEATURE_RECORD");
    if (recordClass == 0) {
        (void)Docu::SmartObject(tag);
        return 0;
    }
    // A stub stands for an object that is not loaded, so its class is asked from the stub itself
    // and not from GetClassId.
    auto isRecord = [recordClass](const OM::Object* o) {
        int cls = OM_is_stub(o) ? OM_ask_stub_class(o) : o->GetClassId();
        return cls != 0 && OM::IsSubClass(cls, recordClass);
    };
    int count = 0;
    std::vector<OM::Object*> referrers;
    for (tag_t parent : SO_ask_parents(tag, allAncestors ? SO_PARENTS_ALL_ANCESTORS : 0)) {
        OM::Object* object = TAG_ask_pointer_of_tag(parent);
        if (!object) continue;
        tag_t record = NULL_TAG;
        if (isRecord(object)) {
            record = parent;
        } else {
            // The record that made the parent: the oldest whose outputs hold it.
            OM_ask_referencing_top_objects(object, recordClass, referrers);
            if (!referrers.empty()) record = OM_ask_object_tag(referrers.front());
        }
        // Several parents may come from one record. It is counted when Insert reports it as added,
        // so the result is the number of new members.
        if (record != NULL_TAG && set->Insert(record)) ++count;
    }
    return count;
}

// Finds children from the reverse side: smart objects that refer to this one are candidates, and
// each is confirmed through its own parent list. The kind argument does not affect the result.
std::vector<tag_t> SO_ask_children(tag_t tag, int /*kind*/) {
    OM::Object* object = Docu::LiveObject(tag);
    std::vector<tag_t> children;
    OM::Object** referrers = nullptr;
    int count = OM_ask_referencing_top_objects(object, SO::ThisClassId, &referrers);
    std::vector<tag_t> parents;
    for (int i = 0; i < count; ++i) {
        auto* so = static_cast<SO*>(referrers[i]);
        Docu::ParentsOf(so, parents);
        // A referrer may hold the tag in an attribute that is not a declared parent; such an
        // object is not a child.
        if (std::find(parents.begin(), parents.end(), tag) != parents.end()) AddUnique(children, OM_ask_object_tag(so));
    }
    SM_free(referrers);
    return children;
}

bool SO_is_not_referenced(tag_t tag) { return SO_ask_children(tag, 3).empty(); }

SO_update_option_t SO_ask_update_option(tag_t tag) {
    return static_cast<SO_update_option_t>(Docu::SmartObject(tag)->m_updateOption);
}

SO_update_option_t SO_ask_update_option_p(const SO* object) {
    if (!object) ERROR_raise(__FILE__, __LINE__, DOCU_ERR_BAD_ARGUMENT, "No smart object given");
    return static_cast<SO_update_option_t>(object->m_updateOption);
}

// Changes the option just when it is still the after-modeling one; a different choice is kept.
void SO_reset_update_after_modeling_option(tag_t tag, SO_update_option_t option) {
    if (SO_ask_update_option(tag) == SO_update_after_modeling) SO_set_update_option(tag, option);
}

void SO_set_update_option(tag_t tag, SO_update_option_t option) {
    // The test relies on the order of the enumerators: the two named here must stay the first and
    // the last.
    if (option < SO_update_dont_update || option > SO_update_after_parent_body)
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_BAD_ARGUMENT, "Unknown update option %d", static_cast<int>(option));
    OM_set_int(Docu::SmartObject(tag), SO::updateOptionAttId, option);
}

int SO_ask_algorithm_version(tag_t tag) { return Docu::SmartObject(tag)->m_algorithmVersion; }

void SO_set_algorithm_version(tag_t tag, int version) {
    OM_set_int(Docu::SmartObject(tag), SO::algorithmVersionAttId, version);
}

// The object stores a hidden flag, the opposite of this option: hidden gives 0 and visible gives
// 1. The setter turns it round in the same way.
int SO_ask_visibility_option(tag_t tag) { return Docu::SmartObject(tag)->m_hidden ? 0 : 1; }

bool SO_IsSoInternal(tag_t tag) { return SO_is_so(tag) && Docu::SmartObject(tag)->m_hidden; }

void SO_set_visibility_option(tag_t tag, int option) {
    if (option != 0 && option != 1)
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_BAD_ARGUMENT, "Unknown visibility option %d", option);
    OM_set_logical(Docu::SmartObject(tag), SO::visibilityAttId, option == 0);
}

// Takes the reference out of the definition's declared parents wherever it stands, and tells
// whether something was removed. The referenced object itself is not touched.
bool SO_delete_modeling_ref(tag_t tag, tag_t reference) {
    SO* so = Docu::SmartObject(tag);
    SO_parms* parms = so->GetParms();
    if (!parms || reference == NULL_TAG) return false;
    bool removed = false;
    for (const Docu::DeclaredParent& attribute : Docu::DeclaredParentsOf(parms->GetClassId())) {
        if (!attribute.array) {
            if (OM_ask_tag(parms, *attribute.id) == reference) {
                OM_set_tag(parms, *attribute.id, NULL_TAG);
                removed = true;
            }
            continue;
        }
        int n = OM_ask_array_length(parms, *attribute.id);
        OM_attribute_info_s info{};
        if (OM_ask_attribute_info(*attribute.id, &info) && info.elementCount != OM::kVariableLength) {
            // A fixed array keeps its length: the element becomes 0.
            for (int i = 0; i < n; ++i)
                if (OM_ask_tag_elem(parms, *attribute.id, i) == reference) {
                    OM_set_tag_elem(parms, *attribute.id, i, NULL_TAG);
                    removed = true;
                }
            continue;
        }
        // A variable array closes up and keeps its order: {4, 9, 4, 6} without 4 becomes {9, 6}
        // and the length falls from 4 to 2.
        std::vector<tag_t> kept;
        for (int i = 0; i < n; ++i) {
            tag_t t = OM_ask_tag_elem(parms, *attribute.id, i);
            if (t != reference) kept.push_back(t);
        }
        // An equal count means the reference was not in this array, so nothing is written.
        if (static_cast<int>(kept.size()) == n) continue;
        OM_set_array_length(parms, *attribute.id, static_cast<int>(kept.size()));
        if (!kept.empty()) OM_set_tags(parms, *attribute.id, 0, static_cast<int>(kept.size()), kept.data());
        removed = true;
    }
    // Just a real change renews the graph and logs the object for update; a call that finds
    // nothing has no effect.
    if (removed) {
        Docu::NoteGraphChanged();
        UPDATE_log_entity_to_update(tag);
    }
    return removed;
}

// Without check the stored flag is returned. With check the answer comes from the parents as they
// are now, and the stored flag is neither read nor corrected.
bool SO_is_an_ip_so(tag_t tag, bool check) {
    SO* so = Docu::SmartObjectOrNull(tag);
    if (!so || !so->GetParms()) return false;
    if (!check) return so->m_interpart;
    tag_t part = PART_ask_part_of_object_p(so);
    std::vector<tag_t> parents;
    Docu::ParentsOf(so, parents);
    for (tag_t parent : parents) {
        OM::Object* object = TAG_ask_pointer_of_tag(parent);
        // One parent outside the object's own part is enough. Parents whose object is gone are
        // passed over.
        if (object && Docu::PartOfObject(object) != part) return true;
    }
    return false;
}

void SO_set_interpart(tag_t tag, bool interpart) {
    OM_set_logical(Docu::SmartObject(tag), SO::interpartAttId, interpart);
}

static bool Gate(tag_t tag, int bit) { return (Docu::SmartObject(tag)->m_versionGates & bit) != 0; }

bool SO_is_qv3_version_set(tag_t tag) { return Gate(tag, SO_VERSION_QV3); }
bool SO_is_qv5_version_set(tag_t tag) { return Gate(tag, SO_VERSION_QV5); }
bool SO_is_qv6_version_set(tag_t tag) { return Gate(tag, SO_VERSION_QV6); }
bool SO_is_qv75_version_set(tag_t tag) { return Gate(tag, SO_VERSION_QV75); }
bool SO_is_qv8_version_set(tag_t tag) { return Gate(tag, SO_VERSION_QV8); }
bool SO_is_v16_version_set(tag_t tag) { return Gate(tag, SO_VERSION_V16); }
bool SO_is_v1701_version_set(tag_t tag) { return Gate(tag, SO_VERSION_V1701); }
bool SO_is_v18_version_set(tag_t tag) { return Gate(tag, SO_VERSION_V18); }

// Replaces the whole gate word: a gate missing from the argument is switched off, so callers that
// want to add one must include the present gates.
void SO_set_version_gates(tag_t tag, int gates) { OM_set_int(Docu::SmartObject(tag), SO::versionGatesAttId, gates); }

// ---- Hand-over to the update engine ----------------------------------------------------------

void SO_update_called_from_create(tag_t tag, SO_update_option_t option) {
    // The condemned status marks a new object here, one its creator has just made and not yet
    // finished. The steps below treat it differently from an object handed over again.
    SO* so = Docu::SmartObject(tag);
    if (option < SO_update_dont_update || option > SO_update_after_parent_body) {
        // A new object handed over with an option no update knows goes again: the
        // creator's call fails and leaves nothing of its own.
        if (Docu::HasStatus(so, RM_STATUS_CONDEMNED)) OM_delete_object(so);
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_BAD_ARGUMENT, "Unknown update option %d", static_cast<int>(option));
    }
    Docu::RefuseCycle(tag);
    // New objects compute with every version gate of this release; an object
    // handed over again (a definition changed in place) keeps the gates it was
    // made with, so that its value is computed as before.
    if (Docu::HasStatus(so, RM_STATUS_CONDEMNED)) OM_set_int(so, SO::versionGatesAttId, SO_VERSION_CURRENT);
    OM_set_int(so, SO::updateOptionAttId, option);
    Docu::NoteGraphChanged();
    if (!so->GetParms()) {
        // A plain object has nothing to evaluate: its creator has given it its value,
        // so a condemned one becomes a live entity of its part now.
        if (Docu::HasStatus(so, RM_STATUS_CONDEMNED)) Docu::ChangeStatus(so, RM_STATUS_ALIVE, RM_STATUS_CONDEMNED);
        return;
    }
    // The object is marked out of date before the option is looked at, so with the don't-update
    // option it stays marked although nothing is scheduled.
    Docu::ChangeStatus(so, RM_STATUS_OUT_OF_DATE, 0);
    if (option == SO_update_dont_update) return;
    // Delay comes before the option: even an object to be updated within modeling waits while
    // updates are delayed.
    if (DUC_should_be_delayed(tag)) {
        DUC_delay_object_update(tag);
        return;
    }
    // Within modeling the object is evaluated before this call returns; with the other options it
    // is logged for a later update.
    if (option == SO_update_within_modeling)
        Docu::EvaluateNow(tag, true, "SO_update_called_from_create");
    else
        Docu::LogForUpdate(tag, true);
}

// Follows a change of an existing object's definition. Unlike the creation entry it does not store
// the option or touch the version gates, and a bad option raises an error without deleting the
// object.
void SO_update_called_from_replace(tag_t tag, SO_update_option_t option, bool delayed) {
    SO* so = Docu::SmartObject(tag);
    if (option < SO_update_dont_update || option > SO_update_after_parent_body)
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_BAD_ARGUMENT, "Unknown update option %d", static_cast<int>(option));
    Docu::RefuseCycle(tag);
    Docu::NoteGraphChanged();
    if (!so->GetParms()) return;
    Docu::ChangeStatus(so, RM_STATUS_OUT_OF_DATE, 0);
    if (option == SO_update_dont_update) return;
    if (delayed || DUC_should_be_delayed(tag)) {
        DUC_delay_object_update(tag);
        return;
    }
    Docu::LogForUpdate(tag, false);
    // The object is logged first, so the update started here includes it. While an update is
    // already running no second one is started, and the object stays logged.
    if (option == SO_update_within_modeling && !UPDATE_is_update_in_progress()) UPDATE_do_update();
}

SO_update_status_t SO_evaluate(tag_t tag) {
    // Tested before the lookup as a smart object, so that a deleted object gets an error of its
    // own.
    if (!TAG_ask_pointer_of_tag(tag))
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_DELETED_OBJECT, "Cannot update object %u: it has been deleted", tag);
    SO* so = Docu::SmartObject(tag);
    if (!so->GetParms())
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_WRONG_CLASS, "Object %u has no definition to evaluate", tag);
    // Evaluates at once, whatever the object's update option or the delay state says.
    return Docu::EvaluateNow(tag, false, "SO_evaluate");
}

OM::Object* Docu::FirstReferencingTop(const OM::Object* object, int classId) {
    OM::Object** referrers = nullptr;
    const int count = OM_ask_referencing_top_objects(object, classId, &referrers);
    // The pointer is taken before the array is freed. The array holds just pointers, so the object
    // itself stays; without a referrer the result is null.
    OM::Object* first = count > 0 ? referrers[0] : nullptr;
    SM_free(referrers);
    return first;
}
