// Trimming curve entities against boundary curves as the active view shows them
// (the rule is described with crvtrm in docutools/crvtrm.h).
#include <algorithm>
#include <cmath>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/om_undo.h"
#include "calculus/curve_handle.h"
#include "calculus/intersect.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "docu/work_part_scope.h"
#include "docu/update.h"
#include "docutools/crvtrm.h"
#include "docutools/docutools.h"
#include "docutools/kernel_curve_entity.h"
#include "docutools/kernel_edge_curve.h"
#include "instances/occ.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "show/show.h"
#include "show/view_clipping.h"
#include "show/work_view.h"
#include "tvkernel/tvkernel.h"

namespace {

using Orvo::Math::AllFinite;
using Orvo::Math::Distance;
using Orvo::Math::kTwoPi;

// Most crossings of the curve with one boundary that are looked at; a curve
// that meets a boundary more often than this in one view is not a sketch trim.
constexpr int kMaxCrossings = 64;
// A boundary line is extended on each side by this many times the size of the
// problem (the lengths of the line and the curve): far enough to meet any part
// of the curve, near enough to keep the crossing well conditioned.
constexpr double kLineExtensionFactor = 1e3;

using Curve = EVC_scoped_curve;
using Orvo::Calc::CurveHandle;

struct Crossing {
    double t;      // on the curve
    int boundary;  // 0 or 1
    double tb;     // on the boundary's (possibly extended) evaluator
};

// The boundary as crossings are searched on it: its own curve, or the carrier it
// may be extended along (a line's, longer on both sides; an arc's whole circle).
// A carrier made again from the evaluator of the boundary's prototype with the
// same reach has the same parameters, whatever the occurrence transform.
struct BoundaryCarrier {
    CALC_CURVE_struct_s* own = nullptr;  // the boundary's evaluator (not owned)
    CALC_CURVE_struct_s* extended = nullptr;
    double range[2] = {0, 0};  // the boundary's own range on the evaluator searched
    double reach = 0.0;        // a line's extension on each side, in lengths of the line
    ~BoundaryCarrier() { evcrvf(extended); }
    CALC_CURVE_struct_s* Searched() const { return extended ? extended : own; }
};

void ViewMatrix(double matrix[9]) { DSS_VIEW_ask_3x3(DISPLAY_ask_tag_of_active_vseq(dsp599()), matrix); }

bool Evaluate(CALC_CURVE_struct_s* curve, double t, double point[3]) { return evcrve(curve, 0, t, point) == 0; }

bool KindTrimmed(int kind) {
    return kind == CALC_CURVE_LINE || kind == CALC_CURVE_ARC || kind == CALC_CURVE_CONIC || kind == CALC_CURVE_BCURVE;
}

tag_t Prototype(tag_t tag) { return OCC_is_entity_occurrence(tag) ? OCC_ask_prototype_of_occ(tag) : tag; }

// Circles and ellipses: closed curves whose parameter is an angle, so that a
// piece of them may run on past the seam.
bool IsAngular(const CALC_CURVE_struct_s* curve) {
    return curve->type == CALC_CURVE_ARC ||
           (curve->type == CALC_CURVE_CONIC && static_cast<const EVC_conic_s*>(curve->data)->kind == EVC_CONIC_ELLIPSE);
}

// The extended carrier of a line (`reach` lengths of it on each side) or of an
// arc (its whole circle) over `own`.
void ExtendCarrier(CALC_CURVE_struct_s* own, double reach, BoundaryCarrier* carrier) {
    carrier->own = own;
    carrier->reach = reach;
    evcrvp(own, carrier->range);
    if (own->type == CALC_CURVE_LINE) {
        double start[3], end[3];
        if (!(reach > 0.0) || !Evaluate(own, carrier->range[0], start) || !Evaluate(own, carrier->range[1], end))
            return;
        double far0[3], far1[3];
        for (int i = 0; i < 3; ++i) {
            far0[i] = start[i] - reach * (end[i] - start[i]);
            far1[i] = end[i] + reach * (end[i] - start[i]);
        }
        carrier->extended = ev03p1(ev03p0(far0, far1));
        if (!carrier->extended) return;
        // Parameters run from far0 (0) to far1 (1).
        const double whole = 1.0 + 2.0 * reach;
        carrier->range[0] = reach / whole;
        carrier->range[1] = (1.0 + reach) / whole;
    } else if (own->type == CALC_CURVE_ARC) {
        EVC_arc_s arc;
        if (EVC_ask_arc_data(own, &arc) != 0 || arc.full) return;
        carrier->extended = ev05p1(
            ev05p0(arc.limits[0], arc.limits[0] + kTwoPi, arc.centre, arc.radius, arc.x_axis, arc.y_axis));
        if (carrier->extended) evcrvp(own, carrier->range);
    }
}

// The carrier of a boundary: extended when the boundary may change and is a line
// or an arc.
void MakeCarrier(CALC_CURVE_struct_s* own, bool fixed, double curveLength, BoundaryCarrier* carrier) {
    carrier->own = own;
    evcrvp(own, carrier->range);
    if (fixed) return;
    double reach = 0.0;
    if (own->type == CALC_CURVE_LINE) {
        double start[3], end[3];
        if (!Evaluate(own, carrier->range[0], start) || !Evaluate(own, carrier->range[1], end)) return;
        const double length = Distance(start, end);
        if (!(length > EQ_ask_length_tolerance())) return;
        reach = kLineExtensionFactor * (length + curveLength) / length;
    }
    ExtendCarrier(own, reach, carrier);
}

// Every crossing of the curve's image with the boundary's image.
bool Crossings(CALC_CURVE_struct_s* seenCurve, const double flatten[9], const BoundaryCarrier& carrier, int boundary,
               std::vector<Crossing>* out) {
    const double none[3] = {0, 0, 0};
    Curve seen(evcrvx(carrier.Searched(), flatten, none));
    if (!seen.curve) return false;
    double ta[kMaxCrossings], tb[kMaxCrossings], points[3 * kMaxCrossings];
    const int count = EVC_intersect_curves(seenCurve, seen.curve, kMaxCrossings, ta, tb, points);
    if (count < 0) return false;
    for (int i = 0; i < count; ++i) out->push_back({ta[i], boundary, tb[i]});
    return true;
}

struct Plan {
    // Ranges of the curve kept: the trimmed curve and the new piece (piece
    // empty when none); for a circle, the kept arc may pass the seam.
    double keep[2] = {0, 0};
    bool piece = false;
    double pieceRange[2] = {0, 0};
    const Crossing* bounds[2] = {nullptr, nullptr};  // crossings at the removed piece's ends
};

double LengthBetween(CALC_CURVE_struct_s* curve, double t0, double t1) {
    const double range[2] = {t0, t1};
    return ev_crv_length(curve, range, 0.0);
}

// Chooses what is kept of an open curve over [a, b].
int PlanOpen(CALC_CURVE_struct_s* curve, const double range[2], double tp, const std::vector<Crossing>& cuts,
             int nBoundaries, Plan* plan) {
    const Crossing* lo = nullptr;
    const Crossing* hi = nullptr;
    for (const Crossing& c : cuts) {
        if (c.t <= tp) lo = &c;
        if (c.t > tp && !hi) hi = &c;
    }
    if (!lo && !hi) return CRVTRM_NO_CROSSING;
    if (lo && hi && nBoundaries == 1) {
        // Cut at the nearer crossing; the pick's side of it goes.
        if (LengthBetween(curve, lo->t, tp) <= LengthBetween(curve, tp, hi->t))
            hi = nullptr;
        else
            lo = nullptr;
    }
    if (lo && hi) {
        plan->keep[0] = range[0], plan->keep[1] = lo->t;
        plan->piece = true;
        plan->pieceRange[0] = hi->t, plan->pieceRange[1] = range[1];
    } else if (lo) {
        plan->keep[0] = range[0], plan->keep[1] = lo->t;
    } else {
        plan->keep[0] = hi->t, plan->keep[1] = range[1];
    }
    plan->bounds[0] = lo;
    plan->bounds[1] = hi;
    return 0;
}

// Chooses what is kept of a closed curve over [a, b].
int PlanClosed(CALC_CURVE_struct_s* curve, const double range[2], double tp, const std::vector<Crossing>& cuts,
               Plan* plan) {
    if (cuts.size() < 2) return CRVTRM_NO_CROSSING;
    const Crossing& first = cuts.front();
    const Crossing& last = cuts.back();
    if (tp < first.t || tp > last.t) {  // the piece through the seam goes
        plan->keep[0] = first.t, plan->keep[1] = last.t;
        plan->bounds[0] = &last;
        plan->bounds[1] = &first;
        return 0;
    }
    const Crossing* lo = nullptr;
    const Crossing* hi = nullptr;
    for (const Crossing& c : cuts) {
        if (c.t <= tp) lo = &c;
        if (c.t > tp && !hi) hi = &c;
    }
    plan->bounds[0] = lo;
    plan->bounds[1] = hi;
    if (IsAngular(curve)) {
        plan->keep[0] = hi->t, plan->keep[1] = lo->t + (range[1] - range[0]);
        return 0;
    }
    plan->keep[0] = hi->t, plan->keep[1] = range[1];
    plan->piece = true;
    plan->pieceRange[0] = range[0], plan->pieceRange[1] = lo->t;
    return 0;
}

// The kept arc of a circle, which may pass the seam.
CALC_CURVE_struct_s* ArcPiece(CALC_CURVE_struct_s* circle, double a0, double a1) {
    EVC_arc_s arc;
    if (EVC_ask_arc_data(circle, &arc) != 0) return nullptr;
    return ev05p1(ev05p0(a0, a1, arc.centre, arc.radius, arc.x_axis, arc.y_axis));
}

// What is kept of the curve. A piece of a circle or ellipse that runs past the
// seam is cut from the carrier itself: the parameter goes on around it.
CALC_CURVE_struct_s* Piece(CALC_CURVE_struct_s* curve, const double range[2], const double keep[2]) {
    if (keep[1] > range[1] && curve->type == CALC_CURVE_ARC) return ArcPiece(curve, keep[0], keep[1]);
    if (keep[1] > range[1] && IsAngular(curve)) return kpart_cv(curve, keep[0], keep[1]);
    return crvtrm_edit_curve(curve, keep[0], keep[1]);
}

// The extended boundary from its far end to the crossing, or null when the
// crossing lies on the boundary's own range.
CALC_CURVE_struct_s* ExtendedBoundary(const BoundaryCarrier& carrier, double tb) {
    if (!carrier.extended) return nullptr;
    const double slack = Orvo::Numera::kParameterRoundoff * (1.0 + std::fabs(carrier.range[1]));
    if (tb >= carrier.range[0] - slack && tb <= carrier.range[1] + slack) return nullptr;
    if (carrier.own->type == CALC_CURVE_ARC) {
        // Around the circle from the nearer end.
        const double period = kTwoPi;
        const double past = tb - carrier.range[1];             // beyond the end
        const double before = carrier.range[0] + period - tb;  // before the start
        return past <= before ? ArcPiece(carrier.extended, carrier.range[0], tb)
                              : ArcPiece(carrier.extended, tb - period, carrier.range[1]);
    }
    const double from = std::min(tb, carrier.range[0]);
    const double to = std::max(tb, carrier.range[1]);
    return kpart_cv(carrier.extended, from, to);
}

// The host curve along the kernel edge or kernel curve of a solid entity, over
// the edge's bounded piece (the curve's whole interval), made in the entity's
// part; 0 when it cannot be made.
tag_t KernelCopy(tag_t entity) {
    const int kernel = PX_ask_ptag_of_zw_eid(entity);
    TK_CLASS_t cls = TK_CLASS_null;
    if (kernel == 0 || TK_ENTITY_ask_class(kernel, &cls) != TK_ERROR_no_errors) return NULL_TAG;
    const CONTEXT_work_part_scope inPart(RM_ask_rm_part_of_entity(entity));
    const double tolerance = EQ_ask_length_tolerance();
    tag_t copy = NULL_TAG;
    if (cls == TK_CLASS_edge) {
        if (kfp_ps_edge(kernel, tolerance, &copy) != 0) return NULL_TAG;
        return copy;
    }
    TK_INTERVAL_s interval{};
    if (TK_CURVE_ask_interval(kernel, &interval) != TK_ERROR_no_errors) return NULL_TAG;
    const int continuity[2] = {2, 2};
    int status = 0;
    EVC_free(pxtccu_new(kernel, tolerance, 1, continuity, 0, interval.value, &copy, &status));
    return status == 0 ? copy : NULL_TAG;
}

// The evaluator a trim reads for a handle: the handle's own, or, for a kernel
// edge or curve (a solid entity, or an occurrence of one, whose handle carries
// none, as it is no curve entity), one opened on its tag into *owned. Null when
// there is none.
CALC_CURVE_struct_s* Evaluator(const CURVE_INFO* handle, tag_t tag, CurveHandle* owned) {
    if (!handle) return nullptr;
    if (handle->has_curve) return handle->curve;
    if (tag == NULL_TAG || PX_ask_ptag_of_zw_eid(Prototype(tag)) == 0) return nullptr;
    owned->reset(evcrvu(tag));
    return owned->get();
}

// Whether two curves have the same ends, in either order.
bool SameEnds(CALC_CURVE_struct_s* a, CALC_CURVE_struct_s* b) {
    double ra[2], rb[2], a0[3], a1[3], b0[3], b1[3];
    evcrvp(a, ra);
    evcrvp(b, rb);
    if (!Evaluate(a, ra[0], a0) || !Evaluate(a, ra[1], a1) || !Evaluate(b, rb[0], b0) || !Evaluate(b, rb[1], b1))
        return false;
    const double tol = EQ_ask_length_tolerance();
    return (Distance(a0, b0) <= tol && Distance(a1, b1) <= tol) || (Distance(a0, b1) <= tol && Distance(a1, b0) <= tol);
}

// The curve as the trim sees and writes it. Crossings and picks are found on
// `seen` (absolute coordinates); the kept ranges, in its parameters, are cut
// from `own`, the evaluator of the entity written (`written`, in its own part),
// which runs on the same parameters: an occurrence is trimmed in its prototype.
// A kernel edge or curve is never changed: the trim works on a new host curve
// along its bounded piece, which becomes the trimmed curve.
struct Subject {
    tag_t named = NULL_TAG;    // the trimmed curve as the results name it
    tag_t written = NULL_TAG;  // the entity that takes the trimmed data
    tag_t partOcc = NULL_TAG;  // the part occurrence of an occurrence, else 0
    CALC_CURVE_struct_s* seen = nullptr;
    CALC_CURVE_struct_s* own = nullptr;
    CurveHandle ownedSeen, ownedOwn;
};

int OpenSubject(CALC_CURVE_struct_s* curve, tag_t curveTag, Subject* subject) {
    const int kind = curve->type;
    const tag_t prototype = Prototype(curveTag);
    if (SO_is_so(prototype) || (!KindTrimmed(kind) && kind != CALC_CURVE_KERNEL))
        return RDEBUG_REFUSE(CRVTRM_REFUSED, "crvtrm", "curve %u of kind %d not trimmed (smart: %d)", curveTag, kind,
                             SO_is_so(prototype) ? 1 : 0);
    subject->partOcc = prototype != curveTag ? OCC_ask_part_occurrence(curveTag) : NULL_TAG;
    subject->named = curveTag;
    subject->written = prototype;
    subject->seen = curve;
    subject->own = curve;
    if (kind == CALC_CURVE_KERNEL) {
        const tag_t copy = KernelCopy(prototype);
        if (copy == NULL_TAG)
            return RDEBUG_REFUSE(CRVTRM_REFUSED, "crvtrm", "curve %u: no host curve along its kernel geometry",
                                 curveTag);
        subject->written = copy;
        subject->named = subject->partOcc ? OCC_establish_occurrence(subject->partOcc, copy) : copy;
        subject->ownedSeen.reset(evcrvu(subject->named));
        subject->seen = subject->ownedSeen.get();
        // The copy must run where the edge runs (as the caller's handle shows it).
        if (!subject->seen || !SameEnds(subject->seen, curve))
            return RDEBUG_REFUSE(CRVTRM_NOT_MADE, "crvtrm", "the host curve of %u does not run along it", curveTag);
    }
    if (subject->named != subject->written) {
        subject->ownedOwn.reset(evcrvu(subject->written));
        subject->own = subject->ownedOwn.get();
        if (!subject->own) return RDEBUG_REFUSE(CRVTRM_NOT_MADE, "crvtrm", "no evaluator of %u", subject->written);
    } else {
        subject->own = subject->seen;
    }
    return 0;
}

// A boundary can change only when the caller allows it and its prototype is no
// smart curve (whose definition would put its old extent back at the next update).
bool BoundaryFixed(const CRVTRM_boundary_s& boundary) {
    return boundary.fixed != 0 || SO_is_so(Prototype(boundary.tag));
}

// One entity made from an evaluator curve: it replaces `target` (in the target's
// part), or is new in `part` when there is no target.
struct Made {
    CurveHandle curve;
    tag_t target = NULL_TAG;
    tag_t part = NULL_TAG;
};

// Makes the entities; a new one's tag goes to *newPiece. False when one cannot
// be made.
bool Write(const std::vector<Made>& made, tag_t* newPiece) {
    for (std::size_t i = 0; i < made.size(); ++i) {
        tag_t entity = NULL_TAG;
        int status = 0;
        {
            const CONTEXT_work_part_scope inPart(made[i].part);
            kcrvev(made[i].curve.get(), &entity, &status);
        }
        if (status != 0 || entity == NULL_TAG)
            return RDEBUG_REFUSE(false, "crvtrm", "entity %zu not made (%d)", i, status);
        if (made[i].target != NULL_TAG)
            RM_replace_object_data(made[i].target, entity);
        else
            *newPiece = entity;
    }
    return true;
}

int Trim(const CURVE_INFO* curve, const double pick[3], tag_t curveTag, int nBoundaries,
         const CRVTRM_boundary_s boundaries[2], int option1, int option2, tag_t results[4]) {
    CurveHandle ownedCurve, ownedBoundaries[2];
    CALC_CURVE_struct_s* given = Evaluator(curve, curveTag, &ownedCurve);
    if (!given || !pick || !AllFinite(pick, 3) || curveTag == NULL_TAG || (nBoundaries != 1 && nBoundaries != 2) ||
        !boundaries || option1 != 0 || option2 != 0)
        return RDEBUG_REFUSE(CRVTRM_BAD_INPUT, "crvtrm", "no curve, pick not finite, %d boundaries or options %d %d",
                             nBoundaries, option1, option2);
    CALC_CURVE_struct_s* boundaryCurves[2] = {nullptr, nullptr};
    for (int i = 0; i < nBoundaries; ++i) {
        boundaryCurves[i] = Evaluator(boundaries[i].handle, boundaries[i].tag, &ownedBoundaries[i]);
        if (!boundaryCurves[i] || boundaries[i].tag == NULL_TAG)
            return RDEBUG_REFUSE(CRVTRM_NO_BOUNDARY, "crvtrm", "boundary %d missing or no curve", i + 1);
    }
    Subject subject;
    if (const int refused = OpenSubject(given, curveTag, &subject); refused != 0) return refused;

    double view[9];
    ViewMatrix(view);
    const double flatten[9] = {view[0], view[1], view[2], view[3], view[4], view[5], 0.0, 0.0, 0.0};
    const double none[3] = {0, 0, 0};
    CALC_CURVE_struct_s* seenCurve = subject.seen;
    Curve flat(evcrvx(seenCurve, flatten, none));
    if (!flat.curve) return CRVTRM_BAD_INPUT;  // evcrvx says why
    double range[2];
    evcrvp(seenCurve, range);
    const double curveLength = LengthBetween(seenCurve, range[0], range[1]);

    BoundaryCarrier carriers[2];
    std::vector<Crossing> found;
    for (int i = 0; i < nBoundaries; ++i) {
        MakeCarrier(boundaryCurves[i], BoundaryFixed(boundaries[i]), curveLength, &carriers[i]);
        if (!Crossings(flat.curve, flatten, carriers[i], i, &found)) return CRVTRM_BAD_INPUT;
    }
    // Crossings at the curve's ends cut nothing.
    double start[3], end[3];
    if (!Evaluate(seenCurve, range[0], start) || !Evaluate(seenCurve, range[1], end)) return CRVTRM_BAD_INPUT;
    const double tol = EQ_ask_length_tolerance();
    const bool closed = seenCurve->closure == 1 || Distance(start, end) <= tol;
    std::vector<Crossing> cuts;
    for (const Crossing& c : found) {
        double at[3];
        if (!Evaluate(seenCurve, c.t, at)) continue;
        if (Distance(at, start) <= tol || Distance(at, end) <= tol) continue;
        cuts.push_back(c);
    }
    std::sort(cuts.begin(), cuts.end(), [](const Crossing& a, const Crossing& b) { return a.t < b.t; });

    const double seenPick[3] = {pick[0], pick[1], 0.0};
    double tp = 0.0, foot[3];
    if (EVC_ask_closest_point(flat.curve, seenPick, &tp, foot) != 0) return CRVTRM_BAD_INPUT;

    Plan plan;
    const int planned = closed ? PlanClosed(seenCurve, range, tp, cuts, &plan)
                               : PlanOpen(seenCurve, range, tp, cuts, nBoundaries, &plan);
    if (planned != 0) return RDEBUG_REFUSE(planned, "crvtrm", "%zu crossings leave no piece at the pick", cuts.size());

    // Evaluators of everything that changes, in the parts they are written to,
    // then the entities.
    const tag_t curvePart = RM_ask_rm_part_of_entity(subject.written);
    std::vector<Made> made;
    made.push_back({CurveHandle(Piece(subject.own, range, plan.keep)), subject.written, curvePart});
    if (plan.piece)
        made.push_back({CurveHandle(crvtrm_edit_curve(subject.own, plan.pieceRange[0], plan.pieceRange[1])), NULL_TAG,
                        curvePart});
    bool changed[2] = {false, false};
    for (const Crossing* c : plan.bounds) {
        if (!c || changed[c->boundary]) continue;
        const CRVTRM_boundary_s& boundary = boundaries[c->boundary];
        const tag_t prototype = Prototype(boundary.tag);
        // An occurrence is extended in its prototype, along the same carrier.
        CurveHandle prototypeCurve(prototype != boundary.tag ? evcrvu(prototype) : nullptr);
        BoundaryCarrier prototypeCarrier;
        const BoundaryCarrier* carrier = &carriers[c->boundary];
        if (prototype != boundary.tag && carrier->extended) {
            if (!prototypeCurve) return CRVTRM_NOT_MADE;
            ExtendCarrier(prototypeCurve.get(), carrier->reach, &prototypeCarrier);
            carrier = &prototypeCarrier;
        }
        CurveHandle extended(ExtendedBoundary(*carrier, c->tb));
        if (!extended) continue;
        changed[c->boundary] = true;
        made.push_back({std::move(extended), prototype, RM_ask_rm_part_of_entity(prototype)});
    }
    for (const Made& m : made)
        if (!m.curve) return RDEBUG_REFUSE(CRVTRM_NOT_MADE, "crvtrm", "a trimmed curve of %u not cut", curveTag);
    tag_t newPiece = NULL_TAG;
    if (!Write(made, &newPiece)) return CRVTRM_NOT_MADE;

    results[0] = subject.named;
    results[1] = changed[0] ? boundaries[0].tag : NULL_TAG;
    results[2] = changed[1] ? boundaries[1].tag : NULL_TAG;
    results[3] = newPiece != NULL_TAG && subject.partOcc ? OCC_establish_occurrence(subject.partOcc, newPiece)
                                                          : newPiece;
    if (changed[0] && changed[1]) return CRVTRM_CURVE_AND_BOUNDARIES;
    if (changed[0]) return CRVTRM_CURVE_AND_BOUNDARY_1;
    if (changed[1]) return CRVTRM_CURVE_AND_BOUNDARY_2;
    return CRVTRM_CURVE;
}

}  // namespace

