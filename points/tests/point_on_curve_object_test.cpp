// Points on curves as associative objects: updates when the curve changes,
// undo, save and load, values replacing scalars and expressions, queries,
// copy and parent replacement, many points and their memory, the navigator,
// deletion, and the evaluator shared within an update.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "bedrock/memory.h"
#include "bedrock/om_memory.h"
#include "bedrock/om_undo.h"
#include "calculus/evaluator.h"
#include "core/caegeom_utility.h"
#include "core/es_csys.h"
#include "core/es_line.h"
#include "core/es_point.h"
#include "curves/ARC.h"
#include "curves/WireFrame_SmartCompositeCurveParms.h"
#include "curves/arc_services.h"
#include "curves/line_services.h"
#include "curves/smart_composite.h"
#include "docu/docunav.h"
#include "docu/errors.h"
#include "docu/exp.h"
#include "docu/part.h"
#include "docu/part_names.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "docu/update.h"
#include "docutools/bcurve_entities.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "frames/csystem.h"
#include "frames/dirr.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "points/POINT.h"
#include "points/fixpnt.h"
#include "points/point.h"
#include "points/point_extract.h"
#include "points/point_on_curve.h"
#include "scalars/OFFSET.h"
#include "scalars/offset.h"
#include "scalars/scalar.h"
#include "splines/bcurve.h"
#include "testsupport/component_link.h"
#include "testsupport/curves.h"
#include "testsupport/entities.h"
#include "testsupport/errors.h"
#include "testsupport/expect.h"
#include "testsupport/kernel.h"
#include "testsupport/log.h"
#include "testsupport/occurrences.h"
#include "testsupport/part.h"
#include "testsupport/splines.h"
#include "timeline/cmcp.h"
#include "tvkernel/tvkernel.h"
#include "xforms/xform.h"
#include "point_on_curve_fixture.h"
#include "testsupport/definition_checks.h"

using namespace Orvo;
using testsupport::CodeOf;
using testsupport::CurvePointAt;
using testsupport::ExpectNear3;
using testsupport::PositionOf;
using testsupport::RaisedText;

namespace {

using namespace pointsoncurvesfixture;

// A point definition that runs what the test gives it and stays where it is: it
// changes a curve in the middle of an update.
class ScriptedPointParms : public POINT_parms {
public:
    static inline int classId = 0;
    static inline std::function<void()> during;

    SO_evaluate_status_t evaluate_point_parms(SO_update_mode_t, const Math::Point3& current,
                                              Math::Point3* position) override {
        if (during) during();
        *position = current;
        return SO_evaluate_ok;
    }

    static OM::Object* Create(void* memory, int id, void* omData) {
        return memory ? new (memory) ScriptedPointParms(id, omData) : nullptr;
    }
    static std::size_t Size(void*) { return sizeof(ScriptedPointParms); }
    static void Register() {
        static const char* const names[] = {"TestPointsOnCurves", "Test::PointsOnCurves"};
        static OM::ClassRegistrant registrant("Test::ScriptedPointParms", 0, nullptr, &classId, 903,
                                              OM::kClassSubObject, 0, nullptr, "Orvo::POINT_parms",
                                              "Test::PointsOnCurves", 2, names, 1, &Create, &Size, nullptr, nullptr);
    }

private:
    ScriptedPointParms(int id, void* omData) : POINT_parms(id, omData) {}
};

}  // namespace

TEST_F(PointsOnCurves, FollowsItsCurveThroughUpdateUndoSaveAndLoad) {
    tag_t line = Line(0, 0, 0, 10, 0, 0);
    tag_t arc = Arc();
    tag_t edge = BSplineEdge(100.0);
    tag_t onLine = OnCurvePoint(line, 30, 3);
    tag_t onArc = OnCurvePoint(arc, 50, 1);
    tag_t onEdge = OnCurvePoint(edge, 0.3, 0);
    ExpectNear3(PositionOf(onArc).data(), 1 + 2 * std::cos(kPi / 4), 1 + 2 * std::sin(kPi / 4), 0, 1e-12);
    Math::Point3 edgeBefore = PositionOf(onEdge);

    OM_undo_mark_t mark = OM_set_undo_mark();
    LINE_set_end_points(line, {0, 0, 0}, {0, 20, 0});
    UPDATE_log_entity_changed(line);
    const double data[6] = {0.0, kPi, 0, 0, 0, 4.0};  // half circle of radius 4 about the origin
    ARC_set_data(arc, data);
    UPDATE_log_entity_changed(arc);
    BSplineEdge(50.0, edge);  // the kernel rebuilt the edge smaller
    UPDATE_log_entity_changed(edge);
    EXPECT_EQ(UPDATE_do_update(), 0);
    ExpectNear3(PositionOf(onLine).data(), 0, 6, 0, 1e-9);
    ExpectNear3(PositionOf(onArc).data(), 0, 4, 0, 1e-12);
    Math::Point3 edgeAfter = CurvePointAt(edge, 0.3);
    ExpectNear3(PositionOf(onEdge).data(), edgeAfter.x, edgeAfter.y, edgeAfter.z, 1e-9);

    OM_rollback_to_mark(mark);
    ExpectNear3(PositionOf(onLine).data(), 3, 0, 0, 1e-9);
    ExpectNear3(PositionOf(onEdge).data(), edgeBefore.x, edgeBefore.y, edgeBefore.z, 0);

    // Saved and loaded, the point still knows its curve and follows it.
    LINE_set_end_points(line, {0, 0, 0}, {0, 0, 10});
    UPDATE_log_entity_changed(line);
    UPDATE_do_update();
    tag_t loaded = part.SaveAndReopen();
    CONTEXT_set_work_part(loaded);
    tag_t state = NULL_TAG, point = NULL_TAG, newLine = NULL_TAG;
    RM_cycle_entities_by_type(loaded, 2, &state);
    while (tag_t t = RM_next_entity_of_type(loaded, 2, &state))
        if (POINT_is_on_curve(t) && RM_ask_entity_type(POINT_on_curve_ask_curve(t)) == 3)
            point = t, newLine = POINT_on_curve_ask_curve(t);
    ASSERT_NE(point, NULL_TAG);
    ExpectNear3(PositionOf(point).data(), 0, 0, 3, 1e-9);
    EXPECT_EQ(POINT_ask_location_option(point), 3);
    LINE_set_end_points(newLine, {1, 1, 1}, {11, 1, 1});
    UPDATE_log_entity_changed(newLine);
    UPDATE_do_update();
    ExpectNear3(PositionOf(point).data(), 4, 1, 1, 1e-9);
}

