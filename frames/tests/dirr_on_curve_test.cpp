// Directions on curves taken at a point: the nearest curve point of a point, the
// curve a point lies on, the directions that points on curves make for
// themselves, and the curve parameter read and set as a value, a scalar or an
// expression; each follows its parents through update, undo, copy, save and load.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/om_undo.h"
#include "core/es_arc.h"
#include "core/es_line.h"
#include "core/es_point.h"
#include "curves/line_services.h"
#include "startup/startup.h"
#include "docu/errors.h"
#include "docu/exp.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "docu/update.h"
#include "docusolid/section.h"
#include "docutools/bcurve_entities.h"
#include "frames/DIRR.h"
#include "frames/dirr.h"
#include "numera/vector.h"
#include "points/POINT.h"
#include "points/point.h"
#include "points/point_extract.h"
#include "points/point_on_curve.h"
#include "scalars/scalar.h"
#include "testsupport/curve_part.h"
#include "testsupport/errors.h"
#include "testsupport/expect.h"
#include "testsupport/log.h"
#include "testsupport/part.h"
#include "testsupport/records.h"
#include "testsupport/curves.h"
#include "timeline/cmcp.h"

using namespace Orvo;
using Math::Point3;
using Math::Vector3;
using testsupport::CodeOf;
using testsupport::ExpectNear3;

namespace {

constexpr double kClose = 1e-9;
const double kHalf = std::sqrt(0.5);

class DirectionsOnCurvesAtPoints : public ::testing::Test {
protected:
    static void SetUpTestSuite() { LIBFIGUR_init_zwufun(); }
    void SetUp() override { CONTEXT_set_root_part_quiet(part.Tag()); }

    tag_t Part() const { return part.Tag(); }
    tag_t Scalar(double v) { return SCALAR_create_double(Part(), SO_update_within_modeling, v, 0); }
    tag_t PlainPoint(double x, double y, double z) { return testsupport::PlainPoint(Part(), x, y, z); }
    // The upper half of the circle of radius 6 about the origin in the XY plane.
    tag_t HalfCircle() {
        const double data[6] = {0.0, M_PI, 0, 0, 0, 6};
        tag_t arc = NULL_TAG;
        ES_create_arc_in_part(Part(), data, NULL_TAG, &arc);
        return arc;
    }
    tag_t Line(double x0, double y0, double x1, double y1) {
        const double ends[6] = {x0, y0, 0, x1, y1, 0};
        tag_t line = NULL_TAG;
        ES_create_line_in_part(Part(), ends, &line);
        return line;
    }
    static void Move(tag_t point, const Point3& to) {
        POINT_set_coordinates(point, to);
        UPDATE_log_entity_changed(point);
    }

    testsupport::ScratchPart part{"dirr_on_curve.prt"};
};

}  // namespace

// The nearest point of the half circle to a point: the tangent there, the normal
// to the centre; the direction follows the point through update and undo.
TEST_F(DirectionsOnCurvesAtPoints, AtTheNearestCurvePointFollowingThePoint) {
    const tag_t arc = HalfCircle();
    const tag_t point = PlainPoint(10, 10, 0);
    const tag_t tangent = DIRR__create_on_curve_at_point(Part(), SO_update_within_modeling, arc, point,
                                                         DIRR_ON_CURVE_TANGENT, false, false);
    ExpectNear3(DIRR_ask_point(tangent), 6 * kHalf, 6 * kHalf, 0, kClose);
    ExpectNear3(DIRR_ask_direction(tangent), -kHalf, kHalf, 0, kClose);
    const tag_t normal = DIRR__create_on_curve_at_point(Part(), SO_update_within_modeling, arc, point,
                                                        DIRR_ON_CURVE_NORMAL, true, false);
    ExpectNear3(DIRR_ask_direction(normal), kHalf, kHalf, 0, kClose);
    EXPECT_TRUE(DIRR_is_on_curve(normal));
    tag_t curve = NULL_TAG, at = NULL_TAG;
    int option = -1;
    bool flip = false, beyond = true;
    DIRR_get_on_curve_at_point_parms(normal, &curve, &at, &option, &flip, &beyond);
    EXPECT_EQ(curve, arc);
    EXPECT_EQ(at, point);
    EXPECT_EQ(option, DIRR_ON_CURVE_NORMAL);
    EXPECT_TRUE(flip);
    EXPECT_FALSE(beyond);

    const OM_undo_mark_t mark = OM_set_undo_mark();
    Move(point, {-3, 3 * std::sqrt(3.0), 0});  // 120 degrees round
    ASSERT_EQ(UPDATE_do_update(), 0);
    ExpectNear3(DIRR_ask_point(tangent), -3, 3 * std::sqrt(3.0), 0, kClose);
    ExpectNear3(DIRR_ask_direction(tangent), -std::sqrt(3.0) / 2, -0.5, 0, kClose);
    OM_rollback_to_mark(mark);
    ExpectNear3(DIRR_ask_point(tangent), 6 * kHalf, 6 * kHalf, 0, kClose);
}

// Below the half circle the nearest point depends on the search: the curve's end
// for the whole-range searches, the circle's continuation with `beyond` (newer
// directions), and the curve entity's own nearest point for older ones.
// A point above the arc or on it has its nearest point inside the arc, which
// every search finds.
TEST_F(DirectionsOnCurvesAtPoints, TheNearestPointSearchBeyondTheEnds) {
    const tag_t arc = HalfCircle();
    const tag_t below = PlainPoint(1, -10, 0), above = PlainPoint(0, 10, 0), on = PlainPoint(6 * kHalf, 6 * kHalf, 0);
    struct Case {
        tag_t point;
        int gates;
        bool beyond;
        Point3 anchor;
    };
    const double foot = 6 / std::sqrt(101.0);
    const Case cases[] = {
        {below, SO_VERSION_CURRENT, false, {6, 0, 0}},
        {below, SO_VERSION_CURRENT, true, {foot, -10 * foot, 0}},
        {below, 0, false, {6, 0, 0}},
        {below, 0, true, {6, 0, 0}},  // older directions never search beyond
        {above, SO_VERSION_CURRENT, false, {0, 6, 0}},
        {above, 0, false, {0, 6, 0}},
        {on, 0, false, {6 * kHalf, 6 * kHalf, 0}},
    };
    for (const Case& c : cases) {
        const tag_t dirr = DIRR__create_on_curve_at_point(Part(), SO_update_dont_update, arc, c.point,
                                                          DIRR_ON_CURVE_TANGENT, false, c.beyond);
        SO_set_version_gates(dirr, c.gates);
        ASSERT_EQ(SO_ask_parms(dirr)->update_so(SO_update_mode_normal), SO_update_changed);
        ExpectNear3(DIRR_ask_point(dirr), c.anchor.x, c.anchor.y, c.anchor.z, kClose);
        EXPECT_NEAR(Math::Norm(DIRR_ask_direction(dirr).data()), 1.0, 1e-12);
    }
}

