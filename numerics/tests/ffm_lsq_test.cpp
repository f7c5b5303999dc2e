// Equality-constrained least squares: the dense, banded and reduced solvers and
// the call-back driver, checked against LAPACK dgglse and hand values.
#include "numerics/ffm_solvers.h"

#include <bedrock/memory.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "testsupport/memory.h"

extern "C" void dgglse_(const int* m, const int* n, const int* p, double* a, const int* lda, double* b, const int* ldb,
                        double* c, double* d, double* x, double* work, const int* lwork, int* info);
extern "C" void dgesv_(const int* n, const int* nrhs, double* a, const int* lda, int* ipiv, double* b, const int* ldb,
                       int* info);

namespace {

using LsqTest = testsupport::HostMemoryTest;

struct SystemPtr {
    LINEAR_SYSTEM_INFO* s = nullptr;
    explicit SystemPtr(LINEAR_SYSTEM_INFO* p) : s(p) {}
    ~SystemPtr() {
        if (s) FFU_destruct_linear_system(s);
    }
    LINEAR_SYSTEM_INFO* operator->() const { return s; }
};

// A least-squares problem min |M x - c|^2 under C x = d, kept row-major.
struct Problem {
    int n = 0;
    std::vector<std::vector<double>> M, C;
    std::vector<double> c, d;

    // Energy 1/2 x'Ax + b'x with A = M'M, b = -M'c, in dense or band storage.
    LINEAR_SYSTEM_INFO* Lsq(int w = 0) const {
        LINEAR_SYSTEM_INFO* s = FFU_construct_linear_system(n, w ? w : n, 1);
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                double a = 0.0;
                for (std::size_t r = 0; r < M.size(); ++r) a += M[r][i] * M[r][j];
                if (!w)
                    s->matrix[i][j] = a;
                else if (j >= i && j - i < w)
                    s->matrix[i][j - i] = a;
            }
            double b = 0.0;
            for (std::size_t r = 0; r < M.size(); ++r) b -= M[r][i] * c[r];
            s->rhs[0][i] = b;
        }
        return s;
    }
    LINEAR_SYSTEM_INFO* Cnstr() const {
        const int m = static_cast<int>(C.size());
        LINEAR_SYSTEM_INFO* s = FFU_construct_linear_system(m, n, 1);
        for (int l = 0; l < m; ++l) {
            for (int i = 0; i < n; ++i) s->matrix[l][i] = C[l][i];
            s->rhs[0][l] = d[l];
        }
        return s;
    }
    std::vector<double> Reference() const {
        int m = static_cast<int>(M.size()), p = static_cast<int>(C.size()), nn = n;
        std::vector<double> a(m * n), b(p * n), cc = c, dd = d, x(n);
        for (int r = 0; r < m; ++r)
            for (int i = 0; i < n; ++i) a[i * m + r] = M[r][i];
        for (int r = 0; r < p; ++r)
            for (int i = 0; i < n; ++i) b[i * p + r] = C[r][i];
        int lwork = 64 * (m + n + p), info = 0, ldb = std::max(1, p);
        std::vector<double> work(lwork);
        b.resize(std::max<std::size_t>(b.size(), 1));
        dgglse_(&m, &nn, &p, a.data(), &m, b.data(), &ldb, cc.data(), dd.data(), x.data(), work.data(), &lwork, &info);
        EXPECT_EQ(info, 0);
        return x;
    }
};

// A banded problem: data rows touch three neighbouring unknowns, so A has
// half bandwidth 2; a few general constraint rows.
Problem BandedProblem(int n, int constraints, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    Problem p;
    p.n = n;
    for (int r = 0; r < 2 * n; ++r) {
        std::vector<double> row(n, 0.0);
        const int s = (r / 2) % (n - 2);
        for (int k = 0; k < 3; ++k) row[s + k] = 1.0 + 0.5 * u(rng);
        p.M.push_back(row);
        p.c.push_back(u(rng));
    }
    for (int l = 0; l < constraints; ++l) {
        std::vector<double> row(n);
        for (double& v : row) v = u(rng);
        p.C.push_back(row);
        p.d.push_back(u(rng));
    }
    return p;
}

TEST_F(LsqTest, DenseAndBandAgreeWithDgglse) {
    const Problem p = BandedProblem(20, 4, 11);
    const std::vector<double> ref = p.Reference();
    {
        SystemPtr lsq(p.Lsq()), c(p.Cnstr());
        ASSERT_EQ(FFM_LEQP_sys_full(lsq.s, c.s), 0);
        for (int i = 0; i < p.n; ++i) EXPECT_NEAR(lsq->rhs[0][i], ref[i], 1e-9);
    }
    {
        SystemPtr lsq(p.Lsq(3)), c(p.Cnstr());
        ASSERT_EQ(FFM_LEQP_sys_band(lsq.s, c.s), 0);
        for (int i = 0; i < p.n; ++i) EXPECT_NEAR(lsq->rhs[0][i], ref[i], 1e-9);
    }
    {
        SystemPtr lsq(p.Lsq(3)), c(p.Cnstr());
        ASSERT_EQ(FFM_LEQP_sys_band_blocked(lsq.s, c.s), 0);
        for (int i = 0; i < p.n; ++i) EXPECT_NEAR(lsq->rhs[0][i], ref[i], 1e-9);
    }
    {
        SystemPtr lsq(p.Lsq()), c(p.Cnstr());
        ASSERT_EQ(FFM_LEQP_sys_band_reduced(lsq.s, c.s, 0, 1, 2), 0);
        EXPECT_EQ(lsq->matrix, nullptr);  // consumed
        for (int i = 0; i < p.n; ++i) EXPECT_NEAR(lsq->rhs[0][i], ref[i], 1e-9);
    }
}

TEST_F(LsqTest, BandAgreesWithDgglseWhateverTheSizes) {
    // Unknown and constraint counts off the solver's blocks of four (a full
    // block and a remainder, a remainder alone, several blocks).
    const struct { int n, m; } cases[] = {{23, 6}, {37, 3}, {41, 9}};
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.n << " unknowns, " << k.m << " constraints");
        const Problem p = BandedProblem(k.n, k.m, 17);
        const std::vector<double> ref = p.Reference();
        SystemPtr lsq(p.Lsq(3)), c(p.Cnstr());
        ASSERT_EQ(FFM_LEQP_sys_band(lsq.s, c.s), 0);
        for (int i = 0; i < p.n; ++i) EXPECT_NEAR(lsq->rhs[0][i], ref[i], 1e-9) << i;
    }
}

