// Degree elevation and clamping of B-curve records: an unclamped (periodic)
// knot vector made clamped at both ends, and the degree raised on a clamped
// working copy (The NURBS Book, Algorithm A5.9).
#include <algorithm>
#include <vector>

#include "bedrock/debug.h"
#include "calculus/bspline.h"
#include "nurbs_core.h"

namespace calculus::detail {

namespace {

// Clamps the start of the domain: the knot a = U[p] is raised to multiplicity p,
// then the poles before the one at a and the knots that went with them go.
void ClampStart(Work& w) {
    const int p = w.p;
    const double a = w.U[p];
    bool clamped = true;
    for (int i = 0; i < p; ++i) clamped = clamped && w.U[i] == a;
    if (clamped) return;
    InsertKnot(w, a, p - Multiplicity(w.U, a));
    // With m = p the last knot below a is kept at the front and overwritten with a below. For p =
    // 2 and knots 0 1 2 3 4 5, a = 2: insertion gives 0 1 2 2 3 4 5, f = 2, m = 2, s0 = 1, and the
    // result is 2 2 2 3 4 5.
    const int f = static_cast<int>(std::lower_bound(w.U.begin(), w.U.end(), a) - w.U.begin());
    const int m = Multiplicity(w.U, a);
    const int s0 = std::max(0, f + m - p - 1);  // first pole acting on the domain
    w.U.erase(w.U.begin(), w.U.begin() + s0);
    w.Pw.erase(w.Pw.begin(), w.Pw.begin() + 4 * s0);
    for (int i = 0; i <= p; ++i) w.U[i] = a;
}

// Mirrors a working copy: knots negated and reversed, poles reversed.
void Mirror(Work& w) {
    std::reverse(w.U.begin(), w.U.end());
    // Reversal alone would leave the knots descending; negation makes them ascend again, so 0 0 1
    // 3 becomes -3 -1 0 0.
    for (double& u : w.U) u = -u;
    const int n = w.PoleCount();
    for (int i = 0; i < n / 2; ++i)
        for (int d = 0; d < 4; ++d) std::swap(w.Pw[4 * i + d], w.Pw[4 * (n - 1 - i) + d]);
}

}  // namespace

bool IsClamped(const Work& w) {
    // Here n is the pole count, not the last pole index as in ElevateDegree, so U[n] is the
    // domain's end.
    const int n = w.PoleCount();
    for (int i = 0; i < w.p; ++i)
        if (w.U[i] != w.U[w.p] || w.U[n + 1 + i] != w.U[n]) return false;
    return true;
}

// ClampStart handles only the start, so the curve is mirrored to bring its end there, and the
// second Mirror restores the direction.
void Clamp(Work& w) {
    ClampStart(w);
    Mirror(w);
    ClampStart(w);
    Mirror(w);
}

// Raises the degree by t, one Bezier segment at a time: knot insertion isolates the segment, a
// matrix elevates it, and knot removal undoes the insertion at its left joint. Both ends must be
// clamped. On false, w is unchanged.
bool ElevateDegree(Work& w, int t) {
    if (t <= 0) return true;
    const int p = w.p, n = w.PoleCount() - 1, m = n + p + 1;
    // A knot of multiplicity p + 1 inside the domain leaves no pole shared by the
    // pieces on its two sides, which the joins below read.
    if (BCEV_ask_max_multiplicity(m + 1, w.U.data(), p, 0) > p) return false;
    const int ph = p + t, ph2 = ph / 2;
    const std::vector<double>& U = w.U;
    auto P = [&](int i) { return &w.Pw[4 * i]; };
    std::vector<double> bezalfs((ph + 1) * (p + 1), 0.0);
    auto BA = [&](int i, int j) -> double& { return bezalfs[i * (p + 1) + j]; };
    BA(0, 0) = BA(ph, p) = 1.0;
    // Row i gives elevated pole i as weights of the old poles. For p = 2, t = 1, row 1 is 1/3,
    // 2/3, 0; the rows past the middle are the same numbers mirrored.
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
    // mh becomes the last knot index of the result; kind and cind are the next free knot and pole.
    // a and b index the knots bounding the segment, and r counts insertions, -1 meaning there is
    // no joint to the left yet.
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
        // Elevated poles lbz to rbz are the ones this segment contributes. For p = 3, t = 1 and
        // one simple interior knot, the first segment stores poles 1 to 3 after the copied pole 0,
        // the second 2 to 4: seven in all.
        const int lbz = oldr > 0 ? (oldr + 2) / 2 : 1;
        const int rbz = r > 0 ? ph - (r + 1) / 2 : ph;
        if (r > 0) {
            const double numer = ub - ua;
            // For k > mul, U[a + k] lies beyond ub. With ua = 0, ub = 1 and a next knot of 2, the
            // ratio is 1/2.
            for (int k = p; k > mul; --k) alfs[k - mul - 1] = numer / (U[a + k] - ua);
            for (int j = 1; j <= r; ++j) {
                const int save = r - j, s = mul + j;
                // k runs downwards so that B(k - 1) still holds the previous pass's value.
                for (int k = p; k >= s; --k)
                    for (int d = 0; d < 4; ++d) B(k)[d] = alfs[k - s] * B(k)[d] + (1.0 - alfs[k - s]) * B(k - 1)[d];
                // The last pole of each pass belongs to the next segment, which loads these as its
                // first r poles.
                std::copy_n(B(p), 4, &Nextbpts[4 * save]);
            }
        }
        for (int ii = lbz; ii <= ph; ++ii) {
            for (int d = 0; d < 4; ++d) E(ii)[d] = 0.0;
            const int mpi = std::min(p, ii);
            for (int j = std::max(0, ii - t); j <= mpi; ++j)
                for (int d = 0; d < 4; ++d) E(ii)[d] += BA(ii, j) * B(j)[d];
        }
        // Inserting ua oldr times was needed only to isolate the segments; oldr - 1 of those
        // copies are removed here, working inwards from both sides over stored poles (ii) and new
        // ones (kj).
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
        // ph - oldr equals the old multiplicity plus t, which keeps the continuity at ua. The
        // first segment is skipped because its start knots are already written.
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
    // The buffers were sized by upper bounds; mh gives the exact lengths, mh + 1 knots and nh + 1
    // poles.
    Uh.resize(nh + ph + 2);
    Qw.resize(4 * (nh + 1));
    // U and P refer into w, so the swaps must come after their last read.
    w.U.swap(Uh);
    w.Pw.swap(Qw);
    w.p = ph;
    return true;
}

}  // namespace calculus::detail

