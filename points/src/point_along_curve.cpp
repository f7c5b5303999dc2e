// A point along a curve: its evaluation (foot of the reference point, walked
// along the curve), the walking sense kept when the curve is copied or replaced
// by one that runs the other way, and the creator.
#include "points/point_along_curve.h"

#include <cmath>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "calculus/evaluator.h"
#include "core/caegeom_utility.h"
#include "core/es_point.h"
#include "core/es_scalar.h"
#include "core/shared_curve_evaluation.h"
#include "core/undoable.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "docutools/docutools.h"
#include "instances/context.h"
#include "instances/occ.h"
#include "numera/tol.h"
#include "points/POINT.h"
#include "points/point.h"
#include "points/point_on_curve.h"
#include "scalars/SCALAR.h"
#include "scalars/scalar.h"
#include "point_internal.h"
#include "timeline/cmcp.h"

using namespace Orvo;

namespace {

// A tag offered as the reference point must have this entity type before the creator accepts it.
constexpr int kPointType = 2;
// Context kinds of CONTEXT_adjust_point: the work occurrence's and the curve's.
constexpr int kWorkContext = 4;
constexpr int kCurveContext = 3;
// An expression scalar of a share holds percent.
constexpr double kPercent = 0.01;

// The curve as seen from the work occurrence: its occurrence there when it has one.
tag_t WorkingCurve(tag_t curve) {
    // Without a work occurrence, or for a curve that is itself an occurrence, the tag is used as
    // it stands. A failed lookup also falls back to the given curve, so a set curve never turns
    // into a null tag here.
    const tag_t workOcc = CONTEXT_ask_work_occ();
    if (workOcc == NULL_TAG || OCC_is_occurrence(curve)) return curve;
    const tag_t found = OCC_find_occurrence(workOcc, curve);
    return found != NULL_TAG ? found : curve;
}

// Returns a new position and leaves the input alone. Callers must pass the two kinds in the right
// order, since the evaluation uses this both on the way in and on the way back.
Math::Point3 Adjusted(int from, const Math::Point3& p, int to) {
    Math::Point3 out;
    CONTEXT_adjust_point(from, p.data(), to, out.data());
    return out;
}

}  // namespace

// A query that gives no answer counts as "same direction", so callers leave the flip alone in that
// case. The pick point is only a required output and is not used.
bool points::RunsAgainst(tag_t oldCurve, tag_t newCurve) {
    double pick[3];
    int reversed = 0;
    return CMCP_ask_object_pick_point(oldCurve, newCurve, pick, &reversed) && reversed != 0;
}

// Writes both outputs together, and only on success; after a false return they still hold what the
// caller put there. The position must already be in the curve's context.
bool POINT_project_point_on_curve(tag_t curve, const Math::Point3& position, Math::Point3* foot, double* parameter) {
    EVC_scoped_curve evaluator(evcrvu(curve));
    if (!evaluator.curve) return false;
    double t = 0.0;
    Math::Point3 closest;
    // A position on the curve keeps itself and takes its parameter from the
    // local search; otherwise (or when that search fails) the closest point.
    if (CRV_is_point_on_curve(evaluator.curve, position.data(), false) &&
        em015a(position.data(), evaluator.curve, 0, 0.0, 0, &t, closest.data()) == 0) {
        // The position itself is kept instead of the search's closest point, so a point already
        // accepted as on the curve is not moved by the search.
        closest = position;
    } else {
        const unsigned int tag = curve;
        if (em36(&tag, position.data(), closest.data(), &t) != 0) return false;
    }
    *foot = closest;
    *parameter = t;
    return true;
}

