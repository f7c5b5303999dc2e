// Least-squares B-spline fits against curves with known poles, evaluated by the
// reference Cox-de Boor recursion of the test support.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "bedrock/memory.h"
#include "calculus/records.h"
#include "numerics/ffm_bspline_fit.h"
#include "testsupport/bspline_reference.h"
#include "testsupport/records.h"
#include "testsupport/system_allocations.h"

using testsupport::CoxDeBoor;
using testsupport::CoxDeBoorDerivative;

extern "C" void dgels_(const char* trans, const int* m, const int* n, const int* nrhs, double* a, const int* lda,
                       double* b, const int* ldb, double* work, const int* lwork, int* info);

namespace {

// Point of a non-rational curve with poles of `dim` values.
std::vector<double> curve_point(const std::vector<double>& U, int order, const std::vector<double>& poles, int dim,
                                double t) {
    std::vector<double> out(dim, 0.0);
    const int n = static_cast<int>(U.size()) - order;
    for (int i = 0; i < n; ++i) {
        double b = CoxDeBoor(U, i, order - 1, t, U.back());
        for (int c = 0; c < dim; ++c) out[c] += b * poles[i * dim + c];
    }
    return out;
}

// Derivative by central differences of the reference curve (used as data only).
std::vector<double> curve_derivative(const std::vector<double>& U, int order, const std::vector<double>& poles, int dim,
                                     double t) {
    const double h = 1e-6;
    double a = std::max(U[order - 1], t - h), b = std::min(U[U.size() - order], t + h);
    auto pa = curve_point(U, order, poles, dim, a), pb = curve_point(U, order, poles, dim, b);
    for (int c = 0; c < dim; ++c) pa[c] = (pb[c] - pa[c]) / (b - a);
    return pa;
}

struct Sampled {
    std::vector<double> params, points, derivs;
};

Sampled sample(const std::vector<double>& U, int order, const std::vector<double>& poles, int dim, int count,
               bool with_derivs = false) {
    Sampled s;
    const double a = U[order - 1], b = U[U.size() - order];
    for (int i = 0; i < count; ++i) {
        double t = a + (b - a) * i / (count - 1);
        s.params.push_back(t);
        auto p = curve_point(U, order, poles, dim, t);
        s.points.insert(s.points.end(), p.begin(), p.end());
        if (with_derivs) {
            auto d = curve_derivative(U, order, poles, dim, t);
            s.derivs.insert(s.derivs.end(), d.begin(), d.end());
        }
    }
    return s;
}

std::vector<double> random_poles(int n, int dim, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> dist(-5.0, 5.0);
    std::vector<double> v(static_cast<std::size_t>(n) * dim);
    for (double& x : v) x = dist(rng);
    return v;
}

// The poles that fit the data best, solved here by LAPACK's least squares
// (dgels) on the residuals themselves: one row per point of weight 1 for the
// positions and one of weight sqrt(w) per derivative order, the fixed poles'
// part taken off the data, the free poles the unknowns.
std::vector<double> lapack_fit(int order, const std::vector<double>& U, int dim, const Sampled& s, int nderiv,
                               const double* weights, int nstart, int nend, const std::vector<double>& fixed_start,
                               const std::vector<double>& fixed_end) {
    const int n = static_cast<int>(U.size()) - order, points = static_cast<int>(s.params.size());
    const int free = n - nstart - nend, rows = points * (nderiv + 1), ldb = std::max(rows, free);
    std::vector<double> poles(static_cast<std::size_t>(n) * dim, 0.0);
    std::copy(fixed_start.begin(), fixed_start.end(), poles.begin());
    std::copy(fixed_end.begin(), fixed_end.end(), poles.begin() + static_cast<std::ptrdiff_t>(n - nend) * dim);
    std::vector<double> A(static_cast<std::size_t>(rows) * free), B(static_cast<std::size_t>(ldb) * dim, 0.0);
    for (int i = 0; i < points; ++i)
        for (int d = 0; d <= nderiv; ++d) {
            const int row = i * (nderiv + 1) + d;
            const double w = d == 0 ? 1.0 : std::sqrt(weights[d - 1]);
            const double* y = (d == 0 ? s.points.data() : s.derivs.data() + (d - 1) * points * dim) + i * dim;
            for (int c = 0; c < dim; ++c) B[c * ldb + row] = w * y[c];
            for (int j = 0; j < n; ++j) {
                const double b = w * CoxDeBoorDerivative(U, j, order - 1, d, s.params[i], U.back());
                if (j >= nstart && j < n - nend)
                    A[static_cast<std::size_t>(j - nstart) * rows + row] = b;
                else
                    for (int c = 0; c < dim; ++c) B[c * ldb + row] -= b * poles[j * dim + c];
            }
        }
    int info = 0, lwork = -1;
    double query = 0.0;
    dgels_("N", &rows, &free, &dim, A.data(), &rows, B.data(), &ldb, &query, &lwork, &info);
    std::vector<double> work(static_cast<std::size_t>(query));
    lwork = static_cast<int>(work.size());
    dgels_("N", &rows, &free, &dim, A.data(), &rows, B.data(), &ldb, work.data(), &lwork, &info);
    EXPECT_EQ(info, 0);
    for (int j = 0; j < free; ++j)
        for (int c = 0; c < dim; ++c) poles[(nstart + j) * dim + c] = B[c * ldb + j];
    return poles;
}

int fit(int order, const std::vector<double>& U, int dim, Sampled& s, int nstart, int nend,
        const std::vector<double>& fixed_start, const std::vector<double>& fixed_end, std::vector<double>& out,
        int nderiv = 0, const double* weights = nullptr, int unused = 0) {
    // Derivative order d's data at offset (d - 1) x points x dim of derivs (an
    // array here: a repeated fit takes nothing from the system).
    double* data[4] = {s.points.data()};
    EXPECT_LT(nderiv, 4);
    for (int d = 1; d <= nderiv && d < 4; ++d)
        data[d] = s.derivs.empty() ? nullptr : s.derivs.data() + (d - 1) * s.params.size() * dim;
    out.assign((U.size() - order) * dim, 0.0);
    return BsplineLeastSquaresFit(order, U.data(), static_cast<int>(U.size()), dim, data, weights, s.params.data(),
                                  unused, static_cast<int>(s.params.size()), nderiv,
                                  fixed_start.empty() ? nullptr : fixed_start.data(),
                                  fixed_end.empty() ? nullptr : fixed_end.data(), nstart, nend, out.data());
}

}  // namespace

