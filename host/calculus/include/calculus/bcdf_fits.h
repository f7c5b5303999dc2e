// Curves from spline definition data (numera/bcdf.h): the exact interpolant of
// the data, on the general interpolation of calculus/interpolation.h.
#pragma once

#include "calculus/evaluator.h"

struct BCDF_s;

// The exact interpolant of the data: an evaluator (freed with evcrvf, which frees
// its record) over a new non-rational B-curve of the data's order through its
// points at its parameters, meeting its slopes (kind 2 a direction, the other
// kinds the derivative itself), curvature vectors and curvature derivatives.
// Periodic data (its first point repeated as its last) gives a periodic curve,
// a condition at the repeated point being one at the first. Null when the data
// is refused (BCDF_check_defining_data) or the interpolation fails.
CALC_CURVE_struct_s* BCEV_create_exact(BCDF_s* data);
