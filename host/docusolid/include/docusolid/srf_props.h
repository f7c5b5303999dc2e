// The point, unit normal and bending sense of a face at surface parameters.
#pragma once

#include "bedrock/om_class.h"

// The face's point at the surface parameters uv (the kernel's, as the face's
// evaluator surface has them) in part units, the unit normal of the face there
// (oriented like the face) and an orientation flag: 1 when the face bends away
// from that normal (the normal points away from the centre of curvature, as on
// the outside of a solid cylinder or sphere), 0 when it bends towards it or is
// flat there. The bend is judged by the normal curvatures along the two
// parameter directions (their sum), a direction without extent (a sphere's
// pole) left out. `kernelFace` is the face's kernel tag
// (ES_solid_ask_tavrid_tag); it must be a valid kernel entity. 0, or a code of
// docusolid/face_props.h with the outputs cleared.
int SRF_PROPS_ask_normal(int kernelFace, tag_t face, const double uv[2], double point[3], double normal[3],
                         int* orientation);
