// The face, datum-plane, line and curve questions of frames/geometry_face_functions.h.
#include "frames/geometry_face_functions.h"

#include "calculus/evaluator.h"
#include "core/entity_types.h"
#include "core/es_dplane.h"
#include "core/es_line.h"
#include "docu/rm.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "numera/numbered.h"
#include "numera/tol.h"
#include "numera/vec.h"
#include "numera/vector.h"
#include "tvkernel/tvkernel.h"

namespace Orvo::Geometry {

namespace {

using Math::operator-;

constexpr double kUnitTolerance = 1e-10;
// What EvaluatePointOnFace answers for a tag without a kernel face.
constexpr int kNoKernelFace = 61;

// A tag that names no live entity (0, or an entity deleted since) is neither a
// datum plane nor a face: the questions answer it through their results rather
// than through the record manager's refusal.
bool IsDatumPlane(tag_t tag) { return RM_is_entity(tag) && RM_ask_entity_type(tag) == DPLANE_TYPE; }

bool IsPlanarSolidFace(tag_t tag) {
    if (!RM_is_entity(tag)) return false;
    int type = 0, subtype = 0;
    RM_ask_entity_type_and_subtype(tag, &type, &subtype);
    return type == PX_SOLID_TYPE && subtype == PX_SOLID_FACE && ES_solid_ask_tavrid_tag(tag) != 0 &&
           PX_is_face_planar(tag);
}

// A point of the plane of a planar face or datum plane: the datum plane's origin,
// the face's point at the middle of its parameter box.
Point3 PlanePoint(tag_t face) {
    if (IsDatumPlane(face)) return DPLANE_ask_point(face);
    Point3 point;
    double normal[3];
    int reversed = 0;
    PX_ask_face_normal_at_midpoint(face, point.data(), normal, &reversed);
    return point;
}

}  // namespace

int ComputeUVofPointOnFace(tag_t face, const Point3* point, double* uv) {
    uv[0] = uv[1] = 0.0;
    if (IsDatumPlane(face)) return 0;
    const int kernelFace = PX_ask_ptag_of_zw_eid(face);
    TK_VECTOR_s scaled{{point->x * pxsfac.part_to_kernel, point->y * pxsfac.part_to_kernel,
                        point->z * pxsfac.part_to_kernel}};
    TK_ENTITY_t surface = 0;
    const TK_ERROR_t error = TK_FACE_ask_surf(kernelFace, &surface);
    if (error != TK_ERROR_no_errors) return error;
    TK_UV_s parameters{};
    const TK_ERROR_t result = TK_SURF_parameterise_vector(surface, &scaled, &parameters);
    uv[0] = parameters.param[0];
    uv[1] = parameters.param[1];
    return result;
}

int EvaluatePointOnFace(tag_t face, double* const uv, Point3* point) {
    if (IsDatumPlane(face)) {
        *point = DPLANE_ask_point(face);
        return 0;
    }
    *point = Point3{};
    const int kernelFace = PX_ask_ptag_of_zw_eid(face);
    if (kernelFace == 0) return kNoKernelFace;
    TK_ENTITY_t surface = 0;
    TK_ERROR_t error = TK_FACE_ask_surf(kernelFace, &surface);
    if (error != TK_ERROR_no_errors) return error;
    TK_VECTOR_s position{};
    error = TK_SURF_eval(surface, TK_UV_s{{uv[0], uv[1]}}, 0, 0, &position);
    if (error != TK_ERROR_no_errors) return error;
    *point = Point3{position.coord[0] / pxsfac.part_to_kernel, position.coord[1] / pxsfac.part_to_kernel,
                    position.coord[2] / pxsfac.part_to_kernel};
    return 0;
}

void LineGetData(tag_t line, Point3* ends, Vector3* direction) {
    double coords[6];
    ES_ask_coordinates_of_line(line, coords);
    ends[0] = Point3{coords[0], coords[1], coords[2]};
    ends[1] = Point3{coords[3], coords[4], coords[5]};
    if (!direction) return;
    const Vector3 chord = ends[1] - ends[0];
    double length = 0.0;
    *direction = Vector3{};
    VEC3_unitize(chord, kUnitTolerance, &length, direction);
}

bool FaceGetNormal(tag_t face, Vector3* normal) {
    *normal = Vector3{};
    if (face == NULL_TAG) return false;
    Vector3 raw;
    if (IsDatumPlane(face)) {
        raw = DPLANE_ask_direction(face);
    } else if (IsPlanarSolidFace(face)) {
        double point[3];
        int reversed = 0;
        PX_ask_face_normal_at_midpoint(face, point, raw.data(), &reversed);
        if (reversed) raw = Vector3{-raw.x, -raw.y, -raw.z};
    } else {
        return false;
    }
    double length = 0.0;
    VEC3_unitize(raw, kUnitTolerance, &length, normal);
    return true;
}

int ProjectPointToPlanarFace(const Point3* point, tag_t face, Point3* projected, double* distance) {
    Vector3 normal;
    const bool planar = FaceGetNormal(face, &normal);
    *projected = Point3{};
    *distance = 0.0;
    if (!planar) return 1;
    const Point3 onPlane = PlanePoint(face);
    int status = 0;
    h635(point->data(), normal.data(), onPlane.data(), normal.data(), &status, projected->data());
    *distance = VEC3_distance(point->data(), projected->data());
    return 0;
}

int ProjectPointOnCurve(const Point3* point, tag_t curve, double* t, Point3* closest) {
    // Held for the scope, so that the evaluator is freed on every way out.
    EVC_scoped_curve evaluator(evcrvu(curve));
    if (!evaluator.curve) return -1;
    return em015a(point->data(), evaluator.curve, 0, 0.0, 0, t, closest->data());
}

int FaceIntersectFace(tag_t face1, tag_t face2, Point3* point, Vector3* direction) {
    Vector3 n1, n2;
    if (!FaceGetNormal(face1, &n1) || !FaceGetNormal(face2, &n2)) return 1;
    if (VEC3_is_parallel(n1, n2, kUnitTolerance)) return 2;
    const Point3 p1 = PlanePoint(face1), p2 = PlanePoint(face2);
    int status = 0;
    Vector3 along;
    h634(p1.data(), n1.data(), p2.data(), n2.data(), &status, point->data(), along.data());
    double length = 0.0;
    VEC3_unitize(along, kUnitTolerance, &length, direction);
    return 0;
}

}  // namespace Orvo::Geometry