TEST(BsplineLeastSquaresFit, BezierInnerPolesFromFivePointsWithFixedEnds) {
    // The curve from the origin, and the same curve moved off it (the fixed
    // first pole then takes its part of the data off the inner poles' rows).
    const std::vector<double> U = {0, 0, 0, 0, 1, 1, 1, 1};
    for (double shift : {0.0, 1.5}) {
        std::vector<double> poles = {0, 0, 0, 1, 2, 0, 3, 2, 1, 4, 0, 0};
        for (double& v : poles) v += shift;
        Sampled s = sample(U, 4, poles, 3, 5);
        std::vector<double> out;
        std::vector<double> start(poles.begin(), poles.begin() + 3), end(poles.end() - 3, poles.end());
        size_t live = SM_ask_live_blocks();
        ASSERT_EQ(fit(4, U, 3, s, 1, 1, start, end, out), 0);
        EXPECT_EQ(SM_ask_live_blocks(), live);
        for (size_t i = 0; i < poles.size(); ++i) EXPECT_NEAR(out[i], poles[i], 1e-12) << shift << " " << i;
    }
}

TEST(BsplineLeastSquaresFit, BandedSolveRefusesBadArgumentsWritingNothing) {
    // A band of 4 poles of order 2 (3 doubles a row), one coordinate.
    double band_rows[4][3] = {{0, 2, 1}, {1, 2, 1}, {1, 2, 1}, {1, 2, 0}};
    double rhs_rows[4][1] = {{1}, {1}, {1}, {1}};
    double* band[4] = {band_rows[0], band_rows[1], band_rows[2], band_rows[3]};
    double* rhs[4] = {rhs_rows[0], rhs_rows[1], rhs_rows[2], rhs_rows[3]};
    const double fixed[2] = {5.0, 6.0};
    struct Case {
        const char* what;
        bool band, rhs, output, fixed_start, fixed_end;
        int order, poles, dim, nstart, nend;
    } cases[] = {
        {"no band", false, true, true, true, true, 2, 4, 1, 1, 1},
        {"no right-hand sides", true, false, true, true, true, 2, 4, 1, 1, 1},
        {"no output", true, true, false, true, true, 2, 4, 1, 1, 1},
        {"no fixed start rows", true, true, true, false, true, 2, 4, 1, 1, 1},
        {"no fixed end rows", true, true, true, true, false, 2, 4, 1, 1, 1},
        {"order 0", true, true, true, true, true, 0, 4, 1, 1, 1},
        {"no poles", true, true, true, true, true, 2, 0, 1, 0, 0},
        {"dimension 0", true, true, true, true, true, 2, 4, 0, 1, 1},
        {"negative start count", true, true, true, true, true, 2, 4, 1, -1, 1},
        {"negative end count", true, true, true, true, true, 2, 4, 1, 1, -1},
        {"more fixed than poles", true, true, true, true, true, 2, 4, 1, 3, 2},
    };
    for (const Case& c : cases) {
        double out[4] = {-7.0, -7.0, -7.0, -7.0};
        EXPECT_EQ(BsplineSolveBandedFixedEnds(c.band ? band : nullptr, c.rhs ? rhs : nullptr,
                                              c.fixed_start ? fixed : nullptr, c.fixed_end ? fixed + 1 : nullptr,
                                              c.order, c.poles, c.dim, c.nstart, c.nend, c.output ? out : nullptr),
                  -2)
            << c.what;
        for (double v : out) EXPECT_EQ(v, -7.0) << c.what;
    }
}

