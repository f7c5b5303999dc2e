// Inner kernels of the B-spline code (after The NURBS Book, chapters 2 to 5):
// span search, basis functions with derivatives, and homogeneous-pole helpers.
// Indices follow the book: degree p = order - 1, poles 0 .. n with n = pole_count - 1.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "calculus/bspline.h"
#include "calculus/records.h"

namespace calculus::detail {

// Span index s with U[s] <= u < U[s + 1] inside [U[p], U[n + 1]]; the end of the
// domain belongs to the last non-empty span. Parameters outside the domain give
// the first or last span (evaluation then extends the end polynomial).
inline int FindSpan(int n, int p, double u, const double* U) {
    if (u >= U[n + 1]) {
        int s = n;
        while (s > p && U[s] >= U[n + 1]) --s;
        return s;
    }
    if (u <= U[p]) {
        int s = p;
        while (s < n && U[s + 1] <= U[p]) ++s;
        return s;
    }
    int lo = p, hi = n + 1;
    while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        if (u < U[mid]) hi = mid;
        else lo = mid;
    }
    return lo;
}

// Non-zero basis functions N[0 .. p] of span i at u (Cox-de Boor, triangular
// form). P >= 0 fixes the degree at compile time (the loops unroll); P = -1
// takes it from `prt`.
template <int P>
inline void BasisFunsT(int i, double u, int prt, const double* U, double* N) {
    constexpr int kN = P >= 0 ? P + 1 : BCEV_MAX_ORDER;
    const int p = P >= 0 ? P : prt;
    double left[kN], right[kN];
    N[0] = 1.0;
    for (int j = 1; j <= p; ++j) {
        left[j] = u - U[i + 1 - j];
        right[j] = U[i + j] - u;
        double saved = 0.0;
        for (int r = 0; r < j; ++r) {
            const double den = right[r + 1] + left[j - r];
            const double temp = den != 0.0 ? N[r] / den : 0.0;
            N[r] = saved + right[r + 1] * temp;
            saved = left[j - r] * temp;
        }
        N[j] = saved;
    }
}

inline void BasisFuns(int i, double u, int p, const double* U, double* N) {
    switch (p) {
    case 1: return BasisFunsT<1>(i, u, p, U, N);
    case 2: return BasisFunsT<2>(i, u, p, U, N);
    case 3: return BasisFunsT<3>(i, u, p, U, N);
    case 5: return BasisFunsT<5>(i, u, p, U, N);
    default: return BasisFunsT<-1>(i, u, p, U, N);
    }
}

// Basis functions and their derivatives up to nd (nd <= p): ders[k * (p + 1) + j]
// (Algorithm A2.3); P as in BasisFunsT.
template <int P>
inline void DersBasisFunsT(int i, double u, int prt, int nd, const double* U, double* ders) {
    constexpr int kN = P >= 0 ? P + 1 : BCEV_MAX_ORDER;
    const int p = P >= 0 ? P : prt;
    double ndu[kN][kN];
    double left[kN], right[kN];
    double a[2][kN];
    ndu[0][0] = 1.0;
    for (int j = 1; j <= p; ++j) {
        left[j] = u - U[i + 1 - j];
        right[j] = U[i + j] - u;
        double saved = 0.0;
        for (int r = 0; r < j; ++r) {
            ndu[j][r] = right[r + 1] + left[j - r];  // lower triangle: knot differences
            const double temp = ndu[j][r] != 0.0 ? ndu[r][j - 1] / ndu[j][r] : 0.0;
            ndu[r][j] = saved + right[r + 1] * temp;
            saved = left[j - r] * temp;
        }
        ndu[j][j] = saved;
    }
    for (int j = 0; j <= p; ++j) ders[j] = ndu[j][p];
    for (int r = 0; r <= p; ++r) {
        int s1 = 0, s2 = 1;
        a[0][0] = 1.0;
        for (int k = 1; k <= nd; ++k) {
            double d = 0.0;
            const int rk = r - k, pk = p - k;
            if (r >= k) {
                a[s2][0] = ndu[pk + 1][rk] != 0.0 ? a[s1][0] / ndu[pk + 1][rk] : 0.0;
                d = a[s2][0] * ndu[rk][pk];
            }
            const int j1 = rk >= -1 ? 1 : -rk;
            const int j2 = (r - 1 <= pk) ? k - 1 : p - r;
            for (int j = j1; j <= j2; ++j) {
                const double den = ndu[pk + 1][rk + j];
                a[s2][j] = den != 0.0 ? (a[s1][j] - a[s1][j - 1]) / den : 0.0;
                d += a[s2][j] * ndu[rk + j][pk];
            }
            if (r <= pk) {
                const double den = ndu[pk + 1][r];
                a[s2][k] = den != 0.0 ? -a[s1][k - 1] / den : 0.0;
                d += a[s2][k] * ndu[r][pk];
            }
            ders[k * (p + 1) + r] = d;
            std::swap(s1, s2);
        }
    }
    int r = p;
    for (int k = 1; k <= nd; ++k) {
        for (int j = 0; j <= p; ++j) ders[k * (p + 1) + j] *= r;
        r *= (p - k);
    }
}

