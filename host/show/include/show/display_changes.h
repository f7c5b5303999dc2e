// What the library tells the display about entities it changes in runs: an
// entity that goes away, a run of changes the display may gather into one
// redraw, a list of objects to redraw in every view, and the deferral of
// display updates. This host draws nothing; each call is kept in a log that the
// session (and the tests) can read, with the state the calls leave behind.
#pragma once

#include <string>
#include <vector>

#include "bedrock/om.h"

// The display forgets an entity that is being discarded (before it sleeps).
void gt316(tag_t entity);

// Brackets a run of changes to up to `count` objects; runs nest. An end without
// a begin changes nothing.
void DSS_ATTR_begin_series_of_changes(int count);
void DSS_ATTR_end_series_of_changes();

// Redraws `count` objects in all views (null entries skipped).
void DSS_REGEN_regen_objs_in_views(int count, const tag_t* objects);

// Defers display updates (true) or ends the deferral (false); answers whether
// updates were deferred before the call.
bool DISP_OBJ_defer_display_updates(bool defer);

namespace Orvo::Show {

// One recorded call: its name, the tags it named and its count argument (the
// series size, the number of objects; 0 otherwise).
struct DisplayChange {
    std::string call;
    std::vector<tag_t> tags;
    int count = 0;
};

const std::vector<DisplayChange>& DisplayChanges();
// Forgets the log (the open series and the deferral stay as they are).
void ClearDisplayChanges();
// How many series of changes are open.
int OpenSeriesOfChanges();
bool DisplayUpdatesDeferred();

}  // namespace Orvo::Show
