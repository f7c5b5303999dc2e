// The surface rebuild's knot call-backs: clamping and moving knot candidates,
// local knot insertion where the sides miss (and everything that runs along an
// inserted knot), and the complexity elevation with its fall-back to knots.
#include "numerics/rebuild.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "bedrock/memory.h"
#include "calculus/records.h"
#include "calculus/surface.h"
#include "numera/dgeom.h"
#include "numera/types.h"
#include "numerics/cnstr_fit.h"
#include "numerics/ffm_records.h"
#include "numerics/ffu_records.h"
#include "numerics/rebuild_bndry.h"
#include "testsupport/fit_problem.h"
#include "testsupport/evaluator_memory.h"
#include "testsupport/records.h"

namespace {

using testsupport::FitRecord;
TEST(RebuildKnots, ClampsEachEndGroupOnItsOwn) {
    testsupport::MemoryBalance balance;
    struct Case {
        std::vector<double> in, out;
    } const cases[] = {{{0, 0, 0.5, 1, 1}, {0, 0, 0, 0.5, 1, 1, 1}},
                       {{0, 0, 0, 0.5, 1, 1}, {0, 0, 0, 0.5, 1, 1, 1}},
                       {{0, 0, 0.5, 1, 1, 1}, {0, 0, 0, 0.5, 1, 1, 1}},
                       {{0, 0, 0, 0.5, 1, 1, 1}, {0, 0, 0, 0.5, 1, 1, 1}}};
    for (const Case& c : cases) {
        FitRecord rec;
        rec.Layout(2, 2, c.in, c.in);
        REBUILD_clamp_layout_knots(rec.fit->layout);
        ASSERT_EQ(rec.fit->layout->num_knots_u, static_cast<int>(c.out.size()));
        for (std::size_t k = 0; k < c.out.size(); ++k) EXPECT_EQ(rec.fit->layout->knots_u[k], c.out[k]);
    }
    // A direction without knots is passed by, and so is a missing layout.
    FitRecord rec;
    rec.Layout(2, 2, {0, 0, 0.5, 1, 1}, {0, 0, 0.5, 1, 1});
    SRF_LAYOUT_INFO* l = rec.fit->layout;
    evfree(l->knots_v, "ev");
    l->knots_v = nullptr;
    REBUILD_clamp_layout_knots(l);
    EXPECT_EQ(l->num_knots_u, 7);
    EXPECT_EQ(l->num_knots_v, 5);
    EXPECT_EQ(l->knots_v, nullptr);
    REBUILD_clamp_layout_knots(nullptr);
    // Nor is a single knot made into a clamped vector.
    l->knots_v = static_cast<double*>(evallo(sizeof(double), "ev"));
    l->knots_v[0] = 0.5;
    l->num_knots_v = 1;
    REBUILD_clamp_layout_knots(l);
    EXPECT_EQ(l->num_knots_v, 1);
}

TEST(RebuildKnots, MovesCandidatesAwayFromKnots) {
    const double knots[] = {0, 0, 0, 0, 0.03, 0.5, 1, 1, 1, 1};
    const double even[] = {0, 0, 0, 0, 0.5, 1, 1, 1, 1};
    const double flat[] = {0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5};
    struct Case {
        double k, lo, hi, expect;
        double out_lo, out_hi;
        const double* knots;
        int span_count;
    } const cases[] = {
        {0.01, 0.0, 1.0, 0.3, 0.0, 1.0, knots, 2},         // 0.3 of the span from its start
        {0.99, 0.0, 1.0, 0.7, 0.0, 1.0, knots, 2},         // 0.3 of the span from its end
        {0.5, 0.0, 1.0, 0.5, 0.0, 1.0, knots, 2},          // far enough: stays
        {0.001, 0.0, 0.05, 0.025, 0.0, 0.05, knots, 2},    // the span's midpoint
        {0.001, 0.0, 0.03, 0.75, 0.5, 1.0, knots, 2},      // the widest span's midpoint
        {0.001, 0.0, 0.03, 0.25, 0.0, 0.5, even, 1},       // of equal widths the first
        {0.001, 0.0, 0.03, 0.015, 0.0, 0.03, nullptr, 2},  // no knots: the midpoint
        {0.001, 0.0, 0.03, 0.015, 0.0, 0.03, flat, 0},     // no span of positive width
    };
    for (const Case& c : cases) {
        double k = c.k, lo = c.lo, hi = c.hi;
        REBUILD_adjust_knot_location(&k, &lo, &hi, 0.02, 0.3, 3, c.span_count, c.knots);
        EXPECT_DOUBLE_EQ(k, c.expect) << c.k << " in [" << c.lo << ", " << c.hi << "]";
        EXPECT_EQ(lo, c.out_lo) << c.k;
        EXPECT_EQ(hi, c.out_hi) << c.k;
    }
}

namespace {

// A plane P(u, v) = (10 u, 10 v, 0) of degree 1, with a knot at v = 0.5.
testsupport::Surface PlaneWithAVKnot() {
    return testsupport::Surface(testsupport::MakeSurface(
        2, 2, {0, 0, 1, 1}, {0, 0, 0.5, 1, 1},
        {{0, 0, 0, 1}, {10, 0, 0, 1}, {0, 5, 0, 1}, {10, 5, 0, 1}, {0, 10, 0, 1}, {10, 10, 0, 1}}));
}

// The boundary record of its four sides (0: u = 0, 1: v = 0, 2: u = 1, 3: v = 1).
SRF_BNDRY_INFO* PlaneSides() {
    testsupport::Curve s0(testsupport::MakePolynomialCurve(2, {0, 0, 1, 1}, {{0, 0, 0}, {0, 10, 0}}));
    testsupport::Curve s1(testsupport::MakePolynomialCurve(2, {0, 0, 1, 1}, {{0, 0, 0}, {10, 0, 0}}));
    testsupport::Curve s2(testsupport::MakePolynomialCurve(2, {0, 0, 1, 1}, {{10, 0, 0}, {10, 10, 0}}));
    testsupport::Curve s3(testsupport::MakePolynomialCurve(2, {0, 0, 1, 1}, {{0, 10, 0}, {10, 10, 0}}));
    BCURVE_DATA* curves[4] = {s0.get(), s1.get(), s2.get(), s3.get()};
    int counts[4] = {0, 0, 0, 0};
    double* constraints[4] = {nullptr, nullptr, nullptr, nullptr};
    SRF_BNDRY_INFO* info = nullptr;
    EXPECT_EQ(
        REBUILD_construct_srf_bndry_info(curves, 4, counts, constraints, REBUILD_eval_crv_cb, nullptr, nullptr, &info),
        0);
    return info;
}

}  // namespace

// A knot for a failing boundary of constant u goes into the v knots of the
// insert surface (which the layout copies, its pole count following), of the
// current surface and of the iso-curve targets running along v, and the
// boundary lists of both sides along v (0 and 2) gain a node at it; the
// knot before it that the fit already holds a point at gains none.
TEST(RebuildKnots, AKnotOnAnInsertSurfaceReachesEverythingThatRunsAlongIt) {
    testsupport::MemoryBalance balance;
    testsupport::Surface source = PlaneWithAVKnot();
    BSURF_DATA* insert = FFU_copy_a_BSURF_DATA(source.get());
    BSURF_DATA* current = FFU_copy_a_BSURF_DATA(source.get());
    SRF_BNDRY_INFO* info = PlaneSides();
    FitRecord rec;
    rec.Layout(1, 1, {0, 0, 1, 1}, {0, 0, 0.5, 1, 1});
    // The fit's side points at v = 0, 0.5, 1 on u = 0 and on u = 1.
    DATA_POINT_INFO* points = rec.fit->fit_data->points = FFU_construct_data_point_info(24, 5, 6);
    for (int i = 0; i < 6; ++i) {
        points->params[0][i] = i < 3 ? 0.0 : 1.0;
        points->params[1][i] = 0.5 * (i % 3);
    }
    // The side sets: u = last (side 2) at v = 0, 0.5, 1, and v = first (side 1).
    BNDRY_DATA_INFO* bd = rec.fit->bndry_data;
    bd->bndry_points[1] = FFU_construct_data_point_info(24, 5, 3);
    bd->bndry_points[2] = FFU_construct_data_point_info(24, 5, 2);
    for (int i = 0; i < 3; ++i) bd->bndry_points[1]->params[0][i] = 1.0, bd->bndry_points[1]->params[1][i] = 0.5 * i;
    bd->bndry_points[2]->params[0][1] = 1.0;
    FIT_CNSTR_DATA_INFO* L = rec.fit->cnstr_data;
    L->iso_u_curves = testsupport::HostCopy(std::vector<BCURVE_DATA*>{em0918(source.get(), 1, 0.25)});
    L->iso_v_curves = testsupport::HostCopy(std::vector<BCURVE_DATA*>{em0918(source.get(), 2, 0.25)});
    L->num_iso_u = L->num_iso_v = 1;
    const int iso_knots[2] = {L->iso_u_curves[0]->pole_count, L->iso_v_curves[0]->pole_count};
    // The knot: in the gap of side 0's list that holds v = 0.5.
    DATA_PNT_LINK_LIST* node = info->pnt_lists[0];
    while (node->next && node->next->par <= 0.5) node = node->next;
    const double k = 0.5 + 0.5 * (node->next->par - 0.5);
    int lengths[4];
    for (int side = 0; side < 4; ++side) lengths[side] = info->list_lengths[side];

    CNSTR_FIT_DISCONT_INFO* d = rec.fit->discont_info;
    for (int b = 0; b < 4; ++b) d->level_met[b] = 0;
    d->level_met[0] = -1;
    d->max_dev[0][0] = 1.0;
    d->max_dev_param[0][0] = k;
    ASSERT_EQ(REBUILD_srf_knot_insertion_max_discont(rec.fit, 1e-9, info, insert, current), 0);
    const SRF_LAYOUT_INFO* l = rec.fit->layout;
    ASSERT_EQ(insert->num_knots_v, 6);
    EXPECT_EQ(current->num_knots_v, 6);
    EXPECT_EQ(insert->num_knots_u, 4);
    ASSERT_EQ(l->num_knots_v, 6);
    EXPECT_EQ(l->num_poles_v, 4);
    EXPECT_EQ(l->num_knots_u, 4);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(l->knots_v[i], insert->knots_v[i]);
        EXPECT_EQ(current->knots_v[i], insert->knots_v[i]);
    }
    EXPECT_DOUBLE_EQ(insert->knots_v[3], k);
    EXPECT_EQ(L->iso_u_curves[0]->pole_count, iso_knots[0] + 1);
    EXPECT_EQ(L->iso_v_curves[0]->pole_count, iso_knots[1]);
    for (int side = 0; side < 4; ++side) {
        const bool along_v = side == 0 || side == 2;
        EXPECT_EQ(info->list_lengths[side], lengths[side] + (along_v ? 1 : 0)) << side;
        if (!along_v) continue;
        int at_k = 0;
        for (DATA_PNT_LINK_LIST* n = info->pnt_lists[side]; n; n = n->next)
            if (n->pnt->params[1][0] == k) {
                ++at_k;
                EXPECT_EQ(n->pnt->params[0][0], side == 0 ? 0.0 : 1.0);
            }
        EXPECT_EQ(at_k, 1) << side;
    }
    EXPECT_EQ(rec.fit->fit_data->points->num_points, 8);
    // Side 2's points went into its own set (the fit's second), none into side 1's.
    ASSERT_EQ(bd->bndry_points[1]->num_points, 4);
    EXPECT_EQ(bd->bndry_points[1]->params[0][2], 1.0);
    EXPECT_EQ(bd->bndry_points[1]->params[1][2], k);
    EXPECT_EQ(bd->bndry_points[2]->num_points, 2);
    EXPECT_EQ(bd->bndry_points[0], nullptr);
    EXPECT_EQ(bd->bndry_points[3], nullptr);
    REBUILD_destruct_srf_bndry_info(info);
    SM_free(info);
    ev4350(insert);
    ev4350(current);
}

