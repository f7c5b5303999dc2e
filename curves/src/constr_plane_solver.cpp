// Solving constraint-defined planes through the constraint manager.
#include "curves/constr_plane_solver.h"

#include <algorithm>

#include "bedrock/error.h"
#include "solidshape/constr_mngmt.h"

// Evaluates a plane through the constraint manager and writes the result back into the same data
// block. The evaluation saves the current plane, solves on local copies, then stores the outcome.
void CONSTR_PLANE_keep_previous_plane(CONSTR_MNGMT_data_t* data) {
    // The current block: origin, normal, matrix and the six words after them.
    std::copy(data->origin, data->origin + 21, data->previous_plane);
}

int CONSTR_PLANE_store_solved_plane(int status, int error, CONSTR_MNGMT_data_t* data, const double point[3],
                                    const double normal[3], const MTX3_s* matrix) {
    if (error != 0) ERROR_raise("constr_plane_solver", __LINE__, error, "Error during evaluate");
    std::copy(point, point + 3, data->origin);
    std::copy(normal, normal + 3, data->normal);
    std::copy(matrix->m, matrix->m + 9, data->matrix);
    // Statuses 0, 1 and 2 pass through; anything else, say 3, comes back as -1, after the plane
    // has been written.
    return status == 0 || status == 1 || status == 2 ? status : -1;
}

int CONSTR_PLANE_evaluate(CONSTR_MNGMT_data_t* data) {
    double point[3], normal[3];
    MTX3_s matrix;
    std::copy(data->origin, data->origin + 3, point);
    std::copy(data->normal, data->normal + 3, normal);
    std::copy(data->matrix, data->matrix + 9, matrix.m);
    // Must precede the store, which overwrites origin, normal and matrix; later, previous_plane
    // would receive the new plane.
    CONSTR_PLANE_keep_previous_plane(data);
    int error = 0;
    const int status = CONSTR_MNGMT_plane_evaluate(data, point, normal, &matrix, &error);
    return CONSTR_PLANE_store_solved_plane(status, error, data, point, normal, &matrix);
}

void CONSTR_PLANE_register_solver() { CONSTR_MNGMT_init_zw_solver(); }
