// Point along a curve: the walk from the reference point's foot by distance or
// share, in either sense; following the parents through update, undo, save and
// load (without the section an older file names); a walk off the curve; the sense kept when the curve is replaced or
// copied the other way round; the creator's refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "bedrock/om_undo.h"
#include "core/es_line.h"
#include "core/es_arc.h"
#include "core/caegeom_utility.h"
#include "curves/WireFrame_SmartCompositeCurveParms.h"
#include "curves/smart_composite.h"
#include "core/es_point.h"
#include "docu/exp.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/update.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "instances/context.h"
#include "points/POINT.h"
#include "points/point.h"
#include "points/point_along_curve.h"
#include "points/point_on_curve.h"
#include "scalars/scalar.h"
#include "testsupport/curve_part.h"
#include "testsupport/curves.h"
#include "testsupport/errors.h"
#include "testsupport/expect.h"
#include "testsupport/kernel.h"
#include "testsupport/occurrences.h"
#include "testsupport/part.h"
#include "numera/vector.h"
#include "timeline/cmcp.h"

using namespace Orvo;
using testsupport::CodeOf;
using testsupport::ExpectNear3;
using testsupport::PositionOf;

namespace {

constexpr double kTol = 1e-9;
constexpr SO_update_option_t kNow = SO_update_within_modeling;

class PointAlongCurve : public testsupport::LibraryPartTest {
protected:
    tag_t Point(double x, double y, double z) {
        const double at[3] = {x, y, z};
        tag_t p = NULL_TAG;
        ES_create_point_in_part(part, at, &p);
        return p;
    }
    tag_t Line(double x0, double y0, double z0, double x1, double y1, double z1) {
        const double ends[6] = {x0, y0, z0, x1, y1, z1};
        tag_t made = NULL_TAG;
        ES_create_line_in_part(part, ends, &made);
        return made;
    }
    tag_t Scalar(double value) { return SCALAR_create_double(part, kNow, value, 0); }
    POINT_along_curve_parms* Definition(tag_t point) {
        return static_cast<POINT_along_curve_parms*>(SO_ask_parms(point));
    }
};

// From the foot (3, 0, 0) of (3, 5, 0) on the line from the origin to (10, 0, 0).
TEST_F(PointAlongCurve, WalksFromTheFootInTheChosenSense) {
    const tag_t line = Line(0, 0, 0, 10, 0, 0);
    const tag_t reference = Point(3, 5, 0);
    const struct {
        const char* what;
        double distance;
        int option;
        bool flip;
        double x;
    } cases[] = {
        {"no distance gives the foot", 0, POINT_along_curve_distance, false, 3},
        {"along the curve", 2, POINT_along_curve_distance, false, 5},
        {"a negative distance walks back", -2, POINT_along_curve_distance, false, 1},
        {"flipped", 2, POINT_along_curve_distance, true, 1},
        {"flipped and negative", -2, POINT_along_curve_distance, true, 5},
        {"a constant share is a fraction", 0.5, POINT_along_curve_percent, false, 8},
        {"an unknown option reads as a distance", 2, 7, false, 5},
    };
    for (const auto& c : cases) {
        const tag_t point = POINT_create_along_curve(part, kNow, line, reference, Scalar(c.distance), c.option, c.flip);
        SCOPED_TRACE(c.what);
        ExpectNear3(PositionOf(point), c.x, 0, 0, kTol);
    }
    // The same user value means 50 % for an expression and 5000 % for a constant
    // (kept as the method reads it).
    const tag_t fifty = SCALAR_create_exp(part, kNow, EXP_create_system_exp_tag(part, "50"), 0);
    const tag_t byExpression = POINT_create_along_curve(part, kNow, line, reference, fifty, POINT_along_curve_percent,
                                                        false);
    ExpectNear3(PositionOf(byExpression), 8, 0, 0, kTol);
    EXPECT_EQ(CodeOf([&] {
                  POINT_create_along_curve(part, kNow, line, reference, Scalar(50), POINT_along_curve_percent, false);
              }),
              POINT_ERR_WALK_OFF_CURVE);
}

// Designing in context: with the part placed in an assembly (moved by (4, 10, 0))
// as the work occurrence, the curve is read as its occurrence there, the reference
// point is taken into the assembly for the projection and the result back into
// the part: the same place as without the context.
TEST_F(PointAlongCurve, InContextTheCurvesOccurrenceIsReadInTheAssembly) {
    const tag_t line = Line(0, 0, 0, 10, 0, 0);
    const tag_t reference = Point(3, 5, 0);
    const tag_t assembly = testsupport::NewPart("along_curve_assembly");
    const double move[16] = {1, 0, 0, 4, 0, 1, 0, 10, 0, 0, 1, 0, 0, 0, 0, 1};
    const tag_t partOcc = testsupport::PlaceInAssembly(assembly, part, move, "placed");
    ASSERT_NE(partOcc, NULL_TAG);
    ASSERT_NE(OCC_establish_occurrence(partOcc, line), NULL_TAG);
    CONTEXT_set_root_part_quiet(assembly);
    CONTEXT_set_work_occ(partOcc);
    ASSERT_TRUE(CONTEXT_ask_in_context());
    const tag_t point = POINT_create_along_curve(part, kNow, line, reference, Scalar(2), POINT_along_curve_distance,
                                                 false);
    ExpectNear3(PositionOf(point), 5, 0, 0, kTol);
    CONTEXT_set_root_part_quiet(part);
    CONTEXT_set_work_part(part);
    PART_close(assembly);
}

// In context an inch part's point walks its distance in inches: the curve's
// occurrence is read in the millimetre assembly, yet 2 along the line from the
// foot (3, 0, 0) is (5, 0, 0) of the part.
TEST_F(PointAlongCurve, InContextAnInchPartWalksInInches) {
    const tag_t inches = testsupport::NewPart("along_curve_inches", PART_UNITS_INCHES);
    const double ends[6] = {0, 0, 0, 10, 0, 0}, at[3] = {3, 5, 0};
    tag_t line = NULL_TAG, reference = NULL_TAG;
    ES_create_line_in_part(inches, ends, &line);
    ES_create_point_in_part(inches, at, &reference);
    const tag_t assembly = testsupport::NewPart("along_curve_mm_assembly");
    const double move[16] = {1, 0, 0, 4, 0, 1, 0, 10, 0, 0, 1, 0, 0, 0, 0, 1};
    const tag_t partOcc = testsupport::PlaceInAssembly(assembly, inches, move, "placed");
    ASSERT_NE(OCC_establish_occurrence(partOcc, line), NULL_TAG);
    CONTEXT_set_root_part_quiet(assembly);
    CONTEXT_set_work_occ(partOcc);
    ASSERT_TRUE(CONTEXT_ask_in_context());
    const tag_t point = POINT_create_along_curve(
        inches, kNow, line, reference, SCALAR_create_double(inches, kNow, 2, 0), POINT_along_curve_distance, false);
    const Math::Point3 walked = PositionOf(point);
    CONTEXT_set_root_part_quiet(part);
    CONTEXT_set_work_part(part);
    PART_close(assembly);
    PART_close(inches);
    ExpectNear3(walked, 5, 0, 0, kTol);
}

// In context a curve with no occurrence under the work occurrence (here the
// assembly's own) is read as it stands: the reference point is not carried into
// the assembly.
TEST_F(PointAlongCurve, InContextACurveOutsideTheWorkOccurrenceIsReadAsItStands) {
    const tag_t assembly = testsupport::NewPart("along_curve_outside_assembly");
    const double ends[6] = {0, 0, 0, 10, 0, 0};
    tag_t line = NULL_TAG;
    ES_create_line_in_part(assembly, ends, &line);
    const tag_t reference = Point(3, 5, 0);
    const double move[16] = {1, 0, 0, 4, 0, 1, 0, 10, 0, 0, 1, 0, 0, 0, 0, 1};
    const tag_t partOcc = testsupport::PlaceInAssembly(assembly, part, move, "placed");
    CONTEXT_set_root_part_quiet(assembly);
    CONTEXT_set_work_occ(partOcc);
    ASSERT_TRUE(CONTEXT_ask_in_context());
    const tag_t point = POINT_create_along_curve(part, kNow, line, reference, Scalar(2), POINT_along_curve_distance,
                                                 false);
    const Math::Point3 walked = PositionOf(point);
    CONTEXT_set_root_part_quiet(part);
    CONTEXT_set_work_part(part);
    PART_close(assembly);
    ExpectNear3(walked, 5, 0, 0, kTol);
}

// A walk beyond the end of an open curve is refused with the method's message,
// and nothing is left behind.
TEST_F(PointAlongCurve, AWalkOffTheCurveIsRefused) {
    const tag_t line = Line(0, 0, 0, 10, 0, 0);
    const tag_t reference = Point(3, 5, 0);
    const tag_t far = Scalar(20);
    const std::size_t objects = OM_ask_object_count();
    const std::string text = testsupport::RaisedText(POINT_ERR_WALK_OFF_CURVE, [&] {
        POINT_create_along_curve(part, kNow, line, reference, far, POINT_along_curve_distance, false);
    });
    EXPECT_NE(text.find("Location on arc must be between 0 and 1"), std::string::npos) << text;
    EXPECT_EQ(OM_ask_object_count(), objects);
}

TEST_F(PointAlongCurve, FollowsItsParentsThroughUpdateUndoSaveAndLoad) {
    const tag_t fixturePart = part;
    testsupport::ScratchPart file("point_along_curve_follow");
    part = file.Tag();
    const tag_t line = Line(0, 0, 0, 10, 0, 0);
    const tag_t reference = Point(3, 5, 0);
    const tag_t distance = Scalar(2);
    const tag_t point = POINT_create_along_curve(part, kNow, line, reference, distance, POINT_along_curve_distance,
                                                 false);
    const OM_undo_mark_t mark = OM_set_undo_mark();
    POINT_set_coordinates(reference, Math::Point3{6, -1, 0});
    UPDATE_log_entity_to_update(reference);
    ASSERT_EQ(UPDATE_do_update(), 0);
    ExpectNear3(PositionOf(point), 8, 0, 0, kTol);
    OM_rollback_to_mark(mark);
    ExpectNear3(PositionOf(point), 5, 0, 0, kTol);

    // As an older file holds it: the section the curve was picked from, which a
    // loaded part does not keep.
    const tag_t composite = CreateSmartCompositeCurveFromCurve(part, line, kNow);
    const tag_t section = static_cast<WireFrame::SmartCompositeCurveParms*>(SO_ask_parms(composite))->GetSection();
    ASSERT_NE(section, NULL_TAG);
    Definition(point)->SetSection(section);
    ASSERT_TRUE(Definition(point)->HasSection());

    const tag_t loaded = file.SaveAndReopen();
    part = loaded;
    CONTEXT_set_work_part(loaded);
    tag_t state = NULL_TAG, found = NULL_TAG;
    RM_cycle_entities_by_type(loaded, 2, &state);
    while (tag_t t = RM_next_entity_of_type(loaded, 2, &state))
        if (SO_is_so(t)) found = t;
    ASSERT_NE(found, NULL_TAG);
    ExpectNear3(PositionOf(found), 5, 0, 0, kTol);
    EXPECT_FALSE(Definition(found)->HasSection());
    const tag_t loadedReference = Definition(found)->GetPoint();
    POINT_set_coordinates(loadedReference, Math::Point3{1, 1, 1});
    UPDATE_log_entity_to_update(loadedReference);
    ASSERT_EQ(UPDATE_do_update(), 0);
    ExpectNear3(PositionOf(found), 3, 0, 0, kTol);
    part = fixturePart;
    CONTEXT_set_work_part(part);
}

// A new or copied curve that runs the other way turns the sense, so the point
// stays on the same side of the foot.
TEST_F(PointAlongCurve, ACurveThatRunsTheOtherWayKeepsTheSide) {
    const tag_t line = Line(0, 0, 0, 10, 0, 0);
    const tag_t reference = Point(3, 5, 0);
    const tag_t point = POINT_create_along_curve(part, kNow, line, reference, Scalar(2), POINT_along_curve_distance,
                                                 false);
    const tag_t turned = Line(10, 0, 0, 0, 0, 0);
    const double pick[3] = {3, 0, 0};
    CMCP_set_object_pick_point(line, turned, pick, 1);
    OM_tag_map* map = OM_create_tag_map();
    OM_insert_into_tag_map(map, line, turned);
    EXPECT_EQ(SO_ask_parms(point)->replace_parents(map), 0);
    OM_delete_tag_map(map);
    CMCP_clear_object_pick_points();
    EXPECT_TRUE(Definition(point)->GetFlip());
    UPDATE_log_entity_to_update(point);
    ASSERT_EQ(UPDATE_do_update(), 0);
    ExpectNear3(PositionOf(point), 5, 0, 0, kTol);

    // A copy needs the copy of its curve.
    CMCP_closure* closure = CMCP_create_closure(false);
    tag_t copy = NULL_TAG;
    EXPECT_EQ(CMCP_copy_object(closure, point, &copy), POINT_ERR_COPY);
    const auto failures = CMCP_ask_paste_failures(closure);
    ASSERT_FALSE(failures.empty());
    EXPECT_EQ(failures.back().code, POINT_ERR_COPY_ALONG_CURVE);
    CMCP_delete_closure(closure);
    closure = CMCP_create_closure(false);
    tag_t curveCopy = NULL_TAG;
    ASSERT_EQ(CMCP_copy_object(closure, turned, &curveCopy), 0);
    ASSERT_EQ(CMCP_copy_object(closure, point, &copy), 0);
    EXPECT_EQ(Definition(copy)->GetCurve(), curveCopy);
    EXPECT_TRUE(Definition(copy)->GetFlip());
    CMCP_delete_closure(closure);
}

// A solid edge is walked as it is: its foot and a point one unit further lie on
// the edge, and an update leaves no curve behind.
TEST_F(PointAlongCurve, WalksAlongASolidEdge) {
    const int body = testsupport::SolidBlockMm(10);
    PX_create_body_entities(part, body);
    const tag_t edge = pxlook(testsupport::EdgesOf(body).front());
    ASSERT_NE(edge, NULL_TAG);
    const tag_t reference = Point(4, 4, 4);
    const tag_t foot = POINT_create_along_curve(part, kNow, edge, reference, Scalar(0), 0, false);
    const tag_t step = POINT_create_along_curve(part, kNow, edge, reference, Scalar(1), 0, false);
    const tag_t back = POINT_create_along_curve(part, kNow, edge, reference, Scalar(1), 0, true);
    const Math::Point3 f = PositionOf(foot), a = PositionOf(step), b = PositionOf(back);
    EXPECT_NEAR(Math::Norm(a - f), 1.0, kTol);
    EXPECT_NEAR(Math::Norm(b - f), 1.0, kTol);
    EXPECT_NEAR(Math::Norm(a - b), 2.0, kTol);  // opposite sides of the foot
    const std::size_t objects = OM_ask_object_count();
    UPDATE_log_entity_to_update(reference);
    ASSERT_EQ(UPDATE_do_update(), 0);
    EXPECT_EQ(OM_ask_object_count(), objects);
}

TEST_F(PointAlongCurve, CreatorRefusesWrongInputsChangingNothing) {
    const tag_t line = Line(0, 0, 0, 10, 0, 0);
    const tag_t reference = Point(3, 5, 0);
    const tag_t s = Scalar(1);
    const auto nothing = [] { return std::vector<double>{}; };
    const testsupport::CodedRefusalCase cases[] = {
        {"no curve", 660008, [&] { POINT_create_along_curve(part, kNow, NULL_TAG, reference, s, 0, false); }, nothing},
        {"a scalar as curve", 660008, [&] { POINT_create_along_curve(part, kNow, s, reference, s, 0, false); },
         nothing},
        {"a line as point", 660008, [&] { POINT_create_along_curve(part, kNow, line, line, s, 0, false); }, nothing},
        {"a point as distance", 660008,
         [&] { POINT_create_along_curve(part, kNow, line, reference, reference, 0, false); }, nothing},
        // Made without update, nothing evaluates the inputs: the creator itself
        // refuses them.
        {"waiting: a line as point", 660008,
         [&] { POINT_create_along_curve(part, SO_update_dont_update, line, line, s, 0, false); }, nothing},
        {"waiting: a scalar as curve", 660008,
         [&] { POINT_create_along_curve(part, SO_update_dont_update, s, reference, s, 0, false); }, nothing},
    };
    testsupport::ExpectRefusedChangingNothing(cases);
}

}  // namespace

