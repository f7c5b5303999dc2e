// Scalars: numbers of a part with a dimensionality (entity type 215), plain or
// computed by a definition (an expression, another scalar). These are the
// services the point, direction and spline families read and create scalars
// with; the class is generated from the scalar schema ("scalars/SCALAR.h").
#pragma once

#include "bedrock/om.h"
#include "docu/so.h"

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

// Start-up of the scalar module: two routing scalar definitions of the older
// build are declared moved to the routing schema, and entity type 215 maps to
// the scalar class.
void SCALAR_init_module();

// A new scalar entity in the part of `partOrObject` (a part or any object of it),
// condemned until its first update succeeds; with a definition class id other
// than -1 it gets an empty definition of that class.
tag_t SCALAR__create(tag_t partOrObject, int definitionClassId);
// Returns when the tag names a scalar; else 660008 "%s %u is not of class SCALAR_c".
void SCALAR_check_scalar(tag_t scalar);

// A plain scalar holding the value, handed to the update with the option.
tag_t SCALAR_create_double(tag_t partOrObject, SO_update_option_t option, double value, int dimensionality);
// A scalar driven by the expression (of the scalar's part).
tag_t SCALAR_create_exp(tag_t partOrObject, SO_update_option_t option, tag_t expression, int dimensionality);

// The stored value; never evaluates.
double SCALAR_ask_double(tag_t scalar);
// Writes the value of a plain scalar (at checking levels above 0 a smart scalar
// is an assertion failure).
void SCALAR_set_double(tag_t scalar, double value);
// Writes the value of any scalar, smart ones too.
void SCALAR_set_double_blindly(tag_t scalar, double value);
int SCALAR_ask_dimensionality(tag_t scalar);
void SCALAR_set_dimensionality(tag_t scalar, int dimensionality);
// Whether the tag names a scalar (no error for other classes).
bool SCALAR_is_scalar(tag_t tag);
// The expression of an expression-defined scalar; 660008
// "%s %u is not of class SCALAR_exp_parms_c" for a scalar defined otherwise.
tag_t SCALAR_ask_exp(tag_t scalar);
