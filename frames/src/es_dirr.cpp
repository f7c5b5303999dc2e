// The direction services the families below the directions call (core/es_dirr.h).
#include "core/es_dirr.h"

#include "frames/dirr.h"

bool ES_is_direction(tag_t tag) { return DIRR_is_dirr(tag); }

Orvo::Math::Vector3 ES_ask_direction_vector(tag_t direction) { return DIRR_ask_direction(direction); }
Orvo::Math::Point3 ES_ask_direction_point(tag_t direction) { return DIRR_ask_point(direction); }
