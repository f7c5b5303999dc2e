// The display's part in editing datum objects.
#pragma once

#include "bedrock/om.h"

// Updates the display of a datum axis whose end points changed. This host draws
// nothing: the axis is regenerated as any changed object is (DSS_REGEN_regen_object).
void ds1196a(tag_t daxis);
