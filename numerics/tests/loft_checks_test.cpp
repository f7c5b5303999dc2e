// What the loft's checks measure and where: the interior samples, the end
// positions at the end points' projections, the tangent and curvature
// deviations against closed forms, and the section parameters that each fit
// moves towards those projections.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

#include "calculus/bspline.h"
#include "calculus/surface.h"
#include "numera/vector.h"
#include "numerics/loft.h"
#include "testsupport/fitting.h"
#include "testsupport/records.h"
#include "loft_fixture.h"

using testsupport::FittingVersion;
using testsupport::MakeCurve;
using testsupport::P4;

namespace {

using namespace loftfixture;

}  // namespace

// Without tangent or curvature flags only the interior check decides: with no
// end flags and a loose interior tolerance the direct fit passes at once.
TEST(Loft, OnlyTheInteriorCheckWithoutFlags) {
    Sections s(10, 7, Wavy);
    Options o;
    for (int& f : o.flags) f = 0;
    o.tol[0] = 1e-12;  // the end positions are not measured
    o.flags[6] = 1;
    o.tol[3] = 50.0;
    Surface surface;
    ASSERT_EQ(Loft(s, 3, surface, o), 0);
    EXPECT_EQ(surface->num_poles_v, 4);  // two active sections: one Bézier span
    // Without its own flag the interior tolerance is ten times the end
    // position tolerance: the same lofts as with that interior tolerance given.
    for (double x : {5.0, 5e-4, 1e-4}) {
        SCOPED_TRACE(x);
        Options own = o, derived = o;
        own.tol[0] = derived.tol[0] = x;
        own.tol[3] = 10.0 * x;
        derived.flags[6] = 0;
        derived.tol[3] = 1e-12;  // not read
        Surface a, b;
        ASSERT_EQ(Loft(s, 3, a, own), 0);
        ASSERT_EQ(Loft(s, 3, b, derived), 0);
        EXPECT_EQ(a->num_poles_v, b->num_poles_v);
        if (x < 1e-3) {
            EXPECT_GT(a->num_poles_v, 4);  // the interior check refines
        }
    }
}

// The interior check measures points inside the sections, between their
// ends: sections that bulge between ends lying on straight lines in v are
// refined until the bulge, not a cubic in v, is followed.
TEST(Loft, TheInteriorCheckMeasuresInsideTheSections) {
    Sections s(10, 9, [](double u, double v, double p[3]) {
        p[0] = 10 * u;
        p[1] = 20 * v;
        p[2] = std::sin(M_PI * u) * std::sin(5 * v);
    });
    Options o;
    for (int& f : o.flags) f = 0;
    o.flags[6] = 1;
    o.tol[3] = 1e-4;
    Surface surface;
    ASSERT_EQ(Loft(s, 3, surface, o), 0);
    EXPECT_GT(surface->num_poles_v, 4);
    EXPECT_LT(LargestDistance(s, surface.get()), 2e-4);
}

// Tangent and curvature checks: sections of a cylinder around z meet the loft
// surface at right angles at their ends only when it follows them.
TEST(Loft, TangentAndCurvatureChecks) {
    Sections s(9, 9, [](double u, double v, double p[3]) {
        const double a = 0.5 * M_PI * u;
        p[0] = (5 + v) * std::cos(a);
        p[1] = (5 + v) * std::sin(a);
        p[2] = 10 * v + std::sin(3 * v);
    });
    Options o;
    for (int i = 2; i < 6; ++i) o.flags[i] = 1;
    o.tol[1] = 0.5;
    o.tol[2] = 0.05;
    Surface surface;
    ASSERT_EQ(Loft(s, 3, surface, o), 0);
    EXPECT_LT(LargestDistance(s, surface.get()), 0.01);
}

