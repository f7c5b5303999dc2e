// The set-based measurement base and the area and perimeter of faces.
#include "scalars/properties.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "bedrock/om_cast.h"
#include "bedrock/text.h"
#include "bodydata/ki.h"
#include "core/caegeom_utility.h"
#include "core/interpart.h"
#include "core/undoable.h"
#include "docu/rm.h"
#include "docutools/density.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "docu/exp.h"
#include "docu/part.h"
#include "docu/units.h"
#include "docu/update.h"
#include "numera/vector.h"
#include "solidshape/measure.h"
#include "solidshape/measure_feature.h"
#include "instances/occ.h"
#include "numera/tol.h"
#include "scalars/SCALAR.h"
#include "scalars/distance.h"
#include "scalars/measure_names.h"
#include "scalars/measure_services.h"
#include "scalars/scalar.h"
#include "timeline/cmcp.h"
#include "timeline/diagnostic.h"
#include "timeline/frec.h"
#include "timeline/linked_features.h"
#include "tvkernel/massprops.h"
#include "measure_internal.h"
#include "scalar_internal.h"

using namespace Orvo;

namespace {

constexpr int kApplicationType = 31, kApplicationFaceSubtype = 9, kApplicationBodySubtype = 12;
// The accuracy a scalar without definition reports.
constexpr double kDefaultAccuracy = 0.001;

bool IsApplicationFace(tag_t face) {
    return Scalars::HasTypeAndSubtype(face, kApplicationType, kApplicationFaceSubtype);
}

// Whether the body is one of the analysis application's, which reports its own
// density and mass properties.
bool IsApplicationBody(tag_t body) {
    return Scalars::HasTypeAndSubtype(body, kApplicationType, kApplicationBodySubtype);
}

// The face's kernel face (of its prototype for an occurrence); 0 for none.
int KernelFaceOf(tag_t face) {
    tag_t eid = face;
    return Core::RefIsSet(face) ? es7010_occ(&eid) : 0;
}

// The length of the face's edges, in part units; false when the kernel fails.
bool KernelPerimeter(int kernelFace, double* perimeter) {
    double length = 0.0;
    if (TK_TOPOL_ask_length(1, &kernelFace, &length) != TK_ERROR_no_errors) return false;
    *perimeter = length * pxsfac.kernel_to_part;
    return true;
}

int DimensionalityOfAreaValue(int valueType) {
    return valueType == 0 ? SCALAR_dim_area : valueType == 1 ? SCALAR_dim_length : SCALAR_dim_none;
}

SCALAR_area_property_parms* AreaParmsOf(tag_t scalar) {
    SO_parms* parms = SO_ask_parms(scalar);
    return parms && parms->GetClassId() == SCALAR_area_property_parmsClassId
               ? static_cast<SCALAR_area_property_parms*>(parms)
               : nullptr;
}

}  // namespace

namespace {

// The area of the face's kernel face in part units, with the kernel's second
// answer (the face's mass at the kernel's unit density, an area too), from one
// mass-property request of the kernel interface. A failure on the way is
// written to the log with where it was raised and caught, and dropped: the face
// then measures 0 and 0.
double KernelFaceArea(tag_t face, double accuracy, double* second) {
    *second = 0.0;
    const double s = pxsfac.kernel_to_part;
    int list = 0;
    try {
        const int kernelFace = KernelFaceOf(face);
        const int requests[3] = {KI_MASS_amount, KI_MASS_mass, KI_MASS_periphery};
        KI_masspr(1, &kernelFace, 3, requests, accuracy, &list);
        double area = 0.0, mass = 0.0;
        KI_gtrlli(list, 1, 1, &area);
        KI_gtrlli(list, 2, 1, &mass);
        KI_delist(list);
        list = 0;
        *second = mass * s * s;
        return area * s * s;
    } catch (const Error::Exception& failure) {
        failure.RecordCatchSite(__FILE__, __LINE__, 0);
        failure.AdditionalReport();
        // A list the kernel made before the failure is given back.
        if (list) KI_delist(list);
        return 0.0;
    }
}

}  // namespace

double MEASURE_ask_face_area(tag_t face, double accuracy) {
    double second = 0.0;
    return KernelFaceArea(face, accuracy, &second);
}

