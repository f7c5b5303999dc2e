// The B-spline curve entity: its attributes beyond the definition, its
// curvature-derivative conditions, icon and journal names; the module start-up
// (with the class's services: evaluators of spline entities, splines from B-curve
// evaluators) and the creator of placeholder splines.
#include "splines/bcurve.h"

#include <cstring>

#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "bedrock/om.h"
#include "calculus/evaluator.h"
#include "core/build_variant.h"
#include "core/class_services.h"
#include "core/entity_types.h"
#include "core/es_point.h"
#include "curves/entity_evaluators.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "docutools/bcurve_entities.h"
#include "docutools/docutools.h"
#include "instances/occ.h"
#include "numera/vector.h"
#include "sheet/vdg.h"
#include "solidshape/features.h"
#include "splines/BCURVE.h"
#include "timeline/frec.h"
#include "timeline/refs.h"
#include "constraint_queries.h"

namespace {


template <class T>
T* NewArray(int count) {
    return static_cast<T*>(SM_alloc(sizeof(T) * count));
}

template <class T>
void Release(T** array) {
    if (*array) SM_free(*array);
    *array = nullptr;
}

// Whether the curve's first feature link names a feature record whose parameters
// are those of a law spline or a helix (or of a subclass of either).
bool MadeBySplineFeature(tag_t curve) {
    if (es_dcurve_ask_num_links(curve) < 1) return false;
    ES_dcurve_link_rec_s link{};
    es_dcurve_ask_link_rec(curve, 0, &link);
    const Orvo::OM::Object* record = TAG_ask_pointer_of_tag(link.tags[0]);
    if (!record || !Orvo::OM::IsSubClass(record->GetClassId(), FEATURE_RECORDClassId)) return false;
    const Orvo::OM::Object* parms = TAG_ask_pointer_of_tag(FREC_ask_parms(link.tags[0]));
    if (!parms) return false;
    const int cls = parms->GetClassId();
    return Orvo::OM::IsSubClass(cls, SPLINE_LAW_feature_parmsClassId) ||
           Orvo::OM::IsSubClass(cls, HELIX_feature_parmsClassId);
}

}  // namespace

namespace Orvo {

void BCURVE::set_algorithm_version(int version) { SetAlgorithmVersion(static_cast<short>(version)); }
int BCURVE::get_algorithm_version() const { return GetAlgorithmVersion(); }
void BCURVE::set_uniform_segments(bool uniform) { SetUniformSegments(uniform); }
bool BCURVE::get_uniform_segments() const { return GetUniformSegments(); }

void BCURVE::set_constraint_index_array(int count, const int* indices) {
    if (count <= 0) {
        SetConstraintIndicesLength(0);
        return;
    }
    SetConstraintIndicesLength(count);
    OM_set_ints(this, constraint_indicesAttId, 0, count, indices);
}

void BCURVE::get_constraint_index_array(int* count, int** indices) const {
    *count = GetConstraintIndicesLength();
    Release(indices);
    if (*count > 0) {
        *indices = NewArray<int>(*count);
        OM_ask_ints(this, constraint_indicesAttId, 0, *count, *indices);
    }
}

void BCURVE::set_curvature_derivatives(int count, const int* positions, const double* vectors, const int* types) {
    count = count < 0 ? 0 : count;
    // Every vector is tested before the first condition is added or written: a
    // refused set leaves the conditions as they were.
    for (int j = 0; j < count; ++j)
        if (!Math::AllFinite(vectors + 3 * j, 3))
            ERROR_raise(__FILE__, __LINE__, OM::kBadValueError, "Curvature-derivative vector %d is not finite", j);
    const int held = GetCurvatureDerivativesLength();
    if (count < held) SetCurvatureDerivativesLength(count);  // the ones beyond go
    for (int j = held; j < count; ++j)
        SetCurvatureDerivativesElem(
            j, static_cast<BCURVE_curvature_derivative*>(OM_create_object(BCURVE_curvature_derivative::ThisClassId)));
    for (int j = 0; j < count; ++j) {
        BCURVE_curvature_derivative* condition = GetCurvatureDerivativesElem(j);
        condition->SetPosition(positions[j]);
        condition->SetVector(vectors + 3 * j);
        condition->SetType(types[j]);
    }
}

int BCURVE::get_num_curvature_derivatives() const { return GetCurvatureDerivativesLength(); }

void BCURVE::get_curvature_derivatives(int* count, int** positions, double** vectors, int** types) const {
    Release(positions);
    Release(vectors);
    Release(types);
    *count = GetCurvatureDerivativesLength();
    if (*count < 1) return;
    *positions = NewArray<int>(*count);
    *vectors = NewArray<double>(3 * *count);
    *types = NewArray<int>(*count);
    for (int j = 0; j < *count; ++j) {
        const BCURVE_curvature_derivative* condition = GetCurvatureDerivativesElem(j);
        (*positions)[j] = condition->GetPosition();
        condition->GetVector(*vectors + 3 * j);
        (*types)[j] = condition->GetType();
    }
}

char* BCURVE::ask_icon_name() const { return SM_string_copy("spline"); }

// A curve made by a law-spline or helix feature journals as "Spline"; any other
// takes the smart object's name, and "Spline" when that has none.
char* BCURVE::ask_journal_class_name() const {
    if (MadeBySplineFeature(OM_ask_object_tag(this))) return SM_string_copy("Spline");
    char* name = SO::ask_journal_class_name();
    return name ? name : SM_string_copy("Spline");
}

}  // namespace Orvo

