// Dense and banded solvers, Cholesky factors and substitutions, checked by
// hand values and against the reference LAPACK drivers.
#include "numerics/ffm_solvers.h"

#include <bedrock/memory.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <random>
#include <vector>

#include "testsupport/log.h"
#include "testsupport/memory.h"
#include "testsupport/system_allocations.h"

extern "C" {
void dgesv_(const int* n, const int* nrhs, double* a, const int* lda, int* ipiv, double* b, const int* ldb, int* info);
void dpbsv_(const char* uplo, const int* n, const int* kd, const int* nrhs, double* ab, const int* ldab, double* b,
            const int* ldb, int* info);
}

namespace {

using SolverTest = testsupport::HostMemoryTest;

struct SystemPtr {
    LINEAR_SYSTEM_INFO* s;
    explicit SystemPtr(LINEAR_SYSTEM_INFO* p) : s(p) {}
    ~SystemPtr() { FFU_destruct_linear_system(s); }
    LINEAR_SYSTEM_INFO* operator->() const { return s; }
};

TEST_F(SolverTest, DenseAgreesWithDgesv) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    const int n = 40, m = 3;
    SystemPtr sys(FFU_construct_linear_system(n, n, m));
    std::vector<double> a(n * n), b(n * m);  // column-major for LAPACK
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) a[j * n + i] = sys->matrix[i][j] = u(rng);
    for (int k = 0; k < m; ++k)
        for (int i = 0; i < n; ++i) b[k * n + i] = sys->rhs[k][i] = u(rng);
    const double a00 = sys->matrix[0][0];
    std::vector<int> ipiv(n);
    int info = 0;
    dgesv_(&n, &m, a.data(), &n, ipiv.data(), b.data(), &n, &info);
    ASSERT_EQ(info, 0);
    ASSERT_EQ(FFM_linear_system(sys.s), 0);
    for (int k = 0; k < m; ++k)
        for (int i = 0; i < n; ++i) EXPECT_NEAR(sys->rhs[k][i], b[k * n + i], 1e-10);
    EXPECT_EQ(sys->matrix[0][0], a00);  // the matrix is kept
}

TEST_F(SolverTest, DenseRejectsBadShapesAndSingularLeavesRhs) {
    SystemPtr rect(FFU_construct_linear_system(3, 2, 1));
    rect->rhs[0][0] = 5.0;
    EXPECT_EQ(FFM_linear_system(rect.s), 2);
    EXPECT_EQ(rect->rhs[0][0], 5.0);
    EXPECT_EQ(FFM_linear_system(nullptr), 2);
    SystemPtr zero_rhs(FFU_construct_linear_system(2, 2, 1));
    zero_rhs->num_rhs = 0;
    EXPECT_EQ(FFM_linear_system(zero_rhs.s), 2);
    zero_rhs->num_rhs = 1;
    // A missing last matrix row is refused like any other.
    double* last_row = zero_rhs->matrix[1];
    zero_rhs->matrix[1] = nullptr;
    EXPECT_EQ(FFM_linear_system(zero_rhs.s), 2);
    zero_rhs->matrix[1] = last_row;
    // Nor a missing right-hand side, matrix or right-hand-side block, nor no rows.
    double* first_rhs = zero_rhs->rhs[0];
    zero_rhs->rhs[0] = nullptr;
    EXPECT_EQ(FFM_linear_system(zero_rhs.s), 2);
    zero_rhs->rhs[0] = first_rhs;
    double** matrix = zero_rhs->matrix;
    zero_rhs->matrix = nullptr;
    EXPECT_EQ(FFM_linear_system(zero_rhs.s), 2);
    zero_rhs->matrix = matrix;
    double** rhs = zero_rhs->rhs;
    zero_rhs->rhs = nullptr;
    EXPECT_EQ(FFM_linear_system(zero_rhs.s), 2);
    zero_rhs->rhs = rhs;
    zero_rhs->num_rows = zero_rhs->num_columns = 0;
    EXPECT_EQ(FFM_linear_system(zero_rhs.s), 2);
    zero_rhs->num_rows = zero_rhs->num_columns = 2;
    // No memory for the solver's copy: refused, the right-hand sides kept.
    zero_rhs->matrix[0][0] = zero_rhs->matrix[1][1] = 1.0;
    zero_rhs->rhs[0][0] = 3.0;
    SM_set_limit(1);
    EXPECT_EQ(FFM_linear_system(zero_rhs.s), 2);
    SM_set_limit(0);
    EXPECT_EQ(zero_rhs->rhs[0][0], 3.0);
    // A regular matrix with no right-hand side, or no rows, is refused all the same.
    zero_rhs->num_rhs = 0;
    EXPECT_EQ(FFM_linear_system(zero_rhs.s), 2);
    zero_rhs->num_rhs = 1;
    zero_rhs->num_rows = zero_rhs->num_columns = 0;
    EXPECT_EQ(FFM_linear_system(zero_rhs.s), 2);
    zero_rhs->num_rows = zero_rhs->num_columns = 2;
    EXPECT_EQ(zero_rhs->rhs[0][0], 3.0);

    // Exactly singular, nearly singular and NaN matrices: a failure, rhs untouched.
    const double cases[3][4] = {{1, 2, 2, 4}, {1, 1, 1, 1 + 1e-17}, {1, NAN, 0, 1}};
    for (const auto& c : cases) {
        SystemPtr s(FFU_construct_linear_system(2, 2, 1));
        s->matrix[0][0] = c[0];
        s->matrix[0][1] = c[1];
        s->matrix[1][0] = c[2];
        s->matrix[1][1] = c[3];
        s->rhs[0][0] = 3.0;
        s->rhs[0][1] = 4.0;
        EXPECT_NE(FFM_linear_system(s.s), 0);
        EXPECT_EQ(s->rhs[0][0], 3.0);
        EXPECT_EQ(s->rhs[0][1], 4.0);
    }
}

