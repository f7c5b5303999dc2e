// The preprocessing of a curve network as a whole: a network given loosely
// becomes one on common knots, an end missing its wall's continuity leaves the
// warning word, and code 44 exempts a boundary curve from that warning.
#include "surfaces/network_prep.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "bedrock/memory.h"
#include "calculus/bspline.h"
#include "numerics/cnstr_fit.h"
#include "numerics/ffm_records.h"
#include "numerics/rebuild_bndry.h"
#include "surfaces/mesh_rebuild.h"
#include "surfaces/network_prep.h"
#include "surfaces/network_rebuild.h"
#include "numera/vector.h"
#include "testsupport/evaluator_memory.h"
#include "testsupport/fit_problem.h"
#include "testsupport/fitting.h"
#include "testsupport/kernel.h"
#include "testsupport/log.h"
#include "testsupport/records.h"
#include "network_fixtures.h"

namespace {

using network_fixtures::Owned;
using network_fixtures::Saddle;

// A work record as the mesh rebuild makes it, no walls, degree kept.
struct Record {
    Record(int nr, int nc) {
        settings.g0_tolerance = 1e-3, settings.g1_tolerance = 0.5, settings.g2_tolerance = 1e-2;
        settings.intersection_tolerance = 1e-2, settings.interior_gap = 1e-3;
        info.row_count = nr, info.column_count = nc;
        EXPECT_EQ(M_RAIL_init_m_rail_info(&info, &settings), 0);
        row_codes.assign(nr, M_RAIL_CODE_PROCESS), column_codes.assign(nc, M_RAIL_CODE_PROCESS);
    }
    ~Record() { M_RAIL_destruct_m_rail_info(&info); }
    REBUILD_data_s settings{};
    M_RAIL_INFO info{};
    std::vector<int> row_codes, column_codes;
};

// The whole preprocessing of a saddle network given loosely: overlong rows,
// column 0 the wrong way round, an interior column flagged for refitting.
// The final network runs through every crossing on one knot vector per
// direction; an interior code other than 33 is refused.
TEST(NetworkPreprocessor, LooseNetworkBecomesOneOnCommonKnots) {
    testsupport::MemoryBalance balance;
    testsupport::FittingVersion version(100);
    const std::vector<double> ys = {0, 2, 3.5, 6}, xs = {0, 1.5, 4, 6};
    const double k = 0.02;
    auto z = [&](double x, double y) { return k * (x * x - y * y); };
    const int warning = M_RAIL_get_warning_flag();  // process-wide, whatever ran before
    for (int code : {M_RAIL_CODE_PROCESS, M_RAIL_CODE_NO_END_WARNING}) {
        Owned net;
        for (double y : ys) net.rows.push_back(Saddle({-1, y}, {7.5, y}, k));
        for (double x : xs) net.columns.push_back(x == 0 ? Saddle({x, 6}, {x, 0}, k) : Saddle({x, 0}, {x, 6}, k));
        Record r(4, 4);
        r.info.column_rebuild[1] = 1;
        r.column_codes[2] = code;
        int degrees[2] = {2, 2};
        const int status = M_RAIL_crv_net_preprocessor(4, net.rows.data(), r.row_codes.data(), 4, net.columns.data(),
                                                       r.column_codes.data(), degrees, &r.info);
        if (code != M_RAIL_CODE_PROCESS) {
            EXPECT_EQ(status, -2);
            continue;
        }
        ASSERT_EQ(status, 0);
        BCURVE_DATA* finals[2][4] = {
            {r.info.final_boundaries[1], r.info.interior_rows[0], r.info.interior_rows[1], r.info.final_boundaries[3]},
            {r.info.final_boundaries[0], r.info.interior_columns[0], r.info.interior_columns[1],
             r.info.final_boundaries[2]}};
        for (int d = 0; d < 2; ++d)
            for (BCURVE_DATA* c : finals[d]) EXPECT_EQ(testsupport::KnotsOf(c), testsupport::KnotsOf(finals[d][0]));
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) {
                const double p[3] = {xs[j], ys[i], z(xs[j], ys[i])};
                EXPECT_LT(testsupport::DistanceToCurve(finals[0][i], p), 1e-6) << i << " " << j;
                EXPECT_LT(testsupport::DistanceToCurve(finals[1][j], p), 1e-6) << i << " " << j;
            }
        // Column 0 now starts on row 0.
        double start[3];
        BCEV_evaluate(finals[1][0], 0.0, 0, start);
        EXPECT_NEAR(start[1], 0.0, 1e-9);
        EXPECT_EQ(M_RAIL_get_warning_flag(), warning);  // no wall, no warning
    }
}

