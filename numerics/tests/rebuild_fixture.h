// The source surfaces of the rebuild tests: a bicubic single-span patch, and
// a bicubic of n x n poles with a few bumps.
#pragma once

#include <cmath>
#include <vector>

#include "testsupport/records.h"

namespace rebuildfixture {

// A bicubic 4 x 4 single-span source with some shape.
inline testsupport::Surface Patch() {
    const std::vector<double> k = {0, 0, 0, 0, 1, 1, 1, 1};
    std::vector<testsupport::P4> pts;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            pts.push_back({double(i), double(j) + 0.1 * i, 0.3 * std::sin(1.0 * i + 0.5 * j) + 0.1 * i * j, 1.0});
    return testsupport::Surface(testsupport::MakeSurface(4, 4, k, k, pts));
}

// A bicubic source over [0, 1]^2 with n x n poles and a few bumps.
inline testsupport::Surface Source(int n) {
    const auto k = testsupport::UniformKnots(n, 3);
    std::vector<testsupport::P4> pts;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const double u = double(i) / (n - 1), v = double(j) / (n - 1);
            pts.push_back({3 * u, 3 * v + 0.2 * u, 0.4 * std::sin(2.5 * u) * std::cos(1.7 * v) + 0.3 * u * v, 1.0});
        }
    return testsupport::Surface(testsupport::MakeSurface(4, 4, k, k, pts));
}

}  // namespace rebuildfixture
