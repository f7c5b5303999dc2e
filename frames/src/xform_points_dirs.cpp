// Frames from points and directions: the definitions of a plane and an axis, a
// point with one or two directions, a point and a curve, two directions and a Z
// axis with an X point; their evaluations, creators and navigator folders.
// The frame classes are described with the transforms; their evaluations read
// points, directions, axes and scalars, so they are written here.
#include "frames/xform_points_dirs.h"

#include <memory>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/error_pass_on.h"
#include "calculus/curve_feet.h"
#include "calculus/evaluator.h"
#include "core/caegeom_utility.h"
#include "core/entity_types.h"
#include "core/es_line.h"
#include "core/es_plane.h"
#include "core/es_point.h"
#include "core/undoable.h"
#include "docu/docunav.h"
#include "docu/docunav_folder.h"
#include "docu/rm.h"
#include "docutools/curve_frames.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "frames/DIRR.h"
#include "frames/axis.h"
#include "frames/dirr.h"
#include "instances/occ.h"
#include "numera/numbered.h"
#include "numera/tol.h"
#include "numera/vec.h"
#include "numera/vector.h"
#include "scalars/scalar.h"
#include "timeline/face_data.h"
#include "tvkernel/tvkernel.h"
#include "xforms/XFORM.h"
#include "xforms/xform.h"
#include "frame_definitions.h"

using namespace Orvo;
using namespace Orvo::FrameDefinitions;
using Kind = Orvo::Core::InputKind;
using Math::Point3;
using Math::Vector3;

namespace {

// The kernel curve class of a straight edge.
constexpr int kLinearEdgeCurve = TK_CLASS_line;

// Reads the coordinates without testing the tag, so callers check the parent with Live before they
// come here.
Point3 PointOf(tag_t point) {
    Point3 p;
    ES_ask_coordinates_of_point(point, p.data());
    return p;
}

// The direction of a parent that is a direction or a line: a direction (of
// class exactly DIRR) gives its vector and anchor; anything else is read as a
// line, from its start to its end (not unitised). False for a null or deleted
// tag and for an object that has no ends.
bool DirectionOrLine(tag_t tag, Vector3* direction, Point3* point) {
    // A null tag is kept away from the tag lookup, and a tag whose object is gone gives a null
    // pointer. Both end as false, which the evaluations turn into SO_evaluate_failed and not into
    // an exception.
    const OM::Object* object = tag ? TAG_ask_pointer_of_tag(tag) : nullptr;
    if (!object) return false;
    // The class is compared for equality, so an object of a class derived from DIRR would go on to
    // the line branch below.
    if (object->GetClassId() == DIRRClassId) {
        *direction = DIRR__ask_direction(tag);
        *point = DIRR__ask_point(tag);
        return true;
    }
    double start[3], end[3];
    // A non-zero return means no ends could be read, and the outputs are then left as they were.
    // Otherwise the vector keeps the line's length: ends (1,0,0) and (4,0,0) give the direction
    // (3,0,0) and the anchor (1,0,0). Callers apply Unit when they need length one.
    if (em20(tag, start, end) != 0) return false;
    *direction = {end[0] - start[0], end[1] - start[1], end[2] - start[2]};
    *point = {start[0], start[1], start[2]};
    return true;
}

// Prints the vectors as they were read, before any unitising, so the message shows the data of the
// parents themselves.
[[noreturn]] void RaiseParallel(const Vector3& a, const Vector3& b) {
    ERROR_exception(__FILE__, __LINE__, XFORM_ERR_PARALLEL,
                    "Direction vectors ( %f, %f, %f ) and ( %f, %f, %f ) are parallel", a.x, a.y, a.z, b.x, b.y, b.z);
}

// Runs a host frame construction; an exception it raises is passed on as the
// host's exception, noted as caught here.
template <class Body>
void RunFrameCall(const char* file, int line, Body&& body) {
    // The file and line come from the caller, so the error names the place of the construction and
    // not this helper. The body writes its results into the caller's arrays by reference; those
    // hold nothing usable if it throws.
    try {
        body();
    } catch (...) {
        ERROR_pass_on_caught(file, line);
    }
}

// The six numbers are X followed by Y. Z is not delivered, since it follows from the other two.
void Deliver(const double axes[6], const double origin[3], Point3* newOrigin, Vector3* newX, Vector3* newY) {
    *newX = {axes[0], axes[1], axes[2]};
    *newY = {axes[3], axes[4], axes[5]};
    *newOrigin = {origin[0], origin[1], origin[2]};
}

// Compares nothing itself: the creators call it when both tags are equal. Two different tags with
// parallel vectors get past that test and are refused later, by RaiseParallel in the evaluation.
[[noreturn]] void RaiseSameDirection(tag_t direction) {
    ERROR_internal(__FILE__, __LINE__, "Direction %u used for both directions", direction);
}

}  // namespace

