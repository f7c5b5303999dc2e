// One intersection (or closest approach) of a curve with another entity near a
// help point: a position or point, a line, arc, conic, spline or edge, an
// infinite line, a plane, or a face or body. B-curves whose answer lies beyond
// their ends can be extended to the entity (curves/curve_extension.h).
#pragma once

#include "bedrock/om.h"

// Statuses of curve_entity_intersection besides the intersection routine's own
// (for lines, arcs, conics and splines the status is em10's answer).
inline constexpr int CURVE_INT_FOUND = 1;     // point and parameters set
inline constexpr int CURVE_INT_TOUCHING = 2;  // a touching point of the minimum-distance records
inline constexpr int CURVE_INT_FACE_PROBLEM =
    3;  // the face or plane intersection found no meeting; the point is its best answer
inline constexpr int CURVE_INT_NO_EVALUATOR = -1;  // no evaluator of the curve (or entity), or no closest point
inline constexpr int CURVE_INT_NOTHING = 0;        // an entity of a kind not intersected here (only the end rules ran)

// The intersection of *curve with *entity (0: the help point is the position)
// nearest the help point. `help` is restored before the answer. Flag a: in the
// interactive environment, skip the minimum-distance records and sampling; also
// the pick flag handed to curve_int_ext. Flag b: non-zero lets a B-curve whose
// answer lies beyond its ends be extended to the entity (1 straight, any other
// value along its end circle). Writes *status and, where it found them, the point
// and the parameters on the curve and on the entity (a face's or plane's u for
// faces and planes, 0 for positions and points).
void curve_entity_intersection(const tag_t* curve, const tag_t* entity, double help[3], int flag_a, int flag_b,
                               int* status, double point[3], double* curve_parameter, double* entity_parameter);

// How often the sampler is run again with a step while it gives fewer than three
// points: a closed curve (first and last point equal) gives a step of 0, and the
// same call would give the same two points for ever.
inline constexpr int CURVE_SAMPLE_MOST_RETRIES = 3;

// Points along the curve at the chord tolerance (MODL_ask_curve_points), at least
// three where the sampler can give them: a failing first attempt is retried
// once with tolerance 0; fewer than three points are sampled again at a step of
// 1/21 of the distance between the first and the last (at most
// CURVE_SAMPLE_MOST_RETRIES times, and not when that step is within the length
// tolerance, as for a closed curve; the points of the last attempt are then
// the answer). *points (three doubles each, SM_free) and *count. Returns the
// sampler's code (an error it raised is caught and its code answered; nothing
// is then handed out).
int ask_curve_sample_points(tag_t curve, double chord_tolerance, int* count, double** points);
