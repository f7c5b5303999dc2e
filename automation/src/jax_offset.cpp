// "Offset": an offset's vector read and, for an offset no definition computes,
// written; the reversal of its direction.
#include "automation/ja_offset.h"
#include "automation/ja_protocol.h"
#include "docu/so.h"
#include "docu/update.h"
#include "instances/occ.h"
#include "scalars/offset.h"

// The definition decides what reversing means (a plain offset negates its vector,
// a curvature offset toggles its flip); one driven by directions, distances,
// scalars or another offset is reversed through those: success false, result 0,
// nothing logged. An occurrence is refused like every write.
int JAX_OFFSET_reverse_direction(tag_t object, bool* success) {
    *success = false;
    if (OCC_is_occurrence(object)) return JA_ERR_OCCURRENCE;
    *success = OFFSET_flip_direction(object);
    if (*success) UPDATE_log_entity_changed(object);
    return 0;
}

// An occurrence is read through its prototype; the class is verified by the
// offset family at every checking level.
int JAX_OFFSET_get_vector(tag_t object, Orvo::Math::Vector3* vector) {
    *vector = OFFSET_ask_offset(JA__prototype_of(object));
    return 0;
}

// A direct write: an occurrence (its vector is its prototype's) and an offset a
// definition computes are refused; the offset is logged as changed so that what
// depends on it follows at the next update.
int JAX_OFFSET_set_vector(tag_t object, const Orvo::Math::Vector3* vector) {
    if (OCC_is_occurrence(object)) return JA_ERR_OCCURRENCE;
    if (SO_is_so(object)) return JA_ERR_SMART_OBJECT;
    OFFSET_set_offset(object, vector);
    UPDATE_log_entity_changed(object);
    return 0;
}
