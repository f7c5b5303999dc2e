// Blanking: an entity that is blanked stays in its part but is not shown. The
// host keeps the blank status beside the entity for the session.
#pragma once

#include "bedrock/om.h"

// Blanks (true) or unblanks (false) an entity, or an occurrence of an entity (see
// below), which carries a blank status of its own: 0, or DOCU_ERR_NOT_ENTITY for
// a tag that names neither (nothing changes).
int ES_write_blank_status(tag_t entity, bool blank);
// Whether the entity or entity occurrence is blanked (false for a tag that names
// neither).
bool ES_ask_blank_status(tag_t entity);

// Occurrences of entities live in the occurrence layer above this one, which hands
// over, when it loads, its test of a tag that is an occurrence of a live entity;
// without it (no assemblies) only entities have a blank status.
using ES_blank_occurrence_fn_t = bool (*)(tag_t tag);
void ES_set_blank_occurrence_fn(ES_blank_occurrence_fn_t fn);
