// The object manager's hooks on methodic objects and the protocol that calls
// them when objects are deleted: whether a deletion carries on to referents,
// whether referrers allow it, and what becomes of the references of those that
// stay. Also the list of references made to an object.
#include <algorithm>
#include <functional>
#include <unordered_set>

#include "bedrock/error.h"
#include "bedrock/om_refcache.h"
#include "bedrock/om_unload.h"
#include "om_internal.h"

using namespace Orvo::OM;

// ---- Base behaviour of the hooks ------------------------------------------------------

void MethodicObject::traverse_on_delete(MethodicObject*, const AttributeId&, MethodicObject*, bool*) {}
// Leaves `allow` as the caller set it. CheckDeletionAllowed starts it at true, so a class without
// an override does not refuse.
void MethodicObject::allow_delete(MethodicObject*, const AttributeId&, MethodicObject*, bool*) {}
void MethodicObject::prepare_for_xfer(TRAV_data_s*, OM_xfer_data_s*) {}
void MethodicObject::fixup_xfered_object(MethodicObject*, OM_xfer_data_s*) {}
void MethodicObject::is_xferable(int*) {}
void MethodicObject::OnReferenceResolved(MethodicObject*, const AttributeId&, const ReferenceChangeData&,
                                         ReferenceResolvedResult*) {}
void MethodicObject::notify_on_update(MethodicObject*, const AttributeId&, MethodicObject*, ChangedFlags, bool*) {}
void MethodicObject::ask_more_dependents(ChangedFlags, MoreDependentsFn, void*) {}
// Leaves the action at the keep that TellReferrersOfDeletion starts with, so the reference stays
// as it is.
void MethodicObject::on_reference_deleted(MethodicObject*, const AttributeId&, MethodicObject*,
                                          OM_deleted_ref_action_t*) {}
bool MethodicObject::on_logged_to_delete() { return true; }
void MethodicObject::get_navigator_substructure(Object*) {}
MethodicObject* MethodicObject::GetObjectOfSid(const UString&) { return nullptr; }

void TaggedObject::init_object(Object* context) {
    if (!context) return;
    if (OA::Flags(context) & kOmFlagDeleted) ThrowDeletedObject(context);
    // The group is that of the context's top object, so a sub-object serves as context too. A
    // context in no group leaves the new object ungrouped.
    std::uint32_t group = OA::Group(OM_ask_top_object(context));
    if (group) OM_add_to_root_object_group(group, this);
}

