// The marching trace engine and its kernel B-splines (calculus/trace.h).
#include "calculus/trace.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/memory.h"
#include "calculus/bspline.h"
#include "kernel_curves.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "tvkernel/tvkernel.h"

namespace {

using Orvo::Numera::kParameterRoundoff;

// A step that has been halved below this share of the full step ends the trace.
constexpr double kSmallestStep = 1.0 / 1024;

// Default parameters of a trace: the mode, the full step as a share of the
// guide's range, the tolerance in part units (taken into kernel units when it
// is set) and the most points one trace makes.
constexpr int kDefaultMode = 4;
// With 0.02 a guide range of 10 gives a full step of 0.2, so about 50 steps from end to end if
// none is halved.
constexpr double kDefaultStepControl = 0.02;
constexpr double kDefaultTolerance = 1e-6;
constexpr int kDefaultMaxPoints = 100000;

// No constructor runs on the block, so this suits plain structs only. The block goes back through
// SM_free.
template <class T>
T* HostNew() {
    return static_cast<T*>(SM_calloc(1, sizeof(T)));
}

// Registers a point with the trace so that BSRF_TraceFree releases it.
BSRF_trace_point_s* NewPoint(BSRF_trace_s* trace, const BSRF_trace_point_s& value) {
    // The capacity goes 16, 32, 64 and so on. Only the array of pointers moves when it grows; the
    // points stay where they are, so pointers held by a run or by the caller remain valid.
    if (trace->point_count == trace->point_capacity) {
        const int capacity = std::max(16, 2 * trace->point_capacity);
        auto* grown = static_cast<BSRF_trace_point_s**>(SM_alloc(sizeof(void*) * capacity));
        if (trace->points) {
            std::memcpy(grown, trace->points, sizeof(void*) * trace->point_count);
            SM_free(trace->points);
        }
        trace->points = grown;
        trace->point_capacity = capacity;
    }
    // The copy takes over value.curve as well: BSRF_TraceFree releases the curve of each
    // registered point.
    auto* p = HostNew<BSRF_trace_point_s>();
    *p = value;
    trace->points[trace->point_count++] = p;
    return p;
}

// Trace B-spline over a kernel B-curve handed over (deleted with it); null,
// the curve still the caller's, when its range cannot be read.
b_spline_struct* AdoptKernelCurve(int tag, int periodic) {
    auto* b = HostNew<b_spline_struct>();
    b->tag = tag;
    b->periodic = periodic;
    if (BSRF_TraceBCurveRange(b) != 0) {
        // Frees the struct alone. BSRF_FreeBspline would also delete the kernel curve, which the
        // caller still owns here and deletes itself.
        SM_free(b);
        return nullptr;
    }
    return b;
}

// One run from the start point towards the guide's end (dir 1) or start (-1);
// the points in the order they were made.
int March(BSRF_trace_s* trace, BSRF_trace_point_s* start, int dir, std::vector<BSRF_trace_point_s*>* run) {
    // The first curve of the first list leads the trace, and params[0] of a point is its parameter
    // on that curve.
    const b_spline_struct* guide = trace->lists[0]->curves[0];
    const double lo = guide->start, hi = guide->end, full = trace->parms.step_control * (hi - lo);
    const double goal = dir > 0 ? hi : lo;
    const int n = trace->list_count;
    BSRF_trace_point_s *prev = start, *before = nullptr;
    double step = full;
    // The exact comparison can end the loop because g is set to the goal itself near the end, and
    // evaluate must return it unchanged. A start already at the goal gives an empty run.
    while (prev->params[0] != goal) {
        // Counts the points registered with the whole trace, so the forward run uses up part of
        // what the backward run may make.
        if (trace->point_count >= trace->parms.max_points)
            return RDEBUG_REFUSE(1, "BSRF_TraceFromPoint", "more than %d points", trace->parms.max_points);
        double g = prev->params[0] + dir * step;
        // A step that ends within rounding of the goal ends at the goal.
        if ((g - goal) * dir >= -kParameterRoundoff * (hi - lo)) g = goal;
        // the next point: the guide parameter moved, the rest extrapolated
        BSRF_trace_point_s next = *prev;
        // The curve belongs to prev. Left in the copy, it would be released twice by
        // BSRF_TraceFree.
        next.curve = nullptr;
        next.flags = 0;
        next.params[0] = g;
        // Extends the line through the last two points. With guide parameters 0.0 and 0.2 behind
        // it, a step to 0.4 gives f = 1 and a halved step to 0.3 gives f = 0.5. The first step has
        // only one point behind it and starts from that point's values.
        if (before && before->params[0] != prev->params[0]) {
            const double f = (g - prev->params[0]) / (prev->params[0] - before->params[0]);
            for (int k = 1; k < n; ++k) next.params[k] += f * (prev->params[k] - before->params[k]);
            for (int k = 0; k < 2; ++k) next.unknowns[k] += f * (prev->unknowns[k] - before->unknowns[k]);
        }
        // Solves a copy, so that a failed try leaves the guess in next untouched for the variant.
        // A solution that moved the guide parameter away from g does not count.
        BSRF_trace_point_s solved = next;
        bool ok = trace->evaluate(trace, &solved) == 0 && solved.params[0] == g;
        if (!ok && trace->evaluate_variant) {
            // the guide parameter free, the second list's held: it must move on
            // by more than rounding
            solved = next;
            // The variant may land anywhere ahead of prev but not beyond the goal; otherwise the
            // loop could pass the goal and never meet it.
            ok = trace->evaluate_variant(trace, &solved, 1) == 0 &&
                 (solved.params[0] - prev->params[0]) * dir > kParameterRoundoff * (hi - lo) &&
                 (solved.params[0] - goal) * dir <= 0;
        }
        if (!ok) {
            // The next try starts again from the same prev. Ten halvings in a row from the full
            // step reach exactly 1/1024 of it, which is still tried; the eleventh ends the trace.
            step *= 0.5;
            if (step < kSmallestStep * full)
                return RDEBUG_REFUSE(1, "BSRF_TraceFromPoint", "no step from guide parameter %g", prev->params[0]);
            continue;
        }
        // Only an accepted point is registered, so failed tries do not count towards max_points.
        // It is registered before the section call-back, so that BSRF_TraceFree releases it even
        // when the call-back fails.
        BSRF_trace_point_s* p = NewPoint(trace, solved);
        if (trace->section && trace->section(trace, p) != 0)
            return RDEBUG_REFUSE(1, "BSRF_TraceFromPoint", "section call-back failed at %g", p->params[0]);
        run->push_back(p);
        before = prev;
        prev = p;
        // After a hard stretch the step doubles with each accepted point until it is full again:
        // 0.05, 0.1, 0.2 for a full step of 0.2.
        step = std::min(full, 2 * step);
    }
    return 0;
}

}  // namespace

