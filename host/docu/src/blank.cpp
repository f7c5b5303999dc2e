// The blank status of entities and of their occurrences, kept by tag for the session.
#include "docu/blank.h"

#include <unordered_set>

#include "docu/errors.h"
#include "docu/rm.h"
#include "docu_internal.h"

namespace {

std::unordered_set<tag_t>& Blanked() {
    static std::unordered_set<tag_t> blanked;
    return blanked;
}

ES_blank_occurrence_fn_t g_isEntityOccurrence = nullptr;

bool HasBlankStatus(tag_t tag) {
    return RM_is_entity(tag) || (g_isEntityOccurrence != nullptr && g_isEntityOccurrence(tag));
}

void WriteBlankStatus(tag_t tag, bool blank) {
    if (blank)
        Blanked().insert(tag);
    else
        Blanked().erase(tag);
}

}  // namespace

namespace Orvo {

void RM_displayable_entity::set_blank_status(bool blank) { WriteBlankStatus(OM_ask_object_tag(this), blank); }

}  // namespace Orvo

void ES_set_blank_occurrence_fn(ES_blank_occurrence_fn_t fn) { g_isEntityOccurrence = fn; }

// A displayable entity is blanked through its class, so that a family can react to
// being hidden or shown; other entities and occurrences are written directly.
int ES_write_blank_status(tag_t entity, bool blank) {
    if (!HasBlankStatus(entity)) return DOCU_ERR_NOT_ENTITY;
    if (RM_is_entity_displayable(entity))
        static_cast<Orvo::RM_displayable_entity*>(Orvo::Docu::EntityOrNull(entity))->set_blank_status(blank);
    else
        WriteBlankStatus(entity, blank);
    return 0;
}

bool ES_ask_blank_status(tag_t entity) { return HasBlankStatus(entity) && Blanked().count(entity) != 0; }
