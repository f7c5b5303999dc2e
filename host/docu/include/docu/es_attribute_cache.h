// The attribute cache of entities that stand for another entity (an extracted
// point shows the attributes of its source). The user attributes of an object in
// this host are its user name (OM::UserObjectName). A holder keeps its source and a
// copy of the source's user attributes in a table of the holder's part, saved and
// undone with it, so that they read the same while the source's part is not
// loaded. A source saved as an unloaded stub is followed to its object when the
// stub resolves (docu/stub_links.h), and the copy is read again from it.
#pragma once

#include <string>

#include "bedrock/om.h"

// Caches the attributes of `source` on `holder`: the holder carries them from now
// on (a later call replaces the source). A source that is not loaded keeps the
// copy the holder has of it, or gives none. Null tags, a holder equal to its
// source, or a holder that lies in no part cache nothing. 0 on success, 1 when
// nothing was cached. Nothing is written when the cache already holds the same.
int ES_cache_entity_attributes(tag_t source, tag_t holder);
// The entity whose attributes `holder` carries; 0 when it carries none.
tag_t ES_ask_cached_attribute_source(tag_t holder);
// The user name the holder carries from its source; "" when none.
std::string ES_ask_cached_user_name(tag_t holder);
// The holder carries no attributes of any source any more.
void ES_remove_cached_attributes(tag_t holder);
