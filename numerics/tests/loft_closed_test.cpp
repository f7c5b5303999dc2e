// Closed lofts: the ends of the loft direction joined into a periodic
// surface, the closing pass after the open fits, its added sections, the
// seam, and closed lofts that cannot close.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "calculus/bspline.h"
#include "calculus/surface.h"
#include "numera/vector.h"
#include "numerics/loft.h"
#include "testsupport/evaluator_memory.h"
#include "testsupport/fitting.h"
#include "testsupport/log.h"
#include "testsupport/records.h"
#include "loft_fixture.h"

using testsupport::Curve;
using testsupport::FittingVersion;
using testsupport::MakeCurve;
using testsupport::P4;
using testsupport::Surface;

namespace {

using namespace loftfixture;

// Across the seam of a closed loft the surface is smooth: equal position and
// first and second derivatives in v at v = 0 and 1 (relative to their size).
void ExpectSmoothSeam(BSURF_DATA* surface) {
    SRF_VALUE a, b;
    const double uv0[2] = {0.3, 0.0}, uv1[2] = {0.3, 1.0};
    ASSERT_EQ(ev4300(surface, 0x38, uv0, &a), 0);
    ASSERT_EQ(ev4300(surface, 0x38, uv1, &b), 0);
    EXPECT_LT(Orvo::Math::Distance(a.position, b.position), 1e-9 * (1 + Orvo::Math::Norm(a.position)));
    EXPECT_LT(Orvo::Math::Distance(a.sv, b.sv), 1e-9 * (1 + Orvo::Math::Norm(a.sv)));
    EXPECT_LT(Orvo::Math::Distance(a.svv, b.svv), 1e-9 * (1 + Orvo::Math::Norm(a.svv)));
}

}  // namespace

// A closed loft around a ring: the open fit passes, the loft is fitted once
// more as periodic and returned closed; every section lies on it.
TEST(Loft, ClosedLoft) {
    const int n = 24;
    Sections s(n + 1, 9, [](double u, double v, double p[3]) {
        const double a = 2 * M_PI * v, r = 10 + 2 * std::cos(2 * M_PI * u) + 0.5 * std::sin(3 * a);
        p[0] = r * std::cos(a);
        p[1] = r * std::sin(a);
        p[2] = 2 * std::sin(2 * M_PI * u);
    });
    Options o;
    o.flags[6] = 1;
    o.tol[0] = 0.05;
    o.tol[3] = 0.05;
    Surface surface;
    ASSERT_EQ(Loft(s, 3, surface, o, nullptr, 1), 0);
    EXPECT_EQ(surface->closure_v, 1);
    EXPECT_LT(LargestDistance(s, surface.get()), 0.05);
    ExpectSmoothSeam(surface.get());
}

// Circles of radius 2 around a closed path: count - 1 distinct sections and
// the first one again at the end, in the planes through the axis z (turning)
// or all in the plane y = 0 (translated). Cubic interpolants, or exact
// rational quadratic circles.
using Path = void (*)(double v, double c[3]);
Sections RingOfCircles(int count, bool rational, Path path, bool turning) {
    std::vector<BCURVE_DATA*> curves;
    for (int i = 0; i < count; ++i) {
        const double v = double(i % (count - 1)) / (count - 1);
        double c[3];
        path(v, c);
        const double l = turning ? std::hypot(c[0], c[1]) : 1.0;
        const double e1[3] = {turning ? c[0] / l : 1.0, turning ? c[1] / l : 0.0, 0}, e2[3] = {0, 0, 1};
        auto at = [&](double x, double y, double w, double q[3]) {
            for (int k = 0; k < 3; ++k) q[k] = w * (c[k] + 2 * (x * e1[k] + y * e2[k]));
        };
        if (rational) {
            const double h = std::sqrt(0.5), px[9] = {1, 1, 0, -1, -1, -1, 0, 1, 1},
                         py[9] = {0, 1, 1, 1, 0, -1, -1, -1, 0};
            std::vector<P4> pts;
            for (int k = 0; k < 9; ++k) {
                const double w = k % 2 ? h : 1.0;
                double q[3];
                at(px[k], py[k], w, q);
                pts.push_back({q[0], q[1], q[2], w});
            }
            curves.push_back(MakeCurve(3, {0, 0, 0, .25, .25, .5, .5, .75, .75, 1, 1, 1}, pts));
        } else {
            std::vector<double> xyz(3 * 13);
            for (int k = 0; k <= 12; ++k) at(std::cos(M_PI * k / 6), std::sin(M_PI * k / 6), 1.0, &xyz[3 * k]);
            int status = -1;
            curves.push_back(
                BCEV_interpolate_points(13, xyz.data(), 4, BCEV_PARAM_UNIFORM, nullptr, nullptr, nullptr, &status));
            EXPECT_EQ(status, 0);
        }
    }
    return Sections(curves);
}

