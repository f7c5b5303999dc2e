// Mating conditions and constraints, reference sets (schema Orvo::OCC_MATING).
#include "instances/mating.h"

#include <algorithm>
#include <cstring>

#include "bedrock/memory.h"
#include "bedrock/om_cast.h"
#include "docu/om_table.h"
#include "docu/part.h"
#include "instances/link_context.h"
#include "instances/occ.h"

using Orvo::OCC_mating_condition;
using Orvo::OCC_mating_constraint;
using Orvo::OCC_reference_set;
using Orvo::Docu::AttributeEntry;
using Orvo::Docu::ClassAccess;
namespace OM = Orvo::OM;

// Stores mating conditions, their constraints and reference sets as tagged objects in the root
// object group of a part, and answers questions about them. Nothing keeps a separate index: the
// conditions and sets of a part are found by walking its group and picking out objects of the
// wanted class. Constraints are reached through the list their condition holds, so creating one
// needs a live condition first. Most functions take plain tags and resolve them through Live,
// giving an empty or null answer when that fails.
int OCC_mating_conditionClassId = 0;
int OCC_mating_constraintClassId = 0;
int OCC_reference_setClassId = 0;

namespace Orvo {
// Aliases of the global ids above, whose addresses go to the attribute rows and registrants; both
// names see the same value.
int& OCC_mating_condition::ThisClassId = OCC_mating_conditionClassId;
OM::AttributeId OCC_mating_condition::mated_instanceAttId, OCC_mating_condition::suppressedAttId,
    OCC_mating_condition::constraintsAttId;
int& OCC_mating_constraint::ThisClassId = OCC_mating_constraintClassId;
OM::AttributeId OCC_mating_constraint::suppressedAttId, OCC_mating_constraint::from_pathAttId,
    OCC_mating_constraint::to_pathAttId, OCC_mating_constraint::objectsAttId;
int& OCC_reference_set::ThisClassId = OCC_reference_setClassId;
OM::AttributeId OCC_reference_set::nameAttId, OCC_reference_set::membersAttId, OCC_reference_set::smartAttId,
    OCC_reference_set::definingAttId;
}  // namespace Orvo

