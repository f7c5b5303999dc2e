// Associative arcs: an arc whose definition computes it from its parents at every
// update. Five live methods (three points; a centre and two points; a radius and
// two angles in a transform's plane; a transform and two points; a point offset
// along a transform's Z with a diameter) and one kept as stored (a face, a point
// and two angles, whose arc never changes).
//
// Each creator makes the arc, stores the parents and hands the arc to its first
// update with the option. Parents given twice to a creator (the same point as
// start and end, the same angle scalar twice) are internal errors and no arc is
// made; a parent that is missing or of another kind is refused (660008) before
// anything is made (a transform may be null: the absolute frame), and a first
// update that raises takes the new arc back.
//
// Failures of the evaluation (the arc keeps its previous data):
//   1520010 "Value %f of radius %u is less than or equal to zero" (a radius
//           below the length tolerance); "Value %f of diameter %u is less than
//           or equal to zero" for an offset-centre diameter giving such a radius;
//   1520011 "Value %f of start angle %u is less than zero" (end likewise);
//   1520012 "Value %f of start angle %u is greater than two pi" (end likewise);
//   1520013 "Value %f of end angle %u is less than or equal to the value %f of
//           start angle %u";
//   1520019 "Cannot compute arc for %u" (collinear or coincident points, a
//           start point at the centre).
// Scalars hold finite values only; each range test also fails a value that is
// no number.
#pragma once

#include "bedrock/om.h"
#include "docu/so.h"

inline constexpr int ARC_ERR_RADIUS_NOT_POSITIVE = 1520010;
inline constexpr int ARC_ERR_START_ANGLE_NEGATIVE = 1520011;
inline constexpr int ARC_ERR_ANGLE_ABOVE_TWO_PI = 1520012;
inline constexpr int ARC_ERR_END_NOT_AFTER_START = 1520013;
inline constexpr int ARC_ERR_CANNOT_COMPUTE = 1520019;

// Angles of the radius-and-angles method may pass their range by this much.
inline constexpr double kArcAngleSlack = 1e-10;

tag_t ARC_create_three_points(tag_t part, SO_update_option_t option, tag_t start, tag_t mid, tag_t end);
tag_t ARC_create_center_two_points(tag_t part, SO_update_option_t option, tag_t center, tag_t start, tag_t end);
// Angles in radians, 0 to 2 pi; the centre is the transform's origin and the arc
// lies in its X-Y plane.
tag_t ARC_create_radius_angles(tag_t part, SO_update_option_t option, tag_t xform, tag_t radius, tag_t angle1,
                               tag_t angle2);
// The centre is the transform's origin; the points are projected along its Z onto
// its X-Y plane. The arc stays condemned only when `keep_condemned` is set.
tag_t ARC_create_xform_two_points(tag_t part, SO_update_option_t option, tag_t xform, tag_t start, tag_t end,
                                  bool keep_condemned, bool occurrenceable);
// The centre is `point` moved against the transform's Z by the distance scalar;
// the radius is half the diameter expression's value. The angles are the arc's
// own (a full circle at creation) and no update changes them.
tag_t ARC_create_offset_center(tag_t part, SO_update_option_t option, tag_t xform, tag_t distance, tag_t point,
                               tag_t diameter, bool condemned, bool occurrenceable);
