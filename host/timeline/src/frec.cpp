// Feature records and their queries. The feature that made an entity is found
// through the object manager's reference index: the records whose outputs hold
// the entity refer to it.
#include "timeline/frec.h"

#include <algorithm>
#include <vector>

#include "bedrock/memory.h"
#include "bedrock/om_cast.h"
#include "docutools/docutools.h"

using Orvo::FEATURE_RECORD;

namespace {

// Answers queries about feature records given by tag. A tag is first resolved to a loaded
// FEATURE_RECORD; one that is something else yields null, and the queries then answer false, zero
// or an error code. To get from an entity to the records that made it, the code asks which objects
// refer to it through their outputs attribute and keeps those that resolve to records. The
// referrer arrays are released with SM_free once their tags have been read.
FEATURE_RECORD* RecordOf(tag_t tag) { return Orvo::OM::TagIfLoadedOfClass<FEATURE_RECORD>(tag); }

// The live records among whose outputs the entity is, in the order the
// references were made (oldest first).
int RecordsMaking(tag_t entity, tag_t* records, int max) {
    Orvo::OM::Object* o = TAG_ask_pointer_of_tag(entity);
    if (!o) return 0;
    Orvo::OM::Object** referrers = nullptr;
    const int n = OM_ask_referencing_objects(o, &FEATURE_RECORD::outputsAttId, &referrers);
    int found = 0;
    // The count stops at max, so it tells how many tags were written, not how many makers exist:
    // three makers with max 2 give 2.
    for (int i = 0; i < n && found < max; ++i)
        if (RecordOf(OM_ask_object_tag(referrers[i]))) records[found++] = OM_ask_object_tag(referrers[i]);
    SM_free(referrers);
    return found;
}

}  // namespace

namespace Orvo {

// Zeroes the vector before reporting that there is no data, so the caller never reads
// uninitialised numbers. A null pointer is accepted here.
int FEATURE_RECORD::ask_direction(double direction[3]) {
    if (direction) std::fill(direction, direction + 3, 0.0);
    return TIMELINE_ERR_no_feature_data;
}

int FEATURE_RECORD::ask_point(double point[3]) {
    if (point) std::fill(point, point + 3, 0.0);
    return TIMELINE_ERR_no_feature_data;
}

namespace {
tag_t g_partBeingReplayed = NULL_TAG;
}

tag_t CM::GetPartBeingReplayed() { return g_partBeingReplayed; }
void CM::SetPartBeingReplayed(tag_t part) { g_partBeingReplayed = part; }

}  // namespace Orvo

// Asking for a single record gives the oldest maker; without one the tag stays NULL_TAG.
tag_t frec_by_eid(tag_t entity) {
    tag_t record = NULL_TAG;
    RecordsMaking(entity, &record, 1);
    return record;
}

tag_t MODL_ask_feature_of_rm_entity(tag_t entity) { return frec_by_eid(entity); }

// A non-empty result is an SM_alloc array that passes to the caller. When the count is 0, *records
// is null and nothing was allocated.
int FREC_ask_referencing_frecs_of_object(tag_t object, tag_t** records) {
    *records = nullptr;
    Orvo::OM::Object* o = object ? TAG_ask_pointer_of_tag(object) : nullptr;
    if (!o) return 0;
    Orvo::OM::Object** referrers = nullptr;
    const int n = OM_ask_referencing_top_objects(o, FEATURE_RECORDClassId, &referrers);
    std::vector<tag_t> live;
    for (int i = 0; i < n; ++i)
        if (RecordOf(OM_ask_object_tag(referrers[i]))) live.push_back(OM_ask_object_tag(referrers[i]));
    SM_free(referrers);
    if (!live.empty()) {
        *records = static_cast<tag_t*>(SM_alloc(sizeof(tag_t) * live.size()));
        std::copy(live.begin(), live.end(), *records);
    }
    return static_cast<int>(live.size());
}