TEST_F(LsqTest, BlockedBandSolvesEveryRightHandSide) {
    // Three right-hand sides (the first the problem's, the others scaled and
    // shifted), with and without constraints: each as the row-by-row band
    // solve gives it, and the unconstrained one solves A x = -b.
    const Problem p = BandedProblem(40, 3, 5);
    const SystemPtr one(p.Lsq(3));
    auto three_rhs = [&] {
        LINEAR_SYSTEM_INFO* lsq = FFU_construct_linear_system(p.n, 3, 3);
        for (int i = 0; i < p.n; ++i) {
            for (int k = 0; k < 3; ++k) lsq->matrix[i][k] = one->matrix[i][k];
            lsq->rhs[0][i] = one->rhs[0][i];
            lsq->rhs[1][i] = -2.0 * one->rhs[0][i];
            lsq->rhs[2][i] = one->rhs[0][i] + 0.1 * i;
        }
        return lsq;
    };
    auto three_values = [&] {
        LINEAR_SYSTEM_INFO* c = FFU_construct_linear_system(3, p.n, 3);
        for (int l = 0; l < 3; ++l) {
            for (int i = 0; i < p.n; ++i) c->matrix[l][i] = p.C[l][i];
            for (int k = 0; k < 3; ++k) c->rhs[k][l] = p.d[l] * (k + 1);
        }
        return c;
    };
    for (bool constraints : {true, false}) {
        SCOPED_TRACE(constraints ? "constrained" : "unconstrained");
        SystemPtr band(three_rhs()), blocked(three_rhs());
        SystemPtr c1(constraints ? three_values() : nullptr), c2(constraints ? three_values() : nullptr);
        const std::vector<double> before(blocked->rhs[1], blocked->rhs[1] + p.n);
        ASSERT_EQ(FFM_LEQP_sys_band_blocked(blocked.s, c2.s), 0);
        if (constraints) {
            ASSERT_EQ(FFM_LEQP_sys_band(band.s, c1.s), 0);
        } else {
            for (int k = 0; k < 3; ++k)
                for (int i = 0; i < p.n; ++i) band->rhs[k][i] = -band->rhs[k][i];
            ASSERT_EQ(FFM_sym_sys_band(band.s), 0);
        }
        for (int k = 0; k < 3; ++k)
            for (int i = 0; i < p.n; ++i) EXPECT_NEAR(blocked->rhs[k][i], band->rhs[k][i], 1e-10) << k << " " << i;
        // The matrix is kept: A x_1 = -b_1 row by row where no constraint acts.
        if (!constraints) {
            for (int i = 0; i < p.n; ++i) {
                double ax = 0.0;
                for (int j = std::max(0, i - 2); j <= std::min(p.n - 1, i + 2); ++j)
                    ax += blocked->matrix[std::min(i, j)][std::abs(i - j)] * blocked->rhs[1][j];
                EXPECT_NEAR(ax, -before[i], 1e-9) << i;
            }
        }
    }
}

TEST_F(LsqTest, BlockedBandWithLocalConstraintRows) {
    // Constraint rows that name a few unknowns each, at different places (as
    // the rows at a surface's corners do): their substitutions start at
    // different rows, one row has a gap of zeros inside, one names only the
    // last unknowns. The blocked solve agrees with LAPACK's dgglse.
    Problem p = BandedProblem(60, 0, 11);
    const std::vector<std::vector<std::pair<int, double>>> rows = {
        {{30, 1.0}, {31, -0.5}, {33, 0.25}}, {{0, 0.7}, {1, 0.2}}, {{57, 1.0}, {59, -1.0}},
        {{10, 0.4}, {20, 0.0}, {25, -0.3}},  {{44, 2.0}},
    };
    for (std::size_t l = 0; l < rows.size(); ++l) {
        std::vector<double> row(p.n, 0.0);
        for (const auto& [i, v] : rows[l]) row[i] = v;
        p.C.push_back(row);
        p.d.push_back(0.1 * (static_cast<double>(l) + 1.0));
    }
    SystemPtr lsq(p.Lsq(3)), c(p.Cnstr());
    ASSERT_EQ(FFM_LEQP_sys_band_blocked(lsq.s, c.s), 0);
    const std::vector<double> x = p.Reference();
    for (int i = 0; i < p.n; ++i) EXPECT_NEAR(lsq->rhs[0][i], x[i], 1e-9) << i;
}

TEST_F(LsqTest, BlockedBandWideAgreesWithDgglse) {
    // Bands wider than the substitution's blocks of columns: data rows touch
    // `reach` neighbouring unknowns (band reach), the unknown counts leave a
    // partial last block, and local constraint rows begin far apart and out
    // of order (one names only the last unknown, one only the first).
    const struct { int n, reach; } cases[] = {{150, 40}, {97, 34}, {130, 70}};
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.n << " unknowns, band " << k.reach);
        std::mt19937 rng(23);
        std::uniform_real_distribution<double> u(-1.0, 1.0);
        Problem p;
        p.n = k.n;
        for (int r = 0; r < 2 * k.n; ++r) {
            std::vector<double> row(k.n, 0.0);
            const int s = (r / 2) % (k.n - k.reach + 1);
            for (int q = 0; q < k.reach; ++q) row[s + q] = (q == 0 || q == k.reach - 1 ? 1.0 : 0.3) + 0.2 * u(rng);
            p.M.push_back(row);
            p.c.push_back(u(rng));
        }
        const std::vector<std::vector<std::pair<int, double>>> rows = {
            {{k.n / 2, 1.0}, {k.n / 2 + 3, -0.5}}, {{k.n - 1, 1.0}}, {{0, 0.7}, {1, 0.2}}, {{k.n / 4, 0.4}, {k.n - 2, 0.9}},
        };
        for (std::size_t l = 0; l < rows.size(); ++l) {
            std::vector<double> row(k.n, 0.0);
            for (const auto& [i, v] : rows[l]) row[i] = v;
            p.C.push_back(row);
            p.d.push_back(0.1 * (static_cast<double>(l) + 1.0));
        }
        const std::vector<double> x = p.Reference();
        for (bool constrained : {true, false}) {
            SCOPED_TRACE(constrained ? "constrained" : "unconstrained");
            SystemPtr blocked(p.Lsq(k.reach)), band(p.Lsq(k.reach)), c(constrained ? p.Cnstr() : nullptr);
            ASSERT_EQ(FFM_LEQP_sys_band_blocked(blocked.s, c.s), 0);
            if (constrained) {
                for (int i = 0; i < p.n; ++i) EXPECT_NEAR(blocked->rhs[0][i], x[i], 1e-9) << i;
            } else {
                for (int i = 0; i < p.n; ++i) band->rhs[0][i] = -band->rhs[0][i];
                ASSERT_EQ(FFM_sym_sys_band(band.s), 0);
                for (int i = 0; i < p.n; ++i) EXPECT_NEAR(blocked->rhs[0][i], band->rhs[0][i], 1e-9) << i;
            }
        }
    }
}

TEST_F(LsqTest, BlockedBandPivotRule) {
    // The pivot rule of the row-by-row factor: a pivot not above 1e-14 of its
    // row's diagonal is refused, a zero one (semi-definite energy) or one at
    // rounding level (LAPACK would go on with it) alike; the right-hand sides
    // stay as they were.
    const struct {
        const char* what;
        double a11;
    } cases[] = {{"zero pivot", 1.0}, {"pivot at rounding level", 1.0 + 4e-15}, {"pivot not a number", NAN}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (bool constraints : {true, false}) {
            SystemPtr band(FFU_construct_linear_system(2, 2, 1));
            band->matrix[0][0] = 1.0;
            band->matrix[0][1] = 1.0;
            band->matrix[1][0] = c.a11;
            band->rhs[0][0] = -3.0;
            SystemPtr cn(FFU_construct_linear_system(1, 2, 1));
            cn->matrix[0][1] = 2.0;
            cn->rhs[0][0] = 10.0;
            EXPECT_EQ(FFM_LEQP_sys_band_blocked(band.s, constraints ? cn.s : nullptr), 2);
            EXPECT_EQ(band->rhs[0][0], -3.0);
            if (!std::isnan(c.a11)) {
                SystemPtr rowwise(FFU_construct_linear_system(2, 2, 1));
                for (int k = 0; k < 2; ++k) rowwise->matrix[0][k] = band->matrix[0][k];
                rowwise->matrix[1][0] = c.a11;
                EXPECT_EQ(FFM_LEQP_sys_band(rowwise.s, cn.s), 2) << "the reference refuses it too";
            }
        }
    }
}

TEST_F(LsqTest, BandRejectsBandwidthBeyondRows) {
    const Problem p = BandedProblem(4, 1, 2);
    SystemPtr lsq(p.Lsq(4)), c(p.Cnstr());
    lsq->num_columns = 5;
    EXPECT_EQ(FFM_LEQP_sys_band(lsq.s, c.s), 2);
    lsq->num_columns = 4;
    EXPECT_EQ(FFM_LEQP_sys_band(lsq.s, nullptr), 2);
}

