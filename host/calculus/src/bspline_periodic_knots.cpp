// Knots of periodic B-curve working copies: insertion and removal that keep
// the period. The copy is unrolled over enough periods that every pole of the
// record sees the copies of the knot in the neighbouring periods, the knot goes
// in (or out) in every period at once, and the record's window is read back at
// the seam knot.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "nurbs_core.h"
#include "numera/tol.h"

namespace calculus::detail {

namespace {

// Copies of the seam knot at and before U[p].
int SeamCopies(const Work& w) { return RunLength(w.U.data(), static_cast<int>(w.U.size()), w.p, -1); }

// A periodic copy unrolled into an open one: record index i is index
// `offset` + i of `x`, knots and poles alike.
struct Unrolled {
    Work x;
    int offset = 0;
};

// Unrolls w (m distinct poles) over whole periods on each side: enough that,
// with at least `fewest` distinct poles left after the change, the record's
// window stays three orders clear of the ends, where copies of the knot
// outside the unrolled range are not changed.
Unrolled Unroll(const Work& w, int m, int fewest) {
    const int p = w.p, n = w.PoleCount(), count = static_cast<int>(w.U.size());
    const double T = w.U[n] - w.U[p];
    const int periods = (3 * (p + 1) + fewest - 1) / fewest + 1;
    const int e = periods * m;
    Unrolled r;
    r.offset = e;
    r.x.p = p;
    r.x.U.resize(count + 2 * e);
    for (int i = 0; i < count; ++i) r.x.U[e + i] = w.U[i];
    for (int i = e - 1; i >= 0; --i) r.x.U[i] = r.x.U[i + m] - T;
    for (int i = e + count; i < count + 2 * e; ++i) r.x.U[i] = r.x.U[i - m] + T;
    r.x.Pw.resize(4 * static_cast<size_t>(n + 2 * e));
    for (int j = 0; j < n + 2 * e; ++j) {
        int i = j - e;
        if (i < 0 || i >= n) i = ((i % m) + m) % m;
        std::copy_n(&w.Pw[4 * i], 4, &r.x.Pw[4 * static_cast<size_t>(j)]);
    }
    return r;
}

// Reads the record back from an unrolled copy: m distinct poles, `seam`
// copies of the seam knot `a` at and before index p. False, w unchanged, when
// the window does not fit.
bool Fold(const Work& x, double a, int seam, int m, Work& w) {
    const int p = w.p, n = m + p + 1 - seam;
    if (m < 1 || seam < 1 || n < p + 1) return false;
    const int first = static_cast<int>(std::lower_bound(x.U.begin(), x.U.end(), a) - x.U.begin());
    const int start = first + seam - 1 - p;
    if (first >= static_cast<int>(x.U.size()) || x.U[first] != a || start < 0 ||
        start + n + p + 1 > static_cast<int>(x.U.size()))
        return false;
    w.U.assign(x.U.begin() + start, x.U.begin() + start + n + p + 1);
    w.Pw.assign(x.Pw.begin() + 4 * static_cast<size_t>(start), x.Pw.begin() + 4 * static_cast<size_t>(start + n));
    return true;
}

}  // namespace

int PeriodicPoleCount(const Work& w) {
    if (w.closure != 1) return 0;
    const int p = w.p, n = w.PoleCount(), count = static_cast<int>(w.U.size());
    if (p < 1 || n < p + 1 || count != n + p + 1) return 0;
    const int m = n - (p + 1 - SeamCopies(w));
    const double T = w.U[n] - w.U[p];
    if (m < 1 || !(T > 0)) return 0;
    // The repeated knots and poles of a period agree as values computed two
    // ways do.
    const double size = std::max({1.0, T, std::fabs(w.U.front()), std::fabs(w.U.back())});
    for (int i = 0; i + m < count; ++i)
        if (!(std::fabs(w.U[i + m] - w.U[i] - T) <= Orvo::Numera::kParameterRoundoff * size)) return 0;
    for (int i = 4 * m; i < 4 * n; ++i) {
        const double q = w.Pw[i], r = w.Pw[i - 4 * m];
        if (!(std::fabs(q - r) <= Orvo::Numera::kParameterRoundoff * std::max(1.0, std::fabs(r)))) return 0;
    }
    return m;
}

bool PeriodicInsertionIndexValid(const Work& w, double u, int index, int mult) {
    const int p = w.p, n = w.PoleCount(), count = static_cast<int>(w.U.size());
    if (!std::isfinite(u) || u < w.U[p] || u > w.U[n] || index < 0 || index >= count) return false;
    if (u == w.U[index]) {
        const bool last = index + 1 == count || w.U[index + 1] > u;
        return last && RunLength(w.U.data(), count, index, -1) == mult;
    }
    return mult == 0 && index >= p && index < n && w.U[index] < u && u < w.U[index + 1];
}

bool PeriodicRemovalIndexValid(const Work& w, int index, int mult) {
    const int p = w.p, n = w.PoleCount(), count = static_cast<int>(w.U.size());
    if (index < 0 || index >= count - 1 || w.U[index + 1] == w.U[index]) return false;  // not the run's last copy
    const double u = w.U[index];
    return u >= w.U[p] && u <= w.U[n] && mult >= 1 && mult <= p && RunLength(w.U.data(), count, index, -1) == mult;
}

bool InsertKnotPeriodic(Work& w, double u, int r) {
    const int m = PeriodicPoleCount(w);
    if (m == 0) return false;
    const int p = w.p, n = w.PoleCount();
    const double a = w.U[p], b = w.U[n], T = b - a;
    r = std::min(r, p - Multiplicity(w.U, u));
    if (r <= 0) return true;
    Unrolled un = Unroll(w, m, m);
    Work& x = un.x;
    const int xcount = static_cast<int>(x.U.size());
    // The copies of u in every period. A knot's copies are the unrolled knots
    // themselves, so that each compares equal to its run; a new value is
    // carried by whole periods.
    std::vector<double> copies;
    const auto at = std::find(w.U.begin(), w.U.end(), u);
    if (at != w.U.end()) {
        const int j = un.offset + static_cast<int>(at - w.U.begin());
        for (int i = j % m; i < xcount; i += m) copies.push_back(x.U[i]);
    } else {
        const int periods = xcount / m + 1;
        for (int q = -periods; q <= periods; ++q) copies.push_back(u + q * T);
    }
    const double lo = x.U[p], hi = x.U[x.PoleCount()];
    for (double v : copies)
        if (v >= lo && v < hi) InsertKnot(x, v, r);
    const bool seam = u == a || u == b;
    return Fold(x, a, SeamCopies(w) + (seam ? r : 0), m + r, w);
}

int RemoveKnotPeriodic(Work& w, int index, int s, int num, double tolerance) {
    const int m = PeriodicPoleCount(w);
    num = std::min(num, s);
    if (m == 0 || num <= 0) return 0;
    const int p = w.p, n = w.PoleCount();
    const double a = w.U[p], b = w.U[n], u = w.U[index];
    const bool seam = u == a || u == b;
    if (seam) num = std::min(num, s - 1);  // the range starts on a copy of the seam knot
    if (num <= 0) return 0;
    Unrolled un = Unroll(w, m, std::max(1, m - num));
    Work trial = un.x;
    const int t = RemoveKnot(trial, u, un.offset + index, s, num, tolerance);
    if (t == 0) return 0;
    // The same removal in every period, the last first so that the indices of
    // the earlier copies stay. The copies of one period move the curve as the
    // first did: the tolerance has been met.
    Work& x = un.x;
    const int xcount = static_cast<int>(x.U.size());
    const double any = std::numeric_limits<double>::infinity();
    for (int i = un.offset + index + (xcount - 1 - un.offset - index) / m * m; i >= 0; i -= m) {
        const int xn = x.PoleCount() - 1;
        if (i - p - t - 1 < 0 || i - s + t + 1 > xn) continue;  // a copy at the unrolled ends stays
        if (RemoveKnot(x, x.U[i], i, s, t, any) != t) return 0;
    }
    Work folded = w;
    if (!Fold(x, a, SeamCopies(w) - (seam ? t : 0), m - t, folded)) return 0;
    w.U.swap(folded.U);
    w.Pw.swap(folded.Pw);
    return t;
}

}  // namespace calculus::detail
