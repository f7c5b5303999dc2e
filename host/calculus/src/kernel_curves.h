// Evaluation of kernel-curve handles (inner interface of the evaluators).
#pragma once

#include "calculus/evaluator.h"

namespace calculus {

// Position and nd derivatives of a kernel-curve handle at t, in part units.
// 0 success, 2 the kernel cannot evaluate it.
int EvaluateKernelCurve(const CALC_CURVE_struct_s* curve, int nd, double t, double* out);

}  // namespace calculus
