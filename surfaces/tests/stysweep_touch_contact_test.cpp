// The touch variant of the styled sweep: the section following the touch
// curve, the contact search on hard cases and the safeguarded Newton solver.
#include "surfaces/stysweep.h"
#include "surfaces/sweep_engine.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "calculus/bspline.h"
#include "calculus/fitting.h"
#include "calculus/interpolation.h"
#include "calculus/intersect.h"
#include "calculus/surface.h"
#include "numera/vector.h"
#include "sweep_fixtures.h"
#include "testsupport/evaluator_memory.h"
#include "testsupport/fitting.h"
#include "testsupport/records.h"
#include "stysweep_fixture.h"

namespace {

using Orvo::Math::Distance;
using stysweep_fixture::Input;
using stysweep_fixture::Record;
using stysweep_fixture::Sweep;
using sweep_fixtures::Adopt;
using sweep_fixtures::Cubic;
using sweep_fixtures::CurveToSurface;
using sweep_fixtures::Line;
using sweep_fixtures::Quadratic;
using testsupport::Curve;
using testsupport::Evaluator;
using testsupport::P4;
using testsupport::Surface;

TEST(TouchSweep, SectionFollowsTheTouchCurve) {
    testsupport::MemoryBalance balance;
    Evaluator guide = Line(0, 0, 0, 10, 0, 0);
    // the touch curve winds about the guide at radius 2
    std::vector<double> pts;
    for (int k = 0; k <= 20; ++k) {
        const double x = 10.0 * k / 20, a = x / 5;
        pts.insert(pts.end(), {x, 2 * std::cos(a), 2 * std::sin(a)});
    }
    int st = 0;
    Evaluator touch(ev09p1(BCEV_interpolate_points(21, pts.data(), 4, 1, nullptr, nullptr, nullptr, &st)));
    ASSERT_TRUE(touch);
    Evaluator section = Line(0, 0, 0, 0, 3, 0);
    Input in;
    in.d.version = 60;
    in.d.sweep_mode = 1;
    in.d.sweep_sub_mode = 1;
    in.d.guide1 = guide.get();
    in.d.guide2 = touch.get();
    in.Sections({Record(section.get(), 0)});
    Surface s = Sweep(in, &st);
    ASSERT_EQ(st, 0);
    ASSERT_TRUE(s);
    EXPECT_LT(CurveToSurface(touch.get(), s.get()), 1e-4);
    EXPECT_LT(CurveToSurface(guide.get(), s.get()), 1e-4);
    // refusals: 670961 with nothing returned
    in.d.orientation_type = 3;  // no orientation curve
    EXPECT_EQ(Sweep(in, &st), nullptr);
    EXPECT_EQ(st, 670961);
    in.d.orientation_type = 1;  // no orientation kind
    EXPECT_EQ(Sweep(in, &st), nullptr);
    EXPECT_EQ(st, 670961);
}

}  // namespace