// A line has no normal or binormal at a point whatever the update option; at a
// parameter the linear-curve refusal waits for an update after modelling, where
// the line's zero normal fails the evaluation instead (1520008).
TEST_F(DirectionsOnCurvesAtPoints, NoNormalOfALineAtAPointForAnyUpdateOption) {
    const tag_t line = Line(0, 0, 10, 0);
    const tag_t point = PlainPoint(4, 3, 0);
    const tag_t atPoint = DIRR__create_on_curve_at_point(Part(), SO_update_within_modeling, line, point,
                                                         DIRR_ON_CURVE_TANGENT, true, false);
    ExpectNear3(DIRR_ask_point(atPoint), 4, 0, 0, kClose);
    ExpectNear3(DIRR_ask_direction(atPoint), -1, 0, 0, kClose);

    struct Case {
        bool atAPoint;
        int option;
        SO_update_option_t update;
        int code;
    };
    const Case cases[] = {
        {true, DIRR_ON_CURVE_NORMAL, SO_update_within_modeling, 1520017},
        {true, DIRR_ON_CURVE_NORMAL, SO_update_after_modeling, 1520017},
        {true, DIRR_ON_CURVE_BINORMAL, SO_update_after_modeling, 1520018},
        {false, DIRR_ON_CURVE_NORMAL, SO_update_within_modeling, 1520017},
        {false, DIRR_ON_CURVE_BINORMAL, SO_update_within_modeling, 1520018},
        {false, DIRR_ON_CURVE_NORMAL, SO_update_after_modeling, DIRR_ERR_ZERO_VECTOR},
        {false, 3, SO_update_within_modeling, 1520038},
    };
    for (const Case& c : cases) {
        // Made without evaluating, given the option (the creators refuse one out of
        // range), then evaluated under the update option.
        const tag_t dirr = c.atAPoint ? DIRR__create_on_curve_at_point(Part(), SO_update_dont_update, line, point,
                                                                       DIRR_ON_CURVE_TANGENT, false, false)
                                      : DIRR_create_on_curve(Part(), SO_update_dont_update, line, Scalar(0.5),
                                                             DIRR_ON_CURVE_TANGENT, false);
        static_cast<DIRR_on_curve_parms*>(SO_ask_parms(dirr))->SetOption(c.option);
        SO_set_update_option(dirr, c.update);
        EXPECT_EQ(CodeOf([&] { SO_ask_parms(dirr)->update_so(SO_update_mode_normal); }), c.code)
            << c.atAPoint << " " << c.option << " " << c.update;
        ExpectNear3(DIRR_ask_direction(dirr), 0, 0, 0, 0);
    }
}

// Without a point or a curve the definition cannot be evaluated (1520028).
// One that refers to a section comes from a later version (1520038).
TEST_F(DirectionsOnCurvesAtPoints, MissingPointOrCurveAndAFutureDefinitionAreRefused) {
    const tag_t arc = HalfCircle();
    const tag_t point = PlainPoint(1, 1, 0);
    const std::size_t objects = OM_ask_object_count();
    EXPECT_EQ(CodeOf([&] {
                  DIRR__create_on_curve_at_point(Part(), SO_update_within_modeling, arc, NULL_TAG,
                                                 DIRR_ON_CURVE_TANGENT, false, false);
              }),
              1520028);
    EXPECT_EQ(CodeOf([&] {
                  DIRR__create_on_curve_at_point(Part(), SO_update_within_modeling, NULL_TAG, point,
                                                 DIRR_ON_CURVE_TANGENT, false, false);
              }),
              1520028);
    EXPECT_EQ(OM_ask_object_count(), objects);

    // A definition that refers to a section was made by a later version: none of
    // the three kinds evaluates it.
    SC_section_data_s data;
    SC_init_section_data(SC_RULE_CURVES, arc, false, 0.01, 0.01, 0.5, &data);
    const double start[3] = {0, 0, 0}, along[3] = {1, 0, 0};
    tag_t section = NULL_TAG;
    ASSERT_EQ(SC_create_section(arc, 1, &data, arc, start, along, false, &section), 0);
    const tag_t kinds[] = {
        DIRR_create_on_curve(Part(), SO_update_within_modeling, arc, Scalar(0.5), DIRR_ON_CURVE_TANGENT, false),
        DIRR__create_on_curve_at_point(Part(), SO_update_within_modeling, arc, point, DIRR_ON_CURVE_TANGENT, false,
                                       false),
        DirectionOnParentCurveAtPointParms::CreateDirection(Part(), SO_update_within_modeling, point, arc,
                                                            DIRR_ON_CURVE_TANGENT, false)};
    for (const tag_t dirr : kinds) {
        auto* parms = static_cast<DIRR_on_curve_parms*>(SO_ask_parms(dirr));
        parms->SetSection(section);
        const std::string text = testsupport::RaisedText(1520038, [&] { parms->update_so(SO_update_mode_normal); });
        EXPECT_NE(text.find("is from a future version"), std::string::npos) << text;
    }
}

