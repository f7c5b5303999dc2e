// The numbered entity-type query.
#include "docu/es_type.h"

#include "docu/rm.h"

int es0022(const tag_t* entity) {
    if (!entity || *entity == NULL_TAG) return 0;
    const Orvo::OM::Object* o = TAG_ask_pointer_of_tag(*entity);
    if (!o || OM_is_stub(o)) return 0;
    return RM_ask_entity_type(*entity);
}
