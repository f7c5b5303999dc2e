// Surfaces swept by conic sections (family 1 method 11, an arc of a given
// radius between two guides): the exact quarter cylinder, refinement on
// converging guides measured against the exact sections, the statuses of a bad
// spine, degenerate sections, too many sections and an abort, and the clean
// state of a sweep after a failed one; the near-normal face lists. The
// sections between faces are in conic_sweep_faces_test.cpp.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <tuple>
#include <vector>

#include "calculus/evaluator.h"
#include "calculus/section_surface.h"
#include "calculus/surface.h"
#include "docutools/docutools.h"
#include "curves/conic_sections.h"
#include "numera/vector.h"
#include "solidshape/laws.h"
#include "testsupport/errors.h"
#include "testsupport/evaluator_memory.h"
#include "testsupport/kernel.h"
#include "testsupport/records.h"
#include "toolbox/abort.h"
#include "conic_sweep_fixture.h"

namespace {

using conic_sweep_fixture::At;
using conic_sweep_fixture::Line;
using conic_sweep_fixture::Pt;
using conic_sweep_fixture::Result;


Result Sweep(const Line& g0, const Line& g1, const Line& spine, double radius, double tolerance = 1e-5, int version = 0,
             int sixth_order = 0, int polynomial = 0) {
    const int law = MODL_law_create_constant(radius);
    CALC_CURVE_struct_s* guides[2] = {g0.curve, g1.curve};
    SURF* faces[2] = {nullptr, nullptr};
    const double tolerances[2] = {tolerance, 0.5};
    const int laws[6] = {0, law, 0, 0, version, sixth_order};
    Result r;
    BCURVE_DATA* apex = nullptr;
    r.surface.reset(conic_bsurf(1, 11, polynomial, guides, faces, spine.curve, 1, tolerances, 1, 0, nullptr, laws,
                                &r.status, &apex, nullptr));
    r.apex.reset(apex);
    MODL_law_delete(law);
    return r;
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
    // Each apex is the homogeneous mean of the legs' extensions, so it keeps the
    // sections' middle weight (that of the quarter circle, cos 45 degrees).
    for (int j = 0; j < r.apex->pole_count; ++j) EXPECT_NEAR(r.apex->poles[4 * j + 3], M_SQRT1_2, 1e-12) << j;
    EXPECT_EQ(conic_bcurv_ask_state().version, 0);  // released at the end

    // Sixth-order sections across the surface (from version 1) start with six
    // sections, which already meet the tolerance; version 0 ignores the option.
    for (const int version : {0, 1}) {
        SCOPED_TRACE(version);
        Result sixth = Sweep(g0, g1, spine, 1.0, 1e-5, version, 1);
        ASSERT_EQ(sixth.status, 0);
        EXPECT_EQ(sixth.surface->num_poles_v, version == 0 ? 4 : 6);
        EXPECT_EQ(sixth.surface->order_v, version == 0 ? 4 : 6);
        EXPECT_LT(LargestOffSection(sixth.surface.get(), {1, 0, 0}, {1, 0, 10}, {0, 1, 0}, {0, 1, 10}, 1.0), 1e-12);
    }
}

// Spine sense -1 reverses the section planes' normals, so that an arc of a
// given radius bulges the other way: along a spine on the x axis, between guides
// at (y, z) = (1, 0) and (0, 1), the quarter arc about the line y = z = 1 for
// sense 1 becomes the one about the x axis. The same turned so that the spine
// runs along z (every component of its tangent is reversed).
TEST(ConicSweep, ReversedSpineSenseTurnsTheArcOver) {
    testsupport::MemoryBalance balance;
    const int law = MODL_law_create_constant(1.0);
    SURF* faces[2] = {nullptr, nullptr};
    const double tolerances[2] = {1e-5, 0.5};
    const int laws[6] = {0, law, 0, 0, 0, 0};
    for (const int along : {0, 2}) {
        // Coordinates (a, b, s): s along the spine, a and b across it, cyclic.
        const auto at = [along](double a, double b, double s) { return along == 0 ? Pt{s, a, b} : Pt{a, b, s}; };
        const Line g0(at(1, 0, 0), at(1, 0, 10)), g1(at(0, 1, 0), at(0, 1, 10)), spine(at(0, 0, 0), at(0, 0, 10));
        CALC_CURVE_struct_s* guides[2] = {g0.curve, g1.curve};
        for (const int sense : {1, -1}) {
            SCOPED_TRACE(along * 10 + sense);
            int status = 99;
            std::unique_ptr<BSURF_DATA, void (*)(BSURF_DATA*)> surface(
                conic_bsurf(1, 11, 0, guides, faces, spine.curve, sense, tolerances, 0, 0, nullptr, laws, &status,
                            nullptr, nullptr),
                ev4350);
            ASSERT_EQ(status, 0);
            const double centre = sense == 1 ? 1.0 : 0.0;
            for (const double v : {0.0, 0.5, 1.0}) {
                const Pt p = At(surface.get(), 0.5, v);
                const double a = along == 0 ? p[1] : p[0], b = along == 0 ? p[2] : p[1];
                EXPECT_NEAR(std::hypot(a - centre, b - centre), 1.0, 1e-12) << v;
            }
        }
    }
    MODL_law_delete(law);
}

// A law defined over its own parameters reads the spine's parameter: a radius
// rising from 1 at the spine's start to 2 at its end gives those radii at the
// surface's first and last sections.
TEST(ConicSweep, LawsOverTheirRangeFollowTheSpineParameter) {
    testsupport::MemoryBalance balance;
    const Pt a0{1, 0, 0}, a1{1, 0, 10}, b0{0, 1, 0}, b1{0, 1, 10};
    const Line g0(a0, a1), g1(b0, b1), spine({0, 0, 0}, {0, 0, 10});
    double range[2];
    evcrvp(spine.curve, range);
    const int law = MODL_law_create_points({range[0], range[1]}, {1.0, 2.0});
    CALC_CURVE_struct_s* guides[2] = {g0.curve, g1.curve};
    SURF* faces[2] = {nullptr, nullptr};
    const double tolerances[2] = {1e-3, 0.5};
    const int laws[6] = {0, law, 0, 0, 0, 0};
    int status = 99;
    std::unique_ptr<BSURF_DATA, void (*)(BSURF_DATA*)> surface(
        conic_bsurf(1, 11, 0, guides, faces, spine.curve, 1, tolerances, 0, 0, nullptr, laws, &status, nullptr,
                    nullptr),
        ev4350);
    ASSERT_EQ(status, 0);
    for (const double u : {0.25, 0.5, 0.75}) {
        EXPECT_LT(OffSection(At(surface.get(), u, 0.0), a0, a1, b0, b1, 1.0), 1e-9) << u;
        EXPECT_LT(OffSection(At(surface.get(), u, 1.0), a0, a1, b0, b1, 2.0), 1e-9) << u;
    }
    MODL_law_delete(law);
}

// Polynomial sections: option 1 keeps cubic sections, option 2 raises them to
// order 6 across the sections; both stay within the cubic's deviation from the
// circle, and the apexes (the meeting of the end legs) lie on the z axis.
TEST(ConicSweep, PolynomialSectionsAndTheirOrder) {
    testsupport::MemoryBalance balance;
    const Line g0({1, 0, 0}, {1, 0, 10}), g1({0, 1, 0}, {0, 1, 10}), spine({0, 0, 0}, {0, 0, 10});
    for (const int polynomial : {1, 2}) {
        SCOPED_TRACE(polynomial);
        Result r = Sweep(g0, g1, spine, 1.0, 1e-3, 0, 0, polynomial);
        ASSERT_EQ(r.status, 0);
        ASSERT_NE(r.surface, nullptr);
        EXPECT_EQ(r.surface->order_u, polynomial == 2 ? 6 : 4);
        const double off = LargestOffSection(r.surface.get(), {1, 0, 0}, {1, 0, 10}, {0, 1, 0}, {0, 1, 10}, 1.0);
        EXPECT_GT(off, 1e-5);
        EXPECT_LT(off, 3e-4);
        ASSERT_NE(r.apex, nullptr);
        for (double t : {0.0, 0.5, 1.0}) {
            const auto p = testsupport::ReferencePoint(r.apex.get(), t);
            EXPECT_NEAR(p[0], 0.0, 1e-12);
            EXPECT_NEAR(p[1], 0.0, 1e-12);
            EXPECT_NEAR(p[2], 10.0 * t, 1e-9);
        }
    }
}

// Polynomial straight sections (the shoulder on the chord): their end legs lie on
// one line, so each apex is the middle of the section's ends.
TEST(ConicSweep, ApexesOfStraightPolynomialSectionsAreTheirMiddles) {
    testsupport::MemoryBalance balance;
    const Line start({2, 0, 0}, {2, 0, 10}), apex({2, 2, 0}, {2, 2, 10}), end({0, 2, 0}, {0, 2, 10}),
        shoulder({1, 1, 0}, {1, 1, 10}), spine({0, 0, 0}, {0, 0, 10});
    CALC_CURVE_struct_s* guides[4] = {start.curve, apex.curve, end.curve, shoulder.curve};
    SURF* faces[2] = {nullptr, nullptr};
    const double tolerances[2] = {1e-5, 0.5};
    const int laws[6] = {0, 0, 0, 0, 0, 0};
    Result r;
    BCURVE_DATA* apexes = nullptr;
    r.surface.reset(conic_bsurf(1, 4, 1, guides, faces, spine.curve, 1, tolerances, 1, 0, nullptr, laws, &r.status,
                                &apexes, nullptr));
    r.apex.reset(apexes);
    ASSERT_EQ(r.status, 0);
    ASSERT_NE(r.apex, nullptr);
    for (double t : {0.0, 0.5, 1.0}) {
        const auto p = testsupport::ReferencePoint(r.apex.get(), t);
        EXPECT_NEAR(p[0], 1.0, 1e-12);
        EXPECT_NEAR(p[1], 1.0, 1e-12);
        if (t != 0.5) {
            EXPECT_NEAR(p[2], 10 * t, 1e-12);
        }
    }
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
    // A section that cannot be built for another reason (the rho-points
    // builder refuses a radius below half the chord) is status 3.
    testsupport::MemoryBalance balance;
    const Line g0({1, 0, 0}, {1, 0, 10}), g1({-1, 0, 0}, {-1, 0, 10}), spine({0, 0, 0}, {0, 0, 10});
    const int law = MODL_law_create_constant(0.5);
    CALC_CURVE_struct_s* guides[2] = {g0.curve, g1.curve};
    SURF* faces[2] = {nullptr, nullptr};
    const double tolerances[2] = {1e-5, 0.5};
    const int laws[6] = {0, law, 0, 0, 0, 0};
    int status = 99;
    EXPECT_EQ(conic_bsurf(1, 15, 0, guides, faces, spine.curve, 1, tolerances, 0, 0, nullptr, laws, &status, nullptr,
                          nullptr),
              nullptr);
    EXPECT_EQ(status, 3);
    // A family or method outside the tables (family 1: methods 1 to 15, family 2:
    // 1 to 7) makes nothing: status -1, and the apex curve is cleared.
    for (const auto& [family, method] : {std::pair{1, 16}, std::pair{2, 8}, std::pair{1, 0}, std::pair{4, 1}}) {
        SCOPED_TRACE(family * 100 + method);
        status = 99;
        BCURVE_DATA stale{};
        BCURVE_DATA* apex = &stale;
        EXPECT_EQ(conic_bsurf(family, method, 0, guides, faces, spine.curve, 1, tolerances, 1, 0, nullptr, laws,
                              &status, &apex, nullptr),
                  nullptr);
        EXPECT_EQ(status, -1);
        EXPECT_EQ(apex, nullptr);
    }
    MODL_law_delete(law);
}

// Each method cuts as many guides as its sections take points: family 1
// methods 1 to 15 take 5, 5, 5, 4, 3, 4, 3, 3, 6, 5, 2, 4, 3, 4, 2 and family 2
// methods 1 to 7 take 3, 2, 4, 2, 1, 0, 2. A missing guide among those is a
// failed cut (status 1); one missing just after them is never asked for (the
// sweep ends otherwise, here without laws, faces or a section that can be
// built). Family 1 method 15 makes a missing second guide of its own and
// family 2 method 6 cuts none, so each is tried with the later guide only.
TEST(ConicSweep, MethodsCutTheirNumberOfGuides) {
    std::vector<std::unique_ptr<Line>> lines;
    for (int i = 0; i < 7; ++i) {
        const double a = i * M_PI / 7.0;
        lines.push_back(std::make_unique<Line>(Pt{std::cos(a), std::sin(a), 0}, Pt{std::cos(a), std::sin(a), 10}));
    }
    const Line spine({0, 0, 0}, {0, 0, 10});
    SURF* faces[2] = {nullptr, nullptr};
    const double tolerances[2] = {1e-5, 0.5};
    const int laws[6] = {0, 0, 0, 0, 0, 0};
    const int counts[2][15] = {{5, 5, 5, 4, 3, 4, 3, 3, 6, 5, 2, 4, 3, 4, 2}, {3, 2, 4, 2, 1, 0, 2}};
    for (int family = 1; family <= 2; ++family) {
        for (int method = 1; method <= (family == 1 ? 15 : 7); ++method) {
            const int count = counts[family - 1][method - 1];
            for (const int missing : {count - 1, count}) {
                if (missing < 0 || (family == 1 && method == 15 && missing == 1)) continue;
                SCOPED_TRACE(testing::Message() << "family " << family << " method " << method << " guide "
                                                << missing << " missing");
                testsupport::MemoryBalance balance;
                CALC_CURVE_struct_s* guides[7];
                for (int i = 0; i < 7; ++i) guides[i] = i == missing ? nullptr : lines[i]->curve;
                int status = 99;
                BSURF_DATA* surface = conic_bsurf(family, method, 0, guides, faces, spine.curve, 1, tolerances, 0, 0,
                                                  nullptr, laws, &status, nullptr, nullptr);
                if (surface != nullptr) ev4350(surface);
                if (missing < count)
                    EXPECT_EQ(status, 1);
                else
                    EXPECT_NE(status, 1);
            }
        }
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

    // The same with the point at the last section.
    const Line h0({1, 0, 0}, {0, 0, 10}), h1({0, 1, 0}, {0, 0, 10});
    Result last = Sweep(h0, h1, spine, 1.0, 1e-4);
    ASSERT_EQ(last.status, 0);
    const Pt end = At(last.surface.get(), 0.5, 1.0);
    const Pt top{0, 0, 10};
    EXPECT_LT(Orvo::Math::Distance(end.data(), top.data()), 1e-12);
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

// Arcs by radius between the guides (0, 0, z) and (2, 0, z) over a spine of
// length 1, the radius swinging between 50 (nearly flat) at the first
// sections and 1.05 (bulging by 0.73) at the middles between them: each middle
// section strays from the skin by more than the tolerance of 0.5, while its
// ends lie 1/6 from its neighbours', inside half the tolerance. Refining there
// would add only null patches: the sweep stops with status 8.
TEST(ConicSweep, SectionsAddingOnlyNullPatchesStopTheSweep) {
    testsupport::MemoryBalance balance;
    const Line spine({0, 0, 0}, {0, 0, 1});
    const Line g0({0, 0, -0.5}, {0, 0, 1.5}), g1({2, 0, -0.5}, {2, 0, 1.5});
    const int law = MODL_law_create_points({0, 1.0 / 6, 2.0 / 6, 3.0 / 6, 4.0 / 6, 5.0 / 6, 1},
                                           {50, 1.05, 50, 1.05, 50, 1.05, 50});
    CALC_CURVE_struct_s* guides[2] = {g0.curve, g1.curve};
    SURF* faces[2] = {nullptr, nullptr};
    const double tolerances[2] = {0.5, 0.5};
    const int laws[6] = {0, law, 0, 0, 0, 0};
    Result r;
    r.surface.reset(conic_bsurf(1, 11, 0, guides, faces, spine.curve, 1, tolerances, 0, 0, nullptr, laws, &r.status,
                                nullptr, nullptr));
    MODL_law_delete(law);
    EXPECT_EQ(r.status, 8);
    EXPECT_EQ(r.surface, nullptr);
}

// Arcs by radius between a guide in the plane x = 0 and one in x = 2, each
// y = f(z) over z in [-0.5, 2.5], along the spine (0, 0, z), z in [0, 1], with
// the tolerance 0.5: the radius law keeps the sections nearly flat (a bulge of
// 0.01) but for a bulge rising to 0.72 at the spine's middle over its middle
// third (each radius made from the bulge and the chord there). The first
// pass's middle section at z = 1/2 strays from the skin through z = 0, 1/3,
// 2/3, 1; once it is inserted, the skin meets the tolerance. It is a null patch
// (status 8) when its first and its last point both lie within half the
// tolerance (0.25) of those of both neighbours, at z = 1/3 and 2/3; one point
// beyond it from one neighbour is refined (five sections). A straight guide
// running across by v per unit of z puts its points (1/6) sqrt(1 + v^2) from
// the neighbours'; the guide y = k z^3 with k = 1.165 0.26 (0.52 of the
// tolerance) from the one above and 0.196 from the one below, and
// y = -k (1 - z)^3 the other way round. Along a spine of length 1.5 two
// straight guides put them exactly half the tolerance apart, which is within it.
TEST(ConicSweep, NullPatchesLieWithinHalfTheToleranceAtBothEndsOfBothNeighbours) {
    // y of the guide at z, given k, or its derivative in z (d = 1).
    using Across = double (*)(double k, double z, int d);
    const Across straight = [](double k, double z, int d) { return d == 0 ? k * z : k; };
    const Across bends_after = [](double k, double z, int d) { return d == 0 ? k * z * z * z : 3 * k * z * z; };
    const Across bends_before = [](double k, double z, int d) {
        return d == 0 ? -k * (1 - z) * (1 - z) * (1 - z) : 3 * k * (1 - z) * (1 - z);
    };
    // k of a straight guide whose points lie `apart` from the neighbours', and
    // of a bending one whose points lie `apart` from the farther neighbour's
    // (k z^3 rises by 37 k / 216 from z = 1/2 to 2/3, by 19 k / 216 below).
    const auto slope = [](double apart) { return std::sqrt(36 * apart * apart - 1); };
    const auto bend = [](double apart) { return 216.0 / 37 * std::sqrt(apart * apart - 1.0 / 36); };
    struct Case {
        const char* what;
        Across f0;
        double k0;
        Across f1;
        double k1;
        int status, sections;  // sections: the surface's, 0 for none
        double length = 1.0;   // of the spine
    };
    const std::vector<Case> cases = {
        {"both guides straight up: both ends 1/6 apart", straight, 0.0, straight, 0.0, 8, 0},
        {"both straight up along a spine of 1.5: both ends 0.25 apart", straight, 0.0, straight, 0.0, 8, 0, 1.5},
        {"last ends 0.20 apart (0.4 of the tolerance)", straight, 0.0, straight, slope(0.2), 8, 0},
        {"last ends 0.30 apart (0.6 of the tolerance)", straight, 0.0, straight, slope(0.3), 0, 5},
        {"first ends 0.30 apart", straight, slope(0.3), straight, 0.0, 0, 5},
        {"last ends 0.26 from the neighbour above only", straight, 0.0, bends_after, bend(0.26), 0, 5},
        {"last ends 0.26 from the neighbour below only", straight, 0.0, bends_before, bend(0.26), 0, 5},
    };
    SURF* faces[2] = {nullptr, nullptr};
    const double tolerances[2] = {0.5, 0.5};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::MemoryBalance balance;
        const Line spine({0, 0, 0}, {0, 0, c.length});
        // The guide as its cubic Bezier over z = -0.5 + 3t (dz/dt = 3: the inner
        // poles are the ends moved by a third of the derivative in t).
        const auto guide = [](double x, Across f, double k) {
            const double y0 = f(k, -0.5, 0), y1 = f(k, 2.5, 0), d0 = 3 * f(k, -0.5, 1), d1 = 3 * f(k, 2.5, 1);
            return ev09p1(testsupport::MakePolynomialCurve(
                4, {0, 0, 0, 0, 1, 1, 1, 1},
                {{x, y0, -0.5}, {x, y0 + d0 / 3, 0.5}, {x, y1 - d1 / 3, 1.5}, {x, y1, 2.5}}));
        };
        EVC_scoped_curve g0(guide(0.0, c.f0, c.k0)), g1(guide(2.0, c.f1, c.k1));
        std::vector<double> at, radii;
        for (int i = 0; i <= 24; ++i) {
            const double x = i / 24.0, bulge = 0.01 + 0.71 * std::fmax(0.0, 1 - 6 * std::fabs(x - 0.5));
            const double z = x * c.length, across = c.f1(c.k1, z, 0) - c.f0(c.k0, z, 0);
            const double half2 = 0.25 * (4 + across * across);
            at.push_back(x);
            radii.push_back((half2 + bulge * bulge) / (2 * bulge));
        }
        const int law = MODL_law_create_points(at, radii);
        const int laws[6] = {0, law, 0, 0, 0, 0};
        CALC_CURVE_struct_s* guides[2] = {g0.curve, g1.curve};
        Result r;
        r.surface.reset(conic_bsurf(1, 11, 0, guides, faces, spine.curve, 1, tolerances, 0, 0, nullptr, laws, &r.status,
                                    nullptr, nullptr));
        MODL_law_delete(law);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.surface ? r.surface->num_poles_v : 0, c.sections);
    }
}

// From version 40 the installed section-surface builder places the sections;
// below it the sweep refines its own. Both meet the tolerance on converging
// guides, and the sections' own failures keep their statuses through the
// builder.
struct CountingBuilder {
    static inline BSRF_section_surface_builder_t installed = nullptr;
    static inline int calls = 0, forced_status = 0;
    static BSURF_DATA* Build(void* context, BSRF_section_callback_t callback, CALC_CURVE_struct_s* path, int count,
                             CALC_CURVE_struct_s** curves, const double* tolerances, const int* options, int option2,
                             const double* values, int* status) {
        ++calls;
        if (forced_status != 0) {
            *status = forced_status;
            return nullptr;
        }
        return installed(context, callback, path, count, curves, tolerances, options, option2, values, status);
    }
    CountingBuilder() {
        installed = BSRF_ask_section_surface_builder();
        calls = forced_status = 0;
        BSRF_set_section_surface_builder(&Build);
    }
    ~CountingBuilder() { BSRF_set_section_surface_builder(installed); }
};

TEST(ConicSweep, SectionsPlacedByTheBuilderFromVersion40) {
    const Pt a0{1, 0, 0}, a1{1, 0, 10}, b0{-1, 1, 0}, b1{0, 0.5, 10};
    const Line g0(a0, a1), g1(b0, b1), spine({0, 0, 0}, {0, 0, 10});
    ASSERT_NE(BSRF_ask_section_surface_builder(), nullptr);  // the surfaces install it
    CountingBuilder counting;
    for (int version : {39, 40})
        for (int sixth : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "version " << version << " sixth order " << sixth);
            testsupport::MemoryBalance balance;
            counting.calls = 0;
            Result r = Sweep(g0, g1, spine, 1.5, 1e-4, version, sixth);
            ASSERT_EQ(r.status, 0);
            EXPECT_EQ(counting.calls, version >= 40 ? 1 : 0);
            EXPECT_EQ(r.surface->order_v, sixth ? 6 : 4);
            EXPECT_LT(LargestOffSection(r.surface.get(), a0, a1, b0, b1, 1.5), 1e-4);
            // v runs from the first section in the sweep's sense
            EXPECT_LT(Orvo::Math::Distance(At(r.surface.get(), 0.0, 0.0).data(), a0.data()), 1e-9);
            EXPECT_LT(Orvo::Math::Distance(At(r.surface.get(), 1.0, 1.0).data(), b1.data()), 1e-9);
            ASSERT_NE(r.apex, nullptr);
            EXPECT_EQ(conic_bcurv_ask_state().version, 0);
        }
}