TEST_F(PointsOnCurves, SettingValuesReplacingScalarsAndExpressions) {
    tag_t line = Line(0, 0, 0, 10, 0, 0);
    tag_t p = OnCurvePoint(line, 2.0, 2);
    RaisedText(POINT_ERR_ON_CURVE, [&] { POINT_set_curve_scalar_value(p, 1.0, 0); });
    RaisedText(POINT_ERR_ON_CURVE, [&] { POINT_ask_u_param_exp(p, nullptr); });

    EXPECT_NEAR(POINT_set_curve_u_value(p, 0.5), 5.0, 1e-9);  // u 0.5 as an arc length
    UPDATE_do_update();
    EXPECT_NEAR(PositionOf(p).x, 5.0, 1e-9);

    // The scalar gets an expression holding its value; setting edits the expression.
    POINT_on_curve_create_expression(p, SO_update_within_modeling);
    tag_t expression = NULL_TAG;
    int option = -1;
    POINT_on_curve_ask_scalar_exp(p, &expression, &option);
    ASSERT_NE(expression, NULL_TAG);
    EXPECT_EQ(option, 2);
    std::string name = EXP_ask_name_of_exp_tag(expression);
    EXPECT_EQ(name.substr(name.size() - 2), "_u");
    tag_t scalar = NULL_TAG;
    POINT_on_curve_ask_scalar(p, &scalar, &option);
    EXPECT_EQ(SCALAR_ask_dimensionality(scalar), SCALAR_dim_length);
    EXPECT_DOUBLE_EQ(SCALAR_ask_double(scalar), 5.0);
    POINT_on_curve_create_expression(p, SO_update_within_modeling);  // has one: nothing new
    tag_t again = NULL_TAG;
    POINT_on_curve_ask_scalar(p, &again, &option);
    EXPECT_EQ(again, scalar);
    POINT_set_curve_scalar_value(p, 7.0, 2);
    EXPECT_DOUBLE_EQ(EXP_ask_value_of_exp_tag(expression), 7.0);
    UPDATE_do_update();
    EXPECT_NEAR(PositionOf(p).x, 7.0, 1e-9);

    // Replacing the scalar takes the new one; a null scalar changes nothing.
    tag_t other = Scalar(1.0);
    POINT_on_curve_replace_scalar(p, NULL_TAG, 2);
    POINT_on_curve_ask_scalar(p, &again, &option);
    EXPECT_EQ(again, scalar);
    POINT_on_curve_replace_scalar(p, other, 2);
    UPDATE_do_update();
    EXPECT_NEAR(PositionOf(p).x, 1.0, 1e-9);
    RaisedText(POINT_ERR_ON_CURVE, [&] { POINT_on_curve_replace_scalar(p, other, 3); });
}

// A value that is no number is refused with the point's own code, whether the
// scalar holds a plain value or follows an expression, and changes nothing.
TEST_F(PointsOnCurves, SettingAValueThatIsNoNumberChangesNothing) {
    const tag_t line = Line(0, 0, 0, 10, 0, 0);
    const tag_t plain = OnCurvePoint(line, 0.25, 0);
    const tag_t driven = POINT_create_on_curve(part.Tag(), SO_update_within_modeling, line, ExpScalar("pc_nn=0.5"),
                                               POINT_on_curve_parameter, false);
    const tag_t atLength = OnCurvePoint(line, 2.5, 2);
    for (const tag_t p : {plain, driven, atLength}) {
        tag_t scalar = NULL_TAG;
        int option = -1;
        POINT_on_curve_ask_scalar(p, &scalar, &option);
        const double before = SCALAR_ask_double(scalar);
        for (const double bad : {std::nan(""), HUGE_VAL}) {
            EXPECT_EQ(CodeOf([&] { POINT_set_curve_scalar_value(p, bad, option); }), POINT_ERR_INVALID_INPUT) << p;
            EXPECT_EQ(CodeOf([&] { POINT_set_curve_u_value(p, bad); }), POINT_ERR_INVALID_INPUT) << p;
        }
        UPDATE_do_update();
        EXPECT_EQ(SCALAR_ask_double(scalar), before) << p;
    }
}

