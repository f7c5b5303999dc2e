// The tangent of a point's curve where the point lies on it.
#pragma once

#include "bedrock/om.h"

// The unit tangent of the curve of a point on a curve at the point's normalised
// value (without shift and reversal, mapped onto the curve's parameter range).
// False, `tangent` unchanged, for a point on no curve, a curve without an
// evaluator, or a zero derivative there.
bool POINT_on_curve_ask_tangent(tag_t point, double tangent[3]);
