// The saved-curve record of the legacy curve routines: a curve entity loaded once
// (e7009) and then asked for points along it (e7000) and for its plane (em51).
#pragma once

#include "bedrock/om.h"

struct CALC_CURVE_struct_s;

struct ES_saved_curve_s {
    tag_t curve = NULL_TAG;
    CALC_CURVE_struct_s* evaluator = nullptr;  // owned by the record
    double range[2] = {0.0, 0.0};
};

// Plane status of a loaded curve (em51).
inline constexpr int ES_CURVE_NOT_EVALUABLE = 0;
inline constexpr int ES_CURVE_NOT_PLANAR = 1;
inline constexpr int ES_CURVE_STRAIGHT = 2;
inline constexpr int ES_CURVE_PLANAR = 3;

// Loads a curve entity (any the evaluator resolvers know) into the record, freeing
// what it held before: 0, or 1 when the tag has no curve (the record is then empty).
int e7009(tag_t curve, ES_saved_curve_s* record);
// The point at the normalised parameter (0 the start of the range, 1 its end).
// Raises for an empty record.
void e7000(const ES_saved_curve_s* record, double parameter, double point[3]);
// The plane of the loaded curve: its status (above) and, for a planar curve, the
// unit normal. A curve is planar when every sample (the poles of a B-spline, else
// points along it) lies within the length tolerance of its plane.
void em51(const ES_saved_curve_s* record, int* status, double normal[3]);
// Frees what the record holds; it is empty afterwards.
void ES_free_saved_curve(ES_saved_curve_s* record);
