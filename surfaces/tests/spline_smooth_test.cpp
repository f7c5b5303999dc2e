// Smoothing of a B-curve over a range: the preparation of the range (knots at
// its ends and where too few poles are free, the kept end poles, the weights
// chosen from the knots), the step-limited greedy descent, and its energy
// against the exact minimiser of the same energy under the same fixed poles
// (the reference LAPACK's banded Cholesky solver).
#include "surfaces/spline_smooth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "bedrock/memory.h"
#include "calculus/bspline.h"
#include "numera/vector.h"
#include "numerics/ffm_records.h"
#include "testsupport/memory.h"
#include "testsupport/records.h"

extern "C" {
void dpbsv_(const char* uplo, const int* n, const int* kd, const int* nrhs, double* ab, const int* ldab, double* b,
            const int* ldb, int* info);
}

namespace {

using testsupport::Curve;
using testsupport::MakeCurve;
using testsupport::P4;

// A cubic of `n` poles on uniform clamped knots over [0, n - 3], whose poles
// zigzag by `amplitude` about a straight line: plenty of energy to remove.
Curve Zigzag(int n, double amplitude, const std::vector<double>& extra_knots = {}, double weight = 1.0) {
    std::vector<double> knots(4, 0.0);
    std::vector<double> interior;
    for (int i = 1; i < n - 3 - static_cast<int>(extra_knots.size()); ++i) interior.push_back(i);
    interior.insert(interior.end(), extra_knots.begin(), extra_knots.end());
    std::sort(interior.begin(), interior.end());
    knots.insert(knots.end(), interior.begin(), interior.end());
    const double last = n - 3 - static_cast<double>(extra_knots.size());
    knots.insert(knots.end(), 4, last);
    std::vector<P4> pts;
    for (int i = 0; i < n; ++i)
        pts.push_back({last * i / (n - 1.0), (i % 2 ? amplitude : -amplitude), 0.1 * i, weight});
    return Curve(MakeCurve(4, knots, pts));
}

SMOOTH_CRV_DATA Record(BCURVE_DATA* curve, int passes, bool range = false, double start = 0.0, double end = 0.0) {
    SMOOTH_CRV_DATA d{};
    d.input_curve = curve;
    d.smoothing_mode = 0;
    d.range_flag = range ? 1 : 0;
    d.range_start = start;
    d.range_end = end;
    d.passes = passes;
    return d;
}

std::vector<double> Knots(const BCURVE_DATA* c) { return {c->knots, c->knots + c->pole_count + c->order}; }
std::vector<double> Poles(const BCURVE_DATA* c) { return {c->poles, c->poles + 4 * c->pole_count}; }

// The system the smoothing descends on, A = 2 E + 2 w R, as a dense matrix.
std::vector<double> DenseSystem(const SMOOTH_CRV_DATA& d) {
    const BCURVE_DATA* c = d.result_curve;
    const int n = c->pole_count, k = c->order;
    double** e = SPLNSMTH_energy_matrix(&d);
    EXPECT_NE(e, nullptr);
    std::vector<double> a(static_cast<std::size_t>(n) * n, 0.0);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < k && i + j < n; ++j) a[i * n + i + j] = a[(i + j) * n + i] = 2.0 * e[i][j];
    FFU_destruct_matrix_ff(e);
    const double w = 2.0 * d.regularisation_weight;
    for (int i = 0; i + 1 < n; ++i) {
        a[i * n + i] += 2.0 * w;
        a[(i + 1) * n + i + 1] += 2.0 * w;
        a[i * n + i + 1] -= 2.0 * w;
        a[(i + 1) * n + i] -= 2.0 * w;
    }
    return a;
}

// P^T A P summed over the three coordinates of homogeneous poles.
double Energy(const std::vector<double>& a, const std::vector<double>& poles) {
    const int n = static_cast<int>(poles.size() / 4);
    double e = 0.0;
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) e += poles[4 * i + c] * a[i * n + j] * poles[4 * j + c];
    return e;
}

