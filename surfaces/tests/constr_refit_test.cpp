// Constrained refit of curves: end poles from end derivatives, templates, the
// single refit's constraint rows (kept poles, interpolation, closure) and the
// multi-curve refit's bisection on the pole count.
#include "surfaces/constr_refit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "calculus/bspline.h"
#include "numerics/ffm_records.h"
#include "numerics/ffu_records.h"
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
        ASSERT_EQ(M_RAIL_end_poles_from_derivatives(pair, &ev, cs.order - 1, int(cs.knots.size()), cs.knots.data(), s,
                                                    e),
                  0);
        for (int k = 0; k < 3; ++k) {
            EXPECT_LT(Dist(c->poles + 4 * k, s[k]), 1e-9) << "order " << cs.order << " start pole " << k;
            EXPECT_LT(Dist(c->poles + 4 * (n - 1 - k), e[k]), 1e-9) << "order " << cs.order << " end pole " << k;
        }
    }
}

// End values beyond min(2, degree) and end pairs that fix more poles than
// the curve has are refused, not clamped or run past the three-entry arrays.
TEST(EndPoles, RefusesValuesBeyondTheDegree) {
    const std::vector<double> linear = {0, 0, 0.5, 1, 1};  // degree 1, 3 poles
    const std::vector<double> cubic = {0, 0, 0, 0, 1, 1, 1, 1};  // degree 3, 4 poles
    M_RAIL_end_vectors_s ev{};
    Point3 s[3], e[3];
    const int two_one[2] = {2, 0}, three[2] = {3, 0}, one_one[2] = {1, 1};
    EXPECT_EQ(M_RAIL_end_poles_from_derivatives(two_one, &ev, 1, 5, linear.data(), s, e), -2);
    EXPECT_EQ(M_RAIL_end_poles_from_derivatives(one_one, &ev, 1, 5, linear.data(), s, e), 0);
    EXPECT_EQ(M_RAIL_end_poles_from_derivatives(three, &ev, 3, 8, cubic.data(), s, e), -2);

    BCURVE_DATA* tmpl = nullptr;
    const int too_many[2] = {2, 2};  // six poles of four
    EXPECT_EQ(M_RAIL_make_end_constrained_template(3, 8, cubic.data(), too_many, &ev, &tmpl), -2);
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
