// Constrained refit of curves: end poles from end derivatives, templates, the
// single refit's constraint rows (kept poles, interpolation, closure), the
// refit of many columns at once, and the multi-curve refit's bisection on the
// pole count.
#include "surfaces/constr_refit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "calculus/bspline.h"
#include "numerics/ffm_records.h"
#include "numerics/ffu_records.h"
#include "testsupport/evaluator_memory.h"
#include "testsupport/records.h"

using namespace testsupport;
using Orvo::Math::Point3;
using Orvo::Math::Vector3;

namespace {

// Position and derivatives of a record at t.
std::array<Vector3, 3> Derivs(BCURVE_DATA* c, double t) {
    double out[9];
    EXPECT_EQ(BCEV_evaluate(c, t, 2, out), 0);
    return {Vector3{out[0], out[1], out[2]}, Vector3{out[3], out[4], out[5]}, Vector3{out[6], out[7], out[8]}};
}

double Dist(const double* pole, const Point3& q) {
    return std::sqrt(std::pow(pole[0] / pole[3] - q.x, 2) + std::pow(pole[1] / pole[3] - q.y, 2) +
                     std::pow(pole[2] / pole[3] - q.z, 2));
}

M_RAIL_end_vectors_s EndsOf(BCURVE_DATA* c) {
    double r[2];
    BCEV_ask_range(c, r);
    M_RAIL_end_vectors_s ev;
    const auto s = Derivs(c, r[0]), e = Derivs(c, r[1]);
    for (int k = 0; k < 3; ++k) {
        ev.start[k] = s[k];
        ev.end[k] = e[k];
    }
    return ev;
}

}  // namespace

// The end relations give back the poles of a curve from its own end
// derivatives, for degrees 2 to 5 on non-uniform knots.
TEST(EndPoles, RecoverThePolesOfACurve) {
    struct Case {
        int order;
        std::vector<double> knots;
    };
    const std::vector<Case> cases = {
        {3, {0, 0, 0, 0.4, 1.1, 2, 2, 2}},
        {4, {1, 1, 1, 1, 1.3, 2.2, 2.5, 4, 4, 4, 4}},
        {6, {0, 0, 0, 0, 0, 0, 0.3, 0.9, 1, 1, 1, 1, 1, 1}},
    };
    for (const Case& cs : cases) {
        const int n = static_cast<int>(cs.knots.size()) - cs.order;
        std::vector<Point3> poles;
        for (int i = 0; i < n; ++i) poles.push_back({double(i), std::sin(1.3 * i), 0.5 * i * i - 2.0});
        Curve c(MakePolynomialCurve(cs.order, cs.knots, poles));
        ASSERT_TRUE(c);
        const M_RAIL_end_vectors_s ev = EndsOf(c.get());
        const int pair[2] = {2, 2};
        Point3 s[3], e[3];
        ASSERT_EQ(
            M_RAIL_end_poles_from_derivatives(pair, &ev, cs.order - 1, int(cs.knots.size()), cs.knots.data(), s, e), 0);
        for (int k = 0; k < 3; ++k) {
            EXPECT_LT(Dist(c->poles + 4 * k, s[k]), 1e-9) << "order " << cs.order << " start pole " << k;
            EXPECT_LT(Dist(c->poles + 4 * (n - 1 - k), e[k]), 1e-9) << "order " << cs.order << " end pole " << k;
        }
    }
}

// End values beyond min(2, degree) and end pairs that fix more poles than
// the curve has are refused, not clamped or run past the three-entry arrays.
TEST(EndPoles, RefusesValuesBeyondTheDegree) {
    const std::vector<double> linear = {0, 0, 0.5, 1, 1};        // degree 1, 3 poles
    const std::vector<double> cubic = {0, 0, 0, 0, 1, 1, 1, 1};  // degree 3, 4 poles
    M_RAIL_end_vectors_s ev{};
    Point3 s[3], e[3];
    const int two_one[2] = {2, 0}, three[2] = {3, 0}, one_one[2] = {1, 1};
    EXPECT_EQ(M_RAIL_end_poles_from_derivatives(two_one, &ev, 1, 5, linear.data(), s, e), -2);
    EXPECT_EQ(M_RAIL_end_poles_from_derivatives(one_one, &ev, 1, 5, linear.data(), s, e), 0);
    EXPECT_EQ(M_RAIL_end_poles_from_derivatives(three, &ev, 3, 8, cubic.data(), s, e), -2);

    BCURVE_DATA* tmpl = nullptr;
    const int too_many[2] = {2, 2}, three_and_two[2] = {2, 1};  // six, and five, poles of four
    EXPECT_EQ(M_RAIL_make_end_constrained_template(3, 8, cubic.data(), too_many, &ev, &tmpl), -2);
    EXPECT_EQ(M_RAIL_make_end_constrained_template(3, 8, cubic.data(), three_and_two, &ev, &tmpl), -2);
    EXPECT_EQ(tmpl, nullptr);
    EXPECT_EQ(M_RAIL_make_end_constrained_template(3, 8, cubic.data(), one_one, nullptr, &tmpl), -2);
}