// An expression that cannot take the value refuses it with its own code and
// keeps its value: one with a dependant that would have no value, and one of
// another part than the point's (the point edits expressions in its own part).
TEST_F(PointsOnCurves, AnExpressionThatCannotTakeTheValueKeepsIt) {
    const tag_t line = Line(0, 0, 0, 10, 0, 0);
    const tag_t guarded = EXP_create_exp_tag(part.Tag(), "pc_g=2");
    EXP_create_exp_tag(part.Tag(), "pc_h=1/(pc_g-7)");
    testsupport::ScratchPart other{"points_on_curves_exp_other.prt"};
    const tag_t foreign = EXP_create_exp_tag(other.Tag(), "pc_f=3");
    CONTEXT_set_work_part(part.Tag());
    struct Case {
        const char* what;
        tag_t expression, scalarPart;
        int code;
    } const cases[] = {
        {"a dependant without value", guarded, part.Tag(), DOCU_ERR_EXP_ARITHMETIC},
        {"another part's", foreign, other.Tag(), DOCU_ERR_BAD_ARGUMENT},
    };
    for (const Case& c : cases) {
        const double before = EXP_ask_value_of_exp_tag(c.expression);
        const tag_t p = POINT_create_on_curve(part.Tag(), SO_update_within_modeling, line,
                                              SCALAR_create_exp(c.scalarPart, SO_update_within_modeling, c.expression, 1),
                                              POINT_on_curve_arc_length, false);
        EXPECT_EQ(CodeOf([&] { POINT_set_curve_scalar_value(p, 7.0, POINT_on_curve_arc_length); }), c.code) << c.what;
        EXPECT_EQ(EXP_ask_value_of_exp_tag(c.expression), before) << c.what;
    }
}

TEST_F(PointsOnCurves, QueriesOfOtherPoints) {
    tag_t plain = POINT__create(part.Tag(), -1);
    tag_t curve = 5, scalar = 6;
    int option = 7;
    EXPECT_FALSE(POINT_is_on_curve(plain));
    POINT_ask_on_curve(plain, &curve, &scalar, &option);
    EXPECT_EQ(curve, 5u);
    EXPECT_EQ(option, 7);
    EXPECT_FALSE(PointOnCurveAskReverseParameter(NULL_TAG));
    EXPECT_EQ(RaisedText(POINT_ERR_ON_CURVE, [&] { POINT_ask_location_option(plain); }),
              "The object representing tag " + std::to_string(plain) + " is not a point on curve type of object.");
    // A point of another definition is no point on a curve either.
    const tag_t extracted = POINT_create_extract(part.Tag(), SO_update_within_modeling,
                                                 OnCurvePoint(Line(0, 0, 0, 1, 0, 0), 0.5, 0), NULL_TAG);
    EXPECT_FALSE(POINT_is_on_curve(extracted));
    EXPECT_EQ(POINT_on_curve_ask_curve(extracted), NULL_TAG);
    POINT_ask_on_curve(extracted, &curve, &scalar, &option);
    EXPECT_EQ(curve, 5u);
    EXPECT_EQ(scalar, 6u);
    EXPECT_EQ(CodeOf([&] { POINT_ask_location_option(extracted); }), POINT_ERR_ON_CURVE);
    tag_t noScalar = POINT__create(part.Tag(), POINT_on_curve_parmsClassId);
    EXPECT_EQ(RaisedText(POINT_ERR_ON_CURVE_NO_SCALAR,
                         [&] { static_cast<POINT_on_curve_parms*>(SO_ask_parms(noScalar))->GetUParameterValue(); }),
              "No scalar tag found for the point on curve point.");
    EXPECT_EQ(POINT_ask_curve_u_value(noScalar), 0.0);
    EXPECT_EQ(CodeOf([&] { POINT_set_curve_scalar_value(noScalar, 0.5, 0); }), 0);  // no scalar to set
    double value = 0.0;
    EXPECT_EQ(RaisedText(POINT_ERR_ON_CURVE_NO_SCALAR,
                         [&] { POINT_on_curve_ask_alternate_scalar_value(noScalar, 1, &value); }),
              "No scalar tag found for the point on curve point.");
    EXPECT_EQ(
        RaisedText(POINT_ERR_ON_CURVE, [&] { POINT_on_curve_ask_alternate_scalar_value(noScalar, 0, 0.5, 1, &value); }),
        "No underlying curve found for Point on Curve Point " + std::to_string(noScalar) + ".");
}

// The expression of a point's scalar: that of a scalar an expression defines,
// else none; the option comes with it only when the point has a (loaded) scalar.
// The parameter's expression is asked of parameter points only.
TEST_F(PointsOnCurves, ExpressionOfThePointsScalar) {
    const tag_t line = Line(0, 0, 0, 10, 0, 0);
    const tag_t driving = EXP_create_exp_tag(part.Tag(), "pc_se=0.25");
    const tag_t driven = POINT_create_on_curve(part.Tag(), SO_update_within_modeling, line,
                                               SCALAR_create_exp(part.Tag(), SO_update_within_modeling, driving, 0),
                                               POINT_on_curve_parameter, false);
    const tag_t plain = OnCurvePoint(line, 0.25, 0);
    const tag_t noScalar = POINT__create(part.Tag(), POINT_on_curve_parmsClassId);
    const tag_t notOnCurve = POINT__create(part.Tag(), -1);
    struct Case {
        const char* what;
        tag_t point, expression;
        int option;
    } const cases[] = {
        {"expression scalar", driven, driving, 0},
        {"plain scalar", plain, NULL_TAG, 0},
        {"no scalar", noScalar, NULL_TAG, 9},
        {"not on a curve", notOnCurve, NULL_TAG, 9},
    };
    for (const Case& c : cases) {
        tag_t expression = 5;
        int option = 9;
        POINT_on_curve_ask_scalar_exp(c.point, &expression, &option);
        EXPECT_EQ(expression, c.expression) << c.what;
        EXPECT_EQ(option, c.option) << c.what;
    }
    for (const Case& c : {cases[0], cases[1]}) {
        tag_t expression = 5;
        POINT_ask_u_param_exp(c.point, &expression);
        EXPECT_EQ(expression, c.expression) << c.what;
    }
    const tag_t percent = OnCurvePoint(line, 25, 1);
    tag_t untouched = 5;
    EXPECT_EQ(RaisedText(POINT_ERR_ON_CURVE, [&] { POINT_ask_u_param_exp(percent, &untouched); }),
              "The API called for point " + std::to_string(percent) +
                  " only supports point on curve points created with parameter as location option.");
    EXPECT_EQ(untouched, 5u);
}

