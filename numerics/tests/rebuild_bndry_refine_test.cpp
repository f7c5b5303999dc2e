// Refinement of a side's boundary list at new surface knots: where new nodes
// go on each side, which knots the fit already holds a point at, and the new
// points joining the fit's sets.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "bedrock/memory.h"
#include "numerics/cnstr_fit.h"
#include "numerics/ffm_records.h"
#include "numerics/ffu_records.h"
#include "numerics/rebuild_bndry.h"
#include "testsupport/evaluator_memory.h"
#include "testsupport/fit_problem.h"
#include "testsupport/records.h"
#include "rebuild_bndry_fixture.h"

using namespace testsupport;
using namespace bndryfixture;
using Orvo::Math::Point3;

namespace {

// A record of side 0 of the square alone (u = 0, running up v).
SRF_BNDRY_INFO* SideZeroRecord() { return SidesRecord({{{0, 0, 0}, {0, 10, 0}}}); }

// The four sides of the square, indexed as the rebuild indexes them.
SRF_BNDRY_INFO* SquareSidesRecord() {
    return SidesRecord({{{0, 0, 0}, {0, 10, 0}}, {{0, 0, 0}, {10, 0, 0}}, {{10, 0, 0}, {10, 10, 0}}, {{0, 10, 0}, {10, 10, 0}}});
}

// A fit point at surface parameters (u, v) with 24 value rows and 5
// parameter rows, its position on the square and tolerance rows `tol`.
void SetFitPoint(DATA_POINT_INFO* pts, int i, double u, double v, double tol) {
    pts->coords[0][i] = 10 * u, pts->coords[1][i] = 10 * v;
    for (int r = 21; r < 24; ++r) pts->coords[r][i] = tol;
    pts->params[0][i] = u, pts->params[1][i] = v;
}

}  // namespace

// New knots a < b inside one gap of side 0's list become two nodes there, at
// the boundary curve's points whose arc length matches the surface's (the
// curve's own range is not the surface's), with the surface parameters of
// the side; knots on existing nodes insert nothing.
TEST(RebuildRefine, InsertsNodesAtNewKnots) {
    MemoryBalance balance;
    Surface square(Square());
    SRF_BNDRY_INFO* info = SideZeroRecord();
    auto nodes = Nodes(info->pnt_lists[0]);
    const int before = info->list_lengths[0];
    ASSERT_GT(before, 10);
    const double lo = nodes[4]->par, hi = nodes[5]->par;
    const double a = lo + 0.25 * (hi - lo), b = lo + 0.75 * (hi - lo);

    ASSERT_EQ(REBUILD_refine_bndry_pnt_list(square.get(), 0, lo, hi, info, nullptr), 0);
    EXPECT_EQ(info->list_lengths[0], before);

    ASSERT_EQ(REBUILD_refine_bndry_pnt_list(square.get(), 0, a, b, info, nullptr), 0);
    nodes = Nodes(info->pnt_lists[0]);
    ASSERT_EQ(info->list_lengths[0], before + 2);
    ASSERT_EQ(static_cast<int>(nodes.size()), before + 2);
    for (std::size_t k = 1; k < nodes.size(); ++k) EXPECT_LT(nodes[k - 1]->par, nodes[k]->par);
    for (int k : {0, 1}) {
        const DATA_PNT_LINK_LIST* node = nodes[5 + k];
        const double e = k ? b : a;
        EXPECT_NEAR(node->par, e, 1e-9);
        EXPECT_NEAR(node->pnt->coords[1][0], 10 * e, 1e-8);  // on the curve, at the knot's arc length
        EXPECT_EQ(node->pnt->coords[0][0], 0.0);
        EXPECT_EQ(node->pnt->params[0][0], 0.0);  // u: the side's first u knot
        EXPECT_DOUBLE_EQ(node->pnt->params[1][0], e);
        EXPECT_EQ(node->kind, 0);
    }
    // An interval from inside a gap to the next node adds its start alone,
    // one from a node into the gap its end alone.
    for (int k : {0, 1}) {
        nodes = Nodes(info->pnt_lists[0]);
        const int length = info->list_lengths[0];
        const double from = nodes[9]->par, to = nodes[10]->par, mid = 0.5 * (from + to);
        ASSERT_EQ(REBUILD_refine_bndry_pnt_list(square.get(), 0, k ? from : mid, k ? mid : to, info, nullptr), 0);
        nodes = Nodes(info->pnt_lists[0]);
        ASSERT_EQ(info->list_lengths[0], length + 1) << k;
        EXPECT_NEAR(nodes[10]->par, mid, 1e-9) << k;
        EXPECT_DOUBLE_EQ(nodes[10]->pnt->params[1][0], mid) << k;
    }
    FreeRecord(info);
}