TEST_F(LsqTest, ZeroAndNegativeBandWidthsAreRejected) {
    const Problem p = BandedProblem(6, 1, 2);
    for (int w : {0, -2}) {
        SystemPtr band(p.Lsq(3)), c(p.Cnstr());
        band->num_columns = w;
        EXPECT_EQ(FFM_LEQP_sys_band(band.s, c.s), 2) << w;
        LINEAR_SYSTEM_INFO* out = nullptr;
        int fixed[6] = {1, 0, 0, 0, 0, 0};
        double** values = FFU_construct_matrix_ff(1, 6);
        EXPECT_EQ(FFM_eliminate_fixed_band(band.s, fixed, values, &out), 2) << w;
        FFU_destruct_matrix_ff(values);
        band->num_columns = 3;

        SystemPtr dense(p.Lsq()), blocks(p.Lsq());
        LINEAR_SYSTEM_INFO* copy = nullptr;
        EXPECT_EQ(FFM_band_sys_from_full(dense.s, c.s, w, &out, &copy), 2) << w;
        EXPECT_EQ(FFM_band_sys_from_xyz_blocks(blocks.s, c.s, w - 1, &out, &copy), 2) << w;
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(FFM_LEQP_sys_band_reduced(dense.s, c.s, 0, 1, w), 2) << w;
        EXPECT_NE(dense->matrix, nullptr);
    }
    EXPECT_EQ(FFM_transpose_band(nullptr, 3, 0), nullptr);
    double** m = FFU_construct_matrix_ff(3, 2);
    EXPECT_EQ(FFM_transpose_band(m, 3, -1), nullptr);
    EXPECT_EQ(FFM_transpose_band(m, 3, 3), nullptr);
    FFU_destruct_matrix_ff(m);
}

// Appends a row fixing unknown m at value v, with coefficient `one` there.
void AddFixingRow(Problem& p, int m, double v, double one = 1.0) {
    std::vector<double> row(p.n, 0.0);
    row[m] = one;
    p.C.push_back(row);
    p.d.push_back(v);
}

TEST_F(LsqTest, FixingRowsAreEliminated) {
    Problem p = BandedProblem(16, 2, 5);
    AddFixingRow(p, 0, 0.5);
    AddFixingRow(p, 7, -1.25);
    AddFixingRow(p, 15, 2.0);
    const std::vector<double> ref = p.Reference();
    SystemPtr lsq(p.Lsq()), c(p.Cnstr());
    ASSERT_EQ(FFM_LEQP_sys_band_reduced(lsq.s, c.s, 3, 1, 2), 0);
    for (int i = 0; i < p.n; ++i) EXPECT_NEAR(lsq->rhs[0][i], ref[i], 1e-9);
    EXPECT_EQ(lsq->rhs[0][7], -1.25);
}

TEST_F(LsqTest, OnlyFixingRowsSolveTheReducedBand) {
    Problem p = BandedProblem(12, 0, 8);
    AddFixingRow(p, 3, 1.0);
    AddFixingRow(p, 4, -2.0);
    const std::vector<double> ref = p.Reference();
    SystemPtr lsq(p.Lsq()), c(p.Cnstr());
    ASSERT_EQ(FFM_LEQP_sys_band_reduced(lsq.s, c.s, 2, 1, 2), 0);
    for (int i = 0; i < p.n; ++i) EXPECT_NEAR(lsq->rhs[0][i], ref[i], 1e-9);
}

TEST_F(LsqTest, FixingCoefficientTolerance) {
    // 0.9999995 is within 1e-6 of 1: the unknown takes the row's value.
    // 0.999998 is not: the row stays an ordinary constraint.
    for (double one : {0.9999995, 0.999998}) {
        Problem p = BandedProblem(8, 0, 4);
        AddFixingRow(p, 2, 3.0, one);
        SystemPtr lsq(p.Lsq()), c(p.Cnstr());
        ASSERT_EQ(FFM_LEQP_sys_band_reduced(lsq.s, c.s, 1, 1, 2), 0);
        if (one == 0.9999995)
            EXPECT_EQ(lsq->rhs[0][2], 3.0);
        else
            EXPECT_NEAR(lsq->rhs[0][2], 3.0 / one, 1e-9);
    }
}

TEST_F(LsqTest, RandomMixturesAgreeWithDgglse) {
    // General rows and fixing rows in varying numbers, through the solve entry
    // point (dense layout, full bandwidth).
    for (unsigned seed = 1; seed <= 12; ++seed) {
        const int general = static_cast<int>(seed % 4), fixing = static_cast<int>((seed / 4) % 4);
        if (general + fixing == 0) continue;
        Problem p = BandedProblem(14, general, seed);
        for (int f = 0; f < fixing; ++f) AddFixingRow(p, (3 * f + static_cast<int>(seed)) % 14, 0.1 * f - 0.2);
        const std::vector<double> ref = p.Reference();
        SystemPtr lsq(p.Lsq()), c(p.Cnstr());
        double** sol = FFU_construct_matrix_ff(1, p.n);
        ASSERT_EQ(FFM_solve_cnstr_lst_sqrs_sys(lsq.s, fixing, c.s, sol), 0) << seed;
        for (int i = 0; i < p.n; ++i) EXPECT_NEAR(sol[0][i], ref[i], 1e-8) << seed << " " << i;
        FFU_destruct_matrix_ff(sol);
    }
}

TEST_F(LsqTest, RepeatedFixingRowMustAgree) {
    // The earlier row fixes x2; the later one names the same unknown and is
    // checked against it: the same value passes, a different one fails.
    for (double second : {3.0, 4.0}) {
        Problem p = BandedProblem(8, 0, 4);
        AddFixingRow(p, 2, 3.0);
        AddFixingRow(p, 2, second);
        SystemPtr lsq(p.Lsq()), c(p.Cnstr());
        const int status = FFM_LEQP_sys_band_reduced(lsq.s, c.s, 2, 1, 2);
        if (second == 3.0) {
            ASSERT_EQ(status, 0);
            EXPECT_EQ(lsq->rhs[0][2], 3.0);
        } else {
            EXPECT_EQ(status, 2);
        }
    }
}

TEST_F(LsqTest, FixingRowWithFurtherCoefficientsStaysAConstraint) {
    // The last row x2 + x5 = 3 has a coefficient of 1 but is no fixing row: it
    // must be met as it stands, not read as x2 = 3 and x5 = 3.
    Problem p = BandedProblem(10, 1, 6);
    std::vector<double> row(p.n, 0.0);
    row[2] = 1.0;
    row[5] = 1.0;
    p.C.push_back(row);
    p.d.push_back(3.0);
    const std::vector<double> ref = p.Reference();
    SystemPtr lsq(p.Lsq()), c(p.Cnstr());
    ASSERT_EQ(FFM_LEQP_sys_band_reduced(lsq.s, c.s, 1, 1, 2), 0);
    for (int i = 0; i < p.n; ++i) EXPECT_NEAR(lsq->rhs[0][i], ref[i], 1e-9) << i;
    EXPECT_NEAR(lsq->rhs[0][2] + lsq->rhs[0][5], 3.0, 1e-9);
}

TEST_F(LsqTest, ReducedRejectsConstraintsOfAnotherShape) {
    // Fewer constraint right-hand sides than least-squares ones, or a column
    // count that is not the unknown count: 2, with nothing consumed.
    Problem p = BandedProblem(6, 1, 4);
    AddFixingRow(p, 1, 0.5);
    SystemPtr lsq(FFU_construct_linear_system(p.n, p.n, 3));
    SystemPtr c(p.Cnstr());
    EXPECT_EQ(FFM_LEQP_sys_band_reduced(lsq.s, c.s, 1, 1, 2), 2);
    EXPECT_NE(lsq->matrix, nullptr);
    SystemPtr lsq1(p.Lsq());
    SystemPtr narrow(FFU_construct_linear_system(2, p.n - 2, 1));
    narrow->matrix[1][0] = 1.0;
    EXPECT_EQ(FFM_LEQP_sys_band_reduced(lsq1.s, narrow.s, 1, 1, 2), 2);
    EXPECT_NE(lsq1->matrix, nullptr);
}

