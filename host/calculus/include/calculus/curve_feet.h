// Feet of points on curves: the perpendicular foot searched from a parameter
// (em0150), the nearest parameter and nearer end (em17), and the orientation of
// a line entity towards a help point (em21).
#pragma once

struct CALC_CURVE_struct_s;

// The point F of the curve at which the line from `point` meets the curve at
// right angles, searched from `guess` when guess_method is 1 (falling back to
// the whole range when that start does not converge), over the whole range when
// it is 0; extension 1 lets an open curve continue beyond its ends. Returns the
// status of em015c (1 foot inside the range, 2 nearest end, 3 foot on the
// extension, 4 corner, -1 bad input). *count is 1 when a perpendicular foot was
// found (status 1, or 3 with the extension asked) and its tangent is not zero,
// else 0; only then are *t, foot and the unit tangent written.
int em0150(const double point[3], CALC_CURVE_struct_s* curve, int guess_method, double guess, int extension, double* t,
           double foot[3], double tangent[3], int* count);

// The parameter of the curve's point nearest `point` (the whole range, no
// extension) and the end nearer to `point` (0 the start, 1 the end). 0 success,
// 1 no curve or no closest point (nothing written).
int em17(CALC_CURVE_struct_s* curve, const double point[3], double* t, int* nearer_end);

// How the line entity (or straight edge) runs relative to the help point: *t is
// the parameter of the help point's foot on the line (0 at its start, 1 at its
// end); *status is 1 when the foot lies in the start half (t <= 1/2: the line
// runs away from the end the help point is near), 2 when in the end half, 0 when
// the tag has no evaluator or the line is degenerate (*t then 0).
void em21(unsigned int line, const double help[3], int* status, double* t);
