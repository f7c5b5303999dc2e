// The constraint manager's sizing of plane rectangles and its reading of linear
// geometry.
#pragma once

#include "bedrock/om_class.h"
#include "numera/types.h"

// Sizing modes of get_plane_size.
inline constexpr int PLANE_SIZE_EXTENT = 0;   // the rectangle spans the box's extent on the plane
inline constexpr int PLANE_SIZE_CENTRED = 3;  // the rectangle is centred on the origin and reaches the box

// The four corners c0, c1, c2, c3 (twelve doubles, around the rectangle: c0-c1 one
// side along the matrix's X row, c0-c3 the other along its Y row) of a rectangle on
// the plane through `origin` with orientation `matrix` that covers the box (six
// doubles: minimum x, y, z, maximum x, y, z) projected onto the plane, each side
// widened by `factor` of the longer side at both ends. PLANE_SIZE_CENTRED makes the
// rectangle symmetric about the origin; any other mode spans the projected extent.
// A box that projects onto the origin alone gives four corners at the origin.
// `reserved` and `flag` are accepted and not read. 0, or 1 for input that is null
// or not finite (the corners then all at the origin when it is finite).
int get_plane_size(int reserved, const double box[6], int mode, const MTX3_s* matrix, const double origin[3],
                   double factor, bool flag, double corners[12]);

// Two points on a linear entity (a line or other curve entity: the ends of its
// range; a solid edge: its vertices), the unit direction from the first to the
// second and two further values (both 0 here). `within_modeling` is accepted and
// not read. 0, or 1 when the entity has no ends or they coincide (nothing written).
int CONSTR_MNGMT__get_linear_geometry(tag_t entity, bool within_modeling, double start[3], double end[3],
                                      double direction[3], int* first, int* second);
