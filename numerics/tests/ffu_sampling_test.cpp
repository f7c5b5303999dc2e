// Parameterisation, knot vectors, span repair, arc-length inversion and limit
// tests of the fit preparation.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "bedrock/memory.h"
#include "calculus/bspline.h"
#include "calculus/evaluator.h"
#include "numerics/ffu_sampling.h"
#include "testsupport/memory.h"

namespace {

// Data-point record of points (x, y, z) with parameters (when given) in row 0.
DATA_POINT_INFO* make_points(const std::vector<std::array<double, 3>>& xyz, const std::vector<double>& t = {}) {
    DATA_POINT_INFO* p = FFU_construct_data_point_info(3, 1, static_cast<int>(xyz.size()));
    for (size_t i = 0; i < xyz.size(); ++i) {
        for (int r = 0; r < 3; ++r) p->coords[r][i] = xyz[i][r];
        if (!t.empty()) p->params[0][i] = t[i];
    }
    return p;
}

DATA_POINT_INFO* points_at(const std::vector<double>& t) {
    std::vector<std::array<double, 3>> xyz;
    for (double v : t) xyz.push_back({v, 2 * v, -v});
    return make_points(xyz, t);
}

std::vector<double> knots_of(const double* k, int n) { return std::vector<double>(k, k + n); }

void free_points(DATA_POINT_INFO* p) { FFU_destruct_data_point_info(1, &p); }

// A cubic B-curve handle with uneven speed over [0, 2].
CALC_CURVE_struct_s* uneven_cubic() {
    BCURVE_DATA* c = BCEV_alloc_bcurve_data(5, 4, 0);
    const double knots[9] = {0, 0, 0, 0, 0.4, 2, 2, 2, 2};
    const double poles[5][3] = {{0, 0, 0}, {0.2, 0.5, 0}, {1, 1, 0.3}, {4, 1.5, 0}, {9, 0, 1}};
    for (int i = 0; i < 9; ++i) c->knots[i] = knots[i];
    for (int i = 0; i < 5; ++i)
        for (int k = 0; k < 3; ++k) c->poles[4 * i + k] = poles[i][k];
    return ev09p1(c);
}

}  // namespace

TEST(FfuPointParameters, ChordCentripetalAndCoincident) {
    testsupport::HostMemoryBalance balance;  // the scratch distances are given back
    DATA_POINT_INFO* p = make_points({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {4, 0, 0}});
    const double range[2] = {0.0, 1.0};
    ASSERT_EQ(FFU_get_PNT_data_parameters(range, 0, p), 0);
    EXPECT_EQ(knots_of(p->params[0], 4), (std::vector<double>{0, 0.25, 0.5, 1}));
    ASSERT_EQ(FFU_get_PNT_data_parameters(range, 1, p), 0);
    const double s = 2 + std::sqrt(2.0);
    EXPECT_NEAR(p->params[0][1], 1 / s, 1e-15);
    EXPECT_NEAR(p->params[0][2], 2 / s, 1e-15);
    EXPECT_DOUBLE_EQ(p->params[0][3], 1.0);
    free_points(p);

    DATA_POINT_INFO* same = make_points({{1, 1, 1}, {1, 1, 1}, {1, 1, 1}});
    const double shifted[2] = {2.0, 4.0};
    ASSERT_EQ(FFU_get_PNT_data_parameters(shifted, 0, same), 0);
    EXPECT_EQ(knots_of(same->params[0], 3), (std::vector<double>{2, 3, 4}));
    const double nan_range[2] = {0.0, NAN};
    EXPECT_EQ(FFU_get_PNT_data_parameters(nan_range, 0, same), 2);
    EXPECT_EQ(knots_of(same->params[0], 3), (std::vector<double>{2, 3, 4}));  // untouched
    same->coords[1][2] = NAN;
    EXPECT_EQ(FFU_get_PNT_data_parameters(shifted, 0, same), 2);
    // A range that is not a number at either end, no range, or a record
    // without its parameter row gives 2 (the points themselves fine again).
    same->coords[1][2] = 1.0;
    const double nan_start[2] = {NAN, 1.0};
    EXPECT_EQ(FFU_get_PNT_data_parameters(nan_start, 0, same), 2);
    EXPECT_EQ(FFU_get_PNT_data_parameters(nullptr, 0, same), 2);
    same->num_params = 0;
    EXPECT_EQ(FFU_get_PNT_data_parameters(shifted, 0, same), 2);
    same->num_params = 1;
    free_points(same);
    EXPECT_EQ(FFU_get_PNT_data_parameters(range, 0, nullptr), 2);

    // Values beyond x, y and z (derivative data travelling with the points)
    // take no part in the distances.
    DATA_POINT_INFO* wide = FFU_construct_data_point_info(4, 1, 4);
    const double xs[4] = {0, 1, 2, 4}, extra[4] = {0, 10, -3, 7};
    for (int i = 0; i < 4; ++i) {
        wide->coords[0][i] = xs[i];
        wide->coords[3][i] = extra[i];
    }
    ASSERT_EQ(FFU_get_PNT_data_parameters(range, 0, wide), 0);
    EXPECT_EQ(knots_of(wide->params[0], 4), (std::vector<double>{0, 0.25, 0.5, 1}));
    free_points(wide);
}

TEST(FfuKnotVectors, HostMemoryExhaustedGivesFailureStatuses) {
    DATA_POINT_INFO* p = make_points({{0, 0, 0}, {1, 0, 0}, {3, 0, 0}});
    const double range[2] = {0.0, 1.0}, a[4] = {0, 0, 1, 1}, b[3] = {0, 0.5, 1};
    int count = 0;
    DATA_POINT_INFO* fitted = points_at({0, 0.5, 1});
    double out[8];
    SM_set_limit(1);
    const int status = FFU_get_PNT_data_parameters(range, 0, p);
    double* merged = FFU_merge_two_knot_vectors(4, a, 3, b, &count);
    const int common = FFU_compute_common_knot_vector(nullptr, &fitted, &fitted, 1, 1, 4, 0, nullptr, out);
    SM_set_limit(0);
    EXPECT_EQ(status, 2);
    EXPECT_EQ(merged, nullptr);
    EXPECT_EQ(common, 2);
    free_points(fitted);
    free_points(p);
}

