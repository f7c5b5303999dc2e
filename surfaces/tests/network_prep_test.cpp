// Preprocessing of a curve network: trimming to the boundaries, orientation
// into a loop, corner gaps, crossing tables with their tolerance raises, and
// the final snap of curve ends.
#include "surfaces/network_prep.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <tuple>
#include <vector>

#include "calculus/bspline.h"
#include "bedrock/memory.h"
#include "numera/vector.h"
#include "numerics/ffm_records.h"
#include "surfaces/mesh_rebuild.h"
#include "testsupport/evaluator_memory.h"
#include "testsupport/fitting.h"
#include "testsupport/kernel.h"
#include "testsupport/records.h"

namespace {

using Orvo::Math::Distance;
using Orvo::Math::Point3;

// A cubic from p to q bowed sideways by `bow` in the xy plane.
BCURVE_DATA* Bowed(Point3 p, Point3 q, double bow) {
    const double dx = q.x - p.x, dy = q.y - p.y, len = std::hypot(dx, dy);
    const double nx = -dy / len * bow, ny = dx / len * bow;
    return testsupport::MakePolynomialCurve(
        4, {0, 0, 0, 0, 1, 1, 1, 1},
        {p, {p.x + dx / 3 + nx, p.y + dy / 3 + ny, p.z}, {p.x + 2 * dx / 3 + nx, p.y + 2 * dy / 3 + ny, q.z}, q});
}

std::array<double, 3> End(BCURVE_DATA* c, bool start) {
    double r[2], p[3];
    BCEV_ask_range(c, r);
    BCEV_evaluate(c, start ? r[0] : r[1], 0, p);
    return {p[0], p[1], p[2]};
}

double Gap(const std::array<double, 3>& a, const std::array<double, 3>& b) { return Distance(a.data(), b.data()); }

double DistanceTo(BCURVE_DATA* c, const std::array<double, 3>& p) { return testsupport::DistanceToCurve(c, p.data()); }

M_RAIL_INFO Tolerances(double g0, double intersection) {
    M_RAIL_INFO info{};
    info.g0_tolerance = g0;
    info.interior_gap = g0;
    info.intersection_tolerance = intersection;
    return info;
}

// Owned curve arrays handed to the preprocessing by pointer.
struct Curves {
    std::vector<BCURVE_DATA*> c;
    ~Curves() {
        for (BCURVE_DATA* x : c) ev0952(x);
    }
};

TEST(NetworkPreprocessing, OverlongMisorientedNetworkIsCutAndOrientedIntoALoop) {
    testsupport::MemoryBalance balance;
    Curves rows, columns;
    // Rows overshoot the outer columns, columns the outer rows; column 0 and
    // the interior row run backwards.
    rows.c = {Bowed({-1, 0, 0}, {4, 0.1, 0}, 0.2), Bowed({4, 1.2, 0}, {-1, 0.9, 0}, -0.1),
              Bowed({-0.5, 2, 0}, {3.5, 2.1, 0}, 0.15)};
    columns.c = {Bowed({0.1, 2.8, 0}, {0, -0.7, 0}, 0.1), Bowed({1.5, -1, 0}, {1.6, 3, 0}, -0.2),
                 Bowed({3, -0.5, 0}, {3.1, 2.5, 0}, 0.1)};
    M_RAIL_INFO info = Tolerances(1e-6, 1e-3);
    testsupport::FittingVersion version(100);
    ASSERT_EQ(M_RAIL_check_crv_net(3, rows.c.data(), 3, columns.c.data(), &info), 0);
    // Every row runs from column 0 to column 2, every column from row 0 to row 2.
    for (BCURVE_DATA* r : rows.c) {
        EXPECT_LT(DistanceTo(columns.c[0], End(r, true)), 1e-6);
        EXPECT_LT(DistanceTo(columns.c[2], End(r, false)), 1e-6);
    }
    for (BCURVE_DATA* c : columns.c) {
        EXPECT_LT(DistanceTo(rows.c[0], End(c, true)), 1e-6);
        EXPECT_LT(DistanceTo(rows.c[2], End(c, false)), 1e-6);
    }
    // The corners close.
    EXPECT_LT(Gap(End(columns.c[0], true), End(rows.c[0], true)), 1e-6);
    EXPECT_LT(Gap(End(rows.c[0], false), End(columns.c[2], true)), 1e-6);
    EXPECT_LT(Gap(End(columns.c[2], false), End(rows.c[2], false)), 1e-6);
    EXPECT_LT(Gap(End(rows.c[2], true), End(columns.c[0], false)), 1e-6);
    EXPECT_EQ(info.g0_tolerance, 1e-6);  // every crossing met
    for (BCURVE_DATA* c : rows.c) EXPECT_EQ(testsupport::KnotsOf(c).back(), 1.0);
    for (BCURVE_DATA* c : columns.c) EXPECT_EQ(testsupport::KnotsOf(c).front(), 0.0);

    // Crossing tables and the maps that unify the crossing parameters: the
    // interior column crosses the rows at different fractions, which only
    // refitted rows may have.
    unsigned char no[3] = {0, 0, 0}, yes[3] = {1, 1, 1};
    int codes[3] = {157, 157, 157};
    info.row_rebuild = no, info.column_rebuild = no, info.row_map_codes = codes, info.column_map_codes = codes;
    double*** row_table = FFU_construct_3dim_matrix_ff(3, 3, 3);
    double*** column_table = FFU_construct_3dim_matrix_ff(3, 3, 3);
    EXPECT_EQ(M_RAIL_compute_intersection_params(3, rows.c.data(), 3, columns.c.data(), row_table, column_table, &info),
              -2);
    SM_free(info.row_maps), SM_free(info.column_maps);
    info.row_rebuild = yes, info.column_rebuild = yes;
    ASSERT_EQ(M_RAIL_compute_intersection_params(3, rows.c.data(), 3, columns.c.data(), row_table, column_table, &info),
              0);
    for (int i = 0; i < 3; ++i) {
        double p[3];
        BCEV_evaluate(rows.c[i], row_table[i][1][2], 0, p);
        EXPECT_LT(DistanceTo(columns.c[1], {p[0], p[1], p[2]}), 1e-6) << i;
        EXPECT_EQ(row_table[i][0][2], 0);
        EXPECT_EQ(row_table[i][2][2], 1);
        // The map of row i carries the common parameter onto the row's own,
        // through the crossing parameters.
        ASSERT_NE(info.row_maps[i], nullptr);
        EXPECT_NEAR(testsupport::ReferencePoint(info.row_maps[i], 0)[0], 0, 1e-9);
        EXPECT_NEAR(testsupport::ReferencePoint(info.row_maps[i], 1)[0], 1, 1e-9);
    }
    for (int k = 0; k < 3; ++k) ev0952(info.row_maps[k]), ev0952(info.column_maps[k]);
    SM_free(info.row_maps), SM_free(info.column_maps);
    FFU_destruct_3dim_matrix_ff(3, row_table);
    FFU_destruct_3dim_matrix_ff(3, column_table);
}

TEST(NetworkPreprocessing, CrossingGapsRaiseTolerancesOrFail) {
    testsupport::MemoryBalance balance;
    // Rows 0 and 2 (boundaries) meet the interior column; row 1 (interior)
    // passes 5e-4 below it.
    Curves rows, columns;
    rows.c = {Bowed({0, 0, 5e-4}, {3, 0, 5e-4}, 0.1), Bowed({0, 1, 0}, {3, 1, 0}, 0.1),
              Bowed({0, 2, 5e-4}, {3, 2, 5e-4}, 0.1)};
    columns.c = {Bowed({1.5, -0.5, 5e-4}, {1.5, 2.5, 5e-4}, 0.1)};
    std::vector<CALC_CURVE_struct_s*> r, c;  // handles over the curves, which stay ours
    for (BCURVE_DATA* x : rows.c) r.push_back(ev09p1(x));
    for (BCURVE_DATA* x : columns.c) c.push_back(ev09p1(x));
    double*** table = FFU_construct_3dim_matrix_ff(3, 3, 3);
    double g0 = 1e-5, gap = 1e-5;
    ASSERT_EQ(M_RAIL_intersect_crv_family(r.data(), 3, c.data(), 1, 1e-3, &g0, &gap, table), 0);
    EXPECT_EQ(g0, 1e-5);   // the boundaries meet it
    EXPECT_EQ(gap, 1e-3);  // interior row 1 does not
    EXPECT_EQ(table[1][0][2], 0);
    EXPECT_EQ(table[1][2][2], 1);
    double p[3];
    BCEV_evaluate(rows.c[1], table[1][1][2], 0, p);
    EXPECT_NEAR(DistanceTo(columns.c[0], {p[0], p[1], p[2]}), 5e-4, 1e-9);  // right below the column
    // Beyond the intersection tolerance.
    EXPECT_EQ(M_RAIL_intersect_crv_family(r.data(), 3, c.data(), 1, 3e-4, &g0, &gap, table), 222);
    FFU_destruct_3dim_matrix_ff(3, table);
    for (CALC_CURVE_struct_s* h : r) ev0951(h);
    for (CALC_CURVE_struct_s* h : c) ev0951(h);
}

// One family's crossings with the other's interior curves, on curves over
// [2, 5]: the table holds each curve's start, its crossing parameter and its
// end; a boundary curve (the first or last) that misses raises only the G0
// tolerance, an interior one only the interior gap, each to the intersection
// tolerance. Missing input is refused with the table untouched.
TEST(NetworkPreprocessing, CrossingTableOfAFamilyAndItsToleranceRaises) {
    testsupport::MemoryBalance balance;
    struct Case {
        int missing;  // the row that passes 5e-4 below the column, or -1
        double g0, gap;
    };
    for (const Case& k : {Case{-1, 1e-5, 1e-5}, Case{0, 1e-3, 1e-5}, Case{1, 1e-5, 1e-3}, Case{2, 1e-3, 1e-5}}) {
        SCOPED_TRACE(k.missing);
        Curves rows, columns;
        for (int i = 0; i < 3; ++i) {
            const double y = i, z = i == k.missing ? -5e-4 : 0;
            rows.c.push_back(testsupport::MakePolynomialCurve(4, {2, 2, 2, 2, 5, 5, 5, 5},
                                                              {{0, y, z}, {1, y, z}, {2, y, z}, {3, y, z}}));
        }
        columns.c = {Bowed({1.5, -0.5, 0}, {1.5, 2.5, 0}, 0)};
        std::vector<CALC_CURVE_struct_s*> r, c;
        for (BCURVE_DATA* x : rows.c) r.push_back(ev09p1(x));
        c.push_back(ev09p1(columns.c[0]));
        double*** table = FFU_construct_3dim_matrix_ff(3, 3, 3);
        double g0 = 1e-5, gap = 1e-5;
        ASSERT_EQ(M_RAIL_intersect_crv_family(r.data(), 3, c.data(), 1, 1e-3, &g0, &gap, table), 0);
        EXPECT_EQ(g0, k.g0);
        EXPECT_EQ(gap, k.gap);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(table[i][0][2], 2) << i;
            EXPECT_NEAR(table[i][1][2], 3.5, 1e-9) << i;
            EXPECT_EQ(table[i][2][2], 5) << i;
        }
        if (k.missing < 0) {
            table[0][0][2] = -1;
            CALC_CURVE_struct_s** none = nullptr;
            const struct {
                const char* what;
                std::function<int()> call;
            } refused[] = {
                {"no curves", [&] { return M_RAIL_intersect_crv_family(none, 3, c.data(), 1, 1e-3, &g0, &gap, table); }},
                {"no table", [&] { return M_RAIL_intersect_crv_family(r.data(), 3, c.data(), 1, 1e-3, &g0, &gap, nullptr); }},
                {"no G0", [&] { return M_RAIL_intersect_crv_family(r.data(), 3, c.data(), 1, 1e-3, nullptr, &gap, table); }},
                {"no gap", [&] { return M_RAIL_intersect_crv_family(r.data(), 3, c.data(), 1, 1e-3, &g0, nullptr, table); }},
                {"no curve counted", [&] { return M_RAIL_intersect_crv_family(r.data(), 0, c.data(), 1, 1e-3, &g0, &gap, table); }},
                {"other count below 0", [&] { return M_RAIL_intersect_crv_family(r.data(), 3, c.data(), -1, 1e-3, &g0, &gap, table); }},
                {"no other curves", [&] { return M_RAIL_intersect_crv_family(r.data(), 3, none, 1, 1e-3, &g0, &gap, table); }},
            };
            for (const auto& x : refused) {
                EXPECT_EQ(x.call(), -2) << x.what;
                EXPECT_EQ(table[0][0][2], -1) << x.what;
            }
        }
        FFU_destruct_3dim_matrix_ff(3, table);
        for (CALC_CURVE_struct_s* h : r) ev0951(h);
        for (CALC_CURVE_struct_s* h : c) ev0951(h);
    }
}

