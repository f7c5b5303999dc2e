// The coordinate systems of sketches as the curve and point edits see them.
#include "planar/cs2.h"

void CS2_activate_cs_of_object(tag_t) {
    // No object belongs to a sketch in this host: the active system stays.
}