namespace {

// A kernel B-spline of the trace engine, made from an evaluator curve.
struct Kernel {
    b_spline_struct* b = nullptr;
    static Kernel Of(CALC_CURVE_struct_s* c) {
        int st = 0;
        Kernel k;
        k.b = BSRF_TraceMakeBsplineFromZWedge(c, &st);
        EXPECT_EQ(st, 0);
        return k;
    }
    Kernel() = default;
    Kernel(Kernel&& o) noexcept : b(o.b) { o.b = nullptr; }
    ~Kernel() { BSRF_FreeBspline(b); }
    const b_spline_struct* get() const { return b; }
};

// The contact search of the touch variant on its hard cases: badly scaled
// ranges, a contact at a range end, curves that touch tangentially, parallel
// straight pieces and curves that already meet.
TEST(TouchContact, FindsTheClosestApproachOnHardCases) {
    testsupport::MemoryBalance balance;
    struct Case {
        const char* what;
        Evaluator a, b;
        double s, t, distance;  // expected parameters and distance
    };
    std::vector<Case> cases;
    {
        // a guide on [0, 1000] crossing a section on [0, 1] at the section's 0.3
        testsupport::Curve g(testsupport::MakeCurve(2, {0, 0, 1000, 1000}, {{-5, 0.6, 0, 1}, {5, 0.6, 0, 1}}));
        Evaluator guide(ev09p1(g.release()));
        cases.push_back({"ranges 1000 apart", Line(0, 0, 0, 0, 2, 0), std::move(guide), 0.3, 500, 0});
    }
    // the section's end touches the other curve's interior
    cases.push_back({"contact at the section's end", Line(0, 0, 0, 1, 1, 0), Line(1, 1, 0, 1, 3, 0), 1, 0, 0});
    // a circle-like arc touching a straight line tangentially at its top
    cases.push_back({"tangential touch", Quadratic({-1, 0, 0, 1}, {0, 2, 0, 1}, {1, 0, 0, 1}), Line(-3, 1, 0, 3, 1, 0),
                     0.5, 0.5, 0});
    // parallel straight pieces 0.5 apart, overlapping: any pair across them
    cases.push_back({"parallel lines", Line(0, 0, 0, 4, 0, 0), Line(1, 0.5, 0, 6, 0.5, 0), -1, -1, 0.5});
    cases.push_back({"already meeting", Line(0, 0, 0, 2, 0, 0), Line(1, -1, 0, 1, 1, 0), 0.5, 0.5, 0});
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        Kernel a = Kernel::Of(c.a.get()), b = Kernel::Of(c.b.get());
        double s = 0, t = 0, pa[3], pb[3], dist = -1;
        STYSWEEP__initial_contact(a.get(), b.get(), &s, &t);
        ASSERT_EQ(STYSWEEP__refine_contact(a.get(), b.get(), &s, &t, pa, pb, &dist, 10), 0);
        EXPECT_NEAR(dist, c.distance, 1e-7);
        EXPECT_NEAR(Distance(pa, pb), dist, 1e-12);
        if (c.s >= 0) {
            EXPECT_NEAR(s, c.s, 1e-4 * (1 + c.s));
            EXPECT_NEAR(t, c.t, 1e-4 * (1 + c.t));
        }
        // the independent closest approach agrees on the distance
        double tr[2], ref = -1;
        ASSERT_EQ(em0155b(c.a.get(), c.b.get(), tr, &ref), 0);
        EXPECT_NEAR(dist, ref, 1e-7);
    }
    // a start outside a range is refused
    Evaluator ea = Line(0, 0, 0, 1, 0, 0), eb = Line(0, 1, 0, 1, 1, 0);
    Kernel a = Kernel::Of(ea.get()), b = Kernel::Of(eb.get());
    double s = 2, t = 0.5, pa[3], pb[3], dist;
    EXPECT_EQ(STYSWEEP__refine_contact(a.get(), b.get(), &s, &t, pa, pb, &dist, 10), 1);
}

// Newton stopped on a range end (of either curve, at its start or its end)
// is completed by the foot of that end's point on the other curve: a line
// from (0, 0) to (1, 1) against the line x = 2 (y from 0 to 3) is closest at
// (1, 1), whose foot lies at a third of the other line. A foot that stops on
// the other curve's end too is taken as well (closest at both ends).
TEST(TouchContact, StuckOnARangeEndTakesTheFootOfThatEndsPoint) {
    testsupport::MemoryBalance balance;
    struct Case {
        const char* what;
        Evaluator a, b;
        double s, t, distance;  // expected parameters and distance
    } cases[] = {
        {"end of the first", Line(0, 0, 0, 1, 1, 0), Line(2, 0, 0, 2, 3, 0), 1, 1.0 / 3, 1},
        {"start of the first", Line(1, 1, 0, 0, 0, 0), Line(2, 0, 0, 2, 3, 0), 0, 1.0 / 3, 1},
        {"end of the second", Line(2, 0, 0, 2, 3, 0), Line(0, 0, 0, 1, 1, 0), 1.0 / 3, 1, 1},
        {"start of the second", Line(2, 0, 0, 2, 3, 0), Line(1, 1, 0, 0, 0, 0), 1.0 / 3, 0, 1},
        {"ends of both", Line(0, 0, 0, 1, 1, 0), Line(2, 2, 0, 2, 5, 0), 1, 0, std::sqrt(2.0)},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        Kernel a = Kernel::Of(c.a.get()), b = Kernel::Of(c.b.get());
        double s = 0.5, t = 0.5, pa[3], pb[3], dist = -1;
        ASSERT_EQ(STYSWEEP__refine_contact(a.get(), b.get(), &s, &t, pa, pb, &dist, 10), 0);
        EXPECT_NEAR(s, c.s, 1e-10);
        EXPECT_NEAR(t, c.t, 1e-10);
        EXPECT_NEAR(dist, c.distance, 1e-12);
    }
}