TEST(NetworkPreprocessing, TrimToSpan) {
    testsupport::MemoryBalance balance;
    struct Case {
        double t0, t1;
        int reverse;
        int status;
        double start_x, end_x;  // of the result (the line runs from x = 0 to 3)
    };
    const Case cases[] = {
        {0.2, 0.7, 0, 0, 0.6, 2.1},
        {0.7, 0.2, 0, 0, 0.6, 2.1},          // either order
        {0.0000001, 0.9999999, 0, 0, 0, 3},  // within 1e-6 of the ends: whole
        {0.4, 1, 1, 0, 1.2, 0},              // reversed: [0, 0.4] turned round, from the crossing on
        {0, 1, 1, 0, 3, 0},                  // reversed, nothing to cut: turned round whole
        {1, 1, 1, 0, 3, 0},                  // reversed at the end: the whole curve turned round
        // Refused, the curve left as it was:
        {1.2, 0.5, 0, -2, 0, 3},    // outside the range
        {-1e-7, 0.5, 0, -2, 0, 3},  // outside, however close: no snapping from outside
        {0.5, 1 + 1e-7, 0, -2, 0, 3},
        {std::nan(""), 0.5, 0, -2, 0, 3},  // no number
        {0.5, std::nan(""), 1, -2, 0, 3},
        {0.5, 0.5, 0, -2, 0, 3},              // a pair of one parameter keeps no piece
        {0.0000001, 0.0000002, 0, -2, 0, 3},  // nor one that snaps onto one end
        {0, 0.5, 1, -2, 0, 3},                // reversed at the start: nothing before the crossing
    };
    for (const Case& k : cases) {
        BCURVE_DATA* line = testsupport::MakePolynomialCurve(2, {0, 0, 1, 1}, {{0, 0, 0}, {3, 0, 0}});
        const double pair[2] = {k.t0, k.t1};
        EXPECT_EQ(M_RAIL_trim_crv_to_span(pair, k.reverse, &line), k.status) << k.t0 << " " << k.t1;
        EXPECT_NEAR(End(line, true)[0], k.start_x, 1e-9) << k.t0 << " " << k.t1;
        EXPECT_NEAR(End(line, false)[0], k.end_x, 1e-9) << k.t0 << " " << k.t1;
        ev0952(line);
    }
    // A closed curve that both boundaries cross at its seam keeps its whole
    // loop; a pair of one parameter elsewhere on it is refused.
    for (auto [t, status] : {std::pair{0.0, 0}, std::pair{1.0, 0}, std::pair{0.5, -2}}) {
        BCURVE_DATA* loop = testsupport::MakePolynomialCurve(2, {0, 0, 1.0 / 3, 2.0 / 3, 1, 1},
                                                             {{0, 0, 0}, {3, 0, 0}, {0, 1, 0}, {0, 0, 0}});
        const BCURVE_DATA* given = loop;
        const double pair[2] = {t, t};
        EXPECT_EQ(M_RAIL_trim_crv_to_span(pair, 0, &loop), status) << t;
        EXPECT_EQ(loop, given) << t;
        EXPECT_NEAR(End(loop, false)[0], 0, 1e-9) << t;
        EXPECT_NEAR(loop->poles[4], 3, 1e-9) << t;
        ev0952(loop);
    }
    // The snap takes parameters closer than 1e-6 of the range's length to an
    // end, wherever the range lies: on [2, 5] (x = t - 2) 4e-6 from the start
    // is no end, 2e-6 from either end is; on [0, 1] exactly 1e-6 is no end.
    const struct {
        std::vector<double> knots;
        double t0, t1, start_x, end_x;
    } snaps[] = {{{2, 2, 5, 5}, 2 + 4e-6, 5 - 2e-6, 4e-6, 3},
                 {{2, 2, 5, 5}, 2 + 2e-6, 4, 0, 2},
                 {{0, 0, 1, 1}, 1.0 * 1e-6, 1, 3e-6, 3}};
    for (const auto& k : snaps) {
        BCURVE_DATA* line = testsupport::MakePolynomialCurve(2, k.knots, {{0, 0, 0}, {3, 0, 0}});
        const double pair[2] = {k.t0, k.t1};
        EXPECT_EQ(M_RAIL_trim_crv_to_span(pair, 0, &line), 0) << k.t0;
        EXPECT_NEAR(End(line, true)[0], k.start_x, 1e-12) << k.t0;
        EXPECT_NEAR(End(line, false)[0], k.end_x, 1e-12) << k.t0;
        ev0952(line);
    }
    // Nothing to cut: no pair, no curve, a curve whose range is empty.
    BCURVE_DATA* line = testsupport::MakePolynomialCurve(2, {0, 0, 1, 1}, {{0, 0, 0}, {3, 0, 0}});
    BCURVE_DATA* none = nullptr;
    const double pair[2] = {0.2, 0.7}, at_one[2] = {1, 1};
    EXPECT_EQ(M_RAIL_trim_crv_to_span(nullptr, 0, &line), -2);
    EXPECT_EQ(M_RAIL_trim_crv_to_span(pair, 0, nullptr), -2);
    EXPECT_EQ(M_RAIL_trim_crv_to_span(pair, 0, &none), -2);
    line->knots[0] = line->knots[1] = 1;  // the range [1, 1]
    const BCURVE_DATA* given = line;
    EXPECT_EQ(M_RAIL_trim_crv_to_span(at_one, 1, &line), -2);
    EXPECT_EQ(line, given);
    EXPECT_EQ(line->poles[0], 0.0) << "not reversed";
    ev0952(line);
}

