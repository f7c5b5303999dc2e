// Equality-constrained least squares: minimise 1/2 x'Ax + b'x subject to
// C x = d for one or several right-hand sides. A dense Lagrange solver, a
// banded Schur-complement solver, a banded form that first removes unknowns
// fixed by single-coefficient constraint rows, and the driver that assembles
// the problem from the caller's call-backs.
#include "numerics/ffm_solvers.h"

#include <bedrock/debug.h>
#include <bedrock/error.h>
#include <bedrock/memory.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <vector>

#include "band_store.h"
#include "ffm_band_blocked.h"
#include "ffm_triangular.h"
#include "numerics/rebuild.h"

namespace {

// A constraint row fixes an unknown when its coefficient there is 1 within this.
constexpr double kFixingCoefficientTol = 1e-6;
// Largest constraint residual accepted from the banded solve.
constexpr double kConstraintResidualTol = 1e-6;
// Agreement of L L' with A over the first rows, and the factor for large entries.
constexpr double kFactorCheckTol = 1e-6;
constexpr double kFactorCheckLargeEntry = 1e6;
// Least-squares matrices with entries beyond this are scaled down before solving.
constexpr double kScaleThreshold = 1e10;

// Owns a linear system for the length of a scope.
struct SystemHolder {
    LINEAR_SYSTEM_INFO* system = nullptr;
    SystemHolder() = default;
    explicit SystemHolder(LINEAR_SYSTEM_INFO* s) : system(s) {}
    SystemHolder(const SystemHolder&) = delete;
    SystemHolder& operator=(const SystemHolder&) = delete;
    ~SystemHolder() { Reset(nullptr); }
    void Reset(LINEAR_SYSTEM_INFO* s) {
        if (system) FFU_destruct_linear_system(system);
        system = s;
    }
    LINEAR_SYSTEM_INFO* Release() {
        LINEAR_SYSTEM_INFO* s = system;
        system = nullptr;
        return s;
    }
    LINEAR_SYSTEM_INFO* operator->() const { return system; }
    explicit operator bool() const { return system != nullptr; }
};

// Owns a row-pointer matrix for the length of a scope.
struct MatrixHolder {
    double** matrix = nullptr;
    explicit MatrixHolder(double** m) : matrix(m) {}
    MatrixHolder(const MatrixHolder&) = delete;
    MatrixHolder& operator=(const MatrixHolder&) = delete;
    ~MatrixHolder() { FFU_destruct_matrix_ff(matrix); }
    double* operator[](int i) const { return matrix[i]; }
    explicit operator bool() const { return matrix != nullptr; }
};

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

// Largest |a[i]| of n values (a value that is not a number is passed over),
// in four running maxima so that the comparisons do not wait on each other.
double LargestMagnitude(const double* a, int n) {
    double top[4] = {0.0, 0.0, 0.0, 0.0};
    int i = 0;
    for (; i + 4 <= n; i += 4)
        for (int q = 0; q < 4; ++q) top[q] = std::max(top[q], std::fabs(a[i + q]));
    for (; i < n; ++i) top[0] = std::max(top[0], std::fabs(a[i]));
    return std::max(std::max(top[0], top[1]), std::max(top[2], top[3]));
}

bool IsValid(const LINEAR_SYSTEM_INFO* s) {
    return s && s->matrix && s->rhs && s->num_rows > 0 && s->num_columns > 0 && s->num_rhs > 0;
}

// Entry (i, j) of a symmetric matrix held in upper band storage of bandwidth w.
double BandEntry(const LINEAR_SYSTEM_INFO* band, int i, int j) {
    if (i > j) std::swap(i, j);
    return j - i < band->num_columns ? band->matrix[i][j - i] : 0.0;
}

// Dense symmetric system with the right-hand sides of a band system.
LINEAR_SYSTEM_INFO* DenseFromBand(const LINEAR_SYSTEM_INFO* band) {
    const int n = band->num_rows;
    LINEAR_SYSTEM_INFO* dense = FFU_construct_linear_system(n, n, band->num_rhs);
    if (!dense) return nullptr;
    for (int i = 0; i < n; ++i) {
        const int last = std::min(band->num_columns - 1, n - 1 - i);
        for (int k = 0; k <= last; ++k) {
            dense->matrix[i][i + k] = band->matrix[i][k];
            dense->matrix[i + k][i] = band->matrix[i][k];
        }
    }
    for (int k = 0; k < band->num_rhs; ++k) std::memcpy(dense->rhs[k], band->rhs[k], sizeof(double) * n);
    return dense;
}

// Largest j - i with a non-zero entry (i, j), j >= i, of a dense square matrix.
int UsedHalfBandwidth(const LINEAR_SYSTEM_INFO* dense) {
    const int n = dense->num_rows;
    int used = 0;
    for (int i = 0; i < n; ++i) {
        const double* row = dense->matrix[i];
        for (int j = n - 1; j > i + used; --j) {
            if (row[j] != 0.0) {
                used = j - i;
                break;
            }
        }
    }
    return used;
}

// Copy of the first `rows` rows of a constraint system (columns and right-hand
// sides kept).
LINEAR_SYSTEM_INFO* CopyConstraintRows(const LINEAR_SYSTEM_INFO* c, int rows) {
    LINEAR_SYSTEM_INFO* copy = FFU_construct_linear_system(rows, c->num_columns, c->num_rhs);
    if (!copy) return nullptr;
    for (int i = 0; i < rows; ++i) std::memcpy(copy->matrix[i], c->matrix[i], sizeof(double) * c->num_columns);
    for (int k = 0; k < c->num_rhs; ++k) std::memcpy(copy->rhs[k], c->rhs[k], sizeof(double) * rows);
    return copy;
}

// A least-squares system in band storage whose band is moved out of `lsq`
// (its matrix left null) and whose right-hand sides are copied (the caller's
// stay for the solutions): the solve then holds one band less.
LINEAR_SYSTEM_INFO* TakeBand(LINEAR_SYSTEM_INFO* lsq) {
    LINEAR_SYSTEM_INFO* taken = FFU_construct_linear_system(lsq->num_rows, 1, lsq->num_rhs);
    if (!taken) return nullptr;
    FFU_destruct_matrix_ff(taken->matrix);
    taken->matrix = lsq->matrix;
    taken->num_columns = lsq->num_columns;
    lsq->matrix = nullptr;
    for (int k = 0; k < lsq->num_rhs; ++k) std::memcpy(taken->rhs[k], lsq->rhs[k], sizeof(double) * lsq->num_rows);
    return taken;
}

// True when a least-squares system of n unknowns is held in upper band storage.
bool IsBand(const LINEAR_SYSTEM_INFO* s) { return s->num_columns < s->num_rows; }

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

// The energy alone, A x = -b for every right-hand side, written over them: by
// the banded solve when A is held as a band (the blocked one when the band is
// large), else by the dense one.
int SolveEnergyAlone(LINEAR_SYSTEM_INFO* s, bool band) {
    if (band && PreferBlocked(s)) return FFM_LEQP_sys_band_blocked(s, nullptr);
    for (int k = 0; k < s->num_rhs; ++k) {
        for (int i = 0; i < s->num_rows; ++i) s->rhs[k][i] = -s->rhs[k][i];
    }
    return band ? FFM_sym_sys_band(s) : FFM_linear_system(s);
}

// Adds `term` (full n x n, or upper band storage) into `sum` (full or band);
// a band sum narrower than a band term, or a band sum given a full term, is
// first replaced by one that holds both. False when memory runs out.
bool AddTerm(SystemHolder& sum, const LINEAR_SYSTEM_INFO* term) {
    const int n = sum->num_rows;
    const bool term_band = IsBand(term);
    if (IsBand(sum.system) && (!term_band || term->num_columns > sum->num_columns)) {
        const int width = term_band ? term->num_columns : n;
        LINEAR_SYSTEM_INFO* wider = FFU_construct_linear_system(n, width, sum->num_rhs);
        if (!wider) return false;
        for (int i = 0; i < n; ++i) {
            for (int k = 0; k < sum->num_columns && i + k < n; ++k) {
                if (width == n) {
                    wider->matrix[i][i + k] = sum->matrix[i][k];
                    wider->matrix[i + k][i] = sum->matrix[i][k];
                } else {
                    wider->matrix[i][k] = sum->matrix[i][k];
                }
            }
        }
        for (int k = 0; k < sum->num_rhs; ++k) std::memcpy(wider->rhs[k], sum->rhs[k], sizeof(double) * n);
        sum.Reset(wider);
    }
    const bool sum_band = IsBand(sum.system);
    for (int i = 0; i < n; ++i) {
        if (!term_band) {
            for (int j = 0; j < n; ++j) sum->matrix[i][j] += term->matrix[i][j];
            continue;
        }
        const int last = std::min(term->num_columns, n - i);
        const double* a = term->matrix[i];
        if (sum_band) {
            double* row = sum->matrix[i];
            for (int k = 0; k < last; ++k) row[k] += a[k];
            continue;
        }
        for (int k = 0; k < last; ++k) {
            sum->matrix[i][i + k] += a[k];
            if (k > 0) sum->matrix[i + k][i] += a[k];
        }
    }
    for (int k = 0; k < sum->num_rhs; ++k) {
        for (int i = 0; i < n; ++i) sum->rhs[k][i] += term->rhs[k][i];
    }
    return true;
}

// Solves the Lagrange system [A C'; C 0] (x, lambda) = (-b, d) over the
// constraint rows listed in `rows` (all rows when null) and leaves x in `kkt`'s
// right-hand sides. Returns the dense solver's status.
int SolveLagrange(const LINEAR_SYSTEM_INFO* lsq, const LINEAR_SYSTEM_INFO* cnstr, const std::vector<int>* rows,
                  SystemHolder& kkt) {
    const int n = lsq->num_rows;
    const int m = rows ? static_cast<int>(rows->size()) : cnstr->num_rows;
    const int r = lsq->num_rhs;
    auto row = [&](int l) { return rows ? (*rows)[l] : l; };
    kkt.Reset(FFU_construct_linear_system(n + m, n + m, r));
    if (!kkt) return RDEBUG_REFUSE(2, "FFM_linear_system", "no memory for a Lagrange system of order %d", n + m);
    for (int i = 0; i < n; ++i) {
        std::memcpy(kkt->matrix[i], lsq->matrix[i], sizeof(double) * n);
        for (int l = 0; l < m; ++l) kkt->matrix[i][n + l] = cnstr->matrix[row(l)][i];
    }
    for (int l = 0; l < m; ++l) std::memcpy(kkt->matrix[n + l], cnstr->matrix[row(l)], sizeof(double) * n);
    for (int k = 0; k < r; ++k) {
        for (int i = 0; i < n; ++i) kkt->rhs[k][i] = -lsq->rhs[k][i];
        for (int l = 0; l < m; ++l) kkt->rhs[k][n + l] = cnstr->rhs[k][row(l)];
    }
    return FFM_linear_system(kkt.system);
}

// The constraint rows that do not depend on earlier ones: the non-zero columns
// of the semi-definite Cholesky factor of C C'. False when none is dependent
// (or the Gram matrix cannot be made).
bool IndependentRows(const LINEAR_SYSTEM_INFO* cnstr, std::vector<int>* rows) {
    const int m = cnstr->num_rows, n = cnstr->num_columns;
    MatrixHolder gram(FFU_construct_matrix_ff(m, m));
    if (!gram) return false;
    for (int a = 0; a < m; ++a) {
        for (int b = 0; b <= a; ++b) {
            double sum = 0.0;
            for (int i = 0; i < n; ++i) sum += cnstr->matrix[a][i] * cnstr->matrix[b][i];
            gram[a][b] = gram[b][a] = sum;
        }
    }
    FFM_cholesky_full(gram.matrix, m);
    rows->clear();
    for (int a = 0; a < m; ++a)
        if (gram[a][a] > 0.0) rows->push_back(a);
    return static_cast<int>(rows->size()) < m;
}

// True when x (r solutions of n values, rows of `x`) meets the constraint rows
// from `first` on; otherwise `call` says which row does not.
bool MeetsConstraints(const LINEAR_SYSTEM_INFO* cnstr, double* const* x, int r, const char* call, int first = 0) {
    for (int l = first; l < cnstr->num_rows; ++l) {
        for (int k = 0; k < r; ++k) {
            double cx = 0.0;
            for (int i = 0; i < cnstr->num_columns; ++i) cx += cnstr->matrix[l][i] * x[k][i];
            const double d = cnstr->rhs[k][l];
            if (!(std::fabs(cx - d) <= kConstraintResidualTol * (1.0 + std::fabs(d))))
                return RDEBUG_REFUSE(false, call, "constraint %d of right-hand side %d missed by %g (value %g)", l, k,
                                     cx - d, d);
        }
    }
    return true;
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

int FFM_LEQP_sys_full(LINEAR_SYSTEM_INFO* lsq, LINEAR_SYSTEM_INFO* cnstr) {
    if (!IsValid(lsq) || !IsValid(cnstr)) return RDEBUG_REFUSE(2, __func__, "least-squares or constraint system empty");
    const int n = lsq->num_rows;
    const int r = lsq->num_rhs;
    if (lsq->num_columns != n || cnstr->num_columns != n || cnstr->num_rhs < r)
        return RDEBUG_REFUSE(2, __func__,
                             "%d x %d system with %d constraints of %d columns, %d and %d right-hand sides", n,
                             lsq->num_columns, cnstr->num_rows, cnstr->num_columns, r, cnstr->num_rhs);
    SystemHolder kkt;
    int status = SolveLagrange(lsq, cnstr, nullptr, kkt);
    // An ill-conditioned Lagrange matrix that the solver still accepts can
    // leave the constraints unmet: that is no solution.
    if (status == 0 && !MeetsConstraints(cnstr, kkt->rhs, r, __func__)) return 2;
    if (status != 0) {
        // Dependent constraint rows make the Lagrange matrix singular although
        // x may be unique: solve with the independent rows, then the others
        // must hold as well.
        std::vector<int> rows;
        if (!IndependentRows(cnstr, &rows) || rows.empty())
            return RDEBUG_REFUSE(status, __func__, "Lagrange system singular, its %d constraint rows independent",
                                 cnstr->num_rows);
        if (SolveLagrange(lsq, cnstr, &rows, kkt) != 0 || !MeetsConstraints(cnstr, kkt->rhs, r, __func__))
            return RDEBUG_REFUSE(status, __func__, "no solution over the %d independent constraint rows",
                                 static_cast<int>(rows.size()));
    }
    for (int k = 0; k < r; ++k) std::memcpy(lsq->rhs[k], kkt->rhs[k], sizeof(double) * n);
    return 0;
}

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

namespace {
int SolveBandBlocked(LINEAR_SYSTEM_INFO* lsq, LINEAR_SYSTEM_INFO* cnstr, bool in_place, const char* call);
}  // namespace

int FFM_LEQP_sys_band_blocked(LINEAR_SYSTEM_INFO* lsq, LINEAR_SYSTEM_INFO* cnstr) {
    return SolveBandBlocked(lsq, cnstr, false, __func__);
}

namespace {

// FFM_LEQP_sys_band_blocked, the factor written over lsq's band when
// `in_place` (lsq's matrix is then L, whatever the outcome).
int SolveBandBlocked(LINEAR_SYSTEM_INFO* lsq, LINEAR_SYSTEM_INFO* cnstr, bool in_place, const char* call) {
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

}  // namespace

int FFM_band_sys_from_full(LINEAR_SYSTEM_INFO* lsq, LINEAR_SYSTEM_INFO* cnstr, int h, LINEAR_SYSTEM_INFO** band_out,
                           LINEAR_SYSTEM_INFO** cnstr_out) {
    if (!IsValid(lsq) || !IsValid(cnstr) || !band_out || !cnstr_out || h < 1)
        return RDEBUG_REFUSE(2, __func__, "empty system, no output, or half bandwidth %d", h);
    const int N = lsq->num_rows;
    if (lsq->num_columns != N) return RDEBUG_REFUSE(2, __func__, "%d x %d system not square", N, lsq->num_columns);
    SystemHolder band(FFU_construct_linear_system(N, h + 1, lsq->num_rhs));
    SystemHolder copy(CopyConstraintRows(cnstr, cnstr->num_rows));
    if (!band || !copy) return RDEBUG_REFUSE(2, __func__, "no memory for the band of %d rows", N);
    for (int i = 0; i < N; ++i) {
        const int last = std::min(h, N - 1 - i);
        for (int k = 0; k <= last; ++k) band->matrix[i][k] = lsq->matrix[i][i + k];
    }
    for (int k = 0; k < lsq->num_rhs; ++k) std::memcpy(band->rhs[k], lsq->rhs[k], sizeof(double) * N);
    *band_out = band.Release();
    *cnstr_out = copy.Release();
    return 0;
}

int FFM_band_sys_from_xyz_blocks(LINEAR_SYSTEM_INFO* lsq, LINEAR_SYSTEM_INFO* cnstr, int h,
                                 LINEAR_SYSTEM_INFO** band_out, LINEAR_SYSTEM_INFO** cnstr_out) {
    if (!IsValid(lsq) || !IsValid(cnstr) || !band_out || !cnstr_out || h < 0)
        return RDEBUG_REFUSE(2, __func__, "empty system, no output, or half bandwidth %d", h);
    const int N = lsq->num_rows;
    if (N < 3 || N % 3 != 0 || lsq->num_columns != N || cnstr->num_columns != N)
        return RDEBUG_REFUSE(2, __func__, "%d x %d system with constraints of %d columns: not square blocks of three",
                             N, lsq->num_columns, cnstr->num_columns);
    const int c = N / 3;
    // Interleaved index 3p + q stands for block index q c + p.
    auto block = [c](int j) { return (j % 3) * c + j / 3; };
    const int w = 3 * h + 3;
    SystemHolder band(FFU_construct_linear_system(N, w, lsq->num_rhs));
    SystemHolder copy(FFU_construct_linear_system(cnstr->num_rows, N, cnstr->num_rhs));
    if (!band || !copy) return RDEBUG_REFUSE(2, __func__, "no memory for the band of %d rows", N);
    for (int j = 0; j < N; ++j) {
        const int last = std::min(w - 1, N - 1 - j);
        for (int k = 0; k <= last; ++k) band->matrix[j][k] = lsq->matrix[block(j)][block(j + k)];
    }
    for (int k = 0; k < lsq->num_rhs; ++k) {
        for (int j = 0; j < N; ++j) band->rhs[k][j] = lsq->rhs[k][block(j)];
    }
    for (int l = 0; l < cnstr->num_rows; ++l) {
        for (int j = 0; j < N; ++j) copy->matrix[l][j] = cnstr->matrix[l][block(j)];
    }
    for (int k = 0; k < cnstr->num_rhs; ++k) std::memcpy(copy->rhs[k], cnstr->rhs[k], sizeof(double) * cnstr->num_rows);
    *band_out = band.Release();
    *cnstr_out = copy.Release();
    return 0;
}

int FFM_eliminate_fixed_band(LINEAR_SYSTEM_INFO* band, const int* fixed, double** fixed_values,
                             LINEAR_SYSTEM_INFO** reduced_out) {
    if (!IsValid(band) || !fixed || !fixed_values || !reduced_out)
        return RDEBUG_REFUSE(2, __func__, "empty band, or no fixed unknowns, values or output");
    const int n = band->num_rows;
    const int w = band->num_columns;
    int free_count = 0;
    std::vector<int> new_index(n, -1);
    for (int i = 0; i < n; ++i) {
        if (!fixed[i]) new_index[i] = free_count++;
    }
    if (free_count == 0) return RDEBUG_REFUSE(2, __func__, "every unknown fixed");
    SystemHolder reduced(Orvo::Numerics::BandStore::System(free_count, w, band->num_rhs));
    if (!reduced) return RDEBUG_REFUSE(2, __func__, "no memory for %d free unknowns", free_count);
    for (int l = 0; l < n; ++l) {
        const int nl = new_index[l];
        if (nl < 0) continue;
        // Terms of the fixed unknowns move to the linear term.
        for (int mm = std::max(0, l - w + 1); mm <= std::min(n - 1, l + w - 1); ++mm) {
            if (!fixed[mm]) continue;
            const double a = BandEntry(band, l, mm);
            for (int k = 0; k < band->num_rhs; ++k) band->rhs[k][l] += a * fixed_values[k][mm];
        }
        int pos = 0;
        for (int col = l; col <= std::min(n - 1, l + w - 1); ++col) {
            if (fixed[col]) continue;
            reduced->matrix[nl][pos++] = band->matrix[l][col - l];
        }
        for (int k = 0; k < band->num_rhs; ++k) reduced->rhs[k][nl] = band->rhs[k][l];
    }
    *reduced_out = reduced.Release();
    return 0;
}

int FFM_eliminate_fixed_cnstr(LINEAR_SYSTEM_INFO* cnstr, const int* fixed, double** fixed_values,
                              LINEAR_SYSTEM_INFO** reduced_out) {
    if (!IsValid(cnstr) || !fixed || !fixed_values || !reduced_out)
        return RDEBUG_REFUSE(2, __func__, "empty constraints, or no fixed unknowns, values or output");
    const int rows = cnstr->num_rows;
    const int n = cnstr->num_columns;
    int free_count = 0;
    for (int i = 0; i < n; ++i) free_count += fixed[i] ? 0 : 1;
    if (free_count == 0) return RDEBUG_REFUSE(2, __func__, "every unknown fixed");
    SystemHolder reduced(FFU_construct_linear_system(rows, free_count, cnstr->num_rhs));
    if (!reduced) return RDEBUG_REFUSE(2, __func__, "no memory for %d free unknowns", free_count);
    for (int j = 0; j < rows; ++j) {
        int pos = 0;
        for (int i = 0; i < n; ++i) {
            const double c = cnstr->matrix[j][i];
            if (fixed[i]) {
                for (int k = 0; k < cnstr->num_rhs; ++k) cnstr->rhs[k][j] -= c * fixed_values[k][i];
            } else {
                reduced->matrix[j][pos++] = c;
            }
        }
        for (int k = 0; k < cnstr->num_rhs; ++k) reduced->rhs[k][j] = cnstr->rhs[k][j];
    }
    *reduced_out = reduced.Release();
    return 0;
}

int FFM_ask_used_bandwidth(LINEAR_SYSTEM_INFO* band, int* used) {
    if (!band || !band->matrix || !used) return RDEBUG_REFUSE(2, __func__, "no band or output");
    int result = 0;
    for (int i = 0; i < band->num_rows; ++i) {
        const int last = std::min(band->num_columns - 1, band->num_rows - 1 - i);
        for (int k = last; k > result; --k) {
            if (std::fabs(band->matrix[i][k]) > 0.0) {
                result = k;
                break;
            }
        }
    }
    *used = result;
    return 0;
}

namespace {

// Makes the least-squares system of a problem afresh (its band and linear
// terms as they were before any solve), or null.
using Reassembly = std::function<LINEAR_SYSTEM_INFO*()>;

// The band that the reduced solve factors: `band` itself, or with fixed
// unknowns the band over the free ones (their terms moved to the linear
// terms), narrowed to the width it uses. False when refused.
bool SolvedBand(SystemHolder& band, const std::vector<int>& fixed, double** fixed_values, int num_fixed,
                SystemHolder& solved, const char* call) {
    if (num_fixed > 0) {
        LINEAR_SYSTEM_INFO* reduced_raw = nullptr;
        if (FFM_eliminate_fixed_band(band.system, fixed.data(), fixed_values, &reduced_raw) != 0)
            return RDEBUG_REFUSE(false, call, "eliminating %d fixed unknowns refused", num_fixed);
        solved.Reset(reduced_raw);
        band.Reset(nullptr);  // the reduced band replaces it
        int used = 0;
        FFM_ask_used_bandwidth(solved.system, &used);
        solved->num_columns = used + 1;
    } else {
        solved.Reset(band.Release());
    }
    solved->num_columns = std::min(solved->num_rows, solved->num_columns);
    return true;
}

// FFM_LEQP_sys_band_reduced. With `again`, a band least-squares system taken
// as it is gets factored in place, one band held instead of two: should the
// banded solve fail, the dense fallback reads the band made afresh by
// `again`. With `handed` (holding cnstr), the constraints are the solve's
// own to work on: a band least-squares system then takes them over instead
// of a copy.
int ReducedSolve(LINEAR_SYSTEM_INFO* lsq, LINEAR_SYSTEM_INFO* cnstr, int n_fix, int dense_layout, int bandwidth,
                 const Reassembly* again, SystemHolder* handed) {
    static constexpr const char* kCall = "FFM_LEQP_sys_band_reduced";
    if (!IsValid(lsq) || !IsValid(cnstr)) return RDEBUG_REFUSE(2, kCall, "least-squares or constraint system empty");
    // The fixing rows are the last n_fix rows; more than there are cannot be read.
    if (n_fix < 0 || n_fix > cnstr->num_rows)
        return RDEBUG_REFUSE(2, kCall, "%d fixing rows of %d constraint rows", n_fix, cnstr->num_rows);
    // Every least-squares right-hand side needs its constraint values, and the
    // constraint rows one coefficient per unknown.
    if (cnstr->num_rhs < lsq->num_rhs || cnstr->num_columns != lsq->num_rows)
        return RDEBUG_REFUSE(
            2, kCall, "constraints of %d columns and %d right-hand sides for %d unknowns and %d right-hand sides",
            cnstr->num_columns, cnstr->num_rhs, lsq->num_rows, lsq->num_rhs);
    LINEAR_SYSTEM_INFO* band_raw = nullptr;
    LINEAR_SYSTEM_INFO* cnstr_raw = nullptr;
    // A dense matrix is taken into band storage no wider than the band it
    // actually holds (the driver passes the full width): the entries left out
    // are zero, so the solution is the same and memory and work follow the band.
    int half_band = bandwidth;
    if (dense_layout && bandwidth >= 1 && lsq->num_columns == lsq->num_rows)
        half_band = std::max(1, std::min(bandwidth, UsedHalfBandwidth(lsq)));
    // A least-squares system already in band storage (fewer columns than rows)
    // is taken as it is, its unknowns in the constraints' order.
    const bool given_band = dense_layout && lsq->num_columns < lsq->num_rows;
    int built = 2;
    if (given_band) {
        cnstr_raw = handed && handed->system == cnstr ? handed->Release() : CopyConstraintRows(cnstr, cnstr->num_rows);
        band_raw = cnstr_raw ? TakeBand(lsq) : nullptr;
        built = band_raw && cnstr_raw ? 0 : 2;
        if (built != 0) {
            if (band_raw) FFU_destruct_linear_system(band_raw);
            if (cnstr_raw) FFU_destruct_linear_system(cnstr_raw);
        }
    } else {
        built = dense_layout ? FFM_band_sys_from_full(lsq, cnstr, half_band, &band_raw, &cnstr_raw)
                             : FFM_band_sys_from_xyz_blocks(lsq, cnstr, bandwidth, &band_raw, &cnstr_raw);
    }
    if (built != 0) return RDEBUG_REFUSE(2, kCall, "band form of the system refused");
    SystemHolder band(band_raw);
    SystemHolder cnstr_copy(cnstr_raw);
    FFU_destruct_matrix_ff(lsq->matrix);
    lsq->matrix = nullptr;

    const int N = band->num_rows;
    const int band_raw_rhs = band->num_rhs;
    const int rows = cnstr_copy->num_rows;
    const int rc = cnstr_copy->num_rhs;
    std::vector<int> fixed(N, 0);
    MatrixHolder fixed_values(FFU_construct_matrix_ff(rc, N));
    if (!fixed_values) return RDEBUG_REFUSE(2, kCall, "no memory for fixed values");
    int num_fixed = 0;
    std::vector<char> row_fixes(rows, 0);
    // A row among the last n_fix fixes an unknown only when that unknown is the
    // only one it names. A row with further coefficients read as fixing would
    // set every unknown with a coefficient of 1 to its value and leave the row
    // itself unmet; it stays an ordinary constraint instead.
    std::vector<int> unit_column(rows, -1);
    for (int v = rows - n_fix; v < rows; ++v) {
        int named = -1, count = 0;
        for (int i = 0; i < N; ++i) {
            if (cnstr_copy->matrix[v][i] != 0.0) {
                named = i;
                ++count;
            }
        }
        if (count == 1 && std::fabs(cnstr_copy->matrix[v][named] - 1.0) <= kFixingCoefficientTol)
            unit_column[v] = named;
    }
    for (int mm = 0; mm < N; ++mm) {
        for (int v = rows - n_fix; v < rows; ++v) {
            if (unit_column[v] == mm) {
                fixed[mm] = 1;
                row_fixes[v] = 1;
                ++num_fixed;
                for (int k = 0; k < rc; ++k) fixed_values[k][mm] = cnstr_copy->rhs[k][v];
                break;
            }
        }
    }
    // Rows still to meet: the general rows, and any of the last n_fix rows that
    // fixed nothing (not a lone coefficient of 1, or an unknown an earlier row fixed);
    // dropping those would solve a different problem and report success.
    std::vector<int> kept;
    for (int v = 0; v < rows; ++v) {
        if (v < rows - n_fix || !row_fixes[v]) kept.push_back(v);
    }

    SystemHolder solved;  // the system whose right-hand sides end as solutions
    SystemHolder active;  // constraints still to meet, over the free unknowns
    const bool nothing_free = num_fixed == N;
    if (nothing_free) {
        for (int v : kept) {
            for (int k = 0; k < std::min(rc, band->num_rhs); ++k) {
                double cx = 0.0;
                for (int i = 0; i < N; ++i) cx += cnstr_copy->matrix[v][i] * fixed_values[k][i];
                if (!(std::fabs(cx - cnstr_copy->rhs[k][v]) <= kConstraintResidualTol))
                    return RDEBUG_REFUSE(2, kCall,
                                         "every unknown fixed, constraint %d of right-hand side %d missed by %g", v, k,
                                         cx - cnstr_copy->rhs[k][v]);
            }
        }
    } else {
        if (!SolvedBand(band, fixed, fixed_values.matrix, num_fixed, solved, kCall)) return 2;
        if (!kept.empty()) {
            SystemHolder rows_kept;
            if (static_cast<int>(kept.size()) == rows) {
                rows_kept.Reset(cnstr_copy.Release());  // every row kept: the copy is the kept rows
            } else {
                rows_kept.Reset(FFU_construct_linear_system(static_cast<int>(kept.size()), N, rc));
                if (!rows_kept)
                    return RDEBUG_REFUSE(2, kCall, "no memory for %d constraint rows", static_cast<int>(kept.size()));
                for (std::size_t l = 0; l < kept.size(); ++l) {
                    std::memcpy(rows_kept->matrix[l], cnstr_copy->matrix[kept[l]], sizeof(double) * N);
                    for (int k = 0; k < rc; ++k) rows_kept->rhs[k][l] = cnstr_copy->rhs[k][kept[l]];
                }
            }
            cnstr_copy.Reset(nullptr);  // the kept rows are all that is read from here on
            if (num_fixed > 0) {
                LINEAR_SYSTEM_INFO* rc_raw = nullptr;
                if (FFM_eliminate_fixed_cnstr(rows_kept.system, fixed.data(), fixed_values.matrix, &rc_raw) != 0)
                    return RDEBUG_REFUSE(2, kCall, "eliminating %d fixed unknowns from the constraints refused",
                                         num_fixed);
                rows_kept.Reset(nullptr);
                active.Reset(rc_raw);
            } else {
                active.Reset(rows_kept.Release());
            }
            // A row left without coefficients must already hold; it cannot enter
            // the Schur complement (it would make it singular).
            std::vector<int> live;
            for (int l = 0; l < active->num_rows; ++l) {
                bool empty = true;
                for (int i = 0; i < active->num_columns && empty; ++i) empty = active->matrix[l][i] == 0.0;
                if (!empty) {
                    live.push_back(l);
                    continue;
                }
                for (int k = 0; k < rc; ++k) {
                    if (!(std::fabs(active->rhs[k][l]) <= kConstraintResidualTol))
                        return RDEBUG_REFUSE(2, kCall, "constraint %d left without free unknowns is missed by %g",
                                             kept[l], active->rhs[k][l]);
                }
            }
            if (live.empty()) {
                active.Reset(nullptr);
            } else if (static_cast<int>(live.size()) < active->num_rows) {
                for (std::size_t l = 0; l < live.size(); ++l) {
                    std::memmove(active->matrix[l], active->matrix[live[l]], sizeof(double) * active->num_columns);
                    for (int k = 0; k < rc; ++k) active->rhs[k][l] = active->rhs[k][live[l]];
                }
                active->num_rows = static_cast<int>(live.size());
            }
        }
        const int band_width = solved->num_columns;
        const bool in_place = again && given_band && PreferBlocked(solved.system);
        if (!active) {
            // Only fixing rows: the reduced energy alone, A x = -b.
            const int status = SolveEnergyAlone(solved.system, true);
            if (status != 0) return status;
        } else if ((PreferBlocked(solved.system)
                        ? SolveBandBlocked(solved.system, active.system, in_place, "FFM_LEQP_sys_band_blocked")
                        : FFM_LEQP_sys_band(solved.system, active.system)) != 0) {
            if (in_place) {
                // The band now holds the factor: the terms make A again.
                SystemHolder fresh((*again)());
                if (!fresh || fresh->num_rows != N || fresh->num_rhs != band_raw_rhs || !IsBand(fresh.system))
                    return RDEBUG_REFUSE(2, kCall, "the least-squares band not made again for the dense solve");
                if (!SolvedBand(fresh, fixed, fixed_values.matrix, num_fixed, solved, kCall)) return 2;
                if (solved->num_columns != band_width)
                    return RDEBUG_REFUSE(2, kCall, "the band made again is %d wide, not %d", solved->num_columns,
                                         band_width);
            }
            SystemHolder dense(DenseFromBand(solved.system));
            if (!dense) return RDEBUG_REFUSE(2, kCall, "no memory for the dense system");
            const int status = FFM_LEQP_sys_full(dense.system, active.system);
            if (status != 0) return status;
            for (int k = 0; k < solved->num_rhs; ++k)
                std::memcpy(solved->rhs[k], dense->rhs[k], sizeof(double) * solved->num_rows);
        }
    }

    // Full solutions: free unknowns from the solved system, fixed ones from their values.
    const int r = nothing_free ? (band ? band->num_rhs : lsq->num_rhs) : solved->num_rhs;
    const int out_rhs = dense_layout ? std::min(r, lsq->num_rhs) : 1;
    for (int k = 0; k < out_rhs; ++k) {
        int next_free = 0;
        for (int v = 0; v < N; ++v) {
            const double value = fixed[v] ? fixed_values[k][v] : solved->rhs[k][next_free++];
            const int target = dense_layout ? v : (N / 3) * (v % 3) + v / 3;
            lsq->rhs[k][target] = value;
        }
    }
    return 0;
}

}  // namespace

int FFM_LEQP_sys_band_reduced(LINEAR_SYSTEM_INFO* lsq, LINEAR_SYSTEM_INFO* cnstr, int n_fix, int dense_layout,
                              int bandwidth) {
    return ReducedSolve(lsq, cnstr, n_fix, dense_layout, bandwidth, nullptr, nullptr);
}

namespace {

// The term call-backs known to add into a system of their own shape that
// they are given (and to refuse one of another shape, changing nothing).
// Others get no system: what they would do with one is theirs.
bool AddsIntoGivenSystem(FFM_term_cb_t term) {
    return term == REBUILD_setup_banded_ls_matrix || term == REBUILD_setup_deriv_energy_matrix;
}

}  // namespace

int FFM_setup_cnstr_lst_sqrs_sys(void* data, FFM_size_cb_t size_cb, FFM_term_cb_t term_a, FFM_term_cb_t term_b,
                                 FFM_cnstr_cb_t cnstr_cb, FFM_term_cb_t term_c, LINEAR_SYSTEM_INFO** lsq_out,
                                 int* n_fix_out, LINEAR_SYSTEM_INFO** cnstr_out) {
    if (!size_cb || !term_a || !lsq_out || !n_fix_out || !cnstr_out)
        return RDEBUG_REFUSE(2, __func__, "no size or term callback, or no output");
    *lsq_out = nullptr;
    *cnstr_out = nullptr;
    *n_fix_out = 0;
    int n = 0, bandwidth = 0, r = 0;
    size_cb(data, &n, &bandwidth, &r);
    if (r < 1 || n < 1)
        return RDEBUG_REFUSE(2, __func__, "size callback gave %d unknowns and %d right-hand sides", n, r);
    // The sum takes the storage of its terms: a term of n rows and fewer
    // columns is in upper band storage, so that terms that keep to the band
    // never make the sum square; the first term becomes the sum itself.
    SystemHolder sum;
    for (FFM_term_cb_t term : {term_a, term_b, term_c}) {
        if (!term) continue;
        // A term that adds into the system it is given writes straight into
        // the sum: no band of its own to clear, add and free.
        const bool into_sum = sum && AddsIntoGivenSystem(term);
        LINEAR_SYSTEM_INFO* t_raw = into_sum ? sum.system : nullptr;
        int status = term(data, &t_raw);
        if (into_sum && t_raw == sum.system) {
            if (status == 0) continue;
            // Refused: the sum may be of another shape than this term, which
            // then changed nothing and makes its own system below. Any other
            // refusal comes again there.
            t_raw = nullptr;
            status = term(data, &t_raw);
        }
        SystemHolder t(t_raw);
        if (status != 0) return RDEBUG_REFUSE(status, __func__, "a term callback refused (%d)", status);
        if (!t) continue;
        // A term of another shape cannot be added entry by entry.
        if (!t->matrix || !t->rhs || t->num_rows != n || t->num_columns < 1 || t->num_columns > n || t->num_rhs != r)
            return RDEBUG_REFUSE(2, __func__, "term of %d x %d with %d right-hand sides for %d unknowns and %d",
                                 t->num_rows, t->num_columns, t->num_rhs, n, r);
        if (!sum) {
            sum.Reset(t.Release());
        } else if (!AddTerm(sum, t.system)) {
            return RDEBUG_REFUSE(2, __func__, "no memory for the sum of %d unknowns", n);
        }
    }
    if (!sum) sum.Reset(FFU_construct_linear_system(n, n, r));
    if (!sum) return RDEBUG_REFUSE(2, __func__, "no memory for %d unknowns", n);
    const int w = sum->num_columns;
    double largest = 0.0;
    for (int i = 0; i < n; ++i) largest = std::max(largest, LargestMagnitude(sum->matrix[i], w));
    if (largest > kScaleThreshold) {
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < w; ++j) sum->matrix[i][j] /= largest;
        }
        for (int k = 0; k < r; ++k) {
            for (int i = 0; i < n; ++i) sum->rhs[k][i] /= largest;
        }
    }
    int n_fix = 0;
    LINEAR_SYSTEM_INFO* cnstr = nullptr;
    if (cnstr_cb) {
        const int status = cnstr_cb(data, &cnstr, &n_fix);
        if (status != 0) {
            if (cnstr) FFU_destruct_linear_system(cnstr);
            return RDEBUG_REFUSE(status, __func__, "the constraint callback refused (%d)", status);
        }
    }
    *lsq_out = sum.Release();
    *n_fix_out = n_fix;
    *cnstr_out = cnstr;
    return 0;
}

namespace {

// FFM_solve_cnstr_lst_sqrs_sys; `again` (may be null) makes the least-squares
// system afresh, which lets the reduced solve factor its band in place, and
// `handed` (may be null) holds cnstr for the reduced solve to take over.
int SolveAssembled(LINEAR_SYSTEM_INFO* lsq, int n_fix, LINEAR_SYSTEM_INFO* cnstr, double** solution,
                   const Reassembly* again, SystemHolder* handed) {
    static constexpr const char* kCall = "FFM_solve_cnstr_lst_sqrs_sys";
    if (!IsValid(lsq) || !solution) return RDEBUG_REFUSE(2, kCall, "least-squares system empty or no solution");
    const int n = lsq->num_rows;
    const int r = lsq->num_rhs;
    double** result = nullptr;
    if (cnstr) {
        if (!IsValid(cnstr) || cnstr->num_columns != n || cnstr->num_rhs < r)
            return RDEBUG_REFUSE(2, kCall,
                                 "constraints empty, or of %d columns and %d right-hand sides for %d unknowns and %d",
                                 cnstr->num_columns, cnstr->num_rhs, n, r);
    }
    // As many constraints as unknowns: the constraints alone decide. Rows
    // beyond n would be cut off, and when they are fixing rows (the last n_fix)
    // the fixed poles would no longer be held: the constrained solve below
    // removes the fixed unknowns first and keeps every row.
    if (cnstr && cnstr->num_rows >= n && !(cnstr->num_rows > n && n_fix > 0)) {
        const int rows = cnstr->num_rows;
        cnstr->num_rows = n;
        SystemHolder square(CopyConstraintRows(cnstr, n));
        cnstr->num_rows = rows;
        if (!square) return RDEBUG_REFUSE(2, kCall, "no memory for %d constraint rows", n);
        const int status = FFM_linear_system(square.system);
        if (status == 0) {
            // Surplus rows are not solved for; a solution that breaks one of
            // them is no answer: the constrained solve below weighs every row.
            if (MeetsConstraints(cnstr, square->rhs, r, kCall, n)) {
                for (int k = 0; k < r; ++k) std::memcpy(solution[k], square->rhs[k], sizeof(double) * n);
                return 0;
            }
        }
        // The first n rows depend on each other (a row given twice): the later
        // rows may still decide, or the energy decides what the constraints
        // leave free. The constrained solve below tells.
    }
    if (cnstr) {
        const int status = ReducedSolve(lsq, cnstr, n_fix, 1, lsq->num_columns - 1, again, handed);
        if (status != 0) return status;
        result = lsq->rhs;
    } else {
        // Unconstrained: A x = -b for every right-hand side (as many as the
        // system has).
        const int status = SolveEnergyAlone(lsq, IsBand(lsq));
        if (status != 0) return status;
        result = lsq->rhs;
    }
    for (int k = 0; k < r; ++k) std::memcpy(solution[k], result[k], sizeof(double) * n);
    return 0;
}

}  // namespace

int FFM_solve_cnstr_lst_sqrs_sys(LINEAR_SYSTEM_INFO* lsq, int n_fix, LINEAR_SYSTEM_INFO* cnstr, double** solution) {
    return SolveAssembled(lsq, n_fix, cnstr, solution, nullptr, nullptr);
}

int FFM_cnstr_lst_sqrs_sys(void* data, FFM_size_cb_t size_cb, FFM_term_cb_t term_a, FFM_term_cb_t term_b,
                           FFM_cnstr_cb_t cnstr_cb, FFM_term_cb_t term_c, double** solution) {
    LINEAR_SYSTEM_INFO* lsq = nullptr;
    LINEAR_SYSTEM_INFO* cnstr = nullptr;
    int n_fix = 0;
    if (FFM_setup_cnstr_lst_sqrs_sys(data, size_cb, term_a, term_b, cnstr_cb, term_c, &lsq, &n_fix, &cnstr) != 0)
        return 2;
    // Should the in-place factor fail, the dense fallback takes the terms anew.
    const Reassembly again = [&]() -> LINEAR_SYSTEM_INFO* {
        LINEAR_SYSTEM_INFO* fresh = nullptr;
        LINEAR_SYSTEM_INFO* no_cnstr = nullptr;
        int no_fix = 0;
        if (FFM_setup_cnstr_lst_sqrs_sys(data, size_cb, term_a, term_b, nullptr, term_c, &fresh, &no_fix, &no_cnstr) !=
            0)
            return nullptr;
        return fresh;
    };
    // The constraints are read by nothing after the solve, which may take them over.
    SystemHolder constraints(cnstr);
    const int status = SolveAssembled(lsq, n_fix, cnstr, solution, &again, &constraints);
    FFU_destruct_linear_system(lsq);
    return status;
}