TEST(ConicSweep, StatusesThroughTheBuilder) {
    struct Case {
        const char* what;
        Pt a0, a1, b0, b1;
        double radius;
        int forced;  // the builder's own status, 0 to run it
        int status;
    };
    const std::vector<Case> cases = {
        {"builder refuses its input", {1, 0, 0}, {1, 0, 10}, {0, 1, 0}, {0, 1, 10}, 1.0, 1, 2},
        {"builder finds no guide point", {1, 0, 0}, {1, 0, 10}, {0, 1, 0}, {0, 1, 10}, 1.0, 2, 2},
        {"builder's loft fails", {1, 0, 0}, {1, 0, 10}, {0, 1, 0}, {0, 1, 10}, 1.0, 4, 7},
        {"guides crossing in the middle", {1, 0, 0}, {-1, 0, 10}, {-1, 0, 0}, {1, 0, 10}, 2.0, 0, 13},
        {"radius below half the chord", {1, 0, 0}, {1, 0, 10}, {-1, 0, 0}, {-1, 0, 10}, 0.5, 0, 12},
    };
    CountingBuilder counting;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::MemoryBalance balance;
        counting.forced_status = c.forced;
        const Line g0(c.a0, c.a1), g1(c.b0, c.b1), spine({0, 0, 0}, {0, 0, 10});
        Result r = Sweep(g0, g1, spine, c.radius, 1e-5, 40);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.surface, nullptr);
        EXPECT_EQ(r.apex, nullptr);
    }
    // Without a builder the sweep cannot place its sections.
    BSRF_set_section_surface_builder(nullptr);
    const Line g0({1, 0, 0}, {1, 0, 10}), g1({0, 1, 0}, {0, 1, 10}), spine({0, 0, 0}, {0, 0, 10});
    EXPECT_EQ(Sweep(g0, g1, spine, 1.0, 1e-5, 40).status, 7);
}