TEST_F(LsqTest, DenseBandedEnergySolvesInMemoryOfItsBand) {
    // A tridiagonal energy of 1500 unknowns handed over densely with the full
    // width, as the driver does: the band copy must hold only the band. With the
    // memory limit just above the dense matrix, an n x n band copy cannot be made.
    const int n = 1500;
    SystemPtr lsq(FFU_construct_linear_system(n, n, 1));
    for (int i = 0; i < n; ++i) {
        lsq->matrix[i][i] = 4.0;
        if (i + 1 < n) lsq->matrix[i][i + 1] = lsq->matrix[i + 1][i] = -1.0;
        lsq->rhs[0][i] = -1.0;
    }
    SystemPtr c(FFU_construct_linear_system(2, n, 1));
    for (int i = 0; i < n; ++i) c->matrix[0][i] = 1.0;  // sum of all unknowns
    c->rhs[0][0] = 100.0;
    c->matrix[1][7] = 1.0;  // x7 = 0.5, a fixing row
    c->rhs[0][1] = 0.5;
    SM_set_limit(static_cast<std::size_t>(n) * n * sizeof(double) * 3 / 2);
    const int status = FFM_LEQP_sys_band_reduced(lsq.s, c.s, 1, 1, n - 1);
    SM_set_limit(0);
    ASSERT_EQ(status, 0);
    double sum = 0.0;
    for (int i = 0; i < n; ++i) sum += lsq->rhs[0][i];
    EXPECT_NEAR(sum, 100.0, 1e-8);
    EXPECT_EQ(lsq->rhs[0][7], 0.5);
    // Stationarity away from the constraints' unknown 7: 4 x_i - x_(i-1) - x_(i+1) - 1 + lambda = 0
    // with one multiplier lambda for every row of the sum constraint.
    const double lambda = 1.0 - (4.0 * lsq->rhs[0][100] - lsq->rhs[0][99] - lsq->rhs[0][101]);
    for (int i : {20, 500, 1499}) {
        const double left = i > 0 ? lsq->rhs[0][i - 1] : 0.0, right = i + 1 < n ? lsq->rhs[0][i + 1] : 0.0;
        EXPECT_NEAR(4.0 * lsq->rhs[0][i] - left - right - 1.0 + lambda, 0.0, 1e-9) << i;
    }
}

TEST_F(LsqTest, ReducedSolveNeverReportsAWrongAnswer) {
    // Random small problems: banded energies (some only semi-definite), general
    // rows, fixing rows, repeated fixing rows and rows with a 1 beside further
    // coefficients among the last n_fix. Whatever the reduced solve accepts must
    // meet every constraint and equal the dense Lagrange solution, and it must
    // not refuse a problem that the Lagrange system solves.
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    int accepted = 0;
    for (int it = 0; it < 600; ++it) {
        const int n = 2 + static_cast<int>(rng() % 8), m = 1 + static_cast<int>(rng() % (n + 2));
        const int r = 1 + static_cast<int>(rng() % 3), n_fix = static_cast<int>(rng() % (m + 1));
        const int data_rows = rng() % 4 == 0 ? n / 2 : 2 * n;
        SystemPtr lsq(FFU_construct_linear_system(n, n, r)), dense(FFU_construct_linear_system(n, n, r));
        for (int q = 0; q < data_rows; ++q) {
            const int s = static_cast<int>(rng() % n);
            const double v[3] = {u(rng), u(rng), u(rng)};
            for (int a = 0; a < 3; ++a)
                for (int b = 0; b < 3; ++b)
                    if (s + a < n && s + b < n) lsq->matrix[s + a][s + b] += v[a] * v[b];
        }
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) dense->matrix[i][j] = lsq->matrix[i][j];
            for (int k = 0; k < r; ++k) dense->rhs[k][i] = lsq->rhs[k][i] = u(rng);
        }
        SystemPtr c(FFU_construct_linear_system(m, n, r));
        for (int l = 0; l < m; ++l) {
            const int kind = static_cast<int>(rng() % 4);
            if (l >= m - n_fix && kind != 0) {
                c->matrix[l][rng() % n] = 1.0;
                if (kind == 3) c->matrix[l][rng() % n] += rng() % 2 ? 1.0 : 0.5;
            } else {
                for (int i = 0; i < n; ++i) c->matrix[l][i] = rng() % 2 ? u(rng) : 0.0;
            }
            for (int k = 0; k < r; ++k) c->rhs[k][l] = u(rng);
        }
        const int status = FFM_LEQP_sys_band_reduced(lsq.s, c.s, n_fix, 1, 2 + static_cast<int>(rng() % n));
        const int dense_status = FFM_LEQP_sys_full(dense.s, c.s);
        if (status != 0) {
            EXPECT_NE(dense_status, 0) << it;
            continue;
        }
        ++accepted;
        for (int k = 0; k < r; ++k) {
            for (int l = 0; l < m; ++l) {
                double cx = 0.0;
                for (int i = 0; i < n; ++i) cx += c->matrix[l][i] * lsq->rhs[k][i];
                EXPECT_NEAR(cx, c->rhs[k][l], 1e-6) << it;
            }
            if (dense_status == 0) {
                for (int i = 0; i < n; ++i)
                    EXPECT_NEAR(lsq->rhs[k][i], dense->rhs[k][i], 1e-6 * (1.0 + std::fabs(dense->rhs[k][i]))) << it;
            }
        }
    }
    EXPECT_GT(accepted, 100);
}

TEST_F(LsqTest, RejectsMoreFixingRowsThanRows) {
    Problem p = BandedProblem(6, 1, 4);
    SystemPtr lsq(p.Lsq()), c(p.Cnstr());
    EXPECT_EQ(FFM_LEQP_sys_band_reduced(lsq.s, c.s, 2, 1, 2), 2);
    EXPECT_NE(lsq->matrix, nullptr);  // nothing consumed before the check
}

TEST_F(LsqTest, SemiDefiniteEnergyFallsBackToLagrange) {
    // The energy leaves x1 free (A = diag(1, 0)); the constraint 2 x1 = 10 fixes
    // it. The banded Cholesky meets a zero pivot and refuses; the reduced form
    // then solves the Lagrange system: x0 = 3, x1 = 5.
    SystemPtr band(FFU_construct_linear_system(2, 2, 1));
    band->matrix[0][0] = 1.0;
    band->rhs[0][0] = -3.0;
    SystemPtr c(FFU_construct_linear_system(1, 2, 1));
    c->matrix[0][1] = 2.0;
    c->rhs[0][0] = 10.0;
    EXPECT_EQ(FFM_LEQP_sys_band(band.s, c.s), 2);
    EXPECT_EQ(band->rhs[0][0], -3.0);

    SystemPtr lsq(FFU_construct_linear_system(2, 2, 1));
    lsq->matrix[0][0] = 1.0;
    lsq->rhs[0][0] = -3.0;
    ASSERT_EQ(FFM_LEQP_sys_band_reduced(lsq.s, c.s, 0, 1, 1), 0);
    EXPECT_NEAR(lsq->rhs[0][0], 3.0, 1e-12);
    EXPECT_NEAR(lsq->rhs[0][1], 5.0, 1e-12);
}

TEST_F(LsqTest, ResidualAboveToleranceHandsOverToDense) {
    // Constraint values of 1e12: the Schur path's residual exceeds 1e-6 in
    // absolute terms, so it refuses and the Lagrange system answers.
    Problem p = BandedProblem(10, 0, 21);
    std::vector<double> row(p.n, 0.0);
    row[1] = 1.0;
    row[2] = 3.0;
    p.C.push_back(row);
    p.d.push_back(1e12 + 0.123);
    SystemPtr band(p.Lsq(3)), c(p.Cnstr());
    const int banded = FFM_LEQP_sys_band(band.s, c.s);
    EXPECT_EQ(banded, 2);
    SystemPtr lsq(p.Lsq()), c2(p.Cnstr());
    ASSERT_EQ(FFM_LEQP_sys_band_reduced(lsq.s, c2.s, 0, 1, 2), 0);
    const double cx = lsq->rhs[0][1] + 3.0 * lsq->rhs[0][2];
    EXPECT_NEAR(cx, 1e12 + 0.123, 1e-3);
}

