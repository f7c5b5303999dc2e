// B-spline basis functions for every layer that evaluates splines (after The
// NURBS Book, chapter 2): the check of a knot vector, the span search, the
// non-zero basis functions of a span and their derivatives. Inline, so that the
// evaluators' inner loops keep their speed; indices follow the book: degree
// p = order - 1, poles 0 .. n with n = pole_count - 1, knots U[0 .. n + p + 1].
#pragma once

#include <cmath>

#include "bedrock/debug.h"

namespace Orvo::Math {

// Highest order the basis functions serve (degree 31): their tables live on the stack.
inline constexpr int kMaxBasisOrder = 32;

// True when the `count` knots are finite and non-decreasing (false for null knots).
// Given a `call`, a failure is said as that call's refusal (bedrock/debug.h).
inline bool KnotsNonDecreasing(const double* knots, int count, const char* call = nullptr) {
    if (!knots) {
        if (call) RDEBUG_REFUSAL(call, "no knots");
        return false;
    }
    for (int i = 0; i < count; ++i) {
        if (!std::isfinite(knots[i])) {
            if (call) RDEBUG_REFUSAL(call, "knot %d (%g) not finite", i, knots[i]);
            return false;
        }
        if (i > 0 && knots[i] < knots[i - 1]) {
            if (call) RDEBUG_REFUSAL(call, "knot %d (%g) below knot %d (%g)", i, knots[i], i - 1, knots[i - 1]);
            return false;
        }
    }
    return true;
}

// A knot vector the span search and the basis functions can work on: at least
// 2 * order finite, non-decreasing knots (order at least 1). Given a `call`, a
// failure is said as that call's refusal.
inline bool KnotVectorUsable(const double* knots, int count, int order, const char* call = nullptr) {
    if (order < 1) {
        if (call) RDEBUG_REFUSAL(call, "order %d below 1", order);
        return false;
    }
    if (count < 2 * order) {
        if (call) RDEBUG_REFUSAL(call, "%d knots, fewer than twice the order %d", count, order);
        return false;
    }
    return KnotsNonDecreasing(knots, count, call);
}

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
        if (u < U[mid])
            hi = mid;
        else
            lo = mid;
    }
    return lo;
}

// In the templates below P >= 0 fixes the degree at compile time (the loops
// unroll); P = -1 takes it from `prt` (at most kMaxBasisOrder - 1).

// Non-zero basis functions N[0 .. p] of span i at u (Cox-de Boor, triangular
// form, Algorithm A2.2). A zero knot difference contributes nothing.
template <int P>
inline void BasisFunsT(int i, double u, int prt, const double* U, double* N) {
    constexpr int kN = P >= 0 ? P + 1 : kMaxBasisOrder;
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

// The triangular table of span i at u (first half of Algorithm A2.3): on and
// above the diagonal ndu[r][j] = N_{i-j+r, j}(u), the basis functions of every
// degree j <= p, so that column j holds the degree-j functions of the span;
// below it ndu[j][r] = U[i+r+1] - U[i+r+1-j], the knot differences.
template <int P, int kN>
inline void BasisTable(int i, double u, int prt, const double* U, double (&ndu)[kN][kN]) {
    const int p = P >= 0 ? P : prt;
    double left[kN], right[kN];
    ndu[0][0] = 1.0;
    for (int j = 1; j <= p; ++j) {
        left[j] = u - U[i + 1 - j];
        right[j] = U[i + j] - u;
        double saved = 0.0;
        for (int r = 0; r < j; ++r) {
            ndu[j][r] = right[r + 1] + left[j - r];
            const double temp = ndu[j][r] != 0.0 ? ndu[r][j - 1] / ndu[j][r] : 0.0;
            ndu[r][j] = saved + right[r + 1] * temp;
            saved = left[j - r] * temp;
        }
        ndu[j][j] = saved;
    }
}

// Basis functions and their derivatives up to nd (nd <= p) of span i at u:
// ders[k * (p + 1) + j] is derivative k of N_{i-p+j} (Algorithm A2.3).
// The table's triangle is filled by BasisTable for every index the recurrence
// reads (0..p); GCC cannot follow that through the inlined loops at -O3 and warns
// of a read it cannot prove written, so the warning is off for this function only
// (clearing the table would cost every evaluation).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
template <int P>
inline void DersBasisFunsT(int i, double u, int prt, int nd, const double* U, double* ders) {
    constexpr int kN = P >= 0 ? P + 1 : kMaxBasisOrder;
    const int p = P >= 0 ? P : prt;
    double ndu[kN][kN];
    BasisTable<P>(i, u, p, U, ndu);
    double a[2][kN];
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
            const int swap = s1;
            s1 = s2;
            s2 = swap;
        }
    }
    // The factors p! / (p - k)!, exact in a double at every degree served.
    double f = p;
    for (int k = 1; k <= nd; ++k) {
        for (int j = 0; j <= p; ++j) ders[k * (p + 1) + j] *= f;
        f *= (p - k);
    }
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

inline void DersBasisFuns(int i, double u, int p, int nd, const double* U, double* ders) {
    switch (p) {
    case 1: return DersBasisFunsT<1>(i, u, p, nd, U, ders);
    case 2: return DersBasisFunsT<2>(i, u, p, nd, U, ders);
    case 3: return DersBasisFunsT<3>(i, u, p, nd, U, ders);
    case 5: return DersBasisFunsT<5>(i, u, p, nd, U, ders);
    default: return DersBasisFunsT<-1>(i, u, p, nd, U, ders);
    }
}

}  // namespace Orvo::Math
