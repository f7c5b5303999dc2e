// The frame of an object: the orientation matrix and origin of a plane or datum
// plane, as the listing and the coordinate-system queries read them, and of any
// object that keeps an orientation matrix.
#pragma once

#include "bedrock/om.h"

// Entity types of classic planes and datum planes (the library names them
// ES_PLANE_TYPE and DPLANE_TYPE and checks that they agree), and of coordinate
// systems.
inline constexpr int PX_PLANE_TYPE = 46;
inline constexpr int PX_DATUM_PLANE_TYPE = 197;
inline constexpr int PX_CSYS_TYPE = 45;

// Codes of v6071 and v6047.
inline constexpr int PX_PLANE_FRAME_NOT_PLANE = 1;  // the tag names no plane entity (nothing written)
inline constexpr int PX_OBJECT_FRAME_NONE = 2;      // the object keeps no orientation matrix (nothing written)

// The orientation matrix (nine doubles, rows X, Y, Z; Z is the normal) and the
// origin of a plane or datum plane entity, absolute: the rows of its matrix
// entity and the first three reals of its record (both kinds keep their point
// there). An occurrence answers its prototype's frame carried into the assembly
// (the origin as a point, in the assembly's units, the rows as directions). 0, or
// the code above.
int v6071(tag_t plane, double matrix[9], double origin[3]);

// The frame of any entity that keeps an orientation matrix: the rows of its
// matrix entity, and as origin the origin of a coordinate system (the first three
// reals of its record) or, for every other entity (arcs, conics, planes and the
// rest, whose data are given relative to their matrix), the absolute origin, where
// the frame of their relative data lies. An occurrence answers as v6071's does.
// 0, or PX_OBJECT_FRAME_NONE for an object without a matrix.
int v6047(tag_t object, double matrix[9], double origin[3]);
