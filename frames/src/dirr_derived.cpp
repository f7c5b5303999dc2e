// Directions derived from other directions: the cross product of two, the mirror
// image in a plane, the projection onto a plane, and a direction moved along
// another by a scalar distance.
#include "bedrock/error.h"
#include "bedrock/om.h"
#include "core/entity_types.h"
#include "core/es_plane.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "frames/DIRR.h"
#include "frames/dirr.h"
#include "numera/tol.h"
#include "numera/vec.h"
#include "numera/vector.h"
#include "scalars/scalar.h"

#include "dirr_internal.h"

using namespace Orvo;
using Math::Point3;
using Math::Vector3;

namespace {

constexpr int kParallelCode = 1520015;
// This code answers two cases: an entity that is no plane, and a projection that leaves no vector.
// The message tells them apart.
constexpr int kNoPlaneCode = 1520028;

bool IsPlaneEntity(tag_t tag) {
    // Null and unloaded tags are turned away before the record manager is asked for a type, so for
    // them PlaneOf raises its own error.
    if (tag == NULL_TAG || !TAG_ask_tag_loaded(tag)) return false;
    const int type = RM_ask_entity_type(tag);
    return type == DPLANE_TYPE || type == ES_PLANE_TYPE;
}

// Origin and unit normal of a plane or datum plane; 1520028 for another entity.
void PlaneOf(tag_t plane, Point3& origin, Vector3& normal) {
    if (!IsPlaneEntity(plane))
        ERROR_raise(__FILE__, __LINE__, kNoPlaneCode, "%u is not a plane or datum plane entity", plane);
    // Six doubles come back, the origin first and then the normal. The normal is passed on as it
    // is, and Across relies on its unit length.
    double data[6];
    ES_ask_plane_data(plane, data);
    origin = {data[0], data[1], data[2]};
    normal = {data[3], data[4], data[5]};
}

// The foot of q on the plane through o with unit normal n, moved `times` its
// distance across (1: the foot, 2: the mirror image).
Point3 Across(const Point3& q, const Point3& o, const Vector3& n, double times) {
    // With q (1, 2, 5), o (0, 0, 1) and n (0, 0, 1) the signed height is 4: `times` 1 gives the
    // foot (1, 2, 1), `times` 2 the image (1, 2, -3). Reversing n changes nothing, because the
    // sign of h turns with it.
    const double d[3] = {q.x - o.x, q.y - o.y, q.z - o.z};
    const double h = times * Math::Dot(d, n.data());
    return {q.x - h * n.x, q.y - h * n.y, q.z - h * n.z};
}

using Frames::CreateWith;

}  // namespace

