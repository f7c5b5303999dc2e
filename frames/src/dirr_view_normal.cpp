// The direction projected along a view normal: in the plane of a reference
// point's first defining object, the direction that looks, in a stored view, like
// the view's X axis.
#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "core/es_csys.h"
#include "core/es_point.h"
#include "core/undoable.h"
#include "docu/so.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "figurutil/constraint.h"
#include "frames/DIRR.h"
#include "frames/dirr.h"
#include "instances/occ.h"
#include "numera/numbered.h"
#include "numera/tol.h"
#include "numera/vec.h"
#include "numera/vector.h"
#include "points/POINT.h"
#include "tvkernel/tvkernel.h"

using namespace Orvo;

namespace {

constexpr const char* kEvaluate = "DirrProjectedAlongViewNormalParms::evaluate_dirr_parms";

// Statuses of h635 (numera/numbered.h).
constexpr int kLineMeetsPlane = 2;
constexpr int kLineParallelToPlane = 1;

// The first defining object of the smart point `point`, read as a prototype;
// 0 when the point's definition names none, or its prototype is missing or not
// loaded.
tag_t FirstDefiningObject(tag_t point) {
    tag_t* parents = nullptr;
    tag_t* xforms = nullptr;
    const int count = SO_ask_parms(point)->ask_extract_defining_data(&parents, &xforms);
    const tag_t first = count > 0 && parents ? parents[0] : NULL_TAG;
    SM_free(parents);
    SM_free(xforms);
    if (first == NULL_TAG)
        return RDEBUG_REFUSE(NULL_TAG, kEvaluate, "reference point %u has no defining object", point);
    const tag_t prototype = OCC_ask_prototype_of_occ(first);
    if (prototype == NULL_TAG || !TAG_ask_tag_loaded(prototype))
        return RDEBUG_REFUSE(NULL_TAG, kEvaluate, "defining object %u has no loaded prototype (%u)", first, prototype);
    return prototype;
}

// Whether a solid entity still has its kernel entity (anything else passes).
bool KernelEntityAlive(tag_t object) {
    const OM::Object* pointer = TAG_ask_pointer_of_tag(object);
    if (!pointer || !OM::IsSubClass(pointer->GetClassId(), ES_solid_entityClassId)) return true;
    TK_LOGICAL_t alive = 0;
    const int kernel = es7010_occ(&object);
    return kernel != 0 && TK_ENTITY_is(kernel, &alive) == TK_ERROR_no_errors && alive != 0;
}

// The normal of the plane the object lies in: a solid face's defining axis, or
// the Z axis of the object's frame. False when there is none. The frame's service
// answers a code for a curve that is not planar (its outputs then unwritten) and
// raises for objects it has no frame for: both are no normal here, since this
// definition fails its update rather than raise.
bool PlaneNormal(tag_t object, Math::Vector3* normal) {
    if (ES_solid_is_a_face(object)) {
        double point[3];
        const int code = CONSTRAINT_ask_defining_axis(object, normal->data(), point);
        return code == 0 || RDEBUG_REFUSE(false, kEvaluate, "face %u: no defining axis (%d)", object, code);
    }
    double matrix[9], origin[3];
    int code = 0;
    try {
        code = ES_ask_csys_of_object(object, matrix, origin);
    } catch (const Error::Severe& error) {
        if (ERROR_should_be_reraised(error.Code())) throw;
        code = error.Code();
    }
    if (code != 0) return RDEBUG_REFUSE(false, kEvaluate, "object %u has no plane (%d)", object, code);
    *normal = {matrix[6], matrix[7], matrix[8]};
    return true;
}

}  // namespace

namespace Orvo {

SO_evaluate_status_t DirrProjectedAlongViewNormalParms::evaluate_dirr_parms(SO_update_mode_t,
                                                                            const Math::Point3* oldPoint,
                                                                            const Math::Vector3* oldVector,
                                                                            Math::Point3* newPoint,
                                                                            Math::Vector3* newVector) {
    // The outputs hold the stored values until a result is found: every failure
    // keeps them.
    *newPoint = *oldPoint;
    *newVector = *oldVector;
    const tag_t reference = GetReferencePoint();
    if (!SO_is_so(reference) || !OM::IsSubClass(TAG_ask_pointer_of_tag(reference)->GetClassId(), POINTClassId))
        return RDEBUG_REFUSE(SO_evaluate_failed, kEvaluate, "reference %u is no smart point", reference);
    const tag_t object = FirstDefiningObject(reference);
    if (object == NULL_TAG) return SO_evaluate_failed;
    if (!KernelEntityAlive(object))
        return RDEBUG_REFUSE(SO_evaluate_failed, kEvaluate, "object %u has lost its kernel entity", object);
    Math::Vector3 n;
    if (!PlaneNormal(object, &n)) return SO_evaluate_failed;

    Math::Point3 p;
    ES_ask_coordinates_of_point(reference, p.data());
    double view[9];
    GetViewMatrix(view);
    const double* x = view;
    const double* z = view + 6;
    // The line through P + X along the view normal Z, cut with the plane through P
    // normal to n; where Z lies in the plane, the line through P + Z along n.
    const double px[3] = {p.x + x[0], p.y + x[1], p.z + x[2]};
    double hit[3];
    int status = 0;
    h635(px, z, p.data(), n.data(), &status, hit);
    if (status == kLineParallelToPlane) {
        const double pz[3] = {p.x + z[0], p.y + z[1], p.z + z[2]};
        h635(pz, n.data(), p.data(), n.data(), &status, hit);
    }
    // Without a meeting point (a zero normal or view axis, or parallel again) there
    // is no result: the point h635 hands back is no intersection.
    if (status != kLineMeetsPlane)
        return RDEBUG_REFUSE(SO_evaluate_failed, kEvaluate, "no intersection with the plane (status %d)", status);
    const Math::Vector3 v{hit[0] - p.x, hit[1] - p.y, hit[2] - p.z};
    double length = 0.0;
    Math::Vector3 unit;
    if (!Math::IsFinite(v) || !VEC3_unitize(v, Numera::kZeroVectorTolerance, &length, &unit))
        return RDEBUG_REFUSE(SO_evaluate_failed, kEvaluate, "projected vector of length %g", Math::Norm(v));
    *newPoint = p;
    *newVector = unit;
    return SO_evaluate_ok;
}

tag_t DirrProjectedAlongViewNormalParms::Create(tag_t part, SO_update_option_t option, tag_t referencePoint,
                                                const double matrix[9]) {
    if (!Math::AllFinite(matrix, 9))
        ERROR_raise(__FILE__, __LINE__, DIRR_ERR_INVALID_INPUT, "View matrix of a projected direction is not finite");
    return Core::RunUndoable([&] {
        const tag_t made = DIRR__create(part, DirrProjectedAlongViewNormalParmsClassId);
        auto* parms = static_cast<DirrProjectedAlongViewNormalParms*>(SO_ask_parms(made));
        parms->SetReferencePoint(referencePoint);
        for (int i = 0; i < 9; ++i) parms->SetViewMatrixCoordinate(i, matrix[i]);
        SO_update_called_from_create(made, option);
        return made;
    });
}

}  // namespace Orvo
