// New boundary points of a refined side joining the constrained fit's data:
// which of the fit's sets each side uses, where a new point goes in the full
// set and in the side's set, what it carries, and what the insertion refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

#include "numerics/cnstr_fit.h"
#include "numerics/ffm_records.h"
#include "numerics/ffu_records.h"
#include "numerics/rebuild_bndry.h"
#include "testsupport/evaluator_memory.h"
#include "testsupport/fit_problem.h"
#include "rebuild_bndry_fixture.h"

using namespace testsupport;
using bndryfixture::OneSpanLayout;

namespace {

// A fit point at surface parameters (u, v) with tolerance rows `tol`.
WallPoint FitPointAt(double u, double v, double tol) { return WallPoint{u, v, {0, 0, 0}, {}, {tol, tol, tol}}; }

// A point of side `side` (fixed parameter f, running parameter r) at its
// surface parameters: u runs along sides 1 and 3, v along sides 0 and 2.
WallPoint SidePoint(int side, double f, double r, double tol) {
    const bool u_side = side % 2 == 0;
    return FitPointAt(u_side ? f : r, u_side ? r : f, tol);
}

// Frees every set of a fit's full and boundary data.
void FreeSets(FIT_DATA_INFO& data, BNDRY_DATA_INFO& bndry) {
    FFU_destruct_data_point_info(1, &data.points);
    for (auto*& set : bndry.bndry_points) FFU_destruct_data_point_info(1, &set);
}

}  // namespace

// New boundary points join the fit on every side: side 0 in set 0, side 2 in
// set 1, side 1 in set 2, side 3 in set 3 (the other sets untouched); in the
// full set only between two points on the side's line (an interior point is
// skipped whichever side of the line it lies), at the side's knot end and the
// value. The node gives rows 0 to 20 (zero beyond its own rows) and, with 5
// parameter rows, parameter rows 3 and 4; rows 21 to 23 are the neighbours'
// means.
TEST(RebuildRefine, NewPointsJoinTheSetsOfEverySide) {
    MemoryBalance balance;
    OneSpanLayout span(2.0);
    SRF_LAYOUT_INFO& layout = span.layout;
    const int set_of_side[4] = {0, 2, 1, 3};
    for (int side = 0; side < 4; ++side) {
        for (const bool wall_node : {true, false}) {
            const bool u_side = side % 2 == 0;
            const double range = u_side ? 2.0 : 1.0, middle = u_side ? 0.5 : 1.0;
            const double fixed = side >= 2 ? (u_side ? 1.0 : 2.0) : 0.0;
            FIT_DATA_INFO data{};
            BNDRY_DATA_INFO bndry{};
            CNSTR_FIT_INFO fit{};
            fit.layout = &layout, fit.fit_data = &data, fit.bndry_data = &bndry;
            std::vector<WallPoint> full = {SidePoint(side, middle, 0.75 * range, 0.0)};
            for (int i = 0; i < 3; ++i) full.push_back(SidePoint(side, fixed, 0.5 * i * range, 0.1 + 0.2 * i));
            data.points = FitPoints(full);
            for (int s = 0; s < 4; ++s) {
                // The side's own set, and two points spanning the side in the others.
                const int n = s == set_of_side[side] ? 3 : 2;
                std::vector<WallPoint> set;
                for (int i = 0; i < n; ++i) set.push_back(SidePoint(side, fixed, i * range / (n - 1), 0.1 + 0.2 * i));
                bndry.bndry_points[s] = FitPoints(set);
            }
            DATA_POINT_INFO* others[4];
            std::copy(std::begin(bndry.bndry_points), std::end(bndry.bndry_points), others);

            DATA_PNT_LINK_LIST made[2] = {};
            for (auto& node : made) {
                node.pnt = FFU_construct_data_point_info(wall_node ? 24 : 3, wall_node ? 5 : 3, 1);
                for (int r = 0; r < node.pnt->num_coords; ++r) node.pnt->coords[r][0] = 100 + r;
                if (wall_node) node.pnt->params[3][0] = 7, node.pnt->params[4][0] = 8;
            }
            DATA_PNT_LINK_LIST* const nodes[2] = {&made[0], &made[1]};
            const double values[2] = {0.25 * range, 0.75 * range};
            const int flags[2] = {1, 1};
            ASSERT_EQ(REBUILD_insert_bndry_pnts_into_fit(side, values, flags, nodes, &fit), 0) << side;
            DATA_POINT_INFO* own = bndry.bndry_points[set_of_side[side]];
            ASSERT_EQ(data.points->num_points, 6) << side;
            ASSERT_EQ(own->num_points, 5) << side;
            for (int s = 0; s < 4; ++s)
                if (s != set_of_side[side]) {
                    EXPECT_EQ(bndry.bndry_points[s], others[s]) << side << " " << s;
                }
            for (const auto& [set, first_new] : {std::pair{data.points, 2}, std::pair{own, 1}}) {
                for (int k : {0, 1}) {
                    const int i = first_new + 2 * k;
                    const auto where = ::testing::Message() << "side " << side << " wall " << wall_node << " at " << i;
                    EXPECT_EQ(set->params[u_side ? 0 : 1][i], fixed) << where;
                    EXPECT_EQ(set->params[u_side ? 1 : 0][i], values[k]) << where;
                    EXPECT_EQ(set->params[2][i], values[k]) << where;
                    EXPECT_EQ(set->params[3][i], wall_node ? 7.0 : 0.0) << where;
                    EXPECT_EQ(set->params[4][i], wall_node ? 8.0 : 0.0) << where;
                    for (int r = 0; r < 21; ++r) EXPECT_EQ(set->coords[r][i], wall_node || r < 3 ? 100 + r : 0) << where;
                    for (int r = 21; r < 24; ++r) EXPECT_NEAR(set->coords[r][i], k ? 0.4 : 0.2, 1e-12) << where;
                }
            }
            for (auto& node : made) FFU_destruct_data_point_info(1, &node.pnt);
            FreeSets(data, bndry);
        }
    }
}

