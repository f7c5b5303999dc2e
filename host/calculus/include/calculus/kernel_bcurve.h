// Library curves as kernel B-curves, for kernel queries (intersections and
// distances with faces) on them.
#pragma once

#include "calculus/records.h"

struct CALC_CURVE_struct_s;

// A new kernel B-curve with the record's knots and poles, coordinates times
// `scale` (part to kernel lengths), never periodic; the caller deletes it
// (TK_ENTITY_delete). 0 with *tag, or 1 (tag 0) when the record is unusable or
// the kernel refuses it.
int EVC_bcurve_to_kernel(const BCURVE_DATA* curve, double scale, int* tag);

// A new kernel B-curve (the caller deletes it with TK_ENTITY_delete) of the
// evaluator curve over its range, in kernel lengths (pxsfac): exact for lines,
// arcs, ellipses, parabolas and B-curves, as em0960 converts them. Its parameter
// is the B-curve form's, which need not be the evaluator's: callers locate points
// on the evaluator again. 0 with *tag, 1 when the curve has no B-curve form or
// the kernel refuses it (*tag 0).
int EVC_make_kernel_bcurve(CALC_CURVE_struct_s* curve, int* tag);