TEST(FfuKnotVectors, SelectFromParameters) {
    DATA_POINT_INFO* p = points_at({0, 0.25, 0.5, 0.75, 1});
    double* k = FFU_select_a_knot_vector(p, 4, 4, 3);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(knots_of(k, 9), (std::vector<double>{0, 0, 0, 0, 0.5, 1, 1, 1, 1}));
    evfree(k, "ev");
    k = FFU_select_a_knot_vector(p, 4, 3, 3);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(knots_of(k, 8), (std::vector<double>{0, 0, 0, 0, 1, 1, 1, 1}));
    evfree(k, "ev");
    // Fewer points than poles: spans would lack data, so no vector.
    EXPECT_EQ(FFU_select_a_knot_vector(p, 4, 5, 3), nullptr);
    EXPECT_EQ(FFU_select_a_knot_vector(p, 2, 3, 1), nullptr);
    EXPECT_EQ(FFU_select_a_knot_vector(p, 7, 5, 3), nullptr);  // beyond the record's points
    EXPECT_EQ(FFU_select_a_knot_vector(p, 4, 4, 0), nullptr);  // no degree to average over
    EXPECT_EQ(FFU_select_a_knot_vector(p, 4, 2, 3), nullptr);  // fewer poles than the degree
    EXPECT_EQ(FFU_select_a_knot_vector(nullptr, 4, 4, 3), nullptr);

    // Parameters out of order, or not numbers, give no knot vector.
    for (double bad : {0.1, std::nan("")}) {
        DATA_POINT_INFO* u = points_at({0, 0.5, bad, 0.75, 1});
        EXPECT_EQ(FFU_select_a_knot_vector(u, 4, 4, 3), nullptr);
        EXPECT_EQ(FFU_select_a_knot_vector(u, 4, 3, 2), nullptr);
        free_points(u);
    }
    DATA_POINT_INFO* endless = points_at({0, 0.25, 0.5, 0.75, INFINITY});
    EXPECT_EQ(FFU_select_a_knot_vector(endless, 4, 4, 3), nullptr);
    free_points(endless);
    // The last point index is held to the record's points, however the memory
    // beyond them reads; a record without its parameter row gives nothing.
    const double longer[8] = {0, 0.25, 0.5, 0.75, 1, 2, 3, 4};
    double* own = p->params[0];
    p->params[0] = const_cast<double*>(longer);
    EXPECT_EQ(FFU_select_a_knot_vector(p, 7, 5, 3), nullptr);
    p->params[0] = own;
    p->num_params = 0;
    EXPECT_EQ(FFU_select_a_knot_vector(p, 4, 4, 3), nullptr);
    p->num_params = 1;
    free_points(p);

    // The clamped ends are the first and last parameters, wherever they lie.
    DATA_POINT_INFO* from1 = points_at({1, 1.25, 1.5, 1.75, 2});
    k = FFU_select_a_knot_vector(from1, 4, 4, 3);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(knots_of(k, 9), (std::vector<double>{1, 1, 1, 1, 1.5, 2, 2, 2, 2}));
    evfree(k, "ev");
    free_points(from1);

    // Approximation: 9 parameters, 5 poles of degree 2 spread 3 per span.
    DATA_POINT_INFO* q = points_at({0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8});
    k = FFU_select_a_knot_vector(q, 8, 4, 2);
    ASSERT_NE(k, nullptr);
    // d = 9 / 3 = 3: knot p + i is parameter 3i - 1 (j = 3i, a = 0).
    EXPECT_NEAR(k[3], 0.2, 1e-15);
    EXPECT_NEAR(k[4], 0.5, 1e-15);
    EXPECT_EQ(k[0], 0.0);
    EXPECT_EQ(k[7], 0.8);
    evfree(k, "ev");
    free_points(q);
}

TEST(FfuKnotVectors, Merge) {
    const double a[4] = {0, 0, 1, 1}, b[4] = {0, 0.5, 0.5, 1};
    int count = 0;
    double* m = FFU_merge_two_knot_vectors(4, a, 4, b, &count);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(knots_of(m, count), (std::vector<double>{0, 0, 0.5, 0.5, 1, 1}));
    evfree(m, "ev");

    const double c[2] = {0, 1}, d[2] = {0, 1.5};
    EXPECT_EQ(FFU_merge_two_knot_vectors(2, c, 2, d, &count), nullptr);
    EXPECT_EQ(FFU_merge_two_knot_vectors(4, a, 4, b, nullptr), nullptr);

    // Values within 1e-8 of a knot of the first are not added; an empty first
    // vector gives a copy of the second.
    const double e[5] = {0, 0.5, 0.5 + 5e-9, 0.7, 1}, f[3] = {0, 0.5, 1};
    m = FFU_merge_two_knot_vectors(3, f, 5, e, &count);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(knots_of(m, count), (std::vector<double>{0, 0.5, 0.7, 1}));
    evfree(m, "ev");
    // Every value of the second vector is looked at, its last one too.
    const double g[2] = {0.2, 0.6};
    m = FFU_merge_two_knot_vectors(4, a, 2, g, &count);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(knots_of(m, count), (std::vector<double>{0, 0, 0.2, 0.6, 1, 1}));
    evfree(m, "ev");
    // An empty or missing vector on either side gives a copy of the other; a
    // second vector starting before the first gives null.
    const struct {
        int count1;
        const double* knots1;
        int count2;
        const double* knots2;
        std::vector<double> merged;
    } sides[] = {
        {0, nullptr, 3, f, {0, 0.5, 1}},
        {0, a, 3, f, {0, 0.5, 1}},
        {4, nullptr, 3, f, {0, 0.5, 1}},
        {3, f, 0, a, {0, 0.5, 1}},
        {3, f, 4, nullptr, {0, 0.5, 1}},
    };
    for (const auto& side : sides) {
        count = -1;
        m = FFU_merge_two_knot_vectors(side.count1, side.knots1, side.count2, side.knots2, &count);
        ASSERT_NE(m, nullptr) << side.count1 << " " << side.count2;
        EXPECT_EQ(knots_of(m, count), side.merged) << side.count1 << " " << side.count2;
        evfree(m, "ev");
    }
    const double early[2] = {-0.5, 1};
    EXPECT_EQ(FFU_merge_two_knot_vectors(2, c, 2, early, &count), nullptr);

    // The scan runs over the first vector as given, in order, also when it is
    // not sorted: it stops at the first knot within 1e-8 of the value, or when
    // the value is within 1e-8 of the last knot, and adds the value once, in
    // the first span it lies inside.
    const double unsorted[4] = {0, 0.5, 0.2, 1}, ends_low[3] = {0, 1, 0.5};
    const struct {
        const double* first;
        int count1;
        double value;
        int merged_count;
    } scans[] = {
        {unsorted, 4, 0.5 + 5e-9, 4},  // near knot 1: not added, though inside span 2
        {unsorted, 4, 0.3, 5},         // inside span 0, once
        {ends_low, 3, 0.5 - 5e-9, 3},  // near the last knot: not added, though inside span 0
    };
    for (const auto& scan : scans) {
        m = FFU_merge_two_knot_vectors(scan.count1, scan.first, 1, &scan.value, &count);
        ASSERT_NE(m, nullptr) << scan.value;
        EXPECT_EQ(count, scan.merged_count) << scan.value;
        if (scan.merged_count == scan.count1) {  // nothing added: a copy of the first, as given
            EXPECT_EQ(knots_of(m, count), knots_of(scan.first, scan.count1)) << scan.value;
        }
        evfree(m, "ev");
    }
}