// The template carries the knots, unit weights and the end poles asked for
// ({2, 1}: three at the start, two at the end); a template it replaces is freed.
TEST(EndPoles, TemplateHoldsTheEndPoles) {
    const std::vector<double> knots = {0, 0, 0, 0, 0.2, 0.5, 0.7, 1, 1, 1, 1};
    std::vector<Point3> poles;
    for (int i = 0; i < 7; ++i) poles.push_back({double(i), double(i % 3), 1.0});
    Curve source(MakePolynomialCurve(4, knots, poles));
    const M_RAIL_end_vectors_s ev = EndsOf(source.get());
    BCURVE_DATA* tmpl = FFU_create_empty_BCURVE_DATA(4, 4, 0);
    const int pair[2] = {2, 1};
    ASSERT_EQ(M_RAIL_make_end_constrained_template(3, int(knots.size()), knots.data(), pair, &ev, &tmpl), 0);
    Curve owned(tmpl);
    ASSERT_EQ(tmpl->pole_count, 7);
    EXPECT_EQ(KnotsOf(tmpl), knots);
    for (int k : {0, 1, 2, 5, 6}) EXPECT_LT(Dist(tmpl->poles + 4 * k, poles[k]), 1e-9) << k;
    for (int k = 0; k < 7; ++k) EXPECT_EQ(tmpl->poles[4 * k + 3], 1.0);
}

namespace {

// n points of a record at equal parameter steps over its range, with their
// parameters in row 0.
DATA_POINT_INFO* SamplePoints(BCURVE_DATA* c, int n) {
    double r[2];
    BCEV_ask_range(c, r);
    DATA_POINT_INFO* pts = FFU_construct_data_point_info(3, 1, n);
    for (int i = 0; i < n; ++i) {
        const double t = r[0] + (r[1] - r[0]) * i / (n - 1);
        double xyz[3];
        BCEV_evaluate(c, t, 0, xyz);
        for (int k = 0; k < 3; ++k) pts->coords[k][i] = xyz[k];
        pts->params[0][i] = t;
    }
    return pts;
}

struct PointsFree {
    void operator()(DATA_POINT_INFO* p) const { FFU_destruct_data_point_info(1, &p); }
};
using Points = std::unique_ptr<DATA_POINT_INFO, PointsFree>;

// No fairing: the data alone decide.
const double kExact[3] = {0.0, 0.0, 0.0};

Curve Wiggle(int poles) {
    std::vector<double> knots = {0, 0, 0};
    for (int i = 0; i <= poles - 3; ++i) knots.push_back(double(i) / (poles - 3));
    knots.insert(knots.end(), {1, 1, 1});
    std::vector<Point3> p;
    for (int i = 0; i < poles; ++i) p.push_back({double(i), std::sin(1.7 * i), std::cos(0.6 * i)});
    return Curve(MakePolynomialCurve(4, knots, p));
}

}  // namespace

