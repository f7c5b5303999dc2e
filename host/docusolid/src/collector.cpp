// Selection collectors of faces: registration of the class, the rules, and the
// face references they collect. Their parents are replaced through
// CMCP_replace_parents, which the class installs for itself.
#include "docusolid/collector.h"

#include <algorithm>
#include <iterator>
#include <map>

#include "bedrock/om.h"
#include "docu/errors.h"
#include "docutools/docutools.h"
#include "docu/om_table.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "timeline/cmcp_replace.h"
#include "timeline/fref_face.h"
#include "timeline/refs.h"
#include "tvkernel/tvkernel.h"

using Orvo::SC_collector;
using Orvo::Docu::AttributeEntry;
using Orvo::Docu::ClassAccess;
namespace OM = Orvo::OM;

// Keeps a list of rules, each a kind and an object, and derives from it the face references and
// other entities that the collector holds. SC_collector_replace_rules checks new rules with Holds
// and stores them through SetRules, which ends in Collect; ReplaceCollectorParents and
// RediscoverModelingParents run Collect again on the stored rules. All state lives in attribute
// arrays of the object, reached through ids that the class registration receives by address. The
// member queries read the collected arrays, so they show the last collection, not what was deleted
// since.
int SC_collectorClassId = 0;

namespace Orvo {
// A reference to the global id and not a copy, so both names show the same value once the id is
// set.
int& SC_collector::ThisClassId = SC_collectorClassId;
OM::AttributeId SC_collector::rule_kindsAttId;
OM::AttributeId SC_collector::rule_seedsAttId;
OM::AttributeId SC_collector::face_refsAttId;
OM::AttributeId SC_collector::entitiesAttId;
OM::AttributeId SC_collector::nonModelingOwnerAttId;
}  // namespace Orvo

namespace {

// IsFace needs both numbers to match. A live entity of this type with another subtype is not a
// face here and can be held by an SC_RULE_SINGLE_ENTITY rule.
constexpr int kFaceType = 70;
constexpr int kFaceSubtype = 2;

// Ties each attribute id to a field of the object. rule_kinds and rule_seeds are parallel arrays:
// element i of both makes up rule i, so they must keep equal lengths. face_refs and entities are
// derived from them by Collect.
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
    // Added after the first part files: a collector of such a file collected faces only.
    AttributeEntry(&SC_collectorClassId, &SC_collector::entitiesAttId, "entities", 104,
                   OM_FIELD_OFFSET(SC_collector, m_entities), OM::kTypeTag, OM::kAttVariableArray | OM::kAttReference,
                   OM::kVariableLength),
    AttributeEntry(&SC_collectorClassId, &SC_collector::nonModelingOwnerAttId, "non_modeling_owner", 105,
                   OM_FIELD_OFFSET(SC_collector, m_nonModelingOwner), OM::kTypeLogical),
};

const char* const kSchemaNames[] = {"DOCUSOLID", "Orvo::DOCUSOLID"};

// Takes the address and size of g_collectorAtts, which therefore stands above it: objects of one
// source file are initialised in the order they are defined.
OM::ClassRegistrant g_collector("Orvo::SC_collector", 0, nullptr, &SC_collectorClassId, 101, 0,
                                static_cast<unsigned>(std::size(g_collectorAtts)), g_collectorAtts,
                                "Orvo::OM::TaggedObject", "Orvo::DOCUSOLID", 2, kSchemaNames, 1,
                                ClassAccess::Create<SC_collector>, ClassAccess::Size<SC_collector>, nullptr, nullptr);

SC_collector* Collector(tag_t tag) { return SC_collector_of(tag); }

// A tag can still lead to an object that is only a stub; that counts as gone, as does a null tag,
// which is not looked up at all.
bool IsLive(tag_t tag) {
    OM::Object* object = tag != NULL_TAG ? TAG_ask_pointer_of_tag(tag) : nullptr;
    return object && !OM_is_stub(object);
}

