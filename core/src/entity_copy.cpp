// The shared first step of the entities' copies in a paste.
#include "core/entity_copy.h"

#include "docu/rm.h"
#include "timeline/cmcp.h"

namespace Orvo::Core {

void EnterEntityCopy(CMCP_closure* closure, const RM_entity& source, tag_t copy) {
    if (closure)
        if (OM_tag_map* map = CMCP_ask_copy_map(closure)) OM_insert_into_tag_map(map, source.ask_tag(), copy);
    RM_entity* target = RM_ask_entity_of_tag(copy, 0);
    OM_set_short(target, RM_entity::statusAttId, source.m_status);
    OM_set_short(target, RM_entity::status2AttId, source.m_status2);
}

}  // namespace Orvo::Core
