// Frames through three points, at the meeting point of three planes and from two
// axial faces: their evaluations, creators and navigator folders.
#include "frames/xform_three_objects.h"

#include <cmath>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "core/caegeom_utility.h"
#include "core/es_point.h"
#include "figurutil/classify.h"
#include "figurutil/constraint.h"
#include "frames/xform_points_dirs.h"
#include "numera/numbered.h"
#include "numera/tol.h"
#include "numera/vec.h"
#include "numera/vector.h"
#include "points/point.h"
#include "sheet/drawings.h"
#include "show/model_views.h"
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

// Evaluates frames defined by three points, three planes, a point with two axial faces, or a view,
// and creates them. A creator checks its parents first, then passes CreateFrame a callback that
// stores their tags in the definition object. The matching evaluate_xform_parms later reads those
// tags back and writes origin, X, Y and scale through its out pointers. Geometry that the creators
// let through, such as collinear points, is refused at evaluation, either by a status other than
// SO_evaluate_ok or by a raised error. For the points and planes, the navigator methods file the
// same parents under their roles.
constexpr const char* kNotPlaneFormat = "%s %u is not of class DPLANE_c or ES_solid_face_c";

// Reads through the tag without testing it, so the evaluators call Live on a parent before they
// come here.
Point3 PointOf(tag_t point) {
    Point3 p;
    ES_ask_coordinates_of_point(point, p.data());
    return p;
}

// A unit vector whose length came out 1: a difference of coincident points has
// none.
bool IsUnit(const Vector3& v) { return std::fabs(Math::Norm(v) - 1.0) <= EQ_ask_length_tolerance(); }

}  // namespace

