// Frames placed on lines and curves of entities: the frame of a line and a point
// (v6068), and the evaluator handle of a curve entity (eu42).
#pragma once

#include "bedrock/om.h"

struct CALC_CURVE_struct_s;

// The frame of the line through `first` and `second` and the point `point`:
//   origin = the foot of `point` on the (unbounded) line;
//   Z      = unit(second - first);
//   X      = unit(point - origin), towards the point, or, when the point lies on
//            the line (within the length tolerance), VEC3_ask_perpendicular(Z);
//   Y      = Z x X.
// axes[0..2] receive X, axes[3..5] Y; origin the foot. A line shorter than
// Numera::kZeroVectorTolerance or input that is not finite raises
// PX_ERROR_bad_value and writes nothing.
void v6068(const double first[3], const double second[3], const double point[3], double axes[6], double origin[3]);

// A new evaluator of the curve entity (a curve, an edge or an occurrence of one;
// the caller frees it with evcrvf), null when the tag names no curve.
CALC_CURVE_struct_s* eu42(tag_t curve);