// What cannot be refined: no record, no surface, no lists or an empty list
// give 0 with nothing done; a side outside the record or outside 0 to 3,
// without its curve or whose curve has no length, gives -2.
TEST(RebuildRefine, LeavesAloneWhatItCannotRefine) {
    MemoryBalance balance;
    Surface square(Square());
    SRF_BNDRY_INFO* info = SideZeroRecord();
    const int length = info->list_lengths[0];
    const auto nodes = Nodes(info->pnt_lists[0]);
    const double a = nodes[4]->par + 0.25 * (nodes[5]->par - nodes[4]->par);
    const double b = nodes[4]->par + 0.75 * (nodes[5]->par - nodes[4]->par);
    SRF_BNDRY_INFO empty{};
    EXPECT_EQ(REBUILD_refine_bndry_pnt_list(square.get(), 0, a, b, nullptr, nullptr), 0);
    EXPECT_EQ(REBUILD_refine_bndry_pnt_list(nullptr, 0, a, b, info, nullptr), 0);
    EXPECT_EQ(REBUILD_refine_bndry_pnt_list(square.get(), 0, a, b, &empty, nullptr), 0);
    for (int side : {-1, 1, 4}) EXPECT_EQ(REBUILD_refine_bndry_pnt_list(square.get(), side, a, b, info, nullptr), -2);
    BCURVE_DATA* copy = info->crv_copies[0];
    info->crv_copies[0] = nullptr;
    EXPECT_EQ(REBUILD_refine_bndry_pnt_list(square.get(), 0, a, b, info, nullptr), -2);
    // A side whose curve has no length has nowhere to carry the knots to.
    Curve point(MakePolynomialCurve(2, {2, 2, 4, 4}, {{0, 0, 0}, {0, 0, 0}}));
    info->crv_copies[0] = point.get();
    EXPECT_EQ(REBUILD_refine_bndry_pnt_list(square.get(), 0, a, b, info, nullptr), -2);
    EXPECT_EQ(info->list_lengths[0], length);
    info->crv_copies[0] = copy;
    DATA_PNT_LINK_LIST* head = info->pnt_lists[0];
    info->pnt_lists[0] = nullptr;
    EXPECT_EQ(REBUILD_refine_bndry_pnt_list(square.get(), 0, a, b, info, nullptr), 0);
    info->pnt_lists[0] = head;
    info->list_lengths[0] = 0;
    EXPECT_EQ(REBUILD_refine_bndry_pnt_list(square.get(), 0, a, b, info, nullptr), 0);
    info->list_lengths[0] = length;
    EXPECT_EQ(Nodes(info->pnt_lists[0]).size(), static_cast<std::size_t>(length));
    // A record of more than four curves still has four sides only.
    SRF_BNDRY_INFO* five = SidesRecord({{{0, 0, 0}, {0, 10, 0}},
                                        {{0, 0, 0}, {10, 0, 0}},
                                        {{10, 0, 0}, {10, 10, 0}},
                                        {{0, 10, 0}, {10, 10, 0}},
                                        {{0, 10, 0}, {10, 10, 0}}});
    ASSERT_NE(five, nullptr);
    const int fifth = five->list_lengths[4];
    EXPECT_EQ(REBUILD_refine_bndry_pnt_list(square.get(), 4, a, b, five, nullptr), -2);
    EXPECT_EQ(five->list_lengths[4], fifth);
    FreeRecord(five);
    ASSERT_EQ(REBUILD_refine_bndry_pnt_list(square.get(), 0, a, b, info, nullptr), 0);
    EXPECT_EQ(info->list_lengths[0], length + 2);
    // A wall that cannot be evaluated gives its status, the list as it was.
    info->walls = static_cast<std::int32_t*>(SM_calloc(1, sizeof(std::int32_t)));
    info->walls[0] = 987654;
    const auto now = Nodes(info->pnt_lists[0]);
    EXPECT_EQ(REBUILD_refine_bndry_pnt_list(square.get(), 0, now[8]->par + 0.25 * (now[9]->par - now[8]->par),
                                            now[8]->par + 0.75 * (now[9]->par - now[8]->par), info, nullptr),
              2);
    EXPECT_EQ(info->list_lengths[0], length + 2);
    EXPECT_EQ(Nodes(info->pnt_lists[0]).size(), static_cast<std::size_t>(length + 2));
    FreeRecord(info);
}

