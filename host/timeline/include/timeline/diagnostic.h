// Diagnostics of the update: messages (numbers of the host's message table)
// logged for the user against an owner, kept in the order they come until they
// are cleared.
#pragma once

#include <vector>

namespace Diagnostic {

struct Entry {
    int message;  // the message number
    int owner;    // the owner token of whoever logs it
    int type;     // 1: information
};

// Logs a diagnostic (no display data here).
void LogDiagnostic(int message, int owner, int type);
// The diagnostics logged since the last clear, oldest first.
const std::vector<Entry>& LoggedDiagnostics();
void ClearDiagnostics();

}  // namespace Diagnostic
