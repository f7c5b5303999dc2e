// What the loft takes in: the inputs it refuses (with the reason it gives),
// and what it does to the caller's sections before it fits them (rational
// sections rescaled by their weights, others left alone).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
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

using testsupport::FittingVersion;
using testsupport::MakeCurve;
using testsupport::P4;

namespace {

using namespace loftfixture;

}  // namespace

// Inputs the loft refuses come back -2 without a surface, sections untouched,
// and the refusal names the condition that failed.
TEST(Loft, RefusedInputs) {
    testsupport::MemoryBalance balance;
    auto check = [](Sections& s, const char* reason, int degree = 3, int start_count = 0,
                    double** start_data = nullptr) {
        SCOPED_TRACE(reason);
        std::vector<std::vector<double>> before;
        for (BCURVE_DATA* c : s.ptrs) before.push_back(PolesOf(c));
        Options o;
        BSURF_DATA* out = reinterpret_cast<BSURF_DATA*>(0x1);
        const std::string log = testsupport::LogAt(1, [&] {
            EXPECT_EQ(BSRF_loft_curves_constraint(s.data(), s.count(), nullptr, o.flags, o.tol, degree, nullptr,
                                                  start_count, 0, start_data, nullptr, &out),
                      -2);
        });
        EXPECT_NE(log.find(reason), std::string::npos) << log;
        EXPECT_EQ(out, nullptr);
        out = reinterpret_cast<BSURF_DATA*>(0x1);
        if (!start_data) {
            EXPECT_EQ(BSRF_loft_curves(s.data(), s.count(), nullptr, o.flags, o.tol, degree, nullptr, 0, &out), -2);
            EXPECT_EQ(out, nullptr);
        }
        for (int i = 0; i < s.count(); ++i) EXPECT_EQ(PolesOf(s.ptrs[i]), before[i]);
    };
    {
        Sections s(5, 6, Wavy);
        s.ptrs[2]->poles[4 * 1 + 3] = 0.0;
        s.ptrs[2]->non_rational = 0;
        check(s, "section 2 has a weight below 1e-25");
    }
    {
        const double h = std::sqrt(0.5);
        Sections s({MakeCurve(3, {0, 0, 0, 1, 1, 1}, {{1, 0, 0, 1}, {1, 1, 0, h}, {0, 1, 0, 1}}),
                    MakeCurve(3, {0, 0, 0, 1, 1, 1}, {{2, 0, 1, 1}, {2, 2, 1, -h}, {0, 2, 1, 1}})});
        check(s, "section 1 has a weight below 1e-25 or weights of both signs");
    }
    {
        Sections s(4, 6, [](double u, double, double p[3]) { p[0] = u, p[1] = u * u, p[2] = 0; });
        check(s, "sections coincide (chord length 0 below 1e-10)");
    }
    {
        Sections a(3, 6, Wavy), b(2, 7, Wavy);
        Sections s(
            {BCEV_copy_bcurve_data(a.ptrs[0]), BCEV_copy_bcurve_data(a.ptrs[1]), BCEV_copy_bcurve_data(b.ptrs[0])});
        check(s, "section 2 (order 4, 7 poles) not compatible with section 0 (order 4, 6 poles)");
        // same counts, other knots, the later section's above or below the first's
        for (double shift : {0.01, -0.01}) {
            Sections k({BCEV_copy_bcurve_data(a.ptrs[0]), BCEV_copy_bcurve_data(a.ptrs[1])});
            k.ptrs[1]->knots[4] += shift;
            check(k, "section 1 (order 4, 6 poles) not compatible");
        }
        Sections q({BCEV_copy_bcurve_data(a.ptrs[0]), BCEV_copy_bcurve_data(a.ptrs[1])});
        q.ptrs[1]->knots[5] = q.ptrs[1]->knots[4] - 0.1;  // knots that fall: no curve
        check(q, "section 1 refused");
    }
    for (int degree : {0, BCEV_MAX_ORDER}) {
        Sections s(5, 6, Wavy);
        check(s, (": degree " + std::to_string(degree) + "\n").c_str(), degree);
    }
    {
        Sections s(6, 6, Wavy);
        std::vector<double> d(15, 0.0);
        std::vector<double*> data(s.ptrs[0]->pole_count, d.data());
        check(s, "5 end values at degree 3", 3, 5, data.data());   // above 4
        check(s, "3 end values at degree 1", 1, 3, data.data());   // above degree + 1
        check(s, "4 end values at degree 2", 2, 4, data.data());   // above degree + 1, at most 4
        check(s, "5 end values at degree 5", 5, 5, data.data());   // above 4, at most degree + 1
        check(s, "-1 end values at degree 3", 3, -1, data.data());
        std::vector<double> nan(15, 0.0);
        nan[4] = std::numeric_limits<double>::quiet_NaN();
        for (double* column : {static_cast<double*>(nullptr), nan.data()}) {
            std::vector<double*> spoilt = data;
            spoilt[2] = column;
            check(s, "end data of pole column 2 null or not finite", 3, 2, spoilt.data());
        }
    }
    {
        const double h = std::sqrt(0.5);
        Sections s({MakeCurve(3, {0, 0, 0, 1, 1, 1}, {{1, 0, 0, 1}, {1, 1, 0, h}, {0, 1, 0, 1}}),
                    MakeCurve(3, {0, 0, 0, 1, 1, 1}, {{2, 0, 1, 1}, {2, 2, 1, h}, {0, 2, 1, 1}}),
                    MakeCurve(3, {0, 0, 0, 1, 1, 1}, {{3, 0, 2, 1}, {3, 3, 2, h}, {0, 3, 2, 1}})});
        std::vector<double> d(6, 0.0);
        std::vector<double*> data(3, d.data());
        check(s, "derivative data with rational section 0", 2, 2, data.data());
    }
    {
        Sections a(2, 6, Wavy);
        Sections s({BCEV_copy_bcurve_data(a.ptrs[0])});
        check(s, "1 sections, or sections, flags, tolerances or output null");
        Sections n({BCEV_copy_bcurve_data(a.ptrs[0]), nullptr, BCEV_copy_bcurve_data(a.ptrs[1])});
        n.ptrs.erase(n.ptrs.begin() + 1);  // checked without the null entry's poles
        std::vector<BCURVE_DATA*> with_null = {n.ptrs[0], nullptr, n.ptrs[1]};
        Options o;
        BSURF_DATA* out = reinterpret_cast<BSURF_DATA*>(0x1);
        const std::string log = testsupport::LogAt(1, [&] {
            EXPECT_EQ(BSRF_loft_curves(with_null.data(), 3, nullptr, o.flags, o.tol, 3, nullptr, 0, &out), -2);
        });
        EXPECT_NE(log.find("section 1 null"), std::string::npos) << log;
        EXPECT_EQ(out, nullptr);
    }
    // Tolerances that are not finite would let every check pass: those read
    // are refused (the interior one only when the flag says to read it).
    {
        Sections t(5, 6, Wavy);
        const double nan = std::numeric_limits<double>::quiet_NaN(), inf = HUGE_VAL;
        for (auto [index, value, own_interior, refused] :
             {std::tuple{0, nan, 0, true}, std::tuple{1, inf, 0, true}, std::tuple{2, -inf, 0, true},
              std::tuple{3, nan, 1, true}, std::tuple{3, nan, 0, false}}) {
            SCOPED_TRACE(testing::Message() << "tolerance " << index << " " << value << ", flag " << own_interior);
            Options o;
            o.flags[6] = own_interior;
            o.tol[3] = 0.1;
            o.tol[index] = value;
            for (int constraint : {0, 1}) {
                BSURF_DATA* out = reinterpret_cast<BSURF_DATA*>(0x1);
                const std::string log = testsupport::LogAt(1, [&] {
                    const int status = constraint ? BSRF_loft_curves_constraint(t.data(), 5, nullptr, o.flags, o.tol, 3,
                                                                                nullptr, 0, 0, nullptr, nullptr, &out)
                                                  : BSRF_loft_curves(t.data(), 5, nullptr, o.flags, o.tol, 3, nullptr,
                                                                     0, &out);
                    EXPECT_EQ(status, refused ? -2 : 0);
                });
                EXPECT_EQ(log.find("tolerance " + std::to_string(index) + " not finite") != std::string::npos,
                          refused)
                    << log;
                Surface made(out);
                EXPECT_EQ(made == nullptr, refused);
            }
        }
    }
    // Null arrays: sections, flags, tolerances or output.
    Sections s(5, 6, Wavy);
    for (int which = 0; which < 4; ++which) {
        SCOPED_TRACE(which);
        Options o;
        BSURF_DATA* out = reinterpret_cast<BSURF_DATA*>(0x1);
        BCURVE_DATA** sections = which == 0 ? nullptr : s.data();
        int* flags = which == 1 ? nullptr : o.flags;
        double* tol = which == 2 ? nullptr : o.tol;
        BSURF_DATA** output = which == 3 ? nullptr : &out;
        for (int constraint : {0, 1}) {
            const std::string log = testsupport::LogAt(1, [&] {
                EXPECT_EQ(constraint ? BSRF_loft_curves_constraint(sections, 5, nullptr, flags, tol, 3, nullptr, 0, 0,
                                                                   nullptr, nullptr, output)
                                     : BSRF_loft_curves(sections, 5, nullptr, flags, tol, 3, nullptr, 0, output),
                          -2);
            });
            EXPECT_NE(log.find("5 sections, or sections, flags, tolerances or output null"), std::string::npos);
            if (output) {
                EXPECT_EQ(out, nullptr);
            }
        }
    }
}

