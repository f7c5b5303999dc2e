// B-curve and B-surface record utilities: copies and empty records in evaluator
// memory, knot insertion into curves and surfaces, common knot vectors, u/v
// exchange and moving the start of a closed curve.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "bedrock/memory.h"
#include "calculus/bspline.h"
#include "numerics/ffu_records.h"
#include "testsupport/evaluator_memory.h"
#include "testsupport/records.h"

using Orvo::Math::Point3;
using testsupport::KnotsOf;
using testsupport::MakePolynomialCurve;
using testsupport::MemoryBalance;

namespace {

// Bicubic-by-quadratic surface with the given knot vectors and poles z = f(i, j).
BSURF_DATA* surface(int order_u, int order_v, const std::vector<double>& ku, const std::vector<double>& kv) {
    const int nu = static_cast<int>(ku.size()) - order_u, nv = static_cast<int>(kv.size()) - order_v;
    BSURF_DATA* s = FFU_create_empty_BSURF_DATA(order_u, order_v, nu, nv, 0, 0);
    if (!s) return nullptr;
    for (size_t i = 0; i < ku.size(); ++i) s->knots_u[i] = ku[i];
    for (size_t i = 0; i < kv.size(); ++i) s->knots_v[i] = kv[i];
    for (int j = 0; j < nv; ++j)
        for (int i = 0; i < nu; ++i) {
            double* p = s->poles[j] + 4 * i;
            p[0] = i;
            p[1] = j;
            p[2] = std::sin(i + 2.0 * j);
        }
    return s;
}

void expect_same_surface(const BSURF_DATA* a, const BSURF_DATA* b) {
    ASSERT_EQ(a->num_poles_u, b->num_poles_u);
    ASSERT_EQ(a->num_poles_v, b->num_poles_v);
    EXPECT_EQ(a->order_u, b->order_u);
    EXPECT_EQ(a->order_v, b->order_v);
    EXPECT_EQ(a->closure_u, b->closure_u);
    EXPECT_EQ(a->closure_v, b->closure_v);
    ASSERT_EQ(a->num_knots_u, b->num_knots_u);
    ASSERT_EQ(a->num_knots_v, b->num_knots_v);
    for (int i = 0; i < a->num_knots_u; ++i) EXPECT_EQ(a->knots_u[i], b->knots_u[i]);
    for (int i = 0; i < a->num_knots_v; ++i) EXPECT_EQ(a->knots_v[i], b->knots_v[i]);
    for (int j = 0; j < a->num_poles_v; ++j)
        for (int k = 0; k < 4 * a->num_poles_u; ++k) EXPECT_EQ(a->poles[j][k], b->poles[j][k]);
}

// The curve is the same point set after a refinement: equal points at equal parameters.
void expect_same_shape(BCURVE_DATA* a, BCURVE_DATA* b) {
    for (int i = 0; i <= 20; ++i) {
        double range[2];
        BCEV_ask_range(a, range);
        double t = range[0] + (range[1] - range[0]) * i / 20.0, pa[3], pb[3];
        ASSERT_EQ(BCEV_evaluate(a, t, 0, pa), 0);
        ASSERT_EQ(BCEV_evaluate(b, t, 0, pb), 0);
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(pa[c], pb[c], 1e-12);
    }
}

const std::vector<Point3> kFive = {{0, 0, 0}, {1, 2, 0}, {2, 2, 1}, {3, 0, 1}, {4, 1, 0}};

}  // namespace

