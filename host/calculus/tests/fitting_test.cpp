// Fitting: interpolation through points with and without end tangents,
// least-squares approximation with its end conditions, and bad input.
#include "calculus/fitting.h"

#include <GeomAPI_Interpolate.hxx>
#include <TColgp_HArray1OfPnt.hxx>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "bedrock/memory.h"
#include "calculus/bspline.h"
#include "numera/numbered.h"
#include "testsupport/occ.h"
#include "testsupport/records.h"
#include "testsupport/system_allocations.h"

namespace {

using namespace testsupport;
using Orvo::Math::Distance;

// Samples n points of a helix at t = 4i/(n-1), so both ends are included and n must be at least 2.
// The first point is (1, 0, 0) and the last has z = 1.2.
std::vector<double> Helix(int n) {
    std::vector<double> pts;
    for (int i = 0; i < n; ++i) {
        const double t = 4.0 * i / (n - 1);
        pts.insert(pts.end(), {std::cos(t), std::sin(t), 0.3 * t});
    }
    return pts;
}

// A cubic polynomial curve and its derivative.
void Poly(double t, double* p, double* d) {
    // The curve is cubic in t, so a spline of order 4 can hold it exactly and a fit to its samples
    // should leave only rounding error. At t = 1 the point is (2, 1, 1.5) and the derivative (-1,
    // 2, 0.5).
    p[0] = 1 + 2 * t - t * t * t;
    p[1] = t * t;
    p[2] = 3 * t - 2 * t * t + 0.5 * t * t * t;
    d[0] = 2 - 3 * t * t;
    d[1] = 2 * t;
    d[2] = 3 - 4 * t + 1.5 * t * t;
}

TEST(Interpolation, PassesThroughPointsAndTangents) {
    const std::vector<double> pts = Helix(30);
    for (int method : {BCEV_PARAM_UNIFORM, BCEV_PARAM_CHORD, BCEV_PARAM_CENTRIPETAL})
        for (int order : {2, 4, 6}) {
            std::vector<double> u(30);
            // The interpolation below is given no parameters and has to derive its own. Computing
            // them here by the same method gives the values at which the curve must meet each
            // point.
            ASSERT_EQ(BCEV_parameterise_points(30, pts.data(), method, u.data()), 0);
            int st = -1;
            BCURVE_DATA* c = BCEV_interpolate_points(30, pts.data(), order, method, nullptr, nullptr, nullptr, &st);
            ASSERT_TRUE(c) << method << " " << order;
            EXPECT_EQ(st, 0);
            EXPECT_EQ(c->order, order);
            for (int i = 0; i < 30; ++i) {
                double q[3];
                ASSERT_EQ(BCEV_evaluate(c, u[i], 0, q), 0);
                EXPECT_LT(Distance(q, &pts[3 * i]), 1e-10);
            }
            ev0952(c);
        }
    // The start vector is the helix's own derivative: (0, 1, 0.3) in t, times 4 because the
    // curve's parameter runs from 0 to 1 while t runs to 4. The end vector is unrelated to the
    // data, so it is met only if the condition is really imposed.
    const double t0[3] = {0, 4, 1.2}, t1[3] = {1, 0, 0};
    // Both ends, start only, end only. The casts give the three pairs one type; a bare nullptr
    // would deduce a different pair and the list would not compile.
    for (auto [s, e] : {std::pair{t0, t1}, std::pair{t0, static_cast<const double*>(nullptr)},
                        std::pair{static_cast<const double*>(nullptr), t1}}) {
        int st = -1;
        BCURVE_DATA* c = BCEV_interpolate_points(30, pts.data(), 4, BCEV_PARAM_CHORD, nullptr, s, e, &st);
        ASSERT_TRUE(c);
        // Evaluating with one derivative fills six numbers, the point first and the derivative
        // from d + 3.
        double d[6];
        if (s) {
            BCEV_evaluate(c, 0.0, 1, d);
            // The whole vector is compared, so the length of the given tangent counts as well as
            // its direction.
            EXPECT_LT(Distance(d + 3, s), 1e-9);
        }
        if (e) {
            BCEV_evaluate(c, 1.0, 1, d);
            EXPECT_LT(Distance(d + 3, e), 1e-9);
        }
        BCEV_evaluate(c, 1.0, 0, d);
        EXPECT_LT(Distance(d, &pts[3 * 29]), 1e-10);
        ev0952(c);
    }
}

// Both interpolants get the same points and the same parameters, which makes comparing them at
// equal t meaningful. Between the points they may still differ, hence a bound of 1e-4 and not
// rounding level.
TEST(Interpolation, CloseToOpenCascadeOnSmoothData) {
    const int n = 60;
    const std::vector<double> pts = Helix(n);
    std::vector<double> u(n);
    BCEV_parameterise_points(n, pts.data(), BCEV_PARAM_CHORD, u.data());
    int st;
    BCURVE_DATA* c = BCEV_interpolate_points(n, pts.data(), 4, BCEV_PARAM_CHORD, u.data(), nullptr, nullptr, &st);
    ASSERT_TRUE(c);
    Handle(TColgp_HArray1OfPnt) hp = new TColgp_HArray1OfPnt(1, n);
    Handle(TColStd_HArray1OfReal) hu = new TColStd_HArray1OfReal(1, n);
    for (int i = 0; i < n; ++i) {
        // The OpenCASCADE arrays were created with bounds 1 to n, so point i goes to index i + 1.
        hp->SetValue(i + 1, gp_Pnt(pts[3 * i], pts[3 * i + 1], pts[3 * i + 2]));
        hu->SetValue(i + 1, u[i]);
    }
    GeomAPI_Interpolate occ(hp, hu, Standard_False, 1e-9);
    occ.Perform();
    ASSERT_TRUE(occ.IsDone());
    for (int i = 0; i <= 200; ++i) {
        const double t = i / 200.0;
        double q[3];
        BCEV_evaluate(c, t, 0, q);
        const gp_Pnt o = occ.Curve()->Value(t);
        EXPECT_LT(std::hypot(q[0] - o.X(), q[1] - o.Y(), q[2] - o.Z()), 1e-4);
    }
    ev0952(c);
}

// The interpolation's scratch (parameters, knots, the banded system) comes from
// the host's pools: a repeated call of a size seen before takes nothing from
// the system, with and without end tangents.
TEST(Interpolation, ARepeatedCallTakesNothingFromTheSystem) {
    if (!SystemAllocationsCounted()) GTEST_SKIP() << "the sanitizer owns the system allocator";
    const std::vector<double> pts = Helix(1000);
    const double t0[3] = {0, 1, 0.3}, t1[3] = {-1, 0, 0.3};
    for (const double* tangent : {static_cast<const double*>(nullptr), t0}) {
        // The curve is released inside the call, so a repeated call can find its memory in the
        // pools again. A failed ASSERT leaves only this lambda, not the test.
        auto call = [&] {
            int status = -1;
            BCURVE_DATA* c = BCEV_interpolate_points(1000, pts.data(), 4, BCEV_PARAM_CHORD, nullptr, tangent,
                                                     tangent ? t1 : nullptr, &status);
            ASSERT_EQ(status, 0);
            ev0952(c);
        };
        EXPECT_EQ(SystemAllocationsOfRepeatedCalls(call), 0u);
    }
}

TEST(Approximation, RecoversAPolynomialUnderEveryEndCondition) {
    const int m = 101;
    std::vector<double> pts(3 * m), u(m);
    double d0[3], d1[3], tmp[3];
    for (int i = 0; i < m; ++i) {
        u[i] = double(i) / (m - 1);
        Poly(u[i], &pts[3 * i], tmp);
    }
    // The scratch vector now receives the point and d0 the derivative, the reverse of the sampling
    // loop above.
    Poly(0, tmp, d0);
    Poly(1, tmp, d1);
    for (int cond : {BCEV_FIT_FREE_ENDS, BCEV_FIT_HOLD_ENDS, BCEV_FIT_HOLD_TANGENTS}) {
        double dev = -1;
        int st = -1;
        BCURVE_DATA* c = BCEV_approximate_points(m, pts.data(), 4, 9, BCEV_PARAM_UNIFORM, u.data(), cond, d0, d1, &dev,
                                                 &st);
        ASSERT_TRUE(c) << cond;
        EXPECT_EQ(st, 0);
        EXPECT_EQ(c->pole_count, 9);
        // Nine poles of order 4 span all cubics on the range, so the polynomial is reproduced
        // whichever end condition is set, provided the end derivatives passed are the true ones.
        EXPECT_LT(dev, 1e-10) << cond;
        ev0952(c);
    }
    // Noisy data: the held ends are met exactly, the rest approximately.
    for (int i = 1; i < m - 1; ++i) pts[3 * i + 2] += 0.01 * std::sin(37.0 * i);
    double dev;
    int st;
    BCURVE_DATA* c = BCEV_approximate_points(m, pts.data(), 4, 12, BCEV_PARAM_CHORD, nullptr, BCEV_FIT_HOLD_ENDS,
                                             nullptr, nullptr, &dev, &st);
    ASSERT_TRUE(c);
    // The ripple has amplitude 0.01 and 12 poles cannot follow it through 101 points, so a
    // deviation below 0.001 would be suspicious. The upper bound is three times the amplitude. The
    // first and last points carry no ripple.
    EXPECT_GT(dev, 0.001);
    EXPECT_LT(dev, 0.03);
    double q[3];
    BCEV_evaluate(c, 1.0, 0, q);
    EXPECT_LT(Distance(q, &pts[3 * (m - 1)]), 1e-12);
    ev0952(c);
}

TEST(Fitting, BadInputAndVersion) {
    std::vector<double> pts = Helix(10);
    int st = 0;
    EXPECT_EQ(BCEV_interpolate_points(1, pts.data(), 4, 1, nullptr, nullptr, nullptr, &st), nullptr);
    EXPECT_EQ(st, 1);
    // Index 4 is the y of the second point; a single value that is not a number is enough for
    // refusal.
    pts[4] = NAN;
    EXPECT_EQ(BCEV_interpolate_points(10, pts.data(), 4, 1, nullptr, nullptr, nullptr, &st), nullptr);
    EXPECT_EQ(st, 1);
    pts = Helix(10);
    std::copy(pts.begin(), pts.begin() + 3, pts.begin() + 3);  // two coincident points
    EXPECT_EQ(BCEV_interpolate_points(10, pts.data(), 4, BCEV_PARAM_CHORD, nullptr, nullptr, nullptr, &st), nullptr);
    // Coincident neighbours have a zero chord and so no increasing parameters. This gets status 2,
    // distinct from the 1 given for too few points or values that are not finite.
    EXPECT_EQ(st, 2);
    const double bad_params[3] = {0, 0.5, 0.4};
    EXPECT_EQ(BCEV_interpolate_points(3, pts.data(), 3, 0, bad_params, nullptr, nullptr, &st), nullptr);
    // Six poles are asked of five points, more unknowns than data.
    EXPECT_EQ(BCEV_approximate_points(5, pts.data(), 4, 6, 0, nullptr, 0, nullptr, nullptr, nullptr, &st), nullptr);
    // Holding the end tangents without passing any end vectors is refused.
    EXPECT_EQ(BCEV_approximate_points(10, pts.data(), 4, 6, 0, nullptr, BCEV_FIT_HOLD_TANGENTS, nullptr, nullptr,
                                      nullptr, &st),
              nullptr);
    // Two points with order 4 give a line of order 2.
    BCURVE_DATA* line = BCEV_interpolate_points(2, Helix(2).data(), 4, 1, nullptr, nullptr, nullptr, &st);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->order, 2);
    ev0952(line);

