// A line against a frame's plane, and the Frenet frame of a curve point.
#include <gtest/gtest.h>

#include <cmath>

#include "numera/line_frame.h"
#include "numera/vector.h"

namespace {

// Frame of the plane z = 2 (origin, X, Y).
constexpr double kFrame[9] = {5, 5, 2, 1, 0, 0, 0, 1, 0};

TEST(LineFrame, LineAgainstThePlaneOfAFrame) {
    struct Case {
        double p0[3], p1[3];
        int status;
        double t;  // line parameter of the crossing (0 at p0, 1 at p1)
    };
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 1}, H6357A_CROSSING, 2.0},     // beyond p1
        {{1, 1, 4}, {1, 2, 3}, H6357A_CROSSING, 2.0},     // slanted
        {{0, 0, 3}, {1, 0, 3}, H6357A_PARALLEL, 0.0},     // parallel, off the plane
        {{0, 0, 2}, {1, 1, 2}, H6357A_PARALLEL, 0.0},     // in the plane
        {{0, 0, 0}, {0, 0, 0}, H6357A_BAD_INPUT, 0.0},    // no line
        {{0, 0, NAN}, {0, 0, 1}, H6357A_BAD_INPUT, 0.0},  // not finite
    };
    for (const Case& c : cases) {
        double point[3] = {-1, -1, -1}, t = -1;
        int status = -1;
        h6357a(c.p0, c.p1, kFrame, point, &t, &status);
        EXPECT_EQ(status, c.status) << c.p0[2];
        if (c.status != H6357A_CROSSING) continue;
        EXPECT_NEAR(t, c.t, 1e-15);
        EXPECT_NEAR(point[2], 2.0, 1e-15);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(point[k], c.p0[k] + c.t * (c.p1[k] - c.p0[k]), 1e-14);
    }
    const double flat[9] = {0, 0, 0, 1, 0, 0, 2, 0, 0};  // X and Y parallel: no plane
    double point[3], t;
    int status = -1;
    h6357a(cases[0].p0, cases[0].p1, flat, point, &t, &status);
    EXPECT_EQ(status, H6357A_BAD_INPUT);
}

// Circle of radius 2 in the XY plane at angle a, run at speed 3: T along the
// motion, N towards the centre, B = T x N = +z, curvature 1/2. A straight motion
// has curvature 0 and some right-handed frame; no motion is refused.
TEST(LineFrame, FrenetFrame) {
    const double a = 0.7, r = 2, w = 3 / r;
    const double d1[3] = {-r * w * std::sin(a), r * w * std::cos(a), 0};
    const double d2[3] = {-r * w * w * std::cos(a), -r * w * w * std::sin(a), 0};
    double t[3], n[3], b[3], k = -1;
    ASSERT_EQ(DGEOM_crv_diff_property(d1, d2, t, n, b, &k), 0);
    EXPECT_NEAR(k, 0.5, 1e-14);
    EXPECT_NEAR(n[0], -std::cos(a), 1e-14);
    EXPECT_NEAR(n[1], -std::sin(a), 1e-14);
    EXPECT_NEAR(b[2], 1.0, 1e-14);
    EXPECT_NEAR(t[0], -std::sin(a), 1e-14);

    const double along[3] = {0, 0, 2}, none[3] = {0, 0, 0};
    ASSERT_EQ(DGEOM_crv_diff_property(along, along, t, n, b, &k), 0);
    EXPECT_EQ(k, 0.0);
    double tn[3];
    Orvo::Math::Cross(t, n, tn);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(tn[c], b[c], 1e-15);
    EXPECT_NEAR(Orvo::Math::Dot(t, n), 0.0, 1e-15);
    EXPECT_NEAR(Orvo::Math::Norm(n), 1.0, 1e-15);
    EXPECT_EQ(DGEOM_crv_diff_property(none, d2, t, n, b, &k), 1);
}

}  // namespace