// Reports at most two records, and unused slots hold NULL_TAG: an edge with one maker returns 1
// and leaves records[1] null.
int EREF_ask_edge_label_of_edge(tag_t edge, tag_t records[2]) {
    records[0] = records[1] = NULL_TAG;
    return RecordsMaking(edge, records, 2);
}

int FMI_invoke_ask_direction(tag_t record, double direction[3]) {
    FEATURE_RECORD* r = RecordOf(record);
    if (!r) {
        std::fill(direction, direction + 3, 0.0);
        return TIMELINE_ERR_not_a_feature;
    }
    return r->ask_direction(direction);
}

int FMI_invoke_ask_point(tag_t record, double point[3]) {
    FEATURE_RECORD* r = RecordOf(record);
    if (!r) {
        std::fill(point, point + 3, 0.0);
        return TIMELINE_ERR_not_a_feature;
    }
    return r->ask_point(point);
}

bool FLEX_is_flexed_frec(tag_t record) {
    FEATURE_RECORD* r = RecordOf(record);
    return r && OM_ask_logical(r, FEATURE_RECORD::flexedAttId);
}

void FLEX_set_flexed_frec(tag_t record, bool flexed) {
    if (FEATURE_RECORD* r = RecordOf(record)) OM_set_logical(r, FEATURE_RECORD::flexedAttId, flexed);
}

int FEATURE_RECORD::GetSlaveApplicationId() const { return OM_ask_int(this, slave_application_idAttId); }

void FREC_set_slave_application_id(tag_t record, int application) {
    if (FEATURE_RECORD* r = RecordOf(record)) OM_set_int(r, FEATURE_RECORD::slave_application_idAttId, application);
}

bool SUP_is_feature_suppressed(tag_t record) {
    FEATURE_RECORD* r = RecordOf(record);
    return r && OM_ask_logical(r, FEATURE_RECORD::suppressedAttId);
}

bool FREC_is_rolling_back(tag_t /*part*/) { return false; }

bool FREC_eligible_for_rollforward(tag_t /*record*/) { return false; }

// The box and both radii are fetched only because the query delivers them, then dropped. The type
// is optional and is written even when an error is returned.
int CM_get_face_data(tag_t face, int* type, double point[3], double normal[3]) {
    double box[6], radius = 0.0, second = 0.0;
    int sense = 1, surfaceType = 0;
    const int error = TX_face_ask_data(face, &surfaceType, point, normal, box, &radius, &second, &sense);
    if (type) *type = surfaceType;
    // For this surface type alone a negative sense reverses the normal, so (1, 2, 3) becomes (-1,
    // -2, -3).
    if (error == 0 && surfaceType == 4001 && sense < 0 && normal)
        for (int k = 0; k < 3; ++k) normal[k] = -normal[k];
    return error;
}

// Applies the same filter as RecordsMaking but without a limit, so the count can size the buffer
// in es_dcurve_ask_link_rec.
int es_dcurve_ask_num_links(tag_t curve) {
    Orvo::OM::Object* o = TAG_ask_pointer_of_tag(curve);
    if (!o) return 0;
    Orvo::OM::Object** referrers = nullptr;
    const int n = OM_ask_referencing_objects(o, &FEATURE_RECORD::outputsAttId, &referrers);
    int links = 0;
    for (int i = 0; i < n; ++i) links += RecordOf(OM_ask_object_tag(referrers[i])) ? 1 : 0;
    SM_free(referrers);
    return links;
}

// The index is zero-based and follows the oldest-first order: with two makers, index 1 gives the
// newer and index 2 leaves the link null. The second tag stays null for every index.
void es_dcurve_ask_link_rec(tag_t curve, int index, ES_dcurve_link_rec_s* link) {
    link->tags[0] = link->tags[1] = NULL_TAG;
    const int n = es_dcurve_ask_num_links(curve);
    if (index < 0 || index >= n) return;
    std::vector<tag_t> records(static_cast<std::size_t>(n));
    RecordsMaking(curve, records.data(), n);
    link->tags[0] = records[static_cast<std::size_t>(index)];
}