// The warning word: a column leaving the wall of row 0 (the block's bottom
// face) at an angle stores 333; nothing resets it, so a later clean run still
// reads 333.
TEST(NetworkPreprocessor, EndMissingItsWallContinuityLeavesTheWarningWord) {
    testsupport::MemoryBalance balance;
    testsupport::FittingVersion version(100);
    const int block = testsupport::SolidBlockMm(10);
    // Rows and columns of z = k (x - 2)(8 - x)(y - 2)(8 - y) over [2, 8]²,
    // exactly quadratic along each line.
    const double k = 0.01;
    auto bump = [&](std::array<double, 2> p, std::array<double, 2> q) {
        auto z = [&](double x, double y) { return k * (x - 2) * (8 - x) * (y - 2) * (8 - y); };
        // z is quadratic along the line: its middle pole from the value at the middle.
        const double zm = 2 * z(0.5 * (p[0] + q[0]), 0.5 * (p[1] + q[1])) - 0.5 * (z(p[0], p[1]) + z(q[0], q[1]));
        return testsupport::MakePolynomialCurve(
            3, {0, 0, 0, 1, 1, 1},
            {{p[0], p[1], z(p[0], p[1])}, {0.5 * (p[0] + q[0]), 0.5 * (p[1] + q[1]), zm}, {q[0], q[1], z(q[0], q[1])}});
    };
    int expected = 0;
    for (bool with_wall : {false, true, false}) {
        Owned net;
        for (double y : {2.0, 5.0, 8.0}) net.rows.push_back(bump({2, y}, {8, y}));
        for (double x : {2.0, 5.0, 8.0}) net.columns.push_back(bump({x, 2}, {x, 8}));
        Record r(3, 3);
        if (with_wall) r.info.side_walls[1] = block, r.info.side_continuity[1] = 1;
        int degrees[2] = {2, 2};
        ASSERT_EQ(M_RAIL_crv_net_preprocessor(3, net.rows.data(), r.row_codes.data(), 3, net.columns.data(),
                                              r.column_codes.data(), degrees, &r.info),
                  0);
        r.info.side_walls[1] = 0;
        if (with_wall) expected = M_RAIL_WARNING_END_CONTINUITY;
        EXPECT_EQ(M_RAIL_get_warning_flag(), expected) << with_wall;
    }
    TK_ENTITY_delete(1, &block);
}

