// Clearing the listing window through the clear its owner installed.
#include "bedrock/listui.h"

namespace {
void (*g_clear)() = nullptr;
}  // namespace

void listUIclear() {
    if (g_clear) g_clear();
}

void listUI_set_clear(void (*clear)()) { g_clear = clear; }
