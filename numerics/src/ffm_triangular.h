// The symmetric factorisations and the triangular substitutions of the freeform
// numerics, each written once: the Cholesky factor and the substitutions over
// an accessor to the factor's entries, so that the dense forms (full n x n
// rows) and the banded forms (band storage) run the same arithmetic (the dense
// forms are the banded ones with the whole matrix as band); the root-free
// Cholesky factor L D Lt of a band over its rows, which the banded solver and
// the B-spline fit's normal equations share.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "bedrock/debug.h"

namespace numerics::detail {

// The pivot rule of the symmetric factorisations (L D Lt and L Lt alike): a
// pivot d, the diagonal entry left after the earlier rows are taken off, is
// positive only above this fraction of the row's original diagonal. Below it
// the row is a combination of the earlier ones up to rounding (the error of d
// is a few units of rounding of the original diagonal), so the matrix is
// singular or indefinite to working precision in that direction.
inline constexpr double kRelativePivotFloor = 1e-14;

// Row i of a substitution divided by its diagonal entry d (by its reciprocal,
// one division per row); a zero d sets the row to 1.
inline void ScaleRow(double d, double* row, std::size_t count) {
    if (d == 0.0) {
        std::fill(row, row + count, 1.0);
        return;
    }
    const double inv = 1.0 / d;
    for (std::size_t v = 0; v < count; ++v) row[v] *= inv;
}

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

// X = L^-1 X for a lower-triangular L of half bandwidth h, X holding `count`
// vectors side by side (row i of X at x + i count, so that the vectors'
// independent substitutions run together). A zero diagonal entry never
// divides: that row of X becomes 1.
template <class Entry>
void ForwardSubstitute(int n, int h, Entry&& L, double* x, int count = 1) {
    const std::size_t c = static_cast<std::size_t>(count);
    for (int i = 0; i < n; ++i) {
        double* xi = x + i * c;
        for (int j = std::max(0, i - h); j < i; ++j) {
            const double l = L(i, j);
            const double* xj = x + j * c;
            for (std::size_t v = 0; v < c; ++v) xi[v] -= l * xj[v];
        }
        ScaleRow(L(i, i), xi, c);
    }
}

// X = U^-1 X for an upper-triangular U of half bandwidth h, X as above.
template <class Entry>
void BackSubstitute(int n, int h, Entry&& U, double* x, int count = 1) {
    const std::size_t c = static_cast<std::size_t>(count);
    for (int i = n - 1; i >= 0; --i) {
        double* xi = x + i * c;
        const int last = std::min(n - 1, i + h);
        for (int l = i + 1; l <= last; ++l) {
            const double u = U(i, l);
            const double* xl = x + l * c;
            for (std::size_t v = 0; v < c; ++v) xi[v] -= u * xl[v];
        }
        ScaleRow(U(i, i), xi, c);
    }
}

// Root-free Cholesky A = L D Lt of a symmetric band in place, no pivoting:
// row(j) points at the n-row band's row j, holding A(j, j + l) at position l
// for l < w (positions past the last row are not read). Afterwards position 0
// holds d(j) and position l the multiplier L(j + l, j). False when the band is
// not positive definite to working precision (kRelativePivotFloor; a row's
// original diagonal not above 0 included), said as a refusal of `call`; the
// band is then part-factored.
template <class Row>
bool FactorBandLDL(int n, int w, Row&& row, const char* call) {
    for (int j = 0; j < n; ++j) {
        const int s = std::max(0, j - w + 1);
        double* row_j = row(j);
        const double original = row_j[0];
        const int last = std::min(w - 1, n - 1 - j);
        double d = original;
        // Row r < j holds at position j - r the undivided value L(j, r) d(r),
        // and at later positions entries still to be reduced by the rows
        // between r and j.
        for (int r = s; r < j; ++r) {
            double* row_r = row(r);
            const int off = j - r;
            const double u = row_r[off];
            const double l_jr = u / row_r[0];
            d -= u * l_jr;
            row_r[off] = l_jr;
            // Entries (j, j + l) lose L(j, r) a(r, j + l) for every j + l still
            // in row r's band: a contiguous run of both rows.
            const int run = std::min(last, r + w - 1 - j);
            const double* src = row_r + off;
            for (int l = 1; l <= run; ++l) row_j[l] -= l_jr * src[l];
        }
        if (!(original > 0.0) || !(d > kRelativePivotFloor * original))
            return RDEBUG_REFUSE(false, call, "row %d: pivot %g not above %g of its diagonal %g", j, d,
                                 kRelativePivotFloor, original);
        row_j[0] = d;
    }
    return true;
}

// Solves L D Lt x = b with the factors of FactorBandLDL, for `count` right-hand
// sides: value(j, v) is entry j of right-hand side v, overwritten by the solution.
template <class Row, class Value>
void SolveBandLDL(int n, int w, Row&& row, int count, Value&& value) {
    // Forward substitution with L, column by column (row j of the band holds
    // L(j + l, j) at position l), then D^-1 and back substitution with Lt.
    for (int j = 0; j < n; ++j) {
        const double* row_j = row(j);
        const int last = std::min(w - 1, n - 1 - j);
        for (int v = 0; v < count; ++v) {
            const double xj = value(j, v);
            for (int l = 1; l <= last; ++l) value(j + l, v) -= xj * row_j[l];
        }
    }
    for (int j = n - 1; j >= 0; --j) {
        const double* row_j = row(j);
        const int last = std::min(w - 1, n - 1 - j);
        for (int v = 0; v < count; ++v) {
            double x = value(j, v) / row_j[0];
            for (int l = 1; l <= last; ++l) x -= value(j + l, v) * row_j[l];
            value(j, v) = x;
        }
    }
}

}  // namespace numerics::detail
