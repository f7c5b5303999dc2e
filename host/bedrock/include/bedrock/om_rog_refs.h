// Which root object groups refer to a group: the groups of the objects that hold a
// reference to an object of the group.
#pragma once

#include <vector>

#include "bedrock/om.h"

// The other groups whose objects (or their sub-objects) refer to an object of the
// group, each once, in the order met; none for group 0.
std::vector<OM_rog_t> OM_rog_ask_referencing_rogs(OM_rog_t group);