// Family 1 method 15 (an arc by radius between two guides) with its second
// guide missing makes it from the first: the start moved by the radius across
// the guide's start tangent, carried along the guide. A straight guide along
// the spine gets the parallel line at that distance (x = 1 + d here). A second
// guide that cannot be made leaves the first cut failing (status 1).
TEST(ConicSweep, ArcByRadiusMakesItsMissingSecondGuide) {
    const Line g0({1, 0, 0}, {1, 0, 10}), spine({0, 0, 0}, {0, 0, 10});
    const double tolerances[2] = {1e-6, 0.5};
    SURF* faces[2] = {nullptr, nullptr};
    // The arc-by-radius sweep of the caller's `guides` (the second left for the
    // sweep to make) along `spineCurve`, with the constant radius d.
    auto sweepByRadius = [&](CALC_CURVE_struct_s* guides[2], CALC_CURVE_struct_s* spineCurve, double d, int version) {
        const int law = MODL_law_create_constant(d);
        const int laws[6] = {0, law, 0, 0, version, 0};
        Result r;
        r.surface.reset(conic_bsurf(1, 15, 0, guides, faces, spineCurve, 1, tolerances, 0, 0, nullptr, laws,
                                    &r.status, nullptr, nullptr));
        MODL_law_delete(law);
        return r;
    };
    for (int version : {0, 9, 40}) {
        SCOPED_TRACE(version);
        testsupport::MemoryBalance balance;
        const double d = 1.5;
        CALC_CURVE_struct_s* guides[2] = {g0.curve, nullptr};
        Result r = sweepByRadius(guides, spine.curve, d, version);
        ASSERT_EQ(r.status, 0);
        EXPECT_EQ(guides[1], nullptr);  // the caller's array is not written
        for (double v : {0.0, 0.4, 1.0}) {
            const Pt first = At(r.surface.get(), 0.0, v), second = At(r.surface.get(), 1.0, v);
            EXPECT_NEAR(first[0], 1.0, 1e-9);
            EXPECT_NEAR(second[0], 1.0 + d, 1e-6);
            EXPECT_NEAR(second[1], 0.0, 1e-6);
            EXPECT_NEAR(second[2], first[2], 1e-6);
            // the section between them is an arc of radius d
            const Pt middle = At(r.surface.get(), 0.5, v);
            const double sagitta = d - std::sqrt(d * d - 0.25 * d * d);
            EXPECT_NEAR(std::fabs(middle[1]), sagitta, 1e-6);
        }
    }
    // A straight guide along y (its start tangent (0, y, 0) gives (y, 0, 0)):
    // the second guide is it moved by d along x.
    {
        testsupport::MemoryBalance balance;
        const Line along_y({1, 0, 0}, {1, 10, 0}), spine_y({0, 0, 0}, {0, 10, 0});
        const double d = 1.5;
        CALC_CURVE_struct_s* guides[2] = {along_y.curve, nullptr};
        Result r = sweepByRadius(guides, spine_y.curve, d, 0);
        ASSERT_EQ(r.status, 0);
        for (double v : {0.0, 0.5, 1.0}) {
            const Pt first = At(r.surface.get(), 0.0, v), second = At(r.surface.get(), 1.0, v);
            EXPECT_NEAR(second[0], first[0] + d, 1e-6);
            EXPECT_NEAR(second[1], first[1], 1e-6);
            EXPECT_NEAR(second[2], first[2], 1e-6);
        }
    }
    // Straight guides in other directions t = (x, y, z), each swept along a
    // spine parallel to it: the second guide is the first moved by d along
    // unit(n), with n = (y, -x, 0) unless |z| is the largest component, then
    // (0, -z, y) when |x| < |y| (or |z| < |y|), otherwise (z, 0, -x).
    {
        struct Tilted {
            Pt t, n;
        };
        const std::vector<Tilted> tilted = {
            {{0.1, 0.2, 1}, {0, -1, 0.2}},     {{0.1, 0.2, -1}, {0, 1, 0.2}},    {{0.1, -0.2, 1}, {0, -1, -0.2}},
            {{-0.3, 0.2, 1}, {1, 0, 0.3}},     {{-0.5, 0.1, 0.3}, {0.1, 0.5, 0}}, {{0.5, -0.1, -0.3}, {-0.1, -0.5, 0}},
            {{0.1, -0.5, 0.3}, {-0.5, -0.1, 0}},
        };
        for (const Tilted& c : tilted) {
            SCOPED_TRACE(testing::Message() << c.t[0] << ", " << c.t[1] << ", " << c.t[2]);
            testsupport::MemoryBalance balance;
            // (A start off the axes: the section runs from the moved point back
            // to this very start.)
            const Pt start{1, 2.5, 0.25};
            const Line guide(start, {start[0] + 10 * c.t[0], start[1] + 10 * c.t[1], start[2] + 10 * c.t[2]});
            // The spine starts in the guide's start plane, 1 away from it.
            const double w[3] = {c.t[1] * c.n[2] - c.t[2] * c.n[1], c.t[2] * c.n[0] - c.t[0] * c.n[2],
                                 c.t[0] * c.n[1] - c.t[1] * c.n[0]};
            const double wl = std::hypot(w[0], w[1], w[2]);
            const Pt from{start[0] + w[0] / wl, start[1] + w[1] / wl, start[2] + w[2] / wl};
            const Line along(from, {from[0] + 10 * c.t[0], from[1] + 10 * c.t[1], from[2] + 10 * c.t[2]});
            const double d = 0.5;
            CALC_CURVE_struct_s* guides[2] = {guide.curve, nullptr};
            Result r = sweepByRadius(guides, along.curve, d, 0);
            ASSERT_EQ(r.status, 0);
            const double length = std::hypot(c.n[0], c.n[1], c.n[2]);
            for (double v : {0.0, 0.5, 1.0}) {
                const Pt first = At(r.surface.get(), 0.0, v), second = At(r.surface.get(), 1.0, v);
                for (int k = 0; k < 3; ++k) EXPECT_NEAR(second[k] - first[k], d * c.n[k] / length, 1e-6) << k;
            }
        }
    }
    // A curved guide in the plane y = 0: the second guide is it moved by d
    // along the plane's normal.
    for (int version : {0, 40}) {
        SCOPED_TRACE(version);
        testsupport::MemoryBalance balance;
        EVC_scoped_curve curved(ev09p1(testsupport::MakePolynomialCurve(
            4, {0, 0, 0, 0, 1, 1, 1, 1}, {{1, 0, 0}, {1.5, 0, 3}, {0.7, 0, 7}, {1, 0, 10}})));
        ASSERT_NE(curved.curve, nullptr);
        const double d = 0.5;
        CALC_CURVE_struct_s* guides[2] = {curved.curve, nullptr};
        Result r = sweepByRadius(guides, spine.curve, d, version);
        ASSERT_EQ(r.status, 0);
        for (double v : {0.0, 0.3, 0.7, 1.0}) {
            const Pt first = At(r.surface.get(), 0.0, v), second = At(r.surface.get(), 1.0, v);
            EXPECT_NEAR(std::fabs(second[1] - first[1]), d, 1e-5);
            EXPECT_NEAR(second[0], first[0], 1e-5);
            EXPECT_NEAR(second[2], first[2], 1e-5);
        }
    }
    // A spatial guide: from version 9 the direction across it at its start is
    // the normal of its box's first two axes made perpendicular to the start
    // tangent; before version 9 the first of t x (end tangent), ... that has a
    // length. For the cubic the two lie under 1 degree apart. The second guide
    // rises along z from (1, 0, 0), swings out in x and turns into y at its top,
    // above the spine's last plane (z = 8): its box's thinnest axis leans on y,
    // t x (end tangent) is -x, 73 degrees apart; leaving along the spine, its
    // first section lies in z = 0 whichever direction is taken. The third is
    // mirror-symmetric about z = 5 and leaves and ends along z: its first axis
    // is z, so neither t x (end tangent) nor t x (first axis) has a length and
    // t x (second axis) is taken. The fourth is the first turned a quarter turn
    // about the z axis (its start tangent's x and y no longer equal), along the
    // shorter spine. Where t x (end tangent) is taken, its sign is the side of
    // the second guide.
    const Line spine8({0, 0, 0}, {0, 0, 8});
    struct Spatial {
        std::vector<double> knots;
        std::vector<Orvo::Math::Point3> poles;
        const Line* spine;
    };
    const std::vector<Spatial> spatials = {
        {{0, 0, 0, 0, 1, 1, 1, 1}, {{1, 0, 0}, {1.5, 0.5, 3}, {0.7, -0.1, 7}, {0.4, -0.4, 10}}, &spine},
        {{0, 0, 0, 0, 0.5, 1, 1, 1, 1}, {{1, 0, 0}, {1, 0, 3}, {4, 0, 7}, {1, 0, 10}, {1, 1, 10}}, &spine8},
        {{0, 0, 0, 0, 0.2, 0.4, 0.6, 0.8, 1, 1, 1, 1},
         {{1, 0, 0}, {1, 0, 2}, {1.6, 0, 3.5}, {1, 0.5, 4.5}, {1, 0.5, 5.5}, {1.6, 0, 6.5}, {1, 0, 8}, {1, 0, 10}},
         &spine8},
        {{0, 0, 0, 0, 1, 1, 1, 1}, {{0, 1, 0}, {-0.5, 1.5, 3}, {0.1, 0.7, 7}, {0.4, 0.4, 10}}, &spine8},
    };
    for (const Spatial& guide : spatials) {
        for (int version : {0, 9}) {
            SCOPED_TRACE(testing::Message() << "guide " << (&guide - spatials.data()) << ", version " << version);
            testsupport::MemoryBalance balance;
            EVC_scoped_curve spatial(ev09p1(testsupport::MakePolynomialCurve(4, guide.knots, guide.poles)));
            ASSERT_NE(spatial.curve, nullptr);
            double range[2], start[6], end[6];
            evcrvp(spatial.curve, range);
            ASSERT_EQ(evcrve(spatial.curve, 1, range[0], start), 0);
            ASSERT_EQ(evcrve(spatial.curve, 1, range[1], end), 0);
            int dimension = 0;
            double centre[3], axes[9], extents[3], across[3];
            bool signed_across = false;
            ASSERT_EQ(BoxCurve(spatial.curve, range, &dimension, centre, axes, extents), 0);
            ASSERT_EQ(dimension, 3);
            if (version >= 9) {
                double normal[3], t[3];
                Orvo::Math::Cross(axes, axes + 3, normal);
                Orvo::Math::Unit(start + 3, 0.0, t);
                const double along = Orvo::Math::Dot(normal, t);
                for (int k = 0; k < 3; ++k) across[k] = normal[k] - along * t[k];
            } else {
                for (const double* other : {end + 3, axes, axes + 3}) {
                    Orvo::Math::Cross(start + 3, other, across);
                    signed_across = other == end + 3;
                    if (Orvo::Math::Dot(across, across) >= 1e-8) break;
                }
            }
            Orvo::Math::Unit(across, 0.0, across);
            const double d = 0.5;
            const int law = MODL_law_create_constant(d);
            const int laws[6] = {0, law, 0, 0, version, 0};
            CALC_CURVE_struct_s* guides[2] = {spatial.curve, nullptr};
            Result r;
            r.surface.reset(conic_bsurf(1, 15, 0, guides, faces, guide.spine->curve, 1, tolerances, 0, 0, nullptr, laws,
                                        &r.status, nullptr, nullptr));
            MODL_law_delete(law);
            ASSERT_EQ(r.status, 0);
            const Pt first = At(r.surface.get(), 0.0, 0.0), second = At(r.surface.get(), 1.0, 0.0);
            const double offset[3] = {second[0] - first[0], second[1] - first[1], second[2] - first[2]};
            // (The first section is cut at z = 0, a little off the second guide's
            // start when the direction across has a z component.)
            EXPECT_NEAR(Orvo::Math::Norm(offset), d, 1e-4);
            EXPECT_NEAR(std::fabs(Orvo::Math::Dot(offset, across)), d, 1e-4);
            if (signed_across) {
                EXPECT_GT(Orvo::Math::Dot(offset, across), 0.0);
            }
        }
    }
    // Before version 9, a spatial guide whose start tangent is too short for any
    // of the three to have a length (the second guide above with its first inner
    // pole 1e-7 from its start) gives no second guide: status 1.
    {
        testsupport::MemoryBalance balance;
        EVC_scoped_curve spatial(ev09p1(testsupport::MakePolynomialCurve(
            4, {0, 0, 0, 0, 0.5, 1, 1, 1, 1}, {{1, 0, 0}, {1, 0, 1e-7}, {4, 0, 7}, {1, 0, 10}, {1, 1, 10}})));
        const int law = MODL_law_create_constant(0.5);
        const int laws[6] = {0, law, 0, 0, 0, 0};
        CALC_CURVE_struct_s* guides[2] = {spatial.curve, nullptr};
        Result r;
        r.surface.reset(conic_bsurf(1, 15, 0, guides, faces, spine8.curve, 1, tolerances, 0, 0, nullptr, laws,
                                    &r.status, nullptr, nullptr));
        MODL_law_delete(law);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.surface, nullptr);
    }
    // A law that does not exist gives no second guide.
    testsupport::MemoryBalance balance;
    const int laws[6] = {0, 987654, 0, 0, 0, 0};
    CALC_CURVE_struct_s* guides[2] = {g0.curve, nullptr};
    int status = 99;
    EXPECT_EQ(conic_bsurf(1, 15, 0, guides, faces, spine.curve, 1, tolerances, 0, 0, nullptr, laws, &status, nullptr,
                          nullptr),
              nullptr);
    EXPECT_EQ(status, 1);
}

