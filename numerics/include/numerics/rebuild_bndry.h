// Boundary data of the surface rebuild: the point lists sampled along the
// boundary curves (with the walls' positions, normals and derivatives where a
// curve lies on its wall), the evaluation call-back of boundary curves, the
// feasibility review of the curves kept, the maps that unify the parameters
// at which the curves of one direction meet the cross curves, the continuity
// check of a curve against its wall, and the refinement of a side's list at
// a new surface knot with the matching update of the fit's data points.
//
// Statuses: 0 success, -2 bad input or a failed geometric step; statuses of
// the services called are passed on. Nothing is raised.
#pragma once

#include "calculus/evaluator.h"
#include "calculus/near_point.h"
#include "calculus/records.h"
#include "numerics/ffm_records.h"

// Evaluation call-back of the boundary construction: (curve, parameter
// in/out, count, derivative order, position out, derivatives out (3 per
// order, may be null for order 0), status out).
using REBUILD_eval_crv_fn = void (*)(void* curve, double* parameter, int count, int order, double position[3],
                                     double* derivatives, int* status);

// The rebuild's call-back over an evaluator curve (CALC_CURVE_struct_s*):
// the parameter is normalised onto the curve's range ([0, 1] for start to
// start + span) and replaced in place by the curve's own parameter; the
// derivatives are with respect to the curve's own parameter. A count other
// than 1 sets -2 and touches nothing else; a failed evaluation sets its
// status (the outputs are then zero).
void REBUILD_eval_crv_cb(void* curve, double* parameter, int count, int order, double position[3], double* derivatives,
                         int* status);
