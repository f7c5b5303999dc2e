// Views of the session's display, and the temporary display drawn in them.
#include "show/views.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "bedrock/debug.h"

namespace {

// Owns the session's open views and the list of temporary display items, each in a static made on
// first use. Views are held by pointer, so an address handed out stays valid while more views
// open, until all are closed. The temporary display calls draw nothing: they append records that
// can be read back, and these stay until erased, even after the views are closed.
std::vector<std::unique_ptr<VIEW_base>>& Views() {
    static std::vector<std::unique_ptr<VIEW_base>> views;
    return views;
}

std::vector<DSS_TEMP_item_s>& Items() {
    static std::vector<DSS_TEMP_item_s> items;
    return items;
}

void Record(int view, int item, int marker, CONTEXT_geometry_e context, int count, const double* points) {
    DSS_TEMP_item_s entry{view, item, marker, context, {}};
    // Points are packed as x, y, z, so 2 points copy 6 values. A count of zero or missing points
    // still records an item, with an empty list.
    if (count > 0 && points) entry.points.assign(points, points + 3 * count);
    Items().push_back(std::move(entry));
}

}  // namespace

bool VIEW_base::Hides(tag_t object) const {
    return std::find(m_hidden.begin(), m_hidden.end(), object) != m_hidden.end();
}

void VIEW_base::Hide(tag_t object) {
    // Keeps each object in the list once, however often it is hidden.
    if (!Hides(object)) m_hidden.push_back(object);
}

bool VIEW_base::SaveScale(double screenPerModel) {
    // A refused scale leaves the saved one unchanged.
    if (!std::isfinite(screenPerModel) || screenPerModel <= 0.0)
        return RDEBUG_REFUSE(false, "VIEW_base::SaveScale", "scale not a positive finite number");
    m_savedScale = screenPerModel;
    return true;
}

VIEW_base* DSS_VIEW_open(const char* name) {
    auto& views = Views();
    // The number is the count of open views plus one: the first view gets 1, and numbering starts
    // at 1 again after all are closed. A null name becomes an empty one.
    views.push_back(std::make_unique<VIEW_base>(static_cast<int>(views.size()) + 1, name ? name : ""));
    return views.back().get();
}

void DSS_VIEW_close_all() { Views().clear(); }

void DSS_VIEW_hide_object(VIEW_base* view, tag_t object) { view->Hide(object); }

bool DSS_VIEW_is_object_hidden(tag_t object, const VIEW_base* view) { return view && view->Hides(object); }

// Visits views in the order of opening until a visitor returns false. The index starts at 0, so
// the first view has index 0 and number 1. A visitor must not open or close views, as that would
// change the vector during the loop.
void DSS_VIEW_for_all_views(int, DSS_VIEW_visit_fn_t visit, void* user_data) {
    int index = 0;
    for (const auto& view : Views()) {
        DSS_VIEW_cycle_data_s data{index++, view->Number(), user_data};
        if (!visit(view.get(), &data)) return;
    }
}

int DSS_TEMP_get_view_spec_from_opt(int view_number, DSS_TEMP_view_s* out) {
    for (const auto& view : Views())
        if (view->Number() == view_number) {
            out->view_number = view_number;
            return 0;
        }
    // Number 0 belongs to no view, so a failed lookup cannot be taken for an open one.
    out->view_number = 0;
    return 1;
}

void DSS_TEMP_display_markers(int view_number, int marker_kind, int, CONTEXT_geometry_e context, int count,
                              const double* points) {
    Record(view_number, DSS_TEMP_MARKER, marker_kind, context, count, points);
}

void DSS_TEMP_display_polyline(const DSS_TEMP_view_s* view, CONTEXT_geometry_e context, int count, const double* points,
                               int, int, int) {
    // A null view is recorded under the number 0.
    Record(view ? view->view_number : 0, DSS_TEMP_POLYLINE, 0, context, count, points);
}

const std::vector<DSS_TEMP_item_s>& DSS_TEMP_ask_items() { return Items(); }

void DSS_TEMP_erase_temp_display() { Items().clear(); }
