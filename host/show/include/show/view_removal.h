// Taking an object's drawing out of the views that show it.
#pragma once

#include "bedrock/om.h"

// Removes the object's drawing from every view (with `regenerate`, the views are
// redrawn afterwards). This host draws nothing: the call is kept in the
// display-change log (show/display_changes.h) with the object and, as its count,
// 1 when the views are to be redrawn.
void DSS_DEL_remove_object_from_all_views(tag_t object, bool regenerate);
