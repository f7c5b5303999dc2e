// B-spline curve algorithms on BCURVE_DATA records (after The NURBS Book).
// All work is done on homogeneous poles, so rational curves need no special case
// except in evaluation, where the quotient rule turns homogeneous derivatives
// into derivatives of the curve.
#include "calculus/bspline.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <vector>

#include "bedrock/debug.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "bcurve_eval.h"
#include "nurbs_core.h"

using calculus::detail::Work;

namespace calculus::detail {

void Store(const Work& w, BCURVE_DATA* c) {
    const int n = w.PoleCount();
    auto* knots = static_cast<double*>(evallo(sizeof(double) * w.U.size(), "ev"));
    auto* poles = static_cast<double*>(evallo(sizeof(double) * w.Pw.size(), "ev"));
    std::memcpy(knots, w.U.data(), sizeof(double) * w.U.size());
    std::memcpy(poles, w.Pw.data(), sizeof(double) * w.Pw.size());
    evfree(c->knots, "ev");
    evfree(c->poles, "ev");
    c->knots = knots;
    c->poles = poles;
    c->pole_count = n;
    c->order = w.p + 1;
    c->span_cache = -1;
    c->non_rational = 1;
    for (int i = 0; i < n; ++i)
        if (poles[4 * i + 3] != 1.0) c->non_rational = 0;
}

BCURVE_DATA* Make(const Work& w) {
    auto* knots = static_cast<double*>(evallo(sizeof(double) * w.U.size(), "ev"));
    auto* poles = static_cast<double*>(evallo(sizeof(double) * std::max<size_t>(w.Pw.size(), 4), "ev"));
    std::memcpy(knots, w.U.data(), sizeof(double) * w.U.size());
    std::memcpy(poles, w.Pw.data(), sizeof(double) * w.Pw.size());
    const int header[3] = {w.PoleCount(), w.p + 1, w.closure};
    BCURVE_DATA* c = ev091p(header, knots, poles);
    if (!c) {
        evfree(knots, "ev");
        evfree(poles, "ev");
    }
    return c;
}

void InsertKnot(Work& w, double u, int r) {
    if (r <= 0) return;
    const int p = w.p, np = w.PoleCount() - 1;
    // Last knot index with U[k] <= u (at the domain end this may pass the last span).
    const int k = static_cast<int>(std::upper_bound(w.U.begin(), w.U.end(), u) - w.U.begin()) - 1;
    const int s = Multiplicity(w.U, u);
    if (k < p || k - s < 0) return;
    r = std::min(r, p - s > 0 ? p - s : 0);
    if (r <= 0) return;
    const int mp = np + p + 1;
    std::vector<double> UQ(w.U.size() + r);
    std::vector<double> Qw(w.Pw.size() + 4 * r);
    for (int i = 0; i <= k; ++i) UQ[i] = w.U[i];
    for (int i = 1; i <= r; ++i) UQ[k + i] = u;
    for (int i = k + 1; i <= mp; ++i) UQ[i + r] = w.U[i];
    for (int i = 0; i <= k - p; ++i) std::copy_n(&w.Pw[4 * i], 4, &Qw[4 * i]);
    for (int i = k - s; i <= np; ++i) std::copy_n(&w.Pw[4 * i], 4, &Qw[4 * (i + r)]);
    std::vector<double> Rw(4 * (p + 1));
    for (int i = 0; i <= p - s; ++i) std::copy_n(&w.Pw[4 * (k - p + i)], 4, &Rw[4 * i]);
    int L = k - p + 1;
    for (int j = 1; j <= r; ++j) {
        L = k - p + j;
        for (int i = 0; i <= p - j - s; ++i) {
            const double alpha = (u - w.U[L + i]) / (w.U[i + k + 1] - w.U[L + i]);
            for (int d = 0; d < 4; ++d) Rw[4 * i + d] = alpha * Rw[4 * (i + 1) + d] + (1.0 - alpha) * Rw[4 * i + d];
        }
        std::copy_n(&Rw[0], 4, &Qw[4 * L]);
        std::copy_n(&Rw[4 * (p - j - s)], 4, &Qw[4 * (k + r - j - s)]);
    }
    for (int i = L + 1; i < k - s; ++i) std::copy_n(&Rw[4 * (i - L)], 4, &Qw[4 * i]);
    w.U.swap(UQ);
    w.Pw.swap(Qw);
}

void RefineKnots(Work& w, const double* X, int count) {
    if (count <= 0) return;
    const int p = w.p, n = w.PoleCount() - 1, m = n + p + 1, r = count - 1;
    const std::vector<double>& U = w.U;
    const int a = FindSpan(n, p, X[0], U.data());
    int b = FindSpan(n, p, X[r], U.data()) + 1;
    std::vector<double> Ubar(U.size() + count);
    std::vector<double> Qw(w.Pw.size() + 4 * count);
    auto P = [&](int i) { return &w.Pw[4 * i]; };
    auto Q = [&](int i) { return &Qw[4 * i]; };
    for (int j = 0; j <= a - p; ++j) std::copy_n(P(j), 4, Q(j));
    for (int j = b - 1; j <= n; ++j) std::copy_n(P(j), 4, Q(j + r + 1));
    for (int j = 0; j <= a; ++j) Ubar[j] = U[j];
    for (int j = b + p; j <= m; ++j) Ubar[j + r + 1] = U[j];
    int i = b + p - 1, k = b + p + r;
    for (int j = r; j >= 0; --j) {
        while (X[j] <= U[i] && i > a) {
            std::copy_n(P(i - p - 1), 4, Q(k - p - 1));
            Ubar[k] = U[i];
            --k;
            --i;
        }
        std::copy_n(Q(k - p), 4, Q(k - p - 1));
        for (int l = 1; l <= p; ++l) {
            const int ind = k - p + l;
            double alfa = Ubar[k + l] - X[j];
            if (std::fabs(alfa) == 0.0) {
                std::copy_n(Q(ind), 4, Q(ind - 1));
            } else {
                alfa = alfa / (Ubar[k + l] - U[i - p + l]);
                for (int d = 0; d < 4; ++d) Q(ind - 1)[d] = alfa * Q(ind - 1)[d] + (1.0 - alfa) * Q(ind)[d];
            }
        }
        Ubar[k] = X[j];
        --k;
    }
    w.U.swap(Ubar);
    w.Pw.swap(Qw);
}

// Clamps the start of the domain: the knot a = U[p] is raised to multiplicity p,
// then the poles before the one at a and the knots that went with them go.
static void ClampStart(Work& w) {
    const int p = w.p;
    const double a = w.U[p];
    bool clamped = true;
    for (int i = 0; i < p; ++i) clamped = clamped && w.U[i] == a;
    if (clamped) return;
    InsertKnot(w, a, p - Multiplicity(w.U, a));
    const int f = static_cast<int>(std::lower_bound(w.U.begin(), w.U.end(), a) - w.U.begin());
    const int m = Multiplicity(w.U, a);
    const int s0 = std::max(0, f + m - p - 1);  // first pole acting on the domain
    w.U.erase(w.U.begin(), w.U.begin() + s0);
    w.Pw.erase(w.Pw.begin(), w.Pw.begin() + 4 * s0);
    for (int i = 0; i <= p; ++i) w.U[i] = a;
}

// Mirrors a working copy: knots negated and reversed, poles reversed.
static void Mirror(Work& w) {
    std::reverse(w.U.begin(), w.U.end());
    for (double& u : w.U) u = -u;
    const int n = w.PoleCount();
    for (int i = 0; i < n / 2; ++i)
        for (int d = 0; d < 4; ++d) std::swap(w.Pw[4 * i + d], w.Pw[4 * (n - 1 - i) + d]);
}

void Clamp(Work& w) {
    ClampStart(w);
    Mirror(w);
    ClampStart(w);
    Mirror(w);
}

void ElevateDegree(Work& w, int t) {
    if (t <= 0) return;
    const int p = w.p, n = w.PoleCount() - 1, m = n + p + 1;
    const int ph = p + t, ph2 = ph / 2;
    const std::vector<double>& U = w.U;
    auto P = [&](int i) { return &w.Pw[4 * i]; };
    std::vector<double> bezalfs((ph + 1) * (p + 1), 0.0);
    auto BA = [&](int i, int j) -> double& { return bezalfs[i * (p + 1) + j]; };
    BA(0, 0) = BA(ph, p) = 1.0;
    for (int i = 1; i <= ph2; ++i) {
        const double inv = 1.0 / Binomial(ph, i);
        const int mpi = std::min(p, i);
        for (int j = std::max(0, i - t); j <= mpi; ++j) BA(i, j) = inv * Binomial(p, j) * Binomial(t, i - j);
    }
    for (int i = ph2 + 1; i <= ph - 1; ++i) {
        const int mpi = std::min(p, i);
        for (int j = std::max(0, i - t); j <= mpi; ++j) BA(i, j) = BA(ph - i, p - j);
    }
    // Upper bounds of the result: each interior knot span adds t poles.
    const int spans = m - 2 * p;
    std::vector<double> Uh(U.size() + (spans + 1) * t + 1);
    std::vector<double> Qw(4 * (n + 1 + (spans + 1) * t + 1));
    std::vector<double> bpts(4 * (p + 1)), ebpts(4 * (ph + 1)), Nextbpts(4 * (p + 1)), alfs(p + 1);
    auto B = [&](int i) { return &bpts[4 * i]; };
    auto E = [&](int i) { return &ebpts[4 * i]; };
    auto Qp = [&](int i) { return &Qw[4 * i]; };
    int mh = ph, kind = ph + 1, r = -1, a = p, b = p + 1, cind = 1;
    double ua = U[0];
    std::copy_n(P(0), 4, Qp(0));
    for (int i = 0; i <= ph; ++i) Uh[i] = ua;
    for (int i = 0; i <= p; ++i) std::copy_n(P(i), 4, B(i));
    while (b < m) {
        int i = b;
        while (b < m && U[b] == U[b + 1]) ++b;
        const int mul = b - i + 1;
        mh = mh + mul + t;
        const double ub = U[b];
        const int oldr = r;
        r = p - mul;
        const int lbz = oldr > 0 ? (oldr + 2) / 2 : 1;
        const int rbz = r > 0 ? ph - (r + 1) / 2 : ph;
        if (r > 0) {
            const double numer = ub - ua;
            for (int k = p; k > mul; --k) alfs[k - mul - 1] = numer / (U[a + k] - ua);
            for (int j = 1; j <= r; ++j) {
                const int save = r - j, s = mul + j;
                for (int k = p; k >= s; --k)
                    for (int d = 0; d < 4; ++d) B(k)[d] = alfs[k - s] * B(k)[d] + (1.0 - alfs[k - s]) * B(k - 1)[d];
                std::copy_n(B(p), 4, &Nextbpts[4 * save]);
            }
        }
        for (int ii = lbz; ii <= ph; ++ii) {
            for (int d = 0; d < 4; ++d) E(ii)[d] = 0.0;
            const int mpi = std::min(p, ii);
            for (int j = std::max(0, ii - t); j <= mpi; ++j)
                for (int d = 0; d < 4; ++d) E(ii)[d] += BA(ii, j) * B(j)[d];
        }
        if (oldr > 1) {
            int first = kind - 2, last = kind;
            const double den = ub - ua;
            const double bet = (ub - Uh[kind - 1]) / den;
            for (int tr = 1; tr < oldr; ++tr) {
                int ii = first, j = last, kj = j - kind + 1;
                while (j - ii > tr) {
                    if (ii < cind) {
                        const double alf = (ub - Uh[ii]) / (ua - Uh[ii]);
                        for (int d = 0; d < 4; ++d) Qp(ii)[d] = alf * Qp(ii)[d] + (1.0 - alf) * Qp(ii - 1)[d];
                    }
                    if (j >= lbz) {
                        if (j - tr <= kind - ph + oldr) {
                            const double gam = (ub - Uh[j - tr]) / den;
                            for (int d = 0; d < 4; ++d) E(kj)[d] = gam * E(kj)[d] + (1.0 - gam) * E(kj + 1)[d];
                        } else {
                            for (int d = 0; d < 4; ++d) E(kj)[d] = bet * E(kj)[d] + (1.0 - bet) * E(kj + 1)[d];
                        }
                    }
                    ++ii;
                    --j;
                    --kj;
                }
                --first;
                ++last;
            }
        }
        if (a != p)
            for (int ii = 0; ii < ph - oldr; ++ii) Uh[kind++] = ua;
        for (int j = lbz; j <= rbz; ++j) std::copy_n(E(j), 4, Qp(cind++));
        if (b < m) {
            for (int j = 0; j < r; ++j) std::copy_n(&Nextbpts[4 * j], 4, B(j));
            for (int j = r; j <= p; ++j) std::copy_n(P(b - p + j), 4, B(j));
            a = b;
            ++b;
            ua = ub;
        } else {
            for (int ii = 0; ii <= ph; ++ii) Uh[kind + ii] = ub;
        }
    }
    const int nh = mh - ph - 1;
    Uh.resize(nh + ph + 2);
    Qw.resize(4 * (nh + 1));
    w.U.swap(Uh);
    w.Pw.swap(Qw);
    w.p = ph;
}

}  // namespace calculus::detail