namespace {

// A position off the curve is carried to its closest point, with that point's
// parameter; a position on the curve keeps itself.
TEST_F(PointAlongCurve, ProjectionOntoTheCurve) {
    const tag_t line = Line(0, 0, 0, 10, 0, 0);
    Orvo::Math::Point3 foot;
    double t = -1.0;
    ASSERT_TRUE(POINT_project_point_on_curve(line, Orvo::Math::Point3{3, 4, 0}, &foot, &t));
    testsupport::ExpectNear3(foot, 3, 0, 0, 1e-9);
    EXPECT_NEAR(t, 0.3, 1e-9);
    ASSERT_TRUE(POINT_project_point_on_curve(line, Orvo::Math::Point3{6, 0, 0}, &foot, &t));
    testsupport::ExpectNear3(foot, 6, 0, 0, 0);
    EXPECT_NEAR(t, 0.6, 1e-9);
    // On an arc the position itself, to the last bit; past a line's end the
    // closest point of the curve extended beyond its ends: the position again.
    const double arcData[6] = {0.0, 3.0, 0, 0, 0, 7};  // start and end angle, centre, radius
    tag_t arc = NULL_TAG;
    ES_create_arc_in_part(part, arcData, NULL_TAG, &arc);
    const Orvo::Math::Point3 onArc{7 * std::cos(1.1), 7 * std::sin(1.1), 0};
    ASSERT_TRUE(POINT_project_point_on_curve(arc, onArc, &foot, &t));
    EXPECT_EQ(foot.x, onArc.x);
    EXPECT_EQ(foot.y, onArc.y);
    ASSERT_TRUE(POINT_project_point_on_curve(line, Orvo::Math::Point3{14, 0, 0}, &foot, &t));
    testsupport::ExpectNear3(foot, 14, 0, 0, 1e-9);
    EXPECT_NEAR(t, 1.4, 1e-9);
    // A tag that is no curve has no evaluator: no projection.
    const double at[3] = {1, 2, 3};
    tag_t plain = NULL_TAG;
    ES_create_point_in_part(part, at, &plain);
    EXPECT_FALSE(POINT_project_point_on_curve(plain, Orvo::Math::Point3{1, 2, 3}, &foot, &t));
}

// A definition without its curve fails its evaluation; under the newer version
// so does one whose reference point is out of date (and under an older version
// it evaluates).
TEST_F(PointAlongCurve, NoCurveOrAnOutOfDateReferenceFails) {
    const tag_t reference = Point(3, 5, 0);
    const tag_t point = POINT_create_along_curve(part, kNow, Line(0, 0, 0, 10, 0, 0), reference, Scalar(2),
                                                 POINT_along_curve_distance, false);
    POINT_along_curve_parms* parms = Definition(point);
    Math::Point3 at;
    ASSERT_TRUE(SO_is_qv75_version_set(point));
    RM_set_out_of_date_state(reference, true);
    EXPECT_EQ(parms->evaluate_point_parms(SO_update_mode_normal, at, &at), SO_evaluate_failed);
    SO_set_version_gates(point, SO_VERSION_CURRENT & ~SO_VERSION_QV75);
    EXPECT_EQ(parms->evaluate_point_parms(SO_update_mode_normal, at, &at), SO_evaluate_ok);
    ExpectNear3(at, 5, 0, 0, kTol);
    RM_set_out_of_date_state(reference, false);
    for (const tag_t none : {NULL_TAG, OM_ask_tombstone_tag()}) {
        parms->SetCurve(none);
        EXPECT_EQ(parms->evaluate_point_parms(SO_update_mode_normal, at, &at), SO_evaluate_failed) << none;
    }
    // A curve that cannot be evaluated is an internal error.
    parms->SetCurve(reference);
    EXPECT_EQ(CodeOf([&] { parms->evaluate_point_parms(SO_update_mode_normal, at, &at); }), Error::kInternalErrorCode);
}

// Sense bookkeeping: a replacement that runs the same way keeps the flip; a copy
// whose curve copy runs against the original takes the negated flip; a failure
// names the point; a base copy that fails answers its own code and registers
// nothing of this kind.
TEST_F(PointAlongCurve, CopiesAndReplacementsKeepTheSideOnlyWhenReversed) {
    const tag_t line = Line(0, 0, 0, 10, 0, 0);
    const tag_t point = POINT_create_along_curve(part, kNow, line, Point(3, 5, 0), Scalar(2),
                                                 POINT_along_curve_distance, false);
    const tag_t same = Line(0, 1, 0, 10, 1, 0);
    const double pick[3] = {3, 0, 0};
    CMCP_set_object_pick_point(line, same, pick, 0);
    OM_tag_map* map = OM_create_tag_map();
    OM_insert_into_tag_map(map, line, same);
    EXPECT_EQ(SO_ask_parms(point)->replace_parents(map), 0);
    OM_delete_tag_map(map);
    CMCP_clear_object_pick_points();
    EXPECT_FALSE(Definition(point)->GetFlip());

    CMCP_closure* closure = CMCP_create_closure(false);
    tag_t copy = NULL_TAG;
    EXPECT_EQ(CMCP_copy_object(closure, point, &copy), POINT_ERR_COPY);
    auto failures = CMCP_ask_paste_failures(closure);
    ASSERT_FALSE(failures.empty());
    EXPECT_EQ(failures.back().object, point);
    CMCP_delete_closure(closure);

    closure = CMCP_create_closure(false);
    tag_t curveCopy = NULL_TAG;
    ASSERT_EQ(CMCP_copy_object(closure, same, &curveCopy), 0);
    CMCP_set_object_pick_point(same, curveCopy, pick, 1);
    ASSERT_EQ(CMCP_copy_object(closure, point, &copy), 0);
    CMCP_clear_object_pick_points();
    EXPECT_EQ(Definition(copy)->GetCurve(), curveCopy);
    EXPECT_TRUE(Definition(copy)->GetFlip());
    CMCP_delete_closure(closure);

    const tag_t target = POINT__create(part, POINT_along_curve_parmsClassId);
    CMCP_closure* open = CMCP_create_closure(false);
    EXPECT_EQ(SO_ask_parms(point)->copy(point, nullptr, target), 670001);
    EXPECT_TRUE(CMCP_ask_paste_failures(open).empty());
    CMCP_delete_closure(open);
}

// A curve of the analysis application is its own: the call is handed over with
// every argument, and nothing is made here.
TEST_F(PointAlongCurve, AlongTheAnalysisApplicationsCurveIsItsOwn) {
    static struct {
        tag_t part, curve, point, scalar;
        SO_update_option_t option;
        int along;
        bool flip;
    } received;
    CAEGEOM_UTILITY_funcs_s table{};
    table.point_create_along_curve = [](tag_t p, SO_update_option_t option, tag_t curve, tag_t point, tag_t scalar,
                                        int along, bool flip) -> tag_t {
        received = {p, curve, point, scalar, option, along, flip};
        return 5200;
    };
    const tag_t caeCurve = POINT__create(part, CAE_POINT_parmsClassId);
    SO_update_called_from_create(caeCurve, SO_update_dont_update);
    const tag_t reference = Point(1, 2, 3), s = Scalar(4);
    const std::size_t objects = OM_ask_object_count();
    CAEGEOM_UTILITY_register_funcs(table);
    const tag_t made = POINT_create_along_curve(part, SO_update_after_modeling, caeCurve, reference, s,
                                                POINT_along_curve_distance, true);
    CAEGEOM_UTILITY_register_funcs(CAEGEOM_UTILITY_funcs_s{});
    EXPECT_EQ(made, 5200u);
    EXPECT_EQ(received.part, part);
    EXPECT_EQ(received.curve, caeCurve);
    EXPECT_EQ(received.point, reference);
    EXPECT_EQ(received.scalar, s);
    EXPECT_EQ(received.option, SO_update_after_modeling);
    EXPECT_EQ(received.along, POINT_along_curve_distance);
    EXPECT_TRUE(received.flip);
    EXPECT_EQ(OM_ask_object_count(), objects);
}

}  // namespace
