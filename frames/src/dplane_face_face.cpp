// The datum plane normal to the intersection line of two planar faces or datum
// planes (frames/dplane_face_face.h): its creator, update permission, evaluation
// and the corners its definition keeps.
#include "frames/dplane_face_face.h"

#include "bedrock/error.h"
#include "core/entity_types.h"
#include "core/undoable.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "frames/Geometry_DplaneParms.h"
#include "frames/dplane.h"
#include "frames/geometry_face_functions.h"
#include "instances/occ.h"
#include "numera/numbered.h"
#include "numera/vec.h"
#include "numera/vector.h"
#include "tvkernel/tvkernel.h"

namespace Orvo::Geometry {

namespace {

using Math::Point3;
using Math::Vector3;

constexpr double kUnitTolerance = 1e-10;
// Distances to the two faces closer than this count as equal (the second face wins).
constexpr double kPickTieTolerance = 1e-10;
// The display square's side: the double just below 1 in an inch part, else 25.4.
constexpr double kInchPartSquare = 0.9999999999999999;
constexpr double kOtherPartSquare = 25.4;
// The source and line the host's reports know the parallel-faces error by.
constexpr const char* kErrorSource = "Geometry_DplaneNormalToFaceFaceIntersectionLineParms";
constexpr int kParallelLine = 267;

bool IsDatumPlane(tag_t tag) { return tag != NULL_TAG && RM_ask_entity_type(tag) == DPLANE_TYPE; }

bool IsUsableFace(tag_t face) {
    if (face == NULL_TAG || !TAG_ask_pointer_of_tag(face)) return false;
    if (IsDatumPlane(face)) return true;
    int type = 0, subtype = 0;
    RM_ask_entity_type_and_subtype(face, &type, &subtype);
    if (type != PX_SOLID_TYPE || subtype != PX_SOLID_FACE) return false;
    const int kernelFace = ES_solid_ask_tavrid_tag(face);
    TK_LOGICAL_t live = 0;
    return kernelFace != 0 && TK_ENTITY_is(kernelFace, &live) == TK_ERROR_no_errors && live && PX_is_face_planar(face);
}

using Math::operator+;
using Math::operator-;
using Math::operator*;

Point3 Along(const Point3& p, double a, const Vector3& x, double b, const Vector3& y) { return p + (a * x + b * y); }

Vector3 Unit(const Vector3& v) {
    Vector3 unit;
    double length = 0.0;
    VEC3_unitize(v, kUnitTolerance, &length, &unit);
    return unit;
}

// A datum plane has no surface parameters of its own (ComputeUVofPointOnFace
// answers (0, 0) and EvaluatePointOnFace its origin), which would start every
// evaluation from the plane's origin instead of the picked point. The picked
// point is kept instead as its coordinates along the datum plane's X and Y rows
// from its origin, and evaluated back the same way.
void DatumPlaneFrame(tag_t dplane, Point3* origin, Vector3* x, Vector3* y) {
    const MTX3_s m = DPLANE_ask_matrix(dplane);
    *origin = DPLANE_ask_point(dplane);
    *x = Vector3{m.m[0], m.m[1], m.m[2]};
    *y = Vector3{m.m[3], m.m[4], m.m[5]};
}

int PickedParameters(tag_t face, const Point3& point, double uv[2]) {
    if (!IsDatumPlane(face)) return ComputeUVofPointOnFace(face, &point, uv);
    Point3 origin;
    Vector3 x, y;
    DatumPlaneFrame(face, &origin, &x, &y);
    const Vector3 d = point - origin;
    uv[0] = Math::Dot(d, x);
    uv[1] = Math::Dot(d, y);
    return 0;
}

int PickedPoint(tag_t face, double uv[2], Point3* point) {
    if (!IsDatumPlane(face)) return EvaluatePointOnFace(face, uv, point);
    Point3 origin;
    Vector3 x, y;
    DatumPlaneFrame(face, &origin, &x, &y);
    *point = Along(origin, uv[0], x, uv[1], y);
    return 0;
}

DplaneNormalToFaceFaceIntersectionLineParms* DefinitionOf(tag_t tag) {
    if (tag == NULL_TAG || OCC_is_occurrence(tag) || !SO_is_so(tag)) return nullptr;
    SO_parms* parms = SO_ask_parms(tag);
    if (!parms || !OM::IsSubClass(parms->GetClassId(), DplaneNormalToFaceFaceIntersectionLineParmsClassId))
        return nullptr;
    return static_cast<DplaneNormalToFaceFaceIntersectionLineParms*>(parms);
}

}  // namespace

// ---- The definition ----------------------------------------------------------------------

Point3 DplaneNormalToFaceFaceIntersectionLineParms::GetCornerPoint(int i) const {
    const int first = (i >= 0 && i <= 2 ? i : 3) * 3;
    return Point3{AskCornerValue(first), AskCornerValue(first + 1), AskCornerValue(first + 2)};
}

void DplaneNormalToFaceFaceIntersectionLineParms::SetCornerPoint(int i, const Point3* point) {
    const int first = (i >= 0 && i <= 2 ? i : 3) * 3;
    StoreCornerValue(first, point->x);
    StoreCornerValue(first + 1, point->y);
    StoreCornerValue(first + 2, point->z);
}

bool DplaneNormalToFaceFaceIntersectionLineParms::can_so_update(OM::Set* const, OM::Set* const) {
    return IsUsableFace(GetFace1()) && IsUsableFace(GetFace2());
}

SO_evaluate_status_t DplaneNormalToFaceFaceIntersectionLineParms::evaluate_dplane_parms(SO_update_mode_t, const Point3*,
                                                                                        const Vector3*,
                                                                                        Point3* newPoint,
                                                                                        Vector3* newNormal) {
    const tag_t face1 = GetFace1(), face2 = GetFace2();
    const tag_t picked = GetFaceIdx() == 1 ? face1 : face2;
    double uv[2] = {GetPointParamU(), GetPointParamV()};
    Point3 p;
    // A picked point that cannot be evaluated fails the update rather than
    // placing the plane from the zero point.
    if (PickedPoint(picked, uv, &p) != 0) return SO_evaluate_failed;

    Point3 onLine;
    Vector3 direction;
    if (FaceIntersectFace(face1, face2, &onLine, &direction) != 0)
        ERROR_exception(kErrorSource, kParallelLine, DPLANE_FACE_FACE_ERR_PARALLEL,
                        "Cannot compute the intersection line because faces are parallel.");

    Point3 origin;
    h431(p.data(), onLine.data(), direction.data(), origin.data());
    const Vector3 normal = Unit(direction);

    const double side = PART_ask_units(CONTEXT_ask_work_part()) == PART_UNITS_INCHES ? kInchPartSquare
                                                                                     : kOtherPartSquare;
    const Vector3 toPick = p - origin;
    Vector3 x;
    if (Math::Dot(toPick, toPick) > 1e-20) {
        x = Unit(toPick);
    } else {
        Vector3 faceNormal;
        FaceGetNormal(picked, &faceNormal);
        x = Unit(Math::Cross(faceNormal, normal));
    }
    const Vector3 y = Unit(Math::Cross(normal, x));

    Point3 corners[4];
    corners[0] = Along(origin, -side / 2, x, -side / 2, y);
    corners[1] = Along(corners[0], side, x, 0.0, y);
    corners[2] = Along(corners[1], 0.0, x, side, y);
    corners[3] = Along(corners[2], -side, x, 0.0, y);
    for (int i = 0; i < 4; ++i) SetCornerPoint(i, &corners[i]);

    *newPoint = origin;
    *newNormal = normal;
    return SO_evaluate_ok;
}

// ---- Creator and queries -------------------------------------------------------------------

int CreateDplaneNormalToFaceFaceIntersectionLine(tag_t part, SO_update_option_t option, tag_t face1, tag_t face2,
                                                 const Point3* point, tag_t* plane) {
    *plane = NULL_TAG;
    // A missing face (unset, or deleted since) is no sleeping one and has no
    // normal: it is refused as the face without one, never asked anything.
    const auto present = [](tag_t face) { return face != NULL_TAG && TAG_ask_pointer_of_tag(face); };
    const auto asleep = [&](tag_t face) { return present(face) && RM_ask_sleep_state(face); };
    if (asleep(face1) || asleep(face2)) return DPLANE_FACE_FACE_ASLEEP;
    Vector3 n1, n2;
    if (!present(face1) || !FaceGetNormal(face1, &n1)) return DPLANE_FACE_FACE_NO_NORMAL_1;
    if (!present(face2) || !FaceGetNormal(face2, &n2)) return DPLANE_FACE_FACE_NO_NORMAL_2;
    if (VEC3_is_parallel(n1, n2, kUnitTolerance)) return DPLANE_FACE_FACE_PARALLEL;
    if (!point || !Math::AllFinite(point->data(), 3)) return DPLANE_ERR_INVALID_INPUT;

    *plane = Core::RunUndoable([&] {
        const tag_t dplane = DPLANE__create(part, DplaneNormalToFaceFaceIntersectionLineParmsClassId);
        auto* parms = static_cast<DplaneNormalToFaceFaceIntersectionLineParms*>(SO_ask_parms(dplane));
        parms->SetFace1(face1);
        parms->SetFace2(face2);
        Point3 projected1, projected2;
        double distance1 = 0.0, distance2 = 0.0;
        ProjectPointToPlanarFace(point, face1, &projected1, &distance1);
        ProjectPointToPlanarFace(point, face2, &projected2, &distance2);
        const bool onSecond = distance1 >= distance2 - kPickTieTolerance;
        const tag_t picked = onSecond ? face2 : face1;
        double uv[2] = {0.0, 0.0};
        PickedParameters(picked, onSecond ? projected2 : projected1, uv);
        parms->SetFaceIdx(onSecond ? 2 : 1);
        parms->SetPointParamU(uv[0]);
        parms->SetPointParamV(uv[1]);
        SO_update_called_from_create(dplane, option);
        return dplane;
    });
    return 0;
}

bool IsDplaneNormalToFaceFaceIntersectionLineObject(tag_t tag) { return DefinitionOf(tag) != nullptr; }

void AskCornerPointsOfDplaneNormalToFaceFaceIntersectionLine(tag_t tag, Point3* c0, Point3* c1, Point3* c2,
                                                             Point3* c3) {
    Point3* out[4] = {c0, c1, c2, c3};
    const DplaneNormalToFaceFaceIntersectionLineParms* parms = DefinitionOf(tag);
    for (int i = 0; i < 4; ++i) *out[i] = parms ? parms->GetCornerPoint(i) : Point3{};
}

}  // namespace Orvo::Geometry
