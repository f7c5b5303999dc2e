// "OffsetCollection": offsets of a part made at a point with a vector. A creation
// that fails leaves nothing in the part.
#include "automation/ja_offset_collection.h"
#include "automation/ja_protocol.h"
#include "core/entity_types.h"
#include "core/undoable.h"
#include "docu/jautl.h"
#include "docu/so.h"
#include "scalars/offset.h"

int JAX_OFFSET_COLLECTION_create_offset(tag_t object, const Orvo::Math::Point3* point,
                                        const Orvo::Math::Vector3* vector, JA_SMART_OBJECT_update_option update,
                                        tag_t* offset) {
    *offset = NULL_TAG;
    *offset = Orvo::Core::RunUndoable(
        [&] { return OFFSET_create_doubles(object, static_cast<SO_update_option_t>(update), point, vector); });
    return 0;
}

int JAX_OFFSET_COLLECTION_enumerate(tag_t part, tag_t* tag, JAUTL_enum_state_s* state) {
    return JAUTL_PART__type_enumerate(part, OFFSET_ENTITY_TYPE, tag, state);
}