// A change of units of equations or unknowns is not singularity: diag(1e-8,
// 1e8), and well-conditioned systems with rows and columns scaled by up to
// 1e+-10, solve to rounding; scaled singular systems are still refused.
TEST_F(SolverTest, DenseBadlyScaledIsNotSingular) {
    SystemPtr diag(FFU_construct_linear_system(2, 2, 1));
    diag->matrix[0][0] = 1e-8;
    diag->matrix[1][1] = 1e8;
    diag->rhs[0][0] = 1e-8;
    diag->rhs[0][1] = 1e8;
    ASSERT_EQ(FFM_linear_system(diag.s), 0);
    EXPECT_NEAR(diag->rhs[0][0], 1.0, 1e-14);
    EXPECT_NEAR(diag->rhs[0][1], 1.0, 1e-14);

    std::mt19937 rng(3);
    std::uniform_real_distribution<double> u(-1.0, 1.0), e(-10.0, 10.0);
    for (int trial = 0; trial < 20; ++trial) {
        const int n = 2 + trial % 7;
        const bool rows = trial % 3 != 1, columns = trial % 3 != 0;
        SystemPtr sys(FFU_construct_linear_system(n, n, 1));
        std::vector<double> row_scale(n), col_scale(n), y(n);
        for (int i = 0; i < n; ++i) {
            row_scale[i] = rows ? std::pow(10.0, e(rng)) : 1.0;
            col_scale[i] = columns ? std::pow(10.0, e(rng)) : 1.0;
            y[i] = u(rng);
        }
        // A = R V C with V diagonally dominant (condition of a few units) and
        // x = C^-1 y: b = R V y, so every unknown is known to rounding.
        for (int i = 0; i < n; ++i) {
            double vy = 0.0;
            for (int j = 0; j < n; ++j) {
                const double v = (i == j ? n : 0.0) + u(rng);
                sys->matrix[i][j] = row_scale[i] * v * col_scale[j];
                vy += v * y[j];
            }
            sys->rhs[0][i] = row_scale[i] * vy;
        }
        ASSERT_EQ(FFM_linear_system(sys.s), 0) << trial;
        // Every unknown to 1e-14 in its own units (y is of size 1).
        for (int i = 0; i < n; ++i) EXPECT_NEAR(sys->rhs[0][i], y[i] / col_scale[i], 1e-14 / col_scale[i]) << trial;

        // The same scaling of a matrix whose last row repeats the first.
        for (int j = 0; j < n; ++j) sys->matrix[n - 1][j] = sys->matrix[0][j] * row_scale[n - 1] / row_scale[0];
        EXPECT_NE(FFM_linear_system(sys.s), 0) << trial;
    }

    // The constrained solve of an energy 1e8 I: x minimises 1e8 |x|^2 / 2
    // under x0 + x1 + x2 = 3, so x = (1, 1, 1).
    SystemPtr lsq(FFU_construct_linear_system(3, 3, 1)), c(FFU_construct_linear_system(1, 3, 1));
    for (int i = 0; i < 3; ++i) lsq->matrix[i][i] = 1e8, c->matrix[0][i] = 1.0;
    c->rhs[0][0] = 3.0;
    ASSERT_EQ(FFM_LEQP_sys_full(lsq.s, c.s), 0);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(lsq->rhs[0][i], 1.0, 1e-14);
}