namespace Orvo::OM {

namespace {

AttributeId IdOf(const AttrDesc& d) { return AttributeId{static_cast<std::uint32_t>(d.classId), d.slot, d.offset}; }

// The methodic top object that answers for a referring object, or null.
MethodicObject* Answerer(Object* referrer, TopObjects& tops) {
    Object* top = tops.Of(referrer);
    // The cast below is only valid for this class and its subclasses. Callers take null to mean
    // that no hook is to be asked.
    if (!top || !IsSubClass(top->GetClassId(), MethodicObjectClassId)) return nullptr;
    return static_cast<MethodicObject*>(top);
}

MethodicObject* AsMethodic(Object* o) {
    // The class id test is what makes the static_cast valid; null passes through as null.
    return o && IsSubClass(o->GetClassId(), MethodicObjectClassId) ? static_cast<MethodicObject*>(o) : nullptr;
}

// The referrers of `doomed` that stay: (referring object, attribute slot) once
// each, skipping objects deleted with it and those of a group being deleted whole.
template <class IsDoomed>
std::vector<RefEntry> StayingReferrers(Object* doomed, IsDoomed&& isDoomed, TopObjects& tops) {
    std::vector<RefEntry> out;
    Registry& r = R();
    const RefList* list = r.referrers.Find(OA::Tag(doomed));
    if (!list) return out;
    constexpr std::size_t kSearchLimit = 16;
    // Up to 16 references are compared with the results so far, at most 0 + 1 + ... + 15 = 120
    // comparisons, which spares filling a hash set. Longer lists use the set, so the cost stays in
    // step with their length.
    const bool searched = list->size() <= kSearchLimit;
    RefKeySet seen(searched ? 0 : list->size());
    for (const RefEntry& e : *list) {
        if (isDoomed(e.from) || (OA::Flags(e.from) & kOmFlagDeleted)) continue;
        // The group is read from the top object because a sub-object records none of its own.
        if (r.deletingGroup && OA::Group(tops.Of(e.from)) == r.deletingGroup) continue;
        // The index holds an entry per array element, so an attribute naming the doomed object
        // three times appears three times and is reported once. Insert answers false for a pair it
        // already has, hence the negation.
        bool repeat = searched ? std::any_of(out.begin(), out.end(),
                                             [&](const RefEntry& o) { return o.from == e.from && o.slot == e.slot; })
                               : !seen.Insert(e.from, e.slot);
        if (!repeat) out.push_back(e);
    }
    return out;
}

// Writes `value` over every element of the referrer's attribute that holds `from`.
void RewriteReference(Object* referrer, std::uint32_t slot, tag_t from, tag_t value) {
    // Must come before any tag changes, so that the undo record holds the old values.
    OM__log(referrer);
    ForEachCell(referrer, [&](const AttrDesc& d, unsigned char* cell) {
        if (d.slot != slot) return;
        auto [data, n] = Elements(d, cell);
        auto* tags = reinterpret_cast<tag_t*>(data);
        for (std::uint32_t i = 0; i < n; ++i) {
            if (tags[i] != from) continue;
            // The index is kept in step element by element: turning 5 into 9 in {5, 7, 5} gives
            // {9, 7, 9} and moves two entries. Both calls can alter or move reference lists, so
            // callers must not be walking a list of the index while they call this.
            RemoveReference(from, referrer, slot);
            AddReference(value, referrer, slot);
            tags[i] = value;
        }
    });
}

}  // namespace

bool TraverseOnDelete(Object* referrer, const AttrDesc& d, Object* referent, TopObjects& tops) {
    // No reference carries a deletion on by itself: a point's deletion must not take
    // the curve it lies on. Only a hook that owns the decision says yes.
    bool traverse = false;
    MethodicObject* answerer = Answerer(referrer, tops);
    MethodicObject* from = AsMethodic(referrer);
    MethodicObject* to = AsMethodic(referent);
    // The hook is put to the top object but told of the direct referrer. Unless top, referrer and
    // referent are all methodic, the answer stays false.
    if (answerer && from && to) answerer->traverse_on_delete(from, IdOf(d), to, &traverse);
    return traverse;
}

void CheckDeletionAllowed(const std::vector<Object*>& doomed, const std::unordered_set<Object*>& doomedSet) {
    // With a single doomed object the set is not consulted, so it may be left empty.
    auto isDoomed = [&](Object* o) { return doomed.size() == 1 ? o == doomed[0] : doomedSet.count(o) != 0; };
    Registry& r = R();
    TopObjects tops;
    for (Object* o : doomed) {
        MethodicObject* referent = AsMethodic(o);
        if (!referent) continue;
        // StayingReferrers returns a copy, so a hook that adds or removes references does not
        // disturb this loop.
        for (const RefEntry& e : StayingReferrers(o, isDoomed, tops)) {
            MethodicObject* answerer = Answerer(e.from, tops);
            MethodicObject* from = AsMethodic(e.from);
            if (!answerer || !from) continue;
            bool allow = true;
            const AttrDesc& d = r.attrs[e.slot];
            answerer->allow_delete(from, IdOf(d), referent, &allow);
            // Raise does not return: the first refusal ends the whole check and later referrers
            // are not asked.
            if (!allow) {
                Raise(kDeleteRefusedError, "%s cannot be deleted: %s refers to it through %s and refuses",
                      OM_ask_debug_object_name(o), OM_ask_debug_object_name(e.from), d.name.c_str());
            }
        }
    }
}

std::vector<Object*> TellReferrersOfDeletion(const std::vector<Object*>& doomed,
                                             const std::unordered_set<Object*>& doomedSet) {
    auto isDoomed = [&](Object* o) { return doomed.size() == 1 ? o == doomed[0] : doomedSet.count(o) != 0; };
    std::vector<Object*> alsoDelete;
    std::unordered_set<Object*> asked;  // alsoDelete's members, so that many referrers cost constant time each
    Registry& r = R();
    TopObjects tops;
    for (Object* o : doomed) {
        MethodicObject* deleted = AsMethodic(o);
        // A hook called for an earlier object may have changed things, so an object its tag no
        // longer names is passed over; the tag would otherwise find references that are not to
        // this object.
        if (!deleted || r.tags[OA::Tag(o)] != o) continue;
        tag_t tag = OA::Tag(o);
        for (const RefEntry& e : StayingReferrers(o, isDoomed, tops)) {
            // The list was filtered when it was built, but a hook called since then may have
            // deleted this referrer.
            if (OA::Flags(e.from) & kOmFlagDeleted) continue;
            MethodicObject* answerer = Answerer(e.from, tops);
            MethodicObject* from = AsMethodic(e.from);
            if (!answerer || !from) continue;
            // Set anew for each reference, so one hook's answer cannot carry over to the next.
            OM_deleted_ref_action_t action = OM_deleted_ref_keep;
            answerer->on_reference_deleted(from, IdOf(r.attrs[e.slot]), deleted, &action);
            switch (action) {
            // Neither answer needs work here: the reference is left as the hook left it.
            case OM_deleted_ref_keep:
            case OM_deleted_ref_handled: break;
            // The tombstone tag names no object but differs from the null tag, so the attribute
            // still shows that it once referred to something.
            case OM_deleted_ref_tombstone: RewriteReference(e.from, e.slot, tag, OM_ask_tombstone_tag()); break;
            case OM_deleted_ref_clear: RewriteReference(e.from, e.slot, tag, NULL_TAG); break;
            case OM_deleted_ref_delete_referrer:
                // The top object goes on the list, not the sub-object that holds the reference. If
                // it answers so for several references, it is still listed once. Nothing is
                // deleted here; the list is returned to the caller.
                if (asked.insert(answerer).second) alsoDelete.push_back(answerer);
                break;
            default:
                Raise(kBadValueError, "%s answered the unknown action %d to the deletion of %s",
                      OM_ask_debug_object_name(answerer), static_cast<int>(action), OM_ask_debug_object_name(o));
            }
        }
    }
    return alsoDelete;
}

}  // namespace Orvo::OM

