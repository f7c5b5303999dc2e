// The blank status of entities and of their occurrences, kept by tag for the session.
#include "docu/blank.h"

#include <unordered_set>

#include "docu/errors.h"
#include "docu/rm.h"

namespace {

std::unordered_set<tag_t>& Blanked() {
    static std::unordered_set<tag_t> blanked;
    return blanked;
}

ES_blank_occurrence_fn_t g_isEntityOccurrence = nullptr;

bool HasBlankStatus(tag_t tag) {
    return RM_is_entity(tag) || (g_isEntityOccurrence != nullptr && g_isEntityOccurrence(tag));
}

}  // namespace

void ES_set_blank_occurrence_fn(ES_blank_occurrence_fn_t fn) { g_isEntityOccurrence = fn; }

int ES_write_blank_status(tag_t entity, bool blank) {
    if (!HasBlankStatus(entity)) return DOCU_ERR_NOT_ENTITY;
    if (blank)
        Blanked().insert(entity);
    else
        Blanked().erase(entity);
    return 0;
}

bool ES_ask_blank_status(tag_t entity) { return HasBlankStatus(entity) && Blanked().count(entity) != 0; }