// The candidate's span is the insert surface's, not the layout's (which then
// copies the surface's knots): 0.45 lies within the gap of the surface's knot
// 0.5 and moves to 0.3 of its span from that end; the interior candidate
// alike (0.45 in u, where the layout but not the surface has a knot near).
// The sides along a new knot are refined on both halves of its span, in
// order, so that a knot beside a node of the list gains its node there.
TEST(RebuildKnots, AKnotTakesTheInsertSurfacesSpanAndRefinesBothHalves) {
    testsupport::MemoryBalance balance;
    testsupport::Surface source = PlaneWithAVKnot();
    BSURF_DATA* insert = FFU_copy_a_BSURF_DATA(source.get());
    SRF_BNDRY_INFO* info = PlaneSides();
    FitRecord rec;
    rec.Layout(1, 1, {0, 0, 0.5, 1, 1}, {0, 0, 1, 1});
    // The fit's side points at the corners only.
    DATA_POINT_INFO* points = rec.fit->fit_data->points = FFU_construct_data_point_info(24, 5, 4);
    for (int i = 0; i < 4; ++i) points->params[0][i] = i < 2 ? 0.0 : 1.0, points->params[1][i] = i % 2;
    const auto ordered = [&](int side) {
        for (DATA_PNT_LINK_LIST* n = info->pnt_lists[side]; n && n->next; n = n->next)
            if (!(n->par < n->next->par)) return false;
        return true;
    };
    const auto holds = [&](int side, int e, double k) {
        for (DATA_PNT_LINK_LIST* n = info->pnt_lists[side]; n; n = n->next)
            if (n->pnt->params[e][0] == k) return true;
        return false;
    };
    CNSTR_FIT_DISCONT_INFO* d = rec.fit->discont_info;
    for (int b = 0; b < 4; ++b) d->level_met[b] = 0;
    d->level_met[0] = -1;
    d->max_dev[0][0] = 1.0;
    d->max_dev_param[0][0] = 0.45;
    ASSERT_EQ(REBUILD_srf_knot_insertion_max_discont(rec.fit, 0.1, info, insert, nullptr), 0);
    const std::vector<double> want = {0, 0, 0.35, 0.5, 1, 1};
    const SRF_LAYOUT_INFO* l = rec.fit->layout;
    ASSERT_EQ(insert->num_knots_v, 6);
    ASSERT_EQ(l->num_knots_v, 6);
    EXPECT_EQ(l->num_poles_v, 4);
    for (int i = 0; i < 6; ++i) {
        EXPECT_DOUBLE_EQ(insert->knots_v[i], want[i]) << i;
        EXPECT_EQ(l->knots_v[i], insert->knots_v[i]) << i;
    }
    // A knot in the gap of side 0's list that holds 0.5, the end of its span.
    DATA_PNT_LINK_LIST* node = info->pnt_lists[0];
    while (node->next && node->next->par < 0.5) node = node->next;
    const double k = 0.5 - 0.5 * (0.5 - node->par);
    int lengths[4];
    for (int side = 0; side < 4; ++side) lengths[side] = info->list_lengths[side];
    d->max_dev_param[0][0] = k;
    ASSERT_EQ(REBUILD_srf_knot_insertion_max_discont(rec.fit, 1e-9, info, insert, nullptr), 0);
    ASSERT_EQ(insert->num_knots_v, 7);
    for (int side = 0; side < 4; ++side) {
        EXPECT_TRUE(ordered(side)) << side;
        if (side % 2 == 1) {
            EXPECT_EQ(info->list_lengths[side], lengths[side]) << side;
        }
    }
    EXPECT_TRUE(holds(0, 1, k));
    EXPECT_TRUE(holds(2, 1, k));

    d->level_met[0] = 0;
    d->max_interior_uv[0] = 0.45, d->max_interior_uv[1] = 0.36;  // v within the gap of 0.35
    ASSERT_EQ(REBUILD_srf_knot_insertion_max_data_dev(rec.fit, 0.1, info, insert, nullptr), 0);
    ASSERT_EQ(insert->num_knots_u, 5);
    EXPECT_DOUBLE_EQ(insert->knots_u[2], 0.45);
    ASSERT_EQ(l->num_knots_u, 5);
    EXPECT_EQ(l->knots_u[2], insert->knots_u[2]);
    EXPECT_EQ(insert->num_knots_v, 7);
    for (int side = 0; side < 4; ++side) EXPECT_TRUE(ordered(side)) << side;
    REBUILD_destruct_srf_bndry_info(info);
    SM_free(info);
    ev4350(insert);
}

