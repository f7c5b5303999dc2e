// Registries of the faceted-body and lightweight measurement callbacks and their
// forwarders.
#include "core/geom_reg.h"

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "core/entity_types.h"
#include "docu/rm.h"

namespace {

// Each flag is kept apart from its record because a record may be registered with null callbacks:
// the assertions test the flag, the forwarders test the single pointer before calling it.
struct Registry {
    bool facetRegistered = false;
    GEOM_REG_data_s facet{};
    bool lightweightRegistered = false;
    SOLIDSHAPE_REG_data_s lightweight{};
};

// The registry is built at the first call, so a registration made from another file's static
// initialiser still finds it constructed.
Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

// The forwarders may only be used after the registration that supplies them; above
// checking level 0 that is asserted.
void AssertFacetRegistered() {
    // At level 0 a missing registration is not reported here; the forwarders then meet null
    // callbacks and return their fallback result.
    if (MACH__checking_level > 0 && !TheRegistry().facetRegistered)
        ERROR_assertion_failed("geom_reg", __LINE__, "%s", "geom_initialized");
}

void AssertLightweightRegistered() {
    if (MACH__checking_level > 0 && !TheRegistry().lightweightRegistered)
        ERROR_assertion_failed("geom_reg", __LINE__, "%s", "geom_initialized");
}

}  // namespace

// The first non-null record wins. A null one leaves the registry open for a later call, while a
// second record is ignored without a message. The pointers are copied, so the caller's record need
// not outlive the call.
void GEOM_REG_register(const GEOM_REG_data_s* data) {
    Registry& registry = TheRegistry();
    if (registry.facetRegistered || data == nullptr) return;
    registry.facetRegistered = true;
    registry.facet.measure_distance = data->measure_distance;
    registry.facet.measure_distance_with_transform = data->measure_distance_with_transform;
    registry.facet.is_facet_body = data->is_facet_body;
    registry.facet.has_avail_solid = data->has_avail_solid;
}

// Follows the same first-record rule with its own flag, so the two registrations may come in
// either order.
void SOLIDSHAPE_REG_register(const SOLIDSHAPE_REG_data_s* data) {
    Registry& registry = TheRegistry();
    if (registry.lightweightRegistered || data == nullptr) return;
    registry.lightweightRegistered = true;
    registry.lightweight.should_measure_lightweight = data->should_measure_lightweight;
    registry.lightweight.compute_min_distance_for_lightweight = data->compute_min_distance_for_lightweight;
}

// Passes the callback's result on unchanged. Without a callback the result is 1 and neither points
// nor distance is written.
int GEOM_REG_FACET_measure_distance(tag_t first, tag_t second, double points[6], double* distance) {
    AssertFacetRegistered();
    auto callback = TheRegistry().facet.measure_distance;
    return callback ? callback(first, second, points, distance) : 1;
}

int GEOM_REG_FACET_measure_distance_with_transform(tag_t first, tag_t second, double points[6], MTX4_s* firstTransform,
                                                   MTX4_s* secondTransform) {
    if (MACH__checking_level > 0) {
        AssertFacetRegistered();
        if (first == NULL_TAG) ERROR_assertion_failed("geom_reg", __LINE__, "%s", "tag_1 != NULL_TAG");
        if (second == NULL_TAG) ERROR_assertion_failed("geom_reg", __LINE__, "%s", "tag_2 != NULL_TAG");
    }
    // Both queries write the same subtype variable, since the decision below compares types alone.
    int firstType = 0, secondType = 0, subtype = 0;
    RM_ask_entity_type_and_subtype(first, &firstType, &subtype);
    RM_ask_entity_type_and_subtype(second, &secondType, &subtype);

    const GEOM_REG_data_s& facet = TheRegistry().facet;
    // Two faceted bodies are always tried; other objects when the record knows one as such.
    bool tryIt = firstType == ES_FACET_BODY_TYPE && secondType == ES_FACET_BODY_TYPE;
    // The callback is asked when the types have not settled the matter, and about the second
    // object when the first is not a faceted body. One faceted body out of two is enough: a
    // recognised first object and an unrecognised second are tried. Without the callback such a
    // mixed pair gives 1.
    if (!tryIt && facet.is_facet_body) tryIt = facet.is_facet_body(first) || facet.is_facet_body(second);
    // A nonzero callback result counts as success and becomes 0 here, so 1 turns into 0 and 0 into
    // 1. The plain distance forwarder does no such inversion.
    if (tryIt && facet.measure_distance_with_transform &&
        facet.measure_distance_with_transform(first, second, points, firstTransform, secondTransform))
        return 0;
    return 1;
}

// Without a callback the result is false and no output is written, so callers should initialise
// their variables, as the two wrappers below do.
bool GEOM_REG_FACET_has_avail_solid(tag_t object, unsigned* solidOccurrence, bool* flag, unsigned* value,
                                    unsigned* solid, bool* loaded) {
    AssertFacetRegistered();
    auto callback = TheRegistry().facet.has_avail_solid;
    return callback ? callback(object, solidOccurrence, flag, value, solid, loaded) : false;
}

// The answer is the loaded flag, not the callback's own return value, which is dropped. The output
// is written even when the answer is false, and is 0 without a callback.
bool GEOM_REG_FACET_has_loaded_solid(tag_t object, unsigned* solid) {
    unsigned solidOccurrence = 0, value = 0, availableSolid = 0;
    bool flag = false, loaded = false;
    GEOM_REG_FACET_has_avail_solid(object, &solidOccurrence, &flag, &value, &availableSolid, &loaded);
    *solid = availableSolid;
    return loaded;
}

// Makes the same query as the function above but hands out the occurrence and drops the solid.
bool GEOM_REG_FACET_has_loaded_solid_occurrence(tag_t object, unsigned* solidOccurrence) {
    unsigned occurrence = 0, value = 0, availableSolid = 0;
    bool flag = false, loaded = false;
    GEOM_REG_FACET_has_avail_solid(object, &occurrence, &flag, &value, &availableSolid, &loaded);
    *solidOccurrence = occurrence;
    return loaded;
}

bool GEOM_REG_MEASURE_UTILS_should_measure_lightweight(bool flag, tag_t first, tag_t second) {
    AssertLightweightRegistered();
    auto callback = TheRegistry().lightweight.should_measure_lightweight;
    return callback ? callback(flag, first, second) : false;
}

// Without a callback the result is false, and the two points and the distance stay as the caller
// passed them.
bool GEOM_REG_MEASURE_UTILS_compute_min_distance_for_lightweight(tag_t first, double firstPoint[3], tag_t second,
                                                                 double secondPoint[3], double* distance) {
    AssertLightweightRegistered();
    auto callback = TheRegistry().lightweight.compute_min_distance_for_lightweight;
    return callback ? callback(first, firstPoint, second, secondPoint, distance) : false;
}
