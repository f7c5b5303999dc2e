// Boundary data of the surface rebuild: the curve call-back, point lists and
// their thinning, the boundary record and its release (also after a failed
// list), wall data points, the feasibility review and the continuity check
// against walls.
#include "numerics/rebuild_bndry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

#include "bedrock/memory.h"
#include "calculus/bspline.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "docutools/docutools.h"
#include "numerics/ffu_records.h"
#include "numerics/ffu_wall.h"
#include "testsupport/evaluator_memory.h"
#include "testsupport/fitting.h"
#include "testsupport/kernel.h"
#include "testsupport/records.h"
#include "rebuild_bndry_fixture.h"

using namespace testsupport;
using bndryfixture::Nodes;
using Orvo::Math::Point3;

namespace {

// A straight line from p to q as a linear B-curve on [t0, t1].
BCURVE_DATA* StraightCurve(Point3 p, Point3 q, double t0 = 0.0, double t1 = 1.0) {
    return MakePolynomialCurve(2, {t0, t0, t1, t1}, {p, q});
}

// Frees a list through the record's destructor.
void FreeList(DATA_PNT_LINK_LIST* head) {
    SRF_BNDRY_INFO info{};
    info.num_lists = 1;
    info.pnt_lists = static_cast<DATA_PNT_LINK_LIST**>(SM_calloc(1, sizeof(DATA_PNT_LINK_LIST*)));
    info.pnt_lists[0] = head;
    REBUILD_destruct_srf_bndry_info(&info);
}


}  // namespace

// The call-back maps a normalised parameter onto the curve's range and gives
// derivatives in the curve's own parameter; a count of 2 touches nothing.
TEST(RebuildEvalCb, MapsNormalisedParameters) {
    Curve c(MakePolynomialCurve(3, {2, 2, 2, 5, 5, 5}, {{0, 0, 0}, {1, 2, 0}, {3, 0, 1}}));
    Evaluator ev(ev09p1(FFU_copy_a_BCURVE_DATA(c.get())));
    double t = 0.25, pos[3] = {7, 7, 7}, der[3] = {7, 7, 7};
    int status = 0;
    REBUILD_eval_crv_cb(ev.get(), &t, 2, 1, pos, der, &status);
    EXPECT_EQ(status, -2);
    EXPECT_EQ(t, 0.25);
    EXPECT_EQ(pos[0], 7.0);
    EXPECT_EQ(der[0], 7.0);
    REBUILD_eval_crv_cb(ev.get(), &t, 1, 1, pos, der, &status);
    EXPECT_EQ(status, 0);
    EXPECT_DOUBLE_EQ(t, 2.75);
    double ref[6];
    ASSERT_EQ(BCEV_evaluate(c.get(), 2.75, 1, ref), 0);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(pos[k], ref[k], 1e-12);
        EXPECT_NEAR(der[k], ref[3 + k], 1e-12);
    }
}

