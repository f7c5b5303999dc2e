// Points of circles and ellipses at an angle about their centre, for the curve
// entities the evaluator library knows (calculus/evaluator.h, evcrvu): arcs,
// ellipses and kernel curves or edges that lie on a kernel circle or ellipse.
#pragma once

#include "calculus/evaluator.h"

// The circular kind of an evaluator: EVC_arc for an arc record or a kernel
// curve or edge on a kernel circle, EVC_ellipse for an ellipse record or one on
// a kernel ellipse; otherwise what EVC_ask_curve_type answers (0 for null).
int EVC_ask_circular_kind(const CALC_CURVE_struct_s* curve);

// The absolute point of the curve entity's circle or ellipse at `degrees` about
// its centre, measured from the curve's own X axis (an ellipse's major axis, a
// kernel curve's reference direction) towards its Y axis: centre + a cos X +
// b sin Y, whatever part of the circle the curve covers and whichever way an
// edge runs along it. `flag` 0 asks for absolute coordinates, the only form
// offered. 0 success; 1 a curve that is no circle or ellipse, a flag other than
// 0, an angle that is not finite or no output (nothing written).
int em0230(unsigned int curve, int flag, double degrees, double point[3]);
