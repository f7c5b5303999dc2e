// A B-curve lengthened at one end, straight along its end tangent or along its
// end circle of curvature, until it meets another entity: the curve's data are
// replaced by the lengthened curve. The curve-entity intersection
// (curves/curve_intersection.h) calls it when its answer lies beyond a B-curve.
#pragma once

#include "bedrock/om.h"
#include "docutools/join_curves.h"

struct CALC_CURVE_struct_s;

// Statuses of curve_int_ext.
inline constexpr int CURVE_EXT_NOT_POSSIBLE = 3;  // the curve is unchanged
inline constexpr int CURVE_EXT_DONE = 4;          // the curve was extended to the entity

// Extension methods (any other value than straight is circular).
inline constexpr int CURVE_EXT_STRAIGHT = 1;
inline constexpr int CURVE_EXT_CIRCULAR = 2;

// Ends of the curve.
inline constexpr int CURVE_EXT_START = 1;
inline constexpr int CURVE_EXT_END = 2;

// Curvature at or below which an end has no circle to extend along.
inline constexpr double CURVE_EXT_LEAST_CURVATURE = 1e-10;

// Lengthens the B-curve entity *curve at one end until it meets *entity (0: the
// reference point itself is the target). The end: with `pick` set or no entity,
// the end nearer the reference point; otherwise the end when `parameter` lies
// beyond the middle of the curve's range, else the start. On success the curve
// holds the joined curve, *status is CURVE_EXT_DONE, point the meeting, *end_parameter
// 0 (start extended) or 1 (end extended) and *entity_parameter the parameter on the
// entity. Every other outcome is CURVE_EXT_NOT_POSSIBLE with the curve
// unchanged: no meeting ahead of the end, an end without curvature for the circular
// method, a meeting at the end itself, a failed join, a curve that is no B-curve.
// The temporary line, arc and matrix made on the way are deleted on every path.
void curve_int_ext(const tag_t* curve, const tag_t* entity, const double reference[3], double parameter, int pick,
                   int method, int* status, double point[3], double* end_parameter, double* entity_parameter);

// Fills the join header of `count` evaluator curves: the count, the degree (the
// B-curve's own for the straight method, the largest of all the curves, at least
// 2, for the circular one) and one entry per curve (settings 0, 1, 2, 0). For the
// straight method extending the start (end CURVE_EXT_START) the first entry takes
// the second curve (the line) and the second the first; otherwise entry i takes
// curve i. An allocation that fails frees what was made and raises again.
void curve_int_ext_fill_join_header(int method, int count, CALC_CURVE_struct_s* const* curves, int end,
                                    JOIN_CURVES_HEADER* header);
// Frees every entry and the array of the header.
void curve_int_ext_free_join_header(JOIN_CURVES_HEADER* header);
