// Interpolation through points with end derivative conditions, open and
// periodic: the spline built from the knots, collocation system and poles must
// pass through the points and meet the conditions.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "numera/numbered.h"
#include "numera/vector.h"

namespace {
// Value (r = 0) or derivative of a 2D spline at t through h0916.
void eval(const std::vector<double>& knots, const std::vector<double>& poles, int order, double t, int r,
          double out[2]) {
    const int knot_count = static_cast<int>(knots.size());
    // A spline has as many poles as knots minus its order. The sum runs over all n basis
    // functions, including those that are zero at t, so no knot span has to be found first.
    const int n = knot_count - order;
    out[0] = out[1] = 0.0;
    // The entry b[r] is read for derivative r, so the three entries allow r up to 2.
    double b[3];
    for (int j = 0; j < n; ++j) {
        // ASSERT_EQ needs a function returning void, hence the out parameter. A failure leaves
        // only this helper, and the calling test goes on.
        ASSERT_EQ(h0916(knot_count, knots.data(), j, order, t, r, b), 0);
        out[0] += b[r] * poles[2 * j];
        out[1] += b[r] * poles[2 * j + 1];
    }
}
}  // namespace

TEST(Interpolation, OpenCubicWithEndDerivatives) {
    const int count = 5, order = 4;
    const double params[] = {0, 0.2, 0.45, 0.7, 1};
    const double pts[] = {0, 0, 1, 2, 2, 1, 3, 3, 4, 0};
    // Read together, the three arrays ask for first derivatives (1, 5) at 0 and (2, -3) at 1, then
    // second derivatives (0, 0) at 0 and (4, 1) at 1.
    const double cparams[] = {0, 1, 0, 1};
    const int corders[] = {1, 1, 2, 2};
    const double cvals[] = {1, 5, 2, -3, 0, 0, 4, 1};
    // Five points and four conditions give 9 equations for 9 poles, and so 13 knots for order 4.
    const int n = count + 4;
    std::vector<double> knots(n + order);
    ASSERT_EQ(h0914(count, order, 0, 2, params, 4, cparams, knots.data()), 0);
    std::vector<double> a(n * n);
    ASSERT_EQ(h0928(count, order, 0, params, 4, cparams, corders, knots.data(), a.data()), 0);
    // The right side must follow the row order of the system: the points first, then the
    // conditions in the order they were passed.
    std::vector<double> rhs(pts, pts + 2 * count);
    rhs.insert(rhs.end(), cvals, cvals + 8);
    std::vector<double> poles(2 * n);
    ASSERT_EQ(h0929(n, a.data(), 2, rhs.data(), poles.data()), 0);
    double v[2];
    for (int i = 0; i < count; ++i) {
        eval(knots, poles, order, params[i], 0, v);
        EXPECT_NEAR(v[0], pts[2 * i], 1e-10);
        EXPECT_NEAR(v[1], pts[2 * i + 1], 1e-10);
    }
    for (int k = 0; k < 4; ++k) {
        eval(knots, poles, order, cparams[k], corders[k], v);
        EXPECT_NEAR(v[0], cvals[2 * k], 1e-8);
        EXPECT_NEAR(v[1], cvals[2 * k + 1], 1e-8);
    }
}

TEST(Interpolation, PeriodicCubicAndQuadraticThroughACircle) {
    for (int order : {3, 4}) {
        const int count = 6;
        std::vector<double> params, pts;
        // One more parameter than points: the last, 1, closes the period and has no point of its
        // own.
        for (int i = 0; i <= count; ++i) params.push_back(i / double(count));
        for (int i = 0; i < count; ++i) {
            const double a = Orvo::Math::kTwoPi * i / count;
            pts.push_back(std::cos(a));
            pts.push_back(std::sin(a));
        }
        const int p = order - 1;
        // The wrapped spline has count + p poles, so a cubic needs 6 + 3 + 4 = 13 knots, though
        // only the 6 distinct poles are solved for.
        std::vector<double> knots(count + order + p);
        ASSERT_EQ(h0914(count, order, 1, 2, params.data(), 0, nullptr, knots.data()), 0);
        std::vector<double> a(count * count);
        ASSERT_EQ(h0928(count, order, 1, params.data(), 0, nullptr, nullptr, knots.data(), a.data()), 0);
        std::vector<double> poles(2 * (count + p));
        ASSERT_EQ(h0929(count, a.data(), 2, pts.data(), poles.data()), 0) << "order " << order;
        // The first p poles are repeated at the end, two coordinates each, because the evaluation
        // treats the spline as an open one.
        for (int j = 0; j < 2 * p; ++j) poles[2 * count + j] = poles[j];  // the wrapped poles
        double v[2], w[2];
        // The curve is defined from knots[p] to knots[count + p], exactly one period. That range
        // may begin after 0, so smaller parameters are moved up by 1 before evaluating.
        const double lo = knots[p], hi = knots[count + p];
        EXPECT_NEAR(hi - lo, 1.0, 1e-15);
        for (int i = 0; i < count; ++i) {
            eval(knots, poles, order, params[i] < lo ? params[i] + 1.0 : params[i], 0, v);
            EXPECT_NEAR(v[0], pts[2 * i], 1e-10);
            EXPECT_NEAR(v[1], pts[2 * i + 1], 1e-10);
        }
        // Closed and smooth across the seam.
        eval(knots, poles, order, lo, 1, v);
        eval(knots, poles, order, hi, 1, w);
        EXPECT_NEAR(v[0], w[0], 1e-9);
        EXPECT_NEAR(v[1], w[1], 1e-9);
    }
}

TEST(Interpolation, BadInputIsRefused) {
    // The drop from 0.5 to 0.4 is refused with status 2.
    const double params[] = {0, 0.5, 0.4};
    double knots[16];
    EXPECT_EQ(h0914(3, 3, 0, 2, params, 0, nullptr, knots), 2);
    const double ok[] = {0, 0.5, 1};
    EXPECT_EQ(h0914(3, 5, 0, 2, ok, 0, nullptr, knots), 1);  // order above the unknowns
    // The condition at 1.5 lies beyond the parameter range 0 to 1.
    const double outside[] = {1.5};
    EXPECT_EQ(h0914(3, 3, 0, 2, ok, 1, outside, knots), 2);
    EXPECT_EQ(h0914(3, 3, 0, 4, ok, 0, nullptr, knots), 1);
    // The second row is twice the first, so the determinant 1 * 4 - 2 * 2 is 0. The system is
    // refused even though this right side would have solutions, because they are not unique.
    double a[4] = {1, 2, 2, 4}, rhs[2] = {1, 2}, poles[2];
    EXPECT_EQ(h0929(2, a, 1, rhs, poles), 1);
}
