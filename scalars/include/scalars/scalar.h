// Scalars: numbers of a part with a dimensionality and a unit type (entity type
// 215), plain or computed by a definition (an expression, another scalar, the
// reciprocal of one, a curve parameter, face diagonals, a measurement). Every
// family reads a scalar through SCALAR_ask_double, which never evaluates. The
// classes are generated from the scalar schema ("scalars/SCALAR.h").
#pragma once

#include "bedrock/om.h"
#include "docu/so.h"
#include "core/es_scalar.h"

struct MTX4_s;

namespace Orvo {
class UNIT_type;
}

// Dimensionality of a scalar's value.
enum SCALAR_dim_option_t {
    SCALAR_dim_none = 0,
    SCALAR_dim_length = 1,
    SCALAR_dim_area = 2,
    SCALAR_dim_volume = 3,
    SCALAR_dim_mass = 4,
    SCALAR_dim_angle = 5,
    SCALAR_dim_force = 6
};

inline constexpr int SCALAR_ERR_WRONG_CLASS = 660008;       // not a scalar, or not expression-defined
inline constexpr int SCALAR_ERR_INTERPART_EXP = 1520023;    // an expression of another part
inline constexpr int SCALAR_ERR_NOT_ON_CURVE = 1520026;     // the point of a curve parameter is off the curve
inline constexpr int SCALAR_ERR_BAD_SCALE = 1520038;        // scale of an extracted scalar of another class
inline constexpr int SCALAR_ERR_RECIPROCAL_VALUE = 671723;  // reciprocal of a value below the length tolerance
// A value that is not finite, or a dimensionality outside SCALAR_dim_option_t
// (0 to 6): the public creators and setters refuse them with this before they
// make or write anything.
inline constexpr int SCALAR_ERR_INVALID_INPUT = 1520038;

// Start-up of the scalar module: two routing scalar definitions of the older
// build are declared moved to the routing schema, and entity type 215 maps to
// the scalar class.
void SCALAR_init_module();

// ---- Inside the family ----------------------------------------------------------------

// A new scalar entity in the part of `partOrObject` (a part or any object of it),
// condemned until its first update succeeds; with a definition class id other
// than -1 it gets an empty definition of that class.
tag_t SCALAR__create(tag_t partOrObject, int definitionClassId);
// Raw access (the class is verified only when checks are on); the setters mark
// the entity modified.
double SCALAR__ask_double(tag_t scalar);
void SCALAR__set_double(tag_t scalar, double value);
int SCALAR__ask_dimensionality(tag_t scalar);
void SCALAR__set_dimensionality(tag_t scalar, int dimensionality);
Orvo::UNIT_type* SCALAR__ask_unit_type(tag_t scalar);
void SCALAR__set_unit_type(tag_t scalar, Orvo::UNIT_type* unit);
// Returns when the tag names a scalar; else 660008 "%s %u is not of class SCALAR_c".
void SCALAR_check_scalar(tag_t scalar);

// ---- Public ------------------------------------------------------------------------

// A plain scalar holding the value, handed to the update with the option.
tag_t SCALAR_create_double(tag_t partOrObject, SO_update_option_t option, double value, int dimensionality);

// SCALAR_ask_double (the stored value; never evaluates): core/es_scalar.h.
// Writes the value of a plain scalar. A smart scalar is an assertion failure when
// checks are on; with checks off it is written and its next update recomputes it.
void SCALAR_set_double(tag_t scalar, double value);
// Writes the value of any scalar, smart ones too.
void SCALAR_set_double_blindly(tag_t scalar, double value);
int SCALAR_ask_dimensionality(tag_t scalar);
void SCALAR_set_dimensionality(tag_t scalar, int dimensionality);
// The unit the value is given in (a unit object of the scalar's part), null for none.
Orvo::UNIT_type* SCALAR_ask_unit_type(tag_t scalar);
void SCALAR_set_unit_type(tag_t scalar, Orvo::UNIT_type* unit);
// Whether the tag names a scalar (no error for other classes; false for the null
// tag, which is an assertion failure when checks are on).
bool SCALAR_is_scalar(tag_t tag);
// SCALAR_ask_exp (the expression of an expression-defined scalar): core/es_scalar.h.
// Scales a plain scalar by the matrix's scale s (element 15) as its dimensionality
// says: lengths by s, areas by s², volumes, masses and forces by s³, angles and
// plain numbers not at all (the entity is marked modified all the same). A smart
// scalar is left as it is; a dimensionality outside 0 to 6 is an internal error;
// a scaled value that is not finite raises SCALAR_ERR_INVALID_INPUT.
void SCALAR_transform(tag_t scalar, const MTX4_s* matrix);

// ---- Value scalars ------------------------------------------------------------------

// A scalar that follows an expression of its part. An expression of another part
// is refused with 1520023 "No interpart expressions allowed".
tag_t SCALAR_create_exp(tag_t partOrObject, SO_update_option_t option, tag_t expression, int dimensionality);
// A scalar that copies `source`, times the scale of a transform or the value of a
// scalar given as `scale` (0 for none; its class is checked at evaluation).
tag_t SCALAR_create_extract(tag_t partOrObject, SO_update_option_t option, tag_t source, tag_t scale,
                            int dimensionality);
// The parameter of the curve point closest to `point`, normalised so that the
// curve runs from 0 to 1 (dimensionality none).
tag_t SCALAR_create_curve_par(tag_t partOrObject, SO_update_option_t option, tag_t point, tag_t curve);
// Twice the summed diagonals of the faces' boxes. With option WithinModeling,
// occurrence faces are stored as their prototypes and, when there was one, an
// extracted scalar (length) of the new scalar is returned instead.
tag_t SCALAR_create_faces_dbl_diag(tag_t partOrObject, SO_update_option_t option, int count, const tag_t faces[]);
