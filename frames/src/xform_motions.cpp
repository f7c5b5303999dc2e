// Motion transforms: the definitions whose frame is the matrix of a move
// operation, their evaluations, expressions, navigator folders, creators,
// queries and edits. The frame classes are described with the transforms; their
// evaluations read axes, directions, points, coordinate systems and scalars, so
// they are written here.
#include "frames/xform_motions.h"

#include <algorithm>
#include <initializer_list>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/error_pass_on.h"
#include "bedrock/memory.h"
#include "core/entity_types.h"
#include "core/es_csys.h"
#include "core/es_point.h"
#include "core/tag_to_expression.h"
#include "core/undoable.h"
#include "docu/docunav.h"
#include "docu/docunav_folder.h"
#include "docu/es.h"
#include "docu/exp.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/so_internal.h"
#include "docu/update.h"
#include "frames/AXIS.h"
#include "frames/DIRR.h"
#include "frames/axis.h"
#include "frames/dirr.h"
#include "numera/invert44.h"
#include "numera/mtx.h"
#include "numera/numbered.h"
#include "numera/tol.h"
#include "numera/vec.h"
#include "numera/vector.h"
#include "scalars/scalar.h"
#include "solidops/trans.h"
#include "timeline/cmcp_ui_parents.h"
#include "xforms/XFORM.h"
#include "xforms/xform.h"
#include "frame_definitions.h"

using namespace Orvo;
using namespace Orvo::FrameDefinitions;
using Kind = Orvo::Core::InputKind;
using Math::Point3;
using Math::Vector3;

namespace {

// Turns move operations, such as rotations, shifts and a step from one coordinate system to
// another, into frames. An evaluation reads its parents through the Read helpers, builds a 4x4
// matrix itself or has a TRANS service build it, and Deliver splits that into origin, X, Y and
// scale; pure shifts go through DeliverTranslation. The functions at the end create, query and
// edit the definitions. An edit checks the new parents, logs the replaced ones, sets the new ones
// and then asks for an update, in that order. XFORM_install_motion_readers gives the TRANS
// services the same readers.
const OM::Object* ObjectOf(tag_t tag) { return tag == NULL_TAG ? nullptr : TAG_ask_pointer_of_tag(tag); }
// False for a null tag or one without an object, so callers can use it as their test for a live
// object. Objects of derived classes pass as well.
bool IsOf(tag_t tag, int classId) {
    const OM::Object* object = ObjectOf(tag);
    return object && OM::IsSubClass(object->GetClassId(), classId);
}

// The point and direction of an axis: an axis through a point along a direction
// gives that point (or, without one, the direction's anchor) and the direction's
// vector; any other axis its own point and direction. False for a null or
// deleted tag or an object that is no axis.
bool ReadAxis(tag_t axis, Point3* a, Vector3* u) {
    if (!IsOf(axis, AXISClassId)) return false;
    if (SO_is_so(axis)) {
        if (const auto* parms = dynamic_cast<const AXIS_point_dir_parms*>(SO_ask_parms(axis))) {
            // The point may be missing, but one that is set and no longer live makes the axis
            // unreadable; falling back to the direction's anchor would silently move the axis.
            const tag_t point = parms->GetPoint(), direction = parms->GetDirection();
            if (!IsOf(direction, DIRRClassId) || (point != NULL_TAG && !Live(point))) return false;
            *a = point != NULL_TAG ? [&] {
                // A lambda, because the coordinates come back through an out parameter and the
                // conditional needs a value.
                Point3 p;
                ES_ask_coordinates_of_point(point, p.data());
                return p;
            }()
                                   : DIRR_ask_point(direction);
            *u = DIRR_ask_direction(direction);
            return true;
        }
    }
    *a = AXIS__ask_point(axis);
    *u = AXIS__ask_direction(axis);
    return true;
}

// Gives the direction's anchor point as well as its vector; callers that need only the vector
// still have to pass a place for the point.
bool ReadDirection(tag_t direction, Point3* p, Vector3* v) {
    if (!IsOf(direction, DIRRClassId)) return false;
    // The class is checked: the plain accessors need not check it again.
    *p = DIRR__ask_point(direction);
    *v = DIRR__ask_direction(direction);
    return true;
}

bool ReadPoint(tag_t point, Point3* p) {
    // The tag must be live before its entity type is asked. Another kind of entity answers false,
    // and the caller's point stays as it was.
    if (!Live(point) || RM_ask_entity_type(point) != ES_POINT_TYPE) return false;
    ES_ask_coordinates_of_point(point, p->data());
    return true;
}

// The value of an expression tag (false for a null or deleted one; another
// class raises the object manager's bad-object error).
bool ReadExpression(tag_t expression, double* value) {
    if (!Live(expression)) return false;
    *value = EXP_ask_value_of_exp(tag_to_expression(expression));
    return true;
}

// False for a null or deleted scalar, with the value left untouched. The class is not tested here;
// the creators check it when the parent is set.
bool ReadScalar(tag_t scalar, double* value) {
    if (!Live(scalar)) return false;
    *value = SCALAR_ask_double(scalar);
    return true;
}

// The frame of a motion matrix: the translation as origin, rows 0 and 1 as X and
// Y, the last element as scale.
void Deliver(const MTX4_s& m, Point3* origin, Vector3* x, Vector3* y, double* scale) {
    *origin = {m.m[3], m.m[7], m.m[11]};
    *x = {m.m[0], m.m[1], m.m[2]};
    *y = {m.m[4], m.m[5], m.m[6]};
    *scale = m.m[15];
}

// A translation: the identity axes at the offset.
void DeliverTranslation(const Vector3& by, Point3* origin, Vector3* x, Vector3* y, double* scale) {
    *origin = {by.x, by.y, by.z};
    *x = {1, 0, 0};
    *y = {0, 1, 0};
    *scale = 1.0;
}

// Reads the matrix of a modelling transform and frees it; false when the
// service built none.
template <class Parm, class Ask>
bool TakeMatrix(Parm* parm, Ask ask, MTX4_s* m) {
    // A null parm is how a service says that it built nothing; the caller then fails or takes
    // another way.
    if (!parm) return false;
    *m = *ask(parm);
    // The matrix has been copied out before this, so nothing is read from the parm once it is
    // freed. After a true answer the caller must neither use nor delete the parm.
    TRANS_delete(parm);
    return true;
}

// The message is passed as an argument to "%s" and not as the format, so a percent sign in it is
// printed as it is. Being noreturn, it lets callers go on without a result for the failed case.
[[noreturn]] void RaiseAxisVector() {
    ERROR_raise(__FILE__, __LINE__, DFO_ERR_AXIS_VECTOR, "%s", DFO_error_get_msg(DFO_ERR_AXIS_VECTOR));
}

// Where the axis line (a, u) meets the vector's line (p, v); raises 3190041 unless
// they meet in one point.
Point3 Crossing(const Point3& a, const Vector3& u, const Point3& p, const Vector3& v) {
    int status = 0;
    Point3 c;
    h632(a.data(), u.data(), p.data(), v.data(), &status, c.data());
    // Status 4 is the one answer accepted, and the point is handed out only after this test.
    if (status != 4) RaiseAxisVector();
    return c;
}

// The rotation that turns u onto v about their common normal: the normal and the angle in degrees.
double TurnAngle(const Vector3& u, const Vector3& v, Vector3* normal) {
    *normal = Math::Cross(u, v);
    // Parallel vectors have a zero cross product and so no axis to turn about. Callers rule them
    // out beforehand, either through Crossing, as parallel lines do not meet in one point, or by a
    // parallel test. Example: u (1,0,0) and v (0,1,0) give the normal (0,0,1) and 90 degrees.
    return VEC3_angle_between(u, v, *normal) * Math::kDegreesPerRadian;
}

// Offers an expression to AskExps' arrays (grown by one each time; the name is
// copied and the count raised only for an expression that exists).
void AppendExpression(EXP_expression* expression, const char* name, EXP_expression*** expressions, char*** names,
                      int* count) {
    // The arrays grow before it is known whether there is an expression. With a count of 2 they
    // get three slots, slot 2 is written, and the count becomes 3.
    const std::size_t size = static_cast<std::size_t>(*count) + 1;
    *expressions = static_cast<EXP_expression**>(SM_realloc(*expressions, size * sizeof(EXP_expression*)));
    *names = static_cast<char**>(SM_realloc(*names, size * sizeof(char*)));
    (*expressions)[*count] = expression;
    // The null just stored lies past the count, so readers that stop at the count do not see it,
    // and the next call writes over it.
    if (!expression) return;
    (*names)[*count] = SM_string_copy(name);
    ++*count;
}

// A coordinate system as a 4x4 matrix: its X, Y and Z axes as columns 0 to 2 and
// its origin as column 3.
MTX4_s CsysMatrix(tag_t csys) {
    double origin[3], rows[9];
    ES_ask_csys_origin(csys, origin);
    ES_ask_matrix_values_of_entity(csys, rows);
    MTX4_s m;
    // Sets the bottom row to 0, 0, 0, 1, which the loop below leaves alone.
    MTX4_identity(&m);
    for (int i = 0; i < 3; ++i) {
        // The entity gives its axes as rows and the matrix wants them as columns, so the indices
        // are swapped: for i = 1 and j = 0 the Y component of the X axis, rows[1], goes to element
        // 4.
        for (int j = 0; j < 3; ++j) m.m[4 * i + j] = rows[3 * j + i];
        m.m[4 * i + 3] = origin[i];
    }
    return m;
}

// The angle from start to end about the axis, in degrees; false when a point
// lies on the axis (the angle is then 0).
bool ThreePointAngle(const Point3& a, const Vector3& u, const Point3& s, const Point3& e, double* degrees) {
    // Measures the angle between the cross products with u, which drop the part along the axis, so
    // the points may lie at different heights. Example: an axis through the origin along (0,0,1),
    // start (1,0,0) and end (0,1,0) give the cross products (0,-1,0) and (1,0,0), which are 90
    // degrees apart about the axis.
    const Vector3 toStart{s.x - a.x, s.y - a.y, s.z - a.z}, toEnd{e.x - a.x, e.y - a.y, e.z - a.z};
    const Vector3 from = Math::Cross(toStart, u), to = Math::Cross(toEnd, u);
    // The length of such a cross product is the point's distance from the axis times the length of
    // u, so the tolerance is scaled in the same way. For a u of length 2 the limit is twice the
    // length tolerance.
    const double off = EQ_ask_length_tolerance() * Math::Norm(u);
    *degrees = VEC3_angle_between(from, to, u) * Math::kDegreesPerRadian;
    // A point on the axis has no direction to measure from. The angle worked out above means
    // nothing then and is replaced by 0.
    if (Math::Norm(from) <= off || Math::Norm(to) <= off) {
        *degrees = 0.0;
        return false;
    }
    return true;
}

}  // namespace

