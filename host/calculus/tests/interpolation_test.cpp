// General interpolation: points met at their parameters; tangents (directions
// and vectors), curvature vectors and curvature derivatives met as geometric
// properties of the fitted curve; periodic curves closed and smooth across the
// seam; the fit with tangents against OpenCASCADE's interpolation; bad input.
#include "calculus/interpolation.h"

#include <GeomAPI_Interpolate.hxx>
#include <Geom_BSplineCurve.hxx>
#include <TColStd_HArray1OfBoolean.hxx>
#include <TColStd_HArray1OfReal.hxx>
#include <TColgp_Array1OfVec.hxx>
#include <TColgp_HArray1OfPnt.hxx>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "calculus/bspline.h"
#include "calculus/fitting.h"
#include "numera/bcdf.h"
#include "numera/vector.h"
#include "testsupport/records.h"

namespace {

using namespace testsupport;
using Orvo::Math::Cross;
using Orvo::Math::Dot;
using Orvo::Math::Norm;
using V3 = std::array<double, 3>;

V3 Sub(const V3& a, const V3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
V3 Scale(const V3& a, double s) { return {a[0] * s, a[1] * s, a[2] * s}; }

// Geometry of a curve at t: point, unit tangent, speed, curvature vector and
// its derivative with respect to arc length (central differences of the
// curvature vector, which the conditions are stated in).
struct Frame {
    V3 P, T, K, dK;
    double speed;
};

V3 CurvatureVector(const double* d1, const double* d2) {
    double c[3], k[3];
    Cross(d1, d2, c);
    Cross(c, d1, k);
    const double s2 = Dot(d1, d1);
    return {k[0] / (s2 * s2), k[1] / (s2 * s2), k[2] / (s2 * s2)};
}

Frame FrameAt(BCURVE_DATA* c, double t) {
    double e[12];
    BCEV_evaluate(c, t, 3, e);
    Frame f;
    f.P = {e[0], e[1], e[2]};
    f.speed = Norm(e + 3);
    f.T = {e[3] / f.speed, e[4] / f.speed, e[5] / f.speed};
    f.K = CurvatureVector(e + 3, e + 6);
    // dK/dt from the exact derivatives: K = (C' x C'') x C' / s^4.
    const double h = 1e-5 * (c->knots[c->pole_count] - c->knots[c->order - 1]);
    auto K = [&](double u) {
        // Taylor expansion of the curve's derivatives about t keeps u in the same span.
        double d1[3], d2[3];
        for (int k = 0; k < 3; ++k) {
            d1[k] = e[3 + k] + (u - t) * e[6 + k] + 0.5 * (u - t) * (u - t) * e[9 + k];
            d2[k] = e[6 + k] + (u - t) * e[9 + k];
        }
        return CurvatureVector(d1, d2);
    };
    const V3 a = K(t - h), b = K(t + h);
    f.dK = Scale(Sub(b, a), 1.0 / (2 * h * f.speed));
    return f;
}

double Dist(const V3& a, const V3& b) { return Norm(Sub(a, b).data()); }

// Conditions of a fit in the callers' layout.
struct Fit {
    int degree = 3, periodic = 0;
    std::vector<double> points, params;
    std::vector<int> tp, tk, cp, ck, dp, dk;
    std::vector<double> tv, cv, dv;
    int options[3] = {1, 1, 0};

    int n() const { return static_cast<int>(points.size() / 3); }
    void Tangent(int i, int kind, const V3& v) {
        tp.push_back(i), tk.push_back(kind), tv.insert(tv.end(), v.begin(), v.end());
    }
    void Curvature(int i, const V3& v) {
        cp.push_back(i), ck.push_back(BCRVFIT_CURVATURE_VECTOR), cv.insert(cv.end(), v.begin(), v.end());
    }
    void Derivative(int i, const V3& v) {
        dp.push_back(i), dk.push_back(BCRVFIT_CURVATURE_DERIVATIVE), dv.insert(dv.end(), v.begin(), v.end());
    }
    // degree, periodic flag and the counts of points and of each condition
    std::array<int, 6> Sizes() const {
        return {degree,
                periodic,
                n(),
                static_cast<int>(tp.size()),
                static_cast<int>(cp.size()),
                static_cast<int>(dp.size())};
    }
    Curve Run(int* status) const {
        const std::array<int, 6> sizes = Sizes();
        return Curve(BCEV_interpolate_general(
            sizes.data(), options, points.data(), params.empty() ? nullptr : params.data(), tp.data(), tk.data(),
            tv.data(), cp.data(), ck.data(), cv.data(), dp.data(), dk.data(), dv.data(), status));
    }
    Evaluator RunAtKnots(int* status) const {
        const std::array<int, 6> sizes = Sizes();
        return Evaluator(BCRVFIT_interpolate_at_given_knots(
            sizes.data(), points.data(), params.empty() ? nullptr : params.data(), tp.data(), tk.data(), tv.data(),
            cp.data(), ck.data(), cv.data(), dp.data(), dk.data(), dv.data(), status));
    }
};

// A helix, t in [0, 1]: point, unit tangent, curvature vector and dK/ds.
struct Helix {
    double r = 2.0, c = 0.5, w = 5.0;  // radius, pitch factor, turn rate
    V3 P(double t) const { return {r * std::cos(w * t), r * std::sin(w * t), c * w * t}; }
    double A() const { return std::sqrt(r * r + c * c); }  // speed over w
    V3 T(double t) const { return Scale({-r * std::sin(w * t), r * std::cos(w * t), c}, 1.0 / A()); }
    V3 K(double t) const { return Scale({-std::cos(w * t), -std::sin(w * t), 0}, r / (A() * A())); }
    V3 dK(double t) const { return Scale({std::sin(w * t), -std::cos(w * t), 0}, r / (A() * A() * A())); }
};

// Checks every condition of the fit on the curve; answers the worst gaps.
struct Gaps {
    double point = 0, tangent = 0, magnitude = 0, curvature = 0, derivative = 0;
};

Gaps Check(const Fit& f, BCURVE_DATA* c) {
    Gaps g;
    auto param = [&](int i) { return f.params[i]; };
    for (int i = 0; i < f.n(); ++i)
        g.point = std::max(g.point,
                           Dist(FrameAt(c, param(i)).P, {f.points[3 * i], f.points[3 * i + 1], f.points[3 * i + 2]}));
    for (size_t k = 0; k < f.tp.size(); ++k) {
        const Frame fr = FrameAt(c, param(f.tp[k]));
        const V3 v = {f.tv[3 * k], f.tv[3 * k + 1], f.tv[3 * k + 2]};
        g.tangent = std::max(g.tangent, Dist(fr.T, Scale(v, 1.0 / Norm(v.data()))));
        if (f.tk[k] == BCRVFIT_TANGENT_VECTOR)
            g.magnitude = std::max(g.magnitude, std::fabs(fr.speed - Norm(v.data())));
    }
    for (size_t k = 0; k < f.cp.size(); ++k)
        g.curvature = std::max(g.curvature,
                               Dist(FrameAt(c, param(f.cp[k])).K, {f.cv[3 * k], f.cv[3 * k + 1], f.cv[3 * k + 2]}));
    for (size_t k = 0; k < f.dp.size(); ++k)
        g.derivative = std::max(g.derivative,
                                Dist(FrameAt(c, param(f.dp[k])).dK, {f.dv[3 * k], f.dv[3 * k + 1], f.dv[3 * k + 2]}));
    return g;
}

// Every gap within tolerances scaled by `loose` (1 for exact data; random
// data are less well conditioned).
void ExpectMet(const Gaps& g, double loose = 1.0) {
    EXPECT_LT(g.point, 1e-9 * loose);
    EXPECT_LT(g.tangent, 1e-9 * loose);
    EXPECT_LT(g.magnitude, 1e-8 * loose);
    EXPECT_LT(g.curvature, 1e-7 * loose);
    EXPECT_LT(g.derivative, 1e-4 * loose);
}

Fit HelixFit(const Helix& h, int n, double turns_end = 1.0) {
    Fit f;
    for (int i = 0; i < n; ++i) {
        const double t = turns_end * i / (n - 1);
        const V3 p = h.P(t);
        f.points.insert(f.points.end(), p.begin(), p.end());
        f.params.push_back(t);
    }
    return f;
}

// Every combination of levels on a helix: G1 directions, G1 with the true
// derivative, G2 and G3 at chosen points, in degrees 3 to 7.
TEST(InterpolateGeneral, MeetsPointsTangentsCurvaturesAndTheirDerivatives) {
    const Helix h;
    struct Case {
        int degree, n;
        std::vector<int> levels;  // per point: 0 none, 1 direction, 2 vector, 3 G2, 4 G3
    };
    const Case cases[] = {
        {3, 6, {1, 0, 0, 0, 0, 1}},
        {3, 6, {2, 0, 3, 0, 0, 2}},
        {3, 7, {4, 0, 0, 4, 0, 0, 4}},
        {3, 5, {4, 4, 4, 4, 4}},
        {2, 6, {3, 0, 3, 0, 0, 1}},
        {5, 8, {4, 1, 0, 3, 0, 2, 0, 4}},
        {7, 10, {1, 3, 0, 4, 0, 0, 2, 0, 3, 1}},
    };
    for (const Case& cs : cases) {
        Fit f = HelixFit(h, cs.n);
        f.degree = cs.degree;
        for (int i = 0; i < cs.n; ++i) {
            const double t = f.params[i];
            const int l = cs.levels[i];
            if (l == 0) continue;
            f.Tangent(i, l == 1 ? BCRVFIT_TANGENT_DIRECTION : BCRVFIT_TANGENT_VECTOR,
                      l == 1 ? h.T(t) : Scale(h.T(t), h.A() * h.w));
            if (l >= 3) f.Curvature(i, h.K(t));
            if (l >= 4) f.Derivative(i, h.dK(t));
        }
        int st = -1;
        Curve c = f.Run(&st);
        ASSERT_EQ(st, 0) << "degree " << cs.degree;
        ASSERT_TRUE(c);
        EXPECT_EQ(c->order, cs.degree + 1);
        SCOPED_TRACE(cs.degree);
        ExpectMet(Check(f, c.get()));
        // With the helix's own conditions the curve stays near the helix.
        for (int k = 0; k <= 100; ++k) {
            const double t = k / 100.0;
            double q[3];
            BCEV_evaluate(c.get(), t, 0, q);
            EXPECT_LT(Dist({q[0], q[1], q[2]}, h.P(t)), 0.25) << "t " << t;
        }
    }
}

// A curvature vector with a tangential part is met in its normal part, and a
// curvature derivative is met in its normal part (its tangential part is
// fixed by the curvature: dK/ds . T = -|K|^2).
TEST(InterpolateGeneral, ConditionsAreMetInTheirNormalParts) {
    Fit f;
    f.points = {0, 0, 0, 1, 0.2, 0, 2, 0.1, 0.3, 3, -0.2, 0.1, 4, 0, 0};
    f.params = {0, 0.25, 0.5, 0.75, 1};
    f.Tangent(2, BCRVFIT_TANGENT_DIRECTION, {1, 0, 0});
    f.Curvature(2, {0.7, 0.5, 0});     // tangential 0.7 is not met
    f.Derivative(2, {0.3, 0.1, 0.2});  // tangential 0.3 becomes -0.25
    int st = -1;
    Curve c = f.Run(&st);
    ASSERT_EQ(st, 0);
    const Frame fr = FrameAt(c.get(), 0.5);
    EXPECT_LT(Dist(fr.K, {0, 0.5, 0}), 1e-8);
    EXPECT_LT(Dist(fr.dK, {-0.25, 0.1, 0.2}), 1e-5);
}

// Natural ends: with the third option word set, ends without a tangent get a
// zero second derivative; without it they do not.
TEST(InterpolateGeneral, NaturalEndsOnRequest) {
    Fit f;
    f.points = {0, 0, 0, 1, 1, 0, 2, 0, 0, 3, 1, 0, 4, 0, 1};
    f.params = {0, 0.2, 0.5, 0.7, 1};
    f.Tangent(4, BCRVFIT_TANGENT_VECTOR, {3, 0, 0});
    f.options[2] = 1;
    int st = -1;
    Curve c = f.Run(&st);
    ASSERT_EQ(st, 0);
    double e[9];
    BCEV_evaluate(c.get(), 0.0, 2, e);
    EXPECT_LT(Norm(e + 6), 1e-9);
    BCEV_evaluate(c.get(), 1.0, 2, e);
    EXPECT_GT(Norm(e + 6), 1e-3);  // the end with a tangent keeps its own
    EXPECT_LT(Check(f, c.get()).point, 1e-10);
    f.options[2] = 0;
    c = f.Run(&st);
    BCEV_evaluate(c.get(), 0.0, 2, e);
    EXPECT_GT(Norm(e + 6), 1e-3);
}

// Periodic: a closed curve through the points, smooth across the seam to the
// degree less one, conditions met also at the first point.
TEST(InterpolateGeneral, PeriodicCurvesCloseSmoothlyAndMeetTheirConditions) {
    const Helix circle{2.0, 0.0, 2 * M_PI};
    for (int degree : {2, 3, 4, 5}) {
        Fit f;
        f.degree = degree;
        f.periodic = 1;
        const int n = 9;
        // Uneven parameters around the circle.
        for (int i = 0; i <= n; ++i) f.params.push_back((i + 0.3 * std::sin(i)) / n);
        f.params[n] = 1.0;
        f.params[0] = 0.0;
        for (int i = 0; i < n; ++i) {
            const V3 p = circle.P(f.params[i]);
            f.points.insert(f.points.end(), p.begin(), p.end());
        }
        f.Tangent(0, BCRVFIT_TANGENT_DIRECTION, circle.T(0));
        f.Curvature(0, circle.K(0));
        f.Tangent(4, BCRVFIT_TANGENT_VECTOR, Scale(circle.T(f.params[4]), circle.A() * circle.w));
        if (degree >= 3) {
            f.Curvature(4, circle.K(f.params[4]));
            f.Derivative(4, circle.dK(f.params[4]));
        }
        int st = -1;
        Curve c = f.Run(&st);
        ASSERT_EQ(st, 0) << degree;
        EXPECT_EQ(c->closure, 1);
        SCOPED_TRACE(degree);
        ExpectMet(Check(f, c.get()));
        // Derivatives up to degree - 1 agree at both ends of the period.
        double a[4 * 3], b[4 * 3];
        const int nd = std::min(degree - 1, 3);
        BCEV_evaluate(c.get(), c->knots[c->order - 1], nd, a);
        BCEV_evaluate(c.get(), c->knots[c->pole_count] - 1e-14, nd, b);
        for (int k = 0; k <= nd; ++k)
            EXPECT_LT(Orvo::Math::Distance(a + 3 * k, b + 3 * k), 1e-6 * std::pow(10.0, k)) << degree << " d" << k;
    }
}

// Random data and random conditions: every fit that either engine accepts
// meets all its conditions (a wrong curve reported as success is the fault to
// catch), and nearly all are accepted.
TEST(InterpolateGeneral, RandomConditionsAreMetWhenAccepted) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> U(-1.0, 1.0);
    int accepted = 0, acceptedAtKnots = 0;
    for (int trial = 0; trial < 200; ++trial) {
        Fit f;
        f.degree = 2 + trial % 5;
        f.periodic = trial % 4 == 3;
        const int n = 3 + trial % 9;
        double t = 0;
        for (int i = 0; i < n; ++i) {
            f.points.insert(f.points.end(), {3.0 * i + U(rng), U(rng), U(rng)});
            f.params.push_back(t);
            t += 0.5 + 0.5 * (U(rng) + 1);
        }
        if (f.periodic) f.params.push_back(t);
        for (int i = 0; i < n; ++i) {
            const int level = std::uniform_int_distribution<int>(0, 4)(rng);
            if (level == 0 || (level >= 3 && f.degree < 2) || (level == 4 && f.degree < 3)) continue;
            const V3 dir = {1.0 + 0.3 * U(rng), 0.3 * U(rng), 0.3 * U(rng)};
            f.Tangent(i, level == 1 ? BCRVFIT_TANGENT_DIRECTION : BCRVFIT_TANGENT_VECTOR, Scale(dir, 3.0));
            if (level >= 3) {
                // Normal to the tangent, so that it can be met as given.
                V3 k = {U(rng), U(rng), U(rng)};
                const V3 u = Scale(dir, 1.0 / Norm(dir.data()));
                k = Sub(k, Scale(u, Dot(k.data(), u.data())));
                f.Curvature(i, Scale(k, 0.3));
                if (level == 4) {
                    V3 d = {U(rng), U(rng), U(rng)};
                    d = Sub(d, Scale(u, Dot(d.data(), u.data()) + 0.09 * Dot(k.data(), k.data())));
                    f.Derivative(i, d);
                }
            }
        }
        SCOPED_TRACE(trial);
        auto expectMet = [&](BCURVE_DATA* c, int st, int& count) {
            if (!c) {
                EXPECT_NE(st, 0);
                return;
            }
            ++count;
            ExpectMet(Check(f, c), 10.0);
        };
        int st = -1;
        Curve c = f.Run(&st);
        expectMet(c.get(), st, accepted);
        // The fit at the parameters keeps the degree even where the general
        // interpolation has too few unknowns for it.
        Evaluator e = f.RunAtKnots(&st);
        expectMet(e ? EVC_ask_bcurve_data(e.get()) : nullptr, st, acceptedAtKnots);
    }
    EXPECT_GT(accepted, 190);
    EXPECT_GT(acceptedAtKnots, 190);
}

// Tangent vectors at every point of a helix: our curve and OpenCASCADE's
// interpolation of the same data both follow the helix; they differ by
// their knots only, so they stay within the interpolation error of each other.
TEST(InterpolateGeneral, TangentsAgreeWithOpenCascade) {
    const Helix h;
    const int n = 30;
    Fit f = HelixFit(h, n);
    Handle(TColgp_HArray1OfPnt) pts = new TColgp_HArray1OfPnt(1, n);
    Handle(TColStd_HArray1OfReal) prm = new TColStd_HArray1OfReal(1, n);
    TColgp_Array1OfVec tangents(1, n);
    Handle(TColStd_HArray1OfBoolean) flags = new TColStd_HArray1OfBoolean(1, n);
    for (int i = 0; i < n; ++i) {
        const double t = f.params[i];
        const V3 d = Scale(h.T(t), h.A() * h.w);
        f.Tangent(i, BCRVFIT_TANGENT_VECTOR, d);
        pts->SetValue(i + 1, gp_Pnt(f.points[3 * i], f.points[3 * i + 1], f.points[3 * i + 2]));
        prm->SetValue(i + 1, t);
        tangents.SetValue(i + 1, gp_Vec(d[0], d[1], d[2]));
        flags->SetValue(i + 1, Standard_True);
    }
    int st = -1;
    Curve c = f.Run(&st);
    ASSERT_EQ(st, 0);
    GeomAPI_Interpolate occ(pts, prm, Standard_False, 1e-9);
    occ.Load(tangents, flags, Standard_False);
    occ.Perform();
    ASSERT_TRUE(occ.IsDone());
    Handle(Geom_BSplineCurve) ref = occ.Curve();
    double worstRef = 0, worstHelix = 0;
    for (int k = 0; k <= 400; ++k) {
        const double t = k / 400.0;
        double q[3];
        BCEV_evaluate(c.get(), t, 0, q);
        const gp_Pnt r = ref->Value(t);
        worstRef = std::max(worstRef, Dist({q[0], q[1], q[2]}, {r.X(), r.Y(), r.Z()}));
        worstHelix = std::max(worstHelix, Dist({q[0], q[1], q[2]}, h.P(t)));
    }
    EXPECT_LT(worstHelix, 1e-4);
    EXPECT_LT(worstRef, 1e-4);
    EXPECT_LT(Check(f, c.get()).magnitude, 1e-8);
}

TEST(InterpolateGeneral, RefusesBadInput) {
    auto base = [] {
        Fit f;
        f.points = {0, 0, 0, 1, 0, 0, 2, 1, 0, 3, 1, 1};
        f.params = {0, 0.3, 0.6, 1};
        return f;
    };
    struct Case {
        const char* what;
        void (*edit)(Fit&);
    };
    const Case cases[] = {
        {"degree as high as the unknowns", [](Fit& f) { f.degree = 4; }},
        {"degree 0", [](Fit& f) { f.degree = 0; }},
        {"one point", [](Fit& f) { f.points.resize(3), f.params.resize(1); }},
        {"parameters not increasing", [](Fit& f) { f.params[2] = 0.3; }},
        {"point not finite", [](Fit& f) { f.points[4] = NAN; }},
        {"tangent index outside",
         [](Fit& f) {
             f.Tangent(4, 1, {1, 0, 0});
         }},
        {"two tangents at one point",
         [](Fit& f) {
             f.Tangent(1, 1, {1, 0, 0}), f.Tangent(1, 1, {1, 0, 0});
         }},
        {"unknown tangent kind",
         [](Fit& f) {
             f.Tangent(1, 3, {1, 0, 0});
         }},
        {"zero direction",
         [](Fit& f) {
             f.Tangent(1, BCRVFIT_TANGENT_DIRECTION, {0, 0, 0});
         }},
        {"curvature on a line",
         [](Fit& f) {
             f.degree = 1, f.Tangent(1, 2, {1, 0, 0}), f.Curvature(1, {0, 1, 0});
         }},
        {"derivative on a quadratic",
         [](Fit& f) {
             f.degree = 2, f.Curvature(1, {0, 1, 0}), f.Derivative(1, {0, 0, 1});
         }},
        {"periodic flag 2", [](Fit& f) { f.periodic = 2; }},
        // A periodic fit reads n + 1 parameters; the last, the return to the first point, must be above the one before.
        {"periodic return not after the last point",
         [](Fit& f) {
             f.periodic = 1, f.params = {0, 0.3, 0.6, 1, 1};
         }},
        {"coincident points, no parameters", [](Fit& f) { f.points[3] = 0, f.params.clear(); }},
    };
    for (const Case& cs : cases) {
        Fit f = base();
        cs.edit(f);
        int st = -1;
        Curve c = f.Run(&st);
        EXPECT_FALSE(c) << cs.what;
        EXPECT_EQ(st, 1) << cs.what;
    }
    // The base itself fits, also without parameters.
    Fit f = base();
    int st = -1;
    EXPECT_TRUE(f.Run(&st));
    f.params.clear();
    EXPECT_TRUE(f.Run(&st));
}

// The entry that makes an entity hands the curve to the installed maker, and
// says so when there is none.
TEST(InterpolateGeneral, EntityEntryUsesTheMaker) {
    static int calls = 0;
    static int order = 0;
    BCRVFIT_set_entity_maker([](const BCURVE_DATA* r, unsigned int* tag) {
        ++calls;
        order = r->order;
        *tag = 77;
        return 0;
    });
    const double pts[] = {0, 0, 0, 1, 1, 0, 2, 0, 0, 3, 1, 0};
    const int sizes[6] = {3, 0, 4, 0, 0, 0};
    const int options[3] = {1, 1, 0};
    unsigned int tag = 0;
    int st = -1;
    EXPECT_EQ(BCRVFIT_interpolate_general(sizes, options, pts, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                          nullptr, nullptr, nullptr, nullptr, &tag, &st),
              0);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(tag, 77u);
    EXPECT_EQ(order, 4);
    BCRVFIT_set_entity_maker(nullptr);
    EXPECT_EQ(BCRVFIT_interpolate_general(sizes, options, pts, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                          nullptr, nullptr, nullptr, nullptr, &tag, &st),
              3);
    EXPECT_EQ(tag, 0u);
    EXPECT_EQ(calls, 1);
}

}  // namespace

