// Points that serve drawings: the crossing of two curves in a view, the draft
// point and the extracted point with its own display marker (see the header).
#include "points/point_drawing.h"

#include <cmath>
#include <memory>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "bedrock/om_cast.h"
#include "calculus/view_crossing.h"
#include "core/shared_curve_evaluation.h"
#include "docu/es_attribute_cache.h"
#include "docu/so.h"
#include "numera/numbered.h"
#include "numera/vector.h"
#include "point_internal.h"
#include "points/POINT.h"
#include "points/point_on_curve.h"
#include "sheet/drawing_views.h"
#include "sheet/section_lines.h"
#include "sheet/vdg.h"
#include "numera/mtx.h"
#include "numera/tol.h"
#include "show/model_views.h"
#include "xforms/xform.h"
#include "core/es_xform.h"
#include "core/input_checks.h"
#include "core/undoable.h"

using namespace Orvo;

namespace {

// Statuses of h635.
constexpr int kLineMeetsPlane = 2;

// A null tag, an object that is no SO and a definition of another class all come back as nullptr,
// so a caller tests one pointer instead of checking the kind of point first.
POINT_view_two_curves_parms* ViewTwoCurvesParmsOf(tag_t point) {
    if (point == NULL_TAG || !SO_is_so(point)) return nullptr;
    return OM::ObjectIfOfClass<POINT_view_two_curves_parms>(SO_ask_parms(point));
}

// Raises unless the curve yields the same shared evaluation that evaluate_point_parms asks for on
// each update. The reference is tested first, so no evaluation is requested for an unset tag.
void CheckHasEvaluator(tag_t curve) {
    if (!Core::RefIsSet(curve) || !Core::SharedCurveEvaluation(curve))
        ERROR_raise(__FILE__, __LINE__, POINT_ERR_ON_CURVE, "Curve %u cannot be evaluated", curve);
}

// Sets the library's evaluation mode for its lifetime and restores the mode it
// found, however the scope is left.
class EvaluationModeScope {
public:
    // The initializer reads the current mode before the body sets the new one. Setting it first
    // would save the new mode, and the destructor would then restore nothing.
    explicit EvaluationModeScope(int mode) : saved_(cu0007()) { cu0008(mode); }
    ~EvaluationModeScope() { cu0008(saved_); }
    // A copy would restore the mode a second time when it dies, possibly over a mode that other
    // code has set since.
    EvaluationModeScope(const EvaluationModeScope&) = delete;
    EvaluationModeScope& operator=(const EvaluationModeScope&) = delete;

private:
    int saved_;
};

// The evaluation mode section-line points are made in.
constexpr int kSectionLineCreationMode = 1;

}  // namespace