// Candidates in the layout's knots (spans of a third): one near a knot moves
// to 0.3 of its span, one at the last knot into the last span; where no span
// leaves the gap free on both sides nothing is inserted (99), and a candidate
// outside the knots has no span (-2). Nothing changes but the knot inserted.
TEST(RebuildKnots, BoundaryCandidatesAreMovedIntoTheirSpansOrRefused) {
    testsupport::MemoryBalance balance;
    struct Case {
        double at, gap;
        int status;
        double knot;  // the new knot, none when 0
    } const cases[] = {
        {0.34, 0.02, 0, 1.0 / 3 + 0.1},
        {1.0, 0.02, 0, 2.0 / 3 + 0.7 / 3},
        {0.5, 0.2, REBUILD_NOTHING_CHANGED, 0},
        {1.5, 0.02, -2, 0},
    };
    for (const Case& c : cases) {
        FitRecord rec;
        const auto k = testsupport::UniformKnots(6, 3);
        rec.Layout(3, 3, k, k);
        CNSTR_FIT_DISCONT_INFO* d = rec.fit->discont_info;
        for (int b = 0; b < 4; ++b) d->level_met[b] = 0;
        d->level_met[1] = -1;
        d->max_dev[1][0] = 1.0;
        d->max_dev_param[1][0] = c.at;
        EXPECT_EQ(REBUILD_srf_knot_insertion_max_discont(rec.fit, c.gap, nullptr, nullptr, nullptr), c.status) << c.at;
        const SRF_LAYOUT_INFO* l = rec.fit->layout;
        const int added = c.knot > 0 ? 1 : 0;
        ASSERT_EQ(l->num_knots_v, 10 + added) << c.at;
        EXPECT_EQ(l->num_poles_v, 6 + added) << c.at;
        EXPECT_EQ(l->num_knots_u, 10);
        if (added) {
            EXPECT_DOUBLE_EQ(l->knots_v[c.at < 0.5 ? 5 : 6], c.knot) << c.at;
        }
    }
}

// Two failing boundaries of one direction whose worst points are closer than
// the gap share one knot, the larger deviation's (the second on a tie);
// farther apart each gets its own. Boundaries 2 and 3 take u knots. A
// boundary that passed takes no part in the pairing.
TEST(RebuildKnots, CloseMissesOfOneDirectionShareTheLargerDeviationsKnot) {
    testsupport::MemoryBalance balance;
    struct Case {
        int first;
        double dev[2], at[2];
        std::vector<double> knots;
        int fails = 3;  // 1 the first boundary, 2 the second, 3 both
    } const cases[] = {
        {0, {0.3, 0.2}, {0.41, 0.4101}, {0.41}},     {0, {0.2, 0.2}, {0.41, 0.4101}, {0.4101}},
        {0, {0.2, 0.3}, {0.41, 0.42}, {0.41, 0.42}}, {2, {0.3, 0.2}, {0.61, 0.6101}, {0.61}},
        {2, {0.2, 0.3}, {0.61, 0.6101}, {0.6101}},
        // A boundary failing alone keeps its knot beside a worse one that passed.
        {0, {0.2, 0.3}, {0.41, 0.4101}, {0.41}, 1},  {0, {0.3, 0.2}, {0.41, 0.4101}, {0.4101}, 2},
    };
    for (const Case& c : cases) {
        FitRecord rec;
        const auto k = testsupport::UniformKnots(6, 3);
        rec.Layout(3, 3, k, k);
        CNSTR_FIT_DISCONT_INFO* d = rec.fit->discont_info;
        for (int b = 0; b < 4; ++b) d->level_met[b] = 0;
        for (int s = 0; s < 2; ++s) {
            if (c.fails & (1 << s)) d->level_met[c.first + s] = -1;
            // The same worst point at every level, the level above one met too.
            for (int level = 0; level < 3; ++level) {
                d->max_dev[c.first + s][level] = c.dev[s];
                d->max_dev_param[c.first + s][level] = c.at[s];
            }
        }
        ASSERT_EQ(REBUILD_srf_knot_insertion_max_discont(rec.fit, 1e-3, nullptr, nullptr, nullptr), 0);
        const SRF_LAYOUT_INFO* l = rec.fit->layout;
        const bool u = c.first == 2;
        const double* knots = u ? l->knots_u : l->knots_v;
        const int count = u ? l->num_knots_u : l->num_knots_v;
        ASSERT_EQ(count, 10 + static_cast<int>(c.knots.size())) << c.first << " " << c.dev[0];
        EXPECT_EQ(u ? l->num_knots_v : l->num_knots_u, 10);
        for (double want : c.knots) EXPECT_NE(std::find(knots, knots + count, want), knots + count) << want;
    }
}

