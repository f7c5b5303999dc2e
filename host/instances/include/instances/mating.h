// Mating conditions, their constraints, reference sets and assembly constraints
// of a part, as the interpart services read them.
//
// A mating condition positions an instance (its mated instance) of a part by its
// constraints; each constraint refers to two objects through a from- and a
// to-instance path. A reference set is a named set of a part's objects (entity
// type 64); a smart reference set takes its members from a defining entity (in
// another part when the set is linked). All are objects of the part, saved with
// it; references into parts that are not loaded load as stubs.
//
// Assembly constraints (compositions of constraints across the assembly) are not
// kept by this host: the queries of them answer "none".
#pragma once

#include <string>
#include <vector>

#include "bedrock/om.h"

namespace Orvo {
namespace Docu {
struct ClassAccess;
}

class OCC_mating_condition : public OM::TaggedObject {
public:
    static int& ThisClassId;
    static OM::AttributeId mated_instanceAttId, suppressedAttId, constraintsAttId;
    tag_t m_matedInstance;
    bool m_suppressed;
    OM::VarArray m_constraints;

protected:
    friend struct Docu::ClassAccess;
    OCC_mating_condition(int classId, void* omData) : OM::TaggedObject(classId, omData) {}
    ~OCC_mating_condition() override = default;
};

class OCC_mating_constraint : public OM::TaggedObject {
public:
    static int& ThisClassId;
    static OM::AttributeId suppressedAttId, from_pathAttId, to_pathAttId, objectsAttId;
    bool m_suppressed;
    OM::VarArray m_fromPath;
    OM::VarArray m_toPath;
    tag_t m_objects[2];

protected:
    friend struct Docu::ClassAccess;
    OCC_mating_constraint(int classId, void* omData) : OM::TaggedObject(classId, omData) {}
    ~OCC_mating_constraint() override = default;
};

class OCC_reference_set : public OM::TaggedObject {
public:
    static int& ThisClassId;
    static OM::AttributeId nameAttId, membersAttId, smartAttId, definingAttId;
    char* m_name;
    OM::VarArray m_members;
    bool m_smart;
    tag_t m_defining;

protected:
    friend struct Docu::ClassAccess;
    OCC_reference_set(int classId, void* omData) : OM::TaggedObject(classId, omData) {}
    ~OCC_reference_set() override = default;
};

}  // namespace Orvo

extern int OCC_mating_conditionClassId;
extern int OCC_mating_constraintClassId;
extern int OCC_reference_setClassId;

// Entity type of reference sets.
inline constexpr int OCC_REFERENCE_SET_TYPE = 64;

// ---- Mating conditions --------------------------------------------------------------------

// A new mating condition of the part positioning the instance.
tag_t OCC_create_mating_condition(tag_t part, tag_t matedInstance);
// Appends a new constraint to the condition: the two objects it refers to and the
// instance paths from the condition's part to each.
tag_t OCC_add_mating_constraint(tag_t condition, const std::vector<tag_t>& fromPath, const std::vector<tag_t>& toPath,
                                tag_t fromObject, tag_t toObject);
void OCC_set_mating_suppressed(tag_t conditionOrConstraint, bool suppressed);
bool OCC_is_mating_condition(tag_t tag);
// The condition's mated instance (0 for anything else).
tag_t OCC_ask_mated_instance(tag_t condition);
// The mating conditions of a part, in the order they were made.
std::vector<tag_t> OCC_ask_mcs_of_part(tag_t part);
std::vector<tag_t> OCC_ask_mc_constraints(tag_t condition);
bool OCC_is_mating_suppressed(tag_t conditionOrConstraint);
std::vector<tag_t> OCC_ask_from_instance_path(tag_t constraint);
std::vector<tag_t> OCC_ask_to_instance_path(tag_t constraint);
void OCC_ask_constraint_referenced_objects(tag_t constraint, tag_t objects[2]);
// What an interpart update must load for the part's mating conditions: the
// constraints that are not suppressed (of conditions that are not suppressed) and
// the objects they refer to that are unloaded stubs.
void OCC_ask_mating_constraint_data_for_interpart_update(tag_t part, std::vector<tag_t>* constraints,
                                                         std::vector<tag_t>* objects);

// ---- Assembly constraints (none in this host) -----------------------------------------------

std::vector<OM_rog_t> OCC_REG_ask_referenced_rogs_of_constraints(tag_t part);
void OCC_REG_ask_constraint_data_for_interpart_update(tag_t part, std::vector<tag_t>* constraints,
                                                      std::vector<tag_t>* objects);
// Whether the point is the help point of a reference of an assembly constraint:
// never, as there are none.
bool OCC_REG_QVPOS_is_help_point_of_constraint_ref(tag_t point);

// ---- Interpart link contexts -----------------------------------------------------------------

// The interpart link contexts of a part (its occurrence part's set), without making
// a set; none when the part has no occurrence part or no set.
std::vector<tag_t> OCC_ask_link_contexts_of_part(tag_t part);

// ---- Reference sets -------------------------------------------------------------------------

// A new reference set of the part; smart when `defining` is given (its defining entity).
tag_t OCC_create_ref_set(tag_t part, const char* name, tag_t defining = NULL_TAG);
void OCC_add_to_ref_set(tag_t referenceSet, tag_t member);
// Makes a reference set smart or plain without touching its defining entity.
void OCC_set_ref_set_smart(tag_t referenceSet, bool smart, tag_t defining);
// The part's reference set of that name, 0 when none.
tag_t OCC_find_ref_set_by_name(tag_t part, const char* name);
std::vector<tag_t> OCC_ask_ref_sets_of_part(tag_t part);
// The reference sets that hold the object, in the order they were made.
int ES_ask_ref_sets(tag_t object, int* count, tag_t** referenceSets);
bool OCC_is_ref_set(tag_t tag);
std::vector<tag_t> OCC_ask_ref_set_members(tag_t referenceSet);
bool OCC_ref_set_is_smart(tag_t referenceSet);
// The defining entity of a smart reference set (0 when it has none).
tag_t OCC_ref_set_ask_defining_entity(tag_t referenceSet);
