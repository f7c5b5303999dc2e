// Curve/curve intersections of random planar B-curves (fixed seed: rational
// and polynomial, independent pairs and pairs that run close together and
// cross many times at shallow angles) against two independent references,
// OpenCASCADE's 2D intersector and SISL's: every crossing either finds is one
// of ours, and every one of ours is a crossing.
#include <Geom2dAPI_InterCurveCurve.hxx>
#include <Geom2d_BSplineCurve.hxx>
#include <TColgp_Array1OfPnt2d.hxx>
#include <gtest/gtest.h>
#include <sisl.h>

#include <cmath>
#include <random>
#include <vector>

#include "calculus/bspline.h"
#include "calculus/intersect.h"
#include "testsupport/occ.h"
#include "testsupport/records.h"

namespace {

using namespace testsupport;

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

}  // namespace
