// Smoothing of a B-curve over a parameter range: preparation of the range
// (its ends made knots, knots added where too few poles are free), the energy
// of the first three derivatives on the shared Gram matrices, and the greedy
// pole descent with its step limit.
#include "surfaces/spline_smooth.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/memory.h"
#include "calculus/bspline.h"
#include "calculus/records.h"
#include "numera/numbered.h"
#include "numera/vector.h"
#include "numerics/ffm_records.h"
#include "numerics/ffm_solvers.h"
#include "owners.h"

namespace {

using Orvo::Surfaces::CurvePtr;
using Orvo::Surfaces::SystemPtr;

// Status shared by the int functions here: 0 means done, this value means refused or failed.
// SPLNSMTH_energy_matrix is the exception and reports failure with a null pointer.
constexpr int kFail = 2;

// Range ends closer than this (relative to the curve's range) to a knot are
// that knot: the knot rule of the refinements (ARCHITECTURE.md, knots).
constexpr double kSnapTolerance = 1e-6;
// Knots of the range closer than this (in parameter) count as one multiple
// knot when the first-derivative and third-derivative weights are chosen.
constexpr double kMultiplicityTolerance = 0.001;
// A range shorter than this (in parameter) frees nothing.
constexpr double kShortestRange = 1e-6;
// The energy terms and the fixed settings the record receives.
constexpr double kFirstDerivativeWeight = 1.0;
// For a cubic (order 4) this weight applies while the largest interior multiplicity m is 0 or 1.
// From m = 2 on the full weight 1.0 is taken.
constexpr double kFirstDerivativeWeightSimpleKnots = 0.05;  // m < order - 2
constexpr double kSecondDerivativeWeight = 0.01;
constexpr double kThirdDerivativeWeightMode0 = 1e-5;
constexpr double kThirdDerivativeWeightMode1 = 0.001;
// Taken in mode 1 only when the range holds no interior knot at all (m == 0).
constexpr double kThirdDerivativeWeightMode1NoKnot = 0.1;
constexpr double kThirdDerivativeWeightOther = 1e-4;
constexpr double kUnusedFactor = 0.9;
// Scales the chord term, which adds 4e-10 to the diagonal of the two end poles and 8e-10 to the
// others when there are at least two poles. A pole whose derivative terms contribute nothing then
// still has a positive diagonal, which OwnOptimumMove requires.
constexpr double kRegularisationWeight = 1e-10;
constexpr int kTermCount = 3;
// The largest distance a pole moves from where it stood at the start of a
// pass, in model units.
constexpr double kMaxStep = 0.02;
// A move that lowers the energy by less than this, or a pole displacement
// shorter than this, ends the pass: nothing measurable is left to gain.
constexpr double kSmallestGain = 1e-12;
constexpr double kSmallestMove = 1e-10;

double Range(const BCURVE_DATA* c) {
    double r[2];
    BCEV_ask_range(c, r);
    return r[1] - r[0];
}

// The curve is defined from knots[order - 1] to knots[pole_count], not over the whole knot vector.
// With order 4 and 8 poles there are 12 knots, and the usable range runs from knots[3] to
// knots[8].
double First(const BCURVE_DATA* c) { return c->knots[c->order - 1]; }
double Last(const BCURVE_DATA* c) { return c->knots[c->pole_count]; }
int KnotCount(const BCURVE_DATA* c) { return c->pole_count + c->order; }

// Band entry A(u, v) of a symmetric matrix stored by rows of `columns` entries.
double BandAt(double** a, int columns, int u, int v) {
    // Only the diagonal and the entries to its right are stored, so the smaller index picks the
    // row and the distance picks the column: A(5, 3) is read from a[3][2]. Entries beyond the band
    // are zero and must not be read from storage.
    const int lo = std::min(u, v), d = std::abs(u - v);
    return d < columns ? a[lo][d] : 0.0;
}

// (A P)(u) for the three coordinates of the n x 3 poles.
void RowTimesPoles(const LINEAR_SYSTEM_INFO* s, const double* poles, int u, double out[3]) {
    // Poles further than w - 1 from u have a zero entry, so the sum runs over the band only, cut
    // off at the first and last row.
    const int n = s->num_rows, w = s->num_columns;
    out[0] = out[1] = out[2] = 0.0;
    for (int v = std::max(0, u - w + 1); v <= std::min(n - 1, u + w - 1); ++v) {
        const double a = BandAt(s->matrix, w, u, v);
        for (int c = 0; c < 3; ++c) out[c] += a * poles[3 * v + c];
    }
}

// Gain of moving pole u by D given (A P)(u): one formula for the descent and
// SPLNSMTH_pole_move_gain.
double Gain(const LINEAR_SYSTEM_INFO* s, int u, const double ap[3], const double d[3]) {
    // The energy is P'AP + rhs.P per coordinate. Moving pole u by D changes it by rhs.D + 2
    // D.(AP)(u) + A(u,u) D.D, and the sign is turned so that a positive gain means the energy
    // falls. The value is exact for a move of any length, provided ap belongs to the current
    // poles.
    double g = 0.0;
    for (int c = 0; c < 3; ++c) g += s->rhs[c][u] * d[c] + 2.0 * d[c] * ap[c];
    return -(g + s->matrix[u][0] * Orvo::Math::Dot(d, d));
}

// The displacement D that takes pole u to its own optimum, the others held.
bool OwnOptimumMove(const LINEAR_SYSTEM_INFO* s, const double* poles, int u, const double ap[3], double d[3]) {
    // Setting the derivative of the energy in pole u to zero gives the target. In one coordinate
    // with A(u,u) = 2, rhs = 0, pole at 1 and (AP)(u) = -4, the other poles contribute -4 - 2 =
    // -6, the target is 12 / 4 = 3 and D is 2. Gain then returns 8, which is A(u,u) D.D.
    const double auu = s->matrix[u][0];
    // Without a positive diagonal the energy has no minimum in this pole alone. The negated test
    // also turns away NaN, and d is left as the caller set it.
    if (!(auu > 0.0)) return false;
    for (int c = 0; c < 3; ++c) {
        const double others = ap[c] - auu * poles[3 * u + c];
        const double target = -(s->rhs[c][u] + 2.0 * others) / (2.0 * auu);
        d[c] = target - poles[3 * u + c];
    }
    return true;
}

// The three right-hand sides stand for x, y and z, which is why fewer than three are refused.
bool UsableSystem(const LINEAR_SYSTEM_INFO* s) {
    return s && s->matrix && s->rhs && s->num_rows >= 1 && s->num_columns >= 1 && s->num_rhs >= 3;
}

}  // namespace