// Exact data of a multi-span spline gives back its poles, for several orders,
// dimensions and knot vectors with repeated interior knots.
TEST(BsplineLeastSquaresFit, RecoversPolesOfSampledSplines) {
    struct Case {
        int order, dim;
        std::vector<double> U;
    };
    const std::vector<Case> cases = {
        {4, 3, {0, 0, 0, 0, 0.1, 0.3, 0.35, 0.6, 0.9, 1, 1, 1, 1}},
        {3, 2, {0, 0, 0, 1, 2, 2, 3, 4, 4, 4}},
        {2, 1, {-1, -1, 0, 0.5, 2, 2}},
        {6, 4, {0, 0, 0, 0, 0, 0, 0.25, 0.5, 0.75, 1, 1, 1, 1, 1, 1}},
    };
    unsigned seed = 1;
    for (const Case& c : cases) {
        const int n = static_cast<int>(c.U.size()) - c.order;
        auto poles = random_poles(n, c.dim, seed++);
        Sampled s = sample(c.U, c.order, poles, c.dim, 200);
        std::vector<double> out;
        ASSERT_EQ(fit(c.order, c.U, c.dim, s, 0, 0, {}, {}, out), 0) << "order " << c.order;
        for (size_t i = 0; i < poles.size(); ++i) EXPECT_NEAR(out[i], poles[i], 1e-9) << "order " << c.order;
    }
}

// The fit's scratch is host memory, kept in its pool between calls: fitting again
// with the same sizes takes nothing from the system.
TEST(BsplineLeastSquaresFit, ARepeatedFitTakesNothingFromTheSystem) {
    if (!testsupport::SystemAllocationsCounted()) GTEST_SKIP() << "the sanitizer owns the system allocator";
    const std::vector<double> U = {0, 0, 0, 0, 0.1, 0.3, 0.35, 0.6, 0.9, 1, 1, 1, 1};
    const auto poles = random_poles(9, 3, 7);
    Sampled s = sample(U, 4, poles, 3, 400, true);
    const double weights[1] = {0.5};
    std::vector<double> out;
    int status = 0;
    EXPECT_EQ(testsupport::SystemAllocationsOfRepeatedCalls(
                  [&] { status |= fit(4, U, 3, s, 0, 0, {}, {}, out, 1, weights); }),
              0u);
    EXPECT_EQ(status, 0);
}

// The span of each parameter is found whatever the order of the parameters
// (the previous span is only a first guess): shuffled data, with parameters on
// the knots and at both ends, give the fit of the sorted data.
TEST(BsplineLeastSquaresFit, ParameterOrderDoesNotMatter) {
    const std::vector<double> U = {0, 0, 0, 0, 0.25, 0.5, 0.5, 0.75, 1, 1, 1, 1};
    Sampled sorted = sample(U, 4, random_poles(8, 3, 21), 3, 41);  // steps of 1/40 hit every knot
    std::vector<int> order(sorted.params.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    std::shuffle(order.begin(), order.end(), std::mt19937(5));
    Sampled shuffled;
    for (int i : order) {
        shuffled.params.push_back(sorted.params[i]);
        shuffled.points.insert(shuffled.points.end(), sorted.points.begin() + 3 * i, sorted.points.begin() + 3 * i + 3);
    }
    std::vector<double> a, b;
    ASSERT_EQ(fit(4, U, 3, sorted, 0, 0, {}, {}, a), 0);
    ASSERT_EQ(fit(4, U, 3, shuffled, 0, 0, {}, {}, b), 0);
    for (std::size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i], b[i], 1e-12) << i;
}

// The basis table holds, per parameter, the order functions that do not
// vanish there and the index of the first: against the reference recursion,
// over a clamped and a periodic knot vector, at knots, inside the last span
// and at the end of the domain (the periodic one's knots run on beyond it).
TEST(BsplineLeastSquaresFit, BasisTableAgainstTheReferenceRecursion) {
    const int order = 4, p = order - 1;
    for (const std::vector<double>& U :
         {std::vector<double>{0, 0, 0, 0, 0.3, 0.5, 1, 1, 1, 1}, testsupport::PeriodicKnots(6, order)}) {
        const int n = static_cast<int>(U.size()) - order;  // pole count
        const double lo = U[p], hi = U[n];
        const std::vector<double> params = {lo, 0.3, 0.5, 0.9, hi - 1e-9, hi};
        const int count = static_cast<int>(params.size());
        std::vector<int> first(count);
        std::vector<double> table(static_cast<std::size_t>(count) * order);
        BsplineBasisAtParameters(order, U.data(), static_cast<int>(U.size()), params.data(), count, 0, first.data(),
                                 table.data());
        const bool clamped = U[0] == U[p];
        for (int i = 0; i < count; ++i) {
            const double t = params[i];
            SCOPED_TRACE(testing::Message() << (clamped ? "clamped" : "periodic") << " t=" << t);
            // Right-continuous at knots; a clamped vector's end takes its last span.
            const double end = clamped ? hi : U.back();
            // The table's functions are those of the vector's own poles, also
            // at the domain's end (no span past the last pole).
            EXPECT_GE(first[i], 0);
            EXPECT_LE(first[i] + order, n);
            for (int j = 0; j < n; ++j) {
                const double expected = CoxDeBoor(U, j, p, t, end);
                const double got = (j >= first[i] && j < first[i] + order) ? table[i * order + j - first[i]] : 0.0;
                EXPECT_NEAR(got, expected, 1e-12) << j;
            }
        }
    }
}