TEST(FfuRecords, CopiesAndEmptyRecords) {
    MemoryBalance balance;
    BCURVE_DATA* c = MakePolynomialCurve(4, {0, 0, 0, 0, 1, 2, 2, 2, 2}, kFive);
    ASSERT_NE(c, nullptr);
    BCURVE_DATA* copy = FFU_copy_a_BCURVE_DATA(c);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->knots, c->knots);
    EXPECT_EQ(KnotsOf(copy), KnotsOf(c));
    EXPECT_EQ(std::vector<double>(copy->poles, copy->poles + 20), std::vector<double>(c->poles, c->poles + 20));
    ev0952(copy);
    ev0952(c);

    BCURVE_DATA* empty = FFU_create_empty_BCURVE_DATA(3, 4, 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->pole_count, 4);
    EXPECT_EQ(empty->order, 3);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(empty->poles[4 * i + 3], 1.0);
        EXPECT_EQ(empty->poles[4 * i], 0.0);
    }
    ev0952(empty);
    // Headers the records refuse give null and leave nothing allocated: fewer
    // poles than the order, an order outside [2, 32], no poles.
    const std::array<int, 2> refused[] = {{5, 3}, {0, 4}, {1, 4}, {33, 40}, {-1, 4}, {3, 0}, {3, -2}};
    for (const auto& [order, poles] : refused) {
        EXPECT_EQ(FFU_create_empty_BCURVE_DATA(order, poles, 0), nullptr) << order << " " << poles;
        EXPECT_EQ(FFU_create_empty_BSURF_DATA(order, 3, poles, 4, 0, 0), nullptr) << order << " " << poles;
        EXPECT_EQ(FFU_create_empty_BSURF_DATA(3, order, 4, poles, 0, 0), nullptr) << order << " " << poles;
    }
    EXPECT_EQ(FFU_create_empty_BSURF_DATA(3, 3, 2, 4, 0, 0), nullptr);
    // Every count, order and closure flag of an empty surface goes to its own field.
    for (const auto& [closure_u, closure_v] : {std::array<int, 2>{1, 0}, std::array<int, 2>{0, 1}}) {
        BSURF_DATA* e = FFU_create_empty_BSURF_DATA(3, 4, 5, 6, closure_u, closure_v);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ((std::array<int, 8>{e->num_poles_u, e->num_poles_v, e->order_u, e->order_v, e->closure_u,
                                      e->closure_v, e->num_knots_u, e->num_knots_v}),
                  (std::array<int, 8>{5, 6, 3, 4, closure_u, closure_v, 8, 10}));
        ev4350(e);
    }

    BSURF_DATA* s = surface(4, 3, {0, 0, 0, 0, 0.5, 1, 1, 1, 1}, {0, 0, 0, 1, 1, 1});
    ASSERT_NE(s, nullptr);
    BSURF_DATA* scopy = FFU_copy_a_BSURF_DATA(s);
    ASSERT_NE(scopy, nullptr);
    EXPECT_NE(scopy->poles[0], s->poles[0]);
    expect_same_surface(scopy, s);
    for (int j = 0; j < s->num_poles_v; ++j)
        for (int i = 0; i < s->num_poles_u; ++i) EXPECT_EQ(s->poles[j][4 * i + 3], 1.0);
    ev4350(scopy);
    ev4350(s);
}

// A record that cannot be read is refused: null, no knots or poles, no poles
// or no order (the balance shows nothing is left allocated for it).
TEST(FfuRecords, CopyRefusesARecordItCannotRead) {
    MemoryBalance balance;
    BCURVE_DATA* c = MakePolynomialCurve(4, {0, 0, 0, 0, 1, 2, 2, 2, 2}, kFive);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(FFU_copy_a_BCURVE_DATA(nullptr), nullptr);
    struct Case {
        const char* what;
        bool knots, poles;
        int pole_count, order;
    };
    const Case cases[] = {{"no knots", false, true, 5, 4},   {"no poles", true, false, 5, 4},
                          {"no pole", true, true, 0, 4},     {"negative poles", true, true, -1, 4},
                          {"order 0", true, true, 5, 0},     {"negative order", true, true, 5, -9}};
    for (const Case& k : cases) {
        BCURVE_DATA bad = *c;
        if (!k.knots) bad.knots = nullptr;
        if (!k.poles) bad.poles = nullptr;
        bad.pole_count = k.pole_count;
        bad.order = k.order;
        EXPECT_EQ(FFU_copy_a_BCURVE_DATA(&bad), nullptr) << k.what;
    }
    ev0952(c);
}

