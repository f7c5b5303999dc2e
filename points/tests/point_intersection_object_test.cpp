// Intersection points as associative objects: the choice by help point kept
// while the geometry moves, the intersection record's rules and ranks, the error
// table, the creators' refusals, update, undo, save and load, the navigator, copy,
// and curves through a smart composite (faces given by collectors: its own file).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "bedrock/error.h"
#include "bedrock/om.h"
#include "bedrock/om_undo.h"
#include "calculus/bspline.h"
#include "core/ModlUtils_MultiIntPointData.h"
#include "core/caegeom_utility.h"
#include "core/es_csys.h"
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
#include "points/point_extract.h"
#include "points/point_intersection.h"
#include "points/point_on_curve.h"
#include "testsupport/curve_part.h"
#include "testsupport/curves.h"
#include "testsupport/entities.h"
#include "testsupport/errors.h"
#include "testsupport/expect.h"
#include "testsupport/block_entities.h"
#include "testsupport/kernel.h"
#include "testsupport/occurrences.h"
#include "testsupport/part.h"
#include "testsupport/records.h"
#include "timeline/cmcp.h"
#include "timeline/diagnostic.h"
#include "timeline/frec.h"
#include "timeline/refs.h"
#include "point_intersection_fixture.h"

using namespace Orvo;
using Orvo::ModlUtils::MultiIntPointData;
using testsupport::CodeOf;
using testsupport::ExpectNear3;
using testsupport::P4;
using testsupport::PositionOf;

namespace {

using namespace intersectionfixture;

// The chosen crossing stays the chosen one while a curve moves, by its rank
// along the input curve, even where a plain nearest-point choice would jump.
TEST_F(IntersectionPoints, KeepsItsCrossingWhileTheCurveMoves) {
    BCURVE_DATA* wave = Wave(1.0);
    const tag_t curve = BCurve(wave);
    const tag_t line = Line(-1, 0.2, 0, 7, 0.2, 0);
    // Second help point only: it steers the choice.
    const tag_t help = Point(2.1, 0, 0);
    const tag_t point = POINT_create_two_curves(part, kNow, line, curve, NULL_TAG, help);
    const int chosen = RecordOf(point)->GetIntPointIndexOnInputCurve();
    const Math::Point3 first = PositionOf(point);
    EXPECT_NEAR(first.x, 2.0, 0.2);
    // The help point was moved onto the crossing; the definition names all four.
    ExpectNear3(PositionOf(help), first.x, first.y, first.z, kTol);
    tag_t c1 = NULL_TAG, c2 = NULL_TAG, h1 = 1, h2 = NULL_TAG;
    POINT_ask_two_curves_geometry(point, &c1, &c2, &h1, &h2);
    EXPECT_EQ((std::vector<tag_t>{c1, c2, h1, h2}), (std::vector<tag_t>{line, curve, NULL_TAG, help}));
    POINT_ask_two_curves_geometry(help, &c1, &c2, &h1, &h2);
    EXPECT_EQ((std::vector<tag_t>{c1, c2, h1, h2}), (std::vector<tag_t>(4, NULL_TAG)));
    for (double y : {0.3, 0.1, 0.25}) {
        LINE_set_end_points(line, Math::Point3{-1, y, 0}, Math::Point3{7, y, 0});
        Update(line);
        SCOPED_TRACE(y);
        EXPECT_EQ(RecordOf(point)->GetIntPointIndexOnInputCurve(), chosen);
        EXPECT_NEAR(PositionOf(point).y, y, kTol);
        EXPECT_NEAR(PositionOf(point).x, first.x, 0.5);
        // The solutions computed again in place read as a new point's would.
        const MultiIntPointData* now = RecordOf(point);
        const MultiIntPointData* fresh = RecordOf(POINT_create_two_curves(part, kNow, line, curve, NULL_TAG, NULL_TAG));
        ASSERT_EQ(now->GetNumIntersections(), fresh->GetNumIntersections());
        for (int i = 0; i < now->GetNumIntersections(); ++i) {
            EXPECT_EQ(now->GetIntPointData(i)->GetIntersectingObjectUParm(),
                      fresh->GetIntPointData(i)->GetIntersectingObjectUParm())
                << i;
            EXPECT_EQ(now->GetIntPointData(i)->GetIntersectingObjectIndex(),
                      fresh->GetIntPointData(i)->GetIntersectingObjectIndex())
                << i;
        }
    }
}

// The intersecting-object ranks count from the largest parameter on the
// intersecting curve: for curves running the same way the first crossing
// along the input curve has rank n, for curves running opposite ways rank 1.
TEST_F(IntersectionPoints, IntersectingObjectRanksCountFromTheLargestParameter) {
    const tag_t curve = BCurve(Wave(1.0));
    for (const bool sameWay : {true, false}) {
        const tag_t line = sameWay ? Line(-1, 0.2, 0, 7, 0.2, 0) : Line(7, 0.2, 0, -1, 0.2, 0);
        const MultiIntPointData* r = RecordOf(POINT_create_two_curves(part, kNow, line, curve, NULL_TAG, NULL_TAG));
        const int n = r->GetNumIntersections();
        ASSERT_GE(n, 3);
        SCOPED_TRACE(sameWay);
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(r->GetIntPointData(i)->GetInputCurveIndex(), i + 1);
            EXPECT_EQ(r->GetIntPointData(i)->GetIntersectingObjectIndex(), sameWay ? n - i : i + 1);
        }
    }
    // Computed again in place after the line is turned round, the solutions keep
    // their places along it and take the ranks of curves running opposite ways.
    const tag_t line = Line(-1, 0.2, 0, 7, 0.2, 0);
    const tag_t point = POINT_create_two_curves(part, kNow, line, curve, NULL_TAG, NULL_TAG);
    LINE_set_end_points(line, Math::Point3{7, 0.2, 0}, Math::Point3{-1, 0.2, 0});
    Update(line);
    const MultiIntPointData* turned = RecordOf(point);
    ASSERT_GE(turned->GetNumIntersections(), 3);
    for (int i = 0; i < turned->GetNumIntersections(); ++i)
        EXPECT_EQ(turned->GetIntPointData(i)->GetIntersectingObjectIndex(), i + 1) << i;
}