// A point on a curve makes its own direction: at a parameter location the two
// share one scalar, so an edit of the parameter moves both; at an arc length it
// is taken at the point, searching the continuation while the point lies within
// the curve (the range test answers true outside the range, and the flag is
// built as stored parts carry it). A plain point has no such direction.
TEST_F(DirectionsOnCurvesAtPoints, DirectionsThatPointsOnCurvesMake) {
    const tag_t arc = HalfCircle();
    const tag_t t = Scalar(0.25);
    const tag_t atParameter = POINT_create_on_curve(Part(), SO_update_within_modeling, arc, t, false);
    const tag_t shared = DIRR_create_direction_from_point_on_curve(Part(), atParameter, SO_update_within_modeling,
                                                                   DIRR_ON_CURVE_TANGENT, false);
    tag_t curve = NULL_TAG, scalar = NULL_TAG;
    DIRR_ask_on_curve(shared, &curve, &scalar);
    EXPECT_EQ(curve, arc);
    EXPECT_EQ(scalar, t);
    ExpectNear3(DIRR_ask_point(shared), 6 * kHalf, 6 * kHalf, 0, kClose);
    SCALAR_set_double(t, 0.5);
    UPDATE_log_entity_changed(t);
    ASSERT_EQ(UPDATE_do_update(), 0);
    ExpectNear3(DIRR_ask_point(shared), 0, 6, 0, kClose);
    ExpectNear3(testsupport::PositionOf(atParameter), 0, 6, 0, kClose);
    ExpectNear3(DIRR_ask_direction(DIRR_create_on_curve_from_point(atParameter, true, SO_update_within_modeling)), 1, 0,
                0, kClose);
    // The point's own direction is the curve's normal there, on the point's scalar;
    // a point on a line, which has no normal, makes the line's tangent.
    const tag_t own = DIRR_create_direction_from_point(atParameter, SO_update_within_modeling);
    DIRR_ask_on_curve(own, &curve, &scalar);
    EXPECT_EQ(scalar, t);
    ExpectNear3(DIRR_ask_direction(own), 0, -1, 0, kClose);
    const tag_t onLine = POINT_create_on_curve(Part(), SO_update_within_modeling, Line(0, 0, 4, 3), Scalar(0.5), false);
    ExpectNear3(DIRR_ask_direction(DIRR_create_direction_from_point(onLine, SO_update_within_modeling)), 0.8, 0.6, 0,
                kClose);

    const tag_t byLength = POINT_create_on_curve(Part(), SO_update_within_modeling, arc, Scalar(M_PI),
                                                 POINT_on_curve_arc_length, false);
    const tag_t atPoint = DIRR_create_direction_from_point_on_curve(Part(), byLength, SO_update_within_modeling,
                                                                    DIRR_ON_CURVE_BINORMAL, false);
    EXPECT_TRUE(DIRR_is_of_subclass(atPoint, DIRR_on_curve_at_point_parmsClassId));
    int option = -1;
    bool flip = true, beyond = false;
    tag_t point = NULL_TAG;
    DIRR_get_on_curve_at_point_parms(atPoint, &curve, &point, &option, &flip, &beyond);
    EXPECT_EQ(point, byLength);
    EXPECT_TRUE(beyond);
    ExpectNear3(DIRR_ask_point(atPoint), 3 * std::sqrt(3.0), 3, 0, kClose);  // 30 degrees round
    ExpectNear3(DIRR_ask_direction(atPoint), 0, 0, 1, kClose);
    tag_t checked = DIRR_create_on_curve_at_point_checked(Part(), SO_update_within_modeling, arc, byLength,
                                                          DIRR_ON_CURVE_TANGENT, false);
    DIRR_get_on_curve_at_point_parms(checked, &curve, &point, &option, &flip, &beyond);
    EXPECT_TRUE(beyond);
    checked = DIRR_create_on_curve_at_point_checked(Part(), SO_update_within_modeling, arc, PlainPoint(0, 9, 0),
                                                    DIRR_ON_CURVE_TANGENT, false);
    DIRR_get_on_curve_at_point_parms(checked, &curve, &point, &option, &flip, &beyond);
    EXPECT_FALSE(beyond);
    // A point at a parameter never searches beyond; the options pass as given.
    checked = DIRR_create_on_curve_at_point_checked(Part(), SO_update_within_modeling, arc, atParameter,
                                                    DIRR_ON_CURVE_NORMAL, false);
    DIRR_get_on_curve_at_point_parms(checked, &curve, &point, &option, &flip, &beyond);
    EXPECT_FALSE(beyond);
    EXPECT_EQ(option, DIRR_ON_CURVE_NORMAL);
    EXPECT_FALSE(flip);
    // A direction at a parameter has no point to report.
    curve = point = 1;
    DIRR_get_on_curve_at_point_parms(shared, &curve, &point, &option, &flip, &beyond);
    EXPECT_EQ(curve, NULL_TAG);
    EXPECT_EQ(point, NULL_TAG);

    const tag_t plain = PlainPoint(1, 2, 3);
    EXPECT_EQ(CodeOf([&] {
                  DIRR_create_direction_from_point_on_curve(Part(), plain, SO_update_within_modeling,
                                                            DIRR_ON_CURVE_TANGENT, false);
              }),
              674550);
    EXPECT_EQ(DIRR_create_on_curve_from_point(plain, false, SO_update_within_modeling), NULL_TAG);
}