TEST(FfuRecords, SurfHeaderAndCacheReset) {
    MemoryBalance balance;
    BSURF_DATA* s = surface(3, 3, {0, 0, 0, 1, 1, 1}, {0, 0, 0, 1, 1, 1});
    ASSERT_NE(s, nullptr);
    s->closure_v = 1;
    SURF surf;
    FFU_BSURF_DATA_to_SURF(s, &surf);
    EXPECT_EQ(surf.type, 43);
    EXPECT_EQ(surf.bsurf, s);
    const double range[6] = {0, 1, 0, 1, 1, 1};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(surf.range[i], range[i]);
    EXPECT_EQ(surf.closure_u, 0);
    EXPECT_EQ(surf.closure_v, 1);
    EXPECT_EQ(surf.reserved, 0);
    s->closure_v = 0;

    for (int i = 0; i < s->eval_cache_count; ++i) {
        s->eval_cache[i].span_u = 3;
        s->eval_cache[i].span_v = 4;
        s->eval_cache[i].filled = 1;
    }
    FFU_init_bsrf_for_evaluation(s);
    for (int i = 0; i < s->eval_cache_count; ++i) {
        EXPECT_EQ(s->eval_cache[i].span_u, -1);
        EXPECT_EQ(s->eval_cache[i].span_v, -1);
        EXPECT_EQ(s->eval_cache[i].filled, 0);
    }
    FFU_init_bsrf_for_evaluation(nullptr);
    FFU_BSURF_DATA_to_SURF(s, nullptr);  // no record to fill: nothing is written
    ev4350(s);
}

TEST(FfuRecords, KnotInsertionIntoCurves) {
    MemoryBalance balance;
    BCURVE_DATA* original = MakePolynomialCurve(4, {0, 0, 0, 0, 1, 2, 2, 2, 2}, kFive);
    for (int times : {0, -3, 1}) {
        BCURVE_DATA* c = FFU_copy_a_BCURVE_DATA(original);
        FFU_insert_a_knot_to_BCURVE(&c, 0.3, times);
        EXPECT_EQ(KnotsOf(c), (std::vector<double>{0, 0, 0, 0, 0.3, 1, 2, 2, 2, 2})) << times;
        expect_same_shape(c, original);
        ev0952(c);
    }
    // No record, a record that cannot be read, a value outside the domain: the
    // caller's record keeps its knots.
    FFU_insert_a_knot_to_BCURVE(nullptr, 0.3, 1);
    FFU_insert_span_ctr_knots_to_BCURVE(nullptr, 1);
    BCURVE_DATA* none = nullptr;
    FFU_insert_a_knot_to_BCURVE(&none, 0.3, 1);
    EXPECT_EQ(none, nullptr);
    BCURVE_DATA unreadable = *original;
    unreadable.knots = nullptr;
    BCURVE_DATA* bad = &unreadable;
    FFU_insert_a_knot_to_BCURVE(&bad, 0.3, 1);
    EXPECT_EQ(bad, &unreadable);
    BCURVE_DATA* c = FFU_copy_a_BCURVE_DATA(original);
    FFU_insert_a_knot_to_BCURVE(&c, 5.0, 2);
    EXPECT_EQ(KnotsOf(c), KnotsOf(original));
    ev0952(c);
    c = FFU_copy_a_BCURVE_DATA(original);
    FFU_insert_a_knot_to_BCURVE(&c, 1.6, 2);
    EXPECT_EQ(KnotsOf(c), (std::vector<double>{0, 0, 0, 0, 1, 1.6, 1.6, 2, 2, 2, 2}));
    ev0952(c);

    // Equal spans [0, 1] and [1, 2]: the later one is split; then each pass
    // splits the widest span of the refined curve.
    c = FFU_copy_a_BCURVE_DATA(original);
    FFU_insert_span_ctr_knots_to_BCURVE(&c, 1);
    EXPECT_EQ(KnotsOf(c), (std::vector<double>{0, 0, 0, 0, 1, 1.5, 2, 2, 2, 2}));
    FFU_insert_span_ctr_knots_to_BCURVE(&c, 2);
    EXPECT_EQ(KnotsOf(c), (std::vector<double>{0, 0, 0, 0, 0.5, 1, 1.5, 1.75, 2, 2, 2, 2}));
    expect_same_shape(c, original);
    ev0952(c);
    ev0952(original);
}