namespace Orvo {

// ---- Evaluations ----------------------------------------------------------------------------

SO_evaluate_status_t XformAngleAxisParms::evaluate_xform_parms(SO_update_mode_t, const Point3*, const Vector3*,
                                                               const Vector3*, double, Point3* origin, Vector3* x,
                                                               Vector3* y, double* scale) {
    double angle = 0.0;
    Point3 a;
    Vector3 u;
    // Shows first that both parents can be read. Of the values only the angle is used further on,
    // by the fallback.
    if (!ReadExpression(GetAngle(), &angle) || !ReadAxis(GetAxis(), &a, &u)) return SO_evaluate_failed;
    MTX4_s m;
    // The modelling service is tried first. Only when it builds no matrix is the rotation worked
    // out here from the axis and the angle in degrees, and a 0 from that call fails the update.
    if (!TakeMatrix(TRANS_angle_create(GetAxis(), tag_to_expression(GetAngle())), TRANS_angle_ask_matrix, &m) &&
        MTX4_rotation(AXIS__ask_point(GetAxis()).data(), AXIS__ask_direction(GetAxis()).data(), angle, &m) == 0)
        return SO_evaluate_failed;
    Deliver(m, origin, x, y, scale);
    return SO_evaluate_ok;
}

SO_evaluate_status_t XformAxisToVectorParms::evaluate_xform_parms(SO_update_mode_t, const Point3*, const Vector3*,
                                                                  const Vector3*, double, Point3* origin, Vector3* x,
                                                                  Vector3* y, double* scale) {
    const tag_t axis = GetAxis(), vector = GetVector();
    // Both classes are checked before either branch, so the plain accessors and the service below
    // get objects of the right kind.
    if (!IsOf(axis, AXISClassId) || !IsOf(vector, DIRRClassId)) return SO_evaluate_failed;
    MTX4_s m;
    // An axis made from a point and a direction goes to the modelling service; any other axis has
    // its turn worked out here from its own line.
    if (SO_is_so(axis) && dynamic_cast<const AXIS_point_dir_parms*>(SO_ask_parms(axis))) {
        // Declared outside the try block so that the handler can free it.
        TRANS_A_TO_A_parm* parm = nullptr;
        try {
            parm = TRANS_aa_create(axis, vector);
            // On success TakeMatrix has already freed the parm; a null parm means that there is
            // nothing to free and fails the update.
            if (!TakeMatrix(parm, TRANS_aa_ask_matrix, &m)) return SO_evaluate_failed;
        } catch (...) {
            // Frees the parm before the error is passed on, as nobody else holds it.
            TRANS_delete(parm);
            ERROR_pass_on_caught(__FILE__, __LINE__);
        }
    } else {
        const Point3 a = AXIS__ask_point(axis);
        const Vector3 u = AXIS__ask_direction(axis);
        const Point3 p = DIRR_ask_point(vector);
        const Vector3 v = DIRR_ask_direction(vector);
        // Lines that do not meet in one point raise an error here, which is a different outcome
        // from the failed status that missing parents give.
        const Point3 c = Crossing(a, u, p, v);
        Vector3 n;
        const double angle = TurnAngle(u, v, &n);
        // Turns about the meeting point and not about the axis's own point. For the X axis and a
        // vector along Y through (3,0,0), the centre is (3,0,0) and the turn 90 degrees about Z,
        // so (4,0,0) goes to (3,1,0).
        MTX4_rotation(c.data(), n.data(), angle, &m);
    }
    Deliver(m, origin, x, y, scale);
    return SO_evaluate_ok;
}

SO_evaluate_status_t XformCsysToCsysParms::evaluate_xform_parms(SO_update_mode_t, const Point3*, const Vector3*,
                                                                const Vector3*, double, Point3* origin, Vector3* x,
                                                                Vector3* y, double* scale) {
    // The result is the move that carries the first coordinate system onto the second, and not the
    // place of either of them.
    if (!Live(GetFromCsys()) || !Live(GetToCsys())) return SO_evaluate_failed;
    const MTX4_s from = CsysMatrix(GetFromCsys()), to = CsysMatrix(GetToCsys());
    MTX4_s inverse, m;
    // The inverse undoes the first coordinate system. A non-zero answer means that it has no
    // inverse, and the update fails.
    if (invert44(from.m, inverse.m) != 0) return SO_evaluate_failed;
    // With equal axes this comes down to the difference of the origins: from (1,0,0) to (4,0,0)
    // gives a shift of (3,0,0).
    MTX4_multiply(&inverse, &to, &m);
    Deliver(m, origin, x, y, scale);
    return SO_evaluate_ok;
}

SO_evaluate_status_t XformDeltaXYZParms::evaluate_xform_parms(SO_update_mode_t, const Point3*, const Vector3*,
                                                              const Vector3*, double, Point3* origin, Vector3* x,
                                                              Vector3* y, double* scale) {
    // The three scalars are the shift along X, Y and Z, so values of 1, 2 and 3 put the origin at
    // (1,2,3) with the axes unturned. One missing scalar fails the update.
    Vector3 d;
    for (int k = 0; k < 3; ++k)
        if (!ReadScalar(GetDeltaElem(k), &d.data()[k])) return SO_evaluate_failed;
    DeliverTranslation(d, origin, x, y, scale);
    return SO_evaluate_ok;
}

SO_evaluate_status_t XformDistanceAngleParms::evaluate_xform_parms(SO_update_mode_t, const Point3*, const Vector3*,
                                                                   const Vector3*, double, Point3* origin, Vector3* x,
                                                                   Vector3* y, double* scale) {
    Point3 a;
    Vector3 u;
    double distance = 0.0;
    // The slot named Dirr holds an axis: the creator requires that kind, and it is read as one
    // here. Its direction gives the shift and its point the centre of the turn.
    if (!ReadAxis(GetDirr(), &a, &u) || !ReadExpression(GetDistance(), &distance)) return SO_evaluate_failed;
    MTX4_s t, r, m;
    MTX4_identity(&t);
    // Elements 3, 7 and 11 are the translation column. A distance of 5 along (0,0,1) sets element
    // 11 to 5 and the others to 0.
    t.m[3] = distance * u.x;
    t.m[7] = distance * u.y;
    t.m[11] = distance * u.z;
    // Stays the identity when there is no angular direction; the motion is then a pure shift, and
    // the angle expression is not even read.
    MTX4_identity(&r);
    if (GetAngularDirr() != NULL_TAG) {
        Point3 anchor;
        Vector3 w;
        double angle = 0.0;
        // The anchor is read because ReadDirection gives it, but it is not used: the turn goes
        // about the axis's point, with only the vector taken from the angular direction.
        if (!ReadDirection(GetAngularDirr(), &anchor, &w) || !ReadExpression(GetAngle(), &angle))
            return SO_evaluate_failed;
        MTX4_rotation(a.data(), w.data(), angle, &r);
    }
    // The shift is the first operand and the turn the second. The order is part of the definition:
    // exchanging them changes the origin whenever the turn changes the direction of the shift.
    MTX4_multiply(&t, &r, &m);
    Deliver(m, origin, x, y, scale);
    return SO_evaluate_ok;
}

SO_evaluate_status_t XformDistanceBetweenPtsParms::evaluate_xform_parms(SO_update_mode_t, const Point3*, const Vector3*,
                                                                        const Vector3*, double, Point3* origin,
                                                                        Vector3* x, Vector3* y, double* scale) {
    Point3 o, p, anchor;
    Vector3 u;
    double distance = 0.0;
    // The anchor of the vector is not used afterwards, because only its direction decides how the
    // distance is measured.
    if (!ReadPoint(GetDisptOriginPoint(), &o) || !ReadPoint(GetDisptMeasuPoint(), &p) ||
        !ReadDirection(GetDisptVector(), &anchor, &u) || !ReadExpression(GetDisptDistance(), &distance))
        return SO_evaluate_failed;
    // The measure point moves along u until it lies `distance` from the origin
    // point, measured along u.
    const double step = distance - Math::Dot(u, Vector3{p.x - o.x, p.y - o.y, p.z - o.z});
    // Example: origin point (0,0,0), measure point (3,4,0), u (1,0,0) and distance 10. The point
    // already lies 3 along u, so the step is 7 and it ends at (10,4,0); the 4 across u stays. A
    // point that lies too far along u gets a negative step and moves back.
    DeliverTranslation({step * u.x, step * u.y, step * u.z}, origin, x, y, scale);
    return SO_evaluate_ok;
}

SO_evaluate_status_t XformDistanceDirectionParms::evaluate_xform_parms(SO_update_mode_t, const Point3*, const Vector3*,
                                                                       const Vector3*, double, Point3* origin,
                                                                       Vector3* x, Vector3* y, double* scale) {
    // The distance must be live before it is turned into an expression for the service.
    if (!IsOf(GetDirection(), DIRRClassId) || !Live(GetDistance())) return SO_evaluate_failed;
    MTX4_s m;
    // The service is the only source of the matrix here, so a null from it fails the update; there
    // is no calculation of its own to fall back on as there is for the angle about an axis.
    if (!TakeMatrix(TRANS_dist_create(GetDirection(), tag_to_expression(GetDistance())), TRANS_dist_ask_matrix, &m))
        return SO_evaluate_failed;
    Deliver(m, origin, x, y, scale);
    return SO_evaluate_ok;
}

SO_evaluate_status_t XformDistanceRadialParms::evaluate_xform_parms(SO_update_mode_t, const Point3*, const Vector3*,
                                                                    const Vector3*, double, Point3* origin, Vector3* x,
                                                                    Vector3* y, double* scale) {
    Point3 a, p;
    Vector3 u;
    double distance = 0.0;
    if (!ReadAxis(GetAxis(), &a, &u) || !ReadPoint(GetPoint(), &p) || !ReadExpression(GetDistance(), &distance))
        return SO_evaluate_failed;
    const Vector3 ap{p.x - a.x, p.y - a.y, p.z - a.z};
    // The part of ap along the axis. Taking it away leaves r, which points from the axis straight
    // out to the measure point; this needs u to be of unit length.
    const double t = Math::Dot(u, ap);
    const Vector3 r{ap.x - t * u.x, ap.y - t * u.y, ap.z - t * u.z};
    Vector3 unit;
    double rho = 0.0;
    // A measure point on the axis has no radial direction to move along.
    if (VEC3_unitize(r, Numera::kZeroVectorTolerance, &rho, &unit) == 0) return SO_evaluate_failed;
    // Example: an axis through the origin along (0,0,1), the point (3,4,7) and distance 8. Then t
    // is 7, r is (3,4,0), rho is 5 and the step 3 along (0.6,0.8,0), so the shift is (1.8,2.4,0)
    // and the point ends 8 from the axis at the same height. A distance below rho moves it
    // inwards.
    const double step = distance - rho;
    DeliverTranslation({step * unit.x, step * unit.y, step * unit.z}, origin, x, y, scale);
    return SO_evaluate_ok;
}

SO_evaluate_status_t XformDynamicParms::evaluate_xform_parms(SO_update_mode_t, const Point3*, const Vector3*,
                                                             const Vector3*, double, Point3* origin, Vector3* x,
                                                             Vector3* y, double* scale) {
    double o[3], m[9];
    for (int k = 0; k < 3; ++k)
        if (!ReadScalar(GetMainpOriginElem(k), &o[k])) return SO_evaluate_failed;
    // All nine scalars must be live, although the third column, elements 2, 5 and 8, is not handed
    // on: a frame is given by its X and Y.
    for (int k = 0; k < 9; ++k)
        if (!ReadScalar(GetMainpMatrixElem(k), &m[k])) return SO_evaluate_failed;
    // The nine values are a 3x3 matrix in row order whose first two columns are
    // the frame's X and Y.
    *origin = {o[0], o[1], o[2]};
    *x = {m[0], m[3], m[6]};
    *y = {m[1], m[4], m[7]};
    *scale = 1.0;
    return SO_evaluate_ok;
}

SO_evaluate_status_t XformRotateThreePtsParms::evaluate_xform_parms(SO_update_mode_t, const Point3*, const Vector3*,
                                                                    const Vector3*, double, Point3* origin, Vector3* x,
                                                                    Vector3* y, double* scale) {
    Point3 a, s, e;
    Vector3 u;
    double angle = 0.0;
    // The slot named Vector holds an axis. The tests run from left to right, so the angle is
    // worked out only from values that have been read, and a point on the axis fails the update.
    if (!ReadAxis(GetVector(), &a, &u) || !ReadPoint(GetStartPoint(), &s) || !ReadPoint(GetEndPoint(), &e) ||
        !ThreePointAngle(a, u, s, e, &angle))
        return SO_evaluate_failed;
    MTX4_s m;
    // A 0 from the call means that no rotation was built.
    if (MTX4_rotation(a.data(), u.data(), angle, &m) == 0) return SO_evaluate_failed;
    Deliver(m, origin, x, y, scale);
    return SO_evaluate_ok;
}

SO_evaluate_status_t XformTwoPointsParms::evaluate_xform_parms(SO_update_mode_t, const Point3*, const Vector3*,
                                                               const Vector3*, double, Point3* origin, Vector3* x,
                                                               Vector3* y, double* scale) {
    MTX4_s m;
    // Both the reading of the points and the matrix are left to the service, so a missing result
    // is the one sign that something was wrong.
    if (!TakeMatrix(TRANS_pp_create(GetFromPoint(), GetToPoint()), TRANS_pp_ask_matrix, &m)) return SO_evaluate_failed;
    Deliver(m, origin, x, y, scale);
    return SO_evaluate_ok;
}

// ---- Expressions ----------------------------------------------------------------------------

int XformAngleAxisParms::AskExps(EXP_expression*** e, char*** n, int* count) {
    // Expressions are added behind those already in the caller's arrays, so the arrays and the
    // count must be valid on entry. The arrays may move when they grow.
    AppendExpression(tag_to_expression(GetAngle()), "Angle", e, n, count);
    return 0;
}

int XformDeltaXYZParms::AskExps(EXP_expression*** e, char*** n, int* count) {
    static const char* const kNames[3] = {"deltaX", "deltaY", "deltaZ"};
    // The parents are scalars and not expressions, so the expression behind each scalar is looked
    // up first. A scalar that yields none adds no entry, and the names of the others still match
    // their axes.
    for (int k = 0; k < 3; ++k)
        AppendExpression(tag_to_expression(SCALAR_ask_exp(GetDeltaElem(k))), kNames[k], e, n, count);
    return 0;
}

int XformDistanceAngleParms::AskExps(EXP_expression*** e, char*** n, int* count) {
    AppendExpression(tag_to_expression(GetDistance()), "Displacement", e, n, count);
    // The angle is offered even when there is no angular direction, although the evaluation then
    // does not use it.
    AppendExpression(tag_to_expression(GetAngle()), "Angle", e, n, count);
    return 0;
}

int XformDistanceBetweenPtsParms::AskExps(EXP_expression*** e, char*** n, int* count) {
    // Only the distance that drives the motion is offered; the origin distance that the definition
    // also holds is not.
    AppendExpression(tag_to_expression(GetDisptDistance()), "MeasureDistance", e, n, count);
    return 0;
}

int XformDistanceDirectionParms::AskExps(EXP_expression*** e, char*** n, int* count) {
    AppendExpression(tag_to_expression(GetDistance()), "Displacement", e, n, count);
    return 0;
}

int XformDistanceRadialParms::AskExps(EXP_expression*** e, char*** n, int* count) {
    AppendExpression(tag_to_expression(GetDistance()), "MeasureDistance", e, n, count);
    return 0;
}

// ---- Parents offered to dialogs -------------------------------------------------------------
// Each parent that may be shown goes to the dialog's list with its part, its
// label and whether it is an internal smart object. The labels are those of the
// move dialogs, the distance between points offering its vector as a second
// "Measure Point".

namespace {

// The label is only pointed to, not copied. The callers below pass string literals, which live as
// long as the program.
struct UiParent {
    tag_t parent;
    const char* label;
};

// Shared by the AskUiParents methods below: keeps the order of the list and adds what passes the
// filter to the caller's array. A caller may bring a filter of its own in place of the usual one.
void OfferUiParents(std::initializer_list<UiParent> offered, CMCP_parent_select_c** parents, int* count,
                    bool (*valid)(tag_t) = CMCP_IsValidSoToExposeInUi) {
    for (const UiParent& p : offered) {
        // The null test comes first, so neither the filter nor the look-up of the part is given a
        // null tag.
        if (p.parent == NULL_TAG || !valid(p.parent)) continue;
        CMCP_ask_so_ui_parents(p.parent, PART_ask_part_of_object(p.parent), true, p.label, SO_IsSoInternal(p.parent),
                               -1, -1, parents, count);
    }
}

}  // namespace

int XformAngleAxisParms::AskUiParents(CMCP_parent_select_c** parents, int* count) {
    OfferUiParents({{GetAxis(), "Axis"}}, parents, count);
    return 0;
}
int XformAxisToVectorParms::AskUiParents(CMCP_parent_select_c** parents, int* count) {
    OfferUiParents({{GetAxis(), "Axis"}, {GetVector(), "Vector"}}, parents, count);
    return 0;
}
int XformCsysToCsysParms::AskUiParents(CMCP_parent_select_c** parents, int* count) {
    OfferUiParents({{GetFromCsys(), "From Csys"}, {GetToCsys(), "To Csys"}}, parents, count);
    return 0;
}
// Offers nothing: the parents are scalars, and a user reaches them through the expressions that
// AskExps gives.
int XformDeltaXYZParms::AskUiParents(CMCP_parent_select_c**, int*) { return 0; }
int XformDistanceAngleParms::AskUiParents(CMCP_parent_select_c** parents, int* count) {
    // Brings its own filter, which lets any smart object through without the usual test. The
    // angular direction is not offered.
    OfferUiParents({{GetDirr(), "Axis"}}, parents, count, [](tag_t parent) { return SO_is_so(parent); });
    return 0;
}
int XformDistanceBetweenPtsParms::AskUiParents(CMCP_parent_select_c** parents, int* count) {
    OfferUiParents({{GetDisptOriginPoint(), "Origin Point"},
                    {GetDisptMeasuPoint(), "Measure Point"},
                    {GetDisptVector(), "Measure Point"}},
                   parents, count);
    return 0;
}
int XformDistanceDirectionParms::AskUiParents(CMCP_parent_select_c** parents, int* count) {
    OfferUiParents({{GetDirection(), "Distance Direction"}}, parents, count);
    return 0;
}
int XformDistanceRadialParms::AskUiParents(CMCP_parent_select_c** parents, int* count) {
    OfferUiParents({{GetAxis(), "Axis"}, {GetPoint(), "Measure Point"}}, parents, count);
    return 0;
}
// Offers nothing, as the twelve parents are plain scalars for the origin and the matrix.
int XformDynamicParms::AskUiParents(CMCP_parent_select_c**, int*) { return 0; }
int XformRotateThreePtsParms::AskUiParents(CMCP_parent_select_c** parents, int* count) {
    OfferUiParents({{GetVector(), "Vector"}, {GetStartPoint(), "Start Point"}, {GetEndPoint(), "End Point"}}, parents,
                   count);
    return 0;
}
int XformTwoPointsParms::AskUiParents(CMCP_parent_select_c** parents, int* count) {
    OfferUiParents({{GetFromPoint(), "From Point"}, {GetToPoint(), "To Point"}}, parents, count);
    return 0;
}

// ---- Navigator folders ----------------------------------------------------------------------
// The labels are those the move dialogs show; several repeat another entry's
// (both points of a distance between points are "From Point", both of a
// rotation through three points "To Point").

void XformAngleAxisParms::implement_get_navigator_substructure(OM::Object* navigator) {
    // Files the axis only; the angle is an expression and is offered through AskExps.
    FileParent(navigator, GetAxis(), "Rotation Axis", "rotation_axis_lc");
}
void XformAxisToVectorParms::implement_get_navigator_substructure(OM::Object* navigator) {
    FileParent(navigator, GetAxis(), "From Axis", "rotate_betweenaxes_from_lc");
    FileParent(navigator, GetVector(), "To Axis", "rotate_betweenaxes_to_lc");
}
void XformDistanceBetweenPtsParms::implement_get_navigator_substructure(OM::Object* navigator) {
    // The vector goes in ahead of the two points, unlike in the dialog list, where it comes last.
    FileParent(navigator, GetDisptVector(), "Rotation Axis", "rotation_axis_lc");
    FileParent(navigator, GetDisptOriginPoint(), "From Point", "point_from_lc");
    FileParent(navigator, GetDisptMeasuPoint(), "From Point", "point_from_lc");
}
void XformDistanceDirectionParms::implement_get_navigator_substructure(OM::Object* navigator) {
    FileParent(navigator, GetDirection(), "Moving Direction", "direction");
}
void XformDistanceRadialParms::implement_get_navigator_substructure(OM::Object* navigator) {
    FileParent(navigator, GetAxis(), "Rotation Axis", "rotation_axis_lc");
    FileParent(navigator, GetPoint(), "From Point", "point_from_lc");
}
void XformRotateThreePtsParms::implement_get_navigator_substructure(OM::Object* navigator) {
    // The slot named Vector holds the axis of the rotation, which is filed under this label.
    FileParent(navigator, GetVector(), "Moving Direction", "direction");
    FileParent(navigator, GetStartPoint(), "To Point", "point_to_lc");
    FileParent(navigator, GetEndPoint(), "To Point", "point_to_lc");
}
void XformTwoPointsParms::implement_get_navigator_substructure(OM::Object* navigator) {
    FileParent(navigator, GetFromPoint(), "From Point", "point_from_lc");
    FileParent(navigator, GetToPoint(), "To Point", "point_to_lc");
}

}  // namespace Orvo

