// Surface delta decomposition: options, pole parameters, the three base-point
// methods, the local frame (degenerate ones included), the round trip and
// surfaces that follow a moved base.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "calculus/surface.h"
#include "numerics/ffu_delta.h"
#include "testsupport/evaluator_memory.h"
#include "testsupport/records.h"

using testsupport::MakeSurface;
using testsupport::P4;
using testsupport::Surface;

namespace {

std::vector<double> clamped(int order, int poles) {
    std::vector<double> k;
    const int spans = poles - order + 1;
    for (int i = 0; i < order; ++i) k.push_back(0.0);
    for (int i = 1; i < spans; ++i) k.push_back(double(i) / spans + 0.05 * (i % 2));
    for (int i = 0; i < order; ++i) k.push_back(1.0);
    return k;
}

// Rational surface with a smooth, non-planar pole net.
BSURF_DATA* wavy(int order_u, int order_v, int nu, int nv, double shift = 0.0, bool rational = true) {
    std::vector<P4> pts;
    for (int j = 0; j < nv; ++j)
        for (int i = 0; i < nu; ++i)
            pts.push_back({i + 0.1 * j, j + shift, std::sin(0.6 * i + shift) * std::cos(0.5 * j) + 0.3 * shift,
                           rational ? 1.0 + 0.2 * ((i + j) % 3) : 1.0});
    return MakeSurface(order_u, order_v, clamped(order_u, nu), clamped(order_v, nv), pts);
}

// Cubic in u closed periodically (6 distinct poles, 3 repeated), quadratic in v;
// u knots `step` apart from -3 steps, the interior knot 2 steps in (with its
// copy a period on) moved on by `shift` steps.
BSURF_DATA* periodic_u(double radius, double step = 1 / 6.0, double shift = 0.0) {
    std::vector<double> ku;
    for (int i = 0; i < 13; ++i) ku.push_back((i - 3 + (i == 5 || i == 11 ? shift : 0.0)) * step);
    std::vector<P4> pts;
    const int nv = 4;
    for (int j = 0; j < nv; ++j)
        for (int i = 0; i < 9; ++i) {
            const double a = 2 * M_PI * (i % 6) / 6.0;
            pts.push_back({radius * std::cos(a), radius * std::sin(a) + 0.1 * (i % 6), double(j), 1.0});
        }
    return MakeSurface(4, 3, ku, clamped(3, nv), pts, 1, 0);
}

std::vector<double> poles_of(const BSURF_DATA* s) {
    return {s->poles[0], s->poles[0] + 4 * s->num_poles_u * s->num_poles_v};
}

double max_difference(const std::vector<double>& a, const std::vector<double>& b) {
    double m = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) m = std::max(m, std::fabs(a[i] - b[i]));
    return m;
}

FFU_delta_options_s options(int method, int local_frame, int version = 60, int greville = 1) {
    return {1, greville, method, local_frame, version};
}

// Base and surface of one shape: a rigid motion of the base carries the surface.
void rotate(BSURF_DATA* s, double angle, const double shift[3]) {
    const double c = std::cos(angle), sn = std::sin(angle);
    for (int j = 0; j < s->num_poles_v; ++j)
        for (int i = 0; i < s->num_poles_u; ++i) {
            double* p = s->poles[j] + 4 * i;
            const double x = p[0], y = p[1];
            p[0] = c * x - sn * y + shift[0] * p[3];
            p[1] = sn * x + c * y + shift[1] * p[3];
            p[2] += shift[2] * p[3];
        }
}

}  // namespace

TEST(FfuDelta, InitOptionsFollowTheVersion) {
    FFU_delta_options_s o{};
    FFU_delta_init_options(&o, 41);
    EXPECT_EQ(o.active, 1);
    EXPECT_EQ(o.greville_parameters, 1);
    EXPECT_EQ(o.base_method, 0);
    EXPECT_EQ(o.local_frame, 1);
    EXPECT_EQ(o.version, 0);
    FFU_delta_init_options(&o, 42);
    EXPECT_EQ(o.base_method, 2);
    EXPECT_EQ(o.version, 42);
}