TEST(FfuRecords, SpanCentreKnotsIntoSurfaces) {
    MemoryBalance balance;
    BSURF_DATA* s = surface(4, 3, {0, 0, 0, 0, 1, 1, 1, 1}, {0, 0, 0, 0.2, 1, 1, 1});
    BSURF_DATA* before = FFU_copy_a_BSURF_DATA(s);
    EXPECT_EQ(FFU_insert_span_ctr_knots_to_BSURF(s, 1, 0), 0);
    expect_same_surface(s, before);
    EXPECT_EQ(FFU_insert_span_ctr_knots_to_BSURF(s, 0, 2), 0);
    ASSERT_EQ(s->num_knots_v, 9);
    EXPECT_EQ(std::vector<double>(s->knots_v, s->knots_v + 9), (std::vector<double>{0, 0, 0, 0.2, 0.6, 0.8, 1, 1, 1}));
    EXPECT_EQ(s->num_knots_u, 8);
    EXPECT_EQ(FFU_insert_span_ctr_knots_to_BSURF(s, 1, 1), 0);
    EXPECT_EQ(s->knots_u[4], 0.5);
    EXPECT_EQ(FFU_insert_span_ctr_knots_to_BSURF(nullptr, 1, 1), 2);
    // The widest span wins wherever it lies, here the first of v's three.
    BSURF_DATA* first_wide = surface(4, 3, {0, 0, 0, 0, 1, 1, 1, 1}, {0, 0, 0, 0.7, 0.8, 1, 1, 1});
    EXPECT_EQ(FFU_insert_span_ctr_knots_to_BSURF(first_wide, 0, 1), 0);
    EXPECT_EQ(std::vector<double>(first_wide->knots_v, first_wide->knots_v + first_wide->num_knots_v),
              (std::vector<double>{0, 0, 0, 0.35, 0.7, 0.8, 1, 1, 1}));
    ev4350(first_wide);
    ev4350(before);
    ev4350(s);
}