namespace Orvo {

// Turns the scalar into a signed length, projects the reference point onto the curve to get a
// start parameter, and walks that length from there. Everything between the two context
// adjustments happens in the curve's context.
SO_evaluate_status_t POINT_along_curve_parms::evaluate_point_parms(SO_update_mode_t, const Math::Point3&,
                                                                   Math::Point3* position) {
    const tag_t owner = AskOwnerTag();
    const tag_t curve = GetCurve();
    double v = SCALAR_ask_double(GetT());
    if (!Core::RefIsSet(curve))
        return RDEBUG_REFUSE(SO_evaluate_failed, "POINT_along_curve_parms::evaluate_point_parms", "point %u: no curve",
                             owner);
    const tag_t reference = GetPoint();
    // Only owners carrying this version flag refuse an out-of-date reference; others go on with
    // the coordinates the reference has now.
    if (SO_is_so(owner) && SO_is_qv75_version_set(owner) && RM_ask_out_of_date_state(reference))
        return RDEBUG_REFUSE(SO_evaluate_failed, "POINT_along_curve_parms::evaluate_point_parms",
                             "point %u: reference point %u is out of date", owner, reference);
    const tag_t working = WorkingCurve(curve);
    // Edges are evaluated as they are: no curve entity is made for them.
    const std::shared_ptr<Core::CurveEvaluation> evaluation = Core::SharedCurveEvaluation(working);
    if (!evaluation) ERROR_internal(__FILE__, __LINE__, "no evaluator for curve %u", working);
    Math::Point3 s;
    ES_ask_coordinates_of_point(reference, s.data());
    const bool occurrence = OCC_is_occurrence(working);
    if (GetOption() == POINT_along_curve_percent) {
        const double length = evaluation->Length();
        // The negated test also catches a NaN length. A length of 0 passes, makes the walk 0 and
        // so yields the foot.
        if (!(length >= 0.0)) ERROR_internal(__FILE__, __LINE__, "cannot measure the length of curve %u", working);
        // With an expression value of 25 on a curve of length 200, 25 becomes 0.25 and the walk
        // 50. Another scalar must hold the fraction 0.25 itself to give the same walk.
        if (points::IsExpressionScalar(GetT())) v *= kPercent;
        v *= length;
    } else if (occurrence) {
        // A distance of the work part walked along the curve's occurrence, in the
        // units of the assembly it is read in.
        v *= OCC_ask_units_scale(CONTEXT_ask_work_occ());
    }
    // The reference must be moved before the projection, because the foot and the walk are
    // computed on the occurrence. The result is moved back at the end.
    if (occurrence) s = Adjusted(kWorkContext, s, kCurveContext);
    Math::Point3 foot;
    double u0 = 0.0;
    if (!POINT_project_point_on_curve(working, s, &foot, &u0))
        ERROR_internal(__FILE__, __LINE__, "cannot project the reference point onto curve %u", working);
    Math::Point3 result = foot;
    // A walk within the tolerance is skipped and the foot is returned as it is, without asking the
    // evaluator for a parameter.
    if (std::fabs(v) > Numera::kParameterTolerance) {
        double sense = GetFlip() ? -1.0 : 1.0;
        // A negative value reverses the sense, so it cancels a set flip: flip with -30 gives sense
        // -1, then +1, and a walk of +30.
        if (v < 0.0) {
            sense = -sense;
            v = -v;
        }
        double u1 = 0.0;
        const int status = ev_cv_par_by_arcl(evaluation->Evaluator(), u0, sense * v, &u1);
        if (status == 2)
            ERROR_severe(__FILE__, __LINE__, POINT_ERR_WALK_OFF_CURVE, "Location on arc must be between 0 and 1");
        if (status != 0) ERROR_internal(__FILE__, __LINE__, "arc-length walk failed for curve %u", working);
        double out[3];
        if (EVC_evaluate(evaluation->Evaluator(), 0, u1, out) != 0)
            ERROR_internal(__FILE__, __LINE__, "cannot evaluate curve %u", working);
        result = Math::Point3{out[0], out[1], out[2]};
    }
    *position = occurrence ? Adjusted(kCurveContext, result, kWorkContext) : result;
    return SO_evaluate_ok;
}

// The old curve has to be read before the base class swaps the parents, as GetCurve may name the
// new one afterwards. A curve that is not in the map leaves the flip unchanged.
int POINT_along_curve_parms::replace_parents(const OM_tag_map* map) {
    const tag_t oldCurve = GetCurve();
    const tag_t newCurve = map ? OM_lookup_in_tag_map(map, oldCurve) : NULL_TAG;
    const int code = POINT_parms::replace_parents(map);
    if (code != 0) return code;
    if (newCurve != NULL_TAG && points::RunsAgainst(oldCurve, newCurve)) SetFlip(!GetFlip());
    return 0;
}

void POINT_along_curve_parms::ParmsPostLoad() {
    if (HasSection()) RemoveSectionAtt();
}

void POINT_along_curve_parms::cascade_post_load() {
    POINT_parms::cascade_post_load();
    ParmsPostLoad();
}

// The base class makes the copy first; this then corrects its flip and reports a curve that was
// not copied along.
int POINT_along_curve_parms::copy(tag_t source, CMCP_closure* closure, tag_t target) {
    const int code = POINT_parms::copy(source, closure, target);
    if (code != 0) return code;
    auto* made = static_cast<POINT_along_curve_parms*>(SO_ask_parms(target));
    const tag_t copiedCurve = made ? made->GetCurve() : NULL_TAG;
    // The new flip is derived from the source's flip, not from whatever the copy holds at this
    // moment.
    if (copiedCurve != NULL_TAG && points::RunsAgainst(GetCurve(), copiedCurve)) made->SetFlip(!GetFlip());
    const OM_tag_map* map = closure ? CMCP_ask_copy_map(closure) : nullptr;
    // Without a map, or with the curve missing from it, the copy is registered as a failed paste
    // and the error code is returned, although the target has already been made.
    if (map && OM_lookup_in_tag_map(map, GetCurve()) != NULL_TAG) return 0;
    CMCP_register_paste_failed_object(__FILE__, __LINE__, source, target, POINT_ERR_COPY_ALONG_CURVE);
    return POINT_ERR_COPY;
}

}  // namespace Orvo

tag_t POINT_create_along_curve(tag_t part, SO_update_option_t option, tag_t curve, tag_t point, tag_t t,
                               POINT_along_curve_option_t alongOption, bool flip) {
    // Curves with CAE input are handed over before any check below, so those checks do not apply
    // to them.
    if (CAEGEOM_UTILITY_has_cae_input(&curve, 1))
        return CAEGEOM_UTILITY_point_create_along_curve(part, option, curve, point, t, alongOption, flip);
    if (!Core::RefIsSet(curve) || !Core::SharedCurveEvaluation(curve))
        ERROR_raise(__FILE__, __LINE__, POINT_ERR_NOT_A_POINT, "%u is no curve or edge", curve);
    if (!Core::RefIsSet(point) || !RM_is_entity(point) || RM_ask_entity_type(point) != kPointType)
        ERROR_raise(__FILE__, __LINE__, POINT_ERR_NOT_A_POINT, "%u is not of class POINT_c", point);
    SCALAR_check_scalar(t);
    return Core::RunUndoable([&] {
        const tag_t made = POINT__create(part, POINT_along_curve_parmsClassId);
        auto* parms = static_cast<POINT_along_curve_parms*>(SO_ask_parms(made));
        parms->SetCurve(curve);
        parms->SetPoint(point);
        parms->SetT(t);
        parms->SetOption(alongOption);
        parms->SetFlip(flip);
        // All attributes must be set by now, because the evaluation reads curve, point, scalar,
        // option and flip.
        SO_update_called_from_create(made, option);
        return made;
    });
}
