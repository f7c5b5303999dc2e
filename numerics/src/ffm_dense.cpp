// Dense kernels: the square solver with several right-hand sides (a copy
// handed to the host's LU solver), the in-place Cholesky factor of a dense
// matrix and the dense triangular substitutions.
#include "numerics/ffm_solvers.h"

#include <bedrock/debug.h>
#include <bedrock/error.h>
#include <bedrock/memory.h>
#include <numera/solve.h>

#include <cstdint>
#include <cstring>

#include "ffm_triangular.h"

namespace {

// Scratch row-pointer matrices of the host memory manager in one block (rows
// of one matrix contiguous, nothing zeroed), given back on every path.
struct ScratchMatrices {
    void* block = nullptr;
    ~ScratchMatrices() { SM_free(block); }
    // Rows of n x n (the matrix) and of n x m (the right-hand sides by column).
    bool Allocate(std::size_t n, std::size_t m, double*** a, double*** b) {
        const std::size_t bytes = (2 * n) * sizeof(double*) + (n * n + n * m) * sizeof(double);
        try {
            block = SM_alloc(bytes);
        } catch (const Orvo::Error::Severe& e) {
            if (e.IsOutOfMemory()) return false;
            throw;
        }
        double** rows = static_cast<double**>(block);
        double* data = reinterpret_cast<double*>(rows + 2 * n);
        for (std::size_t i = 0; i < n; ++i) rows[i] = data + i * n;
        for (std::size_t i = 0; i < n; ++i) rows[n + i] = data + n * n + i * m;
        *a = rows;
        *b = rows + n;
        return true;
    }
};

}  // namespace

int FFM_linear_system(LINEAR_SYSTEM_INFO* system) {
    if (!system || !system->matrix || !system->rhs)
        return RDEBUG_REFUSE(2, __func__, "no system, matrix or right-hand sides");
    const int n = system->num_rows;
    const int m = system->num_rhs;
    if (m < 1 || n < 1 || n != system->num_columns)
        return RDEBUG_REFUSE(2, __func__, "%d x %d matrix, %d right-hand sides", n, system->num_columns, m);
    for (int i = 0; i < n; ++i) {
        if (!system->matrix[i]) return RDEBUG_REFUSE(2, __func__, "matrix row %d missing", i);
    }
    for (int k = 0; k < m; ++k) {
        if (!system->rhs[k]) return RDEBUG_REFUSE(2, __func__, "right-hand side %d missing", k);
    }
    const std::size_t nn = static_cast<std::size_t>(n), mm = static_cast<std::size_t>(m);
    if (nn > (SIZE_MAX / sizeof(double) - 2 * nn) / (nn + mm))
        return RDEBUG_REFUSE(2, __func__, "order %d too large to copy", n);
    ScratchMatrices scratch;
    double** a = nullptr;
    double** b = nullptr;
    if (!scratch.Allocate(nn, mm, &a, &b)) return RDEBUG_REFUSE(2, __func__, "no memory for a copy of order %d", n);
    // The solver works on copies: the system's matrix is kept, and its
    // right-hand sides change only on success. Column k of b is right-hand side k.
    for (int i = 0; i < n; ++i) std::memcpy(a[i], system->matrix[i], nn * sizeof(double));
    for (int k = 0; k < m; ++k) {
        const double* rhs = system->rhs[k];
        for (int i = 0; i < n; ++i) b[i][k] = rhs[i];
    }
    // SOLVE_lu_solver says which condition failed.
    const int status = SOLVE_lu_solver(a, b, n, m);
    if (status != 0) return RDEBUG_REFUSE(status, __func__, "dense solve of order %d refused (%d)", n, status);
    for (int k = 0; k < m; ++k) {
        double* rhs = system->rhs[k];
        for (int i = 0; i < n; ++i) rhs[i] = b[i][k];
    }
    return 0;
}

int FFM_cholesky_full(double** matrix, int n) {
    if (!matrix || n < 1) return RDEBUG_REFUSE(2, __func__, "no matrix, or order %d", n);
    // In place over the lower triangle: L(i, j) replaces a(i, j), which is read
    // only to compute it; the whole matrix is the band.
    numerics::detail::CholeskyInPlace(n, n, [matrix](int i, int j) -> double& { return matrix[i][j]; });
    for (int i = 0; i < n; ++i) {
        for (int j = i + 1; j < n; ++j) matrix[i][j] = matrix[j][i];
    }
    return 0;
}

int FFM_forward_subst_full(double** lower, int n, double* x) {
    if (!lower || !x || n < 1) return RDEBUG_REFUSE(2, __func__, "no matrix or vector, or order %d", n);
    numerics::detail::ForwardSubstitute(
        n, n - 1, [lower](int i, int j) { return lower[i][j]; }, x);
    return 0;
}

int FFM_backward_subst_full(double** upper, int n, double* x) {
    if (!upper || !x || n < 1) return RDEBUG_REFUSE(2, __func__, "no matrix or vector, or order %d", n);
    numerics::detail::BackSubstitute(
        n, n - 1, [upper](int i, int l) { return upper[i][l]; }, x);
    return 0;
}
