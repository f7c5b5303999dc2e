// The current drawing and the types of views, kept for the session.
#include "sheet/current_drawing.h"

#include <map>

#include "show/entity_display.h"

namespace {

// Holds one current drawing with its view, and a type number per view tag, for the session.
// Setting the drawing replaces the pair together and passes on whether there is one; the view
// pointer is only stored, not owned.
struct Current {
    tag_t drawing = NULL_TAG;
    VIEW_base* view = nullptr;
};

Current& TheCurrent() {
    static Current current;
    return current;
}

std::map<tag_t, int>& Types() {
    static std::map<tag_t, int> types;
    return types;
}

}  // namespace

void DWG_set_current_drawing(tag_t drawing, VIEW_base* drawing_view) {
    // A null drawing clears both fields, even when a view is passed with it.
    TheCurrent() = drawing == NULL_TAG ? Current{} : Current{drawing, drawing_view};
    DSS_LYT_set_drawing(drawing != NULL_TAG);
}

tag_t DWG_ask_current_drawing() { return TheCurrent().drawing; }

VIEW_base* DWG_ask_drawing_view(tag_t drawing) {
    return drawing != NULL_TAG && drawing == TheCurrent().drawing ? TheCurrent().view : nullptr;
}

void VIEW_set_type(tag_t view, int type) {
    if (view != NULL_TAG) Types()[view] = type;
}

int VIEW_ask_type(tag_t view) {
    const auto found = Types().find(view);
    return found != Types().end() ? found->second : VIEW_TYPE_MODELING;
}
