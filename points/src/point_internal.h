// Helpers shared by the point sources.
#pragma once

#include "bedrock/om.h"
#include "numera/types.h"

namespace Orvo {
class POINT;
}

namespace points {

// Stores a point's coordinates (part units), marking the entity modified; the
// object form of POINT__set_coordinates for callers that hold the point.
void SetCoordinates(Orvo::POINT* point, const Orvo::Math::Point3& coordinates);

// Whether the copy-and-paste service recorded the new curve as running against
// the old (a replaced or copied parent curve whose sense turned).
bool RunsAgainst(tag_t oldCurve, tag_t newCurve);

}  // namespace points
