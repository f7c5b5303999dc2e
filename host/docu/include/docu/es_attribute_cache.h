// The attribute cache of entities that stand for another entity (an extracted
// point shows the attributes of its source). This host keeps no user attributes
// of its own: the cache records, for the session, which entity's attributes an
// entity carries, so that callers can ask it back.
#pragma once

#include "bedrock/om.h"

// Caches the attributes of `source` on `holder`: the holder carries them from now
// on (a later call replaces the source). Null tags, or a holder equal to its
// source, cache nothing. 0 on success, 1 when nothing was cached.
int ES_cache_entity_attributes(tag_t source, tag_t holder);
// The entity whose attributes `holder` carries; 0 when it carries none.
tag_t ES_ask_cached_attribute_source(tag_t holder);