TEST(FfuKnotVectors, SpanRepairRemovesSurplusKnotsAndAddsPoints) {
    testsupport::HostMemoryBalance balance;  // the records replaced by wider ones are given back
    // Wanted 9 knots (5 cubic poles), given 10: the first span lacking data is
    // [0.3, 0.35]; its lower knot is removed.
    DATA_POINT_INFO* p = points_at({0, 0.1, 0.2, 0.28, 0.5, 0.6, 0.8, 0.9, 1});
    double knots[10] = {0, 0, 0, 0, 0.3, 0.35, 1, 1, 1, 1};
    double out[10];
    ASSERT_EQ(FFU_improve_common_knot_vector(nullptr, &p, 1, 3, 10, knots, 9, 0, nullptr, out), 0);
    EXPECT_EQ(knots_of(out, 9), (std::vector<double>{0, 0, 0, 0, 0.35, 1, 1, 1, 1}));
    EXPECT_EQ(knots[9], -1.0);  // the knots worked on in place: the freed slot holds -1

    // The same with 0.3 fixed: the upper knot goes instead.
    double knots2[10] = {0, 0, 0, 0, 0.3, 0.35, 1, 1, 1, 1};
    const double fixed = 0.3;
    ASSERT_EQ(FFU_improve_common_knot_vector(nullptr, &p, 1, 3, 10, knots2, 9, 1, &fixed, out), 0);
    EXPECT_EQ(knots_of(out, 9), (std::vector<double>{0, 0, 0, 0, 0.3, 1, 1, 1, 1}));
    free_points(p);

    // Every span holding a point, one more knot than wanted: the count asked
    // of each span rises to two, and the lower knot of the span holding only
    // one goes. A parameter on a knot counts for the spans on both sides.
    DATA_POINT_INFO* on = points_at({0, 0.1, 0.2, 0.3, 0.5, 0.6, 0.8, 0.9, 1});
    double knots4[10] = {0, 0, 0, 0, 0.3, 0.35, 1, 1, 1, 1};
    ASSERT_EQ(FFU_improve_common_knot_vector(nullptr, &on, 1, 3, 10, knots4, 9, 0, nullptr, out), 0);
    EXPECT_EQ(knots_of(out, 9), (std::vector<double>{0, 0, 0, 0, 0.35, 1, 1, 1, 1}));
    free_points(on);
    // [0.3, 0.35] holds 0.3, [0.6, 1] holds 1: nothing to add.
    DATA_POINT_INFO* few = points_at({0, 0.1, 0.3, 0.5, 1});
    for (double upper : {0.35, 0.6}) {
        double knots5[10] = {0, 0, 0, 0, 0.3, upper, 1, 1, 1, 1};
        ASSERT_EQ(FFU_improve_common_knot_vector(nullptr, &few, 1, 3, 10, knots5, 10, 0, nullptr, out), 0) << upper;
        EXPECT_EQ(few->num_points, 5);
        EXPECT_EQ(knots_of(out, 10), knots_of(knots5, 10));
    }
    // A span of zero length (a double knot at 0.5, which no parameter meets)
    // is passed over: it neither asks for a point nor loses a knot.
    DATA_POINT_INFO* sparse = points_at({0, 0.1, 0.3, 0.7, 1});
    double doubled[10] = {0, 0, 0, 0, 0.5, 0.5, 1, 1, 1, 1};
    ASSERT_EQ(FFU_improve_common_knot_vector(nullptr, &sparse, 1, 3, 10, doubled, 10, 0, nullptr, out), 0);
    EXPECT_EQ(sparse->num_points, 5);
    EXPECT_EQ(knots_of(out, 10), knots_of(doubled, 10));
    free_points(sparse);
    // A curve without points cannot be repaired.
    DATA_POINT_INFO* holes[2] = {few, nullptr};
    EXPECT_EQ(FFU_improve_common_knot_vector(nullptr, holes, 2, 3, 10, knots4, 10, 0, nullptr, out), 2);
    free_points(few);

    // At the wanted count an empty span gets a midpoint between its neighbours;
    // the other points keep their flags.
    DATA_POINT_INFO* q = points_at({0, 0.1, 0.2, 0.8, 1});
    q->flags[2] = 0;
    double knots3[10] = {0, 0, 0, 0, 0.3, 0.5, 1, 1, 1, 1};
    ASSERT_EQ(FFU_improve_common_knot_vector(nullptr, &q, 1, 3, 10, knots3, 10, 0, nullptr, out), 0);
    EXPECT_EQ(knots_of(out, 10), knots_of(knots3, 10));
    ASSERT_EQ(q->num_points, 6);
    EXPECT_EQ(knots_of(q->params[0], 6), (std::vector<double>{0, 0.1, 0.2, 0.5, 0.8, 1}));
    EXPECT_DOUBLE_EQ(q->coords[1][3], 1.0);
    EXPECT_DOUBLE_EQ(q->coords[2][3], -0.5);
    EXPECT_EQ(q->flags[2], 0);
    EXPECT_EQ(q->flags[3], 1);

    // Knots that are not numbers, or out of order, cannot be repaired into a
    // knot vector: 2 rather than the same knots handed back.
    double nan_knots[10] = {0, 0, 0, 0, std::nan(""), 0.5, 1, 1, 1, 1};
    double unsorted[10] = {0, 0, 0, 0, 0.6, 0.5, 1, 1, 1, 1};
    EXPECT_EQ(FFU_improve_common_knot_vector(nullptr, &q, 1, 3, 10, nan_knots, 10, 0, nullptr, out), 2);
    EXPECT_EQ(FFU_improve_common_knot_vector(nullptr, &q, 1, 3, 10, unsorted, 10, 0, nullptr, out), 2);
    free_points(q);
}