// What the call-back cannot answer: a count other than 1, a null argument or
// a derivative order outside 0 to 3 give -2 and touch nothing; a parameter
// the curve cannot be evaluated at gives the evaluation's status and zero
// outputs.
TEST(RebuildEvalCb, RefusesWhatItCannotAnswer) {
    Curve c(MakePolynomialCurve(2, {0, 0, 1, 1}, {{1, 2, 3}, {4, 5, 6}}));
    Evaluator ev(ev09p1(FFU_copy_a_BCURVE_DATA(c.get())));
    struct Case {
        bool curve, parameter, position, derivatives;
        int count, order;
    };
    for (const Case& cs :
         {Case{false, true, true, true, 1, 1}, Case{true, false, true, true, 1, 1}, Case{true, true, false, true, 1, 1},
          Case{true, true, true, false, 1, 1}, Case{true, true, true, true, 0, 1}, Case{true, true, true, true, 1, -1},
          Case{true, true, true, true, 1, 4}}) {
        double t = 0.5, pos[3] = {7, 7, 7}, der[12] = {7, 7, 7};
        int status = 0;
        REBUILD_eval_crv_cb(cs.curve ? ev.get() : nullptr, cs.parameter ? &t : nullptr, cs.count, cs.order,
                            cs.position ? pos : nullptr, cs.derivatives ? der : nullptr, &status);
        EXPECT_EQ(status, -2) << cs.curve << cs.parameter << cs.position << cs.derivatives << cs.count << cs.order;
        EXPECT_EQ(t, 0.5);
        EXPECT_EQ(pos[0], 7.0);
        EXPECT_EQ(der[0], 7.0);
    }
    double t = std::nan(""), pos[3] = {7, 7, 7}, der[3] = {7, 7, 7};
    int status = 0;
    REBUILD_eval_crv_cb(ev.get(), &t, 1, 1, pos, der, &status);
    EXPECT_NE(status, 0);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(pos[k] + der[k], 0.0);
    // Without a derivative output order 0 answers the position alone.
    t = 1.0;
    REBUILD_eval_crv_cb(ev.get(), &t, 1, 0, pos, nullptr, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(pos[2], 6.0);
}

// Thinning of samples (kind 0) and constraint parameters (kind 1) closer
// than 1e-6: a constraint survives a sample, the lower of two constraints
// survives, the lower of two samples goes.
TEST(RebuildPointList, ThinsNearParameters) {
    MemoryBalance balance;
    Curve line(StraightCurve({0, 0, 0}, {1, 0, 0}));
    Evaluator ev(ev09p1(FFU_copy_a_BCURVE_DATA(line.get())));
    struct Case {
        std::vector<double> samples, constraints;
        std::vector<double> pars;
        std::vector<int> kinds;
    };
    const std::vector<Case> cases = {
        {{0.0, 0.5, 0.5 + 5e-7, 1.0}, {}, {0.0, 0.5 + 5e-7, 1.0}, {0, 0, 0}},
        {{0.0, 0.5 - 5e-7, 1.0}, {0.5}, {0.0, 0.5, 1.0}, {0, 1, 0}},
        {{0.0, 0.5 + 5e-7, 1.0}, {0.5}, {0.0, 0.5, 1.0}, {0, 1, 0}},
        {{0.0, 1.0}, {0.5, 0.5 + 5e-7}, {0.0, 0.5, 1.0}, {0, 1, 0}},
        {{5e-7, 1.0}, {0.0}, {0.0, 1.0}, {1, 0}},     // the first sorted entry is kept, the sample after it goes
        {{0.0, 5e-7, 1.0}, {}, {5e-7, 1.0}, {0, 0}},  // the first sorted entry goes
    };
    for (const Case& cs : cases) {
        int count = static_cast<int>(cs.samples.size());
        DATA_PNT_LINK_LIST* head = nullptr;
        ASSERT_EQ(REBUILD_construct_pnt_list_from_crv(ev.get(), cs.samples.data(), &count,
                                                      static_cast<int>(cs.constraints.size()), cs.constraints.data(),
                                                      REBUILD_eval_crv_cb, 0, nullptr, &head),
                  0);
        const auto nodes = Nodes(head);
        ASSERT_EQ(count, static_cast<int>(nodes.size()));
        ASSERT_EQ(nodes.size(), cs.pars.size());
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            EXPECT_DOUBLE_EQ(nodes[i]->par, cs.pars[i]);
            EXPECT_EQ(nodes[i]->kind, cs.kinds[i]);
            EXPECT_EQ(nodes[i]->prev, i ? nodes[i - 1] : nullptr);
            EXPECT_EQ(nodes[i]->pnt->num_coords, 3);
            EXPECT_DOUBLE_EQ(nodes[i]->pnt->coords[0][0], cs.pars[i]);  // x of the line at the parameter
            EXPECT_DOUBLE_EQ(nodes[i]->pnt->params[2][0], cs.pars[i]);
        }
        FreeList(head);
    }
}

// A call-back that fails (status 2) once g_good_calls calls have succeeded.
int g_good_calls = 0;
void FailingLater(void* curve, double* parameter, int count, int order, double position[3], double* derivatives,
                  int* status) {
    if (g_good_calls-- <= 0) {
        *status = 2;
        return;
    }
    REBUILD_eval_crv_cb(curve, parameter, count, order, position, derivatives, status);
}

// A call-back that answers any parameter, finite or not, with one point.
void AnyParameter(void*, double*, int, int, double position[3], double*, int* status) {
    position[0] = 1, position[1] = 2, position[2] = 3;
    *status = 0;
}

