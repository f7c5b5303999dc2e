// Bézier pieces of a loaded spline: extraction of a knot span, cutting and
// halving by de Casteljau, a stack of pieces, and points at normalised parameters;
// and the extension of a record along its end polynomials, which stands on them.
#include "calculus/bezier_pieces.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <cstring>

#include "bedrock/debug.h"
#include "bedrock/memory.h"
#include "bezier.h"
#include "calculus/bspline.h"
#include "calculus/evaluator.h"

int e0909(unsigned int curve, CALC_spline_buffer_s* buffer) {
    CALC_free_spline_buffer(buffer);
    CALC_CURVE_struct_s* evaluator = evcrvu(curve);
    if (!evaluator) return RDEBUG_REFUSE(1, __func__, "no evaluator of entity %u", curve);
    if (const BCURVE_DATA* record = EVC_ask_bcurve_data(evaluator)) {
        buffer->curve = BCEV_copy_bcurve_data(record);
    } else {
        int status = 0;
        buffer->curve = em0960(evaluator, 1, &status);
    }
    evcrvf(evaluator);
    if (buffer->curve) return 0;
    return RDEBUG_REFUSE(1, __func__, "entity %u has no B-curve form", curve);
}

void CALC_free_spline_buffer(CALC_spline_buffer_s* buffer) {
    ev0952(buffer->curve);
    buffer->curve = nullptr;
}

int e0921(const CALC_spline_buffer_s* buffer, int span, int*, CALC_bezier_piece_s* piece) {
    const BCURVE_DATA* c = buffer ? buffer->curve : nullptr;
    if (!c || span < c->order + 1 || span > c->pole_count + 1)
        return RDEBUG_REFUSE(2, __func__, "no spline, or span %d outside [%d, %d]", span, c ? c->order + 1 : 0,
                             c ? c->pole_count + 1 : 0);
    const int s = span - 2;  // the span [knots[s], knots[s + 1]]
    const double t0 = c->knots[s], t1 = c->knots[s + 1];
    if (!(t1 > t0)) return RDEBUG_REFUSE(1, __func__, "span %d [%g, %g] empty", span, t0, t1);
    piece->order = c->order;
    piece->interval[0] = t0;
    piece->interval[1] = t1;
    calculus::detail::CurveSpanBezier(c, s, piece->poles);
    return 0;
}

int em0912(const CALC_bezier_piece_s* piece, const double sub[2], CALC_bezier_piece_s* out) {
    const double t0 = piece->interval[0], t1 = piece->interval[1];
    const double a = std::clamp(sub[0], t0, t1), b = std::clamp(sub[1], t0, t1);
    if (!(t1 > t0) || !(b > a))
        return RDEBUG_REFUSE(1, __func__, "piece [%g, %g] or its part [%g, %g] empty", t0, t1, a, b);
    const int p = piece->order - 1;
    double left[4 * BCEV_MAX_ORDER], right[4 * BCEV_MAX_ORDER];
    // Cut at b first; the part before b is then cut at a, measured in its own
    // interval [t0, b].
    calculus::detail::SplitCurve(piece->poles, p, (b - t0) / (t1 - t0), left, right);
    calculus::detail::SplitCurve(left, p, (a - t0) / (b - t0), right, out->poles);
    out->order = piece->order;
    out->interval[0] = a;
    out->interval[1] = b;
    return 0;
}

void em0924(const CALC_bezier_piece_s* piece, CALC_bezier_piece_s* first, CALC_bezier_piece_s* second) {
    const double t0 = piece->interval[0], t1 = piece->interval[1], mid = 0.5 * (t0 + t1);
    double left[4 * BCEV_MAX_ORDER], right[4 * BCEV_MAX_ORDER];
    calculus::detail::HalveCurve(piece->poles, piece->order - 1, left, right);
    const int n = 4 * piece->order;
    first->order = second->order = piece->order;
    std::memcpy(first->poles, left, sizeof(double) * n);
    std::memcpy(second->poles, right, sizeof(double) * n);
    first->interval[0] = t0;
    first->interval[1] = mid;
    second->interval[0] = mid;
    second->interval[1] = t1;
}

void wf258(CALC_bezier_stack_s* stack, const CALC_bezier_piece_s* piece) {
    if (stack->count == stack->capacity) {
        const int capacity = stack->capacity ? 2 * stack->capacity : 16;
        auto* grown = static_cast<CALC_bezier_piece_s*>(SM_alloc(sizeof(CALC_bezier_piece_s) * capacity));
        if (stack->count) std::memcpy(grown, stack->pieces, sizeof(CALC_bezier_piece_s) * stack->count);
        if (stack->pieces) SM_free(stack->pieces);
        stack->pieces = grown;
        stack->capacity = capacity;
    }
    stack->pieces[stack->count++] = *piece;
}