// With a fit record the new nodes join the full set (between two points of
// the side) and the side's set, their tolerance rows the means of their
// neighbours; new points that find no place between points of the side leave
// both sets as they were and are reported.
TEST(RebuildRefine, InsertsIntoTheFitSets) {
    MemoryBalance balance;
    Surface square(Square());
    SRF_BNDRY_INFO* info = SideZeroRecord();
    const auto nodes = Nodes(info->pnt_lists[0]);
    const double lo = nodes[4]->par, hi = nodes[5]->par;
    const double a = lo + 0.25 * (hi - lo), b = lo + 0.75 * (hi - lo);

    OneSpanLayout span;
    SRF_LAYOUT_INFO& layout = span.layout;
    FIT_DATA_INFO data{};
    BNDRY_DATA_INFO bndry{};
    CNSTR_FIT_INFO fit{};
    fit.layout = &layout, fit.fit_data = &data, fit.bndry_data = &bndry;
    // Full set: an interior point, then side 0 at v = 0, 0.5, 1; the side set
    // side 0 alone.
    data.points = FFU_construct_data_point_info(24, 5, 4);
    SetFitPoint(data.points, 0, 0.5, 0.5, 0.0);
    SetFitPoint(data.points, 1, 0.0, 0.0, 0.1);
    SetFitPoint(data.points, 2, 0.0, 0.5, 0.3);
    SetFitPoint(data.points, 3, 0.0, 1.0, 0.3);
    bndry.bndry_points[0] = FFU_construct_data_point_info(24, 5, 3);
    for (int i = 0; i < 3; ++i) SetFitPoint(bndry.bndry_points[0], i, 0.0, 0.5 * i, 0.1 + 0.2 * (i > 0));

    for (int i = 0; i < 4; ++i) data.points->flags[i] = 10 + i;
    ASSERT_EQ(REBUILD_refine_bndry_pnt_list(square.get(), 0, a, b, info, &fit), 0);
    ASSERT_EQ(data.points->num_points, 6);
    // The old points are copied whole, in order; the new ones carry the
    // value as their curve parameter too.
    const int old_at[4] = {0, 1, 4, 5};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(data.points->flags[old_at[i]], 10 + i);
        EXPECT_EQ(data.points->coords[1][old_at[i]], 10 * data.points->params[1][old_at[i]]);
        EXPECT_EQ(data.points->coords[21][old_at[i]], i == 0 ? 0.0 : i == 1 ? 0.1 : 0.3);
    }
    EXPECT_EQ(data.points->params[2][2], a);
    EXPECT_EQ(data.points->params[2][3], b);
    ASSERT_EQ(bndry.bndry_points[0]->num_points, 5);
    for (const auto& [set, first_new] : {std::pair{data.points, 2}, std::pair{bndry.bndry_points[0], 1}}) {
        for (int k : {0, 1}) {
            const int i = first_new + k;
            const double e = k ? b : a;
            EXPECT_EQ(set->params[0][i], 0.0);
            EXPECT_DOUBLE_EQ(set->params[1][i], e);
            EXPECT_NEAR(set->coords[1][i], 10 * e, 1e-8);
            EXPECT_NEAR(set->coords[21][i], 0.2, 1e-12);  // mean of 0.1 and 0.3
        }
        EXPECT_DOUBLE_EQ(set->params[1][first_new + 2], 0.5);  // the old points follow
    }

    // A knot the side's fit set already holds a point at, though no node is
    // near it (nodes go by the curve's arc length, fit points by surface
    // parameter): only the other knot is added, to the list and both sets.
    {
        const auto now = Nodes(info->pnt_lists[0]);
        std::size_t gap = 0;
        while (gap + 1 < now.size() && !(now[gap + 1]->par > 0.5)) ++gap;
        const double width = now[gap + 1]->par - now[gap]->par;
        const double a3 = now[gap]->par + 0.25 * width, b3 = now[gap]->par + 0.75 * width;
        // The side's point at v = 0.5 moved to a3 (index 3 of the side set, 4 of the full set).
        SetFitPoint(bndry.bndry_points[0], 3, 0.0, a3, 0.3);
        SetFitPoint(data.points, 4, 0.0, a3, 0.3);
        const int length = info->list_lengths[0];
        ASSERT_EQ(REBUILD_refine_bndry_pnt_list(square.get(), 0, a3, b3, info, &fit), 0);
        EXPECT_EQ(info->list_lengths[0], length + 1);
        ASSERT_EQ(data.points->num_points, 7);
        ASSERT_EQ(bndry.bndry_points[0]->num_points, 6);
        EXPECT_DOUBLE_EQ(bndry.bndry_points[0]->params[1][3], a3);
        EXPECT_DOUBLE_EQ(bndry.bndry_points[0]->params[1][4], b3);
    }

    // The full set without side points around the new knots (interior points
    // only): nothing placed, both sets kept, the refusal reported.
    DATA_POINT_INFO* kept_full = FFU_construct_data_point_info(24, 5, 2);
    SetFitPoint(kept_full, 0, 0.5, 0.2, 0.0);
    SetFitPoint(kept_full, 1, 0.5, 0.8, 0.0);
    FFU_destruct_data_point_info(1, &data.points);
    data.points = kept_full;
    DATA_POINT_INFO* kept_side = bndry.bndry_points[0];
    const auto later = Nodes(info->pnt_lists[0]);
    const double a2 = later[10]->par + 0.5 * (later[11]->par - later[10]->par);
    const double b2 = a2 + 0.25 * (later[11]->par - later[10]->par);
    EXPECT_EQ(REBUILD_refine_bndry_pnt_list(square.get(), 0, a2, b2, info, &fit), -2);
    EXPECT_EQ(data.points, kept_full);
    EXPECT_EQ(bndry.bndry_points[0], kept_side);
    EXPECT_EQ(kept_side->num_points, 6);

    FFU_destruct_data_point_info(1, &data.points);
    FFU_destruct_data_point_info(1, &bndry.bndry_points[0]);
    FreeRecord(info);
}

