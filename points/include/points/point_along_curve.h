// A point along a curve: the foot of a reference point on a curve or solid edge,
// walked a distance along the curve in either sense. The definition is
// Orvo::POINT_along_curve_parms ("points/POINT.h").
#pragma once

#include "bedrock/om.h"
#include "docu/so.h"
#include "numera/types.h"

// Errors of the point along a curve.
inline constexpr int POINT_ERR_WALK_OFF_CURVE = 674260;    // "Location on arc must be between 0 and 1"
inline constexpr int POINT_ERR_COPY_ALONG_CURVE = 674466;  // the paste failure of a copy without its curve

// How the distance scalar is read: 0 an arc length, 1 a share of the curve's
// length (t / 100 for an expression scalar, t itself for any other scalar). Any
// value other than 1 reads as 0.
using POINT_along_curve_option_t = int;
inline constexpr POINT_along_curve_option_t POINT_along_curve_distance = 0;
inline constexpr POINT_along_curve_option_t POINT_along_curve_percent = 1;

// A new point at the distance `t` along `curve` from the foot of `point`, in the
// curve's sense or against it with `flip` (a negative distance walks the other
// way). An analysis-input curve is handed to the analysis application's creator.
// Refuses, creating nothing: a curve without evaluator or a point of another
// class (660008), a distance that is no scalar.
tag_t POINT_create_along_curve(tag_t part, SO_update_option_t option, tag_t curve, tag_t point, tag_t t,
                               POINT_along_curve_option_t alongOption, bool flip);

// The closest point of the curve (or edge) to the position and its parameter: the
// position itself when it lies on the curve. False when the curve has no
// evaluator or no closest point is found (outputs untouched then).
bool POINT_project_point_on_curve(tag_t curve, const Orvo::Math::Point3& position, Orvo::Math::Point3* foot,
                                  double* parameter);