TEST(FfuRecords, CompatibleSurfaces) {
    MemoryBalance balance;
    const std::vector<double> kv = {0, 0, 0, 1, 1, 1};
    BSURF_DATA* a = surface(4, 3, {0, 0, 0, 0, 0.5, 1, 1, 1, 1}, kv);
    BSURF_DATA* b = surface(4, 3, {0, 0, 0, 0, 0.25, 1, 1, 1, 1}, kv);
    BSURF_DATA* c3 = surface(3, 3, {0, 0, 0, 0.5, 1, 1, 1}, kv);
    BSURF_DATA* pair[2] = {a, c3};
    EXPECT_EQ(FFU_make_BSURFs_compatible(2, pair, true), 2);
    EXPECT_EQ(a->num_knots_u, 9);
    EXPECT_EQ(c3->num_knots_u, 7);
    // No surfaces, no array, a missing surface: 2, nothing changed.
    BSURF_DATA* gap[2] = {a, nullptr};
    EXPECT_EQ(FFU_make_BSURFs_compatible(0, pair, true), 2);
    EXPECT_EQ(FFU_make_BSURFs_compatible(2, nullptr, true), 2);
    EXPECT_EQ(FFU_make_BSURFs_compatible(2, gap, true), 2);
    EXPECT_EQ(a->num_knots_u, 9);
    BSURF_DATA* one[1] = {a};
    EXPECT_EQ(FFU_make_BSURFs_compatible(1, one, true), 0);
    EXPECT_EQ(a->num_knots_u, 9);

    BSURF_DATA* both[2] = {a, b};
    SM_set_limit(1);  // no host memory for the scratch curves: refused, unchanged
    const int starved = FFU_make_BSURFs_compatible(2, both, true);
    SM_set_limit(0);
    EXPECT_EQ(starved, 2);
    EXPECT_EQ(a->num_knots_u, 9);
    EXPECT_EQ(b->num_knots_u, 9);
    ASSERT_EQ(FFU_make_BSURFs_compatible(2, both, true), 0);
    const std::vector<double> expected = {0, 0, 0, 0, 0.25, 0.5, 1, 1, 1, 1};
    EXPECT_EQ(std::vector<double>(a->knots_u, a->knots_u + a->num_knots_u), expected);
    EXPECT_EQ(std::vector<double>(b->knots_u, b->knots_u + b->num_knots_u), expected);
    EXPECT_EQ(a->num_knots_v, 6);

    // The same in v: the v knot vectors gain each other's knots, u stays.
    const std::vector<double> ku = {0, 0, 0, 1, 1, 1};
    BSURF_DATA* va = surface(3, 4, ku, {0, 0, 0, 0, 0.5, 1, 1, 1, 1});
    BSURF_DATA* vb = surface(3, 4, ku, {0, 0, 0, 0, 0.25, 1, 1, 1, 1});
    BSURF_DATA* in_v[2] = {va, vb};
    ASSERT_EQ(FFU_make_BSURFs_compatible(2, in_v, false), 0);
    for (BSURF_DATA* s : in_v) {
        EXPECT_EQ(std::vector<double>(s->knots_v, s->knots_v + s->num_knots_v), expected);
        EXPECT_EQ(s->num_knots_u, 6);
        ev4350(s);
    }

    // A target within 1e-6 of an existing interior knot is that knot.
    BSURF_DATA* near = surface(4, 3, {0, 0, 0, 0, 0.5000005, 1, 1, 1, 1}, kv);
    BSURF_DATA* d = surface(4, 3, {0, 0, 0, 0, 0.5, 1, 1, 1, 1}, kv);
    BSURF_DATA* close[2] = {near, d};
    ASSERT_EQ(FFU_make_BSURFs_compatible(2, close, true), 0);
    EXPECT_EQ(d->num_knots_u, 9);
    EXPECT_EQ(near->num_knots_u, 9);

    // Multiplicities count: a knot single in one surface and double in the
    // other is raised once more; knots 4e-7 apart stay one knot value.
    BSURF_DATA* single = surface(4, 3, {0, 0, 0, 0, 0.1, 0.4, 1, 1, 1, 1}, kv);
    BSURF_DATA* twice = surface(4, 3, {0, 0, 0, 0, 0.1000004, 0.4, 0.4, 1, 1, 1, 1}, kv);
    BSURF_DATA* mult[2] = {single, twice};
    ASSERT_EQ(FFU_make_BSURFs_compatible(2, mult, true), 0);
    EXPECT_EQ(single->num_poles_u, twice->num_poles_u);
    for (int i = 0; i < single->num_knots_u; ++i) EXPECT_NEAR(single->knots_u[i], twice->knots_u[i], 1e-6) << i;
    EXPECT_EQ(single->knots_u[5], 0.4);
    EXPECT_EQ(single->knots_u[6], 0.4);
    ev4350(single);
    ev4350(twice);
    // A surface gains copies of its own value in the cluster, so that its
    // multiplicity rises rather than a second value 4e-7 away being added.
    BSURF_DATA* own = surface(4, 3, {0, 0, 0, 0, 0.1000004, 1, 1, 1, 1}, kv);
    BSURF_DATA* pair_of = surface(4, 3, {0, 0, 0, 0, 0.1, 0.1, 1, 1, 1, 1}, kv);
    BSURF_DATA* cluster[2] = {pair_of, own};
    ASSERT_EQ(FFU_make_BSURFs_compatible(2, cluster, true), 0);
    EXPECT_EQ(std::vector<double>(own->knots_u, own->knots_u + own->num_knots_u),
              (std::vector<double>{0, 0, 0, 0, 0.1000004, 0.1000004, 1, 1, 1, 1}));
    EXPECT_EQ(pair_of->num_knots_u, 10);
    ev4350(own);
    ev4350(pair_of);

    // Three surfaces: every one ends with the union of the three.
    BSURF_DATA* t1 = surface(4, 3, {0, 0, 0, 0, 0.5, 1, 1, 1, 1}, kv);
    BSURF_DATA* t2 = surface(4, 3, {0, 0, 0, 0, 0.25, 1, 1, 1, 1}, kv);
    BSURF_DATA* t3 = surface(4, 3, {0, 0, 0, 0, 0.75, 1, 1, 1, 1}, kv);
    BSURF_DATA* three[3] = {t1, t2, t3};
    ASSERT_EQ(FFU_make_BSURFs_compatible(3, three, true), 0);
    for (BSURF_DATA* s : three) {
        EXPECT_EQ(std::vector<double>(s->knots_u, s->knots_u + s->num_knots_u),
                  (std::vector<double>{0, 0, 0, 0, 0.25, 0.5, 0.75, 1, 1, 1, 1}));
        ev4350(s);
    }

    // The iso-parameter curves are taken inside the other direction's domain,
    // which need not contain 0: surfaces on v in [2, 3] are made compatible in u.
    const std::vector<double> kv23 = {2, 2, 2, 3, 3, 3};
    BSURF_DATA* ha = surface(4, 3, {0, 0, 0, 0, 0.5, 1, 1, 1, 1}, kv23);
    BSURF_DATA* hb = surface(4, 3, {0, 0, 0, 0, 0.25, 1, 1, 1, 1}, kv23);
    BSURF_DATA* shifted[2] = {ha, hb};
    ASSERT_EQ(FFU_make_BSURFs_compatible(2, shifted, true), 0);
    for (BSURF_DATA* s : shifted) {
        EXPECT_EQ(std::vector<double>(s->knots_u, s->knots_u + s->num_knots_u), expected);
        ev4350(s);
    }

    // Different parameter ranges in u: no common knot vector, nothing changes.
    BSURF_DATA* longer = surface(4, 3, {0, 0, 0, 0, 1, 2, 2, 2, 2}, kv);
    BSURF_DATA* ranges[2] = {d, longer};
    EXPECT_EQ(FFU_make_BSURFs_compatible(2, ranges, true), 2);
    EXPECT_EQ(d->num_knots_u, 9);
    EXPECT_EQ(longer->num_knots_u, 9);
    for (BSURF_DATA* s : {a, b, c3, near, d, longer}) ev4350(s);
}

