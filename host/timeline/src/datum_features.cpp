// Datum features: kind tests by the type name of a typed feature record, and the
// datum coordinate system feature of its components.
#include "timeline/datum_features.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "bedrock/memory.h"
#include "bedrock/om_cast.h"
#include "timeline/face_features.h"
#include "timeline/frec.h"
#include "frec_outputs.h"

namespace OM = Orvo::OM;

namespace {

bool IsOfType(tag_t record, const char* type) { return std::strcmp(FREC_ask_type(record), type) == 0; }

}  // namespace

void FREC_add_output(tag_t record, tag_t entity) {
    Orvo::FEATURE_RECORD* r = OM::TagIfOfClass<Orvo::FEATURE_RECORD>(record);
    if (!r || !TAG_ask_pointer_of_tag(entity)) return;
    const std::vector<tag_t> outputs = Orvo::Timeline::OutputsOf(r);
    if (std::find(outputs.begin(), outputs.end(), entity) != outputs.end()) return;
    const int n = static_cast<int>(outputs.size());
    OM_set_array_length(r, Orvo::FEATURE_RECORD::outputsAttId, n + 1);
    OM_set_tags(r, Orvo::FEATURE_RECORD::outputsAttId, n, 1, &entity);
}

bool DATUM_CSYS_is_csys_frec(tag_t record) { return IsOfType(record, FEATURE_TYPE_DATUM_CSYS); }
bool DATUM_is_frec_a_daxis(tag_t record) { return IsOfType(record, FEATURE_TYPE_DATUM_AXIS); }
bool DATUM_is_an_absolute_daxis(tag_t record) { return IsOfType(record, FEATURE_TYPE_ABSOLUTE_DATUM_AXIS); }
bool DATUM_is_frec_a_dplane(tag_t record) { return IsOfType(record, FEATURE_TYPE_DATUM_PLANE); }
bool DATUM_is_an_absolute_dplane(tag_t record) { return IsOfType(record, FEATURE_TYPE_ABSOLUTE_DATUM_PLANE); }
bool DOP_is_dop_frec(tag_t record) { return IsOfType(record, FEATURE_TYPE_DATUM_ON_PATH); }
bool IsFrecIntersectionPoint(tag_t record) { return IsOfType(record, FEATURE_TYPE_INTERSECTION_POINT); }

tag_t DATUM_CSYS_ask_feature_of_component(tag_t object) {
    OM::Object* o = object ? TAG_ask_pointer_of_tag(object) : nullptr;
    if (!o) return NULL_TAG;
    OM::Object** referrers = nullptr;
    const int n = OM_ask_referencing_objects(o, &Orvo::FEATURE_RECORD::outputsAttId, &referrers);
    tag_t feature = NULL_TAG;
    for (int i = 0; i < n && feature == NULL_TAG; ++i) {
        const tag_t record = OM_ask_object_tag(referrers[i]);
        if (DATUM_CSYS_is_csys_frec(record)) feature = record;
    }
    SM_free(referrers);
    return feature;
}

tag_t MODL_ask_feature_of_general_object(tag_t object) { return frec_by_eid(object); }

// The icon is an attribute of the record (for the session only), not an entry
// keyed by its tag: it goes with the record when that is deleted and comes back
// with it on undo, and a record that takes another's tag does not take its icon.
void FREC_set_icon_name(tag_t record, const char* icon) {
    Orvo::FEATURE_RECORD* r = OM::TagIfOfClass<Orvo::FEATURE_RECORD>(record);
    if (!r) return;
    OM_set_string(r, Orvo::FEATURE_RECORD::iconAttId, icon);
}

char* FREC_ask_icon_name(tag_t record) {
    const Orvo::FEATURE_RECORD* r = OM::TagIfOfClass<Orvo::FEATURE_RECORD>(record);
    if (!r) return nullptr;
    const char* icon = OM_ask_string(r, Orvo::FEATURE_RECORD::iconAttId);
    return icon ? SM_string_copy(icon) : nullptr;
}
