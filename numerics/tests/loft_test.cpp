// Lofting through section curves: surfaces checked by the distance from
// densely sampled section points to them, the direct fit and the degree
// raise, end derivatives, the iteration limits and fallbacks, and rational
// sections whose weights would make the fit's weights non-positive.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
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

}  // namespace

// Sections of a wavy sheet: the loft passes within the tolerances, and every
// sampled section point lies within them of the surface.
TEST(Loft, SectionsLieOnTheLoftedSurface) {
    testsupport::MemoryBalance balance;
    for (int count : {5, 12, 30}) {
        SCOPED_TRACE(count);
        Sections s(count, 9, Wavy);
        Options o;
        o.flags[6] = 1;
        o.tol[3] = 0.02;
        Surface surface;
        ASSERT_EQ(Loft(s, 3, surface, o), 0);
        ASSERT_TRUE(surface);
        EXPECT_EQ(surface->order_v, 4);
        EXPECT_EQ(surface->num_poles_u, s.ptrs[0]->pole_count);
        EXPECT_LT(LargestDistance(s, surface.get()), 0.02);
    }
}

// The sections' own parameter range is the surface's u range, wherever it
// lies: sections on [-3, -2] loft as well as on [0, 1].
TEST(Loft, SectionsOnAnyParameterRange) {
    Sections s(6, 9, Wavy);
    for (BCURVE_DATA* c : s.ptrs)
        for (int k = 0; k < c->pole_count + c->order; ++k) c->knots[k] -= 3.0;
    Surface surface;
    ASSERT_EQ(Loft(s, 3, surface), 0);
    double box[4];
    BSRF_ask_box(surface.get(), box);
    EXPECT_EQ(box[0], -3.0);
    EXPECT_EQ(box[1], -2.0);
    EXPECT_LT(LargestDistance(s, surface.get()), 0.02);
}

// Sections of the wavy sheet at uneven places v_i = w_i^2 (w_i even), lofted
// at their own v_i (given shifted and stretched): the surface at any v is the
// sheet's section there, between the sections too, and each section stays at
// its parameter. Parameters that do not rise, or are not finite, are refused
// with the sections left as they were.
TEST(Loft, GivenParametersStay) {
    testsupport::MemoryBalance balance;
    const int count = 15;
    std::vector<double> at;
    for (int i = 0; i < count; ++i) at.push_back(std::pow(double(i) / (count - 1), 2));
    auto section_at = [](double v) {
        std::vector<double> xyz;
        for (int k = 0; k < 9; ++k) {
            double p[3];
            Wavy(k / 8.0, v, p);
            xyz.insert(xyz.end(), p, p + 3);
        }
        int status = -1;
        return BCEV_interpolate_points(9, xyz.data(), 4, BCEV_PARAM_UNIFORM, nullptr, nullptr, nullptr, &status);
    };
    std::vector<BCURVE_DATA*> curves;
    for (double v : at) curves.push_back(section_at(v));
    Sections s(curves);
    std::vector<double> given;
    for (double v : at) given.push_back(2 + 7 * v);
    Options o;
    o.tol[0] = 1e-3;
    BSURF_DATA* out = nullptr;
    ASSERT_EQ(BSRF_loft_curves_at(s.data(), count, given.data(), nullptr, o.flags, o.tol, 3, nullptr, 0, &out), 0);
    Surface surface(out);
    double box[4];
    BSRF_ask_box(out, box);
    EXPECT_EQ(box[2], 0.0);
    EXPECT_EQ(box[3], 1.0);
    // the iso-v curve at v against the sheet's section there: the loft's
    // tolerance and the sections' own interpolation of the sheet
    double worst = 0.0;
    for (int j = 0; j <= 60; ++j) {
        const double v = j / 60.0;
        Curve exact(section_at(v));
        Curve iso(em0918(out, 2, v));
        ASSERT_TRUE(exact && iso);
        worst = std::max(worst, testsupport::MaxDeviation(exact.get(), iso.get()));
    }
    EXPECT_LT(worst, 2e-3);
    // the knots in v are the mapped parameters of the sections made knots
    ASSERT_GT(out->num_poles_v, 4);
    for (int k = 4; k < out->num_poles_v; ++k) {
        double nearest = 1.0;
        for (double v : at) nearest = std::min(nearest, std::fabs(out->knots_v[k] - v));
        EXPECT_LT(nearest, 1e-12) << out->knots_v[k];
    }

    for (auto [what, index, value] :
         {std::tuple{"repeated", 5, given[4]}, std::tuple{"falling", 5, given[3]},
          std::tuple{"not finite", 7, std::nan("")}, std::tuple{"infinite", count - 1, HUGE_VAL}}) {
        SCOPED_TRACE(what);
        std::vector<double> bad = given;
        bad[index] = value;
        std::vector<std::vector<double>> before;
        for (BCURVE_DATA* c : s.ptrs) before.push_back(PolesOf(c));
        out = reinterpret_cast<BSURF_DATA*>(0x1);
        const std::string log = testsupport::LogAt(1, [&] {
            EXPECT_EQ(BSRF_loft_curves_at(s.data(), count, bad.data(), nullptr, o.flags, o.tol, 3, nullptr, 0, &out),
                      -2);
        });
        EXPECT_NE(log.find("section parameter " + std::to_string(index) + " ("), std::string::npos) << log;
        EXPECT_EQ(out, nullptr);
        for (int i = 0; i < count; ++i) EXPECT_EQ(PolesOf(s.ptrs[i]), before[i]);
    }
    // No parameters at all: refused, with or without an output to clear.
    out = reinterpret_cast<BSURF_DATA*>(0x1);
    EXPECT_EQ(BSRF_loft_curves_at(s.data(), count, nullptr, nullptr, o.flags, o.tol, 3, nullptr, 0, &out), -2);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(BSRF_loft_curves_at(s.data(), count, nullptr, nullptr, o.flags, o.tol, 3, nullptr, 0, nullptr), -2);
}

