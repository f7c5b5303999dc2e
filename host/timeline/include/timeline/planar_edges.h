// Whether a set of edges lies in one plane.
#pragma once

#include "bedrock/om.h"

// True when the edges (solid edges of a part, with kernel edges) lie in one
// plane within the length tolerance: then `normal` is the plane's unit normal
// and `point` a point of it (an end of the first edge), in part units. False
// for no edges, an edge without kernel edge, or edges that lie on one line
// (no plane of their own) or in no plane.
bool CMP_find_planar_normal(int count, const tag_t* edges, double normal[3], double point[3]);
