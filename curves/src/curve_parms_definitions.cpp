// The update of curve definitions: a definition evaluates a new curve entity from
// its parents, and the owning curve takes over that entity's data (and class, a
// line becoming an arc) under its own tag; a result equivalent to the stored
// curve is discarded instead. Also the placeholder curve that definitions fill.
#include <exception>

#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "calculus/evaluator.h"
#include "core/es_line.h"
#include "core/qk_reference_cache.h"
#include "curves/WireFrame_Curve.h"
#include "curves/curve_services.h"
#include "curves/curve_utilities.h"
#include "docu/es.h"
#include "docu/rm.h"
#include "docu/update.h"
#include "numera/tol.h"

namespace {

constexpr int kWrongResultCode = 1520004;
// The evaluation mode of the mathematics library while a curve definition evaluates.
constexpr int kCurveEvaluationMode = 1;

// Sets the mathematics library's mode for the life of the object and restores the
// mode found, also when an exception leaves.
class EvaluationMode {
public:
    explicit EvaluationMode(int mode) : m_saved(cu0007()) { cu0008(mode); }
    ~EvaluationMode() { cu0008(m_saved); }
    EvaluationMode(const EvaluationMode&) = delete;
    EvaluationMode& operator=(const EvaluationMode&) = delete;

private:
    int m_saved;
};

struct EvaluatorOwner {
    CALC_CURVE_struct_s* curve;
    ~EvaluatorOwner() { evcrvf(curve); }
};

// Whether any object refers to the object of the tag.
bool Referenced(tag_t tag) {
    Orvo::OM::Object** referrers = nullptr;
    const int count = OM_ask_referencing_objects(TAG_ask_pointer_of_tag(tag), nullptr, &referrers);
    SM_free(referrers);
    return count > 0;
}

Orvo::WireFrame::Curve* CurveOf(tag_t tag) { return static_cast<Orvo::WireFrame::Curve*>(TAG_ask_pointer_of_tag(tag)); }

}  // namespace

namespace Orvo::WireFrame {

// 0 when the curve took the evaluated data (or evaluation gave the curve itself
// back), 1 when the evaluated curve is equivalent to the stored one (after the
// first evaluation), 2 when evaluation failed. An evaluation that reports success
// without naming a curve has failed too.
SO_update_status_t CurveParms::update_so(SO_update_mode_t mode) {
    const tag_t curve = AskOwnerTag();
    tag_t result = NULL_TAG;
    SO_evaluate_status_t status;
    {
        EvaluationMode evaluating(kCurveEvaluationMode);
        // A failure passes on with this update noted as where it was caught; a
        // foreign exception becomes the host's own first.
        try {
            status = evaluate_curve_parms(mode, curve, &result);
        } catch (const Error::Exception& e) {
            e.RecordCatchSite(__FILE__, __LINE__, 0);
            throw;
        } catch (const std::exception& e) {
            Core::RaiseAsHostError(e, __FILE__, __LINE__);
        }
    }
    if (status != SO_evaluate_ok || result == NULL_TAG) return SO_update_failed;
    if (result == curve) return SO_update_changed;

    EvaluatorOwner stored{EVC_initialize(curve)}, evaluated{EVC_initialize(result)};
    if (mode != SO_update_mode_initial && stored.curve && evaluated.curve &&
        EVC_is_equivalent(stored.curve, evaluated.curve)) {
        RM_set_sleep_state(result, true);
        UPDATE_log_entity_to_delete(result);
        return SO_update_unchanged;
    }
    const int type = GetType(), subtype = GetSubtype();
    if (type != 0) {
        const int actual = RM_ask_entity_type(result);
        if (actual != type)
            ERROR_exception(__FILE__, __LINE__, kWrongResultCode, "Curve %u is type %d not type %d", curve, actual,
                            type);
        const int actualSubtype = RM_ask_entity_subtype(result);
        if (subtype != -1 && actualSubtype != subtype)
            ERROR_exception(__FILE__, __LINE__, kWrongResultCode, "Curve %u is subtype %d not subtype %d", curve,
                            actualSubtype, subtype);
    }
    // The entity may change class under its tag: every step looks it up again. The
    // donor entity goes with the replacement.
    const int density = CurveOf(curve)->ask_curve_inter_needle_density();
    const tag_t formerMatrix = ES_ask_matrix_tag_of_entity(curve);
    CurveOf(curve)->SetParms(nullptr);
    RM_replace_object_data(curve, result);
    CurveOf(curve)->SetParms(this);
    CurveOf(curve)->set_curve_inter_needle_density(density);
    // An arc or conic that took another matrix leaves the former one to go when
    // nothing else uses it, as a replaced matrix does.
    if (formerMatrix != NULL_TAG && formerMatrix != ES_ask_matrix_tag_of_entity(curve) && !Referenced(formerMatrix))
        UPDATE_log_entity_to_delete(formerMatrix);
    return SO_update_changed;
}

bool CurveParms::ask_prune_update(int reason) const {
    // The base's answer first: it needs no search, and for an update after a change
    // (asked of every curve the update runs) it is already no.
    if (!SO_parms::ask_prune_update(reason)) return false;
    // Annotations that follow the curve belong to a library of the host that may not
    // be loaded: a class that is not registered has no objects.
    const int annotation = OM_lookup_class("Orvo::Annot::BaseAssociativity");
    return !(annotation > 0 && OM_count_referencing_top_objects(AskOwner(), annotation) > 0);
}

}  // namespace Orvo::WireFrame

tag_t CURVE__create(tag_t part, int definitionClassId) {
    const double placeholder[6] = {0, 0, 0, 1, 0, 0};
    tag_t curve = NULL_TAG;
    ES_create_line_in_part_condemn(part, placeholder, &curve);
    if (definitionClassId != -1)
        CurveOf(curve)->SetParms(static_cast<Orvo::SO_parms*>(OM_create_object(definitionClassId)));
    return curve;
}

tag_t CURVE_create(tag_t part, int definitionClassId) { return CURVE__create(part, definitionClassId); }