// ---- References to an object ------------------------------------------------------------

int OM_ask_references(const Object* object, std::vector<OM_reference_s>& references) {
    if (!object) {
        references.clear();
        return 0;
    }
    return OM_ask_references_to_tag(OA::Tag(const_cast<Object*>(object)), references);
}

int OM_ask_references_to_tag(tag_t tag, std::vector<OM_reference_s>& references) {
    references.clear();
    Registry& r = R();
    const RefList* list = r.referrers.Find(tag);
    if (!list) return 0;
    references.reserve(list->size());
    // Repeats are kept, unlike in StayingReferrers: an array holding the tag twice yields two
    // entries with the same object and attribute.
    for (const RefEntry& e : *list) references.push_back(OM_reference_s{e.from, IdOf(r.attrs[e.slot])});
    return static_cast<int>(references.size());
}

int OM_count_references_to_tag(tag_t tag) {
    const RefList* list = R().referrers.Find(tag);
    return list ? static_cast<int>(list->size()) : 0;
}

// ---- Resolving stubs ----------------------------------------------------------------------------

void OM_resolve_stub(Object* stub, Object* object, ReferenceChangeData::Type type, std::vector<Object*>* toLog) {
    // This and the two checks after it run before any reference is rewritten, so a refused call
    // leaves the stub and its referrers as they were.
    if (!stub || !OM_is_stub(stub) || (OA::Flags(stub) & kOmFlagDeleted)) {
        Raise(kBadObjectError, "Only a live stub is resolved, not %s", stub ? OM_ask_debug_object_name(stub) : "null");
    }
    if (!object || OM_is_stub(object) || (OA::Flags(object) & kOmFlagDeleted)) {
        Raise(kBadObjectError, "A stub resolves to a live loaded object, not %s",
              object ? OM_ask_debug_object_name(object) : "null");
    }
    int standsFor = OM_ask_stub_class(stub);
    // A class of 0 skips the check; otherwise the object must be of the class the stub stands for
    // or of a subclass.
    if (standsFor && !IsSubClass(object->GetClassId(), standsFor)) {
        Raise(kBadObjectError, "%s stands for class %s and cannot resolve to %s", OM_ask_debug_object_name(stub),
              OM_ask_class_name(standsFor), OM_ask_debug_object_name(object));
    }
    Registry& r = R();
    tag_t from = OA::Tag(stub), to = OA::Tag(object);
    std::vector<RefEntry> refs;
    // Copied because RewriteReference removes entries from this list, and adding to another may
    // move every list in the index.
    if (const RefList* list = r.referrers.Find(from)) refs.assign(list->begin(), list->end());
    TopObjects tops;
    ReferenceChangeData change;
    change.type = type;
    change.object = object;
    // each (referrer, attribute) once; the referrers already to be logged once
    RefKeySet told(refs.size());
    std::unordered_set<Object*> logged;
    if (toLog) logged.insert(toLog->begin(), toLog->end());
    for (const RefEntry& e : refs) {
        // One rewrite covers every element of the attribute, so an array {stub, stub} gets one
        // rewrite and its top object one call, though it has two entries here.
        if (!told.Insert(e.from, e.slot)) continue;
        // Done before the hook is called, so the hook finds the attribute already naming the
        // loaded object.
        RewriteReference(e.from, e.slot, from, to);
        MethodicObject* answerer = Answerer(e.from, tops);
        MethodicObject* referrer = AsMethodic(e.from);
        if (!answerer || !referrer) continue;
        auto result = ReferenceResolvedResult::DoNotLog;
        answerer->OnReferenceResolved(referrer, IdOf(r.attrs[e.slot]), change, &result);
        // A request to log is dropped when the caller passed no list, and an object already on the
        // list is not added again.
        if (result == ReferenceResolvedResult::LogToUpdate && toLog && logged.insert(answerer).second) {
            toLog->push_back(answerer);
        }
    }
    // Deleted last, once the references copied above have been moved to the object, so the stub's
    // deletion does not involve those referrers.
    OM_delete_object(stub);
}