TEST(NetworkPreprocessing, SingleColumnRowsAreOrientedLikeTheFirst) {
    testsupport::MemoryBalance balance;
    // One column at x = 1; the second row runs backwards and is kept on the
    // side of the column that the first row goes to.
    Curves rows, columns;
    rows.c = {Bowed({0, 0, 0}, {3, 0, 0}, 0.1), Bowed({3, 1, 0}, {0, 1, 0}, 0.1)};
    columns.c = {Bowed({1, 0, 0}, {1, 1, 0}, 0.05), Bowed({2.5, 0, 0}, {2.5, 1, 0}, 0.05)};
    M_RAIL_INFO info = Tolerances(1e-6, 1e-3);
    ASSERT_EQ(M_RAIL_trim_crvs_to_net(rows.c.data(), 2, columns.c.data(), 1, &info), 0);
    for (BCURVE_DATA* r : rows.c) {
        EXPECT_LT(DistanceTo(columns.c[0], End(r, true)), 1e-6);
        EXPECT_NEAR(End(r, false)[0], 3, 1e-9);  // both run on to x = 3
    }
}

// Every way round of the four boundaries ends in the one loop: column 0 and
// row 0 start together, row 0 ends where the last column starts, the last
// column ends where the last row ends.
TEST(NetworkPreprocessing, BoundariesAnyWayRoundAreOrientedIntoTheLoop) {
    testsupport::MemoryBalance balance;
    const Point3 corners[4] = {{0, 0, 0}, {3, 0, 0}, {0, 2, 0}, {3, 2, 0}};
    // (from, to) corners of row 0, row 1, column 0, column 1 in the loop.
    const int legs[4][2] = {{0, 1}, {2, 3}, {0, 2}, {1, 3}};
    for (int mask = 0; mask < 16; ++mask) {
        SCOPED_TRACE(mask);
        Curves rows, columns;
        for (int k = 0; k < 4; ++k) {
            const bool back = (mask >> k) & 1;
            const Point3 p = corners[legs[k][back ? 1 : 0]], q = corners[legs[k][back ? 0 : 1]];
            (k < 2 ? rows : columns).c.push_back(Bowed(p, q, back ? -0.1 : 0.1));
        }
        ASSERT_EQ(M_RAIL_orient_crv_net(rows.c.data(), 2, columns.c.data(), 2, 1e-6), 0);
        BCURVE_DATA* curves[4] = {rows.c[0], rows.c[1], columns.c[0], columns.c[1]};
        for (int k = 0; k < 4; ++k) {
            const Point3 p = corners[legs[k][0]], q = corners[legs[k][1]];
            EXPECT_LT(Gap(End(curves[k], true), {p.x, p.y, p.z}), 1e-9) << k;
            EXPECT_LT(Gap(End(curves[k], false), {q.x, q.y, q.z}), 1e-9) << k;
        }
    }
}