    int v = 0;
    BSRF_crvfit_qur_vers(&v);
    EXPECT_EQ(v, BSRF_CRVFIT_DEFAULT_VERSION);
    BSRF_crvfit_version(61);
    BSRF_crvfit_qur_vers(&v);
    EXPECT_EQ(v, 61);
    BSRF_crvfit_qur_vers(nullptr);  // nowhere to answer: nothing written
    // The version set above persists between calls, so the default is put back; otherwise later
    // tests in the same process would run with 61.
    BSRF_crvfit_version(BSRF_CRVFIT_DEFAULT_VERSION);
}

}  // namespace

namespace {

// The sampling rule of the callers: finite differences of a point function.
struct Helix3 {
    double pitch;
};

// Sampling callback for the fit; ctx must point to a Helix3 and the interval must ascend. Kind 2
// asks for a derivative at each sample, kind 1 at the first and last only, and other kinds write
// none. Derivatives are packed in the order they are made, so with kind 1 the end derivative sits
// at ders + 3 however many points there are.
void SampleHelix(void* ctx, double* interval, int count, int kind, double* points, double* ders, int* status) {
    const double pitch = static_cast<Helix3*>(ctx)->pitch;
    const double a = interval[0], b = interval[1];
    // A count of 1 would divide by zero, so the step is then the whole interval.
    const double step = count > 1 ? std::fabs(a - b) / (count - 1) : std::fabs(a - b);
    // The difference step stays at a tenth of the sample spacing or less: 61 samples on 0 to 6 are
    // 0.1 apart and use 1e-4, while a spacing of 1e-5 uses 1e-6.
    const double h = step <= 1e-4 ? step * 0.1 : 1e-4;
    auto P = [&](double t, double* p) {
        p[0] = std::cos(t);
        p[1] = std::sin(t);
        p[2] = pitch * t;
    };
    int nd = 0;
    for (int i = 0; i < count; ++i) {
        // The last sample takes b itself, as a + i * step could miss it by rounding. A single
        // sample therefore lies at b, not at a.
        const double t = i == count - 1 ? b : a + i * step;
        P(t, points + 3 * i);
        if (kind == 2 || (kind == 1 && (i == 0 || i == count - 1))) {
            double p0[3], p1[3];
            // Near the end the difference is taken backwards so that the curve is not sampled
            // beyond b. In both branches p1 lies h after p0, so one quotient serves for both.
            if (t + h >= b) {
                P(t - h, p0);
                P(t, p1);
            } else {
                P(t, p0);
                P(t + h, p1);
            }
            for (int d = 0; d < 3; ++d) ders[3 * nd + d] = (p1[d] - p0[d]) / h;
            ++nd;
        }
    }
    *status = 0;
}

TEST(FitFromSamples, MeetsTheToleranceOnTheSameParameter) {
    Helix3 ctx{0.2};
    const double interval[2] = {0.0, 6.0};
    for (double tol : {1e-3, 1e-6}) {
        const double tols[2] = {tol, 0.01};
        double err[2];
        int st = -1;
        BCURVE_DATA* c = BSRF_crvfit_b(SampleHelix, &ctx, interval, 0, nullptr, tols, BSRF_END_TANGENT, nullptr,
                                       BSRF_END_FREE, nullptr, 0, err, &st);
        ASSERT_TRUE(c);
        EXPECT_EQ(st, 0);
        EXPECT_LE(err[0], tol);
        // The fitted curve keeps the sampler's parameter, 0 to 6, and is not rescaled to 0 to 1,
        // so both are evaluated at the same t. These spot checks allow twice the tolerance, while
        // the reported error must meet it outright.
        for (double t : {0.0, 1.234, 3.0, 6.0}) {
            double q[3];
            BCEV_evaluate(c, t, 0, q);
            const double p[3] = {std::cos(t), std::sin(t), 0.2 * t};
            EXPECT_LT(Distance(q, p), 2 * tol);
        }
        ev0952(c);
    }
    // This is the exact derivative at t = 0. The sampler's forward difference would give about
    // -5e-5 in x, so agreement to 1e-12 below shows that the given vector was used and not a
    // sampled one.
    const double given[3] = {0, 1, 0.2};
    const double tols[1] = {1e-5};
    double err[2];
    int st;
    BCURVE_DATA* c = BSRF_crvfit_b(SampleHelix, &ctx, interval, 0, nullptr, tols, BSRF_END_DERIVATIVE, given,
                                   BSRF_END_FREE, nullptr, 0, err, &st);
    ASSERT_TRUE(c);
    double d[6];
    BCEV_evaluate(c, 0.0, 1, d);
    EXPECT_LT(Distance(d + 3, given), 1e-12);
    ev0952(c);
    const double bad[1] = {0.0};
    EXPECT_EQ(BSRF_crvfit_b(SampleHelix, &ctx, interval, 0, nullptr, bad, 0, nullptr, 0, nullptr, 0, err, &st),
              nullptr);
    EXPECT_EQ(st, 1);
}

TEST(FitFromSamples, BreaksAndJoins) {
    const double knots[] = {0, 0, 0, 0, 1, 2, 2, 2, 3, 4, 4, 4, 4};  // a C0 break at 2
    double* br = nullptr;
    int n = 0;
    ASSERT_EQ(find_c0_breaks(4, 13, knots, &br, &n), 0);
    // Order 4 drops to C0 at a knot of multiplicity 3, which is the case at 2 but not at the
    // simple knots 1 and 3. The two ends of the range are reported as well, giving 0, 2 and 4.
    ASSERT_EQ(n, 3);
    EXPECT_EQ(br[0], 0.0);
    EXPECT_EQ(br[1], 2.0);
    EXPECT_EQ(br[2], 4.0);
    // The array was allocated by the call and belongs to the caller.
    SM_free(br);

    BCURVE_DATA* a = RationalCubic();
    const double r1[2] = {0, 1}, r2[2] = {1, 2};
    // The two pieces share the parameter 1, so joining them should restore the original curve. The
    // join does not consume its pieces; they are released separately below.
    BCURVE_DATA* pieces[2] = {em0941(a, r1), em0941(a, r2)};
    BCURVE_DATA* j = bc_jnt_bcs(2, pieces, 1e-7);
    ASSERT_TRUE(j);
    EXPECT_LT(MaxDeviation(j, a), 1e-12);
    ev0952(j);
    ev0952(pieces[0]);
    ev0952(pieces[1]);
    ev0952(a);
}

}  // namespace

