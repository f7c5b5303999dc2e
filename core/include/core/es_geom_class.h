// The legacy geometry class of an entity: whether it is a point, a curve or a
// kernel edge, as the entity services classify it.
#pragma once

#include "bedrock/om.h"

// Classes of es0017.
inline constexpr int ES_GEOM_CLASS_POINT = 0;   // a point entity
inline constexpr int ES_GEOM_CLASS_CURVE = 1;   // a line, arc, conic or B-curve entity
inline constexpr int ES_GEOM_CLASS_EDGE = 7;    // the entity of a kernel edge
inline constexpr int ES_GEOM_CLASS_OTHER = -1;  // anything else (0 and dead tags included)

// The class of *entity, an occurrence classified as its prototype. `option` is
// not read (callers pass 0).
int es0017(const tag_t* entity, const int* option);