// A curve of no length (a row shrunk to the corner where the columns meet)
// is refused.
TEST(NetworkPreprocessing, CurveOfNoLengthIsRefused) {
    testsupport::MemoryBalance balance;
    Curves rows, columns;
    rows.c = {
        testsupport::MakePolynomialCurve(4, {0, 0, 0, 0, 1, 1, 1, 1}, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}),
        Bowed({0, 2, 0}, {3, 2, 0}, 0.1)};
    columns.c = {Bowed({0, 0, 0}, {0, 2, 0}, 0.1), Bowed({0, 0, 0}, {3, 2, 0}, 0.1)};
    M_RAIL_INFO info = Tolerances(1e-6, 1e-3);
    EXPECT_EQ(M_RAIL_check_crv_net(2, rows.c.data(), 2, columns.c.data(), &info), -2);
}

TEST(NetworkPreprocessing, LoopThatDoesNotCloseIsRefused) {
    testsupport::MemoryBalance balance;
    Curves rows, columns;
    rows.c = {Bowed({0, 0, 0}, {3, 0, 0}, 0.1), Bowed({0, 2, 0}, {3, 2, 0}, 0.1)};
    // The last column starts and ends away from row 0's end.
    columns.c = {Bowed({0, 0, 0}, {0, 2, 0}, 0.1), Bowed({3.5, 0.5, 0}, {3.5, 2, 0}, 0.1)};
    EXPECT_EQ(M_RAIL_orient_crv_net(rows.c.data(), 2, columns.c.data(), 2, 1e-6), -2);
}

// A loop open at one corner only is refused, also where turning the curve
// after that corner round would close the other three.
TEST(NetworkPreprocessing, LoopOpenAtOneCornerIsRefused) {
    testsupport::MemoryBalance balance;
    struct Case {
        const char* what;
        Point3 row0[2], row1[2], column0[2], column1[2];
    };
    const Case cases[] = {
        {"row 0 ends short of the last column, which runs backwards",
         {{0, 0, 0}, {2, 0, 0}}, {{0, 2, 0}, {3, 2, 0}}, {{0, 0, 0}, {0, 2, 0}}, {{3, 2, 0}, {3, 0, 0}}},
        {"the last row, backwards, stops short of the last column",
         {{0, 0, 0}, {3, 0, 0}}, {{2, 2, 0}, {0, 2, 0}}, {{0, 0, 0}, {0, 2, 0}}, {{3, 0, 0}, {3, 2, 0}}},
        {"column 0 ends short of the last row",
         {{0, 0, 0}, {3, 0, 0}}, {{0, 2, 0}, {3, 2, 0}}, {{0, 0, 0}, {0, 1.5, 0}}, {{3, 0, 0}, {3, 2, 0}}},
    };
    for (const Case& k : cases) {
        Curves rows, columns;
        rows.c = {Bowed(k.row0[0], k.row0[1], 0), Bowed(k.row1[0], k.row1[1], 0)};
        columns.c = {Bowed(k.column0[0], k.column0[1], 0), Bowed(k.column1[0], k.column1[1], 0)};
        EXPECT_EQ(M_RAIL_orient_crv_net(rows.c.data(), 2, columns.c.data(), 2, 1e-6), -2) << k.what;
    }
}