namespace {

// For lists of references to other objects whose length is set at run time, such as paths,
// constraints and members.
constexpr std::uint32_t kTagArray = OM::kAttVariableArray | OM::kAttReference;

OM::ClassAttributeStruct g_conditionAtts[] = {
    AttributeEntry(&OCC_mating_conditionClassId, &OCC_mating_condition::mated_instanceAttId, "mated_instance", 101,
                   OM_FIELD_OFFSET(OCC_mating_condition, m_matedInstance), OM::kTypeTag, OM::kAttReference),
    AttributeEntry(&OCC_mating_conditionClassId, &OCC_mating_condition::suppressedAttId, "suppressed", 102,
                   OM_FIELD_OFFSET(OCC_mating_condition, m_suppressed), OM::kTypeLogical),
    AttributeEntry(&OCC_mating_conditionClassId, &OCC_mating_condition::constraintsAttId, "constraints", 103,
                   OM_FIELD_OFFSET(OCC_mating_condition, m_constraints), OM::kTypeTag, kTagArray, OM::kVariableLength),
};
// The two paths vary in length, but objects is a fixed pair: slot 0 belongs to the from side and
// slot 1 to the to side.
OM::ClassAttributeStruct g_constraintAtts[] = {
    AttributeEntry(&OCC_mating_constraintClassId, &OCC_mating_constraint::suppressedAttId, "suppressed", 101,
                   OM_FIELD_OFFSET(OCC_mating_constraint, m_suppressed), OM::kTypeLogical),
    AttributeEntry(&OCC_mating_constraintClassId, &OCC_mating_constraint::from_pathAttId, "from_path", 102,
                   OM_FIELD_OFFSET(OCC_mating_constraint, m_fromPath), OM::kTypeTag, kTagArray, OM::kVariableLength),
    AttributeEntry(&OCC_mating_constraintClassId, &OCC_mating_constraint::to_pathAttId, "to_path", 103,
                   OM_FIELD_OFFSET(OCC_mating_constraint, m_toPath), OM::kTypeTag, kTagArray, OM::kVariableLength),
    AttributeEntry(&OCC_mating_constraintClassId, &OCC_mating_constraint::objectsAttId, "objects", 104,
                   OM_FIELD_OFFSET(OCC_mating_constraint, m_objects), OM::kTypeTag, OM::kAttReference, 2),
};
// The smart flag and the defining entity are separate attributes, so a set can hold a defining tag
// while it is not smart; the query for the defining entity looks at both.
OM::ClassAttributeStruct g_refSetAtts[] = {
    AttributeEntry(&OCC_reference_setClassId, &OCC_reference_set::nameAttId, "name", 101,
                   OM_FIELD_OFFSET(OCC_reference_set, m_name), OM::kTypeString),
    AttributeEntry(&OCC_reference_setClassId, &OCC_reference_set::membersAttId, "members", 102,
                   OM_FIELD_OFFSET(OCC_reference_set, m_members), OM::kTypeTag, kTagArray, OM::kVariableLength),
    AttributeEntry(&OCC_reference_setClassId, &OCC_reference_set::smartAttId, "smart", 103,
                   OM_FIELD_OFFSET(OCC_reference_set, m_smart), OM::kTypeLogical),
    AttributeEntry(&OCC_reference_setClassId, &OCC_reference_set::definingAttId, "defining", 104,
                   OM_FIELD_OFFSET(OCC_reference_set, m_defining), OM::kTypeTag, OM::kAttReference),
};

constexpr const char* kSchema = "Orvo::OCC_MATING";
const char* const kSchemaNames[] = {"Orvo::OCC_MATING"};

// The 3 is the number of rows in g_conditionAtts and has to change with them; the two registrants
// below pass 4 for theirs.
OM::ClassRegistrant g_condition("Orvo::OCC_mating_condition", 0, nullptr, &OCC_mating_conditionClassId, 1, 0, 3,
                                g_conditionAtts, "Orvo::OM::TaggedObject", kSchema, 1, kSchemaNames, 1,
                                ClassAccess::Create<OCC_mating_condition>, ClassAccess::Size<OCC_mating_condition>,
                                nullptr, nullptr);
OM::ClassRegistrant g_constraint("Orvo::OCC_mating_constraint", 0, nullptr, &OCC_mating_constraintClassId, 2, 0, 4,
                                 g_constraintAtts, "Orvo::OM::TaggedObject", kSchema, 1, kSchemaNames, 1,
                                 ClassAccess::Create<OCC_mating_constraint>, ClassAccess::Size<OCC_mating_constraint>,
                                 nullptr, nullptr);
OM::ClassRegistrant g_refSet("Orvo::OCC_reference_set", 0, nullptr, &OCC_reference_setClassId, 3, 0, 4, g_refSetAtts,
                             "Orvo::OM::TaggedObject", kSchema, 1, kSchemaNames, 1,
                             ClassAccess::Create<OCC_reference_set>, ClassAccess::Size<OCC_reference_set>, nullptr,
                             nullptr);

// Turns a tag into a typed pointer, with null standing for a tag that does not lead to a live T.
// Callers have to test for null before they use the result.
template <class T>
T* Live(tag_t tag) {
    return OM::TagIfLoadedOfClass<T>(tag);
}

// Putting the object into the part's root group is what makes it findable, since OfPart only looks
// there. The part tag must lead to an object, because its group is asked for directly.
OM::Object* MakeInPart(int classId, tag_t part) {
    OM::Object* o = OM_create_object(classId);
    OM_add_to_root_object_group(OM_ask_root_object_group(TAG_ask_pointer_of_tag(part)), o);
    return o;
}

// Grows the array by one and fills the new last slot: with three elements the length becomes 4 and
// the value goes to index 3.
void Append(OM::Object* o, const OM::AttributeId& att, tag_t value) {
    const int n = OM_ask_array_length(o, att);
    OM_set_array_length(o, att, n + 1);
    OM_set_tag_elem(o, att, n, value);
}

// A null object gives an empty list, so callers can pass the result of Live without testing it
// first.
std::vector<tag_t> Tags(const OM::Object* o, const OM::AttributeId& att) {
    std::vector<tag_t> tags;
    if (!o) return tags;
    const int n = OM_ask_array_length(o, att);
    for (int i = 0; i < n; ++i) tags.push_back(OM_ask_tag_elem(o, att, i));
    return tags;
}

// The live objects of a class in the part's group, in group order.
template <class T>
std::vector<tag_t> OfPart(tag_t part) {
    std::vector<tag_t> found;
    OM::Object* p = part ? TAG_ask_pointer_of_tag(part) : nullptr;
    // A stub is treated like a missing part: the group stays 0 and the list comes back empty.
    const OM_rog_t group = p && !OM_is_stub(p) ? OM_ask_root_object_group(p) : 0;
    if (group == 0) return found;
    // Passing NULL_TAG asks for the first object of the group, and getting NULL_TAG back ends the
    // walk. Objects of other classes share the group, so each one is tested.
    for (tag_t t = OM_cycle_root_object_group(group, NULL_TAG); t != NULL_TAG; t = OM_cycle_root_object_group(group, t))
        if (Live<T>(t)) found.push_back(t);
    return found;
}

}  // namespace