// The record: copies, lists and counts per curve (none for an absent curve);
// a list that fails keeps the nodes made, counted, and the destructor gives
// every block back; a failing point allocates nothing.
TEST(RebuildBoundaryInfo, BuildsAndReleasesEverything) {
    MemoryBalance balance;
    Curve a(StraightCurve({0, 0, 0}, {10, 0, 0})), b(StraightCurve({0, 0, 0}, {0, 10, 0}, 2.0, 4.0));
    BCURVE_DATA* curves[3] = {a.get(), nullptr, b.get()};
    int counts[3] = {1, 0, 0};
    double c0[1] = {0.3};
    double* constraints[3] = {c0, nullptr, nullptr};
    SRF_BNDRY_INFO* info = nullptr;
    ASSERT_EQ(
        REBUILD_construct_srf_bndry_info(curves, 3, counts, constraints, REBUILD_eval_crv_cb, nullptr, nullptr, &info),
        0);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->crv_copies[1], nullptr);
    EXPECT_EQ(info->pnt_lists[1], nullptr);
    EXPECT_EQ(info->list_lengths[1], 0);
    EXPECT_EQ(info->walls, nullptr);
    EXPECT_EQ(info->num_lists, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(info->cont_levels[i], 0);
        EXPECT_EQ(info->side_crvs[i], nullptr);
    }
    for (int i : {0, 2}) {
        const auto nodes = Nodes(info->pnt_lists[i]);
        EXPECT_EQ(info->list_lengths[i], static_cast<int>(nodes.size()));
        EXPECT_GT(nodes.size(), 10u);
        EXPECT_DOUBLE_EQ(nodes.front()->par, 0.0);
        EXPECT_DOUBLE_EQ(nodes.back()->par, 1.0);
        for (std::size_t k = 1; k < nodes.size(); ++k) EXPECT_LT(nodes[k - 1]->par, nodes[k]->par);
    }
    // The curve on [2, 4] is sampled over its whole length.
    EXPECT_NEAR(Nodes(info->pnt_lists[2]).back()->pnt->coords[1][0], 10.0, 1e-12);
    // The destructor frees and nulls every array and the owner's two
    // pointers, so that a second call (or a null record) does nothing.
    info->interior_col_params = static_cast<double*>(SM_alloc(8));
    info->interior_row_params = static_cast<double*>(SM_alloc(8));
    REBUILD_destruct_srf_bndry_info(info);
    EXPECT_EQ(info->pnt_lists, nullptr);
    EXPECT_EQ(info->list_lengths, nullptr);
    EXPECT_EQ(info->cont_levels, nullptr);
    EXPECT_EQ(info->crv_copies, nullptr);
    EXPECT_EQ(info->side_crvs, nullptr);
    EXPECT_EQ(info->interior_col_params, nullptr);
    EXPECT_EQ(info->interior_row_params, nullptr);
    REBUILD_destruct_srf_bndry_info(info);
    REBUILD_destruct_srf_bndry_info(nullptr);
    SM_free(info);
    // Wall tags given (none of them a wall here) are copied.
    const int walls[3] = {0, 0, 0};
    info = nullptr;
    ASSERT_EQ(
        REBUILD_construct_srf_bndry_info(curves, 3, counts, constraints, REBUILD_eval_crv_cb, walls, nullptr, &info),
        0);
    ASSERT_NE(info->walls, nullptr);
    EXPECT_EQ(info->walls[2], 0);
    EXPECT_EQ(info->pnt_lists[0]->pnt->num_coords, 3);
    REBUILD_destruct_srf_bndry_info(info);
    EXPECT_EQ(info->walls, nullptr);
    SM_free(info);

    g_good_calls = 2;
    info = nullptr;
    EXPECT_EQ(REBUILD_construct_srf_bndry_info(curves, 1, counts, constraints, FailingLater, nullptr, nullptr, &info),
              2);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->list_lengths[0], 2);
    EXPECT_EQ(Nodes(info->pnt_lists[0]).size(), 2u);
    REBUILD_destruct_srf_bndry_info(info);
    SM_free(info);

    Evaluator ev(ev09p1(FFU_copy_a_BCURVE_DATA(a.get())));
    DATA_PNT_LINK_LIST* node = reinterpret_cast<DATA_PNT_LINK_LIST*>(&info);
    g_good_calls = 0;
    EXPECT_EQ(REBUILD_construct_a_pnt(ev.get(), 0.5, FailingLater, 0, nullptr, 0, nullptr, &node, nullptr), 2);
    EXPECT_EQ(node, nullptr);
    EXPECT_EQ(
        REBUILD_construct_srf_bndry_info(nullptr, 3, counts, constraints, REBUILD_eval_crv_cb, nullptr, nullptr, &info),
        -2);
}