namespace Orvo {

// Point 0 is the origin, and X and Y are the unit directions from it to points 1 and 2. Y is not
// squared up against X here: (0,0,0), (2,0,0) and (1,1,0) give X = (1,0,0) and Y =
// (0.707,0.707,0).
SO_evaluate_status_t XFORM_three_points_parms::evaluate_xform_parms(SO_update_mode_t, const Point3*, const Vector3*,
                                                                    const Vector3*, double, Point3* newOrigin,
                                                                    Vector3* newX, Vector3* newY, double* newScale) {
    if (!Live(GetPoint0()) || !Live(GetPoint1()) || !Live(GetPoint2())) return SO_evaluate_failed;
    const Point3 p0 = PointOf(GetPoint0()), p1 = PointOf(GetPoint1()), p2 = PointOf(GetPoint2());
    *newScale = ScaleOf(GetScale());
    const Vector3 x = Unit(p1 - p0), y = Unit(p2 - p0);
    // This catches point 1 or point 2 lying on point 0. Points 1 and 2 lying on each other pass
    // it, but then x equals y and the parallel test below refuses them.
    if (!IsUnit(x) || !IsUnit(y)) return SO_evaluate_failed;
    // Three points on one line span no plane: the frame would have no Y.
    if (Parallel(x, y))
        return RDEBUG_REFUSE(SO_evaluate_failed, "XFORM_three_points_parms", "points %u, %u and %u are collinear",
                             GetPoint0(), GetPoint1(), GetPoint2());
    *newOrigin = p0;
    *newX = x;
    *newY = y;
    return SO_evaluate_ok;
}

// The labels follow the roles in the evaluation: point 0 is the origin, while points 1 and 2 only
// give directions from it.
void XFORM_three_points_parms::implement_get_navigator_substructure(OM::Object* navigator) {
    FileParent(navigator, GetPoint0(), "Origin", "csys_origin");
    FileParent(navigator, GetPoint1(), "X Point", "insect");
    FileParent(navigator, GetPoint2(), "Y Point", "insect");
}

// The origin is the common point of the three planes, and X and Y are the unit normals of the
// first two. The third plane only helps to fix the origin. Planes x = 1, y = 2 and z = 3 with
// normals along the positive axes give origin (1,2,3), X = (1,0,0) and Y = (0,1,0).
SO_evaluate_status_t XFORM_three_planes_parms::evaluate_xform_parms(SO_update_mode_t, const Point3*, const Vector3*,
                                                                    const Vector3*, double, Point3* newOrigin,
                                                                    Vector3* newX, Vector3* newY, double* newScale) {
    const tag_t planes[3] = {GetPlane0(), GetPlane1(), GetPlane2()};
    for (tag_t plane : planes)
        if (!Live(plane)) return SO_evaluate_failed;
    Point3 q[3];
    Vector3 n[3];
    for (int i = 0; i < 3; ++i) PlaneData(planes[i], &q[i], &n[i], kNotPlaneFormat);
    *newScale = ScaleOf(GetScale());
    int status = 0;
    double meeting[3];
    // Each plane goes in as a point on it and its normal. The meeting point is used only when the
    // status comes back as 1; another value raises an error instead of returning a failed status.
    h6343(q[0].data(), n[0].data(), q[1].data(), n[1].data(), q[2].data(), n[2].data(), &status, meeting);
    if (status != 1) ERROR_raise(__FILE__, __LINE__, XFORM_ERR_NO_INTERSECTION, "No intersection found");
    *newOrigin = {meeting[0], meeting[1], meeting[2]};
    *newX = Unit(n[0]);
    *newY = Unit(n[1]);
    return SO_evaluate_ok;
}

void XFORM_three_planes_parms::implement_get_navigator_substructure(OM::Object* navigator) {
    FileParent(navigator, GetPlane0(), "X Axis", "xaxis_csys");
    FileParent(navigator, GetPlane1(), "Y Axis", "yaxis_csys");
    FileParent(navigator, GetPlane2(), "Z Axis", "zaxis_csys");
}

// X runs along the first axis and Y points from the first axis towards the second, at right angles
// to X. The origin is the given point, which need not lie on either axis.
SO_evaluate_status_t XFORM_twin_axial_parms::evaluate_xform_parms(SO_update_mode_t, const Point3*, const Vector3*,
                                                                  const Vector3*, double, Point3* newOrigin,
                                                                  Vector3* newX, Vector3* newY, double* newScale) {
    if (!Live(GetOrigin())) return SO_evaluate_failed;
    const tag_t faces[2] = {GetAxialFace1(), GetAxialFace2()};
    if (!CONSTRAINT_is_face_axial(faces[0])) ERROR_exception(__FILE__, __LINE__, 0, "First face is not axial");
    if (!CONSTRAINT_is_face_axial(faces[1])) ERROR_exception(__FILE__, __LINE__, 0, "Second face is not axial");
    if (CONSTRAINT_ask_faces_coaxial(faces, 2)) ERROR_exception(__FILE__, __LINE__, 0, "Faces cannot be coaxial");
    double u1[3], a1[3], u2[3], a2[3];
    if (CONSTRAINT_ask_defining_axis(faces[0], u1, a1) != 0 || CONSTRAINT_ask_defining_axis(faces[1], u2, a2) != 0)
        return SO_evaluate_failed;
    const Vector3 first{u1[0], u1[1], u1[2]}, second{u2[0], u2[1], u2[2]};
    // The frame is built from the first axis and a point of the second; a second
    // axis that crosses the first, or whose point lies on it, gives no Y.
    if (!Parallel(first, second)) ERROR_exception(__FILE__, __LINE__, 0, "Axes are not parallel");
    // This runs from a point of the first axis to a point of the second. Where along the axes the
    // two points lie does not matter, because the cross products below drop the part along the
    // axis.
    const Vector3 across{a2[0] - a1[0], a2[1] - a1[1], a2[2] - a1[2]};
    // n is normal to the plane holding both axes, and crossing it with the first axis turns back
    // into that plane. With first = (0,0,1) and across = (5,0,2), n is (0,5,0) and n x first is
    // (5,0,0), so Y is (1,0,0).
    const Vector3 n = Cross(first, across);
    if (Parallel(first, across)) ERROR_exception(__FILE__, __LINE__, 0, "Faces cannot be coaxial");
    *newOrigin = PointOf(GetOrigin());
    *newX = Unit(first);
    *newY = Unit(Cross(n, first));
    *newScale = ScaleOf(GetScale());
    return SO_evaluate_ok;
}

// ---- A view -----------------------------------------------------------------------------

// X and Y are the view's first two rows. Without a drawing the origin is the
// view's own with scale 1; on a drawing the scale is the view's drawing scale
// and the origin R - s (M V), R the view's reference point on the drawing in part
// lengths and V the model point it stands for.
SO_evaluate_status_t XFORM_view_parms::evaluate_xform_parms(SO_update_mode_t, const Point3*, const Vector3*,
                                                            const Vector3*, double, Point3* newOrigin, Vector3* newX,
                                                            Vector3* newY, double* newScale) {
    const tag_t view = GetView();
    // Asked again at each evaluation, although the creator has tested it too; a parent that is not
    // a model view fails before its matrix is read.
    if (!VIEW_is_model_view(view)) return SO_evaluate_failed;
    const tag_t drawing = DMV_ask_drawing_of_view(view);
    double m[9];
    VIEW_ask_matrix(view, m);
    Point3 origin;
    double scale = 1.0;
    if (drawing == NULL_TAG) {
        VIEW_ask_origin(view, origin.data());
    } else {
        const double factor = DWG_ask_part_to_drawing_factor(drawing);
        // A drawing without a length factor places nothing.
        if (factor == 0.0)
            return RDEBUG_REFUSE(SO_evaluate_failed, "XFORM_view_parms", "drawing %u has a zero length factor",
                                 drawing);
        scale = VIEW_ask_drawing_scale(view);
        double r[3], v[3];
        DMV_ask_drawing_reference_pt(view, r);
        VIEW_ask_reference_point(view, v);
        for (int k = 0; k < 3; ++k) {
            // Row k of the matrix starts at m[3 * k], so this is component k of the model point in
            // view axes. The third row is used only here.
            const double mv = Math::Dot(m + 3 * k, v);
            // r is in drawing units and is divided by the factor to reach part lengths. With r =
            // 10, a factor of 2, a scale of 0.5 and mv = 4, the component is 5 - 2 = 3.
            origin.data()[k] = r[k] / factor - scale * mv;
        }
    }
    *newOrigin = origin;
    *newX = {m[0], m[1], m[2]};
    *newY = {m[3], m[4], m[5]};
    *newScale = scale;
    return SO_evaluate_ok;
}

}  // namespace Orvo

