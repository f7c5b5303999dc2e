// An evaluator handle owned by a scope: freed with its record (evcrvf) when the
// scope ends, whichever way it ends.
#pragma once

#include <memory>

#include "calculus/evaluator.h"

namespace Orvo::Calc {

struct CurveHandleFree {
    void operator()(CALC_CURVE_struct_s* curve) const { evcrvf(curve); }
};

// Null for no handle; release() hands the handle on.
using CurveHandle = std::unique_ptr<CALC_CURVE_struct_s, CurveHandleFree>;

}  // namespace Orvo::Calc