// Poles that minimise P^T A P when only poles [first, last] move: the free
// block's banded system solved by dpbsv.
std::vector<double> ExactMinimiser(const std::vector<double>& a, std::vector<double> poles, int first, int last,
                                   int order) {
    const int n = static_cast<int>(poles.size() / 4), m = last - first + 1, kd = order - 1, ldab = kd + 1;
    std::vector<double> ab(static_cast<std::size_t>(ldab) * m, 0.0), b(3 * static_cast<std::size_t>(m), 0.0);
    for (int j = 0; j < m; ++j)
        for (int i = std::max(0, j - kd); i <= j; ++i) ab[j * ldab + kd + i - j] = a[(first + i) * n + first + j];
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < m; ++i)
            for (int v = 0; v < n; ++v)
                if (v < first || v > last) b[c * m + i] -= a[(first + i) * n + v] * poles[4 * v + c];
    int info = 0, nrhs = 3;
    const char uplo = 'U';
    dpbsv_(&uplo, &m, &kd, &nrhs, ab.data(), &ldab, b.data(), &m, &info);
    EXPECT_EQ(info, 0);
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < m; ++i) poles[4 * (first + i) + c] = b[c * m + i];
    return poles;
}

using SmoothTest = testsupport::HostMemoryTest;

TEST_F(SmoothTest, DescentLowersTheEnergyTowardsTheExactMinimumAndHoldsTheRest) {
    // Whole-curve and inner ranges, with kept end poles; many passes let the
    // descent come close to the exact minimiser, which it can never pass.
    struct Case {
        bool range;
        double start, end;
        int start_continuity, end_continuity;
    } cases[] = {{false, 0, 0, 2, 3}, {true, 2.0, 9.0, 0, 0}, {true, 0.0, 6.5, 1, 1}};
    for (const Case& t : cases) {
        SCOPED_TRACE(testing::Message() << "range " << t.start << " .. " << t.end);
        Curve curve = Zigzag(16, 0.05);
        SMOOTH_CRV_DATA d = Record(curve.get(), 400, t.range, t.start, t.end);
        d.start_continuity = t.start_continuity;
        d.end_continuity = t.end_continuity;
        ASSERT_EQ(SPLNSMTH_SmoothSplineCurve(&d), 0);
        Curve result(d.result_curve);
        // The input received the same range-end knots as the result.
        ASSERT_EQ(Knots(curve.get()), Knots(result.get()));
        const std::vector<double> before = Poles(curve.get()), after = Poles(result.get());
        for (int i = 0; i < result->pole_count; ++i) {
            if (i >= d.first_free_pole && i <= d.last_free_pole) continue;
            for (int c = 0; c < 4; ++c) EXPECT_EQ(after[4 * i + c], before[4 * i + c]) << "held pole " << i;
        }
        const std::vector<double> a = DenseSystem(d);
        const double e0 = Energy(a, before), e1 = Energy(a, after);
        const double best = Energy(a, ExactMinimiser(a, before, d.first_free_pole, d.last_free_pole, result->order));
        EXPECT_LT(e1, e0);
        EXPECT_GE(e1, best - 1e-12 * e0);
        EXPECT_GT((e0 - e1) / (e0 - best), 0.99);
    }
}

