// Knots of B-curve records: insertion (once, several times, at a known index),
// refinement by many values at once, and removal within a tolerance, on the
// working copies of nurbs_core.h (The NURBS Book, Algorithms A5.1, A5.4 and
// A5.8); multiplicities by index and the snap tolerance of a knot vector.
#include <algorithm>
#include <cmath>
#include <vector>

#include "bedrock/debug.h"
#include "calculus/bspline.h"
#include "nurbs_core.h"

namespace calculus::detail {

// Adds up to r copies of u without moving the curve, by corner cutting on homogeneous poles.
// Nothing is reported: a u below U[p], or one that already has p copies, leaves w as it was, so
// callers that need an error must test beforehand.
void InsertKnot(Work& w, double u, int r) {
    if (r <= 0) return;
    const int p = w.p, np = w.PoleCount() - 1;
    // Last knot index with U[k] <= u (at the domain end this may pass the last span).
    const int k = static_cast<int>(std::upper_bound(w.U.begin(), w.U.end(), u) - w.U.begin()) - 1;
    const int s = Multiplicity(w.U, u);
    if (k < p || k - s < 0) return;
    // Total multiplicity stops at the degree: with p = 3 and one copy present, a request for 5
    // becomes 2. A clamped end with p + 1 copies gives 0.
    r = std::min(r, p - s > 0 ? p - s : 0);
    if (r <= 0) return;
    const int mp = np + p + 1;
    std::vector<double> UQ(w.U.size() + r);
    std::vector<double> Qw(w.Pw.size() + 4 * r);
    for (int i = 0; i <= k; ++i) UQ[i] = w.U[i];
    for (int i = 1; i <= r; ++i) UQ[k + i] = u;
    for (int i = k + 1; i <= mp; ++i) UQ[i + r] = w.U[i];
    for (int i = 0; i <= k - p; ++i) std::copy_n(&w.Pw[4 * i], 4, &Qw[4 * i]);
    // Poles up to k - p and from k - s on are not affected by u; the latter only move up by r. The
    // p - s + 1 poles in Rw are the ones that get blended.
    for (int i = k - s; i <= np; ++i) std::copy_n(&w.Pw[4 * i], 4, &Qw[4 * (i + r)]);
    std::vector<double> Rw(4 * (p + 1));
    for (int i = 0; i <= p - s; ++i) std::copy_n(&w.Pw[4 * (k - p + i)], 4, &Rw[4 * i]);
    int L = k - p + 1;
    for (int j = 1; j <= r; ++j) {
        L = k - p + j;
        for (int i = 0; i <= p - j - s; ++i) {
            // The denominator cannot vanish: U[L + i] lies before the s copies of u and U[i + k +
            // 1] after them, so alpha is strictly between 0 and 1. For the cubic 0,0,0,0,1,1,1,1
            // and u = 0.5, k = 3 and each alpha is 0.5, so the new poles are midpoints of
            // neighbours.
            const double alpha = (u - w.U[L + i]) / (w.U[i + k + 1] - w.U[L + i]);
            // Works in place; i must ascend so that entry i + 1 still holds the previous level's
            // value when entry i is overwritten.
            for (int d = 0; d < 4; ++d) Rw[4 * i + d] = alpha * Rw[4 * (i + 1) + d] + (1.0 - alpha) * Rw[4 * i + d];
        }
        // Each level leaves its first and last point in final position, filling Qw from both sides
        // inward.
        std::copy_n(&Rw[0], 4, &Qw[4 * L]);
        std::copy_n(&Rw[4 * (p - j - s)], 4, &Qw[4 * (k + r - j - s)]);
    }
    // What remains of the last level fills the middle. The range is empty when the multiplicity
    // reaches p, since L is then k - s.
    for (int i = L + 1; i < k - s; ++i) std::copy_n(&Rw[4 * (i - L)], 4, &Qw[4 * i]);
    w.U.swap(UQ);
    w.Pw.swap(Qw);
}

// Inserts all of X in a single backward pass. X must be ascending and lie within the domain, and
// no value may end up with more copies than the degree; the function tests none of this, so
// BCEV_refine_knots filters its input first.
void RefineKnots(Work& w, const double* X, int count) {
    if (count <= 0) return;
    const int p = w.p, n = w.PoleCount() - 1, m = n + p + 1, r = count - 1;
    const std::vector<double>& U = w.U;
    // Only knots between spans a and b change their poles. For p = 2, knots 0,0,0,0.5,1,1,1 and X
    // = 0.25, 0.75, a is 2 and b is 4: pole 0 stays, pole 3 moves to 5, and the rest is rebuilt.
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
    // i reads the old knots and k writes the new ones, both from the top down, so a new value's
    // blend finds the larger knots already in Ubar.
    int i = b + p - 1, k = b + p + r;
    for (int j = r; j >= 0; --j) {
        // Old knots equal to X[j] are carried over too, so the new copy is placed in front of the
        // existing ones.
        while (X[j] <= U[i] && i > a) {
            std::copy_n(P(i - p - 1), 4, Q(k - p - 1));
            Ubar[k] = U[i];
            --k;
            --i;
        }
        // Seeds the slot below with a copy, which the blending loop then uses as its starting
        // value.
        std::copy_n(Q(k - p), 4, Q(k - p - 1));
        for (int l = 1; l <= p; ++l) {
            const int ind = k - p + l;
            double alfa = Ubar[k + l] - X[j];
            // Knot k + l equals the new value, so the pole moves across unblended; this also
            // avoids a division whose denominator may be zero for repeated knots.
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

// Tries to take out num copies of u, where r is the index of its last copy and s its multiplicity,
// and returns how many went. Each round undoes one insertion by solving for poles from both sides
// inward and accepts it if the two sides agree within TOL. Rounds accepted before a failure stay
// in w; on 0, w is unchanged.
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
    // For example, tolerance 0.01 with smallest weight 0.5 and largest coordinate 9 gives 0.01 *
    // 0.5 / 10 = 0.0005.
    const double TOL = tolerance * wmin / (1.0 + pmax);
    // fout is the first pole to drop at the end: for p = 3, r = 4, s = 1 it is (8 - 1 - 3) / 2 =
    // 2, the middle of the affected poles.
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
        // temp holds poles relative to off, the untouched pole left of the range; its first and
        // last entries are the fixed neighbours from which both sides start.
        const int off = first - 1;
        std::copy_n(P(off), 4, T(0));
        std::copy_n(P(last + 1), 4, T(last + 1 - off));
        int i = first, j = last, ii = 1, jj = last - off;
        bool remflag = false;
        // j - i starts at p - s + 2t and shrinks by 2 a step, so it ends at t when p - s + t is
        // even and at t - 1 when it is odd. That decides which test below applies.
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
        // The two sides have met on the same pole, so their two solutions are compared directly.
        if (j - i < t) {
            if (dist(T(ii - 1), T(jj + 1)) <= TOL) remflag = true;
        } else {
            // One old pole is left over in the middle; it must be what inserting u again would
            // produce from its solved neighbours.
            const double alfi = (u - w.U[i]) / (w.U[i + ord + t] - w.U[i]);
            double blend[4];
            for (int d = 0; d < 4; ++d) blend[d] = alfi * T(ii + t + 1)[d] + (1.0 - alfi) * T(ii - 1)[d];
            if (dist(P(i), blend) <= TOL) remflag = true;
        }
        if (!remflag) break;
        // Solved poles are written back only after the test has passed, so a failed round does not
        // disturb w.
        i = first;
        j = last;
        while (j - i > t) {
            std::copy_n(T(i - off), 4, P(i));
            std::copy_n(T(j - off), 4, P(j));
            ++i;
            --j;
        }
        // The next removal affects one more pole on each side.
        --first;
        ++last;
    }
    if (t == 0) return 0;
    // Closes the gap in the knots by shifting those after u down over the removed copies.
    for (int k = r + 1; k <= m; ++k) w.U[k - t] = w.U[k];
    int j = fout, i = j;
    // Widens the dropped block j..i alternately right and left of fout until it covers t poles;
    // for t = 3 it is fout - 1 to fout + 1.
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

// Tells whether u stands at index with exactly mult existing copies, compared without tolerance.
// For cubic knots 0,0,0,0,0.5,1,1,1,1, u = 0.5 needs index 4 and mult 1, while u = 0.25 needs
// index 3 and mult 0.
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

// Guards RemoveKnot's array access. With cubic knots 0,0,0,0,0.5,1,1,1,1, index 4 and mult 1 pass,
// reading poles 0 to 4; the clamped start at index 3 fails, since 3 - 3 - 1 is negative.
bool RemovalIndexValid(const Work& w, int index, int mult) {
    const int p = w.p, n = w.PoleCount() - 1, count = static_cast<int>(w.U.size());
    if (index < 0 || index >= count - 1 || w.U[index + 1] == w.U[index]) return false;  // not the run's last copy
    const int s = RunLength(w.U.data(), count, index, -1);
    // The removal formulas read poles index - p - 1 .. index - s + 1.
    return s == mult && s <= p && index - p - 1 >= 0 && index - s + 1 <= n;
}

}  // namespace calculus::detail

using namespace calculus::detail;

// Excess copies are dropped silently and the result is still 0, unlike
// bcData_insert_knot_with_index, which refuses them. Store replaces the record's arrays, so
// pointers to its knots or poles taken before the call must not be used afterwards.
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
    // All values are tested before anything is loaded, so a refused list leaves the record
    // unchanged. Equal neighbours are allowed and ask for several copies.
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
        // Counts copies in the curve and those already accepted. With degree 3, one existing knot
        // at 0.5 and three more asked for, the counts are 1, 2, 3, so two are accepted.
        const int have = Multiplicity(w.U, x[i]) + static_cast<int>(std::count(X.begin(), X.end(), x[i]));
        if (have < w.p) X.push_back(x[i]);
    }
    if (X.empty()) return 0;
    RefineKnots(w, X.data(), static_cast<int>(X.size()));
    Store(w, c);
    return 0;
}