// Makes *parameter a knot of the curve, either by moving it onto a knot that is close enough or by
// inserting a simple knot there. The parameter is rewritten only in the first case; in the second
// the curve gains a pole and *inserted becomes 1. Values outside the curve's range are refused,
// not clamped, so callers clamp first.
int SPLNSMTH_snap_param_to_knot(BCURVE_DATA* curve, double* parameter, double tolerance, int* inserted) {
    constexpr const char* kCall = "SPLNSMTH_snap_param_to_knot";
    if (inserted) *inserted = 0;
    if (!curve || !parameter || BCEV_check_bcurve_data(curve) != 0)
        return RDEBUG_REFUSE(kFail, kCall, "no curve or parameter, or an invalid curve");
    const double t = *parameter;
    if (!std::isfinite(t) || t < First(curve) || t > Last(curve))
        return RDEBUG_REFUSE(kFail, kCall, "parameter %g outside [%g, %g]", t, First(curve), Last(curve));
    const double range = Range(curve);
    // The search takes an absolute tolerance, so the relative one is scaled by the range. Over a
    // range of 10 with tolerance 1e-6, a parameter within 1e-5 of a knot counts as that knot.
    const int s = h0917(t, curve->knots, KnotCount(curve), curve->order, tolerance * range);
    if (s < 0) return RDEBUG_REFUSE(kFail, kCall, "no span at %g", t);
    if (std::fabs(t - curve->knots[s]) / range < tolerance) {
        *parameter = curve->knots[s];
        return 0;
    }
    // The parameter may lie just below the upper end of its span, so that knot is tested too;
    // otherwise a second knot would be inserted almost on top of it.
    if (std::fabs(t - curve->knots[s + 1]) / range < tolerance) {
        *parameter = curve->knots[s + 1];
        return 0;
    }
    // The pole count is compared afterwards because a zero status alone does not prove that a knot
    // went in.
    const int before = curve->pole_count;
    if (bc_add_m_knot(curve, t, 1) != 0 || curve->pole_count <= before)
        return RDEBUG_REFUSE(kFail, kCall, "knot %g not inserted", t);
    if (inserted) *inserted = 1;
    return 0;
}

