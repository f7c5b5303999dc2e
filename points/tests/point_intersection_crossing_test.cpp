// Where intersection points lie: two curves and two curves on their
// extensions, every crossing against OpenCASCADE on hard cases (many
// crossings, tangential and near-tangent ones), the computation by each method
// and the legacy routine, the tolerance, and a curve with a face trimmed out
// of its surface, a datum plane or a plane.
#include <gtest/gtest.h>

#include <GeomAPI_ExtremaCurveCurve.hxx>
#include <GeomAPI_IntCS.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "bedrock/error.h"
#include "bedrock/om_undo.h"
#include "calculus/bspline.h"
#include "core/ModlUtils_MultiIntPointData.h"
#include "core/es_line.h"
#include "core/es_point.h"
#include "curves/line_services.h"
#include "curves/WireFrame_SmartCompositeCurveParms.h"
#include "curves/smart_composite.h"
#include "docu/docunav.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/update.h"
#include "docusolid/collector.h"
#include "docusolid/face_props.h"
#include "docusolid/section.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "docutools/bcurve_entities.h"
#include "core/es_plane.h"
#include "frames/dplane.h"
#include "frames/plane.h"
#include "numera/tol.h"
#include "points/POINT.h"
#include "points/point.h"
#include "points/point_intersection.h"
#include "points/point_on_curve.h"
#include "testsupport/curve_part.h"
#include "testsupport/curves.h"
#include "testsupport/entities.h"
#include "testsupport/errors.h"
#include "testsupport/expect.h"
#include "testsupport/block_entities.h"
#include "testsupport/kernel.h"
#include "testsupport/occ.h"
#include "testsupport/part.h"
#include "testsupport/records.h"
#include "testsupport/shape_body.h"
#include "timeline/cmcp.h"
#include "timeline/diagnostic.h"
#include "point_intersection_fixture.h"

using namespace Orvo;
using Orvo::ModlUtils::MultiIntPointData;
using testsupport::CodeOf;
using testsupport::ExpectNear3;
using testsupport::P4;
using testsupport::PositionOf;