namespace Orvo::FrameDefinitions {

// Gives a point on the plane and its normal, or raises. The format must take a string and then an
// unsigned tag, in that order, because the class name and the tag are passed to it. The normal of
// a face is unitised here, while that of a plane object is handed on as it was read.
void PlaneData(tag_t plane, Point3* q, Vector3* n, const char* notPlaneFormat) {
    // An occurrence is read as its prototype's kind; its data are carried into
    // the assembly below (a plane's by ES_ask_plane_data itself).
    const bool occurrence = OCC_is_occurrence(plane);
    int type = 0, subtype = 0;
    RM_ask_entity_type_and_subtype(occurrence ? OCC_ask_prototype_of_occ(plane) : plane, &type, &subtype);
    if (type == ES_PLANE_TYPE || type == DPLANE_TYPE) {
        // The first three numbers are the point, the last three the normal.
        double data[6];
        ES_ask_plane_data(plane, data);
        *q = {data[0], data[1], data[2]};
        *n = {data[3], data[4], data[5]};
        return;
    }
    if (type != PX_SOLID_TYPE || subtype != PX_SOLID_FACE) {
        // The pointer is tested before its class is asked, so the message can still be built for a
        // tag that has no object.
        const OM::Object* object = TAG_ask_pointer_of_tag(plane);
        ERROR_exception(__FILE__, __LINE__, XFORM_ERR_NOT_PLANE_OR_FACE, notPlaneFormat,
                        object ? OM_ask_class_name(object->GetClassId()) : "", plane);
    }
    // From here the geometry is read on the prototype, in the prototype's own coordinates, until
    // the occurrence transform further down. The error messages keep using the tag the caller
    // passed.
    const tag_t face = occurrence ? OCC_ask_prototype_of_occ(plane) : plane;
    // The box's centre starts the point; the face's plane gives it.
    double low[3] = {}, high[3] = {};
    PX_face_ask_box(face, low, high);
    // A box from (0,0,2) to (4,6,2), for example, starts the point at (2,3,2).
    double point[3] = {(low[0] + high[0]) / 2, (low[1] + high[1]) / 2, (low[2] + high[2]) / 2};
    double normal[3] = {};
    int surface = 0;
    // A failed read and a surface of another kind raise the same error, so past this test the
    // point and normal do belong to a plane.
    if (get_face_data(FACE_DATA_WITH_SENSE, ES_solid_ask_tavrid_tag(face), &surface, point, normal) != 0 ||
        surface != TK_CLASS_plane)
        ERROR_exception(__FILE__, __LINE__, XFORM_ERR_FACE_NOT_PLANAR, "Face %u is not planar", plane);
    if (occurrence) {
        // Both calls write back into the array they read. Point and normal need separate calls
        // because the displacement of an occurrence moves a point but must not be added to a
        // direction.
        OCC_transform_point(point, plane, point);
        OCC_transform_direction(normal, plane, normal);
    }
    double length = 0.0;
    // Unitising comes after the transform, so the vector tested and scaled is the one that is
    // handed out. A return of zero means the vector has no usable length within the tolerance, and
    // dividing by it would give no direction.
    if (VEC3_unitize(normal, Numera::kZeroVectorTolerance, &length, normal) == 0)
        ERROR_exception(__FILE__, __LINE__, XFORM_ERR_ZERO_DIRECTION, "Direction vector of face %u is zero", plane);
    *q = {point[0], point[1], point[2]};
    *n = {normal[0], normal[1], normal[2]};
}

}  // namespace Orvo::FrameDefinitions