// A parameter that is not a number, and every parameter over knots the basis
// cannot use (none, or an order of 0), get first index -1 and a row of zeros;
// the normal equations pass such a point over.
TEST(BsplineLeastSquaresFit, PointsWithoutBasisArePassedOver) {
    const int order = 3, dim = 2, n = 5;
    const std::vector<double> U = {0, 0, 0, 0.4, 0.7, 1, 1, 1};
    const std::vector<double> params = {0.1, std::nan(""), 0.55, 0.9};
    const std::vector<double> values = {1, 2, 3, 4, 5, 6, 7, 8};
    auto table = [&](const double* knots, int k) {
        std::vector<int> first(params.size(), 7);
        std::vector<double> basis(params.size() * 3, 7.0);
        BsplineBasisAtParameters(k, knots, static_cast<int>(U.size()), params.data(), 4, 0, first.data(), basis.data());
        return std::make_pair(first, basis);
    };
    for (const auto& [knots, k] : {std::make_pair((const double*)nullptr, order), std::make_pair(U.data(), 0)}) {
        const auto [first, basis] = table(knots, k);
        EXPECT_EQ(first, std::vector<int>(4, -1)) << k;
        for (int i = 0; i < 4 * k; ++i) EXPECT_EQ(basis[i], 0.0) << k;
    }
    auto [first, basis] = table(U.data(), order);
    EXPECT_EQ(first[1], -1);
    for (int a = 0; a < order; ++a) EXPECT_EQ(basis[order + a], 0.0);
    EXPECT_GE(first[0], 0);

    // The normal equations of all four points equal those of the three that
    // have a basis, whatever the passed-over point's data.
    auto normal = [&](const std::vector<int>& f, const std::vector<double>& b, const std::vector<double>& y,
                      int count) {
        std::vector<double> band_rows(n * (2 * order - 1), 9.0), rhs_rows(n * dim, 9.0);
        std::vector<double*> band(n), rhs(n);
        for (int r = 0; r < n; ++r) band[r] = &band_rows[r * (2 * order - 1)], rhs[r] = &rhs_rows[r * dim];
        double* data[1] = {const_cast<double*>(y.data())};
        BsplineNormalEquations(b.data(), f.data(), data, count, dim, order, n, 0, nullptr, band.data(), rhs.data());
        band_rows.insert(band_rows.end(), rhs_rows.begin(), rhs_rows.end());
        return band_rows;
    };
    const std::vector<int> f3 = {first[0], first[2], first[3]};
    std::vector<double> b3(basis.begin(), basis.begin() + order);
    b3.insert(b3.end(), basis.begin() + 2 * order, basis.end());
    const std::vector<double> y3 = {1, 2, 5, 6, 7, 8};
    EXPECT_EQ(normal(first, basis, values, 4), normal(f3, b3, y3, 3));
}

TEST(BsplineLeastSquaresFit, AllPolesFixedReturnsTheFixedRows) {
    const std::vector<double> U = {0, 0, 0, 1, 1, 1};
    Sampled s = sample(U, 3, random_poles(3, 2, 7), 2, 4);
    std::vector<double> start = {1, 2, 3, 4}, end = {5, 6}, out;
    ASSERT_EQ(fit(3, U, 2, s, 2, 1, start, end, out, 0, nullptr, 12345), 0);
    EXPECT_EQ(out, (std::vector<double>{1, 2, 3, 4, 5, 6}));
    // So too without data: no points need no parameters or data.
    std::vector<double> none(6, -7.0);
    EXPECT_EQ(BsplineLeastSquaresFit(3, U.data(), static_cast<int>(U.size()), 2, nullptr, nullptr, nullptr, 0, 0, 0,
                                     start.data(), end.data(), 2, 1, none.data()),
              0);
    EXPECT_EQ(none, (std::vector<double>{1, 2, 3, 4, 5, 6}));
}

