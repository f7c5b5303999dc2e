// The crossing of two curves as a view shows them (em10a): where their images on
// the view's plane meet, whatever their distance along the view direction.
#pragma once

#include "calculus/evaluator.h"

// Statuses of em10a.
inline constexpr int EM10A_FOUND = 0;      // point and parameters written
inline constexpr int EM10A_BAD_INPUT = 1;  // null or non-finite input, or a curve without B-curve form
inline constexpr int EM10A_NONE = 3;       // the curves do not cross in the view

// The view's orientation is `view_matrix` (rows X, Y, Z of the view in model
// coordinates). Both curves are seen along Z: their images on the view's XY plane
// are intersected (within CALC_INTERSECT_TOLERANCE), and of every crossing the one
// whose view XY position is nearest `help` (a position in view coordinates, M p;
// its Z is not looked at) is answered. point receives the model position on curve
// a at that crossing, t[0] and t[1] the parameters on a and b.
int em10a(const double view_matrix[9], CALC_CURVE_struct_s* a, CALC_CURVE_struct_s* b, const double help[3],
          double point[3], double t[2]);
