// Edge references: their class, the uses and snapshots features record on them,
// and the queries from an edge to its reference and back. Which reference an
// edge entity has comes from the object manager's reference index.
#include "timeline/edge_refs.h"

#include <algorithm>
#include <vector>

#include "bedrock/memory.h"
#include "bedrock/om_cast.h"
#include "docu/om_table.h"
#include "docu/rm.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "timeline/frec.h"
#include "timeline/refs.h"
#include "tvkernel/tvkernel.h"

using Orvo::EDGE_REFERENCE;
using Orvo::Docu::AttributeEntry;
using Orvo::Docu::ClassAccess;
namespace OM = Orvo::OM;

// A constant initial value is in place before any registrant runs, so start-up cannot reset an id
// that has already been assigned.
int EDGE_REFERENCEClassId = 0;

namespace Orvo {
// A reference to the global above, so both names read the same id.
int& EDGE_REFERENCE::ThisClassId = EDGE_REFERENCEClassId;
// Objects in one file are initialised from top to bottom. These ids have to stay above g_atts and
// g_eref, which get their addresses.
OM::AttributeId EDGE_REFERENCE::edgeAttId;
OM::AttributeId EDGE_REFERENCE::recordAttId;
OM::AttributeId EDGE_REFERENCE::faceAttId;
OM::AttributeId EDGE_REFERENCE::used_byAttId;
OM::AttributeId EDGE_REFERENCE::snapshot_recordsAttId;
OM::AttributeId EDGE_REFERENCE::snapshot_curvesAttId;
}  // namespace Orvo

namespace {

constexpr const char* kSchema = "Orvo::TIMELINE";
const char* const kSchemaNames[] = {"TIMELINE", "Orvo::TIMELINE"};
constexpr unsigned kSchemaVersion = 1;

// Each row ties an attribute id to its name, number and field. The rows are marked as references;
// the way back from an edge entity in EREF_ask_eref_of_entity relies on the edge row's id. The two
// snapshot rows form one table of pairs and must be changed together.
OM::ClassAttributeStruct g_atts[] = {
    AttributeEntry(&EDGE_REFERENCEClassId, &EDGE_REFERENCE::edgeAttId, "edge", 101,
                   OM_FIELD_OFFSET(EDGE_REFERENCE, m_edge), OM::kTypeTag, OM::kAttReference),
    AttributeEntry(&EDGE_REFERENCEClassId, &EDGE_REFERENCE::recordAttId, "record", 102,
                   OM_FIELD_OFFSET(EDGE_REFERENCE, m_record), OM::kTypeTag, OM::kAttReference),
    AttributeEntry(&EDGE_REFERENCEClassId, &EDGE_REFERENCE::faceAttId, "face", 103,
                   OM_FIELD_OFFSET(EDGE_REFERENCE, m_face), OM::kTypeTag, OM::kAttReference),
    AttributeEntry(&EDGE_REFERENCEClassId, &EDGE_REFERENCE::used_byAttId, "used_by", 104,
                   OM_FIELD_OFFSET(EDGE_REFERENCE, m_usedBy), OM::kTypeTag, OM::kAttVariableArray | OM::kAttReference,
                   OM::kVariableLength),
    AttributeEntry(&EDGE_REFERENCEClassId, &EDGE_REFERENCE::snapshot_recordsAttId, "snapshot_records", 105,
                   OM_FIELD_OFFSET(EDGE_REFERENCE, m_snapshotRecords), OM::kTypeTag,
                   OM::kAttVariableArray | OM::kAttReference, OM::kVariableLength),
    AttributeEntry(&EDGE_REFERENCEClassId, &EDGE_REFERENCE::snapshot_curvesAttId, "snapshot_curves", 106,
                   OM_FIELD_OFFSET(EDGE_REFERENCE, m_snapshotCurves), OM::kTypeTag,
                   OM::kAttVariableArray | OM::kAttReference, OM::kVariableLength),
};

// The 6 is the number of rows in g_atts and the 2 the number of names in kSchemaNames; adding a
// row or a name means raising its count here.
OM::ClassRegistrant g_eref("Orvo::EDGE_REFERENCE", 0, nullptr, &EDGE_REFERENCEClassId, 116, 0, 6, g_atts,
                           "Orvo::OM::TaggedObject", kSchema, 2, kSchemaNames, kSchemaVersion,
                           ClassAccess::Create<EDGE_REFERENCE>, ClassAccess::Size<EDGE_REFERENCE>, nullptr, nullptr);

// Gives null for a tag that is not loaded or is of another class, so one null test covers both in
// the functions below.
EDGE_REFERENCE* Eref(tag_t tag) { return OM::TagIfLoadedOfClass<EDGE_REFERENCE>(tag); }

// A loaded entity, else 0.
tag_t LiveEntity(tag_t tag) { return OM::TagIfLoaded(tag) ? tag : NULL_TAG; }

// Returns a copy, so the attribute can be changed while the result is in use.
std::vector<tag_t> Tags(const OM::Object* o, const OM::AttributeId& att) {
    const int n = OM_ask_array_length(o, att);
    std::vector<tag_t> tags(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) tags[static_cast<std::size_t>(i)] = OM_ask_tag_elem(o, att, i);
    return tags;
}

// With 3 tags stored, the length becomes 4 and the value goes to index 3. The array has to be
// lengthened first so that the slot exists.
void Append(OM::Object* o, const OM::AttributeId& att, tag_t value) {
    const int n = OM_ask_array_length(o, att);
    OM_set_array_length(o, att, n + 1);
    OM_set_tag_elem(o, att, n, value);
}

// The face references in the used-by list that are still live, each once.
std::vector<tag_t> LiveUsers(const EDGE_REFERENCE* e) {
    std::vector<tag_t> users;
    // The stored list can still name face references that were deleted or unloaded since they were
    // added, so the filter runs at each read. The order of first appearance is kept.
    for (const tag_t t : Tags(e, EDGE_REFERENCE::used_byAttId))
        if (OM::TagIfLoadedOfClass<Orvo::FACE_REFERENCE>(t) && std::find(users.begin(), users.end(), t) == users.end())
            users.push_back(t);
    return users;
}

}  // namespace