namespace Orvo {

// ---- Plane and axis ---------------------------------------------------------------------

SO_evaluate_status_t XFORM_plane_axis_parms::evaluate_xform_parms(SO_update_mode_t, const Point3*, const Vector3*,
                                                                  const Vector3*, double, Point3* newOrigin,
                                                                  Vector3* newX, Vector3* newY, double* newScale) {
    // A parent that is not alive makes the evaluation return failed, whereas parents that are
    // present but geometrically unusable raise an exception. The later evaluations keep the same
    // distinction.
    if (!Live(GetPlane0()) || !Live(GetDirection0())) return SO_evaluate_failed;
    Point3 q;
    Vector3 n;
    PlaneData(GetPlane0(), &q, &n, "%s %u is not of class DPLANE_c or a solid face ");
    const Point3 p = DIRR_ask_point(GetDirection0());
    const Vector3 d = DIRR_ask_direction(GetDirection0());
    const double scale = ScaleOf(GetScale());
    // The intersection call takes the axis as two points, so a second one is made a step along it:
    // the point (1,2,3) with direction (0,0,1) gives (1,2,4).
    const double p2[3] = {p.x + d.x, p.y + d.y, p.z + d.z};
    int status = 0;
    double crossing[3];
    h633(p.data(), p2, q.data(), n.data(), &status, crossing);
    // Both cases without a single crossing point leave here, before crossing is read and before
    // any output is written.
    if (status == 2) ERROR_exception(__FILE__, __LINE__, 0, "No intersection found, vector on plane");
    if (status == 3) ERROR_exception(__FILE__, __LINE__, 0, "No intersection found, vector parallel to plane");
    *newOrigin = {crossing[0], crossing[1], crossing[2]};
    *newX = n;
    // An axis along the normal (the usual axis through a plane) spans no plane
    // with it: Y is then the perpendicular of X that VEC3_ask_perpendicular
    // chooses, instead of a frame with no Y.
    if (Parallel(n, d))
        VEC3_ask_perpendicular(n, newY);
    else
        *newY = Unit(d);
    *newScale = scale;
    // X and Y need not be at right angles on return. With normal (0,0,1) and axis (0,1,1), X is
    // (0,0,1) and Y is about (0, 0.707, 0.707).
    return SO_evaluate_ok;
}

// ---- A point and one direction ----------------------------------------------------------

void XFORM_point_one_dir_parms::set_data(SO_update_option_t, tag_t point, tag_t direction, tag_t scale, tag_t) {
    // The class test runs only when the checking level is above zero, and it wants exactly DIRR.
    // At level zero the method relies on the RequireParent call that CreatePointOneDir makes
    // first.
    if (MACH__checking_level > 0) {
        const OM::Object* object = TAG_ask_pointer_of_tag(direction);
        if (!object || object->GetClassId() != DIRRClassId)
            ERROR_assertion_failed(__FILE__, __LINE__,
                                   "OM_ask_object_class(TAG_ask_pointer_of_tag(direction)) == DIRR_c");
    }
    SetPoint(point);
    SetDirection(direction);
    SetScale(scale);
}

namespace {

// The parents of a point and one direction: false when either is missing.
bool OneDirection(XFORM_point_one_dir_parms& parms, Point3* origin, Vector3* d, double* scale) {
    // Nothing is written when this returns false. The scale is not part of the test; its tag goes
    // straight to ScaleOf.
    if (!Live(parms.GetPoint()) || !Live(parms.GetDirection())) return false;
    *origin = PointOf(parms.GetPoint());
    *scale = ScaleOf(parms.GetScale());
    *d = DIRR_ask_direction(parms.GetDirection());
    return true;
}

}  // namespace

SO_evaluate_status_t XFORM_point_x_dir_parms::evaluate_xform_parms(SO_update_mode_t, const Point3*, const Vector3*,
                                                                   const Vector3*, double, Point3* newOrigin,
                                                                   Vector3* newX, Vector3* newY, double* newScale) {
    Vector3 d;
    if (!OneDirection(*this, newOrigin, &d, newScale)) return SO_evaluate_failed;
    // r is the global Y axis, which steers the frame's Y. The double product is the part of r
    // square to d, times the squared length of d: d = (1,1,0) gives (-1,1,0). If d is parallel to
    // r that product vanishes and could not be unitised, so Y is built from global Z instead: d =
    // (0,1,0) gives Y = (-1,0,0), which leaves the frame's Z at (0,0,1).
    const Vector3 r{0, 1, 0};
    *newX = Unit(d);
    *newY = Unit(Parallel(d, r) ? Math::Cross(Vector3{0, 0, 1}, d) : Math::Cross(Math::Cross(d, r), d));
    return SO_evaluate_ok;
}

SO_evaluate_status_t XFORM_point_y_dir_parms::evaluate_xform_parms(SO_update_mode_t, const Point3*, const Vector3*,
                                                                   const Vector3*, double, Point3* newOrigin,
                                                                   Vector3* newX, Vector3* newY, double* newScale) {
    Vector3 d;
    if (!OneDirection(*this, newOrigin, &d, newScale)) return SO_evaluate_failed;
    // The mirror of the X case: the global X axis steers the frame's X, and d = (1,1,0) gives X
    // along (1,-1,0). For d = (1,0,0) the fallback gives X = (0,-1,0), so X cross Y is again
    // (0,0,1). The order of the factors matters, as swapping them would turn the frame's Z round.
    const Vector3 r{1, 0, 0};
    *newY = Unit(d);
    *newX = Unit(Parallel(d, r) ? Math::Cross(d, Vector3{0, 0, 1}) : Math::Cross(d, Math::Cross(r, d)));
    return SO_evaluate_ok;
}

SO_evaluate_status_t XFORM_point_z_dir_parms::evaluate_xform_parms(SO_update_mode_t, const Point3*, const Vector3*,
                                                                   const Vector3*, double, Point3* newOrigin,
                                                                   Vector3* newX, Vector3* newY, double* newScale) {
    Vector3 d;
    if (!OneDirection(*this, newOrigin, &d, newScale)) return SO_evaluate_failed;
    // Z is not returned, so X and Y have to be chosen such that X cross Y runs along d. The
    // direction (0,0,1) yields X = (1,0,0) and Y = (0,1,0).
    const Vector3 r{1, 0, 0};
    Vector3 x, y;
    // With d along the global X axis, d cross r would be zero, so global Y takes over as the
    // reference. For d = (1,0,0), x is (0,0,-1) and y is (0,1,0), whose cross product is d again.
    if (Parallel(d, r)) {
        x = Math::Cross(Vector3{0, 1, 0}, d);
        y = Math::Cross(d, x);
    } else {
        x = Math::Cross(Math::Cross(d, r), d);
        y = Math::Cross(d, r);
    }
    *newX = Unit(x);
    *newY = Unit(y);
    return SO_evaluate_ok;
}

// Files the direction under the axis it defines, and the sibling classes differ only in that label
// and icon. The scale parent gets no entry.
void XFORM_point_x_dir_parms::implement_get_navigator_substructure(OM::Object* navigator) {
    FileParent(navigator, GetPoint(), "Origin", "csys_origin");
    FileParent(navigator, GetDirection(), "X Axis", "xaxis_csys");
}
void XFORM_point_y_dir_parms::implement_get_navigator_substructure(OM::Object* navigator) {
    FileParent(navigator, GetPoint(), "Origin", "csys_origin");
    FileParent(navigator, GetDirection(), "Y Axis", "yaxis_csys");
}
void XFORM_point_z_dir_parms::implement_get_navigator_substructure(OM::Object* navigator) {
    FileParent(navigator, GetPoint(), "Origin", "csys_origin");
    FileParent(navigator, GetDirection(), "Z Axis", "zaxis_csys");
}

// ---- A point and two directions ---------------------------------------------------------

SO_evaluate_status_t XFORM_point_two_dirs_parms::evaluate_xform_parms(SO_update_mode_t, const Point3*, const Vector3*,
                                                                      const Vector3*, double, Point3* newOrigin,
                                                                      Vector3* newX, Vector3* newY, double* newScale) {
    Vector3 a, b;
    Point3 pa, pb;
    // The anchors pa and pb do not enter the result, because the origin comes from the point
    // parent. DirectionOrLine rejects null tags itself, so only the point needs Live.
    if (!DirectionOrLine(GetDirection0(), &a, &pa) || !DirectionOrLine(GetDirection1(), &b, &pb) || !Live(GetPoint()))
        return SO_evaluate_failed;
    // Has to come before the cross products below, which would be zero for parallel input and
    // leave an axis without direction.
    if (Parallel(a, b)) RaiseParallel(a, b);
    *newOrigin = PointOf(GetPoint());
    // One evaluation serves all the two-direction classes, and the object's own class decides
    // which axes a and b stand for. In the branches that use cross products, the first direction
    // is kept exactly and the second only fixes the plane.
    const int cls = GetClassId();
    Vector3 x, y;
    // Both directions are taken as they are, without squaring one to the other.
    if (OM_IsSubClass(cls, XFORM_point_xy_dirs_parmsClassId)) {
        x = a;
        y = b;
    } else if (OM_IsSubClass(cls, XFORM_point_xz_dirs_parmsClassId)) {
        // Here a is X and b is Z, and Z cross X gives Y. With a = (1,0,0) and b = (1,0,1), y is
        // (0,1,0), so the frame's Z becomes (0,0,1): b has been squared to a.
        x = a;
        y = Math::Cross(b, a);
    } else if (OM_IsSubClass(cls, XFORM_point_yz_dirs_parmsClassId)) {
        // Here a is Y and b is Z. Y stays exact and X is Y cross Z.
        x = Math::Cross(a, b);
        y = a;
    } else if (OM_IsSubClass(cls, XFORM_point_zx_dirs_parmsClassId)) {
        // Here a is Z and b is X. The double product leaves the part of b square to a, so that X
        // cross Y runs along a: a = (0,0,1) and b = (1,0,1) give x = (1,0,0) and y = (0,1,0).
        x = Math::Cross(Math::Cross(a, b), a);
        y = Math::Cross(a, b);
    } else if (OM_IsSubClass(cls, XFORM_point_zy_dirs_parmsClassId)) {
        // Here a is Z and b is Y. For a = (0,0,1) and b = (0,1,1), x is (1,0,0) and y is (0,1,0),
        // the part of b square to a.
        x = Math::Cross(b, a);
        y = Math::Cross(a, Math::Cross(b, a));
    } else {
        // A class added to this family needs its own branch above, or its evaluation ends here.
        ERROR_internal(__FILE__, __LINE__, "Class %s of two directions at a point is not known",
                       OM_ask_class_name(cls));
    }
    *newScale = ScaleOf(GetScale());
    *newX = Unit(x);
    *newY = Unit(y);
    return SO_evaluate_ok;
}

void XFORM_point_two_dirs_parms::implement_get_navigator_substructure(OM::Object* navigator) {
    FileParent(navigator, GetPoint(), "Origin", "csys_origin");
    FileParent(navigator, GetDirection0(), "X Axis", "xaxis_csys");
    FileParent(navigator, GetDirection1(), "Y Axis", "yaxis_csys");
}

// ---- A point and a curve ----------------------------------------------------------------

SO_evaluate_status_t XFORM_pt_perp_curve_parms::evaluate_xform_parms(SO_update_mode_t, const Point3*, const Vector3*,
                                                                     const Vector3*, double oldScale, Point3* newOrigin,
                                                                     Vector3* newX, Vector3* newY, double* newScale) {
    const tag_t curve = GetCurve(), help = GetHelpPoint();
    // A help point that was given must be alive; only a null tag counts as left out.
    if (!Live(GetPoint()) || (help != NULL_TAG && !Live(help)) || !Live(curve)) return SO_evaluate_failed;
    const Point3 p = PointOf(GetPoint());
    // The help point may be left out: the point itself then chooses the line's
    // sense and where the search along a curve starts.
    const Point3 h = help != NULL_TAG ? PointOf(help) : p;
    int type = 0, subtype = 0;
    RM_ask_entity_type_and_subtype(curve, &type, &subtype);
    // A line object and a solid edge lying on a linear curve share the direct construction from
    // two ends. Every other curve goes through the evaluator.
    const bool line = type == ES_LINE_TYPE || (type == PX_SOLID_TYPE && subtype == PX_SOLID_EDGE &&
                                               PX_curve_ask_type(curve) == kLinearEdgeCurve);
    double axes[6], origin[3];
    if (line) {
        double ends[6];
        // The start fills the first three numbers and the end the last three.
        ES_ask_coordinates_of_line(curve, ends);
        int status = 0;
        double t = 0.0;
        em21(curve, h.data(), &status, &t);
        // Status 1 keeps the ends in stored order and any other value swaps them, which reverses
        // the sense of the line handed to the construction. The parameter t is not used in this
        // branch.
        const double* first = status == 1 ? ends : ends + 3;
        const double* second = status == 1 ? ends + 3 : ends;
        RunFrameCall(__FILE__, __LINE__, [&] { v6068(first, second, p.data(), axes, origin); });
    } else {
        // The handle owns the evaluator data and frees it through evcrvf on each way out,
        // including the exceptions below. A null handle is not passed to the deleter.
        std::unique_ptr<CALC_CURVE_struct_s, void (*)(CALC_CURVE_struct_s*)> handle(eu42(curve), evcrvf);
        if (!handle) return SO_evaluate_failed;
        double t = 0.0, foot[3], tangent[3];
        int end = 0, count = 0;
        // Two steps: the help point gives the starting parameter, then the search from there looks
        // for the foot of the point p. On a curve with several feet, the help point can therefore
        // decide which one is found.
        if (em17(handle.get(), h.data(), &t, &end) != 0) return SO_evaluate_failed;
        em0150(p.data(), handle.get(), 1, t, 0, &t, foot, tangent, &count);
        // foot and tangent are not initialised, so they may be read only after this test.
        if (count < 1) ERROR_exception(__FILE__, __LINE__, XFORM_ERR_NO_NORMAL_POINT, "Normal point not found\n");
        // The construction takes points, so the tangent is turned into a second point ahead of the
        // foot. The foot is also passed as the third point, where the line branch passes p; here p
        // serves only to find the foot.
        const double ahead[3] = {foot[0] + tangent[0], foot[1] + tangent[1], foot[2] + tangent[2]};
        RunFrameCall(__FILE__, __LINE__, [&] { v6068(foot, ahead, foot, axes, origin); });
    }
    // Both branches have filled axes and origin by now. This frame has no scale parent, so the old
    // scale is handed back.
    Deliver(axes, origin, newOrigin, newX, newY);
    *newScale = oldScale;
    return SO_evaluate_ok;
}

// ---- Two directions ---------------------------------------------------------------------

SO_evaluate_status_t XFORM_two_dirs_parms::evaluate_xform_parms(SO_update_mode_t, const Point3*, const Vector3*,
                                                                const Vector3*, double, Point3* newOrigin,
                                                                Vector3* newX, Vector3* newY, double* newScale) {
    Vector3 a, b;
    Point3 pa, pb;
    // Unlike the frames with a point parent, this one needs the anchors too: they place the two
    // lines whose crossing becomes the origin.
    if (!DirectionOrLine(GetDirection0(), &a, &pa) || !DirectionOrLine(GetDirection1(), &b, &pb))
        return SO_evaluate_failed;
    if (Parallel(a, b)) RaiseParallel(a, b);
    const double a2[3] = {pa.x + a.x, pa.y + a.y, pa.z + a.z};
    const double b2[3] = {pb.x + b.x, pb.y + b.y, pb.z + b.z};
    int status = 0;
    double crossing[3];
    INTERSECT_line_line(pa.data(), a2, pb.data(), b2, &status, crossing);
    // Status 2 is the success value of this call, while the plane intersection in
    // XFORM_plane_axis_parms reports a failure with 2. The test is needed even after the parallel
    // check, since two lines in space can pass each other without meeting.
    if (status != 2) ERROR_exception(__FILE__, __LINE__, XFORM_ERR_NO_INTERSECTION, "No intersection found");
    *newOrigin = {crossing[0], crossing[1], crossing[2]};
    *newScale = ScaleOf(GetScale());
    *newX = Unit(a);
    *newY = Unit(b);
    return SO_evaluate_ok;
}

// There is no Origin entry, because the origin is computed from the two directions and has no
// parent of its own.
void XFORM_two_dirs_parms::implement_get_navigator_substructure(OM::Object* navigator) {
    FileParent(navigator, GetDirection0(), "X Axis", "xaxis_csys");
    FileParent(navigator, GetDirection1(), "Y Axis", "yaxis_csys");
}

// ---- Z axis and X point -----------------------------------------------------------------

SO_evaluate_status_t XFORM_zaxis_xpoint_parms::evaluate_xform_parms(SO_update_mode_t, const Point3*, const Vector3*,
                                                                    const Vector3*, double oldScale, Point3* newOrigin,
                                                                    Vector3* newX, Vector3* newY, double* newScale) {
    const tag_t axis = GetZAxis();
    if (!Live(axis) || !Live(GetXPoint())) return SO_evaluate_failed;
    const Point3 a = AXIS_ask_point(axis);
    const Vector3 u = AXIS_ask_direction(axis);
    const Point3 p = PointOf(GetXPoint());
    // A point one step behind the axis point, so that going from back to a follows the axis: a =
    // (0,0,5) and u = (0,0,1) give (0,0,4).
    const double back[3] = {a.x - u.x, a.y - u.y, a.z - u.z};
    double axes[6], origin[3];
    int status = 0;
    RunFrameCall(__FILE__, __LINE__, [&] { v6045(a.data(), back, p.data(), axes, origin, &status); });
    // The construction can fail in two ways: by an exception, which RunFrameCall passes on, or by
    // this status. axes and origin are read only after both are ruled out.
    if (status == 2) ERROR_exception(__FILE__, __LINE__, XFORM_ERR_ZERO_DIRECTION, "Error creating xform %d", axis);
    Deliver(axes, origin, newOrigin, newX, newY);
    *newScale = oldScale;
    return SO_evaluate_ok;
}

}  // namespace Orvo

