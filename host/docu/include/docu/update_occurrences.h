// Occurrences in the update: an object seen in an assembly through entity
// occurrences changes for the assembly too. The occurrence layer lives above the
// update engine, so it hands the engine its lookup of the occurrences of an object
// when it loads; without it (no assemblies) objects have no occurrences.
#pragma once

#include <vector>

#include "bedrock/om.h"

// Every entity occurrence of an object (its prototype).
using UPDATE_occurrences_fn_t = std::vector<tag_t> (*)(tag_t object);

// Installs the lookup; the update then counts the occurrences of an object that
// changes in it (evaluated or logged changed) as changed for their dependants, and
// an object evaluated on its own that changes and has occurrences is logged as
// changed so that their dependants follow at the next update.
void UPDATE_set_occurrences_fn(UPDATE_occurrences_fn_t fn);
