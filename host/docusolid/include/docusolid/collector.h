// Selection collectors: the faces a modelling object works on, given as rules.
// A rule of kind 13 (SC_RULE_SINGLE_FACE) holds one face. A collector is an
// object of its part; its rules refer to their faces, and it keeps one face
// reference per collected face, which is what it hands out.
#pragma once

#include <vector>

#include "bedrock/om.h"

namespace Orvo {
namespace Docu {
struct ClassAccess;
}

class SC_collector : public OM::TaggedObject {
public:
    static int& ThisClassId;
    static OM::AttributeId rule_kindsAttId;  // one kind per rule
    static OM::AttributeId rule_seedsAttId;  // the face of each rule (a reference)
    static OM::AttributeId face_refsAttId;   // the face references collected (references)

    OM::VarArray m_ruleKinds;
    OM::VarArray m_ruleSeeds;
    OM::VarArray m_faceRefs;

protected:
    friend struct Docu::ClassAccess;
    SC_collector(int classId, void* omData) : OM::TaggedObject(classId, omData) {}
    ~SC_collector() override = default;
};

}  // namespace Orvo

extern int SC_collectorClassId;

// A rule that holds one face.
inline constexpr int SC_RULE_SINGLE_FACE = 13;

// What a rule is made of.
struct SC_input_data_s {
    int kind;
    tag_t face;
};

struct SC_collectorFactory {
    // A new collector without rules in the part; 0 for a tag that is no part.
    static tag_t Create(tag_t part);
};

// Fills the data of one rule.
void SC_init_input_data(int kind, tag_t face, SC_input_data_s* data);
// Replaces all rules of the collector by the `count` rules given, and collects
// their faces anew (one face reference each, in rule order, a face once). 0, or
// DOCU_ERR_BAD_ARGUMENT (nothing changed) for a tag that is no collector, a
// kind other than 13 or a rule without a live face.
int SC_collector_replace_rules(tag_t collector, int count, const SC_input_data_s* data);
// The face references the collector holds (empty for a tag that is no collector).
std::vector<tag_t> SC_collector_ask_face_refs(tag_t collector);
// The rules' kinds and faces.
int SC_collector_ask_rule_count(tag_t collector);
tag_t SC_collector_ask_rule_face(tag_t collector, int rule);