// Poles smoothed with a list of their own: the first pole free too (its own
// row of the system counts), only the last held; without and with the chord
// term (weight 0.5). A free end is the descent's slowest mode: more passes
// bring it as close to the minimum.
TEST_F(SmoothTest, SmoothingWithTheFirstPoleFreeDescendsTowardsItsMinimum) {
    for (const double weight : {0.0, 0.5}) {
        SCOPED_TRACE(testing::Message() << "chord weight " << weight);
        Curve curve = Zigzag(16, 0.05);
        SMOOTH_CRV_DATA d = Record(curve.get(), 400);
        ASSERT_EQ(SPLNSMTH_SmoothSplineCurve(&d), 0);
        Curve result(d.result_curve);
        const std::vector<double> before = Poles(curve.get());
        std::copy(before.begin(), before.end(), result->poles);
        const int last = result->pole_count - 1;
        d.passes = 4000;
        d.regularisation_weight = weight;
        ASSERT_EQ(SPLNSMTH_smooth_poles(&d, &last, 1), 0);
        const std::vector<double> after = Poles(result.get());
        for (int c = 0; c < 4; ++c) EXPECT_EQ(after[4 * last + c], before[4 * last + c]);
        const std::vector<double> a = DenseSystem(d);
        const double e0 = Energy(a, before), e1 = Energy(a, after);
        const double best = Energy(a, ExactMinimiser(a, before, 0, last - 1, result->order));
        EXPECT_NE(after[0], before[0]);  // the first pole moved
        EXPECT_GE(e1, best - 1e-12 * e0);
        EXPECT_GT((e0 - e1) / (e0 - best), 0.99);
    }
}

TEST_F(SmoothTest, NoPoleMovesBeyondTheStepWithinAPass) {
    Curve curve = Zigzag(12, 0.5);
    SMOOTH_CRV_DATA d = Record(curve.get(), 1);
    ASSERT_EQ(SPLNSMTH_SmoothSplineCurve(&d), 0);
    Curve result(d.result_curve);
    EXPECT_EQ(d.max_step, 0.02);
    double largest = 0.0;
    for (int i = 0; i < result->pole_count; ++i)
        largest = std::max(largest, Orvo::Math::Distance(result->poles + 4 * i, curve->poles + 4 * i));
    // Poles far from their optimum reach the limit exactly and stay there.
    EXPECT_NEAR(largest, 0.02, 1e-15);

    // A pole that reaches the limit takes no further move in that pass: with
    // two moves, pole 0 (the larger gain) goes 0.1 towards its optimum
    // (0, -0.25, 0) and pole 1 takes the second move, 0.1 towards its own.
    LINEAR_SYSTEM_INFO* system = FFU_construct_linear_system(2, 2, 3);
    system->matrix[0][0] = system->matrix[1][0] = 1.0;
    system->matrix[0][1] = 0.5;
    const std::vector<double> xyz{1, 0, 0, 0, 0.5, 0};
    const std::vector<int> fixed(2, 0);
    std::vector<double> out(xyz.size());
    ASSERT_EQ(SPLNSMTH_greedy_pole_descent(system, xyz.data(), fixed.data(), 0.1, 2, 1, out.data()), 0);
    const double to_optimum[3] = {-1.0, -0.25, 0.0}, len = Orvo::Math::Norm(to_optimum);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(out[c], xyz[c] + 0.1 * to_optimum[c] / len, 1e-15);
    EXPECT_NEAR(Orvo::Math::Distance(out.data() + 3, xyz.data() + 3), 0.1, 1e-15);
    FFU_destruct_linear_system(system);

    // The step is a length in model units: a curve ten thousand times smaller
    // moves all the way to its minimum within one pass, a large one hardly at all.
    Curve tiny = Zigzag(12, 0.5e-4);
    for (int i = 0; i < tiny->pole_count * 4; ++i)
        if (i % 4 != 3) tiny->poles[i] *= 1e-4;
    SMOOTH_CRV_DATA small = Record(tiny.get(), 1);
    ASSERT_EQ(SPLNSMTH_SmoothSplineCurve(&small), 0);
    Curve smoothed(small.result_curve);
    double moved = 0.0;
    for (int i = 0; i < smoothed->pole_count; ++i)
        moved = std::max(moved, Orvo::Math::Distance(smoothed->poles + 4 * i, tiny->poles + 4 * i));
    EXPECT_GT(moved, 0.0);
    EXPECT_LT(moved, 0.02);
}