TEST(FfuDelta, InactiveOptionsChangeNothing) {
    testsupport::MemoryBalance balance;
    Surface base(wavy(4, 3, 6, 5)), s(wavy(4, 3, 6, 5, 0.4));
    const auto before = poles_of(s.get());
    FFU_delta_options_s o = options(2, 1);
    o.active = 0;
    FFU_delta_decomposition(base.get(), s.get(), &o);
    EXPECT_EQ(poles_of(s.get()), before);
    FFU_delta_reconstruction(base.get(), s.get(), &o);
    EXPECT_EQ(poles_of(s.get()), before);
}

// Uniform parameters of three poles are 0, 0.5 and 1: over the bilinear base
// (u, v, 0) method 0 leaves exactly the height of each pole.
TEST(FfuDelta, UniformParametersOfAnOpenDirection) {
    Surface base(
        MakeSurface(2, 2, {0, 0, 1, 1}, {0, 0, 1, 1}, {{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}, {1, 1, 0, 1}}));
    std::vector<P4> pts;
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 3; ++i) pts.push_back({0.5 * i, double(j), 1.0 + i + 3 * j, 2.0});
    Surface s(MakeSurface(3, 2, {0, 0, 0, 1, 1, 1}, {0, 0, 1, 1}, pts));
    FFU_delta_options_s o = options(0, 0, 60, 0);
    FFU_delta_decomposition(base.get(), s.get(), &o);
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 3; ++i) {
            const double* p = s->poles[j] + 4 * i;
            EXPECT_NEAR(p[0], 0.0, 1e-14);
            EXPECT_NEAR(p[1], 0.0, 1e-14);
            EXPECT_NEAR(p[2], 1.0 + i + 3 * j, 1e-14);
            EXPECT_EQ(p[3], 2.0);  // the weight stays, the delta is Cartesian
        }
}

// Uniform parameters of a periodic direction: with d = 3 leading negative
// knots the independent run starts at pole d / 2 = 1 and its parameters are
// i / 5 (i = 1 .. 6); pole 0 is pole 6 wrapped. Method 0 then subtracts the
// base's positions there, and the wrapped poles copy the independent ones.
TEST(FfuDelta, UniformParametersOfAPeriodicDirection) {
    Surface base(periodic_u(2.0)), s(periodic_u(2.5));
    const auto before = poles_of(s.get());
    FFU_delta_options_s o = options(0, 0, 60, 0);
    FFU_delta_decomposition(base.get(), s.get(), &o);
    const int nu = s->num_poles_u;
    for (int j = 0; j < s->num_poles_v; ++j)
        for (int i = 1; i <= 6; ++i) {
            SCOPED_TRACE(testing::Message() << i << " " << j);
            const double uv[2] = {i / 5.0, j / 3.0};
            SRF_VALUE at{};
            ASSERT_EQ(ev4300(base.get(), 0, uv, &at), 0);
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(s->poles[j][4 * i + c], before[4 * (j * nu + i) + c] - at.position[c], 1e-12);
        }
    for (int j = 0; j < s->num_poles_v; ++j)
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(s->poles[j][c], s->poles[j][4 * 6 + c]);
            EXPECT_EQ(s->poles[j][4 * 7 + c], s->poles[j][4 * 1 + c]);
        }
}