// Status 3 covers both no removal and fewer than asked; in the second case the shorter curve has
// already been stored, and removed tells the two apart.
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
    // Knots are matched exactly, and the last match is kept because RemoveKnot expects the end of
    // the run.
    for (int i = 0; i <= m; ++i)
        if (w.U[i] == u) r = i;  // last index of u
    if (r < 0) return RDEBUG_REFUSE(1, __func__, "%g is no knot", u);
    const int s = Multiplicity(w.U, u);
    // Clipping here means that asking for 5 copies of a double knot counts as complete after 2.
    num = std::min(num, s);
    const int t = RemoveKnot(w, u, r, s, num, tolerance);
    if (t == 0) return RDEBUG_REFUSE(3, __func__, "knot %g not removed within %g", u, tolerance);
    Store(w, c);
    if (removed) *removed = t;
    if (t < num) return RDEBUG_REFUSE(3, __func__, "%d of %d removals of knot %g within %g", t, num, u, tolerance);
    return 0;
}

// Only null is screened here, not the record's contents; the array length passed on is pole_count
// + order.
int bcData_left_multiplicity(const BCURVE_DATA* c, int index) {
    if (!c || !c->knots) return 0;
    return RunLength(c->knots, c->pole_count + c->order, index, -1);
}

int bcData_right_multiplicity(const BCURVE_DATA* c, int index) {
    if (!c || !c->knots) return 0;
    return RunLength(c->knots, c->pole_count + c->order, index, +1);
}

