// Entity services of orientation matrices: making a matrix entity in a part (or
// finding an existing one that matches under a mode), and reading its elements.
// Every family that stores an orientation (arcs, conics, coordinate systems,
// planes) makes its matrix here.
#pragma once

#include "bedrock/om.h"
#include "numera/types.h"

// A matrix that is not orthonormal.
inline constexpr int ES_ERR_NOT_ORTHONORMAL = 660015;

// Matching modes of the matrix search: the Z axes agree (1); the Z axes are
// opposite or else agree (2; an agreeing match answers 1); the whole matrix agrees
// (3). Mode 3 never searches: it always makes a new matrix, and the answer 3 tells
// that one was made. Elements are compared within 1e-10.
inline constexpr int ES_MATRIX_SAME_Z = 1;
inline constexpr int ES_MATRIX_OPPOSITE_OR_SAME_Z = 2;
inline constexpr int ES_MATRIX_NEW = 3;

// The mode under which an existing matrix of the part matched (its tag in
// `matrix`), or 3 with a new matrix. Raises ES_ERR_NOT_ORTHONORMAL, before any
// search or creation, for nine values that are not an orthonormal matrix.
int ES_create_matrix_in_part(tag_t part, const double values[9], int mode, tag_t* matrix);
// A new matrix in the work part (mode 3); es5500 is its numbered form.
void ES_create_matrix(const double values[9], tag_t* matrix);
void es5500(const double values[9], tag_t* matrix);
// The first orthonormal matrix of the part that matches under the mode: the mode
// it matched under (see above), with its tag; 0 and tag 0 when none matches. A
// candidate that is skipped (not orthonormal) but whose Z axis agreed under mode 2
// has already narrowed the search to mode 1: later candidates must agree in Z.
int ES_ask_matrix_exists_in_part(tag_t part, const MTX3_s* values, int mode, tag_t* matrix);

// The nine elements of a matrix entity or occurrence (rows X, Y, Z), also copied
// into the matrix field of the legacy record acom; es5510 is its numbered form.
void ES_ask_elements_of_matrix(tag_t matrix, double values[9]);
void es5510(const tag_t* matrix, double values[9]);
// The matrix itself (one service under two names).
void ES_ask_mtx3_of_matrix(tag_t matrix, MTX3_s* values);
void ES_ask_data_of_matrix(tag_t matrix, MTX3_s* values);
// The six stored values (rows X and Y; an occurrence's carried into the assembly).
void ES__ask_real_data_of_matrix(tag_t matrix, double data[6]);
// Whether the matrix's six values equal the given ones within 1e-10, and so the
// matrices made from them.
bool ES__is_real_data_of_matrix(tag_t matrix, const double data[6]);
