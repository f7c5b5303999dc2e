// Trimming curve entities against boundary curves as the active view shows them
// (the rule is described with crvtrm in docutools/crvtrm.h).
#include <algorithm>
#include <cmath>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/om_undo.h"
#include "calculus/intersect.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "docu/update.h"
#include "docutools/crvtrm.h"
#include "docutools/docutools.h"
#include "instances/occ.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "show/show.h"
#include "show/view_clipping.h"
#include "show/work_view.h"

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

struct Crossing {
    double t;      // on the curve
    int boundary;  // 0 or 1
    double tb;     // on the boundary's (possibly extended) evaluator
};

// The boundary as crossings are searched on it: its own curve, or the carrier it
// may be extended along (a line's, longer on both sides; an arc's whole circle).
struct BoundaryCarrier {
    CALC_CURVE_struct_s* own = nullptr;  // the boundary's evaluator (the caller's)
    CALC_CURVE_struct_s* extended = nullptr;
    double range[2] = {0, 0};  // the boundary's own range on the evaluator searched
    ~BoundaryCarrier() { evcrvf(extended); }
    CALC_CURVE_struct_s* Searched() const { return extended ? extended : own; }
};

void ViewMatrix(double matrix[9]) { DSS_VIEW_ask_3x3(DISPLAY_ask_tag_of_active_vseq(dsp599()), matrix); }

bool Evaluate(CALC_CURVE_struct_s* curve, double t, double point[3]) { return evcrve(curve, 0, t, point) == 0; }

bool KindTrimmed(int kind) {
    return kind == CALC_CURVE_LINE || kind == CALC_CURVE_ARC || kind == CALC_CURVE_CONIC || kind == CALC_CURVE_BCURVE;
}

// Circles and ellipses: closed curves whose parameter is an angle, so that a
// piece of them may run on past the seam.
bool IsAngular(const CALC_CURVE_struct_s* curve) {
    return curve->type == CALC_CURVE_ARC ||
           (curve->type == CALC_CURVE_CONIC && static_cast<const EVC_conic_s*>(curve->data)->kind == EVC_CONIC_ELLIPSE);
}