// A surface measured against itself: the control net (Greville parameters of
// the same knots) and the re-interpolation in its own spline space give back
// its own poles, so every delta is zero.
TEST(FfuDelta, BaseEqualToTheSurfaceLeavesZeroDeltas) {
    for (int method : {1, 2}) {
        SCOPED_TRACE(method);
        Surface base(wavy(4, 3, 7, 5, 0.0, false)), s(wavy(4, 3, 7, 5, 0.0, false));
        FFU_delta_options_s o = options(method, 0);
        FFU_delta_decomposition(base.get(), s.get(), &o);
        for (int j = 0; j < 5; ++j)
            for (int i = 0; i < 7; ++i)
                for (int c = 0; c < 3; ++c) EXPECT_NEAR(s->poles[j][4 * i + c], 0.0, 1e-12);
        // Closed in u: the wrapped poles are tied to their twins, and the
        // re-interpolation stays in the periodic spline space.
        Surface closed_base(periodic_u(2.0)), closed(periodic_u(2.0));
        FFU_delta_decomposition(closed_base.get(), closed.get(), &o);
        for (int j = 0; j < closed->num_poles_v; ++j)
            for (int i = 0; i < closed->num_poles_u; ++i)
                for (int c = 0; c < 3; ++c) EXPECT_NEAR(closed->poles[j][4 * i + c], 0.0, 1e-12) << i << " " << j;
    }
}

// The base raised by one degree in u is the same surface in a larger spline
// space: its re-interpolation there is exact, while its control net (which
// the raise moved off the old one) is not.
TEST(FfuDelta, ReinterpolationIsExactInTheSurfacesSplineSpace) {
    Surface base(wavy(4, 3, 7, 5, 0.0, false));
    const int orders[2] = {5, 3};
    int error = 0;
    for (int method : {2, 1}) {
        SCOPED_TRACE(method);
        Surface s(em4350(base.get(), orders, &error));
        ASSERT_TRUE(s);
        FFU_delta_options_s o = options(method, 0);
        FFU_delta_decomposition(base.get(), s.get(), &o);
        double largest = 0.0;
        for (int j = 0; j < s->num_poles_v; ++j)
            for (int i = 0; i < s->num_poles_u; ++i)
                for (int c = 0; c < 3; ++c) largest = std::max(largest, std::fabs(s->poles[j][4 * i + c]));
        if (method == 2)
            EXPECT_LT(largest, 1e-12);
        else
            EXPECT_GT(largest, 1e-3);
    }
}

TEST(FfuDelta, RoundTripOverTheSameBase) {
    testsupport::MemoryBalance balance;
    struct Case {
        int method, local_frame, version;
    };
    for (Case c : {Case{0, 0, 60}, Case{0, 1, 60}, Case{1, 1, 60}, Case{2, 1, 60}, Case{2, 1, 42}, Case{2, 0, 0},
                   Case{7, 1, 60}}) {
        SCOPED_TRACE(testing::Message() << c.method << " " << c.local_frame << " " << c.version);
        Surface base(wavy(4, 4, 6, 5)), s(wavy(4, 3, 8, 6, 0.7));
        const auto before = poles_of(s.get());
        FFU_delta_options_s o = options(c.method, c.local_frame, c.version);
        FFU_delta_decomposition(base.get(), s.get(), &o);
        EXPECT_GT(max_difference(poles_of(s.get()), before), 0.1);
        FFU_delta_reconstruction(base.get(), s.get(), &o);
        EXPECT_LT(max_difference(poles_of(s.get()), before), 1e-12);
    }
}

// A closed direction: the independent poles carry the deltas and the wrapped
// ones stay copies of them, through the round trip as well.
TEST(FfuDelta, PeriodicDirectionKeepsItsWrappedCopies) {
    for (int method : {0, 1, 2})
        for (int greville : {0, 1}) {
            SCOPED_TRACE(testing::Message() << method << " " << greville);
            Surface base(periodic_u(2.0)), s(periodic_u(2.5));
            const auto before = poles_of(s.get());
            FFU_delta_options_s o = options(method, 1, 60, greville);
            FFU_delta_decomposition(base.get(), s.get(), &o);
            for (int j = 0; j < s->num_poles_v; ++j)
                for (int i = 0; i < 3; ++i)
                    for (int c = 0; c < 4; ++c) EXPECT_EQ(s->poles[j][4 * (i + 6) + c], s->poles[j][4 * i + c]);
            FFU_delta_reconstruction(base.get(), s.get(), &o);
            EXPECT_LT(max_difference(poles_of(s.get()), before), 1e-12);
        }
}