TEST_F(SmoothTest, ZeroPassesGiveThePreparedCopy) {
    Curve curve = Zigzag(10, 0.1);
    const int n = curve->pole_count;
    SMOOTH_CRV_DATA d = Record(curve.get(), 0, true, 1.5, 5.5);
    ASSERT_EQ(SPLNSMTH_SmoothSplineCurve(&d), 0);
    Curve result(d.result_curve);
    EXPECT_EQ(curve->pole_count, n + 2);  // both range ends inserted into the input
    EXPECT_EQ(Knots(curve.get()), Knots(result.get()));
    EXPECT_EQ(Poles(curve.get()), Poles(result.get()));
    const std::vector<double> k = Knots(result.get());
    EXPECT_NE(std::find(k.begin(), k.end(), 1.5), k.end());
    EXPECT_NE(std::find(k.begin(), k.end(), 5.5), k.end());
}

TEST_F(SmoothTest, RangeEndsNearAKnotSnapWithoutInsertion) {
    Curve curve = Zigzag(10, 0.1);  // knots 0 .. 7, range 7
    const int n = curve->pole_count;
    SMOOTH_CRV_DATA d = Record(curve.get(), 0, true, 1.0 + 3e-6, 6.0 - 3e-6);  // within 1e-6 of the range
    ASSERT_EQ(SPLNSMTH_SmoothSplineCurve(&d), 0);
    Curve result(d.result_curve);
    EXPECT_EQ(curve->pole_count, n);
    EXPECT_EQ(result->pole_count, n);
    // The free poles are those whose support lies inside [1, 6].
    EXPECT_EQ(d.first_free_pole, 4);
    EXPECT_EQ(d.last_free_pole, 5);
}

TEST_F(SmoothTest, KeptEndPolesAreCappedAtOrderMinusOne) {
    struct Case {
        int start_continuity, end_continuity, first, last;
    } cases[] = {{0, 0, 0, 9}, {2, 1, 2, 8}, {5, 5, 3, 6}, {-3, 3, 0, 6}};
    for (const Case& t : cases) {
        SCOPED_TRACE(testing::Message() << "continuity " << t.start_continuity << ", " << t.end_continuity);
        Curve curve = Zigzag(10, 0.1);
        SMOOTH_CRV_DATA d = Record(curve.get(), 3);
        d.start_continuity = t.start_continuity;
        d.end_continuity = t.end_continuity;
        ASSERT_EQ(SPLNSMTH_SmoothSplineCurve(&d), 0);
        Curve result(d.result_curve);
        EXPECT_EQ(d.first_free_pole, t.first);
        EXPECT_EQ(d.last_free_pole, t.last);
    }
}

TEST_F(SmoothTest, WeightsFollowTheKnotsOfTheRange) {
    // Multiplicity of the interior knots in the range: none, simple, double.
    struct Case {
        std::vector<double> extra;
        bool range;
        double start, end;
        int mode, multiplicity;
        double w1, w3;
    } cases[] = {
        {{}, false, 0, 0, 1, 0, 0.05, 0.1},         // a Bezier piece: no interior knot
        {{}, false, 0, 0, 1, 1, 0.05, 0.001},       // simple knots
        {{}, true, 1.0, 3.0, 0, 1, 0.05, 1e-5},     // simple knots, mode 0
        {{2.0}, true, 1.0, 3.0, 7, 2, 1.0, 1e-4},   // a double knot at 2
        {{2.0}, true, 2.5, 4.0, 0, 1, 0.05, 1e-5},  // the double knot outside the range
        {{5.0}, true, 1.0, 3.0, 0, 1, 0.05, 1e-5},  // a double knot after the range end
        {{2.0, 4.0}, false, 0, 0, 0, 2, 1.0, 1e-5}, // two double knots: runs restart between them
    };
    int row = 0;
    for (const Case& t : cases) {
        SCOPED_TRACE(testing::Message() << "row " << row);
        Curve curve = row++ == 0 ? Zigzag(4, 0.1) : Zigzag(10, 0.1, t.extra);
        SMOOTH_CRV_DATA d = Record(curve.get(), 1, t.range, t.start, t.end);
        d.smoothing_mode = t.mode;
        ASSERT_EQ(SPLNSMTH_SmoothSplineCurve(&d), 0);
        Curve result(d.result_curve);
        int m = -1;
        ASSERT_EQ(SPLNSMTH_max_knot_multiplicity(result.get(), t.range ? t.start : 0.0,
                                                 t.range ? t.end : result->knots[result->pole_count], 0.001, &m),
                  0);
        EXPECT_EQ(m, t.multiplicity);
        EXPECT_EQ(d.term_weights[0], t.w1);
        EXPECT_EQ(d.term_weights[1], 0.01);
        EXPECT_EQ(d.term_weights[2], t.w3);
        EXPECT_EQ(d.term_weights[3], 0.0);
        EXPECT_EQ(d.term_count, 3);
        EXPECT_EQ(d.term_orders[2], 3);
        EXPECT_EQ(d.factors[0], 0.9);
        EXPECT_EQ(d.regularisation_weight, 1e-10);
    }
}