// ---- Creators, queries and edits ------------------------------------------------------------

namespace {

// The definition of a frame that must be of the class: another definition (or
// none) raises the object manager's bad-object error naming the class.
template <class Parms>
Parms* MotionOf(tag_t xform) {
    // The kind of object and the presence of a definition are tested before the definition is
    // asked for; a failed test and a wrong class both end as null and raise the same error below.
    auto* parms = XFORM_is_xform(xform) && SO_is_so(xform) ? dynamic_cast<Parms*>(SO_ask_parms(xform)) : nullptr;
    if (!parms) OM::ThrowBadObjectError(xform, OM_ask_class_name(Parms::ThisClassId));
    return parms;
}

// The definition an edit changes: null for a frame without one.
template <class Parms>
Parms* EditedMotion(tag_t xform) {
    // The two cases differ on purpose of the callers: a frame without a definition gives null, and
    // the edit returns without doing anything, while a definition of another class raises an error
    // from MotionOf.
    return SO_is_so(xform) ? MotionOf<Parms>(xform) : nullptr;
}

// A parent that an edit replaces is logged for deletion: what nothing else uses
// goes at the next update.
void Replace(tag_t old, tag_t now) {
    // A parent that stays the same is not logged, and neither is an empty slot. If the new tag is
    // null, the old parent is still logged, since it is being dropped.
    if (old != NULL_TAG && old != now) UPDATE_log_entity_to_delete(old);
}

// Copies the tags into memory from SM_alloc, which passes to the caller; the queries below use it
// because their own arrays end with the call.
tag_t* NewTags(const tag_t* values, int count) {
    auto* out = static_cast<tag_t*>(SM_alloc(sizeof(tag_t) * static_cast<std::size_t>(count)));
    std::copy(values, values + count, out);
    return out;
}

// Puts ReadAxis into the plain array form that the TRANS services take. Nothing is written to the
// caller's arrays unless the axis could be read in full.
bool ReaderAxis(tag_t axis, double point[3], double direction[3]) {
    Point3 a;
    Vector3 u;
    if (!ReadAxis(axis, &a, &u)) return false;
    std::copy(a.data(), a.data() + 3, point);
    std::copy(u.data(), u.data() + 3, direction);
    return true;
}
bool ReaderDirection(tag_t direction, double point[3], double vector[3]) {
    Point3 p;
    Vector3 v;
    if (!ReadDirection(direction, &p, &v)) return false;
    std::copy(p.data(), p.data() + 3, point);
    std::copy(v.data(), v.data() + 3, vector);
    return true;
}
// An entity that is not a point answers false, as in ReadPoint, and the coordinates stay
// untouched.
bool ReaderPoint(tag_t point, double coords[3]) {
    Point3 p;
    if (!ReadPoint(point, &p)) return false;
    std::copy(p.data(), p.data() + 3, coords);
    return true;
}

}  // namespace