namespace {

using namespace calculus::detail;
using Orvo::Numera::kParameterRoundoff;

// Range ends of two curves, or a cut beyond a curve's range, that differ by at
// most this fraction of the range length (at least 1) are the same end: what
// conversions, joins and reparameterisations of curves leave behind.
constexpr double kRangeMatch = 1e-9;

bool IsClamped(const Work& w) {
    const int n = w.PoleCount();
    for (int i = 0; i < w.p; ++i)
        if (w.U[i] != w.U[w.p] || w.U[n + 1 + i] != w.U[n]) return false;
    return true;
}

double RangeTolerance(double a, double b) { return kParameterRoundoff * std::max({1.0, std::fabs(a), std::fabs(b)}); }

// Homogeneous point of pole i as position.
void PolePoint(const double* pw, double out[3]) {
    const double w = pw[3] != 0.0 ? pw[3] : 1.0;
    out[0] = pw[0] / w;
    out[1] = pw[1] / w;
    out[2] = pw[2] / w;
}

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
void BasisDerivatives(const BCURVE_DATA* c, int s, double t, int nd, double A[4][4]) {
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

}  // namespace

int BCEV_check_bcurve_data(const BCURVE_DATA* c) {
    if (!c || !c->knots || !c->poles) return RDEBUG_REFUSE(1, __func__, "no record, knots or poles");
    // the pole count also bounds the array sizes reckoned from it (4 doubles a pole)
    if (c->order < 2 || c->order > BCEV_MAX_ORDER || c->pole_count < c->order || c->pole_count > INT_MAX / 4)
        return RDEBUG_REFUSE(2, __func__, "%d poles of order %d (orders 2 to %d, at least as many poles)",
                             c->pole_count, c->order, BCEV_MAX_ORDER);
    if (!Orvo::Math::KnotsNonDecreasing(c->knots, c->pole_count + c->order, __func__)) return 2;
    if (!(c->knots[c->pole_count] > c->knots[c->order - 1]))
        return RDEBUG_REFUSE(2, __func__, "empty range [%g, %g]", c->knots[c->order - 1], c->knots[c->pole_count]);
    for (int i = 0; i < 4 * c->pole_count; ++i)
        if (!std::isfinite(c->poles[i])) return RDEBUG_REFUSE(2, __func__, "pole %d not finite", i / 4);
    return 0;
}

void BCEV_ask_range(const BCURVE_DATA* c, double range[2]) {
    range[0] = c->knots[c->order - 1];
    range[1] = c->knots[c->pole_count];
}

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

BCURVE_DATA* BCEV_alloc_bcurve_data(int n, int order, int periodic) {
    if (order < 2 || order > BCEV_MAX_ORDER || n < (periodic ? 2 : order) || n > (1 << 26))
        return RDEBUG_REFUSE(nullptr, __func__, "%d poles of order %d (periodic %d)", n, order, periodic);
    const int poles = periodic ? n + order - 1 : n;
    auto* knots = static_cast<double*>(evallo(sizeof(double) * (poles + order), "ev"));
    auto* pw = static_cast<double*>(evallo(sizeof(double) * 4 * poles, "ev"));
    for (int i = 0; i < poles; ++i) pw[4 * i + 3] = 1.0;
    if (periodic) {
        for (int i = 0; i < poles + order; ++i) knots[i] = static_cast<double>(i - (order - 1)) / n;
    } else {
        const int spans = n - order + 1;
        for (int i = 0; i < n + order; ++i)
            knots[i] = std::clamp(static_cast<double>(i - (order - 1)) / spans, 0.0, 1.0);
    }
    const int header[3] = {poles, order, periodic ? 1 : 0};
    // ev091p says which condition failed.
    BCURVE_DATA* c = ev091p(header, knots, pw);
    if (!c) {
        evfree(knots, "ev");
        evfree(pw, "ev");
        return nullptr;
    }
    c->pole_count = n;  // the wrapped poles of a periodic record are the caller's to count in
    if (!periodic) c->pole_count = poles;
    return c;
}

int em0952(const double* poles, BCURVE_DATA* c) {
    if (!poles || !c || !c->poles || !c->knots || c->order < 2)
        return RDEBUG_REFUSE(1, __func__, "no poles or record, or order %d", c ? c->order : 0);
    const int n = c->pole_count, k = c->order;
    std::memcpy(c->poles, poles, sizeof(double) * 4 * n);
    if (c->closure) {
        for (int i = 0; i < k - 1; ++i) std::memcpy(c->poles + 4 * (n + i), poles + 4 * (i % n), sizeof(double) * 4);
        for (int i = 0; i < n + 2 * k - 1; ++i) c->knots[i] = static_cast<double>(i - (k - 1)) / n;
    } else {
        const int spans = n - k + 1;
        for (int i = 0; i < n + k; ++i) c->knots[i] = std::clamp(static_cast<double>(i - (k - 1)) / spans, 0.0, 1.0);
    }
    c->span_cache = -1;
    c->non_rational = 1;
    const int total = c->closure ? n + k - 1 : n;
    for (int i = 0; i < total; ++i)
        if (c->poles[4 * i + 3] != 1.0) c->non_rational = 0;
    return 0;
}

BCURVE_DATA* BCEV_alloc_bcurve_data_for_adoption(int order, int periodic, int knot_count, const double* knots,
                                                 const double* poles) {
    if (!knots || !poles || order < 2 || order > BCEV_MAX_ORDER || knot_count < 2 * order)
        return RDEBUG_REFUSE(nullptr, __func__, "no knots or poles, or %d knots of order %d", knot_count, order);
    Work w;
    w.p = order - 1;
    w.closure = periodic ? 1 : 0;
    w.U.assign(knots, knots + knot_count);
    w.Pw.assign(poles, poles + 4 * (knot_count - order));
    return Make(w);
}

BCURVE_DATA* BCEV_copy_bcurve_data(const BCURVE_DATA* c) {
    if (!c || !c->knots || !c->poles || c->order < 2 || c->pole_count < c->order)
        return RDEBUG_REFUSE(nullptr, __func__, "no record, knots or poles, or %d poles of order %d",
                             c ? c->pole_count : 0, c ? c->order : 0);
    return Make(Load(c));
}

int BCEV_ask_max_multiplicity(int knot_count, const double* knots, int degree, int periodic) {
    if (!knots || degree < 1) return RDEBUG_REFUSE(0, __func__, "no knots, or degree %d", degree);
    if (!Orvo::Math::KnotVectorUsable(knots, knot_count, degree + 1, __func__)) return 0;
    const int first = degree, last = knot_count - degree - 1;  // the range's end knots
    const double a = knots[first], b = knots[last];
    int best = 0;
    for (int i = first; i <= last;) {
        int j = i;
        while (j + 1 < knot_count && knots[j + 1] == knots[i]) ++j;
        int run = j - i + 1;
        // The seam of a closed curve joins the end of the range to its start: the
        // copies of the start knot at and before the range's first index count too.
        if (periodic == 1 && knots[i] == a) {
            run = 0;
            for (int k = 0; k < knot_count; ++k) run += knots[k] == a;
        }
        if ((knots[i] > a && knots[i] < b) || (periodic == 1 && knots[i] == a)) best = std::max(best, run);
        i = j + 1;
    }
    return best;
}

int BCEV_ask_max_multiplicity(const BCURVE_DATA* c) {
    if (BCEV_check_bcurve_data(c)) return 0;
    return BCEV_ask_max_multiplicity(c->pole_count + c->order, c->knots, c->order - 1, c->closure);
}

double BCEV_calc_ith_Greville_abscissa(int i, int pole_count, int order, const double* knots) {
    if (!knots || order < 2 || i < 0 || i >= pole_count) return 0.0;
    double s = 0.0;
    for (int j = i + 1; j < i + order; ++j) s += knots[j];
    return s / (order - 1);
}

double BCEV_calc_ith_Greville_abscissa(const BCURVE_DATA* c, int i) {
    if (!c) return 0.0;
    return BCEV_calc_ith_Greville_abscissa(i, c->pole_count, c->order, c->knots);
}

namespace calculus::detail {

namespace {

constexpr int32_t kFirstSpan = 1, kLastSpan = 2, kUnitWeights = 4;

bool SameBits(const double* a, const double* b, int count) {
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
bool CubicHolds(const CALC_CURVE_cubic_span_s& k, const BCURVE_DATA* c, double t) {
    if (c->knots != k.knots || c->poles != k.poles || c->pole_count != k.pole_count) return false;
    if (!(t >= k.lo || (k.flags & kFirstSpan)) || !(t < k.hi || (k.flags & kLastSpan))) return false;
    return SameBits(c->knots + k.span - 3, k.window, 8) & SameBits(c->poles + 4 * (k.span - 3), k.copy, 16);
}

void CubicBuild(CALC_CURVE_cubic_span_s& k, const BCURVE_DATA* c, int s) {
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
void CubicPoint(const CALC_CURVE_cubic_span_s& k, double t, double A0[4]) {
    const double x = (t - k.mid) * k.inv_half;
    const double(*c)[4] = k.coef;
    for (int d = 0; d < 4; ++d) A0[d] = ((c[3][d] * x + c[2][d]) * x + c[1][d]) * x + c[0][d];
}

// A[o] for o <= nd at t, by Horner's scheme.
void CubicEvaluate(const CALC_CURVE_cubic_span_s& k, double t, int nd, double A[4][4]) {
    CubicPoint(k, t, A[0]);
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
bool CachedCubicPoint(const CALC_CURVE_cubic_span_s& k, double t, double* out) {
    double A0[4];
    CubicPoint(k, t, A0);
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
    if (cubic && nderiv == 0 && CubicHolds(*cubic, c, t)) {
        if (CachedCubicPoint(*cubic, t, out)) return 0;
        return RDEBUG_REFUSE(2, call, "curve not finite at %g", t);
    }
    const int nd = std::min(nderiv, p);
    double A[4][4] = {};  // homogeneous derivatives (x w, y w, z w, w) up to nd
    if (!cubic || !CubicHolds(*cubic, c, t)) {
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
            CubicBuild(*cubic, c, s);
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
            BasisDerivatives(c, s, t, nd, A);
        }
    }
    if (cubic) {
        CubicEvaluate(*cubic, t, nd, A);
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
        if (b > a && (c->closure != 1 || (t >= a && t <= b)) && CubicHolds(*cubic, c, t) &&
            CachedCubicPoint(*cubic, t, out))
            return 0;
    }
    return EvaluateBCurveFull(c, t, nderiv, out, cubic);
}

}  // namespace calculus::detail

int BCEV_evaluate(BCURVE_DATA* c, double t, int nderiv, double* out) {
    return calculus::detail::EvaluateBCurve(c, t, nderiv, out, nullptr);
}

int bcrv_evaluation(BCURVE_DATA* curve, double t, int nderiv, double* out, int, int) {
    return BCEV_evaluate(curve, t, nderiv, out);
}

int bc_add_m_knot(BCURVE_DATA* c, double u, int times) {
    if (!c || !std::isfinite(u)) return RDEBUG_REFUSE(1, __func__, "no record, or knot %g not finite", u);
    if (const int st = BCEV_check_bcurve_data(c)) return st;
    double r[2];
    BCEV_ask_range(c, r);
    if (u < r[0] || u > r[1]) return RDEBUG_REFUSE(1, __func__, "knot %g outside the range [%g, %g]", u, r[0], r[1]);
    if (times < 1) return 0;
    Work w = Load(c);
    InsertKnot(w, u, times);
    Store(w, c);
    return 0;
}

int BCEV_add_knot_to_bcurve_data(BCURVE_DATA* curve, double u) { return bc_add_m_knot(curve, u, 1); }

int BCEV_refine_knots(BCURVE_DATA* c, const double* x, int count) {
    if (!c || (count > 0 && !x)) return RDEBUG_REFUSE(1, __func__, "no record or values");
    if (const int st = BCEV_check_bcurve_data(c)) return st;
    if (count <= 0) return 0;
    double r[2];
    BCEV_ask_range(c, r);
    for (int i = 0; i < count; ++i) {
        if (!std::isfinite(x[i]) || x[i] < r[0] || x[i] > r[1])
            return RDEBUG_REFUSE(1, __func__, "value %d (%g) outside the range [%g, %g]", i, x[i], r[0], r[1]);
        if (i > 0 && x[i] < x[i - 1])
            return RDEBUG_REFUSE(1, __func__, "value %d (%g) below value %d (%g)", i, x[i], i - 1, x[i - 1]);
    }
    // Refinement keeps multiplicities at most the degree: values that would pass
    // it are dropped.
    Work w = Load(c);
    std::vector<double> X;
    for (int i = 0; i < count; ++i) {
        const int have = Multiplicity(w.U, x[i]) + static_cast<int>(std::count(X.begin(), X.end(), x[i]));
        if (have < w.p) X.push_back(x[i]);
    }
    if (X.empty()) return 0;
    RefineKnots(w, X.data(), static_cast<int>(X.size()));
    Store(w, c);
    return 0;
}

namespace calculus::detail {

int RemoveKnot(Work& w, double u, int r, int s, int num, double tolerance) {
    const int p = w.p, n = w.PoleCount() - 1, m = n + p + 1;
    num = std::min(num, s);
    if (num <= 0) return 0;
    // Algorithm A5.8, with the deviation measured on positions: the homogeneous
    // test is scaled by the smallest weight and the largest coordinate.
    double wmin = 1e300, pmax = 0;
    for (int i = 0; i <= n; ++i) {
        wmin = std::min(wmin, std::fabs(w.Pw[4 * i + 3]));
        for (int d = 0; d < 3; ++d) pmax = std::max(pmax, std::fabs(w.Pw[4 * i + d] / w.Pw[4 * i + 3]));
    }
    const double TOL = tolerance * wmin / (1.0 + pmax);
    const int ord = p + 1, fout = (2 * r - s - p) / 2;
    int last = r - s, first = r - p;
    std::vector<double> temp(4 * (2 * p + 1));
    auto P = [&](int i) { return &w.Pw[4 * i]; };
    auto T = [&](int i) { return &temp[4 * i]; };
    auto dist = [](const double* x, const double* y) {
        double s2 = 0;
        for (int d = 0; d < 4; ++d) s2 += (x[d] - y[d]) * (x[d] - y[d]);
        return std::sqrt(s2);
    };
    int t = 0;
    for (t = 0; t < num; ++t) {
        const int off = first - 1;
        std::copy_n(P(off), 4, T(0));
        std::copy_n(P(last + 1), 4, T(last + 1 - off));
        int i = first, j = last, ii = 1, jj = last - off;
        bool remflag = false;
        while (j - i > t) {
            const double alfi = (u - w.U[i]) / (w.U[i + ord + t] - w.U[i]);
            const double alfj = (u - w.U[j - t]) / (w.U[j + ord] - w.U[j - t]);
            for (int d = 0; d < 4; ++d) T(ii)[d] = (P(i)[d] - (1.0 - alfi) * T(ii - 1)[d]) / alfi;
            for (int d = 0; d < 4; ++d) T(jj)[d] = (P(j)[d] - alfj * T(jj + 1)[d]) / (1.0 - alfj);
            ++i;
            ++ii;
            --j;
            --jj;
        }
        if (j - i < t) {
            if (dist(T(ii - 1), T(jj + 1)) <= TOL) remflag = true;
        } else {
            const double alfi = (u - w.U[i]) / (w.U[i + ord + t] - w.U[i]);
            double blend[4];
            for (int d = 0; d < 4; ++d) blend[d] = alfi * T(ii + t + 1)[d] + (1.0 - alfi) * T(ii - 1)[d];
            if (dist(P(i), blend) <= TOL) remflag = true;
        }
        if (!remflag) break;
        i = first;
        j = last;
        while (j - i > t) {
            std::copy_n(T(i - off), 4, P(i));
            std::copy_n(T(j - off), 4, P(j));
            ++i;
            --j;
        }
        --first;
        ++last;
    }
    if (t == 0) return 0;
    for (int k = r + 1; k <= m; ++k) w.U[k - t] = w.U[k];
    int j = fout, i = j;
    for (int k = 1; k < t; ++k) {
        if (k % 2 == 1)
            ++i;
        else
            --j;
    }
    for (int k = i + 1; k <= n; ++k) {
        std::copy_n(P(k), 4, P(j));
        ++j;
    }
    w.U.resize(w.U.size() - t);
    w.Pw.resize(w.Pw.size() - 4 * t);
    return t;
}

}  // namespace calculus::detail

int BCEV_remove_knot(BCURVE_DATA* c, double u, int num, double tolerance, int* removed) {
    if (removed) *removed = 0;
    if (!c || !std::isfinite(u) || !(tolerance >= 0.0))
        return RDEBUG_REFUSE(1, __func__, "no record, or knot %g or tolerance %g refused", u, tolerance);
    if (const int st = BCEV_check_bcurve_data(c)) return st;
    Work w = Load(c);
    const int p = w.p, n = w.PoleCount() - 1, m = n + p + 1;
    double dom0 = DomainStart(w), dom1 = DomainEnd(w);
    if (!(u > dom0 && u < dom1))
        return RDEBUG_REFUSE(1, __func__, "knot %g not inside the range (%g, %g)", u, dom0, dom1);
    int r = -1;
    for (int i = 0; i <= m; ++i)
        if (w.U[i] == u) r = i;  // last index of u
    if (r < 0) return RDEBUG_REFUSE(1, __func__, "%g is no knot", u);
    const int s = Multiplicity(w.U, u);
    num = std::min(num, s);
    const int t = calculus::detail::RemoveKnot(w, u, r, s, num, tolerance);
    if (t == 0) return RDEBUG_REFUSE(3, __func__, "knot %g not removed within %g", u, tolerance);
    Store(w, c);
    if (removed) *removed = t;
    if (t < num) return RDEBUG_REFUSE(3, __func__, "%d of %d removals of knot %g within %g", t, num, u, tolerance);
    return 0;
}

BCURVE_DATA* BCEV_elevate_degree(const BCURVE_DATA* c, int increase) {
    // BCEV_check_bcurve_data says which condition failed.
    if (BCEV_check_bcurve_data(c)) return nullptr;
    if (increase < 0 || increase > BCEV_MAX_ORDER - c->order)
        return RDEBUG_REFUSE(nullptr, __func__, "increase %d of order %d outside [0, %d]", increase, c->order,
                             BCEV_MAX_ORDER - c->order);
    Work w = Load(c);
    if (!IsClamped(w)) Clamp(w);
    ElevateDegree(w, increase);
    return Make(w);
}

BCURVE_DATA* em0941(const BCURVE_DATA* c, const double range[2]) {
    if (!range) return RDEBUG_REFUSE(nullptr, __func__, "no range");
    // BCEV_check_bcurve_data says which condition failed.
    if (BCEV_check_bcurve_data(c)) return nullptr;
    double t0 = range[0], t1 = range[1];
    if (!std::isfinite(t0) || !std::isfinite(t1))
        return RDEBUG_REFUSE(nullptr, __func__, "range [%g, %g] not finite", t0, t1);
    Work w = Load(c);
    const double a = DomainStart(w), b = DomainEnd(w);
    const double tol = kRangeMatch * (b - a);
    if (t0 < a - tol || t1 > b + tol || !(t1 - t0 > RangeTolerance(t0, t1)))
        return RDEBUG_REFUSE(nullptr, __func__, "part [%g, %g] outside [%g, %g] or empty", t0, t1, a, b);
    t0 = std::max(t0, a);
    t1 = std::min(t1, b);
    // A cut within rounding of an existing knot is that knot (no sliver spans).
    const double snap = kParameterRoundoff * std::max(b - a, 1.0);
    for (double k : w.U) {
        if (std::fabs(k - t0) <= snap) t0 = k;
        if (std::fabs(k - t1) <= snap) t1 = k;
    }
    if (!IsClamped(w)) Clamp(w);
    const int p = w.p;
    InsertKnot(w, t0, p - Multiplicity(w.U, t0));
    InsertKnot(w, t1, p - Multiplicity(w.U, t1));
    // Poles of the piece: those whose support starts at the first t0 knot.
    int f = 0;
    while (w.U[f] < t0) ++f;  // first index of t0
    int l = static_cast<int>(w.U.size()) - 1;
    while (w.U[l] > t1) --l;  // last index of t1
    // With t0 of multiplicity p from index f, the piece's first pole is f - 1 when
    // t0 is interior, f when t0 is the clamped start (multiplicity p + 1).
    const int m0 = Multiplicity(w.U, t0);
    const int firstPole = (m0 > p) ? f : f - 1;
    const int m1 = Multiplicity(w.U, t1);
    const int lastPole = (m1 > p) ? l - p - 1 : l - p;
    Work piece;
    piece.p = p;
    piece.closure = 0;
    const int np = lastPole - firstPole + 1;
    if (np < p + 1)
        return RDEBUG_REFUSE(nullptr, __func__, "part [%g, %g] leaves %d poles for degree %d", t0, t1, np, p);
    piece.Pw.assign(w.Pw.begin() + 4 * firstPole, w.Pw.begin() + 4 * (lastPole + 1));
    piece.U.assign(np + p + 1, t0);
    for (int i = 0; i < np + p + 1; ++i) {
        const int src = firstPole + i;
        piece.U[i] = std::clamp(w.U[src], t0, t1);
    }
    for (int i = 0; i <= p; ++i) {
        piece.U[i] = t0;
        piece.U[np + i] = t1;
    }
    return Make(piece);
}

int bc_rev_dir(BCURVE_DATA* c) {
    if (const int st = BCEV_check_bcurve_data(c)) return st;
    const int n = c->pole_count, k = c->order, nk = n + k;
    const double a = c->knots[k - 1], b = c->knots[n];
    std::vector<double> U(c->knots, c->knots + nk);
    for (int i = 0; i < nk; ++i) c->knots[i] = a + b - U[nk - 1 - i];
    for (int i = 0; i < n / 2; ++i)
        for (int d = 0; d < 4; ++d) std::swap(c->poles[4 * i + d], c->poles[4 * (n - 1 - i) + d]);
    c->span_cache = -1;
    return 0;
}

int BCEV_reparameterise(BCURVE_DATA* c, double t0, double t1) {
    if (const int st = BCEV_check_bcurve_data(c)) return st;
    if (!std::isfinite(t0) || !std::isfinite(t1) || !(t1 > t0))
        return RDEBUG_REFUSE(1, __func__, "range [%g, %g] empty or not finite", t0, t1);
    const double a = c->knots[c->order - 1], b = c->knots[c->pole_count];
    const double scale = (t1 - t0) / (b - a);
    // Knots at the range's ends go to t0 and t1 exactly (a clamped end's
    // copies stay equal to each other), and rounding never puts a knot below
    // the one before it.
    for (int i = 0; i < c->pole_count + c->order; ++i) {
        const double u = c->knots[i];
        double mapped = u == a ? t0 : u == b ? t1 : t0 + (u - a) * scale;
        if (i > 0 && mapped < c->knots[i - 1]) mapped = c->knots[i - 1];
        c->knots[i] = mapped;
    }
    c->span_cache = -1;
    return 0;
}

int BCEV_clamp(BCURVE_DATA* c) {
    if (const int st = BCEV_check_bcurve_data(c)) return st;
    Work w = Load(c);
    if (IsClamped(w)) return 0;
    Clamp(w);
    Store(w, c);
    return 0;
}

BCURVE_DATA* BSRF_join_bcs(int count, BCURVE_DATA** curves, int reparameterise, int, double tolerance, double,
                           const double* breaks, int, int* status) {
    auto fail = [&](int st) -> BCURVE_DATA* {
        if (status) *status = st;
        return nullptr;
    };
    if (count < 1 || !curves) return RDEBUG_REFUSE(fail(1), __func__, "no curves, or %d", count);
    if (reparameterise && !breaks) return RDEBUG_REFUSE(fail(1), __func__, "no breaks to reparameterise at");
    int order = 0;
    for (int i = 0; i < count; ++i) {
        // BCEV_check_bcurve_data says which condition failed.
        if (BCEV_check_bcurve_data(curves[i])) return fail(2);
        order = std::max(order, curves[i]->order);
    }
    const double tol = std::max(tolerance, 0.0);
    std::vector<Work> pieces;
    double start = reparameterise ? 0.0 : curves[0]->knots[curves[0]->order - 1];
    for (int i = 0; i < count; ++i) {
        Work w = Load(curves[i]);
        if (!IsClamped(w)) Clamp(w);
        ElevateDegree(w, order - 1 - w.p);
        const double a = DomainStart(w), b = DomainEnd(w);
        const double e = reparameterise ? breaks[i] : start + (b - a);
        if (!(e > start)) return RDEBUG_REFUSE(fail(1), __func__, "break %d (%g) not above %g", i, e, start);
        for (double& u : w.U) u = start + (u - a) * (e - start) / (b - a);
        for (int k = 0; k < order; ++k) {
            w.U[k] = start;
            w.U[w.U.size() - 1 - k] = e;
        }
        start = e;
        pieces.push_back(std::move(w));
    }
    const int p = order - 1;
    Work out;
    out.p = p;
    out.closure = 0;
    out.U.assign(pieces[0].U.begin(), pieces[0].U.end() - 1);  // the end knot closes the last piece only
    out.Pw = pieces[0].Pw;
    for (int i = 1; i < count; ++i) {
        Work& w = pieces[i];
        double* last = &out.Pw[out.Pw.size() - 4];
        const double* first = &w.Pw[0];
        double pa[3], pb[3];
        PolePoint(last, pa);
        PolePoint(first, pb);
        const double gap = std::hypot(pa[0] - pb[0], pa[1] - pb[1], pa[2] - pb[2]);
        if (gap > tol)
            return RDEBUG_REFUSE(fail(3), __func__, "curves %d and %d %g apart, beyond %g", i - 1, i, gap, tol);
        // Scaling all weights of a piece leaves it unchanged; match the joint weights.
        const double sc = last[3] / first[3];
        for (double& v : w.Pw) v *= sc;
        for (int d = 0; d < 3; ++d) last[d] = 0.5 * (last[3] * pa[d] + last[3] * pb[d]);
        out.Pw.insert(out.Pw.end(), w.Pw.begin() + 4, w.Pw.end());
        // Interior knots of piece i after the shared joint value (which keeps multiplicity p).
        out.U.insert(out.U.end(), w.U.begin() + order, w.U.end() - (i + 1 < count ? 1 : 0));
    }
    if (status) *status = 0;
    return Make(out);
}

int BCEV_make_2bcs_compatible(BCURVE_DATA* a, BCURVE_DATA* b) {
    // BCEV_check_bcurve_data says which condition failed.
    if (BCEV_check_bcurve_data(a) || BCEV_check_bcurve_data(b)) return 2;
    if (a->order != b->order) return RDEBUG_REFUSE(1, __func__, "orders %d and %d differ", a->order, b->order);
    double ra[2], rb[2];
    BCEV_ask_range(a, ra);
    BCEV_ask_range(b, rb);
    const double tol = kRangeMatch * std::max(ra[1] - ra[0], 1.0);
    if (std::fabs(ra[0] - rb[0]) > tol || std::fabs(ra[1] - rb[1]) > tol)
        return RDEBUG_REFUSE(4, __func__, "ranges [%g, %g] and [%g, %g] differ", ra[0], ra[1], rb[0], rb[1]);
    // Merge of the two knot vectors: each value with the higher multiplicity.
    // Values within the tolerance are the same knot.
    Work wa = Load(a), wb = Load(b);
    std::vector<double> addA, addB;
    size_t i = 0, j = 0;
    while (i < wa.U.size() || j < wb.U.size()) {
        if (j >= wb.U.size() || (i < wa.U.size() && wa.U[i] < wb.U[j] - tol)) {
            addB.push_back(wa.U[i++]);
        } else if (i >= wa.U.size() || wb.U[j] < wa.U[i] - tol) {
            addA.push_back(wb.U[j++]);
        } else {
            ++i;
            ++j;
        }
    }
    auto inside = [](std::vector<double>& v, double lo, double hi) {
        std::vector<double> r;
        for (double x : v)
            if (x >= lo && x <= hi) r.push_back(x);
        v.swap(r);
    };
    inside(addA, ra[0], ra[1]);
    inside(addB, ra[0], ra[1]);
    if (!addA.empty()) {
        RefineKnots(wa, addA.data(), static_cast<int>(addA.size()));
        Store(wa, a);
    }
    if (!addB.empty()) {
        RefineKnots(wb, addB.data(), static_cast<int>(addB.size()));
        Store(wb, b);
    }
    return 0;
}

int BCEV_make_bcs_compatible(int count, BCURVE_DATA** curves) {
    if (count < 1 || !curves) return RDEBUG_REFUSE(1, __func__, "no curves, or %d", count);
    int order = 0;
    for (int i = 0; i < count; ++i) {
        if (const int st = BCEV_check_bcurve_data(curves[i])) return st;
        order = std::max(order, curves[i]->order);
    }
    for (int i = 0; i < count; ++i) {
        if (curves[i]->order == order) continue;
        BCURVE_DATA* up = BCEV_elevate_degree(curves[i], order - curves[i]->order);
        if (!up) return RDEBUG_REFUSE(2, __func__, "curve %d not raised to the highest order", i);
        Work w = Load(up);
        Store(w, curves[i]);
        ev0952(up);
    }
    for (int i = 1; i < count; ++i)
        if (const int st = BCEV_make_2bcs_compatible(curves[0], curves[i])) return st;
    for (int i = 1; i < count - 1; ++i)
        if (const int st = BCEV_make_2bcs_compatible(curves[0], curves[i])) return st;
    return 0;
}

// --- Knot services by index ------------------------------------------------

namespace {

// Length of the run of knots equal to knots[index] from index towards the
// start (dir -1) or the end (dir +1).
int RunLength(const double* knots, int count, int index, int dir) {
    if (!knots || index < 0 || index >= count) return 0;
    int m = 1;
    for (int i = index + dir; i >= 0 && i < count && knots[i] == knots[index]; i += dir) ++m;
    return m;
}

}  // namespace

int bcData_left_multiplicity(const BCURVE_DATA* c, int index) {
    if (!c || !c->knots) return 0;
    return RunLength(c->knots, c->pole_count + c->order, index, -1);
}

int bcData_right_multiplicity(const BCURVE_DATA* c, int index) {
    if (!c || !c->knots) return 0;
    return RunLength(c->knots, c->pole_count + c->order, index, +1);
}

namespace calculus::detail {

bool InsertionIndexValid(const Work& w, double u, int index, int mult) {
    const int p = w.p, n = w.PoleCount() - 1, count = static_cast<int>(w.U.size());
    if (!std::isfinite(u) || index < p || index > n || u < w.U[index]) return false;
    if (u < w.U[index + 1]) {
        const int s = u == w.U[index] ? RunLength(w.U.data(), count, index, -1) : 0;
        return s == mult;
    }
    // u at the domain end: the index is the last knot at or below it.
    return u == w.U[index] && index == n && RunLength(w.U.data(), count, index, -1) == mult;
}

bool RemovalIndexValid(const Work& w, int index, int mult) {
    const int p = w.p, n = w.PoleCount() - 1, count = static_cast<int>(w.U.size());
    if (index < 0 || index >= count - 1 || w.U[index + 1] == w.U[index]) return false;  // not the run's last copy
    const int s = RunLength(w.U.data(), count, index, -1);
    // The removal formulas read poles index - p - 1 .. index - s + 1.
    return s == mult && s <= p && index - p - 1 >= 0 && index - s + 1 <= n;
}

}  // namespace calculus::detail

int bcData_insert_knot_with_index(BCURVE_DATA* c, double u, int index, int mult, int times) {
    if (!c) return RDEBUG_REFUSE(1, __func__, "no record");
    if (const int st = BCEV_check_bcurve_data(c)) return st;
    if (times < 0) return RDEBUG_REFUSE(1, __func__, "%d insertions", times);
    Work w = Load(c);
    if (!calculus::detail::InsertionIndexValid(w, u, index, mult))
        return RDEBUG_REFUSE(1, __func__, "knot %g does not stand at index %d with multiplicity %d", u, index, mult);
    if (mult + times > w.p)
        return RDEBUG_REFUSE(1, __func__, "multiplicity %d and %d insertions above the degree %d", mult, times, w.p);
    if (times == 0) return 0;
    calculus::detail::InsertKnot(w, u, times);
    Store(w, c);
    return 0;
}

int bcData_remove_knot(BCURVE_DATA* c, int index, int mult, int* count, double tolerance) {
    const int asked = count ? *count : 0;
    if (count) *count = 0;
    if (!c || !count || asked < 0 || !(tolerance >= 0.0))
        return RDEBUG_REFUSE(1, __func__, "no record or count, %d removals, or tolerance %g", asked, tolerance);
    if (const int st = BCEV_check_bcurve_data(c)) return st;
    Work w = Load(c);
    if (!calculus::detail::RemovalIndexValid(w, index, mult))
        return RDEBUG_REFUSE(1, __func__, "no knot of multiplicity %d at index %d", mult, index);
    if (asked == 0) return 0;
    const int t = calculus::detail::RemoveKnot(w, w.U[index], index, mult, asked, tolerance);
    if (t > 0) Store(w, c);
    *count = t;
    if (t < asked) return RDEBUG_REFUSE(3, __func__, "%d of %d removals within %g", t, asked, tolerance);
    return 0;
}

void BCLZ__adjust_snap_tol(double* tolerance, const double* knots, int order, int pole_count) {
    if (!tolerance) return;
    if (!std::isfinite(*tolerance) || *tolerance < 0.0) *tolerance = 0.0;
    if (!knots || order < 1 || pole_count < order) return;
    // A quarter of the shortest non-empty span of the range: a parameter then
    // snaps to one knot at most, with room between the two snap zones of a span.
    double gap = HUGE_VAL;
    for (int i = order - 1; i < pole_count; ++i)
        if (knots[i + 1] > knots[i]) gap = std::min(gap, knots[i + 1] - knots[i]);
    if (gap < HUGE_VAL) *tolerance = std::min(*tolerance, 0.25 * gap);
}

int ev0900(BCURVE_DATA* curve, int nderiv, double t, double* out) { return BCEV_evaluate(curve, t, nderiv, out); }

BCURVE_DATA* em0950(const BCURVE_DATA* curve, int degree, int* status) {
    auto fail = [&](int st) -> BCURVE_DATA* {
        if (status) *status = st;
        return nullptr;
    };
    if (!curve) return RDEBUG_REFUSE(fail(1), __func__, "no curve");
    // BCEV_check_bcurve_data says which condition failed.
    if (BCEV_check_bcurve_data(curve)) return fail(2);
    if (degree < curve->order - 1 || degree + 1 > BCEV_MAX_ORDER)
        return RDEBUG_REFUSE(fail(1), __func__, "degree %d below %d or above %d", degree, curve->order - 1,
                             BCEV_MAX_ORDER - 1);
    BCURVE_DATA* out = BCEV_elevate_degree(curve, degree - (curve->order - 1));
    if (!out) return fail(2);
    if (status) *status = 0;
    return out;
}