// The same through the constraint entry, which always starts with the direct fit.
TEST(Loft, ConstraintEntryWithoutDerivatives) {
    Sections s(15, 9, Wavy);
    Options o;
    BSURF_DATA* out = nullptr;
    ASSERT_EQ(BSRF_loft_curves_constraint(s.data(), s.count(), nullptr, o.flags, o.tol, 3, nullptr, 0, 0, nullptr,
                                          nullptr, &out),
              0);
    Surface surface(out);
    EXPECT_LT(LargestDistance(s, surface.get()), 0.1);
}

// Two sections: from version 40 the direct fit runs at degree 1 and the
// surface is raised to the degree asked for; before 40 there are too few
// sections for the degree. Three sections try degree 2.
TEST(Loft, FewSectionsAndTheDegreeRaise) {
    for (auto [version, count, status, order_v] :
         {std::tuple{40, 2, 0, 4}, std::tuple{39, 2, -2, 0}, std::tuple{100, 3, 0, 4}}) {
        SCOPED_TRACE(testing::Message() << version << " " << count);
        FittingVersion v(version);
        Sections s(count, 6, [](double u, double v, double p[3]) {
            p[0] = 5 * u;
            p[1] = 8 * v;
            p[2] = u * u + 0.5 * v * v;  // quadratic in v: degree 2 fits three sections exactly
        });
        Surface surface;
        EXPECT_EQ(Loft(s, 3, surface), status);
        EXPECT_EQ(surface ? surface->order_v : 0, order_v);
        if (surface) {
            EXPECT_LT(LargestDistance(s, surface.get()), 1e-9);
        }
    }
    // The constraint entry always starts with the direct fit and raises its
    // surface, whatever the version.
    for (int version : {39, 100})
        for (int count : {2, 3}) {
            SCOPED_TRACE(testing::Message() << "constraint entry, version " << version << ", " << count);
            FittingVersion v(version);
            Sections s(count, 6, [](double u, double v, double p[3]) {
                p[0] = 5 * u;
                p[1] = 8 * v;
                p[2] = u * u + 0.5 * v * v;
            });
            Options o;
            BSURF_DATA* out = nullptr;
            EXPECT_EQ(BSRF_loft_curves_constraint(s.data(), count, nullptr, o.flags, o.tol, 3, nullptr, 0, 0, nullptr,
                                                  nullptr, &out),
                      0);
            Surface surface(out);
            ASSERT_TRUE(surface);
            EXPECT_EQ(surface->order_v, 4);
            EXPECT_LT(LargestDistance(s, surface.get()), 1e-9);
        }
    // With a segment limit the direct fit starts at degree 2, and a surface
    // that passes there is returned as it is, by either entry.
    for (int constraint : {0, 1}) {
        SCOPED_TRACE(constraint ? "constraint entry, limited" : "plain entry, limited");
        Sections s(5, 6, [](double u, double v, double p[3]) {
            p[0] = 5 * u;
            p[1] = 8 * v;
            p[2] = u * u + 0.5 * v * v;
        });
        Options o;
        int limit = 3;
        BSURF_DATA* out = nullptr;
        EXPECT_EQ(constraint ? BSRF_loft_curves_constraint(s.data(), s.count(), nullptr, o.flags, o.tol, 3, &limit, 0,
                                                           0, nullptr, nullptr, &out)
                             : BSRF_loft_curves(s.data(), s.count(), nullptr, o.flags, o.tol, 3, &limit, 0, &out),
                  0);
        Surface surface(out);
        ASSERT_TRUE(surface);
        EXPECT_EQ(surface->order_v, 3);
    }
    // A direct fit that misses with no more than degree + 1 sections leaves
    // nothing to refine: -2 and no surface, from either entry, whether its
    // last try was at the full degree (four cubic sections) or below (three).
    for (int count : {3, 4})
        for (int constraint : {0, 1}) {
            SCOPED_TRACE(testing::Message() << count << " sections, entry " << constraint);
            Sections s(count, 6, Wavy);
            Options o;
            o.tol[0] = -1.0;
            BSURF_DATA* out = reinterpret_cast<BSURF_DATA*>(0x1);
            const std::string log = testsupport::LogAt(1, [&] {
                EXPECT_EQ(constraint ? BSRF_loft_curves_constraint(s.data(), count, nullptr, o.flags, o.tol, 3, nullptr,
                                                                   0, 0, nullptr, nullptr, &out)
                                     : BSRF_loft_curves(s.data(), count, nullptr, o.flags, o.tol, 3, nullptr, 0, &out),
                          -2);
            });
            EXPECT_EQ(out, nullptr);
            EXPECT_NE(log.find("no direct fit, and " + std::to_string(count) + " sections are too few to refine at "
                               "degree 3"),
                      std::string::npos)
                << log;
        }
    // Three sections with the middle one a fixed knot: the direct fit at
    // degree 2 has more pole rows than it can determine and gives no surface,
    // and there are too few sections to iterate.
    Sections s(3, 6, Wavy);
    int fixed[3] = {0, 1, 0};
    Surface surface;
    EXPECT_EQ(Loft(s, 3, surface, Options{}, nullptr, 0, fixed), -2);
    EXPECT_FALSE(surface);
}

