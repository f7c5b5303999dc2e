// Shared inside the kernel interface.
#pragma once

namespace Orvo::BodyData {

// Ends a KI_ call: clears the hit list and answers `code`; a failure not on the
// hit list that was set for this call is raised instead.
int KiResult(const char* call, int code);

// The curve of an edge and the edge's increasing interval on it; false when the
// edge has no curve (or is no edge).
bool EdgeGeometry(int edge, int* curve, double interval[2]);

}  // namespace Orvo::BodyData