// On the knots of the curve the data came from, the refit gives the curve
// back; kept end poles keep the template's values wherever the data lie;
// interpolation points are met exactly; a parameter outside the range is refused.
TEST(ConstrRefit, FitsKeepsEndsAndInterpolates) {
    Curve source = Wiggle(8);
    Points pts(SamplePoints(source.get(), 40));
    Curve tmpl(FFU_copy_a_BCURVE_DATA(source.get()));
    BCURVE_DATA* t = tmpl.release();
    ASSERT_EQ(M_RAIL_constr_refit_crv(nullptr, pts.get(), true, nullptr, 0, nullptr, nullptr, 3, kExact, &t), 0);
    tmpl.reset(t);
    EXPECT_LT(MaxDeviation(source.get(), tmpl.get()), 1e-6);

    // End pair {0, 0}: the template's first and last poles stay where they are.
    Curve moved(FFU_copy_a_BCURVE_DATA(source.get()));
    moved->poles[0] += 0.5;
    moved->poles[4 * 7 + 2] -= 0.25;
    const Point3 first{moved->poles[0], moved->poles[1], moved->poles[2]};
    const Point3 last{moved->poles[28], moved->poles[29], moved->poles[30]};
    const int ends[2] = {0, 0};
    const Point3 through[1] = {{3.0, 0.5, 0.5}};
    const double at[1] = {0.45};
    t = moved.release();
    ASSERT_EQ(M_RAIL_constr_refit_crv(nullptr, pts.get(), true, ends, 1, through, at, 3, kExact, &t), 0);
    moved.reset(t);
    EXPECT_LT(Dist(moved->poles, first), 1e-9);
    EXPECT_LT(Dist(moved->poles + 28, last), 1e-9);
    double xyz[3];
    ASSERT_EQ(BCEV_evaluate(moved.get(), 0.45, 0, xyz), 0);
    EXPECT_LT(Orvo::Math::Distance(xyz, through[0].data()), 1e-9);

    const double outside[1] = {1.5};
    t = moved.release();
    EXPECT_EQ(M_RAIL_constr_refit_crv(nullptr, pts.get(), true, nullptr, 1, through, outside, 3, kExact, &t), -2);
    moved.reset(t);
    EXPECT_EQ(M_RAIL_constr_refit_crv(nullptr, nullptr, true, nullptr, 0, nullptr, nullptr, 3, kExact, &t), -2);
}

// Without data points the refit samples its source curve (an evaluator over
// a curve of another range, so the normalised samples are mapped onto it).
TEST(ConstrRefit, SamplesTheSourceCurve) {
    Curve source(
        MakePolynomialCurve(4, {2, 2, 2, 2, 3, 5, 5, 5, 5}, {{0, 0, 0}, {1, 2, 0}, {2, -1, 1}, {4, 0, 2}, {5, 1, 1}}));
    Evaluator ev(ev09p1(FFU_copy_a_BCURVE_DATA(source.get())));
    ASSERT_TRUE(ev);
    const int n = 20;
    BCURVE_DATA* t = FFU_create_empty_BCURVE_DATA(4, n, 0);
    for (int i = 0; i < n + 4; ++i) t->knots[i] = std::clamp(double(i - 3) / (n - 3), 0.0, 1.0);
    const int ends[2] = {0, 0};
    t->poles[0] = 0, t->poles[1] = 0, t->poles[2] = 0;
    t->poles[4 * (n - 1)] = 5, t->poles[4 * (n - 1) + 1] = 1, t->poles[4 * (n - 1) + 2] = 1;
    ASSERT_EQ(M_RAIL_constr_refit_crv(ev.get(), nullptr, true, ends, 0, nullptr, nullptr, 3, kExact, &t), 0);
    Curve fit(t);
    int ok = 0;
    double dev = 1.0;
    // Chord-length parameters of the samples are not the source's: the refit
    // follows it to about 1e-3 of its size, not exactly.
    ASSERT_EQ(M_RAIL_measure_refit_deviation(0, ev.get(), nullptr, fit.get(), 1e-2, &ok, &dev), 0);
    EXPECT_EQ(ok, 1) << dev;
    EXPECT_GT(dev, 0.0);
    EXPECT_LT(dev, 1e-4);  // a squared distance
    ASSERT_EQ(M_RAIL_measure_refit_deviation(0, ev.get(), nullptr, fit.get(), 1e-5, &ok, &dev), 0);
    EXPECT_EQ(ok, 0);
}

// The deviation is measured along the whole refit, to its very end: a refit
// leaving a straight source by y = 0.1 t² misses it most at its end, by 0.1
// (0.01 squared); so does the relative difference of lengths (type 2),
// |(1, 0.1, 0)| against |(1, 0, 0)|.
TEST(ConstrRefit, DeviationIsMeasuredToTheRefitsEnd) {
    Evaluator line(ev09p1(MakePolynomialCurve(2, {0, 0, 1, 1}, {{0, 0, 0}, {1, 0, 0}})));
    ASSERT_TRUE(line);
    Curve bent(MakePolynomialCurve(3, {0, 0, 0, 1, 1, 1}, {{0, 0, 0}, {0.5, 0, 0}, {1, 0.1, 0}}));
    int ok = -1;
    double dev = -1.0;
    ASSERT_EQ(M_RAIL_measure_refit_deviation(0, line.get(), nullptr, bent.get(), 0.2, &ok, &dev), 0);
    EXPECT_NEAR(dev, 0.01, 1e-9);
    EXPECT_EQ(ok, 1);
    ASSERT_EQ(M_RAIL_measure_refit_deviation(0, line.get(), nullptr, bent.get(), 0.09, &ok, &dev), 0);
    EXPECT_EQ(ok, 0);
    // Lengths: at the end |(1, 0.1, 0)| against |(1, 0, 0)|.
    const double r = std::sqrt(1.01) - 1.0;
    ASSERT_EQ(M_RAIL_measure_refit_deviation(2, line.get(), nullptr, bent.get(), 1.0, &ok, &dev), 0);
    EXPECT_NEAR(dev, r * r, 1e-9);
}