// The dense and the constrained solves keep their scratch (the host's pools,
// the constrained solves' kept blocks, the LAPACK's own buffers): solving again
// with the same sizes takes nothing from the system.
TEST_F(SolverTest, RepeatedSolvesTakeNothingFromTheSystem) {
    if (!testsupport::SystemAllocationsCounted()) GTEST_SKIP() << "the sanitizer owns the system allocator";
    std::mt19937 rng(9);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    const int n = 200, m = 5;
    SystemPtr dense(FFU_construct_linear_system(n, n, 3)), band(FFU_construct_linear_system(n, 3, 1)),
        cnstr(FFU_construct_linear_system(m, n, 1));
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) dense->matrix[i][j] = u(rng) + (i == j ? n : 0.0);
        band->matrix[i][0] = 4.0, band->matrix[i][1] = -1.0, band->matrix[i][2] = 0.5;
        band->rhs[0][i] = u(rng);
    }
    for (int l = 0; l < m; ++l)
        for (int i = 0; i < n; ++i) cnstr->matrix[l][i] = u(rng);
    std::vector<double> b(n);
    int status = 0;
    EXPECT_EQ(testsupport::SystemAllocationsOfRepeatedCalls([&] {
                  for (int k = 0; k < 3; ++k) std::fill(dense->rhs[k], dense->rhs[k] + n, 1.0);
                  status |= FFM_linear_system(dense.s);
                  std::copy(band->rhs[0], band->rhs[0] + n, b.begin());
                  status |= FFM_LEQP_sys_band(band.s, cnstr.s);
                  std::copy(b.begin(), b.end(), band->rhs[0]);
              }),
              0u);
    EXPECT_EQ(status, 0);
}

// Fills a random symmetric positive definite band (diagonally dominant) in
// upper band storage, with its LAPACK "U" band copy.
void RandomSpdBand(LINEAR_SYSTEM_INFO* s, std::vector<double>& ab, std::mt19937& rng) {
    const int n = s->num_rows, w = s->num_columns, kd = w - 1;
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    ab.assign(static_cast<std::size_t>(w) * n, 0.0);
    for (int i = 0; i < n; ++i) {
        for (int k = 1; k < w && i + k < n; ++k) s->matrix[i][k] = u(rng);
    }
    for (int i = 0; i < n; ++i) {
        double off = 0.0;
        for (int k = 1; k < w; ++k) {
            if (i + k < n) off += std::fabs(s->matrix[i][k]);
            if (i - k >= 0) off += std::fabs(s->matrix[i - k][k]);
        }
        s->matrix[i][0] = off + 0.5 + std::fabs(u(rng));
    }
    // LAPACK upper band: A(i, j) at ab[kd + i - j + j * ldab], ldab = kd + 1.
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < w && i + k < n; ++k) ab[kd + i - (i + k) + (i + k) * w] = s->matrix[i][k];
}

