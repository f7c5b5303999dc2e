// Entity services of planes: a classic plane made from an origin and a matrix, and
// the origin and normal of a classic plane or a datum plane, also through an
// occurrence. Plane data are six doubles: origin x, y, z, then the unit normal.
#pragma once

#include "bedrock/om.h"

// A new plane (Orvo::PLANE, entity type 46) without definition in the work part:
// a new matrix entity of the nine values (rows X, Y, Z) becomes its matrix, and its
// record holds the origin and the matrix's Z row as the normal. An origin that is
// not finite is refused with PLANE_ERR_INVALID_INPUT (1520038) and a matrix that is
// not orthonormal (or not finite) with 660015, both before anything is made.
void ES_create_plane(const double origin[3], const double matrix[9], tag_t* plane);
// Origin and normal of a plane (its record) or of a datum plane (its point and
// direction); of an occurrence, the prototype's carried into the assembly (the
// origin as a point, in the assembly's units, the normal as a direction). Anything
// else is an internal error "Invalid object of type %u passed to ES_ask_plane_data "
// (trailing blank included), nothing written.
void ES_ask_plane_data(tag_t plane, double data[6]);