namespace {

// Definition data of curves: the points at the distinct knots with the end
// derivatives as automatic slopes; interpolating them again gives back a
// single-span cubic exactly; closed curves give periodic data; orders above
// the unknowns get points between the knots; other curves eight spans.
TEST(DefinitionDataOfCurves, PointsAtKnotsWithEndSlopes) {
    Curve bezier(MakePolynomialCurve(4, {0, 0, 0, 0, 2, 2, 2, 2}, {{0, 0, 0}, {1, 2, 0}, {3, 2, 1}, {4, 0, 0}}));
    Evaluator ev(ev09p1(BCEV_copy_bcurve_data(bezier.get())));
    BCDF_s* data = BCEV_create_df(ev.get());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(BCDF_return_num_of_points(data), 2);
    EXPECT_EQ(BCDF_return_order(data), 4);
    EXPECT_EQ(BCDF_return_periodicity(data), 0);
    int ns = 0;
    const int* kinds = BCDF_return_slope_type_array(data, &ns);
    ASSERT_EQ(ns, 2);
    EXPECT_EQ(kinds[0], 0);
    EXPECT_EQ(kinds[1], 0);
    const double* slopes = BCDF_return_slope_array(data, &ns);
    Fit f;
    f.points.assign(BCDF_return_df_point_array(data), BCDF_return_df_point_array(data) + 6);
    const double* prm = BCDF_return_param_array(data);
    f.params = {prm[0], prm[1]};
    EXPECT_EQ(f.params[1], 2.0);
    f.Tangent(0, BCRVFIT_TANGENT_VECTOR, {slopes[0], slopes[1], slopes[2]});
    f.Tangent(1, BCRVFIT_TANGENT_VECTOR, {slopes[3], slopes[4], slopes[5]});
    int st = -1;
    Curve again = f.Run(&st);
    ASSERT_EQ(st, 0);
    EXPECT_LT(MaxDeviation(again.get(), bezier.get()), 1e-12);
    BCDF_free_structure(data);

    // A single-span quintic: two points more between the ends.
    Curve quintic(PolynomialQuintic());
    Evaluator eq(ev09p1(BCEV_copy_bcurve_data(quintic.get())));
    data = BCEV_create_df(eq.get());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(BCDF_return_order(data), quintic->order);
    EXPECT_GE(BCDF_return_num_of_points(data) + 2, quintic->order);
    BCDF_free_structure(data);

    // A closed curve: periodic data whose last point repeats the first.
    const double pts[] = {0, 0, 0, 2, 0, 0, 2, 2, 0, 0, 2, 1, -1, 1, 0};
    Curve closed(BCEV_interpolate_points_periodic(5, pts, 4, BCEV_PARAM_CHORD, nullptr, &st));
    Evaluator ec(ev09p1(BCEV_copy_bcurve_data(closed.get())));
    data = BCEV_create_df(ec.get());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(BCDF_return_periodicity(data), 1);
    const int n = BCDF_return_num_of_points(data);
    EXPECT_EQ(n, 6);
    const double* q = BCDF_return_df_point_array(data);
    EXPECT_LT(Orvo::Math::Distance(q, q + 3 * (n - 1)), 1e-12);
    BCDF_return_slope_array(data, &ns);
    EXPECT_EQ(ns, 0);
    BCDF_free_structure(data);

    // A line: eight spans of order 4.
    EVC_line_s* line = ev03p0(std::array<double, 3>{0, 0, 0}.data(), std::array<double, 3>{1, 2, 3}.data());
    Evaluator el(ev03p1(line));
    data = BCEV_create_df(el.get());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(BCDF_return_num_of_points(data), 9);
    EXPECT_EQ(BCDF_return_order(data), 4);
    BCDF_free_structure(data);
    EXPECT_EQ(BCEV_create_df(nullptr), nullptr);
}

}  // namespace