// Null or negative inputs are refused (-2) before anything is made; kind -1
// makes no node and evaluates nothing; a wall that cannot be evaluated gives
// its status and no node; a node made between two others is linked both ways.
TEST(RebuildPointList, RefusesBadInputAndLinksBothWays) {
    MemoryBalance balance;
    Curve line(StraightCurve({0, 0, 0}, {1, 0, 0}));
    Evaluator ev(ev09p1(FFU_copy_a_BCURVE_DATA(line.get())));
    DATA_PNT_LINK_LIST* node = nullptr;
    EXPECT_EQ(REBUILD_construct_a_pnt(ev.get(), 0.5, REBUILD_eval_crv_cb, 0, nullptr, 0, nullptr, nullptr, nullptr),
              -2);
    EXPECT_EQ(REBUILD_construct_a_pnt(nullptr, 0.5, REBUILD_eval_crv_cb, 0, nullptr, 0, nullptr, &node, nullptr), -2);
    EXPECT_EQ(REBUILD_construct_a_pnt(ev.get(), 0.5, nullptr, 0, nullptr, 0, nullptr, &node, nullptr), -2);
    // A kind other than -1, 0 or 1 and a parameter that is not finite make
    // no node either.
    for (const auto& [t, kind] : {std::pair{0.5, 2}, std::pair{0.5, -2}, std::pair{std::nan(""), 0},
                                  std::pair{HUGE_VAL, 1}}) {
        node = reinterpret_cast<DATA_PNT_LINK_LIST*>(&balance);
        EXPECT_EQ(REBUILD_construct_a_pnt(ev.get(), t, AnyParameter, 0, nullptr, kind, nullptr, &node, nullptr), -2)
            << t << " " << kind;
        EXPECT_EQ(node, nullptr);
    }
    g_good_calls = 0;
    node = reinterpret_cast<DATA_PNT_LINK_LIST*>(&balance);
    EXPECT_EQ(REBUILD_construct_a_pnt(ev.get(), 0.5, FailingLater, 0, nullptr, -1, nullptr, &node, nullptr), 0);
    EXPECT_EQ(node, nullptr);
    EXPECT_EQ(REBUILD_construct_a_pnt(ev.get(), 0.5, REBUILD_eval_crv_cb, 987654, nullptr, 0, nullptr, &node, nullptr),
              2)
        << "no such wall body";
    EXPECT_EQ(node, nullptr);

    DATA_PNT_LINK_LIST *a = nullptr, *b = nullptr, *c = nullptr;
    ASSERT_EQ(REBUILD_construct_a_pnt(ev.get(), 0.0, REBUILD_eval_crv_cb, 0, nullptr, 0, nullptr, &a, nullptr), 0);
    ASSERT_EQ(REBUILD_construct_a_pnt(ev.get(), 1.0, REBUILD_eval_crv_cb, 0, nullptr, 0, a, &c, nullptr), 0);
    ASSERT_EQ(REBUILD_construct_a_pnt(ev.get(), 0.5, REBUILD_eval_crv_cb, 0, nullptr, 1, a, &b, c), 0);
    EXPECT_EQ(a->next, b);
    EXPECT_EQ(b->prev, a);
    EXPECT_EQ(b->next, c);
    EXPECT_EQ(c->prev, b);
    EXPECT_EQ(b->kind, 1);
    // A plain point: one point of three value and three parameter rows (0, 0, t).
    EXPECT_EQ(b->pnt->num_points, 1);
    EXPECT_EQ(b->pnt->num_coords, 3);
    ASSERT_EQ(b->pnt->num_params, 3);
    EXPECT_EQ(b->pnt->params[0][0] + b->pnt->params[1][0], 0.0);
    EXPECT_EQ(b->pnt->params[2][0], 0.5);
    FreeList(a);

    const double samples[2] = {0.0, 1.0}, constraints[1] = {0.5};
    struct Case {
        bool curve, samples, count, head;
        int n, constraint_count;
        bool constraints;
    };
    for (const Case& cs : {Case{false, true, true, true, 2, 0, true}, Case{true, false, true, true, 2, 0, true},
                           Case{true, true, false, true, 2, 0, true}, Case{true, true, true, false, 2, 0, true},
                           Case{true, true, true, true, -1, 0, true}, Case{true, true, true, true, 2, -1, true},
                           Case{true, true, true, true, 2, 1, false}}) {
        int count = cs.n;
        DATA_PNT_LINK_LIST* head = nullptr;
        EXPECT_EQ(REBUILD_construct_pnt_list_from_crv(cs.curve ? ev.get() : nullptr, cs.samples ? samples : nullptr,
                                                      cs.count ? &count : nullptr, cs.constraint_count,
                                                      cs.constraints ? constraints : nullptr, REBUILD_eval_crv_cb, 0,
                                                      nullptr, cs.head ? &head : nullptr),
                  -2);
        EXPECT_EQ(head, nullptr);
    }
    // A sample or a constraint parameter that is not finite makes no list.
    const double bad[2] = {0.0, std::nan("")};
    for (const bool in_samples : {true, false}) {
        int count = 2;
        DATA_PNT_LINK_LIST* head = nullptr;
        EXPECT_EQ(REBUILD_construct_pnt_list_from_crv(ev.get(), in_samples ? bad : samples, &count, 2,
                                                      in_samples ? samples : bad, AnyParameter, 0, nullptr, &head),
                  -2)
            << in_samples;
        EXPECT_EQ(head, nullptr);
    }
    // Not even the finite samples before it become nodes.
    const double late[3] = {0.2, 0.6, std::nan("")};
    int count = 3;
    DATA_PNT_LINK_LIST* head = nullptr;
    EXPECT_EQ(REBUILD_construct_pnt_list_from_crv(ev.get(), late, &count, 0, nullptr, AnyParameter, 0, nullptr, &head),
              -2);
    EXPECT_EQ(head, nullptr);

    BCURVE_DATA* curves[1] = {line.get()};
    int counts[1] = {0};
    double* lists[1] = {nullptr};
    SRF_BNDRY_INFO* info = nullptr;
    EXPECT_EQ(REBUILD_construct_srf_bndry_info(curves, 1, nullptr, lists, REBUILD_eval_crv_cb, nullptr, nullptr, &info),
              -2);
    EXPECT_EQ(
        REBUILD_construct_srf_bndry_info(curves, 1, counts, nullptr, REBUILD_eval_crv_cb, nullptr, nullptr, &info), -2);
    EXPECT_EQ(
        REBUILD_construct_srf_bndry_info(curves, 1, counts, lists, REBUILD_eval_crv_cb, nullptr, nullptr, nullptr), -2);
    EXPECT_EQ(REBUILD_construct_srf_bndry_info(curves, 0, counts, lists, REBUILD_eval_crv_cb, nullptr, nullptr, &info),
              -2);
    EXPECT_EQ(REBUILD_construct_srf_bndry_info(curves, 1, counts, lists, nullptr, nullptr, nullptr, &info), -2);
    EXPECT_EQ(info, nullptr);
    int n = 0;
    double* params = nullptr;
    EXPECT_EQ(REBUILD_sample_crv(nullptr, &n, &params), -2);
    EXPECT_EQ(REBUILD_sample_crv(ev.get(), nullptr, &params), -2);
    EXPECT_EQ(REBUILD_sample_crv(ev.get(), &n, nullptr), -2);
}

