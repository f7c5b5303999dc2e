// Feature records' own data, body and face references, and the current-model
// record of a part. Who uses a body, and which face reference a face has, come
// from the object manager's reference index.
#include "timeline/refs.h"

#include <algorithm>
#include <map>
#include <vector>

#include "bedrock/memory.h"
#include "bedrock/om_cast.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/update.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "timeline/edge_refs.h"
#include "timeline/frec.h"

using Orvo::BODY_REFERENCE;
using Orvo::FACE_REFERENCE;
using Orvo::FEATURE_RECORD;

namespace {

// These three give null for a tag that is not loaded or is of another class, so the functions
// below test the pointer once and need no separate class check.
FEATURE_RECORD* Record(tag_t tag) { return Orvo::OM::TagIfLoadedOfClass<FEATURE_RECORD>(tag); }
BODY_REFERENCE* Body(tag_t tag) { return Orvo::OM::TagIfLoadedOfClass<BODY_REFERENCE>(tag); }
FACE_REFERENCE* Face(tag_t tag) { return Orvo::OM::TagIfLoadedOfClass<FACE_REFERENCE>(tag); }

// A new object of the class in the part's group.
Orvo::OM::Object* MakeInPart(int classId, tag_t part) {
    Orvo::OM::Object* o = OM_create_object(classId);
    OM_add_to_root_object_group(OM_ask_root_object_group(TAG_ask_pointer_of_tag(part)), o);
    return o;
}

// The old length is the index of the new slot: with 2 entries the array grows to 3 and the value
// goes to index 2. Duplicates are not looked for here.
void Append(Orvo::OM::Object* o, const Orvo::OM::AttributeId& att, tag_t value) {
    const int n = OM_ask_array_length(o, att);
    OM_set_array_length(o, att, n + 1);
    OM_set_tag_elem(o, att, n, value);
}

// A list in host memory for the caller.
int Give(const std::vector<tag_t>& tags, int* count, tag_t** list) {
    // Either output may be null when the caller wants only the other; the count is returned in any
    // case.
    if (count) *count = static_cast<int>(tags.size());
    // At least one element is allocated, so an empty list still yields a block. The caller owns it
    // and releases it with SM_free.
    if (list) {
        *list = static_cast<tag_t*>(SM_alloc(sizeof(tag_t) * std::max<std::size_t>(tags.size(), 1)));
        std::copy(tags.begin(), tags.end(), *list);
    }
    return static_cast<int>(tags.size());
}

// Loaded objects of class T (or a subclass) that refer to `object` through the
// attribute, each once.
template <class T>
std::vector<tag_t> Referrers(const Orvo::OM::Object* object, const Orvo::OM::AttributeId& att) {
    Orvo::OM::Object** referrers = nullptr;
    const int n = OM_ask_referencing_objects(object, &att, &referrers);
    std::vector<tag_t> tags;
    for (int i = 0; i < n; ++i) {
        const tag_t t = OM_ask_object_tag(referrers[i]);
        // The search keeps the first appearance of each tag, so the result follows the order of
        // the reference index.
        if (Orvo::OM::TagIfLoadedOfClass<T>(t) && std::find(tags.begin(), tags.end(), t) == tags.end())
            tags.push_back(t);
    }
    SM_free(referrers);
    return tags;
}

// Map nodes do not move when others are inserted, so a pointer to one part's record stays valid
// while records for more parts are added.
std::map<tag_t, Orvo::CM_part_s>& CmRecords() {
    static std::map<tag_t, Orvo::CM_part_s> records;
    return records;
}

}  // namespace

tag_t FREC_create(tag_t part, int time_stamp) {
    auto* r = static_cast<FEATURE_RECORD*>(MakeInPart(FEATURE_RECORDClassId, part));
    OM_set_int(r, FEATURE_RECORD::time_stampAttId, time_stamp);
    return OM_ask_object_tag(r);
}

// A tag that is no loaded record answers 0, which looks the same as a record stamped 0.
int FREC_ask_time_stamp(tag_t record) {
    FEATURE_RECORD* r = Record(record);
    return r ? OM_ask_int(r, FEATURE_RECORD::time_stampAttId) : 0;
}

tag_t FREC_ask_parms(tag_t record) {
    FEATURE_RECORD* r = Record(record);
    return r ? OM_ask_tag(r, FEATURE_RECORD::parmsAttId) : NULL_TAG;
}