// Columns leaving the wall of row 0 at an angle: boundary columns whose code
// is 44 raise no warning, with code 33 the warning word becomes 333. Two rows
// only: no interior row, its arrays left unallocated.
TEST(NetworkPreprocessor, Code44ExemptsABoundaryCurveFromTheWarning) {
    testsupport::MemoryBalance balance;
    testsupport::FittingVersion version(100);
    const int block = testsupport::SolidBlockMm(10);
    const int before = M_RAIL_get_warning_flag();
    // z = k (y - 2)(8 - y): each column a parabola, each row straight.
    const double k = 0.09;
    auto z = [&](double y) { return k * (y - 2) * (8 - y); };
    auto line = [&](std::array<double, 2> p, std::array<double, 2> q) {
        const double zm = 2 * z(0.5 * (p[1] + q[1])) - 0.5 * (z(p[1]) + z(q[1]));
        return testsupport::MakePolynomialCurve(
            3, {0, 0, 0, 1, 1, 1},
            {{p[0], p[1], z(p[1])}, {0.5 * (p[0] + q[0]), 0.5 * (p[1] + q[1]), zm}, {q[0], q[1], z(q[1])}});
    };
    for (int code : {M_RAIL_CODE_NO_END_WARNING, M_RAIL_CODE_PROCESS}) {
        M_RAIL_set_warning_flag(0);
        Owned net;
        for (double y : {2.0, 8.0}) net.rows.push_back(line({2, y}, {8, y}));
        for (double x : {2.0, 5.0, 8.0}) net.columns.push_back(line({x, 2}, {x, 8}));
        Record r(2, 3);
        r.info.side_walls[1] = block, r.info.side_continuity[1] = 1;
        r.column_codes[0] = r.column_codes[2] = code;
        r.column_codes[1] = M_RAIL_CODE_PROCESS;
        // The interior column must meet the wall: it lies in the plane of the face there.
        ev0952(net.columns[1]);
        net.columns[1] = testsupport::MakePolynomialCurve(3, {0, 0, 0, 1, 1, 1}, {{5, 2, 0}, {5, 5, 0}, {5, 8, 0}});
        int degrees[2] = {2, 2};
        const int status = M_RAIL_crv_net_preprocessor(2, net.rows.data(), r.row_codes.data(), 3, net.columns.data(),
                                                       r.column_codes.data(), degrees, &r.info);
        r.info.side_walls[1] = 0;
        EXPECT_TRUE(status == 0 || status == M_RAIL_NETWORK_MISSES_CURVES) << status;
        EXPECT_EQ(M_RAIL_get_warning_flag(), code == M_RAIL_CODE_PROCESS ? M_RAIL_WARNING_END_CONTINUITY : 0) << code;
        EXPECT_EQ(r.info.interior_row_count, 0);
        EXPECT_EQ(r.info.interior_rows, nullptr);
        EXPECT_EQ(r.info.interior_row_samples, nullptr);
        EXPECT_NE(r.info.interior_columns, nullptr);
    }
    M_RAIL_set_warning_flag(before);
    TK_ENTITY_delete(1, &block);
}