TEST(FfuKnotVectors, CommonKnotVectorOfTwoCurves) {
    DATA_POINT_INFO* avg[2] = {points_at({0, 0.1, 0.3, 0.5, 0.7, 0.9, 1}), points_at({0, 0.2, 0.4, 0.6, 0.8, 1})};
    DATA_POINT_INFO* rep[2] = {FFU_copy_data_point_info(avg[0]), FFU_copy_data_point_info(avg[1])};
    double out[12];
    const size_t live = SM_ask_live_blocks(), ev_live = ev_ask_live_blocks();
    ASSERT_EQ(FFU_compute_common_knot_vector(nullptr, avg, rep, 2, 3, 9, 0, nullptr, out), 0);
    // Each curve alone gives one interior knot; the common one is their mean.
    double* k0 = FFU_select_a_knot_vector(avg[0], 6, 4, 3);
    double* k1 = FFU_select_a_knot_vector(avg[1], 5, 4, 3);
    EXPECT_NEAR(out[4], 0.5 * (k0[4] + k1[4]), 1e-15);
    EXPECT_EQ(out[0], 0.0);
    EXPECT_EQ(out[8], 1.0);
    evfree(k0, "ev");
    evfree(k1, "ev");
    EXPECT_EQ(SM_ask_live_blocks(), live);
    EXPECT_EQ(ev_ask_live_blocks(), ev_live);

    // Fixed knots come first: 0.25 stays and the averaged knot next to it, in a
    // span without data of the first curve, is removed to keep the count.
    const double fixed[9] = {0, 0, 0, 0, 0.25, 1, 1, 1, 1};
    ASSERT_EQ(FFU_compute_common_knot_vector(nullptr, avg, rep, 2, 3, 10, 9, fixed, out), 0);
    EXPECT_EQ(out[4], 0.25);
    EXPECT_NEAR(out[5], 0.5 * ((0.5 + 2 * 0.7) / 3 + 0.6), 1e-12);
    EXPECT_EQ(out[6], 1.0);
    EXPECT_EQ(FFU_compute_common_knot_vector(nullptr, nullptr, rep, 2, 3, 9, 0, nullptr, out), 2);
    DATA_POINT_INFO* holes[2] = {avg[0], nullptr};
    EXPECT_EQ(FFU_compute_common_knot_vector(nullptr, avg, holes, 2, 3, 9, 0, nullptr, out), 2);

    // Parameters from 1 to 2: the clamped ends are the first curve's first and
    // last parameters, only the interior averaged.
    DATA_POINT_INFO* shifted[1] = {points_at({1, 1.2, 1.5, 1.7, 2})};
    DATA_POINT_INFO* shifted_rep[1] = {FFU_copy_data_point_info(shifted[0])};
    ASSERT_EQ(FFU_compute_common_knot_vector(nullptr, shifted, shifted_rep, 1, 3, 9, 0, nullptr, out), 0);
    EXPECT_EQ(knots_of(out, 4), (std::vector<double>{1, 1, 1, 1}));
    EXPECT_NEAR(out[4], (1.2 + 1.5 + 1.7) / 3, 1e-15);  // interpolation: the mean of three parameters
    EXPECT_EQ(knots_of(out + 5, 4), (std::vector<double>{2, 2, 2, 2}));
    FFU_destruct_data_point_info(1, shifted);
    FFU_destruct_data_point_info(1, shifted_rep);

    // Every curve's points are repaired, with the degree given: three
    // quadratics whose knots 4 / 15 and 19 / 30 come from the averaging points;
    // the third curve's repair points leave the middle span empty and get a
    // point between 0.1 and 0.9.
    std::vector<double> even;
    for (int i = 0; i <= 10; ++i) even.push_back(0.1 * i);
    DATA_POINT_INFO* avg3[3] = {points_at(even), points_at(even), points_at(even)};
    DATA_POINT_INFO* rep3[3] = {points_at(even), points_at(even), points_at({0, 0.1, 0.9, 1})};
    ASSERT_EQ(FFU_compute_common_knot_vector(nullptr, avg3, rep3, 3, 2, 8, 0, nullptr, out), 0);
    EXPECT_NEAR(out[3], 4.0 / 15.0, 1e-12);
    EXPECT_NEAR(out[4], 19.0 / 30.0, 1e-12);
    ASSERT_EQ(rep3[2]->num_points, 5);
    EXPECT_NEAR(rep3[2]->params[0][2], 0.5, 1e-15);
    FFU_destruct_data_point_info(3, avg3);
    FFU_destruct_data_point_info(3, rep3);

    // Seven poles: the second curve has only six points, so there is no
    // common vector (and nothing is left allocated).
    EXPECT_EQ(FFU_compute_common_knot_vector(nullptr, avg, rep, 2, 3, 11, 0, nullptr, out), 2);
    EXPECT_EQ(SM_ask_live_blocks(), live);
    EXPECT_EQ(ev_ask_live_blocks(), ev_live);
    FFU_destruct_data_point_info(2, avg);
    FFU_destruct_data_point_info(2, rep);
}

TEST(FfuArcLength, LocateParameterByArcLength) {
    CALC_CURVE_struct_s* c = uneven_cubic();
    ASSERT_NE(c, nullptr);
    const double range[2] = {0.0, 2.0};
    const double total = ev_crv_length(c, range, 0.0);
    double err = 1;
    EXPECT_EQ(FFU_locate_pnt_on_crv_by_arclength(c, 0.0, total, nullptr, &err), 0.0);
    EXPECT_EQ(err, 0.0);
    EXPECT_EQ(FFU_locate_pnt_on_crv_by_arclength(c, total, total, nullptr, &err), 2.0);
    EXPECT_EQ(err, 0.0);
    for (double fraction : {0.01, 0.2, 0.5, 0.77, 0.999}) {
        const double s = fraction * total;
        for (const double* guess : {static_cast<const double*>(nullptr), &range[1]}) {
            double t = FFU_locate_pnt_on_crv_by_arclength(c, s, total, guess, &err);
            EXPECT_LE(err * err, 1e-20);
            const double sub[2] = {0.0, t};
            EXPECT_NEAR(ev_crv_length(c, sub, 0.0), s, 1e-8 * total) << fraction;
            if (!guess) {
                // Newton converged: the error is its last correction, the
                // residual length over the speed at the parameter returned.
                double d[6];
                ASSERT_EQ(evcrve(c, 1, t, d), 0);
                const double speed = std::sqrt(d[3] * d[3] + d[4] * d[4] + d[5] * d[5]);
                EXPECT_DOUBLE_EQ(err, (ev_crv_length(c, sub, 0.0) - s) / speed) << fraction;
            }
        }
    }
    // A guess outside the interval, or not a number, starts from inside it.
    for (double guess : {5.0, -1.0, std::nan("")}) {
        const double s = 0.4 * total;
        double t = FFU_locate_pnt_on_crv_by_arclength(c, s, total, &guess, &err);
        EXPECT_LE(err * err, 1e-20) << guess;
        const double sub[2] = {0.0, t};
        EXPECT_NEAR(ev_crv_length(c, sub, 0.0), s, 1e-8 * total) << guess;
    }
    // Below 1e-8 (or not a number) the arc length is 0: the parameter start;
    // within 1e-8 of the total, the parameter end; either with error 0.
    for (const auto& [s, t] : {std::pair{5e-9, 0.0}, std::pair{std::nan(""), 0.0}, std::pair{total - 5e-9, 2.0},
                               std::pair{total + 5e-9, 2.0}}) {
        err = 1;
        EXPECT_EQ(FFU_locate_pnt_on_crv_by_arclength(c, s, total, nullptr, &err), t) << s;
        EXPECT_EQ(err, 0.0) << s;
    }
    // No curve: 0 with an error of 1, a failure by the callers' test.
    EXPECT_EQ(FFU_locate_pnt_on_crv_by_arclength(nullptr, 0.5, total, nullptr, &err), 0.0);
    EXPECT_EQ(err, 1.0);
    evcrvf(c);
}

