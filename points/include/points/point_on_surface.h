// Queries of points defined on a face: whether a point is one, and its face and
// the two scalars of its parameters.
#pragma once

#include "bedrock/om.h"

// True when the point is a smart object defined on a face or surface
// (Orvo::POINT_on_surface_parms or Orvo::POINT_on_surf_parms, subclasses included).
bool POINT_is_on_surface(tag_t point);
// The face and the u and v scalars of such a point; all three 0 for other points.
void POINT_ask_surface_parms(tag_t point, tag_t* face, tag_t* u, tag_t* v);
