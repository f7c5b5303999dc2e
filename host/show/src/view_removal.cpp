// Removal of drawings from views (see the header).
#include "show/view_removal.h"

void DSS_DEL_remove_object_from_all_views(tag_t, bool) {}
