// The curve evaluations shared within an update, kept in the update engine's cache
// under a kind of their own.
#include "core/shared_curve_evaluation.h"

#include <utility>

#include "docu/update.h"

namespace Orvo::Core {

namespace {

// The cache kind of curve evaluations: this object's address.
const char kCurveEvaluationKind = 0;

}  // namespace

CurveEvaluation::CurveEvaluation(tag_t curve) : curve_(curve), evaluator_(EVC_initialize(curve)) {
    if (evaluator_) EVC_ask_curve_limits(evaluator_, limits_);
}

CurveEvaluation::~CurveEvaluation() { evcrvf(evaluator_); }

double CurveEvaluation::Length() {
    if (!lengthKnown_) {
        length_ = ev_crv_length(evaluator_, limits_, 0.0);
        lengthKnown_ = true;
    }
    return length_;
}

std::shared_ptr<CurveEvaluation> SharedCurveEvaluation(tag_t curve) {
    if (std::shared_ptr<void> kept = UPDATE_ask_cached_data(curve, &kCurveEvaluationKind))
        return std::static_pointer_cast<CurveEvaluation>(std::move(kept));
    auto made = std::make_shared<CurveEvaluation>(curve);
    if (!made->Evaluator()) return nullptr;
    UPDATE_cache_data(curve, &kCurveEvaluationKind, made);
    return made;
}

}  // namespace Orvo::Core