// A point's own direction is its curve's normal there, a line's tangent on a
// line; without curve or scalar it makes none, and a part that is not fully
// loaded gets none.
TEST_F(PointsOnCurves, DirectionIsTheCurveNormalOrALinesTangent) {
    const tag_t arc = Arc();
    for (const int missing : {0, 1}) {
        auto* lacking = static_cast<POINT_on_curve_parms*>(
            SO_ask_parms(OnCurvePoint(arc, 0.5, 0, false, SO_update_dont_update)));
        if (missing == 0) lacking->SetCurve(NULL_TAG);
        if (missing == 1) lacking->SetT(NULL_TAG);
        EXPECT_EQ(lacking->create_direction(SO_update_within_modeling), NULL_TAG) << missing;
    }
    const tag_t p = OnCurvePoint(arc, 0.5, 0);
    auto* parms = static_cast<POINT_on_curve_parms*>(SO_ask_parms(p));
    PART_set_partially_loaded(part.Tag(), true);
    EXPECT_EQ(RaisedText(641097, [&] { parms->create_direction(SO_update_within_modeling); }),
              "Cannot create direction in " + std::to_string(part.Tag()));
    PART_set_partially_loaded(part.Tag(), false);
    const double s = std::sqrt(0.5);
    ExpectNear3(DIRR_ask_direction(parms->create_direction(SO_update_within_modeling)).data(), -s, -s, 0, 1e-9);
    const tag_t onLine = OnCurvePoint(Line(0, 0, 0, 0, 3, 4), 0.5, 0);
    ExpectNear3(
        DIRR_ask_direction(
            static_cast<POINT_on_curve_parms*>(SO_ask_parms(onLine))->create_direction(SO_update_within_modeling))
            .data(),
        0, 0.6, 0.8, 1e-12);
}

// A point may update only with both its curve and its scalar, unless it is
// deferred. A sleeping curve is handed back as the one blocking object, for a
// solid edge also when the base is asked again.
TEST_F(PointsOnCurves, MayUpdateOnlyWithItsCurveAndScalarUnlessDeferred) {
    for (const tag_t curve : {Line(0, 0, 0, 1, 0, 0), CircleEdge(0.0)})
        testsupport::ExpectBlockedOnlyWhileAsleep(SO_ask_parms(OnCurvePoint(curve, 0.5, 0)), curve);
    for (const int missing : {0, 1}) {
        SCOPED_TRACE(missing == 0 ? "no curve" : "no scalar");
        const tag_t p = OnCurvePoint(Line(0, 0, 0, 1, 0, 0), 0.5, 0, false, SO_update_dont_update);
        auto* parms = static_cast<POINT_on_curve_parms*>(SO_ask_parms(p));
        EXPECT_TRUE(parms->can_so_update(nullptr, nullptr));
        if (missing == 0) {
            parms->SetCurve(NULL_TAG);
        } else {
            parms->SetT(NULL_TAG);
        }
        EXPECT_FALSE(parms->can_so_update(nullptr, nullptr));
        DUC_defer_object(p);
        EXPECT_TRUE(parms->can_so_update(nullptr, nullptr));
    }
}

// Extraction reads the point's curve, without transform.
TEST_F(PointsOnCurves, ExtractionGivesTheCurveWithoutTransform) {
    const tag_t line = Line(0, 0, 0, 1, 0, 0);
    auto* parms = static_cast<POINT_on_curve_parms*>(SO_ask_parms(OnCurvePoint(line, 0.5, 0)));
    testsupport::ExpectDefiningData(parms, line, NULL_TAG);
}

TEST_F(PointsOnCurves, CopiesTakeTheCopiedCurveAndScalar) {
    tag_t line = Line(0, 0, 0, 10, 0, 0);
    tag_t p = OnCurvePoint(line, 0.2, 0, true);
    tag_t scalar = NULL_TAG;
    int option = 0;
    POINT_on_curve_ask_scalar(p, &scalar, &option);
    tag_t lineCopy = Line(0, 5, 0, 10, 5, 0);

    CMCP_closure* closure = CMCP_create_closure(false);
    OM_insert_into_tag_map(CMCP_ask_copy_map(closure), line, lineCopy);
    tag_t scalarCopy = NULL_TAG;
    ASSERT_EQ(CMCP_copy_object(closure, scalar, &scalarCopy), 0);
    tag_t copy = NULL_TAG;
    ASSERT_EQ(CMCP_copy_object(closure, p, &copy), 0);
    EXPECT_EQ(POINT_on_curve_ask_curve(copy), lineCopy);
    EXPECT_TRUE(PointOnCurveAskReverseParameter(copy));
    UPDATE_log_entity_to_update(copy);
    UPDATE_do_update();
    ExpectNear3(PositionOf(copy).data(), 8, 5, 0, 1e-12);
    CMCP_delete_closure(closure);

    // Without a copy of the curve, or of the scalar, the copy fails with the
    // codes the paste has always reported (kept as the callers know them).
    closure = CMCP_create_closure(false);
    EXPECT_EQ(CMCP_copy_object(closure, p, &copy), POINT_ERR_COPY_NO_CURVE);
    auto failures = CMCP_ask_paste_failures(closure);
    ASSERT_FALSE(failures.empty());
    EXPECT_EQ(failures.back().code, POINT_ERR_COPY_NO_CURVE);
    EXPECT_EQ(failures.back().object, p);
    CMCP_delete_closure(closure);
    closure = CMCP_create_closure(false);
    OM_insert_into_tag_map(CMCP_ask_copy_map(closure), line, lineCopy);
    EXPECT_EQ(CMCP_copy_object(closure, p, &copy), POINT_ERR_COPY);
    failures = CMCP_ask_paste_failures(closure);
    ASSERT_FALSE(failures.empty());
    EXPECT_EQ(failures.back().code, POINT_ERR_COPY_NO_SCALAR);
    EXPECT_EQ(failures.back().object, p);
    CMCP_delete_closure(closure);

    // A copy of the curve picked as running against it turns the copy's sense.
    closure = CMCP_create_closure(false);
    OM_insert_into_tag_map(CMCP_ask_copy_map(closure), line, lineCopy);
    ASSERT_EQ(CMCP_copy_object(closure, scalar, &scalarCopy), 0);
    const double pick[3] = {5, 5, 0};
    CMCP_set_object_pick_point(line, lineCopy, pick, 1);
    ASSERT_EQ(CMCP_copy_object(closure, p, &copy), 0);
    CMCP_clear_object_pick_points();
    EXPECT_FALSE(PointOnCurveAskReverseParameter(copy));
    CMCP_delete_closure(closure);
}

