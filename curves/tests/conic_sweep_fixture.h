// What the tests of surfaces swept by conic sections share: a point, a line
// evaluator owned by its scope, the result of a sweep (surface, apex curve,
// status) and a surface's position at (u, v).
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "calculus/evaluator.h"
#include "calculus/surface.h"
#include "testsupport/records.h"

namespace conic_sweep_fixture {

using Pt = std::array<double, 3>;

struct Line {
    CALC_CURVE_struct_s* curve;
    Line(Pt a, Pt b) : curve(ev03p1(ev03p0(a.data(), b.data()))) {}
    ~Line() { evcrvf(curve); }
};

struct Result {
    std::unique_ptr<BSURF_DATA, void (*)(BSURF_DATA*)> surface{nullptr, ev4350};
    std::unique_ptr<BCURVE_DATA, void (*)(BCURVE_DATA*)> apex{nullptr, ev0952};
    int status = 99;
};

inline Pt At(const BSURF_DATA* s, double u, double v) {
    SRF_VALUE value{};
    const double uv[2] = {u, v};
    EXPECT_EQ(ev4300(s, 0, uv, &value), 0);
    return {value.position[0], value.position[1], value.position[2]};
}

}  // namespace conic_sweep_fixture