// Fixed knots: the interior sections flagged are knots of the loft direction
// from the first fit on (the flags of the end sections are not read). A loft
// that passes at once has the ends and the two flagged sections as knots.
TEST(Loft, FixedKnotsFromTheFirstFit) {
    Sections s(8, 7, Wavy);
    Options o;
    o.tol[0] = 5.0;
    int fixed[8] = {1, 0, 1, 0, 0, 1, 0, 1};
    Surface surface;
    ASSERT_EQ(Loft(s, 3, surface, o, nullptr, 0, fixed), 0);
    EXPECT_EQ(surface->num_poles_v, 4 + 2);
    // Every interior section of six fixed: eight pole rows for six sections,
    // a fit that fails in iteration 0 (and in the direct fit before it): -2
    // and no surface.
    int all[6] = {0, 1, 1, 1, 1, 0};
    for (int version : {39, 100}) {
        SCOPED_TRACE(version);
        FittingVersion v(version);
        Sections six(6, 7, Wavy);
        Surface none;
        EXPECT_EQ(Loft(six, 3, none, o, nullptr, 0, all), -2);
        EXPECT_FALSE(none);
    }
    // The constraint entry's direct fit and its iteration 0 fail alike.
    Sections six(6, 7, Wavy);
    BSURF_DATA* out = reinterpret_cast<BSURF_DATA*>(0x1);
    EXPECT_EQ(BSRF_loft_curves_constraint(six.data(), 6, all, o.flags, o.tol, 3, nullptr, 0, 0, nullptr, nullptr, &out),
              -2);
    EXPECT_EQ(out, nullptr);
}

// With a segment limit the direct fit starts at degree 2, the refinement stops
// at the limit with the last surface (status -2, surface kept), and the degree
// is not raised. The constraint entry stops, with status 1, at the first
// surface whose v span count reaches the limit.
TEST(Loft, SegmentLimit) {
    Sections s(20, 9, Wavy);
    Options o;
    o.tol[0] = 1e-9;
    // Three iterations: two ends and two added sections. A limit of 1 stops
    // at the first iteration's surface: the ends alone, at the full degree
    // (the direct fit's tries at lower degrees are not returned).
    for (auto [limit, poles] : {std::pair{3, 4 + 3 - 1}, std::pair{1, 4}}) {
        SCOPED_TRACE(limit);
        Surface surface;
        EXPECT_EQ(Loft(s, 3, surface, o, &limit), -2);
        ASSERT_TRUE(surface);
        EXPECT_EQ(surface->order_v, 4);
        EXPECT_EQ(surface->num_poles_v, poles);
    }
    for (int limit : {1, 3}) {
        SCOPED_TRACE(testing::Message() << "constraint entry, limit " << limit);
        BSURF_DATA* out = nullptr;
        EXPECT_EQ(BSRF_loft_curves_constraint(s.data(), s.count(), nullptr, o.flags, o.tol, 3, &limit, 0, 0, nullptr,
                                              nullptr, &out),
                  1);
        Surface surface(out);
        ASSERT_TRUE(surface);
        EXPECT_EQ(surface->order_v, 4);
        EXPECT_EQ(surface->num_poles_v - surface->order_v + 1, limit);
    }
}

// Status -2 can come with a surface: the iterations ran out without passing
// (a negative tolerance no surface meets). The plain entry caps them at 100 up
// to version 40, and from 41 on runs count - degree fits, the last with every
// section needed to pass through all of them: as many pole rows as sections.
TEST(Loft, IterationLimitsOfThePlainEntry) {
    Sections s(150, 5, [](double u, double v, double p[3]) {
        p[0] = 4 * u;
        p[1] = 30 * v;
        p[2] = 0.3 * std::sin(97 * v * v) * (1 + u);  // detail no few knots follow
    });
    Options o;
    o.tol[0] = -1.0;
    for (auto [version, active] : {std::pair{40, 101}, std::pair{41, 148}}) {
        SCOPED_TRACE(version);
        FittingVersion v(version);
        Surface surface;
        EXPECT_EQ(Loft(s, 3, surface, o), -2);
        ASSERT_TRUE(surface);
        EXPECT_EQ(surface->num_poles_v, active + 3 - 1);
    }
}

