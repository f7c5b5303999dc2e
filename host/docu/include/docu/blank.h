// Blanking: an entity that is blanked stays in its part but is not shown. The
// host keeps the blank status beside the entity for the session.
#pragma once

#include "bedrock/om.h"

// Blanks (true) or unblanks (false) an entity: 0, or DOCU_ERR_NOT_ENTITY for a
// tag that names no live entity (nothing changes).
int ES_write_blank_status(tag_t entity, bool blank);
// Whether the entity is blanked (false for a tag that names no live entity).
bool ES_ask_blank_status(tag_t entity);
