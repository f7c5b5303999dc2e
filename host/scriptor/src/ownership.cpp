// Ownership declarations between automation classes.
#include "scriptor/ownership.h"

#include <map>

#include "bedrock/error.h"

namespace {

using Declarations =
    std::map<const SCRIPTOR_type_class_s*, std::vector<std::pair<std::string, SCRIPTOR_type_class_s*>>>;

// Keeps, for each owning automation class, the list of classes declared as owned by it with their
// names. Declarations append to one shared table keyed by the owner's address, and lookups hand
// back a copy.
Declarations& Table() {
    static Declarations table;
    return table;
}

}  // namespace

void SCRIPTOR_declare_ownership(SCRIPTOR_type_class_s* owner, SCRIPTOR_type_class_s* owned, const char* name) {
    if (owner == nullptr || owned == nullptr || name == nullptr)
        ERROR_internal(__FILE__, __LINE__, "ownership needs an owner, an owned class and a name");
    // Repeated declarations are kept, in the order they were made.
    Table()[owner].emplace_back(name, owned);
}

namespace Orvo::SCRIPTOR {

std::vector<std::pair<std::string, SCRIPTOR_type_class_s*>> Ownerships(const SCRIPTOR_type_class_s* owner) {
    auto it = Table().find(owner);
    // Looking up with find adds no entry for an owner that declared nothing.
    return it == Table().end() ? std::vector<std::pair<std::string, SCRIPTOR_type_class_s*>>{} : it->second;
}

}  // namespace Orvo::SCRIPTOR