bool IsFace(tag_t tag) {
    // The type is asked only of a live entity, so a null or dead tag ends here with false.
    if (!IsLive(tag) || !RM_is_entity(tag)) return false;
    int type = 0, subtype = 0;
    RM_ask_entity_type_and_subtype(tag, &type, &subtype);
    return type == kFaceType && subtype == kFaceSubtype;
}

// What a rule of the kind may hold.
bool Holds(int kind, tag_t object) {
    // The two kinds exclude each other: a face is refused under SC_RULE_SINGLE_ENTITY, and a kind
    // other than these two holds nothing.
    if (kind == SC_RULE_SINGLE_FACE) return IsFace(object);
    return kind == SC_RULE_SINGLE_ENTITY && IsLive(object) && RM_is_entity(object) && !IsFace(object);
}

std::vector<tag_t> TagsOf(const SC_collector* c, const OM::AttributeId& attribute) {
    const int n = OM_ask_array_length(c, attribute);
    std::vector<tag_t> tags(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) tags[static_cast<std::size_t>(i)] = OM_ask_tag_elem(c, attribute, i);
    return tags;
}

// The length is set before the elements so that each index written exists; a shorter list also
// drops the old tail.
void SetTags(SC_collector* c, const OM::AttributeId& attribute, const std::vector<tag_t>& tags) {
    OM_set_array_length(c, attribute, static_cast<int>(tags.size()));
    for (std::size_t i = 0; i < tags.size(); ++i) OM_set_tag_elem(c, attribute, static_cast<int>(i), tags[i]);
}

// The face reference of a face: the one it has, else a new one.
tag_t ReferenceOf(tag_t face) {
    // Reusing the reference lets repeated collections of one face yield the same tag, which
    // AddOnce relies on to drop duplicates.
    const tag_t existing = ASSO_lookup_into_eid_ref_map(face);
    return existing != NULL_TAG ? existing : FREF_create(face, NULL_TAG);
}

// Keeps the order of first appearance: seeds 5, 8, 5 give 5, 8.
void AddOnce(std::vector<tag_t>& tags, tag_t tag) {
    if (std::find(tags.begin(), tags.end(), tag) == tags.end()) tags.push_back(tag);
}

// Collects what the rules hold: a face through its reference, another entity as
// it is; a rule whose object is gone collects nothing.
void Collect(SC_collector* c, const std::vector<int>& kinds, const std::vector<tag_t>& seeds) {
    // Needs a seed for each kind, at the same index.
    std::vector<tag_t> refs, entities;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        // Tested again although new rules were checked on entry, because stored rules may name
        // objects deleted since.
        if (!Holds(kinds[i], seeds[i])) continue;
        if (kinds[i] == SC_RULE_SINGLE_FACE)
            AddOnce(refs, ReferenceOf(seeds[i]));
        else
            AddOnce(entities, seeds[i]);
    }
    // Both arrays are written even when empty, so nothing from an earlier collection remains.
    SetTags(c, SC_collector::face_refsAttId, refs);
    SetTags(c, SC_collector::entitiesAttId, entities);
}

// Stores the rules (their objects live) and collects what they hold.
void SetRules(SC_collector* c, const std::vector<int>& kinds, const std::vector<tag_t>& seeds) {
    const int n = static_cast<int>(kinds.size());
    OM_set_array_length(c, SC_collector::rule_kindsAttId, n);
    OM_set_array_length(c, SC_collector::rule_seedsAttId, n);
    for (int i = 0; i < n; ++i) {
        OM_set_int_elem(c, SC_collector::rule_kindsAttId, i, kinds[i]);
        OM_set_tag_elem(c, SC_collector::rule_seedsAttId, i, seeds[i]);
    }
    Collect(c, kinds, seeds);
}

