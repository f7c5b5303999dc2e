// Frames on a plane with an X direction and a point, and on a region of faces
// with a default frame: their evaluations, creators and navigator folders.
#include "frames/xform_plane_region.h"

#include <vector>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "core/entity_types.h"
#include "core/es_dplane.h"
#include "core/es_point.h"
#include "docu/part.h"
#include "docu/part_names.h"
#include "docu/rm.h"
#include "docutools/docutools.h"
#include "figurutil/classify.h"
#include "frames/DIRR.h"
#include "frames/dirr.h"
#include "frames/plane.h"
#include "instances/occ.h"
#include "numera/numbered.h"
#include "numera/tol.h"
#include "numera/vec.h"
#include "numera/vector.h"
#include "timeline/frec.h"
#include "xforms/XFORM.h"
#include "xforms/xform.h"
#include "frame_definitions.h"

using namespace Orvo;
using namespace Orvo::FrameDefinitions;
using Kind = Orvo::Core::InputKind;
using Math::Cross;
using Math::Point3;
using Math::Vector3;

namespace {

int TypeOf(tag_t object) {
    int type = 0, subtype = 0;
    RM_ask_entity_type_and_subtype(object, &type, &subtype);
    return type;
}

}  // namespace

int XformPlaneXaxisPointAskNormal(tag_t plane, Vector3* n) {
    if (plane == NULL_TAG) return 1;
    const int type = TypeOf(plane);
    if (type == ES_PLANE_TYPE) {
        *n = PLANE_ask_direction(plane);
        return 0;
    }
    if (type == DPLANE_TYPE) {
        *n = DPLANE_ask_direction(plane);
        return 0;
    }
    if (es7010(&plane) == 0)
        return RDEBUG_REFUSE(XFORM_ERR_INVALID_FACE, "XformPlaneXaxisPointAskNormal", "%u has no kernel face", plane);
    // The face's reference direction: the normal of its plane with the face's sense.
    double point[3], normal[3];
    if (const int status = CONSTRAINT_ask_defining_plane(plane, point, normal))
        return RDEBUG_REFUSE(status, "XformPlaneXaxisPointAskNormal", "face %u gives no plane", plane);
    *n = {normal[0], normal[1], normal[2]};
    return 0;
}

int XformPlaneXaxisPointAskOrigin(tag_t plane, Point3* q) {
    if (plane == NULL_TAG) return 1;
    *q = {0, 0, 0};
    const int type = TypeOf(plane);
    if (type == ES_PLANE_TYPE) {
        *q = PLANE_ask_point(plane);
    } else if (type == DPLANE_TYPE) {
        *q = DPLANE_ask_point(plane);
    } else if (es7010(&plane) != 0) {
        int count = 0;
        tag_t* edges = nullptr;
        if (TX_face_ask_edges_sm(plane, &count, &edges) == 0 && count > 0) {
            double start[3], end[3];
            if (PX_edge_ask_vertices(edges[0], start, end) == 0) *q = {start[0], start[1], start[2]};
        }
        SM_free(edges);
    }
    return 0;
}

int XformPlaneXaxisPointAskXDir(tag_t axis, Vector3* x) {
    *x = {0, 0, 0};
    if (axis == NULL_TAG) return 1;
    const OM::Object* object = TAG_ask_pointer_of_tag(axis);
    // Anything but a direction gives no X: the evaluation fails instead of
    // building on an unset vector.
    if (!object || !OM_IsSubClass(object->GetClassId(), DIRRClassId))
        return RDEBUG_REFUSE(1, "XformPlaneXaxisPointAskXDir", "%u is no direction", axis);
    *x = DIRR_ask_direction(axis);
    return 0;
}