TEST(FfuRecords, SwapAndFlipUV) {
    MemoryBalance balance;
    // Five poles in u, six in v: a square net, or a count equal to an order,
    // would hide an exchanged argument.
    BSURF_DATA* s = surface(4, 3, {0, 0, 0, 0, 0.4, 1, 1, 1, 1}, {0, 0, 0, 0.5, 0.7, 0.9, 1, 1, 1});
    s->closure_u = 1;  // the flags go with their directions
    BSURF_DATA* once = nullptr;
    ASSERT_EQ(FFU_swap_uv_of_bsurf(s, &once), 0);
    EXPECT_EQ(once->closure_u, 0);
    EXPECT_EQ(once->closure_v, 1);
    EXPECT_EQ(once->num_poles_u, s->num_poles_v);
    EXPECT_EQ(once->order_u, 3);
    EXPECT_EQ(once->knots_u[3], 0.5);
    for (int j = 0; j < s->num_poles_v; ++j)
        for (int i = 0; i < s->num_poles_u; ++i)
            for (int k = 0; k < 4; ++k) EXPECT_EQ(once->poles[i][4 * j + k], s->poles[j][4 * i + k]);
    BSURF_DATA* twice = nullptr;
    ASSERT_EQ(FFU_swap_uv_of_bsurf(once, &twice), 0);
    expect_same_surface(twice, s);

    BSURF_DATA* flipped = FFU_copy_a_BSURF_DATA(s);
    BSURF_DATA* old = flipped;
    FFU_FLIP_BSURF_DATA(&flipped);
    EXPECT_NE(flipped, old);
    expect_same_surface(flipped, once);
    for (int i = 0; i < flipped->eval_cache_count; ++i) EXPECT_EQ(flipped->eval_cache[i].filled, 0);

    BSURF_DATA* untouched = reinterpret_cast<BSURF_DATA*>(0x1);
    EXPECT_EQ(FFU_swap_uv_of_bsurf(nullptr, &untouched), 2);
    EXPECT_EQ(FFU_swap_uv_of_bsurf(s, nullptr), 2);
    FFU_FLIP_BSURF_DATA(nullptr);
    BSURF_DATA* none = nullptr;
    FFU_FLIP_BSURF_DATA(&none);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(untouched, reinterpret_cast<BSURF_DATA*>(0x1));
    for (BSURF_DATA* x : {s, once, twice, flipped}) ev4350(x);
}

