// Continuity assessment of fitted surfaces with known defects along a
// boundary: a position gap, a tangent kink and a curvature jump against a
// planar neighbour, the position limits, the tangent-plane check, walls and
// the interior points.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <tuple>
#include <vector>

#include "numerics/cnstr_fit_discont.h"
#include "numerics/ffu_records.h"
#include "testsupport/kernel.h"
#include "testsupport/fitting.h"
#include "testsupport/records.h"

using testsupport::FittingVersion;
using testsupport::MakeSurface;
using testsupport::P4;
using testsupport::Surface;

namespace {

// S(u, v) = (u, v, z(u, v)) on [0, 1]^2, quadratic in u and linear in v: z
// given at the poles u = 0, 0.5, 1 (the Bernstein coefficients) and v = 0, 1.
BSURF_DATA* Sheet(std::function<double(int i, int j)> z) {
    std::vector<P4> pts;
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 3; ++i) pts.push_back({0.5 * i, double(j), z(i, j), 1.0});
    return MakeSurface(3, 2, {0, 0, 0, 1, 1, 1}, {0, 0, 1, 1}, pts);
}

// z = c u^2: poles 0, 0, c.
BSURF_DATA* Parabolic(double c) {
    return Sheet([c](int i, int) { return i == 2 ? c : 0.0; });
}

struct Target {
    double normal[3] = {0, 0, 1};
    double su[3] = {1, 0, 0}, sv[3] = {0, 1, 0}, suu[3] = {0, 0, 0}, svv[3] = {0, 0, 0}, suv[3] = {0, 0, 0};
    double tol[3] = {0.01, 0.5, 0.1};
};

// Targets whose normal leans 5 degrees about the boundary's direction (x), with an
// angular tolerance of 1 degree: the plane z = 0 misses them by more than it allows.
Target Tilted() {
    Target t;
    t.normal[1] = std::sin(5 * M_PI / 180);
    t.normal[2] = std::cos(5 * M_PI / 180);
    t.tol[1] = 1.0;
    return t;
}

// The fit records of a boundary-0 assessment: boundary 0 (u = 0) carries five
// points on the line (0, v, 0) with the targets of the plane z = 0 beyond it.
struct Fixture {
    SRF_LAYOUT_INFO layout{};
    CNSTR_FIT_DISCONT_INFO discont{};
    BNDRY_DATA_INFO bndry{};
    BNDRY_CURVE_INFO crvs{};
    int codes[2][2] = {{0, 0}, {0, 0}};
    CNSTR_FIT_INFO fit{};

    Fixture(int continuity, const Target& t = Target{}, int count = 5) {
        fit.layout = &layout;
        fit.discont_info = &discont;
        fit.bndry_data = &bndry;
        fit.bndry_crvs = &crvs;
        crvs.num_crvs[0] = crvs.num_crvs[1] = 2;
        crvs.crv_codes[0] = codes[0];
        crvs.crv_codes[1] = codes[1];
        bndry.continuity[0] = continuity;
        bndry.no_bndry_rows = 1;
        DATA_POINT_INFO* set = FFU_construct_data_point_info(24, 5, count);
        bndry.bndry_points[0] = set;
        for (int i = 0; i < count; ++i) {
            const double v = count > 1 ? double(i) / (count - 1) : 0.5;
            set->coords[1][i] = v;
            for (int c = 0; c < 3; ++c) {
                set->coords[3 + c][i] = t.normal[c];
                set->coords[6 + c][i] = t.su[c];
                set->coords[9 + c][i] = t.sv[c];
                set->coords[12 + c][i] = t.suu[c];
                set->coords[15 + c][i] = t.svv[c];
                set->coords[18 + c][i] = t.suv[c];
                set->coords[21 + c][i] = t.tol[c];
            }
            set->params[0][i] = 0.0;
            set->params[1][i] = v;
        }
    }
    ~Fixture() {
        FFU_destruct_data_point_info(4, bndry.bndry_points);
        FFU_destruct_data_point_info(1, &bndry.interior_points);
    }
    DATA_POINT_INFO* set() { return bndry.bndry_points[0]; }
    int assess(BSURF_DATA* s) {
        int verdict = -7;
        EXPECT_EQ(CNSTR_FIT_assess_bsrf_discont(s, &fit, &verdict), 0);
        return verdict;
    }
};

}  // namespace

// One surface per defect against the same G2 boundary: the level that fails,
// its deviation, and the highest level met.
TEST(CnstrFitDiscont, KnownDefectsAlongABoundary) {
    FittingVersion version(100);
    struct Case {
        const char* name;
        BSURF_DATA* surface;
        int level_met;
        double dev[3];
    };
    const double kink = std::tan(2.0 * M_PI / 180);
    for (Case c : {Case{"smooth", Parabolic(0.0), 2, {0, 0, 0}},
                   Case{"gap 0.05", Sheet([](int, int) { return 0.05; }), -1, {0.05, 0, 0}},
                   Case{"kink 2 degrees", Sheet([kink](int i, int) { return 0.5 * i * kink; }), 0, {0, 2, 0}},
                   Case{"curvature 1", Parabolic(0.5), 1, {0, 0, 1.0}}}) {
        SCOPED_TRACE(c.name);
        Surface s(c.surface);
        Fixture f(2);
        f.bndry.continuity[3] = 2;
        EXPECT_EQ(f.assess(s.get()), c.level_met == 2 ? 1 : 0);
        EXPECT_EQ(f.discont.level_met[0], c.level_met);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(f.discont.max_dev[0][k], c.dev[k], 1e-9) << k;
            EXPECT_EQ(f.discont.passed[0][k], c.dev[k] > f.set()->coords[21 + k][0] ? 0 : 1) << k;
        }
        // Boundaries without data points meet their level: nothing to measure.
        for (int b = 1; b < 4; ++b) EXPECT_EQ(f.discont.level_met[b], b == 3 ? 2 : 0);
    }
}