// A few sections that one span cannot follow: the refinement makes
// sections knots until the loft direction has a pole row per section, and that
// last configuration, fitted and checked, passes through every section. Both
// entries, with and without the direct fit in front.
TEST(Loft, FewSectionsRefineUntilTheLoftPassesThroughThem) {
    testsupport::MemoryBalance balance;
    auto sheet = [](double u, double v, double p[3]) {
        p[0] = 100 * u + 5 * v;
        p[1] = 100 * v + 3 * std::sin(2 * u);
        p[2] = 10 * std::sin(3 * u + 1) * std::cos(2.5 * v) + 8 * v * v + 4 * u * v;
    };
    Options o;
    o.tol[0] = 1e-3;
    // Quadratic lofts through every section leave one section out of the
    // knots, so one of the two next to the ends has to become a knot; with
    // four sections those two are all there is between the ends.
    for (auto [degree, count] : {std::pair{3, 5}, std::pair{3, 6}, std::pair{2, 4}, std::pair{2, 5}, std::pair{2, 9}})
        for (int version : {100, 39})
            for (int constraint : {0, 1}) {
                SCOPED_TRACE(testing::Message() << count << " sections of degree " << degree << ", version " << version
                                                << ", entry " << constraint);
                FittingVersion v(version);
                Sections s(count, 15, sheet);
                Surface surface;
                if (constraint) {
                    BSURF_DATA* out = nullptr;
                    EXPECT_EQ(BSRF_loft_curves_constraint(s.data(), s.count(), nullptr, o.flags, o.tol, degree, nullptr,
                                                          0, 0, nullptr, nullptr, &out),
                              0);
                    surface.reset(out);
                } else {
                    EXPECT_EQ(Loft(s, degree, surface, o), 0);
                }
                ASSERT_TRUE(surface);
                EXPECT_EQ(surface->order_v, degree + 1);
                EXPECT_EQ(surface->num_poles_v, count);
                EXPECT_LT(LargestDistance(s, surface.get()), 1e-9);
            }
}

// Constraint entry: without a pass (a negative tolerance no surface meets) it
// falls back to the best earlier configuration from iteration 2 on (status 1),
// and has nothing to fall back to in iterations 0 and 1. Five cubic sections
// run out after two fits, six after three.
TEST(Loft, ConstraintEntryFallback) {
    Options o;
    o.tol[0] = -1.0;
    for (auto [count, status] : {std::pair{5, -2}, std::pair{6, 1}, std::pair{10, 1}}) {
        SCOPED_TRACE(count);
        Sections s(count, 7, Wavy);
        BSURF_DATA* out = nullptr;
        EXPECT_EQ(BSRF_loft_curves_constraint(s.data(), s.count(), nullptr, o.flags, o.tol, 3, nullptr, 0, 0, nullptr,
                                              nullptr, &out),
                  status);
        Surface surface(out);
        EXPECT_EQ(surface != nullptr, status == 1);
        if (surface) {
            EXPECT_EQ(surface->order_v, 4);
        }
        // Ten sections: the best of iterations 0 to 4 is a refined one (the end
        // deviations shrink as sections become knots), not the first.
        if (count == 10) {
            EXPECT_GT(surface->num_poles_v, 4);
        }
    }
    // With the end positions unmeasured every iteration's end deviation is 0,
    // and the earliest of equals is refitted: the ends alone, one Bezier span
    // (ten sections miss an interior tolerance no surface meets in all seven
    // iterations; the best of iterations 0 to 4 is iteration 0).
    Sections s(10, 7, Wavy);
    Options unmeasured;
    unmeasured.flags[0] = unmeasured.flags[1] = 0;
    unmeasured.flags[6] = 1;
    unmeasured.tol[3] = -1.0;
    BSURF_DATA* out = nullptr;
    EXPECT_EQ(BSRF_loft_curves_constraint(s.data(), s.count(), nullptr, unmeasured.flags, unmeasured.tol, 3, nullptr, 0,
                                          0, nullptr, nullptr, &out),
              1);
    Surface surface(out);
    ASSERT_TRUE(surface);
    EXPECT_EQ(surface->num_poles_v, 4);
}

// End poles from derivatives reproduce a clamped B-spline's own first and last
// poles from its end derivatives, for non-uniform knots and up to third order.
TEST(Loft, EndPolesFromDerivatives) {
    for (int degree : {3, 5}) {
        std::vector<double> knots(degree + 1, 0.0);
        for (double k : {0.13, 0.3, 0.31, 0.55, 0.8}) knots.push_back(k);
        knots.insert(knots.end(), degree + 1, 1.0);
        const int n = static_cast<int>(knots.size()) - degree - 1;
        std::vector<P4> pts;
        for (int i = 0; i < n; ++i) pts.push_back({double(i), std::sin(1.3 * i), std::cos(0.7 * i * i), 1.0});
        Curve c(MakeCurve(degree + 1, knots, pts));
        for (int at_start : {1, 0}) {
            double out[12];
            ASSERT_EQ(bcrv_evaluation(c.get(), at_start ? 0.0 : 1.0, 3, out, 0, 1), 0);
            for (int count = 1; count <= 4; ++count) {
                SCOPED_TRACE(testing::Message() << degree << " " << at_start << " " << count);
                double poles[4][3];
                LoftSetDerivPoints(out, count, degree, n, knots.data(), at_start, poles);
                for (int r = 0; r < count; ++r) {
                    const int index = at_start ? r : n - 1 - r;
                    EXPECT_LT(Orvo::Math::Distance(poles[r], c->poles + 4 * index), 1e-10) << r;
                }
            }
        }
    }
    // Counts the relations do not cover (none, above 4, above degree + 1,
    // where they would divide by p - 1 or p - 2) and null arrays write nothing.
    std::vector<double> knots = {0, 0, 0, 0, 0.5, 1, 1, 1, 1}, data(15, 1.0);
    for (auto [count, degree, d, k] :
         {std::tuple{0, 3, data.data(), knots.data()}, std::tuple{5, 3, data.data(), knots.data()},
          std::tuple{3, 1, data.data(), knots.data()}, std::tuple{4, 2, data.data(), knots.data()},
          std::tuple{5, 5, data.data(), knots.data()},
          std::tuple{2, 3, static_cast<double*>(nullptr), knots.data()},
          std::tuple{2, 3, data.data(), static_cast<double*>(nullptr)}}) {
        SCOPED_TRACE(testing::Message() << count << " at degree " << degree);
        double poles[5][3];
        for (auto& row : poles) row[0] = row[1] = row[2] = -7.0;
        LoftSetDerivPoints(d, count, degree, 5, k, 1, poles);
        for (auto& row : poles) EXPECT_EQ(row[0], -7.0);
    }
    LoftSetDerivPoints(data.data(), 2, 3, 5, knots.data(), 1, nullptr);  // no output: nothing written
}

