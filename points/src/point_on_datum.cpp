// Points taken directly from datums and faces: the origin of a datum plane, the
// start point of a datum axis, a point along a face's axis and a point at
// fractions of a face surface's parameter box.
#include "points/point_on_datum.h"

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/om_cast.h"
#include "core/entity_types.h"
#include "core/es_daxis.h"
#include "core/es_dplane.h"
#include "core/es_point.h"
#include "core/es_scalar.h"
#include "curves/line_face_axis.h"
#include "core/undoable.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docutools/docutools.h"
#include "numera/tol.h"
#include "numera/vec.h"
#include "numera/vector.h"
#include "points/POINT.h"
#include "points/point.h"
#include "point_internal.h"
#include "scalars/scalar.h"
#include "tvkernel/tvkernel.h"

using namespace Orvo;

namespace {

PointOnSurfaceAxisParms* SurfaceAxisDefinitionOf(tag_t point) {
    if (!SO_is_so(point)) return nullptr;
    return OM::ObjectIfOfClass<PointOnSurfaceAxisParms>(SO_ask_parms(point));
}

POINT_on_dplane_parms* DatumPlaneDefinitionOf(tag_t point) {
    if (point == NULL_TAG || !TAG_ask_tag_loaded(point) || !SO_is_so(point)) return nullptr;
    return OM::ObjectIfOfClass<POINT_on_dplane_parms>(SO_ask_parms(point));
}

bool IsDatumPlane(tag_t tag) {
    return tag != NULL_TAG && TAG_ask_tag_loaded(tag) && RM_is_entity(tag) && RM_ask_entity_type(tag) == DPLANE_TYPE;
}

}  // namespace

namespace Orvo {

SO_evaluate_status_t POINT_on_dplane_parms::evaluate_point_parms(SO_update_mode_t, const Math::Point3&,
                                                                 Math::Point3* position) {
    *position = DPLANE_ask_point(GetDplane());
    return SO_evaluate_ok;
}

bool POINT_on_dplane_parms::ask_prune_update(int reason) const { return POINT_parms::ask_prune_update(reason); }

SO_evaluate_status_t POINT_on_dplane_parms::evaluate_point_delta(SO_update_mode_t mode, const Math::Point3& current,
                                                                 Math::Point3* position) {
    return POINT_on_dplane_parms::evaluate_point_parms(mode, current, position);
}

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
        *position = a;  // ends within the tolerance: no axis to go along, its start
        return SO_evaluate_ok;
    }
    *position = a + (SCALAR_ask_double(scalar) * length) * unit;
    return SO_evaluate_ok;
}

int PointOnSurfaceAxisParms::ask_extract_defining_data(tag_t** parents, tag_t** xforms) {
    return points::OneDefiningEntity(GetFace(), parents, xforms);
}

