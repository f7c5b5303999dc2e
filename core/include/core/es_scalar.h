// The value and expression of a scalar as the families below the scalar family
// read them (the arc definitions read their radius and angles, the constraint
// records their values). The scalars themselves, and these readers, are defined
// with the scalar family.
#pragma once

#include "bedrock/om.h"
#include "docu/so.h"

// The stored value; never evaluates.
double SCALAR_ask_double(tag_t scalar);
// The expression of an expression-defined scalar; 660008
// "%s %u is not of class SCALAR_exp_parms_c" for a scalar defined otherwise.
tag_t SCALAR_ask_exp(tag_t scalar);

// The scalar creators that the constraint-defined curves call for the values they
// make (defined with the scalar family, scalars/scalar.h, where they are described).
tag_t SCALAR_create_double(tag_t partOrObject, SO_update_option_t option, double value, int dimensionality);
tag_t SCALAR_create_exp(tag_t partOrObject, SO_update_option_t option, tag_t expression, int dimensionality);
// Writes the value of a plain scalar (the extension a limited end came to).
void SCALAR_set_double(tag_t scalar, double value);