// Every assessment starts from clean results: after a kinked surface, a
// smooth one leaves no flag, deviation or parameter of the last.
TEST(CnstrFitDiscont, EachAssessmentStartsAfresh) {
    FittingVersion version(100);
    const double kink = std::tan(2.0 * M_PI / 180);
    Surface kinked(Sheet([kink](int i, int) { return 0.5 * i * kink; }));
    Surface smooth(Parabolic(0.0));
    Fixture f(2);
    f.assess(kinked.get());
    ASSERT_EQ(f.discont.passed[0][1], 0);
    ASSERT_GT(f.discont.max_dev_param[0][1], 0.0);
    EXPECT_EQ(f.assess(smooth.get()), 1);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(f.discont.passed[0][k], 1) << k;
        EXPECT_EQ(f.discont.max_dev[0][k], 0.0) << k;
        EXPECT_EQ(f.discont.max_dev_param[0][k], 0.0) << k;
    }
    EXPECT_EQ(f.discont.level_met[0], 2);
}

// A boundary of level 0 is only position-checked, whatever its other defects.
TEST(CnstrFitDiscont, PositionLevelChecksPositionOnly) {
    Surface s(Parabolic(0.5));
    Fixture f(0);
    EXPECT_EQ(f.assess(s.get()), 1);
    EXPECT_EQ(f.discont.level_met[0], 0);
    for (int k = 1; k < 3; ++k) {
        EXPECT_EQ(f.discont.passed[0][k], 1);
        EXPECT_EQ(f.discont.max_dev[0][k], 0.0);
    }
}

// The boundary limit of 100 caps every point's tolerance; with the curve end
// checked and its code 0 the first point's tolerance is the limit instead.
TEST(CnstrFitDiscont, PositionLimits) {
    for (auto [gap, passed] : {std::pair{150.0, 0}, std::pair{50.0, 1}}) {
        Surface s(Sheet([height = gap](int, int) { return height; }));
        Fixture f(0);
        for (int i = 0; i < 5; ++i) f.set()->coords[21][i] = 200.0;
        f.assess(s.get());
        EXPECT_EQ(f.discont.passed[0][0], passed) << gap;
        EXPECT_DOUBLE_EQ(f.discont.max_dev[0][0], gap);
    }
    // z = 0.005 v: the first point lies on the boundary, the others within
    // their own 0.01 but beyond the first point's 0.001.
    // Without curves in the boundary's direction, or without their codes, the
    // limit stays 100.
    struct Case {
        int check, code, curves;
        bool codes;
        int passed;
    };
    for (Case c : {Case{0, 0, 2, true, 1}, Case{1, 0, 2, true, 0}, Case{1, 3, 2, true, 1}, Case{1, 0, 0, true, 1},
                   Case{1, 0, 2, false, 1}}) {
        const auto [check, code, curves, codes, passed] = c;
        SCOPED_TRACE(testing::Message() << check << " " << code << " " << curves << " " << codes);
        Surface s(Sheet([](int, int j) { return 0.005 * j; }));
        Fixture f(0);
        f.set()->coords[21][0] = 0.001;
        f.bndry.crv_check[0] = check;
        f.codes[0][0] = code;
        f.crvs.num_crvs[0] = curves;
        if (!codes) f.crvs.crv_codes[0] = nullptr;
        f.assess(s.get());
        EXPECT_EQ(f.discont.passed[0][0], passed);
    }
}

// From fitting version 40, when every boundary meets its positions, a checked
// boundary must run in its targets' tangent planes: targets tilted 5 degrees
// about the boundary's direction fail its position level at an inner point.
TEST(CnstrFitDiscont, TangentPlaneCheckOfThePositionLevel) {
    const Target t = Tilted();
    for (auto [v, passed] : {std::pair{40, 0}, std::pair{39, 1}}) {
        SCOPED_TRACE(v);
        FittingVersion version(v);
        Surface s(Parabolic(0.0));
        Fixture f(0, t);
        f.bndry.crv_check[0] = 1;
        f.assess(s.get());
        EXPECT_EQ(f.discont.passed[0][0], passed);
        EXPECT_EQ(f.discont.max_dev[0][0], 0.0);  // the distances themselves are zero
        if (!passed) {
            EXPECT_GT(f.discont.max_dev_param[0][0], 0.0);
            EXPECT_LT(f.discont.max_dev_param[0][0], 1.0);
        }
    }
}

// The check takes the surface's derivative along the boundary at each point:
// the twisted sheet z = u v contains the line (0, v, 0), so along u = 0 it runs
// in the plane z = 0 although its normal turns there.
TEST(CnstrFitDiscont, TangentPlaneCheckAlongATwistedBoundary) {
    FittingVersion version(40);
    Surface s(Sheet([](int i, int j) { return 0.5 * i * j; }));
    Fixture f(0);
    f.bndry.crv_check[0] = 1;
    EXPECT_EQ(f.assess(s.get()), 1);
    EXPECT_EQ(f.discont.passed[0][0], 1);
}

