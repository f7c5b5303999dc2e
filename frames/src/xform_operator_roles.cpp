// Frames defined through the role objects of other definitions: a director and
// an operator's plane, a locator and one or two directors, an offset. They come
// from stored parts (no creator); the frame classes are described with the
// transforms and read directions and scalars, so they are written here.
#include <algorithm>
#include <cmath>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/error_pass_on.h"
#include "bedrock/memory.h"
#include "core/ModlUtils_ISoParmDirector.h"
#include "core/ModlUtils_ISoParmLocator.h"
#include "core/ModlUtils_ISoParmOffset.h"
#include "core/ModlUtils_ISoParmOperator.h"
#include "core/entity_types.h"
#include "docu/rm.h"
#include "docutools/curve_frames.h"
#include "docutools/docutools.h"
#include "frames/DIRR.h"
#include "numera/numbered.h"
#include "numera/tol.h"
#include "numera/vec.h"
#include "numera/vector.h"
#include "scalars/scalar.h"
#include "xforms/XFORM.h"
#include "xforms/xform.h"
#include "frame_definitions.h"

using namespace Orvo;
using namespace Orvo::FrameDefinitions;
using Math::Point3;
using Math::Vector3;
using ModlUtils::ISoParmDirector;
using ModlUtils::ISoParmLocator;
using ModlUtils::ISoParmOffset;
using ModlUtils::ISoParmOperator;

namespace {

constexpr int kFaceLikeType = 31;  // an object of type 31, subtype 9, is planar
constexpr int kFaceLikeSubtype = 9;
// Shared by two cases: two director lines that do not cross, and three operator planes that do not
// meet in one point.
constexpr int kNoIntersectionCode = 1520021;
constexpr int kParallelCode = 1520015;
constexpr int kNotPlanarCode = 1520038;

// Prints both vectors as they are given, not made unit. It does not return, so callers need no
// failing status after it.
[[noreturn]] void RaiseParallel(const Vector3& a, const Vector3& b) {
    ERROR_exception(__FILE__, __LINE__, kParallelCode,
                    "Direction vectors ( %f, %f, %f ) and ( %f, %f, %f ) are parallel", a.x, a.y, a.z, b.x, b.y, b.z);
}

// The role object a tag names (null for a null tag; a deleted tag or an object
// of another class raises the object manager's error).
template <class Role>
Role* RoleOf(tag_t tag) {
    return OM::TagToPointerOrNull<Role>(tag);
}

// The direction smart object behind a director, when it is a direction's director.
tag_t DirrOf(ISoParmDirector* director) {
    // A null director and a director of another class both come out of the cast as null, so both
    // give NULL_TAG. The lists below still count such an entry.
    const auto* own = dynamic_cast<const DIRR_director*>(director);
    return own ? own->GetDirr() : NULL_TAG;
}

// The point a locator stands for: its first parent.
tag_t PointOf(ISoParmLocator* locator) {
    // The parents array belongs to the caller of ask_parents, so the first tag is copied out
    // before the array is freed. A locator without parents gives NULL_TAG.
    int count = 0;
    tag_t* parents = nullptr;
    locator->ask_parents(&count, &parents);
    const tag_t point = count > 0 ? parents[0] : NULL_TAG;
    SM_free(parents);
    return point;
}

// The helpers that build axes return six numbers: 0 to 2 are X and 3 to 5 are Y. The scale is not
// touched here, so callers must have set it themselves.
void Deliver(const double axes[6], const double origin[3], Point3* newOrigin, Vector3* x, Vector3* y) {
    *x = {axes[0], axes[1], axes[2]};
    *y = {axes[3], axes[4], axes[5]};
    *newOrigin = {origin[0], origin[1], origin[2]};
}

// The point and unit normal of an operator's plane: its geometry must be a
// plane, a datum plane or a planar object of type 31 (subtype 9).
void OperatorPlane(ISoParmOperator* op, Point3* q, Vector3* n) {
    // The type test is made on the prototype of the geometry, while the point and the axes further
    // down are asked of the operator itself.
    const tag_t geometry = XFORM_ask_prototype_of_object(op->ask_operator_geometry());
    int type = 0, subtype = 0;
    RM_ask_entity_type_and_subtype(geometry, &type, &subtype);
    // Type 31 passes only together with subtype 9; any other subtype of it is raised like a wrong
    // type.
    if (type != DPLANE_TYPE && type != ES_PLANE_TYPE && !(type == kFaceLikeType && subtype == kFaceLikeSubtype)) {
        const OM::Object* object = TAG_ask_pointer_of_tag(geometry);
        ERROR_exception(__FILE__, __LINE__, kNotPlanarCode, "%s %u is not of class DPLANE_c or ES_solid_face_c",
                        object ? OM_ask_class_name(object->GetClassId()) : "", geometry);
    }
    // Three rows of three: the last row, elements 6 to 8, is the plane's normal and is made unit
    // before it is handed back.
    double matrix[9];
    op->ask_csys_for_object(q->data(), matrix);
    *n = Unit({matrix[6], matrix[7], matrix[8]});
}

// Runs the body and returns its status; whatever it throws goes to ERROR_pass_on_caught. File and
// line are parameters so that they name the calling evaluation and not this helper. The catch
// branch has no status to return, so it relies on that call not coming back.
template <class Body>
SO_evaluate_status_t PassingOn(const char* file, int line, Body&& body) {
    try {
        return body();
    } catch (...) {
        ERROR_pass_on_caught(file, line);
    }
}

}  // namespace

