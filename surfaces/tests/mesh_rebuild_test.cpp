// The mesh rebuild's work record: set-up from the settings (sides, walls and
// their sewn sheets, flags), copies of the curves with their target degrees,
// the worst deviation, and a release that leaves the caller's walls alone.
#include "surfaces/mesh_rebuild.h"

#include <gtest/gtest.h>

#include <vector>

#include "calculus/surface.h"
#include "numerics/ffm_records.h"
#include "testsupport/evaluator_memory.h"
#include "testsupport/fitting.h"
#include "testsupport/kernel.h"
#include "testsupport/records.h"

namespace {

REBUILD_data_s Settings(std::int32_t* walls) {
    REBUILD_data_s s{};
    s.walls = walls;
    s.row_degree_mode = 1, s.row_degree = 3;
    s.column_degree_mode = 0;
    s.continuity[0] = 1, s.continuity[1] = 2, s.continuity[2] = 2, s.continuity[3] = 1;
    s.g0_tolerance = 0.01, s.g1_tolerance = 0.5, s.g2_tolerance = 0.1;
    s.intersection_tolerance = 0.1, s.interior_gap = 0.02;
    s.max_row_degree = 5, s.max_column_degree = 5;
    return s;
}

TEST(MeshRebuildRecord, SidesFlagsAndTolerancesFromTheSettings) {
    testsupport::MemoryBalance balance;
    testsupport::FittingVersion version(30);     // walls used as they are
    std::int32_t walls[4] = {101, 0, 103, 104};  // settings sides 0 .. 3
    const REBUILD_data_s settings = Settings(walls);
    M_RAIL_INFO info{};
    info.row_count = 3, info.column_count = 4;
    ASSERT_EQ(M_RAIL_init_m_rail_info(&info, &settings), 0);
    // Side 0 is settings side 2, side 1 side 0, side 2 side 3, side 3 side 1.
    EXPECT_EQ(std::vector<int>(info.side_walls, info.side_walls + 4), (std::vector<int>{103, 101, 104, 0}));
    // A side without a wall asks for nothing.
    EXPECT_EQ(std::vector<int>(info.side_continuity, info.side_continuity + 4), (std::vector<int>{2, 1, 1, 0}));
    EXPECT_EQ(std::vector<int>(info.row_rebuild, info.row_rebuild + 3), (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(std::vector<int>(info.column_rebuild, info.column_rebuild + 4), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(info.row_map_codes[2], 156);
    EXPECT_EQ(info.column_map_codes[0], 157);
    EXPECT_EQ(info.interior_gap, 0.02);
    EXPECT_EQ(info.wall_check_mode, 1);
    M_RAIL_destruct_m_rail_info(&info);
}

TEST(MeshRebuildRecord, SewnSheetsAreDeletedAndTheCallersWallsStay) {
    testsupport::MemoryBalance balance;
    testsupport::FittingVersion version(100);
    std::int32_t walls[4] = {testsupport::BSplineSheet(1.0), 0, testsupport::BSplineSheet(2.0), 0};
    const int entities = TK_SESSION_ask_entity_count();
    const REBUILD_data_s settings = Settings(walls);
    M_RAIL_INFO info{};
    info.row_count = 2, info.column_count = 2;
    ASSERT_EQ(M_RAIL_init_m_rail_info(&info, &settings), 0);
    // Sides 1 (settings 0) and 0 (settings 2) carry sheets sewn of their own.
    EXPECT_NE(info.side_walls[1], walls[0]);
    EXPECT_NE(info.side_walls[0], walls[2]);
    EXPECT_NE(info.side_walls[1], 0);
    EXPECT_GT(TK_SESSION_ask_entity_count(), entities);
    M_RAIL_destruct_m_rail_info(&info);
    EXPECT_EQ(TK_SESSION_ask_entity_count(), entities);
    for (int w : {walls[0], walls[2]}) {
        TK_LOGICAL_t live = 0;
        TK_ENTITY_is(w, &live);
        EXPECT_TRUE(live) << w;
    }
    // Sides that kept the caller's walls (not sewn) keep them at the release,
    // whatever side of the settings they came from.
    M_RAIL_INFO kept{};
    kept.row_count = 2, kept.column_count = 2;
    {
        testsupport::FittingVersion old(30);
        ASSERT_EQ(M_RAIL_init_m_rail_info(&kept, &settings), 0);
    }
    EXPECT_EQ(kept.side_walls[0], walls[2]);
    M_RAIL_destruct_m_rail_info(&kept);
    for (int w : {walls[0], walls[2]}) {
        TK_LOGICAL_t live = 0;
        TK_ENTITY_is(w, &live);
        EXPECT_TRUE(live) << w;
    }
    TK_ENTITY_delete(1, &walls[0]);
    TK_ENTITY_delete(1, &walls[2]);
}

TEST(MeshRebuildRecord, TargetDegreesAndRebuildFlags) {
    testsupport::MemoryBalance balance;
    testsupport::FittingVersion version(30);
    // Rows of degree 5 (order 6) and 7; columns of degree 2 and 7.
    auto curve = [](int order) {
        std::vector<double> knots(order, 0.0);
        knots.insert(knots.end(), order, 1.0);
        std::vector<Orvo::Math::Point3> poles;
        for (int i = 0; i < order; ++i) poles.push_back({double(i), 0.1 * i * i, 0});
        return testsupport::MakePolynomialCurve(order, knots, poles);
    };
    std::vector<BCURVE_DATA*> rows = {curve(6), curve(6)}, columns = {curve(3), curve(8)};
    struct Case {
        int row_mode, row_degree, column_mode, max_column_degree;
        int row_target, column_target;
        std::vector<int> row_flags, column_flags;
    };
    const Case cases[] = {
        {1, 3, 0, 5, 3, 7, {1, 1}, {0, 0}},  // mode 1 lowers the rows to 3; columns keep their largest degree
        {2, 3, 2, 5, 5, 5, {1, 1}, {1, 1}},  // mode 2: at most the maximum (5); flags set by mode stay set
        {0, 3, 2, 9, 5, 7, {0, 0}, {1, 1}},
    };
    for (const Case& c : cases) {
        REBUILD_data_s settings = Settings(nullptr);
        settings.row_degree_mode = c.row_mode, settings.row_degree = c.row_degree;
        settings.column_degree_mode = c.column_mode, settings.max_column_degree = c.max_column_degree;
        M_RAIL_INFO info{};
        info.row_count = 2, info.column_count = 2;
        ASSERT_EQ(M_RAIL_init_m_rail_info(&info, &settings), 0);
        std::vector<BCURVE_DATA*> row_copies(2), column_copies(2);
        int targets[2] = {-1, -1};
        ASSERT_EQ(M_RAIL_copy_input_curves(rows.data(), columns.data(), row_copies.data(), column_copies.data(),
                                           targets, &info),
                  0);
        EXPECT_EQ(targets[0], c.row_target);
        EXPECT_EQ(targets[1], c.column_target);
        EXPECT_EQ(std::vector<int>(info.row_rebuild, info.row_rebuild + 2), c.row_flags);
        EXPECT_EQ(std::vector<int>(info.column_rebuild, info.column_rebuild + 2), c.column_flags);
        EXPECT_NE(row_copies[0], rows[0]);
        for (BCURVE_DATA* x : row_copies) ev0952(x);
        for (BCURVE_DATA* x : column_copies) ev0952(x);
        M_RAIL_destruct_m_rail_info(&info);
    }
    for (BCURVE_DATA* x : rows) ev0952(x);
    for (BCURVE_DATA* x : columns) ev0952(x);
}

TEST(MeshRebuildRecord, WorstDeviationKeepsTheLowestLevel) {
    testsupport::MemoryBalance balance;
    testsupport::Surface surface(testsupport::RationalPatch({0, 0, 0, 0, 0.3, 0.5, 0.8, 1, 1, 1}));
    M_RAIL_INFO info{};
    info.g0_tolerance = 0.01;
    const int orders[4] = {2, 2, 2, 2};
    CNSTR_FIT_DISCONT_INFO a{};
    a.interior_ok = 1;
    for (auto& side : a.passed)
        for (int& p : side) p = 1;
    // Position misses below the G0 tolerance do not count; a tangent miss at
    // the fit's v start (side index 2) does.
    a.passed[0][0] = 0, a.max_dev[0][0] = 0.005;
    a.passed[2][1] = 0, a.max_dev[2][1] = 0.3, a.max_dev_param[2][1] = 0.4;
    M_RAIL_update_max_error(surface.get(), &a, orders, &info);
    ASSERT_EQ(info.max_error_valid, 1);
    EXPECT_EQ(info.max_error_level, 1);
    EXPECT_EQ(info.max_error_deviation, 0.3);
    SRF_VALUE v;
    const double uv[2] = {0.4, 0.0};
    ev4300(surface.get(), 0, uv, &v);
    EXPECT_LT(Orvo::Math::Distance(v.position, info.max_error_point), 1e-12);
    // A larger tangent miss elsewhere replaces it; then a position miss wins
    // over any tangent miss, and a later tangent miss changes nothing.
    a.passed[3][1] = 0, a.max_dev[3][1] = 0.7, a.max_dev_param[3][1] = 0.9;
    M_RAIL_update_max_error(surface.get(), &a, orders, &info);
    EXPECT_EQ(info.max_error_deviation, 0.7);
    a.max_dev[0][0] = 0.02, a.max_dev_param[0][0] = 1.5;
    M_RAIL_update_max_error(surface.get(), &a, orders, &info);
    EXPECT_EQ(info.max_error_level, 0);
    EXPECT_EQ(info.max_error_deviation, 0.02);
    a.passed[0][0] = 1, a.max_dev[3][1] = 5;
    M_RAIL_update_max_error(surface.get(), &a, orders, &info);
    EXPECT_EQ(info.max_error_level, 0);
    EXPECT_EQ(info.max_error_deviation, 0.02);
    // An unmet interior is a position deviation at its own (u, v).
    M_RAIL_INFO fresh{};
    CNSTR_FIT_DISCONT_INFO interior{};
    interior.max_interior_dev = 0.05, interior.max_interior_uv[0] = 0.5, interior.max_interior_uv[1] = 1.0;
    M_RAIL_update_max_error(surface.get(), &interior, orders, &fresh);
    EXPECT_EQ(fresh.max_error_level, 0);
    EXPECT_EQ(fresh.max_error_deviation, 0.05);
    const double inside[2] = {0.5, 1.0};
    ev4300(surface.get(), 0, inside, &v);
    EXPECT_LT(Orvo::Math::Distance(v.position, fresh.max_error_point), 1e-12);
    // A curvature miss alone (at the fit's u end, side index 1) is found at level 2.
    M_RAIL_INFO third{};
    third.g0_tolerance = 0.01;
    CNSTR_FIT_DISCONT_INFO bent{};
    bent.interior_ok = 1;
    for (auto& side : bent.passed)
        for (int& p : side) p = 1;
    bent.passed[1][2] = 0, bent.max_dev[1][2] = 0.2, bent.max_dev_param[1][2] = 0.6;
    M_RAIL_update_max_error(surface.get(), &bent, orders, &third);
    ASSERT_EQ(third.max_error_valid, 1);
    EXPECT_EQ(third.max_error_level, 2);
    EXPECT_EQ(third.max_error_deviation, 0.2);
    const double end[2] = {surface->knots_u[surface->num_poles_u], 0.6};
    ev4300(surface.get(), 0, end, &v);
    EXPECT_LT(Orvo::Math::Distance(v.position, third.max_error_point), 1e-12);
}

}  // namespace