// A curve of another part, in a paste that allows no references into other
// parts: the copy keeps reading that curve, and still needs its own copy of the
// scalar, or the paste fails as it does for a curve of the part.
TEST_F(PointsOnCurves, ACopyOnACurveOfAnotherPartStillNeedsItsScalar) {
    testsupport::ScratchPart other{"points_on_curves_other.prt"};
    const double ends[6] = {0, 0, 0, 10, 0, 0};
    tag_t line = NULL_TAG;
    ES_create_line_in_part(other.Tag(), ends, &line);
    tag_t p = OnCurvePoint(line, 0.2, 0);
    tag_t scalar = NULL_TAG;
    int option = 0;
    POINT_on_curve_ask_scalar(p, &scalar, &option);

    CMCP_closure* closure = CMCP_create_closure(false);
    tag_t scalarCopy = NULL_TAG;
    ASSERT_EQ(CMCP_copy_object(closure, scalar, &scalarCopy), 0);
    tag_t copy = NULL_TAG;
    ASSERT_EQ(CMCP_copy_object(closure, p, &copy), 0);
    EXPECT_EQ(POINT_on_curve_ask_curve(copy), line);
    CMCP_delete_closure(closure);

    closure = CMCP_create_closure(false);
    EXPECT_EQ(CMCP_copy_object(closure, p, &copy), POINT_ERR_COPY);
    const auto failures = CMCP_ask_paste_failures(closure);
    ASSERT_FALSE(failures.empty());
    EXPECT_EQ(failures.back().code, POINT_ERR_COPY_NO_SCALAR);
    CMCP_delete_closure(closure);
}

// A point on the stub of a curve in a part that is not loaded, copied by a paste
// that allows no references into other parts, is copied as a plain point. A paste
// that allows them treats the stub as any curve of the paste: without its copy
// the point's copy fails.
TEST_F(PointsOnCurves, ACopyOnAStubOfAnotherPartIsPlain) {
    {
        testsupport::LinkedAssembly linked("points_on_curves_stub");
        const tag_t in = linked.assembly.Tag();
        const double ends[6] = {0, 0, 0, 10, 0, 0};
        tag_t line = NULL_TAG;
        ES_create_line_in_part(linked.component.Tag(), ends, &line);
        POINT_create_on_curve(in, SO_update_within_modeling, line,
                              SCALAR_create_double(in, SO_update_within_modeling, 0.2, 0), POINT_on_curve_parameter,
                              false);
        const tag_t reopened = linked.SaveCloseAndOpenTheAssemblyAlone();
        const tag_t p = testsupport::LinkedAssembly::LastOfType(reopened, 2);
        ASSERT_TRUE(POINT_is_on_curve(p));
        ASSERT_TRUE(OM_is_stub(TAG_ask_pointer_of_tag(POINT_on_curve_ask_curve(p))));
        tag_t scalar = NULL_TAG;
        int option = 0;
        POINT_on_curve_ask_scalar(p, &scalar, &option);
        for (const bool allowInterpart : {false, true}) {
            SCOPED_TRACE(allowInterpart);
            CMCP_closure* closure = CMCP_create_closure(allowInterpart);
            tag_t scalarCopy = NULL_TAG;
            ASSERT_EQ(CMCP_copy_object(closure, scalar, &scalarCopy), 0);
            tag_t copy = NULL_TAG;
            if (!allowInterpart) {
                ASSERT_EQ(CMCP_copy_object(closure, p, &copy), 0);
                EXPECT_TRUE(RM_is_entity(copy));
                EXPECT_FALSE(SO_is_so(copy));
            } else {
                EXPECT_EQ(CMCP_copy_object(closure, p, &copy), POINT_ERR_COPY_NO_CURVE);
                const auto failures = CMCP_ask_paste_failures(closure);
                ASSERT_FALSE(failures.empty());
                EXPECT_EQ(failures.back().code, POINT_ERR_COPY_NO_CURVE);
            }
            CMCP_delete_closure(closure);
        }
    }
    CONTEXT_set_work_part(part.Tag());
    CONTEXT_set_root_part_quiet(part.Tag());
}