namespace {

using namespace intersectionfixture;

double NearestGap(const std::vector<Math::Point3>& ours, const gp_Pnt& p) {
    double best = 1e300;
    for (const auto& q : ours) best = std::min(best, std::hypot(q.x - p.X(), q.y - p.Y(), q.z - p.Z()));
    return best;
}

// Every crossing OpenCASCADE finds between two waves (seven transversal
// crossings, shallow ones near the ends) is among ours, and ours lie on both
// curves. The extrema of two curves that cross are zero-distance pairs.
TEST_F(IntersectionPoints, TwoCurvesFindEveryCrossingOpenCascadeFinds) {
    BCURVE_DATA* a = Wave(1.0);
    BCURVE_DATA* b = testsupport::MakeCurve(
        4, {0, 0, 0, 0, 1, 2, 3, 3, 3, 3},
        {{-0.5, 0.2, 0, 1}, {1, -0.6, 0, 1}, {2.5, 0.7, 0, 1}, {3.5, -0.7, 0, 1}, {5, 0.6, 0, 1}, {6.5, -0.1, 0, 1}});
    const tag_t ca = BCurve(a), cb = BCurve(b);
    const tag_t point = POINT_create_two_curves(part, kNow, ca, cb, NULL_TAG, NULL_TAG);
    const auto ours = Solutions(RecordOf(point));
    GeomAPI_ExtremaCurveCurve extrema(testsupport::ToOcc(a), testsupport::ToOcc(b));
    int crossings = 0;
    for (int i = 1; i <= extrema.NbExtrema(); ++i) {
        if (extrema.Distance(i) > 1e-8) continue;
        gp_Pnt p, q;
        extrema.Points(i, p, q);
        ++crossings;
        EXPECT_LT(NearestGap(ours, p), kSamePlace) << "crossing " << p.X() << ", " << p.Y();
    }
    EXPECT_GE(crossings, 4);
    EXPECT_GE(static_cast<int>(ours.size()), crossings);
    for (const auto& q : ours) {
        double tq = 0.0, foot[3];
        EVC_scoped_curve ea(ev09p1(BCEV_copy_bcurve_data(a))), eb(ev09p1(BCEV_copy_bcurve_data(b)));
        ASSERT_GE(em015c(q.data(), ea.curve, 0, 0.0, 0, &tq, foot), 1);
        EXPECT_LT(Math::Distance(q.data(), foot), kSamePlace);
        ASSERT_GE(em015c(q.data(), eb.curve, 0, 0.0, 0, &tq, foot), 1);
        EXPECT_LT(Math::Distance(q.data(), foot), kSamePlace);
    }
    // Without help point the first crossing along curve2 is the position.
    const Math::Point3 at = PositionOf(point);
    EXPECT_LT(Math::Distance(at.data(), ours.front().data()), kTol);
}

// A line touching the top of a circle-like bump (tangential) gives the touch;
// a line just below it (near-tangent) gives two crossings close together, and
// the help point picks the one nearer to it.
TEST_F(IntersectionPoints, TangentialAndNearTangentContacts) {
    // y = 1 - (x - 1)^2 on [0, 2] as a quadratic Bézier: top (1, 1).
    BCURVE_DATA* bump = testsupport::MakeCurve(3, {0, 0, 0, 1, 1, 1}, {{0, 0, 0, 1}, {1, 2, 0, 1}, {2, 0, 0, 1}});
    const tag_t curve = BCurve(bump);
    const tag_t touch = POINT_create_two_curves(part, kNow, Line(-1, 1, 0, 3, 1, 0), curve, NULL_TAG, NULL_TAG);
    ExpectNear3(PositionOf(touch), 1, 1, 0, 1e-6);

    const double h = 1e-4, dx = std::sqrt(h);  // y = 1 - h: x = 1 -+ sqrt(h)
    const tag_t help = Point(1.5, 0.5, 0);
    const tag_t near = POINT_create_two_curves(part, kNow, Line(-1, 1 - h, 0, 3, 1 - h, 0), curve, help, NULL_TAG);
    EXPECT_EQ(RecordOf(near)->GetNumIntersections(), 2);
    ExpectNear3(PositionOf(near), 1 + dx, 1 - h, 0, 1e-9);
    // The help point is moved onto the result.
    ExpectNear3(PositionOf(help), 1 + dx, 1 - h, 0, 1e-9);
}

// Solutions by minimum distance between two waves: every crossing OpenCASCADE
// finds is among them, as with the kernel's intersection.
TEST_F(IntersectionPoints, MinimumDistanceFindsEveryCrossingOpenCascadeFinds) {
    BCURVE_DATA* a = Wave(1.0);
    BCURVE_DATA* b = Wave(-0.6, 0.0);
    const tag_t ca = BCurve(a), cb = BCurve(b);
    const double origin[3] = {0, 0, 0};
    MultiIntPointData* r = ModlUtils::MultiIntPointDataFactory::CreateMultiIntPointData(cb, &ca, 1, origin, true, 1e-6,
                                                                                        true, 0, false, false, false);
    const auto ours = Solutions(r);
    OM_delete_object(r);
    GeomAPI_ExtremaCurveCurve extrema(testsupport::ToOcc(a), testsupport::ToOcc(b));
    int crossings = 0;
    for (int i = 1; i <= extrema.NbExtrema(); ++i) {
        if (extrema.Distance(i) > 1e-8) continue;
        gp_Pnt p, q;
        extrema.Points(i, p, q);
        ++crossings;
        EXPECT_LT(NearestGap(ours, p), kSamePlace) << "crossing " << p.X() << ", " << p.Y();
    }
    EXPECT_GE(crossings, 4);
}

// One intersection point without a point, by each method: minimum distance
// takes a near miss within its tolerance (a tenth of it unless the tolerance is
// used as given), the kernel's intersection and the legacy routine only
// crossings, an unknown method nothing. No record is left behind, also when the
// search fails.
TEST_F(IntersectionPoints, ComputeIntersectionPointByEachMethod) {
    const tag_t along = Line(0, 0, 0, 10, 0, 0);
    const tag_t crossing = Line(3, -1, 0, 3, 1, 0), nearMiss = Line(5, -1, 0.05, 5, 1, 0.05);
    const tag_t both[2] = {crossing, nearMiss};
    const tag_t shortOf = Line(12, -1, 0, 12, 1, 0);  // meets `along` only when extended
    Diagnostic::ClearDiagnostics();
    const std::size_t objects = OM_ask_object_count();
    const struct {
        const char* what;
        std::vector<tag_t> objects;
        double help[3];
        bool useTolerance;
        int method;
        bool reverse, found;
        Math::Point3 at;
    } cases[] = {
        {"crossing, kernel", {crossing}, {0, 0, 0}, false, 1, false, true, {3, 0, 0}},
        {"crossing, distance", {crossing}, {0, 0, 0}, false, 0, false, true, {3, 0, 0}},
        {"near miss, kernel", {nearMiss}, {0, 0, 0}, false, 1, false, false, {}},
        {"near miss, distance", {nearMiss}, {0, 0, 0}, true, 0, false, true, {5, 0, 0}},
        {"near miss, a tenth of the tolerance", {nearMiss}, {0, 0, 0}, false, 0, false, false, {}},
        {"both, help near the miss", {both[0], both[1]}, {4.9, 0, 0}, true, 0, false, true, {5, 0, 0}},
        {"both, reversed", {both[0], both[1]}, {0, 0, 0}, true, 0, true, true, {3, 0, 0}},
        {"crossing, legacy routine", {crossing}, {0, 0, 0}, true, 2, false, true, {3, 0, 0}},
        {"near miss, legacy routine", {nearMiss}, {0, 0, 0}, true, 2, false, false, {}},
        {"unknown method", {crossing}, {0, 0, 0}, true, 7, false, false, {}},
        {"short of a crossing, not extended", {shortOf}, {0, 0, 0}, false, 1, false, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        double at[3] = {-1, -1, -1};
        EXPECT_EQ(ComputeIntersectionPoint(NULL_TAG, along, c.objects.data(), static_cast<int>(c.objects.size()),
                                           c.help, true, 0.1, c.useTolerance, c.method, c.reverse, at),
                  c.found);
        if (c.found)
            ExpectNear3(Math::Point3{at[0], at[1], at[2]}, c.at.x, c.at.y, c.at.z, 1e-7);
        else
            ExpectNear3(Math::Point3{at[0], at[1], at[2]}, -1, -1, -1, 0);
    }
    // Two crossings found are not reported.
    EXPECT_TRUE(Diagnostic::LoggedDiagnostics().empty());
    // A miss beyond a smaller tolerance is none.
    double at[3];
    const double origin[3] = {0, 0, 0};
    EXPECT_FALSE(ComputeIntersectionPoint(NULL_TAG, along, &nearMiss, 1, origin, true, 0.01, true, 0, false, at));
    const tag_t notACurve = Point(1, 1, 1);
    EXPECT_EQ(
        CodeOf([&] { ComputeIntersectionPoint(NULL_TAG, along, &notACurve, 1, at, true, 0.1, true, 0, false, at); }),
        POINT_ERR_CANNOT_INTERSECT);
    EXPECT_EQ(OM_ask_object_count(), objects + 1);  // the point made above only
}

// The legacy routine answers the one crossing nearest its help point, the same
// place as the kernel's intersection finds there.
TEST_F(IntersectionPoints, LegacyRoutineTakesTheCrossingNearestItsHelpPoint) {
    const tag_t wave = BCurve(Wave(1.0));
    const tag_t line = Line(-1, 0.2, 0, 7, 0.2, 0);
    double all[3] = {0, 0, 0};
    for (const double x : {0.5, 2.5, 4.5}) {
        SCOPED_TRACE(x);
        const double help[3] = {x, 0.2, 0};
        double legacy[3] = {-1, -1, -1}, kernel[3] = {-1, -1, -1};
        ASSERT_TRUE(ComputeIntersectionPoint(NULL_TAG, line, &wave, 1, help, true, 0.1, true, 2, false, legacy));
        ASSERT_TRUE(ComputeIntersectionPoint(NULL_TAG, line, &wave, 1, help, true, 0.1, true, 1, false, kernel));
        ExpectNear3(Math::Point3{legacy[0], legacy[1], legacy[2]}, kernel[0], kernel[1], kernel[2], 1e-9);
        EXPECT_NE(legacy[0], all[0]);  // another crossing for each help point
        all[0] = legacy[0];
    }
}

// A stored tolerance of 0 is settled to the distance tolerance; a first
// evaluation settles any stored value.
TEST_F(IntersectionPoints, ToleranceIsSettledToTheDistanceTolerance) {
    const tag_t curve = BCurve(Wave(1.0));
    const tag_t line = Line(-1, 0.2, 0, 7, 0.2, 0);
    const tag_t point = POINT_create_two_curves(part, kNow, line, curve, NULL_TAG, NULL_TAG);
    auto* parms = static_cast<POINT_two_curves_parms*>(SO_ask_parms(point));
    EXPECT_EQ(parms->GetTolerance(), TOLER_ask_distance_tol());
    // The record intersects at the kernel's precision, whatever the tolerance:
    // it is made without the use-tolerance flag.
    EXPECT_FALSE(RecordOf(point)->GetUseTolForInters());
    parms->SetTolerance(0.0);
    LINE_set_end_points(line, Math::Point3{-1, 0.3, 0}, Math::Point3{7, 0.3, 0});
    Update(line);
    EXPECT_EQ(parms->GetTolerance(), TOLER_ask_distance_tol());
    // Unset is a size at most 1e-10, of either sign; a later update keeps any
    // larger stored value, a first evaluation settles it.
    const struct {
        double stored, after;
    } rows[] = {{0.05, 0.05}, {-0.05, -0.05}, {-1e-11, TOLER_ask_distance_tol()}, {1e-11, TOLER_ask_distance_tol()}};
    double y = 0.3;
    for (const auto& row : rows) {
        parms->SetTolerance(row.stored);
        y += 0.01;
        LINE_set_end_points(line, Math::Point3{-1, y, 0}, Math::Point3{7, y, 0});
        Update(line);
        EXPECT_EQ(parms->GetTolerance(), row.after) << row.stored;
    }
    parms->SetTolerance(0.05);
    Math::Point3 at;
    EXPECT_EQ(parms->evaluate_point_parms(SO_update_mode_initial, at, &at), SO_evaluate_ok);
    EXPECT_EQ(parms->GetTolerance(), TOLER_ask_distance_tol());
}

// Two lines that meet only on their carriers: the extension point is their
// meeting; parallel lines give no point and leave nothing behind; the plain
// two-curve point of the same lines raises 1520021 and leaves nothing.
TEST_F(IntersectionPoints, ExtensionMeetsOnTheCarriersOfTwoLines) {
    const tag_t a = Line(0, 0, 0, 1, 0, 0), b = Line(3, 1, 0, 3, 2, 0);
    const tag_t point = PointCreateTwoCurvesExtension(part, kNow, a, b, NULL_TAG, NULL_TAG);
    ASSERT_NE(point, NULL_TAG);
    EXPECT_TRUE(PointIsTwoCurvesExtension(point));
    EXPECT_TRUE(POINT_is_two_curves(point));
    ExpectNear3(PositionOf(point), 3, 0, 0, kTol);
    tag_t c1, c2, h1, h2;
    PointAskTwoCurvesExtension(point, &c1, &c2, &h1, &h2);
    EXPECT_EQ(c1, a);
    EXPECT_EQ(c2, b);
    // The help points as given, in their order; a plain two-curve point is no
    // extension point and answers 0 for all four.
    const tag_t help1 = Point(9, 9, 9), help2 = Point(8, 8, 8);
    const tag_t helped = PointCreateTwoCurvesExtension(part, SO_update_dont_update, a, b, help1, help2);
    PointAskTwoCurvesExtension(helped, &c1, &c2, &h1, &h2);
    EXPECT_EQ((std::vector<tag_t>{c1, c2, h1, h2}), (std::vector<tag_t>{a, b, help1, help2}));
    const tag_t plain = POINT_create_two_curves(part, SO_update_dont_update, a, b, help1, help2);
    PointAskTwoCurvesExtension(plain, &c1, &c2, &h1, &h2);
    EXPECT_EQ((std::vector<tag_t>{c1, c2, h1, h2}), std::vector<tag_t>(4, NULL_TAG));
    // Off the plane z = 0, the normalised parameters of the meeting (3, 2, 3) on
    // both carriers: 3 along the first line, which climbs in y and z together,
    // and -1 along the second (the input curve), of length 2.
    const tag_t climbing = Line(3, -1, 0, 3, 0, 1), high = Line(5, 2, 3, 7, 2, 3);
    const MultiIntPointData* met = RecordOf(
        PointCreateTwoCurvesExtension(part, kNow, climbing, high, NULL_TAG, NULL_TAG));
    ASSERT_EQ(met->GetNumIntersections(), 1);
    EXPECT_NEAR(met->GetIntPointData(0)->GetInputCurveParm(), -1, kTol);
    EXPECT_NEAR(met->GetIntPointData(0)->GetIntersectingObjectUParm(), 3, kTol);
    double meeting[3];
    met->GetIntPointData(0)->GetCoords(meeting);
    ExpectNear3(meeting, 3, 2, 3, kTol);

    const tag_t parallel = Line(0, 1, 0, 1, 1, 0);
    const std::size_t objects = OM_ask_object_count();
    EXPECT_EQ(PointCreateTwoCurvesExtension(part, kNow, a, parallel, NULL_TAG, NULL_TAG), NULL_TAG);
    const std::string cannot = "Cannot intersect curves " + std::to_string(a) + " and " + std::to_string(b);
    std::string text = testsupport::RaisedText(POINT_ERR_CANNOT_INTERSECT,
                                               [&] { POINT_create_two_curves(part, kNow, a, b, NULL_TAG, NULL_TAG); });
    EXPECT_NE(text.find(cannot), std::string::npos) << text;
    EXPECT_EQ(OM_ask_object_count(), objects);

    // The extension point meets the carriers only with the version gate that asks
    // for extended curves; without it these lines do not meet, and its error names
    // the first curve, then the second.
    SO_set_version_gates(point, SO_VERSION_CURRENT & ~SO_VERSION_QV8);
    text = testsupport::RaisedText(POINT_ERR_CANNOT_INTERSECT,
                                   [&] { SO_ask_parms(point)->update_so(SO_update_mode_normal); });
    EXPECT_NE(text.find(cannot), std::string::npos) << text;
}

// Lines that do not meet even on their carriers leave the line-line service to
// answer (its closest approach of the segments, status 2): an extension point of
// the current form (its creator marks it) takes only a crossing and fails, one of
// the older form (the mark cleared) takes any answer but a failure, so skew and
// parallel lines give the middle of their closest approach. Lines that meet on
// their carriers are met by the record whatever the form. A failed update keeps
// the last position. Asking for the display-box check too changes neither
// outcome: the line-line answer is taken only as a crossing of the segments,
// which the record meets first, and a point on finite segments always fits
// the displayed part's box.
TEST_F(IntersectionPoints, ExtensionReadsTheLineLineAnswerByItsForm) {
    const tag_t a = Line(0, 0, 0, 1, 0, 0), b = Line(3, 1, 0, 3, 2, 0);
    const tag_t point = PointCreateTwoCurvesExtension(part, kNow, a, b, NULL_TAG, NULL_TAG);
    ASSERT_NE(point, NULL_TAG);
    SO_parms* parms = SO_ask_parms(point);
    EXPECT_EQ(parms->AskStatusWord(), SO_PARMS_STATUS_CURRENT_FORM);
    struct Case {
        const char* what;
        int status;
        Math::Point3 b0, b1;
        bool placed;
        Math::Point3 at;
    };
    const Case cases[] = {
        {"current form, carriers cross", SO_PARMS_STATUS_CURRENT_FORM, {3, 1, 0}, {3, 2, 0}, true, {3, 0, 0}},
        {"current form, skew", SO_PARMS_STATUS_CURRENT_FORM, {3, 1, 1}, {3, 2, 1}, false, {}},
        {"current form and box check, carriers cross",
         SO_PARMS_STATUS_CURRENT_FORM | SO_PARMS_STATUS_CHECK_DISPLAY_BOX,
         {4, 1, 0},
         {4, 2, 0},
         true,
         {4, 0, 0}},
        {"current form and box check, segments cross",
         SO_PARMS_STATUS_CURRENT_FORM | SO_PARMS_STATUS_CHECK_DISPLAY_BOX,
         {0.5, -1, 0},
         {0.5, 1, 0},
         true,
         {0.5, 0, 0}},
        {"current form and box check, skew",
         SO_PARMS_STATUS_CURRENT_FORM | SO_PARMS_STATUS_CHECK_DISPLAY_BOX,
         {3, 1, 1},
         {3, 2, 1},
         false,
         {}},
        {"older form, skew", 0, {3, 1, 1}, {3, 2, 1}, true, {2, 0.5, 0.5}},
        {"older form, parallel", 0, {2, 1, 0}, {3, 1, 0}, true, {1.5, 0.5, 0}},
        {"older form, carriers cross", 0, {2, 1, 0}, {2, 2, 0}, true, {2, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        parms = SO_ask_parms(point);
        parms->SetStatusBits(~0, false);
        parms->SetStatusBits(c.status, true);
        const Math::Point3 before = PositionOf(point);
        LINE_set_end_points(b, c.b0, c.b1);
        UPDATE_log_entity_to_update(b);
        UPDATE_do_update();
        EXPECT_EQ(RM_ask_out_of_date_state(point), !c.placed) << c.what;
        const Math::Point3 expected = c.placed ? c.at : before;
        ExpectNear3(PositionOf(point), expected.x, expected.y, expected.z, kTol);
    }
    // Curves that are not both lines are not asked of the line-line service: a
    // line and a wave that do not meet fail also in the older form.
    const tag_t away = PointCreateTwoCurvesExtension(part, SO_update_dont_update, Line(0, 5, 0, 6, 5, 0),
                                                     BCurve(Wave(1.0)), NULL_TAG, NULL_TAG);
    ASSERT_NE(away, NULL_TAG);
    SO_ask_parms(away)->SetStatusBits(~0, false);
    EXPECT_EQ(CodeOf([&] { SO_ask_parms(away)->update_so(SO_update_mode_normal); }), POINT_ERR_CANNOT_INTERSECT);
}

// A curve with the quarter-cylinder face: the crossings of its surface that
// OpenCASCADE finds inside the face are ours, those outside it are not; the
// sense tells a curve leaving along the normal from one entering.
TEST_F(IntersectionPoints, SurfaceCurveKeepsToTheTrimmedFace) {
    const tag_t face = testsupport::QuarterCylinderFace(part);
    ASSERT_NE(face, NULL_TAG);
    // A curve winding in and out of the cylinder in the plane z = 15.
    BCURVE_DATA* record = Winding(-0.3, 0.2, 15);
    const tag_t curve = BCurve(record);
    const tag_t point = POINT_create_surface_curve(part, kNow, face, curve, NULL_TAG, NULL_TAG);
    const auto ours = Solutions(RecordOf(point));
    Handle(Geom_CylindricalSurface) cylinder = new Geom_CylindricalSurface(gp_Ax3(gp::XOY()), 20.0);
    GeomAPI_IntCS reference(testsupport::ToOcc(record), cylinder);
    ASSERT_TRUE(reference.IsDone());
    int inside = 0, outside = 0;
    for (int i = 1; i <= reference.NbPoints(); ++i) {
        double u, v, w;
        reference.Parameters(i, u, v, w);
        const gp_Pnt p = reference.Point(i);
        const double angle = std::atan2(p.Y(), p.X());
        if (angle >= 0 && angle <= M_PI / 2) {
            ++inside;
            EXPECT_LT(NearestGap(ours, p), kSamePlace) << "angle " << angle;
        } else {
            ++outside;
            EXPECT_GT(NearestGap(ours, p), 1.0) << "angle " << angle;
        }
    }
    EXPECT_GE(inside, 4);
    EXPECT_GE(outside, 1);
    EXPECT_EQ(static_cast<int>(ours.size()), inside);

    // A line leaving the cylinder outwards, and the same line reversed.
    for (const int sense : {1, -1}) {
        const tag_t line = sense > 0 ? Line(0, 0, 10, 30, 30, 10) : Line(30, 30, 10, 0, 0, 10);
        const tag_t p = POINT_create_surface_curve(part, kNow, face, line, NULL_TAG, NULL_TAG);
        const double r = 20 / std::sqrt(2.0);
        ExpectNear3(PositionOf(p), r, r, 10, 1e-6);
        EXPECT_EQ(RecordOf(p)->GetIntPointData(0)->GetSense(), sense);
        tag_t f, c;
        POINT_ask_surface_curve(p, &f, &c);
        EXPECT_EQ(f, face);
        EXPECT_EQ(c, line);
        EXPECT_TRUE(POINT_is_surface_curve(p));
        EXPECT_FALSE(POINT_is_two_curves(p));
    }
}

// The sense of every solution of a curve with a face is the side of the face's
// own normal at the solution (asked of the face there) that the curve leaves
// to: on a cylindrical face, after the face changed to a plane and to the
// plane turned round, to the cylinder turned inwards and to a sphere turned
// two ways about its axis (the point's face the same entity, its kernel face
// new).
TEST_F(IntersectionPoints, SurfaceCurveSensesFollowTheFaceAsItStands) {
    const tag_t face = testsupport::QuarterCylinderFace(part);
    ASSERT_NE(face, NULL_TAG);
    // A curve winding in and out of the cylinder at z = 15, round a quarter
    // turn, and across the plane x = 10.
    BCURVE_DATA* record = Winding(0.05, 0.15, 15);
    const tag_t curve = BCurve(record);
    const Handle(Geom_BSplineCurve) occ = testsupport::ToOcc(record);
    const tag_t point = POINT_create_surface_curve(part, kNow, face, curve, NULL_TAG, NULL_TAG);
    // The kernel face of a plane sheet 50 mm square at x = 10 mm, its normal along +X or -X.
    auto planeFace = [](double normal) {
        int sheet = 0;
        const TK_AXIS2_sf_s frame = testsupport::Frame(0.01, normal > 0 ? 0.0 : 0.05, 0, {{normal, 0, 0}},
                                                       {{0, normal, 0}});
        EXPECT_EQ(TK_SURF_make_sheet_body(testsupport::Plane(frame), TK_UVBOX_s{{0, 0, 0.05, 0.05}}, &sheet),
                  TK_ERROR_no_errors);
        return testsupport::FacesOf(sheet).front();
    };
    auto expectSensesOfTheFace = [&](int least) {
        const MultiIntPointData* r = RecordOf(point);
        ASSERT_GE(r->GetNumIntersections(), least);
        int leaving = 0, entering = 0;
        for (int i = 0; i < r->GetNumIntersections(); ++i) {
            const auto* s = r->GetIntPointData(i);
            gp_Pnt at;
            gp_Vec tangent;
            occ->D1(occ->FirstParameter() + s->GetInputCurveParm() * (occ->LastParameter() - occ->FirstParameter()), at,
                    tangent);
            const double uv[2] = {s->GetIntersectingObjectUParm(), s->GetIntersectingObjectVParm()};
            double on[3], normal[3];
            ASSERT_EQ(MODL_ask_face_props(face, uv, on, nullptr, nullptr, normal), 0);
            const double along = tangent.Normalized().Dot(gp_Vec(normal[0], normal[1], normal[2]));
            ASSERT_GT(std::fabs(along), 1e-3) << "solution " << i;
            EXPECT_EQ(s->GetSense(), along > 0 ? 1 : -1) << "solution " << i;
            (along > 0 ? leaving : entering)++;
        }
        EXPECT_GT(leaving + entering, 0);
    };
    {
        SCOPED_TRACE("cylinder");
        expectSensesOfTheFace(4);
    }
    for (const double normal : {1.0, -1.0}) {
        SCOPED_TRACE(normal > 0 ? "plane along +X" : "plane along -X");
        PX_set_ptag_of_zw_eid(face, planeFace(normal));
        UPDATE_log_entity_changed(face);
        ASSERT_EQ(UPDATE_do_update(), 0);
        expectSensesOfTheFace(1);
    }
    {
        // A second quarter cylinder's sheet turned over: its normal points to the axis.
        SCOPED_TRACE("cylinder turned inwards");
        int sheet = 0;
        ASSERT_EQ(TK_FACE_ask_body(PX_ask_ptag_of_zw_eid(testsupport::QuarterCylinderFace(part)), &sheet),
                  TK_ERROR_no_errors);
        const int inwards = testsupport::BodyOfShape(testsupport::ShapeOfBody(sheet).Reversed());
        ASSERT_NE(inwards, 0);
        PX_set_ptag_of_zw_eid(face, testsupport::FacesOf(inwards).front());
        UPDATE_log_entity_changed(face);
        ASSERT_EQ(UPDATE_do_update(), 0);
        const auto* first = RecordOf(point)->GetIntPointData(0);
        const double uv[2] = {first->GetIntersectingObjectUParm(), first->GetIntersectingObjectVParm()};
        double on[3], normal[3];
        ASSERT_EQ(MODL_ask_face_props(face, uv, on, nullptr, nullptr, normal), 0);
        ASSERT_LT(normal[0] * on[0] + normal[1] * on[1], 0.0);  // towards the axis
        expectSensesOfTheFace(4);
    }
    // A sphere of 25 mm about the origin meets z = 15 in a circle of 20 mm,
    // which the winding crosses as it did the cylinder; its longitudes measured
    // from X, and from Y (the solutions' u and v then far apart).
    for (const TK_VECTOR_s ref : {TK_VECTOR_s{{1, 0, 0}}, TK_VECTOR_s{{0, 1, 0}}}) {
        SCOPED_TRACE(ref.coord[0] ? "sphere" : "sphere, longitudes from Y");
        PX_set_ptag_of_zw_eid(face, testsupport::FacesOf(testsupport::SolidSphereMm(25, ref)).front());
        UPDATE_log_entity_changed(face);
        ASSERT_EQ(UPDATE_do_update(), 0);
        expectSensesOfTheFace(1);
    }
}

// The kernel's copy of a curve is kept between updates for the curve's form: a
// curve moved to a new form, moved back to a form met before, or changed in a
// single pole is met as it now stands, never as a copy of an earlier form.
TEST_F(IntersectionPoints, SurfaceCurveFollowsEveryFormOfItsCurve) {
    const tag_t face = testsupport::QuarterCylinderFace(part);
    ASSERT_NE(face, NULL_TAG);
    // A curve winding in and out of the cylinder at height z, pole `bent`
    // pushed outwards by `bend`.
    auto winding = [](double z, int bent, double bend) { return Winding(0.05, 0.15, z, bent, bend); };
    struct Form {
        const char* what;
        BCURVE_DATA* record;
    };
    const std::vector<Form> forms = {{"first", winding(15, -1, 0)},
                                     {"moved up", winding(22, -1, 0)},
                                     {"back to the first", winding(15, -1, 0)},
                                     {"one pole bent", winding(15, 4, 3.0)},
                                     {"moved up again", winding(22, -1, 0)}};
    for (const Form& f : forms) records.push_back(f.record);
    tag_t curve = NULL_TAG;
    ASSERT_EQ(k0990c(forms[0].record, &curve), 0);
    const tag_t point = POINT_create_surface_curve(part, kNow, face, curve, NULL_TAG, NULL_TAG);
    Handle(Geom_CylindricalSurface) cylinder = new Geom_CylindricalSurface(gp_Ax3(gp::XOY()), 20.0);
    std::vector<Math::Point3> before;
    for (const Form& f : forms) {
        SCOPED_TRACE(f.what);
        if (f.record != forms[0].record) {
            ASSERT_EQ(j0990c(curve, f.record), 0);
            Update(curve);
        }
        const auto ours = Solutions(RecordOf(point));
        GeomAPI_IntCS reference(testsupport::ToOcc(f.record), cylinder);
        ASSERT_TRUE(reference.IsDone());
        int inside = 0;
        for (int i = 1; i <= reference.NbPoints(); ++i) {
            const gp_Pnt p = reference.Point(i);
            const double angle = std::atan2(p.Y(), p.X());
            if (angle < 0 || angle > M_PI / 2) continue;
            ++inside;
            EXPECT_LT(NearestGap(ours, p), kSamePlace) << "angle " << angle;
        }
        EXPECT_GE(inside, 4);
        EXPECT_EQ(static_cast<int>(ours.size()), inside);
        // Every change of form moves a crossing.
        double moved = 0;
        for (std::size_t i = 0; i < std::min(ours.size(), before.size()); ++i)
            moved = std::max(moved,
                             std::hypot(ours[i].x - before[i].x, ours[i].y - before[i].y, ours[i].z - before[i].z));
        if (!before.empty()) {
            EXPECT_GT(moved, 0.1);
        }
        before = ours;
    }
}

// A datum plane is an unbounded plane: a wave crossing the tilted plane
// z = y meets it wherever it crosses, each solution with its sense against the
// plane's normal; the point follows the plane when it moves.
TEST_F(IntersectionPoints, SurfaceCurveWithADatumPlane) {
    const double s = std::sqrt(0.5);
    const MTX3_s rows{{1, 0, 0, 0, s, s, 0, -s, s}};  // normal (0, -s, s): the plane z = y
    const tag_t plane = DPLANE_create_doubles(part, kNow, Math::Point3{0, 0, 0}, rows);
    BCURVE_DATA* record = Wave(1.0);
    const tag_t curve = BCurve(record);  // in z = 0: it meets z = y where y = 0
    const tag_t help = Point(4.1, 0, 0);
    const tag_t point = POINT_create_surface_curve(part, kNow, plane, curve, help, NULL_TAG);
    const MultiIntPointData* r = RecordOf(point);
    ASSERT_GE(r->GetNumIntersections(), 5);
    for (int i = 0; i < r->GetNumIntersections(); ++i) {
        double p[3];
        r->GetIntPointData(i)->GetCoords(p);
        EXPECT_NEAR(p[1], p[2], 1e-9);
        EXPECT_NEAR(p[1], 0.0, 1e-9);
        // The wave runs up through the plane (sense against the normal -1) and
        // down through it (1) by turns.
        if (i > 0) {
            EXPECT_EQ(r->GetIntPointData(i)->GetSense(), -r->GetIntPointData(i - 1)->GetSense());
        }
        EXPECT_NE(r->GetIntPointData(i)->GetSense(), 0);
    }
    EXPECT_NEAR(PositionOf(point).x, 4.0, 0.2);
    DPLANE_set_point(plane, Math::Point3{0, 0, -0.2});  // z = y - 0.2: meets the wave where y = 0.2
    UPDATE_log_entity_to_update(plane);
    ASSERT_EQ(UPDATE_do_update(), 0);
    EXPECT_NEAR(PositionOf(point).y, 0.2, 1e-9);
    EXPECT_NEAR(PositionOf(point).x, 4.0, 0.5);
}

// A classic plane takes the place of the face: the crossings of a line with the
// plane z = y, the sense against its normal, and the point following the plane.
TEST_F(IntersectionPoints, SurfaceCurveWithAPlane) {
    const double s = std::sqrt(0.5);
    const double origin[3] = {0, 0, 0}, rows[9] = {1, 0, 0, 0, s, s, 0, -s, s};  // normal (0, -s, s)
    tag_t plane = NULL_TAG;
    ES_create_plane(origin, rows, &plane);
    const tag_t line = Line(2, -1, 1, 2, 3, 1);  // in z = 1, rising in y: meets z = y at (2, 1, 1)
    const tag_t point = POINT_create_surface_curve(part, kNow, plane, line, NULL_TAG, NULL_TAG);
    ExpectNear3(PositionOf(point), 2, 1, 1, kTol);
    const MultiIntPointData* r = RecordOf(point);
    ASSERT_EQ(r->GetNumIntersections(), 1);
    EXPECT_EQ(r->GetIntPointData(0)->GetSense(), -1);  // y grows against the normal's y
    PLANE_set_point(plane, Math::Point3{0, 0, -1});    // z = y - 1: meets the line at y = 2
    UPDATE_log_entity_changed(plane);
    ASSERT_EQ(UPDATE_do_update(), 0);
    ExpectNear3(PositionOf(point), 2, 2, 1, kTol);
}

}  // namespace