// Choosing among solutions: two equally near give the later along the input
// curve unless the earlier data names the other; a change from no solution to
// several keeps the earlier position as help point (no undefined mean).
TEST_F(IntersectionPoints, RecordChoiceRules) {
    const tag_t circleLike = BCurve(testsupport::MakeCurve(
        3, {0, 0, 0, 1, 1, 1}, {{-1, 0, 0, 1}, {0, 2, 0, 1}, {1, 0, 0, 1}}));  // symmetric bump, top (0, 1)
    const tag_t line = Line(-2, 0.5, 0, 2, 0.5, 0);
    const double centre[3] = {0, 0.5, 0};
    MultiIntPointData* both = ModlUtils::MultiIntPointDataFactory::CreateMultiIntPointData(
        circleLike, &line, 1, centre, true, 1e-6, false, 1, false, false, false);
    ASSERT_EQ(both->GetNumIntersections(), 2);
    EXPECT_EQ(both->GetIntPointIndexOnInputCurve(), 2);
    MultiIntPointData* again = ModlUtils::MultiIntPointDataFactory::CreateMultiIntPointData(
        circleLike, &line, 1, centre, false, 1e-6, false, 1, false, false, false);
    both->SetIntPointIndexOnInputCurve(1);
    again->EvaluateIntersectionPointUsingHelpPoint(centre, both);
    EXPECT_EQ(again->GetIntPointIndexOnInputCurve(), 1);

    const tag_t far = Line(-2, 5, 0, 2, 5, 0);
    const double help[3] = {0.9, 0.3, 0};
    MultiIntPointData* none = ModlUtils::MultiIntPointDataFactory::CreateMultiIntPointData(
        circleLike, &far, 1, help, true, 1e-6, false, 1, false, false, false);
    EXPECT_EQ(none->GetNumIntersections(), 0);
    double p[3];
    none->GetIntPointCoordinates(p);
    ExpectNear3(Math::Point3{p[0], p[1], p[2]}, 0.9, 0.3, 0, 0);
    Diagnostic::ClearDiagnostics();
    again->ResolveMultiplicity(none, circleLike);
    again->GetIntPointCoordinates(p);
    EXPECT_TRUE(Math::AllFinite(p, 3));
    EXPECT_GT(p[0], 0.0);  // the crossing nearer the earlier position (0.9, 0.3)
    ASSERT_EQ(Diagnostic::LoggedDiagnostics().size(), 1u);
    EXPECT_EQ(Diagnostic::LoggedDiagnostics()[0].message, INTERSECTION_MSG_FOUND_AGAIN);
    for (OM::Object* o :
         {static_cast<OM::Object*>(both), static_cast<OM::Object*>(again), static_cast<OM::Object*>(none)})
        OM_delete_object(o);
}

// A point's first record reports several crossings, a record computed again
// does not; the kernel intersects at its own precision, not at the point's
// tolerance, so a line stopping short of a face by a tenth of the distance
// tolerance gives no point.
TEST_F(IntersectionPoints, AFirstRecordReportsSeveralAndTheKernelKeepsItsPrecision) {
    const tag_t bump = BCurve(
        testsupport::MakeCurve(3, {0, 0, 0, 1, 1, 1}, {{-1, 0, 0, 1}, {0, 2, 0, 1}, {1, 0, 0, 1}}));
    const tag_t line = Line(-2, 0.5, 0, 2, 0.5, 0);
    Diagnostic::ClearDiagnostics();
    const tag_t point = POINT_create_two_curves(part, kNow, line, bump, NULL_TAG, NULL_TAG);
    ASSERT_EQ(Diagnostic::LoggedDiagnostics().size(), 1u);
    EXPECT_EQ(Diagnostic::LoggedDiagnostics()[0].message, INTERSECTION_MSG_SEVERAL);
    EXPECT_EQ(Diagnostic::LoggedDiagnostics()[0].owner, INTERSECTION_OWNER_CREATION);
    Diagnostic::ClearDiagnostics();
    LINE_set_end_points(line, Math::Point3{-2, 0.6, 0}, Math::Point3{2, 0.6, 0});
    Update(line);
    for (const auto& logged : Diagnostic::LoggedDiagnostics()) EXPECT_NE(logged.message, INTERSECTION_MSG_SEVERAL);
    EXPECT_NEAR(PositionOf(point).y, 0.6, 1e-9);

    const double gap = 0.1 * TOLER_ask_distance_tol();
    const testsupport::BlockEntities block = testsupport::BlockEntitiesMm(part, 10.0);
    const double shortOfFace[6] = {-5, 5, 5, -gap, 5, 5};
    tag_t toFace = NULL_TAG;
    ES_create_line_in_part(part, shortOfFace, &toFace);
    UPDATE_do_delete_no_update();  // what earlier updates left to delete goes first
    const std::size_t before = OM_ask_object_count();
    EXPECT_EQ(CodeOf([&] { POINT_create_surface_curve(part, kNow, block.x0, toFace, NULL_TAG, NULL_TAG); }),
              POINT_ERR_CANNOT_INTERSECT);
    UPDATE_do_delete_no_update();
    EXPECT_EQ(OM_ask_object_count(), before);
}

