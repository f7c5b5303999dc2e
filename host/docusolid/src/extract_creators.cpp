// Linked reference sets and linked parts.
#include "docusolid/extract_creators.h"

#include <algorithm>
#include <string>

#include "bedrock/memory.h"
#include "docu/part.h"
#include "instances/mating.h"
#include "timeline/linked_features.h"

namespace {

// The time stamp after the part's last feature.
int NextStamp(tag_t part) {
    tag_t* records = nullptr;
    const int n = FREC_ask_frecs_of_part(part, &records);
    // Relies on the last record of the list carrying the latest stamp: 7 there gives 8, and a part
    // without records starts at 1.
    const int stamp = n > 0 ? FREC_ask_time_stamp(records[n - 1]) + 1 : 1;
    SM_free(records);
    return stamp;
}

}  // namespace

// Each member of the set becomes a source of one feature, so an empty set gives a feature without
// sources. A null name gives "LINKED_REFSET()".
tag_t ES_refset_create_extract(tag_t part, int /*mode*/, tag_t referenceSet, const char* name) {
    if (!PART_is_part_loaded(part) || !OCC_is_ref_set(referenceSet)) return NULL_TAG;
    const std::string featureName = std::string("LINKED_REFSET(") + (name ? name : "") + ")";
    const tag_t feature = LINKED_FEATURE_create(part, NextStamp(part), LINKED_FEATURE_extract, featureName.c_str());
    for (tag_t member : OCC_ask_ref_set_members(referenceSet)) LINKED_FEATURE_add_source(feature, member, NULL_TAG);
    return feature;
}

// The source part itself is the single source, not its contents. Both parts must be loaded, or
// nothing is created.
tag_t ES_rm_part_create_extract(tag_t part, int /*mode*/, tag_t sourcePart) {
    if (!PART_is_part_loaded(part) || !PART_is_part_loaded(sourcePart)) return NULL_TAG;
    const tag_t feature = LINKED_FEATURE_create(part, NextStamp(part), LINKED_FEATURE_extract, "LINKED_PART");
    LINKED_FEATURE_add_source(feature, sourcePart, NULL_TAG);
    return feature;
}