int wf268(CALC_bezier_stack_s* stack, CALC_bezier_piece_s* piece) {
    if (stack->count == 0) return 0;
    *piece = stack->pieces[--stack->count];
    return 1;
}

void CALC_free_bezier_stack(CALC_bezier_stack_s* stack) {
    if (stack->pieces) SM_free(stack->pieces);
    *stack = CALC_bezier_stack_s{};
}

int e0900(CALC_CURVE_struct_s* curve, double u, double point[3]) {
    if (!curve) return RDEBUG_REFUSE(1, __func__, "no curve");
    double range[2];
    evcrvp(curve, range);
    return evcrve(curve, 0, range[0] + u * (range[1] - range[0]), point);
}

namespace {

// The knots raised for an extension go again when the curve moves by at most
// this times max(1, range length) without them: in exact arithmetic it does
// not move at all, so this is only room for the rounding of the split.
constexpr double kRaisedKnotRemoval = 1e-9;

// Extends an open clamped record to t beyond one end: the end span is made a
// Bézier piece (its inner knot raised to multiplicity p), whose polynomial de
// Casteljau's construction continues beyond [0, 1] onto the longer interval; the
// knots raised are then removed again, which is exact, since the extension is
// the same polynomial. The knots of the other end are not touched.
int ExtendSide(BCURVE_DATA* c, double t, bool atStart) {
    const int p = c->order - 1;
    const double end = atStart ? c->knots[p] : c->knots[c->pole_count];
    // The inner knot of the end span, and whether it is interior to the range.
    const double inner = atStart ? c->knots[p + 1] : c->knots[c->pole_count - 1];
    const bool interior = atStart ? inner < c->knots[c->pole_count] : inner > c->knots[p];
    int raised = 0;
    if (interior) {
        int m = 0;
        for (int i = 0; i < c->pole_count + c->order; ++i) m += c->knots[i] == inner ? 1 : 0;
        raised = p - m;
        if (raised > 0 && bc_add_m_knot(c, inner, raised) != 0) return 2;
    }
    double* piece = c->poles + (atStart ? 0 : 4 * (c->pole_count - p - 1));
    double left[4 * BCEV_MAX_ORDER], right[4 * BCEV_MAX_ORDER];
    // Local parameter 0 at the span's start and 1 at its end.
    const double a = atStart ? end : inner, b = atStart ? inner : end;
    calculus::detail::SplitCurve(piece, p, (t - a) / (b - a), left, right);
    const double* longer = atStart ? right : left;  // over [t, b] or [a, t]
    if (!calculus::detail::WeightsPositive(longer, p + 1)) return 3;
    std::memcpy(piece, longer, sizeof(double) * 4 * (p + 1));
    for (int i = 0; i < c->order; ++i) c->knots[atStart ? i : c->pole_count + i] = t;
    c->span_cache = -1;
    if (raised > 0) {
        const double tolerance = kRaisedKnotRemoval * std::max(1.0, std::fabs(c->knots[c->pole_count] - c->knots[p]));
        int removed = 0;
        BCEV_remove_knot(c, inner, raised, tolerance, &removed);
    }
    return 0;
}

}  // namespace

int BCEV_extend_to_parameter(BCURVE_DATA* c, double t) {
    if (const int st = BCEV_check_bcurve_data(c)) return st;
    if (!std::isfinite(t) || c->closure)
        return RDEBUG_REFUSE(1, __func__, "parameter %g not finite, or the record is closed", t);
    double range[2];
    BCEV_ask_range(c, range);
    if (t >= range[0] && t <= range[1]) return 0;
    // The work is done on a copy, which takes the record's place on success.
    BCURVE_DATA* work = BCEV_copy_bcurve_data(c);
    if (!work) return RDEBUG_REFUSE(2, __func__, "record not copied");
    int st = BCEV_clamp(work);
    if (st == 0) st = ExtendSide(work, t, t < range[0]);
    if (st == 0) std::swap(*c, *work);
    ev0952(work);
    if (st == 3) return RDEBUG_REFUSE(st, __func__, "extended end span to %g has a weight not above 0", t);
    if (st != 0) return RDEBUG_REFUSE(st, __func__, "end span not made ready for the extension to %g (%d)", t, st);
    return 0;
}