// The condition is linked to the instance it positions by tag only; its constraints are added
// afterwards with OCC_add_mating_constraint.
tag_t OCC_create_mating_condition(tag_t part, tag_t matedInstance) {
    OM::Object* c = MakeInPart(OCC_mating_conditionClassId, part);
    OM_set_tag(c, OCC_mating_condition::mated_instanceAttId, matedInstance);
    return OM_ask_object_tag(c);
}

tag_t OCC_add_mating_constraint(tag_t condition, const std::vector<tag_t>& fromPath, const std::vector<tag_t>& toPath,
                                tag_t fromObject, tag_t toObject) {
    OCC_mating_condition* c = Live<OCC_mating_condition>(condition);
    // Tested before anything is created, so a bad condition tag leaves no stray constraint in the
    // group.
    if (!c) return NULL_TAG;
    OM::Object* k = OM_create_object(OCC_mating_constraintClassId);
    // The constraint goes into the group of its condition, which keeps both in the same part.
    OM_add_to_root_object_group(OM_ask_root_object_group(c), k);
    for (tag_t t : fromPath) Append(k, OCC_mating_constraint::from_pathAttId, t);
    for (tag_t t : toPath) Append(k, OCC_mating_constraint::to_pathAttId, t);
    OM_set_tag_elem(k, OCC_mating_constraint::objectsAttId, 0, fromObject);
    OM_set_tag_elem(k, OCC_mating_constraint::objectsAttId, 1, toObject);
    const tag_t tag = OM_ask_object_tag(k);
    // This entry is what makes the constraint reachable, because OCC_ask_mc_constraints reads the
    // condition's list and does not search the group.
    Append(c, OCC_mating_condition::constraintsAttId, tag);
    return tag;
}

// Accepts either kind of tag and tries the condition first; a tag that is neither is ignored
// without an error. Suppressing a condition leaves the flags of its constraints as they are.
void OCC_set_mating_suppressed(tag_t conditionOrConstraint, bool suppressed) {
    if (auto* c = Live<OCC_mating_condition>(conditionOrConstraint))
        OM_set_logical(c, OCC_mating_condition::suppressedAttId, suppressed);
    else if (auto* k = Live<OCC_mating_constraint>(conditionOrConstraint))
        OM_set_logical(k, OCC_mating_constraint::suppressedAttId, suppressed);
}

bool OCC_is_mating_condition(tag_t tag) { return Live<OCC_mating_condition>(tag) != nullptr; }

tag_t OCC_ask_mated_instance(tag_t condition) {
    const auto* c = Live<OCC_mating_condition>(condition);
    return c ? c->m_matedInstance : NULL_TAG;
}

std::vector<tag_t> OCC_ask_mcs_of_part(tag_t part) { return OfPart<OCC_mating_condition>(part); }

// The list comes in the order the constraints were added, since each one is appended at the end.
std::vector<tag_t> OCC_ask_mc_constraints(tag_t condition) {
    return Tags(Live<OCC_mating_condition>(condition), OCC_mating_condition::constraintsAttId);
}