// The worst interior point gives one knot per direction, u first, unless a
// knot of that direction lies within the gap of it; with none to insert: 99;
// a candidate without a span ends the call (-2).
TEST(RebuildKnots, InteriorMissesTakeAKnotWhereNoneIsNear) {
    testsupport::MemoryBalance balance;
    FitRecord rec;
    rec.Layout(3, 3, {0, 0, 0, 0, 1, 1, 1, 1}, {0, 0, 0, 0, 0.5, 1, 1, 1, 1});
    CNSTR_FIT_DISCONT_INFO* d = rec.fit->discont_info;
    const SRF_LAYOUT_INFO* l = rec.fit->layout;
    struct Case {
        double u, v;
        int status, knots_u, knots_v;
    } const cases[] = {
        {0.25, 0.52, 0, 9, 9},                         // v within the gap of 0.5
        {0.27, 0.25, 0, 9, 10},                        // u within the gap of the new 0.25
        {0.26, 0.51, REBUILD_NOTHING_CHANGED, 9, 10},  // both near knots
        {0.6, 0.75, 0, 10, 11},                        // a knot in each direction
        {1.5, 0.5, -2, 10, 11},                        // u outside the knots: no span
    };
    for (const Case& c : cases) {
        d->max_interior_uv[0] = c.u, d->max_interior_uv[1] = c.v;
        EXPECT_EQ(REBUILD_srf_knot_insertion_max_data_dev(rec.fit, 0.05, nullptr, nullptr, nullptr), c.status);
        EXPECT_EQ(l->num_knots_u, c.knots_u) << c.u << " " << c.v;
        EXPECT_EQ(l->num_knots_v, c.knots_v) << c.u << " " << c.v;
    }
    EXPECT_NE(std::find(l->knots_u, l->knots_u + 9, 0.25), l->knots_u + 9);
    EXPECT_NE(std::find(l->knots_v, l->knots_v + 10, 0.25), l->knots_v + 10);
}

TEST(RebuildKnots, InsertsOneKnotForTwoCloseBoundaryMisses) {
    testsupport::MemoryBalance balance;
    FitRecord rec;
    const auto k = testsupport::UniformKnots(6, 3);
    rec.Layout(3, 3, k, k);
    CNSTR_FIT_DISCONT_INFO* d = rec.fit->discont_info;
    for (int b = 0; b < 4; ++b) d->level_met[b] = b < 2 ? -1 : 0;
    d->max_dev[0][0] = 0.1, d->max_dev[1][0] = 0.2;
    d->max_dev_param[0][0] = 0.41, d->max_dev_param[1][0] = 0.4101;
    ASSERT_EQ(REBUILD_srf_knot_insertion_max_discont(rec.fit, 1e-3, nullptr, nullptr, nullptr), 0);
    const SRF_LAYOUT_INFO* l = rec.fit->layout;
    EXPECT_EQ(l->num_knots_v, 11);
    EXPECT_EQ(l->num_poles_v, 7);
    EXPECT_EQ(l->num_knots_u, 10);
    EXPECT_DOUBLE_EQ(l->knots_v[5], 0.4101) << "the larger deviation's knot";
    // Nothing flagged: nothing inserted.
    for (int b = 0; b < 2; ++b) d->level_met[b] = 0;
    EXPECT_EQ(REBUILD_srf_knot_insertion_max_discont(rec.fit, 1e-3, nullptr, nullptr, nullptr),
              REBUILD_NOTHING_CHANGED);
}

TEST(RebuildKnots, GapNarrowsOverTheIterationsAndAFruitlessLocalInsertionTurnsToCommonVectors) {
    testsupport::MemoryBalance balance;
    FitRecord rec;
    const auto k = testsupport::UniformKnots(6, 3);
    rec.Layout(3, 3, k, k);
    CNSTR_FIT_DISCONT_INFO* d = rec.fit->discont_info;
    d->interior_ok = 1;
    for (int b = 0; b < 4; ++b) d->passed[b][0] = 1, d->level_met[b] = 0;
    d->passed[0][0] = 0;  // boundary u = first fails: v is refined
    REBUILD_KNOT_UPDATE_INFO update{};
    REBUILD_KNOT_INSERT_INFO r{};
    r.max_iterations = 20, r.call_counter = 1, r.gap_factor = 0.05, r.gap_early = 0.02, r.gap_late = 0.015;
    r.update = &update;
    BSURF_DATA* surface = nullptr;
    ASSERT_EQ(REBUILD_knot_insert_for_rebuild(&r, 1, &surface, rec.fit), 0);
    EXPECT_EQ(r.refine[0], 0);
    EXPECT_EQ(r.refine[1], 1);
    EXPECT_DOUBLE_EQ(update.gap, 0.01975);
    EXPECT_EQ(update.local_insert, 0);
    EXPECT_EQ(r.call_counter, 2);
    // From the fourth call on knots are inserted locally; a boundary that
    // failed without a deviation to place (its level met) gives nothing, the
    // interior is met: 99, after which common vectors follow the knots.
    r.call_counter = 4;
    rec.fit->layout->num_poles_u = rec.fit->layout->num_poles_v = 7;  // grown by the termination
    ASSERT_EQ(REBUILD_knot_insert_for_rebuild(&r, 4, &surface, rec.fit), 0);
    EXPECT_EQ(update.local_insert, 1);
    EXPECT_EQ(r.common_only, 1);
    EXPECT_EQ(rec.fit->layout->num_poles_u, 6) << "the pole count of the knots";
    EXPECT_EQ(rec.fit->layout->num_poles_v, 6) << "the pole count of the knots";
    // Nothing flagged: no update, the counter stays; a record or fit missing: -2.
    d->passed[0][0] = 1;
    update.gap = -1.0;
    ASSERT_EQ(REBUILD_knot_insert_for_rebuild(&r, 5, &surface, rec.fit), 0);
    EXPECT_EQ(r.call_counter, 5);
    EXPECT_EQ(update.gap, -1.0);
    EXPECT_EQ(REBUILD_knot_insert_for_rebuild(nullptr, 5, &surface, rec.fit), -2);
    EXPECT_EQ(REBUILD_knot_insert_for_rebuild(&r, 5, &surface, nullptr), -2);
    r.update = nullptr;
    EXPECT_EQ(REBUILD_knot_insert_for_rebuild(&r, 5, &surface, rec.fit), -2);
    r.update = &update;
    CNSTR_FIT_DISCONT_INFO* results = rec.fit->discont_info;
    rec.fit->discont_info = nullptr;
    EXPECT_EQ(REBUILD_knot_insert_for_rebuild(&r, 5, &surface, rec.fit), -2);
    rec.fit->discont_info = results;
}

// The gap is measured in the knot range of the flagged direction, of v when
// both are flagged; local insertion waits while a flagged direction has no
// knots (whose common vector then needs sets: -2), not for one unflagged.
TEST(RebuildKnots, TheGapTakesTheFlaggedRangeAndLocalInsertionNeedsTheFlaggedKnots) {
    testsupport::MemoryBalance balance;
    struct Case {
        std::vector<int> failing;
        bool knots_u, knots_v;
        double gap;
        int local, status;
    } const cases[] = {
        {{2}, true, true, 0.0395, 1, 0},    // u flagged: its range 2
        {{0, 2}, true, true, 0.01975, 1, 0},  // both: the range of v, 1
        {{2}, false, true, 0.0, 0, -2},     // u flagged without knots
        {{2}, true, false, 0.0395, 1, 0},   // v without knots, not flagged
    };
    for (const Case& c : cases) {
        FitRecord rec;
        rec.Layout(3, 3, testsupport::UniformKnots(6, 3, 0.0, 2.0), testsupport::UniformKnots(6, 3));
        SRF_LAYOUT_INFO* l = rec.fit->layout;
        for (auto [keep, knots] : {std::pair{c.knots_u, &l->knots_u}, std::pair{c.knots_v, &l->knots_v}})
            if (!keep) evfree(*knots, "ev"), *knots = nullptr;
        CNSTR_FIT_DISCONT_INFO* d = rec.fit->discont_info;
        d->interior_ok = 1;
        for (int b = 0; b < 4; ++b) d->passed[b][0] = 1, d->level_met[b] = 0;
        for (int b : c.failing) d->passed[b][0] = 0;
        REBUILD_KNOT_UPDATE_INFO update{};
        REBUILD_KNOT_INSERT_INFO r{};
        r.max_iterations = 20, r.call_counter = 4, r.gap_factor = 0.05, r.gap_early = 0.02, r.gap_late = 0.015;
        r.update = &update;
        BSURF_DATA* surface = nullptr;
        EXPECT_EQ(REBUILD_knot_insert_for_rebuild(&r, 1, &surface, rec.fit), c.status) << c.failing.size();
        EXPECT_DOUBLE_EQ(update.gap, c.gap) << c.failing.size() << c.knots_u << c.knots_v;
        EXPECT_EQ(update.local_insert, c.local) << c.failing.size() << c.knots_u << c.knots_v;
    }
}