// A curve whose copy in the paste is an occurrence: the copied point reads the
// occurrence's prototype, and the paste's map gives the occurrence again after
// the point's copy (for what is copied after it).
TEST_F(PointsOnCurves, ACurveCopiedAsAnOccurrenceIsReadThroughItsPrototype) {
    tag_t line = Line(0, 0, 0, 10, 0, 0);
    tag_t p = OnCurvePoint(line, 0.2, 0, true);
    tag_t scalar = NULL_TAG;
    int option = 0;
    POINT_on_curve_ask_scalar(p, &scalar, &option);
    testsupport::ScratchPart child{"points_on_curves_child.prt"};
    const double ends[6] = {0, 5, 0, 10, 5, 0};
    tag_t prototype = NULL_TAG;
    ES_create_line_in_part(child.Tag(), ends, &prototype);
    const tag_t occurrence = testsupport::OccurrenceIn(part.Tag(), child.Tag(), prototype, 0.0);
    ASSERT_TRUE(OCC_is_occurrence(occurrence));

    CMCP_closure* closure = CMCP_create_closure(false);
    OM_tag_map* map = CMCP_ask_copy_map(closure);
    OM_insert_into_tag_map(map, line, occurrence);
    tag_t scalarCopy = NULL_TAG;
    ASSERT_EQ(CMCP_copy_object(closure, scalar, &scalarCopy), 0);
    tag_t copy = NULL_TAG;
    ASSERT_EQ(CMCP_copy_object(closure, p, &copy), 0);
    EXPECT_EQ(POINT_on_curve_ask_curve(copy), prototype);
    EXPECT_EQ(OM_lookup_in_tag_map(map, line), occurrence);
    CMCP_delete_closure(closure);
}

TEST_F(PointsOnCurves, ANewCurveThatRunsTheOtherWayTurnsTheSense) {
    tag_t line = Line(0, 0, 0, 10, 0, 0);
    tag_t p = OnCurvePoint(line, 0.2, 0);
    tag_t turned = Line(10, 0, 0, 0, 0, 0);
    const double pick[3] = {2, 0, 0};
    CMCP_set_object_pick_point(line, turned, pick, 1);
    OM_tag_map* map = OM_create_tag_map();
    OM_insert_into_tag_map(map, line, turned);
    EXPECT_EQ(SO_ask_parms(p)->replace_parents(map), 0);
    OM_delete_tag_map(map);
    CMCP_clear_object_pick_points();
    EXPECT_TRUE(PointOnCurveAskReverseParameter(p));
    EXPECT_EQ(SO_evaluate(p), SO_update_unchanged);  // the same place, from the other end
    EXPECT_NEAR(PositionOf(p).x, 2.0, 1e-12);

    // A new curve that runs the same way, or one without a pick point, keeps the sense.
    for (const bool picked : {true, false}) {
        const tag_t from = Line(0, 0, 0, 10, 0, 0);
        const tag_t q = OnCurvePoint(from, 0.2, 0);
        const tag_t same = Line(0, 0, 0, 10, 0, 0);
        if (picked) CMCP_set_object_pick_point(from, same, pick, 0);
        OM_tag_map* sameMap = OM_create_tag_map();
        OM_insert_into_tag_map(sameMap, from, same);
        EXPECT_EQ(SO_ask_parms(q)->replace_parents(sameMap), 0);
        OM_delete_tag_map(sameMap);
        CMCP_clear_object_pick_points();
        EXPECT_EQ(POINT_on_curve_ask_curve(q), same);
        EXPECT_FALSE(PointOnCurveAskReverseParameter(q)) << picked;
    }
}

// Many points with their scalars (objects packed in the object manager's slabs,
// their fields laid into their bases' padding) made and rolled back, made again,
// moved, saved and reopened: each keeps its value and position, and closing the
// part gives the objects' memory back.
TEST_F(PointsOnCurves, ManyPointsKeepTheirPlacesAndClosingThePartGivesTheirMemoryBack) {
    constexpr int kLines = 20, kPoints = 10000;
    const OM_object_memory_s start = OM_ask_object_memory();
    std::vector<tag_t> lines;
    for (int i = 0; i < kLines; ++i) lines.push_back(Line(0, i, 0, 10, i, 0));
    auto percent = [](int k) { return 1.0 + k % 97; };
    auto make = [&] {
        for (int k = 0; k < kPoints; ++k) OnCurvePoint(lines[static_cast<std::size_t>(k % kLines)], percent(k), 3);
    };
    const OM_undo_mark_t mark = OM_set_undo_mark();
    make();
    OM_rollback_to_mark(mark);
    make();
    for (int i = 0; i < kLines; ++i) {
        LINE_set_end_points(lines[static_cast<std::size_t>(i)], {0, double(i), 1}, {20, double(i), 1});
        UPDATE_log_entity_changed(lines[static_cast<std::size_t>(i)]);
    }
    ASSERT_EQ(UPDATE_do_update(), 0);
    // every position once, as a point at that percentage of its moved line stands
    std::vector<std::array<double, 3>> expected;
    for (int k = 0; k < kPoints; ++k) expected.push_back({0.2 * percent(k), double(k % kLines), 1.0});
    std::sort(expected.begin(), expected.end());
    auto positions = [](tag_t part) {
        std::vector<std::array<double, 3>> found;
        tag_t state = NULL_TAG;
        RM_cycle_entities_by_type(part, 2, &state);
        while (tag_t t = RM_next_entity_of_type(part, 2, &state)) {
            const Math::Point3 p = PositionOf(t);
            found.push_back({p.x, p.y, p.z});
        }
        std::sort(found.begin(), found.end());
        return found;
    };
    auto expectSame = [&](const std::vector<std::array<double, 3>>& found) {
        ASSERT_EQ(found.size(), expected.size());
        for (std::size_t i = 0; i < found.size(); ++i)
            for (int c = 0; c < 3; ++c) ASSERT_NEAR(found[i][c], expected[i][c], 1e-9) << i;
    };
    expectSame(positions(part.Tag()));
    const OM_object_memory_s full = OM_ask_object_memory();
    const tag_t loaded = part.SaveAndReopen();
    expectSame(positions(loaded));
    PART_close(loaded);
    const OM_object_memory_s closed = OM_ask_object_memory();
    EXPECT_LT(closed.inUse, start.inUse);  // the part's own objects went too
    // one empty slab of each size stays
    EXPECT_LT(static_cast<double>(closed.held) - static_cast<double>(start.held),
              0.15 * static_cast<double>(full.held - start.held));
}