// Interior curves are turned to start on the first boundary of the other
// family: an interior column whose first point is off row 0, an interior row
// whose first point is off column 0; those that start there stay.
TEST(NetworkPreprocessing, InteriorCurvesAreTurnedToStartOnTheFirstBoundaries) {
    testsupport::MemoryBalance balance;
    for (bool row_back : {false, true})
        for (bool column_back : {false, true}) {
            Curves rows, columns;
            rows.c = {Bowed({0, 0, 0}, {3, 0, 0}, 0),
                      row_back ? Bowed({3, 1, 0}, {0, 1, 0}, 0.1) : Bowed({0, 1, 0}, {3, 1, 0}, 0.1),
                      Bowed({0, 2, 0}, {3, 2, 0}, 0)};
            columns.c = {Bowed({0, 0, 0}, {0, 2, 0}, 0),
                         column_back ? Bowed({1.5, 2, 0}, {1.5, 0, 0}, 0.1) : Bowed({1.5, 0, 0}, {1.5, 2, 0}, 0.1),
                         Bowed({3, 0, 0}, {3, 2, 0}, 0)};
            ASSERT_EQ(M_RAIL_orient_crv_net(rows.c.data(), 3, columns.c.data(), 3, 1e-6), 0);
            EXPECT_LT(Gap(End(rows.c[1], true), {0, 1, 0}), 1e-9) << row_back;
            EXPECT_LT(Gap(End(columns.c[1], true), {1.5, 0, 0}), 1e-9) << column_back;
        }
}

// Null arrays, a null record or curve, and too few curves are refused (-2)
// with every curve as it was: column 0 runs backwards past row 0, which a
// trim, an orientation or a corner gap that ran would cut, turn or move.
TEST(NetworkPreprocessing, StagesRefuseMissingInput) {
    testsupport::MemoryBalance balance;
    Curves rows, columns;
    rows.c = {Bowed({0, 0, 0}, {3, 0, 0}, 0), Bowed({0, 2, 0}, {3, 2, 0}, 0)};
    columns.c = {Bowed({0, 3, 0}, {0, -1, 0}, 0), Bowed({3, -1, 0}, {3, 3, 0}, 0)};
    M_RAIL_INFO info = Tolerances(1e-6, 1e-3);
    BCURVE_DATA** r = rows.c.data();
    BCURVE_DATA** c = columns.c.data();
    BCURVE_DATA* holed[2] = {rows.c[0], nullptr};
    const struct {
        const char* what;
        std::function<int()> call;
    } cases[] = {
        {"trim, no rows", [&] { return M_RAIL_trim_crvs_to_net(nullptr, 2, c, 2, &info); }},
        {"trim, no columns", [&] { return M_RAIL_trim_crvs_to_net(r, 2, nullptr, 2, &info); }},
        {"trim, no record", [&] { return M_RAIL_trim_crvs_to_net(r, 2, c, 2, nullptr); }},
        {"trim, no row counted", [&] { return M_RAIL_trim_crvs_to_net(r, 0, c, 2, &info); }},
        {"trim, no column counted", [&] { return M_RAIL_trim_crvs_to_net(r, 2, c, 0, &info); }},
        {"trim, a row missing", [&] { return M_RAIL_trim_crvs_to_net(holed, 2, c, 2, &info); }},
        {"orient, no rows", [&] { return M_RAIL_orient_crv_net(nullptr, 2, c, 2, 1e-6); }},
        {"orient, no columns", [&] { return M_RAIL_orient_crv_net(r, 2, nullptr, 2, 1e-6); }},
        {"orient, one row", [&] { return M_RAIL_orient_crv_net(r, 1, c, 2, 1e-6); }},
        {"orient, one column", [&] { return M_RAIL_orient_crv_net(r, 2, c, 1, 1e-6); }},
    };
    // The corner gaps (the gap at column 0's start is 3 long) likewise.
    const struct {
        const char* what;
        std::function<void()> call;
    } gaps[] = {
        {"gap, no first curve", [&] { M_RAIL_close_corner_gap(nullptr, 1, r[0], 1); }},
        {"gap, no second curve", [&] { M_RAIL_close_corner_gap(c[0], 1, nullptr, 1); }},
        {"gaps, no rows", [&] { M_RAIL_close_corner_gaps(nullptr, 2, c, 2); }},
        {"gaps, no columns", [&] { M_RAIL_close_corner_gaps(r, 2, nullptr, 2); }},
        {"gaps, no row counted", [&] { M_RAIL_close_corner_gaps(r, 0, c, 2); }},
        {"gaps, no column counted", [&] { M_RAIL_close_corner_gaps(r, 2, c, 0); }},
    };
    auto unchanged = [&](const char* what) {
        EXPECT_EQ(End(columns.c[0], true), (std::array<double, 3>{0, 3, 0})) << what;
        EXPECT_EQ(End(columns.c[0], false), (std::array<double, 3>{0, -1, 0})) << what;
        EXPECT_EQ(End(columns.c[1], true), (std::array<double, 3>{3, -1, 0})) << what;
        EXPECT_EQ(End(rows.c[0], true), (std::array<double, 3>{0, 0, 0})) << what;
    };
    for (const auto& k : cases) {
        EXPECT_EQ(k.call(), -2) << k.what;
        unchanged(k.what);
    }
    for (const auto& k : gaps) {
        k.call();
        unchanged(k.what);
    }
}