// Finds the poles that may move without changing the curve outside [start, end]. kept[i] + 1 poles
// are held at an end that coincides with the curve's own end, and a negative value holds none. The
// range may come back empty, with *last below *first, and that is still a success, so callers must
// test the count.
int SPLNSMTH_free_pole_range(const BCURVE_DATA* curve, double start, double end, int kept[2], int* first, int* last) {
    constexpr const char* kCall = "SPLNSMTH_free_pole_range";
    if (!curve || !kept || !first || !last || BCEV_check_bcurve_data(curve) != 0)
        return RDEBUG_REFUSE(kFail, kCall, "no curve or output, or an invalid curve");
    if (!(start < end) || std::fabs(end - start) < kShortestRange)
        return RDEBUG_REFUSE(kFail, kCall, "range [%g, %g] empty or shorter than %g", start, end, kShortestRange);
    const int k = curve->order, n = curve->pole_count;
    start = std::max(start, First(curve));
    end = std::min(end, Last(curve));
    // Written back to the caller's pair. The limit of order - 2 means at most order - 1 poles are
    // held at either end.
    kept[0] = std::min(kept[0], k - 2);
    kept[1] = std::min(kept[1], k - 2);
    const double e = Range(curve) * kSnapTolerance;

    const int s0 = h0917(start, curve->knots, KnotCount(curve), k, e);
    // The start must already be a knot, so SPLNSMTH_snap_param_to_knot has to run on the same
    // curve beforehand.
    if (s0 < k - 1 || std::fabs(start - curve->knots[s0]) > e)
        return RDEBUG_REFUSE(kFail, kCall, "range start %g is not a knot (span %d)", start, s0);
    // At the curve's own start kept decides: kept[0] = 0 holds pole 0 and frees from pole 1.
    // Inside the curve, pole i acts only from knots[i] onwards, so the first pole that leaves
    // everything before the start alone is s0.
    if (std::fabs(start - First(curve)) <= e)
        *first = kept[0] < 0 ? 0 : kept[0] + 1;
    else
        *first = s0;

    const int s1 = h0917(end, curve->knots, KnotCount(curve), k, e);
    if (s1 < s0) return RDEBUG_REFUSE(kFail, kCall, "range end %g before its start (span %d)", end, s1);
    // Mirror of the start: pole i acts up to knots[i + order], so inside the curve the last free
    // pole is s1 - k. For order 4 with knots 0,0,0,0,1,2,3,4,5,5,5,5 and the range [1, 4], s0 = 4
    // and s1 = 7 give first = 4 and last = 3, hence no free pole.
    if (std::fabs(end - Last(curve)) <= e)
        *last = kept[1] < 0 ? n - 1 : n - 1 - (kept[1] + 1);
    else
        *last = s1 - k;
    return 0;
}

// Counts the poles that would be free once both range ends are knots. The knots this may need go
// into a private copy, so the caller's curve and kept pair stay unchanged. The count can be zero
// or negative: a single simple interior span of an order 4 curve gives -2.
int SPLNSMTH_count_free_poles(const BCURVE_DATA* curve, double start, double end, const int kept[2], int* count) {
    constexpr const char* kCall = "SPLNSMTH_count_free_poles";
    if (!curve || !kept || !count) return RDEBUG_REFUSE(kFail, kCall, "no curve, kept pair or output");
    if (!(start < end) || std::fabs(end - start) < kShortestRange)
        return RDEBUG_REFUSE(kFail, kCall, "range [%g, %g] empty or shorter than %g", start, end, kShortestRange);
    CurvePtr copy(BCEV_copy_bcurve_data(curve));
    if (!copy) return RDEBUG_REFUSE(kFail, kCall, "curve not copied");
    // SPLNSMTH_free_pole_range writes to its pair, so it gets a local one.
    int pair[2] = {std::min(kept[0], curve->order - 2), std::min(kept[1], curve->order - 2)};
    start = std::max(start, First(copy.get()));
    end = std::min(end, Last(copy.get()));
    if (SPLNSMTH_snap_param_to_knot(copy.get(), &start, kSnapTolerance, nullptr) != 0 ||
        SPLNSMTH_snap_param_to_knot(copy.get(), &end, kSnapTolerance, nullptr) != 0)
        return kFail;
    int first = 0, last = -1;
    if (SPLNSMTH_free_pole_range(copy.get(), start, end, pair, &first, &last) != 0) return kFail;
    *count = last - first + 1;
    return 0;
}