// With checking, a point handed to a creator as its curve and a missing argument
// of the curve and expression queries are assertions; sound calls report none.
// Without checking the expression query given no output does nothing.
TEST_F(DirectionsOnCurvesAtPoints, PointsAsCurvesAndMissingArgumentsAreAssertionsWithChecking) {
    const tag_t line = Line(-10, 3, 10, 3);
    const tag_t plain = PlainPoint(1, 2, 3);
    testsupport::CheckingLevel checking(1);
    EXPECT_EQ(CodeOf([&] {
                  DIRR_create_on_curve(Part(), SO_update_within_modeling, plain, Scalar(0.5), DIRR_ON_CURVE_TANGENT,
                                       false);
              }),
              Error::kAssertionFailedCode);
    tag_t dirr = NULL_TAG;
    EXPECT_EQ(CodeOf([&] {
                  dirr = DIRR_create_on_curve(Part(), SO_update_within_modeling, line, Scalar(0.5),
                                              DIRR_ON_CURVE_TANGENT, false);
              }),
              0);
    tag_t curve = NULL_TAG, t = NULL_TAG;
    EXPECT_EQ(CodeOf([&] { DIRR_ask_on_curve(dirr, &curve, &t); }), 0);
    EXPECT_EQ(curve, line);
    for (auto ask : {+[](tag_t d, tag_t*c, tag_t*u) { DIRR_ask_on_curve(NULL_TAG, c, u); },
                     +[](tag_t d, tag_t*, tag_t*u) { DIRR_ask_on_curve(d, nullptr, u); },
                     +[](tag_t d, tag_t*c, tag_t*) { DIRR_ask_on_curve(d, c, nullptr); }})
        EXPECT_EQ(CodeOf([&] { ask(dirr, &curve, &t); }), Error::kAssertionFailedCode);
    tag_t none = 1;
    EXPECT_EQ(CodeOf([&] { DIRR_ask_curve_u_param_exp(NULL_TAG, &none); }), Error::kAssertionFailedCode);
    EXPECT_EQ(CodeOf([&] { DIRR_ask_curve_u_param_exp(dirr, nullptr); }), Error::kAssertionFailedCode);
    {
        testsupport::CheckingLevel off(0);
        EXPECT_EQ(CodeOf([&] { DIRR_ask_curve_u_param_exp(dirr, nullptr); }), 0);
        tag_t c = 1, u = 1;
        EXPECT_EQ(CodeOf([&] { DIRR_ask_on_curve(NULL_TAG, &c, &u); }), 0);
        EXPECT_EQ(c, NULL_TAG);
        EXPECT_EQ(u, NULL_TAG);
        EXPECT_EQ(CodeOf([&] {
                      EXPECT_EQ(DIRR_create_on_curve_from_point(NULL_TAG, false, SO_update_within_modeling), NULL_TAG);
                  }),
                  0);
    }
    EXPECT_EQ(CodeOf([&] { DIRR_create_on_curve_from_point(NULL_TAG, false, SO_update_within_modeling); }),
              Error::kAssertionFailedCode);
    const tag_t sound = POINT_create_on_curve(Part(), SO_update_within_modeling, line, Scalar(0.5), false);
    EXPECT_EQ(CodeOf([&] { DIRR_create_on_curve_from_point(sound, false, SO_update_within_modeling); }), 0);

    // A replaced scalar is the one the direction keeps.
    const tag_t other = Scalar(0.25);
    DIRR_on_curve_replace_scalar(dirr, other);
    DIRR_ask_on_curve(dirr, &curve, &t);
    EXPECT_EQ(t, other);
    // A point on the curve without a parameter expression: the new expression
    // takes the direction's own value.
    const tag_t onLine = POINT_create_on_curve(Part(), SO_update_within_modeling, line, Scalar(0.75), false);
    EXPECT_EQ(CodeOf([&] { DIRR_on_curve_create_expression(onLine, dirr, SO_update_within_modeling); }), 0);
    tag_t exp = NULL_TAG;
    DIRR_ask_curve_u_param_exp(dirr, &exp);
    EXPECT_NE(exp, NULL_TAG);
    EXPECT_NEAR(DIRR_ask_curve_u_value(dirr), 0.25, 1e-12);
}

// The direction on the curve of its point: created without a curve it takes the
// point's curve; created with one it keeps it. Its parameter scalar receives the
// point's parameter at every evaluation, and a missing one is made then.
TEST_F(DirectionsOnCurvesAtPoints, OnTheCurveOfItsPoint) {
    const tag_t arc = HalfCircle();
    const tag_t t = Scalar(0.25);
    const tag_t point = POINT_create_on_curve(Part(), SO_update_within_modeling, arc, t, false);
    const tag_t follows = DirectionOnParentCurveAtPointParms::CreateDirection(Part(), SO_update_within_modeling, point,
                                                                              NULL_TAG, DIRR_ON_CURVE_TANGENT, false);
    tag_t curve = NULL_TAG, scalar = NULL_TAG;
    DIRR_ask_on_curve(follows, &curve, &scalar);
    EXPECT_EQ(curve, arc);
    ASSERT_NE(scalar, NULL_TAG);
    EXPECT_NE(scalar, t);
    EXPECT_NEAR(SCALAR_ask_double(scalar), 0.25, 1e-12);
    ExpectNear3(DIRR_ask_point(follows), 6 * kHalf, 6 * kHalf, 0, kClose);
    ExpectNear3(DIRR_ask_direction(follows), -kHalf, kHalf, 0, kClose);

    const tag_t line = Line(-10, 3, 10, 3);
    const tag_t keeps = DirectionOnParentCurveAtPointParms::CreateDirection(Part(), SO_update_within_modeling, point,
                                                                            line, DIRR_ON_CURVE_TANGENT, true);
    ExpectNear3(DIRR_ask_point(keeps), 6 * kHalf, 3, 0, kClose);
    ExpectNear3(DIRR_ask_direction(keeps), -1, 0, 0, kClose);
    DIRR_ask_on_curve(keeps, &curve, &scalar);
    EXPECT_EQ(curve, line);
    EXPECT_NEAR(SCALAR_ask_double(scalar), (6 * kHalf + 10) / 20, 1e-9);
    const tag_t keptScalar = scalar;

    SCALAR_set_double(t, 0.75);
    UPDATE_log_entity_changed(t);
    DIRR_on_curve_replace_scalar(follows, NULL_TAG);
    ASSERT_EQ(UPDATE_do_update(), 0);
    DIRR_ask_on_curve(follows, &curve, &scalar);
    ASSERT_NE(scalar, NULL_TAG);
    EXPECT_NEAR(SCALAR_ask_double(scalar), 0.75, 1e-12);
    ExpectNear3(DIRR_ask_point(follows), -6 * kHalf, 6 * kHalf, 0, kClose);
    ExpectNear3(DIRR_ask_point(keeps), -6 * kHalf, 3, 0, kClose);
    // A scalar it has is written, not replaced.
    DIRR_ask_on_curve(keeps, &curve, &scalar);
    EXPECT_EQ(scalar, keptScalar);
    EXPECT_NEAR(SCALAR_ask_double(scalar), (-6 * kHalf + 10) / 20, 1e-9);
    EXPECT_TRUE(DIRR_flip_direction(keeps));
    ExpectNear3(DIRR_ask_direction(keeps), 1, 0, 0, kClose);
}