TEST_F(PointsOnCurves, CurvesOfTheAnalysisApplicationGetItsPoints) {
    // A point of the analysis application counts as its input.
    tag_t caeCurve = POINT__create(part.Tag(), CAE_POINT_parmsClassId);
    tag_t scalar = Scalar(0.5);
    std::size_t before = OM_ask_object_count();
    // Without the application's creator nothing is made.
    EXPECT_EQ(
        POINT_create_on_curve(part.Tag(), SO_update_within_modeling, caeCurve, scalar, POINT_on_curve_parameter, false),
        NULL_TAG);
    EXPECT_EQ(OM_ask_object_count(), before);
    EXPECT_EQ(RaisedText(POINT_ERR_ON_CURVE,
                         [&] {
                             POINT_create_on_curve(part.Tag(), SO_update_within_modeling, caeCurve, scalar,
                                                   POINT_on_curve_percent_arc_length, false);
                         }),
              "This API is called for creating a CAE point with 3 as location option which is currently not "
              "supported.");
    // With the application's creator, the parameter option gets its point, made
    // from the part, update option, curve and scalar, with base method 9.
    static struct {
        tag_t part, curve, scalar;
        SO_update_option_t option;
        int method;
    } received;
    CAEGEOM_UTILITY_funcs_s table{};
    table.point_create_on_curve = [](tag_t p, SO_update_option_t option, tag_t c, tag_t s, int method) -> tag_t {
        received = {p, c, s, option, method};
        return 4200;
    };
    CAEGEOM_UTILITY_register_funcs(table);
    const tag_t made =
        POINT_create_on_curve(part.Tag(), SO_update_after_modeling, caeCurve, scalar, POINT_on_curve_parameter, false);
    CAEGEOM_UTILITY_register_funcs(CAEGEOM_UTILITY_funcs_s{});
    EXPECT_EQ(made, 4200u);
    EXPECT_EQ(received.part, part.Tag());
    EXPECT_EQ(received.option, SO_update_after_modeling);
    EXPECT_EQ(received.curve, caeCurve);
    EXPECT_EQ(received.scalar, scalar);
    EXPECT_EQ(received.method, 9);
    EXPECT_EQ(OM_ask_object_count(), before);
}

// The navigator shows the curve, a smart composite curve's section in its place;
// a point of the current gates on a composite curve not yet updated waits for
// it; a curve that went dumb while condemned, made by no feature, lets the
// point go dumb in an update; the section reference is not kept by a load.
TEST_F(PointsOnCurves, NavigatorCompositeCurvesDumbCurvesAndLoad) {
    const tag_t line = Line(0, 0, 0, 10, 0, 0);
    const tag_t p = OnCurvePoint(line, 0.5, 0);
    auto* parms = static_cast<POINT_on_curve_parms*>(SO_ask_parms(p));
    OM::Object* folder = testsupport::EmptyNavigatorFolder(part.Tag());
    parms->get_navigator_substructure(folder);
    EXPECT_EQ(DOCUNAV_ask_objects_of_folder(folder), std::vector<tag_t>{line});

    const tag_t composite = CreateSmartCompositeCurveFromCurve(part.Tag(), Line(0, 1, 0, 10, 1, 0),
                                                               SO_update_within_modeling);
    const tag_t section = static_cast<WireFrame::SmartCompositeCurveParms*>(SO_ask_parms(composite))->GetSection();
    ASSERT_NE(section, NULL_TAG);
    const tag_t onComposite = OnCurvePoint(composite, 0.5, 0);
    ExpectNear3(PositionOf(onComposite).data(), 5, 1, 0, 1e-9);
    DOCUNAV_clear_folder(folder);
    SO_ask_parms(onComposite)->get_navigator_substructure(folder);
    EXPECT_EQ(DOCUNAV_ask_objects_of_folder(folder), std::vector<tag_t>{section});
    RM_set_out_of_date_state(composite, true);
    Math::Point3 at;
    EXPECT_EQ(
        static_cast<POINT_parms*>(SO_ask_parms(onComposite))->evaluate_point_parms(SO_update_mode_normal, at, &at),
        SO_evaluate_failed);
    SO_set_version_gates(onComposite, SO_VERSION_CURRENT & ~SO_VERSION_QV8);
    EXPECT_EQ(
        static_cast<POINT_parms*>(SO_ask_parms(onComposite))->evaluate_point_parms(SO_update_mode_normal, at, &at),
        SO_evaluate_ok);
    RM_set_out_of_date_state(composite, false);
    // Only a composite curve is waited for: a point on another out-of-date curve
    // evaluates. A curve that cannot be evaluated fails the point.
    RM_set_out_of_date_state(line, true);
    EXPECT_EQ(parms->evaluate_point_parms(SO_update_mode_normal, at, &at), SO_evaluate_ok);
    ExpectNear3(at.data(), 5, 0, 0, 1e-9);
    RM_set_out_of_date_state(line, false);
    const double c[3] = {1, 2, 3};
    tag_t plain = NULL_TAG;
    ES_create_point_in_part(part.Tag(), c, &plain);
    parms->SetCurve(plain);
    EXPECT_EQ(parms->evaluate_point_parms(SO_update_mode_normal, at, &at), SO_evaluate_failed);
    parms->SetCurve(line);

    EXPECT_FALSE(parms->CanMakeDumbDuringUpdate());
    RM_set_got_dumb_state(line, true);
    RM_condemn_entity_quick(line);
    EXPECT_TRUE(parms->CanMakeDumbDuringUpdate());
    RM_set_got_dumb_state(line, false);
    RM_uncondemn_entity(line);

    parms->SetSection(section);
    ASSERT_TRUE(parms->HasSection());
    const tag_t loaded = part.SaveAndReopen();
    CONTEXT_set_work_part(loaded);
    CONTEXT_set_root_part_quiet(loaded);
    tag_t state = NULL_TAG;
    int checked = 0;
    RM_cycle_entities_by_type(loaded, ES_POINT_TYPE, &state);
    while (tag_t t = RM_next_entity_of_type(loaded, ES_POINT_TYPE, &state)) {
        if (!POINT_is_on_curve(t)) continue;
        EXPECT_FALSE(static_cast<POINT_on_curve_parms*>(SO_ask_parms(t))->HasSection());
        ++checked;
    }
    EXPECT_EQ(checked, 2);
}

