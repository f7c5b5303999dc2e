// B-curve records and working copies: the record check, the parameter range,
// construction (default knots, adopted arrays, copies), the largest interior
// knot multiplicity and Greville abscissae, and the conversion of working
// copies (nurbs_core.h) back into records.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "bedrock/debug.h"
#include "calculus/bspline.h"
#include "nurbs_core.h"
#include "numera/bspline_basis.h"

namespace calculus::detail {

// Replaces a record's knots and poles with fresh copies of the working arrays and frees the old
// ones, so the record owns its memory independently of w. Closure is not written: the record keeps
// the one it had.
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
    // The cached span belongs to the old knots and could index the wrong interval in the new ones.
    c->span_cache = -1;
    // The record counts as non-rational only if every weight is exactly 1.0; equal weights of
    // another value still make it rational.
    c->non_rational = 1;
    for (int i = 0; i < n; ++i)
        if (poles[4 * i + 3] != 1.0) c->non_rational = 0;
}

// Builds a new record from a working copy. The arrays pass to the record when ev091p succeeds; on
// null they are still held here and must be freed.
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

}  // namespace calculus::detail

using namespace calculus::detail;

// Returns 0 for a usable record, 1 for missing data and 2 for bad contents. The order of tests
// matters: the counts are bounded before they are used as array lengths, and later code relies on
// a non-empty range when dividing by its length.
int BCEV_check_bcurve_data(const BCURVE_DATA* c) {
    if (!c || !c->knots || !c->poles) return RDEBUG_REFUSE(1, __func__, "no record, knots or poles");
    // the pole count also bounds the array sizes reckoned from it (4 doubles a pole)
    if (c->order < 2 || c->order > BCEV_MAX_ORDER || c->pole_count < c->order || c->pole_count > INT_MAX / 4)
        return RDEBUG_REFUSE(2, __func__, "%d poles of order %d (orders 2 to %d, at least as many poles)",
                             c->pole_count, c->order, BCEV_MAX_ORDER);
    if (!Orvo::Math::KnotsNonDecreasing(c->knots, c->pole_count + c->order, __func__)) return 2;
    // Written as a negated comparison so that NaN at either end is refused as well.
    if (!(c->knots[c->pole_count] > c->knots[c->order - 1]))
        return RDEBUG_REFUSE(2, __func__, "empty range [%g, %g]", c->knots[c->order - 1], c->knots[c->pole_count]);
    for (int i = 0; i < 4 * c->pole_count; ++i)
        if (!std::isfinite(c->poles[i])) return RDEBUG_REFUSE(2, __func__, "pole %d not finite", i / 4);
    return 0;
}

// Does no checking, so the record must have passed BCEV_check_bcurve_data. With order 4 and 5
// poles the range runs from knots[3] to knots[5].
void BCEV_ask_range(const BCURVE_DATA* c, double range[2]) {
    range[0] = c->knots[c->order - 1];
    range[1] = c->knots[c->pole_count];
}
BCURVE_DATA* BCEV_alloc_bcurve_data(int n, int order, int periodic) {
    if (order < 2 || order > BCEV_MAX_ORDER || n < (periodic ? 2 : order) || n > (1 << 26))
        return RDEBUG_REFUSE(nullptr, __func__, "%d poles of order %d (periodic %d)", n, order, periodic);
    // A periodic curve repeats its first order - 1 poles at the end, so 4 distinct poles of order
    // 4 need room for 7.
    const int poles = periodic ? n + order - 1 : n;
    auto* knots = static_cast<double*>(evallo(sizeof(double) * (poles + order), "ev"));
    auto* pw = static_cast<double*>(evallo(sizeof(double) * 4 * poles, "ev"));
    for (int i = 0; i < poles; ++i) pw[4 * i + 3] = 1.0;
    if (periodic) {
        // Uniform knots of step 1/n with the range at 0 to 1: for n = 4 and order 4 they run from
        // -0.75 to 1.75, with knots[3] = 0 and knots[7] = 1.
        for (int i = 0; i < poles + order; ++i) knots[i] = static_cast<double>(i - (order - 1)) / n;
    } else {
        const int spans = n - order + 1;
        // Clamping produces the repeated end knots: n = 5 and order 4 give two spans and
        // 0,0,0,0,0.5,1,1,1,1.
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
    // For a periodic record the arrays are therefore longer than pole_count suggests, which em0952
    // depends on when it writes the wrapped poles.
    c->pole_count = n;  // the wrapped poles of a periodic record are the caller's to count in
    if (!periodic) c->pole_count = poles;
    return c;
}

// Fills an allocated record with n poles and default knots, n being its current pole_count. A
// closed record must have room for n + k - 1 poles and n + 2k - 1 knots, as BCEV_alloc_bcurve_data
// provides; pole_count itself is not changed.
int em0952(const double* poles, BCURVE_DATA* c) {
    if (!poles || !c || !c->poles || !c->knots || c->order < 2)
        return RDEBUG_REFUSE(1, __func__, "no poles or record, or order %d", c ? c->order : 0);
    const int n = c->pole_count, k = c->order;
    std::memcpy(c->poles, poles, sizeof(double) * 4 * n);
    if (c->closure) {
        // The modulo matters when there are fewer distinct poles than wrapped ones: n = 2 and k =
        // 4 append poles 0, 1, 0.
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

// Copies both arrays, so the caller keeps its own. poles must hold 4 * (knot_count - order)
// doubles; the minimum of 2 * order knots guarantees at least order poles.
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

// Tests only pointers and counts here, not knot order or finite poles. The copy gets arrays of its
// own.
BCURVE_DATA* BCEV_copy_bcurve_data(const BCURVE_DATA* c) {
    if (!c || !c->knots || !c->poles || c->order < 2 || c->pole_count < c->order)
        return RDEBUG_REFUSE(nullptr, __func__, "no record, knots or poles, or %d poles of order %d",
                             c ? c->pole_count : 0, c ? c->order : 0);
    return Make(Load(c));
}

// Runs at the range ends are left out for an open curve: degree 3 with 0,0,0,0,0.5,0.5,1,1,1,1
// gives 2, and with no interior knot the result is 0. Refused input gives 0 too.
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
        // The end value b is not counted for a periodic curve either, because it is the same seam
        // already counted at a.
        if ((knots[i] > a && knots[i] < b) || (periodic == 1 && knots[i] == a)) best = std::max(best, run);
        i = j + 1;
    }
    return best;
}

// A record that fails the check gives 0, the same answer as a curve without interior knots.
int BCEV_ask_max_multiplicity(const BCURVE_DATA* c) {
    if (BCEV_check_bcurve_data(c)) return 0;
    return BCEV_ask_max_multiplicity(c->pole_count + c->order, c->knots, c->order - 1, c->closure);
}

// Averages the order - 1 knots that follow knot i. For order 4 and 0,0,0,0,0.5,1,1,1,1, pole 1
// gives (0 + 0 + 0.5) / 3, about 0.167. Bad arguments give 0.0, which can also be a genuine
// abscissa.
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
