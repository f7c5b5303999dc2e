// "DirectionCollection": directions of a part made at a point along a vector. A
// creation that fails leaves nothing in the part.
#include "automation/ja_direction_collection.h"
#include "automation/ja_protocol.h"
#include "core/entity_types.h"
#include "core/undoable.h"
#include "docu/jautl.h"
#include "docu/so.h"
#include "frames/dirr.h"

int JAX_DIRECTION_COLLECTION_create_direction(tag_t object, const Orvo::Math::Point3* origin,
                                              const Orvo::Math::Vector3* vector, JA_SMART_OBJECT_update_option update,
                                              tag_t* direction) {
    *direction = NULL_TAG;
    *direction = Orvo::Core::RunUndoable(
        [&] { return DIRR_create_doubles(object, static_cast<SO_update_option_t>(update), *origin, *vector); });
    return 0;
}

int JAX_DIRECTION_COLLECTION_enumerate(tag_t part, tag_t* tag, JAUTL_enum_state_s* state) {
    return JAUTL_PART__type_enumerate(part, DIRR_ENTITY_TYPE, tag, state);
}