void Torus(double v, double c[3]) {
    c[0] = 10 * std::cos(2 * M_PI * v);
    c[1] = 10 * std::sin(2 * M_PI * v);
    c[2] = 0;
}

// A teardrop 20 units long: one cubic span whose first and last poles
// coincide; translated along it, the sections' pole columns are cubics in v,
// and the direct fit's single open span passes within 1 unit (the chord-length
// parameters are not the cubic's own).
void Teardrop(double v, double c[3]) {
    const double b[4][2] = {{10, 0}, {30, -25}, {30, 25}, {10, 0}};
    const double w[4] = {(1 - v) * (1 - v) * (1 - v), 3 * v * (1 - v) * (1 - v), 3 * v * v * (1 - v), v * v * v};
    c[0] = c[1] = c[2] = 0;
    for (int k = 0; k < 4; ++k) c[0] += w[k] * b[k][0], c[1] += w[k] * b[k][1];
}

// A closed loft is closed whichever fit passes first: the direct fit (newer
// versions), an open iteration with no iteration after it, or one with too
// few active sections for a periodic fit; and when the open phase runs out of
// sections it may add. It comes back periodic, through every section, with
// equal derivatives in v across the seam; never as an open surface with
// success. Quadratic lofts too: evenly spaced circles make the periodic
// interpolation singular when its knots sit on the sections.
TEST(Loft, ClosedLoftAlwaysCloses) {
    testsupport::MemoryBalance balance;
    for (Path path : {Torus, Teardrop})
        for (auto [degree, count] :
             {std::pair{3, 5}, std::pair{3, 9}, std::pair{3, 25}, std::pair{2, 5}, std::pair{2, 7}, std::pair{2, 25}})
            for (bool rational : {false, true})
                for (int version : {39, 41, 100})
                    for (double tol : {1.0, 1e-2, 1e-4}) {
                        SCOPED_TRACE(testing::Message() << (path == Torus ? "torus, " : "teardrop, ") << count
                                                        << " sections of degree " << degree << ", rational " << rational
                                                        << ", version " << version << ", tolerance " << tol);
                        FittingVersion v(version);
                        Sections s = RingOfCircles(count, rational, path, path == Torus);
                        Options o;
                        o.flags[6] = 1;
                        o.tol[0] = o.tol[3] = tol;
                        Surface surface;
                        // At version 41 the sections next to the ends are passed over
                        // even when closing, until nothing else is left.
                        ASSERT_EQ(Loft(s, degree, surface, o, nullptr, 1), 0);
                        EXPECT_EQ(surface->closure_v, 1);
                        EXPECT_EQ(surface->order_v, degree + 1);
                        // The loft checks sampled points; between them a little more.
                        EXPECT_LT(LargestDistance(s, surface.get()), 1.5 * tol);
                        ExpectSmoothSeam(surface.get());
                    }
    // Within 1 unit the teardrop's direct fit passes when the loft is left
    // open: one span. Closed, the same call above came back periodic.
    FittingVersion v(100);
    Sections s = RingOfCircles(9, false, Teardrop, false);
    Options o;
    o.flags[6] = 1;
    o.tol[0] = o.tol[3] = 1.0;
    Surface open;
    ASSERT_EQ(Loft(s, 3, open, o), 0);
    EXPECT_EQ(open->num_poles_v, 4);
    EXPECT_EQ(open->closure_v, 0);
}

// With a segment limit the direct fit starts at degree 2. When a closed
// loft's direct fit passes there, the closing pass still runs at the degree
// asked for and from the chord-length parameters: the same surface as the
// closed loft without a limit, whose direct fit passed at that degree.
TEST(Loft, ClosedLoftWhoseDirectFitPassesBelowTheDegree) {
    FittingVersion v(100);
    Sections s = RingOfCircles(9, false, Teardrop, false);
    Options o;
    o.flags[6] = 1;
    o.tol[0] = o.tol[3] = 8.0;
    int limit = 5;
    Surface open, limited, free;
    ASSERT_EQ(Loft(s, 3, open, o, &limit), 0);
    EXPECT_EQ(open->order_v, 3);  // the open direct fit passes at degree 2
    ASSERT_EQ(Loft(s, 3, limited, o, &limit, 1), 0);
    ASSERT_EQ(Loft(s, 3, free, o, nullptr, 1), 0);
    EXPECT_EQ(limited->closure_v, 1);
    EXPECT_EQ(limited->order_v, 4);
    ASSERT_EQ(limited->num_poles_v, free->num_poles_v);
    for (int k = 0; k < limited->num_poles_v + limited->order_v; ++k)
        EXPECT_NEAR(limited->knots_v[k], free->knots_v[k], 1e-12) << k;
    for (int j = 0; j < limited->num_poles_v; ++j)
        for (int i = 0; i < 4 * limited->num_poles_u; ++i)
            EXPECT_NEAR(limited->poles[j][i], free->poles[j][i], 1e-9) << j << " " << i;
}