// Common knot vectors: a direction whose knot count no longer fits its degree
// and pole count gets a vector over the sets of the curves that run along it
// (u over the constant-v sets, direction 1; v over the constant-u sets), of
// its own degree; a direction that fits keeps its vector. Missing sets, or
// sets that give no vector of that many knots: -2, the layout as it was.
TEST(RebuildKnots, CommonKnotVectorsFollowTheSetsRunningAlongEachDirection) {
    testsupport::MemoryBalance balance;
    // The constant-u sets crowd their points low in v, the constant-v sets high
    // in u. The knots are averaged over the caller's sets: the copies, which
    // only take repair points, here of the constant-v sets lie low in u.
    const double t[2][6] = {{0, 0.05, 0.1, 0.2, 0.3, 1}, {0, 0.7, 0.8, 0.85, 0.9, 1}};
    const double low[6] = {0, 0.1, 0.2, 0.3, 0.4, 1};
    DATA_POINT_INFO* sets[2][2];
    DATA_POINT_INFO* copies[2][2];
    REBUILD_KNOT_UPDATE_INFO update{};
    for (int d = 0; d < 2; ++d) {
        for (int s = 0; s < 2; ++s) {
            sets[d][s] = FFU_construct_data_point_info(24, 5, 6);
            for (int i = 0; i < 6; ++i) sets[d][s]->params[0][i] = t[d][i];
            copies[d][s] = FFU_copy_data_point_info(sets[d][s]);
            if (d == 1) std::copy(low, low + 6, copies[d][s]->params[0]);
        }
        update.num_sets[d] = 2, update.sets[d] = sets[d], update.set_copies[d] = copies[d];
    }
    FitRecord rec;
    rec.Layout(2, 3, {0, 0, 0, 1, 1, 1}, {0, 0, 0, 0, 1, 1, 1, 1});
    SRF_LAYOUT_INFO* l = rec.fit->layout;
    l->num_poles_u = 4, l->num_poles_v = 5;
    ASSERT_EQ(REBUILD_update_knot_vectors(&update, nullptr, rec.fit), 0);
    ASSERT_EQ(l->num_knots_u, 7);
    ASSERT_EQ(l->num_knots_v, 9);
    EXPECT_GT(l->knots_u[3], 0.5) << "u over the constant-v sets";
    EXPECT_LT(l->knots_v[4], 0.5) << "v over the constant-u sets";
    const double* u_knots = l->knots_u;
    l->num_poles_v = 6;
    ASSERT_EQ(REBUILD_update_knot_vectors(&update, nullptr, rec.fit), 0);
    EXPECT_EQ(l->knots_u, u_knots);
    EXPECT_EQ(l->num_knots_v, 10);
    evfree(l->knots_v, "ev");
    l->knots_v = nullptr;  // a count that fits without its knots
    ASSERT_EQ(REBUILD_update_knot_vectors(&update, nullptr, rec.fit), 0);
    EXPECT_NE(l->knots_v, nullptr);
    EXPECT_EQ(l->num_knots_v, 10);
    l->num_poles_u = 5;
    update.sets[1] = nullptr;
    EXPECT_EQ(REBUILD_update_knot_vectors(&update, nullptr, rec.fit), -2);
    update.sets[1] = sets[1];
    l->num_poles_u = 7;  // more poles than the sets have points
    EXPECT_EQ(REBUILD_update_knot_vectors(&update, nullptr, rec.fit), -2);
    EXPECT_EQ(l->num_knots_u, 7);
    EXPECT_EQ(l->knots_u, u_knots);
    for (int d = 0; d < 2; ++d) {
        FFU_destruct_data_point_info(2, sets[d]);
        FFU_destruct_data_point_info(2, copies[d]);
    }
}

// Local knot updates in the layout (no insert surface), whose knots give the
// spans, and in the current surface: a boundary miss takes its knot and the
// interior is not tried; with no boundary knot a met interior gives 99 and a
// missed one its knot. Without a surface pointer, or records: -2.
TEST(RebuildKnots, LocalUpdatesTryTheBoundariesThenAMissedInterior) {
    testsupport::MemoryBalance balance;
    FitRecord rec;
    rec.Layout(1, 1, {0, 0, 1, 1}, {0, 0, 0.5, 1, 1});
    const SRF_LAYOUT_INFO* l = rec.fit->layout;
    // The current surface's knots are not the layout's.
    BSURF_DATA* surface = testsupport::MakeSurface(
        2, 2, {0, 0, 0.5, 1, 1}, {0, 0, 1, 1}, {{0, 0, 0, 1}, {5, 0, 0, 1}, {10, 0, 0, 1}, {0, 10, 0, 1}, {5, 10, 0, 1}, {10, 10, 0, 1}});
    CNSTR_FIT_DISCONT_INFO* d = rec.fit->discont_info;
    for (int b = 0; b < 4; ++b) d->level_met[b] = 0;
    d->level_met[0] = -1;
    d->max_dev[0][0] = 1.0;
    d->max_dev_param[0][0] = 0.45;  // within the gap of the layout's 0.5: moved to 0.35
    d->interior_ok = 0;
    d->max_interior_uv[0] = 0.55, d->max_interior_uv[1] = 0.5;
    REBUILD_KNOT_UPDATE_INFO update{};
    update.local_insert = 1, update.gap = 0.1;
    ASSERT_EQ(REBUILD_update_knot_vectors(&update, &surface, rec.fit), 0);
    ASSERT_EQ(l->num_knots_v, 6);
    EXPECT_DOUBLE_EQ(l->knots_v[2], 0.35);
    ASSERT_EQ(surface->num_knots_v, 5);
    EXPECT_DOUBLE_EQ(surface->knots_v[2], 0.35);
    EXPECT_EQ(l->num_knots_u, 4) << "the interior is not tried";
    d->level_met[0] = 0;
    d->interior_ok = 1;
    EXPECT_EQ(REBUILD_update_knot_vectors(&update, &surface, rec.fit), REBUILD_NOTHING_CHANGED);
    EXPECT_EQ(l->num_knots_u, 4);
    d->interior_ok = 0;
    ASSERT_EQ(REBUILD_update_knot_vectors(&update, &surface, rec.fit), 0);
    ASSERT_EQ(l->num_knots_u, 5);
    EXPECT_DOUBLE_EQ(l->knots_u[2], 0.55);
    ASSERT_EQ(surface->num_knots_u, 6);
    EXPECT_DOUBLE_EQ(surface->knots_u[3], 0.55);
    EXPECT_EQ(l->num_knots_v, 6);
    EXPECT_EQ(REBUILD_update_knot_vectors(&update, nullptr, rec.fit), -2);
    EXPECT_EQ(REBUILD_update_knot_vectors(nullptr, &surface, rec.fit), -2);
    EXPECT_EQ(REBUILD_update_knot_vectors(&update, &surface, nullptr), -2);
    SRF_LAYOUT_INFO* layout = rec.fit->layout;
    rec.fit->layout = nullptr;
    EXPECT_EQ(REBUILD_update_knot_vectors(&update, &surface, rec.fit), -2);
    update.local_insert = 0;
    EXPECT_EQ(REBUILD_update_knot_vectors(&update, &surface, rec.fit), -2);
    rec.fit->layout = layout;
    ev4350(surface);
}