// A parameter scalar that has been made smart keeps its own value; the direction
// is still taken at the point (no assertion at any checking level).
TEST_F(DirectionsOnCurvesAtPoints, ASmartParameterScalarIsNotOverwritten) {
    const tag_t point = POINT_create_on_curve(Part(), SO_update_within_modeling, HalfCircle(), Scalar(0.25), false);
    const tag_t follows = DirectionOnParentCurveAtPointParms::CreateDirection(Part(), SO_update_within_modeling, point,
                                                                              NULL_TAG, DIRR_ON_CURVE_TANGENT, false);
    const tag_t smart = SCALAR_create_exp(Part(), SO_update_within_modeling, EXP_create_system_exp_tag(Part(), "0.6"),
                                          0);
    DIRR_on_curve_replace_scalar(follows, smart);
    UPDATE_log_entity_to_update(follows);
    ASSERT_EQ(UPDATE_do_update(), 0);
    EXPECT_EQ(SCALAR_ask_double(smart), 0.6);
    ExpectNear3(DIRR_ask_point(follows), 6 * kHalf, 6 * kHalf, 0, kClose);
    ExpectNear3(DIRR_ask_direction(follows), -kHalf, kHalf, 0, kClose);
}

// A point attached to a curve through an extracted point (no transform) of a
// point on it: a direction made without a curve takes that curve (at creation,
// and again at each update when the source changes); one made with a curve
// keeps it, also through an update.
TEST_F(DirectionsOnCurvesAtPoints, AGivenCurveIsKeptAgainstThePointsAttachment) {
    const tag_t arc = HalfCircle();
    const tag_t onArc = POINT_create_on_curve(Part(), SO_update_within_modeling, arc, Scalar(0.25), false);
    const tag_t extracted = POINT_create_extract(Part(), SO_update_within_modeling, onArc, NULL_TAG);
    const tag_t line = Line(-10, 3, 10, 3);
    const tag_t follows = DirectionOnParentCurveAtPointParms::CreateDirection(
        Part(), SO_update_within_modeling, extracted, NULL_TAG, DIRR_ON_CURVE_TANGENT, false);
    const tag_t keeps = DirectionOnParentCurveAtPointParms::CreateDirection(
        Part(), SO_update_within_modeling, extracted, line, DIRR_ON_CURVE_TANGENT, false);
    // Made without an update, it has taken the attachment's curve already.
    const tag_t waits = DirectionOnParentCurveAtPointParms::CreateDirection(Part(), SO_update_dont_update, extracted,
                                                                            NULL_TAG, DIRR_ON_CURVE_TANGENT, false);
    const auto curveOf = [](tag_t dirr) {
        tag_t curve = NULL_TAG, scalar = NULL_TAG;
        DIRR_ask_on_curve(dirr, &curve, &scalar);
        return curve;
    };
    EXPECT_EQ(curveOf(waits), arc);
    for (const bool updated : {false, true}) {
        SCOPED_TRACE(updated);
        if (updated) {
            UPDATE_log_entity_to_update(follows);
            UPDATE_log_entity_to_update(keeps);
            ASSERT_EQ(UPDATE_do_update(), 0);
        }
        EXPECT_EQ(curveOf(follows), arc);
        EXPECT_EQ(curveOf(keeps), line);
        ExpectNear3(DIRR_ask_point(keeps), 6 * kHalf, 3, 0, kClose);
    }
    // The extracted point given a point on the line as its source: the direction
    // made without a curve moves to the line at its next update.
    const tag_t onLine = POINT_create_on_curve(Part(), SO_update_within_modeling, line, Scalar(0.25), false);
    OM_tag_map* map = OM_create_tag_map();
    OM_insert_into_tag_map(map, onArc, onLine);
    ASSERT_EQ(SO_ask_parms(extracted)->replace_parents(map), 0);
    OM_delete_tag_map(map);
    UPDATE_log_entity_to_update(extracted);
    UPDATE_log_entity_to_update(follows);
    ASSERT_EQ(UPDATE_do_update(), 0);
    EXPECT_EQ(curveOf(follows), line);
    ExpectNear3(DIRR_ask_point(follows), testsupport::PositionOf(extracted).x, 3, 0, kClose);
}