// ---- Creators -------------------------------------------------------------------------------

tag_t XFORM_create_plane_axis(tag_t part, SO_update_option_t option, tag_t plane, tag_t direction, tag_t scale) {
    // Input that belongs to the CAE utility goes to its own creator before any parent check here.
    // The scale is not among the tags tested.
    tag_t tested[2] = {direction, plane};
    if (CAEGEOM_UTILITY_has_cae_input(tested, 2))
        return CAEGEOM_UTILITY_xform_create_plane_axis(part, option, plane, direction, scale);
    // Refused as the evaluation would refuse it.
    Core::RequireInput(Core::InputIs(plane, Kind::Planar), plane, XFORM_ERR_INVALID_PARENT,
                       "DPLANE_c or a solid face ");
    RequireParent(direction, Kind::Direction);
    RequireOptionalParent(scale, Kind::Scalar);
    // The parents are stored by the callback, after all checks have passed, so a refused call
    // reaches no CreateFrame.
    return CreateFrame<XFORM_plane_axis_parms>(part, option, [&](XFORM_plane_axis_parms* parms, tag_t) {
        parms->SetPlane0(plane);
        parms->SetDirection0(direction);
        parms->SetScale(scale);
    });
}

namespace {

// The three one-direction creators differ only in the parms class. The parents go in through
// set_data, which repeats the direction test when checking is on.
template <class Parms>
tag_t CreatePointOneDir(tag_t part, SO_update_option_t option, tag_t point, tag_t direction, tag_t scale) {
    RequireParent(point, Kind::Point);
    RequireParent(direction, Kind::Direction);
    RequireOptionalParent(scale, Kind::Scalar);
    return CreateFrame<Parms>(
        part, option, [&](Parms* parms, tag_t xform) { parms->set_data(option, point, direction, scale, xform); });
}

template <class Parms>
tag_t CreatePointTwoDirs(tag_t part, SO_update_option_t option, tag_t point, tag_t direction0, tag_t direction1,
                         tag_t scale) {
    // Refused before anything is made, so that no frame without parents stays.
    RequireParent(point, Kind::Point);
    RequireParent(direction0, Kind::DirectionOrLine);
    RequireParent(direction1, Kind::DirectionOrLine);
    RequireOptionalParent(scale, Kind::Scalar);
    // The same tag twice is parallel to itself and could never evaluate. Testing it after the
    // parent checks lets an unsuitable parent be reported as such first.
    if (direction0 == direction1) RaiseSameDirection(direction0);
    return CreateFrame<Parms>(part, option, [&](Parms* parms, tag_t) {
        parms->SetPoint(point);
        parms->SetDirection0(direction0);
        parms->SetDirection1(direction1);
        parms->SetScale(scale);
    });
}

}  // namespace

