// The shared inline vocabulary: vector operations on the edges of their input
// (zero, tiny, non-finite, aliased), period wrapping, knot-vector checks, and
// the basis-function derivatives at the highest degree served.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "numera/bspline_basis.h"
#include "numera/vector.h"

using namespace Orvo::Math;

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
}  // namespace

TEST(VectorOps, UnitRefusesWhatHasNoDirectionAndLeavesTheOutput) {
    struct Case {
        double v[3];
        double min_length;
        bool ok;
    };
    const Case cases[] = {
        {{3, 4, 0}, 1e-10, true},      {{0, 0, 0}, 0.0, false},  // zero, even with no length asked
        {{1e-12, 0, 0}, 1e-10, false},                           // shorter than asked
        {{1e-170, 0, 0}, 0.0, false},                            // its square underflows: Norm is sqrt(Dot)
        {{kNaN, 1, 0}, 1e-10, false},  {{kInf, 1, 0}, 1e-10, false},
        {{1, 0, 0}, kNaN, false},  // no usable length limit
    };
    for (const Case& c : cases) {
        double out[3] = {7, 7, 7};
        EXPECT_EQ(Unit(c.v, c.min_length, out), c.ok) << c.v[0] << " " << c.v[1];
        if (c.ok) {
            EXPECT_NEAR(Norm(out), 1.0, 1e-15);
        } else {
            EXPECT_EQ(out[0], 7.0);  // untouched
        }
    }
    // In place, and a cross product into one of its operands.
    double v[3] = {0, 3, 4};
    ASSERT_TRUE(Unit(v, 0.0, v));
    EXPECT_DOUBLE_EQ(v[1], 0.6);
    double a[3] = {1, 0, 0}, b[3] = {0, 1, 0};
    Cross(a, b, a);
    EXPECT_EQ(a[0], 0.0);
    EXPECT_EQ(a[1], 0.0);
    EXPECT_EQ(a[2], 1.0);
    const double c[3] = {1, 2, 3};
    Vector3_cross(c, b, b);  // (1, 2, 3) x (0, 1, 0), into the second operand
    EXPECT_EQ(b[0], -3.0);
    EXPECT_EQ(b[1], 0.0);
    EXPECT_EQ(b[2], 1.0);
}

TEST(VectorOps, FiniteChecksAndPeriodWrapping) {
    const double good[4] = {1, -2, 0, 1e300};
    const double bad[3] = {1, kNaN, 2};
    EXPECT_TRUE(AllFinite(good, 4));
    EXPECT_FALSE(AllFinite(bad, 3));
    EXPECT_TRUE(AllFinite(bad, 1));  // only the first value asked
    EXPECT_FALSE(AllFinite(nullptr, 3));
    EXPECT_TRUE(IsFinite(Vector3{1, 2, 3}));
    EXPECT_FALSE(IsFinite(Point3{1, kInf, 3}));

    struct Case {
        double t, lo, period, want;
    };
    const Case cases[] = {
        {0.5, 0.0, 1.0, 0.5},  {1.25, 0.0, 1.0, 0.25}, {-0.25, 0.0, 1.0, 0.75},
        {-7.5, 2.0, 3.0, 4.5}, {2.0, 2.0, 3.0, 2.0},   {-kTwoPi, 0.0, kTwoPi, 0.0},
    };
    for (const Case& c : cases) EXPECT_NEAR(WrapIntoPeriod(c.t, c.lo, c.period), c.want, 1e-12) << c.t;
}

TEST(BsplineBasis, KnotVectorChecks) {
    struct Case {
        std::vector<double> knots;
        int order;
        bool non_decreasing, usable;
    };
    const Case cases[] = {
        {{0, 0, 0, 1, 2, 2, 2}, 3, true, true},
        {{0, 0, 1, 1}, 2, true, true},
        {{0, 0, 1}, 2, true, false},        // fewer than 2 * order
        {{0, 1, 0.5, 2}, 2, false, false},  // decreasing
        {{0, 0, kNaN, 1}, 2, false, false},
        {{0, 0, 1, kInf}, 2, false, false},
        {{0, 0, 1, 1}, 0, true, false},  // no order
    };
    for (const Case& c : cases) {
        const int n = static_cast<int>(c.knots.size());
        EXPECT_EQ(KnotsNonDecreasing(c.knots.data(), n), c.non_decreasing);
        EXPECT_EQ(KnotVectorUsable(c.knots.data(), n, c.order), c.usable);
    }
    EXPECT_FALSE(KnotsNonDecreasing(nullptr, 4));
}

// Every derivative of a Bernstein basis at the highest degree served: the
// factors p! / (p - k)! reach 31! and must not overflow.
TEST(BsplineBasis, AllDerivativesAtTheHighestDegree) {
    const int p = kMaxBasisOrder - 1;
    std::vector<double> U(2 * (p + 1), 0.0);
    for (int i = p + 1; i < 2 * (p + 1); ++i) U[i] = 1.0;
    std::vector<double> ders((p + 1) * (p + 1));
    const double u = 0.3;
    DersBasisFuns(p, u, p, p, U.data(), ders.data());
    // d^p/du^p B_{j,p} = p! (-1)^(p - j) C(p, j); lower derivatives sum to zero.
    double factorial = 1.0;
    for (int i = 2; i <= p; ++i) factorial *= i;
    double binomial = 1.0;
    for (int j = 0; j <= p; ++j) {
        const double want = factorial * ((p - j) % 2 ? -1.0 : 1.0) * binomial;
        EXPECT_NEAR(ders[p * (p + 1) + j] / want, 1.0, 1e-9) << j;
        binomial = binomial * (p - j) / (j + 1);
    }
    for (int k = 0; k < p; ++k) {
        double sum = 0.0, size = 0.0;
        for (int j = 0; j <= p; ++j) {
            sum += ders[k * (p + 1) + j];
            size += std::fabs(ders[k * (p + 1) + j]);
        }
        EXPECT_NEAR(sum, k == 0 ? 1.0 : 0.0, 1e-9 * size) << k;
    }
}