void crvtrm(const CURVE_INFO* curve, const double pick[3], tag_t curve_tag, int n_boundaries,
            const CRVTRM_boundary_s boundaries[2], int option1, int option2, tag_t results[4], int* status) {
    tag_t written[4] = {NULL_TAG, NULL_TAG, NULL_TAG, NULL_TAG};
    // Everything the trim writes goes, unless it succeeds.
    const OM_undo_mark_t mark = OM_set_undo_mark();
    int result = CRVTRM_BAD_INPUT;
    try {
        result = Trim(curve, pick, curve_tag, n_boundaries, boundaries, option1, option2, written);
    } catch (...) {
        OM_rollback_to_mark(mark);
        throw;
    }
    if (result >= CRVTRM_CURVE && result <= CRVTRM_CURVE_AND_BOUNDARY_2) {
        OM_discard_undo_mark(mark);
    } else {
        OM_rollback_to_mark(mark);
        std::fill(written, written + 4, NULL_TAG);
    }
    if (results) std::copy(written, written + 4, results);
    if (status) *status = result;
}

void crvtrm_regen_entities(int count, const tag_t* entities) {
    for (int i = 0; i < count && entities; ++i) {
        if (entities[i] == NULL_TAG || !TAG_ask_pointer_of_tag(entities[i])) continue;
        // An occurrence shows its prototype, whose data changed.
        UPDATE_log_entity_changed(Prototype(entities[i]));
        DSS_REGEN_regen_object(entities[i]);
    }
}
