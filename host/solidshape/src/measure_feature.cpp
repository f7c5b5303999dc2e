// Measurement features: their parameters class (schema Orvo::SOLIDSHAPE, after
// the curve features' classes) and the queries the measurements make of them.
#include "solidshape/measure_feature.h"

#include <algorithm>
#include <vector>

#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "docu/om_table.h"
#include "docu/so.h"
#include "timeline/frec.h"
#include "timeline/linked_features.h"
#include "timeline/refs.h"

// Creates measurement features and answers questions about them. A feature consists of a record,
// which holds the outputs, and a parameters object of the class registered here, which holds the
// kind. ParmsOf is the gate of the queries: a record counts as a measurement only if its
// parameters are of this class, and other tags give NULL_TAG, false or 0. Creation needs the class
// id and kindAttId, so the class must be registered first.
int MEASURE_feature_parmsClassId = 0;

namespace {

namespace OM = Orvo::OM;

class MeasureFeatureParms : public Orvo::FEATURE_PARMS {
public:
    static OM::AttributeId kindAttId;
    int m_kind;

protected:
    friend struct Orvo::Docu::ClassAccess;
    MeasureFeatureParms(int classId, void* omData) : Orvo::FEATURE_PARMS(classId, omData) {}
};
OM::AttributeId MeasureFeatureParms::kindAttId;

const char* const kSchemaNames[] = {"SOLIDSHAPE", "Orvo::SOLIDSHAPE"};

OM::ClassAttributeStruct g_atts[] = {
    Orvo::Docu::AttributeEntry(&MEASURE_feature_parmsClassId, &MeasureFeatureParms::kindAttId, "kind", 101,
                               OM_FIELD_OFFSET(MeasureFeatureParms, m_kind), OM::kTypeInt),
};

// The attribute count is worked out from the array, so a new row in g_atts needs no change here.
OM::ClassRegistrant g_measureParms("Orvo::MEASURE_feature_parms", 0, nullptr, &MEASURE_feature_parmsClassId, 500, 0,
                                   sizeof(g_atts) / sizeof(g_atts[0]), g_atts, "Orvo::FEATURE_PARMS",
                                   "Orvo::SOLIDSHAPE", 2, kSchemaNames, 1,
                                   Orvo::Docu::ClassAccess::Create<MeasureFeatureParms>,
                                   Orvo::Docu::ClassAccess::Size<MeasureFeatureParms>, nullptr, nullptr);

// The parameters of a live measurement feature, null for anything else.
const MeasureFeatureParms* ParmsOf(tag_t record) {
    // Only a tag that is its own parent record goes on; NULL_TAG is refused before the lookup.
    if (record == NULL_TAG || MODL_ask_parent_frec(record) != record) return nullptr;
    const tag_t parms = FREC_ask_parms_of_frec(record);
    OM::Object* o = parms ? TAG_ask_pointer_of_tag(parms) : nullptr;
    // The class test has to come before the cast, which checks nothing itself, and stubs are
    // refused because callers read m_kind straight from the object.
    if (!o || OM_is_stub(o) || !OM::IsSubClass(o->GetClassId(), MEASURE_feature_parmsClassId)) return nullptr;
    return static_cast<const MeasureFeatureParms*>(o);
}

}  // namespace

tag_t MEASURE_create_feature(tag_t part, int time_stamp, int kind, int count, const tag_t outputs[]) {
    // The arguments are checked before anything is created, so a refused call leaves no half-built
    // record in the part. The code counts on ERROR_raise not returning.
    if (kind != MEASURE_FEATURE_other && kind != MEASURE_FEATURE_mass_property)
        ERROR_raise(__FILE__, __LINE__, SOLIDSHAPE_ERR_bad_measure_feature, "Unknown measurement kind %d", kind);
    // With a count of 0 the outputs pointer may be null; the tests on count keep std::find away
    // from it.
    if (count < 0 || (count > 0 && !outputs) ||
        (count > 0 && std::find(outputs, outputs + count, NULL_TAG) != outputs + count))
        ERROR_raise(__FILE__, __LINE__, SOLIDSHAPE_ERR_bad_measure_feature, "%d outputs, or a null one", count);
    const tag_t record = FREC_create(part, time_stamp);
    const tag_t parms = FEATURE_PARMS_create(part, MEASURE_feature_parmsClassId);
    OM_set_int(TAG_ask_pointer_of_tag(parms), MeasureFeatureParms::kindAttId, kind);
    FREC_set_parms(record, parms);
    OM::Object* r = TAG_ask_pointer_of_tag(record);
    // The length is set first so that the elements written next have their places.
    OM_set_array_length(r, Orvo::FEATURE_RECORD::outputsAttId, count);
    for (int i = 0; i < count; ++i) OM_set_tag_elem(r, Orvo::FEATURE_RECORD::outputsAttId, i, outputs[i]);
    return record;
}

tag_t MEASURE_ask_frec_of_measure_exp(tag_t expression) {
    const tag_t record = expression ? frec_by_eid(expression) : NULL_TAG;
    // An expression that belongs to some other kind of feature gives NULL_TAG, not that feature's
    // record.
    return ParmsOf(record) ? record : NULL_TAG;
}

bool MEASURE_is_mass_property_frec(tag_t record) {
    const MeasureFeatureParms* parms = ParmsOf(record);
    return parms && parms->m_kind == MEASURE_FEATURE_mass_property;
}

// Returns the number of tags found. The array comes from SM_alloc and passes to the caller; with
// nothing found it stays null and the result is 0.
int MEASURE__ask_so_of_frec(tag_t record, tag_t** scalars) {
    *scalars = nullptr;
    if (!ParmsOf(record)) return 0;
    OM::Object* r = TAG_ask_pointer_of_tag(record);
    std::vector<tag_t> found;
    const int n = OM_ask_array_length(r, Orvo::FEATURE_RECORD::outputsAttId);
    for (int i = 0; i < n; ++i) {
        const tag_t t = OM_ask_tag_elem(r, Orvo::FEATURE_RECORD::outputsAttId, i);
        // Outputs that are null or fail SO_is_so are skipped and the rest keep their order, so the
        // result can be smaller than the record's output count.
        if (t != NULL_TAG && SO_is_so(t)) found.push_back(t);
    }
    if (!found.empty()) {
        *scalars = static_cast<tag_t*>(SM_alloc(sizeof(tag_t) * found.size()));
        std::copy(found.begin(), found.end(), *scalars);
    }
    return static_cast<int>(found.size());
}
