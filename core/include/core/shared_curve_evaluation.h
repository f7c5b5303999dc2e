// A curve's evaluator shared by the definitions that read the curve within one
// update: made on first use with its parameter limits and kept in the update
// engine's cache (docu/update.h), which drops it when the update ends or the curve
// changes; its length over the limits is computed when first asked. Outside an
// update every call makes one for its caller alone.
#pragma once

#include <memory>

#include "bedrock/om.h"
#include "calculus/evaluator.h"

namespace Orvo::Core {

class CurveEvaluation {
public:
    // A new evaluator of the curve and its limits; Evaluator() is null when the tag
    // has none.
    explicit CurveEvaluation(tag_t curve);
    ~CurveEvaluation();
    CurveEvaluation(const CurveEvaluation&) = delete;
    CurveEvaluation& operator=(const CurveEvaluation&) = delete;

    tag_t Curve() const { return curve_; }
    CALC_CURVE_struct_s* Evaluator() const { return evaluator_; }
    // The parameter limits: start and end.
    const double* Limits() const { return limits_; }
    // The length between the limits (ev_crv_length at its default tolerance), in the
    // units the curve evaluates in: computed once, as ev_crv_length answers it (not
    // a length, negative or no number, when it fails).
    double Length();

private:
    tag_t curve_;
    CALC_CURVE_struct_s* evaluator_;
    double limits_[2] = {0.0, 0.0};
    double length_ = 0.0;
    bool lengthKnown_ = false;
};

// The curve's evaluation shared within the running update (made and kept at the
// first call for the curve), or outside an update a new one for this caller. Null
// when the curve has no evaluator; nothing is kept then.
std::shared_ptr<CurveEvaluation> SharedCurveEvaluation(tag_t curve);

}  // namespace Orvo::Core
