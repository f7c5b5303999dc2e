// The automation classes of sections ("SectionCollection", "ScRuleFactory",
// "Section", "SelectionIntentRule"), registered when the library loads.
#include "docusolid/section_interfaces.h"

#include "bedrock/memory.h"
#include "bedrock/om_cast.h"
#include "docu/errors.h"
#include "docu/rm.h"
#include "docusolid/section.h"
#include "docusolid/section_loops.h"

using namespace Orvo::SCRIPTOR;

namespace {

// Entity types a curve rule takes: lines, arcs, conics and B-curves; an edge
// rule takes kernel entities of type 70, subtype 3.
constexpr int kCurveTypes[] = {3, 5, 6, 9};
constexpr int kKernelType = 70;
constexpr int kEdgeSubtype = 3;

Orvo::SC_section* SectionOf(tag_t tag) { return Orvo::OM::TagIfOfClass<Orvo::SC_section>(tag); }

// The type is asked only once the tag is known to be an entity.
bool IsCurve(tag_t object) {
    if (!RM_is_entity(object)) return false;
    const int type = RM_ask_entity_type(object);
    for (int t : kCurveTypes)
        if (t == type) return true;
    return false;
}

bool IsEdge(tag_t object) {
    if (!RM_is_entity(object)) return false;
    int type = 0, subtype = 0;
    RM_ask_entity_type_and_subtype(object, &type, &subtype);
    return type == kKernelType && subtype == kEdgeSubtype;
}

// Accepts exactly one object. The object test comes last because it reads objects[0], which needs
// the count and null tests before it; on refusal *rule is left untouched.
int MakeRule(int count, const tag_t* objects, SC_rule_record_s* rule, int ruleType, bool (*accepts)(tag_t)) {
    if (!rule || count != 1 || !objects || !accepts(objects[0])) return DOCU_ERR_BAD_ARGUMENT;
    *rule = SC_rule_record_s{ruleType, 1, objects[0]};
    return 0;
}

class SectionCollection final : public SectionCollection_Interface {
public:
    unsigned int GetInterfaceConstant() override { return kSectionCollectionInterfaceConstant; }
    // The interface takes chaining before distance, while SC_create_empty_section takes distance
    // first, so the two are swapped here on purpose.
    int CreateSection(tag_t part, double chaining, double distance, double angle, tag_t* section) override {
        return SC_create_empty_section(part, distance, chaining, angle, section);
    }
};

// Each method only chooses the rule type and the object test that MakeRule applies; the first tag
// is not used.
class ScRuleFactory final : public ScRuleFactory_Interface {
public:
    unsigned int GetInterfaceConstant() override { return kScRuleFactoryInterfaceConstant; }
    int CreateRuleBaseCurveDumb(tag_t, int count, const tag_t* objects, SC_rule_record_s* rule) override {
        return MakeRule(count, objects, rule, SC_RULE_CURVES, IsCurve);
    }
    int CreateRuleEdgeDumb(tag_t, int count, const tag_t* objects, SC_rule_record_s* rule) override {
        return MakeRule(count, objects, rule, SC_RULE_EDGES, IsEdge);
    }
};

class Section final : public Section_Interface {
public:
    unsigned int GetInterfaceConstant() override { return kSectionInterfaceConstant; }
    int SetFollowSeeds(tag_t section, bool on) override { return Switch(section, SC_SECTION_FOLLOW_SEEDS, on); }
    int SetSeedsElsewhere(tag_t section, bool on) override { return Switch(section, SC_SECTION_SEEDS_ELSEWHERE, on); }
    // Appends the rules to the section, all with the same help point, which may be null. The
    // unnamed arguments are ignored.
    int AddToSection(tag_t section, int count, const SC_rule_record_s* rules, const tag_t*, const tag_t*, int,
                     const double help_point[3], int) override {
        Orvo::SC_section* s = SectionOf(section);
        if (!s || count < 1 || !rules) return DOCU_ERR_BAD_ARGUMENT;
        // All records are checked before the first is added, so a bad one among several leaves the
        // section unchanged. A rule type of 0 is refused because SC_section_ask_rule_type returns
        // 0 for a rule that does not exist.
        for (int i = 0; i < count; ++i)
            if (rules[i].rule_type == 0 || rules[i].count != 1 || !TAG_ask_pointer_of_tag(rules[i].seed))
                return DOCU_ERR_BAD_ARGUMENT;
        for (int i = 0; i < count; ++i) SC_section_add_rule(s, rules[i].rule_type, rules[i].seed, help_point);
        return 0;
    }

private:
    // Turns the tag into a section and sets or clears one switch bit; a tag that gives no section
    // is answered with DOCU_ERR_BAD_ARGUMENT.
    static int Switch(tag_t section, int bit, bool on) {
        Orvo::SC_section* s = SectionOf(section);
        if (!s) return DOCU_ERR_BAD_ARGUMENT;
        SC_section_set_switches(s, bit, on);
        return 0;
    }
};

class SelectionIntentRule final : public SelectionIntentRule_Interface {
public:
    unsigned int GetInterfaceConstant() override { return kSelectionIntentRuleInterfaceConstant; }
    // The record itself is freed, so it must be a block from the SM allocator, not a local
    // variable or an element of an array.
    void Dispose(SC_rule_record_s* rule) override { SM_free(rule); }
};

// The host's sections run unjournalled: both registrations name one object.
SectionCollection g_sectionCollection;
// The objects hold no state of their own; each call works on the section or record passed to it.
ScRuleFactory g_ruleFactory;
Section g_section;
SelectionIntentRule g_selectionIntentRule;

// Static objects of one unit are constructed in the order they are defined, so the class objects
// above exist before these registrations take their addresses. Keep the registrations below them.
ClassInitializer g_sectionCollectionClass("SectionCollection", &g_sectionCollection, &g_sectionCollection);
ClassInitializer g_ruleFactoryClass("ScRuleFactory", &g_ruleFactory, &g_ruleFactory);
ClassInitializer g_sectionClass("Section", &g_section, &g_section);
ClassInitializer g_selectionIntentRuleClass("SelectionIntentRule", &g_selectionIntentRule, &g_selectionIntentRule);

}  // namespace
