// Evaluation of kernel-curve handles (inner interface of the evaluators).
#pragma once

#include "calculus/evaluator.h"
#include "calculus/records.h"

namespace calculus {

// Position and nd derivatives of a kernel-curve handle at t, in part units.
// 0 success, 2 the kernel cannot evaluate it.
int EvaluateKernelCurve(const CALC_CURVE_struct_s* curve, int nd, double t, double* out);

// A new kernel B-curve with the record's knots and poles, coordinates times
// `scale` (part to kernel lengths), never periodic (a closed record keeps its
// shape over its range). 0 with *tag, or 1 when the kernel refuses it.
int BCurveToKernel(const BCURVE_DATA* curve, double scale, int* tag);
// The B-curve record of a kernel B-curve, coordinates times `scale` (kernel to
// part lengths); null when the tag is no B-curve or the record is refused.
BCURVE_DATA* KernelToBCurve(int tag, double scale);

}  // namespace calculus
