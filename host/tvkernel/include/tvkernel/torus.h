// Solid ring tori of the kernel interface, beside the primitives of tvkernel.h.
#pragma once

#include "tvkernel/tvkernel.h"

// A ring torus about the frame's axis, centred at its location: the major radius
// must exceed the minor one (TK_ERROR_bad_value), the minor be above the linear
// precision (TK_ERROR_degenerate). Its one face is closed in both directions.
TK_ERROR_t TK_BODY_create_solid_torus(double major_radius, double minor_radius, const TK_AXIS2_sf_s* basis_set,
                                      TK_ENTITY_t* body);
