// The log of display changes: calls are recorded in order, with the state of
// open series and deferral they leave.
#include "show/display_changes.h"

#include "docu/part.h"
#include "docu/rm.h"
#include "show/view_removal.h"

namespace {

// Records display calls in one log instead of drawing, so that callers can read back what was
// asked for and in which order. Most entry points pass their name, tags and a count to Record,
// which appends them to a single shared state. That state also holds the number of open change
// series and the deferral flag, which the begin, end and defer calls update before they are
// recorded.
struct DisplayState {
    std::vector<Orvo::Show::DisplayChange> log;
    int openSeries = 0;
    bool deferred = false;
};

// Built at the first call, so it exists even when another file records during its static
// initialisation.
DisplayState& State() {
    static DisplayState state;
    return state;
}

void Record(const char* call, std::vector<tag_t> tags, int count, int colour = 0) {
    State().log.push_back(Orvo::Show::DisplayChange{call, std::move(tags), count, colour});
}

}  // namespace

void gt316(tag_t entity) { Record("gt316", {entity}, 0); }

void DSS_DEL_remove_object_from_all_views(tag_t object, bool regenerate) {
    Record("DSS_DEL_remove_object_from_all_views", {object}, regenerate ? 1 : 0);
}

void DSS_ATTR_begin_series_of_changes(int count) {
    ++State().openSeries;
    Record("DSS_ATTR_begin_series_of_changes", {}, count);
}

void DSS_ATTR_end_series_of_changes() {
    // An end without an open series is ignored and not recorded, which keeps the number from going
    // below zero.
    if (State().openSeries == 0) return;
    --State().openSeries;
    Record("DSS_ATTR_end_series_of_changes", {}, 0);
}

// The recorded count is the caller's, while null tags are left out of the list: objects {5, 0, 7}
// with count 3 are logged as tags 5 and 7 with count 3. A null array gives no tags.
void DSS_REGEN_regen_objs_in_views(int count, const tag_t* objects) {
    std::vector<tag_t> tags;
    for (int i = 0; objects != nullptr && i < count; ++i)
        if (objects[i] != NULL_TAG) tags.push_back(objects[i]);
    Record("DSS_REGEN_regen_objs_in_views", std::move(tags), count);
}

void DATUM_plane_regenerate_display_all() {
    constexpr int kDatumPlaneType = 197;
    std::vector<tag_t> planes;
    for (const tag_t part : PART_ask_loaded_parts()) {
        // The cycle's position is kept here between calls; it starts at NULL_TAG for each part,
        // and a null result ends the loop.
        tag_t state = NULL_TAG;
        RM_cycle_entities_by_type(part, kDatumPlaneType, &state);
        while (const tag_t plane = RM_next_entity_of_type(part, kDatumPlaneType, &state)) planes.push_back(plane);
    }
    // Read before the list is moved into the call.
    const int count = static_cast<int>(planes.size());
    Record("DATUM_plane_regenerate_display_all", std::move(planes), count);
}

void SKELETON_BoundedGrid_RegenerateDisplayAll() { Record("SKELETON_BoundedGrid_RegenerateDisplayAll", {}, 0); }

void SKELETON_EntitySelectionPlane_RegenerateDisplayAll() {
    Record("SKELETON_EntitySelectionPlane_RegenerateDisplayAll", {}, 0);
}

// Returns the former setting so that a caller can put it back. Deferral is a flag and does not
// nest: a single false ends it after two calls with true.
bool DISP_OBJ_defer_display_updates(bool defer) {
    const bool before = State().deferred;
    State().deferred = defer;
    Record("DISP_OBJ_defer_display_updates", {}, defer ? 1 : 0);
    return before;
}

int DSS_TEMP_get_view_spec_from_arg(int, int, DSS_TEMP_view_s* view) {
    view->view_number = 0;
    return 0;
}

void DSS_TEMP_display_tavrid(const DSS_TEMP_view_s*, int kernel_entity, int colour, int, int) {
    Record("DSS_TEMP_display_tavrid", {static_cast<tag_t>(kernel_entity)}, 1, colour);
}

void DSS_TEMP_display_curves(int, int colour, int, int, int, int count, CALC_CURVE_struct_s* const*) {
    Record("DSS_TEMP_display_curves", {}, count, colour);
}

void DSS_update_ws_immediate() { Record("DSS_update_ws_immediate", {}, 0); }

int ES_read_solid_color(tag_t body) {
    // Zeroed first, so the colour reads 0 if the query fills nothing in.
    RM_display_data_s data{};
    RM_ask_display_data(body, &data);
    return data.color;
}

void BASE_OBJECT_set_color(tag_t object, int colour) {
    RM_display_data_s data{};
    // The whole record is read before it is written back, so that only the colour changes.
    RM_ask_display_data(object, &data);
    data.color = colour;
    RM_set_display_data(object, &data);
    Record("BASE_OBJECT_set_color", {object}, 1, colour);
}

namespace Orvo::Show {

void RecordDisplayChange(const char* call, std::vector<tag_t> tags, int count) { Record(call, std::move(tags), count); }
const std::vector<DisplayChange>& DisplayChanges() { return State().log; }
// Empties the log only; open series and the deferral flag carry on.
void ClearDisplayChanges() { State().log.clear(); }
int OpenSeriesOfChanges() { return State().openSeries; }
bool DisplayUpdatesDeferred() { return State().deferred; }

}  // namespace Orvo::Show

void df_display_dims(tag_t curve) { Record("df_display_dims", {curve}, 0); }
