// The automation classes of sections that this library registers with the
// automation manager: "SectionCollection" (new sections), "ScRuleFactory"
// (rules of given objects), "Section" (switches and rules of a section) and
// "SelectionIntentRule" (the disposal of a rule record). Callers find them by
// class name (ClassInitializer::GetUnjournalledInterface) and convert them to
// the classes below. Every operation answers 0 or the code of its failure.
#pragma once

#include "bedrock/om.h"
#include "scriptor/interfaces.h"

// A rule as the rule factory makes it and a section takes it: its type and its
// one seed. The caller allocates it (SM_alloc of sizeof(SC_rule_record_s)) and
// hands it to "SelectionIntentRule" to be disposed of.
struct SC_rule_record_s {
    int rule_type;  // SC_RULE_CURVES or SC_RULE_EDGES; 0 until the factory fills it
    int count;      // seeds in the rule: 1
    tag_t seed;
};

namespace Orvo::SCRIPTOR {

class SectionCollection_Interface : public IJAInterface {
public:
    virtual unsigned int GetInterfaceConstant() = 0;
    // A new empty section in the part with the chaining, distance and angle
    // (degrees) tolerances.
    virtual int CreateSection(tag_t part, double chaining_tolerance, double distance_tolerance, double angle_tolerance,
                              tag_t* section) = 0;

protected:
    SectionCollection_Interface() = default;
    ~SectionCollection_Interface() = default;
};

class ScRuleFactory_Interface : public IJAInterface {
public:
    virtual unsigned int GetInterfaceConstant() = 0;
    // A rule of the curves (lines, arcs, conics, B-curves) or of the kernel
    // edges given, as they are, written into *rule. Only one object per rule.
    virtual int CreateRuleBaseCurveDumb(tag_t part, int count, const tag_t* objects, SC_rule_record_s* rule) = 0;
    virtual int CreateRuleEdgeDumb(tag_t part, int count, const tag_t* objects, SC_rule_record_s* rule) = 0;

protected:
    ScRuleFactory_Interface() = default;
    ~ScRuleFactory_Interface() = default;
};

class Section_Interface : public IJAInterface {
public:
    virtual unsigned int GetInterfaceConstant() = 0;
    // Switch SC_SECTION_FOLLOW_SEEDS: the section's rules follow their seeds.
    virtual int SetFollowSeeds(tag_t section, bool on) = 0;
    // Switch SC_SECTION_SEEDS_ELSEWHERE: seeds may lie in another part.
    virtual int SetSeedsElsewhere(tag_t section, bool on) = 0;
    // Adds the `count` rules to the section. The two lists, the flag, the help
    // point and the last flag are the rules' pick data; this host keeps the help
    // point only. A rule the factory did not fill is refused, and nothing added.
    virtual int AddToSection(tag_t section, int count, const SC_rule_record_s* rules, const tag_t* starts,
                             const tag_t* ends, int flag, const double help_point[3], int last_flag) = 0;

protected:
    Section_Interface() = default;
    ~Section_Interface() = default;
};

class SelectionIntentRule_Interface : public IJAInterface {
public:
    virtual unsigned int GetInterfaceConstant() = 0;
    // Frees a rule record (null accepted).
    virtual void Dispose(SC_rule_record_s* rule) = 0;

protected:
    SelectionIntentRule_Interface() = default;
    ~SelectionIntentRule_Interface() = default;
};

inline constexpr unsigned int kSectionCollectionInterfaceConstant = 0x5EC7C011u;
inline constexpr unsigned int kScRuleFactoryInterfaceConstant = 0x5C0F4C70u;
inline constexpr unsigned int kSectionInterfaceConstant = 0x5EC71011u;
inline constexpr unsigned int kSelectionIntentRuleInterfaceConstant = 0x5E1E1707u;

}  // namespace Orvo::SCRIPTOR