// The parameter as a value, a plain scalar and an expression: an expression made
// from a point's expression follows it; the setters edit whichever drives the
// parameter. Values that are not finite and directions of another kind are
// refused, changing nothing.
TEST_F(DirectionsOnCurvesAtPoints, TheParameterAsValueScalarAndExpression) {
    const tag_t arc = HalfCircle();
    const tag_t dirr = DIRR_create_on_curve(Part(), SO_update_within_modeling, arc, Scalar(0.25), DIRR_ON_CURVE_TANGENT,
                                            false);
    EXPECT_NEAR(DIRR_ask_curve_u_value(dirr), 0.25, 0);
    EXPECT_EQ(DIRR_set_curve_u_value(dirr, 0.5), 0.5);
    ASSERT_EQ(UPDATE_do_update(), 0);
    EXPECT_EQ(DIRR_ask_curve_u_value(dirr), 0.5);
    tag_t exp = 1;
    DIRR_ask_curve_u_param_exp(dirr, &exp);
    EXPECT_EQ(exp, NULL_TAG);
    const tag_t own = DIRR_on_curve_create_scalar(dirr, SO_update_within_modeling);
    EXPECT_EQ(SCALAR__ask_dimensionality(own), 0);  // a fraction of the range has no dimension
    EXPECT_EQ(SCALAR_ask_double(own), 0.5);

    // An expression of its own, named after its system name.
    DIRR_on_curve_create_expression(NULL_TAG, dirr, SO_update_within_modeling);
    DIRR_ask_curve_u_param_exp(dirr, &exp);
    ASSERT_NE(exp, NULL_TAG);
    const std::string name = EXP_ask_name_of_exp_tag(exp);
    EXPECT_EQ(name.substr(name.size() - 2), "_u");
    EXPECT_EQ(EXP_ask_value_of_exp_tag(exp), 0.5);
    EXPECT_EQ(DIRR_set_curve_u_value(dirr, 0.75), 0.75);
    EXPECT_EQ(EXP_ask_value_of_exp_tag(exp), 0.75);
    ASSERT_EQ(UPDATE_do_update(), 0);
    ExpectNear3(DIRR_ask_point(dirr), -6 * kHalf, 6 * kHalf, 0, kClose);

    // From a point's parameter expression: the direction's expression names it.
    const tag_t pointExp = EXP_create_exp_tag(Part(), "at = 0.25");
    const tag_t point = POINT_create_on_curve(Part(), SO_update_within_modeling, arc,
                                              SCALAR_create_exp(Part(), SO_update_within_modeling, pointExp, 0), false);
    const tag_t follower = DIRR_create_on_curve(Part(), SO_update_within_modeling, arc, Scalar(0),
                                                DIRR_ON_CURVE_TANGENT, false);
    DIRR_on_curve_create_expression(point, follower, SO_update_within_modeling);
    ASSERT_EQ(UPDATE_do_update(), 0);
    EXPECT_EQ(DIRR_ask_curve_u_value(follower), 0.25);
    ASSERT_EQ(EXP_edit_exp_tag(pointExp, "0.5"), 0);
    EXPECT_EQ(DIRR_ask_curve_u_value(follower), 0.5);  // the expression's value, before any update
    ASSERT_EQ(UPDATE_do_update(), 0);
    ExpectNear3(DIRR_ask_point(follower), 0, 6, 0, kClose);
    ExpectNear3(testsupport::PositionOf(point), 0, 6, 0, kClose);
    // A direction that has an expression already gets a new one from its own
    // current value, not from the point's.
    DIRR_on_curve_create_expression(point, dirr, SO_update_within_modeling);
    tag_t again = NULL_TAG;
    DIRR_ask_curve_u_param_exp(dirr, &again);
    ASSERT_NE(again, NULL_TAG);
    EXPECT_NE(again, exp);
    EXPECT_STREQ(EXP_ask_formula_of_exp_tag(again), "0.750000");

    const tag_t plain = DIRR_create_doubles(Part(), SO_update_within_modeling, {}, {1, 0, 0});
    const tag_t before = own;
    for (const double bad : {testsupport::kNaN, testsupport::kInf})
        EXPECT_EQ(CodeOf([&] { DIRR_set_curve_u_value(dirr, bad); }), DIRR_ERR_INVALID_INPUT);
    EXPECT_EQ(CodeOf([&] { DIRR_set_curve_u_value(plain, 0.5); }), DIRR_ERR_INVALID_INPUT);
    // An edit the expressions refuse (a dependant would divide by zero) is raised
    // with their code, and the parameter keeps its value.
    const std::string current = EXP_ask_name_of_exp_tag(again);
    const tag_t dependant = EXP_create_exp_tag(Part(), ("steep = 1 / (" + current + " - 0.25)").c_str());
    ASSERT_NE(dependant, NULL_TAG);
    EXPECT_EQ(CodeOf([&] { DIRR_set_curve_u_value(dirr, 0.25); }), DOCU_ERR_EXP_ARITHMETIC);
    EXPECT_EQ(EXP_ask_value_of_exp_tag(again), 0.75);
    EXPECT_EQ(DIRR_ask_curve_u_value(dirr), 0.75);
    EXPECT_EQ(CodeOf([&] { DIRR_on_curve_replace_scalar(plain, before); }), DIRR_ERR_INVALID_INPUT);
    EXPECT_EQ(CodeOf([&] { DIRR_on_curve_replace_scalar(dirr, arc); }), DIRR_ERR_INVALID_INPUT);
    EXPECT_EQ(CodeOf([&] { DIRR_on_curve_create_scalar(plain, SO_update_within_modeling); }), DIRR_ERR_INVALID_INPUT);
    EXPECT_EQ(CodeOf([&] { DIRR_on_curve_create_expression(point, plain, SO_update_within_modeling); }),
              DIRR_ERR_INVALID_INPUT);
    EXPECT_EQ(EXP_ask_value_of_exp_tag(exp), 0.75);
    tag_t curve = 1, scalar = 1;
    DIRR_ask_on_curve(plain, &curve, &scalar);
    EXPECT_EQ(curve, NULL_TAG);
    EXPECT_EQ(scalar, NULL_TAG);
    EXPECT_FALSE(DIRR_is_on_curve(plain));
    EXPECT_FALSE(DIRR_is_on_curve(arc));

    // Without a parameter scalar the value is 0 and setting it changes nothing;
    // a plain point gives no expression, so the direction's own value is taken.
    const tag_t bare = DIRR_create_on_curve(Part(), SO_update_within_modeling, arc, Scalar(0.4), DIRR_ON_CURVE_TANGENT,
                                            false);
    DIRR_on_curve_create_expression(PlainPoint(1, 1, 1), bare, SO_update_within_modeling);
    EXPECT_NEAR(DIRR_ask_curve_u_value(bare), 0.4, 1e-12);
    DIRR_on_curve_replace_scalar(bare, NULL_TAG);
    EXPECT_EQ(CodeOf([&] { EXPECT_EQ(DIRR_set_curve_u_value(bare, 0.5), 0.5); }), 0);
    EXPECT_EQ(DIRR_ask_curve_u_value(bare), 0.0);
}

// Copied with its curve and point, the direction reads the copies; saved and
// loaded, it still follows its point.
TEST_F(DirectionsOnCurvesAtPoints, CopiedAndLoadedItFollowsItsPoint) {
    const tag_t arc = HalfCircle();
    const tag_t point = PlainPoint(10, 10, 0);
    const tag_t dirr = DIRR__create_on_curve_at_point(Part(), SO_update_within_modeling, arc, point,
                                                      DIRR_ON_CURVE_TANGENT, true, true);
    CMCP_closure* closure = CMCP_create_closure(false);
    tag_t arcCopy = NULL_TAG, pointCopy = NULL_TAG, copy = NULL_TAG;
    ASSERT_EQ(CMCP_copy_object(closure, arc, &arcCopy), 0);
    ASSERT_EQ(CMCP_copy_object(closure, point, &pointCopy), 0);
    ASSERT_EQ(CMCP_copy_object(closure, dirr, &copy), 0);
    CMCP_delete_closure(closure);
    tag_t curve = NULL_TAG, at = NULL_TAG;
    int option = -1;
    bool flip = false, beyond = false;
    DIRR_get_on_curve_at_point_parms(copy, &curve, &at, &option, &flip, &beyond);
    EXPECT_EQ(curve, arcCopy);
    EXPECT_EQ(at, pointCopy);
    EXPECT_TRUE(flip);
    EXPECT_TRUE(beyond);
    Move(pointCopy, {-10, 10, 0});
    ASSERT_EQ(UPDATE_do_update(), 0);
    ExpectNear3(DIRR_ask_point(copy), -6 * kHalf, 6 * kHalf, 0, kClose);
    ExpectNear3(DIRR_ask_point(dirr), 6 * kHalf, 6 * kHalf, 0, kClose);

    const tag_t loaded = part.SaveAndReopen();
    CONTEXT_set_work_part(loaded);
    CONTEXT_set_root_part_quiet(loaded);
    tag_t state = NULL_TAG, found = NULL_TAG;
    RM_cycle_entities_by_type(loaded, DIRR_ENTITY_TYPE, &state);
    while (tag_t d = RM_next_entity_of_type(loaded, DIRR_ENTITY_TYPE, &state)) {
        DIRR_get_on_curve_at_point_parms(d, &curve, &at, &option, &flip, &beyond);
        double c[3];
        if (at != NULL_TAG && (ES_ask_coordinates_of_point(at, c), c[0] > 0)) found = d;
    }
    ASSERT_NE(found, NULL_TAG);
    DIRR_get_on_curve_at_point_parms(found, &curve, &at, &option, &flip, &beyond);
    Move(at, {0, -10, 0});
    ASSERT_EQ(UPDATE_do_update(), 0);
    ExpectNear3(DIRR_ask_point(found), 0, -6, 0, kClose);  // beyond: on the circle's continuation
    ExpectNear3(DIRR_ask_direction(found), -1, 0, 0, kClose);
}

