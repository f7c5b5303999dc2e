// Curve definitions of the evaluator library: the record the evaluator keeps of
// the curve entity a handle was made from (its tag and the handle kind). Callers
// treat it as opaque; it travels with the evaluator curve of the same tag, made,
// copied and freed beside it. Records are evaluator memory (owner "ev").
#pragma once

#include <cstdint>

struct CURVE_DEF;

// A new definition of the curve entity `tag` whose evaluator handle is of kind
// `type` (CALC_CURVE_LINE ... CALC_CURVE_CALLBACK). Null for the null tag or a
// kind that is no handle kind.
CURVE_DEF* df_curve_initialize(unsigned int tag, int32_t type);
// A new copy; null for null.
CURVE_DEF* df_copy_curve(const CURVE_DEF* definition);
// Frees a definition (null accepted).
void df_curve_free(CURVE_DEF* definition);
