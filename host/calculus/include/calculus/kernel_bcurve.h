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

// The kernel B-curve of the evaluator curve as EVC_make_kernel_bcurve makes it,
// shared: made once per B-curve form (its knots, poles, order and closure and the
// part-to-kernel factor, all compared exactly) and kept for the next call that
// asks for the same form, so a changed curve never meets the kernel curve of its
// old form. The kernel curve belongs to the store: the caller neither deletes
// nor changes it, and uses it only until its next call of this function (which
// may drop the least recently used curves to stay within its bounds) or of
// EVC_release_kernel_bcurves. A store that finds its curve deleted makes it
// again. 0 with *tag, 1 as EVC_make_kernel_bcurve (*tag 0).
int EVC_share_kernel_bcurve(CALC_CURVE_struct_s* curve, int* tag);

// Deletes every shared kernel B-curve (the kernel session's count of entities
// includes those kept).
void EVC_release_kernel_bcurves();
