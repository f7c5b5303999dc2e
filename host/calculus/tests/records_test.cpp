// Records and evaluator memory: construction, refusal, ownership and the
// separation of evaluator memory from host memory.
#include "calculus/records.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "testsupport/log.h"
#include "testsupport/system_allocations.h"

namespace {

double* EvDoubles(int n) { return static_cast<double*>(evallo(sizeof(double) * n, "ev")); }

TEST(EvaluatorMemory, IsZeroedAndCounted) {
    const std::size_t before = ev_ask_live_blocks();
    auto* d = EvDoubles(16);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(d[i], 0.0);
    EXPECT_EQ(ev_ask_live_blocks(), before + 1);
    evfree(d, "ev");
    EXPECT_EQ(ev_ask_live_blocks(), before);
    evfree(nullptr, "ev");
}

TEST(EvaluatorMemory, WrongAllocatorOrOwnerIsAnInternalError) {
    void* sm = SM_alloc(32);
    EXPECT_THROW(evfree(sm, "ev"), Orvo::Error::Severe);
    SM_free(sm);

    void* ev = evallo(32, "ev");
    EXPECT_THROW(SM_free(ev), Orvo::Error::Severe);
    EXPECT_THROW(evfree(ev, "xx"), Orvo::Error::Severe);
    evfree(ev, "ev");
    EXPECT_THROW(evfree(ev, "ev"), Orvo::Error::Severe);  // freed twice, caught in its pool

    // A block from neither allocator, and a size no header can be added to.
    alignas(16) unsigned char foreign[64] = {};
    const std::size_t live = ev_ask_live_blocks();
    EXPECT_THROW(evfree(foreign + 32, "ev"), Orvo::Error::Severe);
    EXPECT_EQ(ev_ask_live_blocks(), live);
    EXPECT_THROW(evallo(SIZE_MAX, "ev"), Orvo::Error::OutOfMemory);
}

// Records made and freed again on every call take their memory from the system
// only the first time: freed evaluator blocks wait in the host's size-class pool.
TEST(EvaluatorMemory, ARepeatedCallTakesNothingFromTheSystem) {
    if (!testsupport::SystemAllocationsCounted()) GTEST_SKIP() << "the sanitizer owns the system allocator";
    auto call = [] {
        auto* knots = EvDoubles(7);
        auto* poles = EvDoubles(16);
        const double k[7] = {0, 0, 0, 0.5, 1, 1, 1};
        for (int i = 0; i < 7; ++i) knots[i] = k[i];
        for (int i = 0; i < 4; ++i) poles[4 * i] = i, poles[4 * i + 3] = 1.0;
        const int header[3] = {4, 3, 0};
        BCURVE_DATA* c = ev091p(header, knots, poles);
        ASSERT_NE(c, nullptr);
        ev0952(c);
    };
    const std::size_t live = ev_ask_live_blocks();
    EXPECT_EQ(testsupport::SystemAllocationsOfRepeatedCalls(call), 0u);
    EXPECT_EQ(ev_ask_live_blocks(), live);
}

TEST(EvaluatorMemory, RecordsFreeArraysAllocatedUnderTheBuildersOwnTexts) {
    // Pole editors rebuild a record's arrays under texts of their own; the
    // record destructors must still give them back.
    const std::size_t live = ev_ask_live_blocks();
    auto* knots = static_cast<double*>(evallo(6 * sizeof(double), "BCurveLockZone::ResetKnotsAndPoles: 0"));
    auto* poles = static_cast<double*>(evallo(12 * sizeof(double), "BCurveLockZone::ResetKnotsAndPoles: 1"));
    const double k[6] = {0, 0, 0, 1, 1, 1};
    for (int i = 0; i < 6; ++i) knots[i] = k[i];
    for (int i = 0; i < 3; ++i) poles[4 * i] = i, poles[4 * i + 3] = 1.0;
    const int header[3] = {3, 3, 0};
    BCURVE_DATA* c = ev091p(header, knots, poles);
    ASSERT_NE(c, nullptr);
    EXPECT_NO_THROW(ev0952(c));
    EXPECT_EQ(ev_ask_live_blocks(), live);
    void* other = evallo(8, "BSLZ__reset_knots_n_poles: 3");
    EXPECT_THROW(evfree(other, "xx"), Orvo::Error::Severe);
    evfree(other, "BSLZ__reset_knots_n_poles: 3");
}

struct CurveArrays {
    double* knots;
    double* poles;
};

CurveArrays Cubic(int n) {
    CurveArrays a{EvDoubles(n + 4), EvDoubles(4 * n)};
    for (int i = 0; i < n + 4; ++i) a.knots[i] = std::clamp(i - 3, 0, n - 3);
    for (int i = 0; i < n; ++i) {
        a.poles[4 * i] = i;
        a.poles[4 * i + 3] = 1.0;
    }
    return a;
}

TEST(CurveRecord, TakesOverArraysAndFreesThem) {
    const std::size_t before = ev_ask_live_blocks();
    CurveArrays a = Cubic(5);
    a.poles[4 * 2 + 3] = 2.0;
    const int header[3] = {5, 4, 0};
    BCURVE_DATA* c = ev091p(header, a.knots, a.poles);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->poles, a.poles);
    EXPECT_EQ(c->knots, a.knots);
    EXPECT_EQ(c->pole_count, 5);
    EXPECT_EQ(c->order, 4);
    EXPECT_EQ(c->span_cache, -1);
    EXPECT_EQ(c->closure, 0);
    EXPECT_EQ(c->non_rational, 0);
    ev0952(c);
    EXPECT_EQ(ev_ask_live_blocks(), before);
    // Every weight 1: the record is marked non-rational, as the spline conversions need.
    CurveArrays plain = Cubic(5);
    c = ev091p(header, plain.knots, plain.poles);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->non_rational, 1);
    ev0952(c);
    // A weight other than 1 at the first or the last pole alone makes the record rational too.
    for (int pole : {0, 4}) {
        CurveArrays end = Cubic(5);
        end.poles[4 * pole + 3] = 2.0;
        c = ev091p(header, end.knots, end.poles);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->non_rational, 0) << pole;
        ev0952(c);
    }
    ev0952(nullptr);
}

