// The frame of a plane entity: its orientation matrix and origin, as the listing
// and the coordinate-system queries read them.
#pragma once

#include "bedrock/om.h"

// Entity type of classic planes (the library names it ES_PLANE_TYPE and checks
// that the two agree).
inline constexpr int PX_PLANE_TYPE = 46;

// Codes of v6071.
inline constexpr int PX_PLANE_FRAME_NOT_PLANE = 1;  // the tag names no plane entity (nothing written)

// The orientation matrix (nine doubles, rows X, Y, Z; Z is the normal) and the
// origin of a plane entity, absolute. An occurrence of a plane answers its
// prototype's frame carried into the assembly (the origin as a point, in the
// assembly's units, the rows as directions). 0, or the code above.
int v6071(tag_t plane, double matrix[9], double origin[3]);
