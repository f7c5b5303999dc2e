// Closest points on random B-curves and B-surfaces (fixed seeds: rational,
// periodic and with repeated knots, corners and folds) against two independent
// references, OpenCASCADE's projections and SISL's closest points, with probes
// near the geometry and far from it: ours is never farther than the nearer of
// the two (they miss minima at corners and boundaries now and then; ours may
// then be nearer).
#include <GeomAPI_ProjectPointOnCurve.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "calculus/bspline.h"
#include "calculus/evaluator.h"
#include "calculus/surface.h"
#include "testsupport/occ.h"
#include "testsupport/records.h"
#include "testsupport/sisl.h"

namespace {

using namespace testsupport;

// Our answers may beat a reference's by any amount but lose by rounding only.
constexpr double kSlack = 1e-9;

// A knot vector of an order: clamped, with `spans` spans and interior knots of
// random multiplicity up to the degree (full multiplicity makes corners).
std::vector<double> RandomKnots(std::mt19937& rng, int order, int spans) {
    std::uniform_real_distribution<double> gap(0.2, 1.2);
    std::uniform_int_distribution<int> mult(1, order - 1);
    std::vector<double> K(order, 0.0);
    double k = 0.0;
    for (int s = 1; s < spans; ++s) {
        k += gap(rng);
        const int m = mult(rng);
        for (int i = 0; i < m; ++i) K.push_back(k);
    }
    k += gap(rng);
    for (int i = 0; i < order; ++i) K.push_back(k);
    return K;
}

// Probes: near points (a point of the geometry moved by up to 0.5) and far ones
// (10 to 20 away in a random direction).
std::vector<std::array<double, 3>> Probes(std::mt19937& rng, const std::vector<std::array<double, 3>>& on) {
    std::uniform_real_distribution<double> u(-1.0, 1.0), far(10.0, 20.0);
    std::vector<std::array<double, 3>> probes;
    for (const auto& x : on) {
        probes.push_back({x[0] + 0.5 * u(rng), x[1] + 0.5 * u(rng), x[2] + 0.5 * u(rng)});
        double d[3] = {u(rng), u(rng), u(rng)};
        const double n = std::hypot(d[0], d[1], d[2]) + 1e-12, f = far(rng);
        probes.push_back({x[0] + f * d[0] / n, x[1] + f * d[1] / n, x[2] + f * d[2] / n});
    }
    return probes;
}

TEST(ClosestReference, CurvesNeverFartherThanOpenCascadeOrSisl) {
    std::mt19937 rng(4242);
    std::uniform_real_distribution<double> coord(-5.0, 5.0), weight(0.3, 3.0), u01(0.0, 1.0);
    int nearer = 0, probes = 0;
    for (int trial = 0; trial < 60; ++trial) {
        const int order = 2 + trial % 5;
        const bool periodic = trial % 4 == 3, rational = trial % 2 == 1;
        std::vector<double> K;
        int n;
        if (periodic) {
            n = order + 1 + trial % 3;
            K = PeriodicKnots(n, order);
        } else {
            K = RandomKnots(rng, order, 1 + trial % 5);
            n = static_cast<int>(K.size()) - order;
        }
        std::vector<P4> pts;
        for (int i = 0; i < n; ++i) pts.push_back({coord(rng), coord(rng), coord(rng), rational ? weight(rng) : 1.0});
        if (periodic)
            for (int i = 0; i < order - 1; ++i) pts.push_back(pts[i]);
        Evaluator h(ev09p1(MakeCurve(order, K, pts, periodic ? 1 : 0)));
        ASSERT_TRUE(h) << trial;
        const BCURVE_DATA* b = EVC_ask_bcurve_data(h.get());
        Handle(Geom_BSplineCurve) occ = ToOcc(b);
        SislCurve sisl(b);
        double r[2];
        BCEV_ask_range(b, r);
        std::vector<std::array<double, 3>> on;
        for (int i = 0; i < 4; ++i) {
            std::array<double, 3> x;
            ASSERT_EQ(evcrve(h.get(), 0, r[0] + (r[1] - r[0]) * u01(rng), x.data()), 0);
            on.push_back(x);
        }
        for (const auto& P : Probes(rng, on)) {
            double t, q[3];
            ASSERT_GE(em015c(P.data(), h.get(), 0, 0.0, 0, &t, q), 1) << trial;
            const double ours = std::hypot(q[0] - P[0], q[1] - P[1], q[2] - P[2]);
            // OpenCASCADE answers feet only: its ends compete as well.
            const gp_Pnt gp(P[0], P[1], P[2]);
            double ref = std::min(gp.Distance(occ->Value(r[0])), gp.Distance(occ->Value(r[1])));
            GeomAPI_ProjectPointOnCurve proj(gp, occ);
            if (proj.NbPoints() > 0) ref = std::min(ref, proj.LowerDistance());
            double par = 0, dist = INFINITY;
            int st = 0;
            s1957(sisl.c, const_cast<double*>(P.data()), 3, 1e-12, 1e-10, &par, &dist, &st);
            if (st >= 0) ref = std::min(ref, dist);
            EXPECT_LE(ours, ref + kSlack * (1 + ref)) << "trial " << trial << " order " << order;
            nearer += ours < ref - 1e-7;
            ++probes;
        }
    }
    RecordProperty("nearer_than_both", nearer);
    RecordProperty("probes", probes);
}

TEST(ClosestReference, SurfacesNeverFartherThanOpenCascadeOrSisl) {
    std::mt19937 rng(777);
    std::uniform_real_distribution<double> u01(0.0, 1.0), bump(-1.5, 1.5), weight(0.4, 2.5);
    int nearer = 0, probes = 0;
    for (int trial = 0; trial < 24; ++trial) {
        const int ku = 2 + trial % 3, kv = 2 + (trial / 3) % 3;
        const bool periodic = trial % 6 == 5, rational = trial % 2 == 0;
        std::vector<double> KU = periodic ? PeriodicKnots(ku + 2, ku) : RandomKnots(rng, ku, 1 + trial % 3);
        std::vector<double> KV = RandomKnots(rng, kv, 1 + (trial / 2) % 3);
        const int nu = static_cast<int>(KU.size()) - ku, nv = static_cast<int>(KV.size()) - kv;
        const int distinct = periodic ? nu - (ku - 1) : nu;
        std::vector<P4> pts;
        for (int j = 0; j < nv; ++j) {
            const size_t rowStart = pts.size();
            for (int i = 0; i < distinct; ++i) {
                // A wavy sheet, or a tube around the z axis when periodic in u.
                const double a = 2 * M_PI * i / distinct;
                if (periodic)
                    pts.push_back({3 * std::cos(a) + 0.3 * bump(rng), 3 * std::sin(a), 1.5 * j + 0.3 * bump(rng), 1.0});
                else
                    pts.push_back({1.5 * i + 0.2 * bump(rng), 1.5 * j + 0.2 * bump(rng), bump(rng), 1.0});
                if (rational) pts.back().w = weight(rng);
            }
            for (int i = 0; i < nu - distinct; ++i) pts.push_back(pts[rowStart + i]);
        }
        Surface s(MakeSurface(ku, kv, KU, KV, pts, periodic ? 1 : 0, 0));
        ASSERT_TRUE(s) << trial;
        Handle(Geom_BSplineSurface) occ = ToOcc(s.get());
        SislSurf sisl(s.get());
        double box[4];
        BSRF_ask_box(s.get(), box);
        std::vector<std::array<double, 3>> on;
        for (int i = 0; i < 5; ++i) {
            const double uv[2] = {box[0] + (box[1] - box[0]) * u01(rng), box[2] + (box[3] - box[2]) * u01(rng)};
            SRF_VALUE val;
            ASSERT_EQ(ev4300(s.get(), 0, uv, &val), 0);
            on.push_back({val.position[0], val.position[1], val.position[2]});
        }
        for (const auto& P : Probes(rng, on)) {
            double q[3], uv[2];
            ASSERT_EQ(BSRF_closest_point(s.get(), P.data(), nullptr, q, uv), 0) << trial;
            const double ours = std::hypot(q[0] - P[0], q[1] - P[1], q[2] - P[2]);
            double ref = INFINITY;
            GeomAPI_ProjectPointOnSurf proj(gp_Pnt(P[0], P[1], P[2]), occ);
            if (proj.NbPoints() > 0) ref = proj.LowerDistance();
            double par[2] = {0, 0}, dist = INFINITY;
            int st = 0;
            s1958(sisl.s, const_cast<double*>(P.data()), 3, 1e-12, 1e-10, par, &dist, &st);
            if (st >= 0) ref = std::min(ref, dist);
            EXPECT_LE(ours, ref + kSlack * (1 + ref)) << "trial " << trial;
            nearer += ours < ref - 1e-7;
            ++probes;
        }
    }
    RecordProperty("nearer_than_both", nearer);
    RecordProperty("probes", probes);
}

}  // namespace