// The fractions are of the surface's parameter box, direction by direction: a
// bounded direction keeps the surface's own range (on a cylinder u runs over
// the whole turn, so the point need not lie on the trimmed face). A direction
// in which the surface is unbounded (a plane, a cylinder along its axis) is cut
// by the kernel at the edge of its modelling space, so there the fractions are
// taken of the face's own range instead.
SO_evaluate_status_t PointOnEntireSurfaceParms::evaluate_point_parms(SO_update_mode_t, const Math::Point3& current,
                                                                     Math::Point3* position) {
    const tag_t face = GetFace();
    const int kernelFace = ES_solid_ask_tavrid_tag(face);
    if (kernelFace == 0) {
        *position = current;  // no kernel body: the point stays where it is
        return SO_evaluate_ok;
    }
    TK_ENTITY_t surface = 0;
    TK_UVBOX_s box{};  // u low, v low, u high, v high
    TK_SURF_params_s params{};
    if (TK_FACE_ask_surf(kernelFace, &surface) != TK_ERROR_no_errors ||
        TK_SURF_ask_uvbox(surface, &box) != TK_ERROR_no_errors ||
        TK_SURF_ask_params(surface, &params) != TK_ERROR_no_errors)
        return RDEBUG_REFUSE(SO_evaluate_failed, __func__, "face %u: no surface or parameter box", face);
    const auto unbounded = [&](int direction) {
        return params.bound[direction][0] == TK_PARAM_bound_infinite ||
               params.bound[direction][1] == TK_PARAM_bound_infinite;
    };
    if (unbounded(0) || unbounded(1)) {
        double own[4];  // u low, u high, v low, v high
        if (pxpben(face, own) != 0)
            return RDEBUG_REFUSE(SO_evaluate_failed, __func__, "face %u: no parameter box of its own", face);
        for (int direction = 0; direction < 2; ++direction)
            if (unbounded(direction)) {
                box.param[direction] = own[2 * direction];
                box.param[direction + 2] = own[2 * direction + 1];
            }
    }
    const double fu = SCALAR_ask_double(GetU()), fv = SCALAR_ask_double(GetV());
    const TK_UV_s uv{
        {box.param[0] + fu * (box.param[2] - box.param[0]), box.param[1] + fv * (box.param[3] - box.param[1])}};
    TK_VECTOR_s p[1];
    if (TK_SURF_eval(surface, uv, 0, 0, p) != TK_ERROR_no_errors)
        return RDEBUG_REFUSE(SO_evaluate_failed, __func__, "face %u: surface not evaluated at (%g, %g)", face,
                             uv.param[0], uv.param[1]);
    const double k = pxsfac.kernel_to_part;
    *position = Math::Point3{p[0].coord[0] * k, p[0].coord[1] * k, p[0].coord[2] * k};
    return SO_evaluate_ok;
}

tag_t PointOnEntireSurfaceParms::CreatePoint(tag_t part, SO_update_option_t option, tag_t face, tag_t u, tag_t v) {
    if (face == NULL_TAG || !TAG_ask_tag_loaded(face) || ES_solid_ask_tavrid_tag(face) == 0)
        ERROR_raise(__FILE__, __LINE__, POINT_ERR_NOT_A_POINT, "%u is no face", face);
    SCALAR_check_scalar(u);
    SCALAR_check_scalar(v);
    return Core::RunUndoable([&] {
        const double origin[3] = {0.0, 0.0, 0.0};
        tag_t point = NULL_TAG;
        ES_create_point_in_part_condemn(part, origin, &point);
        PointOnEntireSurfaceParmsFactory::Create(point, face, u, v);
        SO_update_called_from_create(point, option);
        return point;
    });
}

bool PointOnEntireSurfaceParms::IsPointOnEntireSurfaceType(tag_t point) {
    if (point == NULL_TAG || !TAG_ask_tag_loaded(point) || !SO_is_so(point)) return false;
    SO_parms* parms = SO_ask_parms(point);
    return parms && OM::IsSubClass(parms->GetClassId(), PointOnEntireSurfaceParmsClassId);
}

}  // namespace Orvo

tag_t POINT_create_on_dplane(tag_t part, SO_update_option_t option, tag_t dplane) {
    if (!IsDatumPlane(dplane))
        ERROR_raise(__FILE__, __LINE__, POINT_ERR_NOT_A_POINT, "%u is not a datum plane", dplane);
    return Core::RunUndoable([&] {
        const tag_t point = POINT__create(part, POINT_on_dplane_parmsClassId);
        static_cast<POINT_on_dplane_parms*>(SO_ask_parms(point))->SetDplane(dplane);
        SO_update_called_from_create(point, option);
        return point;
    });
}

tag_t POINT_ask_dplane(tag_t point) {
    const POINT_on_dplane_parms* parms = DatumPlaneDefinitionOf(point);
    if (!parms) return NULL_TAG;
    const tag_t dplane = parms->GetDplane();
    if (MACH__checking_level > 0 && dplane == NULL_TAG)
        ERROR_assertion_failed(__FILE__, __LINE__, "dplane != NULL_TAG");
    return dplane;
}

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