inline void DersBasisFuns(int i, double u, int p, int nd, const double* U, double* ders) {
    switch (p) {
    case 1: return DersBasisFunsT<1>(i, u, p, nd, U, ders);
    case 2: return DersBasisFunsT<2>(i, u, p, nd, U, ders);
    case 3: return DersBasisFunsT<3>(i, u, p, nd, U, ders);
    case 5: return DersBasisFunsT<5>(i, u, p, nd, U, ders);
    default: return DersBasisFunsT<-1>(i, u, p, nd, U, ders);
    }
}

inline double Binomial(int n, int k) {
    if (k < 0 || k > n) return 0.0;
    // Small cases from a table: evaluation asks for them at every call.
    static constexpr double kSmall[4][4] = {{1, 0, 0, 0}, {1, 1, 0, 0}, {1, 2, 1, 0}, {1, 3, 3, 1}};
    if (n < 4) return kSmall[n][k];
    double r = 1.0;
    for (int i = 1; i <= k; ++i) r = r * (n - k + i) / i;
    return r;
}

// Owned working copy of a curve in book form, written back into a record.
struct Work {
    int p = 0;                  // degree
    int closure = 0;
    std::vector<double> U;      // knots
    std::vector<double> Pw;     // homogeneous poles, 4 per pole

    int PoleCount() const { return static_cast<int>(Pw.size() / 4); }
};

inline Work Load(const BCURVE_DATA* c) {
    Work w;
    w.p = c->order - 1;
    w.closure = c->closure;
    w.U.assign(c->knots, c->knots + c->pole_count + c->order);
    w.Pw.assign(c->poles, c->poles + 4 * c->pole_count);
    return w;
}

// Replaces the record's arrays and counts by the working copy.
void Store(const Work& w, BCURVE_DATA* c);
// New record from a working copy; null when the constructor refuses it.
BCURVE_DATA* Make(const Work& w);

// Domain of a working copy.
inline double DomainStart(const Work& w) { return w.U[w.p]; }
inline double DomainEnd(const Work& w) { return w.U[w.PoleCount()]; }

// Multiplicity of the value u among the knots (exact comparison).
inline int Multiplicity(const std::vector<double>& U, double u) {
    return static_cast<int>(std::count(U.begin(), U.end(), u));
}

// Knot insertion of u, r times (Algorithm A5.1) on a working copy.
void InsertKnot(Work& w, double u, int r);
// Knot refinement with the sorted values X (Algorithm A5.4).
void RefineKnots(Work& w, const double* X, int count);
// Clamps an unclamped working copy at both domain ends.
void Clamp(Work& w);
// Removal of the knot u, whose last copy is at index r and whose multiplicity is
// s, up to num times while the curve moves by at most `tolerance` (Algorithm
// A5.8); answers the number removed and shortens the working copy.
int RemoveKnot(Work& w, double u, int r, int s, int num, double tolerance);
// Checks of the index forms of knot insertion and removal: `index` is the
// span that holds u (the last copy of u when it is a knot) and `mult` the
// multiplicity of u there (0 when it is no knot); for removal `index` is the
// last copy of an interior knot of multiplicity `mult`.
bool InsertionIndexValid(const Work& w, double u, int index, int mult);
bool RemovalIndexValid(const Work& w, int index, int mult);
// Degree elevation by t of a clamped working copy (Algorithm A5.9).
void ElevateDegree(Work& w, int t);

// Axis-aligned box of the positions of homogeneous poles. With positive weights a
// span or patch lies in the convex hull of its poles, so the squared distance from a
// point to this box is a lower bound of its squared distance to that piece.
struct PoleBox {
    double mn[3] = {INFINITY, INFINITY, INFINITY};
    double mx[3] = {-INFINITY, -INFINITY, -INFINITY};

    void Add(const double* q) {
        for (int d = 0; d < 3; ++d) {
            const double x = q[d] / q[3];
            mn[d] = std::min(mn[d], x);
            mx[d] = std::max(mx[d], x);
        }
    }

    double LowerBound2(const double* P) const {
        double lb2 = 0.0;
        for (int d = 0; d < 3; ++d) {
            const double g = P[d] < mn[d] ? mn[d] - P[d] : (P[d] > mx[d] ? P[d] - mx[d] : 0.0);
            lb2 += g * g;
        }
        return lb2;
    }
};

}  // namespace calculus::detail