TEST(CurveRecord, RefusesBadHeadersAndKnots) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        int n, k;
        int bad_knot;  // index spoilt, -1 none
        double value;
    } cases[] = {
        {5, 1, -1, 0},    // order below 2
        {40, 33, -1, 0},  // order above the highest
        {3, 4, -1, 0},    // fewer poles than the order
        {5, 4, 5, 0.5},   // knots out of order
        {5, 4, 4, nan},   // NaN knot
        {-2, 4, -1, 0},
    };
    for (const Case& cs : cases) {
        CurveArrays a = Cubic(5);
        if (cs.bad_knot >= 0) a.knots[cs.bad_knot] = cs.value;
        const int header[3] = {cs.n, cs.k, 0};
        EXPECT_EQ(ev091p(header, a.knots, a.poles), nullptr) << cs.n << " " << cs.k;
        evfree(a.knots, "ev");  // refused arrays stay the caller's
        evfree(a.poles, "ev");
    }
    EXPECT_EQ(ev091p(nullptr, nullptr, nullptr), nullptr);
    // Each array missing alone.
    CurveArrays a = Cubic(5);
    const int header[3] = {5, 4, 0};
    EXPECT_EQ(ev091p(nullptr, a.knots, a.poles), nullptr);
    EXPECT_EQ(ev091p(header, nullptr, a.poles), nullptr);
    EXPECT_EQ(ev091p(header, a.knots, nullptr), nullptr);
    evfree(a.knots, "ev");
    evfree(a.poles, "ev");
    // An order above the highest, and a pole count past what an array can hold,
    // refused even over knots in order.
    for (const int n : {40, (1 << 29) + 1}) {
        const int k = n == 40 ? BCEV_MAX_ORDER + 1 : 4;
        const int counted = n == 40 ? n + k : 8;
        double* knots = EvDoubles(counted);
        for (int i = 0; i < counted; ++i) knots[i] = i;
        double* poles = EvDoubles(4);
        const int big[3] = {n, k, 0};
        EXPECT_EQ(ev091p(big, knots, poles), nullptr) << n;
        evfree(knots, "ev");
        evfree(poles, "ev");
    }
}

// A refused record names the knot out of order, on the host log above checking
// level 0 only.
TEST(CurveRecord, ARefusalSaysWhichKnotIsOutOfOrderAboveCheckingLevelZero) {
    CurveArrays a = Cubic(5);
    a.knots[4] = 2.5;
    const int header[3] = {5, 4, 0};
    auto refuse = [&] { EXPECT_EQ(ev091p(header, a.knots, a.poles), nullptr); };
    EXPECT_EQ(testsupport::LogAt(0, refuse), "");
    EXPECT_EQ(testsupport::LogAt(1, refuse), "ev091p: knot 5 (2) below knot 4 (2.5)\n");
    evfree(a.knots, "ev");
    evfree(a.poles, "ev");
}

TEST(SurfaceRecord, TakesOverArraysAndFreesThem) {
    const std::size_t before = ev_ask_live_blocks();
    const int nu = 3, nv = 4;
    double* ku = EvDoubles(nu + 2);
    double* kv = EvDoubles(nv + 3);
    double* block = EvDoubles(nu * nv * 4);
    auto** rows = static_cast<double**>(evallo(sizeof(double*) * nv, "ev"));
    for (int j = 0; j < nv; ++j) rows[j] = block + j * nu * 4;
    const double kuv[] = {0, 0, 0.5, 1, 1};
    const double kvv[] = {0, 0, 0, 0.5, 1, 1, 1};
    std::copy(kuv, kuv + 5, ku);
    std::copy(kvv, kvv + 7, kv);
    const int header[6] = {nu, nv, 2, 3, 0, 1};
    BSURF_DATA* s = ev43p0(header, ku, kv, rows);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->num_knots_u, 5);
    EXPECT_EQ(s->num_knots_v, 7);
    EXPECT_EQ(s->closure_v, 1);
    EXPECT_EQ(s->poles, rows);
    ASSERT_GE(s->eval_cache_count, 1);
    EXPECT_EQ(s->eval_cache[0].filled, 0);

    // A header the arrays cannot satisfy is refused and leaves them alone.
    const int bad[6] = {nu, nv, 5, 3, 0, 0};
    EXPECT_EQ(ev43p0(bad, ku, kv, rows), nullptr);
    ev4350(s);
    EXPECT_EQ(ev_ask_live_blocks(), before);
}

}  // namespace