// Status is written at once and must not be null. It ends as 1 without a curve, 2 without a
// B-curve record, 3 when the kernel curve is not made and 0 on success.
b_spline_struct* BSRF_TraceMakeBsplineFromZWedge(CALC_CURVE_struct_s* curve, int* status) {
    *status = 1;
    if (!curve) return RDEBUG_REFUSE(nullptr, __func__, "no curve");
    int st = 0;
    BCURVE_DATA* record = em0960(curve, 1, &st);
    if (!record) {
        *status = 2;
        return RDEBUG_REFUSE(nullptr, __func__, "no B-curve record of the curve (%d)", st);
    }
    b_spline_struct* b = BSRF_TraceMakeBsplineFromBCurve(record, curve->closure ? 1 : 0);
    // The record is only a stepping stone and is released whether or not the kernel curve was
    // made.
    ev0952(record);
    if (!b) {
        *status = 3;
        return RDEBUG_REFUSE(nullptr, __func__, "kernel B-curve not made");
    }
    *status = 0;
    return b;
}

// The kernel curve is made in kernel units. On success the returned struct owns it, and
// BSRF_FreeBspline deletes both; the record stays the caller's.
b_spline_struct* BSRF_TraceMakeBsplineFromBCurve(const BCURVE_DATA* curve, int periodic) {
    int tag = 0;
    if (calculus::BCurveToKernel(curve, pxsfac.part_to_kernel, &tag) != 0) return nullptr;
    b_spline_struct* b = AdoptKernelCurve(tag, periodic);
    // AdoptKernelCurve does not take the curve when it fails, so it is deleted here.
    if (!b) TK_ENTITY_delete(1, &tag);
    return b;
}

BCURVE_DATA* BSRF_TraceBsplineCurveData(const b_spline_struct* curve) {
    return curve ? calculus::KernelToBCurve(curve->tag, pxsfac.kernel_to_part) : nullptr;
}

void BSRF_FreeBspline(b_spline_struct* curve) {
    if (!curve) return;
    if (curve->tag) TK_ENTITY_delete(1, &curve->tag);
    SM_free(curve);
}

// Copies the array of pointers but takes over the curves themselves, which
// BSRF_TraceFreeBsplineList deletes. A curve must therefore stand in one list only, and once.
b_spline_list_struct* BSRF_TraceMakeBsplineList(int count, b_spline_struct* const* curves) {
    if (count < 1 || !curves) return RDEBUG_REFUSE(nullptr, __func__, "%d curves", count);
    auto* list = HostNew<b_spline_list_struct>();
    list->count = count;
    list->curves = static_cast<b_spline_struct**>(SM_alloc(sizeof(void*) * count));
    std::memcpy(list->curves, curves, sizeof(void*) * count);
    return list;
}

