// Selection collectors of faces: registration of the class, the rules, and the
// face references they collect. Their parents are replaced through
// CMCP_replace_parents, which the class installs for itself.
#include "docusolid/collector.h"

#include <algorithm>
#include <map>

#include "bedrock/om.h"
#include "docu/errors.h"
#include "docu/om_table.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "timeline/cmcp_replace.h"
#include "timeline/fref_face.h"
#include "timeline/refs.h"

using Orvo::SC_collector;
using Orvo::Docu::AttributeEntry;
using Orvo::Docu::ClassAccess;
namespace OM = Orvo::OM;

int SC_collectorClassId = 0;

namespace Orvo {
int& SC_collector::ThisClassId = SC_collectorClassId;
OM::AttributeId SC_collector::rule_kindsAttId;
OM::AttributeId SC_collector::rule_seedsAttId;
OM::AttributeId SC_collector::face_refsAttId;
}  // namespace Orvo

namespace {

constexpr int kFaceType = 70;
constexpr int kFaceSubtype = 2;

OM::ClassAttributeStruct g_collectorAtts[] = {
    AttributeEntry(&SC_collectorClassId, &SC_collector::rule_kindsAttId, "rule_kinds", 101,
                   OM_FIELD_OFFSET(SC_collector, m_ruleKinds), OM::kTypeInt, OM::kAttVariableArray,
                   OM::kVariableLength),
    AttributeEntry(&SC_collectorClassId, &SC_collector::rule_seedsAttId, "rule_seeds", 102,
                   OM_FIELD_OFFSET(SC_collector, m_ruleSeeds), OM::kTypeTag, OM::kAttVariableArray | OM::kAttReference,
                   OM::kVariableLength),
    AttributeEntry(&SC_collectorClassId, &SC_collector::face_refsAttId, "face_refs", 103,
                   OM_FIELD_OFFSET(SC_collector, m_faceRefs), OM::kTypeTag, OM::kAttVariableArray | OM::kAttReference,
                   OM::kVariableLength),
};

const char* const kSchemaNames[] = {"DOCUSOLID", "Orvo::DOCUSOLID"};

OM::ClassRegistrant g_collector("Orvo::SC_collector", 0, nullptr, &SC_collectorClassId, 101, 0, 3, g_collectorAtts,
                                "Orvo::OM::TaggedObject", "Orvo::DOCUSOLID", 2, kSchemaNames, 1,
                                ClassAccess::Create<SC_collector>, ClassAccess::Size<SC_collector>, nullptr, nullptr);

SC_collector* Collector(tag_t tag) {
    OM::Object* object = tag != NULL_TAG ? TAG_ask_pointer_of_tag(tag) : nullptr;
    if (!object || OM_is_stub(object) || !OM::IsSubClass(object->GetClassId(), SC_collectorClassId)) return nullptr;
    return static_cast<SC_collector*>(object);
}

bool IsFace(tag_t tag) {
    if (tag == NULL_TAG || !TAG_ask_pointer_of_tag(tag)) return false;
    int type = 0, subtype = 0;
    RM_ask_entity_type_and_subtype(tag, &type, &subtype);
    return type == kFaceType && subtype == kFaceSubtype;
}

// The face reference of a face: the one it has, else a new one.
tag_t ReferenceOf(tag_t face) {
    const tag_t existing = ASSO_lookup_into_eid_ref_map(face);
    return existing != NULL_TAG ? existing : FREF_create(face, NULL_TAG);
}

void SetRules(SC_collector* c, const std::vector<int>& kinds, const std::vector<tag_t>& faces) {
    const int n = static_cast<int>(kinds.size());
    OM_set_array_length(c, SC_collector::rule_kindsAttId, n);
    OM_set_array_length(c, SC_collector::rule_seedsAttId, n);
    std::vector<tag_t> refs;
    for (int i = 0; i < n; ++i) {
        OM_set_int_elem(c, SC_collector::rule_kindsAttId, i, kinds[i]);
        OM_set_tag_elem(c, SC_collector::rule_seedsAttId, i, faces[i]);
        const tag_t ref = ReferenceOf(faces[i]);
        if (std::find(refs.begin(), refs.end(), ref) == refs.end()) refs.push_back(ref);
    }
    OM_set_array_length(c, SC_collector::face_refsAttId, static_cast<int>(refs.size()));
    for (int i = 0; i < static_cast<int>(refs.size()); ++i)
        OM_set_tag_elem(c, SC_collector::face_refsAttId, i, refs[i]);
}

// A collector's parents are its rules' faces: each face in the map is replaced
// by the face it maps to, and the faces are collected anew.
int ReplaceCollectorParents(OM::Object* object, const CMCP_object_map_t& map) {
    auto* c = static_cast<SC_collector*>(object);
    const int n = OM_ask_array_length(c, SC_collector::rule_kindsAttId);
    std::vector<int> kinds(n);
    std::vector<tag_t> faces(n);
    bool changed = false;
    for (int i = 0; i < n; ++i) {
        kinds[i] = OM_ask_int_elem(c, SC_collector::rule_kindsAttId, i);
        faces[i] = OM_ask_tag_elem(c, SC_collector::rule_seedsAttId, i);
        const auto it = map.find(faces[i] != NULL_TAG ? TAG_ask_pointer_of_tag(faces[i]) : nullptr);
        if (it == map.end() || !it->first) continue;
        const tag_t to = OM_ask_object_tag(it->second);
        if (!IsFace(to)) return DOCU_ERR_BAD_ARGUMENT;
        faces[i] = to;
        changed = true;
    }
    if (changed) SetRules(c, kinds, faces);
    return 0;
}

const bool g_replacerInstalled = [] {
    CMCP_set_parent_replacer(&SC_collectorClassId, ReplaceCollectorParents);
    return true;
}();

}  // namespace