// The surface follows its base: rotate and move the base, and the
// reconstruction gives the surface moved the same way (every base-point method
// and the local frame are carried by a rigid motion).
TEST(FfuDelta, ReconstructionFollowsARigidMotionOfTheBase) {
    const double shift[3] = {3.0, -1.0, 2.0};
    for (int method : {0, 1, 2}) {
        SCOPED_TRACE(method);
        Surface base(wavy(4, 4, 6, 5)), s(wavy(4, 3, 8, 6, 0.7)), expected(wavy(4, 3, 8, 6, 0.7));
        rotate(expected.get(), 0.8, shift);
        FFU_delta_options_s o = options(method, 1);
        FFU_delta_decomposition(base.get(), s.get(), &o);
        rotate(base.get(), 0.8, shift);
        FFU_delta_reconstruction(base.get(), s.get(), &o);
        EXPECT_LT(max_difference(poles_of(s.get()), poles_of(expected.get())), 1e-11);
    }
}

// A base with a collapsed edge: along v = 0 all its poles coincide, so Su
// vanishes there. Below version 60 the frame is singular and the delta stays
// global; from 60 the twist takes Su's place. Either way the round trip gives
// the poles back (the reconstruction skips the frame exactly where the
// decomposition did).
TEST(FfuDelta, CollapsedEdgeOfTheBase) {
    std::vector<P4> net;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) net.push_back({j * (i - 1.0), double(j), 0.2 * i * j, 1.0});
    const std::vector<double> k3 = {0, 0, 0, 1, 1, 1};
    std::vector<P4> pts;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) pts.push_back({j * (i - 1.0) + 0.3, j + 0.2, 1.0 + 0.1 * i, 1.0});
    for (int version : {0, 60}) {
        SCOPED_TRACE(version);
        Surface base(MakeSurface(3, 3, k3, k3, net)), s(MakeSurface(3, 3, k3, k3, pts));
        const auto before = poles_of(s.get());
        FFU_delta_options_s o = options(0, 1, version);
        FFU_delta_decomposition(base.get(), s.get(), &o);
        // Pole (1, 0) lies over the apex (0, 0, 0) of the base.
        const double* p = s->poles[0] + 4;
        if (version < 60) {
            EXPECT_NEAR(p[0], 0.3, 1e-14);
            EXPECT_NEAR(p[1], 0.2, 1e-14);
            EXPECT_NEAR(p[2], 1.1, 1e-14);
        } else {
            // The frame (Suv, Sv, N) is regular: the delta is no longer the global one.
            EXPECT_GT(std::fabs(p[0] - 0.3) + std::fabs(p[1] - 0.2) + std::fabs(p[2] - 1.1), 1e-3);
        }
        FFU_delta_reconstruction(base.get(), s.get(), &o);
        EXPECT_LT(max_difference(poles_of(s.get()), before), 1e-12);
    }
}