namespace {

TEST(Interpolation, ClosedCurvesThroughPoints) {
    const int n = 12;
    std::vector<double> pts;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * i / n;
        pts.insert(pts.end(), {3 * std::cos(a), std::sin(a) + 0.3 * std::cos(3 * a), 0.2 * std::sin(2 * a)});
    }
    for (int order : {3, 4, 5, 6}) {
        int st = -1;
        BCURVE_DATA* c = BCEV_interpolate_points_periodic(n, pts.data(), order, BCEV_PARAM_CENTRIPETAL, nullptr, &st);
        ASSERT_TRUE(c) << order;
        EXPECT_EQ(st, 0);
        EXPECT_EQ(c->closure, 1);
        // The n points need n free poles, and the first order - 1 are repeated at the end to close
        // the curve: order 4 gives 15 poles, 3 of them repeats.
        EXPECT_EQ(c->pole_count, n + order - 1);
        EXPECT_EQ(em0928(c->pole_count, c->order, c->knots), order - 1);  // the wrapped poles
        EXPECT_EQ(BCEV_check_bcurve_data(c), 0);
        std::vector<double> closed(pts);
        // The interpolation takes the points without repeating the first. To get the same
        // parameters here the closing chord must be counted, so the first point is appended and n
        // + 1 parameters result.
        closed.insert(closed.end(), pts.begin(), pts.begin() + 3);
        std::vector<double> u(n + 1);
        BCEV_parameterise_points(n + 1, closed.data(), BCEV_PARAM_CENTRIPETAL, u.data());
        for (int k = 0; k < n; ++k) {
            double q[3];
            ASSERT_EQ(BCEV_evaluate(c, u[k], 0, q), 0);  // periodic: wraps when before the range
            EXPECT_LT(Distance(q, &pts[3 * k]), 1e-10) << order << " " << k;
        }
        // Smooth across the seam up to derivative order - 2.
        double r[2], ea[12], eb[12];
        BCEV_ask_range(c, r);
        // The arrays hold four vectors, so at most three derivatives are compared: 1, 2, 3 and 3
        // of them for orders 3 to 6.
        const int nd = std::min(order - 2, 3);
        BCEV_evaluate(c, r[0], nd, ea);
        BCEV_evaluate(c, r[1], nd, eb);
        for (int i = 0; i < 3 * (nd + 1); ++i) EXPECT_NEAR(ea[i], eb[i], 1e-8 * (1 + std::fabs(ea[i]))) << order;
        ev0952(c);
    }
    int st;
    EXPECT_EQ(BCEV_interpolate_points_periodic(2, pts.data(), 4, 1, nullptr, &st), nullptr);
    EXPECT_EQ(st, 1);
}

}  // namespace