// The codes follow their curves when the network is put in order: columns
// given at x = 3, 0, 6 have the boundary x = 0 in the middle, which may carry
// 44 there, while 44 on the interior column (given first) or on the interior
// row is refused. Missing input is refused (-2) before any curve is touched.
TEST(NetworkPreprocessor, CodesFollowTheirCurvesAndMissingInputIsRefused) {
    testsupport::MemoryBalance balance;
    testsupport::FittingVersion version(100);
    const double k = 0.02;
    const std::vector<double> xs = {3, 0, 6};
    struct Case {
        const char* what;
        std::array<int, 3> columns, rows;
        int status;
    };
    const int P = M_RAIL_CODE_PROCESS, W = M_RAIL_CODE_NO_END_WARNING;
    const Case cases[] = {{"44 on the boundary column given in the middle", {P, W, P}, {P, P, P}, 0},
                          {"44 on the interior column given first", {W, P, P}, {P, P, P}, -2},
                          {"44 on the interior row", {P, P, P}, {P, W, P}, -2}};
    for (const Case& c : cases) {
        Owned net;
        for (double y : {0.0, 3.0, 6.0}) net.rows.push_back(Saddle({0, y}, {6, y}, k));
        for (double x : xs) net.columns.push_back(Saddle({x, 0}, {x, 6}, k));
        Record r(3, 3);
        r.row_codes.assign(c.rows.begin(), c.rows.end());
        r.column_codes.assign(c.columns.begin(), c.columns.end());
        int degrees[2] = {2, 2};
        EXPECT_EQ(M_RAIL_crv_net_preprocessor(3, net.rows.data(), r.row_codes.data(), 3, net.columns.data(),
                                              r.column_codes.data(), degrees, &r.info),
                  c.status)
            << c.what;
    }

    {
        // A row passing the columns further apart than the intersection tolerance (1e-2).
        Owned far;
        for (double y : {0.0, 3.0, 6.0}) far.rows.push_back(Saddle({0, y}, {6, y}, k));
        for (double x : xs) far.columns.push_back(Saddle({x, 0}, {x, 6}, k));
        for (int q = 0; q < far.rows[1]->pole_count; ++q) far.rows[1]->poles[4 * q + 2] += 0.1;
        Record r(3, 3);
        int degrees[2] = {2, 2};
        EXPECT_EQ(M_RAIL_crv_net_preprocessor(3, far.rows.data(), r.row_codes.data(), 3, far.columns.data(),
                                              r.column_codes.data(), degrees, &r.info),
                  222);
    }
    {
        // The rebuild's own status: degree mode 2 with no segment to spare.
        Owned net;
        for (double y : {0.0, 3.0, 6.0}) net.rows.push_back(Saddle({0, y}, {6, y}, k));
        for (double x : {0.0, 3.0, 6.0}) net.columns.push_back(Saddle({x, 0}, {x, 6}, k));
        Record r(3, 3);
        r.settings.row_degree_mode = 2, r.settings.max_row_degree = 3, r.settings.max_row_segments = 0;
        int degrees[2] = {2, 2};
        EXPECT_EQ(M_RAIL_crv_net_preprocessor(3, net.rows.data(), r.row_codes.data(), 3, net.columns.data(),
                                              r.column_codes.data(), degrees, &r.info),
                  111);
    }
    // Refused by the parameter maps (kept rows crossing a slanted interior
    // column at different fractions), or by the review of what can be rebuilt
    // (a kept row whose end weights are not 1).
    for (bool slanted : {true, false}) {
        const char* what = slanted ? "crossings at different fractions" : "end weights 2";
        Owned other;
        for (double y : {0.0, 3.0, 6.0}) other.rows.push_back(Saddle({0, y}, {6, y}, k));
        other.columns = {Saddle({0, 0}, {0, 6}, k), slanted ? Saddle({3, 0}, {4, 6}, k) : Saddle({3, 0}, {3, 6}, k),
                         Saddle({6, 0}, {6, 6}, k)};
        if (!slanted)
            for (int q = 0; q < 4 * other.rows[1]->pole_count; ++q) other.rows[1]->poles[q] *= 2;  // the same curve
        Record r(3, 3);
        int degrees[2] = {2, 2};
        EXPECT_EQ(M_RAIL_crv_net_preprocessor(3, other.rows.data(), r.row_codes.data(), 3, other.columns.data(),
                                              r.column_codes.data(), degrees, &r.info),
                  -2)
            << what;
    }

    Owned net;
    for (double y : {0.0, 3.0, 6.0}) net.rows.push_back(Saddle({0, y}, {6, y}, k));
    for (double x : xs) net.columns.push_back(Saddle({x, 0}, {x, 6}, k));
    const std::vector<BCURVE_DATA*> given = net.columns;
    Record r(3, 3);
    int degrees[2] = {2, 2};
    BCURVE_DATA** rows = net.rows.data();
    BCURVE_DATA** columns = net.columns.data();
    int* row_codes = r.row_codes.data();
    int* column_codes = r.column_codes.data();
    M_RAIL_INFO* info = &r.info;
    unsigned char* const flags = r.info.row_rebuild;
    const struct {
        const char* what;
        std::function<int()> call;
    } refused[] = {
        {"no rows", [&] { return M_RAIL_crv_net_preprocessor(3, nullptr, row_codes, 3, columns, column_codes, degrees, info); }},
        {"no columns", [&] { return M_RAIL_crv_net_preprocessor(3, rows, row_codes, 3, nullptr, column_codes, degrees, info); }},
        {"no row codes", [&] { return M_RAIL_crv_net_preprocessor(3, rows, nullptr, 3, columns, column_codes, degrees, info); }},
        {"no column codes", [&] { return M_RAIL_crv_net_preprocessor(3, rows, row_codes, 3, columns, nullptr, degrees, info); }},
        {"no degrees", [&] { return M_RAIL_crv_net_preprocessor(3, rows, row_codes, 3, columns, column_codes, nullptr, info); }},
        {"no record", [&] { return M_RAIL_crv_net_preprocessor(3, rows, row_codes, 3, columns, column_codes, degrees, nullptr); }},
        {"one row", [&] { return M_RAIL_crv_net_preprocessor(1, rows, row_codes, 3, columns, column_codes, degrees, info); }},
        {"one column", [&] { return M_RAIL_crv_net_preprocessor(3, rows, row_codes, 1, columns, column_codes, degrees, info); }},
        {"no row flags", [&] {
             r.info.row_rebuild = nullptr;
             const int s = M_RAIL_crv_net_preprocessor(3, rows, row_codes, 3, columns, column_codes, degrees, info);
             r.info.row_rebuild = flags;
             return s;
         }},
        {"no column flags", [&] {
             unsigned char* keep = r.info.column_rebuild;
             r.info.column_rebuild = nullptr;
             const int s = M_RAIL_crv_net_preprocessor(3, rows, row_codes, 3, columns, column_codes, degrees, info);
             r.info.column_rebuild = keep;
             return s;
         }},
        {"a row missing", [&] {
             BCURVE_DATA* keep = rows[2];
             rows[2] = nullptr;
             const int s = M_RAIL_crv_net_preprocessor(3, rows, row_codes, 3, columns, column_codes, degrees, info);
             rows[2] = keep;
             return s;
         }},
        {"a column missing", [&] {
             BCURVE_DATA* keep = columns[2];
             columns[2] = nullptr;
             const int s = M_RAIL_crv_net_preprocessor(3, rows, row_codes, 3, columns, column_codes, degrees, info);
             columns[2] = keep;
             return s;
         }},
    };
    for (const auto& x : refused) {
        EXPECT_EQ(x.call(), -2) << x.what;
        EXPECT_EQ(net.columns, given) << x.what;  // not put in order
        EXPECT_EQ(r.info.interior_column_count, 0) << x.what;
    }
}

