// What the drafting library does with a line copied from another entity: the
// copy looks like its source.
#pragma once

#include "bedrock/om.h"

// The copy takes the source's display data (colour, font, width, density) and
// layer. Both must name live entities; otherwise the record manager's error is
// raised and nothing changes.
void es0030(const tag_t* source, const tag_t* copy);