// A curve that stands still at its start (three coincident poles) gives Newton
// no slope there; the search falls back to bracketing and still converges.
TEST(FfuArcLength, StationaryStartAndPoorGuess) {
    BCURVE_DATA* b = BCEV_alloc_bcurve_data(5, 4, 0);
    const double poles[5][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {3, 1, 0}, {5, 0, 0}};
    for (int i = 0; i < 5; ++i)
        for (int k = 0; k < 3; ++k) b->poles[4 * i + k] = poles[i][k];
    CALC_CURVE_struct_s* c = ev09p1(b);
    double range[2];
    evcrvp(c, range);
    const double total = ev_crv_length(c, range, 0.0);
    for (double fraction : {1e-4, 0.3, 0.95}) {
        double err = 1.0;
        double t = FFU_locate_pnt_on_crv_by_arclength(c, fraction * total, total, &range[0], &err);
        EXPECT_LE(err * err, 1e-20) << fraction;
        const double sub[2] = {range[0], t};
        EXPECT_NEAR(ev_crv_length(c, sub, 0.0), fraction * total, 1e-7 * total) << fraction;
    }
    evcrvf(c);
}

// A curve that runs out along x and back (speed 0 where it turns, at t = 0.5,
// length 1 each way): near the turn each Newton step only halves the distance,
// so twenty steps do not converge and the march and bisection find the
// parameter; the error is then the last half-width.
TEST(FfuArcLength, NewtonRunningOutFallsBackToBisection) {
    BCURVE_DATA* b = BCEV_alloc_bcurve_data(3, 3, 0);
    const double knots[6] = {0, 0, 0, 1, 1, 1};
    const double poles[3][3] = {{0, 0, 0}, {2, 0, 0}, {0, 0, 0}};
    for (int i = 0; i < 6; ++i) b->knots[i] = knots[i];
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) b->poles[4 * i + k] = poles[i][k];
    CALC_CURVE_struct_s* c = ev09p1(b);
    const double range[2] = {0.0, 1.0};
    const double total = ev_crv_length(c, range, 0.0);
    ASSERT_NEAR(total, 2.0, 1e-12);
    const double s = 1.0 - 1e-15;  // at t = 0.5 - 1.6e-8
    double err = 1.0;
    const double t = FFU_locate_pnt_on_crv_by_arclength(c, s, total, nullptr, &err);
    EXPECT_GT(err, 0.0);
    EXPECT_LE(err * err, 1e-20);
    // The evaluator's length integrated across the turn (a kink of the speed)
    // is good to about 1e-5 only, so the residuals it gives place the turn
    // only that well.
    EXPECT_NEAR(t, 0.5, 1e-2);
    evcrvf(c);
}

// A straight line that pauses halfway: x = 4 (t - 1/2)^3 + 1/2 over [0, 1], speed
// 12 (t - 1/2)^2, length exactly x. Near the pause Newton only shrinks its
// step by a third each time, or its step grows once it crosses the pause, so
// a root 2e-4 beside the pause is found by the march and the bisection. The
// length has no kink and is exact to rounding; the slope there, 12 d^2, turns
// that rounding into 2e-10 of parameter, far below the march's strides. The
// error is the last half-width: in (0.5e-10, 1e-10] once its square is at
// most 1e-20.
TEST(FfuArcLength, FallbackMarchesAndBisectsToTheExactParameter) {
    BCURVE_DATA* b = BCEV_alloc_bcurve_data(4, 4, 0);
    const double knots[8] = {0, 0, 0, 0, 1, 1, 1, 1};
    const double xs[4] = {0, 1, 0, 1};
    for (int i = 0; i < 8; ++i) b->knots[i] = knots[i];
    for (int i = 0; i < 4; ++i) b->poles[4 * i] = xs[i];
    CALC_CURVE_struct_s* c = ev09p1(b);
    const double range[2] = {0.0, 1.0};
    const double total = ev_crv_length(c, range, 0.0);
    ASSERT_NEAR(total, 1.0, 1e-14);
    const double d = 2e-4;
    const double below = 0.5 - 5 * d;
    struct Case {
        double root;         // the parameter sought, beside the pause
        const double* guess;
    };
    for (const Case& k : {Case{0.5 + d, nullptr}, Case{0.5 - d, nullptr}, Case{0.5 + d, &below}}) {
        const double s = 4 * std::pow(k.root - 0.5, 3) + 0.5;
        double err = 1.0;
        const double t = FFU_locate_pnt_on_crv_by_arclength(c, s, total, k.guess, &err);
        EXPECT_NEAR(t, k.root, 1e-9) << k.root;
        EXPECT_GT(err, 0.5e-10) << k.root;
        EXPECT_LE(err, 1e-10) << k.root;
    }
    // A root 0.1 beside the pause from the proportional start: the first
    // Newton step there (speed nearly 0) would leave the bracket, so the
    // bracket is halved towards the root's side, and Newton then converges
    // from inside it; the error is its last correction, residual over speed.
    for (double root : {0.6, 0.4}) {
        const double s = 4 * std::pow(root - 0.5, 3) + 0.5;
        double err = 1.0;
        const double t = FFU_locate_pnt_on_crv_by_arclength(c, s, total, nullptr, &err);
        EXPECT_NEAR(t, root, 1e-10) << root;  // x is returned before its last correction
        const double sub[2] = {0.0, t};
        double dc[6];
        ASSERT_EQ(evcrve(c, 1, t, dc), 0);
        EXPECT_LE(err * err, 1e-20) << root;
        EXPECT_DOUBLE_EQ(err, (ev_crv_length(c, sub, 0.0) - s) / std::fabs(dc[3])) << root;
    }
    // Past the total length no march finds a sign change: the error is the
    // whole interval, a failure by the callers' test.
    double err = 0.0;
    FFU_locate_pnt_on_crv_by_arclength(c, total + 1e-3, total, nullptr, &err);
    EXPECT_EQ(err, 1.0);
    evcrvf(c);
}