// A closed loft's closing pass needs degree + 1 active sections; it adds, one
// at a time, the section nearest the middle (in v) of the widest gap between
// active sections that holds one. Sections translated around a polygon in
// the plane z = 0 have the chord-length parameters of its perimeter; a fixed
// knot and a direct fit that passes (loose tolerances) leave the first
// choice to the closing pass. Cubic: active 0, 5, 7 at v 0, .57, 1; the
// wider gap (0, 5) has its middle .285 nearest section 3 (v .29; 2 at .20).
// Quartic: active 0, 3, 4, 7 at v 0, .328, .742, 1; the widest gap (3, 4)
// holds no section, so (0, 3) is taken, middle .164, nearest section 2 (.172).
TEST(Loft, ClosingPassAddsTheSectionNearestTheMiddleOfTheWidestGap) {
    FittingVersion version(100);
    struct Case {
        int degree;
        std::vector<std::array<double, 2>> centres;  // of sections 0 .. 6; section 7 is 0 again
        std::vector<int> fixed, active;
    };
    for (const Case& c :
         {Case{3,
               {{16.884, 0}, {15.818, 5.905}, {5.925, 15.81}, {-3.039, 16.608}, {-12.625, 11.211}, {-15.979, -5.454},
                {8.326, -14.689}},
               {5},
               {0, 3, 5, 7}},
          Case{4,
               {{23.333, 18.634}, {16.667, 18.634}, {10, 11.180}, {0, 0}, {40, 0}, {34.667, 5.963}, {28.667, 12.671}},
               {3, 4},
               {0, 2, 3, 4, 7}}}) {
        SCOPED_TRACE(c.degree);
        const int count = 8;
        Sections s(count, 4, [&](double u, double v, double p[3]) {
            const auto& centre = c.centres[std::lround(v * (count - 1)) % (count - 1)];
            p[0] = centre[0] + std::sin(M_PI * u);
            p[1] = centre[1];
            p[2] = 4 * u;
        });
        std::vector<double> chord(count, 0.0);
        for (int i = 1; i < count; ++i) {
            const auto& a = c.centres[i - 1];
            const auto& b = c.centres[i % (count - 1)];
            chord[i] = chord[i - 1] + std::hypot(b[0] - a[0], b[1] - a[1]);
        }
        for (double& x : chord) x /= chord[count - 1];
        std::vector<int> fixed(count, 0);
        for (int f : c.fixed) fixed[f] = 1;
        Options o;
        o.flags[6] = 1;
        o.tol[0] = o.tol[3] = 100.0;
        Surface surface;
        ASSERT_EQ(Loft(s, c.degree, surface, o, nullptr, 1, fixed.data()), 0);
        EXPECT_EQ(surface->closure_v, 1);
        // The knots of one period [0, 1): the active sections' parameters, or
        // at even degrees the seam and the midpoints between them (the fits
        // move the parameters by less than 0.01; the sections lie 0.06 apart).
        std::vector<double> expected, knots;
        for (std::size_t a = 0; a + 1 < c.active.size(); ++a)
            expected.push_back(c.degree % 2 ? chord[c.active[a]]
                                            : 0.5 * (chord[c.active[a]] + chord[c.active[a + 1]]));
        if (c.degree % 2 == 0) expected.insert(expected.begin(), 0.0);
        for (int k = 0; k < surface->num_poles_v + surface->order_v; ++k)
            if (surface->knots_v[k] >= 0.0 && surface->knots_v[k] < 1.0) knots.push_back(surface->knots_v[k]);
        ASSERT_EQ(knots.size(), expected.size());
        for (std::size_t k = 0; k < knots.size(); ++k) EXPECT_NEAR(knots[k], expected[k], 0.02) << k;
    }
}

