// The entity services' names of the occurrence checks: the prototype of an
// occurrence, and the refusal of an occurrence where only a prototype may be
// changed. Each pair of names is one implementation.
#pragma once

#include "bedrock/om.h"

// The prototype of an entity occurrence; any other tag is answered as it is.
tag_t ES__find_prototype_of_occ(tag_t tag);
tag_t es__ftn_find_prototype_of_occ(tag_t tag);

// Raises DOCU_ERR_OCC for an occurrence and does nothing for any other tag (as
// es__ftn_reject_occurrence, instances/occ.h).
void ES__reject_occurrence(tag_t tag);
