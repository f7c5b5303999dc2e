// The centre of a drafting spline-arc: the centre of the circle an arc-shaped
// drawing spline follows (notes/splarc.h), taken at the middle of its parameter
// range, in model coordinates. This host draws no view-dependent splines, so the
// view the spline is drawn in does not change the answer.
#pragma once

#include "bedrock/om.h"

// 0 with the centre written, or an error of notes/splarc.h (nothing written):
// ANN_SPLARC_ERR_NOT_A_SPLINE for an object that is no drawing spline, and for a
// spline that is straight at the middle of its range (it follows no circle).
int ANN_SPLARC_ask_center_of_splarc(tag_t spline, tag_t view, double centre[3]);
