// The display's part in editing datum objects.
#include "show/datum_display.h"

#include "show/show.h"

void ds1196a(tag_t daxis) { DSS_REGEN_regen_object(daxis); }