// Records hold the link to their parameters, so they have to be searched for. Each one found is
// checked again with FREC_ask_parms, and one that refers to this object only in another way is not
// logged for update.
void Orvo::FEATURE_PARMS::notify_link_invalidated(const tag_t*) {
    tag_t* records = nullptr;
    const int count = FREC_ask_referencing_frecs_of_object(OM_ask_object_tag(this), &records);
    for (int i = 0; i < count; ++i)
        if (FREC_ask_parms(records[i]) == OM_ask_object_tag(this))
            UPDATE_log_object_to_update(TAG_ask_pointer_of_tag(records[i]));
    SM_free(records);
}

void FREC_set_parms(tag_t record, tag_t parms) {
    if (FEATURE_RECORD* r = Record(record)) OM_set_tag(r, FEATURE_RECORD::parmsAttId, parms);
}

tag_t FREC_ask_tool_body(tag_t record) {
    FEATURE_RECORD* r = Record(record);
    return r ? OM_ask_tag(r, FEATURE_RECORD::tool_bodyAttId) : NULL_TAG;
}

void FREC_set_tool_body(tag_t record, tag_t body_reference) {
    if (FEATURE_RECORD* r = Record(record)) OM_set_tag(r, FEATURE_RECORD::tool_bodyAttId, body_reference);
}

// Adding the same body twice stores two entries; BREF_ask_frecs_using_bref still lists the record
// once.
void FREC_add_used_body(tag_t record, tag_t body_reference) {
    if (FEATURE_RECORD* r = Record(record)) Append(r, FEATURE_RECORD::used_bodiesAttId, body_reference);
}

void FREC_add_parent(tag_t record, tag_t reference) {
    FEATURE_RECORD* r = Record(record);
    // Parents can only be loaded face or edge references; any other tag is ignored without an
    // error.
    if (!r || (!Face(reference) && !Orvo::OM::TagIfLoadedOfClass<Orvo::EDGE_REFERENCE>(reference))) return;
    const int n = OM_ask_array_length(r, FEATURE_RECORD::parentsAttId);
    // A parent already in the list is not added again, so parents keep the order in which they
    // were first added.
    for (int i = 0; i < n; ++i)
        if (OM_ask_tag_elem(r, FEATURE_RECORD::parentsAttId, i) == reference) return;
    Append(r, FEATURE_RECORD::parentsAttId, reference);
}

int FMI_invoke_ask_parents(tag_t record, int /*asReferences*/, int* count, tag_t** parents) {
    // The outputs are cleared first, so the error return and the empty result both leave a count
    // of 0 and a null list.
    if (count) *count = 0;
    if (parents) *parents = nullptr;
    FEATURE_RECORD* r = Record(record);
    if (!r) return TIMELINE_ERR_not_a_feature;
    std::vector<tag_t> live;
    const int n = OM_ask_array_length(r, FEATURE_RECORD::parentsAttId);
    for (int i = 0; i < n; ++i) {
        const tag_t t = OM_ask_tag_elem(r, FEATURE_RECORD::parentsAttId, i);
        // Entries whose reference is no longer loaded are left out of the answer but stay in the
        // record. With three stored and one gone, the caller gets two.
        if (Face(t) || Orvo::OM::TagIfLoadedOfClass<Orvo::EDGE_REFERENCE>(t)) live.push_back(t);
    }
    // Returning here keeps the list null; Give would allocate a block even for no entries.
    if (live.empty()) return 0;
    Give(live, count, parents);
    return 0;
}

void FREC_set_kind(tag_t record, bool meta, bool instance, bool convertible) {
    FEATURE_RECORD* r = Record(record);
    if (!r) return;
    // All three flags are written on every call, so a caller that changes one must pass the
    // present values of the other two.
    OM_set_logical(r, FEATURE_RECORD::metaAttId, meta);
    OM_set_logical(r, FEATURE_RECORD::instanceAttId, instance);
    OM_set_logical(r, FEATURE_RECORD::convertibleAttId, convertible);
}

bool FREC_is_a_meta_frec(tag_t record) {
    FEATURE_RECORD* r = Record(record);
    return r && OM_ask_logical(r, FEATURE_RECORD::metaAttId);
}