// Solves that grow, as the fits of a surface rebuild do, keep no scratch block
// of each earlier size: the heap grows by about the largest scratch, not by
// their sum (a pool by size classes kept a block of each of the three sizes).
TEST_F(SolverTest, GrowingConstrainedSolvesKeepNoScratchOfEachEarlierSize) {
    if (!testsupport::SystemAllocationsCounted()) GTEST_SKIP() << "the sanitizer owns the system allocator";
    const int m = 20;
    const int sizes[3] = {1000, 2000, 4000};
    std::deque<SystemPtr> bands, cnstrs;  // never moved: each frees its system once
    for (int n : sizes) {
        // A diagonal band (its factor's copy is small beside the scratch) and
        // rows that each fix one unknown.
        bands.emplace_back(FFU_construct_linear_system(n, 1, 1));
        cnstrs.emplace_back(FFU_construct_linear_system(m, n, 1));
        for (int i = 0; i < n; ++i) bands.back()->matrix[i][0] = 4.0, bands.back()->rhs[0][i] = 1.0;
        for (int l = 0; l < m; ++l) cnstrs.back()->matrix[l][l * (n / m)] = 1.0;
    }
    const std::size_t before = testsupport::HeapBytesInUse();
    for (std::size_t k = 0; k < bands.size(); ++k)
        ASSERT_EQ(FFM_LEQP_sys_band_blocked(bands[k].s, cnstrs[k].s), 0) << sizes[k];
    // The largest Schur scratch: the constraint columns and the right-hand
    // side's, two solution columns, three small blocks of m rows.
    const std::size_t largest = sizeof(double) * (static_cast<std::size_t>(sizes[2]) * (m + 3) + m * (m + 2));
    EXPECT_LE(testsupport::HeapBytesInUse() - before, largest + largest / 4);

    // A scratch beyond the 32 MiB worth keeping (200000 unknowns: about 37 MiB)
    // goes back to the system after the solve.
    const int huge = 200000;
    SystemPtr band(FFU_construct_linear_system(huge, 1, 1)), cnstr(FFU_construct_linear_system(m, huge, 1));
    for (int i = 0; i < huge; ++i) band->matrix[i][0] = 4.0, band->rhs[0][i] = 1.0;
    for (int l = 0; l < m; ++l) cnstr->matrix[l][l * (huge / m)] = 1.0;
    const long long ahead = static_cast<long long>(testsupport::HeapBytesInUse());
    ASSERT_EQ(FFM_LEQP_sys_band_blocked(band.s, cnstr.s), 0);
    EXPECT_LT(static_cast<long long>(testsupport::HeapBytesInUse()) - ahead, 8LL << 20);
}

TEST_F(SolverTest, BandAgreesWithDpbsv) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (int w : {1, 2, 4, 9}) {
        const int n = 60, m = 2, kd = w - 1;
        SystemPtr sys(FFU_construct_linear_system(n, w, m));
        std::vector<double> ab, b(n * m);
        RandomSpdBand(sys.s, ab, rng);
        for (int k = 0; k < m; ++k)
            for (int i = 0; i < n; ++i) b[k * n + i] = sys->rhs[k][i] = u(rng);
        int info = 0;
        const char uplo = 'U';
        dpbsv_(&uplo, &n, &kd, &m, ab.data(), &w, b.data(), &n, &info);
        ASSERT_EQ(info, 0);
        ASSERT_EQ(FFM_sym_sys_band(sys.s), 0) << "w=" << w;
        for (int k = 0; k < m; ++k)
            for (int i = 0; i < n; ++i) EXPECT_NEAR(sys->rhs[k][i], b[k * n + i], 1e-11) << "w=" << w;
    }
}