int MEASURE_calculate_area_of_faces(int count, const tag_t faces[], double accuracy, double* area, double* second) {
    *area = 0.0;
    if (second) *second = 0.0;
    if (count <= 0 || !faces) return 0;
    bool measured = false;
    for (int i = 0; i < count; ++i) {
        if (IsApplicationFace(faces[i])) {
            double a = 0.0;
            if (CAEGEOM_UTILITY_face_ask_area(faces[i], &a) == 0) {
                *area += a;
                measured = true;
            }
        } else if (KernelFaceOf(faces[i])) {
            // Only kernel faces have the second value.
            double faceSecond = 0.0;
            *area += KernelFaceArea(faces[i], accuracy, &faceSecond);
            if (second) *second += faceSecond;
            measured = true;
        }
    }
    return measured ? 0 : MEASURE_ERR_NO_FACE_MEASURED;
}

int MEASURE_calculate_perimeter_of_faces(int count, const tag_t faces[], double* perimeter) {
    *perimeter = 0.0;
    if (count <= 0 || !faces) return 0;
    bool measured = false;
    for (int i = 0; i < count; ++i) {
        double p = 0.0;
        if (IsApplicationFace(faces[i])) {
            if (CAEGEOM_UTILITY_face_ask_perimeter(faces[i], &p) != 0) continue;
        } else if (const int kernelFace = KernelFaceOf(faces[i])) {
            if (!KernelPerimeter(kernelFace, &p)) continue;
        } else {
            continue;
        }
        *perimeter += p;
        measured = true;
    }
    return measured ? 0 : MEASURE_ERR_NO_FACE_MEASURED;
}

int MEASURE_calculate_area_property(int count, const tag_t faces[], double accuracy, double out[2], double* second) {
    // As the callers expect, the answer is the perimeter's: a failed area alone
    // is not reported.
    MEASURE_calculate_area_of_faces(count, faces, accuracy, &out[0], second);
    return MEASURE_calculate_perimeter_of_faces(count, faces, &out[1]);
}

