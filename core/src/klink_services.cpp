// The family services of the point and conic rule-language links.
#include "core/klink_services.h"

#include <map>

namespace {

// Keeps one process-wide table from link class id to its services; it holds bare pointers, so a
// services object must outlive its entry.
std::map<int, const KLINK_family_services_s*>& Installed() {
    static std::map<int, const KLINK_family_services_s*> installed;
    return installed;
}

}  // namespace

const KLINK_family_services_s* KLINK_set_family_services(int linkClassId, const KLINK_family_services_s* services) {
    // Read before the table changes, so the caller gets the replaced entry and can reinstall it;
    // null means there was none.
    const KLINK_family_services_s* previous = KLINK_ask_family_services(linkClassId);
    if (services)
        Installed()[linkClassId] = services;
    else
        Installed().erase(linkClassId);
    return previous;
}

const KLINK_family_services_s* KLINK_ask_family_services(int linkClassId) {
    const auto found = Installed().find(linkClassId);
    return found == Installed().end() ? nullptr : found->second;
}
