// The Cholesky factor and the triangular substitutions of the freeform
// numerics, written once over an accessor to the factor's entries, so that the
// dense forms (full n x n rows) and the banded forms (band storage) run the same
// arithmetic; the dense forms are the banded ones with the whole matrix as band.
#pragma once

#include <algorithm>
#include <cmath>

namespace numerics::detail {

// The pivot rule of the symmetric factorisations (L D Lt and L Lt alike): a
// pivot d, the diagonal entry left after the earlier rows are taken off, is
// positive only above this fraction of the row's original diagonal. Below it
// the row is a combination of the earlier ones up to rounding (the error of d
// is a few units of rounding of the original diagonal), so the matrix is
// singular or indefinite to working precision in that direction.
inline constexpr double kRelativePivotFloor = 1e-14;

// Cholesky factor L (A = L Lt) in place, no pivoting, for a matrix whose lower
// half-band holds w entries per row (the diagonal included). L(i, j), j <= i,
// names the storage of entry (i, j): A's entry before, L's entry after. A
// column whose pivot is zero stays zero, and a pivot that is not positive
// (kRelativePivotFloor) becomes zero, so a semi-definite matrix yields a factor
// with zero columns: the rows that depend on earlier ones.
template <class Entry>
void CholeskyInPlace(int n, int w, Entry&& L) {
    for (int i = 0; i < n; ++i) {
        const int s = std::max(0, i - w + 1);
        for (int j = s; j < i; ++j) {
            const double diag = L(j, j);
            if (diag == 0.0) {
                L(i, j) = 0.0;
                continue;
            }
            double sum = L(i, j);
            for (int k = std::max(s, j - w + 1); k < j; ++k) sum -= L(i, k) * L(j, k);
            L(i, j) = sum / diag;
        }
        const double original = L(i, i);
        double d = original;
        for (int k = s; k < i; ++k) d -= L(i, k) * L(i, k);
        L(i, i) = original > 0.0 && d > kRelativePivotFloor * original ? std::sqrt(d) : 0.0;
    }
}

// x = L^-1 x for a lower-triangular L of half bandwidth h; a zero diagonal
// entry never divides: that unknown becomes 1.
template <class Entry>
void ForwardSubstitute(int n, int h, Entry&& L, double* x) {
    for (int i = 0; i < n; ++i) {
        double v = x[i];
        for (int j = std::max(0, i - h); j < i; ++j) v -= L(i, j) * x[j];
        const double diag = L(i, i);
        x[i] = diag != 0.0 ? v / diag : 1.0;
    }
}

// x = U^-1 x for an upper-triangular U of half bandwidth h; a zero diagonal
// entry never divides: that unknown becomes 1.
template <class Entry>
void BackSubstitute(int n, int h, Entry&& U, double* x) {
    for (int i = n - 1; i >= 0; --i) {
        double v = x[i];
        const int last = std::min(n - 1, i + h);
        for (int l = i + 1; l <= last; ++l) v -= U(i, l) * x[l];
        const double diag = U(i, i);
        x[i] = diag != 0.0 ? v / diag : 1.0;
    }
}

}  // namespace numerics::detail