namespace Orvo {

// The order of the two directions matters: X and Y give +Z, Y and X give -Z. The anchor comes from
// direction 0 alone.
SO_evaluate_status_t DIRR_two_dirs_parms::evaluate_dirr_parms(SO_update_mode_t, const Point3*, const Vector3*,
                                                              Point3* newPoint, Vector3* newVector) {
    const Vector3 d0 = DIRR_ask_direction(GetDirection0()), d1 = DIRR_ask_direction(GetDirection1());
    // This test has to come first, because the cross product of parallel vectors vanishes and
    // leaves nothing to unitise.
    if (VEC3_is_parallel(d0.data(), d1.data(), Numera::kAngleTolerance))
        ERROR_raise(__FILE__, __LINE__, kParallelCode,
                    "Direction vectors ( %f, %f, %f ) and ( %f, %f, %f ) are parallel", d0.x, d0.y, d0.z, d1.x, d1.y,
                    d1.z);
    const Vector3 cross = VEC3_cross(d0, d1);
    // For unit vectors the cross product is as long as the sine of their angle, 0.5 at 30 degrees,
    // while update_so expects a unit vector.
    double length = 0.0;
    Vector3 unit;
    VEC3_unitize(cross.data(), Numera::kZeroVectorTolerance, &length, unit.data());
    *newPoint = DIRR__ask_point(GetDirection0());
    *newVector = unit;
    return SO_evaluate_ok;
}

SO_evaluate_status_t DIRR_mirrored_parms::evaluate_dirr_parms(SO_update_mode_t, const Point3*, const Vector3*,
                                                              Point3* newPoint, Vector3* newVector) {
    Point3 o;
    Vector3 n;
    PlaneOf(GetPlane(), o, n);
    const Point3 p = DIRR_ask_point(GetDirection());
    const Vector3 d = DIRR_ask_direction(GetDirection());
    // The anchor and the tip of the vector are mirrored as points, and their difference is the
    // mirrored vector. Over the plane z = 0, point (0, 0, 3) with vector (0, 0, 1) gives image (0,
    // 0, -3), tip (0, 0, -4) and vector (0, 0, -1). A reflection keeps lengths, so nothing is
    // unitised.
    const Point3 image = Across(p, o, n, 2.0);
    const Point3 tip = Across({p.x + d.x, p.y + d.y, p.z + d.z}, o, n, 2.0);
    *newPoint = image;
    *newVector = {tip.x - image.x, tip.y - image.y, tip.z - image.z};
    return SO_evaluate_ok;
}

SO_evaluate_status_t DIRR_projected_parms::evaluate_dirr_parms(SO_update_mode_t, const Point3*, const Vector3*,
                                                               Point3* newPoint, Vector3* newVector) {
    const tag_t plane = GetPlane();
    Point3 o;
    Vector3 n;
    // A direction stands for the plane through its point normal to its vector.
    if (plane != NULL_TAG && TAG_ask_tag_loaded(plane) && DIRR_is_dirr(plane)) {
        o = DIRR_ask_point(plane);
        n = DIRR_ask_direction(plane);
    } else {
        // A null or unloaded tag also ends up here and is refused with 1520028.
        PlaneOf(plane, o, n);
    }
    const Point3 p = DIRR_ask_point(GetDirection());
    const Vector3 d = DIRR_ask_direction(GetDirection());
    const Point3 foot = Across(p, o, n, 1.0);
    const Point3 tip = Across({p.x + d.x, p.y + d.y, p.z + d.z}, o, n, 1.0);
    // The difference of the two feet is the part of d that lies in the plane. For d (0.6, 0, 0.8)
    // on z = 0 it is (0.6, 0, 0), which the division by 0.6 makes (1, 0, 0).
    const Vector3 v{tip.x - foot.x, tip.y - foot.y, tip.z - foot.z};
    const double length = Math::Norm(v.data());
    // A direction along the normal projects to a point and has no result. The negated comparison
    // also catches a length that is not a number, which a plain "less than" would let through to
    // the division.
    if (!(length >= EQ_ask_length_tolerance()))
        ERROR_raise(__FILE__, __LINE__, kNoPlaneCode, "Cannot project direction to plane %u", plane);
    *newPoint = foot;
    *newVector = {v.x / length, v.y / length, v.z / length};
    return SO_evaluate_ok;
}

// The anchor moves by the distance times the along vector as stored (a vector
// scaled by a forced transform moves it that much more).
SO_evaluate_status_t DIRR_translated_parms::evaluate_dirr_parms(SO_update_mode_t, const Point3*, const Vector3*,
                                                                Point3* newPoint, Vector3* newVector) {
    const Point3 p = DIRR_ask_point(GetSourceDirection());
    const Vector3 a = DIRR_ask_direction(GetAlongDirection());
    // The distance is signed: from (1, 0, 0) along (0, 1, 0), 5 leads to (1, 5, 0) and -5 to (1,
    // -5, 0).
    const double s = SCALAR_ask_double(GetDistance());
    *newPoint = {p.x + s * a.x, p.y + s * a.y, p.z + s * a.z};
    *newVector = DIRR_ask_direction(GetSourceDirection());
    return SO_evaluate_ok;
}

}  // namespace Orvo

tag_t DIRR_create_two_dirs(tag_t part, SO_update_option_t option, const tag_t directions[2]) {
    // Only the same tag given twice is caught here; two different directions that are parallel are
    // refused by the evaluation.
    if (directions[0] == directions[1])
        ERROR_internal(__FILE__, __LINE__, "Direction %u used for both directions", directions[0]);
    return CreateWith<DIRR_two_dirs_parms>(part, option, DIRR_two_dirs_parmsClassId, [&](DIRR_two_dirs_parms& p) {
        p.SetDirection0(directions[0]);
        p.SetDirection1(directions[1]);
    });
}

tag_t DIRR_create_mirrored(tag_t part, SO_update_option_t option, tag_t direction, tag_t plane) {
    return CreateWith<DIRR_mirrored_parms>(part, option, DIRR_mirrored_parmsClassId, [&](DIRR_mirrored_parms& p) {
        p.SetPlane(plane);
        p.SetDirection(direction);
    });
}

// `plane` may also be a direction, which the evaluation reads as the plane through its point.
tag_t DIRR_create_projected(tag_t part, SO_update_option_t option, tag_t direction, tag_t plane) {
    return CreateWith<DIRR_projected_parms>(part, option, DIRR_projected_parmsClassId, [&](DIRR_projected_parms& p) {
        p.SetPlane(plane);
        p.SetDirection(direction);
    });
}

// `distance` is the tag of a scalar, not a number; its value is read anew at each evaluation.
tag_t DIRR_create_translated(tag_t part, SO_update_option_t option, tag_t sourceDirection, tag_t alongDirection,
                             tag_t distance) {
    return CreateWith<DIRR_translated_parms>(part, option, DIRR_translated_parmsClassId, [&](DIRR_translated_parms& p) {
        p.SetSourceDirection(sourceDirection);
        p.SetAlongDirection(alongDirection);
        p.SetDistance(distance);
    });
}
