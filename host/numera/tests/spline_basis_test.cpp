// Knot-span search and single basis functions against a reference Cox-de Boor
// recursion and finite differences, including the end of the range, clamped
// and periodic knot vectors; wrapped-pole counts of periodic records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "numera/bspline_basis.h"
#include "numera/numbered.h"
#include "testsupport/bspline_reference.h"
#include "testsupport/log.h"

using testsupport::CoxDeBoor;

namespace {

struct KnotCase {
    std::vector<double> knots;
    int order;
};

const KnotCase kCases[] = {
    {{0, 0, 0, 0, 1, 2, 2, 3, 3, 3, 3}, 4},  // clamped cubic with a double knot
    {{0, 0, 0, 0.3, 0.5, 0.5, 1, 1, 1}, 3},  // clamped quadratic
    {{-3, -2, -1, 0, 1, 2, 3, 4, 5, 6}, 4},  // uniform unclamped (periodic) cubic
    {{0, 0, 1, 1}, 2},                       // one linear segment
};
}  // namespace

TEST(SplineBasis, ValuesMatchCoxDeBoorAndSumToOne) {
    for (const auto& c : kCases) {
        const int m = static_cast<int>(c.knots.size());
        const int n = m - c.order;
        const double lo = c.knots[c.order - 1], hi = c.knots[n];
        for (int s = 0; s <= 40; ++s) {
            const double t = lo + (hi - lo) * s / 40.0;
            double sum = 0.0;
            for (int i = 0; i < n; ++i) {
                double out[1];
                ASSERT_EQ(h0916(m, c.knots.data(), i, c.order, t, 0, out), 0);
                EXPECT_NEAR(out[0], CoxDeBoor(c.knots, i, c.order - 1, t, hi), 1e-13) << "i=" << i << " t=" << t;
                sum += out[0];
            }
            EXPECT_NEAR(sum, 1.0, 1e-13) << "t=" << t;
        }
    }
}

TEST(SplineBasis, DerivativesMatchFiniteDifferencesAndVanishAboveTheDegree) {
    const auto& c = kCases[0];
    const int m = static_cast<int>(c.knots.size());
    const double h = 1e-6;
    for (double t : {0.35, 1.5, 2.6}) {
        for (int i = 0; i < m - c.order; ++i) {
            double d[6], dp[6], dm[6];
            ASSERT_EQ(h0916(m, c.knots.data(), i, c.order, t, 5, d), 0);
            h0916(m, c.knots.data(), i, c.order, t + h, 5, dp);
            h0916(m, c.knots.data(), i, c.order, t - h, 5, dm);
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(d[k + 1], (dp[k] - dm[k]) / (2 * h), 1e-4) << i << " " << k;
            EXPECT_EQ(d[4], 0.0);
            EXPECT_EQ(d[5], 0.0);
        }
    }
}

// Outside the range the curve takes (below knot p, above knot n) but within the
// knots, a basis function still has its value and derivatives.
TEST(SplineBasis, ValuesBetweenTheOuterKnotsOutsideTheValidRange) {
    const struct {
        KnotCase knots;
        std::vector<double> ts;
    } cases[] = {
        {kCases[2], {-2.5, -1.0, -0.25, 3.4, 4.5, 5.9}},  // unclamped cubic, valid range [0, 3]
        // A quadratic whose outer knots repeat: valid range [-1, 4].
        {{{-2, -1, -1, 0, 1, 2, 3, 4, 4, 5}, 3}, {-1.75, -1.25, 4.25, 4.75}},
    };
    const double h = 1e-6;
    for (const auto& [c, ts] : cases) {
        const int m = static_cast<int>(c.knots.size());
        for (double t : ts)
            for (int i = 0; i < m - c.order; ++i) {
                double d[3], dp[3], dm[3];
                ASSERT_EQ(h0916(m, c.knots.data(), i, c.order, t, 2, d), 0);
                EXPECT_NEAR(d[0], CoxDeBoor(c.knots, i, c.order - 1, t, c.knots.back()), 1e-13) << i << " t=" << t;
                h0916(m, c.knots.data(), i, c.order, t + h, 2, dp);
                h0916(m, c.knots.data(), i, c.order, t - h, 2, dm);
                for (int k = 0; k < 2; ++k) EXPECT_NEAR(d[k + 1], (dp[k] - dm[k]) / (2 * h), 1e-4) << i << " " << k;
            }
    }
}

