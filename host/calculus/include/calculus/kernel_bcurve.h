// A B-curve record handed to the kernel as a kernel B-curve.
#pragma once

#include "calculus/records.h"

// A new kernel B-curve with the record's knots and poles, coordinates times
// `scale` (part to kernel lengths), never periodic; the caller deletes it
// (TK_ENTITY_delete). 0 with *tag, or 1 (tag 0) when the record is unusable or
// the kernel refuses it.
int EVC_bcurve_to_kernel(const BCURVE_DATA* curve, double scale, int* tag);
