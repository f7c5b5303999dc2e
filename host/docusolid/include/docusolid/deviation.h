// Sampling of a curve at equal arc-length steps, for deviation checks.
#pragma once

#include "bedrock/om.h"

// Samples the curve entity over range[0] .. range[1] at arc-length steps of
// `spacing`, from the start: the samples at 0, spacing, 2 spacing, ... up to the
// range's length (the end itself when the length is a whole number of steps).
// Gives the points (three doubles a sample) and parameters in persistent host
// memory (the caller frees each with SM_free) and their count. 0 success; 1 bad
// input (no curve evaluator, a range or spacing that is not finite, a spacing not
// above 0, a range without length, more samples than a run may make), 2 the curve
// cannot be evaluated or measured. On failure nothing is allocated.
int DEV_curve_sample_uniform_with_length_tag(tag_t curve, const double range[2], double spacing, double** points,
                                             double** parameters, int* count);
