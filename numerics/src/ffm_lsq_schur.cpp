// The banded Schur-complement solvers of equality-constrained least squares
// (numerics/ffm_solvers.h): the energy matrix factored in band storage, row by row
// or by LAPACK's blocked factor, the constraints' multipliers from the Schur
// complement C A^-1 C', and the solutions checked against every constraint row.
#include "numerics/ffm_solvers.h"

#include <bedrock/debug.h>
#include <bedrock/error.h>
#include <bedrock/memory.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "ffm_band_blocked.h"
#include "ffm_lsq_internal.h"
#include "ffm_triangular.h"

using namespace numerics::detail;

namespace {

// Agreement of L L' with A over the first rows, and the factor for large entries.
constexpr double kFactorCheckTol = 1e-6;
constexpr double kFactorCheckLargeEntry = 1e6;

// Scratch doubles of a solve, given back on every path (none zeroed). Each
// thread keeps the blocks given back (as many as were taken at once) for its
// next solves: repeated solves take nothing from the system, and a solve that
// needs more replaces a kept block instead of adding one. The host pool, which
// keeps a block of every size class given back, would hold one of each
// earlier size while the fits of a surface rebuild grow, all part of its peak.
class ScratchDoubles {
public:
    ScratchDoubles() = default;
    ScratchDoubles(const ScratchDoubles&) = delete;
    ScratchDoubles& operator=(const ScratchDoubles&) = delete;
    ~ScratchDoubles() {
        if (!block_) return;
        std::size_t kept = capacity_;
        for (const Block& b : Kept()) kept += b.capacity;
        if (kept * sizeof(double) > kKeptBytes) {
            std::free(block_);  // beyond what is worth keeping between solves
            return;
        }
        try {
            Kept().push_back({block_, capacity_});
        } catch (const std::bad_alloc&) {
            std::free(block_);  // no room to keep it: it goes back
        }
    }
    // Null when the memory is not there or the size cannot be meant.
    double* Take(std::size_t count) {
        if (!Orvo::Memory::SizeCanBeMeant(count, sizeof(double))) return nullptr;
        std::vector<Block>& kept = Kept();
        if (!kept.empty()) {
            const Block last = kept.back();
            kept.pop_back();
            if (last.capacity >= count) {
                block_ = last.data, capacity_ = last.capacity;
                return block_;
            }
            std::free(last.data);  // too small: freed before the larger one is taken
        }
        block_ = static_cast<double*>(std::malloc(count * sizeof(double)));
        capacity_ = block_ ? count : 0;
        return block_;
    }

private:
    // Bytes kept for the next solves at most (the band store keeps as much).
    static constexpr std::size_t kKeptBytes = std::size_t(1) << 25;
    struct Block {
        double* data;
        std::size_t capacity;
    };
    struct KeptBlocks {
        std::vector<Block> blocks;
        ~KeptBlocks() {
            for (const Block& b : blocks) std::free(b.data);
        }
    };
    static std::vector<Block>& Kept() {
        thread_local KeptBlocks kept;
        return kept.blocks;
    }
    double* block_ = nullptr;
    std::size_t capacity_ = 0;
};

// Sum of a[i] x[i stride] over n terms, in four running sums so that the
// additions do not wait on each other.
double StridedDot(const double* a, const double* x, int stride, int n) {
    const std::size_t s = static_cast<std::size_t>(stride);
    double sum[4] = {0.0, 0.0, 0.0, 0.0};
    int i = 0;
    for (; i + 4 <= n; i += 4)
        for (int q = 0; q < 4; ++q) sum[q] += a[i + q] * x[(i + q) * s];
    for (; i < n; ++i) sum[0] += a[i] * x[i * s];
    return (sum[0] + sum[1]) + (sum[2] + sum[3]);
}

// The multipliers of the Schur complement system S lambda_k = -d_k - g_k, S
// (m x m, lower triangle read) overwritten by its factor: m constraint rows,
// r right-hand sides, g and lambda m x r. Constraint rows that depend on
// earlier ones (a row given twice, a corner held by two boundaries) leave zero
// columns in the factor of S. Their multipliers are not unique, but C' lambda
// is: the substitutions pick one solution, and the residual check of
// FinishSchurSolve tells consistent constraints from contradicting ones.
void SchurMultipliers(const LINEAR_SYSTEM_INFO* cnstr, int r, double* S, const double* g, double* lambda) {
    using numerics::detail::BackSubstitute;
    using numerics::detail::CholeskyInPlace;
    using numerics::detail::ForwardSubstitute;
    const int m = cnstr->num_rows;
    auto Ls = [S, m](int i, int j) -> double& { return S[static_cast<std::size_t>(i) * m + j]; };
    CholeskyInPlace(m, m, Ls);
    for (int l = 0; l < m; ++l)
        for (int k = 0; k < r; ++k) lambda[static_cast<std::size_t>(l) * r + k] = -cnstr->rhs[k][l] - g[l * r + k];
    ForwardSubstitute(m, m - 1, Ls, lambda, r);
    BackSubstitute(
        m, m - 1, [S, m](int i, int l) { return S[static_cast<std::size_t>(l) * m + i]; }, lambda, r);
}

// Sums of products of columns a and b over the n rows of `rows` (row i at
// rows + i stride), into out[a, b] (row stride `ld`), for the NA x NB block of
// columns from a0 and b0; each sum runs over the rows in order, in registers.
template <int NA, int NB>
void GramBlock(const double* rows, int n, int stride, int a0, int b0, double* out, int ld) {
    double acc[NA][NB] = {};
    for (int i = 0; i < n; ++i) {
        const double* row = rows + static_cast<std::size_t>(i) * stride;
        double za[NA], zb[NB];
        for (int x = 0; x < NA; ++x) za[x] = row[a0 + x];
        for (int y = 0; y < NB; ++y) zb[y] = row[b0 + y];
        for (int x = 0; x < NA; ++x)
            for (int y = 0; y < NB; ++y) acc[x][y] += za[x] * zb[y];
    }
    for (int x = 0; x < NA; ++x)
        for (int y = 0; y < NB; ++y) out[static_cast<std::size_t>(x) * ld + y] = acc[x][y];
}

// The columns b0 .. b1 - 1 of rows a0 .. a0 + NA - 1 of the Gram products (see
// GramBlock), in blocks of four columns and single ones.
template <int NA>
void GramRowBlock(const double* rows, int n, int stride, int a0, int b0, int b1, double* out, int ld) {
    int b = b0;
    for (; b + 4 <= b1; b += 4) GramBlock<NA, 4>(rows, n, stride, a0, b, out + (b - b0), ld);
    for (; b < b1; ++b) GramBlock<NA, 1>(rows, n, stride, a0, b, out + (b - b0), ld);
}

// From the n rows of W (stride columns: the m columns of Z, then the r
// columns of y): the lower triangle of S = Z' Z (m x m) and Z' y (m x r).
// Blocks of four columns keep their sums in registers across the rows; every
// entry is summed over the rows in order, as a row-by-row update would.
void RowGram(const double* W, int n, int stride, int m, int r, double* S, double* ZY) {
    int a = 0;
    for (; a + 4 <= m; a += 4) {
        GramRowBlock<4>(W, n, stride, a, 0, a + 4, S + static_cast<std::size_t>(a) * m, m);
        GramRowBlock<4>(W, n, stride, a, m, m + r, ZY + static_cast<std::size_t>(a) * r, r);
    }
    for (; a < m; ++a) {
        GramRowBlock<1>(W, n, stride, a, 0, a + 1, S + static_cast<std::size_t>(a) * m, m);
        GramRowBlock<1>(W, n, stride, a, m, m + r, ZY + static_cast<std::size_t>(a) * r, r);
    }
}

// Checks the solutions x (n x r side by side) against every constraint row
// and writes them over lsq's right-hand sides: 0, or 2 when a row is missed.
int FinishSchurSolve(LINEAR_SYSTEM_INFO* lsq, const LINEAR_SYSTEM_INFO* cnstr, const double* x, const char* call) {
    const int N = lsq->num_rows, r = lsq->num_rhs;
    for (int l = 0; cnstr && l < cnstr->num_rows; ++l) {
        const double* c = cnstr->matrix[l];
        for (int k = 0; k < r; ++k) {
            const double residual = StridedDot(c, x + k, r, N) - cnstr->rhs[k][l];
            if (!(std::fabs(residual) <= kConstraintResidualTol))
                return RDEBUG_REFUSE(2, call, "constraint %d of right-hand side %d missed by %g", l, k, residual);
        }
    }
    for (int k = 0; k < r; ++k) {
        double* out = lsq->rhs[k];
        for (int i = 0; i < N; ++i) out[i] = x[static_cast<std::size_t>(i) * r + k];
    }
    return 0;
}

}  // namespace

