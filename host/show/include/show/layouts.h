// The layout the display shows: the arrangement of views a part is shown in.
// A persistent layout is saved with its part and opens with it again; a
// temporary one lives for the session only.
#pragma once

#include <string>

class VIEW_base;

struct LAYOUT_s {
    std::string name;
    bool persistent = false;
};

// Shows a layout (the display does when a part opens; so do tests): false,
// nothing changed, for a null or empty name.
bool DISPLAY_show_layout(const char* name, bool persistent);
// Shows none.
void DISPLAY_clear_layout();
// The layout shown; null when none is.
const LAYOUT_s* DISPLAY_ask_current_layout();
// 1 when the layout is persistent; 0 when it is not, or for null.
int LAYOUT_ask_persistent(const LAYOUT_s* layout);
// The model length of a screen length in the view (null: the active view).
double DSS_ask_length_in_view(VIEW_base* view, double screenLength);
