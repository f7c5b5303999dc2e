// Curve trimming services of the evaluator curves: a copy of a curve cut to a
// range of its parameters.
#pragma once

#include "calculus/evaluator.h"

// A new handle over the curve cut to [t0, t1] (t0 < t1, both finite and inside
// the curve's range; parameters keep their meaning on the copy), the caller's to
// free with EVC_free. The input curve is not changed. Null when the range is
// empty, reversed, not finite or leaves the curve's range, or the curve cannot be
// cut there.
CALC_CURVE_struct_s* crvtrm_edit_curve(const CALC_CURVE_struct_s* curve, double t0, double t1);
