// Properties of evaluator curves against hand values: a quarter circle, a
// straight line and the corner of a polyline.
#include "docutools/docutools.h"

#include "calculus/evaluator.h"
#include "calculus/records.h"
#include "numera/tol.h"
#include "testsupport/records.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A quarter circle of radius 2 about (0, 0, 1) in the plane z = 1.
CALC_CURVE_struct_s* quarter_circle() {
    auto* a = static_cast<EVC_arc_s*>(evallo(sizeof(EVC_arc_s), "ev"));
    *a = EVC_arc_s{0, {0, M_PI / 2}, 2.0, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}};
    return ev05p1(a);
}

CALC_CURVE_struct_s* segment(const double a[3], const double b[3]) {
    auto* l = static_cast<EVC_line_s*>(evallo(sizeof(EVC_line_s), "ev"));
    *l = EVC_line_s{{a[0], a[1], a[2]}, {b[0], b[1], b[2]}};
    return ev03p1(l);
}

TEST(CurveProps, QuarterCircle) {
    CALC_CURVE_struct_s* arc = quarter_circle();
    ASSERT_NE(arc, nullptr);
    double length = 0;
    ASSERT_EQ(CRV_PROPS_arc_length(arc, &length), 0);
    EXPECT_NEAR(length, M_PI, 1e-9);

    double k = 0, dir[3];
    ASSERT_EQ(CRV_PROPS_calc_curvature(arc, 0.3, &k, dir), 0);
    EXPECT_NEAR(k, 0.5, 1e-9);
    EXPECT_NEAR(dir[0], -std::cos(0.3), 1e-9);
    EXPECT_NEAR(dir[1], -std::sin(0.3), 1e-9);
    EXPECT_NEAR(dir[2], 0, 1e-9);

    double n[3], p[3];
    ASSERT_EQ(CRV_PROPS_calc_plane_of_curve(arc, n, p), 0);
    EXPECT_NEAR(std::fabs(n[2]), 1, 1e-9);
    EXPECT_NEAR(p[2], 1, 1e-9);

    struct OnCase {
        double point[3];
        bool extend, on;
    };
    const OnCase cases[] = {
        {{2, 0, 1}, false, true},                            // start
        {{std::sqrt(2.0), std::sqrt(2.0), 1}, false, true},  // middle
        {{2.001, 0, 1}, false, false},                       // just off
        {{0, -2, 1}, false, false},                          // on the circle beyond the arc
        {{0, -2, 1}, true, true},                            // ... which the extension reaches
        {{0, 0, 1}, true, false},                            // centre
        {{NAN, 0, 1}, true, false},
    };
    for (const OnCase& c : cases)
        EXPECT_EQ(CRV_is_point_on_curve(arc, c.point, c.extend), c.on) << c.point[0] << " " << c.point[1];
    evcrvf(arc);
}

// Points by the corner of the polyline (0,0,0)-(10,0,0)-(10,10,0): one within the
// length tolerance outside the corner has the corner as its nearest point, and is
// on the curve; one farther out is not.
TEST(CurveProps, PointsByAPolylineCorner) {
    CALC_CURVE_struct_s* polyline = ev09p1(
        testsupport::MakeCurve(2, {0, 0, 0.5, 1, 1}, {{0, 0, 0, 1}, {10, 0, 0, 1}, {10, 10, 0, 1}}));
    ASSERT_NE(polyline, nullptr);
    const double d = 0.2 * EQ_ask_length_tolerance();
    const double near[3] = {10 + d, -d, 0}, far[3] = {11, -1, 0};
    double t = 0, q[3];
    ASSERT_EQ(em015c(near, polyline, 0, 0.0, 0, &t, q), EVC_CLOSEST_CORNER);
    for (bool extend : {false, true}) {
        EXPECT_TRUE(CRV_is_point_on_curve(polyline, near, extend));
        EXPECT_FALSE(CRV_is_point_on_curve(polyline, far, extend));
    }
    evcrvf(polyline);
}

TEST(CurveProps, StraightLineAndBadInput) {
    const double a[3] = {0, 0, 0}, b[3] = {3, 4, 0};
    CALC_CURVE_struct_s* line = segment(a, b);
    double length = 0, k = -1, dir[3] = {9, 9, 9}, n[3], p[3];
    ASSERT_EQ(CRV_PROPS_arc_length(line, &length), 0);
    EXPECT_NEAR(length, 5, 1e-12);
    ASSERT_EQ(CRV_PROPS_calc_curvature(line, 0.5, &k, dir), 0);
    EXPECT_EQ(k, 0);
    EXPECT_EQ(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2], 0);
    ASSERT_EQ(CRV_PROPS_calc_plane_of_curve(line, n, p), 0);
    EXPECT_NEAR(n[0] * 3 + n[1] * 4, 0, 1e-9);  // the plane contains the line
    EXPECT_NEAR(n[0] * n[0] + n[1] * n[1] + n[2] * n[2], 1, 1e-12);
    const double q[3] = {6, 8, 0};
    EXPECT_FALSE(CRV_is_point_on_curve(line, q, false));
    EXPECT_TRUE(CRV_is_point_on_curve(line, q, true));

    EXPECT_EQ(CRV_PROPS_arc_length(nullptr, &length), PX_ERROR_bad_value);
    EXPECT_EQ(CRV_PROPS_calc_curvature(line, NAN, &k, dir), PX_ERROR_bad_value);
    EXPECT_EQ(CRV_PROPS_calc_plane_of_curve(nullptr, n, p), PX_ERROR_bad_value);
    EXPECT_FALSE(CRV_is_point_on_curve(nullptr, q, true));
    evcrvf(line);
}

}  // namespace
