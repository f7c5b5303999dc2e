// The marching trace engine: it follows a caller's solution family from a start
// point to both ends of the guide in guide order, halves steps where the
// evaluator fails and grows them back, calls the section call-back at every
// point (state word 0 at the start only), fails where it cannot go on, and
// frees its points and attached curves. Its kernel B-splines evaluate in part
// units and come back as the same B-curve records.
#include "calculus/trace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "calculus/bspline.h"
#include "numera/vector.h"
#include "testsupport/evaluator_memory.h"
#include "testsupport/records.h"
#include "tvkernel/tvkernel.h"

namespace {

using testsupport::Evaluator;

struct Lists {
    b_spline_list_struct* lists[2] = {nullptr, nullptr};
    Lists() {
        // guide: x from 0 to 10 on [0, 10]; second curve: any line
        testsupport::Curve g(testsupport::MakeCurve(2, {0, 0, 10, 10}, {{0, 0, 0, 1}, {10, 0, 0, 1}}));
        testsupport::Curve h(testsupport::MakeCurve(2, {0, 0, 100, 100}, {{0, 1, 0, 1}, {100, 1, 0, 1}}));
        b_spline_struct* a = BSRF_TraceMakeBsplineFromBCurve(g.get(), 0);
        b_spline_struct* b = BSRF_TraceMakeBsplineFromBCurve(h.get(), 0);
        lists[0] = BSRF_TraceMakeBsplineList(1, &a);
        lists[1] = BSRF_TraceMakeBsplineList(1, &b);
    }
    ~Lists() {
        for (auto* l : lists) BSRF_TraceFreeBsplineList(l);
    }
};

// The family u = g^2; the evaluator only converges from a prediction within
// 0.004 of the answer (linear extrapolation over a full step of 0.2 misses by
// 0.04), and never inside (4, 4.5) when `gap` is set.
struct Family {
    bool gap = false;
    std::vector<int> states;
    int attached = 0;
};

int Solve(BSRF_trace_s* trace, BSRF_trace_point_s* p) {
    auto* f = static_cast<Family*>(trace->user);
    const double g = p->params[0];
    if (f->gap && g > 4 && g < 4.5) return 1;
    if (trace->state != 0 && std::fabs(p->params[1] - g * g) > 0.004) return 1;
    p->params[1] = g * g;
    return 0;
}

// The secondary evaluator: the guide parameter from the second one (variant 1).
int SolveGuide(BSRF_trace_s* trace, BSRF_trace_point_s* p, int variant) {
    (void)trace;
    if (variant != 1 || p->params[1] < 0) return 1;
    p->params[0] = std::sqrt(p->params[1]);
    return 0;
}

int Section(BSRF_trace_s* trace, BSRF_trace_point_s* p) {
    auto* f = static_cast<Family*>(trace->user);
    f->states.push_back(trace->state);
    if (f->states.size() % 3 == 0) {  // a curve on some points, freed with the trace
        const double s[3] = {p->params[0], 0, 0}, v[3] = {0, 1, 0};
        p->curve = kfp_c03(s, v, 1.0);
        p->flags |= BSRF_TRACE_POINT_HAS_CURVE;
        ++f->attached;
    }
    return 0;
}

TEST(Trace, MarchesToBothEndsInGuideOrder) {
    testsupport::MemoryBalance balance;
    const int entities = TK_SESSION_ask_entity_count();
    {
        Lists l;
        Family family;
        BSRF_trace_s trace{};
        ASSERT_EQ(BSRF_TraceInit(l.lists, 2, Section, Solve, nullptr, nullptr, &family, &trace), 0);
        EXPECT_EQ(trace.parms.mode, 4);
        EXPECT_DOUBLE_EQ(trace.parms.step_control, 0.02);
        const double values[4] = {3, 9, 0, 0}, a[3] = {3, 0, 0}, b[3] = {9, 1, 0};
        BSRF_trace_point_s* start = BSRF_TraceMakePoint(&trace, values, 2, a, b);
        ASSERT_TRUE(start);
        BSRF_trace_result_s* r = nullptr;
        ASSERT_EQ(BSRF_TraceFromPoint(&trace, start, nullptr, nullptr, &r), 0);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->guide_count, 1);
        ASSERT_GT(r->point_count, 50);  // steps of 0.2 at most, some halved
        EXPECT_EQ(r->points[0]->params[0], 0.0);
        EXPECT_EQ(r->points[r->point_count - 1]->params[0], 10.0);
        double largest = 0;
        for (int i = 1; i < r->point_count; ++i) {
            const double g = r->points[i]->params[0], step = g - r->points[i - 1]->params[0];
            EXPECT_GT(step, 0);
            largest = std::max(largest, step);
            EXPECT_DOUBLE_EQ(r->points[i]->params[1], g * g);
        }
        EXPECT_LE(largest, 0.2 + 1e-12);
        // one call per point, state word 0 for the start only
        ASSERT_EQ(family.states.size(), static_cast<std::size_t>(r->point_count));
        EXPECT_EQ(family.states[0], 0);
        EXPECT_EQ(std::count(family.states.begin(), family.states.end(), 0), 1);
        EXPECT_GT(family.attached, 0);
        BSRF_TraceFree(&trace);
        // a gap the evaluator cannot cross fails the trace
        family = Family{};
        family.gap = true;
        ASSERT_EQ(BSRF_TraceInit(l.lists, 2, Section, Solve, nullptr, nullptr, &family, &trace), 0);
        start = BSRF_TraceMakePoint(&trace, values, 2, a, b);
        EXPECT_EQ(BSRF_TraceFromPoint(&trace, start, nullptr, nullptr, &r), 1);
        EXPECT_EQ(r, nullptr);
        BSRF_TraceFree(&trace);
        // the secondary evaluator, the guide parameter free, carries it across
        family = Family{};
        family.gap = true;
        ASSERT_EQ(BSRF_TraceInit(l.lists, 2, Section, Solve, SolveGuide, nullptr, &family, &trace), 0);
        start = BSRF_TraceMakePoint(&trace, values, 2, a, b);
        ASSERT_EQ(BSRF_TraceFromPoint(&trace, start, nullptr, nullptr, &r), 0);
        int in_gap = 0;
        for (int i = 0; i < r->point_count; ++i) in_gap += r->points[i]->params[0] > 4 && r->points[i]->params[0] < 4.5;
        EXPECT_GT(in_gap, 0);
        EXPECT_EQ(r->points[r->point_count - 1]->params[0], 10.0);
        BSRF_TraceFree(&trace);
    }
    EXPECT_EQ(TK_SESSION_ask_entity_count(), entities);
}

