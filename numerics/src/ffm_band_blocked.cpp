// Blocked banded Cholesky through the system's LAPACK (dpbtrf; dtrsm and dgemm for the forward substitution,
// dtbtrs for the back substitution), so that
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
void dtrsm_(const char* side, const char* uplo, const char* transa, const char* diag, const int* m, const int* n,
            const double* alpha, const double* a, const int* lda, double* b, const int* ldb);
void dgemm_(const char* transa, const char* transb, const int* m, const int* n, const int* k, const double* alpha,
            const double* a, const int* lda, const double* b, const int* ldb, const double* beta, double* c,
            const int* ldc);
}

namespace numerics::detail {

namespace {
// Columns of L per block of the forward substitution (dpbtrf's own block).
constexpr int kSubstitutionBlock = 32;
}  // namespace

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
    // substitution. The vectors are taken in the order of their first non-zero
    // entry, so that those under way at any row are a leading run of them, and
    // the substitution goes by blocks of columns of L as dpbtrf factors: a
    // triangular solve of the block's rows, then matrix products for the rows
    // below it that the band reaches. The band, far larger than the caches, is
    // so read once for all vectors, and the products run at matrix speed.
    if (count < 1 || n_ < 1) return;
    const int n = n_;
    const std::size_t stride = static_cast<std::size_t>(n);
    std::vector<int> first(static_cast<std::size_t>(count)), order(static_cast<std::size_t>(count));
    for (int v = 0; v < count; ++v) {
        const double* column = x + static_cast<std::size_t>(v) * stride;
        int f = 0;
        while (f < n && column[f] == 0.0) ++f;
        first[v] = f;
        order[v] = v;
    }
    std::stable_sort(order.begin(), order.end(), [&first](int a, int b) { return first[a] < first[b]; });
    // The vectors are put in that order in place (and back at the end),
    // following the permutation's cycles through one vector of scratch.
    std::vector<double> spare;
    auto gather = [&](const std::vector<int>& from) {  // vector v takes vector from[v]
        std::vector<char> done(static_cast<std::size_t>(count), 0);
        for (int s = 0; s < count; ++s) {
            if (done[s] || from[s] == s) continue;
            spare.assign(x + s * stride, x + (s + 1) * stride);
            int at = s;
            while (from[at] != s) {
                std::copy(x + from[at] * stride, x + (from[at] + 1) * stride, x + at * stride);
                done[at] = 1;
                at = from[at];
            }
            std::copy(spare.begin(), spare.end(), x + at * stride);
            done[at] = 1;
        }
    };
    bool in_order = true;
    for (int v = 0; v < count; ++v) in_order = in_order && order[v] == v;
    if (!in_order) gather(order);
    double* const y = x;
    // L(i, j) = factor_[j ld + i - j] = factor_[i + j (ld - 1)]: within the band,
    // L is a general column-major matrix of leading dimension ld - 1.
    const int ldm = ld_ - 1;
    const int start = first[order[0]];
    if (w_ == 1) {
        for (int v = 0; v < count; ++v)
            for (int j = std::max(start, first[order[v]]); j < n; ++j)
                y[v * stride + j] /= factor_[static_cast<std::size_t>(j) * ld_];
    } else {
        const int block = std::min(kSubstitutionBlock, w_ - 1);
        std::vector<double> corner(static_cast<std::size_t>(block) * block);
        const char left = 'L', lower = 'L', no = 'N';
        const double one = 1.0, minus = -1.0;
        const int ldy = n;
        int active = 0;
        for (int j0 = start; j0 < n; j0 += block) {
            const int b = std::min(block, n - j0);
            while (active < count && first[order[active]] < j0 + b) ++active;
            const double* diagonal = factor_ + j0 + static_cast<std::size_t>(j0) * ldm;
            double* top = y + j0;
            dtrsm_(&left, &lower, &no, &no, &b, &active, &one, diagonal, &ldm, top, &ldy);
            // rows j0 + b to j0 + w - 1: every column of the block reaches them
            const int below = std::min(n, j0 + w_) - (j0 + b);
            if (below > 0)
                dgemm_(&no, &no, &below, &active, &b, &minus, diagonal + b, &ldm, top, &ldy, &one, top + b, &ldy);
            // rows j0 + w to j0 + w + b - 2: column c of the block reaches row
            // j0 + w + a only when c > a, so the band's corner is copied into a
            // full block with zeros where the band ends
            const int rest = std::min(n, j0 + w_ + b - 1) - (j0 + w_);
            if (rest > 0) {
                for (int c = 0; c < b; ++c)
                    for (int a = 0; a < rest; ++a)
                        corner[a + static_cast<std::size_t>(c) * rest] =
                            c > a ? factor_[static_cast<std::size_t>(j0 + c) * ld_ + (w_ + a - c)] : 0.0;
                dgemm_(&no, &no, &rest, &active, &b, &minus, corner.data(), &rest, top, &ldy, &one, top + w_, &ldy);
            }
        }
    }
    if (!in_order) {
        std::vector<int> back(static_cast<std::size_t>(count));
        for (int v = 0; v < count; ++v) back[order[v]] = v;
        gather(back);
    }
}

void BlockedBandCholesky::Back(double* x, int count) const { Substitute('T', n_, w_, ld_, factor_, x, count); }

}  // namespace numerics::detail