void BSRF_TraceFreeBsplineList(b_spline_list_struct* list) {
    if (!list) return;
    for (int i = 0; i < list->count; ++i) BSRF_FreeBspline(list->curves[i]);
    SM_free(list->curves);
    SM_free(list);
}

// Stores the range in the struct; BSRF_TraceFromPoint and March read start and end from there and
// do not ask the kernel again.
int BSRF_TraceBCurveRange(b_spline_struct* curve) {
    TK_INTERVAL_s interval;
    if (!curve || TK_CURVE_ask_interval(curve->tag, &interval) != TK_ERROR_no_errors)
        return RDEBUG_REFUSE(1, __func__, "no interval of kernel curve %d", curve ? curve->tag : 0);
    curve->start = interval.value[0];
    curve->end = interval.value[1];
    return 0;
}

// Values needs room for 3 * (nderiv + 1) numbers, the point first and then the derivatives in
// rising order. With nderiv = 2 the second derivative fills values[6] to values[8].
int BSRF_TraceEvaluateBsplineCurve(const b_spline_struct* curve, double t, int nderiv, double* values) {
    if (!curve || nderiv < 0 || nderiv > 3 || !std::isfinite(t))
        return RDEBUG_REFUSE(1, __func__, "no curve, derivative order %d or parameter %g", nderiv, t);
    // Four vectors hold the point and three derivatives, which is why nderiv stops at 3.
    TK_VECTOR_s p[4];
    if (TK_CURVE_eval(curve->tag, t, nderiv, p) != TK_ERROR_no_errors)
        return RDEBUG_REFUSE(1, __func__, "kernel curve %d not evaluated at %g", curve->tag, t);
    // Derivatives take the same factor as the point, since only lengths change units and the
    // parameter does not.
    const double scale = pxsfac.kernel_to_part;
    for (int i = 0; i <= nderiv; ++i)
        for (int d = 0; d < 3; ++d) values[3 * i + d] = scale * p[i].coord[d];
    return 0;
}

int BSRF_TraceClosestPointOnCurveSet(const b_spline_list_struct* list, const double point[3], int* index, double* t,
                                     double closest[3]) {
    if (!list || list->count < 1 || !point) return RDEBUG_REFUSE(1, __func__, "no list or point");
    // Stands for nothing found yet, as a distance is never negative. The outputs stay unwritten if
    // no curve gives a point.
    double best = -1;
    for (int i = 0; i < list->count; ++i) {
        EVC_scoped_curve handle(EVC_create_kernel_curve(list->curves[i]->tag));
        double u, q[3];
        if (!handle.curve || EVC_ask_closest_point(handle.curve, point, &u, q) != 0) continue;
        const double d = Orvo::Math::Distance(point, q);
        // On equal distances the earlier curve wins.
        if (best < 0 || d < best) {
            best = d;
            *index = i;
            *t = u;
            std::memcpy(closest, q, sizeof(double) * 3);
        }
    }
    return best < 0 ? RDEBUG_REFUSE(1, __func__, "no closest point on %d curves", list->count) : 0;
}

void BSRF_TraceSetDefaultParms(BSRF_trace_s* trace) {
    trace->parms.mode = kDefaultMode;
    trace->parms.step_control = kDefaultStepControl;
    trace->parms.tolerance = kDefaultTolerance * pxsfac.part_to_kernel;
    trace->parms.max_points = kDefaultMaxPoints;
}

// Reads trace->parms before writing them and leaves the points and the result alone, so the struct
// must come in zeroed or already in order.
int BSRF_TraceInit(b_spline_list_struct** lists, int list_count, BSRF_trace_section_fn section,
                   BSRF_trace_eval_fn evaluate, BSRF_trace_eval_variant_fn evaluate_variant, void* reserved, void* user,
                   BSRF_trace_s* trace) {
    if (!trace || !lists || list_count < 1 || list_count > BSRF_TRACE_MAX_LISTS || !evaluate)
        return RDEBUG_REFUSE(1, __func__, "no trace, lists or evaluator, or %d lists", list_count);
    for (int k = 0; k < list_count; ++k)
        if (!lists[k] || lists[k]->count < 1) return RDEBUG_REFUSE(1, __func__, "curve list %d empty", k);
    // One missing value replaces all four parameters, including a mode or tolerance the caller has
    // set.
    if (trace->parms.step_control <= 0 || trace->parms.max_points <= 0) BSRF_TraceSetDefaultParms(trace);
    // Keeps the caller's array, not a copy; it must live as long as the trace is used.
    trace->lists = lists;
    trace->list_count = list_count;
    trace->section = section;
    trace->evaluate = evaluate;
    trace->evaluate_variant = evaluate_variant;
    trace->reserved = reserved;
    trace->user = user;
    trace->state = 0;
    return 0;
}