tag_t XFORM_create_point_x_dir(tag_t part, SO_update_option_t option, tag_t point, tag_t direction, tag_t scale) {
    return CreatePointOneDir<XFORM_point_x_dir_parms>(part, option, point, direction, scale);
}
tag_t XFORM_create_point_y_dir(tag_t part, SO_update_option_t option, tag_t point, tag_t direction, tag_t scale) {
    return CreatePointOneDir<XFORM_point_y_dir_parms>(part, option, point, direction, scale);
}
tag_t XFORM_create_point_z_dir(tag_t part, SO_update_option_t option, tag_t point, tag_t direction, tag_t scale) {
    return CreatePointOneDir<XFORM_point_z_dir_parms>(part, option, point, direction, scale);
}

tag_t XFORM_create_point_xy_dirs(tag_t part, SO_update_option_t option, tag_t point, tag_t x, tag_t y, tag_t scale) {
    return CreatePointTwoDirs<XFORM_point_xy_dirs_parms>(part, option, point, x, y, scale);
}
// The order of the directions matters, not only their roles. For X = (1,0,0) and Z = (1,0,1), this
// creator keeps X and moves Z to (0,0,1), while the zx creator keeps Z and tilts X to about
// (0.707, 0, -0.707).
tag_t XFORM_create_point_xz_dirs(tag_t part, SO_update_option_t option, tag_t point, tag_t x, tag_t z, tag_t scale) {
    return CreatePointTwoDirs<XFORM_point_xz_dirs_parms>(part, option, point, x, z, scale);
}
tag_t XFORM_create_point_yz_dirs(tag_t part, SO_update_option_t option, tag_t point, tag_t y, tag_t z, tag_t scale) {
    return CreatePointTwoDirs<XFORM_point_yz_dirs_parms>(part, option, point, y, z, scale);
}
tag_t XFORM_create_point_zx_dirs(tag_t part, SO_update_option_t option, tag_t point, tag_t z, tag_t x, tag_t scale) {
    return CreatePointTwoDirs<XFORM_point_zx_dirs_parms>(part, option, point, z, x, scale);
}
tag_t XFORM_create_point_zy_dirs(tag_t part, SO_update_option_t option, tag_t point, tag_t z, tag_t y, tag_t scale) {
    return CreatePointTwoDirs<XFORM_point_zy_dirs_parms>(part, option, point, z, y, scale);
}

