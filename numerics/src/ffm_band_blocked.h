// The blocked Cholesky factor of a large symmetric band: LAPACK's dpbtrf, which
// works on blocks of the band with matrix-matrix products and so runs many times
// faster than the row-by-row factor of FFM_sym_sys_band once the band is a few
// dozen wide. The constrained solver uses it for large systems; the row-by-row
// factor stays the solver of small ones and the reference.
#pragma once

#include <cstddef>

namespace numerics::detail {

class BlockedBandCholesky {
public:
    BlockedBandCholesky() = default;
    ~BlockedBandCholesky();
    BlockedBandCholesky(const BlockedBandCholesky&) = delete;
    BlockedBandCholesky& operator=(const BlockedBandCholesky&) = delete;

    // Factors the symmetric matrix of n rows held in upper band storage (row i
    // holds (i, i + k) at position k < w; positions past the last row are not
    // read) into a copy. False, said as a refusal of `call`, when the copy's
    // memory is not there or a pivot d is
    // not above kRelativePivotFloor of its row's original diagonal (the rule of
    // the row-by-row factor: the matrix is only semi-definite, indefinite or not
    // finite to working precision).
    bool Factor(const double* const* band, int n, int w, const char* call);
    // The same factor written over the band itself, whose rows must be one
    // contiguous block (row j at band[0] + j s, s >= w, as the linear-system
    // records make them; a band narrowed to the width it uses keeps its row
    // stride): no second band is held. The band is then L and no longer A;
    // a caller that may need A again (a fallback solve) must make it afresh.
    bool FactorInPlace(double* const* band, int n, int w, const char* call);

    // X = L^-1 X (forward) and X = L'^-1 X (back) with A = L L', for `count`
    // vectors of n values, vector v at x + v n.
    void Forward(double* x, int count) const;
    void Back(double* x, int count) const;

private:
    int n_ = 0;
    int w_ = 0;
    int ld_ = 0;  // doubles from one column of L to the next
    // The band of L in LAPACK's lower band storage: column j holds L(j + k, j)
    // at j w + k, which is the layout of upper band storage row by row. It comes
    // from the band store (band_store.h), which keeps it for the next fit of a
    // rebuild. Not ours (left alone when freed) after FactorInPlace.
    double* factor_ = nullptr;
    bool owned_ = false;

    // dpbtrf over factor_, then the pivot rule against the original diagonal
    // (diagonal(j), read before the factor overwrites anything when in place).
    template <class Diagonal>
    bool FactorAndCheck(Diagonal diagonal, const char* call);
};

}  // namespace numerics::detail
