// What the two halves of the clipping code share: the source name of their
// errors and the report of an assertion that does not change the result.
#pragma once

namespace Orvo::Geometry::Clip {

inline constexpr const char* kClipSource = "Geometry_Clip";

// Writes "Assertion failed: <condition>" to the host log when the checking level
// is above 0 and the condition does not hold; changes nothing else.
void ReportAssertion(bool holds, const char* condition, int line);

}  // namespace Orvo::Geometry::Clip
