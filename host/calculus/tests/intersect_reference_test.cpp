// Intersections against two independent references, OpenCASCADE's and
// SISL's (fixed seeds): curve/curve on random planar B-curves (rational and
// polynomial, independent pairs and pairs that run close together and cross
// many times at shallow angles), and curve/surface on curves that follow a
// wavy surface and cross it at shallow angles. Every crossing either
// reference finds is one of ours, and every one of ours is a crossing. Near
// touches (a curve lifted off a curve or a surface by a gap within or beyond
// the tolerance) against OpenCASCADE's extrema.
#include <Geom2dAPI_InterCurveCurve.hxx>
#include <GeomAPI_ExtremaCurveCurve.hxx>
#include <GeomAPI_ExtremaCurveSurface.hxx>
#include <GeomAPI_IntCS.hxx>
#include <Geom2d_BSplineCurve.hxx>
#include <TColgp_Array1OfPnt2d.hxx>
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "calculus/bspline.h"
#include "calculus/fitting.h"
#include "calculus/intersect.h"
#include "testsupport/occ.h"
#include "testsupport/records.h"
#include "testsupport/sisl.h"

namespace {

using namespace testsupport;
using Orvo::Math::Cross;
using Orvo::Math::Distance;
using Orvo::Math::Dot;
using Orvo::Math::Norm;

Handle(Geom2d_BSplineCurve) Occ2d(const BCURVE_DATA* c) {
    const int n = c->pole_count;
    TColgp_Array1OfPnt2d poles(1, n);
    TColStd_Array1OfReal weights(1, n);
    for (int i = 0; i < n; ++i) {
        const double* q = c->poles + 4 * i;
        poles.SetValue(i + 1, gp_Pnt2d(q[0] / q[3], q[1] / q[3]));
        weights.SetValue(i + 1, q[3]);
    }
    const FlatKnots k = Flatten(c->knots, n + c->order);
    return new Geom2d_BSplineCurve(poles, weights, k.values, k.mults, c->order - 1);
}

// SISL's crossings as points of curve a (both curves planar: SISL takes them in
// two dimensions).
std::vector<std::array<double, 2>> SislPlanarCrossings(BCURVE_DATA* a, BCURVE_DATA* b) {
    auto make = [](const BCURVE_DATA* c) {
        std::vector<double> knots(c->knots, c->knots + c->pole_count + c->order), coef;
        for (int i = 0; i < c->pole_count; ++i)
            coef.insert(coef.end(), {c->poles[4 * i], c->poles[4 * i + 1], c->poles[4 * i + 3]});
        return newCurve(c->pole_count, c->order, knots.data(), coef.data(), 2, 2, 1);
    };
    SISLCurve *sa = make(a), *sb = make(b);
    const SislCrossings found = SislCurveCurve(sa, sb, 1e-7);
    std::vector<std::array<double, 2>> out;
    for (double t : found.first) {
        double q[3];
        if (BCEV_evaluate(a, t, 0, q) == 0) out.push_back({q[0], q[1]});
    }
    freeCurve(sa);
    freeCurve(sb);
    return out;
}

TEST(IntersectReference, EveryCrossingOpenCascadeOrSislFindsIsOurs) {
    std::mt19937 rng(2024);
    std::uniform_real_distribution<double> coord(-5.0, 5.0), weight(0.5, 2.0), u(-1.0, 1.0);
    int ours = 0, occTotal = 0, sislTotal = 0, moreThanOcc = 0, moreThanSisl = 0;
    for (int trial = 0; trial < 120; ++trial) {
        const int order = 3 + trial % 2, n = order + 2;
        std::vector<double> K(order, 0.0);
        for (int i = 1; i < n - order + 1; ++i) K.push_back(double(i) / (n - order + 1));
        K.insert(K.end(), order, 1.0);
        // Odd trials: b follows a within 0.05 or 5e-4 and crosses it at shallow angles.
        const double spread = trial % 4 == 1 ? 0.05 : 5e-4;
        std::vector<P4> pa, pb;
        for (int i = 0; i < n; ++i) pa.push_back({coord(rng), coord(rng), 0, trial % 3 == 0 ? weight(rng) : 1.0});
        for (int i = 0; i < n; ++i) {
            if (trial % 2)
                pb.push_back({pa[i].x + spread * u(rng), pa[i].y + spread * u(rng), 0, pa[i].w});
            else
                pb.push_back({coord(rng), coord(rng), 0, 1.0});
        }
        Curve ca(MakeCurve(order, K, pa)), cb(MakeCurve(order, K, pb));
        Evaluator ea(ev09p1(BCEV_copy_bcurve_data(ca.get()))), eb(ev09p1(BCEV_copy_bcurve_data(cb.get())));
        double ta[64], tb[64], pts[192];
        const int found = EVC_intersect_curves(ea.get(), eb.get(), 64, ta, tb, pts);
        ASSERT_GE(found, 0) << trial;
        // Ours are crossings; a reference's crossing is ours when it lies along the
        // curves within the reach of the tolerance at that crossing's angle.
        std::vector<double> reach(found);
        for (int i = 0; i < found; ++i) {
            double da[6], db[6];
            ASSERT_EQ(evcrve(ea.get(), 1, ta[i], da), 0);
            ASSERT_EQ(evcrve(eb.get(), 1, tb[i], db), 0);
            EXPECT_LT(std::hypot(da[0] - db[0], da[1] - db[1]), 1e-9) << trial;
            const double sine = std::fabs(da[3] * db[4] - da[4] * db[3]) /
                                (std::hypot(da[3], da[4]) * std::hypot(db[3], db[4]));
            reach[i] = std::min(0.5, 1e-5 + 4e-6 / std::max(sine, 1e-12));
        }
        auto isOurs = [&](const std::array<double, 2>& x) {
            for (int i = 0; i < found; ++i)
                if (std::hypot(pts[3 * i] - x[0], pts[3 * i + 1] - x[1]) < reach[i]) return true;
            return false;
        };
        Geom2dAPI_InterCurveCurve occ(Occ2d(ca.get()), Occ2d(cb.get()), 1e-7);
        for (int i = 1; i <= occ.NbPoints(); ++i)
            EXPECT_TRUE(isOurs({occ.Point(i).X(), occ.Point(i).Y()}))
                << "OpenCASCADE's crossing " << i << " trial " << trial;
        const std::vector<std::array<double, 2>> sisl = SislPlanarCrossings(ca.get(), cb.get());
        for (const auto& x : sisl) EXPECT_TRUE(isOurs(x)) << "SISL's crossing trial " << trial;
        ours += found;
        occTotal += occ.NbPoints();
        sislTotal += static_cast<int>(sisl.size());
        moreThanOcc += found > occ.NbPoints();
        moreThanSisl += found > static_cast<int>(sisl.size());
    }
    // Both references lose crossings of the close pairs that ours keep.
    EXPECT_GT(moreThanOcc, 0);
    EXPECT_GT(moreThanSisl, 0);
    RecordProperty("ours", ours);
    RecordProperty("opencascade", occTotal);
    RecordProperty("sisl", sislTotal);
}

TEST(IntersectReference, EveryCurveSurfaceCrossingOpenCascadeOrSislFindsIsOurs) {
    std::mt19937 rng(99);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    int crossings = 0;
    for (int trial = 0; trial < 24; ++trial) {
        // A wavy bicubic sheet over [0, 5]^2, rational on odd trials.
        const std::vector<double> K = {0, 0, 0, 0, 0.33, 0.67, 1, 1, 1, 1};
        std::vector<P4> pts;
        for (int j = 0; j < 6; ++j)
            for (int i = 0; i < 6; ++i)
                pts.push_back({double(i), double(j), 0.8 * u(rng), trial % 2 ? 1.0 + 0.4 * (i % 2) : 1.0});
        Surface s(MakeSurface(4, 4, K, K, pts));
        ASSERT_TRUE(s) << trial;
        // A curve through points just off the surface on alternate sides, 0.1 to
        // 1e-4 away: it follows the surface and crosses it at shallow angles.
        const double off = std::pow(10.0, -1 - trial % 4);
        std::vector<double> near;
        for (int i = 0; i < 12; ++i) {
            const double uv[2] = {0.05 + 0.9 * i / 11, 0.1 + 0.8 * i / 11 + 0.05 * u(rng)};
            SRF_VALUE v;
            ASSERT_EQ(ev4300(s.get(), SRF_REQ_NORMAL, uv, &v), 0);
            const double side = i % 2 ? off : -off;
            for (int d = 0; d < 3; ++d) near.push_back(v.position[d] + side * v.normal[d]);
        }
        int status = -1;
        Curve c(BCEV_interpolate_points(12, near.data(), 4, BCEV_PARAM_CHORD, nullptr, nullptr, nullptr, &status));
        ASSERT_TRUE(c) << trial;
        Evaluator h(ev09p1(BCEV_copy_bcurve_data(c.get())));
        SURF surf{SURF_TYPE_BSURFACE, s.get(), {0, 1, 0, 1, 1, 1}, 0, 0, 0};
        // Each reference crossing, asked for by a help point there, is ours.
        auto ours = [&](const double* x, const char* who) {
            double p[3], t, uv[2];
            ASSERT_EQ(EVC_intersect_curve_surface(h.get(), &surf, x, p, &t, uv), 0) << who << " trial " << trial;
            double on[3];
            SRF_VALUE v;
            ASSERT_EQ(evcrve(h.get(), 0, t, on), 0);
            ASSERT_EQ(ev4300(s.get(), 0, uv, &v), 0);
            EXPECT_LT(Distance(on, v.position), 1e-9) << who << " trial " << trial;
            // Crossings at an angle a lie along the curve within about the tolerance / a.
            EXPECT_LT(Distance(p, x), 1e-2) << who << " trial " << trial;
            ++crossings;
        };
        GeomAPI_IntCS occ(ToOcc(c.get()), ToOcc(s.get()));
        ASSERT_TRUE(occ.IsDone());
        for (int i = 1; i <= occ.NbPoints(); ++i) {
            const double x[3] = {occ.Point(i).X(), occ.Point(i).Y(), occ.Point(i).Z()};
            ours(x, "OpenCASCADE");
        }
        const SislSurf ss(s.get());
        const SislCurve sc(c.get());
        const SislCrossings found = SislSurfaceCurve(ss.s, sc.c, 1e-7);
        for (int i = 0; i < found.points; ++i) {
            double x[3];
            ASSERT_EQ(BCEV_evaluate(c.get(), found.second[i], 0, x), 0);
            ours(x, "SISL");
        }
    }
    RecordProperty("reference_crossings", crossings);
}

// ---- Near touches ------------------------------------------------------------------

// Gaps of the touch tables: an exact touch, gaps within the tolerance (one
// meeting each) and one beyond it (none).
constexpr double kTouchGaps[] = {0.0, 1e-9, 1e-7, 3e-7, 9e-7, 2e-6};
constexpr int kTouchCases = 100;
// How far the reported point may lie from the touch: the closest approach is
// located to this at the gaps of the table (at an exact touch the gap grows
// with the fourth power of the distance along the curves).
constexpr double kTouchPlace = 1e-4;
// OpenCASCADE's extrema (slow at near tangency, and placing the closest points
// less precisely than the construction does) check every this many cases.
constexpr int kReferenceEvery = 10;

// A random bicubic Bézier patch and a quadratic tangent to it at (0.5, 0.5),
// in a random direction, bending away from it (its curvature 1 to 3 more than
// the surface's along that direction), lifted along the normal by the gap:
// the two come closest there, the gap apart. Found within the tolerance with
// and without the touch as help point, at the touch, no more than the gap
// apart (and no farther apart than OpenCASCADE's extrema find); beyond it
// nothing.
TEST(IntersectTouch, CurveNearlyTouchingASurface) {
    std::mt19937 rng(37);
    std::uniform_real_distribution<double> u(-1.0, 1.0), unit(0.0, 1.0);
    const std::vector<double> K = {0, 0, 0, 0, 1, 1, 1, 1};
    for (double gap : kTouchGaps) {
        const bool within = gap <= CALC_INTERSECT_TOLERANCE;
        for (int trial = 0; trial < kTouchCases; ++trial) {
            std::vector<P4> pts;
            for (int j = 0; j < 4; ++j)
                for (int i = 0; i < 4; ++i)
                    pts.push_back({i / 3.0 + 0.05 * u(rng), j / 3.0 + 0.05 * u(rng), 0.3 * u(rng), 1});
            Surface s(MakeSurface(4, 4, K, K, pts));
            ASSERT_TRUE(s);
            const double mid[2] = {0.5, 0.5};
            SRF_VALUE v;
            ASSERT_EQ(ev4300(s.get(), SRF_REQ_ALL, mid, &v), 0);
            // A unit tangent T = a Su + b Sv at a random angle; the normal curvature along it.
            double e1[3], e2[3], T[3];
            const double su = Norm(v.su), angle = 2 * M_PI * unit(rng);
            for (int d = 0; d < 3; ++d) e1[d] = v.su[d] / su;
            Cross(v.normal, e1, e2);
            for (int d = 0; d < 3; ++d) T[d] = std::cos(angle) * e1[d] + std::sin(angle) * e2[d];
            const double g11 = Dot(v.su, v.su), g12 = Dot(v.su, v.sv), g22 = Dot(v.sv, v.sv);
            const double r1 = Dot(T, v.su), r2 = Dot(T, v.sv), det = g11 * g22 - g12 * g12;
            const double a = (g22 * r1 - g12 * r2) / det, b = (g11 * r2 - g12 * r1) / det;
            double second[3];
            for (int d = 0; d < 3; ++d) second[d] = a * a * v.suu[d] + 2 * a * b * v.suv[d] + b * b * v.svv[d];
            double P[3];
            for (int d = 0; d < 3; ++d) P[d] = v.position[d] + gap * v.normal[d];
            Curve c(TouchingQuadratic(P, T, v.normal, Dot(second, v.normal) + 1.0 + 2.0 * unit(rng), 0.2));
            ASSERT_TRUE(c);
            Evaluator h(ev09p1(BCEV_copy_bcurve_data(c.get())));
            SURF surf{SURF_TYPE_BSURFACE, s.get(), {0, 1, 0, 1, 1, 1}, 0, 0, 0};
            // The reference (on every kReferenceEvery-th case): the two come no
            // closer than the gap, and no closer than we find.
            GeomAPI_ExtremaCurveSurface ext;
            if (trial % kReferenceEvery == 0) {
                ext.Init(ToOcc(c.get()), ToOcc(s.get()));
                if (ext.NbExtrema() > 0) {
                    ASSERT_GT(ext.LowerDistance(), gap - 1e-9) << "gap " << gap << " trial " << trial;
                }
            }
            double p[2][3];
            for (int withHelp = 0; withHelp < 2; ++withHelp) {
                double t, uv[2];
                const int st = EVC_intersect_curve_surface(h.get(), &surf, withHelp ? P : nullptr, p[withHelp], &t, uv);
                if (!within) {
                    EXPECT_EQ(st, 1) << "gap " << gap << " trial " << trial;
                    continue;
                }
                ASSERT_EQ(st, 0) << "gap " << gap << " trial " << trial << " help " << withHelp;
                double on[3];
                SRF_VALUE w;
                ASSERT_EQ(evcrve(h.get(), 0, t, on), 0);
                ASSERT_EQ(ev4300(s.get(), 0, uv, &w), 0);
                const double ours = Distance(on, w.position);
                EXPECT_LE(ours, gap + 1e-9) << "gap " << gap << " trial " << trial;
                EXPECT_LT(Distance(p[withHelp], v.position), kTouchPlace) << "gap " << gap << " trial " << trial;
                if (trial % kReferenceEvery == 0 && ext.NbExtrema() > 0) {
                    EXPECT_LE(ours, ext.LowerDistance() + 1e-9) << "gap " << gap << " trial " << trial;
                }
            }
            // One meeting: the help point changes nothing.
            if (within) {
                EXPECT_LT(Distance(p[0], p[1]), CALC_INTERSECT_TOLERANCE) << "gap " << gap << " trial " << trial;
            }
        }
    }
}

// The same for two curves: a random planar cubic and a quadratic tangent to
// it at its middle, bending away from it in its plane, lifted along its
// normal by the gap. One meeting within the tolerance (em10 finds it too),
// none beyond it, where em0155b measures the gap.
TEST(IntersectTouch, CurvesNearlyTouching) {
    std::mt19937 rng(38);
    std::uniform_real_distribution<double> u(-1.0, 1.0), unit(0.0, 1.0);
    for (double gap : kTouchGaps) {
        const bool within = gap <= CALC_INTERSECT_TOLERANCE;
        for (int trial = 0; trial < kTouchCases; ++trial) {
            std::vector<P4> pts;
            for (int i = 0; i < 4; ++i) pts.push_back({i / 3.0 + 0.05 * u(rng), 0.3 * u(rng), 0, 1});
            Curve a(MakeCurve(4, {0, 0, 0, 0, 1, 1, 1, 1}, pts));
            ASSERT_TRUE(a);
            Evaluator ea(ev09p1(BCEV_copy_bcurve_data(a.get())));
            double e[9];
            ASSERT_EQ(evcrve(ea.get(), 2, 0.5, e), 0);
            const double speed = Norm(e + 3);
            const double T[3] = {e[3] / speed, e[4] / speed, 0}, N[3] = {-T[1], T[0], 0};
            double P[3];
            for (int d = 0; d < 3; ++d) P[d] = e[d] + gap * N[d];
            Curve b(TouchingQuadratic(P, T, N, Dot(e + 6, N) / (speed * speed) + 1.0 + 2.0 * unit(rng), 0.2));
            ASSERT_TRUE(b);
            Evaluator eb(ev09p1(BCEV_copy_bcurve_data(b.get())));
            GeomAPI_ExtremaCurveCurve ext;
            if (trial % kReferenceEvery == 0) {
                ext.Init(ToOcc(a.get()), ToOcc(b.get()));
                if (ext.NbExtrema() > 0) {
                    ASSERT_GT(ext.LowerDistance(), gap - 1e-9) << "gap " << gap << " trial " << trial;
                }
            }
            double ta[8], tb[8], xs[24];
            const int n = EVC_intersect_curves(ea.get(), eb.get(), 8, ta, tb, xs);
            if (!within) {
                EXPECT_EQ(n, 0) << "gap " << gap << " trial " << trial;
                // No meeting: em0155b measures the closest approach (0 were there a meeting).
                double t[2], dist = -1;
                EXPECT_EQ(em0155b(ea.get(), eb.get(), t, &dist), 0);
                EXPECT_NEAR(dist, gap, 1e-9) << "gap " << gap << " trial " << trial;
                continue;
            }
            ASSERT_EQ(n, 1) << "gap " << gap << " trial " << trial;
            double t[2], x[3];
            EXPECT_EQ(em10(ea.get(), eb.get(), nullptr, x, t), 1) << "gap " << gap << " trial " << trial;
            EXPECT_LT(Distance(x, xs), CALC_INTERSECT_TOLERANCE) << "gap " << gap << " trial " << trial;
            double pa[3], pb[3];
            ASSERT_EQ(evcrve(ea.get(), 0, ta[0], pa), 0);
            ASSERT_EQ(evcrve(eb.get(), 0, tb[0], pb), 0);
            const double ours = Distance(pa, pb);
            EXPECT_LE(ours, gap + 1e-9) << "gap " << gap << " trial " << trial;
            EXPECT_LT(Distance(xs, e), kTouchPlace) << "gap " << gap << " trial " << trial;
            if (trial % kReferenceEvery == 0 && ext.NbExtrema() > 0) {
                EXPECT_LE(ours, ext.LowerDistance() + 1e-9) << "gap " << gap << " trial " << trial;
            }
        }
    }
}

// Curves that pass each other without meeting, where em0155b's closest
// approach is a global search of its own: a random spatial cubic of several
// spans, and a second one through a point of it (interpolated through seven
// points across it, the fourth on it), lifted off it along the normal of
// both tangents there by a gap from just beyond the tolerance to far apart;
// or a second one that runs beside the first (nearly parallel, 1e-3 apart).
// The distance found is a real one (measured at the parameters returned)
// and no larger than OpenCASCADE's global extrema and a dense sampling of
// both curves find.
TEST(IntersectApproach, CurvesPassingApart) {
    std::mt19937 rng(78);
    std::uniform_real_distribution<double> u(-1.0, 1.0), unit(0.0, 1.0);
    const double gaps[] = {3e-6, 2e-4, 0.05, 0.6};
    for (int trial = 0; trial < 30; ++trial) {
        const int n = 6 + trial % 3;
        std::vector<double> K(4, 0.0);
        for (int i = 1; i < n - 3; ++i) K.push_back((i + 0.3 * u(rng)) / (n - 3));
        K.insert(K.end(), 4, 1.0);
        std::vector<P4> pa;
        for (int i = 0; i < n; ++i) pa.push_back({2.0 * i / (n - 1), 0.4 * u(rng), 0.4 * u(rng), 1});
        Curve a(MakeCurve(4, K, pa)), b;
        ASSERT_TRUE(a);
        if (trial % 5 == 4) {
            std::vector<P4> pb = pa;
            for (P4& q : pb) q.z += 1e-3;
            b.reset(MakeCurve(4, K, pb));
        } else {
            double e[6];
            ASSERT_EQ(BCEV_evaluate(a.get(), 0.2 + 0.6 * unit(rng), 1, e), 0);
            double dir[3] = {u(rng), u(rng), u(rng)}, normal[3];
            Cross(e + 3, dir, normal);
            const double len = Norm(normal);
            ASSERT_GT(len, 1e-6);
            for (double& x : normal) x /= len;
            const double gap = gaps[trial % 4];
            std::vector<double> points;
            for (int k = 0; k < 7; ++k)
                for (int c = 0; c < 3; ++c)
                    points.push_back(e[c] + 0.3 * (k - 3) * dir[c] + (k == 3 ? 0.0 : 0.05 * u(rng)) + gap * normal[c]);
            int status = -1;
            b.reset(BCEV_interpolate_points(7, points.data(), 4, BCEV_PARAM_CHORD, nullptr, nullptr, nullptr, &status));
            ASSERT_EQ(status, 0);
        }
        Evaluator ea(ev09p1(BCEV_copy_bcurve_data(a.get()))), eb(ev09p1(BCEV_copy_bcurve_data(b.get())));
        double t[2], d = -1;
        ASSERT_EQ(em0155b(ea.get(), eb.get(), t, &d), 0) << "trial " << trial;
        double qa[3], qb[3];
        ASSERT_EQ(evcrve(ea.get(), 0, t[0], qa), 0);
        ASSERT_EQ(evcrve(eb.get(), 0, t[1], qb), 0);
        EXPECT_NEAR(d, Distance(qa, qb), 1e-12) << "trial " << trial;
        GeomAPI_ExtremaCurveCurve ext(ToOcc(a.get()), ToOcc(b.get()));
        if (ext.NbExtrema() > 0) {
            EXPECT_LE(d, ext.LowerDistance() + 1e-9) << "trial " << trial;
        }
        double sampled = HUGE_VAL;
        for (int i = 0; i <= 300; ++i)
            for (int j = 0; j <= 300; ++j) {
                double x[3], y[3];
                ASSERT_EQ(BCEV_evaluate(a.get(), i / 300.0, 0, x), 0);
                ASSERT_EQ(BCEV_evaluate(b.get(), j / 300.0, 0, y), 0);
                sampled = std::min(sampled, Distance(x, y));
            }
        EXPECT_LE(d, sampled + 1e-12) << "trial " << trial;
    }
}

}  // namespace