TEST(FfuRecords, MoveTheStartOfAClosedCurve) {
    MemoryBalance balance;
    // A closed cubic loop on [0, 1]: first and last poles coincide.
    BCURVE_DATA* loop = MakePolynomialCurve(4, {0, 0, 0, 0, 0.3, 0.6, 1, 1, 1, 1},
                                            {{0, 0, 0}, {1, -1, 0}, {2, 1, 1}, {1, 3, 0}, {-1, 2, 0}, {0, 0, 0}});
    CALC_CURVE_struct_s* c = ev09p1(loop);
    ASSERT_NE(c, nullptr);
    CALC_CURVE_struct_s* same = c;
    EXPECT_EQ(FFU_reparameterize_closed_curve(&c, 0.005, true), 0);
    EXPECT_EQ(FFU_reparameterize_closed_curve(&c, 0.995, true), 0);
    EXPECT_EQ(FFU_reparameterize_closed_curve(&c, NAN, true), 0);
    EXPECT_EQ(c, same);
    // No curve to move: 1.
    EXPECT_EQ(FFU_reparameterize_closed_curve(nullptr, 0.5, true), 1);
    CALC_CURVE_struct_s* none = nullptr;
    EXPECT_EQ(FFU_reparameterize_closed_curve(&none, 0.5, true), 1);
    EXPECT_EQ(none, nullptr);
    // A curve on [2, 3] has no pieces over [0.5, 1] and [0, 0.5]: 1, unchanged.
    CALC_CURVE_struct_s* elsewhere = ev09p1(MakePolynomialCurve(4, {2, 2, 2, 2, 3, 3, 3, 3}, {kFive.begin(), kFive.begin() + 4}));
    ASSERT_NE(elsewhere, nullptr);
    CALC_CURVE_struct_s* kept = elsewhere;
    EXPECT_EQ(FFU_reparameterize_closed_curve(&elsewhere, 0.5, true), 1);
    EXPECT_EQ(elsewhere, kept);
    evcrvf(elsewhere);

    ASSERT_EQ(FFU_reparameterize_closed_curve(&c, 0.5, false), 0);
    ASSERT_NE(c, same);
    double range[2];
    evcrvp(c, range);
    EXPECT_NEAR(range[0], 0.0, 1e-12);
    EXPECT_NEAR(range[1], 1.0, 1e-12);
    // New parameter s is old parameter s + 0.5 (wrapping at 1).
    for (double s : {0.0, 0.2, 0.5, 0.8, 1.0}) {
        double old_t = s + 0.5 > 1.0 ? s - 0.5 : s + 0.5, a[3], b[3];
        evcrve(c, 0, s, a);
        evcrve(same, 0, old_t, b);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(a[k], b[k], 1e-9) << s;
    }
    evcrvf(same);
    // Freeing the old curve is the call's when asked: the balance holds.
    CALC_CURVE_struct_s* moved = c;
    ASSERT_EQ(FFU_reparameterize_closed_curve(&c, 0.25, true), 0);
    EXPECT_NE(c, moved);
    evcrvf(c);
}
