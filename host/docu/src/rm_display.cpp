// What the display asks of entities when it draws, picks and filters by view:
// the answers of entities that do not say otherwise.
#include "docu/rm.h"

namespace Orvo {

bool RM_displayable_entity::draw_primitives(DSS_regen_context_s*) { return false; }

bool RM_displayable_entity::sel_distance_squared(SEL_distance_context_s*) { return false; }

bool RM_displayable_entity::is_visible_in_view(tag_t) { return true; }

}  // namespace Orvo
