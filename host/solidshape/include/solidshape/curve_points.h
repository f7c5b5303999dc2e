// Points along a curve entity for the modelling library's sampling, and the end
// points of a curve entity as the sweeps ask for them.
#pragma once

#include "bedrock/om_class.h"

// Errors raised by MODL_ask_curve_points.
inline constexpr int MODL_ERR_SAMPLE_BAD_INPUT = 2660001;  // a null output, a limit negative or not finite
inline constexpr int MODL_ERR_SAMPLE_NO_CURVE = 2660002;   // the tag has no curve or it cannot be sampled

// Most points MODL_ask_curve_points makes: a chord or step limit finer than the
// curve's size over this many pieces is met as nearly as this count allows.
inline constexpr int MODL_CURVE_POINTS_MOST = 1 << 16;

// Points along the curve, its ends included, ascending in parameter: as many as
// make every chord deviate from the curve by at most `chord_tolerance`, turn
// the tangent by at most `angle_tolerance` degrees and be at most `step` long
// (a limit of 0 is not used; with all three 0 the two ends alone). *points (three
// doubles each, host memory, freed by the caller with SM_free) and *count. Raises
// MODL_ERR_SAMPLE_BAD_INPUT or MODL_ERR_SAMPLE_NO_CURVE, nothing made; returns 0.
int MODL_ask_curve_points(tag_t curve, double chord_tolerance, double angle_tolerance, double step, int* count,
                          double** points);

// The start and end points of a curve entity (the ends of its parameter range).
// 0 success, 1 no curve.
int SWEEP_ask_zw_endpoints(tag_t curve, double start[3], double end[3]);
