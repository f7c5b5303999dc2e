// The source surface of the rebuild tests: a bicubic single-span patch.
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

}  // namespace rebuildfixture