// The least-squares solution with noisy data against LAPACK's; derivative
// weight 0 must not change it, and exact derivative data of the true curve
// pulls the fit towards it.
TEST(BsplineLeastSquaresFit, NoisyDataMatchesLapackAndDerivativeWeights) {
    const std::vector<double> U = {0, 0, 0, 0, 0.2, 0.45, 0.7, 1, 1, 1, 1};
    const int order = 4, dim = 3, n = 7;
    auto poles = random_poles(n, dim, 11);
    Sampled s = sample(U, order, poles, dim, 60, true);
    std::mt19937 rng(3);
    std::normal_distribution<double> noise(0.0, 0.05);
    for (double& v : s.points) v += noise(rng);

    std::vector<double> plain, zero_weight, weighted;
    ASSERT_EQ(fit(order, U, dim, s, 0, 0, {}, {}, plain), 0);
    const double w0 = 0.0, w1 = 1.0;
    ASSERT_EQ(fit(order, U, dim, s, 0, 0, {}, {}, zero_weight, 1, &w0), 0);
    ASSERT_EQ(fit(order, U, dim, s, 0, 0, {}, {}, weighted, 1, &w1), 0);
    for (size_t i = 0; i < plain.size(); ++i) EXPECT_NEAR(zero_weight[i], plain[i], 1e-12);

    const std::vector<double> expected = lapack_fit(order, U, dim, s, 0, nullptr, 0, 0, {}, {});
    double err_plain = 0.0, err_weighted = 0.0;
    for (std::size_t i = 0; i < plain.size(); ++i) {
        EXPECT_NEAR(plain[i], expected[i], 1e-10);
        err_plain += std::pow(plain[i] - poles[i], 2);
        err_weighted += std::pow(weighted[i] - poles[i], 2);
    }
    EXPECT_LT(err_weighted, err_plain);
}

// Noisy positions and derivative data, with and without fixed end poles, over
// orders 2 to 5 (derivatives of the order and above vanish): the fitted poles
// are LAPACK's least-squares solution of the weighted residuals, the fixed
// poles the fixed rows.
TEST(BsplineLeastSquaresFit, AgreesWithLapackLeastSquares) {
    struct Case {
        int order, dim, nderiv;
        std::vector<double> weights;
        int nstart, nend;
        std::vector<double> U;
    } cases[] = {
        {4, 3, 0, {}, 0, 0, {0, 0, 0, 0, 0.2, 0.45, 0.7, 1, 1, 1, 1}},
        {4, 3, 1, {0.7}, 1, 2, {0, 0, 0, 0, 0.2, 0.45, 0.7, 1, 1, 1, 1}},
        {3, 3, 1, {2.5}, 2, 1, {0, 0, 0, 1, 2, 2, 3, 4, 4, 4}},
        {2, 3, 2, {0.5, 0.25}, 0, 1, {-1, -1, 0, 0.5, 2, 2}},
        {5, 2, 2, {0.3, 0.05}, 2, 0, {0, 0, 0, 0, 0, 0.3, 0.6, 1, 1, 1, 1, 1}},
        {3, 1, 0, {}, 1, 1, {0, 0, 0, 0.25, 0.5, 0.75, 1, 1, 1}},
    };
    unsigned seed = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "order " << c.order << ", dimension " << c.dim << ", " << c.nderiv
                                        << " derivatives, " << c.nstart << " and " << c.nend << " fixed");
        const int n = static_cast<int>(c.U.size()) - c.order;
        Sampled s = sample(c.U, c.order, random_poles(n, c.dim, seed++), c.dim, 37);
        std::mt19937 rng(seed++);
        std::normal_distribution<double> noise(0.0, 0.3);
        for (double& v : s.points) v += noise(rng);
        s.derivs.resize(s.points.size() * c.nderiv);
        for (double& v : s.derivs) v = 4.0 * noise(rng);
        const std::vector<double> start = random_poles(c.nstart, c.dim, seed++);
        const std::vector<double> end = random_poles(c.nend, c.dim, seed++);
        std::vector<double> out;
        ASSERT_EQ(fit(c.order, c.U, c.dim, s, c.nstart, c.nend, start, end, out, c.nderiv, c.weights.data()), 0);
        const std::vector<double> expected = lapack_fit(c.order, c.U, c.dim, s, c.nderiv, c.weights.data(), c.nstart,
                                                        c.nend, start, end);
        ASSERT_EQ(out.size(), expected.size());
        for (std::size_t i = 0; i < out.size(); ++i) EXPECT_NEAR(out[i], expected[i], 1e-9) << "value " << i;
        for (std::size_t i = 0; i < start.size(); ++i) EXPECT_EQ(out[i], start[i]);
        for (std::size_t i = 0; i < end.size(); ++i) EXPECT_EQ(out[out.size() - end.size() + i], end[i]);
    }
}

