// The sections of the loft tests: shapes cut at even places in v into cubic
// interpolants that share one knot vector, the loft's options, the loft
// through them, and the largest distance from the sections to a surface.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "calculus/bspline.h"
#include "calculus/surface.h"
#include "numera/vector.h"
#include "numerics/loft.h"
#include "testsupport/records.h"

namespace loftfixture {

using testsupport::Curve;
using testsupport::Surface;

using Shape = std::function<void(double u, double v, double p[3])>;

// A smooth wavy sheet of 10 x 20 model units.
inline void Wavy(double u, double v, double p[3]) {
    p[0] = 10 * u + 0.5 * v;
    p[1] = 20 * v;
    p[2] = 2 * std::sin(3 * u + 1) * std::cos(2 * v) + 3 * v * v;
}

// Sections of a shape at v = i / (count - 1): cubic interpolants of `points`
// points at uniform parameters, so that they share one knot vector.
struct Sections {
    std::vector<Curve> owned;
    std::vector<BCURVE_DATA*> ptrs;
    Sections(int count, int points, const Shape& shape) {
        for (int i = 0; i < count; ++i) {
            std::vector<double> xyz;
            for (int k = 0; k < points; ++k) {
                double p[3];
                shape(double(k) / (points - 1), double(i) / (count - 1), p);
                xyz.insert(xyz.end(), p, p + 3);
            }
            int status = -1;
            owned.emplace_back(
                BCEV_interpolate_points(points, xyz.data(), 4, BCEV_PARAM_UNIFORM, nullptr, nullptr, nullptr, &status));
            EXPECT_EQ(status, 0);
            ptrs.push_back(owned.back().get());
        }
    }
    explicit Sections(std::vector<BCURVE_DATA*> curves) {
        for (BCURVE_DATA* c : curves) {
            owned.emplace_back(c);
            ptrs.push_back(c);
        }
    }
    BCURVE_DATA** data() { return ptrs.data(); }
    int count() const { return static_cast<int>(ptrs.size()); }
};

struct Options {
    int flags[7] = {1, 1, 0, 0, 0, 0, 0};
    double tol[4] = {0.01, 1.0, 0.1, 0.0};
};

// Largest distance from 101 points of each section to the surface (closest points).
inline double LargestDistance(Sections& s, BSURF_DATA* surface) {
    double worst = 0.0;
    for (BCURVE_DATA* c : s.ptrs) {
        double range[2];
        BCEV_ask_range(c, range);
        for (int k = 0; k <= 100; ++k) {
            double p[3], foot[3], uv[2];
            EXPECT_EQ(BCEV_evaluate(c, range[0] + (range[1] - range[0]) * k / 100, 0, p), 0);
            EXPECT_EQ(BSRF_closest_point(surface, p, nullptr, foot, uv), 0);
            worst = std::max(worst, Orvo::Math::Distance(p, foot));
        }
    }
    return worst;
}

inline int Loft(Sections& s, int degree, Surface& out, const Options& o = Options{}, int* limit = nullptr, int close = 0,
         int* fixed = nullptr) {
    BSURF_DATA* surface = nullptr;
    Options copy = o;
    const int status = BSRF_loft_curves(s.data(), s.count(), fixed, copy.flags, copy.tol, degree, limit, close,
                                        &surface);
    out.reset(surface);
    return status;
}

inline std::vector<double> PolesOf(const BCURVE_DATA* c) { return {c->poles, c->poles + 4 * c->pole_count}; }

}  // namespace loftfixture