// The list is built from the users live at this moment and does not follow later changes. Its
// nodes belong to it, so node pointers must not outlive the returned list.
CM_LIST_t EDGE_REFERENCE::GetUsedbyFrefList() const { return CM_LIST_t(LiveUsers(this)); }

// Only the edge entity has to be loaded. The record and the face are stored as given and are
// tested when they are read, so either may be null.
tag_t EREF_create(tag_t edge_entity, tag_t record, tag_t face_entity) {
    if (LiveEntity(edge_entity) == NULL_TAG) return NULL_TAG;
    OM::Object* e = OM_create_object(EDGE_REFERENCEClassId);
    // The reference joins the root object group of the edge's part, not that of the record or the
    // face.
    const tag_t part = RM_ask_rm_part_of_entity(edge_entity);
    OM_add_to_root_object_group(OM_ask_root_object_group(TAG_ask_pointer_of_tag(part)), e);
    OM_set_tag(e, EDGE_REFERENCE::edgeAttId, edge_entity);
    OM_set_tag(e, EDGE_REFERENCE::recordAttId, record);
    OM_set_tag(e, EDGE_REFERENCE::faceAttId, face_entity);
    return OM_ask_object_tag(e);
}

void EREF_add_used_by_fref(tag_t edge_reference, tag_t face_reference) {
    EDGE_REFERENCE* e = Eref(edge_reference);
    if (!e || !OM::TagIfLoadedOfClass<Orvo::FACE_REFERENCE>(face_reference)) return;
    const std::vector<tag_t> users = Tags(e, EDGE_REFERENCE::used_byAttId);
    // Compares with the raw list, stale tags included, so adding the same face reference twice
    // leaves one entry.
    if (std::find(users.begin(), users.end(), face_reference) == users.end())
        Append(e, EDGE_REFERENCE::used_byAttId, face_reference);
}

// Keeps one curve per record in two parallel arrays: the curve at index i belongs to the record at
// index i. With records R1 and R2 stored, a call for R2 overwrites curve 1, while a call for R3
// appends to both arrays.
void EREF_add_curve_snapshot(tag_t edge_reference, tag_t record, tag_t curve) {
    EDGE_REFERENCE* e = Eref(edge_reference);
    if (!e || record == NULL_TAG) return;
    const std::vector<tag_t> records = Tags(e, EDGE_REFERENCE::snapshot_recordsAttId);
    const auto at = std::find(records.begin(), records.end(), record);
    if (at != records.end()) {
        OM_set_tag_elem(e, EDGE_REFERENCE::snapshot_curvesAttId, static_cast<int>(at - records.begin()), curve);
        return;
    }
    // Both appends have to happen together; if the lengths differed, EREF_find_curve_snapshot
    // would pair records with the wrong curves.
    Append(e, EDGE_REFERENCE::snapshot_recordsAttId, record);
    Append(e, EDGE_REFERENCE::snapshot_curvesAttId, curve);
}

// The stored tag is checked on each call, so a reference whose edge is no longer loaded gives null
// even though the reference itself still exists.
tag_t EREF_ask_zw_eid_of_eref(tag_t edge_reference) {
    const EDGE_REFERENCE* e = Eref(edge_reference);
    return e ? LiveEntity(OM_ask_tag(e, EDGE_REFERENCE::edgeAttId)) : NULL_TAG;
}

