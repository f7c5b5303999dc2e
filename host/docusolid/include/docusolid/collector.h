// Selection collectors: the faces a modelling object works on, given as rules.
// A rule of kind 13 (SC_RULE_SINGLE_FACE) holds one face; a rule of kind
// SC_RULE_SINGLE_ENTITY holds another entity (a datum plane, an edge, a curve),
// collected as it is. A collector is an object of its part; its rules refer to
// their objects, and it keeps one face reference per collected face, which is
// what it hands out, and the other entities it collected.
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
    static OM::AttributeId entitiesAttId;    // the other entities collected (references)
    static OM::AttributeId nonModelingOwnerAttId;

    // Whether the collector collected anything (a face or another entity).
    bool HasMembers() const;
    // The entities collected: the face of each face reference (0 for a face that is
    // gone), then the other entities as their rules hold them (a deleted one keeps
    // its tag).
    std::vector<tag_t> AskZwEids() const;
    // The number of connected chains among the collected faces: faces that share a
    // kernel edge are one chain, and so are faces joined through others. Other
    // entities, and faces without a kernel face, belong to no chain.
    int AskConnectedFaceChains() const;
    // Whether the collector serves an object that is no modelling feature (a smart
    // point, say); saved with the collector, false for a new one.
    void SetNonModelingOwner(bool nonModeling);
    bool AskNonModelingOwner() const;
    // Collects the rules' objects anew.
    void RediscoverModelingParents();
    // Whether the collector has rules and every object they hold is deleted.
    bool AreAllParentsDeleted() const;

    OM::VarArray m_ruleKinds;
    OM::VarArray m_ruleSeeds;
    OM::VarArray m_faceRefs;
    OM::VarArray m_entities;
    bool m_nonModelingOwner;

protected:
    friend struct Docu::ClassAccess;
    SC_collector(int classId, void* omData) : OM::TaggedObject(classId, omData) {}
    ~SC_collector() override = default;
};

}  // namespace Orvo

extern int SC_collectorClassId;

// A rule that holds one face.
inline constexpr int SC_RULE_SINGLE_FACE = 13;
// A rule that holds one entity that is no face, collected as it is.
inline constexpr int SC_RULE_SINGLE_ENTITY = 1;

// What a rule is made of.
struct SC_input_data_s {
    int kind;
    tag_t face;  // the face, or the entity of an SC_RULE_SINGLE_ENTITY rule
};

struct SC_collectorFactory {
    // A new collector without rules in the part; 0 for a tag that is no part.
    static tag_t Create(tag_t part);
};

// Fills the data of one rule.
void SC_init_input_data(int kind, tag_t face, SC_input_data_s* data);
// Replaces all rules of the collector by the `count` rules given, and collects
// their objects anew (one face reference per face, in rule order, a face once;
// each other entity once). 0, or DOCU_ERR_BAD_ARGUMENT (nothing changed) for a
// tag that is no collector, a kind other than 13 and SC_RULE_SINGLE_ENTITY, a
// face rule without a live face, or an entity rule without a live entity or
// with a face.
int SC_collector_replace_rules(tag_t collector, int count, const SC_input_data_s* data);
// The face references the collector holds (empty for a tag that is no collector).
std::vector<tag_t> SC_collector_ask_face_refs(tag_t collector);
// The collector of a tag, null for a tag that is no live collector.
Orvo::SC_collector* SC_collector_of(tag_t tag);
// The rules' kinds and objects.
int SC_collector_ask_rule_count(tag_t collector);
tag_t SC_collector_ask_rule_face(tag_t collector, int rule);