namespace {

// Spline entities from B-curve evaluators (the copies of splines in a paste).
int MakeEntity(CALC_CURVE_struct_s* curve, tag_t* entity) {
    const BCURVE_DATA* record = EVC_ask_bcurve_data(curve);
    return record ? k0990c(record, entity) : PX_ERROR_wrong_type;
}

// The evaluator of a spline entity over its B-curve, or of an occurrence of one
// (carried into the assembly).
CALC_CURVE_struct_s* SplineEvaluator(tag_t tag) {
    if (OCC_is_entity_occurrence(tag)) return CURVE_ask_occurrence_evaluator(tag);
    const Orvo::OM::Object* object = TAG_ask_pointer_of_tag(tag);
    if (!object || !Orvo::OM::IsSubClass(object->GetClassId(), Orvo::BCURVEClassId)) return nullptr;
    BCURVE_DATA* record = PX_ask_bcurve_of_entity(tag);
    CALC_CURVE_struct_s* evaluator = record ? ev09p1(record) : nullptr;
    if (record && !evaluator) ev0952(record);
    return evaluator;
}

}  // namespace

void BCURVE_init_module() {
    FIGUR_declare_class_moved_to_routing("BCURVE", 17, "BCURVE_fixed_length_parms", "ROUTE_BCURVE");
    for (int subtype : {101, 1, 0}) RM_set_type_class_mapping(ES_BCURVE_TYPE, subtype, Orvo::BCURVEClassId);
    RM_set_ambiguous_subtype_mapping(ES_BCURVE_TYPE, Orvo::BCURVEClassId);
    CLASS_services_s services{};
    services.curve_evaluator = &SplineEvaluator;
    services.curve_kinds_made = CLASS_curve_kind_bit(CALC_CURVE_BCURVE);
    services.make_entity_from_curve = &MakeEntity;
    CLASS_register_family_services(Orvo::BCURVEClassId, services);
    BCURVE_install_constraint_queries();
}

tag_t BCURVE__create(int definitionClassId) {
    // A quadratic of three poles that the first update replaces.
    const double knots[6] = {0, 0, 0, 1, 1, 1};
    const double poles[12] = {0, 0, 0, 1, 2, 5, 0, 1, 4, 0, 0, 1};
    tag_t curve = NULL_TAG;
    if (const int status = es0900(3, 3, 0, knots, poles, &curve))
        ERROR_raise(__FILE__, __LINE__, status, "Cannot create a placeholder spline");
    ES_VDG_remove(curve, 0);
    RM_condemn_entity_quick(curve);
    if (definitionClassId == -1) return curve;
    auto* spline = Orvo::OM::TagToPointer<Orvo::BCURVE>(curve);
    spline->SetParms(static_cast<Orvo::SO_parms*>(OM_create_object(definitionClassId)));
    return curve;
}