TEST_F(SmoothTest, ARangeWithOneFreePoleGetsAKnotAtItsWidestInterval) {
    // Knots 0 0 0 0 1 2 3 5 6 7 7 7 7: [1, 6] frees only pole 4 (support [1, 6]);
    // its widest interval [3, 5] is split at 4 in the input and the result.
    Curve curve(MakeCurve(4, {0, 0, 0, 0, 1, 2, 3, 5, 6, 7, 7, 7, 7},
                          {{0, 0, 0, 1},
                           {1, 1, 0, 1},
                           {2, -1, 0, 1},
                           {3, 1, 0, 1},
                           {4, -1, 0, 1},
                           {5, 1, 0, 1},
                           {6, -1, 0, 1},
                           {7, 1, 0, 1},
                           {8, 0, 0, 1}}));
    int count = 0;
    const int kept[2] = {-1, -1};
    ASSERT_EQ(SPLNSMTH_count_free_poles(curve.get(), 1.0, 6.0, kept, &count), 0);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(SPLNSMTH_count_free_poles(curve.get(), 6.0, 1.0, kept, &count), 2);  // start not below end
    SMOOTH_CRV_DATA d = Record(curve.get(), 2, true, 1.0, 6.0);
    ASSERT_EQ(SPLNSMTH_SmoothSplineCurve(&d), 0);
    Curve result(d.result_curve);
    const std::vector<double> expected{0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 7, 7, 7};
    EXPECT_EQ(Knots(curve.get()), expected);
    EXPECT_EQ(Knots(result.get()), expected);
    EXPECT_EQ(d.last_free_pole - d.first_free_pole + 1, 2);
}

TEST_F(SmoothTest, SplitWidestSpans) {
    const double knots[] = {0, 0, 0, 0, 1, 3, 4, 4, 4, 4};
    struct Case {
        double start, end;
        int number, status;
        std::vector<double> values;
    } cases[] = {
        {0.0, 4.0, 3, 0, {2.0, 0.5, 1.5}},  // widest first, the first of equal widths next
        {1.0, 3.0, 2, 0, {2.0, 1.5}},
        {0.5, 4.0, 1, 0, {2.0}},      // a range start that is no knot heads the list
        {3.0, 3.0 + 1e-7, 1, 2, {}},  // shorter than 1e-6
        {-1.0, 2.0, 1, 2, {}},        // outside the knots
        {0.0, 4.0, 0, 2, {}},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(testing::Message() << t.start << " .. " << t.end << " x" << t.number);
        double* out = nullptr;
        int count = -1;
        EXPECT_EQ(SPLNSMTH_split_widest_spans(knots, 10, 3, t.start, t.end, t.number, &out, &count), t.status);
        EXPECT_EQ(std::vector<double>(out, out + std::max(count, 0)), t.values);
        SM_free(out);
    }
}

TEST_F(SmoothTest, RationalCurvesMoveTheirStoredCoordinatesAndKeepTheirWeights) {
    Curve curve = Zigzag(10, 0.1, {}, 2.0);
    SMOOTH_CRV_DATA d = Record(curve.get(), 5);
    ASSERT_EQ(SPLNSMTH_SmoothSplineCurve(&d), 0);
    Curve result(d.result_curve);
    bool moved = false;
    for (int i = 0; i < result->pole_count; ++i) {
        EXPECT_EQ(result->poles[4 * i + 3], 2.0);
        moved = moved || result->poles[4 * i + 1] != curve->poles[4 * i + 1];
    }
    EXPECT_TRUE(moved);
}

