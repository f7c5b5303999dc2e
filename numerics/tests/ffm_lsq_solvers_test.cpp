// Equality-constrained least squares: the dense, banded, blocked-band and
// reduced solvers, fixing rows, the energy fallbacks and the elimination
// helpers, checked against LAPACK dgglse and hand values.
#include "numerics/ffm_solvers.h"

#include <bedrock/memory.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "testsupport/memory.h"
#include "ffm_lsq_fixture.h"

namespace {

using namespace lsqfixture;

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

// A band of width 1 (a diagonal energy) takes the blocked solve's own
// diagonal substitution: its answers are the row-by-row solve's.
TEST_F(LsqTest, BlockedBandOfWidthOne) {
    const int n = 12;
    SystemPtr a(FFU_construct_linear_system(n, 1, 1)), b(FFU_construct_linear_system(n, 1, 1));
    SystemPtr ca(FFU_construct_linear_system(2, n, 1)), cb(FFU_construct_linear_system(2, n, 1));
    for (int i = 0; i < n; ++i) {
        a->matrix[i][0] = b->matrix[i][0] = 1.0 + i;
        a->rhs[0][i] = b->rhs[0][i] = 0.5 * i - 2.0;
        ca->matrix[0][i] = cb->matrix[0][i] = 1.0;
        ca->matrix[1][i] = cb->matrix[1][i] = i % 2 ? 1.0 : -1.0;
    }
    ca->rhs[0][0] = cb->rhs[0][0] = 3.0;
    ca->rhs[0][1] = cb->rhs[0][1] = -1.0;
    ASSERT_EQ(FFM_LEQP_sys_band_blocked(a.s, ca.s), 0);
    ASSERT_EQ(FFM_LEQP_sys_band(b.s, cb.s), 0);
    for (int i = 0; i < n; ++i) EXPECT_NEAR(a->rhs[0][i], b->rhs[0][i], 1e-12) << i;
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
            {{k.n / 2, 1.0}, {k.n / 2 + 3, -0.5}},
            {{k.n - 1, 1.0}},
            {{0, 0.7}, {1, 0.2}},
            {{k.n / 4, 0.4}, {k.n - 2, 0.9}},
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
    EXPECT_EQ(FFM_LEQP_sys_band(lsq.s, nullptr), 2);  // (the blocked form solves the energy alone)
    // The row-by-row and the blocked band solvers refuse a band wider than its
    // rows, a missing energy, constraints of another width or with fewer
    // right-hand sides than the energy, or constraints without a matrix: 2,
    // the right-hand sides as they were.
    for (auto solve : {FFM_LEQP_sys_band, FFM_LEQP_sys_band_blocked}) {
        lsq->num_columns = 5;
        EXPECT_EQ(solve(lsq.s, c.s), 2);
        lsq->num_columns = 4;
        const double b0 = lsq->rhs[0][0];
        EXPECT_EQ(solve(nullptr, c.s), 2);
        SystemPtr wide(FFU_construct_linear_system(1, 5, 1)), no_rhs(FFU_construct_linear_system(1, 4, 1));
        wide->matrix[0][0] = 1.0;
        EXPECT_EQ(solve(lsq.s, wide.s), 2);
        no_rhs->matrix[0][0] = 1.0;
        no_rhs->num_rhs = 0;
        EXPECT_EQ(solve(lsq.s, no_rhs.s), 2);
        no_rhs->num_rhs = 1;
        SystemPtr two(p.Lsq(4));
        FFU_destruct_matrix_ff(two->rhs);
        two->rhs = FFU_construct_matrix_ff(2, 4);
        two->num_rhs = 2;
        EXPECT_EQ(solve(two.s, c.s), 2);  // c has one right-hand side
        double** rows = no_rhs->matrix;
        no_rhs->matrix = nullptr;
        EXPECT_EQ(solve(lsq.s, no_rhs.s), 2);
        no_rhs->matrix = rows;
        double** band = lsq->matrix;  // an energy without its band
        lsq->matrix = nullptr;
        EXPECT_EQ(solve(lsq.s, c.s), 2);
        lsq->matrix = band;
        lsq->num_columns = 0;
        EXPECT_EQ(solve(lsq.s, c.s), 2);
        lsq->num_columns = 4;
        EXPECT_EQ(lsq->rhs[0][0], b0);
    }

    // An energy that leaves an unknown free (A = diag(1, 1, 0), band 1) is refused
    // by the banded path even where a constraint pins that unknown (x2 = 5): its
    // factor has a zero pivot, and the substitutions would invent the value.
    SystemPtr semi(FFU_construct_linear_system(3, 1, 1)), pin(FFU_construct_linear_system(1, 3, 1));
    semi->matrix[0][0] = semi->matrix[1][0] = 1.0;
    semi->rhs[0][0] = -2.0;
    pin->matrix[0][2] = 1.0;
    pin->rhs[0][0] = 5.0;
    EXPECT_EQ(FFM_LEQP_sys_band(semi.s, pin.s), 2);
    EXPECT_EQ(semi->rhs[0][0], -2.0);
}

// The factor is checked against the first two rows of A: L L' must give back
// each entry within 1e-6, or 1e-3 for an entry beyond 1e6 in magnitude. A
// diagonal of 1e15 comes back 0.125 off (sqrt(1e15) squared): refused. An
// entry of -15020000000 next to a diagonal of 9e20 comes back 1.9e-6 off:
// within the large entries' tolerance, negative ones included.
TEST_F(LsqTest, FactorCheckOfTheFirstRows) {
    SystemPtr pin(FFU_construct_linear_system(1, 2, 1));
    pin->matrix[0][1] = 1.0;
    pin->rhs[0][0] = 0.5;
    SystemPtr huge(FFU_construct_linear_system(2, 1, 1));
    huge->matrix[0][0] = 1e15;
    huge->matrix[1][0] = 1.0;
    huge->rhs[0][0] = -1e15;
    EXPECT_EQ(FFM_LEQP_sys_band(huge.s, pin.s), 2);
    EXPECT_EQ(huge->rhs[0][0], -1e15);

    SystemPtr coupled(FFU_construct_linear_system(2, 2, 1));
    coupled->matrix[0][0] = 9e20;
    coupled->matrix[0][1] = -15020000000.0;
    coupled->matrix[1][0] = 1.0;
    ASSERT_EQ(FFM_LEQP_sys_band(coupled.s, pin.s), 0);
    // x1 = 0.5 and 9e20 x0 - 15020000000 x1 = 0.
    EXPECT_NEAR(coupled->rhs[0][1], 0.5, 1e-12);
    EXPECT_NEAR(coupled->rhs[0][0], 15020000000.0 * 0.5 / 9e20, 1e-22);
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

// The reduced energy of the free unknowns must be solvable: A = diag(1, 0)
// with x0 fixed leaves x1 free of any energy, and the banded solve's refusal
// comes back, no solution written.
TEST_F(LsqTest, OnlyFixingRowsOverAnEnergyThatLeavesAnUnknownFree) {
    SystemPtr lsq(FFU_construct_linear_system(2, 2, 1)), c(FFU_construct_linear_system(1, 2, 1));
    lsq->matrix[0][0] = 1.0;
    lsq->rhs[0][1] = 7.0;
    c->matrix[0][0] = 1.0;
    c->rhs[0][0] = 3.0;
    EXPECT_NE(FFM_LEQP_sys_band_reduced(lsq.s, c.s, 1, 1, 1), 0);
    EXPECT_EQ(lsq->rhs[0][1], 7.0);
}

// A general row that the fixing rows leave without free unknowns (x0 = 3,
// x0 fixed at 3) drops out before a row that still has some (x1 + x2 = 5):
// that row keeps its own value. Energy 1/2 |x|^2: x = (3, 2.5, 2.5).
TEST_F(LsqTest, RowsLeftWithoutFreeUnknownsDropOutBeforeTheOthers) {
    SystemPtr lsq(FFU_construct_linear_system(3, 3, 1)), c(FFU_construct_linear_system(3, 3, 1));
    for (int i = 0; i < 3; ++i) lsq->matrix[i][i] = 1.0;
    c->matrix[0][0] = 1.0, c->rhs[0][0] = 3.0;
    c->matrix[1][1] = c->matrix[1][2] = 1.0, c->rhs[0][1] = 5.0;
    c->matrix[2][0] = 1.0, c->rhs[0][2] = 3.0;  // the fixing row
    ASSERT_EQ(FFM_LEQP_sys_band_reduced(lsq.s, c.s, 1, 1, 2), 0);
    EXPECT_NEAR(lsq->rhs[0][0], 3.0, 1e-12);
    EXPECT_NEAR(lsq->rhs[0][1], 2.5, 1e-12);
    EXPECT_NEAR(lsq->rhs[0][2], 2.5, 1e-12);
    // When every general row drops out the energy alone decides the free
    // unknowns: A = I, b = (0, -1, -2) gives x = (3, 1, 2).
    SystemPtr energy(FFU_construct_linear_system(3, 3, 1)), only(FFU_construct_linear_system(2, 3, 1));
    for (int i = 0; i < 3; ++i) energy->matrix[i][i] = 1.0, energy->rhs[0][i] = -i;
    only->matrix[0][0] = 1.0, only->rhs[0][0] = 3.0;
    only->matrix[1][0] = 1.0, only->rhs[0][1] = 3.0;  // the fixing row
    ASSERT_EQ(FFM_LEQP_sys_band_reduced(energy.s, only.s, 1, 1, 2), 0);
    EXPECT_NEAR(energy->rhs[0][0], 3.0, 1e-12);
    EXPECT_NEAR(energy->rhs[0][1], 1.0, 1e-12);
    EXPECT_NEAR(energy->rhs[0][2], 2.0, 1e-12);
}

// An energy already in band storage keeps every right-hand side through the
// reduced solve: three of them, each the dense solve's answer.
TEST_F(LsqTest, ABandedEnergyKeepsEveryRightHandSide) {
    const int n = 6;
    SystemPtr band(FFU_construct_linear_system(n, 2, 3)), dense(FFU_construct_linear_system(n, n, 3));
    SystemPtr c1(FFU_construct_linear_system(1, n, 3)), c2(FFU_construct_linear_system(1, n, 3));
    for (int i = 0; i < n; ++i) {
        band->matrix[i][0] = dense->matrix[i][i] = 4.0;
        if (i + 1 < n) band->matrix[i][1] = dense->matrix[i][i + 1] = dense->matrix[i + 1][i] = -1.0;
        for (int k = 0; k < 3; ++k) band->rhs[k][i] = dense->rhs[k][i] = (k + 1) * (i % 3 - 1.0);
        c1->matrix[0][i] = c2->matrix[0][i] = 1.0;
    }
    for (int k = 0; k < 3; ++k) c1->rhs[k][0] = c2->rhs[k][0] = k + 2.0;
    ASSERT_EQ(FFM_LEQP_sys_band_reduced(band.s, c1.s, 0, 1, 1), 0);
    ASSERT_EQ(FFM_LEQP_sys_full(dense.s, c2.s), 0);
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < n; ++i) EXPECT_NEAR(band->rhs[k][i], dense->rhs[k][i], 1e-12) << k << " " << i;
}

TEST_F(LsqTest, EveryUnknownFixedLeavesTheOtherRowsToHold) {
    // x = (0.5, 1.5, -2) by three fixing rows; the general row x0 + x1 = d
    // must hold at them: d = 2 gives the fixed values, d = 2 +- 1e-3 fails.
    for (double d : {2.0, 2.001, 1.999}) {
        Problem p = BandedProblem(3, 0, 6);
        p.C.push_back({1.0, 1.0, 0.0});
        p.d.push_back(d);
        AddFixingRow(p, 0, 0.5);
        AddFixingRow(p, 1, 1.5);
        AddFixingRow(p, 2, -2.0);
        SystemPtr lsq(p.Lsq()), c(p.Cnstr());
        const int status = FFM_LEQP_sys_band_reduced(lsq.s, c.s, 3, 1, 2);
        if (d != 2.0) {
            EXPECT_EQ(status, 2) << d;
            continue;
        }
        ASSERT_EQ(status, 0);
        EXPECT_EQ(lsq->rhs[0][0], 0.5);
        EXPECT_EQ(lsq->rhs[0][1], 1.5);
        EXPECT_EQ(lsq->rhs[0][2], -2.0);
    }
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
    // Nor a negative count of them, nor a missing system of either kind.
    EXPECT_EQ(FFM_LEQP_sys_band_reduced(lsq.s, c.s, -1, 1, 2), 2);
    EXPECT_NE(lsq->matrix, nullptr);
    EXPECT_EQ(FFM_LEQP_sys_band_reduced(nullptr, c.s, 0, 1, 2), 2);
    EXPECT_EQ(FFM_LEQP_sys_band_reduced(lsq.s, nullptr, 0, 1, 2), 2);
    EXPECT_NE(lsq->matrix, nullptr);
    // Constraints without their matrix, and an energy a solve has consumed.
    SystemPtr no_rows(p.Cnstr());
    FFU_destruct_matrix_ff(no_rows->matrix);
    no_rows->matrix = nullptr;
    EXPECT_EQ(FFM_LEQP_sys_band_reduced(lsq.s, no_rows.s, 0, 1, 2), 2);
    EXPECT_NE(lsq->matrix, nullptr);
    SystemPtr band(p.Lsq(3));  // an energy already in band storage
    EXPECT_EQ(FFM_LEQP_sys_band_reduced(band.s, no_rows.s, 0, 1, 2), 2);
    EXPECT_NE(band->matrix, nullptr);
    ASSERT_EQ(FFM_LEQP_sys_band_reduced(lsq.s, c.s, 0, 1, 2), 0);
    EXPECT_EQ(lsq->matrix, nullptr);
    EXPECT_EQ(FFM_LEQP_sys_band_reduced(lsq.s, c.s, 0, 1, 2), 2);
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
    // The zero pivot is refused whatever the constraint asks: x1 = 1 is what
    // substitutions through a zero diagonal would put there, and still the
    // banded path gives way.
    SystemPtr one(FFU_construct_linear_system(1, 2, 1));
    one->matrix[0][1] = 1.0;
    one->rhs[0][0] = 1.0;
    EXPECT_EQ(FFM_LEQP_sys_band(band.s, one.s), 2);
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
    values[0][0] = 100.0, values[0][2] = -50.0;  // values of free unknowns are not read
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

    // What the helpers cannot read is refused (2), nothing handed out: missing
    // systems, flags, values or outputs, a system that is not square (or not
    // three square blocks), constraints of another width, a half bandwidth
    // below 1 (below 0 for the blocks), every unknown fixed.
    SystemPtr full(FFU_construct_linear_system(3, 3, 1)), c3(FFU_construct_linear_system(1, 3, 1));
    SystemPtr six(FFU_construct_linear_system(6, 6, 1)), c6(FFU_construct_linear_system(1, 6, 1));
    SystemPtr oblong(FFU_construct_linear_system(3, 2, 1)), c2(FFU_construct_linear_system(1, 2, 1));
    SystemPtr empty(FFU_construct_linear_system(3, 3, 1));
    empty->num_rhs = 0;
    LINEAR_SYSTEM_INFO *out = nullptr, *copy = nullptr;
    EXPECT_EQ(FFM_band_sys_from_full(nullptr, c3.s, 1, &out, &copy), 2);
    EXPECT_EQ(FFM_band_sys_from_full(full.s, nullptr, 1, &out, &copy), 2);
    EXPECT_EQ(FFM_band_sys_from_full(empty.s, c3.s, 1, &out, &copy), 2);
    EXPECT_EQ(FFM_band_sys_from_full(full.s, empty.s, 1, &out, &copy), 2);
    EXPECT_EQ(FFM_band_sys_from_full(full.s, c3.s, 1, nullptr, &copy), 2);
    EXPECT_EQ(FFM_band_sys_from_full(full.s, c3.s, 1, &out, nullptr), 2);
    EXPECT_EQ(FFM_band_sys_from_full(oblong.s, c3.s, 1, &out, &copy), 2);
    EXPECT_EQ(FFM_band_sys_from_xyz_blocks(nullptr, c6.s, 0, &out, &copy), 2);
    EXPECT_EQ(FFM_band_sys_from_xyz_blocks(six.s, nullptr, 0, &out, &copy), 2);
    EXPECT_EQ(FFM_band_sys_from_xyz_blocks(empty.s, c3.s, 0, &out, &copy), 2);
    EXPECT_EQ(FFM_band_sys_from_xyz_blocks(six.s, empty.s, 0, &out, &copy), 2);
    EXPECT_EQ(FFM_band_sys_from_xyz_blocks(six.s, c6.s, 0, nullptr, &copy), 2);
    EXPECT_EQ(FFM_band_sys_from_xyz_blocks(six.s, c6.s, 0, &out, nullptr), 2);
    EXPECT_EQ(FFM_band_sys_from_xyz_blocks(six.s, c3.s, 0, &out, &copy), 2);  // constraints of 3 columns
    EXPECT_EQ(FFM_band_sys_from_xyz_blocks(oblong.s, c3.s, 0, &out, &copy), 2);
    SystemPtr two(FFU_construct_linear_system(2, 2, 1)), four(FFU_construct_linear_system(4, 4, 1));
    SystemPtr c4(FFU_construct_linear_system(1, 4, 1));
    EXPECT_EQ(FFM_band_sys_from_xyz_blocks(four.s, c4.s, 0, &out, &copy), 2);  // 4 is no three blocks
    EXPECT_EQ(FFM_band_sys_from_xyz_blocks(two.s, c2.s, 0, &out, &copy), 2);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(copy, nullptr);
    const int all_fixed[3] = {1, 1, 1};
    EXPECT_EQ(FFM_eliminate_fixed_band(nullptr, fixed, values, &reduced), 2);
    EXPECT_EQ(FFM_eliminate_fixed_band(band.s, nullptr, values, &reduced), 2);
    EXPECT_EQ(FFM_eliminate_fixed_band(band.s, fixed, nullptr, &reduced), 2);
    EXPECT_EQ(FFM_eliminate_fixed_band(band.s, fixed, values, nullptr), 2);
    EXPECT_EQ(FFM_eliminate_fixed_band(empty.s, fixed, values, &reduced), 2);
    EXPECT_EQ(FFM_eliminate_fixed_band(band.s, all_fixed, values, &reduced), 2);
    EXPECT_EQ(FFM_eliminate_fixed_cnstr(nullptr, fixed, values, &rc), 2);
    EXPECT_EQ(FFM_eliminate_fixed_cnstr(c.s, nullptr, values, &rc), 2);
    EXPECT_EQ(FFM_eliminate_fixed_cnstr(c.s, fixed, nullptr, &rc), 2);
    EXPECT_EQ(FFM_eliminate_fixed_cnstr(c.s, fixed, values, nullptr), 2);
    EXPECT_EQ(FFM_eliminate_fixed_cnstr(empty.s, fixed, values, &rc), 2);
    EXPECT_EQ(FFM_eliminate_fixed_cnstr(c.s, all_fixed, values, &rc), 2);
    EXPECT_EQ(FFM_ask_used_bandwidth(band.s, nullptr), 2);
    double** kept = band->matrix;
    band->matrix = nullptr;
    EXPECT_EQ(FFM_ask_used_bandwidth(band.s, &used), 2);
    band->matrix = kept;
    FFU_destruct_matrix_ff(values);
}

}  // namespace
