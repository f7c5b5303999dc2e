// The touch variant of the styled sweep: the kernel B-splines of its curves and
// their extensions, the start of the trace (first contacts, the reference
// section and the user record), the section call-back that turns the section
// onto the touch curve at every traced point, and the loft of the traced
// sections (see surfaces/stysweep.h; the contact search and the evaluators are
// in stysweep_touch_contact.cpp).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/memory.h"
#include "calculus/bspline.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "owners.h"
#include "solidshape/csys.h"
#include "surfaces/stysweep.h"
#include "sweep_internal.h"
#include "touch_internal.h"
#include "tvkernel/tvkernel.h"

namespace {

using Orvo::Math::Cross;
using Orvo::Math::Dot;
using Orvo::Math::Norm;
using Orvo::Math::Unit;
using Orvo::Numera::kZeroVectorTolerance;
using Orvo::Surfaces::CurvePtr;
using Orvo::Surfaces::Touch::Frame;
using Orvo::Surfaces::Touch::kAtRangeEnd;
using Orvo::Surfaces::Touch::kContact;
using Orvo::Surfaces::Touch::kFailure;
using Orvo::Surfaces::Touch::kTouchRangeSlack;
using Orvo::Surfaces::Touch::User;

// Extension of the touch curve (both ends) and the section (its end only): a
// straight piece of this kernel length along the end tangent.
constexpr double kExtension = 9.0;
// The clay trace's tolerances: the touch and step tolerances of its
// parameters, and the trace's own tolerance (a part length, handed to the
// engine in kernel lengths), each a fifth of the contact tolerance kContact
// that the traced contacts are checked against; the angle tolerance of its
// user record, 0.1 degree in radians.
constexpr double kTouchTolerance = 1e-6;
constexpr double kTraceTolerance = 1e-6;
constexpr double kTraceAngleTolerance = 0.0017453292519943296;
// The trace's march: each step this share of the guide's range.
constexpr double kTraceStepControl = 0.02;
// The loft of the traced sections: its end and interior position tolerances.
constexpr double kLoftTolerances[2] = {1e-6, 2e-6};

// Extends a trace B-spline by the kernel; the extended curve replaces the one
// it was made from, which is deleted. A closed curve has no end to run past
// and is kept. 0, or 3 when the kernel refuses.
int Extend(b_spline_struct* b, int start_extent) {
    if (b->periodic) return 0;
    const TK_BCURVE_extend_o_s options{2,          TK_extension_linear,      start_extent,
                                       kExtension, TK_extension_linear,      TK_extension_length,
                                       kExtension, TK_extension_extend_curve};
    TK_BCURVE_extend_r_s result{};
    if (TK_BCURVE_extend(b->tag, &options, &result) != TK_ERROR_no_errors)
        return RDEBUG_REFUSE(3, "STYSWEEP__init_clay_sweeper", "kernel curve %d not extended", b->tag);
    if (result.status != TK_extension_not_made && result.new_curve != 0 && result.new_curve != b->tag) {
        TK_ENTITY_delete(1, &b->tag);
        b->tag = result.new_curve;
    }
    TK_BCURVE_extend_r_f(&result);
    return BSRF_TraceBCurveRange(b) == 0 ? 0 : 3;
}

// An evaluator curve as a one-curve list; *status the converter's.
b_spline_list_struct* ListOf(CALC_CURVE_struct_s* curve, int* status, b_spline_struct** made = nullptr) {
    b_spline_struct* b = BSRF_TraceMakeBsplineFromZWedge(curve, status);
    if (!b) return nullptr;
    if (made) *made = b;
    return BSRF_TraceMakeBsplineList(1, &b);
}

}  // namespace

// ---- Preparation ------------------------------------------------------------------

void STYSWEEP__free_clay_params(STYSWEEP_clay_params_t* params) {
    BSRF_TraceFreeBsplineList(params->guide_list);
    BSRF_TraceFreeBsplineList(params->touch_list);
    BSRF_TraceFreeBsplineList(params->orientation_list);
    BSRF_FreeBspline(params->section);
    params->guide_list = params->touch_list = params->orientation_list = nullptr;
    params->section = nullptr;
}