// Picks new knots by halving the widest span again and again, each midpoint taking part in the
// next choice. The values come in the order they were found, not sorted. The array is allocated
// with SM_alloc and passes to the caller, who frees it with SM_free; on an empty result or a
// failure it is null and the count is 0.
int SPLNSMTH_split_widest_spans(const double* knots, int knot_count, int degree, double start, double end, int number,
                                double** new_knots, int* count) {
    constexpr const char* kCall = "SPLNSMTH_split_widest_spans";
    if (new_knots) *new_knots = nullptr;
    if (count) *count = 0;
    if (!knots || !new_knots || !count || !(start <= end) || degree <= 0 || knot_count < 2 * degree || number <= 0)
        return RDEBUG_REFUSE(kFail, kCall, "bad input: %d knots, degree %d, %d splits, [%g, %g]", knot_count, degree,
                             number, start, end);
    const double lo = knots[0], hi = knots[knot_count - 1], range = hi - lo;
    if (start < lo || end > hi || std::fabs(end - start) < kShortestRange)
        return RDEBUG_REFUSE(kFail, kCall, "range [%g, %g] outside [%g, %g] or too short", start, end, lo, hi);
    const double e = range * kSnapTolerance;
    const int order = degree + 1;
    const int s0 = h0917(start, knots, knot_count, order, e);
    const int s1 = h0917(end, knots, knot_count, order, e);
    if (s0 < degree || s1 < s0) return RDEBUG_REFUSE(kFail, kCall, "spans %d, %d of the range ends", s0, s1);

    // The breakpoints are the start, the knots after its span up to the span of the end, and the
    // end itself unless it already lies on that last knot. Repeated knots only add spans of zero
    // width.
    std::vector<double> list{start};
    for (int i = s0 + 1; i <= s1; ++i) list.push_back(knots[i]);
    if (std::fabs(end - knots[s1]) > e) list.push_back(end);

    std::vector<double> found;
    for (int m = 0; m < number; ++m) {
        int widest = -1;
        double width = -1.0;
        for (std::size_t i = 0; i + 1 < list.size(); ++i) {
            // The strict comparison lets the first of equally wide spans win. From 0, 1, 4 with
            // two splits, the span 1 to 4 gives 2.5, then 1 to 2.5 and 2.5 to 4 tie and the first
            // gives 1.75.
            if (list[i + 1] - list[i] > width) {
                width = list[i + 1] - list[i];
                widest = static_cast<int>(i);
            }
        }
        // The outputs still hold null and 0 here, so midpoints found in earlier rounds are not
        // handed out either.
        if (widest < 0 || width < e) return 0;  // nothing wide enough: an empty result
        const double mid = 0.5 * (list[widest] + list[widest + 1]);
        list.insert(list.begin() + widest + 1, mid);
        found.push_back(mid);
    }
    double* out = static_cast<double*>(SM_alloc(sizeof(double) * found.size()));
    std::copy(found.begin(), found.end(), out);
    *new_knots = out;
    *count = static_cast<int>(found.size());
    return 0;
}

// Adds up to `number` knots inside the range of the caller's curve. The choice is made on a copy,
// where the range ends may be inserted as knots; only the midpoints reach the curve itself. A
// number of zero or less succeeds without doing anything. If an insertion fails part way, the
// knots added before it stay in the curve.
int SPLNSMTH_insert_knots_in_range(BCURVE_DATA* curve, double start, double end, int number) {
    constexpr const char* kCall = "SPLNSMTH_insert_knots_in_range";
    if (number <= 0) return 0;
    if (!curve) return RDEBUG_REFUSE(kFail, kCall, "no curve");
    CurvePtr copy(BCEV_copy_bcurve_data(curve));
    if (!copy) return RDEBUG_REFUSE(kFail, kCall, "curve not copied");
    start = std::max(start, First(copy.get()));
    end = std::min(end, Last(copy.get()));
    // Written as a negated comparison so that a NaN width is refused as well.
    if (!(std::fabs(end - start) >= kShortestRange))
        return RDEBUG_REFUSE(kFail, kCall, "range [%g, %g] shorter than %g", start, end, kShortestRange);
    if (SPLNSMTH_snap_param_to_knot(copy.get(), &start, kSnapTolerance, nullptr) != 0 ||
        SPLNSMTH_snap_param_to_knot(copy.get(), &end, kSnapTolerance, nullptr) != 0)
        return kFail;
    double* values = nullptr;
    int count = 0;
    if (SPLNSMTH_split_widest_spans(copy->knots, KnotCount(copy.get()), copy->order - 1, start, end, number, &values,
                                    &count) != 0)
        return kFail;
    // Frees the array on every way out of the loop, including a failed insertion. A null pointer
    // from an empty result is not passed to the deleter.
    std::unique_ptr<double, Orvo::Surfaces::SmFree> owned(values);
    for (int i = 0; i < count; ++i) {
        const int before = curve->pole_count;
        if (bc_add_m_knot(curve, values[i], 1) != 0 || curve->pole_count <= before)
            return RDEBUG_REFUSE(kFail, kCall, "knot %g not inserted", values[i]);
    }
    return 0;
}