// Every value asked for is written: zero for a function that vanishes at t and for
// the derivatives above the degree, whatever the caller's array held.
TEST(SplineBasis, EveryValueAskedForIsWritten) {
    const auto& c = kCases[0];  // clamped cubic: N_0 vanishes from t = 1 on
    const int m = static_cast<int>(c.knots.size());
    for (double t : {1.5, 2.5}) {
        double out[6] = {7, 7, 7, 7, 7, 7};
        ASSERT_EQ(h0916(m, c.knots.data(), 0, c.order, t, 5, out), 0);
        for (double v : out) EXPECT_EQ(v, 0.0) << t;
        double ders[6] = {7, 7, 7, 7, 7, 7};
        ASSERT_EQ(h0916(m, c.knots.data(), 5, c.order, t, 5, ders), 0);
        EXPECT_EQ(ders[4], 0.0);
        EXPECT_EQ(ders[5], 0.0);
    }
}

TEST(SplineBasis, EndOfRangeIsTakenFromTheLeft) {
    const auto& c = kCases[0];
    const int m = static_cast<int>(c.knots.size());
    double out[3];
    ASSERT_EQ(h0916(m, c.knots.data(), 6, 4, 3.0, 2, out), 0);
    EXPECT_NEAR(out[0], 1.0, 1e-15);
    EXPECT_NEAR(out[1], 3.0 / (3.0 - 2.0), 1e-12);  // p / (U[n+p] - U[n-1]) for the last function
    ASSERT_EQ(h0916(m, c.knots.data(), 0, 4, 0.0, 0, out), 0);
    EXPECT_NEAR(out[0], 1.0, 1e-15);
    // Rounding noise past the ends is the end itself.
    ASSERT_EQ(h0916(m, c.knots.data(), 6, 4, 3.0 + 1e-13, 0, out), 0);
    EXPECT_NEAR(out[0], 1.0, 1e-15);
    ASSERT_EQ(h0916(m, c.knots.data(), 0, 4, -1e-13, 0, out), 0);
    EXPECT_NEAR(out[0], 1.0, 1e-15);
    EXPECT_EQ(h0916(m, c.knots.data(), 0, 4, -1e-6, 0, out), 2);
}

TEST(SplineBasis, BadArgumentsAreRefused) {
    const auto& c = kCases[0];
    const int m = static_cast<int>(c.knots.size());
    double out[2];
    EXPECT_EQ(h0916(m, c.knots.data(), 7, 4, 1.0, 1, out), 1);  // index past the last function
    EXPECT_EQ(h0916(m, c.knots.data(), -1, 4, 1.0, 1, out), 1);
    EXPECT_EQ(h0916(m, c.knots.data(), 0, 6, 1.0, 1, out), 1);  // too few knots for the order
    EXPECT_EQ(h0916(m, c.knots.data(), 0, 4, 3.5, 1, out), 2);  // outside the knots
    EXPECT_EQ(h0916(m, c.knots.data(), 0, 4, std::numeric_limits<double>::quiet_NaN(), 1, out), 2);
    const double backwards[] = {0, 0, 1, 0.5, 1, 1};
    EXPECT_EQ(h0916(6, backwards, 0, 2, 0.2, 0, out), 1);
    EXPECT_EQ(h0916(m, nullptr, 0, 4, 1.0, 1, out), 1);
    EXPECT_EQ(h0916(m, c.knots.data(), 0, 4, 1.0, 1, nullptr), 1);  // nowhere to write
    EXPECT_EQ(h0916(m, c.knots.data(), 0, 4, 1.0, -1, out), 1);     // a derivative order below 0
    // An order past the largest the basis tables hold, on knots that would serve it.
    std::vector<double> many(2 * (Orvo::Math::kMaxBasisOrder + 1), 0.0);
    std::fill(many.begin() + Orvo::Math::kMaxBasisOrder + 1, many.end(), 1.0);
    EXPECT_EQ(h0916(static_cast<int>(many.size()), many.data(), 0, Orvo::Math::kMaxBasisOrder + 1, 0.5, 0, out), 1);
}

// The refusal names the knot that breaks the order, on the host log above
// checking level 0 only.
TEST(SplineBasis, ARefusalSaysWhichKnotFailsAboveCheckingLevelZero) {
    const double backwards[] = {0, 0, 1, 0.5, 1, 1};
    double out[1];
    auto call = [&] { EXPECT_EQ(h0916(6, backwards, 0, 2, 0.2, 0, out), 1); };
    EXPECT_EQ(testsupport::LogAt(0, call), "");
    EXPECT_EQ(testsupport::LogAt(1, call), "h0916: knot 3 (0.5) below knot 2 (1)\n");
}