// ---- Creators -------------------------------------------------------------------------------

tag_t XFORM_create_three_points(tag_t part, SO_update_option_t option, tag_t point0, tag_t point1, tag_t point2,
                                tag_t scale) {
    tag_t tested[3] = {point0, point1, point2};
    // CAE input is handed over before the checks below, so none of them applies to that path.
    if (CAEGEOM_UTILITY_has_cae_input(tested, 3))
        return CAEGEOM_UTILITY_xform_create_three_points(part, option, point0, point1, point2, scale);
    // Refused before the frame is made, so that a refusal leaves nothing.
    for (tag_t point : tested) RequireParent(point, Kind::Point);
    RequireOptionalParent(scale, Kind::Scalar);
    // Distinct points on one line pass these pair tests: (0,0,0), (1,0,0) and (2,0,0) are refused
    // only by the evaluation.
    const int pairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    for (const auto& pair : pairs)
        if (POINT_is_coincide(tested[pair[0]], tested[pair[1]]))
            ERROR_exception(__FILE__, __LINE__, XFORM_ERR_COINCIDENT_POINTS, "Points %u and %u are coincident",
                            tested[pair[0]], tested[pair[1]]);
    // The callback captures the arguments by reference, so it is valid only while this call runs.
    // It must set each parent that the evaluation reads back.
    return CreateFrame<XFORM_three_points_parms>(part, option, [&](XFORM_three_points_parms* parms) {
        parms->SetPoint0(point0);
        parms->SetPoint1(point1);
        parms->SetPoint2(point2);
        parms->SetScale(scale);
    });
}