TEST_F(LsqTest, CoordinateBlocksAreInterleaved) {
    // Three decoupled coordinate blocks of 5 unknowns each, with a constraint
    // coupling x2 and z2: the block layout must give the dense answer, in block order.
    Problem p;
    p.n = 15;
    std::mt19937 rng(9);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (int q = 0; q < 3; ++q) {
        for (int r = 0; r < 8; ++r) {
            std::vector<double> row(15, 0.0);
            const int s = r % 4;
            row[q * 5 + s] = 1.0 + 0.3 * u(rng);
            row[q * 5 + s + 1] = 0.7 + 0.3 * u(rng);
            p.M.push_back(row);
            p.c.push_back(u(rng));
        }
    }
    std::vector<double> row(15, 0.0);
    row[2] = 1.0;
    row[12] = -2.0;
    p.C.push_back(row);
    p.d.push_back(0.25);
    const std::vector<double> ref = p.Reference();
    SystemPtr lsq(p.Lsq()), c(p.Cnstr());
    ASSERT_EQ(FFM_LEQP_sys_band_reduced(lsq.s, c.s, 0, 0, 1), 0);
    for (int i = 0; i < 15; ++i) EXPECT_NEAR(lsq->rhs[0][i], ref[i], 1e-9) << i;

    SystemPtr bad(FFU_construct_linear_system(4, 4, 1)), c4(FFU_construct_linear_system(1, 4, 1));
    LINEAR_SYSTEM_INFO *b_out = nullptr, *c_out = nullptr;
    EXPECT_EQ(FFM_band_sys_from_xyz_blocks(bad.s, c4.s, 1, &b_out, &c_out), 2);  // 4 is no multiple of 3
}

TEST_F(LsqTest, EliminationHelpers) {
    // Band of [4 1 0; 1 5 2; 0 2 6] with x1 fixed at 2: rows 0 and 2 remain,
    // their linear terms gain A(l, 1) * 2, and the reduced band is diag(4, 6).
    SystemPtr band(FFU_construct_linear_system(3, 2, 1));
    band->matrix[0][0] = 4;
    band->matrix[0][1] = 1;
    band->matrix[1][0] = 5;
    band->matrix[1][1] = 2;
    band->matrix[2][0] = 6;
    const int fixed[3] = {0, 1, 0};
    double** values = FFU_construct_matrix_ff(1, 3);
    values[0][1] = 2.0;
    LINEAR_SYSTEM_INFO* reduced = nullptr;
    ASSERT_EQ(FFM_eliminate_fixed_band(band.s, fixed, values, &reduced), 0);
    SystemPtr r(reduced);
    ASSERT_EQ(r->num_rows, 2);
    EXPECT_EQ(r->matrix[0][0], 4.0);
    EXPECT_EQ(r->matrix[0][1], 0.0);
    EXPECT_EQ(r->matrix[1][0], 6.0);
    EXPECT_EQ(r->rhs[0][0], 2.0);
    EXPECT_EQ(r->rhs[0][1], 4.0);
    int used = -1;
    ASSERT_EQ(FFM_ask_used_bandwidth(r.s, &used), 0);
    EXPECT_EQ(used, 0);
    ASSERT_EQ(FFM_ask_used_bandwidth(band.s, &used), 0);
    EXPECT_EQ(used, 1);
    EXPECT_EQ(FFM_ask_used_bandwidth(nullptr, &used), 2);
    // Storage past the last row holds no entry, whatever it contains.
    SystemPtr padded(FFU_construct_linear_system(3, 3, 1));
    for (int i = 0; i < 3; ++i) padded->matrix[i][0] = 1.0;
    padded->matrix[2][2] = padded->matrix[1][2] = 5.0;  // (3, 4) and (2, 3): outside the matrix
    ASSERT_EQ(FFM_ask_used_bandwidth(padded.s, &used), 0);
    EXPECT_EQ(used, 0);

    // Constraint x0 + 3 x1 - x2 = 7 with x1 = 2: x0 - x2 = 1.
    SystemPtr c(FFU_construct_linear_system(1, 3, 1));
    c->matrix[0][0] = 1;
    c->matrix[0][1] = 3;
    c->matrix[0][2] = -1;
    c->rhs[0][0] = 7;
    LINEAR_SYSTEM_INFO* rc = nullptr;
    ASSERT_EQ(FFM_eliminate_fixed_cnstr(c.s, fixed, values, &rc), 0);
    SystemPtr rcs(rc);
    ASSERT_EQ(rcs->num_columns, 2);
    EXPECT_EQ(rcs->matrix[0][0], 1.0);
    EXPECT_EQ(rcs->matrix[0][1], -1.0);
    EXPECT_EQ(rcs->rhs[0][0], 1.0);
    FFU_destruct_matrix_ff(values);
}

// Driver call-backs over a small problem record.
struct Driver {
    int n = 3, r = 3;
    double scale = 1.0;
    int term_status = 0;
    int cnstr_rows = 0;
    bool inconsistent = false;
};

void Size(void* d, int* n, int* bw, int* r) {
    auto* p = static_cast<Driver*>(d);
    *n = p->n;
    *bw = 1;
    *r = p->r;
}

// A = scale * diag(1, 2, 4), b = -scale * (k+1) (1, 2, 4) for rhs k: x = (k+1) (1, 1, 1).
int TermA(void* d, LINEAR_SYSTEM_INFO** out) {
    auto* p = static_cast<Driver*>(d);
    if (p->term_status) return p->term_status;
    LINEAR_SYSTEM_INFO* s = FFU_construct_linear_system(p->n, p->n, p->r);
    for (int i = 0; i < p->n; ++i) {
        s->matrix[i][i] = p->scale * (1 << i);
        for (int k = 0; k < p->r; ++k) s->rhs[k][i] = -p->scale * (k + 1) * (1 << i);
    }
    *out = s;
    return 0;
}

// Rows i fix x_i = 10 + i (as general rows); with `inconsistent` a surplus row
// x0 = 0 contradicts the first.
int Cnstr(void* d, LINEAR_SYSTEM_INFO** out, int* n_fix) {
    auto* p = static_cast<Driver*>(d);
    *n_fix = 0;
    const int rows = p->cnstr_rows + (p->inconsistent ? 1 : 0);
    LINEAR_SYSTEM_INFO* s = FFU_construct_linear_system(rows, p->n, p->r);
    for (int l = 0; l < p->cnstr_rows; ++l) {
        s->matrix[l][l] = 2.0;
        for (int k = 0; k < p->r; ++k) s->rhs[k][l] = 2.0 * (10 + l);
    }
    if (p->inconsistent) {
        s->matrix[rows - 1][0] = 1.0;  // x0 = 0
    }
    *out = s;
    return 0;
}

