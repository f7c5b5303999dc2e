// Points taken directly from datums: the evaluation of the datum-axis point and
// its creator.
#include "points/point_on_datum.h"

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "core/entity_types.h"
#include "core/es_daxis.h"
#include "core/es_scalar.h"
#include "curves/line_face_axis.h"
#include "core/undoable.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "numera/tol.h"
#include "numera/vec.h"
#include "numera/vector.h"
#include "points/POINT.h"
#include "points/point.h"
#include "scalars/scalar.h"

using namespace Orvo;

namespace {

PointOnSurfaceAxisParms* SurfaceAxisDefinitionOf(tag_t point) {
    if (!SO_is_so(point)) return nullptr;
    SO_parms* parms = SO_ask_parms(point);
    return parms && OM::IsSubClass(parms->GetClassId(), PointOnSurfaceAxisParmsClassId)
               ? static_cast<PointOnSurfaceAxisParms*>(parms)
               : nullptr;
}

}  // namespace

namespace Orvo {

SO_evaluate_status_t PointOnDatumAxisParms::evaluate_point_parms(SO_update_mode_t, const Math::Point3&,
                                                                 Math::Point3* position) {
    *position = DAXIS_ask_point(GetAxis());
    return SO_evaluate_ok;
}

SO_evaluate_status_t PointOnSurfaceAxisParms::evaluate_point_parms(SO_update_mode_t, const Math::Point3&,
                                                                   Math::Point3* position) {
    const tag_t scalar = GetScalar();
    Math::Point3 a, b;
    LineAskFaceAxisEndPoints(PART_ask_part_of_object(scalar), GetFace(), a.data(), b.data());
    Math::Vector3 unit;
    double length = 0.0;
    if (VEC3_unitize(b - a, Numera::kZeroVectorTolerance, &length, &unit) == 0) {
        *position = a;  // a face whose axis segment has no length
        return SO_evaluate_ok;
    }
    *position = a + (SCALAR_ask_double(scalar) * length) * unit;
    return SO_evaluate_ok;
}

}  // namespace Orvo

tag_t PointCreateOnDatumAxis(tag_t part, SO_update_option_t option, tag_t axis) {
    if (axis == NULL_TAG || !TAG_ask_tag_loaded(axis) || !RM_is_entity(axis) || RM_ask_entity_type(axis) != DAXIS_TYPE)
        ERROR_raise(__FILE__, __LINE__, POINT_ERR_NOT_A_POINT, "%u is not a datum axis", axis);
    return Core::RunUndoable([&] {
        const tag_t point = POINT__create(part, PointOnDatumAxisParmsClassId);
        static_cast<PointOnDatumAxisParms*>(SO_ask_parms(point))->SetAxis(axis);
        SO_update_called_from_create(point, option);
        return point;
    });
}

tag_t PointCreateOnSurfaceAxis(tag_t part, SO_update_option_t option, tag_t face, tag_t scalar) {
    SCALAR_check_scalar(scalar);
    if (face == NULL_TAG || !TAG_ask_tag_loaded(face))
        ERROR_raise(__FILE__, __LINE__, POINT_ERR_NOT_A_POINT, "face %u is not loaded", face);
    return Core::RunUndoable([&] {
        const tag_t point = POINT__create(part, PointOnSurfaceAxisParmsClassId);
        auto* parms = static_cast<PointOnSurfaceAxisParms*>(SO_ask_parms(point));
        parms->SetFace(face);
        parms->SetScalar(scalar);
        SO_update_called_from_create(point, option);
        return point;
    });
}

// The definition's class is checked before it is used: another point is
// refused rather than read as a face-axis point.
void PointSetSurfaceAxisUValue(tag_t point, double u) {
    auto* parms = SurfaceAxisDefinitionOf(point);
    if (!parms) ERROR_raise(__FILE__, __LINE__, POINT_ERR_NOT_A_POINT, "point %u is no face-axis point", point);
    const tag_t scalar = parms->GetScalar();
    if (scalar == NULL_TAG) return;
    if (!TAG_ask_tag_loaded(scalar)) {
        if (MACH__checking_level > 0) ERROR_assertion_failed(__FILE__, __LINE__, "TAG_ask_tag_loaded(tScalar)");
        return;
    }
    SCALAR_set_double(scalar, u);
}

void PointAskOnSurfaceAxisParms(tag_t point, tag_t* face, tag_t* scalar) {
    *face = *scalar = NULL_TAG;
    if (auto* parms = SurfaceAxisDefinitionOf(point)) {
        *face = parms->GetFace();
        *scalar = parms->GetScalar();
    }
}