// The creators' test that the curve is no point is an assertion only: with
// checking off the point is stored and its first evaluation refuses it.
TEST_F(DirectionsOnCurvesAtPoints, APointGivenAsCurveIsRefusedByTheCheckOrTheEvaluation) {
    const tag_t point = PlainPoint(1, 2, 3);
    const std::size_t objects = OM_ask_object_count();
    EXPECT_EQ(CodeOf([&] {
                  DIRR_create_on_curve(Part(), SO_update_within_modeling, point, Scalar(0.5), DIRR_ON_CURVE_TANGENT,
                                       false);
              }),
              MACH__checking_level > 0 ? Error::kAssertionFailedCode : DIRR_ERR_ZERO_VECTOR);
    EXPECT_EQ(OM_ask_object_count(), objects + 1);  // the scalar made for it, no direction
}

// A point far from a winding curve has many local nearest points; the direction
// anchors at the nearest of all, as a dense sampling of the curve finds it.
TEST_F(DirectionsOnCurvesAtPoints, AtTheNearestPointOfAWindingCurveNotALocalOne) {
    const int n = 40;
    std::vector<double> knots, poles;
    for (int i = 0; i < n + 4; ++i) knots.push_back(std::clamp(double(i - 3) / (n - 3), 0.0, 1.0));
    for (int i = 0; i < n; ++i)
        for (double c : {double(i), 8.0 * std::sin(0.5 * i), 0.0, 1.0}) poles.push_back(c);
    tag_t curve = NULL_TAG;
    ASSERT_EQ(es0900(4, n, 0, knots.data(), poles.data(), &curve), 0);
    testsupport::Evaluator evaluator(EVC_initialize(curve));
    const tag_t point = PlainPoint(0, 0, 0);
    const tag_t dirr = DIRR__create_on_curve_at_point(Part(), SO_update_within_modeling, curve, point,
                                                      DIRR_ON_CURVE_TANGENT, false, false);
    constexpr int kSamples = 20000;
    for (int k = 0; k < 12; ++k) {
        const Point3 probe{3.3 * k + 0.7, k % 2 ? 25.0 : -25.0, 4.0 * std::cos(1.3 * k)};
        double best = INFINITY;
        for (int s = 0; s <= kSamples; ++s) {
            double at[3];
            evcrve(evaluator.get(), 0, double(s) / kSamples, at);
            best = std::min(best, Math::Distance(at, probe.data()));
        }
        Move(point, probe);
        ASSERT_EQ(SO_ask_parms(dirr)->update_so(SO_update_mode_normal), SO_update_changed) << k;
        // The sampling's own error is far below 1e-3 at this density.
        EXPECT_LE(Math::Distance(DIRR_ask_point(dirr).data(), probe.data()), best + 1e-9) << k;
        EXPECT_GT(Math::Distance(DIRR_ask_point(dirr).data(), probe.data()), best - 1e-3) << k;
    }
}

// The creators refuse an option outside tangent, normal and binormal (1520038),
// and a direction at a point without its point or curve (1520028), before
// anything is made, also when the direction would not be evaluated yet.
TEST_F(DirectionsOnCurvesAtPoints, CreatorsRefuseAnUnknownOptionOrAMissingParent) {
    const tag_t arc = HalfCircle();
    const tag_t point = PlainPoint(1, 1, 0);
    const tag_t t = Scalar(0.5);
    const SO_update_option_t wait = SO_update_dont_update;
    struct Case {
        const char* what;
        std::function<tag_t()> create;
        int code;
    };
    const Case cases[] = {
        {"at a parameter, option 3", [&] { return DIRR_create_on_curve(Part(), wait, arc, t, 3, false); }, 1520038},
        {"at a parameter, option -1", [&] { return DIRR_create_on_curve(Part(), wait, arc, t, -1, false); }, 1520038},
        {"at a point, option 3",
         [&] { return DIRR__create_on_curve_at_point(Part(), wait, arc, point, 3, false, false); }, 1520038},
        {"at a point, option -1",
         [&] { return DIRR__create_on_curve_at_point(Part(), wait, arc, point, -1, false, false); }, 1520038},
        {"at a point, no point",
         [&] {
             return DIRR__create_on_curve_at_point(Part(), wait, arc, NULL_TAG, DIRR_ON_CURVE_TANGENT, false, false);
         },
         1520028},
        {"at a point, no curve",
         [&] {
             return DIRR__create_on_curve_at_point(Part(), wait, NULL_TAG, point, DIRR_ON_CURVE_TANGENT, false, false);
         },
         1520028},
        {"checked, option 5", [&] { return DIRR_create_on_curve_at_point_checked(Part(), wait, arc, point, 5, false); },
         1520038},
        {"on its point's curve, option 3",
         [&] { return DirectionOnParentCurveAtPointParms::CreateDirection(Part(), wait, point, arc, 3, false); },
         1520038},
        {"on its point's curve, no point",
         [&] {
             return DirectionOnParentCurveAtPointParms::CreateDirection(Part(), wait, NULL_TAG, arc,
                                                                        DIRR_ON_CURVE_TANGENT, false);
         },
         1520028},
    };
    for (const Case& c : cases) {
        const std::size_t objects = OM_ask_object_count();
        EXPECT_EQ(CodeOf(c.create), c.code) << c.what;
        EXPECT_EQ(OM_ask_object_count(), objects) << c.what;
    }
    // The last option, with the curve left to the point, is accepted.
    EXPECT_NE(DIRR__create_on_curve_at_point(Part(), wait, arc, point, DIRR_ON_CURVE_BINORMAL, false, false), NULL_TAG);
    EXPECT_NE(DirectionOnParentCurveAtPointParms::CreateDirection(Part(), wait, point, NULL_TAG, DIRR_ON_CURVE_TANGENT,
                                                                  false),
              NULL_TAG);
}