TEST_F(SolverTest, BandHandValues) {
    // Bandwidth 1 divides by the diagonal.
    SystemPtr diag(FFU_construct_linear_system(3, 1, 1));
    for (int i = 0; i < 3; ++i) {
        diag->matrix[i][0] = i + 2.0;
        diag->rhs[0][i] = 6.0;
    }
    ASSERT_EQ(FFM_sym_sys_band(diag.s), 0);
    EXPECT_DOUBLE_EQ(diag->rhs[0][0], 3.0);
    EXPECT_DOUBLE_EQ(diag->rhs[0][1], 2.0);
    EXPECT_DOUBLE_EQ(diag->rhs[0][2], 1.5);

    // Tridiagonal [2 -1; -1 2 -1; -1 2] with three right-hand sides; D and the
    // multipliers stay in the matrix: d = 2, 3/2, 4/3 and l = -1/2, -2/3.
    SystemPtr tri(FFU_construct_linear_system(3, 2, 3));
    for (int i = 0; i < 3; ++i) {
        tri->matrix[i][0] = 2.0;
        tri->matrix[i][1] = i < 2 ? -1.0 : std::nan("");  // storage past the last row is ignored, even unread
    }
    const double rhs[3][3] = {{1, 0, 0}, {0, 1, 0}, {1, 1, 1}};
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 3; ++i) tri->rhs[k][i] = rhs[k][i];
    ASSERT_EQ(FFM_sym_sys_band(tri.s), 0);
    const double inv[3][3] = {{0.75, 0.5, 0.25}, {0.5, 1.0, 0.5}, {0.25, 0.5, 0.75}};
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 3; ++i) {
            double e = 0.0;
            for (int j = 0; j < 3; ++j) e += inv[i][j] * rhs[k][j];
            EXPECT_NEAR(tri->rhs[k][i], e, 1e-15);
        }
    EXPECT_DOUBLE_EQ(tri->matrix[0][0], 2.0);
    EXPECT_DOUBLE_EQ(tri->matrix[1][0], 1.5);
    EXPECT_DOUBLE_EQ(tri->matrix[2][0], 4.0 / 3.0);
    EXPECT_DOUBLE_EQ(tri->matrix[0][1], -0.5);
    EXPECT_DOUBLE_EQ(tri->matrix[1][1], -2.0 / 3.0);
}

// A right-hand side that is not a number is refused, the first as any other.
TEST_F(SolverTest, BandRejectsRightHandSidesThatAreNotNumbers) {
    for (int bad = 0; bad < 2; ++bad) {
        SystemPtr s(FFU_construct_linear_system(2, 1, 2));
        s->matrix[0][0] = s->matrix[1][0] = 1.0;
        s->rhs[bad][1] = std::nan("");
        EXPECT_EQ(FFM_sym_sys_band(s.s), 2) << bad;
    }
}

// With no right-hand side the band is factored all the same: D on the
// diagonal positions, the multipliers beside them.
TEST_F(SolverTest, BandWithoutRightHandSidesIsFactored) {
    SystemPtr tri(FFU_construct_linear_system(3, 2, 1));
    for (int i = 0; i < 3; ++i) {
        tri->matrix[i][0] = 2.0;
        tri->matrix[i][1] = -1.0;
    }
    tri->num_rhs = 0;
    ASSERT_EQ(FFM_sym_sys_band(tri.s), 0);
    const double factors[3][2] = {{2.0, -0.5}, {1.5, -2.0 / 3.0}, {4.0 / 3.0, -1.0}};
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 2; ++k) EXPECT_DOUBLE_EQ(tri->matrix[i][k], factors[i][k]) << i << " " << k;
}

// A band entry that is not a number is refused before anything is written,
// in the first row as in any other: band and right-hand side stay as given.
TEST_F(SolverTest, BandRejectsEntriesThatAreNotNumbersUnchanged) {
    const int at[][2] = {{0, 2}, {1, 1}, {2, 0}};  // (row, position) of the NaN
    for (const auto& bad : at) {
        SystemPtr s(FFU_construct_linear_system(3, 3, 1));
        const double band[3][3] = {{4, 2, 1}, {4, 1, 0}, {4, 0, 0}};
        for (int i = 0; i < 3; ++i)
            for (int k = 0; k < 3; ++k) s->matrix[i][k] = band[i][k];
        s->matrix[bad[0]][bad[1]] = std::nan("");
        for (int i = 0; i < 3; ++i) s->rhs[0][i] = i + 1.0;
        EXPECT_EQ(FFM_sym_sys_band(s.s), 2) << bad[0];
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(s->rhs[0][i], i + 1.0);
            for (int k = 0; k < 3; ++k) {
                if (i != bad[0] || k != bad[1]) {
                    EXPECT_EQ(s->matrix[i][k], band[i][k]) << bad[0] << ": " << i << " " << k;
                }
            }
        }
    }
}

