// Diagnostics of the update: messages (numbers of the host's message table, or
// texts already translated) logged for the user against an owner, kept in the
// order they come until they are cleared.
#pragma once

#include <string>
#include <vector>

namespace Diagnostic {

struct Entry {
    int message;            // the message number
    int owner;              // the owner token of whoever logs it
    int type;               // 1: information
    std::string text = {};  // of a diagnostic logged by its text ("" for one logged by number)
    int kind = 0;           // of a diagnostic logged by its text
};

// Logs a diagnostic (no display data here).
void LogDiagnostic(int message, int owner, int type);
// Logs a diagnostic given by its text, of a kind (0: one of the update); the
// display data are not kept here. A null text is the empty one.
void LogDiagnostic(const char* text, int kind, const void* displayData, int owner, int type);
// The diagnostics logged since the last clear, oldest first.
const std::vector<Entry>& LoggedDiagnostics();
void ClearDiagnostics();

}  // namespace Diagnostic