// With derivative data the surface starts and ends with the given derivatives
// in v: its pole rows there are the derivative rows. The first and last
// sections are not measured.
TEST(Loft, ConstraintEntryMeetsTheEndDerivatives) {
    Sections s(8, 6, Wavy);
    const int n_u = s.ptrs[0]->pole_count;
    // Position and first derivative at both ends (with only the end sections
    // active the four pole rows of a cubic are then all fixed; the refinement
    // frees more).
    std::vector<std::vector<double>> start(n_u), end(n_u);
    std::vector<double*> start_ptr, end_ptr;
    for (int p = 0; p < n_u; ++p) {
        const double* q0 = s.ptrs[0]->poles + 4 * p;
        const double* q1 = s.ptrs[s.count() - 1]->poles + 4 * p;
        start[p] = {q0[0], q0[1], q0[2], 0.5, 20.0, 0.1 * p};
        end[p] = {q1[0], q1[1], q1[2], 0.5, 21.0, 6.0};
        start_ptr.push_back(start[p].data());
        end_ptr.push_back(end[p].data());
    }
    Options o;
    o.tol[0] = 0.05;
    BSURF_DATA* out = nullptr;
    ASSERT_GE(BSRF_loft_curves_constraint(s.data(), s.count(), nullptr, o.flags, o.tol, 3, nullptr, 2, 2,
                                          start_ptr.data(), end_ptr.data(), &out),
              0);
    Surface surface(out);
    ASSERT_TRUE(surface);
    // Sv along v = 0 is the curve of the given first derivatives (the section's basis).
    for (double u : {0.0, 0.3, 0.77, 1.0}) {
        double expected[3] = {0, 0, 0}, end_d1[3] = {0, 0, 0};
        double basis_curve[3];
        std::vector<P4> d1s, d1e;
        for (int p = 0; p < n_u; ++p) {
            d1s.push_back({start[p][3], start[p][4], start[p][5], 1.0});
            d1e.push_back({end[p][3], end[p][4], end[p][5], 1.0});
        }
        Curve cs(MakeCurve(s.ptrs[0]->order, testsupport::KnotsOf(s.ptrs[0]), d1s));
        Curve ce(MakeCurve(s.ptrs[0]->order, testsupport::KnotsOf(s.ptrs[0]), d1e));
        BCEV_evaluate(cs.get(), u, 0, expected);
        BCEV_evaluate(ce.get(), u, 0, end_d1);
        SRF_VALUE a, b;
        const double uv0[2] = {u, 0.0}, uv1[2] = {u, 1.0};
        ASSERT_EQ(ev4300(surface.get(), 3, uv0, &a), 0);
        ASSERT_EQ(ev4300(surface.get(), 3, uv1, &b), 0);
        EXPECT_LT(Orvo::Math::Distance(a.sv, expected), 1e-9) << u;
        EXPECT_LT(Orvo::Math::Distance(b.sv, end_d1), 1e-9) << u;
        BCEV_evaluate(s.ptrs[0], u, 0, basis_curve);
        EXPECT_LT(Orvo::Math::Distance(a.position, basis_curve), 1e-9);
    }
}

