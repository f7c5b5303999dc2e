// Splines through points: the curve passes through its points and meets its
// end slopes and curvatures, measured on the result; a periodic definition
// leaves its repeated point out; the slope extensions add their points; the
// parameters must match the points at every checking level; the creator's
// refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "calculus/thru_points.h"
#include "docu/exp.h"
#include "docu/so.h"
#include "docu/update.h"
#include "docutools/bcurve_makers.h"
#include "splines/BCURVE.h"
#include "splines/bcurve.h"
#include "splines/bcurve_thru_points.h"
#include "splines/spline_errors.h"
#include "testsupport/errors.h"
#include "testsupport/evaluator_memory.h"
#include "testsupport/general_splines.h"

using Orvo::Math::Norm;
using Orvo::Math::Point3;
using Orvo::Math::Vector3;
using testsupport::Gap;

namespace {

constexpr double kTol = 1e-8;
constexpr int kMismatch = 1710049;

Vector3 Unit(const Vector3& v) { return (1.0 / Norm(v)) * v; }

class ThruPoints : public testsupport::GeneralSplineTest {
protected:
    std::vector<Point3> Wave(int n, double x0 = 0.0) {
        std::vector<Point3> p(n);
        for (int i = 0; i < n; ++i) p[i] = {x0 + 1.3 * i, std::sin(0.9 * i), 0.2 * i * i};
        return p;
    }
    std::vector<tag_t> Points(const std::vector<Point3>& at) {
        std::vector<tag_t> t;
        for (const Point3& p : at) t.push_back(PointAt(p));
        return t;
    }
    static std::vector<double> Uniform(int n) {
        std::vector<double> t(n);
        for (int i = 0; i < n; ++i) t[i] = static_cast<double>(i) / (n - 1);
        return t;
    }
    // The curve of a direct fit of the same data, to compare definitions with.
    static tag_t Direct(int degree, const std::vector<Point3>& at, const double* slopes = nullptr,
                        const int* types = nullptr) {
        std::vector<double> flat;
        for (const Point3& p : at) flat.insert(flat.end(), p.data(), p.data() + 3);
        const int request[3] = {degree, 0, static_cast<int>(at.size())};
        const int options[3] = {1, 1, 1};
        unsigned int curve = 0;
        int status = -1;
        if (slopes)
            BCRVFIT_thru_pts_endslopes(request, options, flat.data(), nullptr, slopes, types, &curve, &status);
        else
            BCRVFIT_thru_pts(request, options, flat.data(), nullptr, &curve, &status);
        EXPECT_EQ(status, 0);
        return curve;
    }
    void ExpectSameCurve(tag_t a, tag_t b) {
        Curve ca(a), cb(b);
        ASSERT_EQ(ca.record->pole_count, cb.record->pole_count);
        for (int i = 0; i < ca.record->pole_count; ++i) EXPECT_LT(Gap(ca.Pole(i), cb.Pole(i)), 1e-12) << i;
    }
    static Orvo::BCURVE_thru_points_parms* ThruParms(tag_t spline) {
        return static_cast<Orvo::BCURVE_thru_points_parms*>(SO_ask_parms(spline));
    }
};

TEST_F(ThruPoints, PassesThroughItsPointsAndMeetsItsEndSlopes) {
    const std::vector<Point3> at = Wave(6);
    const std::vector<tag_t> points = Points(at);
    const std::vector<double> t = Uniform(6);
    // The slope objects' coordinates are taken as they are: the slope point
    // lies far from the start, and the start tangent runs along its coordinates.
    const tag_t startSlope = PointAt({1, 0.4, 0.2});
    const tag_t endSlope = PointAt({0.5, -2, 1});
    struct Case {
        int startType, endType;
    } cases[] = {{1, 1}, {2, 2}, {1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.startType << ", " << c.endType);
        // An end without a slope type may name no slope object (a zero vector).
        const tag_t spline = BCURVE_create_thru_points(SO_update_within_modeling, 6, points.data(), t.data(), 3, 0,
                                                       startSlope, c.endType ? endSlope : NULL_TAG, c.startType,
                                                       c.endType);
        Curve curve(spline);
        for (int i = 0; i < 6; ++i) EXPECT_LT(Gap(curve.At(t[i]).p, {at[i].x, at[i].y, at[i].z}), kTol) << i;
        const Vector3 d0 = curve.At(0.0).d1, d1 = curve.At(1.0).d1;
        if (c.startType == 2) {
            EXPECT_LT(Gap(d0, {1, 0.4, 0.2}), kTol);
            EXPECT_LT(Gap(d1, {0.5, -2, 1}), kTol);
        } else {
            EXPECT_LT(Gap(Unit(d0), Unit({1, 0.4, 0.2})), kTol);
        }
        if (c.endType == 1) {
            EXPECT_LT(Gap(Unit(d1), Unit({0.5, -2, 1})), kTol);
        }
        // An end without a slope is a natural end: no second derivative.
        if (c.endType == 0) {
            EXPECT_LT(Norm(curve.At(1.0).d2), kTol);
        }
    }
}

TEST_F(ThruPoints, SlopesOnlyForAnOpenCubic) {
    // Degree 5 ignores the slope attributes: the same curve as without them.
    const std::vector<Point3> at = Wave(7);
    const std::vector<tag_t> points = Points(at);
    const tag_t slope = PointAt({0, 0, 1});
    const tag_t spline = BCURVE_create_thru_points(SO_update_within_modeling, 7, points.data(), nullptr, 5, 0, slope,
                                                   slope, 1, 1);
    ExpectSameCurve(spline, Direct(5, at));
}

TEST_F(ThruPoints, PeriodicLeavesTheRepeatedPointOut) {
    std::vector<Point3> at = {{0, 0, 0}, {2, 0, 0.5}, {2, 2, 1}, {0, 2, 0.3}};
    std::vector<tag_t> points = Points(at);
    points.push_back(points[0]);
    // Five parameters for four points and the return to the first.
    const std::vector<double> t = {0, 0.25, 0.5, 0.75, 1.0};
    // A periodic cubic takes no end slopes: its slope attributes are ignored.
    const tag_t slope = PointAt({0, 0, 1});
    const tag_t spline = BCURVE_create_thru_points(SO_update_within_modeling, 5, points.data(), t.data(), 3, 1, slope,
                                                   slope, 1, 1);
    Curve curve(spline);
    EXPECT_EQ(curve.record->closure, 1);
    for (int i = 0; i < 4; ++i) EXPECT_LT(Gap(curve.At(t[i]).p, {at[i].x, at[i].y, at[i].z}), kTol) << i;
    EXPECT_LT(Gap(curve.At(1.0).p, curve.At(0.0).p), kTol);
}

TEST_F(ThruPoints, ParametersMustMatchThePoints) {
    // Checked at every checking level: the fit reads one parameter per point.
    const std::vector<tag_t> points = Points(Wave(4));
    const std::vector<double> three = {0, 0.5, 1};
    const tag_t spline = BCURVE_create_thru_points(SO_update_within_modeling, 4, points.data(), nullptr, 3, 0, NULL_TAG,
                                                   NULL_TAG, 0, 0);
    Orvo::BCURVE_thru_points_parms* parms = ThruParms(spline);
    parms->SetParametersLength(3);
    for (int i = 0; i < 3; ++i) parms->SetParametersElem(i, three[i]);
    tag_t result = NULL_TAG;
    EXPECT_EQ(testsupport::CodeOf([&] { parms->evaluate_curve_parms(SO_update_mode_initial, spline, &result); }),
              kMismatch);

    // replace_points: a count other than the stored parameters' is refused;
    // without parameters any count is taken.
    const std::vector<tag_t> five = Points(Wave(5, 3.0));
    EXPECT_EQ(testsupport::CodeOf([&] { parms->replace_points(5, five.data()); }), kMismatch);
    EXPECT_EQ(parms->GetPointsLength(), 4);
    parms->SetParametersLength(0);
    parms->replace_points(5, five.data());
    int count = 0;
    tag_t* asked = nullptr;
    parms->ask_points(&count, &asked);
    EXPECT_EQ(std::vector<tag_t>(asked, asked + count), five);
    SM_free(asked);
}

// The queries give back what was stored, the start before the end; replacing
// the points logs every old one for deletion with the update and keeps exactly
// the new ones, fewer or more, as long as they match stored parameters.
TEST_F(ThruPoints, QueriesAndReplacedPoints) {
    const std::vector<tag_t> points = Points(Wave(4));
    const tag_t startSlope = PointAt({1, 0, 0}), endSlope = PointAt({0, 1, 0});
    const std::vector<double> t = {0.5, 0.7, 1.2, 2};  // the first one too
    const tag_t spline = BCURVE_create_thru_points(SO_update_within_modeling, 4, points.data(), t.data(), 3, 0,
                                                   startSlope, endSlope, 1, 2);
    Orvo::BCURVE_thru_points_parms* parms = ThruParms(spline);
    tag_t slopes[2] = {NULL_TAG, NULL_TAG};
    int types[2] = {-1, -1};
    parms->ask_slope_data(slopes, types);
    EXPECT_EQ(slopes[0], startSlope);
    EXPECT_EQ(slopes[1], endSlope);
    EXPECT_EQ(types[0], 1);
    EXPECT_EQ(types[1], 2);
    int count = 0;
    double* asked = nullptr;
    parms->ask_parameters(&count, &asked);
    ASSERT_EQ(count, 4);
    EXPECT_EQ(std::vector<double>(asked, asked + count), t);
    SM_free(asked);

    // Four new points for four parameters: every old point goes with the update.
    const std::vector<tag_t> four = Points(Wave(4, 2.0));
    parms->replace_points(4, four.data());
    for (tag_t old : points) EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(old)) << old;
    tag_t* now = nullptr;
    parms->ask_points(&count, &now);
    EXPECT_EQ(std::vector<tag_t>(now, now + count), four);
    SM_free(now);

