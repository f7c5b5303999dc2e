// Sections of curves as objects of their part: registration of the class, the
// section made from its data, and the operations on its rules.
#include "docusolid/section.h"


#include <iterator>

#include "bedrock/om.h"
#include "docu/errors.h"
#include "docu/om_table.h"
#include "docu/rm.h"
#include "numera/vector.h"
#include "timeline/refs.h"

using Orvo::SC_section;
using Orvo::Docu::AttributeEntry;
using Orvo::Docu::ClassAccess;
namespace OM = Orvo::OM;

// Registers the section class with the object model and creates, reads and edits sections. A
// section keeps its rules in three parallel arrays, for types, seeds and help points, so adding
// and removing a rule must resize all three together. SC_create_section checks its input, makes
// the object in the owner's part and appends its rules through SC_section_add_rule. Fields are
// read and written through the attribute ids defined here, whose addresses the static registration
// receives.
int SC_sectionClassId = 0;

namespace Orvo {
// A reference to the global id, so both names read the same variable and cannot drift apart.
int& SC_section::ThisClassId = SC_sectionClassId;
// Rule i uses element i here and in rule_seeds, and elements 3i to 3i+2 of help_points; rule 2 has
// its help point at 6, 7 and 8.
OM::AttributeId SC_section::rule_typesAttId;
OM::AttributeId SC_section::rule_seedsAttId;
OM::AttributeId SC_section::help_pointsAttId;
// Three values in fixed order: distance, chaining, angle. Readers pick them by index.
OM::AttributeId SC_section::tolerancesAttId;
OM::AttributeId SC_section::start_curveAttId;
// Six values: the start point in 0 to 2, the start direction in 3 to 5.
OM::AttributeId SC_section::startAttId;
OM::AttributeId SC_section::switchesAttId;
OM::AttributeId SC_section::non_modeling_ownerAttId;
OM::AttributeId SC_section::modeling_parentsAttId;
}  // namespace Orvo

namespace {

constexpr const char* kSchema = "Orvo::DOCUSOLID";
const char* const kSchemaNames[] = {"DOCUSOLID", "Orvo::DOCUSOLID"};
constexpr unsigned kSchemaVersion = 1;

// The fixed lengths 3 and 6 must match the counts that the setters and getters pass for tolerances
// and start.
OM::ClassAttributeStruct g_sectionAtts[] = {
    AttributeEntry(&SC_sectionClassId, &SC_section::rule_typesAttId, "rule_types", 101,
                   OM_FIELD_OFFSET(SC_section, m_ruleTypes), OM::kTypeInt, OM::kAttVariableArray, OM::kVariableLength),
    AttributeEntry(&SC_sectionClassId, &SC_section::rule_seedsAttId, "rule_seeds", 102,
                   OM_FIELD_OFFSET(SC_section, m_ruleSeeds), OM::kTypeTag, OM::kAttVariableArray | OM::kAttReference,
                   OM::kVariableLength),
    AttributeEntry(&SC_sectionClassId, &SC_section::help_pointsAttId, "help_points", 103,
                   OM_FIELD_OFFSET(SC_section, m_helpPoints), OM::kTypeDouble, OM::kAttVariableArray,
                   OM::kVariableLength),
    AttributeEntry(&SC_sectionClassId, &SC_section::tolerancesAttId, "tolerances", 104,
                   OM_FIELD_OFFSET(SC_section, m_tolerances), OM::kTypeDouble, 0, 3),
    AttributeEntry(&SC_sectionClassId, &SC_section::start_curveAttId, "start_curve", 105,
                   OM_FIELD_OFFSET(SC_section, m_startCurve), OM::kTypeTag, OM::kAttReference),
    AttributeEntry(&SC_sectionClassId, &SC_section::startAttId, "start", 106, OM_FIELD_OFFSET(SC_section, m_start),
                   OM::kTypeDouble, 0, 6),
    AttributeEntry(&SC_sectionClassId, &SC_section::switchesAttId, "switches", 107,
                   OM_FIELD_OFFSET(SC_section, m_switches), OM::kTypeInt),
    AttributeEntry(&SC_sectionClassId, &SC_section::non_modeling_ownerAttId, "non_modeling_owner", 108,
                   OM_FIELD_OFFSET(SC_section, m_nonModelingOwner), OM::kTypeLogical),
    AttributeEntry(&SC_sectionClassId, &SC_section::modeling_parentsAttId, "modeling_parents", 109,
                   OM_FIELD_OFFSET(SC_section, m_modelingParents), OM::kTypeTag,
                   OM::kAttVariableArray | OM::kAttReference, OM::kVariableLength),
};

// Constructed during static initialisation, after the table above it in this unit. The attribute
// count follows the table through std::size, but the 2 for kSchemaNames is written by hand and
// must follow that array.
OM::ClassRegistrant g_section("Orvo::SC_section", 0, nullptr, &SC_sectionClassId, 100, 0,
                              static_cast<int>(std::size(g_sectionAtts)), g_sectionAtts, "Orvo::OM::TaggedObject",
                              kSchema, 2, kSchemaNames, kSchemaVersion, ClassAccess::Create<SC_section>,
                              ClassAccess::Size<SC_section>, nullptr, nullptr);

}  // namespace

void SC_init_section_data(int rule_type, tag_t seed, bool infer, double distance_tolerance, double chaining_tolerance,
                          double angle_tolerance, SC_section_data_s* data) {
    if (!data) return;
    *data = SC_section_data_s{rule_type, seed, infer, distance_tolerance, chaining_tolerance, angle_tolerance};
}