int STYSWEEP__init_clay_sweeper(STYSWEEP_clay_params_t* params, const STYSWEEP_data_t* data) {
    *params = STYSWEEP_clay_params_t{};
    if (!data || !data->guide1 || !data->guide2 || data->section_count != 1 || !data->sections || !data->sections[0] ||
        !data->sections[0]->curve)
        return RDEBUG_REFUSE(1, __func__, "no guide, touch curve or single section curve");
    int kind;
    switch (data->orientation_type) {
    case 0: kind = 0; break;
    case 2: kind = 2; break;
    case 3:
        if (!data->orientation_curve) return RDEBUG_REFUSE(1, __func__, "orientation type 3 without a curve");
        kind = 4;
        break;
    default: return RDEBUG_REFUSE(1, __func__, "orientation type %d", data->orientation_type);
    }
    params->guide_count = params->touch_count = params->aux_count = 1;
    params->has_orientation_curve = data->orientation_curve ? 1 : 0;
    params->trace_mode = 3;
    params->indices[0] = params->indices[1] = -1;
    params->orientation_kind = kind;
    params->touch_tolerance = params->step_tolerance = kTouchTolerance;
    if (kind == 2) std::memcpy(params->fixed_vector, data->orientation_vector, sizeof params->fixed_vector);
    params->scale = 1.0;
    int st = 0;
    b_spline_struct* b = nullptr;
    auto fail = [&](int status) {
        STYSWEEP__free_clay_params(params);
        return status;
    };
    if (!(params->guide_list = ListOf(data->guide1, &st))) return fail(st);
    if (!(params->touch_list = ListOf(data->guide2, &st, &b))) return fail(st);
    params->touch_start = b->start;
    params->touch_end = b->end;
    if ((st = Extend(b, TK_extension_length)) != 0) return fail(st);
    // a given orientation curve is converted whatever the kind; only kind 4
    // traces along it
    if (data->orientation_curve && !(params->orientation_list = ListOf(data->orientation_curve, &st))) return fail(st);
    if (!(params->section = BSRF_TraceMakeBsplineFromZWedge(data->sections[0]->curve, &st))) return fail(st);
    params->section_start = params->section->start;
    params->section_end = params->section->end;
    if ((st = Extend(params->section, TK_extension_none)) != 0) return fail(st);
    return 0;
}

// ---- User record ------------------------------------------------------------------

void* STYSWEEP__clay_trace_setup(STYSWEEP_clay_params_t* params, BSRF_trace_s* trace) {
    BSRF_TraceSetDefaultParms(trace);
    trace->parms.mode = 4;
    trace->parms.step_control = kTraceStepControl;
    trace->parms.tolerance = pxsfac.part_to_kernel * kTraceTolerance;
    if (params->trace_mode != 3) return RDEBUG_REFUSE(nullptr, __func__, "trace mode %d, not 3", params->trace_mode);
    auto* w = static_cast<User*>(SM_calloc(1, sizeof(User)));
    w->trace_mode = params->trace_mode;
    w->orientation_kind = params->orientation_kind;
    std::memcpy(w->fixed_vector, params->fixed_vector, sizeof w->fixed_vector);
    w->list_count = params->orientation_kind == 4 ? 3 : 2;
    w->lists[0] = params->guide_list;
    w->lists[1] = params->touch_list;
    w->lists[2] = w->list_count == 3 ? params->orientation_list : nullptr;
    auto degree = [](const b_spline_struct* b) {
        CurvePtr record(BSRF_TraceBsplineCurveData(b));
        return record ? record->order - 1 : 1;
    };
    w->curve_order = std::max(
        4, std::max(degree(params->guide_list->curves[0]), degree(params->touch_list->curves[0])) + 1);
    w->section_order = degree(params->section) + 1;
    w->method = 2;
    w->guide_switch = 0;
    w->touch_tolerance = params->touch_tolerance;
    w->angle_tolerance = kTraceAngleTolerance;
    w->orientation_option = params->orientation_option;
    w->touch_start = params->touch_start;
    w->touch_end = params->touch_end;
    w->section_start = params->section_start;
    w->section_end = params->section_end;
    // the user record owns the section from here
    w->section = params->section;
    params->section = nullptr;
    return w;
}

void STYSWEEP__clay_trace_free_user(void* user) {
    if (!user) return;
    auto* w = static_cast<User*>(user);
    BSRF_FreeBspline(w->section);
    BSRF_FreeBspline(w->reference);
    SM_free(w);
}

// ---- Start ------------------------------------------------------------------------

