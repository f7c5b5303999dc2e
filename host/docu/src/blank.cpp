// The blank status of entities, kept by tag for the session.
#include "docu/blank.h"

#include <unordered_set>

#include "docu/errors.h"
#include "docu/rm.h"

namespace {

std::unordered_set<tag_t>& Blanked() {
    static std::unordered_set<tag_t> blanked;
    return blanked;
}

}  // namespace

int ES_write_blank_status(tag_t entity, bool blank) {
    if (!RM_is_entity(entity)) return DOCU_ERR_NOT_ENTITY;
    if (blank)
        Blanked().insert(entity);
    else
        Blanked().erase(entity);
    return 0;
}

bool ES_ask_blank_status(tag_t entity) { return RM_is_entity(entity) && Blanked().count(entity) != 0; }