TEST(FfuArcLength, NewDataPointOnACurveHalvesTheGapsLength) {
    CALC_CURVE_struct_s* c = uneven_cubic();
    std::vector<double> t = {0, 0.2, 1.6, 2};
    std::vector<std::array<double, 3>> xyz;
    for (double v : t) {
        double out[3];
        evcrve(c, 0, v, out);
        xyz.push_back({out[0], out[1], out[2]});
    }
    DATA_POINT_INFO* p = make_points(xyz, t);
    ASSERT_EQ(FFU_insert_a_new_data_point(c, p, 0.5, 0.9), 0);
    ASSERT_EQ(p->num_points, 5);
    const double tn = p->params[0][2];
    const double a[2] = {0.2, tn}, b[2] = {tn, 1.6};
    EXPECT_NEAR(ev_crv_length(c, a, 0), ev_crv_length(c, b, 0), 1e-7);
    double on[3];
    evcrve(c, 0, tn, on);
    EXPECT_NEAR(p->coords[0][2], on[0], 1e-12);
    // No gap holds the span strictly: refused, record unchanged.
    EXPECT_EQ(FFU_insert_a_new_data_point(c, p, 0.1, 0.9), 2);
    EXPECT_EQ(p->num_points, 5);
    // No points, or a record without its parameter row: 2.
    EXPECT_EQ(FFU_insert_a_new_data_point(c, nullptr, 0.5, 0.9), 2);
    p->num_params = 0;
    EXPECT_EQ(FFU_insert_a_new_data_point(c, p, 0.5, 0.9), 2);
    p->num_params = 1;
    EXPECT_EQ(p->num_points, 5);
    free_points(p);
    evcrvf(c);
}

// A record of more rows keeps them all: further coordinate rows of the new
// point are 0, further parameter rows the mean of its neighbours'.
TEST(FfuKnotVectors, NewDataPointKeepsEveryRow) {
    DATA_POINT_INFO* p = FFU_construct_data_point_info(4, 2, 3);
    const double t[3] = {0, 0.2, 1}, x[3] = {0, 1, 2}, second[3] = {10, 20, 30};
    for (int i = 0; i < 3; ++i) {
        p->params[0][i] = t[i];
        p->params[1][i] = second[i];
        p->coords[0][i] = x[i];
        p->coords[3][i] = 5.0;
    }
    ASSERT_EQ(FFU_insert_a_new_data_point(nullptr, p, 0.3, 0.5), 0);
    ASSERT_EQ(p->num_points, 4);
    EXPECT_EQ(knots_of(p->params[0], 4), (std::vector<double>{0, 0.2, 0.6, 1}));
    EXPECT_EQ(knots_of(p->params[1], 4), (std::vector<double>{10, 20, 25, 30}));
    EXPECT_EQ(knots_of(p->coords[0], 4), (std::vector<double>{0, 1, 1.5, 2}));
    EXPECT_EQ(knots_of(p->coords[3], 4), (std::vector<double>{5, 5, 0, 5}));
    EXPECT_EQ(p->flags[2], 1);
    free_points(p);
}

// Memory running out for the wider coordinates, parameters or flags gives 2,
// the record as it was and every block taken given back: 300000 points, whose
// new coordinates take 7.2 MB, parameters 2.4 MB and flags 0.3 MB on top of
// the record's own 9.9 MB.
TEST(FfuKnotVectors, NewDataPointOutOfMemoryLeavesTheRecord) {
    testsupport::HostMemoryBalance balance;
    constexpr int n = 300'000;
    DATA_POINT_INFO* p = FFU_construct_data_point_info(3, 1, n);
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < n; ++i) p->params[0][i] = i;
    double** coords = p->coords;
    for (std::size_t limit : {14'900'000u, 18'300'000u, 19'650'000u}) {  // coordinates, parameters, flags fail
        SM_set_limit(limit);
        EXPECT_EQ(FFU_insert_a_new_data_point(nullptr, p, 0.3, 0.5), 2) << limit;
        SM_set_limit(0);
        EXPECT_EQ(p->num_points, n) << limit;
        EXPECT_EQ(p->coords, coords) << limit;
    }
    free_points(p);
}

TEST(FfuKnotVectors, SpanRepairRefusesWhatItCannotRead) {
    DATA_POINT_INFO* p = points_at({0, 0.1, 0.2, 0.28, 0.5, 0.6, 0.8, 0.9, 1});
    // Knots the repair would hand back unchanged (10 wanted, none missing
    // data that a point could fill): each refusal is the only 2.
    const double start[10] = {0, 0, 0, 0, 0.3, 0.35, 1, 1, 1, 1};
    double out[10] = {};
    const struct {
        const char* what;
        int curves, degree, count, fixed_count;
        bool fixed, output;
    } cases[] = {
        {"fixed count without knots", 1, 3, 10, 1, false, true},
        {"no output", 1, 3, 10, 0, false, false},
        {"no curves", 0, 3, 10, 0, false, true},
        {"negative degree", 1, -1, 10, 0, false, true},
        {"fewer knots than two clamped ends", 1, 3, 7, 0, false, true},
    };
    const double fixed = 0.3;
    for (const auto& c : cases) {
        double knots[10];
        std::copy(start, start + 10, knots);
        EXPECT_EQ(FFU_improve_common_knot_vector(nullptr, &p, c.curves, c.degree, c.count, knots, 10, c.fixed_count,
                                                 c.fixed ? &fixed : nullptr, c.output ? out : nullptr),
                  2)
            << c.what;
        EXPECT_EQ(knots_of(knots, 10), knots_of(start, 10)) << c.what;
        EXPECT_EQ(p->num_points, 9) << c.what;
    }
    double knots[10];
    std::copy(start, start + 10, knots);
    EXPECT_EQ(FFU_improve_common_knot_vector(nullptr, nullptr, 1, 3, 10, knots, 9, 0, nullptr, out), 2);
    EXPECT_EQ(FFU_improve_common_knot_vector(nullptr, &p, 1, 3, 10, nullptr, 9, 0, nullptr, out), 2);
    p->num_params = 0;  // a record without its parameter row
    EXPECT_EQ(FFU_improve_common_knot_vector(nullptr, &p, 1, 3, 10, knots, 10, 0, nullptr, out), 2);
    p->num_params = 1;
    DATA_POINT_INFO* holes[2] = {p, nullptr};  // the second curve has no points
    EXPECT_EQ(FFU_improve_common_knot_vector(nullptr, holes, 2, 3, 10, knots, 10, 0, nullptr, out), 2);
    EXPECT_EQ(knots_of(knots, 10), knots_of(start, 10));
    free_points(p);
}