// The bilinear base (2u + v, u v, 0) has parallel partials at its corner
// (0, 0): Su = (2, 0, 0), Sv = (1, 0, 0). From version 60 the shorter, Sv,
// gives way to the twist Suv = (0, 1, 0) and N = Su x Suv / 1.5; below 60
// the frame is singular and the delta stays global.
TEST(FfuDelta, ParallelPartialsOfTheBase) {
    const std::vector<double> k = {0, 0, 1, 1};
    Surface base(MakeSurface(2, 2, k, k, {{0, 0, 0, 1}, {2, 0, 0, 1}, {1, 0, 0, 1}, {3, 1, 0, 1}}));
    struct Case {
        int version;
        double delta[3];
    } cases[] = {{59, {2, 3, 4}}, {60, {1, 3, 3}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        Surface s(MakeSurface(2, 2, k, k, {{2, 3, 4, 1}, {2, 0, 1, 1}, {1, 0, 1, 1}, {3, 1, 1, 1}}));
        FFU_delta_options_s o = options(0, 1, c.version);
        FFU_delta_decomposition(base.get(), s.get(), &o);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(s->poles[0][i], c.delta[i], 1e-12);
    }
    // The reconstruction alone (a base method that adds no base point): below
    // 60 the singular frame leaves the delta (2, 3, 4) global, where the forward
    // transform would flatten it to 2 Su + 3 Sv = (7, 0, 0); from 60 the
    // regular frame (Su, Suv, N) carries it to (2, 3, 4) -> 2 Su + 3 Suv + 4 N.
    const double n = 2.0 / 1.5;  // |Su x Suv| over the mean of |Su| and |Suv|
    struct Forward {
        int version;
        double pole[3];
    } forward[] = {{59, {2, 3, 4}}, {60, {4, 3, 4 * n}}};
    for (const Forward& c : forward) {
        SCOPED_TRACE(c.version);
        Surface s(MakeSurface(2, 2, k, k, {{2, 3, 4, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}}));
        FFU_delta_options_s o = options(7, 1, c.version);
        FFU_delta_reconstruction(base.get(), s.get(), &o);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(s->poles[0][i], c.pole[i], 1e-12);
    }
}

// A pole of weight 0 has no Cartesian point: it is left as it is instead of
// becoming a division by zero.
TEST(FfuDelta, ZeroWeightPoleIsLeftAlone) {
    for (int method : {0, 1, 2}) {
        SCOPED_TRACE(method);
        Surface base(wavy(4, 3, 6, 5)), s(wavy(4, 3, 6, 5, 0.4));
        double* p = s->poles[2] + 4 * 3;
        p[3] = 0.0;
        const std::vector<double> kept(p, p + 4);
        const auto before = poles_of(s.get());
        FFU_delta_options_s o = options(method, 1);
        FFU_delta_decomposition(base.get(), s.get(), &o);
        EXPECT_EQ(std::vector<double>(p, p + 4), kept);
        FFU_delta_reconstruction(base.get(), s.get(), &o);
        EXPECT_LT(max_difference(poles_of(s.get()), before), 1e-12);
    }
}

// The control net of a base with a pole of weight 0 has no Cartesian point to
// interpolate there, wherever that pole sits (first or last of a row, first or
// last row): no base point is added, no delta becomes a division by zero, and
// the round trip still gives back the surface.
TEST(FfuDelta, ZeroWeightBasePoleAddsNoControlNet) {
    const int at[][2] = {{0, 0}, {0, 2}, {5, 4}};  // (u index, row) of a 6 x 5 base
    for (const auto& a : at) {
        SCOPED_TRACE(testing::Message() << a[0] << " " << a[1]);
        Surface base(wavy(4, 3, 6, 5)), s(wavy(4, 3, 8, 6, 0.4));
        base->poles[a[1]][4 * a[0] + 3] = 0.0;
        const auto before = poles_of(s.get());
        FFU_delta_options_s o = options(1, 0);
        FFU_delta_decomposition(base.get(), s.get(), &o);
        for (double x : poles_of(s.get())) EXPECT_TRUE(std::isfinite(x));
        FFU_delta_reconstruction(base.get(), s.get(), &o);
        EXPECT_LT(max_difference(poles_of(s.get()), before), 1e-12);
    }
}

// Pole parameters must increase by more than 1e-10 from each index to the
// next, the last pair included: a last knot span of 1.5e-10 puts the last two
// Greville parameters 5e-11 apart, the re-interpolation fails and the control
// net gives the base points instead.
// The first pole parameter of a direction must stay above -1: a periodic
// direction whose spans are 1.05 long puts its first (wrapped) Greville
// parameter at -1.05, and the re-interpolation falls back to the control net
// of a base in another spline space, as at exactly -1 (spans of 1); with
// spans of 0.95 (first parameter -0.95) it runs and gives other deltas.
TEST(FfuDelta, AFirstParameterBelowMinusOneFallsBackToTheControlNet) {
    for (double step : {1.05, 1.0, 0.95}) {
        SCOPED_TRACE(step);
        std::vector<double> deltas[2];
        for (int method : {1, 2}) {
            Surface base(periodic_u(2.0, step, 0.3)), s(periodic_u(2.5, step));
            FFU_delta_options_s o = options(method, 0);
            FFU_delta_decomposition(base.get(), s.get(), &o);
            deltas[method - 1] = poles_of(s.get());
        }
        if (step >= 1)
            EXPECT_EQ(deltas[1], deltas[0]);
        else
            EXPECT_GT(max_difference(deltas[1], deltas[0]), 1e-6);
    }
}

TEST(FfuDelta, CrowdedLastParametersFallBackToTheControlNet) {
    Surface base(wavy(4, 3, 6, 5));
    std::vector<double> deltas[2];
    for (int method : {1, 2}) {
        Surface s(wavy(4, 3, 6, 5, 0.4));
        s->knots_u[5] = 1.0 - 1.5e-10;
        FFU_delta_options_s o = options(method, 0);
        FFU_delta_decomposition(base.get(), s.get(), &o);
        deltas[method - 1] = poles_of(s.get());
    }
    EXPECT_EQ(deltas[1], deltas[0]);
}

namespace {

// The plane (u, v, 0) over [-1, 2] x [-1, 2]: method 0 subtracts a pole's
// parameters from its x and y, so the deltas show the parameters.
BSURF_DATA* parameter_plane() {
    return MakeSurface(2, 2, {-1, -1, 2, 2}, {-1, -1, 2, 2},
                       {{-1, -1, 0, 1}, {2, -1, 0, 1}, {-1, 2, 0, 1}, {2, 2, 0, 1}});
}

}  // namespace

// Greville parameters in both directions: an open direction keeps every pole
// independent even when its first knots are negative, and v takes the Greville
// parameters of its own knots (0, 0.1, 0.6, 1), not uniform ones.
TEST(FfuDelta, GrevilleParametersOfBothOpenDirections) {
    Surface base(parameter_plane());
    std::vector<P4> pts;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) pts.push_back({double(i), double(j), double(i + j), 1.0});
    Surface s(MakeSurface(3, 3, {-0.5, -0.5, -0.5, 0.4, 1, 1, 1}, {0, 0, 0, 0.2, 1, 1, 1}, pts));
    const double gu[4] = {-0.5, -0.05, 0.7, 1.0}, gv[4] = {0.0, 0.1, 0.6, 1.0};
    FFU_delta_options_s o = options(0, 0, 60, 1);
    FFU_delta_decomposition(base.get(), s.get(), &o);
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(testing::Message() << i << " " << j);
            const double* p = s->poles[j] + 4 * i;
            EXPECT_NEAR(p[0], i - gu[i], 1e-14);
            EXPECT_NEAR(p[1], j - gv[j], 1e-14);
            EXPECT_NEAR(p[2], i + j, 1e-14);
        }
}