namespace {

// The region's X and Y about its Z: the default frame's X (its Y when X lies
// along Z) made perpendicular to Z, turned round when that takes it more than a
// quarter turn from the default frame's direction.
void XformRegionAskAxes(tag_t frame, const Vector3& z, Vector3* x, Vector3* y) {
    Vector3 d = XFORM_ask_x_direction(frame);
    const Vector3 w = XFORM_ask_z_direction(frame);
    if (Parallel(z, d)) d = XFORM_ask_y_direction(frame);
    *x = Unit(Cross(Cross(z, d), z));
    constexpr double kQuarterTurn = 1.5707963267948966, kThreeQuarterTurns = 4.71238898038469;
    const double angle = VEC3_angle_between(d.data(), x->data(), w.data());
    if (angle > kQuarterTurn && angle < kThreeQuarterTurns) *x = -1.0 * *x;
    *y = Cross(z, *x);
}

}  // namespace

namespace Orvo {

SO_evaluate_status_t XformPlaneXaxisPointParms::evaluate_xform_parms(SO_update_mode_t, const Point3*, const Vector3*,
                                                                     const Vector3*, double, Point3* newOrigin,
                                                                     Vector3* newX, Vector3* newY, double* newScale) {
    Vector3 n, x;
    if (XformPlaneXaxisPointAskNormal(GetPlane(), &n) != 0) return SO_evaluate_failed;
    if (GetFlipZDirection()) n = -1.0 * n;
    if (XformPlaneXaxisPointAskXDir(GetXAxis(), &x) != 0) return SO_evaluate_failed;
    if (GetFlipXDirection()) x = -1.0 * x;
    if (Parallel(n, x))
        ERROR_exception(__FILE__, __LINE__, XFORM_ERR_PARALLEL,
                        "Direction vectors ( %f, %f, %f ) and ( %f, %f, %f ) are parallel", n.x, n.y, n.z, x.x, x.y,
                        x.z);
    if (!Live(GetPoint())) return SO_evaluate_failed;
    Point3 p, q;
    ES_ask_coordinates_of_point(GetPoint(), p.data());
    XformPlaneXaxisPointAskOrigin(GetPlane(), &q);
    // The point carried along the normal onto the plane.
    const Vector3 back = -1.0 * n;
    int status = 0;
    double foot[3];
    h635(p.data(), back.data(), q.data(), n.data(), &status, foot);
    const Vector3 y = Cross(n, x);
    *newScale = ScaleOf(GetScale());
    *newOrigin = {foot[0], foot[1], foot[2]};
    *newX = Unit(Cross(y, n));
    *newY = Unit(y);
    return SO_evaluate_ok;
}

// The folder labels stand one axis later than the parents they hold.
void XformPlaneXaxisPointParms::implement_get_navigator_substructure(OM::Object* navigator) {
    FileParent(navigator, GetPoint(), "Origin", "csys_origin");
    FileParent(navigator, GetPlane(), "X Axis", "xaxis_csys");
    FileParent(navigator, GetXAxis(), "Y Axis", "yaxis_csys");
}

SO_evaluate_status_t XformRegionParms::evaluate_xform_parms(SO_update_mode_t, const Point3*, const Vector3*,
                                                            const Vector3*, double, Point3* newOrigin, Vector3* newX,
                                                            Vector3* newY, double* newScale) {
    const tag_t frame = GetDefaultPlane();
    if (!Live(frame) || !Live(GetOrigin()) || (GetNormal() != NULL_TAG && !Live(GetNormal())))
        return SO_evaluate_failed;
    const Vector3 z = GetNormal() != NULL_TAG ? DIRR_ask_direction(GetNormal()) : XFORM_ask_z_direction(frame);
    XformRegionAskAxes(frame, z, newX, newY);
    ES_ask_coordinates_of_point(GetOrigin(), newOrigin->data());
    *newScale = 1.0;
    return SO_evaluate_ok;
}

void XformRegionParms::EditDefaultPlane(SO_update_option_t, tag_t frame) { SetDefaultPlane(frame); }

}  // namespace Orvo

// ---- Creators -------------------------------------------------------------------------------

