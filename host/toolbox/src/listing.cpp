// The listing window's kept lines.
#include "toolbox/listing.h"

namespace {
std::vector<std::string>& Lines() {
    static std::vector<std::string> lines;
    return lines;
}
}  // namespace

void base_ListWin_OutputLine(const char* line) { Lines().emplace_back(line ? line : ""); }
const std::vector<std::string>& base_ListWin_AskLines() { return Lines(); }
void base_ListWin_Clear() { Lines().clear(); }