int STYSWEEP__clay_trace_start(STYSWEEP_clay_params_t* params, BSRF_trace_s* trace, STYSWEEP_clay_start_t* start) {
    *start = STYSWEEP_clay_start_t{};
    const b_spline_struct *section = params->section, *guide = params->guide_list->curves[0],
                          *touch = params->touch_list->curves[0];
    // contacts of the section with the guide and with the touch curve
    double sg, tg, pg[3], qg[3], dist;
    STYSWEEP__initial_contact(section, guide, &sg, &tg);
    if (STYSWEEP__refine_contact(section, guide, &sg, &tg, pg, qg, &dist, 10) || dist >= kContact)
        return RDEBUG_REFUSE(-10, __func__, "the section misses the guide");
    double st, ut, pt[3], qt[3];
    STYSWEEP__initial_contact(section, touch, &st, &ut);
    if (STYSWEEP__refine_contact(section, touch, &st, &ut, pt, qt, &dist, 10) || dist >= kContact)
        return RDEBUG_REFUSE(-10, __func__, "the section misses the touch curve");
    const int contact_end = std::fabs(sg - section->start) <= kAtRangeEnd ? 0
                            : std::fabs(sg - section->end) <= kAtRangeEnd ? 1
                                                                          : 2;
    // the orientation at the guide contact
    const double lt = EQ_ask_length_tolerance();
    double T[3], e[6], orient = 0;
    if (params->orientation_kind == 2) {
        std::memcpy(T, params->fixed_vector, sizeof T);
    } else if (params->orientation_kind == 4) {
        int index = 0;
        double q[3];
        if (BSRF_TraceClosestPointOnCurveSet(params->orientation_list, qg, &index, &orient, q) != 0)
            return RDEBUG_REFUSE(-10, __func__, "no point on the orientation curve");
        if (BSRF_TraceEvaluateBsplineCurve(params->orientation_list->curves[index], orient, 1, e) != 0) return 1;
        std::memcpy(T, e + 3, sizeof T);
    } else {
        if (BSRF_TraceEvaluateBsplineCurve(guide, tg, 1, e) != 0) return 1;
        std::memcpy(T, e + 3, sizeof T);
    }
    if (Norm(T) < lt) return RDEBUG_REFUSE(1, __func__, "orientation shorter than the length tolerance");
    double d[3];
    for (int c = 0; c < 3; ++c) d[c] = qt[c] - qg[c];
    if (Norm(d) < lt) return RDEBUG_REFUSE(1, __func__, "guide and touch contacts coincide");
    const double lambda = Dot(T, d) / Dot(T, T);
    // the frame: N towards the touch contact, B = T x N
    double N[3], B[3];
    if (!Unit(T, kZeroVectorTolerance, T) || !Unit(d, kZeroVectorTolerance, d)) return 1;
    Cross(T, d, N);
    if (!Unit(N, kZeroVectorTolerance, N))
        return RDEBUG_REFUSE(1, __func__, "the touch contact lies on the orientation axis");
    Cross(T, N, B);
    // the reference section: the section in (N, B, T) about its guide contact
    const double frame[9] = {N[0], N[1], N[2], B[0], B[1], B[2], T[0], T[1], T[2]};
    const double id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, zero[3] = {0, 0, 0};
    CurvePtr record(BSRF_TraceBsplineCurveData(section));
    CurvePtr local(record ? Orvo::Surfaces::Sweep::Carry(record.get(), qg, frame, zero, id) : nullptr);
    b_spline_struct* reference = local ? BSRF_TraceMakeBsplineFromBCurve(local.get(), section->periodic) : nullptr;
    if (!reference) return 1;
    auto* w = static_cast<User*>(STYSWEEP__clay_trace_setup(params, trace));
    if (!w) {
        BSRF_FreeBspline(reference);
        return 1;
    }
    w->reference = reference;
    std::memcpy(w->normal, N, sizeof w->normal);
    std::memcpy(w->orientation, T, sizeof w->orientation);
    std::memcpy(w->contact_point, pg, sizeof w->contact_point);
    w->contact_end = contact_end;
    start->user = w;
    start->list_count = w->list_count;
    for (int k = 0; k < w->list_count; ++k) start->lists[k] = w->lists[k];
    start->values[0] = tg;
    start->values[1] = ut;
    if (w->list_count == 3) start->values[2] = orient;
    start->values[w->list_count] = lambda;
    start->values[w->list_count + 1] = st;
    std::memcpy(start->normal, N, sizeof start->normal);
    std::memcpy(start->first, qg, sizeof start->first);
    std::memcpy(start->second, qt, sizeof start->second);
    return 0;
}

