// The constraints of a constraint-defined datum plane as this library and the
// plane family exchange them: a list of the plain constraint records of
// abc_recipe.h (type, geometry, value and, for a point on a curve, its help data).
// The plane data owns its records: ABC_clean_plane_data frees them.
#pragma once

#include "solidshape/abc_recipe.h"

struct CURVE_ABC_plane_data_s {
    ABC_constraint_list constraints;  // records made by ABC_init_constraint, in order
};

// A new record with the constraint's type, geometry and value, appended to the list.
CURVE_ABC_constraint_s* ABC_plane_data_push(CURVE_ABC_plane_data_s* data, int type, tag_t geometry, double value);
// Frees the records and empties the list (null accepted).
void ABC_clean_plane_data(CURVE_ABC_plane_data_s* data);