// Nothing flagged gives 0 whatever else is missing; a missing value array,
// node array, flagged node, fit, layout (or its knots), full set or boundary
// data, or a side outside 0 to 3, gives -2 with the fit's sets unchanged.
TEST(RebuildRefine, InsertionRefusesWhatItCannotPlace) {
    MemoryBalance balance;
    OneSpanLayout span;
    SRF_LAYOUT_INFO& layout = span.layout;
    FIT_DATA_INFO data{};
    BNDRY_DATA_INFO bndry{};
    CNSTR_FIT_INFO fit{};
    data.points = FitPoints({FitPointAt(0, 0, 0.1), FitPointAt(0, 1, 0.1)});
    DATA_PNT_LINK_LIST node{};
    node.pnt = FFU_construct_data_point_info(24, 5, 1);
    DATA_PNT_LINK_LIST* const nodes[2] = {&node, &node};
    DATA_PNT_LINK_LIST* const no_node[2] = {nullptr, nullptr};
    const double values[2] = {0.25, 0.75};
    const int none[2] = {0, 0}, one[2] = {1, 0}, second[2] = {0, 1};
    EXPECT_EQ(REBUILD_insert_bndry_pnts_into_fit(0, nullptr, none, nullptr, nullptr), 0);
    EXPECT_EQ(REBUILD_insert_bndry_pnts_into_fit(0, values, nullptr, nodes, &fit), 0);
    DATA_POINT_INFO* kept = data.points;
    enum Missing {
        kValues, kNodes, kNode, kSecondNode, kFit, kLayout, kKnots, kOneKnot, kFitData, kPoints, kBndry, kSideBelow,
        kSideAbove, kNone
    };
    for (int m = kValues; m <= kNone; ++m) {
        fit = {};
        fit.layout = m == kLayout ? nullptr : &layout;
        fit.fit_data = m == kFitData ? nullptr : &data;
        fit.bndry_data = m == kBndry ? nullptr : &bndry;
        layout.knots_u = m == kKnots ? nullptr : span.ku;
        layout.num_knots_u = m == kOneKnot ? 1 : 2;
        data.points = m == kPoints ? nullptr : kept;
        const int side = m == kSideBelow ? -1 : m == kSideAbove ? 4 : 0;
        DATA_PNT_LINK_LIST* const first_only[2] = {&node, nullptr};
        EXPECT_EQ(REBUILD_insert_bndry_pnts_into_fit(side, m == kValues ? nullptr : values,
                                                     m == kSecondNode ? second : one,
                                                     m == kNodes        ? nullptr
                                                     : m == kNode       ? no_node
                                                     : m == kSecondNode ? first_only
                                                                        : nodes,
                                                     m == kFit ? nullptr : &fit),
                  m == kNone ? 0 : -2)
            << m;
        if (m != kNone) {
            EXPECT_EQ(kept->num_points, 2) << m;
            EXPECT_EQ(bndry.bndry_points[0], nullptr) << m;
        }
    }
    EXPECT_EQ(data.points->num_points, 3);
    FFU_destruct_data_point_info(1, &data.points);
    FFU_destruct_data_point_info(1, &node.pnt);
}