// With derivative data the first and last sections are measured by no check,
// and the section parameters stay the chord lengths between the sections:
// end positions given 1 unit off the end sections still pass a tolerance of
// 0.05, and the surface's knots in v are chord-length parameters. The ends
// take their own counts: position and first derivative at the start, the
// position alone at the end.
TEST(Loft, DerivativeDataLeaveTheEndSectionsOut) {
    Sections s(8, 6, Wavy);
    const int n_u = s.ptrs[0]->pole_count, count = s.count();
    std::vector<std::vector<double>> start(n_u), end(n_u);
    std::vector<double*> start_ptr, end_ptr;
    for (int p = 0; p < n_u; ++p) {
        const double* q0 = s.ptrs[0]->poles + 4 * p;
        const double* q1 = s.ptrs[count - 1]->poles + 4 * p;
        start[p] = {q0[0], q0[1], q0[2] + 1.0, 0.0, 20.0, 0.0};
        end[p] = {q1[0], q1[1], q1[2] - 1.0};
        start_ptr.push_back(start[p].data());
        end_ptr.push_back(end[p].data());
    }
    std::vector<double> chord(count, 0.0);
    for (int i = 1; i < count; ++i) {
        chord[i] = chord[i - 1];
        for (int p = 0; p < n_u; ++p) chord[i] += Orvo::Math::Distance(s.ptrs[i - 1]->poles + 4 * p, s.ptrs[i]->poles + 4 * p);
    }
    for (double& v : chord) v /= chord[count - 1];
    Options o;
    o.tol[0] = 0.05;
    BSURF_DATA* out = nullptr;
    ASSERT_EQ(BSRF_loft_curves_constraint(s.data(), count, nullptr, o.flags, o.tol, 3, nullptr, 2, 1,
                                          start_ptr.data(), end_ptr.data(), &out),
              0);
    Surface surface(out);
    for (double v : {0.0, 1.0}) {
        const double uv[2] = {0.4, v};
        SRF_VALUE value;
        ASSERT_EQ(ev4300(out, 3, uv, &value), 0);
        double section[3];
        BCEV_evaluate(s.ptrs[v == 0.0 ? 0 : count - 1], 0.4, 0, section);
        EXPECT_NEAR(value.position[2] - section[2], v == 0.0 ? 1.0 : -1.0, 1e-9);
        if (v == 0.0) {
            const double d1[3] = {0.0, 20.0, 0.0};
            EXPECT_LT(Orvo::Math::Distance(value.sv, d1), 1e-9);
        }
    }
    ASSERT_GT(out->num_poles_v, 4);  // refined: sections made knots
    for (int k = 4; k < out->num_poles_v; ++k) {
        double nearest = 1.0;
        for (double v : chord) nearest = std::min(nearest, std::fabs(out->knots_v[k] - v));
        EXPECT_LT(nearest, 1e-12) << out->knots_v[k];
    }
    // The other sections' end positions are measured: with an interior
    // tolerance that never decides, the end position tolerance still refines.
    o.flags[6] = 1;
    o.tol[3] = 1e3;
    BSURF_DATA* by_ends = nullptr;
    ASSERT_EQ(BSRF_loft_curves_constraint(s.data(), count, nullptr, o.flags, o.tol, 3, nullptr, 2, 1,
                                          start_ptr.data(), end_ptr.data(), &by_ends),
              0);
    Surface refined(by_ends);
    EXPECT_GT(by_ends->num_poles_v, 4);
    // ... and so are their interior samples: with the end positions
    // unmeasured, an interior tolerance of 0.05 refines.
    o.flags[0] = o.flags[1] = 0;
    o.tol[3] = 0.05;
    BSURF_DATA* by_samples = nullptr;
    ASSERT_EQ(BSRF_loft_curves_constraint(s.data(), count, nullptr, o.flags, o.tol, 3, nullptr, 2, 1,
                                          start_ptr.data(), end_ptr.data(), &by_samples),
              0);
    Surface sampled(by_samples);
    EXPECT_GT(by_samples->num_poles_v, 4);
}

namespace {

// Rational quadratic arcs whose middle weights jump between 1 and 20 from one
// section to the next (or take the given `middle` weights), at uneven places:
// (x, 0, 0) w 1, (x, 1, 1) w m, (x, 2, 0) w 1 at x = place[i], or the same arcs
// turned about the axis z by place[i] degrees and moved out by 10 (a ring,
// closed when the last place is 360 and the first arc is repeated there).
Sections JumpingWeightArcs(const std::vector<double>& place, bool ring, const std::vector<double>& middle = {}) {
    std::vector<BCURVE_DATA*> arcs;
    for (std::size_t i = 0; i < place.size(); ++i) {
        const double m = middle.empty() ? (i % 2 ? 20.0 : 1.0) : middle[i];
        std::vector<P4> pts = {{0, 0, 0, 1}, {0, 1, 1, m}, {0, 2, 0, 1}};
        for (P4& q : pts) {
            if (!ring) {
                q.x = place[i];
                continue;
            }
            const double a = place[i] * M_PI / 180, r = 10 + q.y;
            q.x = r * std::cos(a), q.y = r * std::sin(a);
        }
        arcs.push_back(MakeCurve(3, {0, 0, 0, 1, 1, 1}, pts));
    }
    return Sections(arcs);
}

double LightestWeight(const BSURF_DATA* s) {
    double lightest = 1e300;
    for (int j = 0; j < s->num_poles_v; ++j)
        for (int i = 0; i < s->num_poles_u; ++i) lightest = std::min(lightest, s->poles[j][4 * i + 3]);
    return lightest;
}

// The largest jump of the first derivative in v across the interior knots of
// v, relative to its size (0 for a surface tangent continuous in v).
double LargestSvJump(BSURF_DATA* s) {
    double worst = 0.0;
    for (int k = s->order_v; k < s->num_poles_v; ++k)
        for (double u : {0.0, 0.3, 1.0}) {
            const double eps = 1e-10, below[2] = {u, s->knots_v[k] - eps}, above[2] = {u, s->knots_v[k] + eps};
            SRF_VALUE a, b;
            EXPECT_EQ(ev4300(s, 3, below, &a), 0);
            EXPECT_EQ(ev4300(s, 3, above, &b), 0);
            worst = std::max(worst, Orvo::Math::Distance(a.sv, b.sv) / (1 + Orvo::Math::Norm(a.sv)));
        }
    return worst;
}

}  // namespace