// The foot solve of a stuck end that fails makes the refinement fail: the
// line from (0, 0) to (1, 1) against a line at (2, 2) across the chord, whose
// tangent (7e-7 long) can be normalised for the two-parameter solve but is
// shorter than the length tolerance, so the foot of (1, 1) on it has no merit.
// A failing two-parameter solve fails it too.
TEST(TouchContact, AFailedFootSolveFailsTheRefinement) {
    testsupport::MemoryBalance balance;
    Evaluator ea = Line(0, 0, 0, 1, 1, 0), eb = Line(2, 2, 0, 2 + 5e-7, 2 - 5e-7, 0);
    Kernel a = Kernel::Of(ea.get()), b = Kernel::Of(eb.get());
    double x[2] = {0.5, 0.75};
    ASSERT_EQ(STYSWEEP__newton_rescaled(2, x, a.get(), b.get(), nullptr, 10, 1e-6), 2);
    ASSERT_EQ(x[0], 1.0);
    double s = 0.5, t = 0.75, pa[3], pb[3], dist = -1;
    EXPECT_EQ(STYSWEEP__refine_contact(a.get(), b.get(), &s, &t, pa, pb, &dist, 10), 1);
    // So does a two-parameter solve that fails: started where the other
    // curve's tangent vanishes (a quadratic whose first two poles coincide),
    // it has no merit.
    Evaluator ec = Quadratic({2, 2, 0, 1}, {2, 2, 0, 1}, {3, 3, 0, 1});
    Kernel c = Kernel::Of(ec.get());
    double y[2] = {0.5, 0};
    ASSERT_EQ(STYSWEEP__newton_rescaled(2, y, a.get(), c.get(), nullptr, 10, 1e-6), 1);
    s = 0.5, t = 0;
    EXPECT_EQ(STYSWEEP__refine_contact(a.get(), c.get(), &s, &t, pa, pb, &dist, 10), 1);
}

// Newton cut short (one iteration on an arc against a line 0.5 above its top,
// whose third lies above it) hands over to the derivative-free search, whose
// closer result is taken.
TEST(TouchContact, NewtonWithoutConvergenceHandsOverToTheSearch) {
    testsupport::MemoryBalance balance;
    Evaluator ea = Quadratic({-1, 0, 0, 1}, {0, 2, 0, 1}, {1, 0, 0, 1}), eb = Line(-2, 1.5, 0, 4, 1.5, 0);
    Kernel a = Kernel::Of(ea.get()), b = Kernel::Of(eb.get());
    double s = 0.2, t = 0.8, pa[3], pb[3], dist = -1;
    ASSERT_EQ(STYSWEEP__refine_contact(a.get(), b.get(), &s, &t, pa, pb, &dist, 1), 0);
    EXPECT_NEAR(s, 0.5, 1e-6);
    EXPECT_NEAR(t, 1.0 / 3, 1e-6);
    EXPECT_NEAR(dist, 0.5, 1e-9);
}

// Only a Newton that does not converge hands over to the search: one that
// converges, or stops on a range end whose foot converges, is taken as it
// stands even where the curves do not touch. The cap from (-1, 0) over (0, 2)
// to (1, 0) touches the x axis at its ends, but Newton started near the line
// x = 0 ends there: the line along the x axis (x = 0 at a quarter of it)
// meets the chord to the cap's top at right angles (converged, distance 2);
// the line below, from (0, -3) to (0, -1), stops at its end, whose foot on
// the cap is the top (distance 3).
TEST(TouchContact, ConvergedNewtonIsTakenWithoutSearch) {
    testsupport::MemoryBalance balance;
    struct Case {
        const char* what;
        Evaluator a;
        double s0;       // start on a (the cap starts at its top, 0.5)
        int outcome;     // of the two-parameter solve
        double s, dist;  // result (t stays at the top)
    } cases[] = {
        {"converged", Line(-2, 0, 0, 6, 0, 0), 0.3, 0, 0.25, 2},
        {"stuck on the end, foot converged", Line(0, -3, 0, 0, -1, 0), 0.9, 2, 1, 3},
    };
    Evaluator eb = Quadratic({-1, 0, 0, 1}, {0, 4, 0, 1}, {1, 0, 0, 1});
    Kernel b = Kernel::Of(eb.get());
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        Kernel a = Kernel::Of(c.a.get());
        double x[2] = {c.s0, 0.5};
        ASSERT_EQ(STYSWEEP__newton_rescaled(2, x, a.get(), b.get(), nullptr, 10, 1e-6), c.outcome);
        double s = c.s0, t = 0.5, pa[3], pb[3], dist = -1;
        ASSERT_EQ(STYSWEEP__refine_contact(a.get(), b.get(), &s, &t, pa, pb, &dist, 10), 0);
        EXPECT_NEAR(s, c.s, 1e-9);
        EXPECT_NEAR(t, 0.5, 1e-9);
        EXPECT_NEAR(dist, c.dist, 1e-9);
    }
}

}  // namespace