TEST(SplineSpan, SpansTolerancesAndOutside) {
    const auto& k = kCases[0].knots;  // spans 3 [0,1), 4 [1,2), 6 [2,3]
    const int m = static_cast<int>(k.size());
    struct Case {
        double t, tol;
        int span;
    } cases[] = {
        {0.0, 0.0, 3},         {0.5, 0.0, 3},    {1.0, 0.0, 4},   {1.0 - 1e-9, 1e-6, 4},
        {1.0 - 1e-9, 0.0, 3},  {2.0, 0.0, 6},    {2.9, 0.0, 6},   {3.0, 0.0, 6},
        {3.0 + 1e-9, 1e-6, 6}, {-1e-9, 1e-6, 3}, {3.1, 1e-6, -1}, {-0.1, 1e-6, -1},
    };
    for (const auto& c : cases) EXPECT_EQ(h0917x(c.t, k.data(), m, 4, c.tol), c.span) << c.t;
    EXPECT_EQ(h0917(1.5, k.data(), m, 4, 0.0), 4);
    EXPECT_EQ(h0917x(std::numeric_limits<double>::quiet_NaN(), k.data(), m, 4, 0.0), -1);
    EXPECT_EQ(h0917x(0.5, k.data(), 5, 4, 0.0), -1);
    // A tolerance that is not finite counts as none; no knots, knots that
    // decrease and an empty range have no span.
    EXPECT_EQ(h0917x(10.0, k.data(), m, 4, std::numeric_limits<double>::infinity()), -1);
    const double decreasing[] = {0, 0, 0, 0, 2, 1, 3, 3, 3, 3}, flat[] = {1, 1, 1, 1, 1, 1, 1, 1};
    EXPECT_EQ(h0917x(0.5, nullptr, 10, 4, 0.0), -1);
    EXPECT_EQ(h0917x(0.5, decreasing, 10, 4, 0.0), -1);
    // Nor has the span table, which then makes none, as it makes none outside the range.
    double t = 0.5, ders[16];
    int span = 0;
    EXPECT_EQ(h0916_span_table(10, decreasing, 4, &t, 1, &span, ders), -1);
    t = 3.5;
    EXPECT_EQ(h0916_span_table(m, k.data(), 4, &t, 1, &span, ders), 0);
    EXPECT_EQ(h0917x(1.0, flat, 8, 4, 0.0), -1);
}

TEST(PeriodicRecords, WrappedPoleCount) {
    // Six distinct poles of a periodic cubic wrapped by three: nine poles,
    // uniform knots -3..9.
    std::vector<double> uniform;
    for (int i = -3; i <= 9; ++i) uniform.push_back(i);
    EXPECT_EQ(em0928(9, 4, uniform.data()), 3);
    // Non-uniform periodic: the knot spacing repeats with the period 6.
    const double d[] = {0.5, 1, 1.5, 1, 1, 1};
    std::vector<double> u = {0.0};
    for (int i = 0; i < 12; ++i) u.push_back(u.back() + d[i % 6]);
    EXPECT_EQ(em0928(9, 4, u.data()), 3);
    const double clamped[] = {0, 0, 0, 0, 1, 2, 3, 3, 3, 3};
    EXPECT_EQ(em0928(6, 4, clamped), 0);
    EXPECT_EQ(em0928(2, 4, clamped), 0);
    EXPECT_EQ(em0928(6, 4, nullptr), 0);
    // A closed polyline (order 2) wraps one pole: five poles on knots -1..5.
    std::vector<double> linear;
    for (int i = -1; i <= 5; ++i) linear.push_back(i);
    EXPECT_EQ(em0928(5, 2, linear.data()), 1);
    // Spacings that fall short of the period do not repeat it: knots closing up
    // towards the end make no periodic record.
    const double closing[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 8.5, 9, 9.5, 10};
    EXPECT_EQ(em0928(9, 4, closing), 0);
    // No period either in knots that stand still or run backwards, nor with fewer
    // poles than the order, however regular the knots.
    const double flat[] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    EXPECT_EQ(em0928(6, 4, flat), 0);
    const std::vector<double> backwards(uniform.rbegin(), uniform.rend());
    EXPECT_EQ(em0928(9, 4, backwards.data()), 0);
    EXPECT_EQ(em0928(3, 4, uniform.data()), 0);
    // A knot that is not a number: no period can be told.
    uniform[5] = std::nan("");
    EXPECT_EQ(em0928(9, 4, uniform.data()), 0);
}