// Method 15 round closed guides: the spine a circle of radius 2 about the z
// axis, the first guide the circle of radius 3 in the same plane, the second
// the same circle lifted by h (given, or made from the first: the planar
// guide's normal is z, so the made guide is lifted by d). Each section is the
// arc of radius d between the guides in the spine's normal (meridian) plane;
// the surface ends on the section it starts with, without a seam gap.
struct Circle {
    CALC_CURVE_struct_s* curve;
    Circle(double radius, double z) {
        const double centre[3] = {0, 0, z}, x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
        curve = ev05p1(ev05p0(0.0, 2 * M_PI, centre, radius, x, y));
    }
    ~Circle() { evcrvf(curve); }
};

// The sweep of an arc of constant radius d along the spine, through the first
// guide and the second (or one it makes when none is given), at the version.
Result SweepByRadius(CALC_CURVE_struct_s* first, CALC_CURVE_struct_s* second, CALC_CURVE_struct_s* spine,
                     const double tolerances[2], double d, int version) {
    SURF* faces[2] = {nullptr, nullptr};
    const int law = MODL_law_create_constant(d);
    const int laws[6] = {0, law, 0, 0, version, 0};
    CALC_CURVE_struct_s* guides[2] = {first, second};
    Result r;
    r.surface.reset(conic_bsurf(1, 15, 0, guides, faces, spine, 1, tolerances, 0, 0, nullptr, laws, &r.status, nullptr,
                                nullptr));
    MODL_law_delete(law);
    return r;
}

