// The evaluation of a general spline: the lock, the routing to the models, the
// working object and proportional-update lock around a failing model, the
// unextended copy an extension keeps, and the spline following its extension's
// values and points.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bedrock/error.h"
#include "bedrock/om.h"
#include "core/entity_types.h"
#include "core/es_csys.h"
#include "core/es_point.h"
#include "points/point_on_curve.h"
#include "scalars/scalar.h"
#include "frames/dirr.h"
#include "curves/line_services.h"
#include "core/matrix.h"
#include "core/es_line.h"
#include "docu/es.h"
#include "docu/exp.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "docu/update.h"
#include "points/point.h"
#include "show/display_changes.h"
#include "splines/BCURVE.h"
#include "splines/bcurve.h"
#include "splines/bcurve_general.h"
#include "splines/spline_errors.h"
#include "testsupport/entities.h"
#include "testsupport/errors.h"
#include "testsupport/general_splines.h"

using Orvo::BCURVE_general_parms;
using Orvo::Math::Norm;
using Orvo::Math::Vector3;
using testsupport::GeneralPoint;

namespace {

class Evaluation : public testsupport::GeneralSplineTest {
protected:
    std::vector<GeneralPoint> Poles(int n = 6) {
        std::vector<GeneralPoint> g(n);
        for (int i = 0; i < n; ++i) g[i].at = {double(i), (i % 2) ? 1.0 : 0.0, 0.0};
        return g;
    }
    Orvo::EXP_expression* Value(double v) {
        char text[32];
        std::snprintf(text, sizeof text, "%.17g", v);
        return Orvo::OM::TagToPointer<Orvo::EXP_expression>(EXP_create_system_exp_tag(part, text));
    }
    // Whether a B-curve of the part waits for deletion with the update.
    bool AnyCurveLoggedForDeletion() {
        tag_t state = NULL_TAG;
        RM_cycle_entities_by_type(part, 9, &state);
        while (tag_t t = RM_next_entity_of_type(part, 9, &state))
            if (UPDATE_is_entity_logged_to_delete(t)) return true;
        return false;
    }
};

TEST_F(Evaluation, LockedEvaluationChangesNothing) {
    const tag_t spline = Unevaluated(Record(Poles(), 1));
    BCURVE_general_parms* parms = Parms(spline);
    parms->SetIsEvaluationLocked(true);
    parms->SetEvaluationStatus("old");
    tag_t result = NULL_TAG;
    EXPECT_EQ(parms->evaluate_curve_parms(SO_update_mode_normal, spline, &result), SO_evaluate_failed);
    EXPECT_EQ(result, NULL_TAG);
    EXPECT_STREQ(parms->GetEvaluationStatus().utf8_str(), "old");
}

// A model that raises leaves no working object behind in the definition; the
// proportional-update lock that set_parms set stays until an evaluation succeeds.
TEST_F(Evaluation, FailingModelLeavesNoWorkingObject) {
    const tag_t spline = Unevaluated(Record(Poles(3), 1, 3));
    BCURVE_general_parms* parms = Parms(spline);
    parms->SetEvaluationStatus("old");
    ASSERT_TRUE(parms->IsProportionalUpdateLocked());
    tag_t result = NULL_TAG;
    EXPECT_EQ(testsupport::CodeOf([&] { parms->evaluate_curve_parms(SO_update_mode_normal, spline, &result); }),
              kSplineErrorCode);
    EXPECT_EQ(parms->GetUtility(), nullptr);
    EXPECT_TRUE(parms->IsProportionalUpdateLocked());
    EXPECT_STREQ(parms->GetEvaluationStatus().utf8_str(), "");

    parms->SetDegree(2);
    EXPECT_EQ(parms->evaluate_curve_parms(SO_update_mode_normal, spline, &result), SO_evaluate_ok);
    EXPECT_FALSE(parms->IsProportionalUpdateLocked());
}

// By-pole definitions: the knot model from version 50 without symmetry, the
// sampled one otherwise. A G1 start against the first leg tells them apart: the
// knot model floors the speed at 0.1, the sampled one keeps the leg's speed.
TEST_F(Evaluation, RoutesByPoleDefinitions) {
    struct Case {
        int version, endFlag;
        bool knotModel;
    } cases[] = {{49, 0, false}, {50, 0, true}, {50, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version * 10 + c.endFlag);
        std::vector<GeneralPoint> g = Poles(8);
        g.front().level = 1;
        g.front().dir = {-1, 0, 0};
        g.back().level = 1;
        g.back().dir = {1, 0, 0};
        BCURVE_GENERAL_data_s& d = Record(g, 1, 3);
        d.version = c.version;
        d.sflags[1] = c.endFlag;
        const Curve curve(BCURVE_create_general(SO_update_within_modeling, &d));
        ASSERT_NE(curve.record, nullptr);
        const double speed = curve.At(curve.Start()).speed;
        if (c.knotModel)
            EXPECT_NEAR(speed, 0.1, 1e-12);
        else
            EXPECT_GT(speed, 1.0);
    }
}

// A through-points definition with any non-zero symmetry flag goes to the
// symmetric model, which refuses a negative one.
TEST_F(Evaluation, NegativeSymmetryFlagGoesToSymmetricModel) {
    std::vector<GeneralPoint> g = Poles(4);
    g.front().level = 1;
    g.front().dir = {1, 0, 0};
    BCURVE_GENERAL_data_s& d = Record(g, 0, 3);
    d.sflags[0] = -1;
    const tag_t spline = Unevaluated(d);
    tag_t result = NULL_TAG;
    const std::string text = testsupport::RaisedText(
        kSplineErrorCode, [&] { Parms(spline)->evaluate_curve_parms(SO_update_mode_normal, spline, &result); });
    EXPECT_NE(text.find("Cannot create symmetric model"), std::string::npos) << text;
}

// Each evaluation with an extender discards the former unextended copy; a new
// one, on the hidden layer, is made only when the extension can be made.
TEST_F(Evaluation, PristineCurveOfExtension) {
    BCURVE_GENERAL_data_s& d = Record(Poles(), 1, 3);
    d.start_value = Value(2.0);
    const tag_t spline = BCURVE_create_general(SO_update_within_modeling, &d);
    BCURVE_general_parms* parms = Parms(spline);
    const tag_t first = parms->GetPristineCurve();
    ASSERT_NE(first, NULL_TAG);
    EXPECT_EQ(RM_ask_layer(first), 257);

    Orvo::Show::ClearDisplayChanges();
    UPDATE_log_entity_to_update(spline);
    ASSERT_EQ(UPDATE_do_update(), 0);
    auto forgotten = [](tag_t curve) {
        const auto& changes = Orvo::Show::DisplayChanges();
        return std::any_of(changes.begin(), changes.end(),
                           [&](const auto& c) { return c.call == "gt316" && c.tags == std::vector<tag_t>{curve}; });
    };
    EXPECT_TRUE(forgotten(first)) << "the display was not told of the discarded copy";
    const tag_t second = parms->GetPristineCurve();
    EXPECT_NE(second, first);
    EXPECT_EQ(RM_ask_layer(second), 257);
    EXPECT_EQ(TAG_ask_pointer_of_tag(first), nullptr);  // deleted with the update
    // The copy keeps the unextended curve: the spline grew at its start by 2.
    const Curve pristine(second), extended(spline);
    EXPECT_LT(testsupport::Gap(pristine.At(pristine.Start()).p, Vector3{0, 0, 0}), 1e-9);
    EXPECT_GT(Norm(extended.At(extended.Start()).p - Vector3{0, 0, 0}), 1.9);

    // Without anything to extend by, the copy goes and none comes.
    parms->GetExtender()->SetStartValue(NULL_TAG);
    tag_t result = NULL_TAG;
    ASSERT_EQ(parms->evaluate_curve_parms(SO_update_mode_normal, spline, &result), SO_evaluate_ok);
    EXPECT_EQ(parms->GetPristineCurve(), NULL_TAG);
    EXPECT_TRUE(forgotten(second));
    EXPECT_TRUE(RM_ask_sleep_state(second));  // asleep until the update deletes it
    EXPECT_EQ(parms->GetExtender()->GetSpline(), NULL_TAG);

    // Without an extender the copy is left as it is.
    parms->GetExtender()->SetStartValue(OM_ask_object_tag(Value(2.0)));
    ASSERT_EQ(parms->evaluate_curve_parms(SO_update_mode_normal, spline, &result), SO_evaluate_ok);
    const tag_t kept = parms->GetPristineCurve();
    ASSERT_NE(kept, NULL_TAG);
    OM_delete_object(parms->GetExtender());
    ASSERT_EQ(parms->GetExtender(), nullptr);
    ASSERT_EQ(parms->evaluate_curve_parms(SO_update_mode_normal, spline, &result), SO_evaluate_ok);
    EXPECT_EQ(parms->GetPristineCurve(), kept);
    EXPECT_FALSE(RM_ask_sleep_state(kept));
}

// The evaluation brings points into the constraint plane, caches the plane, and
// at the next evaluation carries plain points along with the plane moved within
// itself.
TEST_F(Evaluation, PlaneStepsRunInTheEvaluation) {
    testsupport::TypedEntity<ES_CSYS_TYPE>::Register();
    const double origin[3] = {0, 0, 0}, axes[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    tag_t plane = NULL_TAG;
    ES_create_csys(origin, axes, &plane);
    std::vector<GeneralPoint> g = Poles();
    g[2].at.z = 0.5;
    BCURVE_GENERAL_data_s& d = Record(g, 1, 3);
    d.constraint_plane = plane;
    const tag_t spline = Unevaluated(d);
    BCURVE_general_parms* parms = Parms(spline);
    tag_t result = NULL_TAG;
    ASSERT_EQ(parms->evaluate_curve_parms(SO_update_mode_normal, spline, &result), SO_evaluate_ok);
    double p[3];
    ES_ask_coordinates_of_point(d.poss[2], p);
    EXPECT_NEAR(p[2], 0.0, 1e-12);
    double cached[12];
    parms->GetPreviousConstraintPlane(cached);
    EXPECT_EQ(cached[3], 1.0);
    EXPECT_EQ(cached[11], 1.0);

    // Moved within itself, so that only the plane follow can move the points.
    const double shifted[3] = {3, 0, 0};
    es4520(&plane, shifted);
    ASSERT_EQ(parms->evaluate_curve_parms(SO_update_mode_normal, spline, &result), SO_evaluate_ok);
    ES_ask_coordinates_of_point(d.poss[4], p);
    EXPECT_NEAR(p[0], 7.0, 1e-12);
    EXPECT_NEAR(p[2], 0.0, 1e-12);
}

// One evaluation carries the plain data with the defining points and with the
// constraint plane: the associative point at 1 moved to 2 (the one at 0 kept)
// carries the plain point at 2 to 4 and doubles its tangent's magnitude; the
// plane turned a quarter about its normal then turns the plain point and its
// direction with it.
TEST_F(Evaluation, PlainDataFollowTheirPointsAndThePlaneInTheEvaluation) {
    testsupport::TypedEntity<ES_CSYS_TYPE>::Register();
    const double origin[3] = {0, 0, 0}, axes[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    tag_t plane = NULL_TAG;
    ES_create_csys(origin, axes, &plane);
    std::vector<GeneralPoint> g(3);
    g[2] = {{2, 0, 0}, 1, {0, 1, 0}, 1.5};
    BCURVE_GENERAL_data_s& d = Record(g);
    d.constraint_plane = plane;
    d.can_update_proportionally = true;
    // The first two points sit at the starts of lines of their own.
    tag_t lines[2];
    for (int i = 0; i < 2; ++i) {
        const double ends[6] = {double(i), 0, 0, i + 0.5, -1, 0};
        ES_create_line_in_part(part, ends, &lines[i]);
        d.poss[i] = POINT_create_on_curve(part, SO_update_within_modeling, lines[i],
                                          SCALAR_create_double(part, SO_update_within_modeling, 0.0, 0), false);
    }
    const tag_t spline = BCURVE_create_general(SO_update_within_modeling, &d);
    ASSERT_NE(spline, NULL_TAG);
    BCURVE_general_parms* parms = Parms(spline);
    const tag_t plain = parms->GetNthPoss(2), dir = parms->GetSOConstraint(2, BCURVE_GENERAL_SO_DIRECTION),
                mag = parms->GetSOConstraint(2, BCURVE_GENERAL_SO_MAGNITUDE);

    LINE_set_end_points(lines[1], {2, 0, 0}, {2.5, -1, 0});
    UPDATE_log_entity_changed(lines[1]);
    ASSERT_EQ(UPDATE_do_update(), 0);
    double p[3];
    ES_ask_coordinates_of_point(plain, p);
    EXPECT_NEAR(p[0], 4.0, 1e-9);
    EXPECT_NEAR(p[1], 0.0, 1e-9);
    EXPECT_NEAR(SCALAR_ask_double(mag), 3.0, 1e-9);
    EXPECT_NEAR(DIRR_ask_direction(dir).y, 1.0, 1e-12);

    const double turned[6] = {0, 1, 0, -1, 0, 0};
    MATRIX_set_raw_data(ES_ask_matrix_tag_of_entity(plane), turned);
    tag_t result = NULL_TAG;
    ASSERT_EQ(parms->evaluate_curve_parms(SO_update_mode_normal, spline, &result), SO_evaluate_ok);
    ES_ask_coordinates_of_point(plain, p);
    EXPECT_NEAR(p[0], 0.0, 1e-9);
    EXPECT_NEAR(p[1], 4.0, 1e-9);
    const Vector3 along = DIRR_ask_direction(dir);
    EXPECT_NEAR(along.x, -1.0, 1e-12);
    EXPECT_NEAR(along.y, 0.0, 1e-12);
}

// The extension's values and points are parents of the spline: a changed one
// moves the spline at the update that follows, as updating it by hand does.
TEST_F(Evaluation, TheSplineFollowsItsExtensionValuesAndPoints) {
    struct Case {
        const char* what;
        std::function<void(BCURVE_GENERAL_data_s&)> set;
        std::function<void(const BCURVE_GENERAL_data_s&)> change;
    };
    auto edit = [](Orvo::EXP_expression* value, const char* formula) {
        ASSERT_EQ(EXP_edit_exp_tag(OM_ask_object_tag(value), formula), 0);
    };
    auto move = [](tag_t point, const Orvo::Math::Point3& to) {
        POINT_set_coordinates(point, to);
        UPDATE_log_entity_changed(point);
    };
    const Case cases[] = {
        {"the start value", [&](auto& d) { d.start_value = Value(2.0); },
         [&](const auto& d) { edit(d.start_value, "3.5"); }},
        {"the end value", [&](auto& d) { d.end_value = Value(2.0); }, [&](const auto& d) { edit(d.end_value, "1"); }},
        {"the start point",
         [&](auto& d) {
             d.start_point = PointAt({-2, -1, 0});
         },
         [&](const auto& d) {
             move(d.start_point, {-3, -1, 0});
         }},
        {"the end point",
         [&](auto& d) {
             d.end_point = PointAt({7, 2, 0});
         },
         [&](const auto& d) {
             move(d.end_point, {8, 2, 0});
         }},
    };
    auto shape = [](tag_t spline) {
        const Curve curve(spline);
        std::vector<Vector3> samples;
        for (int k = 0; k <= 8; ++k)
            samples.push_back(curve.At(curve.Start() + k * (curve.End() - curve.Start()) / 8).p);
        return samples;
    };
    auto gap = [](const std::vector<Vector3>& a, const std::vector<Vector3>& b) {
        double most = 0;
        for (std::size_t i = 0; i < a.size(); ++i) most = std::max(most, Norm(a[i] - b[i]));
        return most;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BCURVE_GENERAL_data_s& d = Record(Poles(), 0, 3);
        c.set(d);
        const tag_t spline = BCURVE_create_general(SO_update_within_modeling, &d);
        ASSERT_NE(Parms(spline)->GetPristineCurve(), NULL_TAG) << "no extension was made";
        const std::vector<Vector3> before = shape(spline);
        c.change(d);
        ASSERT_EQ(UPDATE_do_update(), 0);
        const std::vector<Vector3> followed = shape(spline);
        EXPECT_GT(gap(before, followed), 0.1) << "the spline did not follow";
        UPDATE_log_entity_to_update(spline);
        ASSERT_EQ(UPDATE_do_update(), 0);
        EXPECT_LT(gap(followed, shape(spline)), 1e-9) << "updating by hand gives another spline";
    }
}

}  // namespace

namespace {

// An extension that cannot be made fails the evaluation with its own error (it
// has no text in the message tables) and hands back no curve.
TEST_F(Evaluation, FailedExtensionHandsBackNoCurve) {
    BCURVE_GENERAL_data_s& d = Record(Poles(), 1, 3);
    d.start_value = Value(-100.0);  // trims away more than the whole curve
    const tag_t spline = Unevaluated(d);
    tag_t result = NULL_TAG;
    EXPECT_EQ(
        testsupport::CodeOf([&] { Parms(spline)->evaluate_curve_parms(SO_update_mode_initial, spline, &result); }),
        kExtensionErrorCode);
    EXPECT_EQ(result, NULL_TAG);
    EXPECT_EQ(Parms(spline)->GetUtility(), nullptr);
    EXPECT_EQ(Parms(spline)->GetExtender()->GetSpline(), NULL_TAG);
    // The curve the model built goes with the update.
    EXPECT_TRUE(AnyCurveLoggedForDeletion());

    // The extender measures against the definition's distance tolerance: a
    // lengthening by 1 of a curve shorter than 100 would vanish.
    BCURVE_GENERAL_data_s& tolerant = Record(Poles(), 1, 3);
    tolerant.start_value = Value(1.0);
    tolerant.distance_tolerance = 100;
    const tag_t strict = Unevaluated(tolerant);
    EXPECT_EQ(
        testsupport::CodeOf([&] { Parms(strict)->evaluate_curve_parms(SO_update_mode_initial, strict, &result); }),
        kExtensionErrorCode);
}

// An error of the extension that the message tables know (here: the start
// value names a point, which the expression query refuses by class) is told as
// the failed extension, 1520057 with that code's own text; the built curve goes
// with the update and the caller gets none.
TEST_F(Evaluation, KnownErrorOfTheExtensionIsToldAsTheFailedExtension) {
    BCURVE_GENERAL_data_s& d = Record(Poles(), 1, 3);
    d.start_value = Value(2.0);
    const tag_t spline = Unevaluated(d);
    BCURVE_general_parms* parms = Parms(spline);
    ASSERT_NE(parms->GetExtender(), nullptr);
    parms->GetExtender()->SetStartValue(PointAt({-3, 0, 0}));
    tag_t result = NULL_TAG;
    const std::string text = testsupport::RaisedText(
        1520057, [&] { parms->evaluate_curve_parms(SO_update_mode_initial, spline, &result); });
    EXPECT_EQ(text, ERROR_decode(1520057));
    EXPECT_EQ(result, NULL_TAG);
    EXPECT_EQ(parms->GetExtender()->GetSpline(), NULL_TAG);
    EXPECT_TRUE(AnyCurveLoggedForDeletion());
}

}  // namespace
