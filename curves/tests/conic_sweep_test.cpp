// Surfaces swept by conic sections (family 1 method 11, an arc of a given
// radius between two guides): the exact quarter cylinder, refinement on
// converging guides measured against the exact sections, the statuses of a bad
// spine, degenerate sections, too many sections and an abort, and the clean
// state of a sweep after a failed one; the near-normal face lists.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "calculus/evaluator.h"
#include "calculus/surface.h"
#include "curves/conic_sections.h"
#include "numera/vector.h"
#include "solidshape/laws.h"
#include "testsupport/evaluator_memory.h"
#include "testsupport/records.h"
#include "toolbox/abort.h"

namespace {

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

Result Sweep(const Line& g0, const Line& g1, const Line& spine, double radius, double tolerance = 1e-5) {
    const int law = MODL_law_create_constant(radius);
    CALC_CURVE_struct_s* guides[2] = {g0.curve, g1.curve};
    SURF* faces[2] = {nullptr, nullptr};
    const double tolerances[2] = {tolerance, 0.5};
    const int laws[6] = {0, law, 0, 0, 0, 0};
    Result r;
    BCURVE_DATA* apex = nullptr;
    r.surface.reset(conic_bsurf(1, 11, 0, guides, faces, spine.curve, 1, tolerances, 1, 0, nullptr, laws, &r.status,
                                &apex, nullptr));
    r.apex.reset(apex);
    MODL_law_delete(law);
    return r;
}

Pt At(const BSURF_DATA* s, double u, double v) {
    SRF_VALUE value{};
    const double uv[2] = {u, v};
    EXPECT_EQ(ev4300(s, 0, uv, &value), 0);
    return {value.position[0], value.position[1], value.position[2]};
}

// Distance of p from the exact section at its height: the arc of radius r
// through the two guides' points there (guides linear in z over [0, 10]).
double OffSection(const Pt& p, Pt a0, Pt a1, Pt b0, Pt b1, double r) {
    const double f = p[2] / 10.0;
    Pt a, b;
    for (int k = 0; k < 3; ++k) {
        a[k] = a0[k] + f * (a1[k] - a0[k]);
        b[k] = b0[k] + f * (b1[k] - b0[k]);
    }
    const double chord[3] = {b[0] - a[0], b[1] - a[1], 0.0};
    const double h = 0.5 * std::hypot(chord[0], chord[1]);
    // The arc's centre lies on the chord's side (b - a) x z, at sqrt(r^2 - h^2).
    const double n[2] = {chord[1] / (2 * h), -chord[0] / (2 * h)};
    const double d = std::sqrt(r * r - h * h);
    const double c[2] = {0.5 * (a[0] + b[0]) + d * n[0], 0.5 * (a[1] + b[1]) + d * n[1]};
    return std::fabs(std::hypot(p[0] - c[0], p[1] - c[1]) - r);
}

double LargestOffSection(const BSURF_DATA* s, Pt a0, Pt a1, Pt b0, Pt b1, double r) {
    double worst = 0.0;
    for (int i = 0; i <= 20; ++i)
        for (int j = 0; j <= 200; ++j)
            worst = std::fmax(worst, OffSection(At(s, i / 20.0, j / 200.0), a0, a1, b0, b1, r));
    return worst;
}

TEST(ConicSweep, QuarterCylinderKeepsItsFirstSections) {
    testsupport::MemoryBalance balance;
    const Line g0({1, 0, 0}, {1, 0, 10}), g1({0, 1, 0}, {0, 1, 10}), spine({0, 0, 0}, {0, 0, 10});
    Result r = Sweep(g0, g1, spine, 1.0);
    ASSERT_EQ(r.status, 0);
    ASSERT_NE(r.surface, nullptr);
    EXPECT_EQ(r.surface->num_poles_v, 4);
    EXPECT_EQ(r.surface->order_v, 4);
    EXPECT_LT(LargestOffSection(r.surface.get(), {1, 0, 0}, {1, 0, 10}, {0, 1, 0}, {0, 1, 10}, 1.0), 1e-12);
    // The tangents of the arc about (1, 1) meet on the z axis.
    ASSERT_NE(r.apex, nullptr);
    for (double t : {0.0, 0.3, 1.0}) {
        const auto p = testsupport::ReferencePoint(r.apex.get(), t);
        EXPECT_NEAR(p[0], 0.0, 1e-12);
        EXPECT_NEAR(p[1], 0.0, 1e-12);
    }
    EXPECT_EQ(conic_bcurv_ask_state().version, 0);  // released at the end
}

TEST(ConicSweep, ConvergingGuidesAreRefinedToTheTolerance) {
    testsupport::MemoryBalance balance;
    const Pt a0{1, 0, 0}, a1{1, 0, 10}, b0{-1, 1, 0}, b1{0, 0.5, 10};
    const Line g0(a0, a1), g1(b0, b1), spine({0, 0, 0}, {0, 0, 10});
    for (double tolerance : {1e-3, 1e-5}) {
        SCOPED_TRACE(tolerance);
        Result r = Sweep(g0, g1, spine, 1.5, tolerance);
        ASSERT_EQ(r.status, 0);
        EXPECT_GT(r.surface->num_poles_v, 4);
        EXPECT_LT(LargestOffSection(r.surface.get(), a0, a1, b0, b1, 1.5), tolerance);
    }
}

TEST(ConicSweep, StatusesOfFailedSweeps) {
    struct Case {
        const char* what;
        Pt a0, a1, b0, b1;
        double radius, tolerance;
        int status;
    };
    const std::vector<Case> cases = {
        // The spine's end planes miss the guides.
        {"spine beyond the guides", {1, 0, 20}, {1, 0, 30}, {0, 1, 20}, {0, 1, 30}, 1.0, 1e-5, 2},
        {"guides crossing in the middle", {1, 0, 0}, {-1, 0, 10}, {-1, 0, 0}, {1, 0, 10}, 2.0, 1e-5, 13},
        {"radius below half the chord", {1, 0, 0}, {1, 0, 10}, {-1, 0, 0}, {-1, 0, 10}, 0.5, 1e-5, 12},
        {"a tolerance no skin meets", {1, 0, 0}, {1, 0, 10}, {-1, 1, 0}, {0, 0.5, 10}, 1.5, 1e-15, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::MemoryBalance balance;
        const Line g0(c.a0, c.a1), g1(c.b0, c.b1), spine({0, 0, 0}, {0, 0, 10});
        Result r = Sweep(g0, g1, spine, c.radius, c.tolerance);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.surface, nullptr);
        EXPECT_EQ(r.apex, nullptr);
    }
}

TEST(ConicSweep, PointSectionsAtTheEndsAreAccepted) {
    testsupport::MemoryBalance balance;
    const Pt a0{0, 0, 0}, a1{1, 0, 10}, b0{0, 0, 0}, b1{0, 1, 10};
    const Line g0(a0, a1), g1(b0, b1), spine({0, 0, 0}, {0, 0, 10});
    Result r = Sweep(g0, g1, spine, 1.0, 1e-4);
    ASSERT_EQ(r.status, 0);
    const Pt tip = At(r.surface.get(), 0.5, 0.0);
    EXPECT_LT(Orvo::Math::Norm(tip.data()), 1e-12);
}

TEST(ConicSweep, AbortEndsTheRefinementAndARetryStartsClean) {
    testsupport::MemoryBalance balance;
    const Pt a0{1, 0, 0}, a1{1, 0, 10}, b0{-1, 1, 0}, b1{0, 0.5, 10};
    const Line g0(a0, a1), g1(b0, b1), spine({0, 0, 0}, {0, 0, 10});
    const Result fresh = Sweep(g0, g1, spine, 1.5);
    ASSERT_EQ(fresh.status, 0);
    ABORT_set_abort();
    const Result aborted = Sweep(g0, g1, spine, 1.5);
    EXPECT_EQ(aborted.status, 9);
    EXPECT_EQ(ABORT_ask_flag_status(), 0);
    // After an abort and a failure the next sweep gives the same surface.
    const Line far0({1, 0, 20}, {1, 0, 30}), far1({0, 1, 20}, {0, 1, 30});
    EXPECT_EQ(Sweep(far0, far1, spine, 1.0).status, 2);
    const Result again = Sweep(g0, g1, spine, 1.5);
    ASSERT_EQ(again.status, 0);
    ASSERT_EQ(again.surface->num_poles_v, fresh.surface->num_poles_v);
    for (int j = 0; j < again.surface->num_poles_v; ++j)
        for (int i = 0; i < 16; ++i) EXPECT_EQ(again.surface->poles[j][i], fresh.surface->poles[j][i]);
}

TEST(ConicSweep, NearNormalFaceLists) {
    const int first[2] = {7, 8}, second[1] = {9};
    int n1 = 0, n2 = 0;
    const int *l1 = nullptr, *l2 = nullptr;
    ASSERT_EQ(f_set_conic_bsurf(1, 2, first, 1, second), 0);
    EXPECT_EQ(f_set_conic_bsurf(1, 0, first, 1, second), 1);  // list 1 needs an entry
    f_ask_conic_bsurf(&n1, &l1, &n2, &l2);
    ASSERT_EQ(n1, 2);
    EXPECT_EQ(l1[1], 8);
    ASSERT_EQ(n2, 1);
    EXPECT_EQ(l2[0], 9);
    EXPECT_EQ(f_set_conic_bsurf(1, 1, first, 0, nullptr), 0);  // an empty list 2 is allowed
    EXPECT_EQ(f_set_conic_bsurf(0, 0, nullptr, 0, nullptr), 0);
    f_ask_conic_bsurf(&n1, &l1, &n2, &l2);
    EXPECT_EQ(n1, 0);
    EXPECT_EQ(n2, 0);
}

}  // namespace
