// View-dependent geometry: no drawing views exist in this host, so there is no
// view an entity could be taken out of.
#include "sheet/vdg.h"

void ES_VDG_remove(tag_t, int) {}
