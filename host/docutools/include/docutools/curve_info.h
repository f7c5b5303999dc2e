// The record of a curve that curve trimming takes: the entity with its evaluator
// curve and the evaluator library's curve definition. The wireframe curve library
// makes, copies and frees it (curve_info_initialize, curve_info_copy,
// curve_info_free); the field order is shared with the trimming services here.
#pragma once

#include <cstdint>

#include "bedrock/om.h"
#include "calculus/curve_def.h"
#include "calculus/evaluator.h"

struct CURVE_INFO {
    CALC_CURVE_struct_s* curve;  // evaluator curve of `eid` (null when has_curve is 0)
    CURVE_DEF* curve_def;        // curve definition of `eid` (null when has_curve is 0)
    tag_t eid;                   // the entity
    int32_t has_curve;           // 1 when eid is a curve and both evaluator objects exist
};
