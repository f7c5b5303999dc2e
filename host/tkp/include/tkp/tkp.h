// Kernel-curve helpers of the host over the kernel interface (tvkernel).
#pragma once

#include "tvkernel/tvkernel.h"

// The positions of a kernel curve at the two ends of its parameter interval, in
// kernel coordinates. TK_ERROR_no_errors on success; otherwise the kernel's error
// (a null or dead entity, a curve without finite interval) and both outputs zero.
TK_ERROR_t TKP_CURVE_eval_end_points(TK_ENTITY_t curve, double start[3], double end[3]);