// A boundary curve is sampled with a chord deviation of 0.1, a turn of 3
// degrees and steps of at most 0.0133333 of its arc length, 100 samples at
// most: on a quarter circle of radius 100 and on a cubic that runs straight
// and then turns sharply, the samples are the sampling service's for exactly
// these limits.
TEST(RebuildPointList, SamplesByDeviationTurnAndLength) {
    MemoryBalance balance;
    const double h = std::sqrt(0.5);
    Curve arc(MakeCurve(3, {0, 0, 0, 1, 1, 1}, {{100, 0, 0, 1}, {100, 100, 0, h}, {0, 100, 0, 1}}));
    Curve bend(MakePolynomialCurve(4, {0, 0, 0, 0, 1, 1, 1, 1}, {{0, 0, 0}, {100, 0, 0}, {100, 1, 0}, {100, 100, 0}}));
    for (BCURVE_DATA* curve : {arc.get(), bend.get()}) {
        Evaluator ev(ev09p1(FFU_copy_a_BCURVE_DATA(curve)));
        int n = 0;
        double* params = nullptr;
        ASSERT_EQ(REBUILD_sample_crv(ev.get(), &n, &params), 0);
        double length = 0.0;
        ASSERT_EQ(CRV_PROPS_arc_length(ev.get(), &length), 0);
        if (curve == arc.get()) {
            EXPECT_NEAR(length, 50 * M_PI, 1e-6);
        }
        const double limits[3] = {0.1, 3.0, 0.0133333 * length};
        int m = 100;
        double* reference = nullptr;
        ASSERT_EQ(em0152_with_chord_angle_arclen_num(ev.get(), limits, &m, &reference), 0);
        ASSERT_EQ(n, m);
        for (int i = 0; i < n; ++i) EXPECT_EQ(params[i], reference[i]) << i;
        SM_free(params);
        SM_free(reference);
    }
}

// A boundary point on its wall carries the wall's point, normal and
// derivatives; one off its wall (beside a block's edge under the angle rule
// of version 61) the curve's own position and a zero normal.
TEST(RebuildWallPoints, OnAndOffTheWall) {
    FittingVersion version(61);
    const int sphere = SolidSphereMm(50), block = SolidBlockMm(10);
    const double h = 0.005 / std::sqrt(2.0);
    struct Case {
        int wall;
        Point3 p, q;
        bool on;
    };
    for (const Case& cs : {Case{sphere, {50.002, -5, 0}, {50.002, 5, 0}, true},
                           Case{block, {10 + h, 0, 10 + h}, {10 + h, 10, 10 + h}, false}}) {
        Curve c(StraightCurve(cs.p, cs.q));
        Evaluator ev(ev09p1(FFU_copy_a_BCURVE_DATA(c.get())));
        DATA_PNT_LINK_LIST* node = nullptr;
        ASSERT_EQ(
            REBUILD_construct_a_pnt(ev.get(), 0.5, REBUILD_eval_crv_cb, cs.wall, nullptr, 1, nullptr, &node, nullptr),
            0);
        const DATA_POINT_INFO* pt = node->pnt;
        ASSERT_EQ(pt->num_coords, 24);
        ASSERT_EQ(pt->num_params, 5);
        EXPECT_EQ(node->kind, 1);
        EXPECT_DOUBLE_EQ(pt->params[2][0], 0.5);
        const double normal = std::hypot(pt->coords[3][0], pt->coords[4][0], pt->coords[5][0]);
        if (cs.on) {
            EXPECT_NEAR(pt->coords[0][0], 50.0, 1e-6);
            EXPECT_NEAR(normal, 1.0, 1e-12);
            // Rows 0 to 20: the wall's point, normal, Su, Sv, Suu, Svv, Suv.
            double at[3] = {0.5 * (cs.p.x + cs.q.x), 0.5 * (cs.p.y + cs.q.y), 0.5 * (cs.p.z + cs.q.z)};
            SRF_VALUE value{};
            int on_wall = 0;
            ASSERT_EQ(FFU_evaluate_from_wall(cs.wall, at, 0, &value, &on_wall), 0);
            const double* rows[7] = {value.position, value.normal, value.su, value.sv, value.suu, value.svv, value.suv};
            for (int r = 0; r < 7; ++r)
                for (int c = 0; c < 3; ++c) EXPECT_EQ(pt->coords[3 * r + c][0], rows[r][c]) << r << " " << c;
            EXPECT_GT(std::hypot(pt->coords[6][0], pt->coords[7][0], pt->coords[8][0]), 0.0);  // Su
        } else {
            EXPECT_EQ(normal, 0.0);
            EXPECT_DOUBLE_EQ(pt->coords[0][0], 10 + h);
            for (int r = 3; r < 24; ++r) EXPECT_EQ(pt->coords[r][0], 0.0) << r;
        }
        FreeList(node);
    }
}

