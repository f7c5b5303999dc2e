// The extent of a part's model from its entities' boxes.
#include "show/model_bounds.h"

#include <algorithm>

#include "docu/part.h"
#include "docu/rm.h"
#include "numera/types.h"
#include "show/show.h"

// Unites the boxes of a part's displayable entities into one extent, given as min and max pairs of
// x, y and z. It cycles the root object group and lets each displayable entity that is no stub add
// to one box. An unloaded part gives NULL_TAG, zeros and false; a loaded part without boxes gives
// its own tag, zeros and false.
bool MDL_BND_ask_object_and_bounds(tag_t part, tag_t* object, double bounds[6]) {
    std::fill(bounds, bounds + 6, 0.0);
    *object = PART_is_part_loaded(part) ? part : NULL_TAG;
    if (*object == NULL_TAG) return false;
    BOX3_s box;
    BOX3_init_empty(&box);
    const MTX4_s identity{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    const OM_rog_t group = OM_ask_root_object_group(TAG_ask_pointer_of_tag(part));
    for (tag_t t = OM_cycle_root_object_group(group, NULL_TAG); t != NULL_TAG;
         t = OM_cycle_root_object_group(group, t)) {
        Orvo::OM::Object* o = TAG_ask_pointer_of_tag(t);
        if (o && !OM_is_stub(o) && Orvo::OM::IsSubClass(o->GetClassId(), Orvo::RM_displayable_entity::ThisClassId))
            static_cast<Orvo::RM_displayable_entity*>(o)->ask_box_in_view(nullptr, &identity, &box);
    }
    // An empty box holds inverted infinite limits, so this test keeps them out of bounds.
    if (BOX3_is_empty(&box)) return false;
    const double corners[6] = {box.min_x, box.max_x, box.min_y, box.max_y, box.min_z, box.max_z};
    std::copy(corners, corners + 6, bounds);
    return true;
}