TEST_F(SmoothTest, FailuresLeaveNoResult) {
    Curve curve = Zigzag(10, 0.1);
    const std::vector<double> knots = Knots(curve.get());
    struct Case {
        const char* what;
        bool range;
        double start, end;
        int passes;
    } cases[] = {
        {"range beyond the curve", true, 8.0, 9.0, 1},
        {"range start not finite", true, std::nan(""), 3.0, 1},
        {"negative passes", false, 0, 0, -1},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        SMOOTH_CRV_DATA d = Record(curve.get(), t.passes, t.range, t.start, t.end);
        EXPECT_EQ(SPLNSMTH_SmoothSplineCurve(&d), 2);
        EXPECT_EQ(d.result_curve, nullptr);
        EXPECT_EQ(Knots(curve.get()), knots);
    }
    SMOOTH_CRV_DATA none = Record(nullptr, 1);
    EXPECT_EQ(SPLNSMTH_SmoothSplineCurve(&none), 2);
    EXPECT_EQ(SPLNSMTH_SmoothSplineCurve(nullptr), 2);

    // A range that collapses onto one knot fails after its start was made a
    // knot of the input: the input keeps that knot (the curve's shape is kept).
    SMOOTH_CRV_DATA collapsed = Record(curve.get(), 1, true, 2.5, 2.5 + 1e-7);
    EXPECT_EQ(SPLNSMTH_SmoothSplineCurve(&collapsed), 2);
    EXPECT_EQ(collapsed.result_curve, nullptr);
    EXPECT_EQ(curve->pole_count, 11);
}

// One move of one pass moves the one pole whose own optimum lowers the energy
// most, to that optimum: for pole u and each coordinate the optimum moves it
// by -(A P)_u / A_uu and lowers the energy by (A P)_u^2 / A_uu.
TEST_F(SmoothTest, OneMoveTakesThePoleOfTheLargestGain) {
    Curve curve = Zigzag(8, 0.2);
    SMOOTH_CRV_DATA d = Record(curve.get(), 0);
    ASSERT_EQ(SPLNSMTH_SmoothSplineCurve(&d), 0);
    Curve result(d.result_curve);
    const int n = result->pole_count, k = result->order;
    const std::vector<double> a = DenseSystem(d);
    LINEAR_SYSTEM_INFO* system = FFU_construct_linear_system(n, k, 3);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < k && i + j < n; ++j) system->matrix[i][j] = a[i * n + i + j];
    std::vector<double> xyz;
    const std::vector<double> homogeneous = Poles(result.get());
    for (int i = 0; i < n; ++i) xyz.insert(xyz.end(), homogeneous.begin() + 4 * i, homogeneous.begin() + 4 * i + 3);
    int best = -1;
    double best_gain = 0.0, optimum[3] = {0, 0, 0};
    for (int u = 0; u < n; ++u) {
        double gain = 0.0, at[3];
        for (int c = 0; c < 3; ++c) {
            double r = 0.0;
            for (int j = 0; j < n; ++j) r += a[u * n + j] * xyz[3 * j + c];
            gain += r * r / a[u * n + u];
            at[c] = xyz[3 * u + c] - r / a[u * n + u];
        }
        if (gain > best_gain) best = u, best_gain = gain, std::copy(at, at + 3, optimum);
    }
    ASSERT_GE(best, 0);
    const std::vector<int> fixed(n, 0);
    std::vector<double> out(xyz.size());
    ASSERT_EQ(SPLNSMTH_greedy_pole_descent(system, xyz.data(), fixed.data(), 1e9, 1, 1, out.data()), 0);
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(out[3 * i + c], i == best ? optimum[c] : xyz[3 * i + c], 1e-9) << "pole " << i;
    FFU_destruct_linear_system(system);
}