// The cubic approximation of an evaluator curve stays within its tolerance on
// the same parameter, ends and end tangents included.
TEST(CubicApproximation, FollowsTheCurveWithinTolerance) {
    const double centre[3] = {0, 0, 0}, x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
    CALC_CURVE_struct_s* arc = ev05p1(ev05p0(0.2, 2.9, centre, 3.0, x, y));
    ASSERT_TRUE(arc);
    const double tol[2] = {1e-5, 0.5};
    int st = -1;
    CALC_CURVE_struct_s* cubic = BSRF_crv_2_p_cub(arc, tol, &st);
    ASSERT_EQ(st, 0);
    ASSERT_TRUE(cubic);
    for (int k = 0; k <= 50; ++k) {
        // Runs over the arc's own angular range, 0.2 to 2.9, with both ends included. Passing the
        // same t to both curves also tests the parametrisation, not just the shape.
        const double t = 0.2 + 2.7 * k / 50;
        double a[6], b[6];
        ASSERT_EQ(evcrve(arc, 1, t, a), 0);
        ASSERT_EQ(evcrve(cubic, 1, t, b), 0);
        EXPECT_LT(Distance(a, b), 1e-5);
    }
    double a[6], b[6];
    ASSERT_EQ(evcrve(arc, 1, 2.9, a), 0);
    ASSERT_EQ(evcrve(cubic, 1, 2.9, b), 0);
    // The last three numbers are the derivative, so speed and direction at the end must both
    // agree, far more tightly than the positions in between.
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(a[3 + c], b[3 + c], 1e-9);
    evcrvf(cubic);
    evcrvf(arc);
    EXPECT_EQ(BSRF_crv_2_p_cub(nullptr, tol, &st), nullptr);
    EXPECT_EQ(st, 1);
}