using namespace calculus::detail;

BCURVE_DATA* BCEV_elevate_degree(const BCURVE_DATA* c, int increase) {
    // BCEV_check_bcurve_data says which condition failed.
    if (BCEV_check_bcurve_data(c)) return nullptr;
    // Comparing with the remaining headroom avoids a sum of order and increase that could
    // overflow.
    if (increase < 0 || increase > BCEV_MAX_ORDER - c->order)
        return RDEBUG_REFUSE(nullptr, __func__, "increase %d of order %d outside [0, %d]", increase, c->order,
                             BCEV_MAX_ORDER - c->order);
    Work w = Load(c);
    // ElevateDegree takes the first p + 1 poles and U[0] as the curve's start, which holds only
    // when clamped. An increase of 0 therefore still returns a clamped curve.
    if (!IsClamped(w)) Clamp(w);
    // On failure w keeps its old degree, so w.p in the message is the highest multiplicity
    // allowed.
    if (!ElevateDegree(w, increase))
        return RDEBUG_REFUSE(nullptr, __func__, "an interior knot above multiplicity %d breaks the curve", w.p);
    return Make(w);
}

int BCEV_clamp(BCURVE_DATA* c) {
    if (const int st = BCEV_check_bcurve_data(c)) return st;
    Work w = Load(c);
    // An already clamped record is left unwritten.
    if (IsClamped(w)) return 0;
    Clamp(w);
    Store(w, c);
    return 0;
}

// Takes the target degree, not the increase. Status 1 reports a missing curve or a degree out of
// range, 2 a record that fails its check or cannot be elevated; status may be null.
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
    // An order 4 curve with target degree 5 gives an increase of 2.
    BCURVE_DATA* out = BCEV_elevate_degree(curve, degree - (curve->order - 1));
    if (!out) return fail(2);
    if (status) *status = 0;
    return out;
}
