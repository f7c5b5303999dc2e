// How a constraint plane's definition solves its record; the two builds differ
// (plane_record_solve.cpp).
#pragma once

#include "solidshape/constr_plane.h"

// Solves the record and stores the solved plane in it; the status word of the
// store (0, 1 solved, 2, or -1).
int PLANE_CONSTR__solve_record(CONSTR_MNGMT_data_t* data);