// The arc-length refit: equal steps of its parameter cover equal lengths, and
// it stays on the curve.
TEST(ArcLengthRefit, EvenParameterIsEvenLength) {
    const std::vector<double> knots = {0, 0, 0, 0, 1, 1, 1, 1};
    // Four poles as x, y, z and weight 1, spaced so that the speed varies: about 9.0 at the start,
    // 7.4 in the middle and 11.2 at the end. Equal parameter steps on this curve therefore do not
    // cover equal lengths.
    std::vector<double> poles = {0, 0, 0, 1, 0.2, 3, 0, 1, 4, 3, 1, 1, 6, 0, 0, 1};
    BCURVE_DATA* c = BCEV_alloc_bcurve_data_for_adoption(4, 0, 8, knots.data(), poles.data());
    ASSERT_TRUE(c);
    CALC_CURVE_struct_s* curve = ev09p1(c);
    int st = -1;
    CALC_CURVE_struct_s* even = crvfit_arclen(curve, 1e-6, 1.0, &st);
    ASSERT_EQ(st, 0);
    ASSERT_TRUE(even);
    const double whole[2] = {0, 1};
    const double length = ev_crv_length(curve, whole, 0);
    for (int k = 1; k < 10; ++k) {
        const double part[2] = {0, k / 10.0};
        // For k = 3 the refit's range 0 to 0.3 must measure three tenths of the original's whole
        // length.
        EXPECT_NEAR(ev_crv_length(even, part, 0), length * k / 10.0, 1e-4 * length);
        double p[3], q[3], t;
        ASSERT_EQ(evcrve(even, 0, k / 10.0, p), 0);
        // The refit has a different parameter, so points at equal t no longer correspond. The
        // nearest point on the original is searched for instead, and at least one must be found
        // before q is used.
        ASSERT_GE(em015c(p, curve, 0, 0.0, 0, &t, q), 1);
        EXPECT_LT(Distance(p, q), 1e-5);
    }
    evcrvf(even);
    evcrvf(curve);
    EXPECT_EQ(crvfit_arclen(nullptr, 1e-6, 1.0, &st), nullptr);
    EXPECT_EQ(st, 1);
}
