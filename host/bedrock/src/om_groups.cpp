// Root object groups: named lists of top objects, each with its root object;
// deleting a group deletes its members and the stubs it brought in.
#include <cstdint>
#include <string>
#include <vector>

#include "bedrock/memory.h"
#include "bedrock/om_group_classes.h"
#include "om_internal.h"

using namespace Orvo::OM;

namespace {
// Manages the registry's root object groups: creating and deleting them, moving top objects in and
// out, and listing members through links kept in the objects themselves. A group id is an index
// into the registry's table, whose element 0 is unused, so 0 can mean no group. Functions given a
// group id pass it through one check that raises kGroupError for 0, an id past the table or a
// group no longer alive. Membership changes are logged before the links are touched, so that undo
// knows where an object stood.
Group& CheckedGroup(OM_rog_t group) {
    Registry& r = R();
    if (group == 0 || group >= r.groups.size() || !r.groups[group].alive)
        Raise(kGroupError, "No root object group %u", group);
    return r.groups[group];
}
}  // namespace

OM_rog_t OM_create_root_object_group(const char* name) {
    if (!name || !*name) Raise(kGroupError, "A root object group needs a name");
    if (TAG_ask_group_of_name(name)) Raise(kGroupError, "Root object group %s already exists", name);
    Registry& r = R();
    Group g;
    g.name = name;
    g.alive = true;
    r.groups.push_back(std::move(g));
    // The id is the new element's index; the first group after the unused element 0 gets 1.
    OM_rog_t group = static_cast<OM_rog_t>(r.groups.size() - 1);
    if (LoggingActive()) {
        Log(UndoEntry::kGroupCreated, nullptr, reinterpret_cast<void*>(std::uintptr_t{group}));
    }
    return group;
}

void OM_delete_root_object_group(OM_rog_t group) {
    NoteChange();
    Group& g = CheckedGroup(group);
    Registry& r = R();
    // Saved because deletions can nest. While this is set, StayingReferrers skips referrers in the
    // group, so members are not asked about each other.
    std::uint32_t outer = r.deletingGroup;
    r.deletingGroup = group;
    // The outermost group deletion frees what it deleted once it is done.
    std::vector<Object*> frees;
    // A list already in place belongs to an enclosing group deletion, which will free this call's
    // objects too.
    const bool outermost = !r.deferredFrees;
    if (outermost) r.deferredFrees = &frees;
    // The registry's pointer is cleared before the loop, so nothing is appended to `frees` while
    // it is walked and no pointer to this local outlives the call.
    auto freeDeleted = [&] {
        if (!outermost) return;
        r.deferredFrees = nullptr;
        for (Object* o : frees) DestroyFinal(o);
    };
    // The first member is read afresh each time round, since one deletion may take other members
    // with it.
    try {
        while (r.groups[group].first) OM_delete_object(Linked(r.groups[group].first));
        r.deletingGroup = outer;
        // stubs the group brought in go with it unless something else still refers to them
        std::vector<tag_t> stubs;
        // Taking the list out of the group first keeps the loop steady whatever the deletions do
        // to the group.
        stubs.swap(R().groups[group].stubs);
        for (tag_t t : stubs) {
            // A listed stub may be gone already, for instance deleted by OM_resolve_stub.
            Object* stub = TAG_ask_pointer_of_tag(t);
            if (stub && OM_is_stub(stub) && !R().referrers.Contains(t)) OM_delete_object(stub);
        }
    } catch (...) {
        r.deletingGroup = outer;
        freeDeleted();
        throw;
    }
    freeDeleted();
    // With a mark set the group stays alive under its name, so its id still passes CheckedGroup.
    if (!LoggingActive()) {
        g.alive = false;
        g.name.clear();
    }
}

OM_rog_t TAG_ask_group_of_name(const char* name) {
    if (!name) return 0;
    Registry& r = R();
    for (std::size_t i = 1; i < r.groups.size(); ++i) {
        if (r.groups[i].alive && r.groups[i].name == name) return static_cast<OM_rog_t>(i);
    }
    return 0;
}