// Returns the length of the longest run of close knots in [start, end], and 0 when the range holds
// no interior knot. Each knot is compared with the one before it, not with the first of its run.
// With tolerance 0.001 the knots 1, 1.0005, 1.0009, 2 give a multiplicity of 3.
int SPLNSMTH_max_knot_multiplicity(const BCURVE_DATA* curve, double start, double end, double tolerance,
                                   int* multiplicity) {
    if (!multiplicity) return kFail;
    *multiplicity = 0;
    if (!curve || !curve->knots) return RDEBUG_REFUSE(kFail, "SPLNSMTH_max_knot_multiplicity", "no curve");
    const double* u = curve->knots;
    bool any = false;
    int run = 0, longest = 0;
    int previous = -1;  // index of the previous knot of the range
    // The indices from order to pole_count - 1 are the interior knots, so the repeated knots at a
    // clamped curve's ends do not count towards the multiplicity.
    for (int i = curve->order; i <= curve->pole_count - 1; ++i) {
        // Knots do not decrease, so nothing after this one can lie in the range.
        if (u[i] > end) break;
        if (u[i] < start) continue;
        any = true;
        if (previous >= 0 && std::fabs(u[i] - u[previous]) <= tolerance)
            ++run;
        else
            run = 0;
        longest = std::max(longest, run);
        previous = i;
    }
    *multiplicity = any ? longest + 1 : 0;
    return 0;
}

// Fills gram, in the same band layout as BandAt reads, for one derivative order. The caller
// supplies the matrix with one row per pole and degree + 1 columns.
int SPLNSMTH_derivative_gram_matrix(const double* knots, int knot_count, int pole_count, int degree,
                                    int derivative_order, double** gram) {
    if (!knots || !gram || knot_count != pole_count + degree + 1)
        return RDEBUG_REFUSE(kFail, "SPLNSMTH_derivative_gram_matrix", "no knots or matrix, or %d knots for %d poles",
                             knot_count, pole_count);
    return FFM_diff_gram_matrix_band_gq(knots, knot_count, pole_count, degree, derivative_order, gram) == 0 ? 0 : kFail;
}

// Builds the weighted sum of the derivative Gram matrices for the result curve's knots. The caller
// owns the returned matrix and frees it with FFU_destruct_matrix_ff. Terms with a negative order
// are skipped, and null comes back if no other term is left.
double** SPLNSMTH_energy_matrix(const SMOOTH_CRV_DATA* data) {
    constexpr const char* kCall = "SPLNSMTH_energy_matrix";
    if (!data || !data->result_curve) return RDEBUG_REFUSE(nullptr, kCall, "no result curve");
    const int terms = std::clamp(data->term_count, 0, 4);
    bool any = false;
    for (int t = 0; t < terms; ++t) any = any || data->term_orders[t] >= 0;
    if (!any) return RDEBUG_REFUSE(nullptr, kCall, "no term of a derivative order 0 or more");
    const BCURVE_DATA* c = data->result_curve;
    const int n = c->pole_count, k = c->order;
    double** sum = FFU_construct_matrix_ff(n, k);
    // One scratch matrix serves each term in turn, while sum accumulates. The accumulation relies
    // on a newly constructed matrix holding zeros.
    double** gram = FFU_construct_matrix_ff(n, k);
    if (!sum || !gram) {
        FFU_destruct_matrix_ff(sum);
        FFU_destruct_matrix_ff(gram);
        return RDEBUG_REFUSE(nullptr, kCall, "no memory for %d x %d", n, k);
    }
    for (int t = 0; t < terms; ++t) {
        if (data->term_orders[t] < 0) continue;
        if (SPLNSMTH_derivative_gram_matrix(c->knots, n + k, n, k - 1, data->term_orders[t], gram) != 0) {
            FFU_destruct_matrix_ff(sum);
            FFU_destruct_matrix_ff(gram);
            return nullptr;
        }
        for (int i = 0; i < n; ++i)
            for (int d = 0; d < k; ++d) sum[i][d] += data->term_weights[t] * gram[i][d];
    }
    FFU_destruct_matrix_ff(gram);
    return sum;
}

// Evaluates a single move from scratch by forming (A P)(pole) itself, where the descent keeps
// those rows up to date. A positive gain means the move lowers the energy; the poles are not
// changed.
int SPLNSMTH_pole_move_gain(const LINEAR_SYSTEM_INFO* system, const double* poles, int pole,
                            const double displacement[3], double* gain) {
    if (!UsableSystem(system) || !poles || !displacement || !gain || pole < 0 || pole >= system->num_rows)
        return RDEBUG_REFUSE(kFail, "SPLNSMTH_pole_move_gain", "no system, poles or output, or pole %d outside", pole);
    double ap[3];
    RowTimesPoles(system, poles, pole, ap);
    *gain = Gain(system, pole, ap, displacement);
    return 0;
}