// The end positions are measured where each section's end points project
// onto the surface's end curves, not at the section's own parameter: the
// lines (u, 0, 0) and (u, 2, 0) loft into the plane z = 0 (y = 2v), and a
// middle section in that plane from (0, 1/2, 0) to (1, 1/2, 0), bulging to
// y = 3/2 between, has the chord-length parameter 2.5 / 6 while its end points
// lie on the plane at v = 1/4. Measured there they lie on the surface, and the
// plane of two pole rows passes a tolerance of 1e-6.
TEST(Loft, EndPositionsAreMeasuredAtTheirProjections) {
    FittingVersion version(100);
    Sections s({MakeCurve(3, {0, 0, 0, 1, 1, 1}, {{0, 0, 0, 1}, {0.5, 0, 0, 1}, {1, 0, 0, 1}}),
                MakeCurve(3, {0, 0, 0, 1, 1, 1}, {{0, 0.5, 0, 1}, {0.5, 1.5, 0, 1}, {1, 0.5, 0, 1}}),
                MakeCurve(3, {0, 0, 0, 1, 1, 1}, {{0, 2, 0, 1}, {0.5, 2, 0, 1}, {1, 2, 0, 1}})});
    Options o;
    o.flags[6] = 1;
    o.tol[0] = 1e-6;
    o.tol[3] = 10.0;  // the middle section's inside is elsewhere in the plane
    Surface surface;
    ASSERT_EQ(Loft(s, 1, surface, o), 0);
    EXPECT_EQ(surface->num_poles_v, 2);
}

// The tangent check against a closed form, with degree-1 lofts through three
// sections: lines (u, 0, 0) and (u, 2, 0) loft into the plane z = 0, and the
// middle section, the parabola from (0, 1, 0) over (1/2, 1, h) to (1, 1, 0),
// ends on that plane at the angle atan(2h) (T = (1, 0, 2h) / |..|): the
// deviation |90 - arccos(N . T)|. Below it the plane misses and the middle
// section becomes a knot (three pole rows, the surface then holds it); at or
// above it the plane of two rows passes. Starts and ends are checked apart.
TEST(Loft, TangentDeviationOfAKnownSize) {
    FittingVersion version(100);
    const double h = 0.1, deviation = std::atan(2 * h) * 180 / M_PI;
    for (int which : {2, 3})
        for (double tolerance : {0.99 * deviation, 1.01 * deviation}) {
            SCOPED_TRACE(testing::Message() << "flag " << which << ", tolerance " << tolerance);
            Sections s({MakeCurve(3, {0, 0, 0, 1, 1, 1}, {{0, 0, 0, 1}, {0.5, 0, 0, 1}, {1, 0, 0, 1}}),
                        MakeCurve(3, {0, 0, 0, 1, 1, 1}, {{0, 1, 0, 1}, {0.5, 1, h, 1}, {1, 1, 0, 1}}),
                        MakeCurve(3, {0, 0, 0, 1, 1, 1}, {{0, 2, 0, 1}, {0.5, 2, 0, 1}, {1, 2, 0, 1}})});
            Options o;
            o.flags[which] = 1;
            o.flags[6] = 1;
            o.tol[0] = 1e-6;
            o.tol[1] = tolerance;
            o.tol[3] = 10.0;  // the middle section leaves the plane between its ends
            Surface surface;
            ASSERT_EQ(Loft(s, 1, surface, o), 0);
            EXPECT_EQ(surface->num_poles_v, tolerance < deviation ? 3 : 2);
        }
    // The curvature check weighs only its own deviations: the parabola's
    // curvature against the plane's none is the deviation 2, which passes a
    // curvature tolerance of 2.5 although the tangent deviation is above it.
    Sections s({MakeCurve(3, {0, 0, 0, 1, 1, 1}, {{0, 0, 0, 1}, {0.5, 0, 0, 1}, {1, 0, 0, 1}}),
                MakeCurve(3, {0, 0, 0, 1, 1, 1}, {{0, 1, 0, 1}, {0.5, 1, h, 1}, {1, 1, 0, 1}}),
                MakeCurve(3, {0, 0, 0, 1, 1, 1}, {{0, 2, 0, 1}, {0.5, 2, 0, 1}, {1, 2, 0, 1}})});
    Options o;
    for (int i = 2; i < 6; ++i) o.flags[i] = 1;
    o.flags[6] = 1;
    o.tol[0] = 1e-6;
    o.tol[1] = 1.01 * deviation;
    o.tol[2] = 2.5;
    o.tol[3] = 10.0;
    ASSERT_GT(deviation, o.tol[2]);
    Surface surface;
    ASSERT_EQ(Loft(s, 1, surface, o), 0);
    EXPECT_EQ(surface->num_poles_v, 2);
}