    // Without parameters the query gives none and no array.
    parms->SetParametersLength(0);
    asked = reinterpret_cast<double*>(&count);
    parms->ask_parameters(&count, &asked);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(asked, nullptr);

    // One stored parameter takes one point only.
    parms->SetParametersLength(1);
    EXPECT_EQ(testsupport::CodeOf([&] { parms->replace_points(2, four.data()); }), kMismatch);
    // Without parameters, fewer points replace more.
    parms->SetParametersLength(0);
    parms->replace_points(2, four.data() + 2);
    parms->ask_points(&count, &now);
    EXPECT_EQ(std::vector<tag_t>(now, now + count), std::vector<tag_t>(four.begin() + 2, four.end()));
    SM_free(now);
}

TEST_F(ThruPoints, ACreationThatCannotFitLeavesNothing) {
    // Nothing is tested when the spline is made: a single point fails its
    // first update, which takes the creation back.
    const tag_t point = PointAt({1, 2, 3});
    EXPECT_EQ(testsupport::CodeOf([&] {
                  BCURVE_create_thru_points(SO_update_within_modeling, 1, &point, nullptr, 3, 0, NULL_TAG, NULL_TAG, 0,
                                            0);
              }),
              kSplineErrorCode);
    // The failure names the spline being evaluated.
    const tag_t spline = BCURVE__create(Orvo::BCURVE_thru_points_parms::ThisClassId);
    Orvo::BCURVE_thru_points_parms* parms = ThruParms(spline);
    parms->SetPointsLength(1);
    parms->SetPointsElem(0, point);
    parms->SetDegree(3);
    tag_t made = NULL_TAG;
    EXPECT_EQ(testsupport::TextOf([&] { parms->evaluate_curve_parms(SO_update_mode_initial, spline, &made); }),
              "Cannot compute bcurve for " + std::to_string(spline));
}