// Which knot the repair removes, when it adds points, and where it gives up.
TEST(FfuKnotVectors, SpanRepairChoosesWhatToRemoveAndAdd) {
    const struct {
        const char* what;
        std::vector<double> params, knots, fixed;
        int wanted, status, points_after;
        std::vector<double> out;  // the repaired knots (status 0)
    } cases[] = {
        // The lower knot of the empty span [0.3, 0.35] is fixed: the upper one
        // goes at once (a count raised later would take 0.9 instead).
        {"upper when the lower is fixed",
         {0, 0.1, 0.2, 0.28, 0.5, 0.6, 0.7, 0.95, 1},
         {0, 0, 0, 0, 0.3, 0.35, 0.9, 1, 1, 1, 1},
         {0.3},
         10,
         0,
         9,
         {0, 0, 0, 0, 0.3, 0.9, 1, 1, 1, 1}},
        // The empty span [0.6, 1] ends on the domain: its lower knot goes.
        {"lower when the upper ends the domain",
         {0, 0.1, 0.2, 0.35, 0.4, 0.5, 0.55},
         {0, 0, 0, 0, 0.3, 0.6, 1, 1, 1, 1},
         {},
         9,
         0,
         7,
         {0, 0, 0, 0, 0.3, 1, 1, 1, 1}},
        // After each removal the scan starts again from the first span with one
        // point asked of each: [0.25, 0.3] loses 0.25, then [0.3, 0.35] loses
        // 0.3; [0.2, 0.25 ...] keeps its one point and its knot 0.2.
        {"scan again after each removal",
         {0, 0.05, 0.1, 0.15, 0.22, 0.5, 0.6, 0.8, 1},
         {0, 0, 0, 0, 0.2, 0.25, 0.3, 0.35, 1, 1, 1, 1},
         {},
         10,
         0,
         9,
         {0, 0, 0, 0, 0.2, 0.35, 1, 1, 1, 1}},
        // At the wanted count a span without data gets a point only while the
        // curve has fewer points than poles: nine points for six poles, none.
        {"no point added beyond the pole count",
         {0, 0.1, 0.2, 0.28, 0.5, 0.6, 0.8, 0.9, 1},
         {0, 0, 0, 0, 0.3, 0.35, 1, 1, 1, 1},
         {},
         10,
         0,
         9,
         {0, 0, 0, 0, 0.3, 0.35, 1, 1, 1, 1}},
        // Neither knot of the empty span may go: the first scan adds a point
        // (0.25, between 0 and 0.5), the raised counts add none, and after 150
        // steps the surplus knot is still there: 2.
        {"both knots fixed", {0, 0.5, 1}, {0, 0, 0, 0, 0.3, 0.35, 1, 1, 1, 1}, {0.3, 0.35}, 9, 2, 4, {}},
        // A point that cannot be added (a curve of one point) ends the repair
        // with the insertion's status.
        {"insertion fails", {0.5}, {0, 0, 0, 0, 0.3, 0.35, 1, 1, 1, 1}, {}, 10, 2, 1, {}},
    };
    for (const auto& c : cases) {
        DATA_POINT_INFO* pts = points_at(c.params);
        std::vector<double> knots = c.knots, out(c.knots.size(), 0.0);
        const int count = static_cast<int>(knots.size());
        EXPECT_EQ(FFU_improve_common_knot_vector(nullptr, &pts, 1, 3, count, knots.data(), c.wanted,
                                                 static_cast<int>(c.fixed.size()), c.fixed.data(), out.data()),
                  c.status)
            << c.what;
        EXPECT_EQ(pts->num_points, c.points_after) << c.what;
        if (c.status == 0) {
            EXPECT_EQ(knots_of(out.data(), c.wanted), c.out) << c.what;
        }
        free_points(pts);
    }

    // At most 150 steps: 155 knots in a span without data, one removed per step.
    DATA_POINT_INFO* pts = points_at({0, 0.1, 0.2, 0.28, 0.5, 0.6, 0.8, 0.9, 1});
    std::vector<double> many(4, 0.0);
    for (int i = 0; i < 155; ++i) many.push_back(0.3 + 3e-4 * i);
    many.insert(many.end(), 4, 1.0);
    const int count = static_cast<int>(many.size());
    for (int wanted : {count - 150, count - 151}) {
        std::vector<double> knots = many, out(many.size());
        EXPECT_EQ(
            FFU_improve_common_knot_vector(nullptr, &pts, 1, 3, count, knots.data(), wanted, 0, nullptr, out.data()),
            wanted == count - 150 ? 0 : 2)
            << wanted;
        // 150 removals either way: the last kept knot, then the freed slots.
        EXPECT_EQ(knots[count - 151], 1.0) << wanted;
        EXPECT_EQ(knots[count - 150], -1.0) << wanted;
    }
    free_points(pts);
}

namespace {

// Curve entities of the sampling test: tag 7 is the line from (1, 2, 3) to (5, 2, -1).
CALC_CURVE_struct_s* resolve_test_curve(unsigned int tag) {
    if (tag != 7) return nullptr;
    const double a[3] = {1, 2, 3}, b[3] = {5, 2, -1};
    return ev03p1(ev03p0(a, b));
}

}  // namespace

TEST(FfuSampling, UniformSamplesOfACurveEntity) {
    EVC_set_curve_resolver(resolve_test_curve);
    const size_t ev_live = ev_ask_live_blocks();
    double pts[15], prm[5];
    const double range[2] = {0.25, 0.75};
    ASSERT_EQ(FFU_SampleCurveWithUniformParameter(7, range, 5, pts, prm), 0);
    for (int i = 0; i < 5; ++i) {
        const double t = 0.25 + 0.125 * i;
        EXPECT_DOUBLE_EQ(prm[i], t);
        EXPECT_NEAR(pts[3 * i], 1 + 4 * t, 1e-14);
        EXPECT_NEAR(pts[3 * i + 1], 2, 1e-14);
        EXPECT_NEAR(pts[3 * i + 2], 3 - 4 * t, 1e-14);
    }
    EXPECT_EQ(FFU_SampleCurveWithUniformParameter(7, range, 2, pts, nullptr), 0);
    EXPECT_EQ(ev_ask_live_blocks(), ev_live);  // the evaluator is given back

    EXPECT_EQ(FFU_SampleCurveWithUniformParameter(7, range, 1, pts, prm), 1);
    EXPECT_EQ(FFU_SampleCurveWithUniformParameter(7, range, 0, pts, prm), 1);
    // A sample the curve cannot be evaluated at (a parameter not a number)
    // fails the sampling, and the evaluator is still given back.
    const double nan_range[2] = {0.25, NAN};
    EXPECT_EQ(FFU_SampleCurveWithUniformParameter(7, nan_range, 3, pts, prm), 1);
    EXPECT_EQ(ev_ask_live_blocks(), ev_live);
    EXPECT_EQ(FFU_SampleCurveWithUniformParameter(0, range, 2, pts, prm), 1);
    EXPECT_EQ(FFU_SampleCurveWithUniformParameter(7, nullptr, 2, pts, prm), 1);
    EXPECT_EQ(FFU_SampleCurveWithUniformParameter(7, range, 2, nullptr, prm), 1);
    EXPECT_EQ(FFU_SampleCurveWithUniformParameter(8, range, 2, pts, prm), 1);  // no curve
    EVC_set_curve_resolver(nullptr);
}