// Rows leaving a wall at an angle raise the warning: with the wall on side 0
// the rows start on it (and end flat, off it), with the wall on side 2 they
// end on it (and start flat). Each row is z = f(x) along x over [2, 8], the
// columns straight at that height; the wall is the block's face z = 0.
TEST(NetworkPreprocessor, RowsLeavingTheWallOfTheirStartOrEndSideWarn) {
    testsupport::MemoryBalance balance;
    testsupport::FittingVersion version(100);
    const int block = testsupport::SolidBlockMm(10);
    const int before = M_RAIL_get_warning_flag();
    const double k = 0.01;
    struct Case {
        int side;
        std::function<double(double)> f;  // zero with a slope at the wall's side, flat at the other
    };
    const Case cases[] = {{0, [&](double x) { return k * (x - 2) * (x - 14); }},
                          {2, [&](double x) { return k * (x - 8) * (x + 4); }}};
    for (const Case& c : cases) {
        M_RAIL_set_warning_flag(0);
        Owned net;
        for (double y : {2.0, 8.0})
            net.rows.push_back(testsupport::MakePolynomialCurve(
                3, {0, 0, 0, 1, 1, 1}, {{2, y, c.f(2)}, {5, y, 2 * c.f(5) - 0.5 * (c.f(2) + c.f(8))}, {8, y, c.f(8)}}));
        for (double x : {2.0, 5.0, 8.0})
            net.columns.push_back(
                testsupport::MakePolynomialCurve(3, {0, 0, 0, 1, 1, 1}, {{x, 2, c.f(x)}, {x, 5, c.f(x)}, {x, 8, c.f(x)}}));
        Record r(2, 3);
        r.info.side_walls[c.side] = block, r.info.side_continuity[c.side] = 1;
        int degrees[2] = {2, 2};
        const int status = M_RAIL_crv_net_preprocessor(2, net.rows.data(), r.row_codes.data(), 3, net.columns.data(),
                                                       r.column_codes.data(), degrees, &r.info);
        r.info.side_walls[c.side] = 0;
        EXPECT_TRUE(status == 0 || status == M_RAIL_NETWORK_MISSES_CURVES) << status;
        EXPECT_EQ(M_RAIL_get_warning_flag(), M_RAIL_WARNING_END_CONTINUITY) << c.side;
    }
    M_RAIL_set_warning_flag(before);
    TK_ENTITY_delete(1, &block);
}

}  // namespace