// With A the identity every pole's own optimum is the origin and its gain is
// |P(u)|^2, so the pole farthest from the origin is the one moved, wherever
// it stands in the list and whatever its neighbours hold.
TEST_F(SmoothTest, TheLargestGainWinsAtAnyIndex) {
    struct Case {
        const char* what;
        std::vector<double> xyz;
        int moved;
    } cases[] = {
        {"last pole", {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0}, 3},
        {"inner pole in two coordinates, a smaller one next to it",
         {0, 0, 0, 1, 1, 0, 0.5, 0, 0, 0, 0, 0}, 1},
        {"first pole", {0, 0, 0.7, 0.3, 0, 0, 0, 0, 0, 0, 0.2, 0}, 0},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        const int n = 4;
        LINEAR_SYSTEM_INFO* system = FFU_construct_linear_system(n, 2, 3);
        for (int i = 0; i < n; ++i) system->matrix[i][0] = 1.0;
        const std::vector<int> fixed(n, 0);
        std::vector<double> out(t.xyz.size());
        ASSERT_EQ(SPLNSMTH_greedy_pole_descent(system, t.xyz.data(), fixed.data(), 1e9, 1, 1, out.data()), 0);
        for (int i = 0; i < n; ++i)
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(out[3 * i + c], i == t.moved ? 0.0 : t.xyz[3 * i + c], 1e-12) << "pole " << i;
        FFU_destruct_linear_system(system);
    }
}

TEST_F(SmoothTest, PoleMoveGainIsTheEnergyDecrease) {
    Curve curve = Zigzag(8, 0.2);
    SMOOTH_CRV_DATA d = Record(curve.get(), 0);
    ASSERT_EQ(SPLNSMTH_SmoothSplineCurve(&d), 0);
    Curve result(d.result_curve);
    const int n = result->pole_count, k = result->order;
    const std::vector<double> a = DenseSystem(d);
    LINEAR_SYSTEM_INFO* system = FFU_construct_linear_system(n, k, 3);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < k && i + j < n; ++j) system->matrix[i][j] = a[i * n + i + j];
    std::vector<double> xyz, homogeneous = Poles(result.get());
    for (int i = 0; i < n; ++i) xyz.insert(xyz.end(), homogeneous.begin() + 4 * i, homogeneous.begin() + 4 * i + 3);
    const double move[3] = {0.01, -0.03, 0.02};
    double gain = 0.0;
    ASSERT_EQ(SPLNSMTH_pole_move_gain(system, xyz.data(), 3, move, &gain), 0);
    std::vector<double> moved = homogeneous;
    for (int c = 0; c < 3; ++c) moved[4 * 3 + c] += move[c];
    EXPECT_NEAR(gain, Energy(a, homogeneous) - Energy(a, moved), 1e-12);
    EXPECT_EQ(SPLNSMTH_pole_move_gain(system, xyz.data(), n, move, &gain), 2);
    FFU_destruct_linear_system(system);
}