namespace numerics::detail {

// The banded factor costs about n w^2 / 2 multiplications. The row-by-row
// factor does them one at a time; LAPACK's blocked factor does them as
// matrix-matrix products, many times faster once the band is a few dozen wide
// (a 40 x 40-pole surface fit: n = 3900, w = 350, 0.12 s against 0.013 s). Below
// these sizes the row-by-row factor, the reference, stays the solver.
constexpr int kBlockedMinUnknowns = 1000;
constexpr int kBlockedMinBandwidth = 64;
bool PreferBlocked(const LINEAR_SYSTEM_INFO* band) {
    return band->num_rows >= kBlockedMinUnknowns && band->num_columns >= kBlockedMinBandwidth;
}

}  // namespace numerics::detail

int FFM_LEQP_sys_band(LINEAR_SYSTEM_INFO* lsq, LINEAR_SYSTEM_INFO* cnstr) {
    using numerics::detail::BackSubstitute;
    using numerics::detail::CholeskyInPlace;
    using numerics::detail::ForwardSubstitute;
    if (!IsValid(lsq) || !IsValid(cnstr)) return RDEBUG_REFUSE(2, __func__, "least-squares or constraint system empty");
    const int N = lsq->num_rows;
    const int w = lsq->num_columns;
    const int h = w - 1;
    const int m = cnstr->num_rows;
    const int r = lsq->num_rhs;
    if (N <= 0 || w < 1 || w > N || cnstr->num_columns != N || cnstr->num_rhs < r)
        return RDEBUG_REFUSE(2, __func__,
                             "%d rows of band width %d with constraints of %d columns, %d and %d right-hand sides", N,
                             w, cnstr->num_columns, r, cnstr->num_rhs);
    const std::size_t n = static_cast<std::size_t>(N), mr = static_cast<std::size_t>(m + r);

    // Scratch, in one block: the band of L by rows (row i holds L(i, i - w + 1)
    // .. L(i, i), so that the factor's and the substitutions' inner products
    // run over contiguous memory), the
    // constraint rows and linear terms side by side (row i of W holds entry i
    // of c_0 .. c_m-1 and b_0 .. b_r-1), the solutions side by side (n x r),
    // S (m x m), Z y (m x r) and the multipliers (m x r).
    ScratchDoubles scratch;
    double* U = scratch.Take(n * w + n * mr + n * r + static_cast<std::size_t>(m) * (m + 2 * r));
    if (!U) return RDEBUG_REFUSE(2, __func__, "no memory for %d unknowns and %d constraints", N, m);
    double* W = U + n * w;
    double* X = W + n * mr;
    double* S = X + n * r;
    double* ZY = S + static_cast<std::size_t>(m) * m;
    double* Lambda = ZY + static_cast<std::size_t>(m) * r;
    auto L = [U, w](int i, int j) -> double& { return U[static_cast<std::size_t>(i) * w + (w - 1) - (i - j)]; };

    // A = L L' in the copied band: upper row j of A is column j of its lower half.
    for (int j = 0; j < N; ++j)
        for (int k = 0; k < w && j + k < N; ++k) L(j + k, j) = lsq->matrix[j][k];
    CholeskyInPlace(N, w, L);
    // A zero pivot means A is only semi-definite: the substitutions would then
    // invent values for the undetermined unknowns, so the banded path gives way
    // to the Lagrange system, which stays regular when C pins those unknowns.
    for (int i = 0; i < N; ++i) {
        if (!(L(i, i) > 0.0))
            return RDEBUG_REFUSE(2, __func__, "energy matrix only semi-definite: zero pivot of unknown %d", i);
    }
    for (int j = 0; j < std::min(N, 2); ++j) {
        for (int k = 0; k <= h && j + k <= N - 1; ++k) {
            double rebuilt = 0.0;
            for (int i = std::max(0, j + k - h); i <= j; ++i) rebuilt += L(j, i) * L(j + k, i);
            const double c = lsq->matrix[j][k];
            const double tol = std::fabs(c) > kFactorCheckLargeEntry ? kFactorCheckTol * 1000.0 : kFactorCheckTol;
            if (!(std::fabs(rebuilt - c) <= tol))
                return RDEBUG_REFUSE(2, __func__, "factor does not rebuild entry (%d, %d): %g against %g", j, j + k,
                                     rebuilt, c);
        }
    }

    // Z = L^-1 C' and y_k = L^-1 b_k, all in one substitution.
    for (int i = 0; i < N; ++i) {
        double* row = W + i * mr;
        for (int l = 0; l < m; ++l) row[l] = cnstr->matrix[l][i];
        for (int k = 0; k < r; ++k) row[m + k] = lsq->rhs[k][i];
    }
    ForwardSubstitute(N, h, L, W, m + r);
    // S = Z' Z = C A^-1 C' (lower triangle) and Z' y_k.
    RowGram(W, N, static_cast<int>(mr), m, r, S, ZY);
    SchurMultipliers(cnstr, r, S, ZY, Lambda);
    // x_k = L'^-1 o_k with o_k = -(Z lambda_k + y_k): each entry starts at
    // -y and takes off the terms of lambda in order; four rows at a time keep
    // four independent sums in registers.
    int i0 = 0;
    for (; i0 + 4 <= N; i0 += 4) {
        const double* row = W + i0 * mr;
        double* x = X + i0 * static_cast<std::size_t>(r);
        for (int k = 0; k < r; ++k) {
            double o[4];
            for (int q = 0; q < 4; ++q) o[q] = -row[q * mr + m + k];
            for (int l = 0; l < m; ++l) {
                const double lam = Lambda[static_cast<std::size_t>(l) * r + k];
                for (int q = 0; q < 4; ++q) o[q] -= row[q * mr + l] * lam;
            }
            for (int q = 0; q < 4; ++q) x[q * static_cast<std::size_t>(r) + k] = o[q];
        }
    }
    for (; i0 < N; ++i0) {
        const double* row = W + i0 * mr;
        double* x = X + i0 * static_cast<std::size_t>(r);
        for (int k = 0; k < r; ++k) {
            double o = -row[m + k];
            for (int l = 0; l < m; ++l) o -= row[l] * Lambda[static_cast<std::size_t>(l) * r + k];
            x[k] = o;
        }
    }
    BackSubstitute(
        N, h, [&L](int i, int l) { return L(l, i); }, X, r);
    return FinishSchurSolve(lsq, cnstr, X, __func__);
}