TEST(FfuLimits, OpenAndWrappingLimits) {
    const double range[2] = {0, 1};
    const bool both[2] = {true, true}, incl[2] = {true, true}, excl[2] = {false, false}, lower_only[2] = {true, false};
    double violated = -1;
    const double wrap[2] = {0.9, 0.1};
    EXPECT_TRUE(FFU_IsValueOnCurveWithinLimits(0.95, wrap, both, incl, 0, range, true, &violated));
    EXPECT_TRUE(FFU_IsValueOnCurveWithinLimits(0.05, wrap, both, incl, 0, range, true, &violated));
    EXPECT_FALSE(FFU_IsValueOnCurveWithinLimits(0.5, wrap, both, incl, 0, range, true, &violated));
    EXPECT_EQ(violated, 0.9);

    const double lim[2] = {0.2, 0.6};
    EXPECT_TRUE(FFU_IsValueOnCurveWithinLimits(0.6, lim, both, incl, 0, range, false, &violated));
    EXPECT_EQ(violated, 0.6);  // starts as the value
    EXPECT_FALSE(FFU_IsValueOnCurveWithinLimits(0.6, lim, both, excl, 1e-9, range, false, &violated));
    EXPECT_EQ(violated, 0.6);
    EXPECT_TRUE(FFU_IsValueOnCurveWithinLimits(0.6 + 1e-9, lim, both, incl, 2e-9, range, false, nullptr));
    EXPECT_FALSE(FFU_IsValueOnCurveWithinLimits(0.1, lim, both, incl, 0, range, false, &violated));
    EXPECT_EQ(violated, 0.2);
    EXPECT_TRUE(FFU_IsValueOnCurveWithinLimits(5.0, lim, lower_only, incl, 0, range, false, &violated));
    EXPECT_FALSE(FFU_IsValueOnCurveWithinLimits(NAN, lim, both, incl, 0, range, false, nullptr));
    // Wrapping limits on an open curve are an ordinary (empty) interval.
    EXPECT_FALSE(FFU_IsValueOnCurveWithinLimits(0.95, wrap, both, incl, 0, range, false, &violated));

    // Wrapping: past the range's end the first test fails at that end, far from
    // the lower limit, so the violated limit is the second test's (0.1).
    EXPECT_FALSE(FFU_IsValueOnCurveWithinLimits(1.5, wrap, both, incl, 0, range, true, &violated));
    EXPECT_EQ(violated, 0.1);
    // Each test keeps the inclusiveness given at its own limit.
    const bool excl_lo[2] = {false, true}, excl_hi[2] = {true, false};
    EXPECT_FALSE(FFU_IsValueOnCurveWithinLimits(0.9, wrap, both, excl_lo, 1e-9, range, true, &violated));
    EXPECT_EQ(violated, 0.9);
    EXPECT_TRUE(FFU_IsValueOnCurveWithinLimits(0.9, wrap, both, excl_hi, 1e-9, range, true, nullptr));
    EXPECT_FALSE(FFU_IsValueOnCurveWithinLimits(0.1, wrap, both, excl_hi, 1e-9, range, true, &violated));
    EXPECT_EQ(violated, 0.9);  // both fail: the first test's limit, the lower one
    EXPECT_TRUE(FFU_IsValueOnCurveWithinLimits(0.1, wrap, both, excl_lo, 1e-9, range, true, nullptr));
    // With one limit only nothing wraps: the single test over the lower limit.
    EXPECT_TRUE(FFU_IsValueOnCurveWithinLimits(0.95, wrap, lower_only, incl, 0, range, true, nullptr));
    EXPECT_FALSE(FFU_IsValueOnCurveWithinLimits(0.05, wrap, lower_only, incl, 0, range, true, &violated));
    EXPECT_EQ(violated, 0.9);
    // The wrapped tests' own ends: the range's end and start are inclusive.
    EXPECT_TRUE(FFU_IsValueOnCurveWithinLimits(1.0, wrap, both, incl, 1e-9, range, true, nullptr));
    EXPECT_TRUE(FFU_IsValueOnCurveWithinLimits(0.0, wrap, both, incl, 1e-9, range, true, nullptr));
    EXPECT_FALSE(FFU_IsValueOnCurveWithinLimits(-0.5, wrap, both, incl, 0, range, true, &violated));
    EXPECT_EQ(violated, 0.9);
    // A lower limit beyond the range's end: the first test fails at the range's
    // end, 0.5 from the lower limit, so the second test's limit is reported.
    const double beyond[2] = {1.5, 0.1};
    EXPECT_FALSE(FFU_IsValueOnCurveWithinLimits(2.0, beyond, both, incl, 0, range, true, &violated));
    EXPECT_EQ(violated, 0.1);
    // Upper limit only, on a closed curve too: nothing below it fails.
    const bool upper_only[2] = {false, true};
    EXPECT_TRUE(FFU_IsValueOnCurveWithinLimits(-5.0, lim, upper_only, incl, 0, range, false, nullptr));
    EXPECT_FALSE(FFU_IsValueOnCurveWithinLimits(0.95, wrap, upper_only, incl, 0, range, true, &violated));
    EXPECT_EQ(violated, 0.1);
    EXPECT_FALSE(FFU_IsValueOnCurveWithinLimits(0.5, wrap, upper_only, incl, 0, range, true, &violated));
    EXPECT_EQ(violated, 0.1);
    // Limits in order on a closed curve, or wrapping without a range to wrap
    // in: the single test.
    EXPECT_FALSE(FFU_IsValueOnCurveWithinLimits(0.8, lim, both, incl, 0, range, true, &violated));
    EXPECT_EQ(violated, 0.6);
    EXPECT_FALSE(FFU_IsValueOnCurveWithinLimits(0.95, wrap, both, incl, 0, nullptr, true, &violated));
    // Each limit keeps its own inclusiveness.
    const bool incl_lower[2] = {true, false};
    EXPECT_TRUE(FFU_IsValueOnCurveWithinLimits(0.2, lim, both, incl_lower, 1e-9, range, false, nullptr));
    EXPECT_FALSE(FFU_IsValueOnCurveWithinLimits(0.6, lim, both, incl_lower, 1e-9, range, false, &violated));
    EXPECT_EQ(violated, 0.6);
    // No limits, limit flags or inclusiveness to read: false, the output holding the value.
    EXPECT_FALSE(FFU_IsValueOnCurveWithinLimits(0.3, lim, nullptr, incl, 0, range, true, &violated));
    EXPECT_FALSE(FFU_IsValueOnCurveWithinLimits(0.3, lim, both, nullptr, 0, range, true, &violated));
    EXPECT_FALSE(FFU_IsValueOnCurveWithinLimits(0.3, nullptr, both, incl, 0, range, true, &violated));
    EXPECT_EQ(violated, 0.3);
}
