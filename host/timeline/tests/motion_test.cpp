// The motions of the move commands: one coordinate system onto another, and a
// turn about an axis, with the transform layout of the library (rows are axes,
// translation in column 3, points as columns).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "timeline/motion.h"

namespace {

void Apply(const double m[16], const double p[3], double out[3]) {
    for (int i = 0; i < 3; ++i) out[i] = m[4 * i] * p[0] + m[4 * i + 1] * p[1] + m[4 * i + 2] * p[2] + m[4 * i + 3];
}

TEST(Motion, SystemOntoSystem) {
    const double from[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, fromOrigin[3] = {1, 2, 3};
    const double to[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1}, toOrigin[3] = {10, 0, 0};
    double m[16], p[3];
    int status = -1;
    get_rsys_dsys_motion(from, fromOrigin, to, toOrigin, m, &status);
    ASSERT_EQ(status, 0);
    // The first system's point (1, 0, 0) in its own axes lands at the second's (1, 0, 0).
    const double q[3] = {2, 2, 3};
    Apply(m, q, p);
    EXPECT_NEAR(p[0], 10, 1e-15);
    EXPECT_NEAR(p[1], 1, 1e-15);
    EXPECT_NEAR(p[2], 0, 1e-15);
    const double skew[9] = {1, 0, 0, 1, 1, 0, 0, 0, 1};
    get_rsys_dsys_motion(skew, fromOrigin, to, toOrigin, m, &status);
    EXPECT_EQ(status, 1);
}

// A quarter turn about the vertical line through (1, 0, 0) takes (2, 0, 5) to
// (1, 1, 5): counter-clockwise seen from the axis tip.
TEST(Motion, TurnAboutAnAxisIsRightHanded) {
    const double point[3] = {1, 0, 0}, axis[3] = {0, 0, 3};
    double m[16], p[3];
    ASSERT_EQ(get_axis_rota_motion(point, axis, 90, m), 0);
    const double q[3] = {2, 0, 5};
    Apply(m, q, p);
    EXPECT_NEAR(p[0], 1, 1e-15);
    EXPECT_NEAR(p[1], 1, 1e-15);
    EXPECT_NEAR(p[2], 5, 1e-15);

    const double zero[3] = {0, 0, 0};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(get_axis_rota_motion(point, zero, 90, m), 1);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(m[i], i % 5 == 0 ? 1.0 : 0.0);
    EXPECT_EQ(get_axis_rota_motion(point, axis, nan, m), 1);
}

}  // namespace