// ---- Section at a traced point -------------------------------------------------------

int STYSWEEP__clay_trace_section(BSRF_trace_s* trace, BSRF_trace_point_s* point) {
    auto& w = *static_cast<User*>(trace->user);
    const double lt = EQ_ask_length_tolerance();
    const double g = point->params[0], u = point->params[1];
    double ge[6], pe[6];
    if (BSRF_TraceEvaluateBsplineCurve(w.lists[0]->curves[0], g, 1, ge) != 0 || Norm(ge + 3) < lt) return 1;
    if (BSRF_TraceEvaluateBsplineCurve(w.lists[1]->curves[0], u, 1, pe) != 0 || Norm(pe + 3) < lt) return 1;
    double T[3] = {0, 0, 1};
    if (w.orientation_kind == 0) {
        std::memcpy(T, ge + 3, sizeof T);
    } else if (w.orientation_kind == 2) {
        std::memcpy(T, w.fixed_vector, sizeof T);
    } else if (w.orientation_kind == 4) {
        double oe[6];
        if (BSRF_TraceEvaluateBsplineCurve(w.lists[2]->curves[0], point->params[2], 1, oe) != 0 || Norm(oe + 3) < lt)
            return 1;
        std::memcpy(T, oe + 3, sizeof T);
        std::memcpy(point->orientation_point, oe, sizeof point->orientation_point);
    }
    if (!Unit(T, kZeroVectorTolerance, T)) return 1;
    std::memcpy(point->direction, T, sizeof T);
    if (w.trace_mode != 3) return 0;
    // the frame (N0 made perpendicular to T, B = T x N0) at the guide point
    double N[3];
    Frame f;
    std::memcpy(f.G, ge, sizeof f.G);
    std::memcpy(f.T, T, sizeof T);
    if (!Orvo::Surfaces::Touch::CompleteFrame(point->normal, &f)) return 1;
    std::memcpy(N, f.N, sizeof N);
    if (trace->state != 0) {
        // turn the frame about T so that the section's contact point comes onto
        // the touch point: both lie at the height lambda on the axis (G, T)
        double S[3], a[3], c[3], axc[3];
        if (!Orvo::Surfaces::Touch::PlacedPoint(w, f, point->unknowns[1], S)) return 1;
        for (int k = 0; k < 3; ++k) {
            const double q = f.G[k] + point->unknowns[0] * T[k];
            a[k] = S[k] - q;
            c[k] = pe[k] - q;
        }
        // atan2 keeps turns beyond a quarter (an arcsine of the sine would not)
        double theta = 0;
        if (Norm(a) > lt && Norm(c) > lt) {
            Cross(a, c, axc);
            theta = std::atan2(Dot(axc, T), Dot(a, c));
        }
        double frame[9] = {f.N[0], f.N[1], f.N[2], 0, 0, 0, T[0], T[1], T[2]};
        int st = 0;
        BSRF_get_a_mtx(frame, &st);
        if (st != 0) return 1;
        STYSWEEP_rot_local_csys(frame, 3, theta * Orvo::Math::kDegreesPerRadian, frame, &st);
        if (st != 0 || !Unit(frame, kZeroVectorTolerance, N) || !Unit(frame + 6, kZeroVectorTolerance, T)) return 1;
        std::memcpy(point->normal, N, sizeof N);
        std::memcpy(w.normal, N, sizeof N);
    }
    // no section where the contact has left the touch curve for its extension
    if (u < w.touch_start - kTouchRangeSlack || u > w.touch_end + kTouchRangeSlack) return 0;
    const double zero[3] = {0, 0, 0};
    b_spline_struct* placed = STYSWEEP__place_section(w.reference, T, N, zero, f.G);
    if (!placed) return 1;
    // the part of the placed section that was the section before its extension,
    // as fractions of the extended range once that is [0, 1]
    const double span = w.reference->end - w.reference->start;
    const double f0 = (w.section_start - w.reference->start) / span, f1 = (w.section_end - w.reference->start) / span;
    CALC_CURVE_struct_s* kept = nullptr;
    if (TK_BCURVE_reparameterise(placed->tag, 0, 1) == TK_ERROR_no_errors && BSRF_TraceBCurveRange(placed) == 0) {
        EVC_scoped_curve whole(kfp_crv(placed->tag, 2, 2, srfc1.distance_tolerance));
        EVC_scoped_curve part(whole.curve ? kpart_cv(whole.curve, f0, f1) : nullptr);
        int st = 0;
        // a record of its own: the placed kernel curve goes now
        if (BCURVE_DATA* record = part.curve ? em0960(part.curve, 1, &st) : nullptr) {
            kept = ev09p1(record);
            if (!kept) ev0952(record);
        }
    }
    BSRF_FreeBspline(placed);
    if (!kept) return 1;
    point->curve = kept;
    point->flags |= BSRF_TRACE_POINT_HAS_CURVE;
    return 0;
}

