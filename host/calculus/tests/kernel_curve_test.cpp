// Kernel curves and edges through the evaluators: part units, ranges,
// closure, reversal and the services that build on evaluation.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "calculus/evaluator.h"
#include "numera/tol.h"
#include "testsupport/records.h"
#include "tvkernel/tvkernel.h"

namespace {

using namespace testsupport;

TEST(KernelCurves, CircleInPartUnits) {
    // A kernel circle of radius 0.002 (kernel metres) is a 2 mm circle for the part.
    TK_CIRCLE_sf_s sf{{{{1e-3, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}}, 0.002};
    // Kernel lengths reach the test multiplied by kernel_to_part, so expected values are scaled
    // from the kernel's own numbers instead of being written as fixed part lengths.
    TK_ENTITY_t circle = 0;
    ASSERT_EQ(TK_CIRCLE_create(&sf, &circle), TK_ERROR_no_errors);
    Evaluator c(EVC_create_kernel_curve(circle));
    ASSERT_TRUE(c);
    EXPECT_EQ(EVC_ask_curve_type(c.get()), EVC_kernel);
    EXPECT_EQ(c->closure, 1);
    double r[2];
    evcrvp(c.get(), r);
    // Asking for one derivative fills six values: the position, then the first derivative from
    // e[3].
    double e[6];
    ASSERT_EQ(evcrve(c.get(), 1, r[0] + 0.25 * (r[1] - r[0]), e), 0);
    const double k2p = pxsfac.kernel_to_part;
    // The centre is off the origin in x, so its scaled offset is taken away first; an evaluator
    // that scaled the radius but not the position would fail here.
    EXPECT_NEAR(std::hypot(e[0] - 1e-3 * k2p, e[1]), 0.002 * k2p, 1e-9);
    EXPECT_NEAR(ev_crv_length(c.get(), r, 0), 2 * M_PI * 0.002 * k2p, 1e-8);
    // Closest point of a part-space point.
    const double p[3] = {1e-3 * k2p + 10, 0, 0};
    double t, q[3];
    ASSERT_GE(em015c(p, c.get(), 0, 0, 0, &t, q), 1);
    // The point lies 10 part units from the centre along +x, so the nearest point is where the
    // circle crosses that axis: centre plus radius.
    EXPECT_NEAR(q[0], (1e-3 + 0.002) * k2p, 1e-9);

    CALC_CURVE_struct_s* rev = nullptr;
    // The reversal is a separate evaluator with its own owner; c stays usable and is compared with
    // it below.
    ASSERT_EQ(ev_rev_dir(c.get(), &rev), 0);
    Evaluator rv(rev);
    double a[6], b[6];
    evcrve(c.get(), 1, r[0] + 0.1, a);
    // Both curves cover the same range, so r[0] + 0.1 on one matches r[1] - 0.1 on the other:
    // equal positions and opposite derivatives.
    evcrve(rv.get(), 1, r[1] - 0.1, b);
    for (int d = 0; d < 3; ++d) {
        EXPECT_NEAR(a[d], b[d], 1e-12);
        EXPECT_NEAR(a[3 + d], -b[3 + d], 1e-12);
    }
    EXPECT_EQ(EVC_create_kernel_curve(0), nullptr);
}

TEST(KernelCurves, EdgesOfABlock) {
    TK_AXIS2_sf_s frame{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}};
    TK_ENTITY_t body = 0;
    ASSERT_EQ(TK_BODY_create_solid_block(0.01, 0.02, 0.03, &frame, &body), TK_ERROR_no_errors);
    int n = 0;
    TK_ENTITY_t* edges = nullptr;
    ASSERT_EQ(TK_BODY_ask_edges(body, &n, &edges), TK_ERROR_no_errors);
    ASSERT_EQ(n, 12);
    double total = 0.0;
    for (int i = 0; i < n; ++i) {
        Evaluator c(EVC_create_edge_curve(edges[i]));
        ASSERT_TRUE(c);
        double r[2];
        evcrvp(c.get(), r);
        total += ev_crv_length(c.get(), r, 0);
        // Its B-curve image runs between the same end points.
        int st = -1;
        BCURVE_DATA* b = em0960(c.get(), 1, &st);
        // A straight edge must convert too, and the B-curve is released before the next edge is
        // taken.
        ASSERT_TRUE(b);
        ev0952(b);
    }
    TK_MEMORY_free(edges);
    // Four edges of each length: 10, 20 and 30 mm.
    EXPECT_NEAR(total, 4 * (10 + 20 + 30) * (pxsfac.kernel_to_part / 1000), 1e-9);
    // A valid tag of the wrong class gives null, just like a failed creation.
    EXPECT_EQ(EVC_create_edge_curve(body), nullptr);
}

TEST(KernelCurves, FinsLinesAndKernelCurveHandles) {
    TK_AXIS2_sf_s frame{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}};
    TK_ENTITY_t body = 0;
    ASSERT_EQ(TK_BODY_create_solid_block(0.01, 0.02, 0.03, &frame, &body), TK_ERROR_no_errors);
    int n = 0;
    TK_ENTITY_t* edges = nullptr;
    ASSERT_EQ(TK_BODY_ask_edges(body, &n, &edges), TK_ERROR_no_errors);
    int nf = 0;
    TK_ENTITY_t* fins = nullptr;
    ASSERT_EQ(TK_EDGE_ask_fins(edges[0], &nf, &fins), TK_ERROR_no_errors);
    ASSERT_EQ(nf, 2);  // a manifold edge: one fin each way
    int senses = 0;
    for (int i = 0; i < nf; ++i) {
        int sense = 0;
        CALC_CURVE_struct_s* c = nullptr;
        // The handle comes back through the last argument and is owned by the caller, while sense
        // reports separately how the fin runs along the edge.
        ASSERT_EQ(kfp_tv_edge_ev(fins[i], 1e-5, &sense, &c), 0);
        Evaluator h(c);
        ASSERT_TRUE(h);
        EXPECT_TRUE(sense == 1 || sense == -1);
        senses += sense;
        // The handle runs along the edge whatever the fin's sense.
        Evaluator e(EVC_create_edge_curve(edges[0]));
        double a[3], b[3];
        // A sample at 0.3 is off the middle on purpose: a handle running backwards would give the
        // point at 0.7, whereas at 0.5 both directions would agree.
        ASSERT_EQ(evcrve(h.get(), 0, h->start + 0.3 * h->span, a), 0);
        ASSERT_EQ(evcrve(e.get(), 0, e->start + 0.3 * e->span, b), 0);
        for (int d = 0; d < 3; ++d) EXPECT_NEAR(a[d], b[d], 1e-12);
    }
    EXPECT_EQ(senses, 0);  // the two fins run opposite ways
    CALC_CURVE_struct_s* none = nullptr;
    // A body is no fin, so the call returns 1 and leaves the handle null.
    EXPECT_EQ(kfp_tv_edge_ev(body, 1e-5, nullptr, &none), 1);
    EXPECT_EQ(none, nullptr);
    TK_MEMORY_free(fins);
    TK_MEMORY_free(edges);

    const double s[3] = {1, 2, 3}, v[3] = {0, 0, 2}, zero[3] = {0, 0, 0};
    Evaluator line(kfp_c03(s, v, 1.5));
    ASSERT_TRUE(line);
    double r[2], e[3];
    evcrvp(line.get(), r);
    ASSERT_EQ(evcrve(line.get(), 0, r[1], e), 0);
    // The direction is used at its given length: z ends at 3 + 1.5 * 2 = 6, where a unit direction
    // would end at 4.5.
    EXPECT_NEAR(e[2], 6.0, 1e-12);
    // A zero direction or a zero length leaves no line to run along, so both give null.
    EXPECT_EQ(kfp_c03(s, zero, 1.0), nullptr);
    EXPECT_EQ(kfp_c03(s, v, 0.0), nullptr);

    TK_CIRCLE_sf_s sf{{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}}, 0.002};
    TK_ENTITY_t circle = 0;
    ASSERT_EQ(TK_CIRCLE_create(&sf, &circle), TK_ERROR_no_errors);
    Evaluator k(kfp_crv(circle, 2, 2, 0.01));
    ASSERT_TRUE(k);
    EXPECT_EQ(EVC_ask_curve_type(k.get()), EVC_kernel);
}

}  // namespace
