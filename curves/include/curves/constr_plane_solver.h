// The library's side of the plane solver: constraint-defined planes hand their
// record to the constraint manager here and get the solved plane back.
#pragma once

#include "solidshape/constr_plane.h"

// Starts the constraint manager's solver (CONSTR_MNGMT_init_zw_solver), once at the
// planes' start-up.
void CONSTR_PLANE_register_solver();
// Solves the plane held in the record: keeps the current plane as the previous
// one, solves (CONSTR_MNGMT_plane_evaluate) and stores the solved plane. A
// non-zero solver error is raised with "Error during evaluate". Returns the
// solver's status 0, 1 (solved) or 2, any other as -1.
int CONSTR_PLANE_evaluate(CONSTR_MNGMT_data_t* data);
// Copies the current plane block (origin, normal, matrix and the six words after
// them) into the previous-plane block.
void CONSTR_PLANE_keep_previous_plane(CONSTR_MNGMT_data_t* data);
// Stores a solve: a non-zero error is raised ("Error during evaluate"), the record
// unchanged; otherwise the point, normal and matrix become the current plane and
// the status is returned with 0, 1 and 2 passed on and any other as -1.
int CONSTR_PLANE_store_solved_plane(int status, int error, CONSTR_MNGMT_data_t* data, const double point[3],
                                    const double normal[3], const MTX3_s* matrix);
