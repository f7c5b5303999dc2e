// Curves and measures shared by the styled sweep's tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "calculus/evaluator.h"
#include "calculus/surface.h"
#include "numera/vector.h"
#include "testsupport/records.h"

namespace sweep_fixtures {

using testsupport::Evaluator;
using testsupport::P4;

inline Evaluator Adopt(BCURVE_DATA* c) { return Evaluator(ev09p1(c)); }

inline Evaluator Line(double x0, double y0, double z0, double x1, double y1, double z1) {
    const double s[3] = {x0, y0, z0}, v[3] = {x1 - x0, y1 - y0, z1 - z0};
    return Evaluator(kfp_c03(s, v, 1.0));
}

// A quadratic from a over the pole m to b.
inline Evaluator Quadratic(P4 a, P4 m, P4 b) { return Adopt(testsupport::MakeCurve(3, {0, 0, 0, 1, 1, 1}, {a, m, b})); }

// A cubic Bézier through four poles (weights 1).
inline Evaluator Cubic(P4 a, P4 b, P4 c, P4 d) {
    return Adopt(testsupport::MakeCurve(4, {0, 0, 0, 0, 1, 1, 1, 1}, {a, b, c, d}));
}

// Largest distance from samples of a curve (over its range) to the surface.
inline double CurveToSurface(CALC_CURVE_struct_s* c, const BSURF_DATA* s, int samples = 40) {
    double r[2], worst = 0;
    evcrvp(c, r);
    for (int k = 0; k <= samples; ++k) {
        double p[3], q[3], uv[2];
        EXPECT_EQ(evcrve(c, 0, r[0] + (r[1] - r[0]) * k / samples, p), 0);
        EXPECT_EQ(BSRF_closest_point(s, p, nullptr, q, uv), 0);
        worst = std::max(worst, Orvo::Math::Distance(p, q));
    }
    return worst;
}

}  // namespace sweep_fixtures
