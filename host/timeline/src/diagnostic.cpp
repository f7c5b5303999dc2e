// Diagnostics of the update (see the header).
#include "timeline/diagnostic.h"

namespace Diagnostic {
namespace {
std::vector<Entry>& Log() {
    static std::vector<Entry> log;
    return log;
}
}  // namespace

void LogDiagnostic(int message, int owner, int type) { Log().push_back({message, owner, type}); }
// A text entry has message 0, and null text is stored as an empty string.
void LogDiagnostic(const char* text, int kind, const void*, int owner, int type) {
    Log().push_back({0, owner, type, text ? text : "", kind});
}
// Refers to the log itself, so later logging or ClearDiagnostics changes it; copy it to keep a
// result.
const std::vector<Entry>& LoggedDiagnostics() { return Log(); }
void ClearDiagnostics() { Log().clear(); }

}  // namespace Diagnostic
