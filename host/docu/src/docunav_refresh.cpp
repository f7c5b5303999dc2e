// The navigator's refreshes, recorded in order.
#include "docu/docunav_refresh.h"

#include "bedrock/error.h"

namespace {

// Batches stay in call order, repeated tags included, until PN_clear_refreshes empties the log.
// PN_ask_refreshes returns a copy, which later refreshes do not change.
std::vector<std::vector<tag_t>>& Refreshes() {
    static std::vector<std::vector<tag_t>> refreshes;
    return refreshes;
}

}  // namespace

void PN_refresh_for_objects(int count, const tag_t* objects) {
    if (count < 0 || (count > 0 && !objects))
        ERROR_internal(__FILE__, __LINE__, "PN_refresh_for_objects: %d objects at %p", count,
                       static_cast<const void*>(objects));
    // Null tags are left out: {5, 0, 7} is recorded as {5, 7}, and {0} adds no batch.
    std::vector<tag_t> tags;
    for (int i = 0; i < count; ++i)
        if (objects[i] != NULL_TAG) tags.push_back(objects[i]);
    if (!tags.empty()) Refreshes().push_back(std::move(tags));
}

std::vector<std::vector<tag_t>> PN_ask_refreshes() { return Refreshes(); }

void PN_clear_refreshes() { Refreshes().clear(); }