namespace Orvo {

// ---- The set-based base ---------------------------------------------------------------------

void MEASURE_obj_parms::set_measure_objs(int count, const tag_t entities[], const tag_t transforms[]) {
    for (int i = 0; i < GetMeasureObjsLength(); ++i)
        if (MEASURE_object* o = GetMeasureObjsElem(i)) {
            o->SetEid(NULL_TAG);
            o->SetXform(NULL_TAG);
        }
    SetMeasureObjsLength(0);
    SetMeasureObjsLength(count);
    for (int i = 0; i < count; ++i) {
        auto* o = static_cast<MEASURE_object*>(OM_create_object(MEASURE_objectClassId));
        SetMeasureObjsElem(i, o);
        o->SetEid(entities[i]);
        o->SetXform(transforms ? transforms[i] : NULL_TAG);
    }
}

std::vector<tag_t> Scalars::DoomedMeasuredTransforms(const MEASURE_obj_parms* former, int count,
                                                     const tag_t transforms[]) {
    std::vector<tag_t> doomed;
    const tag_t* end = transforms ? transforms + count : transforms;
    for (int i = 0; i < former->GetMeasureObjsLength(); ++i) {
        const MEASURE_object* o = former->GetMeasureObjsElem(i);
        const tag_t xform = o ? o->GetXform() : NULL_TAG;
        if (Scalars::Condemned(xform) && std::find(transforms, end, xform) == end &&
            std::find(doomed.begin(), doomed.end(), xform) == doomed.end())
            doomed.push_back(xform);
    }
    return doomed;
}

int MEASURE_obj_parms::ask_extract_defining_data(tag_t** parents, tag_t** xforms) {
    std::vector<tag_t> e, x;
    for (int i = 0; i < GetMeasureObjsLength(); ++i)
        if (const MEASURE_object* o = GetMeasureObjsElem(i); o && o->GetEid() != NULL_TAG) {
            e.push_back(o->GetEid());
            x.push_back(o->GetXform());
        }
    *parents = nullptr;
    *xforms = nullptr;
    if (e.empty()) return 0;
    *parents = static_cast<tag_t*>(SM_alloc(e.size() * sizeof(tag_t)));
    *xforms = static_cast<tag_t*>(SM_alloc(x.size() * sizeof(tag_t)));
    std::copy(e.begin(), e.end(), *parents);
    std::copy(x.begin(), x.end(), *xforms);
    return static_cast<int>(e.size());
}

bool MEASURE_obj_parms::can_so_update(OM::Set* const, OM::Set* const) {
    for (int i = 0; i < GetMeasureObjsLength(); ++i) {
        const MEASURE_object* o = GetMeasureObjsElem(i);
        const tag_t e = o ? o->GetEid() : NULL_TAG;
        if (!Core::RefIsSet(e) || !TAG_ask_tag_loaded(e) || (RM_is_entity(e) && RM_ask_sleep_state(e))) return false;
        // An object that its transform places nowhere in the assembly cannot be measured.
        if (MEASURE_get_occurrence(e, o->GetXform()) == NULL_TAG) return false;
    }
    // Nor does a measurement whose feature is suppressed.
    return !Scalars::OwningFeatureSuppressed(AskOwnerTag());
}

int MEASURE_obj_parms::copy(tag_t source, CMCP_closure* closure, tag_t target) {
    tag_t* entities = nullptr;
    tag_t* transforms = nullptr;
    const int n = ask_extract_defining_data(&entities, &transforms);
    OM_tag_map* map = CMCP_ask_copy_map(closure);
    std::vector<tag_t> copies(static_cast<std::size_t>(n), NULL_TAG);
    for (int i = 0; i < n; ++i) {
        copies[i] = map ? OM_lookup_in_tag_map(map, entities[i]) : NULL_TAG;
        if (copies[i] != NULL_TAG && OCC_is_occurrence(copies[i]))
            OM_insert_into_tag_map(map, entities[i], OCC_ask_prototype_of_occ(copies[i]));
    }
    // The base copy takes no measured objects; the source gets its own back.
    set_measure_objs(0, nullptr, nullptr);
    const int code = SCALAR_parms::copy(source, closure, target);
    set_measure_objs(n, entities, transforms);
    for (int i = 0; i < n; ++i)
        if (copies[i] != NULL_TAG && OCC_is_occurrence(copies[i])) OM_insert_into_tag_map(map, entities[i], copies[i]);
    SM_free(entities);
    SM_free(transforms);
    if (code != 0) return code;
    // Objects without a copy are dropped; a copy that is an occurrence of another
    // part is read through a transform from the work occurrence.
    std::vector<tag_t> kept, keptTransforms;
    for (int i = 0; i < n; ++i)
        if (copies[i] != NULL_TAG) {
            kept.push_back(OCC_is_occurrence(copies[i]) ? OCC_ask_prototype_of_occ(copies[i]) : copies[i]);
            keptTransforms.push_back(Scalars::PastedObjectTransform(copies[i], target));
        }
    auto* made = static_cast<MEASURE_obj_parms*>(SO_ask_parms(target));
    made->set_measure_objs(static_cast<int>(kept.size()), kept.data(), keptTransforms.data());
    made->SetValueType(GetValueType());
    return 0;
}

// ---- Area and perimeter ---------------------------------------------------------------------

SO_evaluate_status_t SCALAR_area_property_parms::evaluate_scalar_parms(SO_update_mode_t, double value, double* result) {
    *result = 0.0;
    tag_t* faces = nullptr;
    tag_t* transforms = nullptr;
    const int n = ask_extract_defining_data(&faces, &transforms);
    double measured = 0.0;
    int code = 0;
    if (GetValueType() == 0)
        code = MEASURE_calculate_area_of_faces(n, faces, GetAccuracy(), &measured, nullptr);
    else if (GetValueType() == 1)
        code = MEASURE_calculate_perimeter_of_faces(n, faces, &measured);
    SM_free(faces);
    SM_free(transforms);
    // Nothing measured keeps the value.
    *result = code != 0 ? value : measured;
    return SO_evaluate_ok;
}

SO_evaluate_status_t SCALAR_area_property_parms::EvalParmsOnly(double* value) {
    return evaluate_scalar_parms(SO_update_mode_normal, 0.0, value);
}

}  // namespace Orvo

tag_t SCALAR_create_area_property(tag_t part, SO_update_option_t option, int count, const tag_t faces[],
                                  const tag_t transforms[], int valueType, double accuracy) {
    if (count < 0 || (count > 0 && !faces) || !std::isfinite(accuracy))
        ERROR_raise(__FILE__, __LINE__, SCALAR_ERR_INVALID_INPUT, "Invalid input for an area measurement");
    return Core::RunUndoable([&] {
        const tag_t made = SCALAR__create(part, SCALAR_area_property_parmsClassId);
        auto* parms = static_cast<SCALAR_area_property_parms*>(SO_ask_parms(made));
        parms->set_measure_objs(count, faces, transforms);
        parms->SetValueType(valueType);
        parms->SetAccuracy(accuracy);
        SCALAR__set_dimensionality(made, DimensionalityOfAreaValue(valueType));
        SO_update_called_from_create(made, option);
        return made;
    });
}