// With a segment profile the wall under a point is the surface of the segment
// that holds the curve's own parameter there: a curve over [0, 2] at z = 0.001
// between the planes z = 0 (segment [0, 1]) and z = 0.005 (segment [1, 2]),
// on both walls by the on-wall distance, finds its foot on the lower plane
// before the middle and on the upper one after, whichever segment the
// normalised parameter would have picked.
TEST(RebuildWallPoints, ProfileSegmentByOwnParameter) {
    FittingVersion version(100);
    constexpr double kHigh = 0.005;
    const std::vector<double> k = {0, 0, 1, 1};
    Surface low(MakeSurface(2, 2, k, k, {{0, 0, 0, 1}, {10, 0, 0, 1}, {0, 10, 0, 1}, {10, 10, 0, 1}}));
    Surface high(MakeSurface(2, 2, k, k, {{0, 0, kHigh, 1}, {10, 0, kHigh, 1}, {0, 10, kHigh, 1}, {10, 10, kHigh, 1}}));
    SURF s_low{}, s_high{};
    s_low.type = s_high.type = SURF_TYPE_BSURFACE;
    s_low.bsurf = low.get();
    s_high.bsurf = high.get();
    BSRF_seg_data_t segments[2] = {{{0.0, 1.0}, &s_low}, {{1.0, 2.0}, &s_high}};
    const BSRF_seg_prof_t profile{2, segments};
    Curve c(StraightCurve({1, 1, 0.001}, {9, 9, 0.001}, 0.0, 2.0));
    Evaluator ev(ev09p1(FFU_copy_a_BCURVE_DATA(c.get())));
    const int wall = SolidBlockMm(10);  // not consulted: the profile answers
    for (auto [parameter, z] : {std::pair{0.25, 0.0}, std::pair{0.75, kHigh}}) {
        SCOPED_TRACE(parameter);
        DATA_PNT_LINK_LIST* node = nullptr;
        ASSERT_EQ(REBUILD_construct_a_pnt(ev.get(), parameter, REBUILD_eval_crv_cb, wall, &profile, 0, nullptr, &node,
                                          nullptr),
                  0);
        EXPECT_NEAR(node->pnt->coords[2][0], z, 1e-12);
        EXPECT_NEAR(node->pnt->coords[0][0], 1 + 8 * parameter, 1e-12);
        EXPECT_DOUBLE_EQ(node->pnt->params[2][0], parameter);
        FreeList(node);
    }
    TK_ENTITY_delete(1, &wall);
}

TEST(RebuildFeasibility, KeptCurvesMustBePolynomialAtTheirEnds) {
    const double w = 1.0 + 2.0 * EQ_ask_number_tolerance();
    Curve c(MakeCurve(3, {0, 0, 0, 1, 1, 1}, {{0, 0, 0, 1}, {1, 1, 0, 1}, {2, 0, 0, w}}));
    Curve plain(StraightCurve({0, 0, 0}, {1, 0, 0}));
    BCURVE_DATA* set1[2] = {plain.get(), c.get()};
    BCURVE_DATA* set2[1] = {plain.get()};
    const bool kept[2] = {false, false}, refit[2] = {false, true};
    EXPECT_EQ(REBUILD_review_rebuild_feasibility(2, set1, kept, 1, set2, kept), -2);
    EXPECT_EQ(REBUILD_review_rebuild_feasibility(2, set1, refit, 1, set2, kept), 0);
    EXPECT_EQ(REBUILD_review_rebuild_feasibility(1, set2, kept, 2, set1, kept), -2);
    // The first pole's weight counts as the last one's, in either set; an
    // interior weight does not.
    Curve first(MakeCurve(3, {0, 0, 0, 1, 1, 1}, {{0, 0, 0, w}, {1, 1, 0, 1}, {2, 0, 0, 1}}));
    Curve inner(MakeCurve(3, {0, 0, 0, 1, 1, 1}, {{0, 0, 0, 1}, {1, 1, 0, 2}, {2, 0, 0, 1}}));
    BCURVE_DATA* with_first[2] = {plain.get(), first.get()};
    BCURVE_DATA* with_inner[2] = {inner.get(), plain.get()};
    EXPECT_EQ(REBUILD_review_rebuild_feasibility(1, set2, kept, 2, with_first, kept), -2);
    EXPECT_EQ(REBUILD_review_rebuild_feasibility(2, with_first, kept, 1, set2, kept), -2);
    EXPECT_EQ(REBUILD_review_rebuild_feasibility(2, with_inner, kept, 2, with_inner, kept), 0);
    BCURVE_DATA* absent[2] = {nullptr, plain.get()};
    EXPECT_EQ(REBUILD_review_rebuild_feasibility(2, absent, kept, 0, nullptr, nullptr), 0);
}