// Local insertion waits while a direction that may be raised is a single
// span, whether or not that direction is the one being refined: its degree
// grows, and the knot vectors are made anew for it.
TEST(RebuildKnots, ASingleSpanDirectionThatMayBeRaisedKeepsTheKnotsCommon) {
    testsupport::MemoryBalance balance;
    FitRecord rec;
    rec.Layout(2, 3, {0, 0, 0, 1, 1, 1}, testsupport::UniformKnots(6, 3));
    CNSTR_FIT_DISCONT_INFO* d = rec.fit->discont_info;
    d->interior_ok = 1;
    for (int b = 0; b < 4; ++b) d->passed[b][0] = 1, d->level_met[b] = 0;
    d->passed[0][0] = 0;  // v is refined, u (a single span of
                          // another degree) is not
    struct Case {
        int raise_u;
        int local;
    };
    for (const Case& c : {Case{1, 0}, Case{0, 1}}) {
        REBUILD_KNOT_UPDATE_INFO update{};
        REBUILD_KNOT_INSERT_INFO r{};
        r.max_iterations = 20, r.call_counter = 4, r.gap_factor = 0.05, r.gap_early = 0.02, r.gap_late = 0.015;
        r.raise_degree[0] = c.raise_u, r.raise_degree[1] = 1;
        r.update = &update;
        BSURF_DATA* surface = nullptr;
        ASSERT_EQ(REBUILD_knot_insert_for_rebuild(&r, 4, &surface, rec.fit), 0);
        EXPECT_EQ(r.refine[0], 0);
        EXPECT_EQ(update.local_insert, c.local) << "raise u " << c.raise_u;
    }
}

// The iso-curve targets take the layout's knots they lack: those running
// along u (of constant v) the u knots, those along v the v knots, every
// target of the direction alike.
TEST(RebuildKnots, IsoCurveTargetsTakeTheKnotsOfTheDirectionTheyRunAlong) {
    testsupport::MemoryBalance balance;
    FitRecord rec;
    rec.Layout(2, 3, {0, 0, 0, 0.5, 1, 1, 1}, {0, 0, 0, 0, 0.25, 0.75, 1, 1, 1, 1});
    const auto line = [](int order, double y) {
        std::vector<double> knots(2 * order, 0.0);
        std::fill(knots.begin() + order, knots.end(), 1.0);
        std::vector<Orvo::Math::Point3> poles;
        for (int i = 0; i < order; ++i) poles.push_back({double(i), y, 0.0});
        return testsupport::MakePolynomialCurve(order, knots, poles);
    };
    FIT_CNSTR_DATA_INFO* L = rec.fit->cnstr_data;
    L->iso_v_curves = testsupport::HostCopy(std::vector<BCURVE_DATA*>{line(3, 0.0), line(3, 1.0)});
    L->iso_u_curves = testsupport::HostCopy(std::vector<BCURVE_DATA*>{line(4, 0.5)});
    L->num_iso_v = 2, L->num_iso_u = 1;
    REBUILD_KNOT_INSERT_INFO r{};
    ASSERT_EQ(REBUILD_add_knots_to_iso_crvs(&r, 1, nullptr, rec.fit), 0);
    EXPECT_EQ(L->iso_v_curves[0]->pole_count, 3) << "no direction flagged: nothing added";
    EXPECT_EQ(L->iso_u_curves[0]->pole_count, 4) << "no direction flagged: nothing added";
    r.refine[1] = 1;
    ASSERT_EQ(REBUILD_add_knots_to_iso_crvs(&r, 1, nullptr, rec.fit), 0);
    const std::vector<double> along_u = {0, 0, 0, 0.5, 1, 1, 1}, along_v = {0, 0, 0, 0, 0.25, 0.75, 1, 1, 1, 1};
    // Knots the targets hold already are not added again; records missing: nothing, 0.
    for (int call = 0; call < 2; ++call) {
        if (call == 1) {
            ASSERT_EQ(REBUILD_add_knots_to_iso_crvs(&r, 2, nullptr, rec.fit), 0);
        }
        for (const BCURVE_DATA* c : {L->iso_v_curves[0], L->iso_v_curves[1], L->iso_u_curves[0]}) {
            const std::vector<double>& want = c->order == 3 ? along_u : along_v;
            ASSERT_EQ(c->pole_count + c->order, static_cast<int>(want.size())) << c->order << " call " << call;
            for (std::size_t k = 0; k < want.size(); ++k) EXPECT_DOUBLE_EQ(c->knots[k], want[k]) << c->order;
        }
    }
    rec.Layout(2, 3, {0, 0, 0, 0.4, 1, 1, 1}, {0, 0, 0, 0, 0.25, 0.75, 1, 1, 1, 1});
    EXPECT_EQ(REBUILD_add_knots_to_iso_crvs(nullptr, 3, nullptr, rec.fit), 0);
    EXPECT_EQ(REBUILD_add_knots_to_iso_crvs(&r, 3, nullptr, nullptr), 0);
    SRF_LAYOUT_INFO* layout = rec.fit->layout;
    rec.fit->layout = nullptr;
    EXPECT_EQ(REBUILD_add_knots_to_iso_crvs(&r, 3, nullptr, rec.fit), 0);
    rec.fit->layout = layout;
    rec.fit->cnstr_data = nullptr;
    EXPECT_EQ(REBUILD_add_knots_to_iso_crvs(&r, 3, nullptr, rec.fit), 0);
    rec.fit->cnstr_data = L;
    EXPECT_EQ(L->iso_v_curves[0]->pole_count, 4) << "0.4 not added";
}

