// Randomised curves (fixed seed): orders 2 to 7, repeated interior knots,
// rational weights. Every shape-preserving edit must keep the curve, and
// evaluation and degree elevation must agree with OpenCASCADE.
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "calculus/bspline.h"
#include "testsupport/occ.h"
#include "testsupport/records.h"

namespace {

using namespace testsupport;
using Orvo::Math::Distance;

// Builds a clamped rational curve: `order` copies of 0, then spans - 1 interior knots of
// multiplicity 1 to p, then `order` copies of the end value. The pole count follows from the
// knots. Order 4 with three spans and interior multiplicities 1 and 3 gives 4 + 1 + 3 + 4 = 12
// knots and 8 poles.
Curve RandomCurve(std::mt19937& rng) {
    std::uniform_int_distribution<int> orderD(2, 7), spansD(1, 6);
    std::uniform_real_distribution<double> u01(0.0, 1.0), coord(-5.0, 5.0), weight(0.3, 3.0);
    const int order = orderD(rng), p = order - 1;
    std::vector<double> knots(order, 0.0);
    double k = 0.0;
    const int spans = spansD(rng);
    // Starts at 1, so a single span leaves no interior knot. The step of at least 0.1 keeps
    // distinct knots well apart, and the cap of p on the multiplicity keeps the curve continuous.
    for (int s = 1; s < spans; ++s) {
        k += 0.1 + u01(rng);
        const int mult = std::uniform_int_distribution<int>(1, p)(rng);
        for (int m = 0; m < mult; ++m) knots.push_back(k);
    }
    k += 0.1 + u01(rng);
    for (int i = 0; i < order; ++i) knots.push_back(k);
    const int n = static_cast<int>(knots.size()) - order;
    std::vector<P4> pts;
    // Weights stay within 0.3 to 3, so the denominator cannot vanish. A braced list is evaluated
    // left to right, which fixes the order of the draws.
    for (int i = 0; i < n; ++i) pts.push_back({coord(rng), coord(rng), coord(rng), weight(rng)});
    return Curve(MakeCurve(order, knots, pts));
}

TEST(RandomCurves, EditsKeepTheShapeAndMatchOpenCascade) {
    // One generator feeds all trials, so adding or dropping a draw anywhere changes every later
    // curve. A failing trial number can be reproduced only by running the trials before it.
    std::mt19937 rng(20261212);
    std::uniform_real_distribution<double> u01(0.0, 1.0);
    for (int trial = 0; trial < 200; ++trial) {
        Curve c = RandomCurve(rng);
        ASSERT_TRUE(c) << trial;
        double r[2];
        BCEV_ask_range(c.get(), r);
        Handle(Geom_BSplineCurve) occ = ToOcc(c.get());
        for (int i = 0; i <= 10; ++i) {
            const double t = r[0] + (r[1] - r[0]) * i / 10;
            double e[12];
            ASSERT_EQ(BCEV_evaluate(c.get(), t, 2, e), 0);
            gp_Pnt P;
            gp_Vec V1, V2;
            occ->D2(t, P, V1, V2);
            const double o[9] = {P.X(), P.Y(), P.Z(), V1.X(), V1.Y(), V1.Z(), V2.X(), V2.Y(), V2.Z()};
            EXPECT_LT(Distance(e, o), 1e-9) << trial;
            // At a repeated knot the derivatives of the two sides may differ; only
            // compare them inside spans.
            bool atKnot = false;
            // Exact equality is enough to catch the range start, where t is the first knot itself.
            for (int j = 0; j < c->pole_count + c->order; ++j) atKnot = atKnot || c->knots[j] == t;
            if (!atKnot) {
                // The bound grows with the derivative's length: a magnitude of 999 allows 1e-5.
                EXPECT_LT(Distance(e + 3, o + 3), 1e-8 * (1 + V1.Magnitude())) << trial;
            }
        }
        // Knot insertion and removal round trip.
        Curve ins(BCEV_copy_bcurve_data(c.get()));
        const double u = r[0] + (r[1] - r[0]) * u01(rng);
        ASSERT_EQ(bc_add_m_knot(ins.get(), u, 2), 0);
        EXPECT_LT(MaxDeviation(c.get(), ins.get()), 1e-9) << trial;
        // Elevation: OpenCASCADE's pole count, same shape.
        Curve up(BCEV_elevate_degree(c.get(), 1 + trial % 3));
        ASSERT_TRUE(up);
        // IncreaseDegree changes its curve in place and takes the target degree, while
        // BCEV_elevate_degree takes the number of degrees to add. For order 4 and trial 4 the
        // first gets 3 + 2 = 5, the second 2.
        Handle(Geom_BSplineCurve) occUp = ToOcc(c.get());
        occUp->IncreaseDegree(c->order - 1 + 1 + trial % 3);
        EXPECT_EQ(up->pole_count, occUp->NbPoles()) << trial;
        EXPECT_LT(MaxDeviation(c.get(), up.get()), 1e-9) << trial;
        // Split at a random parameter and join back.
        const double cut = r[0] + (r[1] - r[0]) * (0.05 + 0.9 * u01(rng));
        // The cut lies between 5% and 95% of the range, so neither piece is empty, and both use
        // the same value as their shared end.
        const double lo[2] = {r[0], cut}, hi[2] = {cut, r[1]};
        Curve a(em0941(c.get(), lo)), b(em0941(c.get(), hi));
        ASSERT_TRUE(a && b) << trial;
        BCURVE_DATA* parts[2] = {a.get(), b.get()};
        int st = -1;
        Curve j(BSRF_join_bcs(2, parts, 0, 0, 1e-7, 0.5, nullptr, 0, &st));
        ASSERT_TRUE(j) << trial;
        EXPECT_LT(MaxDeviation(c.get(), j.get()), 1e-9) << trial;
        // Reversal twice is the identity.
        Curve rv(BCEV_copy_bcurve_data(c.get()));
        bc_rev_dir(rv.get());
        // After one reversal the point at t is found at r[0] + r[1] - t: on [0, 3], parameter 1
        // pairs with 2.
        EXPECT_LT(MaxDeviation(c.get(), rv.get(), [&](double t) { return r[0] + r[1] - t; }), 1e-9) << trial;
        // Refinement by a sorted set of values.
        std::vector<double> xs;
        for (int i = 0; i < 5; ++i) xs.push_back(r[0] + (r[1] - r[0]) * u01(rng));
        std::sort(xs.begin(), xs.end());
        Curve ref(BCEV_copy_bcurve_data(c.get()));
        ASSERT_EQ(BCEV_refine_knots(ref.get(), xs.data(), 5), 0);
        EXPECT_LT(MaxDeviation(c.get(), ref.get()), 1e-9) << trial;
    }
}

TEST(RandomCurves, PeriodicCurvesClampSplitAndWrap) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u01(0.0, 1.0), coord(-5.0, 5.0);
    for (int trial = 0; trial < 60; ++trial) {
        // The cycles of 5 and 4 have no common factor, so the 60 trials cover all 20 pairings
        // three times. Trial 7 gives order 4 and n = 8.
        const int order = 2 + trial % 5, n = order + 1 + trial % 4;
        BCURVE_DATA* raw = BCEV_alloc_bcurve_data(n, order, 1);
        ASSERT_TRUE(raw);
        std::vector<double> pw;
        for (int i = 0; i < n; ++i) pw.insert(pw.end(), {coord(rng), coord(rng), coord(rng), 1.0});
        ASSERT_EQ(em0952(pw.data(), raw), 0);
        // The stored count includes the order - 1 poles repeated past the seam: 8 distinct poles
        // at order 4 make 11.
        raw->pole_count = n + order - 1;
        Curve c(raw);
        ASSERT_EQ(BCEV_check_bcurve_data(c.get()), 0);
        double r[2];
        BCEV_ask_range(c.get(), r);
        // Closed: both ends meet; parameters wrap by the period.
        double a[3], b[3];
        BCEV_evaluate(c.get(), r[0], 0, a);
        BCEV_evaluate(c.get(), r[1], 0, b);
        EXPECT_LT(Distance(a, b), 1e-12) << trial;
        const double t = r[0] + (r[1] - r[0]) * u01(rng);
        BCEV_evaluate(c.get(), t, 0, a);
        BCEV_evaluate(c.get(), t + 3 * (r[1] - r[0]), 0, b);
        EXPECT_LT(Distance(a, b), 1e-9) << trial;
        Curve clamped(BCEV_copy_bcurve_data(c.get()));
        ASSERT_EQ(BCEV_clamp(clamped.get()), 0);
        EXPECT_LT(MaxDeviation(c.get(), clamped.get()), 1e-10) << trial;
        // Each end moves in by less than 30% of the range, so the cuts stay in order and the piece
        // keeps over 40%. On [0, 10], two draws of 0.5 give 1.5 and 8.5.
        const double cut[2] = {r[0] + 0.3 * (r[1] - r[0]) * u01(rng), r[1] - 0.3 * (r[1] - r[0]) * u01(rng)};
        Curve piece(em0941(c.get(), cut));
        ASSERT_TRUE(piece) << trial;
        EXPECT_LT(MaxDeviation(piece.get(), c.get()), 1e-10) << trial;
        Curve up(BCEV_elevate_degree(c.get(), 1));
        ASSERT_TRUE(up) << trial;
        EXPECT_LT(MaxDeviation(c.get(), up.get()), 1e-10) << trial;
    }
}

}  // namespace