// Each side is refined along its own boundary, by its own iso-curve of the
// surface: a trapezoid P(u, v) on [0, 1] x [0, 2] with corners (0, 0),
// (10, 0), (0, 10), (10, 20), whose sides all differ in length and speed. New
// knots a < b inside a gap of each side's list become nodes at the surface's
// boundary points there, with the side's surface parameters: side 0 (first u
// knot, e), side 1 (e, first v knot), side 2 (last u knot, e), side 3 (e, last
// v knot).
TEST(RebuildRefine, RefinesEverySideAlongItsOwnBoundary) {
    MemoryBalance balance;
    Surface trapezoid(
        MakeSurface(2, 2, {0, 0, 1, 1}, {0, 0, 2, 2}, {{0, 0, 0, 1}, {10, 0, 0, 1}, {0, 10, 0, 1}, {10, 20, 0, 1}}));
    auto at = [](double u, double v) {
        const double w = v / 2;
        return Point3{10 * u, (1 - u) * 10 * w + u * 20 * w, 0};
    };
    for (int side = 0; side < 4; ++side) {
        SCOPED_TRACE(side);
        SRF_BNDRY_INFO* info = SidesRecord({{at(0, 0), at(0, 2)}, {at(0, 0), at(1, 0)}, {at(1, 0), at(1, 2)},
                                            {at(0, 2), at(1, 2)}});
        ASSERT_NE(info, nullptr);
        const auto nodes = Nodes(info->pnt_lists[side]);
        const int before = info->list_lengths[side];
        ASSERT_GT(before, 10);
        // The running parameter spans [0, 2] along sides 0 and 2, [0, 1] along 1 and 3.
        const bool along_v = side % 2 == 0;
        const double span = along_v ? 2.0 : 1.0;
        const double lo = nodes[4]->par, hi = nodes[5]->par;
        const double e[2] = {span * (lo + 0.25 * (hi - lo)), span * (lo + 0.75 * (hi - lo))};
        ASSERT_EQ(REBUILD_refine_bndry_pnt_list(trapezoid.get(), side, e[0], e[1], info, nullptr), 0);
        const auto now = Nodes(info->pnt_lists[side]);
        ASSERT_EQ(info->list_lengths[side], before + 2);
        ASSERT_EQ(static_cast<int>(now.size()), before + 2);
        for (int k : {0, 1}) {
            const double fixed = side >= 2 ? (along_v ? 1.0 : 2.0) : 0.0;
            const double u = along_v ? fixed : e[k], v = along_v ? e[k] : fixed;
            const DATA_POINT_INFO* pnt = now[5 + k]->pnt;
            const Point3 expected = at(u, v);
            EXPECT_NEAR(pnt->coords[0][0], expected.x, 1e-8) << k;
            EXPECT_NEAR(pnt->coords[1][0], expected.y, 1e-8) << k;
            EXPECT_DOUBLE_EQ(pnt->params[0][0], u) << k;
            EXPECT_DOUBLE_EQ(pnt->params[1][0], v) << k;
        }
        FreeRecord(info);
    }
}

