// How the curve intersection and the curve extension classify the entity they
// meet.
#pragma once

#include "bedrock/om.h"

namespace Orvo::WireFrame {

// Kinds besides entity types (2 point, 3 line, 5 arc, 6 conic, 9 spline, 46 plane,
// 70 face or body).
inline constexpr int kEntityKindPosition = 0;
inline constexpr int kEntityKindInfiniteLine = -3;

// 0 for no entity; a solid entity (type 70) of subtype above 2 (an edge) is a
// spline (9), of subtype 2 or less a face or body (70); a line that es0022 calls
// infinite is -3; every other entity its type.
int ClassifyIntersectionEntity(tag_t entity);

}  // namespace Orvo::WireFrame