// Arguments, seeds and part are all checked before the object is made, so a refusal leaves no
// partial section behind and *section stays NULL_TAG.
int SC_create_section(tag_t owner, int count, const SC_section_data_s* data, tag_t start_curve,
                      const double start_point[3], const double start_direction[3], bool reverse, tag_t* section) {
    if (section) *section = NULL_TAG;
    if (!section || count < 1 || !data || !start_point || !start_direction || !Orvo::Math::AllFinite(start_point, 3) ||
        !Orvo::Math::AllFinite(start_direction, 3))
        return DOCU_ERR_BAD_ARGUMENT;
    for (int i = 0; i < count; ++i)
        if (!data[i].seed || !TAG_ask_pointer_of_tag(data[i].seed)) return DOCU_ERR_BAD_ARGUMENT;
    const tag_t part = RM_ask_rm_part_of_entity(owner);
    if (!part) return DOCU_ERR_NO_PART;
    auto* s = static_cast<SC_section*>(OM_create_object(SC_sectionClassId));
    OM_add_to_root_object_group(OM_ask_root_object_group(TAG_ask_pointer_of_tag(part)), s);
    // Only the first record supplies the tolerances; those of later records are not read.
    const double tolerances[3] = {data[0].distance_tolerance, data[0].chaining_tolerance, data[0].angle_tolerance};
    OM_set_reals(s, SC_section::tolerancesAttId, 0, 3, tolerances);
    // Each rule gets the section's start point as its help point.
    for (int i = 0; i < count; ++i) SC_section_add_rule(s, data[i].rule_type, data[i].seed, start_point);
    OM_set_tag(s, SC_section::start_curveAttId, start_curve);
    // Reversal is stored as a negated direction, not as a flag: (0, 0, 1) is kept as (0, 0, -1).
    // The length of the direction is kept as given.
    const double sign = reverse ? -1.0 : 1.0;
    const double start[6] = {
        start_point[0],           start_point[1], start_point[2], sign * start_direction[0], sign * start_direction[1],
        sign * start_direction[2]};
    OM_set_reals(s, SC_section::startAttId, 0, 6, start);
    *section = OM_ask_object_tag(s);
    return 0;
}

// Zero for a null section, which also makes the index tests of the two getters below reject every
// rule of a null section.
int SC_section_ask_rule_count(const SC_section* section) {
    return section ? OM_ask_array_length(section, SC_section::rule_typesAttId) : 0;
}

int SC_section_ask_rule_type(const SC_section* section, int rule) {
    if (rule < 0 || rule >= SC_section_ask_rule_count(section)) return 0;
    return OM_ask_int_elem(section, SC_section::rule_typesAttId, rule);
}

tag_t SC_section_ask_rule_curve(const SC_section* section, int rule) {
    if (rule < 0 || rule >= SC_section_ask_rule_count(section)) return NULL_TAG;
    return OM_ask_tag_elem(section, SC_section::rule_seedsAttId, rule);
}

void SC_section_remove_rule(SC_section* section, int rule_type, tag_t seed) {
    const int n = SC_section_ask_rule_count(section);
    int kept = 0;
    for (int i = 0; i < n; ++i) {
        const int type = OM_ask_int_elem(section, SC_section::rule_typesAttId, i);
        const tag_t s = OM_ask_tag_elem(section, SC_section::rule_seedsAttId, i);
        if (type == rule_type && s == seed) continue;
        // Rules before the first removal are already in place and need no write.
        if (kept != i) {
            double help[3];
            OM_ask_reals(section, SC_section::help_pointsAttId, 3 * i, 3, help);
            OM_set_int_elem(section, SC_section::rule_typesAttId, kept, type);
            OM_set_tag_elem(section, SC_section::rule_seedsAttId, kept, s);
            OM_set_reals(section, SC_section::help_pointsAttId, 3 * kept, 3, help);
        }
        ++kept;
    }
    // Nothing matched, so the arrays keep their lengths; a null section ends here too, with both
    // counts 0.
    if (kept == n) return;
    OM_set_array_length(section, SC_section::rule_typesAttId, kept);
    OM_set_array_length(section, SC_section::rule_seedsAttId, kept);
    OM_set_array_length(section, SC_section::help_pointsAttId, 3 * kept);
}

void SC_section_add_rule(SC_section* section, int rule_type, tag_t seed, const double help_point[3]) {
    if (!section) return;
    // Read before the arrays grow, since the count is the length of rule_types; n is then the
    // index of the new rule.
    const int n = SC_section_ask_rule_count(section);
    OM_set_array_length(section, SC_section::rule_typesAttId, n + 1);
    OM_set_array_length(section, SC_section::rule_seedsAttId, n + 1);
    OM_set_array_length(section, SC_section::help_pointsAttId, 3 * (n + 1));
    OM_set_int_elem(section, SC_section::rule_typesAttId, n, rule_type);
    OM_set_tag_elem(section, SC_section::rule_seedsAttId, n, seed);
    // A rule added without a help point gets the origin, so help_points keeps three values per
    // rule.
    const double none[3] = {0.0, 0.0, 0.0};
    OM_set_reals(section, SC_section::help_pointsAttId, 3 * n, 3, help_point ? help_point : none);
}

bool DM_is_a_instance_frec(tag_t record) { return FREC_is_an_instance(record); }
