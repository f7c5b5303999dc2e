// The preprocessing of a curve network as a whole: a network given loosely
// becomes one on common knots, an end missing its wall's continuity leaves the
// warning word, and code 44 exempts a boundary curve from that warning.
#include "surfaces/network_prep.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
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

}  // namespace
