// Dense kernels: the square solver with several right-hand sides (LU with
// partial pivoting), the in-place Cholesky factor of a dense matrix and the
// dense triangular substitutions.
#include "numerics/ffm_solvers.h"

#include <bedrock/error.h>
#include <bedrock/memory.h>

#include <Eigen/Dense>

#include <cfloat>
#include <cmath>
#include <cstring>

#include "ffm_triangular.h"

namespace {

// Status of the LU solver for a matrix that is singular to working precision.
constexpr int kLuSingular = 2;

// Scratch block of the host memory manager, given back on every path.
struct Scratch {
    double* data = nullptr;
    ~Scratch() { SM_free(data); }
    bool Allocate(std::size_t count) {
        try {
            data = static_cast<double*>(SM_alloc(count * sizeof(double)));
            return true;
        } catch (const Orvo::Error::Severe& e) {
            if (e.IsOutOfMemory()) return false;
            throw;
        }
    }
};

// Solves the n x n column-major matrix `a` (overwritten by its factors) for the
// m columns of the column-major n x m matrix `b` (overwritten by the solutions).
// Blocked LU with partial pivoting. Returns 0, or kLuSingular when the
// reciprocal condition estimate falls to rounding level or a result is not finite.
int LuSolve(double* a, double* b, int n, int m) {
    Eigen::Map<Eigen::MatrixXd> A(a, n, n);
    Eigen::Map<Eigen::MatrixXd> B(b, n, m);
    Eigen::PartialPivLU<Eigen::Ref<Eigen::MatrixXd>> lu(A);
    const Eigen::MatrixXd& factors = lu.matrixLU();
    for (int i = 0; i < n; ++i) {
        if (!(std::isfinite(factors(i, i))) || factors(i, i) == 0.0) return kLuSingular;
    }
    if (!(lu.rcond() > DBL_EPSILON)) return kLuSingular;
    Eigen::MatrixXd x = lu.solve(B);
    if (!x.allFinite()) return kLuSingular;
    B = x;
    return 0;
}

}  // namespace

int FFM_linear_system(LINEAR_SYSTEM_INFO* system) {
    if (!system || !system->matrix || !system->rhs) return 2;
    const int n = system->num_rows;
    const int m = system->num_rhs;
    if (m < 1 || n < 1 || n != system->num_columns) return 2;
    for (int k = 0; k < m; ++k) {
        if (!system->rhs[k]) return 2;
    }
    const std::size_t nn = static_cast<std::size_t>(n);
    Scratch a, b;
    if (!a.Allocate(nn * nn) || !b.Allocate(nn * static_cast<std::size_t>(m))) return 2;
    // Column-major copies: entry (i, j) of the matrix at a[j n + i]; column k of
    // the right-hand-side matrix is right-hand side k.
    for (int i = 0; i < n; ++i) {
        const double* row = system->matrix[i];
        for (int j = 0; j < n; ++j) a.data[static_cast<std::size_t>(j) * nn + i] = row[j];
    }
    for (int k = 0; k < m; ++k) std::memcpy(b.data + static_cast<std::size_t>(k) * nn, system->rhs[k], nn * sizeof(double));
    const int status = LuSolve(a.data, b.data, n, m);
    if (status != 0) return status;
    for (int k = 0; k < m; ++k) std::memcpy(system->rhs[k], b.data + static_cast<std::size_t>(k) * nn, nn * sizeof(double));
    return 0;
}

int FFM_cholesky_full(double** matrix, int n) {
    if (!matrix || n < 1) return 2;
    // In place over the lower triangle: L(i, j) replaces a(i, j), which is read
    // only to compute it; the whole matrix is the band.
    numerics::detail::CholeskyInPlace(n, n, [matrix](int i, int j) -> double& { return matrix[i][j]; });
    for (int i = 0; i < n; ++i) {
        for (int j = i + 1; j < n; ++j) matrix[i][j] = matrix[j][i];
    }
    return 0;
}

int FFM_forward_subst_full(double** lower, int n, double* x) {
    if (!lower || !x || n < 1) return 2;
    numerics::detail::ForwardSubstitute(n, n - 1, [lower](int i, int j) { return lower[i][j]; }, x);
    return 0;
}

int FFM_backward_subst_full(double** upper, int n, double* x) {
    if (!upper || !x || n < 1) return 2;
    numerics::detail::BackSubstitute(n, n - 1, [upper](int i, int l) { return upper[i][l]; }, x);
    return 0;
}
