// Taking an object's drawing out of the views that show it.
#pragma once

#include "bedrock/om.h"

// Removes the object's drawing from every view (with `regenerate`, the views are
// redrawn afterwards). This host draws nothing, so no view holds a drawing of
// the object and there is nothing to remove.
void DSS_DEL_remove_object_from_all_views(tag_t object, bool regenerate);