// The interior check weighs only its own samples: the middle section of a
// degree-1 loft between the lines (u, 0, 0) and (u, 2, 0), (u, 1, a (1 - 2u)^2),
// leaves the plane z = 0 by a at its ends and by at most (7/9)^2 a at its
// eight interior samples (u = 1/9 .. 8/9). With the end positions passing at
// 1.5 a, an interior tolerance of 0.8 a passes the plane; 0.5 a does not.
TEST(Loft, TheInteriorCheckWeighsItsOwnSamples) {
    FittingVersion version(100);
    const double a = 0.1;
    for (double interior : {0.8 * a, 0.5 * a}) {
        SCOPED_TRACE(interior);
        Sections s({MakeCurve(3, {0, 0, 0, 1, 1, 1}, {{0, 0, 0, 1}, {0.5, 0, 0, 1}, {1, 0, 0, 1}}),
                    MakeCurve(3, {0, 0, 0, 1, 1, 1}, {{0, 1, a, 1}, {0.5, 1, -a, 1}, {1, 1, a, 1}}),
                    MakeCurve(3, {0, 0, 0, 1, 1, 1}, {{0, 2, 0, 1}, {0.5, 2, 0, 1}, {1, 2, 0, 1}})});
        Options o;
        o.flags[6] = 1;
        o.tol[0] = 1.5 * a;
        o.tol[3] = interior;
        Surface surface;
        ASSERT_EQ(Loft(s, 1, surface, o), 0);
        EXPECT_EQ(surface->num_poles_v, interior < std::pow(7.0 / 9.0, 2) * a ? 3 : 2);
    }
}