// Continuity against a sphere of radius 50 at (50, 0, 0): parabolas
// x = 50 -+ a y² through that point in the plane z = 0 have normal curvature
// 2a towards or away from the sphere's centre, whose sections curve by 1/50.
TEST(RebuildWallContinuity, MeasuresAgainstASphere) {
    FittingVersion version(61);
    const int sphere = SolidSphereMm(50);
    const int all[3] = {1, 1, 1};
    const double tolerances[3] = {1e-3, 0.1, 1e-3};
    struct Case {
        double a;  // x = 50 - a y² (negative a: curving away)
        int relative;
        double g2;
        int g2_met;
    };
    for (const Case& cs :
         {Case{0.01, 0, 0.0, 1}, Case{0.02, 0, 0.02, 0}, Case{0.02, 1, 0.02 / 0.03, 0}, Case{-0.01, 0, -1.0, 0},
          // Curving away by less than 1e-6: raised, so compared by length, not opposed.
          Case{-5e-8, 0, 0.02 - 1e-6, 0}}) {
        SCOPED_TRACE(cs.a);
        // Quadratic Bézier over y in [-10, 10]: the middle pole at 50 + 100 a.
        Curve c(MakePolynomialCurve(3, {0, 0, 0, 1, 1, 1},
                                    {{50 - 100 * cs.a, -10, 0}, {50 + 100 * cs.a, 0, 0}, {50 - 100 * cs.a, 10, 0}}));
        int met[3];
        double measures[3];
        ASSERT_EQ(REBUILD_check_crv_wall_continuity(c.get(), 0.5, sphere, all, cs.relative, tolerances, met, measures),
                  0);
        EXPECT_LT(measures[0], 1e-6);
        EXPECT_EQ(met[0], 1);
        EXPECT_LT(measures[1], 1e-6);
        EXPECT_EQ(met[1], 1);
        EXPECT_NEAR(measures[2], cs.g2, 1e-6);
        EXPECT_EQ(met[2], cs.g2_met);
    }
    // On the wall, a curve without speed there has no tangent (G1) and no
    // curvature (G2), and one along the wall's normal no section plane (G2):
    // -2 each.
    Curve stop(MakePolynomialCurve(3, {0, 0, 0, 1, 1, 1}, {{50, 0, 0}, {50, 0, 0}, {50, 10, 0}}));
    Curve radial(StraightCurve({40, 0, 0}, {60, 0, 0}));
    const int g1[3] = {0, 1, 0}, g2[3] = {0, 0, 1};
    int met[3];
    double measures[3];
    EXPECT_EQ(REBUILD_check_crv_wall_continuity(stop.get(), 0.0, sphere, g1, 0, tolerances, met, measures), -2);
    EXPECT_EQ(REBUILD_check_crv_wall_continuity(stop.get(), 0.0, sphere, g2, 0, tolerances, met, measures), -2);
    EXPECT_EQ(REBUILD_check_crv_wall_continuity(radial.get(), 0.5, sphere, g2, 0, tolerances, met, measures), -2);
    ASSERT_EQ(REBUILD_check_crv_wall_continuity(radial.get(), 0.5, sphere, g1, 0, tolerances, met, measures), 0);
    EXPECT_NEAR(measures[1], 90.0, 1e-9);
}

