// The evaluation of a general spline: the working object brings the defining data
// up to date (proportional update, automatic conditions, plane follow,
// planarising), one construction
// model builds the curve, and the points are cached, the ends extended and the
// constraint plane cached for the next evaluation.
#include "bedrock/error.h"
#include "calculus/evaluator.h"
#include "docu/rm.h"
#include "docu/update.h"
#include "docutools/bcurve_entities.h"
#include "show/display_changes.h"
#include "general_models.h"
#include "splines/BCURVE.h"
#include "splines/bcurve_general_support.h"
#include "splines/spline_errors.h"

namespace Orvo {

namespace {

// The error that stands for a failed extension whose own error has a text.
constexpr int kExtensionFailedCode = 1520057;

// Holds the working object in the definition for the evaluation, and takes it
// out again however the evaluation ends: the object lives on the stack, and the
// steps that reach it through the definition must never find a dead one.
class UtilityScope {
public:
    UtilityScope(BCURVE_general_parms* parms, ModlCurve::BCurveGeneral* utility) : m_parms(parms) {
        m_parms->SetUtility(utility);
    }
    ~UtilityScope() { m_parms->SetUtility(nullptr); }
    UtilityScope(const UtilityScope&) = delete;
    UtilityScope& operator=(const UtilityScope&) = delete;

private:
    BCURVE_general_parms* m_parms;
};

// The display forgets a discarded unextended copy, which is put to sleep and
// deleted with the update.
void DiscardPristine(tag_t curve) {
    gt316(curve);
    RM_set_sleep_state(curve, true);
    UPDATE_log_entity_to_delete(curve);
}

}  // namespace

SO_evaluate_status_t BCURVE_general_parms::evaluate_curve_parms(SO_update_mode_t, tag_t, tag_t* new_curve) {
    if (IsEvaluationLocked()) return SO_evaluate_failed;
    SetEvaluationStatus("");

    ModlCurve::BCurveGeneral utility(this);
    const UtilityScope scope(this, &utility);
    utility.DeformPoints();
    utility.TransformDumbPoints();
    // Automatic conditions are inferred at the points where they now are, before
    // the vectors follow.
    PopulateAutoConstraints();
    utility.DeformVectors();
    utility.TransformDumbVectors();
    utility.PlanarizeConstraintsIfNecessary();

    const SO_evaluate_status_t status = GetMethod() == 0 ? EvaluateThroughPoints(new_curve)
                                                         : EvaluateByPoles(new_curve);
    if (ModlCurve::SplineCache* cache = GetReferenceCache()) cache->CachePoints(this);
    Extend(new_curve);
    utility.CacheConstraintPlane();
    SetIsProportionalUpdateLocked(false);
    return status;
}

void BCURVE_general_parms::Extend(tag_t* result) {
    ModlCurve::StudioSplineExtender* extender = GetExtender();
    if (!extender) return;
    const tag_t previous = GetPristineCurve();
    SetPristineCurve(NULL_TAG);
    if (previous != NULL_TAG) DiscardPristine(previous);

    extender->SetSpline(*result);
    extender->SetDistanceTolerance(GetDistanceTolerance());
    try {
        if (extender->CanExtend()) {
            const splines::RecordPtr record(ev091u(*result));
            if (!record) SPLINE_BCURVE_FAIL("no record of curve %u to keep before extending", *result);
            const tag_t pristine = splines::CreateCurveEntity(record.get());
            SetPristineCurve(pristine);
            RM_set_layer(pristine, RM_HIDDEN_LAYER);
            extender->Extend();
        }
    } catch (const Error::Exception& error) {
        extender->SetSpline(NULL_TAG);
        // The built curve goes with the update and the caller gets none.
        UPDATE_log_entity_to_delete(*result);
        *result = NULL_TAG;
        // An error the message tables know is told as the failed extension.
        if (ERROR_ask_code_text(error.Code()) != nullptr)
            ERROR_raise(__FILE__, __LINE__, kExtensionFailedCode, "%s", ERROR_decode(kExtensionFailedCode));
        throw;
    }
    extender->SetSpline(NULL_TAG);
}

}  // namespace Orvo
