// The parents of a smart object seen from a feature: those the feature did not
// make. A feature that makes some of an object's parents itself (points it
// places, say) depends only on the object's other parents.
#pragma once

#include "bedrock/om.h"

// The parents of the smart object of the kinds and reach the mode asks for (as
// SO_ask_parents: SO_PARENTS_SMART, SO_PARENTS_PLAIN, SO_PARENTS_ANY, with
// SO_PARENTS_ALL_ANCESTORS every ancestor), inserted into the tag set; returns
// how many were new to it. With a feature record, the objects among that
// record's outputs are neither inserted nor searched through. Raises
// DOCU_ERR_BAD_ARGUMENT for a missing set or other mode bits, as SO_ask_parents.
int SO_ask_parents_1(tag_t tag, int mode, tag_t record, Orvo::OM::Set* set);
