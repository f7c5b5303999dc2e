// Linked features that copy a reference set, or a whole part, of another part into
// a part: the last feature of the part's timeline, linked to the members of the
// reference set (to the part itself for a whole part). The mode is the host's
// (3 for a new link part) and is accepted without further effect here.
#pragma once

#include "bedrock/om.h"

// The new feature, or 0 when the target or the reference set (part) is no live one.
tag_t ES_refset_create_extract(tag_t part, int mode, tag_t referenceSet, const char* name);
tag_t ES_rm_part_create_extract(tag_t part, int mode, tag_t sourcePart);