void SCALAR_area_property_ask_objects(tag_t scalar, int* count, tag_t** faces, tag_t** transforms, int* valueType,
                                      double* accuracy) {
    SCALAR_area_property_parms* parms = AreaParmsOf(scalar);
    *count = 0;
    *faces = *transforms = nullptr;
    *valueType = 0;
    *accuracy = kDefaultAccuracy;
    if (!parms) return;
    *count = parms->ask_extract_defining_data(faces, transforms);
    *valueType = parms->GetValueType();
    *accuracy = parms->GetAccuracy();
}

void SCALAR_area_property_set_definitions(tag_t scalar, SO_update_option_t option, int count, const tag_t faces[],
                                          const tag_t transforms[], int valueType, double accuracy) {
    const auto* old = static_cast<MEASURE_obj_parms*>(
        Scalars::DefinitionOrRaise(scalar, SCALAR_area_property_parmsClassId));
    Scalars::ReplaceDefinition(
        scalar, option, Scalars::DoomedMeasuredTransforms(old, count, transforms), [&](tag_t part) {
            return SCALAR_create_area_property(part, option, count, faces, transforms, valueType, accuracy);
        });
}

// ---- Mass properties --------------------------------------------------------------------------

namespace {

// A density below this is none.
constexpr double kSmallestDensity = 1e-10;
// Kernel densities are kilograms per cubic metre: per cubic millimetre they are
// 1e-9 of that; per cubic inch, in pound-mass, this factor of it (the one stored
// parts were measured with: about 0.0254^3 / 0.45359237, larger by 1.7e-7 of it).
constexpr double kPerCubicMillimetre = 1e-9;
constexpr double kPoundMassPerCubicInch = 3.6127298196871995e-05;
// Standard gravity: a mass of one kilogram weighs this many newtons; a pound-mass
// weighs one pound-force.
constexpr double kStandardGravity = 9.80665;
constexpr int kSolidType = 70, kBodySubtype = 0;
// The kind of a diagnostic of the update.
constexpr int kUpdateDiagnostic = 0;

bool IsSolidBody(tag_t body) {
    tag_t prototype = body;
    if (Core::RefIsSet(body) && OCC_is_entity_occurrence(body)) prototype = OCC_ask_prototype_of_occ(body);
    return Scalars::HasTypeAndSubtype(prototype, kSolidType, kBodySubtype);
}

// The density of a body in kilograms per cubic metre: the analysis
// application's for its bodies (-1 when it has no density function or the body
// no material: the application's own answer for none, kept as it is), else that
// of the body's kernel body; false for a body with neither.
bool DensityOf(tag_t body, double* density) {
    if (IsApplicationBody(body)) {
        CAEGEOM_UTILITY_body_ask_density(body, density);
        return true;
    }
    tag_t eid = body;
    const int kernel = Core::RefIsSet(body) ? es7010_occ(&eid) : 0;
    return kernel && ES_ask_tavrid_body_density(kernel, density) == 0;
}

int DimensionalityOfMassValue(int valueType) {
    switch (valueType) {
    case 0: return SCALAR_dim_area;
    case 1: return SCALAR_dim_volume;
    case 2: return SCALAR_dim_mass;
    case 3:
    case 4:
    case 5:
    case 40: return SCALAR_dim_length;
    case 41: return SCALAR_dim_force;
    default: return SCALAR_dim_none;
    }
}

void RefuseMassInput(int count, const tag_t bodies[], const double accuracies[]) {
    bool ok = count >= 0 && (count == 0 || bodies) && accuracies;
    for (int i = 0; ok && i < MEASURE_MASS_ACCURACIES; ++i) ok = std::isfinite(accuracies[i]);
    if (!ok) ERROR_raise(__FILE__, __LINE__, SCALAR_ERR_INVALID_INPUT, "Invalid input for a mass measurement");
}

}  // namespace

bool MEASURE_is_zero_density_body(tag_t body) {
    if (!IsSolidBody(body) ||
        RM_ask_sleep_state(OCC_is_entity_occurrence(body) ? OCC_ask_prototype_of_occ(body) : body))
        return false;
    double density = 0.0;
    return !DensityOf(body, &density) || !(density >= kSmallestDensity);
}