bool FREC_is_an_instance(tag_t record) {
    FEATURE_RECORD* r = Record(record);
    return r && OM_ask_logical(r, FEATURE_RECORD::instanceAttId);
}

bool FMA_can_be_converted(tag_t record) {
    FEATURE_RECORD* r = Record(record);
    return r && OM_ask_logical(r, FEATURE_RECORD::convertibleAttId);
}

int FREC_ask_brefs(tag_t record, int* count, tag_t** brefs) {
    FEATURE_RECORD* r = Record(record);
    if (!r) {
        // Unlike FMI_invoke_ask_parents, this error path still hands out an allocated list with a
        // count of 0, so the caller frees it whatever the return code.
        Give({}, count, brefs);
        return TIMELINE_ERR_not_a_feature;
    }
    // The link is stored on the body reference, by BREF_add_frec, and the record itself holds no
    // list of them; the bodies are therefore found backwards through the index.
    Give(Referrers<BODY_REFERENCE>(r, BODY_REFERENCE::recordsAttId), count, brefs);
    return 0;
}

tag_t FEATURE_PARMS_create(tag_t part, int class_id) { return OM_ask_object_tag(MakeInPart(class_id, part)); }

tag_t BREF_create(tag_t part) { return OM_ask_object_tag(MakeInPart(BODY_REFERENCEClassId, part)); }

// The record tag is stored unchecked. BREF_ask_frecs_of_bref filters when it reads, so a tag that
// is no loaded record never shows up there.
void BREF_add_frec(tag_t body_reference, tag_t record) {
    if (BODY_REFERENCE* b = Body(body_reference)) Append(b, BODY_REFERENCE::recordsAttId, record);
}

int BREF_ask_frecs_of_bref(tag_t body_reference, int* count, tag_t** records) {
    std::vector<tag_t> tags;
    if (BODY_REFERENCE* b = Body(body_reference)) {
        const int n = OM_ask_array_length(b, BODY_REFERENCE::recordsAttId);
        for (int i = 0; i < n; ++i) {
            const tag_t t = OM_ask_tag_elem(b, BODY_REFERENCE::recordsAttId, i);
            if (Record(t)) tags.push_back(t);
        }
    }
    return Give(tags, count, records);
}

// Tool body users come first, then the records that list the body as used. If A has it as tool
// body and both A and B list it as used, the answer is A, B.
int BREF_ask_frecs_using_bref(tag_t body_reference, int* count, tag_t** records) {
    std::vector<tag_t> tags;
    if (BODY_REFERENCE* b = Body(body_reference)) {
        for (const Orvo::OM::AttributeId* att : {&FEATURE_RECORD::tool_bodyAttId, &FEATURE_RECORD::used_bodiesAttId})
            for (tag_t t : Referrers<FEATURE_RECORD>(b, *att))
                if (std::find(tags.begin(), tags.end(), t) == tags.end()) tags.push_back(t);
    }
    return Give(tags, count, records);
}

int BREF_ask_all_frecs_of_bref(tag_t body_reference, int* count, tag_t** records) {
    return BREF_ask_frecs_of_bref(body_reference, count, records);
}

tag_t BREF_ask_root_frec_of_bref(tag_t body_reference) {
    tag_t* records = nullptr;
    int n = 0;
    BREF_ask_frecs_of_bref(body_reference, &n, &records);
    // The root is the earliest added record that is still loaded; when the first one is gone, the
    // next takes its place.
    const tag_t root = n > 0 ? records[0] : NULL_TAG;
    SM_free(records);
    return root;
}

tag_t FREF_create(tag_t face_entity, tag_t record) {
    // The part is taken from the face entity, so the reference lives in the same part as its face,
    // whatever part the record is in.
    auto* f = static_cast<FACE_REFERENCE*>(MakeInPart(FACE_REFERENCEClassId, RM_ask_rm_part_of_entity(face_entity)));
    OM_set_tag(f, FACE_REFERENCE::faceAttId, face_entity);
    OM_set_tag(f, FACE_REFERENCE::recordAttId, record);
    return OM_ask_object_tag(f);
}

tag_t ASSO_lookup_into_eid_ref_map(tag_t entity) {
    Orvo::OM::Object* o = entity ? TAG_ask_pointer_of_tag(entity) : nullptr;
    if (!o) return NULL_TAG;
    const std::vector<tag_t> refs = Referrers<FACE_REFERENCE>(o, FACE_REFERENCE::faceAttId);
    // A face can have several references; the first one the index reports is the answer.
    return refs.empty() ? NULL_TAG : refs.front();
}

