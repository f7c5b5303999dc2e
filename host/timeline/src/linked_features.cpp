// Linked features: their parameters class (schema Orvo::TIMELINE_LINKS), the role
// queries and the kind predicates of the feature framework.
#include "timeline/linked_features.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "bedrock/memory.h"
#include "bedrock/om_cast.h"
#include "docu/om_table.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "timeline/face_features.h"
#include "timeline/frec.h"
#include "frec_outputs.h"

using Orvo::LINKED_FEATURE_PARMS;
using Orvo::Docu::AttributeEntry;
using Orvo::Docu::ClassAccess;
namespace OM = Orvo::OM;

// Stores what a linked feature knows about its link in a parameters object attached to its feature
// record, and answers the framework's questions about features from it. The attribute table and
// registrant describe that class to the object manager, and LINKED_FEATURE_create makes a record
// and its parameters together. Later access goes through LINKED_FEATURE_ask_parms, which yields
// null for a tag without such parameters; setters then do nothing and kind predicates answer
// false. Writes go through the OM_set calls with an attribute id, while many queries read the
// members directly.
int LINKED_FEATURE_PARMSClassId = 0;

namespace Orvo {

// A reference to the global, not a copy, so a class id assigned later is seen through both names.
int& LINKED_FEATURE_PARMS::ThisClassId = LINKED_FEATURE_PARMSClassId;
OM::AttributeId LINKED_FEATURE_PARMS::kindAttId, LINKED_FEATURE_PARMS::stateAttId,
    LINKED_FEATURE_PARMS::inactive_reasonAttId, LINKED_FEATURE_PARMS::nameAttId, LINKED_FEATURE_PARMS::sourcesAttId,
    LINKED_FEATURE_PARMS::xformsAttId, LINKED_FEATURE_PARMS::defining_bodyAttId,
    LINKED_FEATURE_PARMS::mirror_planeAttId, LINKED_FEATURE_PARMS::mirror_plane_xformAttId,
    LINKED_FEATURE_PARMS::mirror_body_xformAttId, LINKED_FEATURE_PARMS::seed_faceAttId, LINKED_FEATURE_PARMS::bodyAttId,
    LINKED_FEATURE_PARMS::timestamp_featureAttId, LINKED_FEATURE_PARMS::cached_dataAttId;

// The state is a set of independent bits, so a feature can be linked and broken at the same time;
// each query tests just its own bit.
bool LINKED_FEATURE_PARMS::IsLinked() const { return (m_state & LINKED_FEATURE_linked) != 0; }
bool LINKED_FEATURE_PARMS::IsBroken() const { return (m_state & LINKED_FEATURE_broken) != 0; }
bool LINKED_FEATURE_PARMS::IsAcknowledged() const { return (m_state & LINKED_FEATURE_acknowledged) != 0; }
// The bit decides, not the stored reason: with the bit clear, a leftover reason of 7 is still
// reported as 0. The reason pointer may be null.
bool LINKED_FEATURE_PARMS::IsInactive(int* reason) const {
    const bool inactive = (m_state & LINKED_FEATURE_inactive) != 0;
    if (reason) *reason = inactive ? m_inactiveReason : 0;
    return inactive;
}
bool LINKED_FEATURE_PARMS::IsHeld() const { return (m_state & LINKED_FEATURE_held) != 0; }
bool LINKED_FEATURE_PARMS::IsPositionIndependent() const {
    return (m_state & LINKED_FEATURE_position_independent) != 0;
}

namespace {
// Builds a new set on each call and hands it to the caller. Null elements are left out, so the set
// can be smaller than the array, and positions in the array can't be recovered from it.
OM::Set* SetOf(const OM::Object* parms, const OM::AttributeId& att) {
    OM::Set* set = OM_create_set();
    const int n = OM_ask_array_length(parms, att);
    for (int i = 0; i < n; ++i) {
        const tag_t t = OM_ask_tag_elem(parms, att, i);
        if (t != NULL_TAG) OM_insert_into_tag_set(set, t);
    }
    return set;
}
}  // namespace

OM::Set* LINKED_FEATURE_PARMS::AskSourceObjects() const { return SetOf(this, sourcesAttId); }
OM::Set* LINKED_FEATURE_PARMS::AskLinkXforms() const { return SetOf(this, xformsAttId); }

}  // namespace Orvo