// The loft fits homogeneous poles, and a cubic through weights that jump
// overshoots below zero: the surface would pass through infinity between
// sections that still lie on it. Whatever the entry, degree, version or
// segment limit, a surface that comes back has positive weights; one that
// comes back with success holds every section, is tangent continuous in v
// and has the degree asked for.
TEST(Loft, JumpingWeightsNeverGiveNonPositiveWeights) {
    testsupport::MemoryBalance balance;
    for (bool constraint : {false, true})
        for (int degree : {2, 3, 5})
            for (int version : {45, 100})
                for (int limit : {0, 1}) {
                    SCOPED_TRACE(testing::Message() << (constraint ? "constraint" : "plain") << " entry, degree "
                                                    << degree << ", version " << version << ", limit " << limit);
                    FittingVersion v(version);
                    Sections s = JumpingWeightArcs(degree == 5 ? std::vector<double>{0, 3, 3.6, 9, 10, 12.5, 13}
                                                               : std::vector<double>{0, 3, 3.6, 9},
                                                   false);
                    Options o;
                    o.flags[6] = 1;
                    o.tol[0] = o.tol[3] = 1e-6;
                    int* segment_limit = limit ? &limit : nullptr;
                    BSURF_DATA* out = nullptr;
                    const int status = constraint ? BSRF_loft_curves_constraint(s.data(), s.count(), nullptr, o.flags,
                                                                                o.tol, degree, segment_limit, 0, 0,
                                                                                nullptr, nullptr, &out)
                                                  : BSRF_loft_curves(s.data(), s.count(), nullptr, o.flags, o.tol,
                                                                     degree, segment_limit, 0, &out);
                    Surface surface(out);
                    if (!surface) {
                        EXPECT_EQ(status, -2);
                        continue;
                    }
                    EXPECT_GT(LightestWeight(surface.get()), 0.0);
                    if (status != 0) continue;
                    EXPECT_LT(LargestDistance(s, surface.get()), 1e-6);
                    EXPECT_LT(LargestSvJump(surface.get()), 1e-5);
                    if (!segment_limit) {
                        EXPECT_EQ(surface->order_v, degree + 1);
                    }
                }
    // A failed loft is not turned into a success: the plain entry stopped by
    // a limit of 1 at its first quintic fit, whose weights overshoot below
    // zero, returns -2 and no surface (not the positive interpolation).
    Sections s = JumpingWeightArcs({0, 3, 3.6, 9, 10, 12.5, 13}, false);
    Options o;
    o.flags[6] = 1;
    o.tol[0] = o.tol[3] = 1e-6;
    int limit = 1;
    Surface surface;
    EXPECT_EQ(Loft(s, 5, surface, o, &limit), -2);
    EXPECT_FALSE(surface);
}

// The same in a closed loft: arcs around a ring, the first one again at 360
// degrees. The loft comes back closed, through every section, with positive
// weights and the same position and first derivative in v across its seam.
TEST(Loft, ClosedLoftOfJumpingWeightsStaysPositive) {
    testsupport::MemoryBalance balance;
    Sections s = JumpingWeightArcs({0, 50, 60, 150, 200, 260, 360}, true);
    Options o;
    o.flags[6] = 1;
    o.tol[0] = o.tol[3] = 1e-6;
    Surface surface;
    ASSERT_EQ(Loft(s, 3, surface, o, nullptr, 1), 0);
    EXPECT_EQ(surface->closure_v, 1);
    EXPECT_GT(LightestWeight(surface.get()), 0.0);
    EXPECT_LT(LargestDistance(s, surface.get()), 1e-6);
    EXPECT_LT(LargestSvJump(surface.get()), 1e-5);
    SRF_VALUE a, b;
    const double uv0[2] = {0.3, 0.0}, uv1[2] = {0.3, 1.0};
    ASSERT_EQ(ev4300(surface.get(), 3, uv0, &a), 0);
    ASSERT_EQ(ev4300(surface.get(), 3, uv1, &b), 0);
    EXPECT_LT(Orvo::Math::Distance(a.position, b.position), 1e-9 * (1 + Orvo::Math::Norm(a.position)));
    EXPECT_LT(Orvo::Math::Distance(a.sv, b.sv), 1e-9 * (1 + Orvo::Math::Norm(a.sv)));
    // and the last span meets the first one there: just before v = 1 and
    // just after v = 0 the point and the first derivative in v agree
    for (double u : {0.0, 0.3, 1.0}) {
        const double before[2] = {u, 1.0 - 1e-10}, after[2] = {u, 1e-10};
        ASSERT_EQ(ev4300(surface.get(), 3, before, &a), 0);
        ASSERT_EQ(ev4300(surface.get(), 3, after, &b), 0);
        EXPECT_LT(Orvo::Math::Distance(a.position, b.position), 1e-6 * (1 + Orvo::Math::Norm(a.position))) << u;
        EXPECT_LT(Orvo::Math::Distance(a.sv, b.sv), 1e-5 * (1 + Orvo::Math::Norm(a.sv))) << u;
    }
}