// The tangent-plane check runs only on boundaries whose curve ends are checked,
// and only at points with a target normal.
TEST(CnstrFitDiscont, TangentPlaneCheckNeedsCheckedEndsAndANormal) {
    FittingVersion version(40);
    const Target tilted = Tilted();
    Target none = tilted;
    none.normal[0] = none.normal[1] = none.normal[2] = 0.0;
    for (auto [target, check, passed] : {std::tuple{tilted, 1, 0}, std::tuple{tilted, 0, 1}, std::tuple{none, 1, 1}}) {
        SCOPED_TRACE(check);
        Surface s(Parabolic(0.0));
        Fixture f(0, target);
        f.bndry.crv_check[0] = check;
        f.bndry.crv_check[1] = 1;  // a checked boundary without points is passed over
        f.assess(s.get());
        EXPECT_EQ(f.discont.passed[0][0], passed);
    }
    // Nor without boundary curves in either direction.
    for (int direction : {0, 1}) {
        SCOPED_TRACE(direction);
        Surface s(Parabolic(0.0));
        Fixture f(0, tilted);
        f.bndry.crv_check[0] = 1;
        f.crvs.num_crvs[direction] = 0;
        f.assess(s.get());
        EXPECT_EQ(f.discont.passed[0][0], 1);
    }
}