// A periodic direction with Greville parameters: knots (j - 3.5) / 6 put the
// parameters at (i - 1.5) / 6, two of them negative, so the independent run is
// poles 2 .. 7 (uniform parameters would start it at 3 / 2 = 1): poles 0 and 1
// copy poles 6 and 7, pole 8 copies pole 2.
TEST(FfuDelta, GrevilleParametersOfAPeriodicDirection) {
    Surface base(parameter_plane());
    std::vector<double> ku;
    for (int j = 0; j < 13; ++j) ku.push_back((j - 3.5) / 6.0);
    std::vector<P4> pts;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 9; ++i) pts.push_back({0.1 * i, double(j), 1.0, 1.0});
    Surface s(MakeSurface(4, 3, ku, {0, 0, 0, 1, 1, 1}, pts, 1, 0));
    FFU_delta_options_s o = options(0, 0, 60, 1);
    FFU_delta_decomposition(base.get(), s.get(), &o);
    for (int j = 0; j < 3; ++j) {
        for (int i = 2; i < 8; ++i) EXPECT_NEAR(s->poles[j][4 * i], 0.1 * i - (i - 1.5) / 6.0, 1e-14) << i;
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(s->poles[j][c], s->poles[j][4 * 6 + c]);
            EXPECT_EQ(s->poles[j][4 + c], s->poles[j][4 * 7 + c]);
            EXPECT_EQ(s->poles[j][4 * 8 + c], s->poles[j][4 * 2 + c]);
        }
    }
}