// Distance of p from the arc of radius d between (3, 0, 0) and (3, 0, h) turned
// into p's meridian plane (either centre: the arc's side is the builder's).
double OffLiftedArc(const Pt& p, double h, double d) {
    const double rho = std::hypot(p[0], p[1]), half = 0.5 * h;
    const double across = std::sqrt(d * d - half * half);
    double off = HUGE_VAL;
    for (double side : {-1.0, 1.0})
        off = std::fmin(off, std::fabs(std::hypot(rho - (3.0 + side * across), p[2] - half) - d));
    return off;
}

TEST(ConicSweep, ArcByRadiusRoundClosedGuidesClosesWithoutASeamGap) {
    const Circle spine(2.0, 0.0), first(3.0, 0.0), lifted(3.0, 1.0);
    const double tolerance = 1e-5, tolerances[2] = {tolerance, 0.5};
    struct Case {
        const char* what;
        bool second_given;
        int version;
    };
    for (const Case c : {Case{"guide pair", true, 9}, Case{"guide pair", true, 40}, Case{"second made", false, 9},
                         Case{"second made", false, 40}}) {
        SCOPED_TRACE(testing::Message() << c.what << " version " << c.version);
        testsupport::MemoryBalance balance;
        const double d = c.second_given ? 1.0 : 0.8;
        Result r = SweepByRadius(first.curve, c.second_given ? lifted.curve : nullptr, spine.curve, tolerances, d,
                                 c.version);
        ASSERT_EQ(r.status, 0);
        const BSURF_DATA* s = r.surface.get();
        // the made guide lies on either side of the first guide's plane
        const double h = c.second_given ? 1.0 : At(s, 1.0, 0.0)[2];
        EXPECT_NEAR(std::fabs(h), c.second_given ? 1.0 : d, 1e-9);
        double seam = 0.0, off = 0.0;
        for (int i = 0; i <= 20; ++i) {
            const double u = i / 20.0;
            seam = std::fmax(seam, Orvo::Math::Distance(At(s, u, 0.0).data(), At(s, u, 1.0).data()));
            for (int j = 0; j <= 200; ++j) off = std::fmax(off, OffLiftedArc(At(s, u, j / 200.0), h, d));
        }
        EXPECT_LT(seam, 1e-9);
        EXPECT_LT(off, tolerance);
        // the surface goes once round the axis: its middle iso-curve along
        // the spine passes every quarter
        for (double v : {0.125, 0.375, 0.625, 0.875}) {
            const Pt p = At(s, 0.5, v);
            EXPECT_NEAR(std::atan2(p[1], p[0]), std::remainder(2 * M_PI * v, 2 * M_PI), 0.2);
        }
    }
}

