// Sample tables of curves (one record per sample: its parameter and point), as
// the evaluator library fills them, and the start-parameter lookup that seeds
// a projection onto the sampled curve.
#pragma once

// One sample of a curve.
struct CURVE_PTS {
    double parameter;
    double point[3];
};

// A start parameter for projecting `point` onto the sampled curve: the
// parameter of the nearest point of the polyline through the samples (taken in
// table order), interpolated linearly along the nearest leg. 0 with *parameter,
// or 1 (*parameter 0) for a null or empty table, a null point or non-finite
// input.
int em0156c(const double point[3], const CURVE_PTS* table, int count, double* parameter);