// A point on a curve whose definition has lost its curve or its scalar makes no
// direction (0, nothing made, no error), whichever creator is asked.
TEST_F(DirectionsOnCurvesAtPoints, APointOnACurveWithoutItsCurveOrScalarMakesNone) {
    const tag_t arc = HalfCircle();
    for (const bool loseCurve : {true, false}) {
        SCOPED_TRACE(loseCurve ? "no curve" : "no scalar");
        const tag_t point = POINT_create_on_curve(Part(), SO_update_within_modeling, arc, Scalar(0.25), false);
        auto* parms = static_cast<POINT_on_curve_parms*>(SO_ask_parms(point));
        if (loseCurve)
            parms->SetCurve(NULL_TAG);
        else
            parms->SetT(NULL_TAG);
        ASSERT_TRUE(POINT_is_on_curve(point));
        const std::size_t objects = OM_ask_object_count();
        tag_t made = 1;
        EXPECT_EQ(CodeOf([&] {
                      made = DIRR_create_direction_from_point_on_curve(Part(), point, SO_update_within_modeling,
                                                                       DIRR_ON_CURVE_TANGENT, false);
                  }),
                  0);
        EXPECT_EQ(made, NULL_TAG);
        EXPECT_EQ(CodeOf([&] { made = DIRR_create_on_curve_from_point(point, false, SO_update_within_modeling); }), 0);
        EXPECT_EQ(made, NULL_TAG);
        EXPECT_EQ(OM_ask_object_count(), objects);
    }
}

// The checked creator reads the range test only for a point at an arc length or
// percentage that has its scalar: without one it searches within the curve.
TEST_F(DirectionsOnCurvesAtPoints, TheCheckedCreatorWithoutThePointsScalar) {
    const tag_t arc = HalfCircle();
    const tag_t byLength = POINT_create_on_curve(Part(), SO_update_within_modeling, arc, Scalar(M_PI),
                                                 POINT_on_curve_arc_length, false);
    static_cast<POINT_on_curve_parms*>(SO_ask_parms(byLength))->SetT(NULL_TAG);
    tag_t dirr = NULL_TAG;
    EXPECT_EQ(CodeOf([&] {
                  dirr = DIRR_create_on_curve_at_point_checked(Part(), SO_update_dont_update, arc, byLength,
                                                               DIRR_ON_CURVE_TANGENT, false);
              }),
              0);
    ASSERT_NE(dirr, NULL_TAG);
    tag_t curve = NULL_TAG, point = NULL_TAG;
    int option = -1;
    bool flip = true, beyond = true;
    DIRR_get_on_curve_at_point_parms(dirr, &curve, &point, &option, &flip, &beyond);
    EXPECT_FALSE(beyond);
}

// A point at an arc length has no parameter expression to lend: the direction's
// new expression starts from its own value even when the point's length follows
// an expression, and asking raises nothing.
TEST_F(DirectionsOnCurvesAtPoints, AnExpressionFromAPointAtAnArcLengthTakesTheDirectionsValue) {
    const tag_t arc = HalfCircle();
    const tag_t length = SCALAR_create_exp(Part(), SO_update_within_modeling, EXP_create_exp_tag(Part(), "len = 3"), 0);
    const tag_t byLength = POINT_create_on_curve(Part(), SO_update_within_modeling, arc, length,
                                                 POINT_on_curve_arc_length, false);
    ASSERT_NE(byLength, NULL_TAG);
    const tag_t dirr = DIRR_create_on_curve(Part(), SO_update_within_modeling, arc, Scalar(0.4), DIRR_ON_CURVE_TANGENT,
                                            false);
    EXPECT_EQ(CodeOf([&] { DIRR_on_curve_create_expression(byLength, dirr, SO_update_within_modeling); }), 0);
    tag_t exp = NULL_TAG;
    DIRR_ask_curve_u_param_exp(dirr, &exp);
    ASSERT_NE(exp, NULL_TAG);
    EXPECT_STREQ(EXP_ask_formula_of_exp_tag(exp), "0.400000");
}

// A line shrunk to a point has no nearest point to give: the direction at a
// point fails its update and keeps its stored point and vector.
TEST_F(DirectionsOnCurvesAtPoints, NoNearestPointOnALineShrunkToAPoint) {
    const tag_t line = Line(0, 0, 10, 0);
    const tag_t point = PlainPoint(4, 3, 0);
    for (const int gates : {SO_VERSION_CURRENT, 0}) {
        SCOPED_TRACE(gates);
        const tag_t dirr = DIRR__create_on_curve_at_point(Part(), SO_update_within_modeling, line, point,
                                                          DIRR_ON_CURVE_TANGENT, false, false);
        SO_set_version_gates(dirr, gates);
        ASSERT_NE(SO_ask_parms(dirr)->update_so(SO_update_mode_normal), SO_update_failed);
        LINE__set_end_points(line, {2, 2, 0}, {2, 2, 0});
        EXPECT_EQ(SO_ask_parms(dirr)->update_so(SO_update_mode_normal), SO_update_failed);
        ExpectNear3(DIRR_ask_point(dirr), 4, 0, 0, kClose);
        ExpectNear3(DIRR_ask_direction(dirr), 1, 0, 0, kClose);
        LINE__set_end_points(line, {0, 0, 0}, {10, 0, 0});
    }
}