// The tangent-plane check of each boundary, along its own direction (v on
// boundaries 0 and 1, u on 2 and 3) at its inner points only: five points on
// the plane z = 0, targets tilted 5 degrees towards the boundary's direction
// at the points named. The check needs curves in both directions and a
// tangent tolerance above 0.
TEST(CnstrFitDiscont, TangentPlaneCheckPerBoundaryAtInnerPoints) {
    FittingVersion version(40);
    Surface s(Parabolic(0.0));
    struct Case {
        const char* name;
        int boundary;
        std::vector<int> tilted;
        int passed;
        int curves_v = 2;
        double tolerance = 1.0;
    };
    const Case cases[] = {
        {"boundary 0", 0, {2}, 0},       {"boundary 1", 1, {2}, 0},
        {"boundary 2", 2, {2}, 0},       {"boundary 3", 3, {2}, 0},
        {"last inner point", 3, {3}, 0}, {"the two ends", 1, {0, 4}, 1},
        {"no v curves", 2, {2}, 1, 0},   {"no tangent tolerance", 0, {2}, 1, 2, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(0);
        f.crvs.num_crvs[1] = c.curves_v;
        FFU_destruct_data_point_info(1, &f.bndry.bndry_points[0]);
        f.bndry.bndry_points[0] = nullptr;
        DATA_POINT_INFO* set = FFU_construct_data_point_info(24, 5, 5);
        f.bndry.bndry_points[c.boundary] = set;
        f.bndry.crv_check[c.boundary] = 1;
        const bool along_v = c.boundary < 2;
        const double fixed = c.boundary % 2 == 0 ? 0.0 : 1.0;
        for (int i = 0; i < 5; ++i) {
            const double t = 0.25 * i, u = along_v ? fixed : t, v = along_v ? t : fixed;
            const bool tilt = std::find(c.tilted.begin(), c.tilted.end(), i) != c.tilted.end();
            const double a = tilt ? 5 * M_PI / 180 : 0.0;
            set->coords[0][i] = u;
            set->coords[1][i] = v;
            set->coords[along_v ? 4 : 3][i] = std::sin(a);
            set->coords[5][i] = std::cos(a);
            set->coords[21][i] = 0.01;
            set->coords[22][i] = c.tolerance;
            set->params[0][i] = u;
            set->params[1][i] = v;
        }
        EXPECT_EQ(f.assess(s.get()), c.passed);
        EXPECT_EQ(f.discont.passed[c.boundary][0], c.passed);
        EXPECT_EQ(f.discont.level_met[c.boundary], c.passed ? 0 : -1);
        if (!c.passed) {
            EXPECT_EQ(f.discont.max_dev_param[c.boundary][0], 0.25 * c.tilted[0]);
        }
    }
}

// The tangent measure covers the last boundary too: z = v tan 2 degrees tilts
// the normal by 2 degrees along v = 1.
TEST(CnstrFitDiscont, TangentMeasureOnTheLastBoundary) {
    const double kink = std::tan(2.0 * M_PI / 180);
    Surface s(Sheet([kink](int, int j) { return kink * j; }));
    Fixture f(0);
    FFU_destruct_data_point_info(1, &f.bndry.bndry_points[0]);
    f.bndry.bndry_points[0] = nullptr;
    f.bndry.continuity[3] = 1;
    DATA_POINT_INFO* set = FFU_construct_data_point_info(24, 5, 5);
    f.bndry.bndry_points[3] = set;
    for (int i = 0; i < 5; ++i) {
        set->coords[0][i] = set->params[0][i] = 0.25 * i;
        set->coords[1][i] = set->params[1][i] = 1.0;
        set->coords[2][i] = kink;
        set->coords[5][i] = 1.0;
        set->coords[21][i] = 0.01;
        set->coords[22][i] = 0.5;
    }
    EXPECT_EQ(f.assess(s.get()), 0);
    EXPECT_EQ(f.discont.passed[3][1], 0);
    EXPECT_NEAR(f.discont.max_dev[3][1], 2.0, 1e-9);
    EXPECT_EQ(f.discont.level_met[3], 0);
}

// The tangent-plane check runs only when every boundary meets its positions:
// with a point of boundary 2 off the surface, boundary 0's tilted targets keep
// its position level; on a boundary whose own positions miss, the largest
// distance keeps its parameter.
TEST(CnstrFitDiscont, NoTangentPlaneCheckAfterAPositionMiss) {
    FittingVersion version(40);
    const Target t = Tilted();
    {
        Surface s(Parabolic(0.0));
        Fixture f(0, t);
        f.bndry.crv_check[0] = 1;
        DATA_POINT_INFO* off = FFU_construct_data_point_info(24, 5, 1);
        f.bndry.bndry_points[2] = off;  // (0.5, 0, 0.05) beside the line (u, 0, 0)
        off->coords[0][0] = 0.5;
        off->coords[2][0] = 0.05;
        off->coords[21][0] = 0.01;
        off->params[0][0] = 0.5;
        EXPECT_EQ(f.assess(s.get()), 0);
        EXPECT_EQ(f.discont.passed[2][0], 0);
        EXPECT_EQ(f.discont.level_met[2], -1);
        EXPECT_EQ(f.discont.passed[0][0], 1);
        EXPECT_EQ(f.discont.level_met[0], 0);
    }
    // z = 0.05 v: the distance from (0, v, 0) grows along the side, largest at its end.
    Surface s(Sheet([](int, int j) { return 0.05 * j; }));
    Fixture f(0, t);
    f.bndry.crv_check[0] = 1;
    f.assess(s.get());
    EXPECT_EQ(f.discont.passed[0][0], 0);
    EXPECT_NEAR(f.discont.max_dev[0][0], 0.05 / std::sqrt(1.0025), 1e-12);
    EXPECT_EQ(f.discont.max_dev_param[0][0], 1.0);
}

// The normal measure is unsigned: a reversed target normal is no deviation,
// and a 170-degree kink reads as 10 degrees (wall and surface normals need not
// point the same way).
TEST(CnstrFitDiscont, NormalMeasureIgnoresTheNormalsSense) {
    Surface s(Parabolic(0.0));
    SURF surf;
    FFU_BSURF_DATA_to_SURF(s.get(), &surf);
    double point[24] = {};
    struct Case {
        double angle, expected;
    };
    for (Case c : {Case{180, 0}, Case{170, 10}, Case{10, 10}}) {
        const double r = c.angle * M_PI / 180;
        double a[3] = {0, std::sin(r), std::cos(r)}, result = -1;
        ASSERT_EQ(CNSTR_FIT_compute_discont_at_common_pnt(1, point, nullptr, 0, &surf, 0.3, 0.4, 0, a, nullptr, nullptr,
                                                          &result),
                  0);
        EXPECT_NEAR(result, c.expected, 1e-9) << c.angle;
    }
}

// Relative curvature: targets of curvature 1 against a surface of 1.2 give
// 0.2 / 1.1 under both the older mean rule and the rule of version 75, and so
// do both bending down; bending the other way gives the signed difference over
// the mean of the magnitudes, 2.2 / 1.1. Curvatures of 1e-8 and 1.2e-8 still
// count for the older rule (a mean above the number tolerance) but are flat
// for the rule of version 75 (a mean below its 1e-6), whatever their signs.
TEST(CnstrFitDiscont, RelativeCurvature) {
    struct Case {
        int version;
        double target, surface, expected;  // target curvature; the surface's z = c u^2 curves by 2 c
    };
    for (Case c : {Case{74, 1, 0.6, 0.2 / 1.1}, Case{75, 1, 0.6, 0.2 / 1.1}, Case{74, 1, -0.6, 2},
                   Case{75, 1, -0.6, 2}, Case{74, -1, -0.6, 0.2 / 1.1}, Case{75, -1, -0.6, 0.2 / 1.1},
                   Case{74, -1, 0.6, 2}, Case{75, -1, 0.6, 2}, Case{74, 1e-8, 0.6e-8, 0.2 / 1.1},
                   Case{75, 1e-8, 0.6e-8, 0}, Case{74, 1e-8, -0.6e-8, 2}, Case{75, 1e-8, -0.6e-8, 0}}) {
        SCOPED_TRACE(testing::Message() << c.version << " " << c.target << " " << c.surface);
        FittingVersion version(c.version);
        Target t;
        t.suu[2] = c.target;  // the neighbour curves by this across the boundary
        Surface s(Parabolic(c.surface));
        Fixture f(2, t);
        f.bndry.relative_g2 = 1;
        f.assess(s.get());
        EXPECT_NEAR(f.discont.max_dev[0][2], c.expected, 1e-9);
    }
}

// Points without a target normal, or without a tolerance, are not measured.
TEST(CnstrFitDiscont, PointsLeftOutOfTheSurfaceMeasures) {
    Surface s(Parabolic(0.5));
    Target t;
    t.normal[2] = 0.0;
    Fixture f(2, t);
    f.assess(s.get());
    EXPECT_EQ(f.discont.passed[0][1], 1);
    EXPECT_EQ(f.discont.passed[0][2], 1);
    EXPECT_EQ(f.discont.max_dev[0][2], 0.0);

    Target no_tolerance;
    no_tolerance.tol[2] = 0.0;
    Fixture g(2, no_tolerance);
    EXPECT_EQ(g.assess(s.get()), 1);
    EXPECT_EQ(g.discont.max_dev[0][2], 0.0);

    // Without a position tolerance a point off the boundary is not measured.
    Surface gap(Sheet([](int, int) { return 0.05; }));
    Target no_position;
    no_position.tol[0] = 0.0;
    Fixture h(0, no_position);
    EXPECT_EQ(h.assess(gap.get()), 1);
    EXPECT_EQ(h.discont.max_dev[0][0], 0.0);

    // A set of positions alone (no tolerance rows) has nothing to check.
    Fixture plain(2);
    FFU_destruct_data_point_info(1, &plain.bndry.bndry_points[0]);
    plain.bndry.bndry_points[0] = FFU_construct_data_point_info(3, 2, 3);
    plain.bndry.crv_check[0] = 1;
    EXPECT_EQ(plain.assess(gap.get()), 1);
    EXPECT_EQ(plain.discont.level_met[0], 2);
    EXPECT_EQ(plain.discont.max_dev[0][0], 0.0);

    // A point whose own measure fails (a position that is no number) is
    // skipped: the side's other points decide.
    Surface plane(Parabolic(0.0));
    Fixture k(0);
    k.set()->coords[0][2] = std::nan("");
    EXPECT_EQ(k.assess(plane.get()), 1);
    EXPECT_EQ(k.discont.passed[0][0], 1);
}

// Below version 60 the target curvature comes from the wall: a real planar
// sheet beside the boundary gives the same measure as the stored derivatives
// of later versions. Without a wall no point can be measured, and the boundary
// fails its curvature level instead of passing unmeasured.
TEST(CnstrFitDiscont, CurvatureTargetsFromTheWall) {
    int wall = 0;
    ASSERT_EQ(
        TK_SURF_make_sheet_body(testsupport::Plane(testsupport::Frame()), TK_UVBOX_s{{-0.001, 0, 0, 0.001}}, &wall),
        TK_ERROR_no_errors);
    Surface s(Parabolic(0.5));
    for (auto [v, w, passed, dev] :
         {std::tuple{59, wall, 0, 1.0}, std::tuple{60, 0, 0, 1.0}, std::tuple{59, 0, 0, 0.0}}) {
        SCOPED_TRACE(testing::Message() << v << " " << w);
        FittingVersion version(v);
        Fixture f(2);
        f.bndry.wall[0] = w;
        f.assess(s.get());
        EXPECT_EQ(f.discont.passed[0][2], passed);
        EXPECT_NEAR(f.discont.max_dev[0][2], dev, 1e-9);
        EXPECT_EQ(f.discont.level_met[0], 1);
    }
}

// Curvature across u = 0 that vanishes at the corners and peaks mid-side:
// z = 2 c u^2 v (1 - v) (biquadratic, one pole raised by c), so position and tangent
// match the plane z = 0 all along the side and curvature only at its ends.
BSURF_DATA* MidSideBump(double c) {
    std::vector<P4> pts;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) pts.push_back({0.5 * i, 0.5 * j, i == 2 && j == 1 ? c : 0.0, 1.0});
    return MakeSurface(3, 3, {0, 0, 0, 1, 1, 1}, {0, 0, 0, 1, 1, 1}, pts);
}

