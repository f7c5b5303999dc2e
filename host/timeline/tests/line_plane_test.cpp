// The point where a line meets a plane: an oblique line and plane, directions that
// are not unit vectors, and the lines that meet no plane (parallel, zero or not finite).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "timeline/line_plane.h"

namespace {

TEST(LinePlane, ObliqueLineMeetsThePlaneAtThePointOnBoth) {
    const double p[3] = {1.5, -2.0, 0.25}, d[3] = {0.6, 2.2, -1.4};
    const double q[3] = {-3.0, 4.0, 7.0}, n[3] = {2.0, -1.0, 3.0};
    double x[3];
    ASSERT_EQ(intersect_line_plane(p, d, q, n, x), 0);
    // On the plane: (x - q) . n = 0; on the line: x - p parallel to d.
    EXPECT_NEAR((x[0] - q[0]) * n[0] + (x[1] - q[1]) * n[1] + (x[2] - q[2]) * n[2], 0.0, 1e-12);
    const double v[3] = {x[0] - p[0], x[1] - p[1], x[2] - p[2]};
    const double c[3] = {v[1] * d[2] - v[2] * d[1], v[2] * d[0] - v[0] * d[2], v[0] * d[1] - v[1] * d[0]};
    EXPECT_NEAR(std::hypot(c[0], c[1], c[2]), 0.0, 1e-12);
}

TEST(LinePlane, LinesThatMeetNoPlaneWriteNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double p[3] = {0, 0, 1}, q[3] = {0, 0, 0}, n[3] = {0, 0, 1};
    const double parallel[3] = {1, 2, 0}, zero[3] = {0, 0, 0}, bad[3] = {nan, 0, 1};
    for (const double* d : {parallel, zero, bad}) {
        double x[3] = {7, 7, 7};
        EXPECT_EQ(intersect_line_plane(p, d, q, n, x), 1);
        EXPECT_EQ(x[0], 7.0);
    }
    double x[3];
    EXPECT_EQ(intersect_line_plane(p, p, q, zero, x), 1);
}

}  // namespace
