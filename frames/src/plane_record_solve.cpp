// The solve of a constraint plane's record. Compiled once for each build: the
// current build solves every plane through the generic entry
// (CONSTR_PLANE_evaluate); the older build (FIGUR_OLDER_BUILD) hands an inferred
// plane (method Inferred, the older record's plane type 0) to its inferred-plane
// callback, which solves without the reverse flag and reverses the stored plane
// itself, keeping its X axis.
#include "plane_record_solve.h"

#include <algorithm>

#include "curves/constr_plane_solver.h"

#ifdef FIGUR_OLDER_BUILD

#include "core/older_plane_callbacks.h"
#include "solidshape/constr_plane_methods.h"

namespace {

// The older record's kind of a constraint kind of the definitions; false for a
// kind the older record has none for (two bisected planes), which the generic
// entry solves.
bool OlderKind(int kind, int* older) {
    switch (kind) {
    case CONSTR_KIND_THROUGH: *older = CONSTR_OLDER_KIND_PLAIN; return true;
    case CONSTR_KIND_PARALLEL: *older = CONSTR_OLDER_KIND_PARALLEL_PLANE; return true;
    case CONSTR_KIND_PERPENDICULAR: *older = CONSTR_OLDER_KIND_PERPENDICULAR_AXIS; return true;
    case CONSTR_KIND_TANGENT: *older = CONSTR_OLDER_KIND_TANGENT_FACE; return true;
    case CONSTR_KIND_DISTANCE: *older = CONSTR_OLDER_KIND_OFFSET; return true;
    case CONSTR_KIND_ANGLE: *older = CONSTR_OLDER_KIND_ANGLE; return true;
    case CONSTR_KIND_SECTION: *older = CONSTR_OLDER_KIND_ON_CURVE; return true;
    default: return false;
    }
}

}  // namespace

int PLANE_CONSTR__solve_record(CONSTR_MNGMT_data_t* data) {
    if (data->method_type != CONSTR_METHOD_INFERRED) return CONSTR_PLANE_evaluate(data);
    // The callback reads the older record: the same words with the older kinds,
    // and the plane type (0, inferred) in the word the current record leaves
    // unused. The older record ends before the offset: inferred planes of the
    // older build have none.
    CONSTR_MNGMT_data_t older = *data;
    const int count = std::clamp(data->num_constraints, 0, CONSTR_MNGMT_MAX_CONSTRAINTS);
    for (int i = 0; i < count; ++i)
        if (!OlderKind(data->constraints[i].kind, &older.constraints[i].kind)) return CONSTR_PLANE_evaluate(data);
    older.reserved236[0] = 0;
    const int status = CONSTR_PLANE_inferred(reinterpret_cast<CONSTR_OLDER_data_t*>(&older));
    std::copy(older.previous_plane, older.previous_plane + 21, data->previous_plane);
    std::copy(older.origin, older.origin + 3, data->origin);
    std::copy(older.normal, older.normal + 3, data->normal);
    std::copy(older.matrix, older.matrix + 9, data->matrix);
    std::copy(older.plane_extra, older.plane_extra + 6, data->plane_extra);
    return status;
}

#else

int PLANE_CONSTR__solve_record(CONSTR_MNGMT_data_t* data) { return CONSTR_PLANE_evaluate(data); }

#endif
