// Banded kernels: the root-free Cholesky solver of symmetric positive definite
// band systems, the Cholesky factor of a band, triangular substitutions in band
// storage and the transpose of a triangular band. All work inside the band:
// time O(n w^2), no scratch memory beyond the band itself.
#include "numerics/ffm_solvers.h"

#include <algorithm>
#include <cmath>

#include "bedrock/debug.h"
#include "ffm_triangular.h"
#include "numera/vector.h"

namespace {

using Orvo::Math::AllFinite;

}  // namespace

int FFM_sym_sys_band(LINEAR_SYSTEM_INFO* system) {
    if (!system || !system->matrix || !system->rhs)
        return RDEBUG_REFUSE(2, __func__, "no system, matrix or right-hand sides");
    const int n = system->num_rows;
    const int w = system->num_columns;
    const int m = system->num_rhs;
    if (n < 1 || w < 1 || m < 0)
        return RDEBUG_REFUSE(2, __func__, "%d rows, band width %d, %d right-hand sides", n, w, m);
    double** a = system->matrix;
    double** b = system->rhs;
    for (int j = 0; j < n; ++j) {
        if (!AllFinite(a[j], std::min(w, n - j))) return RDEBUG_REFUSE(2, __func__, "band row %d not finite", j);
    }
    for (int k = 0; k < m; ++k) {
        if (!b[k] || !AllFinite(b[k], n))
            return RDEBUG_REFUSE(2, __func__, "right-hand side %d missing or not finite", k);
    }

    auto row = [a](int j) { return a[j]; };
    // The factorisation says which pivot failed.
    if (!numerics::detail::FactorBandLDL(n, w, row, __func__)) return 2;
    numerics::detail::SolveBandLDL(n, w, row, m, [b](int j, int v) -> double& { return b[v][j]; });
    return 0;
}

int FFM_cholesky_band(double** band, int n, int w) {
    if (!band || n < 1 || w < 1) return RDEBUG_REFUSE(2, __func__, "no band, or %d rows of width %d", n, w);
    // Up-looking Cholesky in place: column i of the upper band (entries (j, i),
    // j = i-w+1 .. i) becomes column i of L', since L(i, j) is stored at (j, i).
    // Outside the band L is zero, so every sum runs over the band only.
    numerics::detail::CholeskyInPlace(n, w, [band](int i, int j) -> double& { return band[j][i - j]; });
    // Positions beyond the last row hold no entry of L'.
    for (int i = std::max(0, n - w + 1); i < n; ++i) {
        for (int k = n - i; k < w; ++k) band[i][k] = 0.0;
    }
    return 0;
}

int FFM_forward_subst_band(double** lower_band, int n, int h, double* x) {
    if (!lower_band || !x || n < 1 || h < 0 || h >= n)
        return RDEBUG_REFUSE(2, __func__, "no band or vector, or %d rows of half bandwidth %d", n, h);
    numerics::detail::ForwardSubstitute(
        n, h, [lower_band](int i, int j) { return lower_band[i][i - j]; }, x);
    return 0;
}

int FFM_backward_subst_band(double** upper_band, int n, int h, double* x) {
    if (!upper_band || !x || n < 1 || h < 0 || h >= n)
        return RDEBUG_REFUSE(2, __func__, "no band or vector, or %d rows of half bandwidth %d", n, h);
    numerics::detail::BackSubstitute(
        n, h, [upper_band](int i, int l) { return upper_band[i][l - i]; }, x);
    return 0;
}

double** FFM_transpose_band(double** upper_band, int n, int h) {
    if (!upper_band || n <= 0 || h < 0 || h >= n)
        return RDEBUG_REFUSE(nullptr, __func__, "no band, or %d rows of half bandwidth %d", n, h);
    double** lower = FFU_construct_matrix_ff(n, h + 1);
    if (!lower) return RDEBUG_REFUSE(nullptr, __func__, "no memory for the transpose");
    for (int i = 0; i < n; ++i) {
        const int last = std::min(h, i);
        for (int k = 0; k <= last; ++k) lower[i][k] = upper_band[i - k][k];
    }
    return lower;
}