// Reports only the object's own flag. A constraint under a suppressed condition can still answer
// false, so whoever needs the effective state must ask about both, as the interpart update query
// does.
bool OCC_is_mating_suppressed(tag_t conditionOrConstraint) {
    if (const auto* c = Live<OCC_mating_condition>(conditionOrConstraint)) return c->m_suppressed;
    if (const auto* k = Live<OCC_mating_constraint>(conditionOrConstraint)) return k->m_suppressed;
    return false;
}

std::vector<tag_t> OCC_ask_from_instance_path(tag_t constraint) {
    return Tags(Live<OCC_mating_constraint>(constraint), OCC_mating_constraint::from_pathAttId);
}
std::vector<tag_t> OCC_ask_to_instance_path(tag_t constraint) {
    return Tags(Live<OCC_mating_constraint>(constraint), OCC_mating_constraint::to_pathAttId);
}

// Both slots are written in every case, so the caller's array needs no initial values.
void OCC_ask_constraint_referenced_objects(tag_t constraint, tag_t objects[2]) {
    const auto* k = Live<OCC_mating_constraint>(constraint);
    objects[0] = k ? k->m_objects[0] : NULL_TAG;
    objects[1] = k ? k->m_objects[1] : NULL_TAG;
}

// Collects the active constraints of a part and the referenced objects that are still stubs.
// Results are appended to what the lists already hold, and either list may be null when it is not
// wanted.
void OCC_ask_mating_constraint_data_for_interpart_update(tag_t part, std::vector<tag_t>* constraints,
                                                         std::vector<tag_t>* objects) {
    for (tag_t condition : OCC_ask_mcs_of_part(part)) {
        // A suppressed condition takes all its constraints out, whatever their own flags say.
        if (OCC_is_mating_suppressed(condition)) continue;
        for (tag_t constraint : OCC_ask_mc_constraints(condition)) {
            if (constraint == NULL_TAG || OCC_is_mating_suppressed(constraint)) continue;
            if (constraints) constraints->push_back(constraint);
            tag_t referred[2];
            OCC_ask_constraint_referenced_objects(constraint, referred);
            for (tag_t t : referred) {
                OM::Object* o = t ? TAG_ask_pointer_of_tag(t) : nullptr;
                // Only stubs are reported. If a constraint refers to one real object and one stub,
                // the constraint goes into the first list and just the stub's tag into the second.
                // An object that several constraints refer to is listed once for each.
                if (o && OM_is_stub(o) && objects) objects->push_back(t);
            }
        }
    }
}

std::vector<OM_rog_t> OCC_REG_ask_referenced_rogs_of_constraints(tag_t /*part*/) { return {}; }

void OCC_REG_ask_constraint_data_for_interpart_update(tag_t /*part*/, std::vector<tag_t>* /*constraints*/,
                                                      std::vector<tag_t>* /*objects*/) {}

bool OCC_REG_QVPOS_is_help_point_of_constraint_ref(tag_t /*point*/) { return false; }

// A defining entity makes the set smart from the start; with NULL_TAG neither attribute is
// written. A null name is stored as an empty string. Names are not checked for duplicates.
tag_t OCC_create_ref_set(tag_t part, const char* name, tag_t defining) {
    OM::Object* r = MakeInPart(OCC_reference_setClassId, part);
    OM_set_string(r, OCC_reference_set::nameAttId, name ? name : "");
    if (defining != NULL_TAG) {
        OM_set_logical(r, OCC_reference_set::smartAttId, true);
        OM_set_tag(r, OCC_reference_set::definingAttId, defining);
    }
    return OM_ask_object_tag(r);
}

// Members are appended without a search, so adding the same tag twice stores it twice.
void OCC_add_to_ref_set(tag_t referenceSet, tag_t member) {
    if (auto* r = Live<OCC_reference_set>(referenceSet)) Append(r, OCC_reference_set::membersAttId, member);
}