const char* OM_ask_root_object_group_name(OM_rog_t group) { return CheckedGroup(group).name.c_str(); }

void OM_add_to_root_object_group(OM_rog_t group, Object* object) {
    CheckedGroup(group);
    if (!object) Raise(kBadValueError, "Null object");
    if (OA::Flags(object) & kOmFlagDeleted) ThrowDeletedObject(object);
    // Owner and group links share the same bytes in an object, so it cannot have both. The class
    // test also catches a sub-object that has no owner at the moment.
    if (OA::Owner(object) || IsSubClass(object->GetClassId(), SubObjectClassId)) {
        Raise(kGroupError, "Only top objects belong to root object groups, not %s",
              OM_ask_class_name(object->GetClassId()));
    }
    // Returning before anything is logged keeps the object's place in the group and adds no undo
    // entry.
    if (OA::Group(object) == group) return;
    LogWrite(object);
    LogGroupMove(object);
    // An object has one pair of links, so it must leave its old group's list before they are
    // reused for the new one.
    if (OA::Group(object)) GroupUnlink(object);
    GroupLink(group, object);
}

void OM_remove_from_root_object_group(Object* object) {
    if (!object || !OA::Group(object)) return;
    LogWrite(object);
    LogGroupMove(object);
    GroupUnlink(object);
    // Comes after the unlinking because it overwrites the links with a null owner.
    OA::SetGroup(object, 0);
}

OM_rog_t OM_ask_root_object_group(const Object* object) {
    const Object* top = OM_ask_top_object(object);
    return top ? OA::Group(const_cast<Object*>(top)) : 0;
}

int OM_ask_root_object_group_size(OM_rog_t group) { return CheckedGroup(group).size; }

int OM_ask_root_object_group_class_count(OM_rog_t group, int classId) {
    const Group& g = CheckedGroup(group);
    // The count table may be shorter than the class table; a class beyond its end has no members
    // here.
    if (classId <= 0 || static_cast<std::size_t>(classId) >= g.classCount.size()) return 0;
    return g.classCount[static_cast<std::size_t>(classId)];
}

// Start with NULL_TAG and pass back each result: in a group of tags 7 and 9 the calls return 7, 9,
// then NULL_TAG. Fetch the next tag before deleting or moving the current member, which would no
// longer be accepted as `previous`.
tag_t OM_cycle_root_object_group(OM_rog_t group, tag_t previous) {
    Group& g = CheckedGroup(group);
    if (previous == NULL_TAG) return g.first;
    Object* p = TAG_ask_pointer_of_tag(previous);
    if (!p || OA::Group(p) != group) Raise(kGroupError, "Tag %u is not a member of group %s", previous, g.name.c_str());
    return OA::Next(p);
}

int OM_ask_root_object_group_members(OM_rog_t group, tag_t** members) {
    Group& g = CheckedGroup(group);
    *members = nullptr;
    if (!g.size) return 0;
    *members = static_cast<tag_t*>(SM_alloc(sizeof(tag_t) * std::size_t(g.size)));
    int i = 0;
    // The array was sized from `size`, so this walk relies on the count matching the linked
    // members.
    for (tag_t t = g.first; t; t = OA::Next(Linked(t))) (*members)[i++] = t;
    return i;
}

void OM_set_root_object(OM_rog_t group, tag_t object) {
    Group& g = CheckedGroup(group);
    if (object) {
        Object* o = TAG_ask_pointer_of_tag(object);
        if (!o) ThrowDeletedTagError(object, "Orvo::OM::Object");
        if (OA::Group(o) != group) Raise(kGroupError, "Tag %u is not a member of group %s", object, g.name.c_str());
    }
    g.root = object;
}

tag_t OM_ask_root_object(OM_rog_t group) {
    Group& g = CheckedGroup(group);
    // The root is looked up when asked for, so one deleted since it was set reads as NULL_TAG.
    return TAG_ask_pointer_of_tag(g.root) ? g.root : NULL_TAG;
}