// Makes the services read axes, directions and points by the same rules as the evaluations above,
// so that an axis through a point means the same line to both. The functions must stand in the
// order of the struct's fields.
void XFORM_install_motion_readers() {
    const TRANS_geometry_reader_s reader{ReaderAxis, ReaderDirection, ReaderPoint};
    TRANS_set_geometry_reader(&reader);
}

// Checks the parents before CreateFrame, so that a refused input does not leave a new frame
// behind. The other creators keep to the same order.
tag_t XformAngleAxisParmsCreate(tag_t part, SO_update_option_t option, tag_t axis, tag_t angle) {
    RequireParent(axis, Kind::Axis);
    RequireParent(angle, Kind::Expression);
    return CreateFrame<XformAngleAxisParms>(part, option, [&](XformAngleAxisParms* p) {
        p->SetAxis(axis);
        p->SetAngle(angle);
    });
}
void XformAngleAxisParmsAsk(tag_t xform, tag_t* axis, tag_t* angle) {
    // A frame of another kind raises an error here, before anything is written to the caller's
    // tags.
    const auto* p = MotionOf<XformAngleAxisParms>(xform);
    *axis = p->GetAxis();
    *angle = p->GetAngle();
}
void XformAngleAxisParmsEdit(tag_t xform, SO_update_option_t option, tag_t axis, tag_t angle) {
    auto* p = EditedMotion<XformAngleAxisParms>(xform);
    if (!p) return;
    // The new parents are checked before the first change, so a refused one leaves the definition
    // as it was and nothing logged for deletion.
    RequireParent(axis, Kind::Axis);
    RequireParent(angle, Kind::Expression);
    // Has to come before the setters: once they have run, the definition no longer knows the old
    // parents.
    Replace(p->GetAxis(), axis);
    Replace(p->GetAngle(), angle);
    p->SetAxis(axis);
    p->SetAngle(angle);
    // Comes last, so that the update evaluates the frame with all the new parents in place.
    SO_update_called_from_replace(xform, option);
}