// A periodic template closes: on wrapped knots its last poles repeat its
// first ones, on clamped knots position, tangent and curvature meet at the
// seam; both follow points on a circle.
TEST(ConstrRefit, PeriodicTemplatesClose) {
    const int n_data = 60;
    for (bool wrapped : {true, false}) {
        const int n = 11, order = 4;
        BCURVE_DATA* t = FFU_create_empty_BCURVE_DATA(order, n, 1);
        for (int i = 0; i < n + order; ++i)
            t->knots[i] = wrapped ? double(i - 3) / (n - 3) : std::clamp(double(i - 3) / (n - 3), 0.0, 1.0);
        Points pts(FFU_construct_data_point_info(3, 1, n_data));
        for (int i = 0; i < n_data; ++i) {
            const double s = double(i) / n_data, a = Orvo::Math::kTwoPi * s;
            pts->coords[0][i] = 2 * std::cos(a), pts->coords[1][i] = 2 * std::sin(a),
            pts->coords[2][i] = 0.1 * std::sin(2 * a);
            pts->params[0][i] = s;
        }
        ASSERT_EQ(M_RAIL_constr_refit_crv(nullptr, pts.get(), true, nullptr, 0, nullptr, nullptr, 3, kExact, &t), 0)
            << wrapped;
        Curve fit(t);
        double r[2];
        BCEV_ask_range(fit.get(), r);
        // Left-hand values at the end of the range against the start.
        double a[9], b[9];
        ASSERT_EQ(BCEV_evaluate(fit.get(), r[0], 2, a), 0);
        ASSERT_EQ(BCEV_evaluate(fit.get(), r[1] - 1e-9, 2, b), 0);
        for (int k = 0; k < 9; ++k) EXPECT_NEAR(a[k], b[k], 1e-5 * (1 + std::fabs(a[k]))) << wrapped << " " << k;
        int ok = 0;
        double dev = 0;
        ASSERT_EQ(M_RAIL_measure_refit_deviation(0, nullptr, pts.get(), fit.get(), 1e-2, &ok, &dev), 0);
        EXPECT_EQ(ok, 1) << wrapped << " deviation² " << dev;
    }
}

// Many columns at once: two curves' data at the same parameters, refitted as
// six columns on one space, give each curve's own refit, on an open space
// with kept end poles and an interpolation point and on a closed one; a
// missing fixed value or a parameter outside the range is refused.
TEST(ConstrRefit, ManyColumnsAtOnceGiveEachCurvesOwnRefit) {
    Curve a = Wiggle(8);
    Curve b(FFU_copy_a_BCURVE_DATA(a.get()));
    for (int i = 0; i < 8; ++i) b->poles[4 * i + 1] = 2.0 * std::cos(0.9 * i), b->poles[4 * i + 2] = 0.3 * i * i;
    Points pa(SamplePoints(a.get(), 30)), pb(SamplePoints(b.get(), 30));
    Points both(FFU_construct_data_point_info(6, 1, 30));
    for (int i = 0; i < 30; ++i) {
        for (int c = 0; c < 3; ++c) both->coords[c][i] = pa->coords[c][i], both->coords[3 + c][i] = pb->coords[c][i];
        both->params[0][i] = pa->params[0][i];
    }
    const double fit[3] = {0.0, 1e-4, 1e-6};
    const double at[1] = {0.45};
    const Point3 through[2] = {{3.0, 0.5, 0.5}, {2.5, -1.0, 4.0}};
    const double interp[6] = {3.0, 0.5, 0.5, 2.5, -1.0, 4.0};
    for (int closure : {0, 1}) {
        const int ends[2] = {1, 0};
        // Kept poles 0, 1 and 7 of each curve, in that order, as the open refit keeps them.
        std::vector<double> fixed;
        for (int k : {0, 1, 7})
            for (const Curve* c : {&a, &b})
                for (int m = 0; m < 3; ++m) fixed.push_back((*c)->poles[4 * k + m] + 0.1 * k);
        Curve space(FFU_copy_a_BCURVE_DATA(a.get()));
        space->closure = closure;
        if (closure == 1)
            for (int i = 0; i < 12; ++i) space->knots[i] = (i - 3) / 5.0;
        std::vector<double> poles(6 * 8);
        ASSERT_EQ(
            M_RAIL_constr_refit_poles(space.get(), both.get(), ends, fixed.data(), 1, interp, at, 6, fit, poles.data()),
            0)
            << closure;
        for (int curve = 0; curve < 2; ++curve) {
            Curve one(FFU_copy_a_BCURVE_DATA(space.get()));
            for (int f = 0; f < 3; ++f) {
                const int k = f < 2 ? f : 7;
                for (int m = 0; m < 3; ++m) one->poles[4 * k + m] = fixed[6 * f + 3 * curve + m];
            }
            BCURVE_DATA* t = one.release();
            ASSERT_EQ(M_RAIL_constr_refit_crv(nullptr, curve == 0 ? pa.get() : pb.get(), true, ends, 1, through + curve,
                                              at, 3, fit, &t),
                      0);
            one.reset(t);
            for (int k = 0; k < 8; ++k)
                for (int m = 0; m < 3; ++m)
                    EXPECT_NEAR(poles[6 * k + 3 * curve + m], one->poles[4 * k + m], 1e-9)
                        << closure << " " << curve << " " << k;
        }
    }
    Curve space(FFU_copy_a_BCURVE_DATA(a.get()));
    std::vector<double> poles(6 * 8);
    const int ends[2] = {0, 0};
    EXPECT_EQ(M_RAIL_constr_refit_poles(space.get(), both.get(), ends, nullptr, 1, interp, at, 6, fit, poles.data()),
              -2);
    const double fixed[12] = {};
    const double outside[1] = {1.5};
    EXPECT_EQ(M_RAIL_constr_refit_poles(space.get(), both.get(), ends, fixed, 1, interp, outside, 6, fit, poles.data()),
              -2);
}

