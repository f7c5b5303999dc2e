// Numbered entity queries of the older interface: the kind code of an entity,
// whether an entity is a solid entity, and the copy of an entity's display
// settings onto another. Every argument comes by pointer.
#pragma once

#include "bedrock/om.h"

// The kind code of a live entity: its subtype (a legacy face's surface type, a
// body's kind). Raises for a tag of no live entity.
int es0002(const tag_t* entity);
// 1 when the tag names a live solid entity (type 70: a body, face or edge that a
// kernel entity stands behind), else 0.
int es0013(const tag_t* entity);
// Gives the copy the display data and layer of the source (both live entities).
void es0044(const tag_t* source, const tag_t* copy);