int MEASURE_calculate_mass_properties(tag_t part, int count, const tag_t bodies[], const tag_t transforms[],
                                      int analysisType, int accuracyType, const double accuracies[],
                                      double results[MEASURE_MASS_RESULTS]) {
    std::fill(results, results + MEASURE_MASS_RESULTS, 0.0);
    std::vector<tag_t> kept, keptTransforms;
    bool dropped = false;
    for (int i = 0; i < count; ++i) {
        const tag_t b = bodies[i];
        if (!Core::RefIsSet(b) || (RM_is_entity(b) && RM_ask_sleep_state(b))) continue;
        if (MEASURE_is_zero_density_body(b)) {
            dropped = true;
            continue;
        }
        kept.push_back(b);
        keptTransforms.push_back(transforms ? transforms[i] : NULL_TAG);
    }
    if (dropped) Diagnostic::LogDiagnostic(nat110("Mass density is not set"), kUpdateDiagnostic, nullptr, 0, 2);
    if (kept.empty()) return MEASURE_ERR_NO_BODY;
    // The bodies are measured where their transforms place them.
    const int n = static_cast<int>(kept.size());
    tag_t* occurrences = nullptr;
    MEASURE_ask_occurrence(n, kept.data(), keptTransforms.data(), &occurrences);
    const std::vector<tag_t> placed(occurrences, occurrences + n);
    SM_free(occurrences);
    if (std::find(placed.begin(), placed.end(), NULL_TAG) != placed.end()) {
        RDEBUG_REFUSAL(__func__, "A body has no occurrence where its transform places it");
        return MEASURE_ERR_NO_BODY;
    }
    // Bodies of the analysis application are measured by the application, in
    // its own units, with the densities of their materials.
    if (IsApplicationBody(kept.front())) {
        if (CAEGEOM_UTILITY_body_ask_mass_properties(placed, results) == 0) return 0;
        RDEBUG_REFUSAL(__func__, "The analysis application does not measure its bodies");
        return MEASURE_ERR_NO_BODY;
    }
    // Every body takes the density of the first one.
    double density = 0.0;
    DensityOf(kept.front(), &density);
    const bool inches = PART_ask_units(PART_ask_part_of_object(part)) == PART_UNITS_INCHES;
    density *= inches ? kPoundMassPerCubicInch : kPerCubicMillimetre;
    double statistics[13];
    int error = 0;
    return INFO_SAN_ask_mass_props_3d(n, placed.data(), analysisType, inches ? 1 : 3, density, accuracyType, accuracies,
                                      results, statistics, &error);
}

namespace {

// The results the first mass-property scalar of a measurement feature computed
// in the running update, kept with the feature for the others (see
// SCALAR__mass_property_cache_owner), with what they were computed from.
struct SharedMassResults {
    tag_t owner = NULL_TAG;
    std::vector<tag_t> bodies, transforms;
    tag_t part = NULL_TAG;
    int analysisType = 0, accuracyType = 0;
    std::vector<double> accuracies;
    double results[MEASURE_MASS_RESULTS] = {};

    bool SameInput(const SharedMassResults& o) const {
        return bodies == o.bodies && transforms == o.transforms && part == o.part && analysisType == o.analysisType &&
               accuracyType == o.accuracyType && accuracies == o.accuracies;
    }
};
const char kSharedMassResults = 0;

// The owner of the shared results of the scalar's measurement feature, with
// that feature; both 0 when the scalar reads no other scalar's results.
tag_t CacheOwner(tag_t scalar, tag_t* feature) {
    *feature = NULL_TAG;
    int count = 0;
    EXP_expression** expressions = nullptr;
    MEASURE_get_expressions_of_so(scalar, &count, &expressions);
    const tag_t record = count == 1 ? MEASURE_ask_frec_of_measure_exp(expressions[0]->ask_tag()) : NULL_TAG;
    SM_free(expressions);
    if (record == NULL_TAG || FREC_ask_parms_of_frec(record) == NULL_TAG || !MEASURE_is_mass_property_frec(record))
        return NULL_TAG;
    tag_t* scalars = nullptr;
    const int n = MEASURE__ask_so_of_frec(record, &scalars);
    tag_t first = NULL_TAG;
    if (n > 0) {
        UpdateSortObjectsInUpdateOrder(n, scalars);
        SO_parms* parms = SO_ask_parms(scalars[0]);
        if (parms && OM::IsSubClass(parms->GetClassId(), SCALAR_mass_property_parmsClassId)) first = scalars[0];
    }
    SM_free(scalars);
    if (first != NULL_TAG) *feature = record;
    return first;
}

}  // namespace

tag_t SCALAR__mass_property_cache_owner(tag_t scalar) {
    tag_t feature = NULL_TAG;
    return CacheOwner(scalar, &feature);
}