namespace {

// The multi-curve refit's arguments for curves through data points alone,
// with their end poles fixed at the data's ends.
struct MultiFit {
    std::vector<Points> owned;
    std::vector<DATA_POINT_INFO*> points;
    std::vector<M_RAIL_end_vectors_s> ends;
    std::vector<std::array<int, 2>> pairs;
    std::vector<int*> pair_ptrs;
    std::vector<std::array<double, 3>> fits;
    std::vector<double*> fit_ptrs;
    std::vector<double> tolerances, deviations;
    std::vector<BCURVE_DATA*> out;
    std::vector<double> knots;                  // the knot-vector argument (none when empty)
    std::vector<CALC_CURVE_struct_s*> sources;  // the source curves (none when empty)
    // Interpolation points and their parameters, per curve (none when empty).
    std::vector<std::vector<Point3>> interp_points;
    std::vector<std::vector<double>> interp_params;

    void Add(DATA_POINT_INFO* pts, double tolerance) {
        owned.emplace_back(pts);
        points.push_back(pts);
        M_RAIL_end_vectors_s ev{};
        const int last = pts->num_points - 1;
        ev.start[0] = {pts->coords[0][0], pts->coords[1][0], pts->coords[2][0]};
        ev.end[0] = {pts->coords[0][last], pts->coords[1][last], pts->coords[2][last]};
        ends.push_back(ev);
        pairs.push_back({0, 0});
        fits.push_back({0.0, 1e-8, 0.0});  // a light fairing: the data decide
        tolerances.push_back(tolerance);
    }
    int Run(int degree = 3, int min_poles = 0) {
        for (auto& p : pairs) pair_ptrs.push_back(p.data());
        for (auto& f : fits) fit_ptrs.push_back(f.data());
        const int n = static_cast<int>(points.size());
        deviations.assign(n, -1.0);
        out.assign(n, nullptr);
        std::vector<int> counts;
        std::vector<Point3*> at;
        std::vector<double*> params;
        for (std::size_t i = 0; i < interp_points.size(); ++i) {
            counts.push_back(static_cast<int>(interp_points[i].size()));
            at.push_back(interp_points[i].data());
            params.push_back(interp_params[i].data());
        }
        return M_RAIL_multi_crvs_constr_refit(
            sources.empty() ? nullptr : sources.data(), points.data(), n, nullptr, degree, min_poles,
            static_cast<int>(knots.size()), knots.empty() ? nullptr : knots.data(),
            counts.empty() ? nullptr : counts.data(), at.empty() ? nullptr : at.data(),
            params.empty() ? nullptr : params.data(), ends.data(), pair_ptrs.data(), fit_ptrs.data(), tolerances.data(),
            deviations.data(), out.data());
    }
    ~MultiFit() {
        for (BCURVE_DATA* c : out) ev0952(c);
    }
};

// n points of f(s) at s = i / (n - 1), parameterised by s.
template <class F>
DATA_POINT_INFO* PointsOf(int n, F f) {
    DATA_POINT_INFO* pts = FFU_construct_data_point_info(3, 1, n);
    for (int i = 0; i < n; ++i) {
        const double s = double(i) / (n - 1);
        const Point3 q = f(s, i);
        pts->coords[0][i] = q.x, pts->coords[1][i] = q.y, pts->coords[2][i] = q.z;
        pts->params[0][i] = s;
    }
    return pts;
}

// Largest squared distance of the interior points to the curve, measured
// independently of the refit (dense sampling of the curve).
double WorstDistance2(BCURVE_DATA* c, const DATA_POINT_INFO* pts) {
    double r[2];
    BCEV_ask_range(c, r);
    std::vector<std::array<double, 3>> samples(4001);
    for (int k = 0; k <= 4000; ++k) BCEV_evaluate(c, r[0] + (r[1] - r[0]) * k / 4000, 0, samples[k].data());
    double worst = 0.0;
    for (int i = 1; i + 1 < pts->num_points; ++i) {
        const double q[3] = {pts->coords[0][i], pts->coords[1][i], pts->coords[2][i]};
        double best = 1e300;
        for (const auto& s : samples) best = std::min(best, Orvo::Math::Distance2(q, s.data()));
        worst = std::max(worst, best);
    }
    return worst;
}

}  // namespace

