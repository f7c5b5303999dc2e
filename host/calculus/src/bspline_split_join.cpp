// Pieces and wholes of B-curve records: the piece of a curve over part of its
// range, curves joined end to end, a curve's direction reversed and its range
// mapped, and curves brought onto one knot vector (with one order).
#include <algorithm>
#include <cmath>
#include <vector>

#include "bedrock/debug.h"
#include "calculus/bspline.h"
#include "numera/tol.h"
#include "nurbs_core.h"

using namespace calculus::detail;
using Orvo::Numera::kParameterRoundoff;

namespace {

// Range ends of two curves, or a cut beyond a curve's range, that differ by at
// most this fraction of the range length (at least 1) are the same end: what
// conversions, joins and reparameterisations of curves leave behind.
constexpr double kRangeMatch = 1e-9;

// Lengths of range between a and b below this are rounding: a piece of no length.
double RangeTolerance(double a, double b) { return kParameterRoundoff * std::max({1.0, std::fabs(a), std::fabs(b)}); }

// Homogeneous point of pole i as position.
void PolePoint(const double* pw, double out[3]) {
    const double w = pw[3] != 0.0 ? pw[3] : 1.0;
    out[0] = pw[0] / w;
    out[1] = pw[1] / w;
    out[2] = pw[2] / w;
}

}  // namespace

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
        if (!ElevateDegree(w, order - 1 - w.p))
            return RDEBUG_REFUSE(fail(3), __func__, "curve %d not raised to order %d: an interior knot breaks it", i,
                                 order);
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
