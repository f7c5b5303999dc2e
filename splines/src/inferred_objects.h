// Objects inferred anew at each evaluation (directions, curvature offsets) and
// the objects a definition already holds for the same condition.
#pragma once

#include <vector>

#include "docu/so.h"
#include "docu/update.h"
#include "scalars/scalar.h"

namespace splines {

// The stored object takes over the new object's definition and keeps its tag
// (SO_replace_parms deletes the new one); an object no longer inferred goes
// with the update. The parameter and angle scalars that the former definition
// alone used go too: every evaluation makes new ones, and the part must not
// gather them. Answers the tag to keep (0 when none).
inline tag_t TakeOverInferred(tag_t existing, tag_t made) {
    if (existing != NULL_TAG && made != NULL_TAG) {
        const std::vector<tag_t> former = SO_ask_parents(existing, SO_PARENTS_ANY);
        SO_replace_parms(existing, made);
        SO_evaluate(existing);
        for (tag_t parent : former)
            if (SCALAR_is_scalar(parent) && !SO_is_so(parent) && SO_is_not_referenced(parent))
                UPDATE_log_entity_to_delete(parent);
        return existing;
    }
    if (existing != NULL_TAG) {
        UPDATE_log_entity_to_delete(existing);
        return NULL_TAG;
    }
    return made;
}

}  // namespace splines