namespace Orvo {

// ---- A director through an operator's plane --------------------------------------------------

SO_evaluate_status_t XFORM_dirr_operator_parms::evaluate_xform_parms(SO_update_mode_t, const Point3*, const Vector3*,
                                                                     const Vector3*, double oldScale, Point3* origin,
                                                                     Vector3* x, Vector3* y, double* scale) {
    // The whole evaluation runs inside the wrapper, so errors from looking up the role objects and
    // from OperatorPlane are passed on in the same way as those raised directly below.
    return PassingOn(__FILE__, __LINE__, [&] {
        ISoParmOperator* op = RoleOf<ISoParmOperator>(GetObject());
        ISoParmDirector* director = RoleOf<ISoParmDirector>(GetDirection());
        // The operator is required, the director is not. Nothing has been written to the outputs
        // at this point.
        if (!op) return SO_evaluate_failed;
        double matrix[9], q[3];
        // With the operator alone, the frame is the operator's own coordinate system: rows one and
        // two of its matrix become X and Y. The old scale is kept and the scale attribute is not
        // read.
        if (!director) {
            op->ask_csys_for_object(q, matrix);
            *origin = {q[0], q[1], q[2]};
            *x = {matrix[0], matrix[1], matrix[2]};
            *y = {matrix[3], matrix[4], matrix[5]};
            *scale = oldScale;
            return SO_evaluate_ok;
        }
        Point3 planePoint;
        Vector3 n;
        OperatorPlane(op, &planePoint, &n);
        // The plane's point is copied into the plain array that the intersection call and the
        // branch above share.
        std::copy(planePoint.data(), planePoint.data() + 3, q);
        Point3 p;
        Vector3 d;
        director->ask_direction(&p, &d);
        *scale = ScaleOf(GetScale());
        // The director's line is handed over as two points, its own point and that point moved by
        // the direction: p = (0, 0, 5) with d = (1, 0, -1) gives p2 = (1, 0, 4).
        const double p2[3] = {p.x + d.x, p.y + d.y, p.z + d.z};
        int status = 0;
        double crossing[3];
        h633(p.data(), p2, q, n.data(), &status, crossing);
        // Statuses 2 and 3 are raised and any other status is read as a crossing. The scale is
        // already written by then, but origin, X and Y are not.
        if (status == 2) ERROR_exception(__FILE__, __LINE__, 0, "No intersection found, vector on plane");
        if (status == 3) ERROR_exception(__FILE__, __LINE__, 0, "No intersection found, vector parallel to plane");
        *origin = {crossing[0], crossing[1], crossing[2]};
        *x = n;
        // A director along the plane's normal (an axis through the plane) spans no
        // plane with it: Y is then the perpendicular VEC3_ask_perpendicular chooses.
        if (Parallel(n, d))
            VEC3_ask_perpendicular(n, y);
        else
            *y = Unit(d);
        // X is the plane's normal, and Y follows the director without being squared to X here: n =
        // (0, 0, 1) and d = (0, 3, 4) give Y = (0, 0.6, 0.8).
        return SO_evaluate_ok;
    });
}

int XFORM_dirr_operator_parms::ask_constructor_type() { return GetParmsType(); }

// Entries are packed, director first and then operator geometry. A missing role object leaves no
// gap, so with an operator alone its geometry is objects[0] and the count is 1. The caller's array
// needs room for two.
void XFORM_dirr_operator_parms::ask_xform_constraints(tag_t* objects, int* count, bool*, int* count2) {
    *count = 0;
    if (ISoParmDirector* director = RoleOf<ISoParmDirector>(GetDirection())) objects[(*count)++] = DirrOf(director);
    if (ISoParmOperator* op = RoleOf<ISoParmOperator>(GetObject())) objects[(*count)++] = op->ask_operator_geometry();
    *count2 = 0;
}

// ---- A locator and one director ---------------------------------------------------------------

SO_evaluate_status_t XFORM_loc_one_dirr_parms::evaluate_xform_parms(SO_update_mode_t, const Point3* oldOrigin,
                                                                    const Vector3* oldX, const Vector3* oldY,
                                                                    double oldScale, Point3* origin, Vector3* x,
                                                                    Vector3* y, double* scale) {
    *origin = *oldOrigin;
    *x = *oldX;
    *y = *oldY;
    *scale = oldScale;
    // The outputs already hold the old frame, so every failing return below leaves it unchanged.
    // The scale stays the old one on success too.
    ISoParmLocator* locator = RoleOf<ISoParmLocator>(GetLocator());
    ISoParmDirector* director = RoleOf<ISoParmDirector>(GetDirection());
    if (!locator || !director) return SO_evaluate_failed;
    Point3 p, l;
    Vector3 v;
    director->ask_direction(&p, &v);
    locator->ask_location(l.data());
    // Squared length is compared with the squared tolerance, which avoids a square root. A vector
    // this short gives no direction, so the evaluation fails before the axes are built.
    if (Math::Dot(v, v) <= Numera::kZeroVectorTolerance * Numera::kZeroVectorTolerance) return SO_evaluate_failed;
    // The second point lies one vector behind the first, so the step from it to p is v itself: p =
    // (1, 2, 3) and v = (0, 0, 2) give back = (1, 2, 1).
    const double back[3] = {p.x - v.x, p.y - v.y, p.z - v.z};
    double axes[6], at[3];
    // Only the construction of the axes is wrapped; errors from the role objects above leave
    // directly. Deliver runs last, so an error in the construction leaves the old frame in the
    // outputs.
    return PassingOn(__FILE__, __LINE__, [&] {
        v6068(p.data(), back, l.data(), axes, at);
        Deliver(axes, at, origin, x, y);
        return SO_evaluate_ok;
    });
}

int XFORM_loc_one_dirr_parms::ask_constructor_type() { return GetParmsType(); }

// Up to two packed entries, the director's object before the locator's point. The director is
// asked for its object directly, so this does not depend on its being a direction's director.
void XFORM_loc_one_dirr_parms::ask_xform_constraints(tag_t* objects, int* count, bool*, int* count2) {
    *count = 0;
    if (ISoParmDirector* director = RoleOf<ISoParmDirector>(GetDirection()))
        objects[(*count)++] = director->ask_director();
    if (ISoParmLocator* locator = RoleOf<ISoParmLocator>(GetLocator())) objects[(*count)++] = PointOf(locator);
    *count2 = 0;
}

// ---- A locator and two directors ----------------------------------------------------------------

SO_evaluate_status_t XFORM_loc_two_dirr_parms::evaluate_xform_parms(SO_update_mode_t, const Point3* oldOrigin,
                                                                    const Vector3* oldX, const Vector3* oldY,
                                                                    double oldScale, Point3* origin, Vector3* x,
                                                                    Vector3* y, double* scale) {
    *origin = *oldOrigin;
    *x = *oldX;
    *y = *oldY;
    *scale = oldScale;
    ISoParmLocator* locator = RoleOf<ISoParmLocator>(GetLocator());
    ISoParmDirector* first = RoleOf<ISoParmDirector>(GetDirection1());
    ISoParmDirector* second = RoleOf<ISoParmDirector>(GetDirection2());
    // The first director is needed in every case. Three combinations go on: both directors, the
    // locator with the first director, or all three. Each sets the scale in its own way: from the
    // attribute, kept as it was, or 1.0.
    if (!first || (!locator && !second)) return SO_evaluate_failed;
    Point3 p1, p2;
    Vector3 v1, v2;
    first->ask_direction(&p1, &v1);
    if (!locator) {
        // Two crossing lines.
        second->ask_direction(&p2, &v2);
        // Parallel lines have no single crossing point, so they are raised with both vectors
        // before the intersection is tried.
        if (Parallel(v1, v2)) RaiseParallel(v1, v2);
        const double a2[3] = {p1.x + v1.x, p1.y + v1.y, p1.z + v1.z};
        const double b2[3] = {p2.x + v2.x, p2.y + v2.y, p2.z + v2.z};
        int status = 0;
        double crossing[3];
        j0329(p1.data(), a2, p2.data(), b2, &status, crossing);
        // Here status 2 means that a crossing was found, while the plane intersection and the
        // Z-axis construction in this file use 2 for a failure. The codes cannot be carried from
        // one call to another.
        if (status != 2) ERROR_exception(__FILE__, __LINE__, kNoIntersectionCode, "No intersection found");
        *origin = {crossing[0], crossing[1], crossing[2]};
        *scale = ScaleOf(GetScale());
        *x = Unit(v1);
        *y = Unit(v2);
        return SO_evaluate_ok;
    }
    Point3 l;
    locator->ask_location(l.data());
    if (!second) {
        // A Z axis and an X point.
        const double back[3] = {p1.x - v1.x, p1.y - v1.y, p1.z - v1.z};
        double axes[6], at[3];
        return PassingOn(__FILE__, __LINE__, [&] {
            int status = 0;
            v6045(p1.data(), back, l.data(), axes, at, &status);
            // A point on the Z axis gives no direction for X. The check comes before Deliver, so
            // the old frame is still in the outputs when this is raised.
            if (status == 2)
                ERROR_exception(__FILE__, __LINE__, XFORM_ERR_ZERO_DIRECTION, "X-point lies on the Z-axis");
            Deliver(axes, at, origin, x, y);
            return SO_evaluate_ok;
        });
    }
    // A point and two directions; the scale attribute is not read here.
    second->ask_direction(&p2, &v2);
    // The directions become X and Y as they are, so they must span a plane. The points of the two
    // directors are not used; the origin is the locator's.
    if (Parallel(v1, v2)) RaiseParallel(v1, v2);
    *origin = l;
    *x = Unit(v1);
    *y = Unit(v2);
    *scale = 1.0;
    return SO_evaluate_ok;
}

int XFORM_loc_two_dirr_parms::ask_constructor_type() { return GetParmsType(); }

// Up to three packed entries, with the locator's point first and then the directors in order. A
// missing role object moves the later ones forward.
void XFORM_loc_two_dirr_parms::ask_xform_constraints(tag_t* objects, int* count, bool*, int* count2) {
    *count = 0;
    if (ISoParmLocator* locator = RoleOf<ISoParmLocator>(GetLocator())) objects[(*count)++] = PointOf(locator);
    if (ISoParmDirector* first = RoleOf<ISoParmDirector>(GetDirection1())) objects[(*count)++] = DirrOf(first);
    if (ISoParmDirector* second = RoleOf<ISoParmDirector>(GetDirection2())) objects[(*count)++] = DirrOf(second);
    *count2 = 0;
}

// ---- An offset ------------------------------------------------------------------------------------

// A frame of this (obsolete) definition never takes values from its update.
SO_evaluate_status_t XFORM_offset_parms::evaluate_xform_parms(SO_update_mode_t, const Point3*, const Vector3*,
                                                              const Vector3*, double, Point3*, Vector3*, Vector3*,
                                                              double*) {
    // The outputs are left unwritten, so their values mean nothing to the caller after this
    // status.
    return SO_evaluate_failed;
}

int XFORM_offset_parms::ask_constructor_type() { return GetParmsType(); }

// Without an offset role object there is nothing to list (count 0).
void XFORM_offset_parms::ask_xform_constraints(tag_t* objects, int* count, bool*, int*) {
    *count = 0;
    if (ISoParmOffset* offset = RoleOf<ISoParmOffset>(GetOffset())) {
        objects[0] = offset->ask_offset_object();
        *count = 1;
    }
}

// ---- Three locators ---------------------------------------------------------------------------

SO_evaluate_status_t XFORM_three_locatble_parms::evaluate_xform_parms(SO_update_mode_t, const Point3*, const Vector3*,
                                                                      const Vector3*, double, Point3* origin,
                                                                      Vector3* x, Vector3* y, double* scale) {
    ISoParmLocator* locators[3] = {RoleOf<ISoParmLocator>(GetLocator1()), RoleOf<ISoParmLocator>(GetLocator2()),
                                   RoleOf<ISoParmLocator>(GetLocator3())};
    // A missing locator gives no point.
    for (ISoParmLocator* locator : locators)
        if (!locator) return SO_evaluate_failed;
    // The order of the locators matters: the first is the origin, the second gives X and the third
    // gives Y. Points (1, 1, 0), (3, 1, 0) and (4, 5, 0) give X = (1, 0, 0) and Y = (0.6, 0.8, 0),
    // which is not squared to X here.
    Point3 p[3];
    for (int i = 0; i < 3; ++i) locators[i]->ask_location(p[i].data());
    *scale = ScaleOf(GetScale());
    *origin = p[0];
    *x = Unit(p[1] - p[0]);
    *y = Unit(p[2] - p[0]);
    return SO_evaluate_ok;
}

int XFORM_three_locatble_parms::ask_constructor_type() { return GetParmsType(); }

void XFORM_three_locatble_parms::ask_xform_constraints(tag_t* objects, int* count, bool*, int* count2) {
    // Unlike the packed lists above, this one has three fixed slots: a missing locator puts
    // NULL_TAG in its own slot and the count stays 3, so the index tells which locator an entry
    // belongs to.
    const tag_t locators[3] = {GetLocator1(), GetLocator2(), GetLocator3()};
    for (int i = 0; i < 3; ++i) {
        ISoParmLocator* locator = RoleOf<ISoParmLocator>(locators[i]);
        objects[i] = locator ? PointOf(locator) : NULL_TAG;
    }
    *count = 3;
    *count2 = 0;
}

// ---- Three operators --------------------------------------------------------------------------

SO_evaluate_status_t XFORM_three_operator_parms::evaluate_xform_parms(SO_update_mode_t, const Point3*, const Vector3*,
                                                                      const Vector3*, double, Point3* origin,
                                                                      Vector3* x, Vector3* y, double* scale) {
    ISoParmOperator* ops[3] = {RoleOf<ISoParmOperator>(GetOp1()), RoleOf<ISoParmOperator>(GetOp2()),
                               RoleOf<ISoParmOperator>(GetOp3())};
    for (ISoParmOperator* op : ops)
        if (!op) return SO_evaluate_failed;
    Point3 q[3];
    Vector3 n[3];
    // All three planes are read before any output is written, so geometry that is not planar
    // raises its error with the outputs untouched.
    for (int i = 0; i < 3; ++i) OperatorPlane(ops[i], &q[i], &n[i]);
    *scale = ScaleOf(GetScale());
    int status = 0;
    double meeting[3];
    h6343(q[0].data(), n[0].data(), q[1].data(), n[1].data(), q[2].data(), n[2].data(), &status, meeting);
    // Status 1 is the only success here. The third plane only helps to fix the origin; the axes
    // are the first two normals. Planes x = 2, y = 3 and z = 4 with normals along the positive
    // axes give origin (2, 3, 4), X = (1, 0, 0) and Y = (0, 1, 0).
    if (status != 1) ERROR_raise(__FILE__, __LINE__, kNoIntersectionCode, "No intersection found");
    *origin = {meeting[0], meeting[1], meeting[2]};
    *x = n[0];
    *y = n[1];
    return SO_evaluate_ok;
}

int XFORM_three_operator_parms::ask_constructor_type() { return GetParmsType(); }

void XFORM_three_operator_parms::ask_xform_constraints(tag_t* objects, int* count, bool*, int* count2) {
    // Fixed slots again: each operator's geometry keeps its index, NULL_TAG stands for a missing
    // operator, and the array must hold three tags.
    const tag_t ops[3] = {GetOp1(), GetOp2(), GetOp3()};
    for (int i = 0; i < 3; ++i) {
        ISoParmOperator* op = RoleOf<ISoParmOperator>(ops[i]);
        objects[i] = op ? op->ask_operator_geometry() : NULL_TAG;
    }
    *count = 3;
    *count2 = 0;
}

}  // namespace Orvo
