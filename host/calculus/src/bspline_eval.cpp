// Evaluation of B-curve records: the host's basis-function call, and positions
// with up to three derivatives of any order of curve, rational ones through
// the quotient rule on their homogeneous derivatives. Cubic records evaluated
// through a curve evaluator keep their current span as a polynomial
// (CALC_CURVE_cubic_span_s) and answer points along it by Horner's scheme.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "bcurve_eval.h"
#include "bedrock/debug.h"
#include "calculus/bspline.h"
#include "nurbs_core.h"
#include "numera/vector.h"

namespace calculus::detail {

namespace {

// The knots that evaluation on span s reads, U[s - p + 1] .. U[s + p], are
// finite and in order with each other and with one neighbour on each side (so
// that a read knot moved past a neighbour is caught too), the span is not
// empty, and it holds t: inside the domain [a, b] between its knots, before it
// the first span, after it the last. Only these knots enter the basis
// functions, so a record spoilt elsewhere still evaluates soundly here, and
// one spoilt here is refused, which `call` says.
bool SpanWindowSound(const double* U, int p, int s, double t, double a, double b, const char* call) {
    // A NaN fails every comparison, so "not in order" catches it too; an
    // infinite knot read makes the result infinite, which evaluation refuses.
    for (int i = s - p + 1; i <= s + p + 1; ++i)
        if (!(U[i] >= U[i - 1]))
            return RDEBUG_REFUSE(false, call, "knot %d (%g) below knot %d (%g)", i, U[i], i - 1, U[i - 1]);
    if (!(U[s] < U[s + 1])) return RDEBUG_REFUSE(false, call, "span %d [%g, %g] empty", s, U[s], U[s + 1]);
    const bool holds = t < a ? U[s] == a : t > b ? U[s + 1] == b : U[s] <= t && t <= U[s + 1];
    if (!holds) return RDEBUG_REFUSE(false, call, "span %d [%g, %g] does not hold %g", s, U[s], U[s + 1], t);
    return true;
}

// Homogeneous derivatives A[k] (k <= nd) of span s at t from the basis
// functions and the derivative control points of the span (Algorithms A3.3
// and A3.4): PK[k] are the poles of the k-th derivative, evaluated with the
// basis functions of degree p - k that the triangular table holds.
void EvaluateSpanDerivatives(const BCURVE_DATA* c, int s, double t, int nd, double A[4][4]) {
    const int p = c->order - 1;
    const double* U = c->knots;
    const double* P = c->poles + 4 * (s - p);
    double ndu[BCEV_MAX_ORDER][BCEV_MAX_ORDER];
    if (p == 2)
        BasisTable<2>(s, t, p, U, ndu);
    else
        BasisTable<-1>(s, t, p, U, ndu);
    double PK[2][BCEV_MAX_ORDER][4];
    for (int i = 0; i <= p; ++i)
        for (int d = 0; d < 4; ++d) PK[0][i][d] = P[4 * i + d];
    for (int j = 0; j <= p; ++j)
        for (int d = 0; d < 4; ++d) A[0][d] += ndu[j][p] * PK[0][j][d];
    const int r1 = s - p;
    for (int k = 1; k <= nd; ++k) {
        const double(*prev)[4] = PK[(k - 1) & 1];
        double(*cur)[4] = PK[k & 1];
        const double scale = p - k + 1;
        for (int i = 0; i <= p - k; ++i) {
            const double f = scale / (U[r1 + i + p + 1] - U[r1 + i + k]);
            for (int d = 0; d < 4; ++d) cur[i][d] = f * (prev[i + 1][d] - prev[i][d]);
        }
        for (int j = 0; j <= p - k; ++j)
            for (int d = 0; d < 4; ++d) A[k][d] += ndu[j][p - k] * cur[j][d];
    }
}

// Flags of a cubic span: it opens the domain, it closes it, its four weights are 1.
constexpr int32_t kFirstSpan = 1, kLastSpan = 2, kUnitWeights = 4;

// The two arrays hold the same doubles bit for bit.
bool BitsEqual(const double* a, const double* b, int count) {
    uint64_t diff = 0;
    for (int i = 0; i < count; ++i) {
        uint64_t x, y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        diff |= x ^ y;
    }
    return diff == 0;
}

// The cache holds t's span: t inside it (or beyond the end of the domain that
// it closes) and the record's knots and poles there unchanged, bit for bit (a
// -0 for a 0 merely rebuilds).
bool CubicSpanHolds(const CALC_CURVE_cubic_span_s& k, const BCURVE_DATA* c, double t) {
    if (c->knots != k.knots || c->poles != k.poles || c->pole_count != k.pole_count) return false;
    if (!(t >= k.lo || (k.flags & kFirstSpan)) || !(t < k.hi || (k.flags & kLastSpan))) return false;
    return BitsEqual(c->knots + k.span - 3, k.window, 8) && BitsEqual(c->poles + 4 * (k.span - 3), k.copy, 16);
}

// Fills the cache with span s of the record: copies of the knots and poles it
// depends on and the homogeneous Taylor coefficients about the span's middle,
// in the variable x = (t - mid) / half, so that |x| <= 1 on the span.
void BuildCubicSpan(CALC_CURVE_cubic_span_s& k, const BCURVE_DATA* c, int s) {
    const int n = c->pole_count - 1;
    const double* U = c->knots;
    k.knots = c->knots;
    k.poles = c->poles;
    k.span = s;
    k.pole_count = c->pole_count;
    std::memcpy(k.window, U + s - 3, sizeof k.window);
    std::memcpy(k.copy, c->poles + 4 * (s - 3), sizeof k.copy);
    k.lo = U[s];
    k.hi = U[s + 1];
    k.flags = (k.lo == U[3] ? kFirstSpan : 0) | (k.hi == U[n + 1] ? kLastSpan : 0) |
              (k.copy[3] == 1.0 && k.copy[7] == 1.0 && k.copy[11] == 1.0 && k.copy[15] == 1.0 ? kUnitWeights : 0);
    k.mid = 0.5 * (k.lo + k.hi);
    const double half = 0.5 * (k.hi - k.lo);
    k.inv_half = 1.0 / half;
    double ders[16];
    DersBasisFuns(s, k.mid, 3, 3, U, ders);
    const double scale[4] = {1.0, half, half * half / 2, half * half * half / 6};
    for (int o = 0; o < 4; ++o)
        for (int d = 0; d < 4; ++d) {
            double v = 0.0;
            for (int j = 0; j < 4; ++j) v += ders[4 * o + j] * k.copy[4 * j + d];
            k.coef[o][d] = v * scale[o];
        }
}

// The homogeneous point at t, by Horner's scheme.
void EvaluateCubicSpanPoint(const CALC_CURVE_cubic_span_s& k, double t, double A0[4]) {
    const double x = (t - k.mid) * k.inv_half;
    const double(*c)[4] = k.coef;
    for (int d = 0; d < 4; ++d) A0[d] = ((c[3][d] * x + c[2][d]) * x + c[1][d]) * x + c[0][d];
}

// A[o] for o <= nd at t, by Horner's scheme.
void EvaluateCubicSpanDerivatives(const CALC_CURVE_cubic_span_s& k, double t, int nd, double A[4][4]) {
    EvaluateCubicSpanPoint(k, t, A[0]);
    const double x = (t - k.mid) * k.inv_half;
    const double(*c)[4] = k.coef;
    if (nd < 1) return;
    const double h1 = k.inv_half, h2 = h1 * h1, h3 = h2 * h1;
    for (int d = 0; d < 4; ++d) {
        A[1][d] = ((3 * c[3][d] * x + 2 * c[2][d]) * x + c[1][d]) * h1;
        A[2][d] = (6 * c[3][d] * x + 2 * c[2][d]) * h2;
        A[3][d] = 6 * c[3][d] * h3;
    }
}

// The point alone at t from the span's polynomial (the cache holds t's span):
// false when it is not finite.
bool EvaluateCubicSpanPosition(const CALC_CURVE_cubic_span_s& k, double t, double* out) {
    double A0[4];
    EvaluateCubicSpanPoint(k, t, A0);
    const double inv = (k.flags & kUnitWeights) ? 1.0 : 1.0 / A0[3];
    out[0] = A0[0] * inv;
    out[1] = A0[1] * inv;
    out[2] = A0[2] * inv;
    return std::isfinite(out[0] + out[1] + out[2]);
}

// Every evaluation: records of any order, with or without a cubic span cache.
[[gnu::noinline]] int EvaluateBCurveFull(BCURVE_DATA* c, double t, int nderiv, double* out,
                                         CALC_CURVE_cubic_span_s* cubic) {
    const char* call = "BCEV_evaluate";
    if (!c || !out || nderiv < 0 || nderiv > 3 || !std::isfinite(t))
        return RDEBUG_REFUSE(1, call, "no record or output, %d derivatives, or parameter %g not finite", nderiv, t);
    if (c->order < 2 || c->order > BCEV_MAX_ORDER || c->pole_count < c->order || !c->knots || !c->poles)
        return RDEBUG_REFUSE(2, call, "%d poles of order %d, or no knots or poles", c->pole_count, c->order);
    const int p = c->order - 1, n = c->pole_count - 1;
    const double* U = c->knots;
    const double a = U[p], b = U[n + 1];
    if (!(b > a)) return RDEBUG_REFUSE(2, call, "empty range [%g, %g]", a, b);
    if (c->closure == 1 && (t < a || t > b)) {
        t = Orvo::Math::WrapIntoPeriod(t, a, b - a);
    }
    if (p != 3) cubic = nullptr;
    if (cubic && nderiv == 0 && CubicSpanHolds(*cubic, c, t)) {
        if (EvaluateCubicSpanPosition(*cubic, t, out)) return 0;
        return RDEBUG_REFUSE(2, call, "curve not finite at %g", t);
    }
    const int nd = std::min(nderiv, p);
    double A[4][4] = {};  // homogeneous derivatives (x w, y w, z w, w) up to nd
    if (!cubic || !CubicSpanHolds(*cubic, c, t)) {
        int s = c->span_cache;
        if (!(s >= p && s <= n && U[s] <= t && (t < U[s + 1] || (s == n && t <= U[s + 1])) && U[s] < U[s + 1]))
            s = FindSpan(n, p, t, U);
        // Callers write records directly, so the knots this evaluation reads are
        // checked on every call (2p values, not the whole vector): in order, finite,
        // a non-empty span that holds t (or is the end span t extends).
        if (!SpanWindowSound(U, p, s, t, a, b, call)) {
            c->span_cache = -1;
            return 2;
        }
        c->span_cache = s;
        if (cubic) {
            BuildCubicSpan(*cubic, c, s);
        } else if (nderiv == 0) {
            // The point alone: basis functions, one sum, one reciprocal.
            double N[BCEV_MAX_ORDER];
            BasisFuns(s, t, p, U, N);
            const double* P = c->poles + 4 * (s - p);
            double x = 0, y = 0, z = 0, w = 0;
            for (int j = 0; j <= p; ++j) {
                const double* q = P + 4 * j;
                x += N[j] * q[0];
                y += N[j] * q[1];
                z += N[j] * q[2];
                w += N[j] * q[3];
            }
            if (w == 0.0 || !std::isfinite(w))
                return RDEBUG_REFUSE(2, call, "weight %g at %g zero or not finite", w, t);
            const double inv = 1.0 / w;
            out[0] = x * inv;
            out[1] = y * inv;
            out[2] = z * inv;
            // Spoilt records (poles not finite) give no silent NaN.
            if (std::isfinite(out[0] + out[1] + out[2])) return 0;
            return RDEBUG_REFUSE(2, call, "point at %g not finite", t);
        } else {
            EvaluateSpanDerivatives(c, s, t, nd, A);
        }
    }
    if (cubic) {
        EvaluateCubicSpanDerivatives(*cubic, t, nd, A);
        if (cubic->flags & kUnitWeights) {
            // A polynomial span: the homogeneous derivatives are the curve's.
            double sum = 0.0;
            for (int k = 0; k <= nderiv; ++k)
                for (int d = 0; d < 3; ++d) sum += (out[3 * k + d] = k <= nd ? A[k][d] : 0.0);
            if (std::isfinite(sum)) return 0;
            return RDEBUG_REFUSE(2, call, "values at %g not finite", t);
        }
    }
    const double w0 = A[0][3];
    if (w0 == 0.0 || !std::isfinite(w0)) return RDEBUG_REFUSE(2, call, "weight %g at %g zero or not finite", w0, t);
    bool constantWeight = true;
    for (int k = 1; k <= nd; ++k) constantWeight = constantWeight && A[k][3] == 0.0;
    if (constantWeight) {
        const double inv = 1.0 / w0;
        double sum = 0.0;
        for (int k = 0; k <= nderiv; ++k)
            for (int d = 0; d < 3; ++d) sum += (out[3 * k + d] = k <= nd ? A[k][d] * inv : 0.0);
        // Spoilt records (knots edited out of order, poles not finite) give no silent NaN.
        if (std::isfinite(sum)) return 0;
        return RDEBUG_REFUSE(2, call, "values at %g not finite", t);
    }
    // Quotient rule (Leibniz): C(k) = (A(k) - sum_{i=1..k} binom(k, i) w(i) C(k - i)) / w.
    double C[4][3];
    for (int k = 0; k <= nderiv; ++k) {
        for (int d = 0; d < 3; ++d) {
            double v = A[k][d];
            for (int i = 1; i <= k; ++i) v -= Binomial(k, i) * A[i][3] * C[k - i][d];
            C[k][d] = v / w0;
        }
    }
    double sum = 0.0;
    for (int k = 0; k <= nderiv; ++k)
        for (int d = 0; d < 3; ++d) sum += (out[3 * k + d] = C[k][d]);
    if (std::isfinite(sum)) return 0;
    return RDEBUG_REFUSE(2, call, "values at %g not finite", t);
}

}  // namespace

int EvaluateBCurve(BCURVE_DATA* c, double t, int nderiv, double* out, CALC_CURVE_cubic_span_s* cubic) {
    // The evaluation of BCEV_evaluate and of the B-curve evaluators (evcrve).
    // The point of a sound cubic from its cached span, the commonest call, is
    // answered here with the checks of the full evaluation (a cached span
    // implies the knots and poles it copied); everything else goes there.
    if (cubic && nderiv == 0 && c && out && c->order == 4 && c->pole_count >= 4 && c->knots && c->poles &&
        std::isfinite(t)) {
        const double a = c->knots[3], b = c->knots[c->pole_count];
        if (b > a && (c->closure != 1 || (t >= a && t <= b)) && CubicSpanHolds(*cubic, c, t) &&
            EvaluateCubicSpanPosition(*cubic, t, out))
            return 0;
    }
    return EvaluateBCurveFull(c, t, nderiv, out, cubic);
}

}  // namespace calculus::detail