// Repeatedly moves the one pole whose own optimum lowers the energy most, at most moves_per_pass
// times per pass. No pole ends a pass further than max_step from where it began that pass, so its
// total travel is at most passes times max_step. poles_out may be the same array as poles, because
// the work is done on a copy and written at the end.
int SPLNSMTH_greedy_pole_descent(const LINEAR_SYSTEM_INFO* system, const double* poles, const int* fixed,
                                 double max_step, int moves_per_pass, int passes, double* poles_out) {
    constexpr const char* kCall = "SPLNSMTH_greedy_pole_descent";
    if (!UsableSystem(system) || !poles || !fixed || !poles_out)
        return RDEBUG_REFUSE(kFail, kCall, "no system, poles, flags or output");
    if (!(max_step >= 0.0) || passes < 0) return RDEBUG_REFUSE(kFail, kCall, "step %g, %d passes", max_step, passes);
    const int n = system->num_rows, w = system->num_columns;
    std::vector<double> p(poles, poles + 3 * static_cast<std::size_t>(n));
    std::vector<double> start(p.size()), ap(p.size());
    std::vector<char> frozen(n);
    for (int pass = 0; pass < passes; ++pass) {
        start = p;
        // Poles stopped by the step limit are released for the new pass, while fixed ones remain
        // frozen.
        for (int u = 0; u < n; ++u) frozen[u] = fixed[u] != 0;
        // (A P) kept current as poles move: a move of pole q changes the rows
        // within the band of q only.
        for (int u = 0; u < n; ++u) RowTimesPoles(system, p.data(), u, &ap[3 * u]);
        for (int move = 0; move < moves_per_pass; ++move) {
            // If no pole offers a gain, best stays 0 with a gain of 0, and the test after the
            // search ends the pass.
            int best = 0;
            double best_gain = 0.0, best_d[3] = {0.0, 0.0, 0.0};
            for (int u = 0; u < n; ++u) {
                double d[3] = {0.0, 0.0, 0.0}, g = 0.0;
                if (!frozen[u] && OwnOptimumMove(system, p.data(), u, &ap[3 * u], d))
                    g = Gain(system, u, &ap[3 * u], d);
                if (std::fabs(g) > std::fabs(best_gain)) {
                    best = u;
                    best_gain = g;
                    std::copy(d, d + 3, best_d);
                }
            }
            if (frozen[best] || std::fabs(best_gain) < kSmallestGain) break;
            const int q = best;
            double d[3];
            // The displacement is measured from the pass start, not from the present position, so
            // several moves of one pole share one limit. With a limit of 0.02, a pole already at
            // 0.015 that wants 0.01 more has d = 0.025; it is set to 0.02 and delta is 0.005.
            for (int c = 0; c < 3; ++c) d[c] = p[3 * q + c] + best_d[c] - start[3 * q + c];
            const double len = Orvo::Math::Norm(d);
            // Also keeps the division by len below away from zero.
            if (len < kSmallestMove) break;
            double step = len;
            if (len > max_step) {
                // A pole that reaches the limit takes no further part in this pass; otherwise it
                // would keep offering the same gain and be chosen again.
                frozen[q] = 1;
                step = max_step;
            }
            double delta[3];
            for (int c = 0; c < 3; ++c) {
                const double next = start[3 * q + c] + step * d[c] / len;
                delta[c] = next - p[3 * q + c];
                p[3 * q + c] = next;
            }
            // Must use the distance actually moved, after the limit, and must run after each move:
            // the next search takes its gains from ap. Poles outside the band of q have a zero
            // entry and need no change.
            for (int v = std::max(0, q - w + 1); v <= std::min(n - 1, q + w - 1); ++v) {
                const double a = BandAt(system->matrix, w, v, q);
                for (int c = 0; c < 3; ++c) ap[3 * v + c] += a * delta[c];
            }
        }
    }
    std::copy(p.begin(), p.end(), poles_out);
    return 0;
}