tag_t XFORM_create_point_perp_curve(tag_t part, SO_update_option_t option, tag_t point, tag_t helpPoint, tag_t curve) {
    // Only the point and the curve decide whether the CAE creator takes over; the help point is
    // passed along to it unexamined.
    tag_t tested[2] = {point, curve};
    if (CAEGEOM_UTILITY_has_cae_input(tested, 2))
        return CAEGEOM_UTILITY_xform_create_point_perp_curve(part, option, point, helpPoint, curve);
    RequireParent(point, Kind::Point);
    RequireOptionalParent(helpPoint, Kind::Point);
    RequireParent(curve, Kind::Curve);
    // No scale is stored, which matches an evaluation that returns the old scale. A null help
    // point is stored as it is and replaced by the point itself on evaluation.
    return CreateFrame<XFORM_pt_perp_curve_parms>(part, option, [&](XFORM_pt_perp_curve_parms* parms, tag_t) {
        parms->SetPoint(point);
        parms->SetCurve(curve);
        parms->SetHelpPoint(helpPoint);
    });
}

tag_t XFORM_create_two_dirs(tag_t part, SO_update_option_t option, tag_t direction0, tag_t direction1, tag_t scale) {
    tag_t tested[2] = {direction0, direction1};
    if (CAEGEOM_UTILITY_has_cae_input(tested, 2))
        return CAEGEOM_UTILITY_xform_create_two_dirs(part, option, direction0, direction1, scale);
    RequireParent(direction0, Kind::DirectionOrLine);
    RequireParent(direction1, Kind::DirectionOrLine);
    RequireOptionalParent(scale, Kind::Scalar);
    // Catches only equal tags. Distinct parallel directions, or lines that do not meet, are found
    // when the frame is evaluated.
    if (direction0 == direction1) RaiseSameDirection(direction0);
    return CreateFrame<XFORM_two_dirs_parms>(part, option, [&](XFORM_two_dirs_parms* parms, tag_t) {
        parms->SetDirection0(direction0);
        parms->SetDirection1(direction1);
        parms->SetScale(scale);
    });
}