using namespace calculus::detail;

int compute_bsplines(double t, int nderiv, int side, int order, int knot_count, const double* knots, double** out) {
    if (!knots || !out || order < 1 || order > BCEV_MAX_ORDER || knot_count < 2 * order || nderiv < 0 ||
        !std::isfinite(t))
        return RDEBUG_REFUSE(-1, __func__, "no knots or output, %d knots of order %d, %d derivatives, or %g not finite",
                             knot_count, order, nderiv, t);
    const int p = order - 1, n = knot_count - order - 1;
    int s = FindSpan(n, p, t, knots);
    // At an interior knot (of any multiplicity) side 0 asks for the span that
    // ends there: the one before the knot's first copy. The domain start has no
    // span to its left and keeps the first one.
    if (side == 0 && knots[s] == t) {
        int f = s;
        while (f > 0 && knots[f - 1] == t) --f;
        if (f - 1 >= p) s = f - 1;
    }
    const int nd = std::min(nderiv, p);
    double ders[BCEV_MAX_ORDER * BCEV_MAX_ORDER];
    DersBasisFuns(s, t, p, nd, knots, ders);
    for (int k = 0; k <= nderiv; ++k) {
        if (!out[k]) continue;
        for (int j = 0; j <= p; ++j) out[k][j] = k <= nd ? ders[k * (p + 1) + j] : 0.0;
    }
    return s;
}

int BCEV_evaluate(BCURVE_DATA* c, double t, int nderiv, double* out) {
    return EvaluateBCurve(c, t, nderiv, out, nullptr);
}

int bcrv_evaluation(BCURVE_DATA* curve, double t, int nderiv, double* out, int, int) {
    return BCEV_evaluate(curve, t, nderiv, out);
}

int ev0900(BCURVE_DATA* curve, int nderiv, double t, double* out) { return BCEV_evaluate(curve, t, nderiv, out); }
