// Shared inside the kernel interface.
#pragma once

#include <vector>

namespace Orvo::BodyData {

// Ends a KI_ call: clears the hit list and answers `code`; a failure not on the
// hit list that was set for this call is raised instead.
int KiResult(const char* call, int code);

// The curve of an edge and the edge's increasing interval on it; false when the
// edge has no curve (or is no edge).
bool EdgeGeometry(int edge, int* curve, double interval[2]);

// A new list of items of reals (KI_masspr's answers) and its handle, which
// KI_delist deletes; the items of a list of reals, null for any other handle.
int NewRealList(std::vector<std::vector<double>> items);
const std::vector<std::vector<double>>* RealList(int list);

}  // namespace Orvo::BodyData
