// Blocked banded Cholesky through the system's LAPACK (dpbtrf, and dtbtrs for the substitutions), so that
// an optimised LAPACK serves when installed.
#include "ffm_band_blocked.h"

#include <algorithm>
#include <cmath>

#include "ffm_triangular.h"

extern "C" {
void dpbtrf_(const char* uplo, const int* n, const int* kd, double* ab, const int* ldab, int* info);
void dtbtrs_(const char* uplo, const char* trans, const char* diag, const int* n, const int* kd, const int* nrhs,
             const double* ab, const int* ldab, double* b, const int* ldb, int* info);
}

namespace numerics::detail {

bool BlockedBandCholesky::Factor(const double* const* band, int n, int w, const char* call) {
    n_ = n;
    w_ = w;
    // Upper band row j, (j, j + k) at k, is lower band column j, (j + k, j) at k.
    factor_.assign(static_cast<std::size_t>(n) * w, 0.0);
    for (int j = 0; j < n; ++j) {
        const int last = std::min(w - 1, n - 1 - j);
        std::copy(band[j], band[j] + last + 1, factor_.data() + static_cast<std::size_t>(j) * w);
    }
    const char uplo = 'L';
    const int kd = w - 1;
    int info = 0;
    dpbtrf_(&uplo, &n, &kd, factor_.data(), &w, &info);
    if (info != 0)
        return RDEBUG_REFUSE(false, call, "band of %d rows not positive definite at row %d (%d)", n, info - 1, info);
    // dpbtrf stops only at a pivot not above 0 (or not a number); a pivot
    // d = L(j, j)^2 at rounding level of its original diagonal is refused too.
    for (int j = 0; j < n; ++j) {
        const double original = band[j][0];
        const double l = factor_[static_cast<std::size_t>(j) * w];
        if (!(original > 0.0) || !(l * l > kRelativePivotFloor * original))
            return RDEBUG_REFUSE(false, call, "row %d: pivot %g not above %g of its diagonal %g", j, l * l,
                                 kRelativePivotFloor, original);
    }
    return true;
}

namespace {

// The checked factor has a positive diagonal, so dtbtrs never finds it singular.
void Substitute(char trans, int n, int w, const double* factor, double* x, int count) {
    if (count < 1 || n < 1) return;
    const char uplo = 'L', diag = 'N';
    const int kd = w - 1;
    int info = 0;
    dtbtrs_(&uplo, &trans, &diag, &n, &kd, &count, factor, &w, x, &n, &info);
}

}  // namespace

void BlockedBandCholesky::Forward(double* x, int count) const { Substitute('N', n_, w_, factor_.data(), x, count); }

void BlockedBandCholesky::Back(double* x, int count) const { Substitute('T', n_, w_, factor_.data(), x, count); }

}  // namespace numerics::detail