namespace Orvo {

void SCALAR_mass_property_parms::set_measure_objs(int count, const tag_t entities[], const tag_t transforms[]) {
    for (int i = 0; i < GetMeasureObjsLength(); ++i)
        if (MEASURE_object* o = GetMeasureObjsElem(i)) {
            o->SetEid(NULL_TAG);
            o->SetXform(NULL_TAG);
        }
    SetMeasureObjsLength(0);
    SetMeasureObjsLength(count);
    double density = 0.0;  // a body without density keeps the one before it
    for (int i = 0; i < count; ++i) {
        auto* o = static_cast<MEASURE_object_density*>(OM_create_object(MEASURE_object_densityClassId));
        SetMeasureObjsElem(i, o);
        o->SetEid(entities[i]);
        o->SetXform(transforms ? transforms[i] : NULL_TAG);
        double own = 0.0;
        if (DensityOf(entities[i], &own)) density = own;
        o->SetDensity(density);
    }
}

// ---- Measured-object records hearing of their objects ----------------------------------------

// Every record of the set hears the notification in order, until one of them
// says the scalar must update. The update engine tells the scalar (the top
// object), so the definition is where the records hear of it; the flag the
// definition base has already answered does not stop them, as reading the
// densities again is what the notification is for.
void MEASURE_obj_parms::implement_notify_on_update(OM::MethodicObject* referrer, const OM::AttributeId& attribute,
                                                   OM::MethodicObject* changed, OM::ChangedFlags flags, bool* logged) {
    for (int i = 0; i < GetMeasureObjsLength(); ++i) {
        MEASURE_object* o = GetMeasureObjsElem(i);
        if (!o) continue;
        bool handled = false;
        o->notify_on_update(referrer, attribute, changed, flags, &handled);
        if (handled) {
            if (logged) *logged = true;
            break;
        }
    }
}

// A resolved reference of a record is answered by the record itself.
void MEASURE_obj_parms::ImplementOnReferenceResolved(OM::MethodicObject* referrer, const OM::AttributeId& attribute,
                                                     const OM::ReferenceChangeData& change,
                                                     OM::ReferenceResolvedResult* result) {
    for (int i = 0; i < GetMeasureObjsLength(); ++i)
        if (MEASURE_object* o = GetMeasureObjsElem(i); o && o == referrer)
            o->OnReferenceResolved(referrer, attribute, change, result);
}

namespace {

constexpr int kMassValueType = 2, kWeightValueType = 41;

// A value given in the named unit of the measure, in the base unit of that
// measure in the part of `object`; as it is when the part knows no such unit.
double InBaseUnit(tag_t object, int measure, const char* unit, double value) {
    const UNIT_type* known = UNITS_get_unit_type_by_untranslated_name(object, measure, unit);
    return known ? UNIT_get_zw_base_unit_value(known, value) : value;
}

// Whether the record belongs to a definition reporting a mass: only then do the
// stored densities follow the bodies.
bool OfMassDefinition(const OM::Object* record) {
    const OM::Object* owner = OM_ask_subobject_owner(record);
    return owner && OM::IsSubClass(owner->GetClassId(), MEASURE_obj_parmsClassId) &&
           static_cast<const MEASURE_obj_parms*>(owner)->GetValueType() == kMassValueType;
}

// Reads the density of the record's body again and stores it when it moved by
// more than the smallest density; a body that yields none keeps the stored one.
bool RefreshDensity(MEASURE_object_density* record) {
    double density = 0.0;
    if (!DensityOf(record->GetEid(), &density)) return false;
    if (std::fabs(density - record->GetDensity()) <= kSmallestDensity) return false;
    record->SetDensity(density);
    return true;
}

}  // namespace

// A data change of the record's body (a body alive, loaded and awake, with a
// live kernel body) reads its density again; a new density makes the scalar
// change across parts, so that readers in other parts follow it.
void MEASURE_object_density::implement_notify_on_update(OM::MethodicObject* referrer, const OM::AttributeId& attribute,
                                                        OM::MethodicObject* changed, OM::ChangedFlags flags, bool*) {
    if (referrer != this || attribute != eidAttId || !changed || !flags.Has(OM::ChangedFlags::kData)) return;
    const tag_t body = OM_ask_object_tag(changed);
    if (body != GetEid() || OM_is_stub(changed) || (RM_is_entity(body) && RM_ask_sleep_state(body))) return;
    if (!OfMassDefinition(this) || !RefreshDensity(this)) return;
    if (const OM::Object* parms = OM_ask_subobject_owner(this))
        if (const tag_t scalar = static_cast<const SO_parms*>(parms)->AskOwnerTag(); scalar != NULL_TAG)
            IP_log_for_change(scalar);
}

// The body a reference resolved to (changed, or resolved with no state to
// compare) has its density read again; nothing is logged.
void MEASURE_object_density::ImplementOnReferenceResolved(OM::MethodicObject* referrer,
                                                          const OM::AttributeId& attribute,
                                                          const OM::ReferenceChangeData& change,
                                                          OM::ReferenceResolvedResult*) {
    if (referrer != this || attribute != eidAttId) return;
    if (change.type != OM::ReferenceChangeData::kChanged && change.type != OM::ReferenceChangeData::kResolvedNoState)
        return;
    if (OfMassDefinition(this)) RefreshDensity(this);
}

SO_evaluate_status_t SCALAR_mass_property_parms::evaluate_scalar_parms(SO_update_mode_t, double value, double* result) {
    *result = value;
    tag_t* bodies = nullptr;
    tag_t* transforms = nullptr;
    const int n = ask_extract_defining_data(&bodies, &transforms);
    tag_t* occurrences = nullptr;
    MEASURE_ask_occurrence(n, bodies, transforms, &occurrences);
    bool usable = n > 0;
    for (int i = 0; i < n && usable; ++i)
        usable = Core::RefIsSet(bodies[i]) && occurrences[i] != NULL_TAG &&
                 !ES_solid_is_a_sheet_body(OCC_is_entity_occurrence(bodies[i]) ? OCC_ask_prototype_of_occ(bodies[i])
                                                                               : bodies[i]);
    double results[MEASURE_MASS_RESULTS];
    int code = 0;
    if (usable && GetUseResultsCache()) {
        GetResultsCache(results);
    } else if (usable) {
        // The scalars of one mass-property feature read the results the first
        // of them computed in the running update. A scalar that finds none for
        // the same input (the first failed, was not evaluated, or measures
        // otherwise) computes its own rather than read a cache that may be
        // empty or stale.
        SharedMassResults mine;
        mine.bodies.assign(bodies, bodies + n);
        mine.transforms.assign(transforms, transforms + n);
        mine.part = PART_ask_part_of_object(AskOwnerTag());
        mine.analysisType = GetAnalysisType();
        mine.accuracyType = GetAccuracyType();
        mine.accuracies.assign(MEASURE_MASS_ACCURACIES, 0.0);
        for (int i = 0; i < MEASURE_MASS_ACCURACIES && i < GetAccuraciesLength(); ++i)
            mine.accuracies[i] = GetAccuraciesElem(i);
        tag_t feature = NULL_TAG;
        mine.owner = CacheOwner(AskOwnerTag(), &feature);
        const auto shared = mine.owner != NULL_TAG && mine.owner != AskOwnerTag()
                                ? std::static_pointer_cast<SharedMassResults>(
                                      UPDATE_ask_cached_data(feature, &kSharedMassResults))
                                : nullptr;
        if (shared && shared->owner == mine.owner && shared->SameInput(mine)) {
            std::copy(shared->results, shared->results + MEASURE_MASS_RESULTS, results);
        } else {
            code = MEASURE_calculate_mass_properties(AskOwnerTag(), n, bodies, transforms, mine.analysisType,
                                                     mine.accuracyType, mine.accuracies.data(), results);
            if (code == 0 && mine.owner == AskOwnerTag()) {
                std::copy(results, results + MEASURE_MASS_RESULTS, mine.results);
                UPDATE_cache_data(feature, &kSharedMassResults, std::make_shared<SharedMassResults>(mine));
            }
        }
    }
    SM_free(bodies);
    SM_free(transforms);
    SM_free(occurrences);
    // A failed computation keeps the value: its zeros are no measurement.
    if (!usable || code != 0) return SO_evaluate_failed;
    SetResultsCache(results);
    const int type = GetValueType();
    if (type < 0 || type >= MEASURE_MASS_RESULTS) return SO_evaluate_failed;
    // Masses come in kilograms (millimetre parts) or pound-mass (inch parts); a
    // weight is the mass under standard gravity, in newtons or pound-force. Both
    // are given in the base unit of their measure in the scalar's part.
    const tag_t scalar = AskOwnerTag();
    const bool inches = PART_ask_units(PART_ask_part_of_object(scalar)) == PART_UNITS_INCHES;
    if (type == kMassValueType)
        *result = InBaseUnit(scalar, UNIT_measure_mass, inches ? "PoundMass" : "Kilogram", results[2]);
    else if (type == kWeightValueType)
        *result = InBaseUnit(scalar, UNIT_measure_force, inches ? "PoundForce" : "Newton",
                             results[2] * (inches ? 1.0 : kStandardGravity));
    else
        *result = results[type];
    return SO_evaluate_ok;
}

SO_evaluate_status_t SCALAR_mass_property_parms::EvalParmsOnly(double* value) {
    return evaluate_scalar_parms(SO_update_mode_normal, static_cast<SCALAR*>(AskOwner())->GetDbl(), value);
}

}  // namespace Orvo