// The curvature check against closed forms, with degree-1 lofts through three
// sections: below the deviation the ruled fit through the end sections misses
// and the middle section becomes a knot (three pole rows); at or above it the
// ruled surface of two rows passes. Quarter circles of radius R at y = 0 and
// y = 2 loft into the cylinder x^2 + z^2 = R^2; the middle section is the
// conic from (R, 1 - t, 0) over (R, 1, R) to (0, 1 + t, R) with middle weight
// w: on the cylinder's lines at both ends, tangent to it, in a plane tilted
// against the normal (c^2 = 1/3 for t = R). Its curvature there is a = R
// sqrt(2t^2 + R^2) / (2 w^2 (t^2 + R^2)^(3/2)); the cylinder's curve in the
// same osculating plane (normal curvature R / (t^2 + R^2) over sqrt(1 - c^2),
// Meusnier) has b = 2 w^2 a, so the deviation |2 (a - b) / (a + b)| is
// |2 (1 - 2w^2) / (1 + 2w^2)|, 0 for the circle's weight.
TEST(Loft, CurvatureDeviationOfAKnownSize) {
    FittingVersion version(100);
    struct Case {
        const char* name;
        std::vector<BCURVE_DATA*> sections;
        bool ends_checked;
        double deviation;
    };
    auto arc = [](P4 a, P4 b, P4 c) { return MakeCurve(3, {0, 0, 0, 1, 1, 1}, {a, b, c}); };
    const double R = 0.5, t = 0.5, circle = std::sqrt(0.5);
    auto on_cylinder = [&](double w) {
        return std::vector<BCURVE_DATA*>{arc({R, 0, 0, 1}, {R, 0, R, circle}, {0, 0, R, 1}),
                                         arc({R, 1 - t, 0, 1}, {R, 1, R, w}, {0, 1 + t, R, 1}),
                                         arc({R, 2, 0, 1}, {R, 2, R, circle}, {0, 2, R, 1})};
    };
    // Lines (u, 0, 0) and (u, 1, u) loft into the saddle z = x y. The middle
    // section starts at (0, 1/2, 0) along T = (1, 1/2, 1/2), in the tangent
    // plane, and bends by h towards n = (-1/2, 0, 1), along the normal: c = 0
    // and a = 2.5 h b with b = 2 / (3 sqrt(1.25)), the normal curvature along T.
    // Straight (h = 0) it takes the normal's side of its tangent as binormal.
    auto on_saddle = [&](double h) {
        return std::vector<BCURVE_DATA*>{arc({0, 0, 0, 1}, {0.5, 0, 0, 1}, {1, 0, 0, 1}),
                                         arc({0, 0.5, 0, 1}, {0.5, 0.75, 0.25, 1}, {1 - 0.5 * h, 1, 0.5 + h, 1}),
                                         arc({0, 1, 0, 1}, {0.5, 1, 0.5, 1}, {1, 1, 1, 1})};
    };
    // Concentric quarter circles in the plane z = 0: the section's osculating
    // plane is the tangent plane, and such a section is no curvature deviation.
    // A middle circle lifted by `lift` at its middle pole tilts its plane by
    // about sqrt(2) lift / 1.5: by 3e-6, 1 - c^2 is below 1e-10 and no deviation either.
    auto in_plane = [&](double lift) {
        std::vector<BCURVE_DATA*> s;
        for (double r : {1.0, 1.5, 2.0})
            s.push_back(arc({r, 0, 0, 1}, {r, r, r == 1.5 ? lift : 0.0, circle}, {0, r, 0, 1}));
        return s;
    };
    for (Case c : {Case{"cylinder, circle's weight", on_cylinder(circle), true, 0.0},
                   Case{"cylinder, w 1", on_cylinder(1.0), true, 2.0 / 3.0},
                   Case{"cylinder, w 0.4", on_cylinder(0.4), true, 2 * 0.68 / 1.32},
                   Case{"cylinder, w 2", on_cylinder(2.0), true, 2 * 7.0 / 9.0},
                   Case{"saddle, h 0.4", on_saddle(0.4), false, 0.0},
                   Case{"saddle, h 0.8", on_saddle(0.8), false, 2.0 / 3.0},
                   Case{"saddle, straight", on_saddle(0.0), false, 2.0},
                   Case{"plane", in_plane(0.0), true, 0.0},
                   Case{"plane, nearly", in_plane(3e-6), true, 0.0}}) {
        Sections s(c.sections);
        const std::vector<double> tolerances =
            c.deviation > 0 ? std::vector<double>{0.95 * c.deviation, 1.05 * c.deviation} : std::vector<double>{0.01};
        // Cases that deviate at both ends of the section are checked at its
        // ends alone too (flags 1, 3 and 5).
        for (double tolerance : tolerances)
            for (bool ends_only : {false, true}) {
                if (ends_only && !c.ends_checked) continue;
                SCOPED_TRACE(testing::Message() << c.name << ", tolerance " << tolerance
                                                << (ends_only ? ", ends only" : ""));
                Options o;
                for (int i = 0; i < 6; ++i) o.flags[i] = ends_only ? i % 2 == 1 : c.ends_checked || i % 2 == 0;
                o.flags[6] = 1;
                o.tol[0] = 1e-6;
                o.tol[1] = 0.1;
                o.tol[2] = tolerance;
                o.tol[3] = 10.0;  // the middle section leaves the surface between its ends
                Surface surface;
                ASSERT_EQ(Loft(s, 1, surface, o), 0);
                EXPECT_EQ(surface->num_poles_v, tolerance < c.deviation ? 3 : 2);
            }
    }
}

