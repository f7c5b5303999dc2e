// The session's current feature version and the algorithm versions of feature
// records.
#include "timeline/feature_versions.h"

#include "bedrock/error.h"
#include "bedrock/om_cast.h"
#include "timeline/frec.h"

namespace {

// Keeps one process-wide current version, starting at FREC_DEFAULT_CURRENT_VERSION, and reads or
// writes the algorithm version stored on a single record. The two are independent here: changing
// the current version touches no record.
int g_currentVersion = FREC_DEFAULT_CURRENT_VERSION;

}  // namespace

int FREC_ask_current_version() { return g_currentVersion; }

void FREC_set_current_version(int version) { g_currentVersion = version; }

int FREC_ask_algorithm_version(tag_t record) {
    const auto* r = Orvo::OM::TagIfLoadedOfClass<Orvo::FEATURE_RECORD>(record);
    return r ? OM_ask_int(r, Orvo::FEATURE_RECORD::algorithm_versionAttId) : 0;
}

// Raises an error for a tag that is no loaded feature record, where the query above answers 0.
void FREC_set_algorithm_version(tag_t record, int version) {
    auto* r = Orvo::OM::TagIfLoadedOfClass<Orvo::FEATURE_RECORD>(record);
    if (!r) ERROR_raise(__FILE__, __LINE__, TIMELINE_ERR_not_a_feature, "%u is no feature record", record);
    OM_set_int(r, Orvo::FEATURE_RECORD::algorithm_versionAttId, version);
}

tag_t FREC_find_child_frec_of_so(tag_t so, int /*flag*/) { return MODL_ask_feature_of_rm_entity(so); }