// The tangent and curvature measures visit the whole side whether or not the
// fit has corner rows: a side that meets its curvature at the corners only
// fails its level (at its middle). A set of one point is measured once.
TEST(CnstrFitDiscont, MeasuresTheWholeSide) {
    FittingVersion version(100);
    Surface bump(MidSideBump(0.5));  // curvature 4 c v (1 - v) across the side: 0.5 mid-side
    for (int rows : {0, 1}) {
        Fixture f(2);
        f.bndry.no_bndry_rows = rows;
        EXPECT_EQ(f.assess(bump.get()), 0) << rows;
        EXPECT_EQ(f.discont.level_met[0], 1) << rows;
        EXPECT_NEAR(f.discont.max_dev[0][2], 0.5, 1e-9) << rows;
        EXPECT_DOUBLE_EQ(f.discont.max_dev_param[0][2], 0.5) << rows;
    }
    const double kink = std::tan(2.0 * M_PI / 180);
    Surface s(Sheet([kink](int i, int j) { return 0.5 * i * kink * j; }));  // the kink grows with v
    Fixture one(1, Target{}, 1);
    one.bndry.no_bndry_rows = 0;
    one.assess(s.get());
    EXPECT_NEAR(one.discont.max_dev_param[0][1], 0.5, 1e-15);
    EXPECT_EQ(one.discont.passed[0][1], 0);
}

// The surface's normal is taken at the point itself: a sheet bent up into a
// U, whose normal turns past the horizontal away from u = 0, meets the targets
// of its own derivatives along u = 0 (x = 2 u - 1.5 u^2, z = u^2).
TEST(CnstrFitDiscont, CurvatureSignFromTheNormalAtThePoint) {
    FittingVersion version(100);
    std::vector<P4> pts;
    for (int j = 0; j < 2; ++j)
        for (const P4& q : {P4{0, 0, 0, 1}, P4{1, 0, 0, 1}, P4{0.5, 0, 1, 1}}) pts.push_back({q.x, double(j), q.z, 1});
    Surface u_shape(MakeSurface(3, 2, {0, 0, 0, 1, 1, 1}, {0, 0, 1, 1}, pts));
    Target t;
    t.su[0] = 2.0;  // Su (2, 0, 0) and Suu (-3, 0, 2) at u = 0
    t.suu[0] = -3.0;
    t.suu[2] = 2.0;
    Fixture f(2, t);
    EXPECT_EQ(f.assess(u_shape.get()), 1);
    EXPECT_NEAR(f.discont.max_dev[0][2], 0.0, 1e-9);
}