TEST(BsplineLeastSquaresFit, SingularNormalMatrixFails) {
    std::vector<double> out;
    // A span with no data: the pole carried only by it has an empty row.
    {
        const std::vector<double> U = {0, 0, 0, 0, 0.5, 1, 1, 1, 1};
        Sampled s;
        for (int i = 0; i < 20; ++i) {
            s.params.push_back(0.4 * i / 19.0);
            s.points.insert(s.points.end(), {double(i), 1.0, 2.0});
        }
        EXPECT_EQ(fit(4, U, 3, s, 0, 0, {}, {}, out), -2);
    }
    // Four free poles of a cubic seen at only three distinct parameters: no row
    // is empty, but the matrix has rank 3 and elimination leaves a rounding-sized
    // pivot that must not be taken for a solution.
    {
        const std::vector<double> U = {0, 0, 0, 0, 1, 1, 1, 1};
        Sampled s;
        const double ts[3] = {0.13, 0.52, 0.87};
        for (int rep = 0; rep < 7; ++rep)
            for (double t : ts) {
                s.params.push_back(t);
                s.points.insert(s.points.end(), {t, t * t, 1.0 - t});
            }
        EXPECT_EQ(fit(4, U, 3, s, 0, 0, {}, {}, out), -2);
    }
    // A pole seen only through a basis value of 1e-13 (a point 1e-13 past the
    // start of a linear spline): its pivot, about 5e-27, is half its diagonal,
    // so the matrix is regular, but a pivot below 1e-25 fails the fit.
    {
        const std::vector<double> U = {0, 0, 1, 2, 2};
        Sampled s;
        s.params = {0.0, 1e-13, 2.0};
        s.points = {0.0, 1.0, 2.0};
        EXPECT_EQ(fit(2, U, 1, s, 0, 0, {}, {}, out), -2);
    }
}

TEST(BsplineLeastSquaresFit, BadInputFails) {
    const std::vector<double> U = {0, 0, 0, 0, 0.5, 1, 1, 1, 1};
    auto poles = random_poles(5, 3, 5);
    std::vector<double> out;
    auto fresh = [&] { return sample(U, 4, poles, 3, 30, true); };
    {
        Sampled s = fresh();
        s.params[4] = std::nan("");
        EXPECT_EQ(fit(4, U, 3, s, 0, 0, {}, {}, out), -2);
    }
    {
        Sampled s = fresh();
        s.points[7] = INFINITY;
        EXPECT_EQ(fit(4, U, 3, s, 0, 0, {}, {}, out), -2);
    }
    {
        Sampled s = fresh();
        const double negative = -1.0;
        EXPECT_EQ(fit(4, U, 3, s, 0, 0, {}, {}, out, 1, &negative), -2);
        EXPECT_EQ(fit(4, U, 3, s, 0, 0, {}, {}, out, 1, nullptr), -2);
    }
    {
        Sampled s = fresh();
        std::vector<double> start(9, 0.0), end(9, 0.0);
        EXPECT_EQ(fit(4, U, 3, s, 3, 3, start, end, out), -2);  // six fixed poles of five
    }
    {
        Sampled s = fresh();
        const std::vector<double> unsorted = {0, 0, 0, 0, 1.5, 1, 1, 1, 1};
        EXPECT_EQ(fit(4, unsorted, 3, s, 0, 0, {}, {}, out), -2);
        const std::vector<double> too_short = {0, 0, 0, 1, 1, 1};
        EXPECT_EQ(fit(4, too_short, 3, s, 0, 0, {}, {}, out), -2);
        double* data[1] = {s.points.data()};
        EXPECT_EQ(BsplineLeastSquaresFit(4, U.data(), static_cast<int>(U.size()), 3, data, nullptr, s.params.data(), 0,
                                         static_cast<int>(s.params.size()), 0, nullptr, nullptr, 0, 0, nullptr),
                  -2);  // no output
        // A parameter range of no length, even with every pole fixed.
        const std::vector<double> flat(8, 1.0), fixed(6, 0.5);
        EXPECT_EQ(fit(4, flat, 3, s, 2, 2, fixed, fixed, out), -2);
    }
}