// The carrier of a boundary: extended when the boundary may change and is a line
// or an arc.
void MakeCarrier(CALC_CURVE_struct_s* own, bool fixed, double curveLength, BoundaryCarrier* carrier) {
    carrier->own = own;
    evcrvp(own, carrier->range);
    if (fixed) return;
    if (own->type == CALC_CURVE_LINE) {
        double start[3], end[3];
        if (!Evaluate(own, carrier->range[0], start) || !Evaluate(own, carrier->range[1], end)) return;
        const double length = Distance(start, end);
        if (!(length > EQ_ask_length_tolerance())) return;
        const double reach = kLineExtensionFactor * (length + curveLength) / length;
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

bool Refused(const CURVE_INFO* curve, tag_t tag) {
    return !KindTrimmed(curve->curve->type) || OCC_is_entity_occurrence(tag) || SO_is_so(tag);
}

// Makes the entities of the evaluator curves and gives the first `replaced`
// of them to the given tags; false when one cannot be made.
bool Write(const std::vector<CALC_CURVE_struct_s*>& curves, const std::vector<tag_t>& targets, tag_t* newPiece) {
    for (std::size_t i = 0; i < curves.size(); ++i) {
        if (!curves[i]) continue;
        tag_t made = NULL_TAG;
        int status = 0;
        kcrvev(curves[i], &made, &status);
        if (status != 0 || made == NULL_TAG)
            return RDEBUG_REFUSE(false, "crvtrm", "entity %zu not made (%d)", i, status);
        if (targets[i] != NULL_TAG)
            RM_replace_object_data(targets[i], made);
        else
            *newPiece = made;
    }
    return true;
}

int Trim(const CURVE_INFO* curve, const double pick[3], tag_t curveTag, int nBoundaries,
         const CRVTRM_boundary_s boundaries[2], int option1, int option2, tag_t results[4]) {
    if (!curve || !curve->has_curve || !curve->curve || !pick || !AllFinite(pick, 3) || curveTag == NULL_TAG ||
        (nBoundaries != 1 && nBoundaries != 2) || !boundaries || option1 != 0 || option2 != 0)
        return RDEBUG_REFUSE(CRVTRM_BAD_INPUT, "crvtrm", "no curve, pick not finite, %d boundaries or options %d %d",
                             nBoundaries, option1, option2);
    for (int i = 0; i < nBoundaries; ++i) {
        const CURVE_INFO* b = boundaries[i].handle;
        if (!b || !b->has_curve || !b->curve || boundaries[i].tag == NULL_TAG)
            return RDEBUG_REFUSE(CRVTRM_NO_BOUNDARY, "crvtrm", "boundary %d missing or no curve", i + 1);
    }
    if (Refused(curve, curveTag))
        return RDEBUG_REFUSE(CRVTRM_REFUSED, "crvtrm", "curve %u of kind %d not trimmed", curveTag, curve->curve->type);

    double view[9];
    ViewMatrix(view);
    const double flatten[9] = {view[0], view[1], view[2], view[3], view[4], view[5], 0.0, 0.0, 0.0};
    const double none[3] = {0, 0, 0};
    CALC_CURVE_struct_s* own = curve->curve;
    Curve seen(evcrvx(own, flatten, none));
    if (!seen.curve) return CRVTRM_BAD_INPUT;  // evcrvx says why
    double range[2];
    evcrvp(own, range);
    const double curveLength = LengthBetween(own, range[0], range[1]);

    BoundaryCarrier carriers[2];
    std::vector<Crossing> found;
    for (int i = 0; i < nBoundaries; ++i) {
        MakeCarrier(boundaries[i].handle->curve, boundaries[i].fixed != 0, curveLength, &carriers[i]);
        if (!Crossings(seen.curve, flatten, carriers[i], i, &found)) return CRVTRM_BAD_INPUT;
    }
    // Crossings at the curve's ends cut nothing.
    double start[3], end[3];
    if (!Evaluate(own, range[0], start) || !Evaluate(own, range[1], end)) return CRVTRM_BAD_INPUT;
    const double tol = EQ_ask_length_tolerance();
    const bool closed = own->closure == 1 || Distance(start, end) <= tol;
    std::vector<Crossing> cuts;
    for (const Crossing& c : found) {
        double at[3];
        if (!Evaluate(own, c.t, at)) continue;
        if (Distance(at, start) <= tol || Distance(at, end) <= tol) continue;
        cuts.push_back(c);
    }
    std::sort(cuts.begin(), cuts.end(), [](const Crossing& a, const Crossing& b) { return a.t < b.t; });

    const double seenPick[3] = {pick[0], pick[1], 0.0};
    double tp = 0.0, foot[3];
    if (EVC_ask_closest_point(seen.curve, seenPick, &tp, foot) != 0) return CRVTRM_BAD_INPUT;

    Plan plan;
    const int planned = closed ? PlanClosed(own, range, tp, cuts, &plan)
                               : PlanOpen(own, range, tp, cuts, nBoundaries, &plan);
    if (planned != 0) return RDEBUG_REFUSE(planned, "crvtrm", "%zu crossings leave no piece at the pick", cuts.size());

    // Evaluators of everything that changes, then the entities.
    std::vector<CALC_CURVE_struct_s*> made;
    std::vector<tag_t> targets;
    struct FreeAll {
        std::vector<CALC_CURVE_struct_s*>& curves;
        ~FreeAll() {
            for (CALC_CURVE_struct_s* c : curves) evcrvf(c);
        }
    } freeAll{made};
    made.push_back(Piece(own, range, plan.keep));
    targets.push_back(curveTag);
    if (plan.piece) {
        made.push_back(crvtrm_edit_curve(own, plan.pieceRange[0], plan.pieceRange[1]));
        targets.push_back(NULL_TAG);
    }
    bool changed[2] = {false, false};
    for (const Crossing* c : plan.bounds) {
        if (!c || changed[c->boundary]) continue;
        CALC_CURVE_struct_s* extended = ExtendedBoundary(carriers[c->boundary], c->tb);
        if (!extended) continue;
        changed[c->boundary] = true;
        made.push_back(extended);
        targets.push_back(boundaries[c->boundary].tag);
    }
    if (std::find(made.begin(), made.end(), nullptr) != made.end())
        return RDEBUG_REFUSE(CRVTRM_NOT_MADE, "crvtrm", "a trimmed curve of %u not cut", curveTag);
    tag_t newPiece = NULL_TAG;
    if (!Write(made, targets, &newPiece)) return CRVTRM_NOT_MADE;

    results[0] = curveTag;
    results[1] = changed[0] ? boundaries[0].tag : NULL_TAG;
    results[2] = changed[1] ? boundaries[1].tag : NULL_TAG;
    results[3] = newPiece;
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
        UPDATE_log_entity_changed(entities[i]);
        DSS_REGEN_regen_object(entities[i]);
    }
}