TEST_F(SolverTest, BandRejectsPivotsThatAreNotPositive) {
    // Semi-definite [1 1; 1 1], indefinite [1 2; 2 1], a negative diagonal and
    // NaN: each would come out as a meaningless solution; status 2, rhs kept.
    const double cases[4][3] = {{1, 1, 1}, {1, 2, 1}, {-1, 0, 1}, {1, NAN, 1}};
    for (const auto& c : cases) {
        SystemPtr s(FFU_construct_linear_system(2, 2, 1));
        s->matrix[0][0] = c[0];
        s->matrix[0][1] = c[1];
        s->matrix[1][0] = c[2];
        s->rhs[0][0] = 1.0;
        s->rhs[0][1] = 2.0;
        EXPECT_EQ(FFM_sym_sys_band(s.s), 2);
        EXPECT_EQ(s->rhs[0][0], 1.0);
        EXPECT_EQ(s->rhs[0][1], 2.0);
    }
    SystemPtr s(FFU_construct_linear_system(2, 1, 1));
    s->num_columns = 0;
    EXPECT_EQ(FFM_sym_sys_band(s.s), 2);
    s->num_columns = -3;
    EXPECT_EQ(FFM_sym_sys_band(s.s), 2);
    s->num_columns = 1;
    EXPECT_EQ(FFM_sym_sys_band(nullptr), 2);
    s->matrix[0][0] = s->matrix[1][0] = 1.0;
    double** kept = s->matrix;  // a missing matrix, then missing right-hand sides, each alone
    s->matrix = nullptr;
    EXPECT_EQ(FFM_sym_sys_band(s.s), 2);
    s->matrix = kept;
    kept = s->rhs;
    s->rhs = nullptr;
    EXPECT_EQ(FFM_sym_sys_band(s.s), 2);
    s->rhs = kept;
}

// The refusal names the row whose pivot fails, on the host log above checking
// level 0 only.
TEST_F(SolverTest, BandRefusalSaysWhichPivotFailsAboveCheckingLevelZero) {
    auto refuse = [] {
        SystemPtr s(FFU_construct_linear_system(2, 2, 1));  // indefinite [1 2; 2 1]
        s->matrix[0][0] = 1.0;
        s->matrix[0][1] = 2.0;
        s->matrix[1][0] = 1.0;
        s->rhs[0][0] = 1.0;
        s->rhs[0][1] = 2.0;
        EXPECT_EQ(FFM_sym_sys_band(s.s), 2);
    };
    EXPECT_EQ(testsupport::LogAt(0, refuse), "");
    EXPECT_EQ(testsupport::LogAt(1, refuse), "FFM_sym_sys_band: row 1: pivot -3 not above 1e-14 of its diagonal 1\n");
}