// The kernel faces of live face entities, with their edges.
struct KernelFace {
    // The edges must be sorted, since AskConnectedFaceChains intersects them as sorted ranges.
    // They stay empty when the kernel gives none.
    int face;
    std::vector<int> edges;
};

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
        // The map is keyed by object pointer, so the stored tag is resolved first. A null tag or
        // one without an object gives a null key, which the next line skips even if the map
        // contains it.
        const auto it = map.find(faces[i] != NULL_TAG ? TAG_ask_pointer_of_tag(faces[i]) : nullptr);
        if (it == map.end() || !it->first) continue;
        const tag_t to = OM_ask_object_tag(it->second);
        // Returns before anything is written, so one unfit replacement leaves all rules as they
        // were. A face rule, for example, cannot be moved to an entity that is not a face.
        if (!Holds(kinds[i], to)) return DOCU_ERR_BAD_ARGUMENT;
        faces[i] = to;
        changed = true;
    }
    // Without a replaced rule the collected arrays are left alone too.
    if (!changed) return 0;
    // Only the replaced rules are written: a rule whose object was deleted keeps
    // its tag, which cannot be written again.
    for (int i = 0; i < n; ++i)
        if (faces[i] != OM_ask_tag_elem(c, SC_collector::rule_seedsAttId, i))
            OM_set_tag_elem(c, SC_collector::rule_seedsAttId, i, faces[i]);
    Collect(c, kinds, faces);
    return 0;
}

// Runs during static initialisation and passes the address of the class id, so the id need not
// have its value yet.
const bool g_replacerInstalled = [] {
    CMCP_set_parent_replacer(&SC_collectorClassId, ReplaceCollectorParents);
    return true;
}();

}  // namespace

// Returns a collector without rules, placed in the part's root object group. The part is checked
// before the object is created, so a refusal leaves no stray object behind.
tag_t SC_collectorFactory::Create(tag_t part) {
    OM::Object* p = part != NULL_TAG ? TAG_ask_pointer_of_tag(part) : nullptr;
    if (!p || !PART_is_part_loaded(part)) return NULL_TAG;
    auto* c = static_cast<SC_collector*>(OM_create_object(SC_collectorClassId));
    OM_add_to_root_object_group(OM_ask_root_object_group(p), c);
    return OM_ask_object_tag(c);
}

// Only fills the structure; kind and object are checked later, in SC_collector_replace_rules.
void SC_init_input_data(int kind, tag_t face, SC_input_data_s* data) {
    if (data) *data = SC_input_data_s{kind, face};
}

// All or nothing: every entry is checked before SetRules runs, so with three entries of which the
// last is unfit, the old rules stay. A count of 0, for which data may be null, clears the rules
// and what they collected.
int SC_collector_replace_rules(tag_t collector, int count, const SC_input_data_s* data) {
    SC_collector* c = Collector(collector);
    if (!c || count < 0 || (count > 0 && !data)) return DOCU_ERR_BAD_ARGUMENT;
    std::vector<int> kinds(count);
    std::vector<tag_t> faces(count);
    for (int i = 0; i < count; ++i) {
        if (!Holds(data[i].kind, data[i].face)) return DOCU_ERR_BAD_ARGUMENT;
        kinds[i] = data[i].kind;
        faces[i] = data[i].face;
    }
    SetRules(c, kinds, faces);
    return 0;
}

std::vector<tag_t> SC_collector_ask_face_refs(tag_t collector) {
    const SC_collector* c = Collector(collector);
    return c ? TagsOf(c, SC_collector::face_refsAttId) : std::vector<tag_t>{};
}

SC_collector* SC_collector_of(tag_t tag) {
    // Derived classes pass as well, since the test is for a subclass and not for an equal id. The
    // cast below depends on this check.
    if (!IsLive(tag) || !OM::IsSubClass(TAG_ask_pointer_of_tag(tag)->GetClassId(), SC_collectorClassId)) return nullptr;
    return static_cast<SC_collector*>(TAG_ask_pointer_of_tag(tag));
}

