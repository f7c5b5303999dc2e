// The conic builders' refusals, and the polynomial cubic's meeting points with
// its conic (ends and shoulder with the end tangents).
#include "calculus/conic_builders.h"

#include <gtest/gtest.h>

#include <cmath>

#include "testsupport/evaluator_memory.h"
#include "testsupport/records.h"

namespace {

TEST(ConicBuilders, RefuseWhatTheyCannotBuild) {
    testsupport::MemoryBalance balance;
    const double p0[3] = {0, 0, 0}, p1[3] = {1, 0, 0}, v[3] = {1, 1, 0}, bad[3] = {NAN, 0, 0};
    const int continuity[2] = {1, 1};
    int error = 0;
    EXPECT_EQ(bc_bridge_pts(p0, bad, p1, v, continuity, 11, nullptr, &error), nullptr);
    EXPECT_EQ(error, 1);
    EXPECT_EQ(bc_bridge_pts(p0, v, p1, v, continuity, 12, nullptr, &error), nullptr);
    EXPECT_EQ(error, 1);
    const double plane[4] = {0, 0, 1, 0}, tolerances[2] = {1e-6, 0.5};
    const double data[6] = {0, 0, 0, 2, 0, 0};
    EXPECT_EQ(BSRF_crv_by_rho_pts(2, 1, 0, plane, data, 1.5, tolerances, &error), nullptr);
    EXPECT_EQ(error, 1);
    EXPECT_EQ(BSRF_crv_by_rho_pts(3, 1, 0, plane, data, 0.9, tolerances, &error), nullptr);
    EXPECT_EQ(error, 2);
    // Exactly half the chord is a half circle, which no single conic segment holds.
    EXPECT_EQ(BSRF_crv_by_rho_pts(3, 1, 0, plane, data, 1.0, tolerances, &error), nullptr);
    EXPECT_EQ(error, 2);
}

TEST(ConicBuilders, PolynomialCubicMeetsTheConicAtItsShoulder) {
    const double p0[3] = {1, 0, 0}, apex[3] = {1, 1, 0}, p2[3] = {0, 1, 0};
    for (double w : {0.3, std::sqrt(0.5), 1.0, 2.5}) {
        double poles[16];
        bc_conic_cubic_poles(p0, apex, p2, w, 1, poles);
        const double shoulder[3] = {(p0[0] + 2 * w * apex[0] + p2[0]) / (2 + 2 * w),
                                    (p0[1] + 2 * w * apex[1] + p2[1]) / (2 + 2 * w), 0.0};
        // Cubic Bezier at 1/2: (Q0 + 3 Q1 + 3 Q2 + Q3) / 8.
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR((poles[k] + 3 * poles[4 + k] + 3 * poles[8 + k] + poles[12 + k]) / 8.0, shoulder[k], 1e-15)
                << w;
    }
}

}  // namespace
