// The layout the display shows.
#include "show/layouts.h"

#include <optional>

#include "bedrock/debug.h"
#include "show/datum_view.h"

namespace {

std::optional<LAYOUT_s>& Current() {
    static std::optional<LAYOUT_s> layout;
    return layout;
}

}  // namespace

bool DISPLAY_show_layout(const char* name, bool persistent) {
    if (!name || !*name) return RDEBUG_REFUSE(false, "DISPLAY_show_layout", "layout without name");
    Current() = LAYOUT_s{name, persistent};
    return true;
}

void DISPLAY_clear_layout() { Current().reset(); }

const LAYOUT_s* DISPLAY_ask_current_layout() { return Current() ? &*Current() : nullptr; }

int LAYOUT_ask_persistent(const LAYOUT_s* layout) { return layout && layout->persistent ? 1 : 0; }

// Every view of this display has the one scale of the active view.
double DSS_ask_length_in_view(VIEW_base* view, double screenLength) {
    return DISP_OBJ_compute_offset_distance(view, screenLength);
}