// Each argument the fit cannot use, in a call that otherwise fits (one fixed
// pole at each end, one derivative term): -2 and the output left as it was
// (the fixed rows not written either).
TEST(BsplineLeastSquaresFit, RefusedArgumentsLeaveTheOutput) {
    const std::vector<double> U = {0, 0, 0, 0, 0.5, 1, 1, 1, 1};
    const std::vector<double> unsorted = {0, 0, 0, 0, 1.5, 1, 1, 1, 1};
    const Sampled base = sample(U, 4, random_poles(5, 3, 13), 3, 30, true);
    struct Call {
        const char* what;
        int dim = 3, nderiv = 1, points = 30, nstart = 1, nend = 1;
        double weight = 0.5, start0 = 1.0, end0 = 2.0;
        bool params = true, array = true, positions = true, derivs = true, weights = true, starts = true, ends = true;
        const std::vector<double>* knots = nullptr;
        int expected = -2;
    };
    auto call = [](const char* what) {
        Call c;
        c.what = what;
        return c;
    };
    std::vector<Call> calls = {call("a call that fits")};
    calls[0].expected = 0;
    calls.push_back(call("dimension 0"));
    calls.back().dim = 0;
    calls.push_back(call("negative derivative count"));
    calls.back().nderiv = -1;
    calls.push_back(call("negative point count"));
    calls.back().points = -1;
    calls.push_back(call("negative start count"));
    calls.back().nstart = -1;
    calls.push_back(call("negative end count"));
    calls.back().nend = -1;
    calls.push_back(call("no parameters"));
    calls.back().params = false;
    calls.push_back(call("no data"));
    calls.back().array = false;
    calls.push_back(call("no position data"));
    calls.back().positions = false;
    calls.push_back(call("no derivative data"));
    calls.back().derivs = false;
    calls.push_back(call("no weights"));
    calls.back().weights = false;
    for (double w : {-0.01, static_cast<double>(NAN), static_cast<double>(INFINITY)}) {
        calls.push_back(call("weight negative or not a number"));
        calls.back().weight = w;
    }
    calls.push_back(call("no fixed start rows"));
    calls.back().starts = false;
    calls.push_back(call("no fixed end rows"));
    calls.back().ends = false;
    calls.push_back(call("fixed start not a number"));
    calls.back().start0 = NAN;
    calls.push_back(call("fixed end infinite"));
    calls.back().end0 = INFINITY;
    calls.push_back(call("knots not sorted"));
    calls.back().knots = &unsorted;
    for (const Call& c : calls) {
        Sampled s = base;
        const std::vector<double>& knots = c.knots ? *c.knots : U;
        double* data[2] = {c.positions ? s.points.data() : nullptr, c.derivs ? s.derivs.data() : nullptr};
        const double start[3] = {c.start0, 0, 0}, end[3] = {c.end0, 0, 0};
        std::vector<double> out(15, -7.0);
        EXPECT_EQ(BsplineLeastSquaresFit(
                      4, knots.data(), static_cast<int>(knots.size()), c.dim, c.array ? data : nullptr,
                      c.weights ? &c.weight : nullptr, c.params ? s.params.data() : nullptr, 0, c.points, c.nderiv,
                      c.starts ? start : nullptr, c.ends ? end : nullptr, c.nstart, c.nend, out.data()),
                  c.expected)
            << c.what;
        if (c.expected != 0) {
            EXPECT_EQ(out, std::vector<double>(15, -7.0)) << c.what;
        }
    }
}

TEST(BsplineLeastSquaresFit, HostMemoryExhaustedFailsCleanly) {
    const std::vector<double> U = {0, 0, 0, 0, 0.5, 1, 1, 1, 1};
    Sampled s = sample(U, 4, random_poles(5, 3, 9), 3, 40);
    std::vector<double> out;
    const size_t live = SM_ask_live_blocks();
    SM_set_limit(1);
    const int status = fit(4, U, 3, s, 0, 0, {}, {}, out);
    SM_set_limit(0);
    EXPECT_EQ(status, -2);
    EXPECT_EQ(SM_ask_live_blocks(), live);
}

namespace {

BCURVE_DATA* section_with_poles(const std::vector<double>& xyzw) {
    const int n = static_cast<int>(xyzw.size() / 4);
    auto* knots = static_cast<double*>(evallo(sizeof(double) * (n + 2), "ev"));
    auto* poles = static_cast<double*>(evallo(sizeof(double) * 4 * n, "ev"));
    for (int i = 0; i < n + 2; ++i) knots[i] = i < 2 ? 0.0 : (i >= n ? 1.0 : double(i - 1) / (n - 1));
    for (int i = 0; i < 4 * n; ++i) poles[i] = xyzw[i];
    const int header[3] = {n, 2, 0};
    return ev091p(header, knots, poles);
}

}  // namespace

// With as many sections as independent poles the periodic fit interpolates:
// the folded curve passes through every section's poles at its parameter.
TEST(LoftFitPeriodic, InterpolatesAsManySectionsAsIndependentPoles) {
    const int order = 4, u = 6;
    const std::vector<double> U = testsupport::PeriodicKnots(u, order);
    std::vector<double> params;
    for (int i = 0; i < u; ++i) params.push_back((i + 0.3) / u);

    for (int rational : {0, 1}) {
        std::vector<BCURVE_DATA*> sections;
        std::mt19937 rng(17 + rational);
        std::uniform_real_distribution<double> dist(0.5, 2.0);
        for (int i = 0; i < u; ++i) {
            std::vector<double> xyzw;
            for (int p = 0; p < 2; ++p) {
                double w = rational ? dist(rng) : 1.0;
                for (int c = 0; c < 3; ++c) xyzw.push_back(dist(rng) * w);
                xyzw.push_back(w);
            }
            sections.push_back(section_with_poles(xyzw));
            ASSERT_NE(sections.back(), nullptr);
        }
        const int c = rational ? 4 : 3, columns = 2 * c;
        std::vector<double> out(static_cast<size_t>(u) * columns);
        size_t live = SM_ask_live_blocks();
        ASSERT_EQ(loft_fit_periodic(sections.data(), u, order, U.data(), static_cast<int>(U.size()), rational,
                                    params.data(), out.data()),
                  0);
        EXPECT_EQ(SM_ask_live_blocks(), live);
        for (int i = 0; i < u; ++i)
            for (int col = 0; col < columns; ++col) {
                double v = 0.0;
                for (int b = 0; b < u + order - 1; ++b)
                    v += CoxDeBoor(U, b, order - 1, params[i], U.back()) * out[(b % u) * columns + col];
                int p = col / c, k = col % c;
                EXPECT_NEAR(v, sections[i]->poles[4 * p + k], 1e-10);
            }
        for (BCURVE_DATA* s : sections) ev0952(s);
    }
}