namespace Orvo {

// ---- Crossing of two curves in a view ------------------------------------------------------

int POINT_view_two_curves_parms::ask_extract_defining_data(tag_t** parents, tag_t** xforms) {
    *parents = static_cast<tag_t*>(SM_alloc(2 * sizeof(tag_t)));
    *xforms = static_cast<tag_t*>(SM_alloc(2 * sizeof(tag_t)));
    (*parents)[0] = GetCurve1();
    (*parents)[1] = GetCurve2();
    (*xforms)[0] = NULL_TAG;
    (*xforms)[1] = NULL_TAG;
    // The count holds for both arrays: xforms[i] belongs to parents[i]. Both are SM_alloc memory
    // handed to the caller. The view is not reported, although the position depends on it as well.
    return 2;
}

// The update mode and the current position are ignored. The search starts from the stored start
// point, so where an earlier update left the point has no influence on which crossing is asked
// for. Missing inputs return a failed status, whereas curves that do not cross in the view raise
// an error; in both cases *position stays unwritten.
SO_evaluate_status_t POINT_view_two_curves_parms::evaluate_point_parms(SO_update_mode_t, const Math::Point3&,
                                                                       Math::Point3* position) {
    const tag_t point = AskOwnerTag();
    const tag_t curve1 = GetCurve1(), curve2 = GetCurve2(), view = GetView();
    if (!Core::RefIsSet(curve1) || !Core::RefIsSet(curve2))
        return RDEBUG_REFUSE(SO_evaluate_failed, __func__, "point %u: curve missing (%u, %u)", point, curve1, curve2);
    if (!VIEW_is_model_view(view))
        return RDEBUG_REFUSE(SO_evaluate_failed, __func__, "point %u: view %u missing", point, view);
    // The local shared pointers keep both evaluations alive while em10a works with what
    // Evaluator() returns.
    const std::shared_ptr<Core::CurveEvaluation> first = Core::SharedCurveEvaluation(curve1);
    const std::shared_ptr<Core::CurveEvaluation> second = Core::SharedCurveEvaluation(curve2);
    if (!first || !second)
        return RDEBUG_REFUSE(SO_evaluate_failed, __func__, "point %u: curve %u or %u without evaluator", point, curve1,
                             curve2);
    MTX3_s matrix;
    double start[3];
    VIEW_ask_matrix(view, matrix.m);
    GetStartPoint(start);
    Math::Point3 seenStart;
    // The start is stored as the creator received it and multiplied by the view's present matrix
    // here, so a view turned since creation gives a different start for the search. The answer in
    // `at` is used as it comes, with no transform back.
    MTX3_vec_multiply(&matrix, start, seenStart.data());
    double at[3], t[2];
    const int status = em10a(matrix.m, first->Evaluator(), second->Evaluator(), seenStart.data(), at, t);
    if (status == EM10A_NONE)
        ERROR_raise(__FILE__, __LINE__, POINT_ERR_NO_VIEW_INTERSECTION,
                    "No intersection of curves %u and %u in view %u", curve1, curve2, view);
    if (status != EM10A_FOUND) return SO_evaluate_failed;  // em10a says why
    *position = Math::Point3{at[0], at[1], at[2]};
    return SO_evaluate_ok;
}

// ---- Draft point ---------------------------------------------------------------------------

SO_evaluate_status_t POINT_draft_parms::evaluate_point_parms(SO_update_mode_t mode, const Math::Point3& current,
                                                             Math::Point3* position) {
    const tag_t point = AskOwnerTag();
    // Draft points never update after modelling, whatever update_allowed holds.
    if (mode == SO_update_mode_late)
        return RDEBUG_REFUSE(SO_evaluate_failed, __func__, "draft point %u: no update after modelling", point);
    // The extracted point's answer is projected whatever its status: a failed
    // evaluation leaves the position it started from.
    Math::Point3 p = current;
    (void)POINT_extract_parms::evaluate_point_parms(mode, current, &p);
    // Without a projection frame the extracted position is the result, unchanged.
    const tag_t projection = GetProjectionXform();
    if (projection != NULL_TAG) {
        const MTX4_s m = XFORM_ask_xform(projection);
        if (MACH__checking_level > 0 && RDEBUG_ask_flag("draft_dmv_bound") == 1)
            for (int row = 0; row < 4; ++row)
                ERROR_lprintf("draft: matrix4 = (%f, %f, %f, %f)\n", m.m[4 * row], m.m[4 * row + 1], m.m[4 * row + 2],
                              m.m[4 * row + 3]);
        // The matrix is held in rows of four, as the trace above prints it, so the third row
        // begins at element 4 * 2 = 8. Its first three elements serve as the Z axis.
        const double z[3] = {m.m[8], m.m[9], m.m[10]};
        const Math::Point3 origin = XFORM_ask_point(projection);
        int status = 0;
        double onPlane[3];
        // The line through p along z is cut with the plane through the frame's origin that has z
        // as its normal, so the point drops squarely onto the frame's XY plane. With origin (0, 0,
        // 5) and z (0, 0, 1), the point (3, 4, 9) becomes (3, 4, 5).
        h635(p.data(), z, origin.data(), z, &status, onPlane);
        if (status != kLineMeetsPlane)
            return RDEBUG_REFUSE(SO_evaluate_failed, __func__, "draft point %u: frame %u has no Z axis", point,
                                 projection);
        p = Math::Point3{onPlane[0], onPlane[1], onPlane[2]};
    }
    *position = p;
    return SO_evaluate_ok;
}

// ---- Note origin of a section line segment -------------------------------------------------

SO_evaluate_status_t POINT_on_sxseg_parms::evaluate_point_parms(SO_update_mode_t, const Math::Point3&,
                                                                Math::Point3* position) {
    const tag_t point = AskOwnerTag();
    double origin[3];
    // Distance goes before angle here, while POINT_create_on_sxseg takes angle before distance.
    // Both are doubles, so the compiler would not notice a swap.
    if (!SX__line_ask_note_origin(GetSxsegCurve1(), GetSxsegCurve2(), GetDistance(), GetAngle(), origin))
        return RDEBUG_REFUSE(SO_evaluate_failed, __func__, "point %u: no note origin of curves %u and %u", point,
                             GetSxsegCurve1(), GetSxsegCurve2());
    // Reached only once a new origin is known, so a refused evaluation changes nothing for the
    // point.
    ES_VDG_remove(point, 0);
    *position = Math::Point3{origin[0], origin[1], origin[2]};
    return SO_evaluate_ok;
}

}  // namespace Orvo

// ---- Creators and queries ------------------------------------------------------------------

