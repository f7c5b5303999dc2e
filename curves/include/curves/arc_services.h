// Services of arc entities (entity type 5): the start-up mapping of type 5 and the
// writers of an arc's record (start and end angle, centre in the coordinates of
// the arc's matrix, radius) and of its matrix.
//
// The arc record, six doubles: start angle, end angle (radians), centre x, y, z
// relative to the arc's matrix, radius. The setters leave a smart arc unchanged
// without an error (its definition owns its geometry) and raise 660008
// "%s %u is not of class ARC_c" for a tag that is no arc.
#pragma once

#include "bedrock/om.h"
#include "numera/types.h"

// Maps entity type 5, every subtype, to ARC.
void ARC_init_module();

void ARC_set_parameters(tag_t arc, const double angles[2]);
void ARC_set_center(tag_t arc, const Orvo::Math::Point3& centre);
void ARC_set_radius(tag_t arc, double radius);
void ARC_set_data(tag_t arc, const double data[6]);
// The record, then the matrix through ARC__set_csys_matrix.
void ARC_set_data_and_csys_matrix(tag_t arc, const double data[6], tag_t matrix);
// Gives an arc its matrix. A matrix of the work part is taken as it is; a matrix
// of the root part (or an occurrence of one there) is brought into the work part:
// the prototype when it lies in the work part, else a new matrix whose rows are
// taken back through the work occurrence. Any other matrix raises 660007.
void ARC__set_csys_matrix(tag_t entity, tag_t matrix);