// The curve whose end leg lies more nearly along the gap moves, whichever
// way its leg points: here the second curve's start leg runs back along the
// gap (over the first curve's end) while the first curve leaves across it.
TEST(NetworkPreprocessing, CornerGapMovesTheCurveAlongTheGapEitherWay) {
    testsupport::MemoryBalance balance;
    testsupport::FittingVersion version(100);
    for (double second_x : {-1.0, 3.0}) {  // the second leg's neighbour pole: back over the gap, or on ahead
        BCURVE_DATA* first = testsupport::MakePolynomialCurve(4, {0, 0, 0, 0, 1, 1, 1, 1},
                                                              {{0, -3, 0}, {0, -2, 0}, {0, -1, 0}, {0, 0, 0}});
        BCURVE_DATA* second = testsupport::MakePolynomialCurve(
            4, {0, 0, 0, 0, 1, 1, 1, 1}, {{1, 0, 0}, {second_x, 0, 0}, {second_x, 1, 0}, {second_x, 2, 0}});
        M_RAIL_close_corner_gap(first, 0, second, 1);
        EXPECT_EQ(End(first, false), (std::array<double, 3>{0, 0, 0})) << second_x;
        EXPECT_LT(Gap(End(second, true), {0, 0, 0}), 1e-12) << second_x;
        ev0952(first);
        ev0952(second);
    }
}

TEST(NetworkPreprocessing, CornerGapClosesAlongTheEndLegOnEitherSide) {
    testsupport::MemoryBalance balance;
    // Row 0 ends short of (or past) the start of a column along its own
    // direction; the row's leg is the one along the gap, so the row moves.
    for (double end_x : {2.9, 3.1}) {
        BCURVE_DATA* row = testsupport::MakePolynomialCurve(4, {0, 0, 0, 0, 1, 1, 1, 1},
                                                            {{0, 0, 0}, {1, 0.3, 0}, {2, 0, 0}, {end_x, 0, 0}});
        BCURVE_DATA* column = testsupport::MakePolynomialCurve(4, {0, 0, 0, 0, 1, 1, 1, 1},
                                                               {{3, 0, 0}, {3, 1, 0}, {3.1, 2, 0}, {3, 3, 0}});
        testsupport::FittingVersion version(100);
        M_RAIL_close_corner_gap(row, 0, column, 1);
        EXPECT_LT(Gap(End(row, false), End(column, true)), 1e-12) << end_x;
        EXPECT_EQ(End(column, true)[0], 3);
        ev0952(row);
        ev0952(column);
    }
}

// A gap in space along a slanted end leg: the end pole moves along the leg's
// line onto the other end (a line of two poles too); an end of either curve
// whose derivative vanishes leaves both curves as they were.
TEST(NetworkPreprocessing, CornerGapClosesAlongASlantedLegInSpace) {
    testsupport::MemoryBalance balance;
    testsupport::FittingVersion version(100);
    struct Case {
        std::vector<Point3> row;
        bool closes;
        bool still_column = false;  // the column's start derivative vanishes
    };
    const Point3 corner{2, 3, 4};  // the column's start; the row's end leg runs along (1, 2, 2)
    const Case cases[] = {
        {{{-1, -3, -2}, {0, -1, 0}, {1, 1, 2}, {1.7, 2.4, 3.4}}, true},  // 0.3 of the leg short
        {{{0, -1, 0}, {2.5, 4, 5}}, true},                               // a line of two poles, 0.5 past
        {{{-1, -3, -2}, {0, -1, 0}, {1.7, 2.4, 3.4}, {1.7, 2.4, 3.4}}, false},
        {{{-1, -3, -2}, {0, -1, 0}, {1, 1, 2}, {1.7, 2.4, 3.4}}, false, true}};
    for (const Case& k : cases) {
        BCURVE_DATA* row = testsupport::MakePolynomialCurve(
            static_cast<int>(k.row.size()), k.row.size() == 2 ? std::vector<double>{0, 0, 1, 1}
                                                                 : std::vector<double>{0, 0, 0, 0, 1, 1, 1, 1},
            k.row);
        // The column leaves the corner across the leg, so the row is the one along the gap.
        BCURVE_DATA* column = testsupport::MakePolynomialCurve(
            4, {0, 0, 0, 0, 1, 1, 1, 1}, {corner, k.still_column ? corner : Point3{4, 2, 4}, {6, 1, 4}, {8, 0, 4}});
        const std::array<double, 3> before = End(row, false);
        M_RAIL_close_corner_gap(row, 0, column, 1);
        const std::array<double, 3> after = End(row, false);
        EXPECT_EQ(End(column, true), (std::array<double, 3>{2, 3, 4}));
        if (k.closes) {
            EXPECT_LT(Gap(after, {2, 3, 4}), 1e-12) << k.row.size();
        } else {
            EXPECT_EQ(after, before);
        }
        ev0952(row);
        ev0952(column);
    }
}