tag_t XformAxisToVectorParmsCreate(tag_t part, SO_update_option_t option, tag_t axis, tag_t vector) {
    RequireParent(axis, Kind::Axis);
    RequireParent(vector, Kind::Direction);
    return CreateFrame<XformAxisToVectorParms>(part, option, [&](XformAxisToVectorParms* p) {
        p->SetAxis(axis);
        p->SetVector(vector);
    });
}
void XformAxisToVectorParmsAsk(tag_t xform, tag_t* axis, tag_t* vector) {
    const auto* p = MotionOf<XformAxisToVectorParms>(xform);
    *axis = p->GetAxis();
    *vector = p->GetVector();
}
void XformAxisToVectorParmsEdit(tag_t xform, SO_update_option_t option, tag_t axis, tag_t vector) {
    auto* p = EditedMotion<XformAxisToVectorParms>(xform);
    if (!p) return;
    RequireParent(axis, Kind::Axis);
    RequireParent(vector, Kind::Direction);
    Replace(p->GetAxis(), axis);
    Replace(p->GetVector(), vector);
    p->SetAxis(axis);
    p->SetVector(vector);
    SO_update_called_from_replace(xform, option);
}

// Works out the centre, normal and angle of the turn straight from an axis and a vector, without a
// frame, so the values can be had before one is made. Raises the axis-vector error when the two do
// not define a turn.
void XformAxisToVectorParmsAskData(tag_t axis, tag_t vector, Point3* centre, Vector3* normal, double* angle) {
    const Vector3 v = DIRR_ask_direction(vector);
    const Point3 p = DIRR_ask_point(vector);
    Vector3 u;
    const auto* parms = SO_is_so(axis) ? dynamic_cast<const AXIS_point_dir_parms*>(SO_ask_parms(axis)) : nullptr;
    if (parms) {
        const tag_t point = parms->GetPoint(), direction = parms->GetDirection();
        // Parallel directions have no common normal. They are refused here because the branch with
        // a point does not go through Crossing, which would catch them.
        if (DFO_util_is_parallel_2(direction, vector)) RaiseAxisVector();
        u = DIRR_ask_direction(direction);
        // An axis with a point turns about that point, with no test of whether the vector's line
        // passes through it. Without a point the centre is where the two lines meet.
        if (point != NULL_TAG)
            ES_ask_coordinates_of_point(point, centre->data());
        else
            *centre = Crossing(DIRR_ask_point(direction), u, p, v);
    } else {
        u = AXIS__ask_direction(axis);
        *centre = Crossing(AXIS__ask_point(axis), u, p, v);
    }
    *angle = TurnAngle(u, v, normal);
}