TEST_F(PointsOnCurves, DeletingAPointKeepsItsCurveAndScalar) {
    tag_t line = Line(0, 0, 0, 10, 0, 0);
    tag_t edge = BSplineEdge(100.0);
    tag_t p = OnCurvePoint(line, 0.5, 0);
    tag_t q = OnCurvePoint(edge, 0.5, 0);
    tag_t scalar = NULL_TAG;
    int option = 0;
    POINT_on_curve_ask_scalar(p, &scalar, &option);
    OM_delete_object_of_tag(p);
    OM_delete_object_of_tag(q);
    EXPECT_EQ(TAG_ask_pointer_of_tag(p), nullptr);
    EXPECT_NE(TAG_ask_pointer_of_tag(line), nullptr);
    EXPECT_NE(TAG_ask_pointer_of_tag(edge), nullptr);
    EXPECT_NE(TAG_ask_pointer_of_tag(scalar), nullptr);
}

// Within one update the points on a curve share its evaluator and length: one
// evaluator per curve, and every point exactly where a point evaluated alone (with
// an evaluator of its own) stands.
TEST_F(PointsOnCurves, PointsOnOneCurveShareOneEvaluatorWithinAnUpdate) {
    const tag_t curves[] = {Line(0, 0, 0, 10, 0, 0), Arc(), BSplineEdge(100.0)};
    struct Placed {
        tag_t point, curve;
        double value;
        int option;
        bool reversed;
    };
    std::vector<Placed> placed;
    for (tag_t curve : curves) {
        double length = 0.0;
        POINT_on_curve_ask_alternate_scalar_value(OnCurvePoint(curve, 1.0, 0), 2, &length);
        // The edge comes back half as long: arc lengths stay below half of its length.
        for (double share : {0.05, 0.3, 0.45})
            for (int option = 0; option < 4; ++option) {
                const double value = option == 0 ? share : option == 2 ? share * length : 100.0 * share;
                const bool reversed = share == 0.3;
                placed.push_back({OnCurvePoint(curve, value, option, reversed), curve, value, option, reversed});
            }
    }
    LINE_set_end_points(curves[0], {0, 0, 0}, {0, 20, 0});
    const double data[6] = {0.0, kPi, 0, 0, 0, 4.0};
    ARC_set_data(curves[1], data);
    BSplineEdge(50.0, curves[2]);
    for (tag_t curve : curves) UPDATE_log_entity_changed(curve);
    {
        testsupport::CountingCurveResolver resolver;
        EXPECT_EQ(UPDATE_do_update(), 0);
        for (tag_t curve : curves) EXPECT_EQ(resolver.counts[curve], 1) << curve;
    }
    for (const Placed& p : placed) {
        SCOPED_TRACE(testing::Message() << "curve " << p.curve << ", option " << p.option << ", value " << p.value);
        const Math::Point3 alone = PositionOf(OnCurvePoint(p.curve, p.value, p.option, p.reversed));
        ExpectNear3(PositionOf(p.point).data(), alone.x, alone.y, alone.z, 0.0);
    }
}

// A curve changed in the middle of an update: the point evaluated before the
// change stays on the curve as it was, the point evaluated after it stands exactly
// where a new point on the changed curve does.
TEST_F(PointsOnCurves, PointsEvaluatedAfterTheirCurveChangesWithinAnUpdateSeeTheNewCurve) {
    ScriptedPointParms::Register();
    const tag_t line = Line(0, 0, 0, 10, 0, 0);
    const tag_t arc = Arc();
    const tag_t edge = BSplineEdge(100.0);
    struct Case {
        const char* what;
        tag_t curve;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"a line moved by its writer", line,
         [&] {
             LINE_set_end_points(line, {0, 0, 0}, {0, 20, 0});
         }},
        {"an arc given new data", arc,
         [&] {
             const double data[6] = {0.0, kPi, 0, 0, 0, 4.0};
             ARC_set_data(arc, data);
         }},
        {"an edge the kernel rebuilt, logged as changed", edge,
         [&] {
             BSplineEdge(50.0, edge);
             UPDATE_log_entity_changed(edge);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const tag_t first = OnCurvePoint(c.curve, 30, 3);
        const tag_t changer = POINT__create(part.Tag(), ScriptedPointParms::classId);
        SO_update_called_from_create(changer, SO_update_within_modeling);
        const tag_t second = OnCurvePoint(c.curve, 30, 3);
        const Math::Point3 before = PositionOf(second);
        UPDATE_clear_log();
        for (tag_t t : {first, changer, second}) UPDATE_log_entity_to_update(t);
        ScriptedPointParms::during = c.change;
        EXPECT_EQ(UPDATE_do_update(), 0);
        ScriptedPointParms::during = nullptr;
        ASSERT_EQ(UPDATE_ask_last_order(), (std::vector<tag_t>{first, changer, second}));
        ExpectNear3(PositionOf(first).data(), before.x, before.y, before.z, 0.0);
        const Math::Point3 after = PositionOf(OnCurvePoint(c.curve, 30, 3));
        EXPECT_GT(Math::Distance(before.data(), after.data()), 1e-3);
        ExpectNear3(PositionOf(second).data(), after.x, after.y, after.z, 0.0);
        UPDATE_clear_log();
    }
}