// ---- Trace and loft ----------------------------------------------------------------

int STYSWEEP__trace_clay_sweep(STYSWEEP_clay_params_t* params, STYSWEEP_clay_start_fn start_fn,
                               BSRF_trace_section_fn section, BSRF_trace_eval_fn evaluate,
                               BSRF_trace_eval_variant_fn secondary, BSURF_DATA** result, int* status) {
    *result = nullptr;
    *status = 0;
    BSRF_trace_s trace{};
    STYSWEEP_clay_start_t start{};
    int st = start_fn(params, &trace, &start);
    Orvo::Surfaces::Sweep::Sections owned;
    BSRF_trace_result_s* traced = nullptr;
    if (st == 0) {
        BSRF_trace_point_s* p = nullptr;
        if (BSRF_TraceInit(start.lists, start.list_count, section, evaluate, secondary, nullptr, start.user, &trace) ||
            !(p = BSRF_TraceMakePoint(&trace, start.values, start.list_count, start.first, start.second))) {
            st = 1;
        } else {
            std::memcpy(p->normal, start.normal, sizeof p->normal);
            if (BSRF_TraceFromPoint(&trace, p, nullptr, nullptr, &traced) != 0) st = 1;
        }
    }
    // one guide only; the sections of the traced points in trace order
    if (st == 0 && traced->guide_count != 1) st = 1;
    if (st == 0) {
        for (int i = 0; i < traced->point_count; ++i) {
            BSRF_trace_point_s* p = traced->points[i];
            if (!(p->flags & BSRF_TRACE_POINT_HAS_CURVE) || !p->curve) continue;
            int cs = 0;
            BCURVE_DATA* c = em0960(p->curve, 1, &cs);
            if (!c) {
                st = 1;
                break;
            }
            owned.list.push_back(c);
        }
        if (st == 0 && owned.list.size() < 2) st = 1;
    }
    if (st == 0) {
        // the loft makes the sections compatible in place
        if (Orvo::Surfaces::Sweep::Loft(owned.list, kLoftTolerances, result) != 0 || !*result) st = 1;
    }
    // the user record, then the trace with its points and their evaluator curves
    STYSWEEP__clay_trace_free_user(start.user);
    BSRF_TraceFree(&trace);
    if (st != 0) {
        ev4350(*result);
        *result = nullptr;
        *status = st;
        return 1;
    }
    return 0;
}

// ---- Entry --------------------------------------------------------------------------

BSURF_DATA* STYSWEEP_ClaySweeper(const STYSWEEP_data_t* data, int* status) {
    *status = 0;
    STYSWEEP_clay_params_t params{};
    if (STYSWEEP__init_clay_sweeper(&params, data) != 0) {
        *status = kFailure;
        return nullptr;
    }
    const bool oriented = params.orientation_kind == 4;
    BSRF_trace_eval_fn evaluate = oriented ? STYSWEEP__clay_trace_eval_oriented : STYSWEEP__clay_trace_eval;
    BSRF_trace_eval_variant_fn secondary = oriented ? STYSWEEP__clay_trace_eval_oriented_variant
                                                    : STYSWEEP__clay_trace_eval_variant;
    BSURF_DATA* result = nullptr;
    int st = 0;
    if (STYSWEEP__trace_clay_sweep(&params, STYSWEEP__clay_trace_start, STYSWEEP__clay_trace_section, evaluate,
                                   secondary, &result, &st) != 0)
        *status = kFailure;
    STYSWEEP__free_clay_params(&params);
    return *status == 0 ? result : nullptr;
}
