// The older build's curve creators: the circle through a point touching a curve
// (the general circle, the one enclosing an arc's circle, which of the two is
// taken, refusals that write nothing) and the end-curvature spline (what it
// stores, magnitudes for slopes of type 2 only, end conditions from slope points
// and curvature expressions, refusals that make nothing; the spline following
// its curvature expressions, which cannot be deleted while it reads them, also
// from a part file of the older form that held them by pointer).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bedrock/om.h"
#include "bedrock/om_cast.h"
#include "calculus/evaluator.h"
#include "core/es_arc.h"
#include "core/es_line.h"
#include "core/es_point.h"
#include "docu/exp.h"
#include "docu/errors.h"
#include "docu/part.h"
#include "docu/so.h"
#include "docu/update.h"
#include "legacy/older_curve_creators.h"
#include "numera/tol.h"
#include "splines/BCURVE.h"
#include "splines/bcurve_thru_points.h"
#include "testsupport/errors.h"
#include "testsupport/general_splines.h"
#include "testsupport/om_classes.h"
#include "testsupport/part.h"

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
    // So does one off the perpendicular that touches within the tolerance: the
    // search starts at the guess itself. (0.3, 1.0225) lies 1.0225 from the line
    // and from the through-point.
    double offAxis[3] = {0.3, 1.0225 + 0.5 * tol, 0};
    const double asGiven[3] = {offAxis[0], offAxis[1], offAxis[2]};
    ARCUI_ask_two_object_tangency(line, through, matrix, offAxis, arc);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(offAxis[k], asGiven[k]) << k;
    EXPECT_NEAR(arc[5], 1.0225, 2 * tol);
    // From a guess off the perpendicular the centre moves along the ray from the
    // through-point towards the guess until the circle touches.
    double aside[3] = {0.3, 0.5, 0};
    ARCUI_ask_two_object_tangency(line, through, matrix, aside, arc);
    const double ray[2] = {0.3, 0.5 - through[1]}, moved[2] = {aside[0], aside[1] - through[1]};
    EXPECT_NEAR(ray[0] * moved[1] - ray[1] * moved[0], 0, 2 * tol) << "off the ray";
    EXPECT_GT(ray[0] * moved[0] + ray[1] * moved[1], 0);
    EXPECT_NEAR(arc[5], std::hypot(moved[0], moved[1]), 2 * tol) << "not through the point";
    EXPECT_NEAR(arc[5], aside[1], 2 * tol) << "does not touch the line";
    // A guess on the curve itself (no distance to it) is a start like any other.
    double onLine[3] = {0, 0, 0};
    ARCUI_ask_two_object_tangency(line, through, matrix, onLine, arc);
    EXPECT_NEAR(onLine[1], 1, 2 * tol);
    EXPECT_NEAR(arc[5], 1, 2 * tol);
}

