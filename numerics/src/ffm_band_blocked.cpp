// Blocked banded Cholesky through the system's LAPACK (dpbtrf, and dtbtrs for the substitutions), so that
// an optimised LAPACK serves when installed.
#include "ffm_band_blocked.h"

#include <bedrock/error.h>
#include <bedrock/memory.h>

#include <algorithm>
#include <vector>

#include "band_store.h"
#include "ffm_triangular.h"

extern "C" {
void dpbtrf_(const char* uplo, const int* n, const int* kd, double* ab, const int* ldab, int* info);
void dtbtrs_(const char* uplo, const char* trans, const char* diag, const int* n, const int* kd, const int* nrhs,
             const double* ab, const int* ldab, double* b, const int* ldb, int* info);
}

namespace numerics::detail {

BlockedBandCholesky::~BlockedBandCholesky() {
    if (owned_) Orvo::Numerics::BandStore::Give(factor_);
}

bool BlockedBandCholesky::Factor(const double* const* band, int n, int w, const char* call) {
    if (owned_) Orvo::Numerics::BandStore::Give(factor_);
    factor_ = nullptr;
    owned_ = false;
    n_ = n;
    w_ = w;
    ld_ = w;
    const std::size_t size = static_cast<std::size_t>(n) * w;
    try {
        factor_ = Orvo::Numerics::BandStore::Take(size, false);
        owned_ = true;
    } catch (const Orvo::Error::Severe& e) {
        if (!e.IsOutOfMemory()) throw;
        return RDEBUG_REFUSE(false, call, "no memory for a band of %d rows of %d", n, w);
    }
    // Upper band row j, (j, j + k) at k, is lower band column j, (j + k, j) at k;
    // positions past the last row are not read by LAPACK but kept defined.
    for (int j = 0; j < n; ++j) {
        const int last = std::min(w - 1, n - 1 - j);
        double* column = factor_ + static_cast<std::size_t>(j) * w;
        std::copy(band[j], band[j] + last + 1, column);
        std::fill(column + last + 1, column + w, 0.0);
    }
    return FactorAndCheck([band](int j) { return band[j][0]; }, call);
}

bool BlockedBandCholesky::FactorInPlace(double* const* band, int n, int w, const char* call) {
    if (owned_) Orvo::Numerics::BandStore::Give(factor_);
    owned_ = false;
    factor_ = nullptr;
    n_ = n;
    w_ = w;
    ld_ = n > 1 ? static_cast<int>(band[1] - band[0]) : w;
    for (int j = 1; j < n; ++j)
        if (band[j] != band[0] + static_cast<std::ptrdiff_t>(j) * ld_ || ld_ < w)
            return RDEBUG_REFUSE(false, call, "band rows not one block of stride at least %d", w);
    factor_ = band[0];
    // The pivot rule reads the original diagonal, which the factor overwrites.
    std::vector<double> diagonal(static_cast<std::size_t>(n));
    for (int j = 0; j < n; ++j) diagonal[j] = band[j][0];
    return FactorAndCheck([&diagonal](int j) { return diagonal[j]; }, call);
}

template <class Diagonal>
bool BlockedBandCholesky::FactorAndCheck(Diagonal diagonal, const char* call) {
    const int n = n_, w = w_, ld = ld_;
    const char uplo = 'L';
    const int kd = w - 1;
    int info = 0;
    dpbtrf_(&uplo, &n, &kd, factor_, &ld, &info);
    if (info != 0)
        return RDEBUG_REFUSE(false, call, "band of %d rows not positive definite at row %d (%d)", n, info - 1, info);
    // dpbtrf stops only at a pivot not above 0 (or not a number); a pivot
    // d = L(j, j)^2 at rounding level of its original diagonal is refused too.
    for (int j = 0; j < n; ++j) {
        const double original = diagonal(j);
        const double l = factor_[static_cast<std::size_t>(j) * ld];
        if (!(original > 0.0) || !(l * l > kRelativePivotFloor * original))
            return RDEBUG_REFUSE(false, call, "row %d: pivot %g not above %g of its diagonal %g", j, l * l,
                                 kRelativePivotFloor, original);
    }
    return true;
}

namespace {

// The checked factor has a positive diagonal, so dtbtrs never finds it singular.
void Substitute(char trans, int n, int w, int ld, const double* factor, double* x, int count) {
    if (count < 1 || n < 1) return;
    const char uplo = 'L', diag = 'N';
    const int kd = w - 1;
    int info = 0;
    dtbtrs_(&uplo, &trans, &diag, &n, &kd, &count, factor, &ld, x, &n, &info);
}

}  // namespace

void BlockedBandCholesky::Forward(double* x, int count) const {
    // L is lower triangular: a vector whose first f entries are zero keeps them,
    // and its other entries solve the trailing system from row f. A constraint
    // row names the poles near one place, so this skips much of the
    // substitution. The vectors go through together, column by column of L (as
    // LAPACK's dtbsv does for one), so that the band, which is far larger than
    // the caches, is read once for all of them rather than once each.
    if (count < 1 || n_ < 1) return;
    std::vector<int> first(static_cast<std::size_t>(count));
    int start = n_;
    for (int v = 0; v < count; ++v) {
        const double* column = x + static_cast<std::size_t>(v) * n_;
        int f = 0;
        while (f < n_ && column[f] == 0.0) ++f;
        first[v] = f;
        start = std::min(start, f);
    }
    for (int j = start; j < n_; ++j) {
        const double* __restrict l = factor_ + static_cast<std::size_t>(j) * ld_;
        const int last = std::min(w_ - 1, n_ - 1 - j);
        for (int v = 0; v < count; ++v) {
            if (j < first[v]) continue;
            double* __restrict column = x + static_cast<std::size_t>(v) * n_ + j;
            if (column[0] == 0.0) continue;
            const double t = column[0] /= l[0];
            for (int k = 1; k <= last; ++k) column[k] -= t * l[k];
        }
    }
}

void BlockedBandCholesky::Back(double* x, int count) const { Substitute('T', n_, w_, ld_, factor_, x, count); }

}  // namespace numerics::detail