namespace {

constexpr const char* kSchema = "Orvo::TIMELINE_LINKS";
const char* const kSchemaNames[] = {"Orvo::TIMELINE_LINKS"};

// Each row ties an attribute id to a member through its offset and declared type, so a member
// whose type changes needs its row changed too. The names and numbers differ from row to row and
// must stay distinct when a row is added.
OM::ClassAttributeStruct g_atts[] = {
    AttributeEntry(&LINKED_FEATURE_PARMSClassId, &LINKED_FEATURE_PARMS::kindAttId, "kind", 101,
                   OM_FIELD_OFFSET(LINKED_FEATURE_PARMS, m_kind), OM::kTypeInt),
    AttributeEntry(&LINKED_FEATURE_PARMSClassId, &LINKED_FEATURE_PARMS::stateAttId, "state", 102,
                   OM_FIELD_OFFSET(LINKED_FEATURE_PARMS, m_state), OM::kTypeInt),
    AttributeEntry(&LINKED_FEATURE_PARMSClassId, &LINKED_FEATURE_PARMS::inactive_reasonAttId, "inactive_reason", 103,
                   OM_FIELD_OFFSET(LINKED_FEATURE_PARMS, m_inactiveReason), OM::kTypeInt),
    AttributeEntry(&LINKED_FEATURE_PARMSClassId, &LINKED_FEATURE_PARMS::nameAttId, "name", 104,
                   OM_FIELD_OFFSET(LINKED_FEATURE_PARMS, m_name), OM::kTypeString),
    // Sources and transforms refer to objects of other parts: saved as references,
    // they load as stubs while their parts are not loaded.
    AttributeEntry(&LINKED_FEATURE_PARMSClassId, &LINKED_FEATURE_PARMS::sourcesAttId, "sources", 105,
                   OM_FIELD_OFFSET(LINKED_FEATURE_PARMS, m_sources), OM::kTypeTag,
                   OM::kAttVariableArray | OM::kAttReference, OM::kVariableLength),
    AttributeEntry(&LINKED_FEATURE_PARMSClassId, &LINKED_FEATURE_PARMS::xformsAttId, "xforms", 106,
                   OM_FIELD_OFFSET(LINKED_FEATURE_PARMS, m_xforms), OM::kTypeTag,
                   OM::kAttVariableArray | OM::kAttReference, OM::kVariableLength),
    AttributeEntry(&LINKED_FEATURE_PARMSClassId, &LINKED_FEATURE_PARMS::defining_bodyAttId, "defining_body", 107,
                   OM_FIELD_OFFSET(LINKED_FEATURE_PARMS, m_definingBody), OM::kTypeTag, OM::kAttReference),
    AttributeEntry(&LINKED_FEATURE_PARMSClassId, &LINKED_FEATURE_PARMS::mirror_planeAttId, "mirror_plane", 108,
                   OM_FIELD_OFFSET(LINKED_FEATURE_PARMS, m_mirrorPlane), OM::kTypeTag, OM::kAttReference),
    AttributeEntry(&LINKED_FEATURE_PARMSClassId, &LINKED_FEATURE_PARMS::mirror_plane_xformAttId, "mirror_plane_xform",
                   109, OM_FIELD_OFFSET(LINKED_FEATURE_PARMS, m_mirrorPlaneXform), OM::kTypeTag, OM::kAttReference),
    AttributeEntry(&LINKED_FEATURE_PARMSClassId, &LINKED_FEATURE_PARMS::mirror_body_xformAttId, "mirror_body_xform",
                   110, OM_FIELD_OFFSET(LINKED_FEATURE_PARMS, m_mirrorBodyXform), OM::kTypeTag, OM::kAttReference),
    AttributeEntry(&LINKED_FEATURE_PARMSClassId, &LINKED_FEATURE_PARMS::seed_faceAttId, "seed_face", 111,
                   OM_FIELD_OFFSET(LINKED_FEATURE_PARMS, m_seedFace), OM::kTypeTag, OM::kAttReference),
    AttributeEntry(&LINKED_FEATURE_PARMSClassId, &LINKED_FEATURE_PARMS::bodyAttId, "body", 112,
                   OM_FIELD_OFFSET(LINKED_FEATURE_PARMS, m_body), OM::kTypeTag, OM::kAttReference),
    AttributeEntry(&LINKED_FEATURE_PARMSClassId, &LINKED_FEATURE_PARMS::timestamp_featureAttId, "timestamp_feature",
                   113, OM_FIELD_OFFSET(LINKED_FEATURE_PARMS, m_timestampFeature), OM::kTypeTag, OM::kAttReference),
    AttributeEntry(&LINKED_FEATURE_PARMSClassId, &LINKED_FEATURE_PARMS::cached_dataAttId, "cached_data", 114,
                   OM_FIELD_OFFSET(LINKED_FEATURE_PARMS, m_cachedData), OM::kTypeTag, OM::kAttReference),
};

// The attribute count is computed from the table, so a new row is registered without touching this
// call.
OM::ClassRegistrant g_linkedParms("Orvo::LINKED_FEATURE_PARMS", 0, nullptr, &LINKED_FEATURE_PARMSClassId, 1, 0,
                                  sizeof(g_atts) / sizeof(g_atts[0]), g_atts, "Orvo::FEATURE_PARMS", kSchema, 1,
                                  kSchemaNames, 1, ClassAccess::Create<LINKED_FEATURE_PARMS>,
                                  ClassAccess::Size<LINKED_FEATURE_PARMS>, nullptr, nullptr);

// Gives -1 for a tag without linked parameters. IsKind compares that like any other kind, so no
// LINKED_FEATURE_kind_t value may be -1.
int KindOf(tag_t record) {
    const LINKED_FEATURE_PARMS* p = LINKED_FEATURE_ask_parms(record);
    return p ? p->m_kind : -1;
}

bool IsKind(tag_t record, std::initializer_list<int> kinds) {
    const int kind = KindOf(record);
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

}  // namespace

// The part must resolve to a loaded object, because its pointer is used unchecked to find the root
// object group. The parameters join that group, the same one as the part's, before they are filled
// in and attached to the record. A new feature starts with only the linked bit set, and a null
// name is stored as an empty string.
tag_t LINKED_FEATURE_create(tag_t part, int time_stamp, LINKED_FEATURE_kind_t kind, const char* name) {
    const tag_t record = FREC_create(part, time_stamp);
    OM::Object* parms = OM_create_object(LINKED_FEATURE_PARMSClassId);
    OM_add_to_root_object_group(OM_ask_root_object_group(TAG_ask_pointer_of_tag(part)), parms);
    OM_set_int(parms, LINKED_FEATURE_PARMS::kindAttId, kind);
    OM_set_int(parms, LINKED_FEATURE_PARMS::stateAttId, LINKED_FEATURE_linked);
    OM_set_string(parms, LINKED_FEATURE_PARMS::nameAttId, name ? name : "");
    FREC_set_parms(record, OM_ask_object_tag(parms));
    return record;
}

// Both steps are checked: the tag must be a feature record, and its parameters must be of the
// linked class. A datum feature with parameters of another class therefore gives null, which is
// how callers tell linked features from the rest.
LINKED_FEATURE_PARMS* LINKED_FEATURE_ask_parms(tag_t record) {
    if (!OM::TagIfLoadedOfClass<Orvo::FEATURE_RECORD>(record)) return nullptr;
    return OM::TagIfLoadedOfClass<LINKED_FEATURE_PARMS>(FREC_ask_parms(record));
}

// Replaces the whole state word and the reason. To change one bit, start from the present m_state,
// as EXTRACT_clear_extract_dumb_inactive_bits does; passing a lone bit would drop the linked bit.
void LINKED_FEATURE_set_state(tag_t record, int state, int inactive_reason) {
    LINKED_FEATURE_PARMS* p = LINKED_FEATURE_ask_parms(record);
    if (!p) return;
    OM_set_int(p, LINKED_FEATURE_PARMS::stateAttId, state);
    OM_set_int(p, LINKED_FEATURE_PARMS::inactive_reasonAttId, inactive_reason);
}

// Clears two bits and keeps the others: linked, broken and held becomes linked and held. The
// reason goes back to 0 along with the inactive bit.
void EXTRACT_clear_extract_dumb_inactive_bits(tag_t record) {
    const LINKED_FEATURE_PARMS* p = LINKED_FEATURE_ask_parms(record);
    if (!p) return;
    LINKED_FEATURE_set_state(record, p->m_state & ~(LINKED_FEATURE_broken | LINKED_FEATURE_inactive), 0);
}

// Appends, so the old length is the index of the new element. A null transform adds nothing to the
// transforms: adding A without one and then B with X leaves two sources but one transform, with X
// at index 0. An index into one array is thus not always an index into the other.
void LINKED_FEATURE_add_source(tag_t record, tag_t source, tag_t xform) {
    LINKED_FEATURE_PARMS* p = LINKED_FEATURE_ask_parms(record);
    if (!p) return;
    const int n = OM_ask_array_length(p, LINKED_FEATURE_PARMS::sourcesAttId);
    OM_set_array_length(p, LINKED_FEATURE_PARMS::sourcesAttId, n + 1);
    OM_set_tag_elem(p, LINKED_FEATURE_PARMS::sourcesAttId, n, source);
    if (xform != NULL_TAG) {
        const int m = OM_ask_array_length(p, LINKED_FEATURE_PARMS::xformsAttId);
        OM_set_array_length(p, LINKED_FEATURE_PARMS::xformsAttId, m + 1);
        OM_set_tag_elem(p, LINKED_FEATURE_PARMS::xformsAttId, m, xform);
    }
}

// The attribute must be one of the single-tag attributes of the parameters class; the sources and
// transforms are arrays and are filled by LINKED_FEATURE_add_source.
void LINKED_FEATURE_set_tag(tag_t record, const OM::AttributeId& attribute, tag_t value) {
    if (LINKED_FEATURE_PARMS* p = LINKED_FEATURE_ask_parms(record)) OM_set_tag(p, attribute, value);
}

tag_t FREC_ask_parms_of_frec(tag_t record) { return FREC_ask_parms(record); }

// A tag that is already a feature record is returned as it is; any other object leads to the
// oldest record that made it.
tag_t MODL_ask_parent_frec(tag_t object) {
    return OM::TagIfLoadedOfClass<Orvo::FEATURE_RECORD>(object) ? object : frec_by_eid(object);
}

// Lists the part's loaded feature records by ascending time stamp. The caller receives an SM_alloc
// array even when the count is 0, since at least one slot is allocated, and must release it in
// that case too.
int FREC_ask_frecs_of_part(tag_t part, tag_t** records) {
    std::vector<std::pair<int, tag_t>> found;
    OM::Object* partObject = part ? TAG_ask_pointer_of_tag(part) : nullptr;
    const OM_rog_t group = partObject ? OM_ask_root_object_group(partObject) : 0;
    if (group != 0)
        for (tag_t t = OM_cycle_root_object_group(group, NULL_TAG); t != NULL_TAG;
             t = OM_cycle_root_object_group(group, t))
            if (OM::TagIfLoadedOfClass<Orvo::FEATURE_RECORD>(t)) found.emplace_back(FREC_ask_time_stamp(t), t);
    // The stable sort keeps records with equal stamps in the order of the group: stamps 5, 2, 5
    // come out as 2, then the two 5s as they were met.
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    *records = static_cast<tag_t*>(SM_alloc(sizeof(tag_t) * std::max<std::size_t>(found.size(), 1)));
    for (std::size_t i = 0; i < found.size(); ++i) (*records)[i] = found[i].second;
    return static_cast<int>(found.size());
}

// Empties the buffer first, so a record without a name or type leaves an empty string. A null
// buffer or a size below 1 is refused before anything is written.
void get_proper_feature_name(tag_t record, char* name, int size) {
    if (!name || size <= 0) return;
    name[0] = '\0';
    const LINKED_FEATURE_PARMS* p = LINKED_FEATURE_ask_parms(record);
    const char* text = p ? OM_ask_string(p, LINKED_FEATURE_PARMS::nameAttId) : nullptr;
    // Other features are named by their type and time stamp, "DATUM_PLANE(3)".
    std::string typed;
    // The string is declared outside this block because text points into it until the copy below.
    // The type is tested first, so the record's pointer is only used when a type was found.
    if (!text && *FREC_ask_type(record) != '\0') {
        typed = std::string(FREC_ask_type(record)) + "(" +
                std::to_string(OM_ask_int(TAG_ask_pointer_of_tag(record), Orvo::FEATURE_RECORD::time_stampAttId)) + ")";
        text = typed.c_str();
    }
    if (!text) return;
    // Copies at most size - 1 characters, and the line after it sets the terminator that strncpy
    // omits on truncation: with size 6, "DATUM_PLANE(3)" becomes "DATUM".
    std::strncpy(name, text, static_cast<std::size_t>(size) - 1);
    name[size - 1] = '\0';
}

// Covers the whole copy family, so a mirror, face or region record satisfies this as well as its
// own narrower predicate. COPY_BODY_ask_defining_body relies on it to decide which records have a
// defining body.
bool COPY_BODY_is_copy_frec(tag_t record) {
    return IsKind(record, {LINKED_FEATURE_copy_body, LINKED_FEATURE_mirror_body, LINKED_FEATURE_extract_face,
                           LINKED_FEATURE_extract_region});
}
bool MIRROR_is_mirror_frec(tag_t record) { return IsKind(record, {LINKED_FEATURE_mirror_body}); }
// Extracted faces and regions are not counted here; they belong to the copy family above.
bool EXTRACT_is_extract_frec(tag_t record) {
    return IsKind(record, {LINKED_FEATURE_extract, LINKED_FEATURE_extract_curve, LINKED_FEATURE_extract_point,
                           LINKED_FEATURE_extract_string});
}
bool EXTRACT_is_face_frec(tag_t record) { return IsKind(record, {LINKED_FEATURE_extract_face}); }
bool EXTRACT_is_region_frec(tag_t record) { return IsKind(record, {LINKED_FEATURE_extract_region}); }
// The kind alone is not enough: a string extract qualifies only while its linkable bit is set.
bool EXTRACT_string_is_linkable_string(tag_t record) {
    const LINKED_FEATURE_PARMS* p = LINKED_FEATURE_ask_parms(record);
    return p && p->m_kind == LINKED_FEATURE_extract_string && (p->m_state & LINKED_FEATURE_linkable_string);
}
bool GWRAP_is_wrap_geometry_feature(tag_t record) { return IsKind(record, {LINKED_FEATURE_wrap_geometry}); }
bool XX_is_extract_exterior_feature(tag_t record) { return IsKind(record, {LINKED_FEATURE_extract_exterior}); }
bool ModlCurve_is_curves_frec(tag_t record) { return IsKind(record, {LINKED_FEATURE_curves}); }
bool PROM_FEAT_is_prom_frec(tag_t record) { return IsKind(record, {LINKED_FEATURE_promotion}); }
bool GEXP_is_gexp_frec(tag_t record) { return IsKind(record, {LINKED_FEATURE_geometric_expression}); }
bool DATUM_CSYS_is_pilo(tag_t record) {
    const LINKED_FEATURE_PARMS* p = LINKED_FEATURE_ask_parms(record);
    return p && p->m_kind == LINKED_FEATURE_datum_csys && p->IsPositionIndependent();
}
// Since EXTRACT_is_extract_frec leaves out faces and regions, an extracted face gives false here
// even with the position-independent bit set.
bool EXTRACT_is_extracted_pilo(tag_t record) {
    const LINKED_FEATURE_PARMS* p = LINKED_FEATURE_ask_parms(record);
    return p && EXTRACT_is_extract_frec(record) && p->IsPositionIndependent();
}
tag_t COPY_BODY_ask_defining_body(tag_t record) {
    const LINKED_FEATURE_PARMS* p = LINKED_FEATURE_ask_parms(record);
    // A deleted body leaves its dead tag in the reference: missing all the same.
    const tag_t body = p && COPY_BODY_is_copy_frec(record) ? p->m_definingBody : NULL_TAG;
    return body != NULL_TAG && TAG_ask_pointer_of_tag(body) ? body : NULL_TAG;
}
// A linked feature's body is the one it links; any other feature's (a datum
// axis or datum plane feature's datum among them) is the first entity it made.
tag_t FREC_ask_body_eid_p(tag_t record) {
    // Linked parameters settle the answer: their stored body is returned even when it is null, and
    // the record's outputs are not consulted.
    if (const LINKED_FEATURE_PARMS* p = LINKED_FEATURE_ask_parms(record)) return p->m_body;
    const Orvo::FEATURE_RECORD* r = OM::TagIfLoadedOfClass<Orvo::FEATURE_RECORD>(record);
    const std::vector<tag_t> outputs = r ? Orvo::Timeline::OutputsOf(r) : std::vector<tag_t>{};
    // Only the first output counts. If it has been deleted the answer is NULL_TAG, even when a
    // later output is still alive.
    return !outputs.empty() && TAG_ask_pointer_of_tag(outputs.front()) ? outputs.front() : NULL_TAG;
}
// A datum coordinate system is recognised by its kind alone, but a datum extract is told apart by
// the entity type of its body: 196 gives an axis, 197 a plane. Without a live body there is
// nothing to inspect, and the result is RIPL_FEATURE_other.
int Ripl_ask_feature_type(tag_t record) {
    constexpr int kDatumAxisType = 196, kDatumPlaneType = 197;
    const LINKED_FEATURE_PARMS* p = LINKED_FEATURE_ask_parms(record);
    if (!p) return RIPL_FEATURE_other;
    if (p->m_kind == LINKED_FEATURE_datum_csys) return RIPL_FEATURE_datum_csys;
    if (p->m_kind != LINKED_FEATURE_datum_extract || !TAG_ask_pointer_of_tag(p->m_body)) return RIPL_FEATURE_other;
    switch (RM_ask_entity_type(p->m_body)) {
    case kDatumAxisType: return RIPL_FEATURE_datum_axis;
    case kDatumPlaneType: return RIPL_FEATURE_datum_plane;
    default: return RIPL_FEATURE_other;
    }
}
// Returns the live curves in output order in an SM_alloc array that passes to the caller. One slot
// is allocated even when there are none, so the array has to be released whatever the count.
int EXTRACT_string_ask_curves(tag_t record, tag_t** curves) {
    // A string extract makes curves, not a body: its curves are the outputs of its record.
    std::vector<tag_t> made;
    // The kind test also guarantees that the tag is a loaded record, which OutputsOf needs because
    // it takes the pointer unchecked. Deleted outputs are still listed there and are dropped here.
    if (IsKind(record, {LINKED_FEATURE_extract_string}))
        for (tag_t output : Orvo::Timeline::OutputsOf(TAG_ask_pointer_of_tag(record)))
            if (TAG_ask_pointer_of_tag(output)) made.push_back(output);
    *curves = static_cast<tag_t*>(SM_alloc(sizeof(tag_t) * std::max<std::size_t>(made.size(), 1)));
    std::copy(made.begin(), made.end(), *curves);
    return static_cast<int>(made.size());
}
tag_t SO_ask_terminal_frec(tag_t object, int /*flag1*/, int /*flag2*/) { return frec_by_eid(object); }

// Finds the neighbour in the part's time-stamp order, not by subtracting from the stamp: among
// stamps 2, 5 and 9, the record before 9 is the one with 5. Each call lists and sorts the part's
// records anew, which matters inside a loop.
tag_t FREC_ask_previous_frec(tag_t record) {
    if (!OM::TagIfLoadedOfClass<Orvo::FEATURE_RECORD>(record)) return NULL_TAG;
    tag_t* records = nullptr;
    const int n = FREC_ask_frecs_of_part(PART_ask_part_of_object(record), &records);
    tag_t previous = NULL_TAG;
    // Starts at 1 because the first record has no predecessor and must give NULL_TAG.
    for (int i = 1; i < n; ++i)
        if (records[i] == record) previous = records[i - 1];
    SM_free(records);
    return previous;
}

bool RIPL_is_link_broken(tag_t record) {
    const LINKED_FEATURE_PARMS* p = LINKED_FEATURE_ask_parms(record);
    return p && p->IsBroken();
}
// Tests the linked bit alone, so a broken link still counts as long as that bit is set.
bool Orvo::Assy::Ripl::InfoUtils::IsIP(tag_t record) {
    const LINKED_FEATURE_PARMS* p = LINKED_FEATURE_ask_parms(record);
    return p && p->IsLinked();
}

// Replaces the link's sources and transforms; a count of 0 just clears them. Both arrays are
// emptied first because LINKED_FEATURE_add_source appends, and a second call would otherwise add
// to the old links. The state bits, body and seed face stay as they were.
void RIPL_set_link_data(tag_t record, int count, const tag_t* sources, const tag_t* xforms) {
    LINKED_FEATURE_PARMS* p = LINKED_FEATURE_ask_parms(record);
    if (!p) return;
    OM_set_array_length(p, LINKED_FEATURE_PARMS::sourcesAttId, 0);
    OM_set_array_length(p, LINKED_FEATURE_PARMS::xformsAttId, 0);
    // The sources must hold count entries, and so must the transforms unless that pointer is null,
    // which means no source has one.
    for (int i = 0; i < count; ++i) LINKED_FEATURE_add_source(record, sources[i], xforms ? xforms[i] : NULL_TAG);
}

// Sources and transforms are replaced in either case. With keep_seed_face set, the seed_face
// argument is ignored and the stored face remains.
void RIPL_set_link_region_data(tag_t record, int count, const tag_t* sources, const tag_t* xforms, tag_t seed_face,
                               bool keep_seed_face) {
    LINKED_FEATURE_PARMS* p = LINKED_FEATURE_ask_parms(record);
    if (!p) return;
    RIPL_set_link_data(record, count, sources, xforms);
    if (!keep_seed_face) OM_set_tag(p, LINKED_FEATURE_PARMS::seed_faceAttId, seed_face);
}

// Writes all four references together, so a NULL_TAG argument erases the former value instead of
// keeping it. The sources and transforms are not touched.
void RIPL_set_link_mirror_data(tag_t record, tag_t body, tag_t body_xform, tag_t plane, tag_t plane_xform) {
    LINKED_FEATURE_PARMS* p = LINKED_FEATURE_ask_parms(record);
    if (!p) return;
    OM_set_tag(p, LINKED_FEATURE_PARMS::defining_bodyAttId, body);
    OM_set_tag(p, LINKED_FEATURE_PARMS::mirror_body_xformAttId, body_xform);
    OM_set_tag(p, LINKED_FEATURE_PARMS::mirror_planeAttId, plane);
    OM_set_tag(p, LINKED_FEATURE_PARMS::mirror_plane_xformAttId, plane_xform);
}

// The addresses of the two parameters serve as arrays of one element. A null point gives a count
// of 0, which clears the link and leaves the transform unused.
void RIPL_set_linked_pt_point(tag_t record, tag_t point, tag_t xform) {
    RIPL_set_link_data(record, point != NULL_TAG ? 1 : 0, &point, &xform);
}
