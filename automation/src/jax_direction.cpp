// "Direction": a direction's vector and origin read and, for a direction no
// definition computes, written; its sense and its reversal. The tag goes to the
// direction services as it is given: an occurrence is neither mapped to its
// prototype nor refused here, so the services' own class check answers for it.
#include "automation/ja_direction.h"
#include "automation/ja_protocol.h"
#include "bedrock/error.h"
#include "docu/so.h"
#include "docu/update.h"
#include "frames/dirr.h"

namespace {

constexpr int kForward = 0;
constexpr int kReverse = 1;

// The older build writes a smart direction too, and logs none of its writes.
void RefuseSmart(tag_t direction) {
#ifndef FIGUR_OLDER_BUILD
    if (SO_is_so(direction)) ERROR_raise(__FILE__, __LINE__, JA_ERR_SMART_OBJECT, "Not valid for SO");
#endif
}

void LogChanged(tag_t direction) {
#ifndef FIGUR_OLDER_BUILD
    UPDATE_log_entity_changed(direction);
#endif
}

}  // namespace

int JAX_DIRECTION_reverse_direction(tag_t object, bool* success) {
    *success = DIRR_flip_direction(object);
    if (*success) LogChanged(object);
    return 0;
}

// Reverse only for a smart direction whose definition is flipped.
int JAX_DIRECTION_get_sense(tag_t object, int* sense) {
    *sense = SO_is_so(object) && DIRR_is_flipped(object) ? kReverse : kForward;
    return 0;
}

int JAX_DIRECTION_get_vector(tag_t object, Orvo::Math::Vector3* vector) {
    *vector = DIRR_ask_direction(object);
    return 0;
}

int JAX_DIRECTION_get_origin(tag_t object, Orvo::Math::Point3* origin) {
    *origin = DIRR_ask_point(object);
    return 0;
}

int JAX_DIRECTION_set_origin(tag_t object, const Orvo::Math::Point3* origin) {
    RefuseSmart(object);
    DIRR_set_point(object, *origin);
    LogChanged(object);
    return 0;
}

int JAX_DIRECTION_set_vector(tag_t object, const Orvo::Math::Vector3* vector) {
    RefuseSmart(object);
    DIRR_set_direction(object, *vector);
    LogChanged(object);
    return 0;
}
