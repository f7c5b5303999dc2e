// Evaluation of B-curve records, through the cache of a cubic span's
// polynomial that curve evaluator handles carry (CALC_CURVE_cubic_span_s).
#pragma once

#include "calculus/evaluator.h"
#include "calculus/records.h"

namespace calculus::detail {

// Position and nderiv derivatives of a record at t as BCEV_evaluate. With a
// cache (cubic records only): evaluation along one span costs a Horner scheme
// on the span's homogeneous Taylor coefficients about its middle (the power
// form is well conditioned at degree 3), and the cache stands only while the
// record holds, bit for bit, the knots and poles it was made from: every use
// compares all of them, since callers write records directly.
int EvaluateBCurve(BCURVE_DATA* c, double t, int nderiv, double* out, CALC_CURVE_cubic_span_s* cache);

}  // namespace calculus::detail
