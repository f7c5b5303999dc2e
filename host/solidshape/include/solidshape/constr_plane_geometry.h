// Setting a plane method's defining objects into a constraint-manager record.
#pragma once

#include "solidshape/constr_plane.h"

// The record's constraints become the `count` objects in order: each entry names
// its object and the geometry code of what the solver reads of it (a point, a
// line, a plane or face, a direction, else CONSTR_GEOM_OTHER); an entry that
// already held a constraint keeps its kind, side value and value; a new one is
// classified by the record's method (its kind in the method's set that fits the
// geometry, CONSTR_MNGMT_classify_constraint), else a "through" constraint.
// Entries beyond the count are cleared. More objects than
// CONSTR_MNGMT_MAX_CONSTRAINTS, or a negative count, raise CONSTR_ERR_BAD_RECORD
// changing nothing.
void CONSTR_MNGMT_plane_set_geometry(CONSTR_MNGMT_data_t* data, int count, const tag_t* objects);