TEST_F(ThruPoints, SlopeExtensionsAddThreePointsAlongTheSlope) {
    const std::vector<Point3> at = Wave(5);
    const std::vector<tag_t> points = Points(at);
    const std::vector<double> t = Uniform(5);
    const Vector3 dStart = Unit({-1, 0.2, 0}), dEnd = Unit({1, 0.3, 0.5});
    const tag_t startDir = Direction(dStart), endDir = Direction(dEnd);
    const double L = 2.0, Le = 1.5;
    tag_t spline = NULL_TAG;
    ASSERT_EQ(BCURVE_create_slope_extens(SO_update_within_modeling, 5, points.data(), t.data(), 3, 0, startDir, endDir,
                                         1, 1, Scalar(L), Scalar(Le), &spline),
              0);
    // No parameters stored: they would not fit the added points.
    EXPECT_EQ(ThruParms(spline)->GetParametersLength(), 0);
    std::vector<Point3> built = {at[0]};
    for (double s : {0.5, 1.0, 1.25})
        built.push_back({at[0].x + s * L * dStart.x, at[0].y + s * L * dStart.y, at[0].z + s * L * dStart.z});
    for (int i = 1; i < 4; ++i) built.push_back(at[i]);
    for (double s : {1.25, 1.0, 0.5})
        built.push_back({at[4].x - s * Le * dEnd.x, at[4].y - s * Le * dEnd.y, at[4].z - s * Le * dEnd.z});
    built.push_back(at[4]);
    const double slopes[6] = {dStart.x, dStart.y, dStart.z, dEnd.x, dEnd.y, dEnd.z};
    const int types[2] = {1, 1};
    ExpectSameCurve(spline, Direct(3, built, slopes, types));

    // One slope type set: that end's extension is built, the other end's is
    // not (its extension is given without a slope type), and no slope is
    // imposed; an extension is enough to leave the parameters out.
    std::vector<Point3> startOnly(built.begin(), built.begin() + 7);
    startOnly.push_back(at[4]);
    std::vector<Point3> endOnly(at.begin(), at.begin() + 4);
    endOnly.insert(endOnly.end(), built.end() - 4, built.end());
    struct OneSided {
        int startType, endType;
        const std::vector<Point3>& through;
    } oneSided[] = {{1, 0, startOnly}, {0, 1, endOnly}};
    for (const OneSided& c : oneSided) {
        SCOPED_TRACE(c.startType);
        tag_t curve = NULL_TAG;
        ASSERT_EQ(BCURVE_create_slope_extens(SO_update_within_modeling, 5, points.data(), t.data(), 3, 0, startDir,
                                             endDir, c.startType, c.endType, Scalar(L), Scalar(Le), &curve),
                  0);
        EXPECT_EQ(ThruParms(curve)->GetParametersLength(), 0);
        ExpectSameCurve(curve, Direct(3, c.through));
    }

    // Slope objects set to points after the creation (which asks for
    // directions) give their coordinates as the slope vectors.
    {
        tag_t curve = NULL_TAG;
        ASSERT_EQ(BCURVE_create_slope_extens(SO_update_within_modeling, 5, points.data(), nullptr, 3, 0, startDir,
                                             endDir, 1, 1, NULL_TAG, NULL_TAG, &curve),
                  0);
        auto* parms = static_cast<Orvo::BCURVE_slope_extens_parms*>(SO_ask_parms(curve));
        parms->SetStartSlope(PointAt({-1, 0.5, 0.25}));
        parms->SetEndSlope(PointAt({2, 0.5, -1}));
        tag_t made = NULL_TAG;
        ASSERT_EQ(parms->evaluate_curve_parms(SO_update_mode_initial, curve, &made), SO_evaluate_ok);
        const double fromPoints[6] = {-1, 0.5, 0.25, 2, 0.5, -1};
        ExpectSameCurve(made, Direct(3, at, fromPoints, types));
        // Each end keeps its own slope type: the end's vector is its derivative.
        parms->SetEndSlopeType(2);
        ASSERT_EQ(parms->evaluate_curve_parms(SO_update_mode_initial, curve, &made), SO_evaluate_ok);
        const int derivativeAtEnd[2] = {1, 2};
        ExpectSameCurve(made, Direct(3, at, fromPoints, derivativeAtEnd));
        parms->SetEndSlopeType(1);
        // An object of another class gives a zero vector, which the fit
        // refuses as a slope: the failure names the spline.
        parms->SetEndSlope(Scalar(1.0));
        EXPECT_EQ(testsupport::TextOf([&] { parms->evaluate_curve_parms(SO_update_mode_initial, curve, &made); }),
                  "Cannot compute bcurve for " + std::to_string(curve));
        const double zeroEnd[6] = {-1, 0.5, 0.25, 0, 0, 0};
        const unsigned int direct = [&] {
            std::vector<double> flat;
            for (const Point3& p : at) flat.insert(flat.end(), p.data(), p.data() + 3);
            const int request[3] = {3, 0, 5}, options[3] = {1, 1, 1};
            unsigned int c = 0;
            int status = 0;
            BCRVFIT_thru_pts_endslopes(request, options, flat.data(), nullptr, zeroEnd, types, &c, &status);
            EXPECT_NE(status, 0);
            return c;
        }();
        EXPECT_EQ(direct, 0u);
    }

    // Slope types set after the creation on a quartic or a periodic cubic:
    // no slope is imposed, the curve is the one without them.
    for (const int periodic : {0, 1}) {
        SCOPED_TRACE(periodic);
        std::vector<tag_t> loop = points;
        if (periodic) loop.push_back(points[0]);
        const int degree = periodic ? 3 : 4;
        const int n = static_cast<int>(loop.size());
        tag_t plain = NULL_TAG, sloped = NULL_TAG;
        ASSERT_EQ(BCURVE_create_slope_extens(SO_update_within_modeling, n, loop.data(), nullptr, degree, periodic,
                                             NULL_TAG, NULL_TAG, 0, 0, NULL_TAG, NULL_TAG, &plain),
                  0);
        ASSERT_EQ(BCURVE_create_slope_extens(SO_update_within_modeling, n, loop.data(), nullptr, degree, periodic,
                                             NULL_TAG, NULL_TAG, 0, 0, NULL_TAG, NULL_TAG, &sloped),
                  0);
        auto* parms = static_cast<Orvo::BCURVE_slope_extens_parms*>(SO_ask_parms(sloped));
        parms->SetStartSlope(startDir);
        parms->SetEndSlope(endDir);
        parms->SetStartSlopeType(1);
        parms->SetEndSlopeType(1);
        tag_t made = NULL_TAG;
        ASSERT_EQ(parms->evaluate_curve_parms(SO_update_mode_initial, sloped, &made), SO_evaluate_ok);
        ExpectSameCurve(made, plain);
    }

    // Parameters stored before an extension was given (a definition made
    // without one, extended later) number the given points, not the built
    // ones: the fit takes chord lengths, as if none were stored.
    tag_t later = NULL_TAG;
    ASSERT_EQ(BCURVE_create_slope_extens(SO_update_within_modeling, 5, points.data(), t.data(), 3, 0, startDir, endDir,
                                         1, 1, NULL_TAG, NULL_TAG, &later),
              0);
    auto* laterParms = static_cast<Orvo::BCURVE_slope_extens_parms*>(SO_ask_parms(later));
    ASSERT_EQ(laterParms->GetParametersLength(), 5);
    laterParms->SetStartExtension(Scalar(L));
    tag_t extended = NULL_TAG;
    ASSERT_EQ(laterParms->evaluate_curve_parms(SO_update_mode_initial, later, &extended), SO_evaluate_ok);
    ExpectSameCurve(extended, Direct(3, startOnly, slopes, types));

    // A zero length piles the added points onto the end point: the fit fails.
    tag_t none = NULL_TAG;
    EXPECT_EQ(testsupport::CodeOf([&] {
                  BCURVE_create_slope_extens(SO_update_within_modeling, 5, points.data(), nullptr, 3, 0, startDir,
                                             endDir, 1, 1, Scalar(0.0), NULL_TAG, &none);
              }),
              kSplineErrorCode);
}

