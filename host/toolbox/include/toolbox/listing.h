// The listing window: lines written for the user to read. This host shows no
// window; it keeps the lines written since it was last cleared, for its callers
// (tests) to read.
#pragma once

#include <string>
#include <vector>

// Writes one line (null writes an empty line).
void base_ListWin_OutputLine(const char* line);
// The lines written since the last clear, oldest first.
const std::vector<std::string>& base_ListWin_AskLines();
void base_ListWin_Clear();