TEST(NetworkPreprocessing, EndsSnapOntoTheFinalBoundaries) {
    testsupport::MemoryBalance balance;
    M_RAIL_INFO info{};
    Curves keep;
    keep.c = {Bowed({0, 0.01, 0}, {0, 2, 0}, 0.1),          // side 0, first pole off row 0's start
              Bowed({0, 0, 0}, {3, 0, 0}, 0.1),             // side 1
              Bowed({3, 0, 0}, {3, 2.02, 0}, 0.1),          // side 2, last pole off row 2's end
              Bowed({0, 2, 0}, {3, 2, 0}, 0.1),             // side 3
              Bowed({1.5, 0.05, 0}, {1.5, 1.97, 0}, 0.1),   // an interior column short at both ends
              Bowed({0.03, 1, 0}, {2.96, 1, 0}, 0)};        // an interior row likewise
    for (int s = 0; s < 4; ++s) info.final_boundaries[s] = keep.c[s];
    BCURVE_DATA* interior[1] = {keep.c[4]};
    BCURVE_DATA* interior_row[1] = {keep.c[5]};
    info.interior_column_count = 1;
    info.interior_columns = interior;
    info.interior_row_count = 1;
    info.interior_rows = interior_row;
    ASSERT_EQ(M_RAIL_snap_crv_ends_to_boundary(&info), 0);
    EXPECT_LT(DistanceTo(keep.c[0], End(keep.c[5], true)), 1e-6);
    EXPECT_LT(DistanceTo(keep.c[2], End(keep.c[5], false)), 1e-6);
    EXPECT_LT(Gap(End(keep.c[0], true), End(keep.c[1], true)), 1e-12);
    EXPECT_LT(Gap(End(keep.c[2], false), End(keep.c[3], false)), 1e-12);
    EXPECT_LT(DistanceTo(keep.c[1], End(keep.c[4], true)), 1e-6);
    EXPECT_LT(DistanceTo(keep.c[3], End(keep.c[4], false)), 1e-6);
    // An interior curve missing, a missing side or record: -2.
    interior[0] = nullptr;
    EXPECT_EQ(M_RAIL_snap_crv_ends_to_boundary(&info), -2);
    info.interior_columns = nullptr;
    EXPECT_EQ(M_RAIL_snap_crv_ends_to_boundary(&info), -2);
    info.final_boundaries[2] = nullptr;
    EXPECT_EQ(M_RAIL_snap_crv_ends_to_boundary(&info), -2);
    EXPECT_EQ(M_RAIL_snap_crv_ends_to_boundary(nullptr), -2);
}

// Ends against a wall: a sphere of radius 50 at the origin, met at (50, 0, 0)
// by curves x = 50 - a y² (a = 0.01 curving as the sphere's sections do, 0.02
// more) or leaving it at an angle.
TEST(NetworkPreprocessing, EndContinuityAgainstTheWall) {
    testsupport::MemoryBalance balance;
    testsupport::FittingVersion version(61);
    const int sphere = testsupport::SolidSphereMm(50);
    struct Case {
        const char* what;
        double a, lean;
        int order, start_flag, met;
    };
    const Case cases[] = {
        {"curving with the wall, G2", 0.01, 0, 2, 1, 1}, {"curving more, G2", 0.02, 0, 2, 1, 0},
        {"curving more, G1 only", 0.02, 0, 1, 1, 1},     {"leaning off, G1", 0.0, 2, 1, 1, 0},
        {"leaning off, nothing asked", 0.0, 2, 0, 1, 1}, {"leaning off, already cleared", 0.0, 2, 1, 0, 0},
        // 0.05 degrees off: within the G1 tolerance (0.1 degrees), not the G0 or G2 ones.
        {"leaning 0.05 degrees, G1", 0.0, 5 * std::tan(0.05 * M_PI / 180), 1, 1, 1},
    };
    M_RAIL_INFO info = Tolerances(1e-3, 1e-2);
    info.g1_tolerance = 0.1, info.g2_tolerance = 1e-3, info.wall_check_mode = 1;  // as the rebuild sets it
    // each curve also on the range [2, 3]: its ends are those of its own range
    for (const Case& c : cases)
        for (double t0 : {0.0, 2.0}) {
            SCOPED_TRACE(t0);
            BCURVE_DATA* curve = testsupport::MakePolynomialCurve(
                3, {t0, t0, t0, t0 + 1, t0 + 1, t0 + 1}, {{50, 0, 0}, {50 + c.lean, 5, 0}, {50 - 100 * c.a, 10, 0}});
            int start = c.start_flag, end = 1;
            EXPECT_EQ(M_RAIL_check_crv_end_continuity(curve, c.order, 2, sphere, 0, &start, &end, &info), 0)
                << c.what;
            EXPECT_EQ(start, c.met) << c.what;
            EXPECT_EQ(end, 1) << c.what;  // no wall at the end
            ev0952(curve);
        }

    // The end is checked at the end of the curve's own range: a curve over
    // [2, 3] ending on the wall at an angle.
    BCURVE_DATA* ending = testsupport::MakePolynomialCurve(3, {2, 2, 2, 3, 3, 3}, {{50, 10, 0}, {52, 5, 0}, {50, 0, 0}});
    int ending_start = 1, ending_end = 1;
    EXPECT_EQ(M_RAIL_check_crv_end_continuity(ending, 0, 1, 0, sphere, &ending_start, &ending_end, &info), 0);
    EXPECT_EQ(ending_start, 1);
    EXPECT_EQ(ending_end, 0);
    ev0952(ending);

    // An end without a tangent fails the check where one is asked, and is
    // not looked at where nothing is asked or its flag is already cleared.
    BCURVE_DATA* still = testsupport::MakePolynomialCurve(3, {0, 0, 0, 1, 1, 1}, {{50, 0, 0}, {50, 0, 0}, {50, 10, 0}});
    for (auto [order, flag, fails] : {std::tuple{1, 1, true}, std::tuple{0, 1, false}, std::tuple{1, 0, false}}) {
        int start = flag, end = 1;
        const int status = M_RAIL_check_crv_end_continuity(still, order, 0, sphere, 0, &start, &end, &info);
        EXPECT_EQ(status != 0, fails) << order << flag;
        if (!fails) {
            EXPECT_EQ(start, flag) << order << flag;
        }
    }

    // A whole network: rows start on side 0's wall, columns on side 1's,
    // each leaving it at an angle; the ends (sides 2 and 3) have no wall.
    BCURVE_DATA* leaning = testsupport::MakePolynomialCurve(3, {0, 0, 0, 1, 1, 1}, {{50, 0, 0}, {52, 5, 0}, {50, 10, 0}});
    BCURVE_DATA* rows[2] = {leaning, leaning};
    BCURVE_DATA* columns[2] = {leaning, leaning};
    double*** row_table = FFU_construct_3dim_matrix_ff(2, 2, 3);
    double*** column_table = FFU_construct_3dim_matrix_ff(2, 2, 3);
    info.side_walls[0] = info.side_walls[1] = sphere;
    info.side_continuity[0] = info.side_continuity[1] = 1;
    const int starts[2] = {0, 1}, ends[2] = {2, 3};
    int row_flags[2][2] = {{1, 1}, {1, 1}}, column_flags[2][2] = {{1, 1}, {1, 1}};
    ASSERT_EQ(M_RAIL_check_end_continuity(2, rows, 2, columns, row_table, column_table, starts, ends, row_flags,
                                          column_flags, &info),
              0);
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(row_flags[k][0], 0) << k;
        EXPECT_EQ(row_flags[k][1], 1) << k;
        EXPECT_EQ(column_flags[k][0], 0) << k;
        EXPECT_EQ(column_flags[k][1], 1) << k;
    }
    // A row whose start has no tangent fails the whole check with its status.
    rows[1] = still;
    row_flags[1][0] = 1;
    EXPECT_NE(M_RAIL_check_end_continuity(2, rows, 2, columns, row_table, column_table, starts, ends, row_flags,
                                          column_flags, &info),
              0);
    // Missing input: -2.
    int flag = 1;
    const struct {
        const char* what;
        std::function<int()> call;
    } refused[] = {
        {"no curve", [&] { return M_RAIL_check_crv_end_continuity(nullptr, 1, 1, sphere, 0, &flag, &flag, &info); }},
        {"no start flag", [&] { return M_RAIL_check_crv_end_continuity(still, 1, 1, sphere, 0, nullptr, &flag, &info); }},
        {"no end flag", [&] { return M_RAIL_check_crv_end_continuity(still, 0, 1, sphere, 0, &flag, nullptr, &info); }},
        {"no record", [&] { return M_RAIL_check_crv_end_continuity(still, 1, 1, sphere, 0, &flag, &flag, nullptr); }},
        {"no rows", [&] { return M_RAIL_check_end_continuity(2, nullptr, 2, columns, row_table, column_table, starts, ends, row_flags, column_flags, &info); }},
        {"no columns", [&] { return M_RAIL_check_end_continuity(2, rows, 2, nullptr, row_table, column_table, starts, ends, row_flags, column_flags, &info); }},
        {"no row table", [&] { return M_RAIL_check_end_continuity(2, rows, 2, columns, nullptr, column_table, starts, ends, row_flags, column_flags, &info); }},
        {"no column table", [&] { return M_RAIL_check_end_continuity(2, rows, 2, columns, row_table, nullptr, starts, ends, row_flags, column_flags, &info); }},
        {"no start sides", [&] { return M_RAIL_check_end_continuity(2, rows, 2, columns, row_table, column_table, nullptr, ends, row_flags, column_flags, &info); }},
        {"no end sides", [&] { return M_RAIL_check_end_continuity(2, rows, 2, columns, row_table, column_table, starts, nullptr, row_flags, column_flags, &info); }},
        {"no row flags", [&] { return M_RAIL_check_end_continuity(2, rows, 2, columns, row_table, column_table, starts, ends, nullptr, column_flags, &info); }},
        {"no column flags", [&] { return M_RAIL_check_end_continuity(2, rows, 2, columns, row_table, column_table, starts, ends, row_flags, nullptr, &info); }},
        {"no record for the network", [&] { return M_RAIL_check_end_continuity(2, rows, 2, columns, row_table, column_table, starts, ends, row_flags, column_flags, nullptr); }},
    };
    for (const auto& x : refused) EXPECT_EQ(x.call(), -2) << x.what;
    FFU_destruct_3dim_matrix_ff(2, row_table);
    FFU_destruct_3dim_matrix_ff(2, column_table);
    ev0952(still);
    ev0952(leaning);
    TK_ENTITY_delete(1, &sphere);
}