// Writes both values as given. Turning smart off does not by itself clear the entity: a tag passed
// along with false is stored but not reported by OCC_ref_set_ask_defining_entity.
void OCC_set_ref_set_smart(tag_t referenceSet, bool smart, tag_t defining) {
    auto* r = Live<OCC_reference_set>(referenceSet);
    if (!r) return;
    OM_set_logical(r, OCC_reference_set::smartAttId, smart);
    OM_set_tag(r, OCC_reference_set::definingAttId, defining);
}

// The comparison is exact, including case, and the first match in group order wins when several
// sets share a name.
tag_t OCC_find_ref_set_by_name(tag_t part, const char* name) {
    if (!name) return NULL_TAG;
    for (tag_t t : OfPart<OCC_reference_set>(part)) {
        const char* own = OM_ask_string(Live<OCC_reference_set>(t), OCC_reference_set::nameAttId);
        if (own && std::strcmp(own, name) == 0) return t;
    }
    return NULL_TAG;
}

std::vector<tag_t> OCC_ask_ref_sets_of_part(tag_t part) { return OfPart<OCC_reference_set>(part); }

// Finds the sets that list the object as a member, looking only in the part the object itself
// belongs to. The array comes from SM_alloc and passes to the caller, who has to free it. It has
// room for at least one tag even when nothing is found, and the return value repeats the count.
int ES_ask_ref_sets(tag_t object, int* count, tag_t** referenceSets) {
    std::vector<tag_t> found;
    if (object != NULL_TAG)
        for (tag_t set : OCC_ask_ref_sets_of_part(PART_ask_part_of_object(object))) {
            const std::vector<tag_t> members = Tags(Live<OCC_reference_set>(set), OCC_reference_set::membersAttId);
            // Each set is added at most once, even if it lists the object several times.
            if (std::find(members.begin(), members.end(), object) != members.end()) found.push_back(set);
        }
    *count = static_cast<int>(found.size());
    *referenceSets = static_cast<tag_t*>(SM_alloc(sizeof(tag_t) * std::max<std::size_t>(found.size(), 1)));
    std::copy(found.begin(), found.end(), *referenceSets);
    return *count;
}

bool OCC_is_ref_set(tag_t tag) { return Live<OCC_reference_set>(tag) != nullptr; }

std::vector<tag_t> OCC_ask_ref_set_members(tag_t referenceSet) {
    return Tags(Live<OCC_reference_set>(referenceSet), OCC_reference_set::membersAttId);
}

bool OCC_ref_set_is_smart(tag_t referenceSet) {
    const auto* r = Live<OCC_reference_set>(referenceSet);
    return r && r->m_smart;
}

// A tag kept in a set that is not smart is withheld, so NULL_TAG means either no live set, not
// smart, or no entity stored.
tag_t OCC_ref_set_ask_defining_entity(tag_t referenceSet) {
    const auto* r = Live<OCC_reference_set>(referenceSet);
    return r && r->m_smart ? r->m_defining : NULL_TAG;
}

// Gathers the contexts by looking for sets that refer to the occurrence part. Unlike
// OCC_establish_link_context_set it creates nothing, so a part without a set gives an empty list.
std::vector<tag_t> OCC_ask_link_contexts_of_part(tag_t part) {
    std::vector<tag_t> contexts;
    // The occurrence part is asked for only when the part is loaded; otherwise the tag stays null
    // and the list is returned empty.
    const tag_t occPart = PART_is_part_loaded(part) ? PART_ask_occ_part_of_part(part) : NULL_TAG;
    OM::Object* occ = occPart ? TAG_ask_pointer_of_tag(occPart) : nullptr;
    if (!occ) return contexts;
    OM::Object** sets = nullptr;
    const int n = OM_ask_referencing_top_objects(occ, InterPartLinkContextSetClassId, &sets);
    for (int i = 0; i < n; ++i) {
        const auto* set = static_cast<const Orvo::Assy::Core::InterPartLinkContextSet*>(sets[i]);
        for (int k = 0; k < set->Size(); ++k)
            if (OM::Object* context = set->Member(k)) contexts.push_back(OM_ask_object_tag(context));
    }
    // Releases only the array of pointers that the reference query handed over; the sets
    // themselves stay in the part.
    SM_free(sets);
    return contexts;
}
