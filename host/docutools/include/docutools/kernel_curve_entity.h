// Host curve entities from kernel curves: the entity of the kind that matches
// the kernel curve, in part units.
#pragma once

#include "calculus/evaluator.h"
#include "docutools/docutools.h"

// Makes the curve entity of the work part that runs as the kernel curve does
// over [range[0], range[1]] (kernel interface parameters, increasing, inside
// the curve's interval), through the installed curve-entity maker (kcrvev).
// Lines become lines, circles arcs and ellipses ellipse conics, each exact; a
// kernel B-curve becomes the same B-curve (checked to run along it within the
// kernel's linear precision); any other curve (an intersection curve) becomes a
// cubic B-curve fitted within the kernel's linear precision where that is
// tighter than `tolerance` (part units) and can be reached, else within
// `tolerance`. Lengths are converted with the
// kernel-to-part factor of pxsfac, as the kernel curves' evaluators do.
// `option`, `continuity` and `reserved` are the host's conversion options; the
// one conversion made here reads none of them.
// Returns the new curve's evaluator (the caller frees it with EVC_free), the
// entity in *entity and 0 in *status; otherwise null, entity 0 and a non-zero
// status: PX_ERROR_bad_value for a tolerance or range that is not finite or
// positive, PX_ERROR_wrong_type for a tag that is no kernel curve, the kernel's
// error where the curve cannot be read there, PX_ERROR_no_result when no fit
// within the tolerance is found, else the maker's status.
CALC_CURVE_struct_s* pxtccu_new(int curve, double tolerance, int option, const int continuity[2], int reserved,
                                const double range[2], tag_t* entity, int* status);
// The evaluator pxtccu_new makes its entity from, without the entity: the same
// curve over the same range, the same refusals and statuses (but for those of
// the entity maker). The caller frees it with EVC_free.
CALC_CURVE_struct_s* pxtccu_evaluator(int curve, double tolerance, const double range[2], int* status);