Object* OM_unload_references_to_stub(Object* object) {
    if (!object || OM_is_stub(object) || (OA::Flags(object) & kOmFlagDeleted)) {
        Raise(kBadObjectError, "Only a live loaded object is unloaded to a stub, not %s",
              object ? OM_ask_debug_object_name(object) : "null");
    }
    TopObjects tops;
    // Taken from the top object, so a sub-object counts as part of the group its top belongs to.
    const std::uint32_t group = OA::Group(tops.Of(object));
    if (!group) Raise(kGroupError, "%s belongs to no root object group", OM_ask_debug_object_name(object));
    Registry& r = R();
    const tag_t from = OA::Tag(object);
    std::vector<RefEntry> outside;
    std::vector<std::uint32_t> referringGroups;
    if (const RefList* list = r.referrers.Find(from)) {
        for (const RefEntry& e : *list) {
            if (!e.from || (OA::Flags(e.from) & kOmFlagDeleted)) continue;
            const std::uint32_t referringGroup = OA::Group(tops.Of(e.from));
            // Only references from other groups are redirected; those from the object's own group
            // or from ungrouped objects keep naming the object.
            if (referringGroup == 0 || referringGroup == group) continue;
            outside.push_back(e);
            if (std::find(referringGroups.begin(), referringGroups.end(), referringGroup) == referringGroups.end())
                referringGroups.push_back(referringGroup);
        }
    }
    // Null tells the caller that no other group refers to the object, and no stub is made. The
    // object itself is not deleted in either case.
    if (outside.empty()) return nullptr;
    Object* stub = OM_create_object(StubClassId);
    // Records what the stub stands for; OM_resolve_stub holds a later replacement to the stub's
    // class.
    OM_set_string(stub, StubClassNameAttribute(), OM_ask_class_name(object->GetClassId()));
    // `outside` has an entry for each array element, while one rewrite handles the whole
    // attribute.
    RefKeySet rewritten(outside.size());
    for (const RefEntry& e : outside)
        if (rewritten.Insert(e.from, e.slot)) RewriteReference(e.from, e.slot, from, OA::Tag(stub));
    // Each referring group lists the stub, so that deleting the group can take it along. If groups
    // 2 and 3 both refer to it, deleting 2 leaves the stub because 3 still does; deleting 3
    // afterwards removes it, provided nothing else refers to it.
    for (std::uint32_t referringGroup : referringGroups) r.groups[referringGroup].stubs.push_back(OA::Tag(stub));
    return stub;
}