TEST_F(ThruPoints, SlopeExtensionRefusals) {
    const std::vector<tag_t> points = Points(Wave(4));
    const tag_t dir = Direction({1, 0, 0});
    const tag_t length = Scalar(1.0);
    const tag_t notAPoint = length;
    struct Case {
        const char* what;
        std::vector<tag_t> points;
        int degree, periodic;
        tag_t slope;
        int type;
        tag_t extension;
        int code;
        bool atEnd = false;  // slope, type and extension given at the end instead
    } cases[] = {
        {"a null point", {points[0], NULL_TAG, points[2]}, 3, 0, dir, 1, length, BCURVE_ERR_NOT_A_POINT},
        {"a scalar for a point", {points[0], notAPoint}, 3, 0, dir, 1, length, BCURVE_ERR_NOT_A_POINT},
        {"a slope on a quintic", points, 5, 0, dir, 1, NULL_TAG, BCURVE_ERR_SLOPES_NEED_OPEN_CUBIC},
        {"an extension on a periodic cubic", points, 3, 1, NULL_TAG, 0, length, BCURVE_ERR_SLOPES_NEED_OPEN_CUBIC},
        {"a point for a slope", points, 3, 0, points[1], 1, length, BCURVE_ERR_SLOPE_NOT_A_DIRECTION},
        {"a direction for a length", points, 3, 0, dir, 1, dir, BCURVE_ERR_EXTENSION_NOT_A_SCALAR},
        {"an end slope on a quintic", points, 5, 0, dir, 1, NULL_TAG, BCURVE_ERR_SLOPES_NEED_OPEN_CUBIC, true},
        {"an end extension on a periodic cubic", points, 3, 1, NULL_TAG, 0, length, BCURVE_ERR_SLOPES_NEED_OPEN_CUBIC,
         true},
        {"a point for the end slope", points, 3, 0, points[1], 1, length, BCURVE_ERR_SLOPE_NOT_A_DIRECTION, true},
        {"a direction for the end length", points, 3, 0, dir, 1, dir, BCURVE_ERR_EXTENSION_NOT_A_SCALAR, true},
    };
    // Another degree without slopes or extensions is made, with its parameters.
    {
        tag_t quadratic = NULL_TAG;
        const std::vector<double> t = Uniform(4);
        ASSERT_EQ(BCURVE_create_slope_extens(SO_update_within_modeling, 4, points.data(), t.data(), 2, 0, NULL_TAG,
                                             NULL_TAG, 0, 0, NULL_TAG, NULL_TAG, &quadratic),
                  0);
        ASSERT_NE(quadratic, NULL_TAG);
        EXPECT_EQ(ThruParms(quadratic)->GetParametersLength(), 4);
    }
    {
        // Points missing altogether are refused as a null point.
        tag_t curve = 99;
        EXPECT_EQ(BCURVE_create_slope_extens(SO_update_within_modeling, 2, nullptr, nullptr, 3, 0, NULL_TAG, NULL_TAG,
                                             0, 0, NULL_TAG, NULL_TAG, &curve),
                  BCURVE_ERR_NOT_A_POINT);
        EXPECT_EQ(curve, NULL_TAG);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tag_t curve = 99;
        const tag_t none = NULL_TAG;
        EXPECT_EQ(BCURVE_create_slope_extens(SO_update_within_modeling, static_cast<int>(c.points.size()),
                                             c.points.data(), nullptr, c.degree, c.periodic, c.atEnd ? none : c.slope,
                                             c.atEnd ? c.slope : none, c.atEnd ? 0 : c.type, c.atEnd ? c.type : 0,
                                             c.atEnd ? none : c.extension, c.atEnd ? c.extension : none, &curve),
                  c.code);
        EXPECT_EQ(curve, NULL_TAG);
    }
}