// A knot at which the fit already holds a point of the side (on the side's
// line, at the knot) gets no node: the side's own set is asked (side 2 uses
// set 1), and without one the full set. A point at the knot's running
// parameter off the side's line does not count. Here on side 2 of the square
// (u = 1), knots a < b inside one gap of its list.
TEST(RebuildRefine, KnotsTheFitHoldsAPointAtGetNoNode) {
    MemoryBalance balance;
    Surface square(Square());
    OneSpanLayout span;
    SRF_LAYOUT_INFO& layout = span.layout;
    auto on_side = [](double v) { return WallPoint{1.0, v, {10, 10 * v, 0}, {}, {0.1, 0.1, 0.1}}; };
    auto inside = [](double v) { return WallPoint{0.5, v, {5, 10 * v, 0}, {}, {0.1, 0.1, 0.1}}; };
    enum Held { kNone, kFullSet, kOwnSet, kOffTheSide };
    const struct {
        const char* name;
        Held held;  // where the fit holds a point at the knot a
        int added;  // nodes added: b alone, or a and b
    } cases[] = {
        {"held by the full set, the side without its own set", kFullSet, 1},
        {"held by the side's own set only", kOwnSet, 1},
        {"a point at a off the side's line", kOffTheSide, 2},
        {"not held", kNone, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SRF_BNDRY_INFO* info = SquareSidesRecord();
        ASSERT_NE(info, nullptr);
        const auto nodes = Nodes(info->pnt_lists[2]);
        const int before = info->list_lengths[2];
        const double a = nodes[4]->par + 0.25 * (nodes[5]->par - nodes[4]->par);
        const double b = nodes[4]->par + 0.75 * (nodes[5]->par - nodes[4]->par);
        FIT_DATA_INFO data{};
        BNDRY_DATA_INFO bndry{};
        CNSTR_FIT_INFO fit{};
        fit.layout = &layout, fit.fit_data = &data, fit.bndry_data = &bndry;
        std::vector<WallPoint> full = {inside(0.5), on_side(0), on_side(1)};
        if (c.held == kFullSet) full.insert(full.begin() + 2, on_side(a));
        if (c.held == kOffTheSide) full.push_back(inside(a));
        data.points = FitPoints(full);
        if (c.held == kOwnSet) bndry.bndry_points[1] = FitPoints({on_side(0), on_side(a), on_side(1)});
        const int full_before = data.points->num_points;

        ASSERT_EQ(REBUILD_refine_bndry_pnt_list(square.get(), 2, a, b, info, &fit), 0);
        EXPECT_EQ(info->list_lengths[2], before + c.added);
        EXPECT_EQ(data.points->num_points, full_before + c.added);
        EXPECT_NEAR(Nodes(info->pnt_lists[2])[5 + c.added - 1]->pnt->params[1][0], b, 1e-12);
        if (c.held == kOwnSet) {
            ASSERT_EQ(bndry.bndry_points[1]->num_points, 4);
            EXPECT_DOUBLE_EQ(bndry.bndry_points[1]->params[1][2], b);
        }
        FFU_destruct_data_point_info(1, &data.points);
        for (auto*& set : bndry.bndry_points) FFU_destruct_data_point_info(1, &set);
        FreeRecord(info);
    }
    // A fit without its layout, knot arrays, data or point set cannot take the
    // new points: -2, its sets as they were.
    enum Missing { kLayout, kKnotArrays, kFitData, kPointSet };
    for (const Missing missing : {kLayout, kKnotArrays, kFitData, kPointSet}) {
        SCOPED_TRACE(missing);
        SRF_BNDRY_INFO* info = SquareSidesRecord();
        ASSERT_NE(info, nullptr);
        const auto nodes = Nodes(info->pnt_lists[2]);
        const double a = nodes[4]->par + 0.25 * (nodes[5]->par - nodes[4]->par);
        const double b = nodes[4]->par + 0.75 * (nodes[5]->par - nodes[4]->par);
        SRF_LAYOUT_INFO bare{};
        bare.num_knots_u = bare.num_knots_v = 2;
        FIT_DATA_INFO data{};
        BNDRY_DATA_INFO bndry{};
        CNSTR_FIT_INFO fit{};
        fit.layout = missing == kLayout ? nullptr : missing == kKnotArrays ? &bare : &layout;
        fit.fit_data = missing == kFitData ? nullptr : &data;
        fit.bndry_data = &bndry;
        if (missing != kPointSet) data.points = FitPoints({on_side(0), on_side(1)});
        DATA_POINT_INFO* kept = data.points;
        EXPECT_EQ(REBUILD_refine_bndry_pnt_list(square.get(), 2, a, b, info, &fit), -2);
        EXPECT_EQ(data.points, kept);
        if (kept) {
            EXPECT_EQ(kept->num_points, 2);
        }
        FFU_destruct_data_point_info(1, &data.points);
        FreeRecord(info);
    }
}