// Where the new point goes on side 0 (u = 0): in the full set only between two
// points both on the line; in the side's set between any two of its points
// (on the line or not); a value that finds no place in either set, or would
// be placed twice (a set that turns back along the side), leaves both sets as
// they were and is reported; without a side set the full set alone grows.
TEST(RebuildRefine, InsertionPlacesEachValueOnce) {
    MemoryBalance balance;
    OneSpanLayout span;
    SRF_LAYOUT_INFO& layout = span.layout;
    DATA_PNT_LINK_LIST node{};
    node.pnt = FFU_construct_data_point_info(24, 5, 1);
    DATA_PNT_LINK_LIST* const nodes[2] = {&node, &node};
    const double values[2] = {0.25, 0.75};
    const int one[2] = {1, 0}, both[2] = {1, 1};
    using Uv = std::vector<std::pair<double, double>>;
    struct Case {
        Uv full, own;
        bool has_own;
        int status;
        bool both_values = false;  // 0.75 flagged as well as 0.25
    };
    const Uv line = {{0, 0}, {0, 1}};
    // The last case: 0.25 would go twice into a side set that turns back short
    // of 0.75, which it has no place for; as many points as values, not one per value.
    for (const Case& cs : {Case{{{0, 0}, {0.5, 1}}, line, true, -2}, Case{line, {{1e-3, 0}, {1e-3, 1}}, true, 0},
                           Case{line, {{0, 0.5}, {0, 1}}, true, -2}, Case{line, {{0, 0}, {0, 1}, {0, 0}}, true, -2},
                           Case{line, {}, false, 0}, Case{line, {{0, 0}, {0, 0.5}, {0, 0}}, true, -2, true}}) {
        auto make = [](const Uv& uv) {
            std::vector<WallPoint> set;
            for (const auto& [u, v] : uv) set.push_back(FitPointAt(u, v, 0.1));
            return FitPoints(set);
        };
        FIT_DATA_INFO data{};
        BNDRY_DATA_INFO bndry{};
        CNSTR_FIT_INFO fit{};
        fit.layout = &layout, fit.fit_data = &data, fit.bndry_data = &bndry;
        data.points = make(cs.full);
        bndry.bndry_points[0] = cs.has_own ? make(cs.own) : nullptr;
        DATA_POINT_INFO *full = data.points, *own = bndry.bndry_points[0];
        const auto where = ::testing::Message() << cs.full.size() << " " << cs.own.size() << " " << cs.has_own;
        EXPECT_EQ(REBUILD_insert_bndry_pnts_into_fit(0, values, cs.both_values ? both : one, nodes, &fit), cs.status)
            << where;
        const int grown = cs.status == 0 ? 1 : 0;
        EXPECT_EQ(data.points->num_points, static_cast<int>(cs.full.size()) + grown) << where;
        if (cs.status != 0) {
            EXPECT_EQ(data.points, full) << where;
            EXPECT_EQ(bndry.bndry_points[0], own) << where;
        }
        if (cs.has_own) {
            ASSERT_NE(bndry.bndry_points[0], nullptr) << where;
            EXPECT_EQ(bndry.bndry_points[0]->num_points, static_cast<int>(cs.own.size()) + grown) << where;
        } else {
            EXPECT_EQ(bndry.bndry_points[0], nullptr) << where;
        }
        FreeSets(data, bndry);
    }
    FFU_destruct_data_point_info(1, &node.pnt);
}