TEST(LoftFitPeriodic, RefusesBadInputWritingNothing) {
    const int order = 4, u = 6;
    const std::vector<double> U = testsupport::PeriodicKnots(u, order);
    std::vector<double> unsorted = U;
    std::swap(unsorted[5], unsorted[6]);
    std::vector<double> params, nan_param;
    for (int i = 0; i < u; ++i) params.push_back((i + 0.3) / u);
    nan_param = params;
    nan_param[3] = std::nan("");
    std::vector<BCURVE_DATA*> sections;
    for (int i = 0; i < u; ++i) sections.push_back(section_with_poles({double(i), 0, 0, 1, 0, double(i), 0, 1}));
    BCURVE_DATA* three_poles = section_with_poles({0, 0, 0, 1, 1, 0, 0, 1, 2, 0, 0, 1});
    enum What {
        kNoSections,
        kNoParams,
        kNoSectionCount,
        kUnsortedKnots,
        kNanParam,
        kFirstMissing,
        kLaterMissing,
        kOtherPoleCount,
        kNoPoles,
        kNoPoleCount
    };
    for (What what : {kNoSections, kNoParams, kNoSectionCount, kUnsortedKnots, kNanParam, kFirstMissing, kLaterMissing,
                      kOtherPoleCount, kNoPoles, kNoPoleCount}) {
        std::vector<BCURVE_DATA*> given = sections;
        if (what == kFirstMissing) given[0] = nullptr;
        if (what == kLaterMissing) given[3] = nullptr;
        if (what == kOtherPoleCount) given[4] = three_poles;
        double* poles = sections[2]->poles;
        if (what == kNoPoles) sections[2]->poles = nullptr;
        // Sections that all agree on holding no pole: nothing to fit.
        if (what == kNoPoleCount)
            for (BCURVE_DATA* sct : sections) sct->pole_count = 0;
        const std::vector<double>& knots = what == kUnsortedKnots ? unsorted : U;
        std::vector<double> out(static_cast<size_t>(u) * 6, -7.0);
        EXPECT_EQ(loft_fit_periodic(what == kNoSections ? nullptr : given.data(), what == kNoSectionCount ? 0 : u,
                                    order, knots.data(), static_cast<int>(knots.size()), 0,
                                    what == kNoParams   ? nullptr
                                    : what == kNanParam ? nan_param.data()
                                                        : params.data(),
                                    out.data()),
                  -2)
            << what;
        for (double v : out) EXPECT_EQ(v, -7.0) << what;
        sections[2]->poles = poles;
        for (BCURVE_DATA* sct : sections) sct->pole_count = 2;
    }
    std::vector<double> out(static_cast<size_t>(u) * 6);
    EXPECT_EQ(
        loft_fit_periodic(sections.data(), u, order, U.data(), static_cast<int>(U.size()), 0, params.data(), nullptr),
        -2);
    // A period of two poles at order 4: a basis function would wrap twice.
    const std::vector<double> U2 = testsupport::PeriodicKnots(2, order);
    EXPECT_EQ(loft_fit_periodic(sections.data(), u, order, U2.data(), static_cast<int>(U2.size()), 0, params.data(),
                                out.data()),
              -2);
    EXPECT_EQ(loft_fit_periodic(sections.data(), u, order, U.data(), static_cast<int>(U.size()), 0, params.data(),
                                out.data()),
              0);
    for (BCURVE_DATA* sct : sections) ev0952(sct);
    ev0952(three_poles);
}

TEST(LoftFitPeriodic, PoleWithoutSectionFails) {
    const int order = 3, u = 6;
    const std::vector<double> U = testsupport::PeriodicKnots(u, order);
    // Every section in the first span: independent poles far from it get nothing.
    std::vector<double> params = {0.01, 0.05, 0.1, 0.12};
    std::vector<BCURVE_DATA*> sections;
    for (int i = 0; i < 4; ++i) sections.push_back(section_with_poles({double(i), 0, 0, 1, 0, double(i), 0, 1}));
    std::vector<double> out(static_cast<size_t>(u) * 6);
    EXPECT_EQ(loft_fit_periodic(sections.data(), 4, order, U.data(), static_cast<int>(U.size()), 0, params.data(),
                                out.data()),
              -2);

    // Four sections for four independent poles, two of them at one parameter:
    // every pole is seen, but the matrix has rank 3.
    const std::vector<double> U4 = testsupport::PeriodicKnots(4, 4);
    const std::vector<double> twice = {0.1, 0.35, 0.35, 0.8};
    EXPECT_EQ(
        loft_fit_periodic(sections.data(), 4, 4, U4.data(), static_cast<int>(U4.size()), 0, twice.data(), out.data()),
        -2);
    for (BCURVE_DATA* s : sections) ev0952(s);
}
