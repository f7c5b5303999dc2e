// Codes and messages of the intersection record of intersection points
// (Orvo::ModlUtils::MultiIntPointData, "core/ModlUtils_MultiIntPointData.h"),
// whose operations this family defines.
#pragma once

#include "bedrock/om.h"

// No intersection of a curve with its objects, or a failure of the search.
inline constexpr int POINT_ERR_CANNOT_INTERSECT = 1520021;
// Diagnostics (host message numbers) and the owner tokens they are logged with.
inline constexpr int INTERSECTION_MSG_SEVERAL = 674591;        // several solutions at creation
inline constexpr int INTERSECTION_MSG_COUNT_CHANGED = 674592;  // the number of solutions changed
inline constexpr int INTERSECTION_MSG_FOUND_AGAIN = 674590;    // solutions where there were none
inline constexpr int INTERSECTION_OWNER_CREATION = 4;
inline constexpr int INTERSECTION_OWNER_UPDATE = 51;

// True when both objects are line entities (the second is not looked at when
// the first is none).
bool MultiIntPointData_are_lines(tag_t a, tag_t b);

namespace Orvo::ModlUtils {
class MultiIntPointData;
}
// Computes a stored intersection record again in its place, as a new record of
// the same inputs would be computed (by the intersection, without the
// record's own tolerance), and carries the record's earlier choice over to the
// new solutions (ResolveMultiplicity). The records of the solutions are
// reused: an update makes records only for solutions beyond the earlier count.
void MultiIntPointData_compute_again(Orvo::ModlUtils::MultiIntPointData* data, tag_t inputCurve, const tag_t* objects,
                                     int count, const double helpPoint[3], double tolerance, bool reverse, bool extend);
