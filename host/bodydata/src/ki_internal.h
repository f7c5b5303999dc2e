// Shared inside the kernel interface.
#pragma once

namespace Orvo::BodyData {

// Ends a KI_ call: clears the hit list and answers `code`; a failure not on the
// hit list that was set for this call is raised instead.
int KiResult(const char* call, int code);

}  // namespace Orvo::BodyData
