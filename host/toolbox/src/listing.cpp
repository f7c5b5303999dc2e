// The listing window's kept lines.
#include "toolbox/listing.h"

#include "bedrock/listui.h"

namespace {
std::vector<std::string>& Lines() {
    static std::vector<std::string> lines;
    return lines;
}

// The window is cleared through libbedrock's listUIclear from the moment it loads.
[[maybe_unused]] const bool g_clearInstalled = (listUI_set_clear(&base_ListWin_Clear), true);
}  // namespace

void base_ListWin_OutputLine(const char* line) { Lines().emplace_back(line ? line : ""); }
const std::vector<std::string>& base_ListWin_AskLines() { return Lines(); }
void base_ListWin_Clear() { Lines().clear(); }
