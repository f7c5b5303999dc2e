// Centrelines and centre marks of drawings: the drafting library draws them as
// B-curve entities and answers what kind each one is. This host has no drafting
// application: tests mark B-curves as centrelines here, and the marks live for
// the session.
#pragma once

#include "bedrock/om.h"

namespace Orvo::Annot {

// Kinds of centreline curve.
inline constexpr int kCenterlineLinear = 0;      // a straight centreline with its two end points
inline constexpr int kCenterlineCircular = 1;    // a circular centreline (bolt circle)
inline constexpr int kCenterlineCentreMark = 2;  // the circle of a centre mark
inline constexpr int kNotACenterline = -1;

// The kind of centreline a curve is, kNotACenterline for any other tag. For a
// linear centreline its two end points are written (nothing otherwise).
int AskTypeOfCurve(tag_t curve, double start[3], double end[3]);

// Marks a B-curve entity as a centreline of `type` (the two points matter for a
// linear one only); kNotACenterline removes the mark. Refuses a tag that is no
// B-curve entity, an unknown type or points that are not finite
// (ANN_ERR_BAD_DATA of notes/annotations.h), changing nothing.
void SetTypeOfCurve(tag_t curve, int type, const double start[3], const double end[3]);

}  // namespace Orvo::Annot
