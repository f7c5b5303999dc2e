// Intersections against two independent references, OpenCASCADE's and
// SISL's (fixed seeds): curve/curve on random planar B-curves (rational and
// polynomial, independent pairs and pairs that run close together and cross
// many times at shallow angles), and curve/surface on curves that follow a
// wavy surface and cross it at shallow angles. Every crossing either
// reference finds is one of ours, and every one of ours is a crossing.
#include <Geom2dAPI_InterCurveCurve.hxx>
#include <GeomAPI_IntCS.hxx>
#include <Geom2d_BSplineCurve.hxx>
#include <TColgp_Array1OfPnt2d.hxx>
#include <gtest/gtest.h>
#include <sisl.h>

#include <cmath>
#include <random>
#include <vector>

#include "calculus/bspline.h"
#include "calculus/fitting.h"
#include "calculus/intersect.h"
#include "testsupport/occ.h"
#include "testsupport/records.h"

namespace {

using namespace testsupport;
using Orvo::Math::Distance;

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

// SISL's crossings as points of curve a.
std::vector<std::array<double, 2>> SislCrossings(BCURVE_DATA* a, BCURVE_DATA* b) {
    auto make = [](const BCURVE_DATA* c) {
        std::vector<double> knots(c->knots, c->knots + c->pole_count + c->order), coef;
        for (int i = 0; i < c->pole_count; ++i)
            coef.insert(coef.end(), {c->poles[4 * i], c->poles[4 * i + 1], c->poles[4 * i + 3]});
        return newCurve(c->pole_count, c->order, knots.data(), coef.data(), 2, 2, 1);
    };
    SISLCurve *sa = make(a), *sb = make(b);
    int points = 0, curves = 0, status = 0;
    double *pa = nullptr, *pb = nullptr;
    SISLIntcurve** stretches = nullptr;
    s1857(sa, sb, 1e-12, 1e-7, &points, &pa, &pb, &curves, &stretches, &status);
    std::vector<std::array<double, 2>> out;
    for (int i = 0; i < points; ++i) {
        double q[3];
        if (BCEV_evaluate(a, pa[i], 0, q) == 0) out.push_back({q[0], q[1]});
    }
    free(pa);
    free(pb);
    if (stretches) freeIntcrvlist(stretches, curves);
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
        const std::vector<std::array<double, 2>> sisl = SislCrossings(ca.get(), cb.get());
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
        std::vector<double> sk(s->knots_u, s->knots_u + s->num_knots_u), sv(s->knots_v, s->knots_v + s->num_knots_v),
            coef;
        for (int j = 0; j < s->num_poles_v; ++j) coef.insert(coef.end(), s->poles[j], s->poles[j] + 4 * s->num_poles_u);
        SISLSurf* ss = newSurf(s->num_poles_u, s->num_poles_v, 4, 4, sk.data(), sv.data(), coef.data(), 2, 3, 1);
        std::vector<double> ck(c->knots, c->knots + c->pole_count + c->order),
            cc(c->poles, c->poles + 4 * c->pole_count);
        SISLCurve* sc = newCurve(c->pole_count, c->order, ck.data(), cc.data(), 2, 3, 1);
        int points = 0, curves = 0, st = 0;
        double *gs = nullptr, *gc = nullptr;
        SISLIntcurve** stretches = nullptr;
        s1858(ss, sc, 1e-12, 1e-7, &points, &gs, &gc, &curves, &stretches, &st);
        for (int i = 0; i < points; ++i) {
            double x[3];
            ASSERT_EQ(BCEV_evaluate(c.get(), gc[i], 0, x), 0);
            ours(x, "SISL");
        }
        free(gs);
        free(gc);
        if (stretches) freeIntcrvlist(stretches, curves);
        freeCurve(sc);
        freeSurf(ss);
    }
    RecordProperty("reference_crossings", crossings);
}

}  // namespace
