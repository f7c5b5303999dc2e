// The set-based measurement base and the area and perimeter of faces.
#include "scalars/properties.h"

#include <cmath>
#include <vector>

#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "core/caegeom_utility.h"
#include "core/undoable.h"
#include "docu/rm.h"
#include "docutools/docutools.h"
#include "instances/occ.h"
#include "numera/tol.h"
#include "scalars/SCALAR.h"
#include "scalars/distance.h"
#include "scalars/scalar.h"
#include "timeline/cmcp.h"
#include "tvkernel/massprops.h"
#include "measure_internal.h"
#include "scalar_internal.h"

using namespace Orvo;
using Scalars::Present;

namespace {

constexpr int kApplicationType = 31, kApplicationFaceSubtype = 9;
// The accuracy a scalar without definition reports.
constexpr double kDefaultAccuracy = 0.001;

bool IsApplicationFace(tag_t face) {
    if (!Present(face) || !RM_is_entity(face)) return false;
    int type = 0, subtype = 0;
    RM_ask_entity_type_and_subtype(face, &type, &subtype);
    return type == kApplicationType && subtype == kApplicationFaceSubtype;
}

// The face's kernel face (of its prototype for an occurrence); 0 for none.
int KernelFaceOf(tag_t face) {
    tag_t eid = face;
    return Present(face) ? es7010_occ(&eid) : 0;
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

double MEASURE_ask_face_area(tag_t face, double accuracy) {
    const int kernelFace = KernelFaceOf(face);
    double area = 0.0;
    const int err = kernelFace ? TK_TOPOL_ask_area(1, &kernelFace, accuracy, &area) : TK_ERROR_not_an_entity;
    if (err != TK_ERROR_no_errors) {
        // A face the kernel cannot measure adds nothing; the failure is noted.
        ERROR_note("Area of face %u not measured: kernel error %d", face, err);
        return 0.0;
    }
    return area * pxsfac.kernel_to_part * pxsfac.kernel_to_part;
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
            *area += MEASURE_ask_face_area(faces[i], accuracy);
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
        if (!Present(e) || !TAG_ask_tag_loaded(e) || (RM_is_entity(e) && RM_ask_sleep_state(e))) return false;
    }
    return true;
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
    std::vector<tag_t> kept, keptTransforms;
    for (int i = 0; i < n; ++i)
        if (copies[i] != NULL_TAG) {
            kept.push_back(OCC_is_occurrence(copies[i]) ? OCC_ask_prototype_of_occ(copies[i]) : copies[i]);
            keptTransforms.push_back(NULL_TAG);
        }
    SM_free(entities);
    SM_free(transforms);
    if (code != 0) return code;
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
