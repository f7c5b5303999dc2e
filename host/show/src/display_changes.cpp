// The log of display changes: calls are recorded in order, with the state of
// open series and deferral they leave.
#include "show/display_changes.h"

namespace {

struct DisplayState {
    std::vector<Orvo::Show::DisplayChange> log;
    int openSeries = 0;
    bool deferred = false;
};

DisplayState& State() {
    static DisplayState state;
    return state;
}

void Record(const char* call, std::vector<tag_t> tags, int count) {
    State().log.push_back(Orvo::Show::DisplayChange{call, std::move(tags), count});
}

}  // namespace

void gt316(tag_t entity) { Record("gt316", {entity}, 0); }

void DSS_ATTR_begin_series_of_changes(int count) {
    ++State().openSeries;
    Record("DSS_ATTR_begin_series_of_changes", {}, count);
}

void DSS_ATTR_end_series_of_changes() {
    if (State().openSeries == 0) return;
    --State().openSeries;
    Record("DSS_ATTR_end_series_of_changes", {}, 0);
}

void DSS_REGEN_regen_objs_in_views(int count, const tag_t* objects) {
    std::vector<tag_t> tags;
    for (int i = 0; objects != nullptr && i < count; ++i)
        if (objects[i] != NULL_TAG) tags.push_back(objects[i]);
    Record("DSS_REGEN_regen_objs_in_views", std::move(tags), count);
}

bool DISP_OBJ_defer_display_updates(bool defer) {
    const bool before = State().deferred;
    State().deferred = defer;
    Record("DISP_OBJ_defer_display_updates", {}, defer ? 1 : 0);
    return before;
}

namespace Orvo::Show {

const std::vector<DisplayChange>& DisplayChanges() { return State().log; }
void ClearDisplayChanges() { State().log.clear(); }
int OpenSeriesOfChanges() { return State().openSeries; }
bool DisplayUpdatesDeferred() { return State().deferred; }

}  // namespace Orvo::Show