namespace {

// The safeguarded Newton solver's outcomes: converged, stuck on a range end
// (snapped onto it), badly scaled ranges solved in fractions and answered in
// the curves' own parameters, the foot of a point, and an unknown mode.
// The contact search samples a curve from the start of its range to its end,
// each knot span in 2 degree equal steps: a cubic on [0, 3] with a knot at 1
// gives 0, 1/6, ..., 1, 4/3, ..., 3.
TEST(TouchContact, SamplesSplitEverySpanEvenly) {
    testsupport::MemoryBalance balance;
    Evaluator cubic = Adopt(testsupport::MakeCurve(
        4, {0, 0, 0, 0, 1, 3, 3, 3, 3}, {{0, 0, 0, 1}, {1, 1, 0, 1}, {2, -1, 0, 1}, {3, 0, 1, 1}, {4, 0, 0, 1}}));
    Kernel k = Kernel::Of(cubic.get());
    const std::vector<double> samples = STYSWEEP__sample_params(k.get());
    std::vector<double> want;
    for (int i = 0; i < 6; ++i) want.push_back(i / 6.0);
    for (int i = 0; i < 6; ++i) want.push_back(1.0 + 2.0 * i / 6.0);
    want.push_back(3.0);
    ASSERT_EQ(samples.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(samples[i], want[i], 1e-12) << i;
}

TEST(TouchNewton, OutcomesAndRescaling) {
    testsupport::MemoryBalance balance;
    Evaluator ea = Line(0, 0, 0, 2, 0, 0), eb = Line(1, -1, 0, 1, 1, 0), ec = Line(0, 0, 0, 1, 1, 0);
    Evaluator ed = Line(2, 0, 0, 2, 3, 0);
    Evaluator ee = Line(0, -1, 0.5, 2, 1, 0.5);  // skew to ea at 45 degrees, 0.5 above it
    testsupport::Curve g(testsupport::MakeCurve(2, {0, 0, 1000, 1000}, {{-5, 0.6, 0, 1}, {5, 0.6, 0, 1}}));
    Evaluator eg(ev09p1(g.release())), es = Line(0, 0, 0, 0, 2, 0);
    Kernel a = Kernel::Of(ea.get()), b = Kernel::Of(eb.get()), c = Kernel::Of(ec.get()), d = Kernel::Of(ed.get());
    Kernel guide = Kernel::Of(eg.get()), section = Kernel::Of(es.get()), e = Kernel::Of(ee.get());
    struct Case {
        const char* what;
        const b_spline_struct *a, *b;
        double start[2];
        int outcome;
        double x[2];
    } cases[] = {{"crossing lines", a.get(), b.get(), {0.3, 0.7}, 0, {0.5, 0.5}},
                 {"oblique skew lines", a.get(), e.get(), {0.2, 0.8}, 0, {0.5, 0.5}},
                 {"closest at the end of the first", c.get(), d.get(), {0.5, 0.5}, 2, {1, -1}},
                 {"ranges 1000 apart", section.get(), guide.get(), {0.5, 400}, 0, {0.3, 500}}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        double x[2] = {k.start[0], k.start[1]};
        EXPECT_EQ(STYSWEEP__newton_rescaled(2, x, k.a, k.b, nullptr, 10, 1e-6), k.outcome);
        EXPECT_NEAR(x[0], k.x[0], 1e-9);
        if (k.x[1] >= 0) {
            EXPECT_NEAR(x[1], k.x[1], 1e-6 * (1 + k.x[1]));
        }
    }
    // the foot of a point on a curve; an unknown mode
    const double P[3] = {0.7, 3, 0};
    double t = 0.1;
    EXPECT_EQ(STYSWEEP__newton_rescaled(1, &t, a.get(), nullptr, P, 10, 1e-6), 0);
    EXPECT_NEAR(t, 0.35, 1e-9);
    EXPECT_EQ(STYSWEEP__newton_rescaled(3, &t, a.get(), b.get(), P, 10, 1e-6), 1);
}

}  // namespace