// Curves that meet their tolerances at the start pole count keep it (one
// pass); curves that need more poles get the smallest count bisection finds
// between the start count and the number of data points, all on one knot vector.
TEST(MultiRefit, BisectsThePoleCount) {
    {
        MultiFit f;
        f.Add(PointsOf(30, [](double s, int) { return Point3{s, s * s, s * s * s}; }), 1e-3);
        f.Add(PointsOf(30, [](double s, int) { return Point3{2 * s, 1 - s, 0.5 * s * s}; }), 1e-3);
        ASSERT_EQ(f.Run(), 0);
        for (BCURVE_DATA* c : f.out) EXPECT_EQ(c->pole_count, 4);
    }
    MultiFit f;
    f.Add(PointsOf(40, [](double s, int) { return Point3{s, std::sin(6 * s), 0.0}; }), 1e-3);
    f.Add(PointsOf(40, [](double s, int) { return Point3{s, 1.0, std::cos(4 * s)}; }), 1e-3);
    ASSERT_EQ(f.Run(), 0);
    const int poles = f.out[0]->pole_count;
    EXPECT_GT(poles, 4);
    EXPECT_LT(poles, 40);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(f.out[i]->pole_count, poles);
        EXPECT_EQ(KnotsOf(f.out[i]), KnotsOf(f.out[0]));
        EXPECT_LE(f.deviations[i], 1e-6);
        EXPECT_LE(WorstDistance2(f.out[i], f.points[i]), 1.1e-6);
    }
}

// Bisection starts half-way between the start count and the data points, also
// when a minimum pole count puts the start well above 4: 16 points of a sine,
// at least 6 poles, come out within the tolerance at the count found without
// the minimum, and everything the refit made for itself is given back.
TEST(MultiRefit, BisectionStartsBetweenTheMinimumAndTheDataPoints) {
    testsupport::MemoryBalance balance;  // the refit's templates and copies go back too
    auto wave = [](double s, int) { return Point3{s, std::sin(6 * s), 0.0}; };
    MultiFit free;
    free.Add(PointsOf(16, wave), 1e-3);
    ASSERT_EQ(free.Run(), 0);
    MultiFit held;
    held.Add(PointsOf(16, wave), 1e-3);
    ASSERT_EQ(held.Run(3, 6), 0);
    EXPECT_GT(free.out[0]->pole_count, 6);
    EXPECT_EQ(held.out[0]->pole_count, free.out[0]->pole_count);
    EXPECT_LE(held.deviations[0], 1e-6);
    EXPECT_LE(WorstDistance2(held.out[0], held.points[0]), 1.1e-6);
}