tag_t FREF_ask_fref_of_face(int kernel_face) {
    // Kernel face 0 is answered without calling pxlook, and a face with no entity tag gives
    // NULL_TAG.
    const tag_t entity = kernel_face ? pxlook(kernel_face) : NULL_TAG;
    return entity ? ASSO_lookup_into_eid_ref_map(entity) : NULL_TAG;
}

// Gives one label for each reference to the face that has a loaded record: the record's time stamp
// and the reference's zero-based place among that record's face references. If a record stamped 7
// has references r0, r1 and r2, a face referred to by r1 gets {7, 1}.
int FREF_ask_raw_face_label_attributes(int kernel_face, FREF_raw_label_s** labels) {
    *labels = nullptr;
    const tag_t entity = kernel_face ? pxlook(kernel_face) : NULL_TAG;
    Orvo::OM::Object* face = entity ? TAG_ask_pointer_of_tag(entity) : nullptr;
    if (!face) return 0;
    std::vector<FREF_raw_label_s> pairs;
    for (const tag_t reference : Referrers<FACE_REFERENCE>(face, FACE_REFERENCE::faceAttId)) {
        const tag_t record = FREF_ask_frec_of_fref(reference);
        if (record == NULL_TAG) continue;
        const std::vector<tag_t> made = Referrers<FACE_REFERENCE>(TAG_ask_pointer_of_tag(record),
                                                                  FACE_REFERENCE::recordAttId);
        // The place is worked out anew on each call from the index order and is not stored
        // anywhere.
        const auto place = std::find(made.begin(), made.end(), reference) - made.begin();
        pairs.push_back({static_cast<unsigned int>(FREC_ask_time_stamp(record)), static_cast<int>(place)});
    }
    // With no labels the output stays null; otherwise the caller owns the array.
    if (pairs.empty()) return 0;
    *labels = static_cast<FREF_raw_label_s*>(SM_alloc(sizeof(FREF_raw_label_s) * pairs.size()));
    std::copy(pairs.begin(), pairs.end(), *labels);
    return static_cast<int>(pairs.size());
}

tag_t FREF_ask_frec_of_fref(tag_t face_reference) {
    FACE_REFERENCE* f = Face(face_reference);
    // The stored record is checked as well as the reference, so a record that is no longer loaded
    // reads as none.
    return f && Record(f->m_record) ? f->m_record : NULL_TAG;
}

bool FREF_is_solid_fref(tag_t face_reference) {
    FACE_REFERENCE* f = Face(face_reference);
    return f && f->m_face != NULL_TAG && ES_solid_is_a_face(f->m_face);
}

int ASSO_ask_tv_tag_of_fref(const FACE_REFERENCE* face_reference) {
    if (!face_reference || !Face(OM_ask_object_tag(face_reference))) return 0;
    return ES_solid_ask_tavrid_tag(OM_ask_tag(face_reference, FACE_REFERENCE::faceAttId));
}

tag_t FREF_ask_zw_eid_of_fref(tag_t face_reference) {
    const FACE_REFERENCE* f = Face(face_reference);
    const tag_t entity = f ? OM_ask_tag(f, FACE_REFERENCE::faceAttId) : NULL_TAG;
    // The reference may outlast its face, so the stored tag is only handed out while its entity is
    // loaded.
    return Orvo::OM::TagIfLoaded(entity) ? entity : NULL_TAG;
}

// A tag that is no loaded face reference becomes a null pointer here, which is answered with 0.
int FREF_ask_face_on_top_target(tag_t face_reference) { return ASSO_ask_tv_tag_of_fref(Face(face_reference)); }

Orvo::CM_part_s* PART_ask_cm_part_of_part_p(Orvo::PART_part* part) {
    if (!part) return nullptr;
    // Indexing creates the record on the first request, so a non-null part always gets one. The
    // key is the part's tag, the same key that CM_set_history_free uses.
    return &CmRecords()[OM_ask_object_tag(part)];
}

// This may come before anyone asks for the part's record; it is then created here and found later
// under the same tag.
void CM_set_history_free(tag_t part, bool history_free) { CmRecords()[part].history_free = history_free ? 1 : 0; }
