// The call-back driver of equality-constrained least squares: its solves,
// scaling, dependent and contradicting constraint rows, terms summed in their
// band, large bands factored in place and its failures, checked against LAPACK
// dgglse and hand values.
#include "numerics/ffm_solvers.h"

#include <bedrock/memory.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "testsupport/memory.h"
#include "ffm_lsq_fixture.h"

extern "C" void dgesv_(const int* n, const int* nrhs, double* a, const int* lda, int* ipiv, double* b, const int* ldb,
                       int* info);

namespace {

using namespace lsqfixture;

// Driver call-backs over a small problem record.
struct Driver {
    int n = 3, r = 3;
    double scale = 1.0;
    int term_status = 0;
    int cnstr_rows = 0;
    bool inconsistent = false;
    bool nan_energy = false;  // every entry of A not a number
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
        if (p->nan_energy)
            for (int j = 0; j < p->n; ++j) s->matrix[i][j] = std::nan("");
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
        bool nanEnergy;
    } cases[] = {
        {"unconstrained, two equal terms", 1.0, 3, 0, true, 1e-12, false},
        {"unconstrained, two equal terms, scaled", 1e11, 3, 0, true, 1e-12, false},
        {"one right-hand side: only that one is negated (no write past it)", 1.0, 1, 0, false, 1e-12, false},
        {"square constraints decide", 1.0, 3, 3, false, 1e-12, false},
        {"square constraints decide whatever the energy holds", 1.0, 3, 3, false, 1e-12, true},
        {"x0 by constraint, x1 and x2 from the energy", 1.0, 3, 1, false, 1e-10, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Driver p;
        p.scale = c.scale;
        p.r = c.rhs;
        p.cnstr_rows = c.cnstrRows;
        p.nan_energy = c.nanEnergy;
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

// The scale is the largest absolute entry wherever it stands: -4e11 on the
// diagonal of a 5 x 5 energy, in row 1 or in row 4 (its last column), the
// other diagonal entries 1e11: everything is divided by 4e11.
TEST_F(LsqTest, DriverScalesByTheLargestAbsoluteEntryAnywhere) {
    struct Big {
        int at;
    };
    const FFM_size_cb_t size = [](void*, int* n, int* bw, int* r) {
        *n = 5;
        *bw = 4;
        *r = 1;
    };
    const FFM_term_cb_t term = [](void* d, LINEAR_SYSTEM_INFO** out) {
        const int at = static_cast<const Big*>(d)->at;
        LINEAR_SYSTEM_INFO* s = FFU_construct_linear_system(5, 5, 1);
        for (int i = 0; i < 5; ++i) {
            s->matrix[i][i] = 1e11;
            s->rhs[0][i] = 2e11;
        }
        s->matrix[at][at] = -4e11;
        *out = s;
        return 0;
    };
    for (int at : {1, 4}) {
        Big big{at};
        LINEAR_SYSTEM_INFO *lsq = nullptr, *c = nullptr;
        int n_fix = -1;
        ASSERT_EQ(FFM_setup_cnstr_lst_sqrs_sys(&big, size, term, nullptr, nullptr, nullptr, &lsq, &n_fix, &c), 0);
        EXPECT_DOUBLE_EQ(lsq->matrix[at][at], -1.0) << at;
        EXPECT_DOUBLE_EQ(lsq->matrix[2][2], 0.25) << at;
        EXPECT_DOUBLE_EQ(lsq->rhs[0][0], 0.5) << at;
        FFU_destruct_linear_system(lsq);
    }
}

TEST_F(LsqTest, SquareConstraintsDecideWithASurplusFixingRowThatHolds) {
    // 2 x_i = 2 (10 + i) and a last fixing row x1 = 11 beyond them: the energy,
    // not a number everywhere, is never read.
    SystemPtr lsq(FFU_construct_linear_system(3, 3, 1)), c(FFU_construct_linear_system(4, 3, 1));
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) lsq->matrix[i][j] = std::nan("");
        c->matrix[i][i] = 2.0;
        c->rhs[0][i] = 2.0 * (10 + i);
    }
    c->matrix[3][1] = 1.0;
    c->rhs[0][3] = 11.0;
    double** sol = FFU_construct_matrix_ff(1, 3);
    ASSERT_EQ(FFM_solve_cnstr_lst_sqrs_sys(lsq.s, 1, c.s, sol), 0);
    for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(sol[0][i], 10.0 + i);
    FFU_destruct_matrix_ff(sol);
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
    // So are a missing or empty system, an energy that is not square, fewer
    // constraint right-hand sides than the energy's, and no memory for the
    // Lagrange system; each leaves the right-hand sides as they were.
    SystemPtr two(FFU_construct_linear_system(3, 3, 2)), one_rhs(FFU_construct_linear_system(1, 3, 1));
    SystemPtr banded(FFU_construct_linear_system(3, 2, 1)), cn1(FFU_construct_linear_system(1, 3, 1));
    SystemPtr no_rhs(FFU_construct_linear_system(3, 3, 1));
    no_rhs->num_rhs = 0;
    for (int i = 0; i < 3; ++i) two->matrix[i][i] = banded->matrix[i][0] = 1.0;
    two->rhs[1][0] = banded->rhs[0][0] = 5.0;
    cn1->matrix[0][0] = 1.0;
    EXPECT_EQ(FFM_LEQP_sys_full(nullptr, cn1.s), 2);
    EXPECT_EQ(FFM_LEQP_sys_full(lsq.s, nullptr), 2);
    EXPECT_EQ(FFM_LEQP_sys_full(no_rhs.s, cn1.s), 2);
    EXPECT_EQ(FFM_LEQP_sys_full(banded.s, cn1.s), 2);
    EXPECT_EQ(FFM_LEQP_sys_full(two.s, one_rhs.s), 2);
    EXPECT_EQ(two->rhs[1][0], 5.0);
    EXPECT_EQ(banded->rhs[0][0], 5.0);
    SystemPtr energy(FFU_construct_linear_system(3, 3, 1)), zero_rows(FFU_construct_linear_system(2, 3, 1));
    for (int i = 0; i < 3; ++i) energy->matrix[i][i] = 1.0;
    energy->rhs[0][0] = 5.0;
    SM_set_limit(1);
    const int without_memory = FFM_LEQP_sys_full(energy.s, cn1.s);
    SM_set_limit(0);
    EXPECT_EQ(without_memory, 2);
    EXPECT_EQ(energy->rhs[0][0], 5.0);
    // Constraint rows that are all zero are no constraints the Lagrange system
    // can hold: it is singular, and its solver's status comes back.
    EXPECT_NE(FFM_LEQP_sys_full(energy.s, zero_rows.s), 0);
    EXPECT_EQ(energy->rhs[0][0], 5.0);
    // Nearly parallel rows x + y = 0, x + (1 + 1e-6) y = 1: the dense solver still
    // takes the Lagrange matrix, but its answer (about -1e6, 1e6) misses the rows
    // by far more than 1e-6 (the multipliers are near 1e12): no solution (2).
    SystemPtr unit(FFU_construct_linear_system(2, 2, 1)), parallel(FFU_construct_linear_system(2, 2, 1));
    unit->matrix[0][0] = unit->matrix[1][1] = 1.0;
    parallel->matrix[0][0] = parallel->matrix[0][1] = parallel->matrix[1][0] = 1.0;
    parallel->matrix[1][1] = 1.0 + 1e-6;
    parallel->rhs[0][1] = 1.0;
    EXPECT_EQ(FFM_LEQP_sys_full(unit.s, parallel.s), 2);
    EXPECT_EQ(unit->rhs[0][0], 0.0);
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
    // Without constraints the band is solved by the banded factor, and a sum
    // made full (a band and a full term, either first) by the dense solver,
    // which reads both triangles.
    SplitProblem free_problem;
    free_problem.p = BandedProblem(24, 0, 5);
    const std::vector<double> free_ref = free_problem.p.Reference();
    for (const Case& c : {Case{3, 3, 3}, Case{3, 0, 24}, Case{0, 3, 24}}) {
        free_problem.width_a = c.a;
        free_problem.width_b = c.b;
        double** sol = FFU_construct_matrix_ff(1, 24);
        ASSERT_EQ(FFM_cnstr_lst_sqrs_sys(&free_problem, SplitSize, SplitTermA, SplitTermB, nullptr, nullptr, sol), 0);
        for (int i = 0; i < 24; ++i) EXPECT_NEAR(sol[0][i], free_ref[i], 1e-9) << c.a << " " << c.b << " " << i;
        FFU_destruct_matrix_ff(sol);
    }
}

// The set-up refuses (2) what it cannot sum: no output to write to, no
// unknowns, and a term of another shape (no matrix or right-hand sides, other
// rows, no columns or more than the unknowns, other right-hand sides). A term
// that makes no system adds nothing; when no term makes one, the energy is
// zero and the constraints alone decide.
TEST_F(LsqTest, DriverSetUpOfTerms) {
    Driver p;
    LINEAR_SYSTEM_INFO *lsq = nullptr, *c = nullptr;
    int n_fix = 0;
    EXPECT_EQ(FFM_setup_cnstr_lst_sqrs_sys(&p, Size, TermA, nullptr, nullptr, nullptr, nullptr, &n_fix, &c), 2);
    EXPECT_EQ(FFM_setup_cnstr_lst_sqrs_sys(&p, Size, TermA, nullptr, nullptr, nullptr, &lsq, nullptr, &c), 2);
    EXPECT_EQ(FFM_setup_cnstr_lst_sqrs_sys(&p, Size, TermA, nullptr, nullptr, nullptr, &lsq, &n_fix, nullptr), 2);
    EXPECT_EQ(FFM_setup_cnstr_lst_sqrs_sys(&p, Size, nullptr, nullptr, nullptr, nullptr, &lsq, &n_fix, &c), 2);
    Driver none;
    none.n = 0;
    EXPECT_EQ(FFM_setup_cnstr_lst_sqrs_sys(&none, Size, TermA, nullptr, nullptr, nullptr, &lsq, &n_fix, &c), 2);
    EXPECT_EQ(lsq, nullptr);

    // Term shapes, each spoiled one way, offered as the second term.
    static int spoil = 0;
    const FFM_term_cb_t spoiled = [](void* d, LINEAR_SYSTEM_INFO** out) {
        auto* q = static_cast<Driver*>(d);
        LINEAR_SYSTEM_INFO* t = FFU_construct_linear_system(spoil == 2 ? q->n + 1 : q->n, spoil == 3 ? q->n + 1 : q->n,
                                                             spoil == 4 ? q->r + 1 : q->r);
        if (spoil == 0) std::swap(t->matrix, t->rhs);  // no matrix (freed through rhs below)
        if (spoil == 1) std::swap(t->rhs, t->matrix);  // (the same, the other way)
        if (spoil == 5) t->num_columns = 0;
        *out = t;
        return 0;
    };
    for (spoil = 2; spoil <= 5; ++spoil) {
        SCOPED_TRACE(spoil);
        EXPECT_EQ(FFM_setup_cnstr_lst_sqrs_sys(&p, Size, TermA, spoiled, nullptr, nullptr, &lsq, &n_fix, &c), 2);
        EXPECT_EQ(lsq, nullptr);
    }
    const FFM_term_cb_t no_matrix = [](void* d, LINEAR_SYSTEM_INFO** out) {
        LINEAR_SYSTEM_INFO* t = nullptr;
        TermA(d, &t);
        FFU_destruct_matrix_ff(t->matrix);
        t->matrix = nullptr;
        *out = t;
        return 0;
    };
    const FFM_term_cb_t no_rhs = [](void* d, LINEAR_SYSTEM_INFO** out) {
        LINEAR_SYSTEM_INFO* t = nullptr;
        TermA(d, &t);
        FFU_destruct_matrix_ff(t->rhs);
        t->rhs = nullptr;
        *out = t;
        return 0;
    };
    for (FFM_term_cb_t bad : {no_matrix, no_rhs}) {
        EXPECT_EQ(FFM_setup_cnstr_lst_sqrs_sys(&p, Size, TermA, bad, nullptr, nullptr, &lsq, &n_fix, &c), 2);
        EXPECT_EQ(lsq, nullptr);
    }

    // A term that makes nothing: TermA alone decides (x = k + 1).
    const FFM_term_cb_t nothing = [](void*, LINEAR_SYSTEM_INFO** out) {
        *out = nullptr;
        return 0;
    };
    double** sol = FFU_construct_matrix_ff(3, 3);
    ASSERT_EQ(FFM_cnstr_lst_sqrs_sys(&p, Size, TermA, nothing, nullptr, nothing, sol), 0);
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(sol[k][i], k + 1.0, 1e-12);
    // No term makes a system: a zero energy of 3 x 3 with its one right-hand
    // side, and three constraint rows decide.
    Driver q;
    q.r = 1;
    q.cnstr_rows = 3;
    ASSERT_EQ(FFM_setup_cnstr_lst_sqrs_sys(&q, Size, nothing, nullptr, Cnstr, nullptr, &lsq, &n_fix, &c), 0);
    EXPECT_EQ(lsq->num_rows, 3);
    EXPECT_EQ(lsq->num_columns, 3);
    EXPECT_EQ(lsq->num_rhs, 1);
    FFU_destruct_linear_system(lsq);
    FFU_destruct_linear_system(c);
    ASSERT_EQ(FFM_cnstr_lst_sqrs_sys(&q, Size, nothing, nullptr, Cnstr, nullptr, sol), 0);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(sol[0][i], 10.0 + i, 1e-12);
    FFU_destruct_matrix_ff(sol);
}

// Without constraints a dense energy of 1000 unknowns is solved as the dense
// system it is (the blocked band factor takes large bands only).
TEST_F(LsqTest, DriverSolvesALargeDenseEnergyAsDense) {
    const int n = 1000;
    LINEAR_SYSTEM_INFO* lsq = FFU_construct_linear_system(n, n, 1);
    for (int i = 0; i < n; ++i) {
        lsq->matrix[i][i] = 4.0;
        if (i + 1 < n) lsq->matrix[i][i + 1] = lsq->matrix[i + 1][i] = -1.0;
        lsq->rhs[0][i] = -2.0;  // A x = 2: x = 1 inside, more at the ends
    }
    double** sol = FFU_construct_matrix_ff(1, n);
    ASSERT_EQ(FFM_solve_cnstr_lst_sqrs_sys(lsq, 0, nullptr, sol), 0);
    for (int i = 1; i + 1 < n; ++i) EXPECT_NEAR(4 * sol[0][i] - sol[0][i - 1] - sol[0][i + 1], 2.0, 1e-9) << i;
    EXPECT_NEAR(4 * sol[0][0] - sol[0][1], 2.0, 1e-9);
    FFU_destruct_matrix_ff(sol);
    FFU_destruct_linear_system(lsq);
}

// A band large enough for the blocked factor (1010 unknowns, 64 wide), which
// the driver factors in place; a term whose band is wider than it uses (the
// band is factored at the width it uses and keeps its row stride).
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
        {"stored wider than it uses: factored at its used width, row stride kept", 70, -1, -1},
        {"fixed unknown, the reduced band narrower than its rows", 70, -1, 17},
        {"semi-definite: dense fallback", 64, 5, -1},
        {"semi-definite, stored wider than it uses: the band made again is narrowed alike", 70, 5, -1},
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
    // As many constraint rows as unknowns but fewer right-hand sides than the
    // energy has: no values to hold its other solutions to.
    LINEAR_SYSTEM_INFO* one_rhs = FFU_construct_linear_system(3, 3, 1);
    for (int i = 0; i < 3; ++i) one_rhs->matrix[i][i] = 1.0;
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 3; ++i) sol[k][i] = -7.0;
    EXPECT_EQ(FFM_solve_cnstr_lst_sqrs_sys(lsq, 0, one_rhs, sol), 2);
    EXPECT_EQ(sol[0][0], -7.0);
    FFU_destruct_linear_system(one_rhs);
    LINEAR_SYSTEM_INFO* no_matrix = FFU_construct_linear_system(3, 3, 3);  // as many rows, but no matrix
    FFU_destruct_matrix_ff(no_matrix->matrix);
    no_matrix->matrix = nullptr;
    EXPECT_EQ(FFM_solve_cnstr_lst_sqrs_sys(lsq, 0, no_matrix, sol), 2);
    EXPECT_EQ(sol[0][0], -7.0);
    FFU_destruct_linear_system(no_matrix);
    // As many constraint rows as unknowns but a column too many or too few: refused
    // before the square solve could read the rows at the wrong width.
    for (const int columns : {4, 2}) {
        LINEAR_SYSTEM_INFO* other_width = FFU_construct_linear_system(4, columns, 3);
        for (int i = 0; i < 4; ++i) other_width->matrix[i][i % columns] = 1.0;
        EXPECT_EQ(FFM_solve_cnstr_lst_sqrs_sys(lsq, 0, other_width, sol), 2) << columns << " columns";
        EXPECT_EQ(sol[0][0], -7.0);
        FFU_destruct_linear_system(other_width);
    }
    // No memory for the copy of the square rows: refused, nothing written.
    LINEAR_SYSTEM_INFO* square_rows = FFU_construct_linear_system(3, 3, 3);
    for (int i = 0; i < 3; ++i) square_rows->matrix[i][i] = 1.0;
    SM_set_limit(1);
    const int without_memory = FFM_solve_cnstr_lst_sqrs_sys(lsq, 0, square_rows, sol);
    SM_set_limit(0);
    EXPECT_EQ(without_memory, 2);
    EXPECT_EQ(sol[0][0], -7.0);
    FFU_destruct_linear_system(square_rows);
    // No solution matrix to write to, or an energy without its matrix (one a
    // reduced solve has consumed).
    EXPECT_EQ(FFM_solve_cnstr_lst_sqrs_sys(lsq, 0, nullptr, nullptr), 2);
    LINEAR_SYSTEM_INFO* consumed = FFU_construct_linear_system(3, 3, 3);
    FFU_destruct_matrix_ff(consumed->matrix);
    consumed->matrix = nullptr;
    EXPECT_EQ(FFM_solve_cnstr_lst_sqrs_sys(consumed, 0, nullptr, sol), 2);
    EXPECT_EQ(sol[0][0], -7.0);
    // Refused even where square constraints alone would decide without reading it.
    LINEAR_SYSTEM_INFO* square = FFU_construct_linear_system(3, 3, 3);
    for (int i = 0; i < 3; ++i) square->matrix[i][i] = 1.0;
    EXPECT_EQ(FFM_solve_cnstr_lst_sqrs_sys(consumed, 0, square, sol), 2);
    EXPECT_EQ(sol[0][0], -7.0);
    FFU_destruct_linear_system(square);
    FFU_destruct_linear_system(consumed);
    FFU_destruct_linear_system(lsq);

    // A singular energy without constraints: the solve's failure is returned,
    // the solution matrix untouched.
    p.cnstr_rows = 0;
    p.scale = 0.0;
    EXPECT_NE(FFM_cnstr_lst_sqrs_sys(&p, Size, TermA, nullptr, nullptr, nullptr, sol), 0);
    EXPECT_EQ(sol[0][0], -7.0);
    EXPECT_EQ(sol[2][2], -7.0);

    p.r = 0;
    EXPECT_EQ(FFM_setup_cnstr_lst_sqrs_sys(&p, Size, TermA, nullptr, nullptr, nullptr, &lsq, &n_fix, &c), 2);
    FFU_destruct_matrix_ff(sol);
}

}  // namespace
