// What the library tells the display about entities it changes in runs: an
// entity that goes away, a run of changes the display may gather into one
// redraw, a list of objects to redraw in every view, and the deferral of
// display updates. This host draws nothing; each call is kept in a log that the
// session (and the tests) can read, with the state the calls leave behind.
#pragma once

#include <string>
#include <vector>

#include "bedrock/om.h"
#include "show/views.h"

struct CALC_CURVE_struct_s;

// The display forgets an entity that is being discarded (before it sleeps).
void gt316(tag_t entity);
// Shows the dimensions of a sketch curve again (recorded).
void df_display_dims(tag_t curve);

// Brackets a run of changes to up to `count` objects; runs nest. An end without
// a begin changes nothing.
void DSS_ATTR_begin_series_of_changes(int count);
void DSS_ATTR_end_series_of_changes();

// Redraws `count` objects in all views (null entries skipped).
void DSS_REGEN_regen_objs_in_views(int count, const tag_t* objects);

// After a change of how planes are shown (the translucency preference): redraws
// every datum plane (entity type 197) of every loaded part, recorded as one
// entry naming them; and every bounded grid and entity selection plane, of which
// this host has none (each call recorded with no tags).
void DATUM_plane_regenerate_display_all();
void SKELETON_BoundedGrid_RegenerateDisplayAll();
void SKELETON_EntitySelectionPlane_RegenerateDisplayAll();

// Defers display updates (true) or ends the deferral (false); answers whether
// updates were deferred before the call.
bool DISP_OBJ_defer_display_updates(bool defer);

// ---- Temporary display of diagnostics, and colours -------------------------

// The view temporary display goes to for an argument; (0, 0) is the work view
// (view number 0). Answers 0.
int DSS_TEMP_get_view_spec_from_arg(int argument, int option, DSS_TEMP_view_s* view);
// A kernel entity drawn in a colour (recorded with the kernel tag as its tag).
void DSS_TEMP_display_tavrid(const DSS_TEMP_view_s* view, int kernel_entity, int colour, int context, int width);
// `count` curves drawn in a colour (recorded with the count).
void DSS_TEMP_display_curves(int view_number, int colour, int font, int width, int context, int count,
                             CALC_CURVE_struct_s* const* curves);
// Brings the screen up to date with what was drawn.
void DSS_update_ws_immediate();
// The colour of a body and the colour of any displayable object: the colour of
// its display data, which setting changes for good (it is kept with the part).
int ES_read_solid_color(tag_t body);
void BASE_OBJECT_set_color(tag_t object, int colour);

namespace Orvo::Show {

// One recorded call: its name, the tags it named and its count argument (the
// series size, the number of objects; 0 otherwise).
struct DisplayChange {
    std::string call;
    std::vector<tag_t> tags;
    int count = 0;
    int colour = 0;  // of the calls that draw or colour
};

// Keeps a call of another library that changes what is shown (a datum plane's
// display rebuilt, say) in the log, as the calls above are kept.
void RecordDisplayChange(const char* call, std::vector<tag_t> tags, int count);
const std::vector<DisplayChange>& DisplayChanges();
// Forgets the log (the open series and the deferral stay as they are).
void ClearDisplayChanges();
// How many series of changes are open.
int OpenSeriesOfChanges();
bool DisplayUpdatesDeferred();

}  // namespace Orvo::Show
