// Arcs on faces: the circle of a cylindrical or spherical face at a point of it,
// or of a circular edge, put into an arc whose angles stay as they are. The
// definition stores the face, the point as fractions of the surface's parameter
// ranges and the plane normal, which a sphere's arc keeps and a cylinder's or
// edge's arc takes from the geometry at each update.
#include <algorithm>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "core/es_arc.h"
#include "core/undoable.h"
#include "curves/ARC.h"
#include "curves/WireFrame_ArcOnFaceParms.h"
#include "curves/arc_definitions.h"
#include "curves/arc_services.h"
#include "calculus/evaluator.h"
#include "calculus/surface.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "docusolid/srf_props.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "numera/mtx.h"
#include "numera/numbered.h"
#include "numera/tol.h"
#include "numera/vec.h"
#include "numera/vector.h"
#include "solidops/direct_queries.h"
#include "tvkernel/tvkernel.h"
#include "curve_internal.h"

using namespace Orvo;

namespace {

constexpr int kFaceSubtype = 2;
constexpr int kEdgeSubtype = 3;
constexpr int kCylinderFace = 4002;
constexpr int kSphereFace = 4004;
// The orientation flag of SRF_PROPS_ask_normal for a face that bends away from
// its normal: the centre lies against the normal.
constexpr int kBendsAwayFromNormal = 1;

// The circle an arc on a face takes: radius 0 at the origin in the XY plane
// when the face gives none.
struct Circle {
    double radius = 0.0;
    double centre[3] = {0.0, 0.0, 0.0};
    double normal[3] = {0.0, 0.0, 1.0};
    int faceType = 0;
};

// The definition of a smart arc when it is an arc on a face, else null.
WireFrame::ArcOnFaceParms* ArcOnFaceDefinitionOf(tag_t arc) {
    SO_parms* parms = SO_ask_parms(arc);
    if (!parms || !OM::IsSubClass(parms->GetClassId(), WireFrame::ArcOnFaceParmsClassId)) return nullptr;
    return static_cast<WireFrame::ArcOnFaceParms*>(parms);
}

// The circle of a cylindrical or spherical face through its point at the
// fractions (u, v) of the surface's parameter box.
void CircleOfFace(tag_t face, double u, double v, Circle* circle) {
    circle->faceType = PX_face_ask_type(face);
    if (circle->faceType != kCylinderFace && circle->faceType != kSphereFace) return;
    int type = 0, sense = 0;
    double location[3], direction[3], box[6], radius = 0.0, second = 0.0;
    if (TX_face_ask_data(face, &type, location, direction, box, &radius, &second, &sense) != 0) return;
    double uvBox[4];
    SURF* surface = evsrfu(face);
    const int boxStatus = evsrfp(surface, uvBox);
    evsrff(surface);
    if (boxStatus != 0) return;
    const double uv[2] = {uvBox[0] + u * (uvBox[1] - uvBox[0]), uvBox[2] + v * (uvBox[3] - uvBox[2])};
    double point[3], normal[3];
    int orientation = 0;
    if (SRF_PROPS_ask_normal(ES_solid_ask_tavrid_tag(face), face, uv, point, normal, &orientation) != 0) return;
    double length = 0.0;
    if (VEC3_unitize(normal, Numera::kZeroVectorTolerance, &length, normal) == 0) return;
    const double toCentre = orientation == kBendsAwayFromNormal ? -radius : radius;
    circle->radius = radius;
    for (int i = 0; i < 3; ++i) circle->centre[i] = point[i] + toCentre * normal[i];
    if (circle->faceType == kCylinderFace) std::copy(direction, direction + 3, circle->normal);
}

Circle CircleOf(tag_t face, double u, double v) {
    Circle circle;
    if (face == NULL_TAG || !RM_is_entity(face)) return circle;
    int type = 0, subtype = 0;
    RM_ask_entity_type_and_subtype(face, &type, &subtype);
    if (type != PX_SOLID_TYPE) return circle;
    if (subtype == kFaceSubtype) {
        CircleOfFace(face, u, v, &circle);
    } else if (subtype == kEdgeSubtype) {
        Math::Point3 centre;
        Math::Vector3 normal;
        WireFrame::ArcOnFaceParms::GetGeneralArcData(face, &circle.radius, &centre, &normal);
        std::copy(centre.data(), centre.data() + 3, circle.centre);
        std::copy(normal.data(), normal.data() + 3, circle.normal);
    }
    return circle;
}

void RequireFinite(const char* service, double u, double v, const double normal[3]) {
    const double uv[2] = {u, v};
    if (!Math::AllFinite(uv, 2) || !Math::AllFinite(normal, 3))  // a null normal is not finite
        ERROR_raise(__FILE__, __LINE__, ARC_ERR_PARAMETERS, "%s: parameters or normal are not finite", service);
}

}  // namespace

