// A curve rebuilt as a B-curve of a given degree and number of segments: the
// least-squares approximation of dense samples of the curve (the approximation
// of calculus/fitting.h, NURBS Book 9.4.1), its ends held.
#pragma once

#include "calculus/evaluator.h"
#include "calculus/records.h"

// New record (ev0952) of degree and degree + segments poles on the curve's own
// parameter range, fitted to samples at evenly spaced parameters (ten per pole,
// at least 50) and through both ends. The tolerance bounds nothing: the segment
// count is given. Null with *status non-zero: 1 bad input (no curve, degree
// outside 1 .. 24, segments below 1), 2 the curve could not be evaluated or the
// fit failed.
BCURVE_DATA* bc_rebuild_fix_a_curve(CALC_CURVE_struct_s* curve, int degree, int segments, double tolerance,
                                    int* status);