// The help point of an unforced new choice is the earlier position, moved by
// the shift of the solutions' mean only when the input curve itself moved (an
// end farther than a tenth of its earlier length); forced, it always moves.
TEST_F(IntersectionPoints, HelpPointFollowsAMovedInputCurve) {
    const tag_t wave = BCurve(Wave(1.0));
    const tag_t line = Line(-1, 0.2, 0, 7, 0.2, 0);  // length 8: it moves beyond 0.8
    const double help[3] = {2.1, 0.2, 0};
    auto record = [&] {
        return ModlUtils::MultiIntPointDataFactory::CreateMultiIntPointData(line, &wave, 1, help, true, 1e-6, false, 1,
                                                                            false, false, false);
    };
    auto mean = [](const MultiIntPointData* r) {
        Math::Point3 m{0, 0, 0};
        const std::vector<Math::Point3> all = Solutions(r);
        for (const Math::Point3& q : all)
            for (int k = 0; k < 3; ++k) m.data()[k] += q.data()[k] / all.size();
        return m;
    };
    MultiIntPointData* earlier = record();
    double p[3];
    earlier->GetIntPointCoordinates(p);
    const Math::Point3 before = mean(earlier);
    const struct {
        const char* what;
        Math::Point3 start, end;
        bool forced, shifted;
    } cases[] = {
        {"an end moved by 0.5: not moved", {-0.5, 0.2, 0}, {7, 0.2, 0}, false, false},
        {"both ends moved by 0.05 across: not moved", {-1, 0.25, 0}, {7, 0.25, 0}, false, false},
        {"the same, forced", {-0.5, 0.2, 0}, {7, 0.2, 0}, true, true},
        {"both ends moved by 2.5", {1.5, 0.2, 0}, {9.5, 0.2, 0}, false, true},
        {"the end moved by 0.6 along x and along y (0.85 in all)", {-1, 0.2, 0}, {7.6, 0.8, 0}, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LINE_set_end_points(line, c.start, c.end);
        MultiIntPointData* now = record();
        ASSERT_GT(now->GetNumIntersections(), 1);
        double h[3];
        now->GetNewHelpPoint(earlier, c.forced, h);
        const Math::Point3 after = mean(now);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(h[k], p[k] + (c.shifted ? after.data()[k] - before.data()[k] : 0.0), kTol) << k;
        OM_delete_object(now);
    }
    OM_delete_object(earlier);
}

// On a closed input curve the earlier choice carries over by both ranks; when
// the curve now turns the other way round (read reversed), the rank along the
// input curve alone decides. The loop is closed at the ends of its range, which
// starts at 1.
TEST_F(IntersectionPoints, ClosedInputCurveTurnedRoundKeepsItsRank) {
    // The loop and the line scaled by `size`: a tiny loop turns the same way
    // round, its turning being a direction whatever its size.
    auto loopOf = [&](double size) {
        return BCurve(testsupport::MakeCurve(3, {1, 1, 1, 2, 3, 4, 5, 5, 5},
                                             {{size, 0, 0, 1},
                                              {size, size, 0, 1},
                                              {-size, size, 0, 1},
                                              {-size, -size, 0, 1},
                                              {size, -size, 0, 1},
                                              {size, 0, 0, 1}}));
    };
    auto recordOf = [&](tag_t curve, tag_t object, double size, bool reversed) {
        const double at[3] = {0.9 * size, 0.2 * size, 0};
        return ModlUtils::MultiIntPointDataFactory::CreateMultiIntPointData(curve, &object, 1, at, true, 1e-6 * size,
                                                                            false, 1, reversed, false, false);
    };
    for (const double size : {1.0, 1e-3}) {
        SCOPED_TRACE(size);
        const tag_t loop = loopOf(size), line = Line(-3 * size, 0.2 * size, 0, 3 * size, 0.2 * size, 0);
        MultiIntPointData* earlier = recordOf(loop, line, size, false);
        ASSERT_EQ(earlier->GetNumIntersections(), 2);
        MultiIntPointData* turned = recordOf(loop, line, size, true);
        ASSERT_EQ(turned->GetNumIntersections(), 2);
        const int rank = earlier->GetIntPointIndexOnInputCurve();
        // The solution of the same rank along the turned curve has another rank
        // along the line: by both ranks the indices would not agree.
        ASSERT_NE(turned->GetIntPointData(rank - 1)->GetIntersectingObjectIndex(),
                  earlier->GetIntPointIndexOnIntersectingObject());
        turned->ResolveMultiplicity(earlier, loop);
        EXPECT_EQ(turned->GetIntPointIndexOnInputCurve(), rank);
        double chosen[3], expected[3];
        turned->GetIntPointCoordinates(chosen);
        turned->GetIntPointData(rank - 1)->GetCoords(expected);
        ExpectNear3(Math::Point3{chosen[0], chosen[1], chosen[2]}, expected[0], expected[1], expected[2], 0);
        OM_delete_object(turned);
        OM_delete_object(earlier);
    }

    const tag_t loop = loopOf(1.0), line = Line(-3, 0.2, 0, 3, 0.2, 0);
    const double help[3] = {0.9, 0.2, 0};
    MultiIntPointData* earlier = recordOf(loop, line, 1.0, false);
    const int rank = earlier->GetIntPointIndexOnInputCurve();

    // Met by the line running the other way, the loop's solutions keep their ranks
    // along it but swap their ranks along the line: the indices do not agree, and
    // the help point chooses the same crossing, now with its new rank on the line.
    const tag_t back = Line(3, 0.2, 0, -3, 0.2, 0);
    MultiIntPointData* swapped = ModlUtils::MultiIntPointDataFactory::CreateMultiIntPointData(
        loop, &back, 1, help, true, 1e-6, false, 1, false, false, false);
    ASSERT_EQ(swapped->GetNumIntersections(), 2);
    const int newRank = swapped->GetIntPointData(rank - 1)->GetIntersectingObjectIndex();
    ASSERT_NE(newRank, earlier->GetIntPointIndexOnIntersectingObject());
    swapped->SetIntPointIndexOnIntersectingObject(0);  // nothing chosen yet
    swapped->ResolveMultiplicity(earlier, loop);
    EXPECT_EQ(swapped->GetIntPointIndexOnInputCurve(), rank);
    EXPECT_EQ(swapped->GetIntPointIndexOnIntersectingObject(), newRank);
    OM_delete_object(swapped);

    // Met as before, both ranks agree and decide, even where the earlier position
    // lies at the other crossing.
    MultiIntPointData* again = recordOf(loop, line, 1.0, false);
    double other[3];
    again->GetIntPointData(2 - rank)->GetCoords(other);
    earlier->SetIntPointCoordinates(other);
    again->ResolveMultiplicity(earlier, loop);
    EXPECT_EQ(again->GetIntPointIndexOnInputCurve(), rank);
    EXPECT_EQ(again->GetIntPointIndexOnIntersectingObject(), earlier->GetIntPointIndexOnIntersectingObject());
    OM_delete_object(again);
    OM_delete_object(earlier);
}

// With a plane, an open input curve's earlier choice carries over by its rank
// along the curve, wherever the help point moved by the solutions' centre would
// lead: a cubic whose crossings lie about y = 0, 1, 2 stretched five times along
// y keeps its first crossing chosen (the help point moved by the centre's 4 lies
// nearest the second).
TEST_F(IntersectionPoints, OpenInputCurveMeetingAPlaneKeepsItsRank) {
    const MTX3_s rows{{0, 1, 0, 0, 0, 1, 1, 0, 0}};  // normal X
    tag_t plane = DPLANE_create_doubles(part, kNow, Math::Point3{0, 0, 0}, rows);
    auto zigzag = [&](double step) {
        return BCurve(testsupport::MakeCurve(
            4, {0, 0, 0, 0, 1, 1, 1, 1},
            {{-1, -step / 2, 0, 1}, {3, step / 2, 0, 1}, {-3, 1.5 * step, 0, 1}, {1, 2.5 * step, 0, 1}}));
    };
    const double help[3] = {0, 0.1, 0};
    auto record = [&](tag_t curve) {
        return ModlUtils::MultiIntPointDataFactory::CreateMultiIntPointData(curve, &plane, 1, help, true, 1e-6, false,
                                                                            1, false, false, false);
    };
    const tag_t wide = zigzag(5);
    MultiIntPointData* earlier = record(zigzag(1));
    MultiIntPointData* now = record(wide);
    ASSERT_EQ(earlier->GetIntersectionType(), 1);
    ASSERT_EQ(earlier->GetNumIntersections(), 3);
    ASSERT_EQ(now->GetNumIntersections(), 3);
    ASSERT_EQ(earlier->GetIntPointIndexOnInputCurve(), 1);
    now->SetIntPointIndexOnInputCurve(3);  // as another choice would have left it
    now->ResolveMultiplicity(earlier, wide);
    EXPECT_EQ(now->GetIntPointIndexOnInputCurve(), 1);
    double chosen[3], first[3];
    now->GetIntPointCoordinates(chosen);
    now->GetIntPointData(0)->GetCoords(first);
    ExpectNear3(Math::Point3{chosen[0], chosen[1], chosen[2]}, first[0], first[1], first[2], 0);
    OM_delete_object(now);
    OM_delete_object(earlier);
}

// The point error table decodes its range from start-up; registering it again
// changes nothing (a second decoder of the range would be refused).
TEST(PointErrorTable, DecodesThePointRange) {
    POINT_SEL__init_error_table();
    EXPECT_STREQ(ERROR_ask_code_text(1705000),
                 "An error occured which has an error code of %d, but no associated error message.");
    EXPECT_STREQ(ERROR_ask_code_text(1705001), "Intersection point not found, reselect intersection entities ");
    EXPECT_EQ(ERROR_ask_code_text(1705003), nullptr);
}

// The creators refuse what they cannot intersect, making nothing.
TEST_F(IntersectionPoints, CreatorsRefuseChangingNothing) {
    constexpr SO_update_option_t kLater = SO_update_dont_update;
    const tag_t curve = BCurve(Wave(1.0));
    const tag_t line = Line(-1, 0.2, 0, 7, 0.2, 0);
    const tag_t pointTag = Point(1, 1, 1);
    const tag_t face = testsupport::QuarterCylinderFace(part);
    const auto none = [] { return std::vector<double>{}; };
    const testsupport::CodedRefusalCase cases[] = {
        {"one curve twice", Error::kInternalErrorCode,
         [&] { POINT_create_two_curves(part, kNow, line, line, NULL_TAG, NULL_TAG); }, none},
        {"one curve twice, extension", Error::kInternalErrorCode,
         [&] { PointCreateTwoCurvesExtension(part, kNow, line, line, NULL_TAG, NULL_TAG); }, none},
        {"a point as curve", POINT_ERR_NOT_A_POINT,
         [&] { POINT_create_two_curves(part, kNow, pointTag, curve, NULL_TAG, NULL_TAG); }, none},
        {"a curve as help point", POINT_ERR_NOT_A_POINT,
         [&] { POINT_create_two_curves(part, kNow, line, curve, line, NULL_TAG); }, none},
        {"a curve as face", POINT_ERR_NOT_A_POINT,
         [&] { POINT_create_surface_curve(part, kNow, line, curve, NULL_TAG, NULL_TAG); }, none},
        {"a face without crossing", POINT_ERR_CANNOT_INTERSECT,
         [&] { POINT_create_surface_curve(part, kNow, face, line, NULL_TAG, NULL_TAG); }, none},
        // Made without update, where no evaluation would refuse them later.
        {"a curve as second help point, no update", POINT_ERR_NOT_A_POINT,
         [&] { POINT_create_two_curves(part, kLater, line, curve, NULL_TAG, line); }, none},
        {"a curve as help point of a face point, no update", POINT_ERR_NOT_A_POINT,
         [&] { POINT_create_surface_curve(part, kLater, face, curve, line, NULL_TAG); }, none},
        {"a curve as face, no update", POINT_ERR_NOT_A_POINT,
         [&] { POINT_create_surface_curve(part, kLater, line, curve, NULL_TAG, NULL_TAG); }, none},
        {"a point as curve, no update", POINT_ERR_NOT_A_POINT,
         [&] { POINT_create_two_curves(part, kLater, line, pointTag, NULL_TAG, NULL_TAG); }, none},
        {"a point as curve of a face point, no update", POINT_ERR_NOT_A_POINT,
         [&] { POINT_create_surface_curve(part, kLater, face, pointTag, NULL_TAG, NULL_TAG); }, none},
    };
    ExpectRefusedChangingNothing(cases);
}

// An input of the analysis application gets that application's point, made from
// the same arguments, whichever input it is; nothing is made here.
TEST_F(IntersectionPoints, AnalysisApplicationInputsMakeItsOwnPoint) {
    static std::vector<tag_t> received;
    CAEGEOM_UTILITY_funcs_s table{};
    table.point_create_two_curves = [](tag_t p, SO_update_option_t option, tag_t a, tag_t b, tag_t c, tag_t d) {
        received = {p, static_cast<tag_t>(option), a, b, c, d};
        return tag_t{5100};
    };
    table.point_create_surface_curve = [](tag_t p, SO_update_option_t option, tag_t a, tag_t b, tag_t c, tag_t d) {
        received = {p, static_cast<tag_t>(option), a, b, c, d};
        return tag_t{5200};
    };
    const tag_t cae = POINT__create(part, CAE_POINT_parmsClassId);
    SO_update_called_from_create(cae, SO_update_dont_update);
    const tag_t line = Line(0, 0, 0, 1, 0, 0), help1 = Point(1, 1, 1), help2 = Point(2, 2, 2);
    const tag_t face = testsupport::QuarterCylinderFace(part);
    const auto option = static_cast<tag_t>(SO_update_after_modeling);
    const std::size_t objects = OM_ask_object_count();
    CAEGEOM_UTILITY_register_funcs(table);
    EXPECT_EQ(POINT_create_two_curves(part, SO_update_after_modeling, cae, line, help1, help2), 5100u);
    EXPECT_EQ(received, (std::vector<tag_t>{part, option, cae, line, help1, help2}));
    EXPECT_EQ(POINT_create_two_curves(part, SO_update_after_modeling, line, cae, help2, help1), 5100u);
    EXPECT_EQ(received, (std::vector<tag_t>{part, option, line, cae, help2, help1}));
    EXPECT_EQ(POINT_create_surface_curve(part, SO_update_after_modeling, cae, line, help1, help2), 5200u);
    EXPECT_EQ(received, (std::vector<tag_t>{part, option, cae, line, help1, help2}));
    EXPECT_EQ(POINT_create_surface_curve(part, SO_update_after_modeling, face, cae, help2, help1), 5200u);
    EXPECT_EQ(received, (std::vector<tag_t>{part, option, face, cae, help2, help1}));
    CAEGEOM_UTILITY_register_funcs(CAEGEOM_UTILITY_funcs_s{});
    EXPECT_EQ(OM_ask_object_count(), objects);
}

// The point follows its curves through update and undo, and after save and load
// keeps its record and keeps following.
TEST_F(IntersectionPoints, FollowsItsCurvesThroughUndoAndSaveAndLoad) {
    const tag_t fixturePart = part;
    testsupport::ScratchPart file("intersection_points_follow");
    part = file.Tag();
    const tag_t a = Line(0, 0, 0, 10, 10, 0), b = Line(0, 10, 0, 10, 0, 0);
    const tag_t point = POINT_create_two_curves(part, kNow, a, b, NULL_TAG, NULL_TAG);
    ExpectNear3(PositionOf(point), 5, 5, 0, kTol);
    const OM_undo_mark_t mark = OM_set_undo_mark();
    LINE_set_end_points(b, Math::Point3{0, 8, 0}, Math::Point3{8, 0, 0});
    Update(b);
    ExpectNear3(PositionOf(point), 4, 4, 0, kTol);
    OM_rollback_to_mark(mark);
    ExpectNear3(PositionOf(point), 5, 5, 0, kTol);

    const tag_t loaded = file.SaveAndReopen();
    part = loaded;
    CONTEXT_set_work_part(loaded);
    tag_t state = NULL_TAG, again = NULL_TAG;
    RM_cycle_entities_by_type(loaded, ES_POINT_TYPE, &state);
    while (tag_t t = RM_next_entity_of_type(loaded, ES_POINT_TYPE, &state))
        if (SO_is_so(t)) again = t;
    ASSERT_NE(again, NULL_TAG);
    ASSERT_NE(RecordOf(again), nullptr);
    EXPECT_EQ(RecordOf(again)->GetNumIntersections(), 1);
    tag_t c1, c2;
    POINT_ask_two_curves(again, &c1, &c2);
    LINE_set_end_points(c2, Math::Point3{0, 6, 0}, Math::Point3{6, 0, 0});
    Update(c2);
    ExpectNear3(PositionOf(again), 3, 3, 0, kTol);
    part = fixturePart;
    CONTEXT_set_work_part(fixturePart);
}

// The parents a user picked are the curves alone (not the help point); the
// navigator shows each curve, a smart composite curve's section in its place; a
// curve that went dumb while condemned, made by no feature, lets the point go
// dumb in an update; neither the section references nor the record's
// intersecting objects are kept by a loaded part.
TEST_F(IntersectionPoints, TwoCurvesUiParentsNavigatorAndLoad) {
    const tag_t fixturePart = part;
    testsupport::ScratchPart file("intersection_points_parents");
    part = file.Tag();
    const tag_t a = Line(0, 0, 0, 10, 10, 0), b = Line(0, 10, 0, 10, 0, 0);
    const tag_t composite = CreateSmartCompositeCurveFromCurve(part, b, kNow);
    const tag_t section = static_cast<WireFrame::SmartCompositeCurveParms*>(SO_ask_parms(composite))->GetSection();
    ASSERT_NE(section, NULL_TAG);
    const tag_t point = POINT_create_two_curves(part, kNow, a, composite, Point(4, 6, 0), NULL_TAG);
    ExpectNear3(PositionOf(point), 5, 5, 0, kTol);
    auto* parms = static_cast<POINT_two_curves_parms*>(SO_ask_parms(point));
    EXPECT_EQ(parms->AskSoUiParents(), (std::vector<tag_t>{a, composite}));
    OM::Object* folder = testsupport::EmptyNavigatorFolder(part);
    parms->get_navigator_substructure(folder);
    EXPECT_EQ(DOCUNAV_ask_objects_of_folder(folder), (std::vector<tag_t>{a, section}));

    EXPECT_FALSE(parms->CanMakeDumbDuringUpdate());
    const tag_t dumb = Line(0, 0, 1, 1, 0, 1);
    RM_set_got_dumb_state(dumb, true);
    RM_condemn_entity_quick(dumb);
    const tag_t onDumb = POINT__create(part, POINT_two_curves_parmsClassId);
    auto* dumbParms = static_cast<POINT_two_curves_parms*>(SO_ask_parms(onDumb));
    dumbParms->SetCurve1(a);
    dumbParms->SetCurve2(dumb);
    EXPECT_TRUE(dumbParms->CanMakeDumbDuringUpdate());
    // Gone dumb without being condemned, condemned without having gone dumb, or
    // made by a feature: the point may not go dumb.
    const struct {
        bool gotDumb, condemned, byFeature;
    } mayNot[] = {{true, false, false}, {false, true, false}, {true, true, true}};
    for (const auto& row : mayNot) {
        const tag_t curve = Line(0, 0, 2, 1, 0, 2);
        RM_set_got_dumb_state(curve, row.gotDumb);
        if (row.condemned) RM_condemn_entity_quick(curve);
        if (row.byFeature) {
            OM::Object* record = TAG_ask_pointer_of_tag(FREC_create(part, 1));
            OM_set_array_length(record, FEATURE_RECORD::outputsAttId, 1);
            OM_set_tags(record, FEATURE_RECORD::outputsAttId, 0, 1, &curve);
        }
        dumbParms->SetCurve2(curve);
        EXPECT_FALSE(dumbParms->CanMakeDumbDuringUpdate()) << row.gotDumb << row.condemned << row.byFeature;
    }
    // A curve that is no entity of the part (an occurrence of one) neither.
    dumbParms->SetCurve2(testsupport::OccurrenceIn(testsupport::NewPart("dumb_assembly"), part, dumb, 5.0));
    EXPECT_FALSE(dumbParms->CanMakeDumbDuringUpdate());
    CONTEXT_set_work_part(part);

    // As an older file holds them: the section and the record's intersecting objects.
    parms->SetSection1(section);
    parms->SetSection2(section);
    RecordOf(point)->SetNumberOfIntersectingObjects(1);
    RecordOf(point)->SetIntersectingObject(0, a);
    ASSERT_TRUE(RecordOf(point)->HasIntersectingObjects());
    const tag_t loaded = file.SaveAndReopen();
    part = loaded;
    CONTEXT_set_work_part(loaded);
    tag_t state = NULL_TAG;
    RM_cycle_entities_by_type(loaded, ES_POINT_TYPE, &state);
    int checked = 0;
    while (tag_t t = RM_next_entity_of_type(loaded, ES_POINT_TYPE, &state)) {
        if (!POINT_is_two_curves(t) || !RecordOf(t)) continue;
        auto* again = static_cast<POINT_two_curves_parms*>(SO_ask_parms(t));
        EXPECT_FALSE(again->HasSection1());
        EXPECT_FALSE(again->HasSection2());
        EXPECT_FALSE(RecordOf(t)->HasIntersectingObjects());
        ++checked;
    }
    EXPECT_EQ(checked, 1);
    part = fixturePart;
    CONTEXT_set_work_part(fixturePart);
}

// A copy needs copies of both curves (671254 otherwise, the paste failure 674455
// registered); with them it intersects the copies, and a copy of the second
// curve that runs the other way inverts the copy's sense.
TEST_F(IntersectionPoints, TwoCurveCopyNeedsBothCurves) {
    const tag_t a = Line(0, 0, 0, 10, 10, 0), b = Line(0, 10, 0, 10, 0, 0);
    const tag_t point = POINT_create_two_curves(part, kNow, a, b, NULL_TAG, NULL_TAG);
    CMCP_closure* closure = CMCP_create_closure(false);
    tag_t copyA = NULL_TAG, copyB = NULL_TAG, copy = NULL_TAG;
    ASSERT_EQ(CMCP_copy_object(closure, a, &copyA), 0);
    EXPECT_EQ(CMCP_copy_object(closure, point, &copy), POINT_ERR_COPY);
    const auto failures = CMCP_ask_paste_failures(closure);
    ASSERT_FALSE(failures.empty());
    EXPECT_EQ(failures.back().code, 674455);
    EXPECT_EQ(failures.back().object, point);
    CMCP_delete_closure(closure);

    closure = CMCP_create_closure(false);
    ASSERT_EQ(CMCP_copy_object(closure, a, &copyA), 0);
    ASSERT_EQ(CMCP_copy_object(closure, b, &copyB), 0);
    ASSERT_EQ(CMCP_copy_object(closure, point, &copy), 0);
    CMCP_delete_closure(closure);
    tag_t c1, c2;
    POINT_ask_two_curves(copy, &c1, &c2);
    EXPECT_EQ(c1, copyA);
    EXPECT_EQ(c2, copyB);
    auto flagOf = [](tag_t p) { return static_cast<POINT_two_curves_parms*>(SO_ask_parms(p))->GetVectorFlag(); };
    EXPECT_EQ(flagOf(copy), flagOf(point));

    // A copy of the second curve that runs the other way turns the copy's sense.
    const double pick[3] = {5, 5, 0};
    CMCP_set_object_pick_point(b, copyB, pick, 1);
    closure = CMCP_create_closure(false);
    OM_insert_into_tag_map(CMCP_ask_copy_map(closure), a, copyA);
    OM_insert_into_tag_map(CMCP_ask_copy_map(closure), b, copyB);
    tag_t turned = NULL_TAG;
    ASSERT_EQ(CMCP_copy_object(closure, point, &turned), 0);
    CMCP_delete_closure(closure);
    CMCP_clear_object_pick_points();
    EXPECT_EQ(flagOf(turned), !flagOf(point));
}

// Without leave to refer into other parts, a curve of another part is kept as it
// is in the copy, and so is a help point of another part; the curve of the
// point's own part takes its copy, and the source keeps its own tags. A
// surface-curve point keeps a curve of another part the same way.
TEST_F(IntersectionPoints, TwoCurveCopyKeepsWhatLiesInAnotherPart) {
    testsupport::ScratchPart other("intersection_points_other");
    const double ends[6] = {0, 0, 0, 10, 10, 0}, at[3] = {4, 6, 0};
    tag_t a = NULL_TAG, help = NULL_TAG;
    ES_create_line_in_part(other.Tag(), ends, &a);
    ES_create_point_in_part(other.Tag(), at, &help);
    CONTEXT_set_work_part(part);
    const tag_t b = Line(0, 10, 0, 10, 0, 0);
    const tag_t point = POINT_create_two_curves(part, SO_update_dont_update, a, b, help, NULL_TAG);
    CMCP_closure* closure = CMCP_create_closure(false);
    tag_t copyB = NULL_TAG, copy = NULL_TAG;
    ASSERT_EQ(CMCP_copy_object(closure, b, &copyB), 0);
    ASSERT_EQ(CMCP_copy_object(closure, point, &copy), 0);
    CMCP_delete_closure(closure);
    tag_t c1 = NULL_TAG, c2 = NULL_TAG, h1 = NULL_TAG, h2 = NULL_TAG;
    POINT_ask_two_curves_geometry(copy, &c1, &c2, &h1, &h2);
    EXPECT_EQ(c1, a);
    EXPECT_EQ(c2, copyB);
    EXPECT_EQ(h1, help);
    EXPECT_EQ(h2, NULL_TAG);
    POINT_ask_two_curves_geometry(point, &c1, &c2, &h1, &h2);  // the source as it was
    EXPECT_EQ((std::vector<tag_t>{c1, c2, h1, h2}), (std::vector<tag_t>{a, b, help, NULL_TAG}));

    // A surface-curve point keeps a curve of another part the same way.
    const tag_t face = testsupport::QuarterCylinderFace(part);
    const tag_t onFace = POINT_create_surface_curve(part, SO_update_dont_update, face, a, NULL_TAG, NULL_TAG);
    closure = CMCP_create_closure(false);
    tag_t faceCopy = NULL_TAG;
    ASSERT_EQ(CMCP_copy_object(closure, onFace, &faceCopy), 0);
    CMCP_delete_closure(closure);
    tag_t f = NULL_TAG, c = NULL_TAG;
    POINT_ask_surface_curve(faceCopy, &f, &c);
    EXPECT_EQ(c, a);
    POINT_ask_surface_curve(onFace, &f, &c);
    EXPECT_EQ(c, a);
}

// A paste into another part: the curves of the point's own part were copied
// there with it, and the copy reads those copies, not the source's curves.
TEST_F(IntersectionPoints, ACopyIntoAnotherPartReadsTheCopiedCurves) {
    const tag_t a = Line(0, 0, 0, 10, 10, 0), b = Line(0, 10, 0, 10, 0, 0);
    const tag_t point = POINT_create_two_curves(part, kNow, a, b, NULL_TAG, NULL_TAG);
    testsupport::ScratchPart other("intersection_points_paste");
    CONTEXT_set_work_part(other.Tag());
    CMCP_closure* closure = CMCP_create_closure(false);
    tag_t copyA = NULL_TAG, copyB = NULL_TAG, copy = NULL_TAG;
    ASSERT_EQ(CMCP_copy_object(closure, a, &copyA), 0);
    ASSERT_EQ(CMCP_copy_object(closure, b, &copyB), 0);
    ASSERT_EQ(CMCP_copy_object(closure, point, &copy), 0);
    CMCP_delete_closure(closure);
    CONTEXT_set_work_part(part);
    ASSERT_EQ(PART_ask_part_of_object(copy), other.Tag());
    tag_t c1 = NULL_TAG, c2 = NULL_TAG;
    POINT_ask_two_curves(copy, &c1, &c2);
    EXPECT_EQ(c1, copyA);
    EXPECT_EQ(c2, copyB);

    // So does a surface-curve point's copy of its curve.
    const tag_t face = testsupport::QuarterCylinderFace(part);
    const tag_t onFace = POINT_create_surface_curve(part, SO_update_dont_update, face, a, NULL_TAG, NULL_TAG);
    CONTEXT_set_work_part(other.Tag());
    closure = CMCP_create_closure(false);
    OM_insert_into_tag_map(CMCP_ask_copy_map(closure), a, copyA);
    tag_t faceCopy = NULL_TAG;
    ASSERT_EQ(CMCP_copy_object(closure, onFace, &faceCopy), 0);
    CMCP_delete_closure(closure);
    CONTEXT_set_work_part(part);
    tag_t f = NULL_TAG, c = NULL_TAG;
    POINT_ask_surface_curve(faceCopy, &f, &c);
    EXPECT_EQ(c, copyA);
}

// Without a help point the choice is made as for a help point at the origin:
// the crossing nearest it, along X as along Z.
TEST_F(IntersectionPoints, WithoutAHelpPointTheCrossingNearestTheOriginIsTaken) {
    const tag_t curve = BCurve(Wave(1.0));
    const tag_t line = Line(-1, 0.2, 0, 7, 0.2, 0);
    const tag_t point = POINT_create_two_curves(part, kNow, line, curve, NULL_TAG, NULL_TAG);
    const tag_t helped = POINT_create_two_curves(part, kNow, line, curve, Point(0, 0, 0), NULL_TAG);
    const Math::Point3 at = PositionOf(point);
    EXPECT_NEAR(at.x, 0.0, 0.2);
    ExpectNear3(PositionOf(helped), at.x, at.y, at.z, kTol);

    // The same wave standing along Z: the crossing nearest the origin again.
    std::vector<P4> poles;
    for (int i = 0; i <= 12; ++i) poles.push_back({(i % 4 == 1 ? 1.0 : i % 4 == 3 ? -1.0 : 0.0), 0, 0.5 * i, 1});
    std::vector<double> knots = {0, 0, 0, 0};
    for (int i = 1; i < 10; ++i) knots.push_back(i);
    knots.insert(knots.end(), {10, 10, 10, 10});
    const tag_t standing = BCurve(testsupport::MakeCurve(4, knots, poles));
    const tag_t upright = Line(0.2, 0, -1, 0.2, 0, 7);
    EXPECT_NEAR(PositionOf(POINT_create_two_curves(part, kNow, upright, standing, NULL_TAG, NULL_TAG)).z, 0.0, 0.2);
}

// A help point that is a condemned smart point which nothing else uses is made
// a plain point by the evaluation, in either slot, and stays the help point.
TEST_F(IntersectionPoints, ACondemnedSmartHelpPointIsMadePlain) {
    const tag_t a = Line(0, 0, 0, 10, 10, 0), b = Line(0, 10, 0, 10, 0, 0);
    for (const bool first : {true, false}) {
        SCOPED_TRACE(first);
        const tag_t help = POINT_create_extract(part, kNow, Point(4, 6, 0), NULL_TAG);
        ASSERT_TRUE(SO_is_so(help));
        RM_condemn_entity_quick(help);
        const tag_t point = POINT_create_two_curves(part, kNow, a, b, first ? help : NULL_TAG, first ? NULL_TAG : help);
        EXPECT_FALSE(SO_is_so(help));
        ExpectNear3(PositionOf(help), 5, 5, 0, kTol);
        tag_t c1 = NULL_TAG, c2 = NULL_TAG, h1 = NULL_TAG, h2 = NULL_TAG;
        POINT_ask_two_curves_geometry(point, &c1, &c2, &h1, &h2);
        EXPECT_EQ(first ? h1 : h2, help);
    }
}

// A surface-curve copy takes the curve's copy and keeps a face that was not
// copied as it is: only the curve is checked.
TEST_F(IntersectionPoints, SurfaceCurveCopyChecksOnlyTheCurve) {
    const tag_t face = testsupport::QuarterCylinderFace(part);
    const tag_t line = Line(0, 0, 10, 30, 30, 10);
    const tag_t point = POINT_create_surface_curve(part, kNow, face, line, NULL_TAG, NULL_TAG);
    CMCP_closure* closure = CMCP_create_closure(false);
    tag_t lineCopy = NULL_TAG, copy = NULL_TAG;
    ASSERT_EQ(CMCP_copy_object(closure, line, &lineCopy), 0);
    ASSERT_EQ(CMCP_copy_object(closure, point, &copy), 0);
    CMCP_delete_closure(closure);
    tag_t f = NULL_TAG, c = NULL_TAG;
    POINT_ask_surface_curve(copy, &f, &c);
    EXPECT_EQ(f, face);
    EXPECT_EQ(c, lineCopy);
    EXPECT_NE(RecordOf(copy), nullptr);
    EXPECT_NE(RecordOf(copy), RecordOf(point));

    // A copy of the curve that runs the other way turns the copy's sense, and
    // leaves the source's as it was; one that runs the same way keeps it.
    const auto flagOf = [](tag_t p) {
        return static_cast<POINT_surface_curve_parms*>(SO_ask_parms(p))->GetVectorFlag();
    };
    const bool before = flagOf(point);
    const double pick[3] = {15, 15, 10};
    for (const bool turned : {true, false}) {
        CMCP_set_object_pick_point(line, lineCopy, pick, turned ? 1 : 0);
        closure = CMCP_create_closure(false);
        OM_insert_into_tag_map(CMCP_ask_copy_map(closure), line, lineCopy);
        tag_t again = NULL_TAG;
        ASSERT_EQ(CMCP_copy_object(closure, point, &again), 0);
        CMCP_delete_closure(closure);
        CMCP_clear_object_pick_points();
        EXPECT_EQ(flagOf(again), turned ? !before : before) << turned;
        EXPECT_EQ(flagOf(point), before) << turned;
    }
}

}  // namespace

