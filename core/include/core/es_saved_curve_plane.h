// The plane of the curve loaded in a saved-curve record (e7009) as a frame.
#pragma once

#include "core/es_saved_curve.h"

// The plane status of the loaded curve (as em51: ES_CURVE_NOT_EVALUABLE,
// ES_CURVE_NOT_PLANAR, ES_CURVE_STRAIGHT, ES_CURVE_PLANAR) and, for a straight
// or planar curve, a frame of nine values: an origin on the curve's plane, a
// unit X axis and a unit Y axis in that plane (X x Y its normal). A straight
// curve's frame has its start as origin and its direction as X, Y any
// perpendicular: it is one of the planes holding the line. Nothing is written
// into the frame for the other statuses.
int s1700(const ES_saved_curve_s* record, double frame[9]);