// A closed loft has no fixed end rows: its first section, the seam, is
// measured like any other. A ring whose seam section bulges by 0.5 in the
// middle (interior samples checked) or at its start and end (end positions
// checked, the interior left loose) still comes back within the tolerance there.
TEST(Loft, ClosedLoftMeasuresItsSeamSection) {
    for (bool at_ends : {false, true}) {
        SCOPED_TRACE(at_ends ? "ends" : "middle");
        Sections s = RingOfCircles(9, false, Torus, true);
        for (BCURVE_DATA* c : {s.ptrs.front(), s.ptrs.back()}) {
            const int n = c->pole_count;
            for (int p : at_ends ? std::vector<int>{0, n - 1} : std::vector<int>{n / 2}) c->poles[4 * p + 2] += 0.5;
        }
        Options o;
        o.flags[6] = 1;
        o.tol[0] = 0.05;
        o.tol[3] = at_ends ? 10.0 : 0.05;
        Surface surface;
        ASSERT_EQ(Loft(s, 3, surface, o, nullptr, 1), 0);
        EXPECT_EQ(surface->closure_v, 1);
        double range[2], point[3], foot[3], uv[2];
        BCEV_ask_range(s.ptrs.front(), range);
        EXPECT_EQ(BCEV_evaluate(s.ptrs.front(), at_ends ? range[0] : 0.5 * (range[0] + range[1]), 0, point), 0);
        EXPECT_EQ(BSRF_closest_point(surface.get(), point, nullptr, foot, uv), 0);
        EXPECT_LT(Orvo::Math::Distance(point, foot), 0.05);
    }
}

// A closed loft that cannot close returns -2 with its last open surface: the
// segment limit reached before any open fit passed (the ends and one added
// section); too few sections for a periodic fit of the degree (three, the
// first one again at the end, at degree 3: the direct fit's pass at degree 2,
// raised to the degree); the 100 fits of version 40 used up by the open phase
// of 150 sections (the ends and 99 added).
TEST(Loft, ClosedLoftThatCannotCloseReturnsItsOpenSurface) {
    testsupport::MemoryBalance balance;
    Options missed;
    missed.tol[0] = -1.0;
    Options loose;
    loose.tol[0] = 1.0;
    int limit = 2;
    struct Case {
        const char* what;
        int count, version;
        const Options& options;
        int* limit;
        int poles;
    };
    for (const Case& c : {Case{"limit", 9, 100, missed, &limit, 4 + 1}, Case{"too few", 3, 100, loose, nullptr, 4},
                          Case{"fits used up", 150, 40, missed, nullptr, 101 + 2}}) {
        SCOPED_TRACE(c.what);
        FittingVersion v(c.version);
        Sections ring = RingOfCircles(c.count, false, Torus, true);
        Surface open;
        EXPECT_EQ(Loft(ring, 3, open, c.options, c.limit, 1), -2);
        ASSERT_TRUE(open);
        EXPECT_EQ(open->closure_v, 0);
        EXPECT_EQ(open->order_v, 4);
        EXPECT_EQ(open->num_poles_v, c.poles);
    }
}

void FarTorus(double v, double c[3]) {
    Torus(v, c);
    for (int k = 0; k < 3; ++k) c[k] -= 1e6;
}

// A closed loft needs its last section to be its first one again: the two
// ends of the loft direction meet at one parameter. They are one section
// when their poles agree within the position tolerance, or within the
// round-off of their coordinates (1e-9 of the largest): a ring a million
// units from the origin whose last section is off by 1e-4 closes with a
// tolerance of 1e-5, one off by 1e-2 does not, nor does the same ring near
// the origin.
TEST(Loft, ClosedLoftRefusesOpenSections) {
    Sections s(6, 7, Wavy);
    Surface surface;
    auto loft = [&] { EXPECT_EQ(Loft(s, 3, surface, Options{}, nullptr, 1), -2); };
    EXPECT_NE(testsupport::LogAt(1, loft).find("the last section is not the first one again"), std::string::npos);
    EXPECT_FALSE(surface);

    for (auto [path, off, closes] : {std::tuple{&FarTorus, 1e-4, true}, std::tuple{&FarTorus, 1e-2, false},
                                     std::tuple{&Torus, 1e-4, false}}) {
        SCOPED_TRACE(testing::Message() << (path == Torus ? "near, " : "far, ") << off);
        Sections ring = RingOfCircles(7, false, path, false);
        BCURVE_DATA* last = ring.ptrs.back();
        for (int p = 0; p < last->pole_count; ++p) last->poles[4 * p + 2] += off;
        Options o;
        o.flags[0] = o.flags[1] = 0;
        o.flags[6] = 1;
        o.tol[0] = 1e-5;
        o.tol[3] = 0.1;
        Surface closed;
        const std::string log = testsupport::LogAt(1, [&] { Loft(ring, 3, closed, o, nullptr, 1); });
        EXPECT_EQ(log.find("the last section is not the first one again") == std::string::npos, closes) << log;
        EXPECT_EQ(closed && closed->closure_v == 1, closes);
    }
}