// A straight line 0.0005 outside the sphere at (50, 0, 0), turned by 1 degree
// out of its tangent plane: G0 measures the distance, G1 the turn in degrees
// (either way), G2 the wall's curvature 1/50 against the line's, raised to
// 1e-6 (absolute, or relative to their mean). Only the checks asked are
// measured; the parameter is held to the curve's range.
TEST(RebuildWallContinuity, MeasuresOnlyWhatIsAsked) {
    FittingVersion version(61);
    const int sphere = SolidSphereMm(50);
    const double tolerances[3] = {1e-3, 0.5, 1e-3};
    const double d = 0.02 - 1e-6;
    struct Case {
        double turn;
        std::array<int, 3> checks;
        int relative;
        double g0, g1, g2;
    };
    for (const Case& cs :
         {Case{1.0, {1, 1, 1}, 0, 5e-4, 1.0, d}, Case{-1.0, {1, 1, 1}, 1, 5e-4, 1.0, d / (0.5 * (0.02 + 1e-6))},
          Case{1.0, {1, 0, 0}, 0, 5e-4, 0.0, 0.0}, Case{1.0, {0, 1, 0}, 0, 0.0, 1.0, 0.0},
          Case{1.0, {0, 0, 1}, 0, 0.0, 0.0, d}}) {
        SCOPED_TRACE(cs.turn);
        const double s = std::sin(cs.turn * M_PI / 180), c = std::cos(cs.turn * M_PI / 180);
        Curve line(StraightCurve({50.0005 - 10 * s, -10 * c, 0}, {50.0005 + 10 * s, 10 * c, 0}));
        int met[3] = {9, 9, 9};
        double measures[3] = {9, 9, 9};
        ASSERT_EQ(REBUILD_check_crv_wall_continuity(line.get(), 0.5, sphere, cs.checks.data(), cs.relative, tolerances,
                                                    met, measures),
                  0);
        EXPECT_NEAR(measures[0], cs.g0, 1e-9);
        EXPECT_NEAR(measures[1], cs.g1, 1e-6);
        EXPECT_NEAR(measures[2], cs.g2, 1e-6);
        EXPECT_EQ(met[0], cs.checks[0]);
        EXPECT_EQ(met[1], 0);
        EXPECT_EQ(met[2], 0);
    }
    // Held to the range: -1 measures at the start, 2 at the end.
    Curve line(StraightCurve({50.0005, -10, 0}, {50.0005, 10, 0}));
    const int g0[3] = {1, 0, 0};
    int met[3];
    double at[4];
    for (int k = 0; k < 4; ++k) {
        double measures[3];
        ASSERT_EQ(REBUILD_check_crv_wall_continuity(line.get(), std::array{-1.0, 0.0, 2.0, 1.0}[k], sphere, g0, 0,
                                                    tolerances, met, measures),
                  0);
        at[k] = measures[0];
    }
    EXPECT_GT(at[1], 0.5);
    EXPECT_EQ(at[0], at[1]);
    EXPECT_EQ(at[2], at[3]);
    // The wall is met nearest the curve's point: 1 above the flat face of a
    // folded sheet at (5, 2, 1).
    {
        const int sheet = FoldedSheetMm(0, 10, 0, 5, 10, 3);
        Curve above(StraightCurve({5, 1, 1}, {5, 3, 1}));
        double m[3];
        ASSERT_EQ(REBUILD_check_crv_wall_continuity(above.get(), 0.5, sheet, g0, 0, tolerances, met, m), 0);
        EXPECT_NEAR(m[0], 1.0, 1e-9);
        TK_ENTITY_delete(1, &sheet);
    }
    // Refusals, and a wall that cannot be evaluated; nothing asked reads no wall.
    double measures[3];
    const int none[3] = {0, 0, 0};
    EXPECT_EQ(REBUILD_check_crv_wall_continuity(line.get(), 0.5, 987654, g0, 0, tolerances, met, measures), 2);
    EXPECT_EQ(REBUILD_check_crv_wall_continuity(line.get(), 0.5, 987654, none, 0, tolerances, met, measures), 0);
    EXPECT_EQ(REBUILD_check_crv_wall_continuity(nullptr, 0.5, sphere, g0, 0, tolerances, met, measures), -2);
    EXPECT_EQ(REBUILD_check_crv_wall_continuity(line.get(), 0.5, sphere, nullptr, 0, tolerances, met, measures), -2);
    EXPECT_EQ(REBUILD_check_crv_wall_continuity(line.get(), 0.5, sphere, g0, 0, nullptr, met, measures), -2);
    EXPECT_EQ(REBUILD_check_crv_wall_continuity(line.get(), 0.5, sphere, g0, 0, tolerances, nullptr, measures), -2);
    EXPECT_EQ(REBUILD_check_crv_wall_continuity(line.get(), 0.5, sphere, g0, 0, tolerances, met, nullptr), -2);
}

// Off its wall a curve meets G1 and G2 with measure 0, whether G2 is asked
// alone or with G1, and leaves unmet what was not asked; nothing asked
// measures nothing.
TEST(RebuildWallContinuity, OffTheWallAnswersAlike) {
    FittingVersion version(61);
    const int block = SolidBlockMm(10);
    const double h = 0.005 / std::sqrt(2.0);
    Curve c(StraightCurve({10 + h, 0, 10 + h}, {10 + h, 10, 10 + h}));
    const double tolerances[3] = {1e-3, 0.1, 1e-3};
    for (const auto& checks : {std::array<int, 3>{0, 1, 1}, std::array<int, 3>{0, 0, 1}, std::array<int, 3>{0, 1, 0},
                               std::array<int, 3>{1, 0, 0}}) {
        int met[3] = {9, 9, 9};
        double measures[3] = {9, 9, 9};
        ASSERT_EQ(REBUILD_check_crv_wall_continuity(c.get(), 0.5, block, checks.data(), 0, tolerances, met, measures),
                  0);
        EXPECT_EQ(met[2], checks[2]);
        EXPECT_EQ(measures[2], 0.0);
        EXPECT_EQ(met[1], checks[1]);
        EXPECT_EQ(measures[1], 0.0);
    }
    const int none[3] = {0, 0, 0};
    int met[3] = {9, 9, 9};
    double measures[3] = {9, 9, 9};
    EXPECT_EQ(REBUILD_check_crv_wall_continuity(c.get(), 0.5, block, none, 0, tolerances, met, measures), 0);
    EXPECT_EQ(met[0] + met[1] + met[2], 0);
    // Where the curve stops (no speed) a curvature check alone fails (-2);
    // with the tangent check asked too the point is met as above.
    Curve stop(MakePolynomialCurve(3, {0, 0, 0, 1, 1, 1}, {{10 + h, 0, 10 + h}, {10 + h, 0, 10 + h}, {10 + h, 10, 10 + h}}));
    const int g2[3] = {0, 0, 1}, g12[3] = {0, 1, 1};
    EXPECT_EQ(REBUILD_check_crv_wall_continuity(stop.get(), 0.0, block, g2, 0, tolerances, met, measures), -2);
    ASSERT_EQ(REBUILD_check_crv_wall_continuity(stop.get(), 0.0, block, g12, 0, tolerances, met, measures), 0);
    EXPECT_EQ(met[1], 1);
}