TEST(NetworkPreprocessing, CornerGapsCloseAfterFittingVersion61) {
    // Row 0 stops 0.1 short of the last column: within the intersection
    // tolerance, which the loop check then uses as its G0 tolerance.
    for (int v : {61, 62}) {
        testsupport::MemoryBalance balance;
        testsupport::FittingVersion version(v);
        Curves rows, columns;
        rows.c = {Bowed({0, 0, 0}, {2.9, 0, 0}, 0), Bowed({0, 2, 0}, {3, 2, 0}, 0)};
        columns.c = {Bowed({0, 0, 0}, {0, 2, 0}, 0), Bowed({3, 0, 0}, {3, 2, 0}, 0)};
        M_RAIL_INFO info = Tolerances(1e-3, 0.2);
        ASSERT_EQ(M_RAIL_check_crv_net(2, rows.c.data(), 2, columns.c.data(), &info), 0) << v;
        const double gap = Gap(End(rows.c[0], false), End(columns.c[1], true));
        if (v > 61)
            EXPECT_LT(gap, 1e-12);
        else
            EXPECT_NEAR(gap, 0.1, 1e-12);
    }
}

TEST(NetworkPreprocessing, CornerGapTieGoesToTheSecondCurveAfterVersion89) {
    // Both end legs lean 45 degrees off the gap: above version 89 the second
    // curve moves, up to it the first.
    for (int v : {89, 90}) {
        testsupport::MemoryBalance balance;
        testsupport::FittingVersion version(v);
        Curves c;
        c.c = {testsupport::MakePolynomialCurve(4, {0, 0, 0, 0, 1, 1, 1, 1},
                                                {{-3, -3, 0}, {-2, -2, 0}, {-1, -1, 0}, {0, 0, 0}}),
               testsupport::MakePolynomialCurve(4, {0, 0, 0, 0, 1, 1, 1, 1},
                                                {{1, 0, 0}, {2, -1, 0}, {3, -2, 0}, {4, -3, 0}})};
        M_RAIL_close_corner_gap(c.c[0], 0, c.c[1], 1);
        const bool firstMoved = Gap(End(c.c[0], false), {0, 0, 0}) > 1e-3;
        const bool secondMoved = Gap(End(c.c[1], true), {1, 0, 0}) > 1e-3;
        EXPECT_EQ(firstMoved, v <= 89) << v;
        EXPECT_EQ(secondMoved, v > 89) << v;
    }
}

}  // namespace