// Values holds one parameter per list and then the two unknowns: with two lists, values[0] and
// values[1] are parameters, values[2] and values[3] unknowns. The point belongs to the trace.
BSRF_trace_point_s* BSRF_TraceMakePoint(BSRF_trace_s* trace, const double* values, int list_count,
                                        const double first[3], const double second[3]) {
    if (!trace || !values || list_count != trace->list_count || !first || !second)
        return RDEBUG_REFUSE(nullptr, __func__, "no trace, values or points, or %d lists", list_count);
    BSRF_trace_point_s p{};
    for (int k = 0; k < list_count; ++k) p.params[k] = values[k];
    p.unknowns[0] = values[list_count];
    p.unknowns[1] = values[list_count + 1];
    std::memcpy(p.points[0], first, sizeof p.points[0]);
    std::memcpy(p.points[1], second, sizeof p.points[1]);
    return NewPoint(trace, p);
}

int BSRF_TraceFromPoint(BSRF_trace_s* trace, BSRF_trace_point_s* start, void* reserved_a, void* reserved_b,
                        BSRF_trace_result_s** result) {
    (void)reserved_a;
    (void)reserved_b;
    if (result) *result = nullptr;
    if (!trace || !start || !result || !trace->evaluate || !trace->lists)
        return RDEBUG_REFUSE(1, __func__, "no trace, start point, result or evaluator");
    if (trace->parms.mode != 4) return RDEBUG_REFUSE(1, __func__, "trace mode %d, not 4", trace->parms.mode);
    const b_spline_struct* guide = trace->lists[0]->curves[0];
    // Written as negations so that a NaN is refused too.
    if (!(guide->end > guide->start) || !(trace->parms.step_control > 0))
        return RDEBUG_REFUSE(1, __func__, "empty guide range or step control %g", trace->parms.step_control);
    if (start->params[0] < guide->start || start->params[0] > guide->end)
        return RDEBUG_REFUSE(1, __func__, "start %g outside the guide [%g, %g]", start->params[0], guide->start,
                             guide->end);
    // the start point: solved in place, its section with state word 0
    trace->state = 0;
    // Changes the caller's start point itself; both runs then set out from the solved values.
    if (trace->evaluate(trace, start) != 0) return RDEBUG_REFUSE(1, __func__, "start point not solved");
    if (trace->section && trace->section(trace, start) != 0)
        return RDEBUG_REFUSE(1, __func__, "section call-back failed at the start");
    trace->state = 1;
    std::vector<BSRF_trace_point_s*> forward, backward;
    // Points made before a failure stay registered with the trace and go with BSRF_TraceFree.
    if (March(trace, start, 1, &forward) != 0 || March(trace, start, -1, &backward) != 0) return 1;
    auto* r = HostNew<BSRF_trace_result_s>();
    r->guide_count = trace->lists[0]->count;
    r->point_count = static_cast<int>(forward.size() + backward.size() + 1);
    r->points = static_cast<BSRF_trace_point_s**>(SM_alloc(sizeof(void*) * r->point_count));
    int k = 0;
    // The backward run was made walking away from the start, so it is read in reverse and the
    // result rises along the guide. Start 0.4, backward 0.2, 0.0 and forward 0.6 give 0.0, 0.2,
    // 0.4, 0.6.
    for (auto it = backward.rbegin(); it != backward.rend(); ++it) r->points[k++] = *it;
    r->points[k++] = start;
    for (BSRF_trace_point_s* p : forward) r->points[k++] = p;
    // The caller gets the same pointer the trace keeps, and BSRF_TraceFree releases it; the caller
    // must not.
    trace->result = r;
    *result = r;
    return 0;
}

// Releases what the trace has made: points, their curves and the result. The lists, the parameters
// and the struct itself are left to the caller.
void BSRF_TraceFree(BSRF_trace_s* trace) {
    if (!trace) return;
    for (int i = 0; i < trace->point_count; ++i) {
        evcrvf(trace->points[i]->curve);
        SM_free(trace->points[i]);
    }
    SM_free(trace->points);
    if (trace->result) {
        // Only the array of pointers; the points in it were released above.
        SM_free(trace->result->points);
        SM_free(trace->result);
    }
    // Null pointers and zero counts let a second call find nothing to release, and let NewPoint
    // start a fresh array.
    trace->points = nullptr;
    trace->point_count = trace->point_capacity = 0;
    trace->result = nullptr;
    trace->state = 0;
}
