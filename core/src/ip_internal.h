// Helpers shared by the interpart services' sources.
#pragma once

#include <string>
#include <vector>

#include "bedrock/om.h"

namespace Orvo::Core::Ip {

// The objects an object depends on that lie in another part or are not loaded
// (unloaded stubs): the parents of a smart object outside its own part.
std::vector<tag_t> InterpartParents(tag_t object);

// The members of a set, and the set deleted (null gives none).
std::vector<tag_t> TakeSet(Orvo::OM::Set* set);

// The file name of a part as the user sees it (PART_name_for_display mode 2 of its
// file name); "" for no part.
std::string PartDisplayName(tag_t part);

}  // namespace Orvo::Core::Ip