// The driver's solves over TermA: x_i = 10 + i where a constraint row fixes it,
// else k + 1 for right-hand side k.
TEST_F(LsqTest, DriverSolves) {
    const struct {
        const char* what;
        double scale;
        int rhs, cnstrRows;
        bool twoTerms;
        double tol;
    } cases[] = {
        {"unconstrained, two equal terms", 1.0, 3, 0, true, 1e-12},
        {"unconstrained, two equal terms, scaled", 1e11, 3, 0, true, 1e-12},
        {"one right-hand side: only that one is negated (no write past it)", 1.0, 1, 0, false, 1e-12},
        {"square constraints decide", 1.0, 3, 3, false, 1e-12},
        {"x0 by constraint, x1 and x2 from the energy", 1.0, 3, 1, false, 1e-10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Driver p;
        p.scale = c.scale;
        p.r = c.rhs;
        p.cnstr_rows = c.cnstrRows;
        double** sol = FFU_construct_matrix_ff(c.rhs, 3);
        ASSERT_EQ(FFM_cnstr_lst_sqrs_sys(&p, Size, TermA, c.twoTerms ? TermA : nullptr, c.cnstrRows ? Cnstr : nullptr,
                                         nullptr, sol),
                  0);
        for (int k = 0; k < c.rhs; ++k)
            for (int i = 0; i < 3; ++i) EXPECT_NEAR(sol[k][i], i < c.cnstrRows ? 10.0 + i : k + 1.0, c.tol);
        FFU_destruct_matrix_ff(sol);
    }
}

TEST_F(LsqTest, DriverScalesTheEnergyByItsLargestEntry) {
    Driver p;
    p.scale = 1e11;
    LINEAR_SYSTEM_INFO *lsq = nullptr, *c = nullptr;
    int n_fix = -1;
    ASSERT_EQ(FFM_setup_cnstr_lst_sqrs_sys(&p, Size, TermA, nullptr, nullptr, nullptr, &lsq, &n_fix, &c), 0);
    EXPECT_EQ(n_fix, 0);
    EXPECT_EQ(c, nullptr);
    EXPECT_DOUBLE_EQ(lsq->matrix[2][2], 1.0);  // divided by its largest entry 4e11
    EXPECT_DOUBLE_EQ(lsq->matrix[0][0], 0.25);
    FFU_destruct_linear_system(lsq);
}

TEST_F(LsqTest, DriverFailsOnAContradictingSurplusRow) {
    // A surplus row that contradicts the others is not silently dropped: the
    // constrained solve weighs it with the others and fails, the solution untouched.
    Driver p;
    p.cnstr_rows = 3;
    p.inconsistent = true;
    double** sol = FFU_construct_matrix_ff(3, 3);
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 3; ++i) sol[k][i] = -7.0;
    EXPECT_NE(FFM_cnstr_lst_sqrs_sys(&p, Size, TermA, nullptr, Cnstr, nullptr, sol), 0);
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 3; ++i) EXPECT_EQ(sol[k][i], -7.0);
    FFU_destruct_matrix_ff(sol);
}