// The X point comes before the axis in the argument list, and the axis must be of kind Axis; a
// plain direction or line is not asked for here.
tag_t XFORM_create_zaxis_xpoint(tag_t part, SO_update_option_t option, tag_t xPoint, tag_t zAxis) {
    tag_t tested[2] = {xPoint, zAxis};
    if (CAEGEOM_UTILITY_has_cae_input(tested, 2))
        return CAEGEOM_UTILITY_xform_create_zaxis_xpoint(part, option, xPoint, zAxis);
    RequireParent(xPoint, Kind::Point);
    RequireParent(zAxis, Kind::Axis);
    return CreateFrame<XFORM_zaxis_xpoint_parms>(part, option, [&](XFORM_zaxis_xpoint_parms* parms, tag_t) {
        parms->SetXPoint(xPoint);
        parms->SetZAxis(zAxis);
    });
}

// The four pointers are written without a test, so none may be null. They are cleared first, so a
// null tag, an object that is not an SO or a frame of another kind answers with null tags. fourth
// stays null in every case, and the scale is not reported.
void XFORM_ask_point_two_dirs_parms(tag_t xform, tag_t* point, tag_t* direction0, tag_t* direction1, tag_t* fourth) {
    *point = *direction0 = *direction1 = *fourth = NULL_TAG;
    if (xform == NULL_TAG || !SO_is_so(xform)) return;
    // The cast accepts any class derived from the two-direction base. The caller learns the two
    // parents but not which axes they stand for.
    const auto* parms = dynamic_cast<XFORM_point_two_dirs_parms*>(SO_ask_parms(xform));
    if (!parms) return;
    *point = parms->GetPoint();
    *direction0 = parms->GetDirection0();
    *direction1 = parms->GetDirection1();
}
