// Host curve entities from kernel edges.
#pragma once

#include "bedrock/om_class.h"

// The kernel's code for an edge that is too short to carry a curve of its own.
inline constexpr int KFP_ERROR_short_edge = 1064;

// Makes the curve entity of the work part that runs along the kernel edge, as
// pxtccu_new makes it from the edge's curve over the edge's interval (exact for
// lines, circles and ellipses, a cubic B-curve within `tolerance`, part units,
// otherwise). An edge running through the seam of a periodic curve gives one
// curve through it. 0 with the entity in *curve; otherwise *curve 0 and a
// status: KFP_ERROR_short_edge for an edge shorter than the tolerance,
// PX_ERROR_bad_value for a null output or a tolerance that is not a positive
// number, a kernel error where the edge or its curve cannot be read, else
// pxtccu_new's status. Nothing is left behind on failure.
int kfp_ps_edge(int edge, double tolerance, tag_t* curve);