tag_t XformCsysToCsysParmsCreate(tag_t part, SO_update_option_t option, tag_t fromCsys, tag_t toCsys) {
    RequireParent(fromCsys, Kind::Csys);
    RequireParent(toCsys, Kind::Csys);
    return CreateFrame<XformCsysToCsysParms>(part, option, [&](XformCsysToCsysParms* p) {
        p->SetFromCsys(fromCsys);
        p->SetToCsys(toCsys);
    });
}
void XformCsysToCsysParmsAsk(tag_t xform, tag_t* fromCsys, tag_t* toCsys) {
    const auto* p = MotionOf<XformCsysToCsysParms>(xform);
    *fromCsys = p->GetFromCsys();
    *toCsys = p->GetToCsys();
}
void XformCsysToCsysParmsEdit(tag_t xform, SO_update_option_t option, tag_t fromCsys, tag_t toCsys) {
    auto* p = EditedMotion<XformCsysToCsysParms>(xform);
    if (!p) return;
    RequireParent(fromCsys, Kind::Csys);
    RequireParent(toCsys, Kind::Csys);
    // Each slot is compared with its own new value, so exchanging the two coordinate systems logs
    // both, although both stay in use by this frame; logging removes only what nothing else uses.
    Replace(p->GetFromCsys(), fromCsys);
    Replace(p->GetToCsys(), toCsys);
    p->SetFromCsys(fromCsys);
    p->SetToCsys(toCsys);
    SO_update_called_from_replace(xform, option);
}

tag_t XformDeltaXYZParmsCreate(tag_t part, SO_update_option_t option, const tag_t delta[3]) {
    for (int i = 0; i < 3; ++i) RequireParent(delta[i], Kind::Scalar);
    return CreateFrame<XformDeltaXYZParms>(part, option, [&](XformDeltaXYZParms* p) { p->SetDelta(delta); });
}
void XformDeltaXYZParmsAsk(tag_t xform, tag_t** delta) {
    tag_t values[3];
    // The definition's tags go into a local array first and are then copied into memory of the
    // caller's, three tags long.
    MotionOf<XformDeltaXYZParms>(xform)->GetDelta(values);
    *delta = NewTags(values, 3);
}
// Takes no new parents: it is meant for scalars whose values have been changed in place, and just
// updates what depends on them.
void XformDeltaXYZParmsEdit(tag_t xform, SO_update_option_t option) {
    // Casts directly instead of using EditedMotion, so a definition of another class is passed
    // over without an error.
    auto* p = SO_is_so(xform) ? dynamic_cast<XformDeltaXYZParms*>(SO_ask_parms(xform)) : nullptr;
    if (!p) return;
    tag_t values[3];
    p->GetDelta(values);
    // The scalars are updated before the frame, because its evaluation reads their values.
    for (tag_t scalar : values) SO_update_called_from_replace(scalar, option);
    SO_update_called_from_replace(xform, option);
}