// The base frame at the corner (0, 0) of a bilinear base, read through the
// delta (2, 3, 4) of a pole there (method 0, the base point is the origin):
// the delta's coordinates (a, b, c) in (Su, Sv, N), N = Su x Sv over the mean
// of the two lengths. From version 60 a degenerate partial (vanishing, or the
// shorter of two parallel ones) gives way to the twist Suv with its length,
// and with no twist either the frame is (1, 0, 0), (0, 1, 0) with lengths 1.
// Below 60 a degenerate frame is singular and the delta stays global.
TEST(FfuDelta, BaseFrameAtAPole) {
    const std::vector<double> k = {0, 0, 1, 1};
    struct Case {
        const char* base;
        std::vector<P4> net;  // P00, P10, P01, P11
        int version;
        double delta[3];
    };
    const std::vector<P4> regular = {{0, 0, 0, 1}, {2, 0, 0, 1}, {0, 3, 0, 1}, {2, 3, 1, 1}};
    const std::vector<P4> sv_shorter = {{0, 0, 0, 1}, {2, 0, 0, 1}, {1, 0, 0, 1}, {3, 2, 0, 1}};
    const std::vector<P4> su_shorter = {{0, 0, 0, 1}, {1, 0, 0, 1}, {2, 0, 0, 1}, {3, 2, 0, 1}};
    const std::vector<P4> no_su = {{0, 0, 0, 1}, {0, 0, 0, 1}, {0, 3, 0, 1}, {0, 3, 0, 1}};
    const Case cases[] = {
        // (2u, 3v, uv): Su (2, 0, 0), Sv (0, 3, 0), N (0, 0, 6 / 2.5), at every version.
        {"regular", regular, 60, {1, 1, 4 / 2.4}},
        {"regular", regular, 0, {1, 1, 4 / 2.4}},
        // (2u + v, 2uv): Sv (1, 0, 0) gives way to Suv (0, 2, 0); N = (0, 0, 4) / 2.
        {"Sv shorter", sv_shorter, 60, {1, 1.5, 2}},
        {"Sv shorter", sv_shorter, 59, {2, 3, 4}},
        // (u + 2v, 2uv): Su (1, 0, 0) gives way to Suv (0, 2, 0); N = (0, 0, -4) / 2.
        {"Su shorter", su_shorter, 60, {1.5, 1, -2}},
        // (0, 3v, 0): Su and Suv vanish; the unit frame leaves the delta as it is.
        {"no Su", no_su, 60, {2, 3, 4}},
        {"no Su", no_su, 59, {2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.base << " " << c.version);
        Surface base(MakeSurface(2, 2, k, k, c.net));
        Surface s(MakeSurface(2, 2, k, k, {{2, 3, 4, 1}, {5, 0, 0, 1}, {0, 5, 0, 1}, {5, 5, 0, 1}}));
        FFU_delta_options_s o = options(0, 1, c.version);
        FFU_delta_decomposition(base.get(), s.get(), &o);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(s->poles[0][i], c.delta[i], 1e-12) << i;
    }
}

// A pole of negative weight is a Cartesian point like any other: the surface
// with every weight negated (the same surface) has the same deltas, for every
// base-point method.
TEST(FfuDelta, NegativeWeightsGiveTheSameDeltas) {
    Surface base(wavy(4, 3, 6, 5));
    for (int method : {0, 1, 2}) {
        SCOPED_TRACE(method);
        Surface s(wavy(4, 3, 6, 5, 0.4)), negated(wavy(4, 3, 6, 5, 0.4));
        for (int j = 0; j < 5; ++j)
            for (int i = 0; i < 4 * 6; ++i) negated->poles[j][i] = -negated->poles[j][i];
        FFU_delta_options_s o = options(method, 1);
        FFU_delta_decomposition(base.get(), s.get(), &o);
        FFU_delta_decomposition(base.get(), negated.get(), &o);
        for (int j = 0; j < 5; ++j)
            for (int i = 0; i < 6; ++i)
                for (int c = 0; c < 3; ++c) EXPECT_NEAR(negated->poles[j][4 * i + c], s->poles[j][4 * i + c], 1e-12);
    }
}

// Uniform parameters of a periodic direction start at first / (period - 1),
// so the wrapped pole before the first independent one takes the same
// parameter (one less than that of pole first + period - 1): the parameters do
// not increase, the re-interpolation is not used and the control net serves.
// Uniform parameters on knots crowded at the start (cubic, interior knots
// 0.01, 0.02, 0.03) leave pole 1's basis function zero at its parameter 1 / 6:
// the collocation matrix is singular, and the control net serves instead.
TEST(FfuDelta, ReinterpolationWithUniformParameters) {
    std::vector<double> deltas[2];
    for (int method : {1, 2}) {
        Surface base(periodic_u(2.0, 1 / 6.0, 0.3)), s(periodic_u(2.5));
        FFU_delta_options_s o = options(method, 0, 60, 0);
        FFU_delta_decomposition(base.get(), s.get(), &o);
        deltas[method - 1] = poles_of(s.get());
    }
    EXPECT_EQ(deltas[1], deltas[0]);

    Surface base(wavy(4, 3, 7, 5));
    std::vector<P4> pts;
    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 7; ++i) pts.push_back({double(i), double(j), 0.1 * i * j, 1.0});
    for (int method : {1, 2}) {
        Surface s(MakeSurface(4, 3, {0, 0, 0, 0, 0.01, 0.02, 0.03, 1, 1, 1, 1}, clamped(3, 5), pts));
        FFU_delta_options_s o = options(method, 0, 60, 0);
        FFU_delta_decomposition(base.get(), s.get(), &o);
        deltas[method - 1] = poles_of(s.get());
    }
    for (double x : deltas[1]) EXPECT_TRUE(std::isfinite(x));
    EXPECT_EQ(deltas[1], deltas[0]);
}

// What the operations cannot use changes nothing: no options, no base or no
// surface, or a base or surface the record check refuses (decreasing knots).
TEST(FfuDelta, InputsThatCannotBeUsedChangeNothing) {
    FFU_delta_init_options(nullptr, 60);
    Surface base(wavy(4, 3, 6, 5)), s(wavy(4, 3, 6, 5, 0.4)), bad(wavy(4, 3, 6, 5));
    bad->knots_u[5] = 0.9, bad->knots_u[6] = 0.1;
    const auto before = poles_of(s.get()), bad_before = poles_of(bad.get());
    FFU_delta_options_s o = options(2, 1);
    for (auto op : {FFU_delta_decomposition, FFU_delta_reconstruction}) {
        op(base.get(), s.get(), nullptr);
        op(nullptr, s.get(), &o);
        op(base.get(), nullptr, &o);
        op(bad.get(), s.get(), &o);
        EXPECT_EQ(poles_of(s.get()), before);
        op(base.get(), bad.get(), &o);
        EXPECT_EQ(poles_of(bad.get()), bad_before);
    }
}