// Assembles the quadratic energy for the result curve, runs the descent with as many moves per
// pass as there are poles, and writes the poles back. The record must already hold the terms,
// weights, step limit and pass count. The curve is touched only after the descent has succeeded.
int SPLNSMTH_smooth_poles(SMOOTH_CRV_DATA* data, const int* fixed_poles, int count) {
    constexpr const char* kCall = "SPLNSMTH_smooth_poles";
    if (!data || !data->result_curve || (count > 0 && !fixed_poles))
        return RDEBUG_REFUSE(kFail, kCall, "no result curve or fixed list");
    BCURVE_DATA* c = data->result_curve;
    const int n = c->pole_count, k = c->order;
    SystemPtr system(FFU_construct_linear_system(n, k, 3));
    if (!system) return RDEBUG_REFUSE(kFail, kCall, "no system of %d x %d", n, k);
    double** energy = SPLNSMTH_energy_matrix(data);
    if (!energy) return kFail;
    // Derivative terms and chord term go into one band matrix, which is expected to start at zero.
    for (int i = 0; i < n; ++i)
        for (int d = 0; d < k; ++d) system->matrix[i][d] += 2.0 * energy[i][d];
    FFU_destruct_matrix_ff(energy);
    // The chord term 2 sum |P(i+1) - P(i)|^2: diagonal 2, 4, ..., 4, 2 and
    // first off-diagonal -2. The right-hand sides stay zero.
    const double chord = 2.0 * data->regularisation_weight;
    // For three poles at 0, 1, 3 the unscaled entries give 4*1 + 2*9 - 4*(0*1 + 1*3) = 10, which
    // is 2 * (1 + 4). A single pole has no neighbour and gets no chord term.
    for (int i = 0; i < n; ++i) {
        const double diagonal = (i == 0 || i == n - 1) ? 2.0 : 4.0;
        system->matrix[i][0] += chord * (n == 1 ? 0.0 : diagonal);
        if (i + 1 < n && k > 1) system->matrix[i][1] += chord * -2.0;
    }
    // The index list becomes one flag per pole, so an index listed twice does no harm.
    std::vector<int> fixed(n, 0);
    for (int i = 0; i < count; ++i) {
        if (fixed_poles[i] < 0 || fixed_poles[i] >= n)
            return RDEBUG_REFUSE(kFail, kCall, "fixed pole %d outside [0, %d)", fixed_poles[i], n);
        fixed[fixed_poles[i]] = 1;
    }
    // Curve poles are stored four numbers apart, but the descent expects three. The fourth number
    // is neither read nor changed.
    std::vector<double> xyz(3 * static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < 3; ++j) xyz[3 * i + j] = c->poles[4 * i + j];
    if (SPLNSMTH_greedy_pole_descent(system.get(), xyz.data(), fixed.data(), data->max_step, n, data->passes,
                                     xyz.data()) != 0)
        return kFail;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < 3; ++j) c->poles[4 * i + j] = xyz[3 * i + j];
    c->span_cache = -1;
    return 0;
}

// Turns the interval of free poles into the list of fixed ones: with 8 poles and free poles 2 to
// 5, the list is 0, 1, 6, 7. It sets the term count and step limit in the record, replacing what
// the caller put there.
int SPLNSMTH_smooth_free_poles(SMOOTH_CRV_DATA* data) {
    constexpr const char* kCall = "SPLNSMTH_smooth_free_poles";
    if (!data || !data->result_curve) return RDEBUG_REFUSE(kFail, kCall, "no result curve");
    const int n = data->result_curve->pole_count;
    std::vector<int> listed;
    for (int i = 0; i < n; ++i)
        if (i < data->first_free_pole || i > data->last_free_pole) listed.push_back(i);
    if (static_cast<int>(listed.size()) == n) return RDEBUG_REFUSE(kFail, kCall, "no free pole");
    data->term_count = kTermCount;
    data->max_step = kMaxStep;
    return SPLNSMTH_smooth_poles(data, listed.data(), static_cast<int>(listed.size()));
}