TEST_F(SolverTest, CholeskyFullAndBandAgree) {
    // SPD pentadiagonal matrix: both factorisations give the same L.
    const int n = 7, w = 3;
    double** band = FFU_construct_matrix_ff(n, w);
    double** full = FFU_construct_matrix_ff(n, n);
    for (int i = 0; i < n; ++i) {
        band[i][0] = 6.0 + i;
        if (i + 1 < n) band[i][1] = -1.5 + 0.1 * i;
        if (i + 2 < n) band[i][2] = 0.7;
        for (int k = 0; k < w && i + k < n; ++k) full[i][i + k] = full[i + k][i] = band[i][k];
    }
    double** original = FFU_construct_matrix_ff(n, n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) original[i][j] = full[i][j];
    ASSERT_EQ(FFM_cholesky_full(full, n), 0);
    ASSERT_EQ(FFM_cholesky_band(band, n, w), 0);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            EXPECT_EQ(full[i][j], full[j][i]);  // mirrored
            double llt = 0.0;
            for (int k = 0; k <= std::min(i, j); ++k) llt += full[i][k] * full[j][k];
            EXPECT_NEAR(llt, original[i][j], 1e-12);
        }
        for (int k = 0; k < w; ++k) {
            const double expect = i + k < n ? full[i + k][i] : 0.0;
            EXPECT_NEAR(band[i][k], expect, 1e-14);
        }
    }
    // Transpose of the band of L' is L in lower band storage.
    double** lower = FFM_transpose_band(band, n, w - 1);
    ASSERT_NE(lower, nullptr);
    for (int i = 0; i < n; ++i)
        for (int k = 0; k <= std::min(w - 1, i); ++k) EXPECT_EQ(lower[i][k], full[i][i - k]);
    // Substitutions in band and dense form agree: L L' x = e.
    std::vector<double> xb(n, 1.0), xf(n, 1.0);
    ASSERT_EQ(FFM_forward_subst_band(lower, n, w - 1, xb.data()), 0);
    ASSERT_EQ(FFM_backward_subst_band(band, n, w - 1, xb.data()), 0);
    ASSERT_EQ(FFM_forward_subst_full(full, n, xf.data()), 0);
    ASSERT_EQ(FFM_backward_subst_full(full, n, xf.data()), 0);
    for (int i = 0; i < n; ++i) {
        EXPECT_NEAR(xb[i], xf[i], 1e-14);
        double ax = 0.0;
        for (int j = 0; j < n; ++j) ax += original[i][j] * xf[j];
        EXPECT_NEAR(ax, 1.0, 1e-12);
    }
    EXPECT_EQ(FFM_transpose_band(band, n, n), nullptr);
    EXPECT_EQ(FFM_transpose_band(band, n, -1), nullptr);
    EXPECT_EQ(FFM_transpose_band(nullptr, n, 1), nullptr);
    FFU_destruct_matrix_ff(lower);
    FFU_destruct_matrix_ff(original);
    FFU_destruct_matrix_ff(full);
    FFU_destruct_matrix_ff(band);
}

TEST_F(SolverTest, ZeroPivotsAndSubstitutionGuards) {
    // Zero leading diagonal: a zero first column, no failure.
    double** m = FFU_construct_matrix_ff(2, 2);
    m[0][0] = 0.0;
    m[0][1] = m[1][0] = 1.0;
    m[1][1] = 4.0;
    ASSERT_EQ(FFM_cholesky_full(m, 2), 0);
    EXPECT_EQ(m[0][0], 0.0);
    EXPECT_EQ(m[1][0], 0.0);
    EXPECT_EQ(m[0][1], 0.0);
    EXPECT_EQ(m[1][1], 2.0);
    // A zero diagonal in a substitution gives 1 for that unknown.
    double x[2] = {5.0, 6.0};
    ASSERT_EQ(FFM_forward_subst_full(m, 2, x), 0);
    EXPECT_EQ(x[0], 1.0);
    EXPECT_EQ(x[1], 3.0);
    EXPECT_EQ(FFM_forward_subst_full(nullptr, 2, x), 2);
    EXPECT_EQ(FFM_forward_subst_full(m, 2, nullptr), 2);
    EXPECT_EQ(FFM_backward_subst_full(m, 2, nullptr), 2);
    EXPECT_EQ(FFM_backward_subst_full(m, 0, x), 2);
    EXPECT_EQ(FFM_forward_subst_band(m, 2, 2, x), 2);  // h >= n
    double two = 2.0, one = 6.0;                       // one row: x(0) / L(0, 0)
    double* single[1] = {&two};
    ASSERT_EQ(FFM_forward_subst_band(single, 1, 0, &one), 0);
    EXPECT_EQ(one, 3.0);
    EXPECT_EQ(FFM_backward_subst_band(m, 2, -1, x), 2);
    EXPECT_EQ(FFM_backward_subst_band(m, 2, 1, nullptr), 2);
    EXPECT_EQ(FFM_cholesky_full(nullptr, 2), 2);
    EXPECT_EQ(FFM_cholesky_full(m, 0), 2);
    EXPECT_EQ(FFM_forward_subst_full(m, 0, x), 2);
    EXPECT_EQ(FFM_backward_subst_full(nullptr, 2, x), 2);
    EXPECT_EQ(FFM_cholesky_band(m, 2, 0), 2);
    FFU_destruct_matrix_ff(m);
}