tag_t EREF_ask_frec_of_eref(tag_t edge_reference) {
    const EDGE_REFERENCE* e = Eref(edge_reference);
    const tag_t record = e ? OM_ask_tag(e, EDGE_REFERENCE::recordAttId) : NULL_TAG;
    return OM::TagIfLoadedOfClass<Orvo::FEATURE_RECORD>(record) ? record : NULL_TAG;
}

bool EREF_is_solid_eref(tag_t edge_reference) {
    const tag_t entity = EREF_ask_zw_eid_of_eref(edge_reference);
    return entity != NULL_TAG && ES_solid_is_a_edge(entity);
}

// Returns 0 when the reference is unknown, its edge is not loaded or the entity is not a solid
// edge.
int EREF_ask_edge_of_eref(tag_t edge_reference) {
    return EREF_is_solid_eref(edge_reference) ? ES_solid_ask_tavrid_tag(EREF_ask_zw_eid_of_eref(edge_reference)) : 0;
}

// Picks the fin of the edge that lies on the face stored in the reference, or the first fin if
// none does. With fins 10 and 11 and only the loop of 11 on the stored face, the result is 11.
int EREF_ask_fin_of_eref(tag_t edge_reference) {
    const int edge = EREF_ask_edge_of_eref(edge_reference);
    if (edge == 0) return 0;
    int n = 0;
    TK_ENTITY_t* fins = nullptr;
    if (TK_EDGE_ask_fins(edge, &n, &fins) != TK_ERROR_no_errors || n == 0) {
        TK_MEMORY_free(fins);
        return 0;
    }
    // Eref cannot be null here, since a nonzero edge was already found through it. If the face was
    // not given or is no longer loaded, face stays 0, the loop does not run and the first fin is
    // returned.
    const tag_t faceEntity = LiveEntity(OM_ask_tag(Eref(edge_reference), EDGE_REFERENCE::faceAttId));
    const int face = faceEntity != NULL_TAG ? ES_solid_ask_tavrid_tag(faceEntity) : 0;
    int chosen = fins[0];
    for (int i = 0; i < n && face != 0; ++i) {
        TK_ENTITY_t loop = 0, loopFace = 0;
        // A fin whose loop or face cannot be asked is passed over like one on another face,
        // without failing the call.
        if (TK_FIN_ask_loop(fins[i], &loop) == TK_ERROR_no_errors &&
            TK_LOOP_ask_face(loop, &loopFace) == TK_ERROR_no_errors && loopFace == face) {
            chosen = fins[i];
            break;
        }
    }
    TK_MEMORY_free(fins);
    return chosen;
}

// Goes backwards from the edge entity, asking for the objects that refer to it through the edge
// attribute. If several references hold the same edge, the first one listed is returned.
tag_t EREF_ask_eref_of_entity(tag_t entity) {
    const OM::Object* o = LiveEntity(entity) ? TAG_ask_pointer_of_tag(entity) : nullptr;
    if (!o) return NULL_TAG;
    OM::Object** referrers = nullptr;
    const int n = OM_ask_referencing_objects(o, &EDGE_REFERENCE::edgeAttId, &referrers);
    tag_t found = NULL_TAG;
    for (int i = 0; i < n && found == NULL_TAG; ++i) {
        const tag_t t = OM_ask_object_tag(referrers[i]);
        // Checks that the referrer is a loaded edge reference; others are skipped and the search
        // goes on.
        if (Eref(t)) found = t;
    }
    SM_free(referrers);
    return found;
}

// The kernel edge is first turned into its entity, then the entity into its reference; 0 or an
// edge without an entity gives null.
tag_t EREF_find_eref_of_edge(int kernel_edge) {
    const tag_t entity = kernel_edge ? pxlook(kernel_edge) : NULL_TAG;
    return entity ? EREF_ask_eref_of_entity(entity) : NULL_TAG;
}

tag_t EREF_find_curve_snapshot(tag_t edge_reference, tag_t record) {
    const EDGE_REFERENCE* e = Eref(edge_reference);
    if (!e || record == NULL_TAG) return NULL_TAG;
    const std::vector<tag_t> records = Tags(e, EDGE_REFERENCE::snapshot_recordsAttId);
    const auto at = std::find(records.begin(), records.end(), record);
    if (at == records.end()) return NULL_TAG;
    // The index found among the records also selects the curve. A curve that is no longer loaded
    // reads as null, the same answer as for no snapshot.
    return LiveEntity(OM_ask_tag_elem(e, EDGE_REFERENCE::snapshot_curvesAttId, static_cast<int>(at - records.begin())));
}

// Counts live users only: a reference whose users are all gone is unused, even if its stored list
// is not empty.
bool EREF_is_eref_used(tag_t edge_reference) {
    const EDGE_REFERENCE* e = Eref(edge_reference);
    return e && !LiveUsers(e).empty();
}