// Runs the whole smoothing: make the range ends knots, add knots until two poles are free, choose
// the weights, then descend. On success result_curve is a new curve that the caller owns; on
// failure after the record check it is null. The input curve keeps its poles' shape role but
// receives the same knots as the result, and knots already inserted remain there if a later step
// fails.
int SPLNSMTH_SmoothSplineCurve(SMOOTH_CRV_DATA* data) {
    constexpr const char* kCall = "SPLNSMTH_SmoothSplineCurve";
    if (!data) return RDEBUG_REFUSE(kFail, kCall, "no record");
    // An earlier result is overwritten here without being freed, so the caller must have taken it
    // over before calling again.
    data->result_curve = nullptr;
    BCURVE_DATA* input = data->input_curve;
    if (!input || BCEV_check_bcurve_data(input) != 0) return RDEBUG_REFUSE(kFail, kCall, "no valid input curve");
    // Refused before anything is copied or inserted.
    if (data->passes < 0) return RDEBUG_REFUSE(kFail, kCall, "%d passes", data->passes);
    const double asked[2] = {data->range_start, data->range_end};
    if (data->range_flag && !Orvo::Math::AllFinite(asked, 2))
        return RDEBUG_REFUSE(kFail, kCall, "range [%g, %g] not finite", data->range_start, data->range_end);
    CurvePtr copy(BCEV_copy_bcurve_data(input));
    if (!copy) return RDEBUG_REFUSE(kFail, kCall, "input curve not copied");

    double start = First(copy.get()), end = Last(copy.get());
    if (data->range_flag) {
        if (data->range_start > start) start = data->range_start;
        if (data->range_end < end) end = data->range_end;
        // Snapping rewrites its parameter, so the input curve gets its own pair. Both curves are
        // equal at this point and receive the same insertions, which keeps their knot vectors
        // alike.
        double input_start = start, input_end = end;
        if (SPLNSMTH_snap_param_to_knot(copy.get(), &start, kSnapTolerance, nullptr) != 0 ||
            SPLNSMTH_snap_param_to_knot(copy.get(), &end, kSnapTolerance, nullptr) != 0 ||
            SPLNSMTH_snap_param_to_knot(input, &input_start, kSnapTolerance, nullptr) != 0 ||
            SPLNSMTH_snap_param_to_knot(input, &input_end, kSnapTolerance, nullptr) != 0)
            return kFail;
    }
    // Also catches a range so short that both ends snapped to the same knot.
    if (!(end > start)) return RDEBUG_REFUSE(kFail, kCall, "range [%g, %g] empty", start, end);

    // A continuity of 0 becomes -1 and holds no pole, 1 becomes 0 and holds the end pole, 3
    // becomes 2 and holds three poles. This matters only where the range reaches the curve's own
    // end.
    int kept[2] = {data->start_continuity - 1, data->end_continuity - 1};
    int count = 0;
    // A failed count is treated as no free pole, which sends it through knot insertion and the
    // stricter second count.
    if (SPLNSMTH_count_free_poles(copy.get(), start, end, kept, &count) != 0) count = 0;
    if (count < 2) {
        // Each knot added inside the range frees one more pole, so the shortfall is the number to
        // insert. A count of -2 asks for four knots.
        if (SPLNSMTH_insert_knots_in_range(copy.get(), start, end, 2 - count) != 0 ||
            SPLNSMTH_insert_knots_in_range(input, start, end, 2 - count) != 0)
            return kFail;
        if (SPLNSMTH_count_free_poles(copy.get(), start, end, kept, &count) != 0 || count < 2)
            return RDEBUG_REFUSE(kFail, kCall, "%d free poles after knot insertion", count);
    }
    int first = 0, last = -1;
    if (SPLNSMTH_free_pole_range(copy.get(), start, end, kept, &first, &last) != 0 || last - first + 1 <= 0)
        return RDEBUG_REFUSE(kFail, kCall, "no free pole in [%g, %g]", start, end);

    int m = 0;
    // On a range without interior knots m is 0, which selects the low first-derivative weight for
    // orders above 2 and the larger third-derivative weight in mode 1.
    SPLNSMTH_max_knot_multiplicity(copy.get(), start, end, kMultiplicityTolerance, &m);
    const int k = copy->order;
    data->term_weights[0] = m < k - 2 ? kFirstDerivativeWeightSimpleKnots : kFirstDerivativeWeight;
    data->term_weights[1] = kSecondDerivativeWeight;
    switch (data->smoothing_mode) {
    case 0: data->term_weights[2] = kThirdDerivativeWeightMode0; break;
    case 1: data->term_weights[2] = m == 0 ? kThirdDerivativeWeightMode1NoKnot : kThirdDerivativeWeightMode1; break;
    default: data->term_weights[2] = kThirdDerivativeWeightOther; break;
    }
    // The fourth slot is filled but takes no part, since the term count is 3.
    data->term_weights[3] = 0.0;
    data->term_orders[0] = 1;
    data->term_orders[1] = 2;
    data->term_orders[2] = 3;
    data->term_orders[3] = 0;
    data->term_count = kTermCount;
    data->factors[0] = data->factors[1] = kUnusedFactor;
    data->regularisation_weight = kRegularisationWeight;
    data->first_free_pole = first;
    data->last_free_pole = last;
    // The record only borrows the curve while it is smoothed; copy still owns it. On failure the
    // pointer is cleared before copy frees the curve, and on success release() hands ownership to
    // the record.
    data->result_curve = copy.get();
    if (SPLNSMTH_smooth_free_poles(data) != 0) {
        data->result_curve = nullptr;
        return kFail;
    }
    copy.release();
    return 0;
}