// A curve whose tolerance no pole count meets (noisy data, a tolerance of
// 1e-9) does not stop the first pass: the curves after it are fitted too, so
// every curve returned is a fit on the common knots, and the deviations are
// those of the curves returned. The miss is no failure (status 0).
TEST(MultiRefit, EveryCurveReturnedIsFitted) {
    MultiFit f;
    f.Add(PointsOf(25, [](double s, int) { return Point3{s, 0.5 * s, 0.0}; }), 1e-3);
    f.Add(PointsOf(25, [](double s, int i) { return Point3{s, 0.02 * std::sin(37.0 * i), 1.0}; }), 1e-9);
    f.Add(PointsOf(25, [](double s, int) { return Point3{s, 2.0 + s * s, -1.0}; }), 1e-3);
    ASSERT_EQ(f.Run(), 0);
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(f.out[i], nullptr);
        EXPECT_EQ(f.out[i]->pole_count, f.out[0]->pole_count);
        EXPECT_NEAR(f.deviations[i], WorstDistance2(f.out[i], f.points[i]), 1e-6) << i;
    }
    EXPECT_LE(f.deviations[0], 1e-6);
    EXPECT_GT(f.deviations[1], 1e-18);
    EXPECT_LE(f.deviations[2], 1e-6);
    EXPECT_LE(WorstDistance2(f.out[2], f.points[2]), 1e-6);
}

// The start pole count follows a given knot vector when it has room for the
// order's poles and the first curve's interpolation points (twelve cubic
// knots: 8 poles), else it is that room (nine knots, 5 poles, are too few for
// 4 + 2 interpolation points: 6); a first source that is a B-curve brings
// its own order and knots and at least its pole count (a quadratic of five
// poles, whatever the degree argument and the second source, a straight
// cubic, say). Curves that meet their tolerance at once keep that count.
TEST(MultiRefit, StartsFromTheGivenKnotsOrTheFirstBCurveSource) {
    auto cubic = [](double s, int) { return Point3{s, s * s, s * s * s}; };
    {
        MultiFit f;
        f.Add(PointsOf(30, cubic), 1e-3);
        f.knots = {0, 0, 0, 0, 0.2, 0.4, 0.6, 0.8, 1, 1, 1, 1};
        ASSERT_EQ(f.Run(), 0);
        EXPECT_EQ(f.out[0]->pole_count, 8);
    }
    {
        MultiFit f;
        f.Add(PointsOf(30, cubic), 1e-3);
        f.knots = {0, 0, 0, 0, 0.5, 1, 1, 1, 1};
        f.interp_points = {{{0.3, 0.09, 0.027}, {0.6, 0.36, 0.216}}};
        f.interp_params = {{0.3, 0.6}};
        ASSERT_EQ(f.Run(), 0);
        EXPECT_EQ(f.out[0]->pole_count, 6);
    }
    const std::vector<double> quadratic_knots = {0, 0, 0, 0.3, 0.6, 1, 1, 1};
    Evaluator first(
        ev09p1(MakePolynomialCurve(3, quadratic_knots, {{0, 0, 0}, {1, 2, 0}, {2, 0, 1}, {3, 2, 1}, {4, 0, 0}})));
    Evaluator second(
        ev09p1(MakePolynomialCurve(4, {0, 0, 0, 0, 1, 1, 1, 1}, {{0, 5, 0}, {1, 5, 1}, {2, 5, 2}, {3, 5, 3}})));
    ASSERT_TRUE(first && second);
    MultiFit f;
    for (CALC_CURVE_struct_s* c : {first.get(), second.get()}) {
        f.sources.push_back(c);
        f.Add(PointsOf(30,
                       [&](double s, int) {
                           double p[3];
                           evcrve(c, 0, s, p);
                           return Point3{p[0], p[1], p[2]};
                       }),
              1e-3);
    }
    ASSERT_EQ(f.Run(3), 0);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(f.out[i]->order, 3) << i;
        EXPECT_EQ(KnotsOf(f.out[i]), quadratic_knots) << i;
    }
}

// A pass of the bisection that fails ends the refit with its status, even
// after a first pass that succeeded: a wave of 16 points needs more than the
// start count of 4 poles, and at the 10 poles bisection tries next the line
// of 6 points gets no knot vector (fewer points than poles). The curves the
// first pass made are not handed out, and nothing the refit made is kept.
TEST(MultiRefit, AFailingBisectionPassEndsTheRefitWithItsStatus) {
    testsupport::MemoryBalance balance;
    MultiFit f;
    f.Add(PointsOf(16, [](double s, int) { return Point3{s, std::sin(6 * s), 0.0}; }), 1e-3);
    f.Add(PointsOf(6, [](double s, int) { return Point3{s, 1.0, 0.0}; }), 1e-3);
    EXPECT_EQ(f.Run(), 2);  // the common knot vector's status
    for (BCURVE_DATA* c : f.out) EXPECT_EQ(c, nullptr);
}

