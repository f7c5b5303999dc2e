// Slopes of data at rising parameters: the parabola's derivative is exact for
// quadratics at uneven spacing, and the shape-preserving slopes keep cubic
// Hermite pieces between their end values (the property positive weights of
// a loft rest on) while reproducing straight data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "numera/slopes.h"

using namespace Orvo::Math;

TEST(Slopes, ParabolaSlopeIsExactForQuadratics) {
    auto f = [](double t) { return 3 * t * t - 2 * t + 1; };
    auto df = [](double t) { return 6 * t - 2; };
    const double t[3] = {-0.4, 0.1, 2.5};
    for (double at : {t[0], t[1], t[2], 0.7}) {
        double l[3];
        ParabolaSlopeWeights(t[0], t[1], t[2], at, l);
        EXPECT_NEAR(l[0] * f(t[0]) + l[1] * f(t[1]) + l[2] * f(t[2]), df(at), 1e-12) << at;
    }
}

// Cubic Hermite pieces over uneven spans through data that jump, turn, or lie
// on a line: the inner Bezier values y +- h s / 3 stay between the piece's end
// values, a turning point gets slope 0, and straight data keep their slope.
TEST(Slopes, ShapePreservingSlopesKeepHermitePiecesBetweenTheirEnds) {
    struct Case {
        double h[3], y[4];
    };
    const Case cases[] = {
        {{3, 0.6, 5.4}, {1, 0.05, 1, 0.05}},  // jumping weights, a close pair
        {{1, 1, 1}, {0, 1, 1e-9, 5}},         // a dip to nearly zero
        {{0.1, 4, 0.2}, {1, 2, 30, 31}},      // monotone with a steep middle
        {{2, 0.5, 1}, {1, 1, 1, 7}},          // flat, then rising
        {{1, 1, 1}, {0, 1, -5, -6}},          // an end span before a sharp turn
    };
    for (const Case& c : cases) {
        double d[3], s[4];
        for (int k = 0; k < 3; ++k) d[k] = (c.y[k + 1] - c.y[k]) / c.h[k];
        s[0] = ShapePreservingEndSlope(c.h[0], d[0], c.h[1], d[1]);
        s[3] = -ShapePreservingEndSlope(c.h[2], -d[2], c.h[1], -d[1]);
        for (int k = 1; k < 3; ++k) s[k] = ShapePreservingSlope(c.h[k - 1], d[k - 1], c.h[k], d[k]);
        for (int k = 0; k < 3; ++k) {
            const double lo = std::min(c.y[k], c.y[k + 1]), hi = std::max(c.y[k], c.y[k + 1]);
            for (double inner : {c.y[k] + c.h[k] * s[k] / 3, c.y[k + 1] - c.h[k] * s[k + 1] / 3}) {
                EXPECT_GE(inner, lo - 1e-15) << c.y[k] << " " << c.y[k + 1];
                EXPECT_LE(inner, hi + 1e-15) << c.y[k] << " " << c.y[k + 1];
            }
        }
    }
    EXPECT_EQ(ShapePreservingSlope(1, 2, 3, -1), 0.0);  // a maximum
    EXPECT_EQ(ShapePreservingSlope(1, 0, 3, 4), 0.0);   // flat on one side
    EXPECT_NEAR(ShapePreservingSlope(0.3, 2.5, 4, 2.5), 2.5, 1e-15);
    EXPECT_NEAR(ShapePreservingEndSlope(0.3, 2.5, 4, 2.5), 2.5, 1e-15);
}