// min 1/2 x' diag(1, 2, 3) x under rows of C, through the driver's solve:
// a constraint row given twice, or a combination of others, leaves the answer
// unique when the values agree and must fail when they contradict.
TEST_F(LsqTest, DependentConstraintRows) {
    const struct {
        const char* what;
        std::vector<std::vector<double>> C;
        std::vector<double> d;
        std::vector<double> x;  // empty: the solve must fail
    } cases[] = {
        {"row twice", {{0, 1, -1}, {0, 1, -1}}, {0.25, 0.25}, {0, 0.15, -0.1}},
        {"row twice, values differ", {{0, 1, -1}, {0, 1, -1}}, {0.25, 0.3}, {}},
        {"row twice, scaled", {{0, 1, -1}, {0, -2, 2}}, {0.25, -0.5}, {0, 0.15, -0.1}},
        {"sum of two rows", {{1, 0, 0}, {0, 1, -1}, {1, 1, -1}}, {1, 0.25, 1.25}, {1, 0.15, -0.1}},
        {"sum of two rows, values differ", {{1, 0, 0}, {0, 1, -1}, {1, 1, -1}}, {1, 0.25, 1.2}, {}},
        // As many rows as unknowns, but the first three depend on each other:
        // the fourth decides, or the energy decides what they leave free.
        {"square, a later row decides", {{1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {1, 1, 2, 3}, {1, 2, 3}},
        {"square, energy decides", {{1, 0, 0}, {1, 0, 0}, {0, 1, -1}}, {1, 1, 0.25}, {1, 0.15, -0.1}},
        {"square, values differ", {{1, 0, 0}, {1, 0, 0}, {0, 1, -1}}, {1, 2, 0.25}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int m = static_cast<int>(c.C.size());
        SystemPtr lsq(FFU_construct_linear_system(3, 3, 1)), cn(FFU_construct_linear_system(m, 3, 1));
        for (int i = 0; i < 3; ++i) lsq->matrix[i][i] = i + 1.0;
        for (int l = 0; l < m; ++l) {
            for (int i = 0; i < 3; ++i) cn->matrix[l][i] = c.C[l][i];
            cn->rhs[0][l] = c.d[l];
        }
        double** sol = FFU_construct_matrix_ff(1, 3);
        sol[0][0] = -7.0;
        const int status = FFM_solve_cnstr_lst_sqrs_sys(lsq.s, 0, cn.s, sol);
        if (c.x.empty()) {
            EXPECT_NE(status, 0);
            EXPECT_EQ(sol[0][0], -7.0);
        } else {
            ASSERT_EQ(status, 0);
            for (int i = 0; i < 3; ++i) EXPECT_NEAR(sol[0][i], c.x[i], 1e-12) << i;
        }
        FFU_destruct_matrix_ff(sol);
    }

    // The dense Lagrange solve alone: a repeated first row and an independent
    // last row, which must be kept among the independent rows.
    SystemPtr lsq(FFU_construct_linear_system(3, 3, 1)), cn(FFU_construct_linear_system(3, 3, 1));
    for (int i = 0; i < 3; ++i) lsq->matrix[i][i] = i + 1.0;
    cn->matrix[0][0] = cn->matrix[1][0] = cn->matrix[2][1] = 1.0;
    cn->rhs[0][0] = cn->rhs[0][1] = 1.0;
    cn->rhs[0][2] = 2.0;
    ASSERT_EQ(FFM_LEQP_sys_full(lsq.s, cn.s), 0);
    EXPECT_NEAR(lsq->rhs[0][0], 1.0, 1e-12);
    EXPECT_NEAR(lsq->rhs[0][1], 2.0, 1e-12);
    EXPECT_NEAR(lsq->rhs[0][2], 0.0, 1e-12);
    // Constraints of another width are refused.
    SystemPtr narrow(FFU_construct_linear_system(1, 2, 1));
    EXPECT_EQ(FFM_LEQP_sys_full(lsq.s, narrow.s), 2);
}

TEST_F(LsqTest, DependentRowsSolveOnEveryPath) {
    // A banded problem whose constraints are given again (scaled) and once more
    // as a sum: the Schur path, the dense Lagrange path and the reduced path
    // all give the solution of the problem without the repeats.
    const Problem p = BandedProblem(12, 3, 17);
    Problem repeated = p;
    for (int l = 0; l < 3; ++l) {
        std::vector<double> row(p.n);
        for (int i = 0; i < p.n; ++i) row[i] = -3.0 * p.C[l][i];
        repeated.C.push_back(row);
        repeated.d.push_back(-3.0 * p.d[l]);
    }
    std::vector<double> sum(p.n);
    for (int i = 0; i < p.n; ++i) sum[i] = p.C[0][i] + p.C[2][i];
    repeated.C.insert(repeated.C.begin() + 1, sum);
    repeated.d.insert(repeated.d.begin() + 1, p.d[0] + p.d[2]);
    const std::vector<double> x = p.Reference();

    SystemPtr band(repeated.Lsq(3)), c1(repeated.Cnstr());
    ASSERT_EQ(FFM_LEQP_sys_band(band.s, c1.s), 0);
    SystemPtr dense(repeated.Lsq()), c2(repeated.Cnstr());
    ASSERT_EQ(FFM_LEQP_sys_full(dense.s, c2.s), 0);
    SystemPtr reduced(repeated.Lsq()), c3(repeated.Cnstr());
    ASSERT_EQ(FFM_LEQP_sys_band_reduced(reduced.s, c3.s, 0, 1, p.n - 1), 0);
    SystemPtr blocked(repeated.Lsq(3)), c6(repeated.Cnstr());
    ASSERT_EQ(FFM_LEQP_sys_band_blocked(blocked.s, c6.s), 0);
    for (int i = 0; i < p.n; ++i) {
        EXPECT_NEAR(band->rhs[0][i], x[i], 1e-10) << i;
        EXPECT_NEAR(dense->rhs[0][i], x[i], 1e-10) << i;
        EXPECT_NEAR(reduced->rhs[0][i], x[i], 1e-10) << i;
        EXPECT_NEAR(blocked->rhs[0][i], x[i], 1e-10) << i;
    }
    // Values that contradict the repeat by more than the tolerance fail on every path.
    repeated.d.back() += 1e-3;
    SystemPtr band2(repeated.Lsq(3)), c4(repeated.Cnstr());
    EXPECT_NE(FFM_LEQP_sys_band(band2.s, c4.s), 0);
    SystemPtr blocked2(repeated.Lsq(3)), c7(repeated.Cnstr());
    EXPECT_NE(FFM_LEQP_sys_band_blocked(blocked2.s, c7.s), 0);
    SystemPtr dense2(repeated.Lsq()), c5(repeated.Cnstr());
    EXPECT_NE(FFM_LEQP_sys_full(dense2.s, c5.s), 0);
}

TEST_F(LsqTest, CrossingHeldByBothFamiliesWithFixedPoles) {
    // A surface fit's shape of system: as many rows as unknowns, so the square
    // solve is tried first, but one crossing is held by a row and by a column
    // (the same row twice) and the last rows fix poles. The square solve is
    // singular; the reduced solve must give the minimiser of the problem
    // without the repeat, and refuse when the two copies disagree.
    const Problem p = BandedProblem(8, 2, 23);
    const int n_fix = 5;
    Problem held = p;  // rows: C0, C1, then the fixed poles
    for (int i = 0; i < n_fix; ++i) {
        std::vector<double> row(p.n, 0.0);
        row[i] = 1.0;
        held.C.push_back(row);
        held.d.push_back(0.1 * (i + 1));
    }
    Problem twice = held;  // C0 again, before the fixing rows
    twice.C.insert(twice.C.begin() + 1, p.C[0]);
    twice.d.insert(twice.d.begin() + 1, p.d[0]);
    ASSERT_EQ(static_cast<int>(twice.C.size()), p.n);
    const std::vector<double> x = held.Reference();
    for (double disagreement : {0.0, 1e-3}) {
        SCOPED_TRACE(disagreement);
        twice.d[1] = p.d[0] + disagreement;
        SystemPtr lsq(twice.Lsq(3)), cn(twice.Cnstr());
        double** sol = FFU_construct_matrix_ff(1, p.n);
        sol[0][0] = -7.0;
        const int status = FFM_solve_cnstr_lst_sqrs_sys(lsq.s, n_fix, cn.s, sol);
        if (disagreement == 0.0) {
            ASSERT_EQ(status, 0);
            for (int i = 0; i < p.n; ++i) EXPECT_NEAR(sol[0][i], x[i], 1e-10) << i;
        } else {
            EXPECT_NE(status, 0);
            EXPECT_EQ(sol[0][0], -7.0);
        }
        FFU_destruct_matrix_ff(sol);
    }
}

// A problem record whose terms come in full or band storage: half of the
// energy from each of two terms, and the constraints with two fixing rows.
struct SplitProblem {
    Problem p;
    int width_a = 0, width_b = 0;  // 0 full, else that band
};
void SplitSize(void* d, int* n, int* bw, int* r) {
    *n = static_cast<SplitProblem*>(d)->p.n;
    *bw = 2;
    *r = 1;
}
LINEAR_SYSTEM_INFO* Half(const SplitProblem* sp, int width) {
    LINEAR_SYSTEM_INFO* s = sp->p.Lsq(width);
    for (int i = 0; i < s->num_rows; ++i) {
        for (int j = 0; j < s->num_columns; ++j) s->matrix[i][j] *= 0.5;
        s->rhs[0][i] *= 0.5;
    }
    return s;
}
int SplitTermA(void* d, LINEAR_SYSTEM_INFO** out) {
    auto* sp = static_cast<SplitProblem*>(d);
    *out = Half(sp, sp->width_a);
    return 0;
}
int SplitTermB(void* d, LINEAR_SYSTEM_INFO** out) {
    auto* sp = static_cast<SplitProblem*>(d);
    *out = Half(sp, sp->width_b);
    return 0;
}
int SplitCnstr(void* d, LINEAR_SYSTEM_INFO** out, int* n_fix) {
    auto* sp = static_cast<SplitProblem*>(d);
    *out = sp->p.Cnstr();
    *n_fix = 2;
    return 0;
}

TEST_F(LsqTest, DriverSumsTermsInTheirBandAndSolvesThere) {
    SplitProblem sp;
    sp.p = BandedProblem(24, 3, 5);
    // Two fixing rows at the bottom: unknowns 4 and 17.
    for (int fixed : {4, 17}) {
        std::vector<double> row(24, 0.0);
        row[fixed] = 1.0;
        sp.p.C.push_back(row);
        sp.p.d.push_back(0.25 * fixed);
    }
    const std::vector<double> ref = sp.p.Reference();
    struct Case {
        int a, b, summed;
    } cases[] = {{0, 0, 24}, {3, 3, 3}, {3, 5, 5}, {5, 3, 5}, {3, 0, 24}, {0, 3, 24}};
    for (const Case& c : cases) {
        sp.width_a = c.a;
        sp.width_b = c.b;
        LINEAR_SYSTEM_INFO *lsq = nullptr, *cn = nullptr;
        int n_fix = 0;
        ASSERT_EQ(FFM_setup_cnstr_lst_sqrs_sys(&sp, SplitSize, SplitTermA, SplitTermB, SplitCnstr, nullptr, &lsq,
                                               &n_fix, &cn),
                  0);
        EXPECT_EQ(lsq->num_columns, c.summed) << c.a << " " << c.b;
        FFU_destruct_linear_system(lsq);
        FFU_destruct_linear_system(cn);
        double** sol = FFU_construct_matrix_ff(1, 24);
        ASSERT_EQ(FFM_cnstr_lst_sqrs_sys(&sp, SplitSize, SplitTermA, SplitTermB, SplitCnstr, nullptr, sol), 0);
        for (int i = 0; i < 24; ++i) EXPECT_NEAR(sol[0][i], ref[i], 1e-9) << c.a << " " << c.b << " " << i;
        FFU_destruct_matrix_ff(sol);
    }
    // Without constraints the band is solved by the banded factor.
    SplitProblem free_problem;
    free_problem.p = BandedProblem(24, 0, 5);
    free_problem.width_a = free_problem.width_b = 3;
    const std::vector<double> free_ref = free_problem.p.Reference();
    double** sol = FFU_construct_matrix_ff(1, 24);
    ASSERT_EQ(FFM_cnstr_lst_sqrs_sys(&free_problem, SplitSize, SplitTermA, SplitTermB, nullptr, nullptr, sol), 0);
    for (int i = 0; i < 24; ++i) EXPECT_NEAR(sol[0][i], free_ref[i], 1e-9) << i;
    FFU_destruct_matrix_ff(sol);
}

// A band large enough for the blocked factor (1010 unknowns, 64 wide), which
// the driver factors in place; a term whose band is wider than it uses (the
// band narrowed after fixed unknowns are taken out keeps its row stride).
struct LargeBand {
    static constexpr int kN = 1010, kUsed = 64;
    int stored = kUsed;      // columns of the term's band
    int free_unknown = -1;   // an unknown the energy leaves free (row and column zero)
    int fixed_unknown = -1;  // an unknown held by a fixing row (x = 0.5)
    double A(int i, int k) const {
        if (i == free_unknown || i + k == free_unknown || k >= kUsed) return 0.0;
        return k == 0 ? 10.0 + 0.1 * (i % 7) : 0.5 / (1.0 + k) * std::sin(0.3 * i + k);
    }
    double b(int i) const { return i == free_unknown ? 0.0 : std::cos(0.1 * i); }
    // The general row: 2 x5 - x700 = 14.
    static constexpr int kRowA = 5, kRowB = 700;
    static constexpr double kRowValue = 14.0;

    // x of the Lagrange system [A C'; C 0] (x, l) = (-b, d), solved densely by LAPACK.
    std::vector<double> Reference() const {
        const int rows = fixed_unknown >= 0 ? 2 : 1, n = kN + rows;
        std::vector<double> K(static_cast<std::size_t>(n) * n, 0.0), rhs(n, 0.0);
        for (int i = 0; i < kN; ++i) {
            for (int k = 0; k < kUsed && i + k < kN; ++k)
                K[static_cast<std::size_t>(i) * n + i + k] = K[static_cast<std::size_t>(i + k) * n + i] = A(i, k);
            rhs[i] = -b(i);
        }
        auto row = [&](int l, int j, double v) {
            K[static_cast<std::size_t>(kN + l) * n + j] = K[static_cast<std::size_t>(j) * n + kN + l] = v;
        };
        row(0, kRowA, 2.0);
        row(0, kRowB, -1.0);
        rhs[kN] = kRowValue;
        if (fixed_unknown >= 0) {
            row(1, fixed_unknown, 1.0);
            rhs[kN + 1] = 0.5;
        }
        std::vector<int> pivots(n);
        int one = 1, info = 0;
        dgesv_(&n, &one, K.data(), &n, pivots.data(), rhs.data(), &n, &info);
        EXPECT_EQ(info, 0);
        rhs.resize(kN);
        return rhs;
    }
};
void LargeBandSize(void*, int* n, int* bw, int* r) {
    *n = LargeBand::kN;
    *bw = LargeBand::kUsed - 1;
    *r = 1;
}
int LargeBandTerm(void* d, LINEAR_SYSTEM_INFO** out) {
    const auto* p = static_cast<const LargeBand*>(d);
    LINEAR_SYSTEM_INFO* s = FFU_construct_linear_system(LargeBand::kN, p->stored, 1);
    for (int i = 0; i < LargeBand::kN; ++i) {
        for (int k = 0; k < p->stored && i + k < LargeBand::kN; ++k) s->matrix[i][k] = p->A(i, k);
        s->rhs[0][i] = p->b(i);
    }
    *out = s;
    return 0;
}
int LargeBandCnstr(void* d, LINEAR_SYSTEM_INFO** out, int* n_fix) {
    const auto* p = static_cast<const LargeBand*>(d);
    *n_fix = p->fixed_unknown >= 0 ? 1 : 0;
    LINEAR_SYSTEM_INFO* s = FFU_construct_linear_system(1 + *n_fix, LargeBand::kN, 1);
    s->matrix[0][LargeBand::kRowA] = 2.0;
    s->matrix[0][LargeBand::kRowB] = -1.0;
    s->rhs[0][0] = LargeBand::kRowValue;
    if (*n_fix) {
        s->matrix[1][p->fixed_unknown] = 1.0;
        s->rhs[0][1] = 0.5;
    }
    *out = s;
    return 0;
}

TEST_F(LsqTest, DriverFactorsLargeBandsInPlace) {
    // The factor overwrites the summed band; where the banded solve then fails
    // (the energy leaves an unknown free that only a constraint holds) the dense
    // solve must still see the energy, not its half-made factor.
    const struct {
        const char* what;
        int stored, free_unknown, fixed_unknown;
    } cases[] = {
        {"positive definite", 64, -1, -1},
        {"fixed unknown, the reduced band narrower than its rows", 70, -1, 17},
        {"semi-definite: dense fallback", 64, 5, -1},
        {"semi-definite with a fixed unknown: dense fallback", 70, 5, 17},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LargeBand p;
        p.stored = c.stored;
        p.free_unknown = c.free_unknown;
        p.fixed_unknown = c.fixed_unknown;
        const std::vector<double> ref = p.Reference();
        double** sol = FFU_construct_matrix_ff(1, LargeBand::kN);
        ASSERT_EQ(FFM_cnstr_lst_sqrs_sys(&p, LargeBandSize, LargeBandTerm, nullptr, LargeBandCnstr, nullptr, sol), 0);
        double worst = 0.0;
        for (int i = 0; i < LargeBand::kN; ++i) worst = std::max(worst, std::fabs(sol[0][i] - ref[i]));
        EXPECT_LT(worst, 1e-10);
        EXPECT_NEAR(2.0 * sol[0][LargeBand::kRowA] - sol[0][LargeBand::kRowB], LargeBand::kRowValue, 1e-10);
        FFU_destruct_matrix_ff(sol);
    }
}

TEST_F(LsqTest, DriverFailures) {
    Driver p;
    p.term_status = 17;
    LINEAR_SYSTEM_INFO *lsq = nullptr, *c = nullptr;
    int n_fix = 0;
    EXPECT_EQ(FFM_setup_cnstr_lst_sqrs_sys(&p, Size, TermA, nullptr, nullptr, nullptr, &lsq, &n_fix, &c), 17);
    EXPECT_EQ(lsq, nullptr);
    double** sol = FFU_construct_matrix_ff(3, 3);
    EXPECT_EQ(FFM_cnstr_lst_sqrs_sys(&p, Size, TermA, nullptr, nullptr, nullptr, sol), 2);
    EXPECT_EQ(FFM_cnstr_lst_sqrs_sys(&p, nullptr, TermA, nullptr, nullptr, nullptr, sol), 2);
    EXPECT_EQ(FFM_solve_cnstr_lst_sqrs_sys(nullptr, 0, nullptr, sol), 2);
    p.term_status = 0;
    EXPECT_EQ(FFM_setup_cnstr_lst_sqrs_sys(&p, nullptr, TermA, nullptr, nullptr, nullptr, &lsq, &n_fix, &c), 2);

    // A term of another shape (one right-hand side short) is refused.
    const FFM_term_cb_t short_term = [](void* d, LINEAR_SYSTEM_INFO** out) {
        auto* q = static_cast<Driver*>(d);
        *out = FFU_construct_linear_system(q->n, q->n, q->r - 1);
        return 0;
    };
    EXPECT_EQ(FFM_setup_cnstr_lst_sqrs_sys(&p, Size, TermA, short_term, nullptr, nullptr, &lsq, &n_fix, &c), 2);
    EXPECT_EQ(lsq, nullptr);
    // A constraint call-back that refuses has its code passed on, and what it
    // made is freed (the fixture counts the blocks).
    const FFM_cnstr_cb_t refusing = [](void* d, LINEAR_SYSTEM_INFO** out, int* fix) {
        Cnstr(d, out, fix);
        return 9;
    };
    p.cnstr_rows = 1;
    EXPECT_EQ(FFM_setup_cnstr_lst_sqrs_sys(&p, Size, TermA, nullptr, refusing, nullptr, &lsq, &n_fix, &c), 9);
    EXPECT_EQ(c, nullptr);
    // Constraints of another width than the unknowns are refused by the solve.
    ASSERT_EQ(FFM_setup_cnstr_lst_sqrs_sys(&p, Size, TermA, nullptr, nullptr, nullptr, &lsq, &n_fix, &c), 0);
    LINEAR_SYSTEM_INFO* narrow = FFU_construct_linear_system(1, 2, 3);
    narrow->matrix[0][0] = 1.0;
    EXPECT_EQ(FFM_solve_cnstr_lst_sqrs_sys(lsq, 0, narrow, sol), 2);
    FFU_destruct_linear_system(narrow);
    FFU_destruct_linear_system(lsq);

    p.r = 0;
    EXPECT_EQ(FFM_setup_cnstr_lst_sqrs_sys(&p, Size, TermA, nullptr, nullptr, nullptr, &lsq, &n_fix, &c), 2);
    FFU_destruct_matrix_ff(sol);
}

}  // namespace