tag_t XFORM_create_three_planes(tag_t part, SO_update_option_t option, tag_t plane0, tag_t plane1, tag_t plane2,
                                tag_t scale) {
    tag_t tested[3] = {plane0, plane1, plane2};
    if (CAEGEOM_UTILITY_has_cae_input(tested, 3))
        return CAEGEOM_UTILITY_xform_create_three_planes(part, option, plane0, plane1, plane2, scale);
    // Refused before the frame is made: a parent that is no plane, two normals
    // equal or opposite.
    for (tag_t plane : tested) RequireParent(plane, Kind::Planar);
    RequireOptionalParent(scale, Kind::Scalar);
    // Overwritten on each pass, since only the normals are compared here.
    Point3 q;
    Vector3 n[3];
    for (int i = 0; i < 3; ++i) {
        PlaneData(tested[i], &q, &n[i], kNotPlaneFormat);
        n[i] = Unit(n[i]);
    }
    // Squared because it is compared with squared lengths, which spares the square roots.
    constexpr double kSameNormal2 = Numera::kZeroVectorTolerance * Numera::kZeroVectorTolerance;
    const int pairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    for (const auto& pair : pairs) {
        // For unit normals, equal ones make the difference zero and opposite ones make the sum
        // zero: (0,0,1) and (0,0,-1) differ by a squared length of 4 but add up to 0. Normals that
        // are pairwise different yet lie in one plane, such as (1,0,0), (0,1,0) and (0.6,0.8,0),
        // pass and are left to the evaluation.
        const Vector3 same = n[pair[0]] - n[pair[1]];
        const Vector3 opposite{n[pair[0]].x + n[pair[1]].x, n[pair[0]].y + n[pair[1]].y, n[pair[0]].z + n[pair[1]].z};
        if (Math::Dot(same, same) <= kSameNormal2 || Math::Dot(opposite, opposite) <= kSameNormal2)
            ERROR_exception(__FILE__, __LINE__, 0, "Two parallel planes");
    }
    return CreateFrame<XFORM_three_planes_parms>(part, option, [&](XFORM_three_planes_parms* parms) {
        parms->SetPlane0(plane0);
        parms->SetPlane1(plane1);
        parms->SetPlane2(plane2);
        parms->SetScale(scale);
    });
}

tag_t XFORM_create_twin_axial(tag_t part, SO_update_option_t option, tag_t origin, tag_t axialFace1, tag_t axialFace2,
                              tag_t scale) {
    const tag_t faces[2] = {axialFace1, axialFace2};
    RequireParent(origin, Kind::Point);
    for (tag_t face : faces) RequireParent(face, Kind::Face);
    RequireOptionalParent(scale, Kind::Scalar);
    int flags[2] = {};
    // Tested before CreateFrame, so a refusal returns NULL_TAG with no frame made. Parallelism and
    // coaxiality are not tested here but in the evaluation.
    if (CONSTRAINT_ask_faces_axial(faces, 2, flags) == 0)
        return RDEBUG_REFUSE(NULL_TAG, "XFORM_create_twin_axial", "neither %u nor %u is axial", axialFace1, axialFace2);
    return CreateFrame<XFORM_twin_axial_parms>(part, option, [&](XFORM_twin_axial_parms* parms) {
        parms->SetOrigin(origin);
        parms->SetAxialFace1(axialFace1);
        parms->SetAxialFace2(axialFace2);
        parms->SetScale(scale);
    });
}

tag_t XFORM_create_view(tag_t part, SO_update_option_t option, tag_t view) {
    // The tag is tested for being set first, so an unset one is refused without asking whether it
    // is a model view. There is no scale argument because the evaluation takes the scale from the
    // view.
    Core::RequireInput(Core::InputIsSet(view) && VIEW_is_model_view(view), view, XFORM_ERR_INVALID_PARENT,
                       "a model view");
    return CreateFrame<XFORM_view_parms>(part, option, [&](XFORM_view_parms* parms) { parms->SetView(view); });
}
