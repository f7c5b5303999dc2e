// Views of the session's display and the temporary display drawn in them.
//
// The display holds its views in the order they were opened, numbered from 1
// (the number under which temporary display is drawn in a view), each with the
// objects hidden in it. Temporary display (markers and polylines that are not
// objects of any part) is kept as a list of items until it is erased, so that
// what was drawn can be read back.
#pragma once

#include <string>
#include <vector>

#include "bedrock/om_class.h"
#include "instances/context.h"  // CONTEXT_geometry_e: the coordinates of the points drawn

// A view of the display.
class VIEW_base {
public:
    VIEW_base(int number, std::string name) : m_number(number), m_name(std::move(name)) {}
    int Number() const { return m_number; }
    const std::string& Name() const { return m_name; }
    bool Hides(tag_t object) const;
    void Hide(tag_t object);
    // The view's 3x3 orientation: rows X, Y, Z of the view in model
    // coordinates (MTX3_s layout); the identity until set.
    const double* Matrix() const { return m_matrix; }
    void SetMatrix(const double matrix[9]) {
        for (int i = 0; i < 9; ++i) m_matrix[i] = matrix[i];
    }
    // The view's origin (the model point at its centre); the absolute origin
    // until set.
    const double* Origin() const { return m_origin; }
    void SetOrigin(const double origin[3]) {
        for (int i = 0; i < 3; ++i) m_origin[i] = origin[i];
    }
    // The view scale saved with the view (screen units per model length), 0
    // until saved. A scale that is not a positive finite number is refused
    // (false, nothing changed).
    double SavedScale() const { return m_savedScale; }
    bool SaveScale(double screenPerModel);

private:
    int m_number;
    std::string m_name;
    std::vector<tag_t> m_hidden;
    double m_matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    double m_origin[3] = {0, 0, 0};
    double m_savedScale = 0.0;
};

// Opens a new view (the display does; so do tests); the view lives until the
// views are closed.
VIEW_base* DSS_VIEW_open(const char* name);
// Closes every view.
void DSS_VIEW_close_all();
// Hides the object in the view.
void DSS_VIEW_hide_object(VIEW_base* view, tag_t object);
bool DSS_VIEW_is_object_hidden(tag_t object, const VIEW_base* view);

// What a visit of the views hands each visit: the position of the view in the
// visit, the number under which temporary display is drawn in it, and the
// caller's data.
struct DSS_VIEW_cycle_data_s {
    int index;
    int temp_view_number;
    void* user_data;
};
// Called for each view; false stops the visit.
using DSS_VIEW_visit_fn_t = bool (*)(VIEW_base* view, DSS_VIEW_cycle_data_s* data);
// Visits the views in their order. Option 1 visits every view (the only option
// of this display).
void DSS_VIEW_for_all_views(int option, DSS_VIEW_visit_fn_t visit, void* user_data);

// Where temporary display goes: a view by its number.
struct DSS_TEMP_view_s {
    int view_number;
};
// The view of that number written into `out`: 0, or 1 when no view has it.
int DSS_TEMP_get_view_spec_from_opt(int view_number, DSS_TEMP_view_s* out);

// One item of temporary display.
inline constexpr int DSS_TEMP_MARKER = 1;
inline constexpr int DSS_TEMP_POLYLINE = 2;
struct DSS_TEMP_item_s {
    int view_number;
    int item;         // DSS_TEMP_MARKER or DSS_TEMP_POLYLINE
    int marker_kind;  // of markers
    CONTEXT_geometry_e context;
    std::vector<double> points;  // x, y, z of each point
};
// Markers of a kind at `count` points in the view of that number.
void DSS_TEMP_display_markers(int view_number, int marker_kind, int color, CONTEXT_geometry_e context, int count,
                              const double* points);
// A polyline through `count` points in the given view; the last
// three arguments (closed, dashed, width) do not change what is recorded.
void DSS_TEMP_display_polyline(const DSS_TEMP_view_s* view, CONTEXT_geometry_e context, int count, const double* points,
                               int closed, int dashed, int width);
// What temporary display holds, in the order drawn; erasing empties it.
const std::vector<DSS_TEMP_item_s>& DSS_TEMP_ask_items();
void DSS_TEMP_erase_temp_display();