// The point where a curve joined from a section meets a datum plane; a failing
// step answers its code and leaves nothing behind, the joined curve included.
TEST_F(IntersectionPoints, FacesAndCurvesThroughASmartCompositeCurve) {
    const MTX3_s rows{{0, 1, 0, 0, 0, 1, 1, 0, 0}};  // normal X: the plane x = 5
    const tag_t plane = DPLANE_create_doubles(part, kNow, Math::Point3{5, 0, 0}, rows);
    const auto section = [&](std::vector<tag_t> curves) {
        std::vector<SC_section_data_s> data(curves.size());
        for (std::size_t i = 0; i < curves.size(); ++i)
            SC_init_section_data(SC_RULE_CURVES, curves[i], false, 1e-5, 1e-3, 0.5, &data[i]);
        const double at[3] = {0, 0, 0}, along[3] = {1, 0, 0};
        tag_t made = NULL_TAG;
        EXPECT_EQ(SC_create_section(curves.front(), static_cast<int>(curves.size()), data.data(), curves.front(), at,
                                    along, false, &made),
                  0);
        return made;
    };
    const tag_t corner = section({Line(0, 0, 0, 4, 0, 0), Line(4, 0, 0, 10, 3, 0)});
    tag_t point = 7;
    ASSERT_EQ(POINT_create_at_intersection_between_faces_and_curves(part, kNow, plane, corner, Point(5, 1, 0), NULL_TAG,
                                                                    1e-3, &point),
              0);
    ExpectNear3(PositionOf(point), 5, 0.5, 0, kTol);
    tag_t face = NULL_TAG, curve = NULL_TAG;
    POINT_ask_surface_curve(point, &face, &curve);
    EXPECT_EQ(face, plane);
    EXPECT_TRUE(IsSmartCompositeCurve(curve));
    // The help points keep their places: only the second one given.
    const tag_t second = Point(5, 2, 0);
    ASSERT_EQ(POINT_create_at_intersection_between_faces_and_curves(part, kNow, plane, corner, NULL_TAG, second, 1e-3,
                                                                    &point),
              0);
    tag_t helps[2] = {7, 7};
    POINT_ask_surface_curve_geometry(point, &face, &curve, &helps[0], &helps[1]);
    EXPECT_EQ(std::vector<tag_t>(helps, helps + 2), (std::vector<tag_t>{NULL_TAG, second}));

    // With the version gate that asks, a point on a composite curve that has not
    // updated yet waits for it, although the curve's placeholder (a line from the
    // origin along X) would meet the plane x = 0.5.
    const tag_t near = DPLANE_create_doubles(part, kNow, Math::Point3{0.5, 0, 0}, rows);
    const tag_t waiting = CreateSmartCompositeCurve(part, corner, SO_update_dont_update, 1e-3);
    const tag_t later = POINT_create_surface_curve(part, SO_update_dont_update, near, waiting, NULL_TAG, NULL_TAG);
    SO_set_version_gates(later, SO_VERSION_QV8);
    auto* parms = static_cast<POINT_surface_curve_parms*>(SO_ask_parms(later));
    Math::Point3 at;
    EXPECT_EQ(parms->evaluate_point_parms(SO_update_mode_initial, at, &at), SO_evaluate_failed);
    // So does a two-curve point, whichever of its curves the composite is; without
    // the gate it reads the placeholder.
    const tag_t across = Line(0.5, -1, 0, 0.5, 1, 0);
    for (const bool first : {true, false}) {
        const tag_t twoCurves = POINT_create_two_curves(part, SO_update_dont_update, first ? waiting : across,
                                                        first ? across : waiting, NULL_TAG, NULL_TAG);
        auto* two = static_cast<POINT_two_curves_parms*>(SO_ask_parms(twoCurves));
        SO_set_version_gates(twoCurves, SO_VERSION_QV8);
        EXPECT_EQ(two->evaluate_point_parms(SO_update_mode_initial, at, &at), SO_evaluate_failed) << first;
        SO_set_version_gates(twoCurves, SO_VERSION_CURRENT & ~SO_VERSION_QV8);
        EXPECT_EQ(two->evaluate_point_parms(SO_update_mode_initial, at, &at), SO_evaluate_ok) << first;
        ExpectNear3(at, 0.5, 0, 0, kTol);
    }
    EXPECT_EQ(SO_evaluate(waiting), SO_update_changed);
    EXPECT_EQ(SO_evaluate(later), SO_update_changed);
    ExpectNear3(PositionOf(later), 0.5, 0, 0, kTol);
    // Only a composite curve is waited for: another curve out of date is read as
    // it stands.
    const tag_t stale = Line(0, 1, 0, 10, 1, 0);
    RM_set_out_of_date_state(stale, true);
    const tag_t onStale = POINT_create_surface_curve(part, SO_update_dont_update, near, stale, NULL_TAG, NULL_TAG);
    SO_set_version_gates(onStale, SO_VERSION_QV8);
    EXPECT_EQ(static_cast<POINT_surface_curve_parms*>(SO_ask_parms(onStale))
                  ->evaluate_point_parms(SO_update_mode_initial, at, &at),
              SO_evaluate_ok);
    ExpectNear3(at, 0.5, 1, 0, kTol);

    const struct {
        const char* what;
        int code;
        tag_t faces, section;
    } failures[] = {
        {"two loops", SMART_COMPOSITE_ERR, plane, section({Line(0, 5, 0, 3, 5, 0), Line(0, 9, 0, 3, 9, 0)})},
        {"a plane the curve does not meet", POINT_ERR_CANNOT_INTERSECT,
         DPLANE_create_doubles(part, kNow, Math::Point3{50, 0, 0}, rows), corner},
    };
    for (const auto& f : failures) {
        UPDATE_do_delete_no_update();  // what earlier updates left to delete goes first
        const std::size_t before = OM_ask_object_count();
        point = 7;
        EXPECT_EQ(POINT_create_at_intersection_between_faces_and_curves(part, kNow, f.faces, f.section, NULL_TAG,
                                                                        NULL_TAG, 1e-3, &point),
                  f.code)
            << f.what;
        EXPECT_EQ(point, NULL_TAG) << f.what;
        EXPECT_EQ(OM_ask_object_count(), before) << f.what << ": something was left behind";
    }
}

