// The closest approach of a straight evaluator curve and an edge, in part units.
#pragma once

#include "bedrock/om_class.h"

struct CALC_CURVE_struct_s;

// The closest approach of the line segment that the evaluator curve `line`
// runs over (a line handle, such as kfp_c03 makes) and the edge (a host entity
// linked to a kernel edge): the point of the edge nearest to the segment and
// the distance between them, in part units. Returns 0, or with both outputs
// cleared PX_ERROR_bad_value (null arguments, a segment of no length or not
// finite), PX_ERROR_wrong_type (a curve that is no line, an entity that is no
// edge), PX_ERROR_no_kernel_entity, PX_ERROR_no_result or the kernel's error.
int pxclso(CALC_CURVE_struct_s* line, tag_t edge, double edge_point[3], double* distance);