namespace Orvo::WireFrame {

void ArcOnFaceParms::InitCreate(ARC* arc, tag_t face, double u, double v, const double normal[3]) {
    if (MACH__checking_level > 0 && face == NULL_TAG) ERROR_internal(__FILE__, __LINE__, "arcFace != NULL_TAG");
    OM::SetReferencedSubObject(arc, ARC::parmsAttId, this);
    SetFace(face);
    SetUparm(u);
    SetVparm(v);
    SetPlaneNormal(normal);
}

void ArcOnFaceParms::GetPlaneNormal(double normal[3]) const { AskPlaneNormalValues(normal); }

// Logged for undo like every generated write: the evaluation of a cylinder's or
// edge's arc writes the normal, and undoing that update must restore it.
void ArcOnFaceParms::SetPlaneNormal(const double normal[3]) { StorePlaneNormalValues(normal); }

bool ArcOnFaceParms::delete_so_link(tag_t parent) {
    if (parent != GetFace()) return false;
    SetFace(NULL_TAG);
    return true;
}

bool ArcOnFaceParms::can_so_update(OM::Set* const, OM::Set* const) {
    const tag_t face = GetFace();
    if (face == NULL_TAG) return false;
    const int kernel = es7010_occ(&face);
    TK_LOGICAL_t valid = 0;
    return kernel > 0 && TK_ENTITY_is(kernel, &valid) == TK_ERROR_no_errors && valid;
}

SO_evaluate_status_t ArcOnFaceParms::evaluate_curve_parms(SO_update_mode_t, tag_t curve, tag_t* new_curve) {
    Circle circle = CircleOf(GetFace(), GetUparm(), GetVparm());
    if (circle.faceType == kSphereFace) {
        GetPlaneNormal(circle.normal);
    } else {
        double stored[3];
        GetPlaneNormal(stored);
        if (!std::equal(stored, stored + 3, circle.normal)) SetPlaneNormal(circle.normal);
    }
    // A sphere's stored normal of no length gives no plane.
    MTX3_s matrix;
    if (h099(circle.normal, matrix.m) == 0)
        ERROR_exception(__FILE__, __LINE__, ARC_ERR_CANNOT_COMPUTE, "Cannot compute arc for %u", curve);
    MTX3_ortho_normalize(&matrix);
    double angles[2], local[3];
    ES_ask_parameters_of_arc(curve, angles);
    h100(circle.centre, matrix.m, local);
    const double record[6] = {angles[0], angles[1], local[0], local[1], local[2], circle.radius};
    // The arc's own matrix, or one of its part, when it has these rows: updates
    // that change nothing leave no matrices behind.
    *new_curve = curves::NewArcLikeFor(curve, matrix.m, record);
    return SO_evaluate_ok;
}

tag_t ArcOnFaceParms::CreateArcOnFace(tag_t part, SO_update_option_t option, tag_t face, double u, double v,
                                      const double normal[3], bool condemned, bool occurrenceable) {
    RequireFinite("CreateArcOnFace", u, v, normal);
    // A creation that raises leaves no placeholder arc behind.
    return Core::RunUndoable([&] {
        ARC* arc = ARCFactory::object(part, 0.0, Math::kTwoPi, 1.0, Math::Point3{}, NULL_TAG, condemned,
                                      occurrenceable);
        if (!arc) return NULL_TAG;
        ArcOnFaceParmsFactory::Create(arc, face, u, v, normal);
        const tag_t tag = OM_ask_object_tag(arc);
        SO_update_called_from_create(tag, option);
        return tag;
    });
}

void ArcOnFaceParms::SetArcOnFaceData(tag_t arc, tag_t face, double u, double v, const double normal[3]) {
    if (arc == NULL_TAG) {
        if (MACH__checking_level > 0) ERROR_internal(__FILE__, __LINE__, "arcEid != NULL_TAG");
        return;
    }
    RequireFinite("SetArcOnFaceData", u, v, normal);
    const bool condemned = RM_ask_condemned_state(arc);
    const bool notOccurrenceable = RM_ask_not_occurrenceable_state(arc);
    const SO_update_option_t option = SO_ask_update_option(arc);
    // An edit that raises leaves neither the donor arc nor a half-made change.
    Core::RunUndoable([&] {
        const tag_t donor = CreateArcOnFace(arc, option, face, u, v, normal, condemned, !notOccurrenceable);
        SO_replace_parms(arc, donor);
        SO_update_called_from_replace(arc, option);
    });
}

void ArcOnFaceParms::SetArcOnFaceNormal(tag_t arc, const double normal[3]) {
    if (arc == NULL_TAG) {
        if (MACH__checking_level > 0) ERROR_internal(__FILE__, __LINE__, "arcEid != NULL_TAG");
        return;
    }
    // Only an arc on a face has a face, u and v to keep.
    if (!SO_is_so(arc) || !ArcOnFaceDefinitionOf(arc)) return;
    tag_t face = NULL_TAG;
    double u = 0.0, v = 0.0;
    GetArcOnFaceParameters(arc, &face, &u, &v);
    SetArcOnFaceData(arc, face, u, v, normal);
}

void ArcOnFaceParms::GetArcOnFaceParameters(tag_t arc, tag_t* face, double* u, double* v) {
    *face = NULL_TAG;
    *u = *v = 0.0;
    if (arc == NULL_TAG) {
        if (MACH__checking_level > 0) ERROR_internal(__FILE__, __LINE__, "arcEid != NULL_TAG");
        return;
    }
    // An arc of another definition has no face: the outputs stay 0.
    const ArcOnFaceParms* parms = ArcOnFaceDefinitionOf(arc);
    if (!parms) return;
    *face = parms->GetFace();
    *u = parms->GetUparm();
    *v = parms->GetVparm();
}

void ArcOnFaceParms::GetGeneralArcData(tag_t curve, double* radius, Math::Point3* centre, Math::Vector3* normal) {
    *radius = 0.0;
    *centre = Math::Point3{0.0, 0.0, 0.0};
    *normal = Math::Vector3{0.0, 0.0, 1.0};
    if (curve == NULL_TAG) return;
    int type = 0, subtype = 0;
    if (RM_is_entity(curve)) RM_ask_entity_type_and_subtype(curve, &type, &subtype);
    if (type == PX_SOLID_TYPE && subtype == kEdgeSubtype) {
        // A kernel edge evaluates as a kernel curve, not as an arc: its circle
        // comes from the kernel's circle (nothing for edges of other curves).
        double data[6], axes[9];
        if (pxevci(curve, data, axes) != 0) return;
        *radius = data[5];
        double* c = centre->data();
        for (int i = 0; i < 3; ++i) c[i] = data[2] * axes[i] + data[3] * axes[3 + i] + data[4] * axes[6 + i];
        *normal = Math::Vector3{axes[6], axes[7], axes[8]};
        return;
    }
    EVC_scoped_curve handle(EVC_initialize(curve));
    if (EVC_ask_curve_type(handle.curve) != EVC_arc) return;
    EVC_arc_s arc{};
    if (EVC_ask_arc_data(handle.curve, &arc) != 0) return;
    *radius = arc.radius;
    *centre = Math::Point3{arc.centre[0], arc.centre[1], arc.centre[2]};
    Math::Cross(arc.x_axis, arc.y_axis, normal->data());
}

void ArcOnFaceParms::AskPointOfArcOnFace(tag_t arc, double point[3]) {
    std::fill(point, point + 3, 0.0);
    if (!SO_is_so(arc)) return;
    tag_t dimensionFace = ModlDirect::GetDimensionFace(arc);
    if (dimensionFace == NULL_TAG || es7010_occ(&dimensionFace) <= 0) return;
    tag_t face = NULL_TAG;
    double u = 0.0, v = 0.0;
    GetArcOnFaceParameters(arc, &face, &u, &v);
    if (face == NULL_TAG || !RM_is_entity(face)) return;
    int type = 0, subtype = 0;
    RM_ask_entity_type_and_subtype(face, &type, &subtype);
    if (type != PX_SOLID_TYPE) return;
    if (subtype == kFaceSubtype) {
        ModlDirect::AskPositionOnFace(face, u, v, point);
        // A sphere's point need not lie on the arc's plane: the arc's nearest point.
        if (ModlDirect::IsSphereFace(face)) {
            double closest[3];
            if (ModlDirect::AskEdgeParmsAtPoint(arc, point, closest, nullptr)) std::copy(closest, closest + 3, point);
        }
    } else if (subtype == kEdgeSubtype) {
        ModlDirect::AskPositionOnCurve(arc, u, point);
    }
}

}  // namespace Orvo::WireFrame