namespace {

// A new second curve that runs the other way through the pick point turns the
// sense the record reads it in; one that runs the same way keeps it.
TEST_F(IntersectionPoints, ANewSecondCurveThatRunsTheOtherWayTurnsTheSense) {
    const tag_t across = Line(2, -1, 0, 2, 1, 0), along = Line(0, 0, 0, 10, 0, 0);
    const tag_t point = POINT_create_two_curves(part, kNow, across, along, NULL_TAG, NULL_TAG);
    auto* parms = static_cast<POINT_two_curves_parms*>(SO_ask_parms(point));
    ASSERT_FALSE(parms->GetVectorFlag());
    const double pick[3] = {2, 0, 0};
    // Replaces `old` by a line along X, turned or not through the pick point.
    const auto replace = [&](SO_parms* definition, tag_t old, bool turned) {
        const tag_t replacement = turned ? Line(10, 0, 0, 0, 0, 0) : Line(0, 0, 0, 10, 0, 0);
        CMCP_set_object_pick_point(old, replacement, pick, turned ? 1 : 0);
        OM_tag_map* map = OM_create_tag_map();
        OM_insert_into_tag_map(map, old, replacement);
        EXPECT_EQ(definition->replace_parents(map), 0);
        OM_delete_tag_map(map);
        CMCP_clear_object_pick_points();
        return replacement;
    };
    for (const bool turned : {true, false}) {
        const tag_t replacement = replace(parms, parms->GetCurve2(), turned);
        EXPECT_EQ(parms->GetCurve2(), replacement);
        EXPECT_TRUE(parms->GetVectorFlag()) << turned;
    }
    // The surface-curve point turns the sense of its curve alike.
    const MTX3_s rows{{0, 1, 0, 0, 0, 1, 1, 0, 0}};  // normal X: the plane x = 2
    const tag_t plane = DPLANE_create_doubles(part, kNow, Math::Point3{2, 0, 0}, rows);
    const tag_t onPlane = POINT_create_surface_curve(part, kNow, plane, along, NULL_TAG, NULL_TAG);
    auto* surfaceCurve = static_cast<POINT_surface_curve_parms*>(SO_ask_parms(onPlane));
    ASSERT_FALSE(surfaceCurve->GetVectorFlag());
    for (const bool turned : {true, false}) {
        const tag_t replacement = replace(surfaceCurve, surfaceCurve->GetCurve(), turned);
        EXPECT_EQ(surfaceCurve->GetCurve(), replacement);
        EXPECT_TRUE(surfaceCurve->GetVectorFlag()) << turned;
    }
}

}  // namespace