int FFM_LEQP_sys_band_blocked(LINEAR_SYSTEM_INFO* lsq, LINEAR_SYSTEM_INFO* cnstr) {
    return SolveBandBlocked(lsq, cnstr, false, __func__);
}

int numerics::detail::SolveBandBlocked(LINEAR_SYSTEM_INFO* lsq, LINEAR_SYSTEM_INFO* cnstr, bool in_place,
                                       const char* call) {
    if (!IsValid(lsq) || (cnstr && !IsValid(cnstr)))
        return RDEBUG_REFUSE(2, call, "least-squares or constraint system empty");
    const int N = lsq->num_rows;
    const int w = lsq->num_columns;
    const int m = cnstr ? cnstr->num_rows : 0;
    const int r = lsq->num_rhs;
    if (w < 1 || w > N || (cnstr && (cnstr->num_columns != N || cnstr->num_rhs < r)))
        return RDEBUG_REFUSE(2, call, "%d rows of band width %d with constraints of %d columns, %d right-hand sides", N,
                             w, cnstr ? cnstr->num_columns : 0, r);
    numerics::detail::BlockedBandCholesky factor;
    // A zero pivot: A is only semi-definite (see FFM_LEQP_sys_band).
    if (!(in_place ? factor.FactorInPlace(lsq->matrix, N, w, call) : factor.Factor(lsq->matrix, N, w, call))) return 2;
    const std::size_t n = static_cast<std::size_t>(N), mr = static_cast<std::size_t>(m + r);

    // Scratch, in one block: the columns of Z = L^-1 C' and y_k = L^-1 b_k
    // (n values each), the solutions x_k (n values each), S = Z' Z (m x m,
    // lower triangle), Z' y (m x r), the multipliers (m x r) and the solutions
    // side by side (n x r).
    ScratchDoubles scratch;
    double* Z = scratch.Take(n * mr + 2 * n * r + static_cast<std::size_t>(m) * (m + 2 * r));
    if (!Z) return RDEBUG_REFUSE(2, call, "no memory for %d unknowns and %d constraints", N, m);
    auto column = [Z, n](int l) { return Z + static_cast<std::size_t>(l) * n; };
    double* Xc = Z + n * mr;
    double* S = Xc + n * r;
    double* ZY = S + static_cast<std::size_t>(m) * m;
    double* Lambda = ZY + static_cast<std::size_t>(m) * r;
    double* X = Lambda + static_cast<std::size_t>(m) * r;
    for (int l = 0; l < m; ++l) std::memcpy(column(l), cnstr->matrix[l], sizeof(double) * n);
    for (int k = 0; k < r; ++k) std::memcpy(column(m + k), lsq->rhs[k], sizeof(double) * n);
    factor.Forward(Z, m + r);
    for (int a = 0; a < m; ++a) {
        for (int b = 0; b <= a; ++b) S[static_cast<std::size_t>(a) * m + b] = StridedDot(column(a), column(b), 1, N);
        for (int k = 0; k < r; ++k)
            ZY[static_cast<std::size_t>(a) * r + k] = StridedDot(column(a), column(m + k), 1, N);
    }
    if (m > 0) SchurMultipliers(cnstr, r, S, ZY, Lambda);
    // x_k = L'^-1 o_k with o_k = -(Z lambda_k + y_k).
    for (int k = 0; k < r; ++k) {
        double* o = Xc + static_cast<std::size_t>(k) * n;
        const double* y = column(m + k);
        for (int i = 0; i < N; ++i) o[i] = -y[i];
        for (int l = 0; l < m; ++l) {
            const double lam = Lambda[static_cast<std::size_t>(l) * r + k];
            const double* z = column(l);
            for (int i = 0; i < N; ++i) o[i] -= z[i] * lam;
        }
    }
    factor.Back(Xc, r);
    for (int k = 0; k < r; ++k)
        for (int i = 0; i < N; ++i) X[static_cast<std::size_t>(i) * r + k] = Xc[static_cast<std::size_t>(k) * n + i];
    return FinishSchurSolve(lsq, cnstr, X, call);
}
