// The touch variant of the styled sweep through its kernel B-splines and the
// trace: the swept surface holds the guide and touches the touch curve for
// each orientation kind, a touch curve shorter than the guide ends the
// sections without failing, the loft degree follows the number of sections,
// each section is its own range before extension, every failure gives 670961
// with nothing left behind (evaluator, host and kernel memory), and the
// oriented evaluators solve nothing for a variant value they do not know.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "calculus/bspline.h"
#include "calculus/fitting.h"
#include "calculus/surface.h"
#include "numera/vector.h"
#include "surfaces/stysweep.h"
#include "sweep_fixtures.h"
#include "testsupport/evaluator_memory.h"
#include "testsupport/records.h"
#include "tvkernel/tvkernel.h"

namespace {

using Orvo::Math::Distance;
using sweep_fixtures::CurveToSurface;
using sweep_fixtures::Line;
using testsupport::Evaluator;
using testsupport::Surface;

// Memory of every allocator and the kernel's entities, balanced at the end.
struct Balance {
    testsupport::MemoryBalance memory;
    int entities = TK_SESSION_ask_entity_count();
    ~Balance() { EXPECT_EQ(TK_SESSION_ask_entity_count(), entities) << "kernel curves left behind"; }
};

// A curve winding about the x axis at radius 2 from x = 0 to x = length.
Evaluator Winding(double length, int samples = 20) {
    std::vector<double> pts;
    for (int k = 0; k <= samples; ++k) {
        const double x = length * k / samples, a = x / 5;
        pts.insert(pts.end(), {x, 2 * std::cos(a), 2 * std::sin(a)});
    }
    int st = 0;
    return Evaluator(ev09p1(BCEV_interpolate_points(samples + 1, pts.data(), 4, 1, nullptr, nullptr, nullptr, &st)));
}

struct Touch {
    STYSWEEP_data_t d{};
    STYSWEEP_section_t record{};
    STYSWEEP_section_t* records[1] = {&record};
    Touch(CALC_CURVE_struct_s* guide, CALC_CURVE_struct_s* touch, CALC_CURVE_struct_s* section) {
        d.sweep_mode = 1;
        d.sweep_sub_mode = 1;
        d.version = 60;
        d.guide1 = guide;
        d.guide2 = touch;
        record.curve = section;
        d.sections = records;
        d.section_count = 1;
    }
    Surface Sweep(int* status) { return Surface(STYSWEEP_ClaySweeper(&d, status)); }
};

// Largest distance from samples of the curve over [t0, t1] to the surface.
double PartToSurface(CALC_CURVE_struct_s* c, double t0, double t1, const BSURF_DATA* s) {
    double worst = 0;
    for (int k = 0; k <= 40; ++k) {
        double p[3], q[3], uv[2];
        EXPECT_EQ(evcrve(c, 0, t0 + (t1 - t0) * k / 40, p), 0);
        EXPECT_EQ(BSRF_closest_point(s, p, nullptr, q, uv), 0);
        worst = std::max(worst, Distance(p, q));
    }
    return worst;
}

// Largest distance to the surface from the curve's samples with x in [x0, x1].
double WithinX(CALC_CURVE_struct_s* c, const BSURF_DATA* s, double x0, double x1) {
    double r[2], worst = 0;
    evcrvp(c, r);
    for (int k = 0; k <= 200; ++k) {
        double p[3], q[3], uv[2];
        EXPECT_EQ(evcrve(c, 0, r[0] + (r[1] - r[0]) * k / 200, p), 0);
        if (p[0] < x0 || p[0] > x1) continue;
        EXPECT_EQ(BSRF_closest_point(s, p, nullptr, q, uv), 0);
        worst = std::max(worst, Distance(p, q));
    }
    return worst;
}

// The surface's corner at the start (0) or end (1) of each parameter range.
void Corner(const BSURF_DATA* s, int u, int v, double p[3]) {
    const double uv[2] = {u ? s->knots_u[s->num_poles_u] : s->knots_u[s->order_u - 1],
                          v ? s->knots_v[s->num_poles_v] : s->knots_v[s->order_v - 1]};
    SRF_VALUE value;
    ASSERT_EQ(ev4300(s, 0, uv, &value), 0);
    std::copy(value.position, value.position + 3, p);
}

TEST(TouchSweep, EachOrientationHoldsTheGuideAndTouchesTheTouchCurve) {
    Balance balance;
    Evaluator guide = Line(0, 0, 0, 10, 0, 0), touch = Winding(10), section = Line(0, 0, 0, 0, 3, 0);
    // an orientation curve whose tangent tilts one way, then the other
    Evaluator beside = sweep_fixtures::Quadratic({0, 5, 5, 1}, {5, 5, 7, 1}, {10, 5, 5, 1});
    // a section that meets the guide inside its range rather than at an end
    Evaluator through = Line(0, -1, 0, 0, 3, 0);
    struct Case {
        const char* what;
        int type;
        double vector[3];
        CALC_CURVE_struct_s* orientation;
        CALC_CURVE_struct_s* section;
    } cases[] = {{"guide tangent", 0, {0, 0, 0}, nullptr, section.get()},
                 {"fixed vector", 2, {1, 0, 0.3}, nullptr, section.get()},
                 // the chord to the touch curve leans along the orientation:
                 // the section turns about the point lambda T along it
                 {"fixed vector along the chord", 2, {1, 0.3, 0}, nullptr, section.get()},
                 {"orientation curve", 3, {0, 0, 0}, beside.get(), section.get()},
                 {"interior guide contact", 0, {0, 0, 0}, nullptr, through.get()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Touch in(guide.get(), touch.get(), c.section);
        in.d.orientation_type = c.type;
        std::copy(c.vector, c.vector + 3, in.d.orientation_vector);
        in.d.orientation_curve = c.orientation;
        int st = -1;
        Surface s = in.Sweep(&st);
        ASSERT_EQ(st, 0);
        ASSERT_TRUE(s);
        // tilted sections end short of the guide's ends where their contact
        // has left the touch curve: the middle is held throughout (the touch
        // curve within the loft's error between sections that turn)
        EXPECT_LT(WithinX(touch.get(), s.get(), 1, 9), 1e-4);
        EXPECT_LT(WithinX(guide.get(), s.get(), 1, 9), 1e-6);
        // a traced section every 1/50 of the guide: cubic in the guide direction
        EXPECT_EQ(s->order_v, 4);
    }
    // A section placed inside the guide's range, away from the origin: the
    // trace starts from the guide and touch contacts where they are.
    {
        SCOPED_TRACE("section inside the guide");
        Evaluator longer = Line(-2, 0, 0, 10, 0, 0);
        const double a = 3.0 / 5;
        Evaluator inside = Line(3, 0, 0, 3, 3 * std::cos(a), 3 * std::sin(a));
        Touch in(longer.get(), touch.get(), inside.get());
        int st = -1;
        Surface s = in.Sweep(&st);
        ASSERT_EQ(st, 0);
        ASSERT_TRUE(s);
        EXPECT_LT(WithinX(touch.get(), s.get(), 4, 9), 1e-4);
        EXPECT_LT(WithinX(longer.get(), s.get(), 4, 9), 1e-6);
    }
}

// A touch curve that ends before the guide does: the contact runs onto its
// extension, the trace reaches the guide's end, and the sections stop where
// the touch curve ends. The loft's degree follows the number of sections.
TEST(TouchSweep, SectionsStopWhereTheTouchCurveEnds) {
    Balance balance;
    Evaluator guide = Line(0, 0, 0, 10, 0, 0), section = Line(0, 0, 0, 0, 3, 0);
    // sections at x = 0, 0.2, 0.4, ... while x stays on the touch curve
    const struct {
        double length;
        int sections;
    } cases[] = {{0.3, 2}, {0.5, 3}, {6.1, 31}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        Evaluator touch = Winding(c.length, 8);
        Touch in(guide.get(), touch.get(), section.get());
        int st = -1;
        Surface s = in.Sweep(&st);
        ASSERT_EQ(st, 0);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->order_v, std::min(c.sections, 4));
        // the far edge is the last section inside the touch curve's range
        const double last = 0.2 * (c.sections - 1);
        double p[3];
        Corner(s.get(), 0, 1, p);
        EXPECT_NEAR(p[0], last, 1e-9);
        EXPECT_LT(PartToSurface(guide.get(), 0, last / 10, s.get()), 1e-6);
        // the touch curve lies on the surface as far as the sections go
        double r[2];
        evcrvp(touch.get(), r);
        for (int k = 0; k <= 40; ++k) {
            double q[3], f[3], uv[2];
            ASSERT_EQ(evcrve(touch.get(), 0, r[0] + (r[1] - r[0]) * k / 40, q), 0);
            if (q[0] > last) break;
            ASSERT_EQ(BSRF_closest_point(s.get(), q, nullptr, f, uv), 0);
            EXPECT_LT(Distance(q, f), 1e-4) << "x = " << q[0];
        }
    }
}

// Each section keeps its own range before the extension, whatever that range
// is: the surface's edges are the section carried to the guide's ends.
TEST(TouchSweep, SectionsAreCutToTheirRangeBeforeExtension) {
    Balance balance;
    Evaluator guide = Line(0, 0, 0, 10, 0, 0), touch = Winding(10);
    testsupport::Curve c(testsupport::MakeCurve(2, {2, 2, 5, 5}, {{0, 0, 0, 1}, {0, 3, 0, 1}}));
    Evaluator section(ev09p1(c.release()));
    Touch in(guide.get(), touch.get(), section.get());
    int st = -1;
    Surface s = in.Sweep(&st);
    ASSERT_EQ(st, 0);
    ASSERT_TRUE(s);
    double p[3];
    Corner(s.get(), 0, 0, p);
    EXPECT_NEAR(Distance(p, std::vector<double>{0, 0, 0}.data()), 0, 1e-9);
    Corner(s.get(), 1, 0, p);
    EXPECT_NEAR(Distance(p, std::vector<double>{0, 3, 0}.data()), 0, 1e-9);
    // at the far end the section has turned with the touch curve (angle 2 rad)
    Corner(s.get(), 1, 1, p);
    EXPECT_NEAR(p[0], 10, 1e-9);
    EXPECT_NEAR(std::hypot(p[1], p[2]), 3, 1e-6);
    EXPECT_NEAR(std::atan2(p[2], p[1]), 2, 1e-3);
}

// The section at a traced point takes T from the orientation curve's tangent
// at the point's orientation parameter and stores that curve's point; a tangent shorter than the length
// tolerance there fails the section: the orientation curve runs along x for 5
// over [0, 0.5] and for 1e-7 only over [0.5, 1].
TEST(TouchSweep, ATracedSectionNeedsAnOrientationTangent) {
    Balance balance;
    Evaluator guide = Line(0, 0, 0, 10, 0, 0), touch = Winding(10), section = Line(0, 0, 0, 0, 3, 0);
    testsupport::Curve o(
        testsupport::MakeCurve(2, {0, 0, 0.5, 1, 1}, {{0, 5, 5, 1}, {5, 5, 5, 1}, {5 + 1e-7, 5, 5, 1}}));
    Evaluator orientation(ev09p1(o.release()));
    Touch in(guide.get(), touch.get(), section.get());
    in.d.orientation_type = 3;
    in.d.orientation_curve = orientation.get();
    STYSWEEP_clay_params_t params{};
    ASSERT_EQ(STYSWEEP__init_clay_sweeper(&params, &in.d), 0);
    BSRF_trace_s trace{};
    STYSWEEP_clay_start_t start{};
    ASSERT_EQ(STYSWEEP__clay_trace_start(&params, &trace, &start), 0);
    trace.user = start.user;
    for (const double at : {0.25, 0.75}) {
        SCOPED_TRACE(at);
        BSRF_trace_point_s point{};
        point.params[0] = start.values[0];
        point.params[1] = start.values[1];
        point.params[2] = at;
        std::copy(start.normal, start.normal + 3, point.normal);
        if (at < 0.5) {
            EXPECT_EQ(STYSWEEP__clay_trace_section(&trace, &point), 0);
            EXPECT_NEAR(point.direction[0], 1.0, 1e-12);
            // the orientation curve's point there is stored with it
            EXPECT_LT(Distance(point.orientation_point, std::vector<double>{2.5, 5, 5}.data()), 1e-12);
        } else {
            EXPECT_NE(STYSWEEP__clay_trace_section(&trace, &point), 0);
        }
        EVC_free(point.curve);
    }
    STYSWEEP__clay_trace_free_user(start.user);
    STYSWEEP__free_clay_params(&params);
}

TEST(TouchSweep, FailuresAre670961WithNothingLeft) {
    Balance balance;
    Evaluator guide = Line(0, 0, 0, 10, 0, 0), touch = Winding(10), section = Line(0, 0, 0, 0, 3, 0);
    // never meets the touch curve, not even along its extension
    Evaluator far_section = Line(0, 0, 0, 0, 0.5, 0.5);
    Evaluator off_guide = Line(0, 1, 1, 0, 3, 1);  // misses the guide
    struct Case {
        const char* what;
        CALC_CURVE_struct_s* section;
        int type;
    } cases[] = {{"orientation type 3 without a curve", section.get(), 3},
                 {"no orientation kind", section.get(), 1},
                 {"section misses the touch curve", far_section.get(), 0},
                 {"section misses the guide", off_guide.get(), 0},
                 {"no section", nullptr, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Touch in(guide.get(), touch.get(), c.section);
        in.d.orientation_type = c.type;
        int st = 0;
        EXPECT_EQ(in.Sweep(&st), nullptr);
        EXPECT_EQ(st, 670961);
    }
    // refused before any conversion: no kernel curve is ever made
    Touch in(guide.get(), touch.get(), section.get());
    in.d.orientation_type = 3;
    STYSWEEP_clay_params_t params{};
    const int before = TK_SESSION_ask_entity_count();
    EXPECT_EQ(STYSWEEP__init_clay_sweeper(&params, &in.d), 1);
    EXPECT_EQ(params.guide_list, nullptr);
    EXPECT_EQ(TK_SESSION_ask_entity_count(), before);
    // two section records are refused too
    Touch two(guide.get(), touch.get(), section.get());
    two.d.section_count = 2;
    EXPECT_EQ(STYSWEEP__init_clay_sweeper(&params, &two.d), 1);
}

// The parameters of the sweep as filled from the input: one guide, one touch
// curve, trace mode 3, no indices, the kind of the orientation type, touch and
// step tolerances of 1e-6, the fixed vector of kind 2 and a scale of 1.
TEST(TouchSweep, ParametersFilledFromTheInput) {
    Balance balance;
    Evaluator guide = Line(0, 0, 0, 10, 0, 0), touch = Winding(10), section = Line(0, 0, 0, 0, 3, 0);
    Touch in(guide.get(), touch.get(), section.get());
    in.d.orientation_type = 2;
    in.d.orientation_vector[0] = 1.0;
    STYSWEEP_clay_params_t params{};
    ASSERT_EQ(STYSWEEP__init_clay_sweeper(&params, &in.d), 0);
    EXPECT_EQ(params.guide_count, 1);
    EXPECT_EQ(params.touch_count, 1);
    EXPECT_EQ(params.aux_count, 1);
    EXPECT_EQ(params.has_orientation_curve, 0);
    EXPECT_EQ(params.trace_mode, 3);
    EXPECT_EQ(params.indices[0], -1);
    EXPECT_EQ(params.indices[1], -1);
    EXPECT_EQ(params.orientation_kind, 2);
    EXPECT_EQ(params.touch_tolerance, 1e-6);
    EXPECT_EQ(params.step_tolerance, 1e-6);
    EXPECT_EQ(params.fixed_vector[0], 1.0);
    EXPECT_EQ(params.scale, 1.0);
    EXPECT_NE(params.guide_list, nullptr);
    EXPECT_NE(params.touch_list, nullptr);
    EXPECT_NE(params.section, nullptr);
    STYSWEEP__free_clay_params(&params);
}

// The oriented evaluators' secondary entry answers a variant value other than
// 0, 1 and 2 with 1 (no solve), the point untouched: 0 would report a point
// solved that no evaluator looked at.
TEST(TouchSweep, OtherVariantsOfTheOrientedEvaluatorSolveNothing) {
    BSRF_trace_s trace{};
    BSRF_trace_point_s point{};
    point.params[0] = 0.25, point.unknowns[0] = 3.0;
    for (int variant : {-1, 3, 4}) {
        EXPECT_EQ(STYSWEEP__clay_trace_eval_oriented_variant(&trace, &point, variant), 1) << variant;
        EXPECT_EQ(point.params[0], 0.25);
        EXPECT_EQ(point.unknowns[0], 3.0);
    }
}

}  // namespace
