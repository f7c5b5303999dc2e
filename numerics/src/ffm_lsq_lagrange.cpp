// The dense Lagrange solver of equality-constrained least squares: minimise
// 1/2 x'Ax + b'x subject to C x = d for one or several right-hand sides, by the
// Lagrange system [A C'; C 0], over the independent constraint rows when some
// depend on others (the other solvers are listed in ffm_lsq_internal.h).
#include "numerics/ffm_solvers.h"

#include <bedrock/debug.h>
#include <bedrock/error.h>
#include <bedrock/memory.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "ffm_lsq_internal.h"

using namespace numerics::detail;

namespace {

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

}  // namespace

bool numerics::detail::MeetsConstraints(const LINEAR_SYSTEM_INFO* cnstr, double* const* x, int r, const char* call,
                                        int first) {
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