// A null derivative array is no data at that end, whatever its count says.
TEST(Loft, NullDerivativeArraysAreNoData) {
    Sections s(8, 6, Wavy);
    Options o;
    BSURF_DATA* plain = nullptr;
    BSURF_DATA* counted = nullptr;
    ASSERT_EQ(BSRF_loft_curves_constraint(s.data(), s.count(), nullptr, o.flags, o.tol, 3, nullptr, 0, 0, nullptr,
                                          nullptr, &plain),
              0);
    ASSERT_EQ(BSRF_loft_curves_constraint(s.data(), s.count(), nullptr, o.flags, o.tol, 3, nullptr, 4, 4, nullptr,
                                          nullptr, &counted),
              0);
    Surface a(plain), b(counted);
    ASSERT_EQ(a->num_poles_v, b->num_poles_v);
    for (int j = 0; j < a->num_poles_v; ++j)
        for (int k = 0; k < 4 * a->num_poles_u; ++k) EXPECT_EQ(a->poles[j][k], b->poles[j][k]);
    // Arrays given with a count of 0 hold no values: nothing is read from
    // them, and rational sections with them are no derivative data either.
    const double h = std::sqrt(0.5);
    std::vector<BCURVE_DATA*> arcs;
    for (int i = 0; i < 5; ++i) {
        const double r = 2 + i, z = 3.0 * i;
        arcs.push_back(MakeCurve(3, {0, 0, 0, 1, 1, 1}, {{r, 0, z, 2}, {r, r, z, 2 * h}, {0, r, z, 2}}));
    }
    Sections cone(arcs);
    std::vector<double*> columns(3, nullptr);
    BSURF_DATA* out = nullptr;
    EXPECT_EQ(BSRF_loft_curves_constraint(cone.data(), cone.count(), nullptr, o.flags, o.tol, 3, nullptr, 0, 0,
                                          columns.data(), columns.data(), &out),
              0);
    Surface c(out);
    EXPECT_TRUE(c);
}