namespace Orvo {

bool SC_collector::HasMembers() const {
    return OM_ask_array_length(this, face_refsAttId) > 0 || OM_ask_array_length(this, entitiesAttId) > 0;
}

// Lists the faces first, resolved from their references, then the other entities, each group in
// collected order.
std::vector<tag_t> SC_collector::AskZwEids() const {
    std::vector<tag_t> entities;
    for (tag_t reference : TagsOf(this, face_refsAttId)) entities.push_back(FREF_ask_zw_eid(reference));
    for (tag_t entity : TagsOf(this, entitiesAttId)) entities.push_back(entity);
    return entities;
}

// Counts groups of faces connected through common edges; entities other than faces play no part.
// Every face starts as its own chain and each union of two chains lowers the count by one. Faces
// with edges {1,2}, {2,3} and {9} start at 3 and end at 2.
int SC_collector::AskConnectedFaceChains() const {
    std::vector<KernelFace> faces;
    for (tag_t reference : TagsOf(this, face_refsAttId)) {
        const tag_t face = FREF_ask_zw_eid(reference);
        // Here 0 means that the reference has no live face; such a face is left out of the count.
        const int kernelFace = IsFace(face) ? PX_ask_ptag_of_zw_eid(face) : 0;
        if (kernelFace <= 0) continue;
        KernelFace k{kernelFace, {}};
        int n = 0;
        int* edges = nullptr;
        // A face whose edges cannot be read is still added, with no edges, and so counts as a
        // chain of its own.
        if (TK_FACE_ask_edges(kernelFace, &n, &edges) == TK_ERROR_no_errors) {
            k.edges.assign(edges, edges + n);
            std::sort(k.edges.begin(), k.edges.end());
        }
        TK_MEMORY_free(edges);
        faces.push_back(std::move(k));
    }
    // Chains by joining faces that share an edge (a union of sets).
    std::vector<std::size_t> root(faces.size());
    for (std::size_t i = 0; i < root.size(); ++i) root[i] = i;
    // Finds the representative of a set and shortens the path on the way, so later searches take
    // fewer steps.
    auto find = [&root](std::size_t i) {
        while (root[i] != i) i = root[i] = root[root[i]];
        return i;
    };
    int chains = static_cast<int>(faces.size());
    for (std::size_t i = 0; i < faces.size(); ++i) {
        for (std::size_t j = i + 1; j < faces.size(); ++j) {
            std::vector<int> shared;
            std::set_intersection(faces[i].edges.begin(), faces[i].edges.end(), faces[j].edges.begin(),
                                  faces[j].edges.end(), std::back_inserter(shared));
            const std::size_t a = find(i), b = find(j);
            // Faces already in one chain must not lower the count again: three faces that all
            // share edges pairwise make two unions, not three.
            if (shared.empty() || a == b) continue;
            root[a] = b;
            --chains;
        }
    }
    return chains;
}

void SC_collector::SetNonModelingOwner(bool nonModeling) { OM_set_logical(this, nonModelingOwnerAttId, nonModeling); }

bool SC_collector::AskNonModelingOwner() const { return m_nonModelingOwner; }

// Leaves the rules untouched and rebuilds only the collected arrays, dropping what has been
// deleted.
void SC_collector::RediscoverModelingParents() {
    const int n = OM_ask_array_length(this, rule_kindsAttId);
    std::vector<int> kinds(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) kinds[static_cast<std::size_t>(i)] = OM_ask_int_elem(this, rule_kindsAttId, i);
    Collect(this, kinds, TagsOf(this, rule_seedsAttId));
}

bool SC_collector::AreAllParentsDeleted() const {
    const std::vector<tag_t> seeds = TagsOf(this, rule_seedsAttId);
    // The test for emptiness is needed because none_of is true for an empty range; a collector
    // without rules has lost no parents.
    return !seeds.empty() && std::none_of(seeds.begin(), seeds.end(), IsLive);
}

}  // namespace Orvo

int SC_collector_ask_rule_count(tag_t collector) {
    SC_collector* c = Collector(collector);
    return c ? OM_ask_array_length(c, SC_collector::rule_kindsAttId) : 0;
}

tag_t SC_collector_ask_rule_face(tag_t collector, int rule) {
    // The count is 0 for a tag that is no collector, so every index is refused and the lookup
    // below has an object to read.
    if (rule < 0 || rule >= SC_collector_ask_rule_count(collector)) return NULL_TAG;
    // The tag is returned as stored: it may belong to an entity that is not a face, or to a
    // deleted object.
    return OM_ask_tag_elem(Collector(collector), SC_collector::rule_seedsAttId, rule);
}