// Method 15 round a guide that is closed only within the tolerance (the circle
// of radius 3 as nine rational poles, its last pole g out from the first along
// x, so the gap lies in the spine's start plane), the spine the circle of
// radius 2. From version 9 a guide whose ends lie within the distance tolerance
// counts as closed and its made second guide closes too; a wider gap, or an
// earlier version, leaves the made guide open by about g. The made guide is
// the guide lifted by d along its plane's normal.
TEST(ConicSweep, ArcByRadiusClosesAGuideClosedWithinTheTolerance) {
    const Circle spine(2.0, 0.0);
    const double d = 0.8, tolerance = 1e-5, tolerances[2] = {tolerance, 0.5};
    auto nearlyClosed = [](double g) {
        const double h = std::sqrt(0.5);
        return testsupport::MakeCurve(3, {0, 0, 0, 0.25, 0.25, 0.5, 0.5, 0.75, 0.75, 1, 1, 1},
                                      {{3, 0, 0, 1}, {3, 3, 0, h}, {0, 3, 0, 1}, {-3, 3, 0, h}, {-3, 0, 0, 1},
                                       {-3, -3, 0, h}, {0, -3, 0, 1}, {3, -3, 0, h}, {3 + g, 0, 0, 1}});
    };
    struct Case {
        const char* what;
        double gap;  // in tolerances
        int version;
        bool closes;
    };
    for (const Case c : {Case{"half the tolerance", 0.5, 9, true}, Case{"half the tolerance", 0.5, 0, false},
                         Case{"one and a half tolerances", 1.5, 9, false}}) {
        SCOPED_TRACE(testing::Message() << c.what << " version " << c.version);
        testsupport::MemoryBalance balance;
        const double g = c.gap * tolerance;
        EVC_scoped_curve guide(ev09p1(nearlyClosed(g)));
        ASSERT_NE(guide.curve, nullptr);
        Result r = SweepByRadius(guide.curve, nullptr, spine.curve, tolerances, d, c.version);
        ASSERT_EQ(r.status, 0);
        const BSURF_DATA* s = r.surface.get();
        const double seam = Orvo::Math::Distance(At(s, 1.0, 0.0).data(), At(s, 1.0, 1.0).data());
        if (c.closes)
            EXPECT_LT(seam, 1e-9);
        else
            EXPECT_GT(seam, 0.5 * g);
        // the made guide is the guide lifted by d, however far along
        for (double v : {0.0, 0.3, 0.6, 0.9, 0.97}) {
            const Pt first = At(s, 0.0, v), second = At(s, 1.0, v);
            EXPECT_NEAR(std::hypot(second[0] - first[0], second[1] - first[1]), 0.0, tolerance) << v;
            EXPECT_NEAR(std::fabs(second[2] - first[2]), d, tolerance) << v;
        }
    }
}

TEST(ConicSweep, NearNormalFaceLists) {
    const int first[2] = {7, 8}, second[1] = {9};
    int n1 = 0, n2 = 0;
    const int *l1 = nullptr, *l2 = nullptr;
    ASSERT_EQ(f_set_conic_bsurf(1, 2, first, 1, second), 0);
    // List 1 needs an entry; a count without its list, or a negative count,
    // is refused as well, and each refusal keeps the stored lists.
    using Lists = std::tuple<int, const int*, int, const int*>;
    for (const auto& [c1, p1, c2, p2] : {Lists{0, first, 1, second}, Lists{1, nullptr, 1, second},
                                         Lists{1, first, 1, nullptr}, Lists{1, first, -1, second}})
        EXPECT_EQ(f_set_conic_bsurf(1, c1, p1, c2, p2), 1) << c1 << " " << c2;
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
