// An evaluator curve as a kernel B-curve, for kernel queries (intersections and
// distances with faces) on the library's curves.
#pragma once

struct CALC_CURVE_struct_s;

// A new kernel B-curve (the caller deletes it with TK_ENTITY_delete) of the
// curve over its range, in kernel lengths (pxsfac): exact for lines, arcs,
// ellipses, parabolas and B-curves, as em0960 converts them. Its parameter is
// the B-curve form's, which need not be the evaluator's: callers locate points
// on the evaluator again. 0 with *tag, 1 when the curve has no B-curve form or
// the kernel refuses it (*tag 0).
int EVC_make_kernel_bcurve(CALC_CURVE_struct_s* curve, int* tag);
