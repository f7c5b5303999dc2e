// The older build's curve creators: the circle through a point touching a curve
// (the general circle, the one enclosing an arc's circle, which of the two is
// taken, refusals that write nothing) and the end-curvature spline (what it
// stores, magnitudes for slopes of type 2 only, end conditions from slope points
// and curvature expressions, refusals that make nothing).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "bedrock/om.h"
#include "calculus/evaluator.h"
#include "core/es_arc.h"
#include "core/es_line.h"
#include "core/es_point.h"
#include "docu/exp.h"
#include "docu/so.h"
#include "legacy/older_curve_creators.h"
#include "numera/tol.h"
#include "splines/BCURVE.h"
#include "splines/bcurve_thru_points.h"
#include "testsupport/errors.h"
#include "testsupport/general_splines.h"

using Orvo::Math::Point3;
using Orvo::Math::Vector3;

namespace {

class OlderCurveCreators : public testsupport::GeneralSplineTest {
protected:
    const double kPlane[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::vector<tag_t> Points(const std::vector<Point3>& at) {
        std::vector<tag_t> t;
        for (const Point3& p : at) t.push_back(PointAt(p));
        return t;
    }
    tag_t LineAlongX() {
        const double ends[6] = {-10, 0, 0, 10, 0, 0};
        tag_t line = NULL_TAG;
        ES_create_line_in_part(part, ends, &line);
        return line;
    }
    // The unit circle about the origin, as an arc entity.
    tag_t UnitCircle() {
        const double data[6] = {0, 2 * M_PI, 0, 0, 0, 1};
        tag_t arc = NULL_TAG;
        ES_create_arc_in_part(part, data, NULL_TAG, &arc);
        return arc;
    }
};

TEST_F(OlderCurveCreators, TheCircleThroughAPointTouchesTheCurve) {
    const double tol = EQ_ask_length_tolerance();
    const tag_t line = LineAlongX();
    const double through[3] = {0, 2, 0};
    double matrix[9];
    std::copy(kPlane, kPlane + 9, matrix);
    // From a guess on the ray towards the line: the circle of radius 1 about (0, 1).
    double centre[3] = {0, 0.5, 0}, arc[6] = {};
    ARCUI_ask_two_object_tangency(line, through, matrix, centre, arc);
    EXPECT_NEAR(centre[1], 1, 2 * tol);
    EXPECT_NEAR(arc[5], 1, 2 * tol);
    EXPECT_EQ(arc[0], 0.0);
    EXPECT_EQ(arc[1], 2 * M_PI);
    EXPECT_EQ(arc[3], centre[1]);
    // A guess that already touches comes back as it was.
    double exact[3] = {0, 1, 0};
    ARCUI_ask_two_object_tangency(line, through, matrix, exact, arc);
    EXPECT_EQ(exact[1], 1.0);
    EXPECT_EQ(arc[5], 1.0);
}

TEST_F(OlderCurveCreators, OfTwoCirclesTouchingAnArcTheOneNearerTheGuessIsTaken) {
    const double tol = EQ_ask_length_tolerance();
    const tag_t circle = UnitCircle();
    const double through[3] = {3, 0, 0};
    double matrix[9];
    std::copy(kPlane, kPlane + 9, matrix);
    // The general circle touches the unit circle from outside: centre (2, 0), radius 1.
    double centre[3] = {2.1, 0, 0}, arc[6] = {};
    ARCUI_ask_two_object_tangency(circle, through, matrix, centre, arc);
    EXPECT_NEAR(centre[0], 2, 2 * tol);
    EXPECT_NEAR(arc[5], 1, 2 * tol);
    // Nearer the guess: the circle that encloses the unit circle and touches it,
    // centre (1, 0) and radius 2 = 1 + |A - c|.
    double nearer[3] = {1.2, 0, 0};
    ARCUI_ask_two_object_tangency(circle, through, matrix, nearer, arc);
    EXPECT_NEAR(nearer[0], 1, 2 * tol);
    EXPECT_NEAR(arc[5], 2, 2 * tol);
    EXPECT_NEAR(arc[5], 1 + std::fabs(nearer[0]), 2 * tol) << "does not enclose and touch the arc's circle";
    EXPECT_NEAR(std::fabs(through[0] - nearer[0]), arc[5], 2 * tol) << "not through the point";
}

TEST_F(OlderCurveCreators, ATangencyThatCannotBeFoundWritesNothing) {
    const tag_t line = LineAlongX();
    const double through[3] = {0, 2, 0};
    double matrix[9];
    std::copy(kPlane, kPlane + 9, matrix);
    struct Case {
        const char* what;
        double guess[3];
    } cases[] = {
        {"a guess at the through-point: radius 0", {0, 2, 0}},
        {"a guess away from the line: the radius grows without end", {0, 3, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        double centre[3] = {c.guess[0], c.guess[1], c.guess[2]}, arc[6] = {7, 7, 7, 7, 7, 7};
        EXPECT_EQ(testsupport::CodeOf([&] { ARCUI_ask_two_object_tangency(line, through, matrix, centre, arc); }),
                  LEGACY_ERR_NO_TANGENT_CIRCLE);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(centre[k], c.guess[k]);
        for (double v : arc) EXPECT_EQ(v, 7.0);
    }
}

TEST_F(OlderCurveCreators, TheEndCurvatureSplineStoresItsConditions) {
    const std::vector<tag_t> points = Points({{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}});
    const tag_t guide = BCURVE_create_thru_points(SO_update_within_modeling, 3, points.data(), nullptr, 2, 0, NULL_TAG,
                                                  NULL_TAG, 0, 0);
    const int slopeTypes[2] = {2, 1}, cvtrTypes[2] = {0, 0}, evalTypes[2] = {1, 1};
    const tag_t curves[2] = {guide, guide};
    const double pars[2] = {0.25, 0.75}, mags[2] = {3, 4};
    const tag_t spline = BCURVE_create_endcvtr(SO_update_within_modeling, 4, points.data(), nullptr, 3, 0, slopeTypes,
                                               cvtrTypes, evalTypes, nullptr, curves, pars, mags, nullptr);
    auto* parms = static_cast<Orvo::BCURVE_endcvtr_parms*>(SO_ask_parms(spline));
    ASSERT_NE(parms, nullptr);
    EXPECT_EQ(parms->GetClassId(), Orvo::BCURVE_endcvtr_parmsClassId);
    EXPECT_EQ(parms->GetStartCurve(), guide);
    EXPECT_EQ(parms->GetEndPar(), 0.75);
    EXPECT_EQ(parms->GetStartMag(), 3.0);
    EXPECT_NE(parms->GetEndMag(), 4.0) << "a magnitude stored for a slope of type 1";
    EXPECT_NE(SO_ask_last_update_status(spline), SO_update_failed);
    // Without curves, the curve data stay at their defaults.
    const int none[2] = {0, 0};
    const tag_t plain = BCURVE_create_endcvtr(SO_update_within_modeling, 4, points.data(), nullptr, 3, 0, none, none,
                                              none, nullptr, nullptr, pars, mags, nullptr);
    auto* plainParms = static_cast<Orvo::BCURVE_endcvtr_parms*>(SO_ask_parms(plain));
    EXPECT_EQ(plainParms->GetStartCurve(), NULL_TAG);
    EXPECT_EQ(plainParms->GetStartPar(), 0.0);
    EXPECT_EQ(plainParms->GetStartMag(), 0.0);
}

TEST_F(OlderCurveCreators, CurvatureExpressionsGoThreeToEachEnd) {
    const std::vector<tag_t> points = Points({{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}});
    const char* const formulas[6] = {"0", "0.5", "0", "0", "-0.5", "0"};
    Orvo::EXP_expression* expressions[6];
    for (int k = 0; k < 6; ++k) expressions[k] = EXP_create_system_exp(part, formulas[k]);
    const int none[2] = {0, 0}, cvtrTypes[2] = {1, 1};
    const tag_t spline = BCURVE_create_endcvtr(SO_update_within_modeling, 4, points.data(), nullptr, 3, 0, none,
                                               cvtrTypes, none, nullptr, nullptr, nullptr, nullptr, expressions);
    auto* parms = static_cast<Orvo::BCURVE_endcvtr_parms*>(SO_ask_parms(spline));
    ASSERT_NE(parms, nullptr);
    EXPECT_EQ(parms->GetStartCvtrType(), 1);
    EXPECT_EQ(parms->GetEndCvtrType(), 1);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(parms->GetStartCvtrElem(k), expressions[k]) << k;
        EXPECT_EQ(parms->GetEndCvtrElem(k), expressions[3 + k]) << k;
    }
    EXPECT_NE(SO_ask_last_update_status(spline), SO_update_failed);
}

TEST_F(OlderCurveCreators, EndConditionsFromSlopePointsAndExpressions) {
    // Ends evaluated from their slopes (evaluation type 0): the slope runs from
    // the end point to the slope point. The start takes the direction (type 1)
    // and a curvature from expressions; the end the derivative itself (type 2).
    const std::vector<tag_t> points = Points({{10, 0, 0}, {11, 1, 0}, {12, 0, 0}, {13, 1, 0}});
    const tag_t slopes[2] = {PointAt({10, 5, 0}), PointAt({16, 1, 0})};
    const char* const formulas[6] = {"0.5", "0", "0"};
    Orvo::EXP_expression* expressions[6] = {};
    for (int k = 0; k < 3; ++k) expressions[k] = EXP_create_system_exp(part, formulas[k]);
    const int slopeTypes[2] = {1, 2}, cvtrTypes[2] = {1, 0}, evalTypes[2] = {0, 0};
    const tag_t spline = BCURVE_create_endcvtr(SO_update_within_modeling, 4, points.data(), nullptr, 3, 0, slopeTypes,
                                               cvtrTypes, evalTypes, slopes, nullptr, nullptr, nullptr, expressions);
    ASSERT_NE(SO_ask_last_update_status(spline), SO_update_failed);
    auto* parms = static_cast<Orvo::BCURVE_endcvtr_parms*>(SO_ask_parms(spline));
    EXPECT_EQ(parms->GetStartSlope(), slopes[0]);
    EXPECT_EQ(parms->GetEndSlope(), slopes[1]);

    EVC_scoped_curve curve{evcrvu(spline)};
    double range[2], start[9], end[9];
    evcrvp(curve.curve, range);
    ASSERT_EQ(evcrve(curve.curve, 2, range[0], start), 0);
    ASSERT_EQ(evcrve(curve.curve, 1, range[1], end), 0);
    // Start: along +y (the slope point less the first point), with the
    // curvature vector (0.5, 0, 0), which is normal to it.
    const Vector3 d1{start[3], start[4], start[5]}, d2{start[6], start[7], start[8]};
    EXPECT_NEAR(d1.x / Orvo::Math::Norm(d1), 0, 1e-9);
    EXPECT_GT(d1.y, 0);
    const double s2 = Orvo::Math::Dot(d1, d1);
    const Vector3 k = (1.0 / (s2 * s2)) * Orvo::Math::Cross(d1, Orvo::Math::Cross(d2, d1));
    EXPECT_NEAR(k.x, 0.5, 1e-7);
    EXPECT_NEAR(k.y, 0, 1e-7);
    // End: the derivative (3, 0, 0).
    EXPECT_NEAR(end[3], 3, 1e-7);
    EXPECT_NEAR(end[4], 0, 1e-7);

    // A direction cannot give a slope that is read from a position.
    const tag_t direction[2] = {Direction({0, 1, 0}), slopes[1]};
    const std::size_t objects = OM_ask_object_count();
    EXPECT_EQ(testsupport::CodeOf([&] {
                  BCURVE_create_endcvtr(SO_update_within_modeling, 4, points.data(), nullptr, 3, 0, slopeTypes,
                                        cvtrTypes, evalTypes, direction, nullptr, nullptr, nullptr, expressions);
              }),
              BCURVE_ERR_NOT_A_POINT);
    EXPECT_EQ(OM_ask_object_count(), objects) << "something was made";
}

TEST_F(OlderCurveCreators, AnEndCurvatureSplineOfBadDataIsRefusedBeforeAnythingIsMade) {
    const std::vector<tag_t> points = Points({{0, 0, 0}, {1, 1, 0}, {2, 0, 0}});
    const tag_t notAPoint = Scalar(1.0);
    const std::vector<tag_t> withScalar = {points[0], notAPoint, points[2]};
    const int none[2] = {0, 0}, slope[2] = {1, 0}, fromCurve[2] = {1, 0}, typeTwo[2] = {2, 0}, cvtr[2] = {1, 0};
    const double nanPars[2] = {testsupport::kNaN, 0};
    const tag_t curves[2] = {points[0], NULL_TAG};
    struct Case {
        const char* what;
        int count;
        const tag_t* points;
        int degree;
        const int *slopeTypes, *cvtrTypes, *evalTypes;
        const tag_t* curves;
        const double *pars, *mags;
        int code;
    } cases[] = {
        {"one point", 1, points.data(), 1, none, none, none, nullptr, nullptr, nullptr, BCURVE_ERR_NOT_A_POINT},
        {"a scalar for a point", 3, withScalar.data(), 2, none, none, none, nullptr, nullptr, nullptr,
         BCURVE_ERR_NOT_A_POINT},
        {"degree 0", 3, points.data(), 0, none, none, none, nullptr, nullptr, nullptr, LEGACY_ERR_INVALID_INPUT},
        {"degree of the count", 3, points.data(), 3, none, none, none, nullptr, nullptr, nullptr,
         LEGACY_ERR_INVALID_INPUT},
        {"a slope type without a slope", 3, points.data(), 2, slope, none, none, nullptr, nullptr, nullptr,
         BCURVE_ERR_NOT_A_POINT},
        {"an end from a curve without curves", 3, points.data(), 2, none, none, fromCurve, nullptr, nullptr, nullptr,
         LEGACY_ERR_INVALID_INPUT},
        {"a curve parameter that is no number", 3, points.data(), 2, none, none, fromCurve, curves, nanPars, nullptr,
         LEGACY_ERR_INVALID_INPUT},
        {"a type 2 slope from a curve without magnitudes", 3, points.data(), 2, typeTwo, none, fromCurve, curves,
         nanPars + 1, nullptr, LEGACY_ERR_INVALID_INPUT},
        {"a curvature type without expressions", 3, points.data(), 2, none, cvtr, none, nullptr, nullptr, nullptr,
         LEGACY_ERR_INVALID_INPUT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t objects = OM_ask_object_count();
        EXPECT_EQ(testsupport::CodeOf([&] {
                      BCURVE_create_endcvtr(SO_update_within_modeling, c.count, c.points, nullptr, c.degree, 0,
                                            c.slopeTypes, c.cvtrTypes, c.evalTypes, nullptr, c.curves, c.pars, c.mags,
                                            nullptr);
                  }),
                  c.code);
        EXPECT_EQ(OM_ask_object_count(), objects) << "something was made";
    }
}

}  // namespace