// Every refusal of the band kernels, each before anything is written: a null
// factor, band or vector, no rows, a half bandwidth below 0 or not below n.
TEST_F(SolverTest, BandKernelsRefuseWhatTheyCannotRead) {
    double r0[3] = {4.0, 1.0, 0.5}, r1[3] = {4.0, 1.0, 7.0}, r2[3] = {4.0, 7.0, 7.0};
    double* band[3] = {r0, r1, r2};
    double x[3] = {1.0, 2.0, 3.0};
    const double x0[3] = {1.0, 2.0, 3.0};
    for (auto subst : {FFM_forward_subst_band, FFM_backward_subst_band}) {
        EXPECT_EQ(subst(nullptr, 3, 1, x), 2);
        EXPECT_EQ(subst(band, 3, 1, nullptr), 2);
        EXPECT_EQ(subst(band, 0, 0, x), 2);
        EXPECT_EQ(subst(band, 3, -1, x), 2);
        EXPECT_EQ(subst(band, 3, 3, x), 2);
    }
    for (int i = 0; i < 3; ++i) EXPECT_EQ(x[i], x0[i]);
    EXPECT_EQ(FFM_transpose_band(nullptr, 3, 1), nullptr);
    EXPECT_EQ(FFM_transpose_band(band, 0, 0), nullptr);
    EXPECT_EQ(FFM_transpose_band(band, 3, -1), nullptr);
    EXPECT_EQ(FFM_transpose_band(band, 3, 3), nullptr);
    SM_set_limit(1);  // no memory for the transpose
    double** no_memory = FFM_transpose_band(band, 3, 1);
    SM_set_limit(0);
    EXPECT_EQ(no_memory, nullptr);
    EXPECT_EQ(FFM_cholesky_band(nullptr, 3, 3), 2);
    EXPECT_EQ(FFM_cholesky_band(band, 0, 3), 2);
    EXPECT_EQ(r0[0], 4.0);
    // The factor's band: positions past the last row hold 0 afterwards.
    ASSERT_EQ(FFM_cholesky_band(band, 3, 3), 0);
    EXPECT_EQ(r1[2], 0.0);
    EXPECT_EQ(r2[1], 0.0);
    EXPECT_EQ(r2[2], 0.0);
    EXPECT_EQ(r0[0], 2.0);

    // The band solver: no rows, a bandwidth below 1, a negative count of
    // right-hand sides, a missing right-hand side.
    LINEAR_SYSTEM_INFO* s = FFU_construct_linear_system(3, 2, 1);
    for (int i = 0; i < 3; ++i) {
        s->matrix[i][0] = 4.0;
        s->matrix[i][1] = 1.0;
        s->rhs[0][i] = 1.0;
    }
    const int rows = s->num_rows, width = s->num_columns, rhs = s->num_rhs;
    s->num_rows = 0;
    EXPECT_EQ(FFM_sym_sys_band(s), 2);
    s->num_rows = rows;
    s->num_columns = 0;
    EXPECT_EQ(FFM_sym_sys_band(s), 2);
    s->num_columns = width;
    s->num_rhs = -1;
    EXPECT_EQ(FFM_sym_sys_band(s), 2);
    s->num_rhs = rhs;
    double* kept = s->rhs[0];
    s->rhs[0] = nullptr;
    EXPECT_EQ(FFM_sym_sys_band(s), 2);
    s->rhs[0] = kept;
    EXPECT_EQ(s->matrix[0][0], 4.0);
    EXPECT_EQ(s->rhs[0][0], 1.0);
    FFU_destruct_linear_system(s);
}

}  // namespace