// The out array is only written: a curve it held before is the caller's,
// cleared from the array and left alone.
TEST(MultiRefit, CurvesTheOutArrayHeldAreTheCallers) {
    testsupport::MemoryBalance balance;
    MultiFit f;
    f.Add(PointsOf(30, [](double s, int) { return Point3{s, s * s, 0.0}; }), 1e-3);
    ASSERT_EQ(f.Run(), 0);
    Curve mine(FFU_copy_a_BCURVE_DATA(f.out[0]));
    const std::vector<double> knots = KnotsOf(mine.get());
    BCURVE_DATA* out[1] = {mine.get()};
    double deviation[1];
    ASSERT_EQ(M_RAIL_multi_crvs_constr_refit(nullptr, f.points.data(), 1, nullptr, 3, 0, 0, nullptr, nullptr, nullptr,
                                             nullptr, f.ends.data(), f.pair_ptrs.data(), f.fit_ptrs.data(),
                                             f.tolerances.data(), deviation, out),
              0);
    ASSERT_NE(out[0], mine.get());
    Curve theirs(out[0]);
    EXPECT_EQ(KnotsOf(mine.get()), knots);
}

TEST(MultiRefit, RefusesMissingArguments) {
    MultiFit f;
    f.Add(PointsOf(10, [](double s, int) { return Point3{s, 0, 0}; }), 1e-3);
    BCURVE_DATA* out[1] = {reinterpret_cast<BCURVE_DATA*>(&f)};  // cleared, never freed
    double dev[1];
    EXPECT_EQ(M_RAIL_multi_crvs_constr_refit(nullptr, nullptr, 1, nullptr, 3, 0, 0, nullptr, nullptr, nullptr, nullptr,
                                             f.ends.data(), nullptr, nullptr, nullptr, dev, out),
              -2);
    double* fits[1] = {f.fits[0].data()};
    EXPECT_EQ(M_RAIL_multi_crvs_constr_refit(nullptr, f.points.data(), 1, nullptr, 3, 0, 0, nullptr, nullptr, nullptr,
                                             nullptr, nullptr, nullptr, fits, f.tolerances.data(), dev, out),
              -2);
}

// A closed network's curves: full circles (closed evaluator curves) refitted
// together get periodic templates, and the refit closes them with position,
// tangent and curvature at the seam while following the circles.
TEST(MultiRefit, ClosedSourcesGiveClosedCurves) {
    const double pi2 = Orvo::Math::kTwoPi;
    const double centre[3] = {0, 0, 0}, x[3] = {1, 0, 0}, y[3] = {0, 1, 0}, z[3] = {0, 0, 1};
    Evaluator c0(ev05p1(ev05p0(0.0, pi2, centre, 5.0, x, y)));
    Evaluator c1(ev05p1(ev05p0(0.0, pi2, centre, 7.0, x, z)));
    ASSERT_TRUE(c0 && c1);
    ASSERT_EQ(c0->closure, 1);
    CALC_CURVE_struct_s* sources[2] = {c0.get(), c1.get()};
    MultiFit f;
    for (CALC_CURVE_struct_s* c : sources)
        f.Add(PointsOf(60,
                       [&](double s, int) {
                           double p[3];
                           evcrve(c, 0, pi2 * s, p);
                           return Point3{p[0], p[1], p[2]};
                       }),
              1e-2);
    for (auto& p : f.pairs) p = {0, 0};  // not used by periodic templates
    for (auto& p : f.pairs) f.pair_ptrs.push_back(p.data());
    for (auto& q : f.fits) f.fit_ptrs.push_back(q.data());
    f.deviations.assign(2, -1.0);
    f.out.assign(2, nullptr);
    ASSERT_EQ(M_RAIL_multi_crvs_constr_refit(sources, f.points.data(), 2, nullptr, 3, 0, 0, nullptr, nullptr, nullptr,
                                             nullptr, f.ends.data(), f.pair_ptrs.data(), f.fit_ptrs.data(),
                                             f.tolerances.data(), f.deviations.data(), f.out.data()),
              0);
    for (int i = 0; i < 2; ++i) {
        BCURVE_DATA* c = f.out[i];
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->closure, 1);
        double r[2], a[9], b[9];
        BCEV_ask_range(c, r);
        ASSERT_EQ(BCEV_evaluate(c, r[0], 2, a), 0);
        ASSERT_EQ(BCEV_evaluate(c, r[1] - 1e-9, 2, b), 0);
        for (int k = 0; k < 9; ++k) EXPECT_NEAR(a[k], b[k], 1e-5 * (1 + std::fabs(a[k]))) << i << " " << k;
        EXPECT_LE(f.deviations[i], 1e-4);
        EXPECT_LE(WorstDistance2(c, f.points[i]), 1e-4);
    }
}