TEST(RebuildKnots, CornerPolesFollowTheGrownLayoutOnlyWhenTheListStartsWithThem) {
    testsupport::MemoryBalance balance;
    FitRecord rec;
    rec.Layout(3, 3, testsupport::UniformKnots(7, 3), testsupport::UniformKnots(8, 3));
    REBUILD_KNOT_INSERT_INFO r{};
    r.refine[0] = 1;
    rec.Fixed({0, 0, 5, 5}, {0, 5, 0, 5}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0});
    ASSERT_EQ(REBUILD_add_knots_to_iso_crvs(&r, 1, nullptr, rec.fit), 0);
    const FIT_CNSTR_DATA_INFO* L = rec.fit->cnstr_data;
    const int want_i[4] = {0, 0, 6, 6}, want_j[4] = {0, 7, 0, 7};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(L->fixed_i[k], want_i[k]);
        EXPECT_EQ(L->fixed_j[k], want_j[k]);
    }
    FitRecord other;
    other.Layout(3, 3, testsupport::UniformKnots(7, 3), testsupport::UniformKnots(8, 3));
    other.Fixed({3, 0, 1, 2}, {4, 0, 1, 2}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0});
    ASSERT_EQ(REBUILD_add_knots_to_iso_crvs(&r, 1, nullptr, other.fit), 0);
    // A list of three is no list of corners, whatever its arrays hold beyond it.
    FitRecord three;
    three.Layout(3, 3, testsupport::UniformKnots(7, 3), testsupport::UniformKnots(8, 3));
    three.Fixed({0, 0, 5, 5}, {0, 5, 0, 5}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0});
    three.fit->cnstr_data->num_fixed = 3;
    ASSERT_EQ(REBUILD_add_knots_to_iso_crvs(&r, 1, nullptr, three.fit), 0);
    EXPECT_EQ(three.fit->cnstr_data->fixed_i[2], 5);
    EXPECT_EQ(three.fit->cnstr_data->fixed_j[1], 5);
    const int other_i[4] = {3, 0, 1, 2}, other_j[4] = {4, 0, 1, 2};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(other.fit->cnstr_data->fixed_i[k], other_i[k]) << "an interior fixed pole is no corner";
        EXPECT_EQ(other.fit->cnstr_data->fixed_j[k], other_j[k]) << "an interior fixed pole is no corner";
    }
}

// A bicubic sheet with waves over the given knots (4 x 5 poles in the tests
// below: a single span along u).
testsupport::Surface WavySingleSpanSheet(const std::vector<double>& ku, const std::vector<double>& kv,
                                         int order_u = 4) {
    std::vector<testsupport::P4> pts;
    const int nu = static_cast<int>(ku.size()) - order_u, nv = static_cast<int>(kv.size()) - 4;
    for (int j = 0; j < nv; ++j)
        for (int i = 0; i < nu; ++i) pts.push_back({double(i), double(j), std::sin(1.0 * i + 0.7 * j), 1.0});
    return testsupport::Surface(testsupport::MakeSurface(order_u, 4, ku, kv, pts));
}

// A current surface that is the insert surface takes the knot once (a
// second insertion into a cubic would double it).
TEST(RebuildKnots, ASurfaceGivenAsInsertAndCurrentTakesTheKnotOnce) {
    testsupport::MemoryBalance balance;
    const std::vector<double> ku = {0, 0, 0, 0, 1, 1, 1, 1}, kv = testsupport::UniformKnots(5, 3);
    testsupport::Surface source = WavySingleSpanSheet(ku, kv);
    BSURF_DATA* surface = FFU_copy_a_BSURF_DATA(source.get());
    FitRecord rec;
    rec.Layout(3, 3, ku, kv);
    CNSTR_FIT_DISCONT_INFO* d = rec.fit->discont_info;
    for (int b = 0; b < 4; ++b) d->level_met[b] = 0;
    d->level_met[0] = -1;
    d->max_dev[0][0] = 1.0;
    d->max_dev_param[0][0] = 0.3;
    ASSERT_EQ(REBUILD_srf_knot_insertion_max_discont(rec.fit, 1e-3, nullptr, surface, surface), 0);
    EXPECT_EQ(surface->num_knots_v, 10);
    EXPECT_EQ(rec.fit->layout->num_knots_v, 10);
    EXPECT_EQ(std::count(surface->knots_v, surface->knots_v + surface->num_knots_v, 0.3), 1);
    ev4350(surface);
}

// Beyond its degree limit a failing direction takes a knot while its span
// limit allows (none after); without degree raising it takes a knot; a
// direction of several spans that may still be raised stops the elevation
// with 99 (nothing changed).
TEST(RebuildKnots, ElevationFallsBackToKnotsWithinTheLimits) {
    testsupport::MemoryBalance balance;
    const std::vector<double> ku = {0, 0, 0, 0, 1, 1, 1, 1}, kv = testsupport::UniformKnots(5, 3);
    testsupport::Surface source = WavySingleSpanSheet(ku, kv);
    struct Case {
        int boundary, raise, max_degree, max_spans;
        int status, degree_u, knots_u, degree_v, knots_v;
    } const cases[] = {
        {2, 1, 3, 10, 0, 3, 9, 3, 9},                        // u at its degree limit: a knot
        {2, 1, 3, 1, REBUILD_NOTHING_CHANGED, 3, 8, 3, 9},   // and at its span limit: nothing
        {2, 0, 5, 10, 0, 3, 9, 3, 9},                        // no raising: a knot
        {0, 1, 5, 10, REBUILD_NOTHING_CHANGED, 3, 8, 3, 9},  // v has two spans: stop
    };
    for (const Case& c : cases) {
        FitRecord rec;
        rec.Layout(3, 3, ku, kv);
        CNSTR_FIT_DISCONT_INFO* d = rec.fit->discont_info;
        for (int b = 0; b < 4; ++b) d->level_met[b] = 0;
        d->level_met[c.boundary] = -1;
        d->max_dev[c.boundary][0] = 1.0;
        d->max_dev_param[c.boundary][0] = 0.4;
        BSURF_DATA* surface = FFU_copy_a_BSURF_DATA(source.get());
        BSURF_DATA* second = nullptr;
        const int raise[2] = {c.raise, c.raise}, max_degree[2] = {c.max_degree, c.max_degree};
        const int max_spans[2] = {c.max_spans, c.max_spans};
        EXPECT_EQ(
            REBUILD_srf_complexity_elevation(rec.fit, 1e-3, raise, max_degree, max_spans, nullptr, &surface, &second),
            c.status)
            << c.boundary << " " << c.raise << " " << c.max_degree << " " << c.max_spans;
        const SRF_LAYOUT_INFO* l = rec.fit->layout;
        EXPECT_EQ(l->degree_u, c.degree_u);
        EXPECT_EQ(l->num_knots_u, c.knots_u);
        EXPECT_EQ(surface->num_knots_u, c.knots_u);
        EXPECT_EQ(l->degree_v, c.degree_v);
        EXPECT_EQ(l->num_knots_v, c.knots_v);
        ev4350(surface);
    }
    FitRecord rec;
    rec.Layout(3, 3, ku, kv);
    BSURF_DATA* surface = nullptr;
    const int one[2] = {1, 1}, five[2] = {5, 5};
    EXPECT_EQ(REBUILD_srf_complexity_elevation(rec.fit, 1e-3, one, five, five, nullptr, nullptr, &surface), -2);
    EXPECT_EQ(REBUILD_srf_complexity_elevation(rec.fit, 1e-3, one, five, five, nullptr, &surface, nullptr), -2);
    EXPECT_EQ(REBUILD_srf_complexity_elevation(nullptr, 1e-3, one, five, five, nullptr, &surface, &surface), -2);
    EXPECT_EQ(REBUILD_srf_complexity_elevation(rec.fit, 1e-3, nullptr, five, five, nullptr, &surface, &surface), -2);
    EXPECT_EQ(REBUILD_srf_complexity_elevation(rec.fit, 1e-3, one, nullptr, five, nullptr, &surface, &surface), -2);
    EXPECT_EQ(REBUILD_srf_complexity_elevation(rec.fit, 1e-3, one, five, nullptr, nullptr, &surface, &surface), -2);
    // A fit without its results is refused by every insertion, and a
    // direction without knots by the interior one.
    CNSTR_FIT_DISCONT_INFO* results = rec.fit->discont_info;
    rec.fit->discont_info = nullptr;
    EXPECT_EQ(REBUILD_srf_complexity_elevation(rec.fit, 1e-3, one, five, five, nullptr, &surface, &surface), -2);
    EXPECT_EQ(REBUILD_srf_knot_insertion_max_discont(rec.fit, 1e-3, nullptr, nullptr, nullptr), -2);
    EXPECT_EQ(REBUILD_srf_knot_insertion_max_data_dev(rec.fit, 1e-3, nullptr, nullptr, nullptr), -2);
    rec.fit->discont_info = results;
    SRF_LAYOUT_INFO* l = rec.fit->layout;
    evfree(l->knots_u, "ev");
    l->knots_u = nullptr;
    results->max_interior_uv[0] = results->max_interior_uv[1] = 0.4;
    EXPECT_EQ(REBUILD_srf_knot_insertion_max_data_dev(rec.fit, 1e-3, nullptr, nullptr, nullptr), -2);
    EXPECT_EQ(l->num_knots_v, 9);
}

