// The modelling transforms of the move operations: a rotation by an angle about
// an axis, a translation by a distance along a direction, a translation from one
// point to another and the rotation that turns an axis onto a vector; each is an
// object the caller asks for its matrix and frees with TRANS_delete. The
// geometry of the axes, directions and points they are given by tag is read
// through the reader the library installs (TRANS_set_geometry_reader); without
// one, or for a tag the reader cannot read, the creators answer null.
#pragma once

#include "bedrock/om.h"
#include "numera/types.h"

namespace Orvo {
class EXP_expression;
}

// Error of the modelling transforms: an axis and a vector that do not meet or
// run parallel. Its text is DFO_error_get_msg's.
inline constexpr int DFO_ERR_AXIS_VECTOR = 3190041;

// How the transforms read the objects they are given: each answers false when
// the tag names nothing of its kind (outputs then unspecified).
struct TRANS_geometry_reader_s {
    bool (*axis)(tag_t axis, double point[3], double direction[3]);         // point and direction of an axis
    bool (*direction)(tag_t direction, double point[3], double vector[3]);  // anchor and vector of a direction
    bool (*point)(tag_t point, double coords[3]);                           // coordinates of a point
};
// Installs the reader (copied); null uninstalls it.
void TRANS_set_geometry_reader(const TRANS_geometry_reader_s* reader);

struct TRANS_ANGLE_parm;
struct TRANS_DIST_parm;
struct TRANS_P_TO_P_parm;
struct TRANS_A_TO_A_parm;

// The rotation by the expression's value (degrees, right-handed) about the axis.
TRANS_ANGLE_parm* TRANS_angle_create(tag_t axis, const Orvo::EXP_expression* angle);
// The translation by the expression's value along the unit direction.
TRANS_DIST_parm* TRANS_dist_create(tag_t direction, const Orvo::EXP_expression* distance);
// The translation from one point to the other.
TRANS_P_TO_P_parm* TRANS_pp_create(tag_t from, tag_t to);
// The rotation about the line through the crossing of the axis and the vector's
// line, along axis x vector, that turns the axis direction onto the vector.
// Raises DFO_ERR_AXIS_VECTOR when the two lines do not meet in one point (parallel,
// skew or the same line); null when a tag cannot be read.
TRANS_A_TO_A_parm* TRANS_aa_create(tag_t axis, tag_t vector);

// The motion (rows X, Y, Z with the translation in column 3, last row 0, 0, 0, 1);
// null for a null object. It lives as long as its object.
const MTX4_s* TRANS_angle_ask_matrix(const TRANS_ANGLE_parm* parm);
const MTX4_s* TRANS_dist_ask_matrix(const TRANS_DIST_parm* parm);
const MTX4_s* TRANS_pp_ask_matrix(const TRANS_P_TO_P_parm* parm);
const MTX4_s* TRANS_aa_ask_matrix(const TRANS_A_TO_A_parm* parm);

// Frees any of the objects above; null is allowed.
void TRANS_delete(TRANS_ANGLE_parm* parm);
void TRANS_delete(TRANS_DIST_parm* parm);
void TRANS_delete(TRANS_P_TO_P_parm* parm);
void TRANS_delete(TRANS_A_TO_A_parm* parm);

// Whether the vectors of two directions are parallel (opposite ones included,
// within Numera::kAngleTolerance as the sine); false when either cannot be read.
bool DFO_util_is_parallel_2(tag_t direction0, tag_t direction1);
// The text of an error of the modelling transforms; an empty text for a code it
// does not know.
const char* DFO_error_get_msg(int code);