tag_t SCALAR_create_mass_property(tag_t part, SO_update_option_t option, int count, const tag_t bodies[],
                                  const tag_t transforms[], int valueType, int analysisType, int accuracyType,
                                  const double accuracies[MEASURE_MASS_ACCURACIES], bool useCache,
                                  const double results[MEASURE_MASS_RESULTS]) {
    RefuseMassInput(count, bodies, accuracies);
    if (useCache && (!results || !Math::AllFinite(results, MEASURE_MASS_RESULTS)))
        ERROR_raise(__FILE__, __LINE__, SCALAR_ERR_INVALID_INPUT, "Invalid results for a mass measurement");
    return Core::RunUndoable([&] {
        const tag_t made = SCALAR__create(part, SCALAR_mass_property_parmsClassId);
        auto* parms = static_cast<SCALAR_mass_property_parms*>(SO_ask_parms(made));
        parms->set_measure_objs(count, bodies, transforms);
        parms->SetValueType(valueType);
        parms->SetAnalysisType(analysisType);
        parms->SetAccuracyType(accuracyType);
        parms->SetAccuraciesLength(MEASURE_MASS_ACCURACIES);
        for (int i = 0; i < MEASURE_MASS_ACCURACIES; ++i) parms->SetAccuraciesElem(i, accuracies[i]);
        SCALAR__set_dimensionality(made, DimensionalityOfMassValue(valueType));
        parms->SetUseResultsCache(useCache);
        if (useCache) parms->SetResultsCache(results);
        // The given results serve the creation update only, whatever it does.
        struct ClearFlag {
            SCALAR_mass_property_parms* parms;
            ~ClearFlag() { parms->SetUseResultsCache(false); }
        } clear{parms};
        SO_update_called_from_create(made, option);
        return made;
    });
}

