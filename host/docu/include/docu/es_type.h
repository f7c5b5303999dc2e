// The numbered entity-kind query: an entity's type, telling infinite lines apart.
#pragma once

#include "bedrock/om.h"

// What es0022 answers for an infinite line: a line entity (type 3) of subtype 2,
// drawn and selected as unbounded (the older build has none).
inline constexpr int ES_LINE_INFINITE = 2;

// The entity type of a live entity (as RM_ask_entity_type), except ES_LINE_INFINITE
// for an infinite line; 0 for a null tag or one of no live object.
int es0022(const tag_t* entity);
