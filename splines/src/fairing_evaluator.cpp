// Fairing factors of pole editing: how much of a drag of the selected poles
// each other pole follows, by window tents (linear or exponential) or by a
// geometric decay with the pole distance, for curves and surfaces.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "bedrock/memory.h"
#include "bedrock/om.h"
#include "splines/ModlUtils_FairingEvaluator.h"

namespace Orvo::ModlUtils {

namespace {

// A first decay parameter d0 at or below this (in magnitude) makes every tent
// linear; above it the tents are exponential, with d0 as the exponent (or d1 on
// the flat side of a surface quadrant). An exponential tent whose own exponent
// is that small is the linear one, its limit (the formula would divide 0 by 0).
constexpr double kLinearExponent = 1e-10;
// Decay results closer than this count as equal when they are accumulated.
constexpr double kSameFactor = 1e-10;

bool Exponential(double d0) { return std::fabs(d0) > kLinearExponent; }

double Tent(double x, int w, bool exponential, double p) {
    const double share = (w - std::fabs(x)) / w;
    if (!exponential || std::fabs(p) <= kLinearExponent) return share;
    return (std::exp2(p * share) - 1.0) / (std::exp2(p) - 1.0);
}

// Merging by larger magnitude.
double Merge(double a, double b) { return std::fabs(a) > std::fabs(b) ? a : b; }

// Merges b into a; with `signedLarger` the signed larger of a and the merge.
void MergeInto(double& a, double b, bool signedLarger) {
    const double merged = Merge(a, b);
    a = signedLarger ? std::max(a, merged) : merged;
}

// The window sizes that reach the ends of a row of n poles (or, periodic, its
// seam pole h) from pole s.
void WholeRow(int s, int n, bool periodic, int h, int& before, int& after) {
    if (!periodic) {
        before = s;
        after = n - s - 1;
    } else if (s < h) {
        before = s - h + n;
        after = h - s;
    } else if (s == h) {
        before = after = n + 1;
    } else {
        before = s - h;
        after = h - s + n;
    }
}

bool SizeUsable(long long count) {
    return count > 0 && count <= INT32_MAX &&
           Orvo::Memory::SizeCanBeMeant(static_cast<std::size_t>(count), sizeof(double));
}

}  // namespace

// ---- Settings ---------------------------------------------------------------------------

void FairingEvaluator::GetDecayRate(double rate[2]) const { GetDecayRateValues(rate); }
void FairingEvaluator::SetDecayRate(const double rate[2]) { SetDecayRateValues(rate); }
void FairingEvaluator::GetFairWindowsSize(int sizes[4]) const { GetFairWindowValues(sizes); }
void FairingEvaluator::SetFairWindowsSize(const int sizes[4]) { SetFairWindowValues(sizes); }
void FairingEvaluator::GetPeriodic(bool periodic[2]) const { GetPeriodicValues(periodic); }
void FairingEvaluator::SetPeriodic(const bool periodic[2]) { SetPeriodicValues(periodic); }
void FairingEvaluator::GetPolesShift(int shift[2]) const { GetPolesShiftValues(shift); }
void FairingEvaluator::SetPolesShift(const int shift[2]) { SetPolesShiftValues(shift); }
void FairingEvaluator::DebugPrint() {}

void FairingEvaluator::GetFairingFactors(int* count, double** factors) const {
    *count = GetFactorValuesLength();
    *factors = nullptr;
    if (*count == 0) return;
    *factors = static_cast<double*>(SM_alloc(sizeof(double) * *count));
    for (int i = 0; i < *count; ++i) (*factors)[i] = GetFactorValuesElem(i);
}

void FairingEvaluator::SetFairingFactors(int count, const double* factors) {
    SetFactorValuesLength(count);
    for (int i = 0; i < count; ++i) SetFactorValuesElem(i, factors[i]);
}

void FairingEvaluator::GetSelectedPolesIndex(int* count, int** indices) const {
    *count = GetSelectedPoleValuesLength();
    *indices = nullptr;
    if (*count == 0) return;
    *indices = static_cast<int*>(SM_alloc(sizeof(int) * *count));
    for (int i = 0; i < *count; ++i) (*indices)[i] = GetSelectedPoleValuesElem(i);
}

void FairingEvaluator::SetSelectedPolesIndex(int count, const int* indices) {
    SetSelectedPoleValuesLength(std::max(count, 0));
    for (int i = 0; i < count; ++i) SetSelectedPoleValuesElem(i, indices[i]);
}

// ---- Calculations --------------------------------------------------------------------------

namespace {

// The settings a calculation reads, through the evaluator's getters, with the
// selected poles that lie among the `count` poles.
struct Settings {
    double decay[2];
    int window[4];
    bool periodic[2];
    int shift[2];
    bool allU, allV;
    std::vector<int> selected;
};

Settings Read(const FairingEvaluator* e, long long count, const int rows[2]) {
    Settings s{};
    e->GetDecayRate(s.decay);
    e->GetFairWindowsSize(s.window);
    for (int& w : s.window) w = std::max(w, 0);
    e->GetPeriodic(s.periodic);
    e->GetPolesShift(s.shift);
    for (int d = 0; d < 2; ++d)
        if (s.shift[d] < 0 || s.shift[d] >= rows[d]) s.shift[d] = 0;
    s.allU = e->GetFairAllU();
    s.allV = e->GetFairAllV();
    int n = 0;
    int* indices = nullptr;
    e->GetSelectedPolesIndex(&n, &indices);
    for (int i = 0; i < n; ++i)
        if (indices[i] >= 0 && indices[i] < count) s.selected.push_back(indices[i]);
    SM_free(indices);
    return s;
}

}  // namespace

void FairingEvaluator::CalculateCurveFairFactors(int n, int* status) {
    *status = 0;
    if (!SizeUsable(n)) return SetFairingFactors(0, nullptr);
    const int rows[2] = {n, 1};
    const Settings s = Read(this, n, rows);
    std::vector<double> F(n, 0.0);
    const bool exponential = Exponential(s.decay[0]);
    for (int sel : s.selected) {
        int L = s.window[0], R = s.window[1];
        if (s.allU) WholeRow(sel, n, s.periodic[0], s.shift[0], L, R);
        if (!SizeUsable(static_cast<long long>(L) + n + R)) continue;
        std::vector<double> W(static_cast<std::size_t>(L) + n + R, 0.0);
        const int c = L + sel;
        for (int j = 1; j < R; ++j) W[c + j] = Tent(j, R, exponential, s.decay[0]);
        for (int j = 1; j < L; ++j) W[c - j] = Tent(j, L, exponential, s.decay[0]);
        for (int t = 0; t < n; ++t) MergeInto(F[t], W[t + L], s.allU);
        if (s.periodic[0]) {
            for (int j = 1; j <= std::min(L, n); ++j) F[n - j] = Merge(F[n - j], W[L - j]);
            for (int j = 0; j < std::min(R, n); ++j) F[j] = Merge(F[j], W[L + n + j]);
        }
    }
    for (int sel : s.selected) F[sel] = 0.0;
    SetFairingFactors(n, F.data());
}

// The decay is centred on the first selected pole alone; every selected pole gets 0.
void FairingEvaluator::CalculateCurveGaussianFairFactors(int n, int* status) {
    *status = 0;
    if (!SizeUsable(n)) return SetFairingFactors(0, nullptr);
    const int rows[2] = {n, 1};
    const Settings s = Read(this, n, rows);
    std::vector<double> F(n, 0.0);
    if (!s.selected.empty()) {
        const int s0 = s.selected[0];
        const double d0 = s.decay[0];
        for (int i = 0; i < n; ++i) F[i] = d0 >= 0.0 && d0 <= 1.0 ? std::pow(d0, std::abs(i - s0)) : 0.0;
        if (s.allU) {
            F[0] = F[n - 1] = 0.0;
        } else {
            for (int i = 0; i < n; ++i)
                if (i < s0 - s.window[0] || i > s0 + s.window[1]) F[i] = 0.0;
        }
        for (int sel : s.selected) F[sel] = 0.0;
    }
    SetFairingFactors(n, F.data());
}

// The two sides of a quadrant's diagonal use the two exponents d0 and d1.
void FairingEvaluator::CalculateSurfaceFairFactors(const int dims[2], int* status) {
    *status = 0;
    const int N1 = dims[0], N2 = dims[1];
    if (N1 <= 0 || N2 <= 0 || !SizeUsable(static_cast<long long>(N1) * N2)) return SetFairingFactors(0, nullptr);
    const Settings s = Read(this, static_cast<long long>(N1) * N2, dims);
    const bool signedLarger = s.allU || s.allV;
    const bool exponential = Exponential(s.decay[0]);
    std::vector<double> R(static_cast<std::size_t>(N1) * N2, 0.0);
    for (int sel : s.selected) {
        const int i0 = sel / N2, k0 = sel % N2;
        int Lu = s.window[0], Ru = s.window[1], Lv = s.window[2], Rv = s.window[3];
        if (s.allU) WholeRow(i0, N1, s.periodic[0], s.shift[0], Lu, Ru);
        if (s.allV) WholeRow(k0, N2, s.periodic[1], s.shift[1], Lv, Rv);
        // The extended sizes are counted wide: windows near the int range would
        // otherwise wrap round to a small array indexed far outside it.
        const long long wideRows = static_cast<long long>(Lu) + N1 + Ru;
        const long long wideCols = static_cast<long long>(Lv) + N2 + Rv;
        if (wideRows > INT32_MAX || wideCols > INT32_MAX || !SizeUsable(wideRows * wideCols)) continue;
        const int rowsE = static_cast<int>(wideRows), colsE = static_cast<int>(wideCols);
        std::vector<double> E(static_cast<std::size_t>(rowsE) * colsE, 0.0);
        auto at = [&](int r, int c) -> double& { return E[static_cast<std::size_t>(r) * colsE + c]; };
        const int ci = i0 + Lu, ck = k0 + Lv;
        struct Quadrant {
            int su, sv, U, V;
        } quadrants[4] = {{1, 1, Ru, Rv}, {-1, 1, Lu, Rv}, {-1, -1, Lu, Lv}, {1, -1, Ru, Lv}};
        for (const Quadrant& q : quadrants) {
            if (q.U <= 0 || q.V <= 0) continue;
            for (int a = 0; a < q.U; ++a)
                for (int b = 0; b < q.V; ++b) {
                    const bool steep = a == 0 || static_cast<double>(b) / a >= static_cast<double>(q.V) / q.U;
                    at(ci + q.su * a, ck + q.sv * b) = steep ? Tent(b, q.V, exponential, s.decay[0])
                                                             : Tent(static_cast<double>(a) * q.V / q.U, q.V,
                                                                    exponential, s.decay[1]);
                }
        }
        at(ci, ck) = 1.0;
        for (int i = 0; i < N1; ++i)
            for (int k = 0; k < N2; ++k)
                MergeInto(R[static_cast<std::size_t>(i) * N2 + k], at(i + Lu, k + Lv), signedLarger);
        if (s.periodic[0]) {
            for (int k = 0; k < N2; ++k) {
                for (int j = 0; j < N1 && Lu - 1 - j >= 0; ++j) {
                    double& r = R[static_cast<std::size_t>(N1 - 1 - j) * N2 + k];
                    r = Merge(r, at(Lu - 1 - j, k + Lv));
                }
                for (int j = 0; j < N1 && j < Ru; ++j) {
                    double& r = R[static_cast<std::size_t>(j) * N2 + k];
                    r = Merge(r, at(j + N1 + Lu, k + Lv));
                }
            }
        }
        if (s.periodic[1]) {
            for (int i = 0; i < N1; ++i) {
                for (int j = 0; j < N2 && Lv - 1 - j >= 0; ++j) {
                    double& r = R[static_cast<std::size_t>(i) * N2 + N2 - 1 - j];
                    r = Merge(r, at(i + Lu, Lv - 1 - j));
                }
                for (int j = 0; j < N2 && j < Rv; ++j) {
                    double& r = R[static_cast<std::size_t>(i) * N2 + j];
                    r = Merge(r, at(i + Lu, j + N2 + Lv));
                }
            }
        }
    }
    for (int sel : s.selected) R[sel] = 0.0;
    SetFairingFactors(N1 * N2, R.data());
}

void FairingEvaluator::CalculateSurfaceGaussianFairFactors(const int dims[2], int* status) {
    *status = 0;
    const int N1 = dims[0], N2 = dims[1];
    if (N1 <= 0 || N2 <= 0 || !SizeUsable(static_cast<long long>(N1) * N2)) return SetFairingFactors(0, nullptr);
    const int count = N1 * N2;
    const Settings s = Read(this, count, dims);
    std::vector<double> A(count, 0.0);
    if (s.selected.empty()) return SetFairingFactors(count, A.data());
    const double d0 = s.decay[0];
    for (int sel : s.selected) {
        const int i0 = sel / N2, k0 = sel % N2;
        std::vector<double> D(count, 0.0);
        for (int i = 0; i < N1; ++i)
            for (int k = 0; k < N2; ++k) {
                double d = d0 >= 0.0 && d0 <= 1.0 ? std::pow(d0, std::abs(i - i0) + std::abs(k - k0)) : 0.0;
                const bool outU = i < i0 - s.window[0] || i > i0 + s.window[1];
                const bool outV = k < k0 - s.window[2] || k > k0 + s.window[3];
                if (!s.allU && !s.allV) {
                    if (outU || outV) d = 0.0;
                } else if (s.allV && !s.allU) {
                    if (outU) d = 0.0;
                } else if (s.allU && !s.allV) {
                    if (outV) d = 0.0;
                } else {
                    // Boundary lines of the grid, except those through the selected pole.
                    if ((i == 0 && i0 != 0) || (i == N1 - 1 && i0 != N1 - 1) || (k == 0 && k0 != 0) ||
                        (k == N2 - 1 && k0 != N2 - 1))
                        d = 0.0;
                }
                D[static_cast<std::size_t>(i) * N2 + k] = d;
            }
        for (int other : s.selected) D[other] = 0.0;
        for (int t = 0; t < count; ++t)
            if (!(std::fabs(A[t]) > kSameFactor && A[t] >= D[t] + kSameFactor)) A[t] = D[t];
        SetFairingFactors(count, A.data());
    }
}

}  // namespace Orvo::ModlUtils