tag_t SCALAR_create_mass_property(tag_t part, SO_update_option_t option, int count, const tag_t bodies[],
                                  const tag_t transforms[], int valueType, int analysisType, int accuracyType,
                                  const double accuracies[MEASURE_MASS_ACCURACIES]) {
    return SCALAR_create_mass_property(part, option, count, bodies, transforms, valueType, analysisType, accuracyType,
                                       accuracies, false, nullptr);
}

void SCALAR_mass_property_set_definitions(tag_t scalar, SO_update_option_t option, int count, const tag_t bodies[],
                                          const tag_t transforms[], int valueType, int analysisType, int accuracyType,
                                          const double accuracies[MEASURE_MASS_ACCURACIES]) {
    const auto* old = static_cast<MEASURE_obj_parms*>(
        Scalars::DefinitionOrRaise(scalar, SCALAR_mass_property_parmsClassId));
    Scalars::ReplaceDefinition(
        scalar, option, Scalars::DoomedMeasuredTransforms(old, count, transforms), [&](tag_t part) {
            return SCALAR_create_mass_property(part, option, count, bodies, transforms, valueType, analysisType,
                                               accuracyType, accuracies);
        });
}

void SCALAR_mass_property_ask_objects(tag_t scalar, int* count, tag_t** bodies, tag_t** transforms, int* valueType,
                                      int* analysisType, int* accuracyType,
                                      double accuracies[MEASURE_MASS_ACCURACIES]) {
    *count = 0;
    *bodies = *transforms = nullptr;
    *valueType = 0;
    *analysisType = *accuracyType = 1;
    const auto* parms = OM::ObjectIfOfClass<SCALAR_mass_property_parms>(SO_ask_parms(scalar));
    if (!parms) return;
    *count = const_cast<SCALAR_mass_property_parms*>(parms)->ask_extract_defining_data(bodies, transforms);
    *valueType = parms->GetValueType();
    *analysisType = parms->GetAnalysisType();
    *accuracyType = parms->GetAccuracyType();
    for (int i = 0; i < MEASURE_MASS_ACCURACIES && i < parms->GetAccuraciesLength(); ++i)
        accuracies[i] = parms->GetAccuraciesElem(i);
}