// The centre comes and goes in the coordinates of the arc's plane, whose rows are
// its X, Y and Z axes in absolute coordinates.
TEST_F(OlderCurveCreators, TheCentreIsInTheCoordinatesOfTheArcsPlane) {
    const double tol = EQ_ask_length_tolerance();
    const tag_t line = LineAlongX();
    const double through[3] = {0, 2, 0};
    // X = (0, 1, 0), Y = (0, 0, 1), Z = (1, 0, 0): the guess (0.5, 0, 0) is the
    // absolute (0, 0.5, 0), and the circle about the absolute (0, 1, 0) has its
    // centre at (1, 0, 0) in the plane.
    double matrix[9] = {0, 1, 0, 0, 0, 1, 1, 0, 0};
    double centre[3] = {0.5, 0, 0}, arc[6] = {7, 7, 7, 7, 7, 7};
    ARCUI_ask_two_object_tangency(line, through, matrix, centre, arc);
    EXPECT_EQ(arc[0], 0.0);
    EXPECT_EQ(arc[1], 2 * M_PI);
    EXPECT_NEAR(centre[0], 1, 2 * tol);
    EXPECT_NEAR(centre[1], 0, 2 * tol);
    EXPECT_NEAR(centre[2], 0, 2 * tol);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(arc[2 + k], centre[k]) << k;
    EXPECT_NEAR(arc[5], 1, 2 * tol);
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
    // A guess that already encloses the arc's circle and touches it is where the
    // outside search starts and ends: it comes back as it was, being nearer than
    // the general circle on its ray. Off the axes: the direction (-0.96, 0.28) from
    // the through-point, at the radius R with R = 1 + |c|.
    const double dx = -0.96, dy = 0.28, R = 4 / 1.88;
    double enclosing[3] = {through[0] + R * dx, R * dy, 0};
    const double given[3] = {enclosing[0], enclosing[1], enclosing[2]};
    ARCUI_ask_two_object_tangency(circle, through, matrix, enclosing, arc);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(enclosing[k], given[k]) << k;
    EXPECT_NEAR(arc[5], R, 2 * tol);
    // An arc away from the origin: its centre (1, 2) is where the enclosing circle
    // is measured from (centre (2, 2), radius 2 through (4, 2)).
    const double shifted[6] = {0, 2 * M_PI, 1, 2, 0, 1};
    tag_t away = NULL_TAG;
    ES_create_arc_in_part(part, shifted, NULL_TAG, &away);
    const double beside[3] = {4, 2, 0};
    double near[3] = {2.2, 2, 0};
    ARCUI_ask_two_object_tangency(away, beside, matrix, near, arc);
    EXPECT_NEAR(near[0], 2, 2 * tol);
    EXPECT_NEAR(near[1], 2, 2 * tol);
    EXPECT_NEAR(arc[5], 2, 2 * tol);
    // The same five millimetres above: the arc's centre is read in absolute
    // coordinates, its height included.
    const double lifted[6] = {0, 2 * M_PI, 0, 0, 5, 1};
    tag_t high = NULL_TAG;
    ES_create_arc_in_part(part, lifted, NULL_TAG, &high);
    const double above[3] = {3, 0, 5};
    double guess[3] = {1.2, 0, 5};
    ARCUI_ask_two_object_tangency(high, above, matrix, guess, arc);
    EXPECT_NEAR(guess[0], 1, 2 * tol);
    EXPECT_NEAR(guess[2], 5, 2 * tol);
    EXPECT_NEAR(arc[5], 2, 2 * tol);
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
    // A value that is no number, in the through-point, the matrix or the guess.
    for (int which = 0; which < 3; ++which) {
        SCOPED_TRACE(which);
        double point[3] = {0, 2, 0}, turned[9], centre[3] = {0, 0.5, 0}, arc[6] = {7, 7, 7, 7, 7, 7};
        std::copy(kPlane, kPlane + 9, turned);
        (which == 0 ? point : which == 1 ? turned + 4 : centre)[0] = testsupport::kNaN;
        EXPECT_EQ(testsupport::CodeOf([&] { ARCUI_ask_two_object_tangency(line, point, turned, centre, arc); }),
                  LEGACY_ERR_NO_TANGENT_CIRCLE);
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
    EXPECT_EQ(parms->GetEndCurve(), guide);
    EXPECT_EQ(parms->GetStartPar(), 0.25);
    EXPECT_EQ(parms->GetEndPar(), 0.75);
    ASSERT_EQ(parms->GetPointsLength(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(parms->GetPointsElem(i), points[i]) << i;
    EXPECT_EQ(parms->GetParametersLength(), 0) << "parameters stored that were not given";
    EXPECT_EQ(parms->GetDegree(), 3);
    EXPECT_EQ(parms->GetStartSlopeType(), 2);
    EXPECT_EQ(parms->GetEndSlopeType(), 1);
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
    // Each end its own types, curve and magnitude (the end's slope of type 2),
    // and the parameters given stored at the points.
    const int endSlope[2] = {0, 2}, startCvtr[2] = {1, 0}, endFromCurve[2] = {0, 1};
    const tag_t twoCurves[2] = {plain, guide};
    const double at[4] = {0.1, 0.25, 0.7, 1};
    Orvo::EXP_expression* expressions[6] = {};
    for (int k = 0; k < 3; ++k) expressions[k] = EXP_create_system_exp(part, "0");
    const tag_t mixed = BCURVE_create_endcvtr(SO_update_within_modeling, 4, points.data(), at, 3, 0, endSlope,
                                              startCvtr, endFromCurve, nullptr, twoCurves, pars, mags, expressions);
    auto* mixedParms = static_cast<Orvo::BCURVE_endcvtr_parms*>(SO_ask_parms(mixed));
    EXPECT_EQ(mixedParms->GetStartEvalType(), 0);
    EXPECT_EQ(mixedParms->GetEndEvalType(), 1);
    EXPECT_EQ(mixedParms->GetStartCvtrType(), 1);
    EXPECT_EQ(mixedParms->GetEndCvtrType(), 0);
    EXPECT_EQ(mixedParms->GetStartCurve(), plain);
    EXPECT_EQ(mixedParms->GetEndCurve(), guide);
    EXPECT_EQ(mixedParms->GetStartMag(), 0.0) << "a magnitude stored for a slope of type 0";
    EXPECT_EQ(mixedParms->GetEndMag(), 4.0);
    ASSERT_EQ(mixedParms->GetParametersLength(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(mixedParms->GetParametersElem(i), at[i]) << i;
    // Ends from curves whose slopes are not of type 2 need no magnitudes.
    const int typeOne[2] = {1, 1};
    const tag_t noMagnitudes = BCURVE_create_endcvtr(SO_update_within_modeling, 4, points.data(), nullptr, 3, 0,
                                                     typeOne, cvtrTypes, evalTypes, nullptr, curves, pars, nullptr,
                                                     nullptr);
    ASSERT_NE(noMagnitudes, NULL_TAG);
    EXPECT_EQ(static_cast<Orvo::BCURVE_endcvtr_parms*>(SO_ask_parms(noMagnitudes))->GetStartMag(), 0.0);
}

// Ends evaluated from their slopes may come with curves but without parameters
// or magnitudes: the curves are stored, the rest keeps its defaults.
TEST_F(OlderCurveCreators, CurvesWithoutParametersOrMagnitudesAreStoredAlone) {
    const std::vector<tag_t> points = Points({{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}});
    const tag_t line = LineAlongX();
    const tag_t slopes[2] = {PointAt({0, 5, 0}), PointAt({6, 1, 0})}, curves[2] = {line, line};
    const int slopeTypes[2] = {2, 2}, none[2] = {0, 0};
    const tag_t spline = BCURVE_create_endcvtr(SO_update_within_modeling, 4, points.data(), nullptr, 3, 0, slopeTypes,
                                               none, none, slopes, curves, nullptr, nullptr, nullptr);
    auto* parms = static_cast<Orvo::BCURVE_endcvtr_parms*>(SO_ask_parms(spline));
    ASSERT_NE(parms, nullptr);
    EXPECT_EQ(parms->GetStartCurve(), line);
    EXPECT_EQ(parms->GetEndCurve(), line);
    EXPECT_EQ(parms->GetStartPar(), 0.0);
    EXPECT_EQ(parms->GetEndPar(), 0.0);
    EXPECT_EQ(parms->GetStartMag(), 0.0);
    EXPECT_EQ(parms->GetEndMag(), 0.0);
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
        EXPECT_EQ(parms->GetStartCvtrElem(k), expressions[k]->ask_tag()) << k;
        EXPECT_EQ(parms->GetEndCvtrElem(k), expressions[3 + k]->ask_tag()) << k;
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

// A spline whose two ends take their slopes from points and their curvatures
// from expressions; no slope lies along an axis, so that each expression moves
// the curvature vector normal to its slope.
struct CurvatureExpressionSpline {
    std::vector<tag_t> points;
    tag_t slopes[2] = {};
    tag_t expressions[6] = {};
    tag_t spline = NULL_TAG;
};

// The curvature vector at an end of the spline, and the one the definition
// imposes there: the expressions' vector less its part along the end slope.
Vector3 CurvatureAt(tag_t spline, bool start) {
    EVC_scoped_curve curve{evcrvu(spline)};
    double range[2], at[9];
    evcrvp(curve.curve, range);
    EXPECT_EQ(evcrve(curve.curve, 2, start ? range[0] : range[1], at), 0);
    const Vector3 d1{at[3], at[4], at[5]}, d2{at[6], at[7], at[8]};
    const double s2 = Orvo::Math::Dot(d1, d1);
    return (1.0 / (s2 * s2)) * Orvo::Math::Cross(d1, Orvo::Math::Cross(d2, d1));
}

Vector3 Imposed(const CurvatureExpressionSpline& c, bool start) {
    const int end = start ? 0 : 1;
    double p[3], q[3];
    ES_ask_coordinates_of_point(c.slopes[end], p);
    ES_ask_coordinates_of_point(start ? c.points.front() : c.points.back(), q);
    const Vector3 s{p[0] - q[0], p[1] - q[1], p[2] - q[2]};
    Vector3 v;
    for (int k = 0; k < 3; ++k) v.data()[k] = EXP_ask_value_of_exp_tag(c.expressions[3 * end + k]);
    return (1.0 / Orvo::Math::Dot(s, s)) * Orvo::Math::Cross(s, Orvo::Math::Cross(v, s));
}

class EndCurvatureExpressions : public OlderCurveCreators {
protected:
    CurvatureExpressionSpline Make() {
        CurvatureExpressionSpline c;
        c.points = Points({{0, 0, 0}, {4, 3, 0}, {8, 0, 1}, {12, 2, 0}});
        c.slopes[0] = PointAt({1, 2, 2});
        c.slopes[1] = PointAt({14, 3, -2});
        const char* const formulas[6] = {"0.1", "0.05", "-0.1", "-0.05", "0.1", "0.05"};
        Orvo::EXP_expression* expressions[6];
        for (int k = 0; k < 6; ++k) {
            expressions[k] = EXP_create_system_exp(part, formulas[k]);
            c.expressions[k] = expressions[k]->ask_tag();
        }
        const int slopeTypes[2] = {1, 1}, cvtrTypes[2] = {1, 1}, evalTypes[2] = {0, 0};
        c.spline = BCURVE_create_endcvtr(SO_update_within_modeling, 4, c.points.data(), nullptr, 3, 0, slopeTypes,
                                         cvtrTypes, evalTypes, c.slopes, nullptr, nullptr, nullptr, expressions);
        return c;
    }
};

TEST_F(EndCurvatureExpressions, TheSplineFollowsEachExpressionThroughTheUpdate) {
    const CurvatureExpressionSpline c = Make();
    for (bool start : {true, false}) EXPECT_LT(Norm(CurvatureAt(c.spline, start) - Imposed(c, start)), 1e-7);
    const char* const edited[6] = {"0.3", "-0.2", "0.25", "0.2", "-0.15", "0.3"};
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        const bool start = k < 3;
        const Vector3 before = CurvatureAt(c.spline, start);
        ASSERT_EQ(EXP_edit_exp_tag(c.expressions[k], edited[k]), 0);
        ASSERT_EQ(UPDATE_do_update(), 0);
        const Vector3 after = CurvatureAt(c.spline, start);
        EXPECT_GT(Norm(after - before), 0.01) << "the spline did not follow the expression";
        EXPECT_LT(Norm(after - Imposed(c, start)), 1e-7);
    }
}

TEST_F(EndCurvatureExpressions, AnExpressionTheSplineReadsIsNotDeleted) {
    const CurvatureExpressionSpline c = Make();
    const Vector3 before = CurvatureAt(c.spline, true);
    const std::string text = testsupport::RaisedText(DOCU_ERR_BAD_ARGUMENT,
                                                     [&] { EXP_delete_exp_tag(c.expressions[1]); });
    EXPECT_NE(text.find("reads it"), std::string::npos) << text;
    ASSERT_NE(TAG_ask_pointer_of_tag(c.expressions[1]), nullptr);
    // An expression made afterwards is not what the spline reads.
    EXP_create_system_exp(part, "123");
    UPDATE_log_entity_to_update(c.spline);
    ASSERT_EQ(UPDATE_do_update(), 0);
    EXPECT_LT(Norm(CurvatureAt(c.spline, true) - before), 1e-12);
}

TEST_F(EndCurvatureExpressions, SavedAndLoadedInTheOlderFormTheSplineStillFollowsItsExpressions) {
    // The older form held the expressions by pointer, stored as sub-objects: a
    // part file of schema version 19 whose two attributes are sub-object arrays
    // holding the expressions' indexes.
    const tag_t fixturePart = part;
    testsupport::ScratchPart scratch("end_curvature_older_form");
    part = scratch.Tag();
    CurvatureExpressionSpline c = Make();
    auto* parms = static_cast<Orvo::BCURVE_endcvtr_parms*>(SO_ask_parms(c.spline));
    // Marks that find the values in the file: the two magnitudes stand just before
    // the expressions.
    parms->SetStartMag(1234.5);
    parms->SetEndMag(-8765.25);
    const testsupport::PlaceInPart place = testsupport::PlaceOf(c.spline);
    PART_save(part, nullptr);
    PART_close(part);
    {
        std::ifstream in(scratch.Path(), std::ios::binary);
        std::vector<unsigned char> file(std::istreambuf_iterator<char>(in), {});
        auto find = [&](const void* bytes, std::size_t n) {
            const auto* b = static_cast<const unsigned char*>(bytes);
            const auto it = std::search(file.begin(), file.end(), b, b + n);
            EXPECT_NE(it, file.end());
            return static_cast<std::size_t>(it - file.begin());
        };
        auto named = [&](const std::string& s) {
            std::vector<unsigned char> prefixed(4 + s.size());
            const std::uint32_t n = static_cast<std::uint32_t>(s.size());
            std::memcpy(prefixed.data(), &n, 4);
            std::memcpy(prefixed.data() + 4, s.data(), n);
            return find(prefixed.data(), prefixed.size()) + prefixed.size();
        };
        const std::uint32_t older = 19, subObject = Orvo::OM::kTypeSubObject, noFlags = 0;
        std::memcpy(file.data() + named("Orvo::BCURVE"), &older, 4);
        for (const char* attribute : {"start_cvtr", "end_cvtr"}) {
            const std::size_t at = named(attribute);  // type, array and optional bytes, count, flags
            std::memcpy(file.data() + at, &subObject, 2);
            std::memcpy(file.data() + at + 8, &noFlags, 4);
        }
        const double endMag = -8765.25;
        const std::size_t values = find(&endMag, 8) + 8;
        for (int k = 0; k < 6; ++k) {
            std::uint32_t v;
            std::memcpy(&v, file.data() + values + 4 * k, 4);
            ASSERT_GE(v, 2u) << "not a reference to an object of the part";
            --v;  // a reference counts the null and the tombstone, a sub-object the null only
            std::memcpy(file.data() + values + 4 * k, &v, 4);
        }
        testsupport::ResealPartFile(file.data(), file.size());
        std::ofstream out(scratch.Path(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    }
    part = PART_open(scratch.Path().c_str());
    scratch.Reopened(part);
    CONTEXT_set_work_part(part);
    c.spline = testsupport::ObjectAt(part, place);
    ASSERT_NE(c.spline, NULL_TAG);
    parms = static_cast<Orvo::BCURVE_endcvtr_parms*>(SO_ask_parms(c.spline));
    for (int k = 0; k < 3; ++k) {
        c.expressions[k] = parms->GetStartCvtrElem(k);
        c.expressions[3 + k] = parms->GetEndCvtrElem(k);
    }
    for (tag_t e : c.expressions) ASSERT_TRUE(Orvo::OM::TagIsOfClass<Orvo::EXP_expression>(e));
    EXPECT_STREQ(EXP_ask_formula_of_exp_tag(c.expressions[4]), "0.1");
    for (int i = 0; i < 4; ++i) c.points[i] = parms->GetPointsElem(i);
    c.slopes[0] = parms->GetStartSlope();
    c.slopes[1] = parms->GetEndSlope();
    ASSERT_EQ(EXP_edit_exp_tag(c.expressions[4], "-0.3"), 0);
    ASSERT_EQ(UPDATE_do_update(), 0);
    EXPECT_LT(Norm(CurvatureAt(c.spline, false) - Imposed(c, false)), 1e-7);
    EXPECT_EQ(testsupport::CodeOf([&] { EXP_delete_exp_tag(c.expressions[4]); }), DOCU_ERR_BAD_ARGUMENT);
    part = fixturePart;
    CONTEXT_set_work_part(part);
}

TEST_F(OlderCurveCreators, AnEndCurvatureSplineOfBadDataIsRefusedBeforeAnythingIsMade) {
    const std::vector<tag_t> points = Points({{0, 0, 0}, {1, 1, 0}, {2, 0, 0}});
    const tag_t notAPoint = Scalar(1.0);
    const std::vector<tag_t> withScalar = {points[0], notAPoint, points[2]};
    const int none[2] = {0, 0}, slope[2] = {1, 0}, fromCurve[2] = {1, 0}, typeTwo[2] = {2, 0}, cvtr[2] = {1, 0};
    const double nanPars[2] = {testsupport::kNaN, 0};
    const tag_t curves[2] = {points[0], NULL_TAG}, gone[2] = {987654321, NULL_TAG};
    const std::vector<tag_t> scalarFirst = {notAPoint, points[1], points[2]};
    const double nanParameters[3] = {0, testsupport::kNaN, 1}, finitePars[2] = {0, 0};
    Orvo::EXP_expression* twoOfThree[6] = {EXP_create_system_exp(part, "1"), EXP_create_system_exp(part, "0")};
    struct Case {
        const char* what;
        int count;
        const tag_t* points;
        int degree;
        const int *slopeTypes, *cvtrTypes, *evalTypes;
        const tag_t* curves;
        const double *pars, *mags;
        int code;
        const double* parameters = nullptr;
        Orvo::EXP_expression* const* expressions = nullptr;
    } cases[] = {
        {"one point", 1, points.data(), 1, none, none, none, nullptr, nullptr, nullptr, BCURVE_ERR_NOT_A_POINT},
        {"no points", 3, nullptr, 2, none, none, none, nullptr, nullptr, nullptr, BCURVE_ERR_NOT_A_POINT},
        {"no slope types", 3, points.data(), 2, nullptr, none, none, nullptr, nullptr, nullptr,
         LEGACY_ERR_INVALID_INPUT},
        {"no curvature types", 3, points.data(), 2, none, nullptr, none, nullptr, nullptr, nullptr,
         LEGACY_ERR_INVALID_INPUT},
        {"no evaluation types", 3, points.data(), 2, none, none, nullptr, nullptr, nullptr, nullptr,
         LEGACY_ERR_INVALID_INPUT},
        {"a scalar for a point", 3, withScalar.data(), 2, none, none, none, nullptr, nullptr, nullptr,
         BCURVE_ERR_NOT_A_POINT},
        {"a scalar for the first point", 3, scalarFirst.data(), 2, none, none, none, nullptr, nullptr, nullptr,
         BCURVE_ERR_NOT_A_POINT},
        {"a parameter that is no number", 3, points.data(), 2, none, none, none, nullptr, nullptr, nullptr,
         LEGACY_ERR_INVALID_INPUT, nanParameters},
        {"a magnitude that is no number", 3, points.data(), 2, typeTwo, none, fromCurve, curves, finitePars, nanPars,
         LEGACY_ERR_INVALID_INPUT},
        {"a curvature type with two expressions of three", 3, points.data(), 2, none, cvtr, none, nullptr, nullptr,
         nullptr, LEGACY_ERR_INVALID_INPUT, nullptr, twoOfThree},
        {"degree 0", 3, points.data(), 0, none, none, none, nullptr, nullptr, nullptr, LEGACY_ERR_INVALID_INPUT},
        {"degree of the count", 3, points.data(), 3, none, none, none, nullptr, nullptr, nullptr,
         LEGACY_ERR_INVALID_INPUT},
        {"a slope type without a slope", 3, points.data(), 2, slope, none, none, nullptr, nullptr, nullptr,
         BCURVE_ERR_NOT_A_POINT},
        {"an end from a curve without curves", 3, points.data(), 2, none, none, fromCurve, nullptr, nullptr, nullptr,
         LEGACY_ERR_INVALID_INPUT},
        {"an end from a curve without parameters", 3, points.data(), 2, none, none, fromCurve, curves, nullptr, nullptr,
         LEGACY_ERR_INVALID_INPUT},
        {"an end from a curve that names nothing", 3, points.data(), 2, none, none, fromCurve, gone, finitePars,
         nullptr, LEGACY_ERR_INVALID_INPUT},
        {"a curve parameter that is no number", 3, points.data(), 2, none, none, fromCurve, curves, nanPars, nullptr,
         LEGACY_ERR_INVALID_INPUT},
        {"a type 2 slope from a curve without magnitudes", 3, points.data(), 2, typeTwo, none, fromCurve, curves,
         finitePars, nullptr, LEGACY_ERR_INVALID_INPUT},
        {"a curvature type without expressions", 3, points.data(), 2, none, cvtr, none, nullptr, nullptr, nullptr,
         LEGACY_ERR_INVALID_INPUT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t objects = OM_ask_object_count();
        EXPECT_EQ(testsupport::CodeOf([&] {
                      BCURVE_create_endcvtr(SO_update_within_modeling, c.count, c.points, c.parameters, c.degree, 0,
                                            c.slopeTypes, c.cvtrTypes, c.evalTypes, nullptr, c.curves, c.pars, c.mags,
                                            c.expressions);
                  }),
                  c.code);
        EXPECT_EQ(OM_ask_object_count(), objects) << "something was made";
    }
}

}  // namespace