// Rational sections (quarter circles of a cone): the loft fits homogeneous
// poles and the circles stay on the surface. The caller's sections come back
// rescaled, with the same points.
TEST(Loft, RationalSectionsAreRescaledInPlace) {
    const double h = std::sqrt(0.5);
    std::vector<BCURVE_DATA*> arcs;
    for (int i = 0; i < 5; ++i) {
        const double r = 2 + i, z = 3.0 * i;
        arcs.push_back(MakeCurve(3, {0, 0, 0, 1, 1, 1}, {{r, 0, z, 2}, {r, r, z, 2 * h}, {0, r, z, 2}}));
    }
    Sections s(arcs);
    std::vector<std::vector<double>> points;
    for (BCURVE_DATA* c : s.ptrs) {
        std::vector<double> p;
        for (int k = 0; k <= 10; ++k) {
            double x[3];
            BCEV_evaluate(c, k / 10.0, 0, x);
            p.insert(p.end(), x, x + 3);
        }
        points.push_back(p);
    }
    FittingVersion version(60);
    Surface surface;
    ASSERT_EQ(Loft(s, 3, surface), 0);
    EXPECT_LT(LargestDistance(s, surface.get()), 1e-6);
    for (int i = 0; i < 5; ++i) {
        const BCURVE_DATA* c = s.ptrs[i];
        EXPECT_NEAR((c->poles[3] + c->poles[7] + c->poles[11]) / 3, 1.0, 1e-15);  // mean weight 1
        for (int k = 0; k <= 10; ++k) {
            double x[3];
            BCEV_evaluate(s.ptrs[i], k / 10.0, 0, x);
            EXPECT_LT(Orvo::Math::Distance(x, &points[i][3 * k]), 1e-12);
        }
    }
}