// The routines under the smoothing refuse what they cannot work on: knots
// that do not match the poles, no terms of a derivative order, no system,
// poles or output, and a pole outside the system.
TEST_F(SmoothTest, SystemRoutinesRefuseWhatTheyCannotUse) {
    Curve curve = Zigzag(8, 0.2);
    SMOOTH_CRV_DATA d = Record(curve.get(), 0);
    ASSERT_EQ(SPLNSMTH_SmoothSplineCurve(&d), 0);
    Curve result(d.result_curve);
    const int n = result->pole_count, k = result->order;

    double** gram = FFU_construct_matrix_ff(n, k);
    EXPECT_EQ(SPLNSMTH_derivative_gram_matrix(result->knots, n + k, n, k - 1, 2, gram), 0);
    EXPECT_EQ(SPLNSMTH_derivative_gram_matrix(nullptr, n + k, n, k - 1, 2, gram), 2);
    EXPECT_EQ(SPLNSMTH_derivative_gram_matrix(result->knots, n + k, n, k - 1, 2, nullptr), 2);
    EXPECT_EQ(SPLNSMTH_derivative_gram_matrix(result->knots, n + k - 1, n, k - 1, 2, gram), 2);
    FFU_destruct_matrix_ff(gram);

    // A term of a negative order is left out of the energy; with no term of
    // order 0 or more there is no energy at all.
    SMOOTH_CRV_DATA one = d;
    one.term_count = 1;
    double** first_only = SPLNSMTH_energy_matrix(&one);
    SMOOTH_CRV_DATA skipped = d;
    skipped.term_count = 2;
    skipped.term_orders[1] = -1;
    skipped.term_weights[1] = 5.0;
    double** without = SPLNSMTH_energy_matrix(&skipped);
    ASSERT_NE(first_only, nullptr);
    ASSERT_NE(without, nullptr);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < k; ++j) EXPECT_EQ(without[i][j], first_only[i][j]) << i << ", " << j;
    FFU_destruct_matrix_ff(first_only);
    FFU_destruct_matrix_ff(without);
    SMOOTH_CRV_DATA negative = d;
    for (int& order : negative.term_orders) order = -1;
    EXPECT_EQ(SPLNSMTH_energy_matrix(&negative), nullptr);
    SMOOTH_CRV_DATA no_terms = d;
    no_terms.term_count = 0;
    EXPECT_EQ(SPLNSMTH_energy_matrix(&no_terms), nullptr);
    SMOOTH_CRV_DATA no_curve = d;
    no_curve.result_curve = nullptr;
    EXPECT_EQ(SPLNSMTH_energy_matrix(&no_curve), nullptr);
    EXPECT_EQ(SPLNSMTH_energy_matrix(nullptr), nullptr);

    LINEAR_SYSTEM_INFO* system = FFU_construct_linear_system(n, k, 3);
    for (int i = 0; i < n; ++i) system->matrix[i][0] = 1.0;
    const std::vector<double> xyz(3 * static_cast<std::size_t>(n), 0.5);
    const std::vector<int> fixed(n, 0);
    std::vector<double> out(xyz.size(), -7.0);
    EXPECT_EQ(SPLNSMTH_greedy_pole_descent(nullptr, xyz.data(), fixed.data(), 0.02, n, 1, out.data()), 2);
    EXPECT_EQ(SPLNSMTH_greedy_pole_descent(system, nullptr, fixed.data(), 0.02, n, 1, out.data()), 2);
    EXPECT_EQ(SPLNSMTH_greedy_pole_descent(system, xyz.data(), nullptr, 0.02, n, 1, out.data()), 2);
    EXPECT_EQ(SPLNSMTH_greedy_pole_descent(system, xyz.data(), fixed.data(), 0.02, n, 1, nullptr), 2);
    EXPECT_EQ(SPLNSMTH_greedy_pole_descent(system, xyz.data(), fixed.data(), std::nan(""), n, 1, out.data()), 2);
    EXPECT_EQ(SPLNSMTH_greedy_pole_descent(system, xyz.data(), fixed.data(), 0.02, n, -1, out.data()), 2);
    EXPECT_EQ(out, std::vector<double>(xyz.size(), -7.0));
    const double move[3] = {0.01, 0.0, 0.0};
    double gain = 0.0;
    EXPECT_EQ(SPLNSMTH_pole_move_gain(nullptr, xyz.data(), 1, move, &gain), 2);
    EXPECT_EQ(SPLNSMTH_pole_move_gain(system, nullptr, 1, move, &gain), 2);
    EXPECT_EQ(SPLNSMTH_pole_move_gain(system, xyz.data(), 1, nullptr, &gain), 2);
    EXPECT_EQ(SPLNSMTH_pole_move_gain(system, xyz.data(), 1, move, nullptr), 2);
    EXPECT_EQ(SPLNSMTH_pole_move_gain(system, xyz.data(), -1, move, &gain), 2);
    FFU_destruct_linear_system(system);
}

}  // namespace
