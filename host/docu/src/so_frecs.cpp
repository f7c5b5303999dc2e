// The feature records among a smart object's parents: whether it has any, and
// asking for their update.
#include <vector>

#include "bedrock/memory.h"
#include "bedrock/om.h"
#include "docu/so.h"
#include "docu/so_frecs.h"
#include "docu/update.h"

// Both functions collect parent records into a temporary set, deleted on success and on exception
// alike; one tests whether the count is positive, the other logs the records for update.
bool SO_has_parent_frecs(tag_t tag, bool allAncestors) {
    Orvo::OM::Set* records = OM_create_tag_set();
    int count = 0;
    try {
        count = SO_ask_parent_frecs(tag, allAncestors, records);
    } catch (...) {
        OM_delete_object(records);
        throw;
    }
    OM_delete_object(records);
    return count > 0;
}

void SO_update_parent_frecs(tag_t tag) {
    Orvo::OM::Set* records = OM_create_tag_set();
    std::vector<tag_t> tags;
    try {
        SO_ask_parent_frecs(tag, false, records);
        tag_t* members = nullptr;
        const int count = OM_ask_set_members(records, &members);
        // A count of zero gives an empty range, so nothing is logged.
        tags.assign(members, members + count);
        SM_free(members);
    } catch (...) {
        OM_delete_object(records);
        throw;
    }
    // The tags are already copied, so an exception while logging cannot leak the set.
    OM_delete_object(records);
    for (tag_t record : tags) UPDATE_log_entity_to_update(record);
}