// Rational sections are rescaled in place before the fit, by fitting version:
// none before 40; from 40 every value of every pole divided by the section's
// largest weight (weights all negative so come out positive, the one nearest
// zero as 1); from 60 then divided by the mean weight as well. The Cartesian
// points stay; non-rational sections are not touched.
TEST(Loft, RationalSectionsRescaledByVersion) {
    for (auto [version, positive, negative] :
         {std::tuple{39, std::vector<double>{2, 1, 4}, std::vector<double>{-2, -1, -4}},
          std::tuple{40, std::vector<double>{0.5, 0.25, 1}, std::vector<double>{2, 1, 4}},
          std::tuple{59, std::vector<double>{0.5, 0.25, 1}, std::vector<double>{2, 1, 4}},
          std::tuple{60, std::vector<double>{6.0 / 7, 3.0 / 7, 12.0 / 7}, std::vector<double>{6.0 / 7, 3.0 / 7, 12.0 / 7}}}) {
        SCOPED_TRACE(version);
        FittingVersion v(version);
        std::vector<BCURVE_DATA*> arcs;
        for (int i = 0; i < 4; ++i) {
            const double w = i == 1 ? -1.0 : 1.0, z = 2.0 * i;
            arcs.push_back(MakeCurve(3, {0, 0, 0, 1, 1, 1},
                                     {{1, 0, z, 2 * w}, {1, 1, z, 1 * w}, {0, 1, z, 4 * w}}));
            arcs.back()->non_rational = 0;
        }
        Sections s(arcs);
        std::vector<std::vector<double>> before;
        for (BCURVE_DATA* c : s.ptrs) before.push_back(PolesOf(c));
        Surface surface;
        Loft(s, 3, surface);
        for (int i = 0; i < 4; ++i) {
            const std::vector<double>& weights = i == 1 ? negative : positive;
            for (int p = 0; p < 3; ++p) {
                const double factor = weights[p] / before[i][4 * p + 3];
                for (int k = 0; k < 4; ++k)
                    EXPECT_NEAR(s.ptrs[i]->poles[4 * p + k], factor * before[i][4 * p + k], 1e-14) << i << " " << p;
            }
        }
    }
}

// From fitting version 50 a section of order 2 or less that is closed (a
// closed polygon) turns off the tangent checks of the whole loft. With an
// angle tolerance no surface meets, such a loft passes only when its tangents
// go unchecked: closed polygons from version 50, but not before, nor open
// polygons or closed sections of order 3.
TEST(Loft, ClosedPolygonsAreNotCheckedForTangents) {
    for (auto [version, order, closure, status] : {std::tuple{50, 2, 1, 0}, std::tuple{49, 2, 1, -2},
                                                   std::tuple{50, 2, 0, -2}, std::tuple{50, 3, 1, -2}}) {
        SCOPED_TRACE(testing::Message() << version << " " << order << " " << closure);
        FittingVersion v(version);
        std::vector<BCURVE_DATA*> rings;
        for (int i = 0; i < 4; ++i) {
            const double r = 1 + 0.5 * i, z = i;
            if (order == 2)
                rings.push_back(MakeCurve(2, {0, 0, 0.25, 0.5, 0.75, 1, 1},
                                          {{r, 0, z, 1}, {0, r, z, 1}, {-r, 0, z, 1}, {0, -r, z, 1}, {r, 0, z, 1}},
                                          closure));
            else
                rings.push_back(MakeCurve(3, {0, 0, 0, 0.5, 1, 1, 1},
                                          {{r, 0, z, 1}, {0, r, z, 1}, {-r, 0, z, 1}, {r, 0, z, 1}}, closure));
        }
        Sections s(rings);
        Options o;
        o.flags[2] = o.flags[3] = 1;
        o.tol[1] = -1.0;
        Surface surface;
        EXPECT_EQ(Loft(s, 3, surface, o), status);
    }
}

TEST(Loft, NonRationalSectionsAreLeftAlone) {
    Sections s(6, 7, Wavy);
    std::vector<std::vector<double>> before;
    for (BCURVE_DATA* c : s.ptrs) before.push_back(PolesOf(c));
    Surface surface;
    ASSERT_EQ(Loft(s, 3, surface), 0);
    for (int i = 0; i < s.count(); ++i) EXPECT_EQ(PolesOf(s.ptrs[i]), before[i]);
}

// A refusal is written to the log above checking level 0, and nothing at 0.
TEST(Loft, RefusalsSayWhy) {
    Sections a(3, 6, Wavy), b(2, 7, Wavy);
    Sections s({BCEV_copy_bcurve_data(a.ptrs[0]), BCEV_copy_bcurve_data(b.ptrs[0])});
    Options o;
    BSURF_DATA* out = nullptr;
    auto loft = [&] { BSRF_loft_curves(s.data(), s.count(), nullptr, o.flags, o.tol, 3, nullptr, 0, &out); };
    EXPECT_NE(testsupport::LogAt(1, loft).find("BSRF_loft_curves: section 1 (order 4, 7 poles) not compatible"),
              std::string::npos);
    EXPECT_EQ(testsupport::LogAt(0, loft), "");
}