tag_t XformPlaneXaxisPointParmsCreate(tag_t part, SO_update_option_t option, tag_t plane, tag_t xAxis, tag_t point,
                                      tag_t scale, bool flipX, bool flipZ) {
    RequireParent(plane, Kind::Planar);
    RequireParent(xAxis, Kind::Direction);
    RequireParent(point, Kind::Point);
    RequireOptionalParent(scale, Kind::Scalar);
    return CreateFrame<XformPlaneXaxisPointParms>(part, option, [&](XformPlaneXaxisPointParms* parms) {
        parms->SetPoint(point);
        parms->SetPlane(plane);
        parms->SetXAxis(xAxis);
        parms->SetScale(scale);
        parms->SetFlipXDirection(flipX);
        parms->SetFlipZDirection(flipZ);
    });
}

namespace {

// A face is loaded when it is no occurrence, or when the part of its prototype
// loads fully.
bool XformRegionFaceIsLoaded(tag_t face) {
    if (!OCC_is_occurrence(face)) return true;
    const tag_t prototype = OCC_ask_prototype_of_occ(face);
    const tag_t prototypePart = prototype == NULL_TAG ? NULL_TAG : PART_ask_part_of_object(prototype);
    return prototypePart != NULL_TAG && PART_ensure_parts_fully_loaded(1, &prototypePart) == 0;
}

bool XformRegionFacesAreUsable(int count, const tag_t faces[]) {
    for (int i = 0; i < count; ++i) {
        if (!XformRegionFaceIsLoaded(faces[i]))
            return RDEBUG_REFUSE(false, "XformCreateRegion", "face %u is not loaded", faces[i]);
        // A face seen through an occurrence is suppressed or asleep as its prototype is.
        const tag_t entity = OCC_ask_prototype_of_occ(faces[i]);
        const tag_t feature = MODL_ask_feature_of_rm_entity(entity);
        if ((feature != NULL_TAG && SUP_is_feature_suppressed(feature)) || RM_ask_sleep_state(entity))
            return RDEBUG_REFUSE(false, "XformCreateRegion", "face %u is suppressed or asleep", faces[i]);
    }
    return true;
}

bool XformRegionFacesAreCoplanar(int count, const tag_t faces[]) {
    if (count == 0) return false;
    if (count == 1) return true;
    double point[3], normal[3];
    if (CONSTRAINT_ask_defining_plane(faces[0], point, normal) != 0) return false;
    for (int i = 1; i < count; ++i)
        if (!CONSTRAINT_is_face_coplanar(faces[i], point, normal)) return false;
    return true;
}

// The face whose normal the region's frame takes: the last the point lies on,
// or the first of coplanar faces; null when there is none.
tag_t RegionFace(tag_t origin, int count, const tag_t faces[], bool onFace) {
    if (!onFace) return XformRegionFacesAreCoplanar(count, faces) ? faces[0] : NULL_TAG;
    double p[3];
    ES_ask_coordinates_of_point(origin, p);
    tag_t found = NULL_TAG;
    for (int i = 0; i < count; ++i)
        if (CONSTRAINT_is_point_on_face(p, faces[i])) found = faces[i];
    return found;
}

}  // namespace

tag_t XformCreateRegion(tag_t part, SO_update_option_t option, tag_t defaultFrame, tag_t origin, int count,
                        const tag_t faces[], bool onFace) {
    // Without a default frame every update would fail: refused here instead.
    if (!Live(defaultFrame) || !Live(origin) || count < 0 || (count > 0 && !faces))
        ERROR_exception(__FILE__, __LINE__, XFORM_ERR_INVALID_INPUT,
                        "Region frame needs a default frame and an origin");
    if (!XformRegionFacesAreUsable(count, faces)) return NULL_TAG;
    return CreateFrame<XformRegionParms>(part, option, [&](XformRegionParms* parms) {
        const tag_t face = RegionFace(origin, count, faces, onFace);
        const tag_t normal = face == NULL_TAG ? NULL_TAG
                                              : DIRR_create_nor_to_surf_pt(PART_ask_part_of_object(face), option, face,
                                                                           origin, false);
        parms->SetDefaultPlane(defaultFrame);
        parms->SetOrigin(origin);
        parms->SetNormal(normal);
    });
}