TEST(TraceBspline, KernelCurvesKeepTheRecordInPartUnits) {
    testsupport::MemoryBalance balance;
    // a rational quadratic (a quarter circle) on [2, 5]
    const double w = std::sqrt(0.5);
    testsupport::Curve c(testsupport::MakeCurve(3, {2, 2, 2, 5, 5, 5}, {{1, 0, 0, 1}, {1, 1, 0, w}, {0, 1, 0, 1}}));
    b_spline_struct* b = BSRF_TraceMakeBsplineFromBCurve(c.get(), 0);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->start, 2);
    EXPECT_EQ(b->end, 5);
    for (double t : {2.0, 2.7, 4.1, 5.0}) {
        double p[6], q[6];
        ASSERT_EQ(BSRF_TraceEvaluateBsplineCurve(b, t, 1, p), 0);
        ASSERT_EQ(BCEV_evaluate(c.get(), t, 1, q), 0);
        for (int k = 0; k < 6; ++k) EXPECT_NEAR(p[k], q[k], 1e-12);
    }
    testsupport::Curve back(BSRF_TraceBsplineCurveData(b));
    ASSERT_TRUE(back);
    ASSERT_EQ(back->pole_count, 3);
    for (int k = 0; k < 12; ++k) EXPECT_NEAR(back->poles[k], c->poles[k], 1e-12);
    // the closest point on a set of curves
    b_spline_list_struct* list = BSRF_TraceMakeBsplineList(1, &b);
    const double far[3] = {2, 2, 0};
    int index = -1;
    double t = 0, q[3];
    ASSERT_EQ(BSRF_TraceClosestPointOnCurveSet(list, far, &index, &t, q), 0);
    EXPECT_EQ(index, 0);
    EXPECT_NEAR(q[0], w, 1e-9);
    EXPECT_NEAR(q[1], w, 1e-9);
    BSRF_TraceFreeBsplineList(list);
}

}  // namespace