// After each fit the section parameters move towards the sections' end points
// projected onto the surface's end curves, v' = (s v + start + end) / (s + 2)
// with s the sample count, twice per fit; a re-estimate that would reverse or
// repeat two parameters, or from version 41 bring them closer than 1e-6, is
// dropped whole. A projection that fails (an end point beyond the end of the
// curve, where Newton's steps stay clamped) keeps the section's parameter.
// Degree-1 lofts of quadratic sections in the plane z = 0,
// (t, e + 2t(1 - t)(m - e), 0) for each section's (e, m), between end
// sections that start at y = 0 and y = 2: the ruled surface's end curves are
// (0, 2v, 0) and (1, 2v, 0), so a section's end points project to v = e/2.
// The interior check then measures the section at its final parameter, and
// the loft refines only when the tolerance is below that deviation.
TEST(Loft, SectionParametersMoveTowardsTheProjections) {
    struct Case {
        const char* what;
        int version;
        std::vector<std::pair<double, double>> sections;  // (e, m), first and last: e 0 and 2
        bool ends_measured = true;
    };
    // Sections 1 and 2 of (0, 0), (1.875, 0), (1.75, m), (2, 11.5) have the
    // chord-length parameters 3.75 / 16 and 4 / 16 (m = 0) and re-estimates
    // (1.875 + 1.875) / 10 and (2 + 1.75) / 10: the same, or 5e-7 apart for
    // m = 1e-5 (the total stays 16).
    const std::vector<std::pair<double, double>> repeated = {{0, 0}, {1.875, 0}, {1.75, 0}, {2, 11.5}},
                                                 close = {{0, 0}, {1.875, 0}, {1.75, 1e-5}, {2, 11.5}};
    for (const Case& c : {Case{"one section moved", 100, {{0, 0}, {0.5, 1.5}, {2, 2}}},
                          Case{"a reversing estimate dropped", 100, {{0, -10}, {0.6, 1}, {0.4, 1}, {2, 12}}},
                          Case{"a reversing estimate dropped, version 40", 40, {{0, -10}, {0.6, 1}, {0.4, 1}, {2, 12}}},
                          Case{"a repeating estimate dropped, version 40", 40, repeated},
                          Case{"an estimate 5e-7 apart dropped", 100, close},
                          Case{"an estimate 5e-7 apart taken, version 40", 40, close},
                          Case{"a failed projection keeps the parameter", 100, {{0, 0}, {-0.5, 1}, {2, 2}}, false}}) {
        const int count = static_cast<int>(c.sections.size()), samples = 8;  // order 3, 3 poles: 6 / 1 + 2
        // chord lengths between the pole columns
        std::vector<double> v(count, 0.0);
        for (int i = 1; i < count; ++i) {
            const auto [e0, m0] = c.sections[i - 1];
            const auto [e1, m1] = c.sections[i];
            v[i] = v[i - 1] + 2 * std::fabs(e1 - e0) + std::fabs(m1 - m0);
        }
        for (double& x : v) x /= v[count - 1];
        for (int update = 0; update < 2; ++update) {
            std::vector<double> next(count);
            for (int i = 0; i < count; ++i) {
                const double projected = c.sections[i].first / 2;
                const double start_and_end = projected >= 0 && projected <= 1 ? 2 * projected : 2 * v[i];
                next[i] = (samples * v[i] + start_and_end) / (samples + 2);
            }
            next[0] = 0, next[count - 1] = 1;
            bool rising = true;
            const double step = c.version > 40 ? 1e-6 : 0.0;
            for (int i = 1; i < count; ++i) rising = rising && next[i] - next[i - 1] >= step && next[i] > next[i - 1];
            if (rising) v = next;
        }
        double deviation = 0.0;
        const double m_first = c.sections.front().second, m_last = c.sections.back().second;
        for (int j = 0; j < count; ++j)
            for (int k = 0; k < samples; ++k) {
                const double t = (k + 1.0) / (samples + 1), b = 2 * t * (1 - t);
                const double section = c.sections[j].first + b * (c.sections[j].second - c.sections[j].first);
                const double surface = (1 - v[j]) * b * m_first + v[j] * (2 + b * (m_last - 2));
                deviation = std::max(deviation, std::fabs(section - surface));
            }
        for (double tolerance : {0.98 * deviation, 1.02 * deviation}) {
            SCOPED_TRACE(testing::Message() << c.what << ", tolerance " << tolerance);
            FittingVersion version(c.version);
            std::vector<BCURVE_DATA*> curves;
            for (int i = 0; i < count; ++i) {
                const auto [e, m] = c.sections[i];
                curves.push_back(MakeCurve(3, {0, 0, 0, 1, 1, 1}, {{0, e, 0, 1}, {0.5, m, 0, 1}, {1, e, 0, 1}}));
            }
            Sections s(curves);
            Options o;
            o.flags[0] = o.flags[1] = c.ends_measured;
            o.flags[6] = 1;
            o.tol[0] = 1e-9;
            o.tol[3] = tolerance;
            Surface surface;
            Loft(s, 1, surface, o);
            ASSERT_TRUE(surface);
            if (tolerance < deviation)
                EXPECT_GT(surface->num_poles_v, 2);
            else
                EXPECT_EQ(surface->num_poles_v, 2);
        }
    }
}
