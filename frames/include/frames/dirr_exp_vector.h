// Directions along the value of a vector expression of the rule language,
// anchored at a point or at the origin.
#pragma once

#include "docu/exp_vector.h"
#include "docu/so.h"

// A direction in the part of `expression` along its vector (reversed when `flip`),
// anchored at `point` (0 for the origin), updated with `option`. A null expression
// or a point that is no live point is refused with DIRR_ERR_INVALID_INPUT and
// nothing is made; a zero vector fails the first update with 1520008.
tag_t DirrCreateExpVector(SO_update_option_t option, tag_t point, Orvo::ExpKq::ExpVector* expression, bool flip);

// The definition of an expression direction: `expression` and `flip` are set to
// null and false first; when `dirr` is defined by a vector expression, its point,
// expression and flip are written. `point` is written only then: callers set it
// beforehand.
void DirrGetExpVectorParms(tag_t dirr, tag_t* point, Orvo::ExpKq::ExpVector** expression, bool* flip);