// The second surface follows: it is raised with the surface to the same
// orders, and a second surface already of a higher order cannot be (-2); a
// knot goes into it too while the layout takes the surface's knots. With no
// surface there is nothing to raise (99).
TEST(RebuildKnots, ElevationTakesTheSecondSurfaceAlong) {
    testsupport::MemoryBalance balance;
    const std::vector<double> ku = {0, 0, 0, 0, 1, 1, 1, 1}, kv = testsupport::UniformKnots(5, 3);
    testsupport::Surface source = WavySingleSpanSheet(ku, kv);
    struct Case {
        int boundary, max_degree;
        std::vector<double> second_ku, second_kv;
        int status, order_u;
        int second_order_u = 4;
    } const cases[] = {
        {2, 5, ku, kv, 0, 5},                                       // raised together
        {2, 5, {0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1}, kv, -2, 6, 6},  // the second of order 6
        {0, 3, ku, {0, 0, 0, 0, 0.3, 1, 1, 1, 1}, 0, 4},            // a v knot into both
    };
    for (const Case& c : cases) {
        FitRecord rec;
        rec.Layout(3, 3, ku, kv);
        CNSTR_FIT_DISCONT_INFO* d = rec.fit->discont_info;
        for (int b = 0; b < 4; ++b) d->level_met[b] = 0;
        d->level_met[c.boundary] = -1;
        d->max_dev[c.boundary][0] = 1.0;
        d->max_dev_param[c.boundary][0] = 0.4;
        BSURF_DATA* surface = FFU_copy_a_BSURF_DATA(source.get());
        testsupport::Surface other = WavySingleSpanSheet(c.second_ku, c.second_kv, c.second_order_u);
        BSURF_DATA* second = FFU_copy_a_BSURF_DATA(other.get());
        const int raise[2] = {1, 1}, max_degree[2] = {c.max_degree, c.max_degree}, max_spans[2] = {10, 10};
        EXPECT_EQ(
            REBUILD_srf_complexity_elevation(rec.fit, 1e-3, raise, max_degree, max_spans, nullptr, &surface, &second),
            c.status)
            << c.boundary;
        if (c.order_u) {
            EXPECT_EQ(second->order_u, c.order_u) << c.boundary;
        }
        if (c.boundary == 0) {
            const SRF_LAYOUT_INFO* l = rec.fit->layout;
            const std::vector<double> want = {0, 0, 0, 0, 0.4, 0.5, 1, 1, 1, 1};
            ASSERT_EQ(l->num_knots_v, 10);
            for (int k = 0; k < 10; ++k) EXPECT_DOUBLE_EQ(l->knots_v[k], want[k]) << k;
            EXPECT_EQ(second->num_knots_v, 10);
        }
        ev4350(surface);
        ev4350(second);
    }
    FitRecord rec;
    rec.Layout(3, 3, ku, kv);
    CNSTR_FIT_DISCONT_INFO* d = rec.fit->discont_info;
    for (int b = 0; b < 4; ++b) d->level_met[b] = 0;
    d->level_met[2] = -1;
    BSURF_DATA* none = nullptr;
    BSURF_DATA* second = nullptr;
    const int raise[2] = {1, 1}, five[2] = {5, 5}, ten[2] = {10, 10};
    EXPECT_EQ(REBUILD_srf_complexity_elevation(rec.fit, 1e-3, raise, five, ten, nullptr, &none, &second),
              REBUILD_NOTHING_CHANGED);
    EXPECT_EQ(rec.fit->layout->degree_u, 3);
}

TEST(RebuildKnots, ElevationRaisesSingleSpanDirectionsAndReportsAChangeMadeBeforeItStops) {
    testsupport::MemoryBalance balance;
    const std::vector<double> ku = {0, 0, 0, 0, 1, 1, 1, 1}, kv = testsupport::UniformKnots(5, 3);
    testsupport::Surface source = WavySingleSpanSheet(ku, kv);
    FitRecord rec;
    rec.Layout(3, 3, ku, kv);
    CNSTR_FIT_DISCONT_INFO* d = rec.fit->discont_info;
    for (int b = 0; b < 4; ++b) d->level_met[b] = 0;
    d->level_met[2] = -1;  // a boundary of constant v: u is refined
    BSURF_DATA* surface = FFU_copy_a_BSURF_DATA(source.get());
    BSURF_DATA* second = nullptr;
    const int raise[2] = {1, 1}, max_degree[2] = {5, 5}, max_spans[2] = {10, 10};
    ASSERT_EQ(REBUILD_srf_complexity_elevation(rec.fit, 1e-3, raise, max_degree, max_spans, nullptr, &surface, &second),
              0);
    const SRF_LAYOUT_INFO* l = rec.fit->layout;
    EXPECT_EQ(l->degree_u, 4);
    EXPECT_EQ(l->num_poles_u, 5);
    EXPECT_EQ(l->num_knots_u, 10);
    EXPECT_EQ(surface->order_u, 5);
    // The same surface, of one degree more.
    for (double u : {0.0, 0.3, 0.8})
        for (double v : {0.0, 0.45, 1.0}) {
            const double uv[2] = {u, v};
            SRF_VALUE a, b;
            ev4300(surface, SRF_REQ_ALL, uv, &a);
            ev4300(source.get(), SRF_REQ_ALL, uv, &b);
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(a.position[c], b.position[c], 1e-12);
        }
    // Now v fails too but has two spans: u is raised again and that change is
    // reported although v cannot be raised.
    d->level_met[0] = -1;
    EXPECT_EQ(REBUILD_srf_complexity_elevation(rec.fit, 1e-3, raise, max_degree, max_spans, nullptr, &surface, &second),
              0);
    EXPECT_EQ(l->degree_u, 5);
    EXPECT_EQ(l->degree_v, 3);
    // Both at their limits and nothing flagged: nothing changes.
    for (int b = 0; b < 4; ++b) d->level_met[b] = 0;
    EXPECT_EQ(REBUILD_srf_complexity_elevation(rec.fit, 1e-3, raise, max_degree, max_spans, nullptr, &surface, &second),
              REBUILD_NOTHING_CHANGED);
    ev4350(surface);
}

}  // namespace
