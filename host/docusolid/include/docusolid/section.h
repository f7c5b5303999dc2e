// Sections: the curves a modelling feature works along, given as rules (a rule
// of type 28 takes its seed curves as they are), with the point and direction
// where the section starts. A section is an object of its part; its rules refer
// to their seeds, so that deleting a seed is seen by the section.
#pragma once

#include "bedrock/om.h"

namespace Orvo {
namespace Docu {
struct ClassAccess;
}

class SC_section : public OM::TaggedObject {
public:
    static int& ThisClassId;
    // One entry per rule: its type, its seed (a reference) and its help point
    // (three doubles per rule, where the rule was picked).
    static OM::AttributeId rule_typesAttId;
    static OM::AttributeId rule_seedsAttId;
    static OM::AttributeId help_pointsAttId;
    // The section's distance, chaining and angle (degrees) tolerances.
    static OM::AttributeId tolerancesAttId;
    // Where the section starts: a curve, a point and a direction.
    static OM::AttributeId start_curveAttId;
    static OM::AttributeId startAttId;
    // The switches of the section (SC_SECTION_* bits), whether an object that
    // is no modelling feature owns it, and the modelling parents it found last
    // (section_loops.h).
    static OM::AttributeId switchesAttId;
    static OM::AttributeId non_modeling_ownerAttId;
    static OM::AttributeId modeling_parentsAttId;

    OM::VarArray m_ruleTypes;
    OM::VarArray m_ruleSeeds;
    OM::VarArray m_helpPoints;
    double m_tolerances[3];
    tag_t m_startCurve;
    double m_start[6];
    int m_switches;
    bool m_nonModelingOwner;
    OM::VarArray m_modelingParents;

protected:
    friend struct Docu::ClassAccess;
    SC_section(int classId, void* omData) : OM::TaggedObject(classId, omData) {}
    ~SC_section() override = default;
};

}  // namespace Orvo

extern int SC_sectionClassId;

// A rule of type 28: the seed curves themselves.
inline constexpr int SC_RULE_CURVES = 28;

// What a new section is made of: one rule and the tolerances.
struct SC_section_data_s {
    int rule_type;
    tag_t seed;
    bool infer;  // kept with the rule; false: the seeds alone
    double distance_tolerance;
    double chaining_tolerance;
    double angle_tolerance;  // degrees
};

// Fills section data of one rule with one seed.
void SC_init_section_data(int rule_type, tag_t seed, bool infer, double distance_tolerance, double chaining_tolerance,
                          double angle_tolerance, SC_section_data_s* data);

// A new section in the part of `owner` from `count` data records (one rule
// each), starting on the start curve at the start point in the start
// direction (reversed when asked). 0 with the section's tag, else a code
// (DOCU_ERR_BAD_ARGUMENT: no data, no seed, a start that is not finite) and 0.
int SC_create_section(tag_t owner, int count, const SC_section_data_s* data, tag_t start_curve,
                      const double start_point[3], const double start_direction[3], bool reverse, tag_t* section);

// Rules of a section.
int SC_section_ask_rule_count(const Orvo::SC_section* section);
int SC_section_ask_rule_type(const Orvo::SC_section* section, int rule);
// The curve a rule is seeded with (0 for a rule out of range or without a seed).
tag_t SC_section_ask_rule_curve(const Orvo::SC_section* section, int rule);
// Removes the rules of that type seeded with the curve (none: nothing changes).
void SC_section_remove_rule(Orvo::SC_section* section, int rule_type, tag_t seed);
// Adds a rule of that type seeded with the curve, picked at the help point.
void SC_section_add_rule(Orvo::SC_section* section, int rule_type, tag_t seed, const double help_point[3]);

// Whether a feature record is an instance feature (a copy a pattern made).
bool DM_is_a_instance_frec(tag_t record);