// The positive interpolation's slopes, for each pole column at each section:
// its weight takes the shape-preserving slope of the column's weights (the
// slopes of Moler's pchip: the weighted harmonic mean of the neighbouring
// secants, zero where they change sign; at the ends the three-point end
// slope, held to the end secant's sign and, where the data turn, to three
// times it), its Cartesian point the slope of the parabola through the
// section and its neighbours (the first or last three at the ends).
TEST(Loft, PositiveInterpolationSlopes) {
    FittingVersion version(100);
    for (const std::vector<double>& middle : {std::vector<double>{}, std::vector<double>{1, 4, 20, 1, 1.5},
                                                std::vector<double>{1, 4, 20, 20, 2}}) {
        Sections s = middle.empty() ? JumpingWeightArcs({0, 3, 3.6, 9}, false)
                                    : JumpingWeightArcs({0, 2, 3, 3.5, 9}, false, middle);
        Options o;
        o.flags[6] = 1;
        o.tol[0] = o.tol[3] = 1e-6;
        Surface surface;
        ASSERT_EQ(Loft(s, 3, surface, o), 0);
        // Cubic Hermite spans joined at double knots at the sections.
        const int n = s.count();
        ASSERT_EQ(surface->num_poles_v, 2 * (n - 1) + 2);
        std::vector<double> v = {0.0};
        for (int i = 1; i < n - 1; ++i) v.push_back(surface->knots_v[4 + 2 * (i - 1)]);
        v.push_back(1.0);
        auto h = [&](int k) { return v[k + 1] - v[k]; };
        auto pchip = [](double h0, double d0, double h1, double d1) {
            if (d0 * d1 <= 0) return 0.0;
            return 3 * (h0 + h1) / ((2 * h1 + h0) / d0 + (h1 + 2 * h0) / d1);
        };
        auto pchip_end = [](double h0, double d0, double h1, double d1) {
            const double e = ((2 * h0 + h1) * d0 - h0 * d1) / (h0 + h1);
            if (e * d0 <= 0) return 0.0;
            return d0 * d1 < 0 && std::fabs(e) > 3 * std::fabs(d0) ? 3 * d0 : e;
        };
        auto parabola = [&](int a, double ya, double yb, double yc, double at) {
            const double ta = v[a], tb = v[a + 1], tc = v[a + 2];
            return ya * (2 * at - tb - tc) / ((ta - tb) * (ta - tc)) +
                   yb * (2 * at - ta - tc) / ((tb - ta) * (tb - tc)) +
                   yc * (2 * at - ta - tb) / ((tc - ta) * (tc - tb));
        };
        const std::vector<double> knots(surface->knots_v, surface->knots_v + surface->num_poles_v + 4);
        for (int p = 0; p < surface->num_poles_u; ++p) {
            // The column's homogeneous curve in v, and the sections' weights and points.
            std::vector<P4> column;
            for (int j = 0; j < surface->num_poles_v; ++j) {
                const double* q = surface->poles[j] + 4 * p;
                column.push_back({q[0], q[1], q[2], 1.0});
            }
            Curve homogeneous(MakeCurve(4, knots, column));
            for (int j = 0; j < surface->num_poles_v; ++j) column[j] = {surface->poles[j][4 * p + 3], 0, 0, 1.0};
            Curve weight(MakeCurve(4, knots, column));
            ASSERT_TRUE(homogeneous && weight);
            std::vector<double> w(n);
            std::vector<std::array<double, 3>> x(n);
            for (int i = 0; i < n; ++i) {
                const double* q = s.ptrs[i]->poles + 4 * p;
                w[i] = q[3];
                for (int k = 0; k < 3; ++k) x[i][k] = q[k] / q[3];
            }
            auto d = [&](int k) { return (w[k + 1] - w[k]) / h(k); };
            for (int i = 0; i < n; ++i) {
                SCOPED_TRACE(testing::Message() << "pole " << p << ", section " << i);
                const double expected_w = i == 0       ? pchip_end(h(0), d(0), h(1), d(1))
                                          : i == n - 1 ? -pchip_end(h(n - 2), -d(n - 2), h(n - 3), -d(n - 3))
                                                       : pchip(h(i - 1), d(i - 1), h(i), d(i));
                double hw[6], ww[6];
                ASSERT_EQ(bcrv_evaluation(homogeneous.get(), v[i], 1, hw, 0, 1), 0);
                ASSERT_EQ(bcrv_evaluation(weight.get(), v[i], 1, ww, 0, 1), 0);
                EXPECT_NEAR(ww[0], w[i], 1e-12);
                EXPECT_NEAR(ww[3], expected_w, 1e-9 * (1 + std::fabs(expected_w)));
                const int a = std::clamp(i - 1, 0, n - 3);
                for (int k = 0; k < 3; ++k) {
                    const double slope = (hw[3 + k] - ww[3] * x[i][k]) / w[i];  // (w x)' = w' x + w x'
                    EXPECT_NEAR(slope, parabola(a, x[a][k], x[a + 1][k], x[a + 2][k], v[i]), 1e-9) << k;
                }
            }
        }
    }
}

// Sections whose weights are all negative (version 39, where sections are
// not rescaled) fit pole rows whose weights are all negative: the same
// surface with every homogeneous value negated comes back, that is the loft
// of the same sections with positive weights.
TEST(Loft, AllNegativeWeightsAreNegated) {
    FittingVersion version(39);
    auto arcs = [](double sign) {
        std::vector<BCURVE_DATA*> a;
        for (int i = 0; i < 5; ++i) {
            const double z = 2.0 * i + 0.3 * i * i;
            a.push_back(MakeCurve(3, {0, 0, 0, 1, 1, 1}, {{0, 0, z, sign}, {1, 1, z, 2 * sign}, {2, 0, z, sign}}));
            a.back()->non_rational = 0;
        }
        return Sections(a);
    };
    Sections negative = arcs(-1.0), positive = arcs(1.0);
    Surface a, b;
    ASSERT_EQ(Loft(negative, 3, a), 0);
    ASSERT_EQ(Loft(positive, 3, b), 0);
    ASSERT_EQ(a->num_poles_v, b->num_poles_v);
    for (int j = 0; j < a->num_poles_v; ++j)
        for (int i = 0; i < 4 * a->num_poles_u; ++i)
            EXPECT_NEAR(a->poles[j][i], b->poles[j][i], 1e-12) << j << " " << i;
}