// Curvature is compared with its sign, the surface's normal turned to the
// target's side: bending the other way across the boundary is a deviation of
// the two magnitudes' sum; a reversed target normal alone is none.
TEST(CnstrFitDiscont, CurvatureBendingTheOtherWay) {
    FittingVersion version(100);
    struct Case {
        double c, normal_z, expected;
    };
    for (Case c : {Case{0.5, 1, 0}, Case{-0.5, 1, 2}, Case{0.5, -1, 0}, Case{-0.5, -1, 2}}) {
        SCOPED_TRACE(testing::Message() << c.c << " " << c.normal_z);
        Target t;
        t.normal[2] = c.normal_z;
        t.suu[2] = 1.0;  // the neighbour z = u^2 / 2 bends up by 1
        Surface s(Parabolic(c.c));
        Fixture f(2, t);
        f.assess(s.get());
        EXPECT_NEAR(f.discont.max_dev[0][2], c.expected, 1e-9);
        EXPECT_EQ(f.discont.passed[0][2], c.expected > 0.1 ? 0 : 1);
    }
}

TEST(CnstrFitDiscont, InteriorDeviation) {
    Surface s(Parabolic(0.0));
    Fixture f(0);
    EXPECT_EQ(CNSTR_FIT_compute_interior_deviation(s.get(), &f.fit), 0);
    EXPECT_EQ(f.discont.interior_ok, 1);
    DATA_POINT_INFO* in = FFU_construct_data_point_info(24, 5, 2);
    f.bndry.interior_points = in;
    const double pts[2][3] = {{0.5, 0.5, 0.02}, {0.25, 0.75, -0.005}};
    for (int i = 0; i < 2; ++i) {
        for (int c = 0; c < 3; ++c) in->coords[c][i] = pts[i][c];
        in->coords[21][i] = 0.01;
        in->params[0][i] = 0.4;
        in->params[1][i] = 0.4;
    }
    EXPECT_EQ(CNSTR_FIT_compute_interior_deviation(s.get(), &f.fit), 0);
    EXPECT_EQ(f.discont.interior_ok, 0);
    EXPECT_NEAR(f.discont.max_interior_dev, 0.02, 1e-12);
    EXPECT_NEAR(f.discont.max_interior_uv[0], 0.5, 1e-9);
    EXPECT_NEAR(f.discont.max_interior_uv[1], 0.5, 1e-9);
    // A point that cannot be projected is skipped: it neither fails the
    // interior nor counts for the largest deviation. When none can be, the
    // interior is not reported within tolerance.
    in->coords[2][0] = 0.005;
    in->coords[0][1] = std::nan("");
    EXPECT_EQ(CNSTR_FIT_compute_interior_deviation(s.get(), &f.fit), 0);
    EXPECT_EQ(f.discont.interior_ok, 1);
    EXPECT_NEAR(f.discont.max_interior_dev, 0.005, 1e-12);
    in->coords[0][0] = std::nan("");
    EXPECT_EQ(CNSTR_FIT_compute_interior_deviation(s.get(), &f.fit), 0);
    EXPECT_EQ(f.discont.interior_ok, 0);
    EXPECT_EQ(f.discont.max_interior_dev, 0.0);
    EXPECT_EQ(f.discont.max_interior_uv[0], 0.0);
    EXPECT_EQ(f.discont.max_interior_uv[1], 0.0);
    // Points without a position tolerance are not measured, however far off.
    in->coords[0][0] = in->coords[0][1] = 0.5;
    in->coords[21][0] = in->coords[21][1] = 0.0;
    EXPECT_EQ(CNSTR_FIT_compute_interior_deviation(s.get(), &f.fit), 0);
    EXPECT_EQ(f.discont.interior_ok, 1);
    EXPECT_EQ(f.discont.max_interior_dev, 0.0);
    // Nor is a set of positions alone.
    FFU_destruct_data_point_info(1, &f.bndry.interior_points);
    f.bndry.interior_points = FFU_construct_data_point_info(3, 2, 2);
    f.bndry.interior_points->coords[2][0] = 1.0;
    EXPECT_EQ(CNSTR_FIT_compute_interior_deviation(s.get(), &f.fit), 0);
    EXPECT_EQ(f.discont.interior_ok, 1);
}

// The projection starts from the point's own (u, v): above the valley of
// z = (1 - 2u)^2 a point has two feet, one on each side, and the start at
// u = 0.9 finds the one at u > 0.5.
TEST(CnstrFitDiscont, InteriorProjectionStartsFromThePointsParameters) {
    Surface valley(Sheet([](int i, int) { return i == 1 ? -1.0 : 1.0; }));
    Fixture f(0);
    DATA_POINT_INFO* in = FFU_construct_data_point_info(24, 5, 1);
    f.bndry.interior_points = in;
    in->coords[0][0] = 0.5;
    in->coords[1][0] = 0.1;
    in->coords[2][0] = 2.0;
    in->coords[21][0] = 10.0;
    in->params[0][0] = 0.9;
    in->params[1][0] = 0.1;
    ASSERT_EQ(CNSTR_FIT_compute_interior_deviation(valley.get(), &f.fit), 0);
    EXPECT_GT(f.discont.max_interior_uv[0], 0.5);
    EXPECT_NEAR(f.discont.max_interior_uv[1], 0.1, 1e-9);
}