tag_t XformDistanceAngleParmsCreate(tag_t part, SO_update_option_t option, tag_t distance, tag_t angle, tag_t axis,
                                    tag_t angularDirection) {
    RequireParent(distance, Kind::Expression);
    RequireParent(angle, Kind::Expression);
    RequireParent(axis, Kind::Axis);
    // Null is allowed and means a shift without a turn. The angle is required even then, though
    // the evaluation reads it only together with an angular direction.
    RequireOptionalParent(angularDirection, Kind::Direction);
    return CreateFrame<XformDistanceAngleParms>(part, option, [&](XformDistanceAngleParms* p) {
        p->SetDistance(distance);
        p->SetAngle(angle);
        // The axis goes into the slot named Dirr, and the evaluation reads it from there as an
        // axis.
        p->SetDirr(axis);
        p->SetAngularDirr(angularDirection);
    });
}
void XformDistanceAngleParmsAsk(tag_t xform, tag_t* distance, tag_t* angle, tag_t* axis, tag_t* angularDirection) {
    const auto* p = MotionOf<XformDistanceAngleParms>(xform);
    *distance = p->GetDistance();
    *angle = p->GetAngle();
    *axis = p->GetDirr();
    *angularDirection = p->GetAngularDirr();
}
void XformDistanceAngleParmsEdit(tag_t xform, SO_update_option_t option, tag_t distance, tag_t angle, tag_t axis,
                                 tag_t angularDirection) {
    auto* p = EditedMotion<XformDistanceAngleParms>(xform);
    if (!p) return;
    RequireParent(distance, Kind::Expression);
    RequireParent(angle, Kind::Expression);
    RequireParent(axis, Kind::Axis);
    RequireOptionalParent(angularDirection, Kind::Direction);
    Replace(p->GetDistance(), distance);
    Replace(p->GetAngle(), angle);
    Replace(p->GetDirr(), axis);
    // Passing null here takes the turn out of the motion: the old direction is logged, and the
    // next evaluation leaves the rotation at the identity.
    Replace(p->GetAngularDirr(), angularDirection);
    p->SetDistance(distance);
    p->SetAngle(angle);
    p->SetDirr(axis);
    p->SetAngularDirr(angularDirection);
    SO_update_called_from_replace(xform, option);
}

tag_t XformDistanceBetweenPtsParmsCreate(tag_t part, SO_update_option_t option, tag_t originPoint, tag_t measurePoint,
                                         tag_t vector, tag_t distance, tag_t originDistance) {
    RequireParent(originPoint, Kind::Point);
    RequireParent(measurePoint, Kind::Point);
    RequireParent(vector, Kind::Direction);
    RequireParent(distance, Kind::Expression);
    RequireOptionalParent(originDistance, Kind::Expression);
    return CreateFrame<XformDistanceBetweenPtsParms>(part, option, [&](XformDistanceBetweenPtsParms* p) {
        p->SetDisptOriginPoint(originPoint);
        p->SetDisptMeasuPoint(measurePoint);
        p->SetDisptVector(vector);
        p->SetDisptDistance(distance);
        // Kept with the definition and given back by the query; the evaluation does not read it,
        // so it has no effect on the frame.
        p->SetOriginDistance(originDistance);
    });
}
void XformDistanceBetweenPtsParmsAsk(tag_t xform, tag_t* originPoint, tag_t* measurePoint, tag_t* vector,
                                     tag_t* distance, tag_t* originDistance) {
    const auto* p = MotionOf<XformDistanceBetweenPtsParms>(xform);
    *originPoint = p->GetDisptOriginPoint();
    *measurePoint = p->GetDisptMeasuPoint();
    *vector = p->GetDisptVector();
    *distance = p->GetDisptDistance();
    *originDistance = p->GetOriginDistance();
}
void XformDistanceBetweenPtsParmsEdit(tag_t xform, SO_update_option_t option, tag_t originPoint, tag_t measurePoint,
                                      tag_t vector, tag_t distance, tag_t originDistance) {
    auto* p = EditedMotion<XformDistanceBetweenPtsParms>(xform);
    if (!p) return;
    RequireParent(originPoint, Kind::Point);
    RequireParent(measurePoint, Kind::Point);
    RequireParent(vector, Kind::Direction);
    RequireParent(distance, Kind::Expression);
    RequireOptionalParent(originDistance, Kind::Expression);
    Replace(p->GetDisptOriginPoint(), originPoint);
    Replace(p->GetDisptMeasuPoint(), measurePoint);
    Replace(p->GetDisptVector(), vector);
    Replace(p->GetDisptDistance(), distance);
    // The origin distance may change from set to null or back. Only a tag that was set before and
    // differs now is logged.
    Replace(p->GetOriginDistance(), originDistance);
    p->SetDisptOriginPoint(originPoint);
    p->SetDisptMeasuPoint(measurePoint);
    p->SetDisptVector(vector);
    p->SetDisptDistance(distance);
    p->SetOriginDistance(originDistance);
    SO_update_called_from_replace(xform, option);
}

tag_t XformDistanceDirectionParmsCreate(tag_t part, SO_update_option_t option, tag_t direction, tag_t distance) {
    RequireParent(direction, Kind::Direction);
    RequireParent(distance, Kind::Expression);
    return CreateFrame<XformDistanceDirectionParms>(part, option, [&](XformDistanceDirectionParms* p) {
        p->SetDirection(direction);
        p->SetDistance(distance);
    });
}
void XformDistanceDirectionParmsAsk(tag_t xform, tag_t* direction, tag_t* distance) {
    // The tags come back in the order the creator takes them, so they can be passed on to an edit
    // with one of them changed.
    const auto* p = MotionOf<XformDistanceDirectionParms>(xform);
    *direction = p->GetDirection();
    *distance = p->GetDistance();
}
void XformDistanceDirectionParmsEdit(tag_t xform, SO_update_option_t option, tag_t direction, tag_t distance) {
    auto* p = EditedMotion<XformDistanceDirectionParms>(xform);
    if (!p) return;
    RequireParent(direction, Kind::Direction);
    RequireParent(distance, Kind::Expression);
    Replace(p->GetDirection(), direction);
    Replace(p->GetDistance(), distance);
    p->SetDirection(direction);
    p->SetDistance(distance);
    SO_update_called_from_replace(xform, option);
}

