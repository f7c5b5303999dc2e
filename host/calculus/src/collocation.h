// The banded collocation system of interpolation (points and derivative
// conditions at their parameters), solved without pivoting where B-spline
// collocation allows it and by LAPACK's banded LU (dgbsv) otherwise.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/memory.h"
#include "numera/vector.h"

extern "C" {
void dgbsv_(const int* n, const int* kl, const int* ku, const int* nrhs, double* ab, const int* ldab, int* ipiv,
            double* b, const int* ldb, int* info);
}

namespace calculus::detail {

// Scratch arrays in the host's memory pools.
using HostVector = std::vector<double, Orvo::Memory::SMAlloc<double>>;

// A pivot of the collocation system's elimination below this fraction of its
// row's largest original entry sends the system to the pivoting solver.
constexpr double kCollocationPivot = 1e-10;

// The banded collocation system of an interpolation with three right-hand
// sides. Each row holds p + 1 basis values starting at a column that never
// decreases from row to row and lies within one of the diagonal, so that
// elimination without pivoting keeps to the band of h = p + 1 columns each
// side of it (a row outside that band makes the system unsolvable here, as
// it does for the pivoting solver's band); B-spline collocation
// matrices are totally positive, which makes that elimination stable (de
// Boor). A tiny pivot (derivative rows can break total positivity) hands the
// system to LAPACK's banded LU with partial pivoting (dgbsv) instead.
class Collocation {
public:
    Collocation(int dim, int p)
        : dim_(dim), p_(p), h_(p + 1), width_(2 * h_ + 1), band_(static_cast<size_t>(dim) * width_, 0.0),
          rhs_(3 * static_cast<size_t>(dim), 0.0), rowMax_(dim, 0.0), first_(dim, 0) {}

    // Row i: `values` at columns first .. first + p, and its right-hand side.
    void Row(int i, int first, const double* values, const double* rhs) {
        first_[i] = first;
        if (first < i - h_ || first + p_ > i + h_) {
            if (outside_ < 0) outside_ = i;
            return;
        }
        for (int j = 0; j <= p_; ++j) {
            At(i, first + j) = values[j];
            rowMax_[i] = std::max(rowMax_[i], std::fabs(values[j]));
        }
        for (int d = 0; d < 3; ++d) rhs_[d * static_cast<size_t>(dim_) + i] = rhs[d];
    }

    // Solves the system that `fill` enters (through Row, every row): false when
    // it has no solution here, which `call` says. The elimination works in
    // place, so should a pivot fail, `fill` enters the rows again for the
    // pivoting solver.
    template <class Fill>
    bool Solve(const char* call, Fill&& fill) {
        fill();
        if (outside_ >= 0)
            return RDEBUG_REFUSE(false, call, "collocation row %d outside the band of %d columns", outside_, h_);
        if (Eliminate()) {
            if (Orvo::Math::AllFinite(rhs_.data(), 3 * dim_)) return true;
            return RDEBUG_REFUSE(false, call, "collocation solution not finite");
        }
        std::fill(band_.begin(), band_.end(), 0.0);
        std::fill(rhs_.begin(), rhs_.end(), 0.0);
        std::fill(rowMax_.begin(), rowMax_.end(), 0.0);
        fill();
        return SolvePivoting(call);
    }

    double Solution(int i, int d) const { return rhs_[d * static_cast<size_t>(dim_) + i]; }

private:
    // Entry (i, j) with |i - j| <= h: row i's slot j - i + h.
    double& At(int i, int j) { return band_[static_cast<size_t>(i) * width_ + (j - i + h_)]; }

    bool Eliminate() {
        for (int k = 0; k < dim_; ++k) {
            const double pivot = At(k, k);
            if (!(std::fabs(pivot) > kCollocationPivot * rowMax_[k])) return false;
            const int last = std::min(dim_ - 1, k + h_);
            for (int i = k + 1; i <= last; ++i) {
                if (first_[i] > k) break;  // rows below start right of column k
                const double l = At(i, k) / pivot;
                if (l == 0.0) continue;
                for (int j = k; j <= last; ++j) At(i, j) -= l * At(k, j);
                for (int d = 0; d < 3; ++d)
                    rhs_[d * static_cast<size_t>(dim_) + i] -= l * rhs_[d * static_cast<size_t>(dim_) + k];
            }
        }
        for (int k = dim_ - 1; k >= 0; --k) {
            const int last = std::min(dim_ - 1, k + h_);
            for (int d = 0; d < 3; ++d) {
                double* x = rhs_.data() + d * static_cast<size_t>(dim_);
                double v = x[k];
                for (int j = k + 1; j <= last; ++j) v -= At(k, j) * x[j];
                x[k] = v / At(k, k);
            }
        }
        return true;
    }

    bool SolvePivoting(const char* call) {
        const int kl = h_, ku = h_, ldab = 2 * kl + ku + 1;
        HostVector ab(static_cast<size_t>(ldab) * dim_, 0.0);
        for (int i = 0; i < dim_; ++i)
            for (int j = std::max(0, i - h_); j <= std::min(dim_ - 1, i + h_); ++j)
                ab[(kl + ku + i - j) + static_cast<size_t>(j) * ldab] = At(i, j);
        std::vector<int, Orvo::Memory::SMAlloc<int>> ipiv(dim_);
        const int nrhs = 3;
        int info = 0;
        dgbsv_(&dim_, &kl, &ku, &nrhs, ab.data(), &ldab, ipiv.data(), rhs_.data(), &dim_, &info);
        if (info != 0) return RDEBUG_REFUSE(false, call, "collocation system singular (dgbsv info %d)", info);
        if (!Orvo::Math::AllFinite(rhs_.data(), 3 * dim_))
            return RDEBUG_REFUSE(false, call, "collocation solution not finite");
        return true;
    }

    int dim_, p_, h_, width_;
    int outside_ = -1;  // the first row outside the band
    HostVector band_, rhs_, rowMax_;
    std::vector<int, Orvo::Memory::SMAlloc<int>> first_;
};

}  // namespace calculus::detail
