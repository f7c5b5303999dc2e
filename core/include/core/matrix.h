// The orientation-matrix entity (entity type 55) as plain functions: reading and
// writing its rows, ortho-normalising old data, and its start-up mapping. Arcs,
// conics, coordinate systems and planes refer to matrices by tag; a matrix stores
// its X and Y rows, Z is their cross product.
#pragma once

#include "bedrock/om.h"
#include "numera/types.h"

// Error codes of matrix entities.
inline constexpr int MATRIX_ERR_EDIT_OCCURRENCE = 660002;  // "Cannot edit occurrence matrix %u"
inline constexpr int MATRIX_ERR_NOT_MATRIX = 660008;       // "Tag %u is not a matrix entity"
inline constexpr int MATRIX_ERR_NOT_ORTHONORMAL = 660015;  // "Input matrix is not orthonormal"

// The matrix of a matrix entity or of an occurrence of one (carried into the
// assembly), built from its X and Y rows with MTX3_init.
void MATRIX_ask_matrix(tag_t matrix, MTX3_s* out);
// Stores the X and Y rows of an orthonormal matrix; any other is an internal error.
void MATRIX_set_matrix(tag_t matrix, const MTX3_s* in);
// The six stored values (X row, Y row). True for an occurrence, whose rows are
// carried into the assembly as directions; false for a matrix entity.
bool MATRIX_ask_raw_data(tag_t matrix, double data[6]);
// Stores six values as they are (no test of orthonormality); logged for undo. An
// occurrence raises MATRIX_ERR_EDIT_OCCURRENCE; a value that is not finite
// MATRIX_ERR_NOT_ORTHONORMAL, and nothing is written.
void MATRIX_set_raw_data(tag_t matrix, const double data[6]);

// Old data (versions below 32) may hold matrices that are not quite orthonormal:
// these make them so, keeping the X row's direction and the XY plane, and note
// each matrix changed in the host log. The part form answers false when the
// part's matrices are not loaded, true otherwise.
void MATRIX_ortho_normalize_single(tag_t matrix, int version);
bool MATRIX_ortho_normalize_all(tag_t part, int version);

// Start-up: entity type 55, subtype 0 is an Orvo::MATRIX, and the work coordinate
// system of the mathematics library (WCS_*) becomes the work part's own, kept by
// the part with one of its matrix entities (PART_ask_wcs_matrix).
void MATRIX_init_module();
