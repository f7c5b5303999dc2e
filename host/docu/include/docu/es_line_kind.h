// The kind of a line entity: bounded or unbounded (an infinite line, a line
// entity of subtype 2 that is drawn and selected as unbounded).
#pragma once

#include "bedrock/om.h"

inline constexpr int ES_LINE_BOUNDED = 1;
inline constexpr int ES_LINE_INFINITE = 2;

// ES_LINE_INFINITE for a live line entity (type 3) of subtype 2, ES_LINE_BOUNDED
// for any other live line entity, 0 for anything else (0 and dead tags included).
int es0022(const tag_t* entity);