int bcData_insert_knot_with_index(BCURVE_DATA* c, double u, int index, int mult, int times) {
    if (!c) return RDEBUG_REFUSE(1, __func__, "no record");
    if (const int st = BCEV_check_bcurve_data(c)) return st;
    if (times < 0) return RDEBUG_REFUSE(1, __func__, "%d insertions", times);
    Work w = Load(c);
    // A periodic record takes the knot in every period and stays periodic.
    const bool periodic = PeriodicPoleCount(w) > 0;
    if (!(periodic ? PeriodicInsertionIndexValid(w, u, index, mult) : InsertionIndexValid(w, u, index, mult)))
        return RDEBUG_REFUSE(1, __func__, "knot %g does not stand at index %d with multiplicity %d", u, index, mult);
    // Because this is refused up front, InsertKnot has nothing to clip and a result of 0 means
    // every requested copy went in.
    if (mult + times > w.p)
        return RDEBUG_REFUSE(1, __func__, "multiplicity %d and %d insertions above the degree %d", mult, times, w.p);
    // Comes after the index test, so a call with no insertions can serve to check an index and
    // multiplicity.
    if (times == 0) return 0;
    if (periodic) {
        if (!InsertKnotPeriodic(w, u, times))
            return RDEBUG_REFUSE(1, __func__, "knot %g not inserted in every period", u);
    } else {
        InsertKnot(w, u, times);
    }
    Store(w, c);
    return 0;
}

// count carries the request in and the number removed out. It is read before being cleared, so
// every refusal reports 0.
int bcData_remove_knot(BCURVE_DATA* c, int index, int mult, int* count, double tolerance) {
    const int asked = count ? *count : 0;
    if (count) *count = 0;
    if (!c || !count || asked < 0 || !(tolerance >= 0.0))
        return RDEBUG_REFUSE(1, __func__, "no record or count, %d removals, or tolerance %g", asked, tolerance);
    if (const int st = BCEV_check_bcurve_data(c)) return st;
    Work w = Load(c);
    const bool periodic = PeriodicPoleCount(w) > 0;
    if (!(periodic ? PeriodicRemovalIndexValid(w, index, mult) : RemovalIndexValid(w, index, mult)))
        return RDEBUG_REFUSE(1, __func__, "no knot of multiplicity %d at index %d", mult, index);
    if (asked == 0) return 0;
    const int t = periodic ? RemoveKnotPeriodic(w, index, mult, asked, tolerance)
                           : RemoveKnot(w, w.U[index], index, mult, asked, tolerance);
    if (t > 0) Store(w, c);
    *count = t;
    // asked is not clipped to mult: asking for 3 of a double knot gives status 3 even when both
    // copies went. Whatever was removed is already stored.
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
    // Only spans inside the parameter range count. For order 4 and knots 0,0,0,0,0.5,1,1,1,1 the
    // shortest is 0.5, which caps the tolerance at 0.125; a smaller tolerance is kept.
    for (int i = order - 1; i < pole_count; ++i)
        if (knots[i + 1] > knots[i]) gap = std::min(gap, knots[i + 1] - knots[i]);
    if (gap < HUGE_VAL) *tolerance = std::min(*tolerance, 0.25 * gap);
}
