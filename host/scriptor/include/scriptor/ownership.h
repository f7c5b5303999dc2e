// Ownership between automation classes: an object of the owner class reaches an
// object of the owned class under a name (a part reaches its collections so).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "scriptor/types.h"

// Declares that objects of `owner` own an object of `owned` under `name`. Each call
// adds a declaration; callers declare once.
void SCRIPTOR_declare_ownership(SCRIPTOR_type_class_s* owner, SCRIPTOR_type_class_s* owned, const char* name);

namespace Orvo::SCRIPTOR {
// The declarations of the owner class in the order made: (name, owned class).
std::vector<std::pair<std::string, SCRIPTOR_type_class_s*>> Ownerships(const SCRIPTOR_type_class_s* owner);
}  // namespace Orvo::SCRIPTOR