tag_t POINT_create_view_two_curves(tag_t part, SO_update_option_t option, tag_t curve1, tag_t curve2, tag_t view,
                                   const Math::Point3* start) {
    // Two null tags are equal as well, so they stop here and never reach the evaluator checks.
    if (curve1 == curve2) ERROR_internal(__FILE__, __LINE__, "Curve %u used for both curves", curve1);
    // Must precede the coordinate check, which dereferences start.
    if (!start) ERROR_raise(__FILE__, __LINE__, POINT_ERR_INVALID_INPUT, "Point-view-2-curves needs a start position");
    POINT_check_coordinates(start->data());
    if (!VIEW_is_model_view(view)) ERROR_raise(__FILE__, __LINE__, VIEW_ERR_NOT_A_VIEW, "Tag %u is not a view", view);
    CheckHasEvaluator(curve1);
    CheckHasEvaluator(curve2);
    // Checked before anything is made: no half-made point is left behind. The
    // point does not exist yet, so the message names none.
    if (option != SO_update_after_modeling && VIEW_is_drafting_member(view))
        ERROR_internal(__FILE__, __LINE__, "Point-view-2-curves %u created with wrong update option.", NULL_TAG);
    return Core::RunUndoable([&] {
        const tag_t point = POINT__create(part, POINT_view_two_curves_parmsClassId);
        // The unchecked cast relies on the class id passed to POINT__create just above; change the
        // two together.
        auto* parms = static_cast<POINT_view_two_curves_parms*>(SO_ask_parms(point));
        parms->SetStartPoint(start->data());
        parms->SetView(view);
        parms->SetCurve1(curve1);
        parms->SetCurve2(curve2);
        // Comes last because an evaluation started from here reads the start point, view and
        // curves set above.
        SO_update_called_from_create(point, option);
        return point;
    });
}

// The outputs are cleared first, so a point of another kind answers with three null tags instead
// of an error. All three pointers are written unconditionally and must not be null.
void POINT_ask_view_two_curves(tag_t point, tag_t* view, tag_t* curve1, tag_t* curve2) {
    *view = *curve1 = *curve2 = NULL_TAG;
    if (const POINT_view_two_curves_parms* parms = ViewTwoCurvesParmsOf(point)) {
        *view = parms->GetView();
        *curve1 = parms->GetCurve1();
        *curve2 = parms->GetCurve2();
    }
}

tag_t POINT_create_draft(tag_t part, SO_update_option_t option, bool update_allowed, tag_t source, tag_t xform,
                         tag_t projection_xform) {
    // CreateExtractOfClass checks the source and its frame but knows nothing of the projection
    // frame, so that one is checked here, before the point exists. NULL_TAG passes and means no
    // projection.
    points::CheckFrame(projection_xform);
    return points::CreateExtractOfClass(part, option, POINT_draft_parmsClassId, source, xform,
                                        [&](POINT_extract_parms* parms) {
                                            // This callback runs after the source and frame are
                                            // stored and before the creation update, so the first
                                            // evaluation already finds the projection frame. The
                                            // cast holds because of the class id passed above.
                                            auto* draft = static_cast<POINT_draft_parms*>(parms);
                                            draft->SetUpdateAllowed(update_allowed ? 1 : 0);
                                            draft->SetProjectionXform(projection_xform);
                                        });
}

tag_t POINT_create_extract_with_display_marker(tag_t part, SO_update_option_t option, tag_t source, tag_t xform,
                                               POINT_marker_t marker) {
    // An out-of-range marker is replaced by the first one, not refused.
    if (marker < POINT_MARKER_FIRST || marker > POINT_MARKER_LAST) marker = POINT_MARKER_FIRST;
    const tag_t point = points::CreateExtractOfClass(
        part, option, POINT_disp_marker_parmsClassId, source, xform,
        [&](POINT_extract_parms* parms) { static_cast<POINT_disp_marker_parms*>(parms)->SetDisplayMarker(marker); });
    // The attributes are taken over after CreateExtractOfClass has returned, hence outside its
    // undoable step. The source entity can be null, for instance when a source in the same part is
    // no longer alive and is not an interpart object; the point is then returned without them.
    const tag_t named = static_cast<POINT_extract_parms*>(SO_ask_parms(point))->ask_source_entity();
    if (named != NULL_TAG) ES_cache_entity_attributes(named, point);
    return point;
}

tag_t POINT_create_on_sxseg(tag_t part, SO_update_option_t option, tag_t curve1, tag_t curve2, double angle,
                            double distance) {
    // The curves are checked before anything is made: a point on no curve would
    // only fail its every update.
    Core::RequireInput(curve1, Core::InputKind::Curve, POINT_ERR_NOT_A_POINT);
    Core::RequireInput(curve2, Core::InputKind::Curve, POINT_ERR_NOT_A_POINT);
    // Refuses NaN and both infinities; zero and negative values pass.
    if (!std::isfinite(angle) || !std::isfinite(distance))
        ERROR_raise(__FILE__, __LINE__, POINT_ERR_INVALID_INPUT, "Section line note angle %g or distance %g invalid",
                    angle, distance);
    // Declared outside the undoable step so that the mode covers the creation and any evaluation
    // started within it. Later updates run in whatever mode is set at that time.
    const EvaluationModeScope mode(kSectionLineCreationMode);
    return Core::RunUndoable([&] {
        const tag_t point = POINT__create(part, POINT_on_sxseg_parmsClassId);
        auto* parms = static_cast<POINT_on_sxseg_parms*>(SO_ask_parms(point));
        parms->SetSxsegCurve1(curve1);
        parms->SetSxsegCurve2(curve2);
        parms->SetAngle(angle);
        parms->SetDistance(distance);
        // The curves, angle and distance must all be stored by now, since evaluate_point_parms
        // computes the note origin from these four values.
        SO_update_called_from_create(point, option);
        return point;
    });
}