tag_t SC_collectorFactory::Create(tag_t part) {
    OM::Object* p = part != NULL_TAG ? TAG_ask_pointer_of_tag(part) : nullptr;
    if (!p || !PART_is_part_loaded(part)) return NULL_TAG;
    auto* c = static_cast<SC_collector*>(OM_create_object(SC_collectorClassId));
    OM_add_to_root_object_group(OM_ask_root_object_group(p), c);
    return OM_ask_object_tag(c);
}

void SC_init_input_data(int kind, tag_t face, SC_input_data_s* data) {
    if (data) *data = SC_input_data_s{kind, face};
}

int SC_collector_replace_rules(tag_t collector, int count, const SC_input_data_s* data) {
    SC_collector* c = Collector(collector);
    if (!c || count < 0 || (count > 0 && !data)) return DOCU_ERR_BAD_ARGUMENT;
    std::vector<int> kinds(count);
    std::vector<tag_t> faces(count);
    for (int i = 0; i < count; ++i) {
        if (data[i].kind != SC_RULE_SINGLE_FACE || !IsFace(data[i].face)) return DOCU_ERR_BAD_ARGUMENT;
        kinds[i] = data[i].kind;
        faces[i] = data[i].face;
    }
    SetRules(c, kinds, faces);
    return 0;
}

std::vector<tag_t> SC_collector_ask_face_refs(tag_t collector) {
    std::vector<tag_t> refs;
    if (SC_collector* c = Collector(collector)) {
        const int n = OM_ask_array_length(c, SC_collector::face_refsAttId);
        for (int i = 0; i < n; ++i) refs.push_back(OM_ask_tag_elem(c, SC_collector::face_refsAttId, i));
    }
    return refs;
}

int SC_collector_ask_rule_count(tag_t collector) {
    SC_collector* c = Collector(collector);
    return c ? OM_ask_array_length(c, SC_collector::rule_kindsAttId) : 0;
}

tag_t SC_collector_ask_rule_face(tag_t collector, int rule) {
    if (rule < 0 || rule >= SC_collector_ask_rule_count(collector)) return NULL_TAG;
    return OM_ask_tag_elem(Collector(collector), SC_collector::rule_seedsAttId, rule);
}
