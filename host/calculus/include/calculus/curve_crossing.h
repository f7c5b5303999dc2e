// The nearer end of a curve to a point (em33) and the crossing of two curves
// nearest a parameter of the first (em0151).
#pragma once

struct CALC_CURVE_struct_s;

// Ends answered by em33.
inline constexpr int EM33_START = 1;
inline constexpr int EM33_END = 2;

// The parameter of the curve's point nearest `point` (the whole range, no
// extension) into *t, and the end nearer to `point` (EM33_START or EM33_END; the
// start on a tie) into *end. 0 success, 1 no curve or no closest point (nothing
// written).
int em33(CALC_CURVE_struct_s* curve, const double point[3], double* t, int* end);

// Statuses of em0151.
inline constexpr int EM0151_NONE = 0;    // the curves do not meet
inline constexpr int EM0151_FOUND = 1;   // point and parameters written
inline constexpr int EM0151_FAILED = 2;  // bad input (null, parameter not finite) or the search refused the curves

// Of every place where the curves meet within CALC_INTERSECT_TOLERANCE (each
// crossing, touch and near touch, as EVC_intersect_curves finds them, within
// both curves' ranges), the one whose parameter on `a` is nearest `from`:
// point receives it, t[0] and t[1] the parameters on a and b.
int em0151(CALC_CURVE_struct_s* a, CALC_CURVE_struct_s* b, double from, double point[3], double t[2]);
