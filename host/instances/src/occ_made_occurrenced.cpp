// Making an entity occurrenceable.
#include "bedrock/error.h"
#include "bedrock/om.h"
#include "docu/errors.h"
#include "docu/rm.h"
#include "instances/occ.h"

using namespace Orvo;

// Makes a live entity able to have occurrences by clearing one bit of its status word, after
// refusing a tag that names no live entity.
void OCC_made_occurrenced(tag_t entity) {
    if (!TAG_ask_pointer_of_tag(entity) || !RM_is_entity(entity))
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_BAD_TAG, "Tag %u does not name a live entity", entity);
    RM_entity* object = RM_ask_entity_of_tag(entity, 0);
    const unsigned short status = object->AskStatus();
    // An entity whose bit is already clear is not written.
    if ((status & RM_STATUS_NOT_OCCURRENCEABLE) == 0) return;
    OM_set_short(object, RM_entity::statusAttId, static_cast<short>(status & ~RM_STATUS_NOT_OCCURRENCEABLE));
}