namespace {

// The fit at the given parameters keeps the degree; its breakpoints are the
// parameters (a cubic without conditions is the natural spline), spans next
// to conditioned points are split, and every condition is met, open or
// periodic, odd or even degree.
TEST(InterpolateAtGivenKnots, KeepsTheDegreeAndMeetsTheConditions) {
    Fit f;
    f.points = {0, 0, 0, 1, 1, 0, 2, 0, 1, 3.5, 1, 0};
    f.params = {0, 0.2, 0.6, 1};
    int st = -1;
    Evaluator natural = f.RunAtKnots(&st);
    ASSERT_EQ(st, 0);
    BCURVE_DATA* c = EVC_ask_bcurve_data(natural.get());
    EXPECT_EQ(KnotsOf(c), (std::vector<double>{0, 0, 0, 0, 0.2, 0.6, 1, 1, 1, 1}));
    double e[9];
    for (double t : {0.0, 1.0}) {
        BCEV_evaluate(c, t, 2, e);
        EXPECT_LT(Norm(e + 6), 1e-9) << t;
    }
    EXPECT_LT(Check(f, c).point, 1e-10);

    // Three points and degree 7: the degree is kept.
    Fit g;
    g.points = {0, 0, 0, 1, 1, 0, 2, 0, 1};
    g.params = {0, 0.5, 1};
    g.degree = 7;
    Evaluator high = g.RunAtKnots(&st);
    ASSERT_EQ(st, 0);
    EXPECT_EQ(EVC_ask_bcurve_data(high.get())->order, 8);
    EXPECT_LT(Check(g, EVC_ask_bcurve_data(high.get())).point, 1e-9);

    const Helix h;
    for (int periodic : {0, 1})
        for (int degree : {2, 3, 4, 5}) {
            SCOPED_TRACE(testing::Message() << "periodic " << periodic << " degree " << degree);
            const Helix circle{2.0, 0.0, 2 * M_PI};
            const Helix& curve = periodic ? circle : h;
            Fit k = HelixFit(curve, 8, periodic ? 7.0 / 8.0 : 1.0);
            k.degree = degree;
            k.periodic = periodic;
            if (periodic) k.params.push_back(1.0);
            for (int i : {0, 3, 5}) {
                const double t = k.params[i];
                k.Tangent(i, i == 3 ? BCRVFIT_TANGENT_DIRECTION : BCRVFIT_TANGENT_VECTOR,
                          Scale(curve.T(t), curve.A() * curve.w));
                k.Curvature(i, curve.K(t));
                if (degree >= 3) k.Derivative(i, curve.dK(t));
            }
            Evaluator ev = k.RunAtKnots(&st);
            ASSERT_EQ(st, 0);
            BCURVE_DATA* fit = EVC_ask_bcurve_data(ev.get());
            EXPECT_EQ(fit->order, degree + 1);
            EXPECT_EQ(fit->closure, periodic);
            ExpectMet(Check(k, fit), 10.0);
        }
    // Refusals are those of the general interpolation.
    Fit bad = f;
    bad.params[2] = 0.1;
    EXPECT_FALSE(bad.RunAtKnots(&st));
    EXPECT_EQ(st, 1);
}

}  // namespace