TEST(CnstrFitDiscont, MissingRecordsFail) {
    Surface s(Parabolic(0.0));
    Fixture f(0);
    f.fit.bndry_crvs = nullptr;
    int verdict = 3;
    EXPECT_EQ(CNSTR_FIT_assess_bsrf_discont(s.get(), &f.fit, &verdict), 2);
    EXPECT_EQ(verdict, 3);
    f.fit.bndry_crvs = &f.crvs;
    f.fit.discont_info = nullptr;
    EXPECT_EQ(CNSTR_FIT_compute_interior_deviation(s.get(), &f.fit), 2);
    f.fit.discont_info = &f.discont;
    EXPECT_EQ(CNSTR_FIT_compute_interior_deviation(nullptr, &f.fit), 2);
    EXPECT_EQ(CNSTR_FIT_compute_interior_deviation(s.get(), nullptr), 2);
    f.fit.bndry_data = nullptr;
    EXPECT_EQ(CNSTR_FIT_compute_interior_deviation(s.get(), &f.fit), 2);
    f.fit.bndry_data = &f.bndry;
    EXPECT_EQ(CNSTR_FIT_compute_g0_discont(nullptr, &f.fit), 2);
    {
        SURF surf;
        FFU_BSURF_DATA_to_SURF(s.get(), &surf);
        f.fit.layout = nullptr;  // the position measure needs the layout too
        EXPECT_EQ(CNSTR_FIT_compute_g0_discont(&surf, &f.fit), 2);
        f.fit.layout = &f.layout;
        f.fit.bndry_data = nullptr;
        EXPECT_EQ(CNSTR_FIT_compute_g0_discont(&surf, &f.fit), 2);
        f.fit.bndry_data = &f.bndry;
        f.fit.discont_info = nullptr;
        EXPECT_EQ(CNSTR_FIT_compute_g0_discont(&surf, &f.fit), 2);
        f.fit.discont_info = &f.discont;
        EXPECT_EQ(CNSTR_FIT_compute_g0_discont(&surf, nullptr), 2);
        // The verdict output may be left out.
        EXPECT_EQ(CNSTR_FIT_assess_bsrf_discont(s.get(), &f.fit, nullptr), 0);
        EXPECT_EQ(f.discont.level_met[0], 0);
    }
    SURF empty{};
    EXPECT_EQ(CNSTR_FIT_compute_g0_discont(&empty, &f.fit), 2);
    {
        // A surface record whose boundary iso-curves cannot be made.
        Surface broken(Parabolic(0.0));
        broken->knots_u[3] = -1.0;
        SURF surf;
        FFU_BSURF_DATA_to_SURF(broken.get(), &surf);
        EXPECT_EQ(CNSTR_FIT_compute_g0_discont(&surf, &f.fit), 2);
        broken->knots_u[3] = 1.0;
    }
    for (auto measure : {CNSTR_FIT_compute_g1_discont, CNSTR_FIT_compute_g2_discont}) {
        EXPECT_EQ(measure(nullptr, &f.fit), 2);
        SURF surf;
        FFU_BSURF_DATA_to_SURF(s.get(), &surf);
        EXPECT_EQ(measure(&surf, nullptr), 2);
        f.fit.discont_info = nullptr;
        EXPECT_EQ(measure(&surf, &f.fit), 2);
        f.fit.discont_info = &f.discont;
        f.fit.bndry_data = nullptr;
        EXPECT_EQ(measure(&surf, &f.fit), 2);
        f.fit.bndry_data = &f.bndry;
    }
    // Every measure fails without its point, its result, or the surface and
    // directions it reads; the curvature measure also without the fit record
    // and its boundary data. The row holds the plane z = 0's own derivatives,
    // so that nothing else fails.
    double row[24] = {}, a[3] = {0, 0, 1}, b[3] = {0, 1, 0}, result = -1.0;
    row[5] = row[6] = row[10] = 1.0;  // normal (0, 0, 1), Su (1, 0, 0), Sv (0, 1, 0)
    SURF surf;
    FFU_BSURF_DATA_to_SURF(s.get(), &surf);
    const auto measure = [&](int type, double* point, SURF* on, double* da, double* db, CNSTR_FIT_INFO* fit,
                             double* out) {
        return CNSTR_FIT_compute_discont_at_common_pnt(type, point, nullptr, 0.0, on, 0.0, 0.5, 0, da, db, fit, out);
    };
    for (int type : {CNSTR_FIT_MEASURE_NORMAL, CNSTR_FIT_MEASURE_TANGENT_PLANE, CNSTR_FIT_MEASURE_CURVATURE}) {
        SCOPED_TRACE(type);
        ASSERT_EQ(measure(type, row, &surf, a, b, &f.fit, &result), 0);
        EXPECT_NEAR(result, 0.0, 1e-12);
        EXPECT_EQ(measure(type, nullptr, &surf, a, b, &f.fit, &result), 2);
        EXPECT_EQ(measure(type, row, &surf, a, b, &f.fit, nullptr), 2);
        EXPECT_EQ(measure(type, row, &surf, nullptr, b, &f.fit, &result), 2);
        if (type != CNSTR_FIT_MEASURE_NORMAL) {
            EXPECT_EQ(measure(type, row, &surf, a, nullptr, &f.fit, &result), 2);
        }
        if (type != CNSTR_FIT_MEASURE_TANGENT_PLANE) {
            EXPECT_EQ(measure(type, row, nullptr, a, b, &f.fit, &result), 2);
        }
    }
    EXPECT_EQ(measure(CNSTR_FIT_MEASURE_CURVATURE, row, &surf, a, b, nullptr, &result), 2);
    f.fit.bndry_data = nullptr;
    EXPECT_EQ(measure(CNSTR_FIT_MEASURE_CURVATURE, row, &surf, a, b, &f.fit, &result), 2);
    f.fit.bndry_data = &f.bndry;
    EXPECT_EQ(measure(CNSTR_FIT_MEASURE_POSITION, row, &surf, a, b, &f.fit, &result), 2);  // no curve
    // The tangent-plane measure divides by the surface tangent's length: a
    // vanishing one fails; the measure itself is |90 - angle(a, b)|.
    const double zero[3] = {0, 0, 0};
    std::copy(zero, zero + 3, b);
    EXPECT_EQ(CNSTR_FIT_compute_discont_at_common_pnt(CNSTR_FIT_MEASURE_TANGENT_PLANE, row, nullptr, 0.0, &surf, 0.0,
                                                      0.5, 0, a, b, &f.fit, &result),
              2);
    b[1] = 2.0;
    b[2] = 2.0;  // 45 degrees from the plane normal to a
    ASSERT_EQ(CNSTR_FIT_compute_discont_at_common_pnt(CNSTR_FIT_MEASURE_TANGENT_PLANE, row, nullptr, 0.0, &surf, 0.0,
                                                      0.5, 0, a, b, &f.fit, &result),
              0);
    EXPECT_NEAR(result, 45.0, 1e-12);
}