// An end-curvature definition hands its ends to the one fit its conditions ask
// for: no condition, the plain fit; slopes only, the fit with end slopes;
// a curvature, the fit with end constraints. A slope from a point is that
// point less the end point; from a curve, the curve's derivative turned to run
// with the chord from the first to the last point; the curvature from
// expressions is S x (V x S) / S.S, from a curve the curve's curvature. A
// periodic definition fits its distinct points and reads no condition. The
// reference is the same fit of libcalculus called directly.
TEST_F(ThruPoints, EndCurvatureDefinitionPicksItsFitAndConditions) {
    // Far from the origin, with no coordinate of P0 or Pe alike: they show.
    std::vector<Point3> at = Wave(5, -10.0);
    for (Point3& p : at) p.y += 2.0, p.z -= 1.0;
    const std::vector<tag_t> points = Points(at);
    const Vector3 p0{at[0].x, at[0].y, at[0].z}, pe{at[4].x, at[4].y, at[4].z};
    const Point3 q0{-9, 2, 1}, q1{-3, -1, 4};
    const tag_t slope0 = PointAt(q0), slope1 = PointAt(q1);
    // A guide running against the chord.
    const std::vector<tag_t> guidePoints = Points({{3, 3, 3}, {2, 3.5, 3}, {1, 3.2, 2.5}, {0, 4, 2}});
    const tag_t guide = BCURVE_create_thru_points(SO_update_within_modeling, 4, guidePoints.data(), nullptr, 3, 0,
                                                  NULL_TAG, NULL_TAG, 0, 0);
    const auto g = Curve(guide).At(0.3);
    ASSERT_LT(Orvo::Math::Dot(g.d1, pe - p0), 0.0);
    ASSERT_GT(Orvo::Math::Dot(g.d1, pe + p0), 0.0);
    const tag_t v[3] = {EXP_create_system_exp_tag(part, "0.3"), EXP_create_system_exp_tag(part, "0.5"),
                        EXP_create_system_exp_tag(part, "0.2")};
    const Vector3 V{0.3, 0.5, 0.2};
    const Vector3 S0 = Vector3{q0.x, q0.y, q0.z} - p0, E1 = Vector3{q1.x, q1.y, q1.z} - pe;

    enum Fit { kPlain, kSlopes, kConstraints };
    struct Case {
        const char* name;
        int periodic, startSlope, endSlope, startEval, startCvtr;
        Fit fit;
        Vector3 s, e, k0;  // the reference's start and end slopes and start curvature
        int endCvtr = 0;
        Vector3 k1{};      // and end curvature
    };
    const Case cases[] = {
        {"no condition", 0, 0, 0, 0, 0, kPlain, {}, {}, {}},
        {"slopes from points", 0, 1, 1, 0, 0, kSlopes, S0, E1, {}},
        {"start slope from the guide, flipped", 0, 1, 0, 1, 0, kSlopes, -1.0 * g.d1, {}, {}},
        {"start curvature from expressions", 0, 1, 0, 0, 1, kConstraints, S0,
         {}, (1.0 / Orvo::Math::Dot(S0, S0)) * Orvo::Math::Cross(S0, Orvo::Math::Cross(V, S0))},
        {"start curvature from the guide", 0, 1, 0, 1, 1, kConstraints, -1.0 * g.d1, {}, g.curvature},
        {"periodic: distinct points only, no condition", 1, 1, 1, 0, 1, kPlain, {}, {}, {}},
        {"end curvature from expressions", 0, 1, 1, 0, 0, kConstraints, S0, E1, {}, 1,
         (1.0 / Orvo::Math::Dot(E1, E1)) * Orvo::Math::Cross(E1, Orvo::Math::Cross(V, E1))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<tag_t> pts = points;
        if (c.periodic) pts.back() = pts.front();
        const tag_t spline = BCURVE__create(Orvo::BCURVE_endcvtr_parmsClassId);
        auto* parms = static_cast<Orvo::BCURVE_endcvtr_parms*>(SO_ask_parms(spline));
        parms->SetPointsLength(5);
        for (int i = 0; i < 5; ++i) parms->SetPointsElem(i, pts[i]);
        parms->SetDegree(3);
        parms->SetPeriodic(static_cast<short>(c.periodic));
        parms->SetStartSlopeType(static_cast<short>(c.startSlope));
        parms->SetEndSlopeType(static_cast<short>(c.endSlope));
        parms->SetStartEvalType(c.startEval);
        parms->SetStartSlope(slope0);
        parms->SetEndSlope(slope1);
        parms->SetStartCurve(guide);
        parms->SetStartPar(0.3);
        parms->SetStartCvtrType(static_cast<short>(c.startCvtr));
        parms->SetStartCvtr(v);
        parms->SetEndCvtrType(static_cast<short>(c.endCvtr));
        parms->SetEndCvtr(v);
        tag_t result = NULL_TAG;
        {
            testsupport::EvaluatorMemoryBalance balance;  // the guide's evaluator is let go
            ASSERT_EQ(parms->evaluate_curve_parms(SO_update_mode_initial, spline, &result), SO_evaluate_ok);
        }

        const int count = c.periodic ? 4 : 5;
        std::vector<double> flat;
        for (int i = 0; i < count; ++i) flat.insert(flat.end(), at[i].data(), at[i].data() + 3);
        const int request[3] = {3, c.periodic, count}, options[3] = {1, 1, 1};
        const double slopes[6] = {c.s.x, c.s.y, c.s.z, c.e.x, c.e.y, c.e.z};
        const double cvtrs[6] = {c.k0.x, c.k0.y, c.k0.z, c.k1.x, c.k1.y, c.k1.z};
        const int slopeTypes[2] = {c.startSlope, c.endSlope}, cvtrTypes[2] = {c.startCvtr, c.endCvtr};
        unsigned int reference = 0;
        int status = -1;
        if (c.fit == kPlain)
            BCRVFIT_thru_pts(request, options, flat.data(), nullptr, &reference, &status);
        else if (c.fit == kSlopes)
            BCRVFIT_thru_pts_endslopes(request, options, flat.data(), nullptr, slopes, slopeTypes, &reference, &status);
        else
            BCRVFIT_thru_pts_endcnstrns(request, options, flat.data(), nullptr, slopes, slopeTypes, cvtrs, cvtrTypes,
                                        &reference, &status);
        ASSERT_EQ(status, 0);
        ExpectSameCurve(result, reference);
    }

    // A curve derivative square to the chord keeps its sense (sigma = 1), here
    // with a magnitude (type 2: S = mag D1 / |D1|^2).
    const std::vector<Point3> flat = {{0, 0, 0}, {1, 1, 0}, {2, -1, 0}, {3, 1, 0}, {4, 0, 0}};
    const std::vector<tag_t> flatPoints = Points(flat);
    const std::vector<tag_t> upPoints = Points({{0, 0, 0}, {0, 1, 0}, {0, 2.5, 0}, {0, 3, 0}});
    const tag_t up = BCURVE_create_thru_points(SO_update_within_modeling, 4, upPoints.data(), nullptr, 3, 0, NULL_TAG,
                                               NULL_TAG, 0, 0);
    const auto u = Curve(up).At(0.3);
    ASSERT_EQ(u.d1.x, 0.0);
    const tag_t spline = BCURVE__create(Orvo::BCURVE_endcvtr_parmsClassId);
    auto* parms = static_cast<Orvo::BCURVE_endcvtr_parms*>(SO_ask_parms(spline));
    parms->SetPointsLength(5);
    for (int i = 0; i < 5; ++i) parms->SetPointsElem(i, flatPoints[i]);
    parms->SetDegree(3);
    parms->SetStartSlopeType(2);
    parms->SetStartEvalType(1);
    parms->SetStartCurve(up);
    parms->SetStartPar(0.3);
    parms->SetStartMag(2.0);
    tag_t result = NULL_TAG;
    ASSERT_EQ(parms->evaluate_curve_parms(SO_update_mode_initial, spline, &result), SO_evaluate_ok);
    const Vector3 su = (2.0 / Orvo::Math::Dot(u.d1, u.d1)) * u.d1;
    const double slopes[6] = {su.x, su.y, su.z, 0, 0, 0};
    const int types[2] = {2, 0};
    ExpectSameCurve(result, Direct(3, flat, slopes, types));

    // A fit that fails raises, open (one point) or periodic (one distinct point).
    for (const int periodic : {0, 1}) {
        SCOPED_TRACE(periodic);
        const tag_t single = BCURVE__create(Orvo::BCURVE_endcvtr_parmsClassId);
        auto* p = static_cast<Orvo::BCURVE_endcvtr_parms*>(SO_ask_parms(single));
        p->SetPointsLength(1 + periodic);
        for (int i = 0; i <= periodic; ++i) p->SetPointsElem(i, flatPoints[0]);
        p->SetDegree(3);
        p->SetPeriodic(static_cast<short>(periodic));
        tag_t made = NULL_TAG;
        EXPECT_EQ(testsupport::CodeOf([&] { p->evaluate_curve_parms(SO_update_mode_initial, single, &made); }),
                  kSplineErrorCode);
        EXPECT_EQ(testsupport::TextOf([&] { p->evaluate_curve_parms(SO_update_mode_initial, single, &made); }),
                  "Cannot compute bcurve for " + std::to_string(single));
    }
}

TEST_F(ThruPoints, EndCurvatureConditionsFromACurveAndFromPoints) {
    // A stored end-curvature definition (the library makes none): its start
    // slope from a curve's derivative with a magnitude (type 2), flipped to
    // run with the chord; its end with a curvature type but no slope type.
    const std::vector<Point3> at = Wave(5);
    const std::vector<tag_t> points = Points(at);
    const std::vector<Point3> guideAt = {{3, 3, 3}, {2, 3.5, 3}, {1, 3.2, 2.5}, {0, 4, 2}};  // runs against the chord
    const std::vector<tag_t> guidePoints = Points(guideAt);
    const tag_t guide = BCURVE_create_thru_points(SO_update_within_modeling, 4, guidePoints.data(), nullptr, 3, 0,
                                                  NULL_TAG, NULL_TAG, 0, 0);
    const tag_t spline = BCURVE__create(Orvo::BCURVE_endcvtr_parmsClassId);
    auto* parms = static_cast<Orvo::BCURVE_endcvtr_parms*>(SO_ask_parms(spline));
    parms->SetPointsLength(5);
    for (int i = 0; i < 5; ++i) parms->SetPointsElem(i, points[i]);
    parms->SetDegree(3);
    parms->SetStartSlopeType(2);
    parms->SetStartEvalType(1);
    parms->SetStartCurve(guide);
    parms->SetStartPar(0.4);
    parms->SetStartMag(3.0);
    parms->SetEndCvtrType(1);
    tag_t result = NULL_TAG;
    ASSERT_EQ(parms->evaluate_curve_parms(SO_update_mode_initial, spline, &result), SO_evaluate_ok);

    Curve guideCurve(guide), curve(result);
    const Vector3 D1 = guideCurve.At(0.4).d1;
    const Vector3 chord{at[4].x - at[0].x, at[4].y - at[0].y, at[4].z - at[0].z};
    ASSERT_LT(Orvo::Math::Dot(D1, chord), 0.0);
    const Vector3 S = (-3.0 / Orvo::Math::Dot(D1, D1)) * D1;
    EXPECT_LT(Gap(curve.At(curve.Start()).d1, S), kTol);
    // The end: a zero curvature vector imposed.
    EXPECT_LT(Norm(curve.At(curve.End()).curvature), 1e-7);
    for (int i : {0, 4}) {
        double r[2];
        BCEV_ask_range(curve.record, r);
        const double ti = i == 0 ? r[0] : r[1];
        EXPECT_LT(Gap(curve.At(ti).p, {at[i].x, at[i].y, at[i].z}), kTol);
    }
}

// End conditions that cannot be read fail the evaluation with "Cannot compute
// bcurve" at every checking level, before any fit: a slope from a point that
// is not given, or from a curve not given or without a first derivative there,
// a curvature against a slope of no length; and a definition without points
// has no end point to take a condition from.
TEST_F(ThruPoints, EndCurvatureConditionsThatCannotBeReadRaise) {
    const std::vector<Point3> at = Wave(5, 2.0);  // no point at the origin
    const std::vector<tag_t> points = Points(at);
    // A cubic whose first two poles coincide: no first derivative at its start.
    const double knots[8] = {0, 0, 0, 0, 1, 1, 1, 1};
    const double poles[16] = {0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 0, 1, 2, 0, 0, 1};
    tag_t stalled = NULL_TAG;
    ASSERT_EQ(BC_create_bcurve(4, 4, knots, poles, &stalled), 0);
    struct Case {
        const char* what;
        int count;
        tag_t startSlope;
        int startCvtrType, startEval;
        tag_t startCurve;
    } cases[] = {
        {"no start slope object", 5, NULL_TAG, 0, 0, stalled},
        {"a curvature against a zero slope", 5, points[0], 1, 0, stalled},
        {"no start curve", 5, NULL_TAG, 0, 1, NULL_TAG},
        {"a curve without a derivative", 5, NULL_TAG, 0, 1, stalled},
        {"no points", 0, PointAt({1, 1, 1}), 0, 0, stalled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const tag_t spline = BCURVE__create(Orvo::BCURVE_endcvtr_parmsClassId);
        auto* parms = static_cast<Orvo::BCURVE_endcvtr_parms*>(SO_ask_parms(spline));
        parms->SetPointsLength(c.count);
        for (int i = 0; i < c.count; ++i) parms->SetPointsElem(i, points[i]);
        parms->SetDegree(3);
        parms->SetStartSlopeType(1);
        parms->SetStartEvalType(c.startEval);
        parms->SetStartSlope(c.startSlope);
        parms->SetStartCurve(c.startCurve);
        parms->SetStartCvtrType(static_cast<short>(c.startCvtrType));
        tag_t made = NULL_TAG;
        EXPECT_EQ(testsupport::CodeOf([&] { parms->evaluate_curve_parms(SO_update_mode_initial, spline, &made); }),
                  kSplineErrorCode);
        EXPECT_EQ(made, NULL_TAG);
    }
}

}  // namespace