tag_t XformDistanceRadialParmsCreate(tag_t part, SO_update_option_t option, tag_t axis, tag_t point, tag_t distance,
                                     tag_t originDistance) {
    RequireParent(axis, Kind::Axis);
    RequireParent(point, Kind::Point);
    RequireParent(distance, Kind::Expression);
    // May be null. As with the distance between points, it is stored beside the driving distance
    // and does not enter the evaluation.
    RequireOptionalParent(originDistance, Kind::Expression);
    return CreateFrame<XformDistanceRadialParms>(part, option, [&](XformDistanceRadialParms* p) {
        p->SetAxis(axis);
        p->SetPoint(point);
        p->SetDistance(distance);
        p->SetOriginDistance(originDistance);
    });
}
void XformDistanceRadialParmsAsk(tag_t xform, tag_t* axis, tag_t* point, tag_t* distance, tag_t* originDistance) {
    const auto* p = MotionOf<XformDistanceRadialParms>(xform);
    *axis = p->GetAxis();
    *point = p->GetPoint();
    *distance = p->GetDistance();
    *originDistance = p->GetOriginDistance();
}
void XformDistanceRadialParmsEdit(tag_t xform, SO_update_option_t option, tag_t axis, tag_t point, tag_t distance,
                                  tag_t originDistance) {
    auto* p = EditedMotion<XformDistanceRadialParms>(xform);
    if (!p) return;
    RequireParent(axis, Kind::Axis);
    RequireParent(point, Kind::Point);
    RequireParent(distance, Kind::Expression);
    RequireOptionalParent(originDistance, Kind::Expression);
    // All four old parents are compared and logged before the first setter runs, so the
    // comparisons see the definition as it was.
    Replace(p->GetAxis(), axis);
    Replace(p->GetPoint(), point);
    Replace(p->GetDistance(), distance);
    Replace(p->GetOriginDistance(), originDistance);
    p->SetAxis(axis);
    p->SetPoint(point);
    p->SetDistance(distance);
    p->SetOriginDistance(originDistance);
    SO_update_called_from_replace(xform, option);
}

tag_t XformDynamicParmsCreate(tag_t part, SO_update_option_t option, const tag_t origin[3], const tag_t matrix[9]) {
    // All twelve scalars are required, as the evaluation fails on any that is missing. The matrix
    // is in row order with the frame's X and Y in its first two columns.
    for (int i = 0; i < 3; ++i) RequireParent(origin[i], Kind::Scalar);
    for (int i = 0; i < 9; ++i) RequireParent(matrix[i], Kind::Scalar);
    return CreateFrame<XformDynamicParms>(part, option, [&](XformDynamicParms* p) {
        p->SetMainpOrigin(origin);
        p->SetMainpMatrix(matrix);
    });
}
void XformDynamicParmsAsk(tag_t xform, tag_t** origin, tag_t** matrix) {
    const auto* p = MotionOf<XformDynamicParms>(xform);
    tag_t o[3], m[9];
    p->GetMainpOrigin(o);
    p->GetMainpMatrix(m);
    *origin = NewTags(o, 3);
    *matrix = NewTags(m, 9);
}
void XformDynamicParmsEdit(tag_t xform, SO_update_option_t option, const tag_t origin[3], const tag_t matrix[9]) {
    auto* p = EditedMotion<XformDynamicParms>(xform);
    if (!p) return;
    for (int i = 0; i < 3; ++i) RequireParent(origin[i], Kind::Scalar);
    for (int i = 0; i < 9; ++i) RequireParent(matrix[i], Kind::Scalar);
    // Holds the old tags, fetched before the setters write over the definition's arrays.
    tag_t o[3], m[9];
    p->GetMainpOrigin(o);
    p->GetMainpMatrix(m);
    // Compares place by place, so a scalar that only moves to another place counts as replaced at
    // its old one.
    for (int k = 0; k < 3; ++k) Replace(o[k], origin[k]);
    for (int k = 0; k < 9; ++k) Replace(m[k], matrix[k]);
    p->SetMainpOrigin(origin);
    p->SetMainpMatrix(matrix);
    SO_update_called_from_replace(xform, option);
}

tag_t XformRotateThreePtsParmsCreate(tag_t part, SO_update_option_t option, tag_t axis, tag_t startPoint,
                                     tag_t endPoint) {
    RequireParent(axis, Kind::Axis);
    RequireParent(startPoint, Kind::Point);
    RequireParent(endPoint, Kind::Point);
    return CreateFrame<XformRotateThreePtsParms>(part, option, [&](XformRotateThreePtsParms* p) {
        // The axis is stored in the slot named Vector; the query and the edit use the same slot.
        p->SetVector(axis);
        p->SetStartPoint(startPoint);
        p->SetEndPoint(endPoint);
    });
}
void XformRotateThreePtsParmsAsk(tag_t xform, tag_t* axis, tag_t* startPoint, tag_t* endPoint) {
    const auto* p = MotionOf<XformRotateThreePtsParms>(xform);
    *axis = p->GetVector();
    *startPoint = p->GetStartPoint();
    *endPoint = p->GetEndPoint();
}
void XformRotateThreePtsParmsEdit(tag_t xform, SO_update_option_t option, tag_t axis, tag_t startPoint,
                                  tag_t endPoint) {
    auto* p = EditedMotion<XformRotateThreePtsParms>(xform);
    if (!p) return;
    // The check covers the kinds of the parents only. A start or end point that lies on the axis
    // passes here and fails the update later.
    RequireParent(axis, Kind::Axis);
    RequireParent(startPoint, Kind::Point);
    RequireParent(endPoint, Kind::Point);
    Replace(p->GetVector(), axis);
    Replace(p->GetStartPoint(), startPoint);
    Replace(p->GetEndPoint(), endPoint);
    p->SetVector(axis);
    p->SetStartPoint(startPoint);
    p->SetEndPoint(endPoint);
    SO_update_called_from_replace(xform, option);
}

// Gives the angle in degrees that the frame would turn by, without making the frame. An object
// that is no axis raises an error.
double XformRotateThreePtsParmsAskAngle(tag_t axis, tag_t startPoint, tag_t endPoint) {
    Point3 a, s, e;
    Vector3 u;
    if (!ReadAxis(axis, &a, &u)) ERROR_raise(__FILE__, __LINE__, XFORM_ERR_INVALID_INPUT, "Object %u is no axis", axis);
    ES_ask_coordinates_of_point(startPoint, s.data());
    ES_ask_coordinates_of_point(endPoint, e.data());
    double angle = 0.0;
    // The answer of the helper is not used: for a point on the axis this reports 0, where the
    // evaluation of such a frame fails.
    ThreePointAngle(a, u, s, e, &angle);
    return angle;
}

tag_t XformTwoPointsParmsCreate(tag_t part, SO_update_option_t option, tag_t fromPoint, tag_t toPoint) {
    RequireParent(fromPoint, Kind::Point);
    RequireParent(toPoint, Kind::Point);
    // From and to give the motion its sense, so exchanging them gives the opposite shift.
    return CreateFrame<XformTwoPointsParms>(part, option, [&](XformTwoPointsParms* p) {
        p->SetFromPoint(fromPoint);
        p->SetToPoint(toPoint);
    });
}
void XformTwoPointsParmsAsk(tag_t xform, tag_t* fromPoint, tag_t* toPoint) {
    const auto* p = MotionOf<XformTwoPointsParms>(xform);
    *fromPoint = p->GetFromPoint();
    *toPoint = p->GetToPoint();
}
void XformTwoPointsParmsEdit(tag_t xform, SO_update_option_t option, tag_t fromPoint, tag_t toPoint) {
    auto* p = EditedMotion<XformTwoPointsParms>(xform);
    if (!p) return;
    RequireParent(fromPoint, Kind::Point);
    RequireParent(toPoint, Kind::Point);
    // Moving the end of the shift alone logs just the old end point, because an unchanged start
    // point equals its new tag.
    Replace(p->GetFromPoint(), fromPoint);
    Replace(p->GetToPoint(), toPoint);
    p->SetFromPoint(fromPoint);
    p->SetToPoint(toPoint);
    SO_update_called_from_replace(xform, option);
}