// A continuity above 2 has no pass flags of its own: the assessment reads it as
// curvature, which the curvature measure (run at continuity 2 only) leaves unmeasured.
TEST(CnstrFitDiscont, ContinuityAboveCurvatureReadsAsCurvature) {
    FittingVersion version(100);
    Surface s(Parabolic(0.5));  // a curvature defect: continuity 2 meets tangent only
    Fixture g2(2), g3(3);
    EXPECT_EQ(g2.assess(s.get()), 0);
    EXPECT_EQ(g2.discont.level_met[0], 1);
    EXPECT_EQ(g3.assess(s.get()), 1);
    EXPECT_EQ(g3.discont.level_met[0], 2);
    EXPECT_EQ(g3.discont.max_dev[0][2], 0.0);
}

// The points of a side that miss a level, as the assessment measures them:
// a kink growing along the side misses the tangent level from where it passes
// the tolerance on; a mid-side curvature bump misses the curvature level
// away from the corners. Level 0 is not listed.
TEST(CnstrFitDiscont, ListsThePointsThatMissALevel) {
    FittingVersion version(100);
    const double kink = std::tan(2.0 * M_PI / 180);
    Surface growing(Sheet([kink](int i, int j) { return 0.5 * i * kink * j; }));  // atan(tan 2° v) across
    Surface bump(MidSideBump(0.5));                                               // curvature 2 v (1 - v)
    struct Case {
        const char* name;
        BSURF_DATA* surface;
        int level;
        double tolerance;
        std::vector<double> missed;
    };
    for (const Case& c : {Case{"kink", growing.get(), 1, 0.6, {0.375, 0.5, 0.625, 0.75, 0.875, 1.0}},
                          Case{"bump", bump.get(), 2, 0.1, {0.125, 0.25, 0.375, 0.5, 0.625, 0.75, 0.875}}}) {
        SCOPED_TRACE(c.name);
        Target t;
        t.tol[c.level] = c.tolerance;
        Fixture f(2, t, 9);
        f.bndry.no_bndry_rows = 0;
        std::vector<double> params(9, -1.0);
        int n = -1;
        ASSERT_EQ(CNSTR_FIT_bndry_miss_params(c.surface, &f.fit, 0, c.level, params.data(), &n), 0);
        params.resize(std::max(n, 0));
        EXPECT_EQ(params, c.missed);
        EXPECT_EQ(CNSTR_FIT_bndry_miss_params(c.surface, &f.fit, 0, 0, params.data(), &n), 2);
    }
    // A boundary without points, or with positions alone, lists none; a
    // missing argument, a boundary outside 0 to 3 or a level other than 1 or
    // 2 is refused.
    Fixture f(2);
    std::vector<double> params(5, -1.0);
    int n = -1;
    ASSERT_EQ(CNSTR_FIT_bndry_miss_params(growing.get(), &f.fit, 2, 1, params.data(), &n), 0);
    EXPECT_EQ(n, 0);
    f.bndry.bndry_points[1] = FFU_construct_data_point_info(3, 2, 3);
    n = -1;
    ASSERT_EQ(CNSTR_FIT_bndry_miss_params(growing.get(), &f.fit, 1, 1, params.data(), &n), 0);
    EXPECT_EQ(n, 0);
    BNDRY_DATA_INFO* no_data = nullptr;
    for (auto [boundary, level] : {std::pair{-1, 1}, std::pair{4, 1}, std::pair{0, 3}}) {
        EXPECT_EQ(CNSTR_FIT_bndry_miss_params(growing.get(), &f.fit, boundary, level, params.data(), &n), 2);
    }
    EXPECT_EQ(CNSTR_FIT_bndry_miss_params(nullptr, &f.fit, 0, 1, params.data(), &n), 2);
    EXPECT_EQ(CNSTR_FIT_bndry_miss_params(growing.get(), nullptr, 0, 1, params.data(), &n), 2);
    EXPECT_EQ(CNSTR_FIT_bndry_miss_params(growing.get(), &f.fit, 0, 1, nullptr, &n), 2);
    EXPECT_EQ(CNSTR_FIT_bndry_miss_params(growing.get(), &f.fit, 0, 1, params.data(), nullptr), 2);
    std::swap(f.fit.bndry_data, no_data);
    EXPECT_EQ(CNSTR_FIT_bndry_miss_params(growing.get(), &f.fit, 0, 1, params.data(), &n), 2);
    std::swap(f.fit.bndry_data, no_data);
}
