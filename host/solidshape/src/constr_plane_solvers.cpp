// The constraint manager's solvers for particular plane types.
#include "solidshape/constr_plane_solvers.h"

#include <cmath>

#include "bedrock/debug.h"
#include "numera/tol.h"
#include "numera/vector.h"

namespace {

using Orvo::Numera::kZeroVectorTolerance;

// The geometry of each constraint of the record (`count` of them); false when the
// record holds another number or a geometry cannot be read.
bool ReadGeometries(const CONSTR_MNGMT_data_t* data, int count, CONSTR_MNGMT_geometry_s* out, int* error,
                    const char* solver) {
    if (error) *error = 0;
    if (!data) return false;
    if (data->num_constraints < 0 || data->num_constraints > CONSTR_MNGMT_MAX_CONSTRAINTS) {
        if (error) *error = CONSTR_ERR_BAD_RECORD;
        return RDEBUG_REFUSE(false, solver, "%d constraints", data->num_constraints);
    }
    if (data->num_constraints != count)
        return RDEBUG_REFUSE(false, solver, "%d constraints, not %d", data->num_constraints, count);
    for (int i = 0; i < count; ++i) {
        if (!CONSTR_MNGMT_ask_geometry(data->constraints[i].geom, &out[i]) || !Orvo::Math::AllFinite(out[i].point, 3) ||
            !Orvo::Math::AllFinite(out[i].vector, 3))
            return RDEBUG_REFUSE(false, solver, "constraint %d: geometry %u cannot be read", i,
                                 data->constraints[i].geom);
    }
    return true;
}

// The solved plane through the point with the normal (unitised; the record's flip
// reverses it); FAILED for a zero normal.
int Answer(const CONSTR_MNGMT_data_t* data, const double point[3], const double vector[3], double origin[3],
           double normal[3], MTX3_s* matrix, const char* solver) {
    double n[3];
    if (!Orvo::Math::Unit(vector, kZeroVectorTolerance, n))
        return RDEBUG_REFUSE(CONSTR_SOLVE_FAILED, solver, "a zero normal");
    if (data->flip)
        for (double& c : n) c = -c;
    MTX3_s axes{};
    if (!MTX3_init_z(n, &axes)) return RDEBUG_REFUSE(CONSTR_SOLVE_FAILED, solver, "no frame for the normal");
    for (int i = 0; i < 3; ++i) {
        origin[i] = point[i];
        normal[i] = n[i];
    }
    *matrix = axes;
    return CONSTR_SOLVE_SOLVED;
}

}  // namespace

int CONSTR_MNGMT_solver_plane_pt_dir(const CONSTR_MNGMT_data_t* data, double origin[3], double normal[3],
                                     MTX3_s* matrix, int* error) {
    const char* const solver = "CONSTR_MNGMT_solver_plane_pt_dir";
    CONSTR_MNGMT_geometry_s g[2];
    if (!ReadGeometries(data, 2, g, error, solver)) return CONSTR_SOLVE_FAILED;
    for (int k = 0; k < 2; ++k) {
        const CONSTR_MNGMT_geometry_s& point = g[k];
        const CONSTR_MNGMT_geometry_s& other = g[1 - k];
        if (point.kind == CONSTR_GEOMETRY_POINT &&
            (other.kind == CONSTR_GEOMETRY_LINE || other.kind == CONSTR_GEOMETRY_DIRECTION ||
             other.kind == CONSTR_GEOMETRY_PLANE))
            return Answer(data, point.point, other.vector, origin, normal, matrix, solver);
    }
    return RDEBUG_REFUSE(CONSTR_SOLVE_FAILED, solver, "no point with a line, direction or plane");
}

int CONSTR_MNGMT_solver_plane_frenet(const CONSTR_MNGMT_data_t* data, double origin[3], double normal[3],
                                     MTX3_s* matrix, int* error) {
    const char* const solver = "CONSTR_MNGMT_solver_plane_frenet";
    // A section of a curve is solved where every section is, by the general
    // solver; a point on a curve (as the older records name it) carries its tangent.
    CONSTR_MNGMT_geometry_s first;
    if (data && data->num_constraints == 1 && data->constraints[0].kind == CONSTR_KIND_SECTION &&
        !(CONSTR_MNGMT_ask_geometry(data->constraints[0].geom, &first) && first.kind == CONSTR_GEOMETRY_POINT))
        return CONSTR_MNGMT_plane_evaluate(data, origin, normal, matrix, error);
    CONSTR_MNGMT_geometry_s g[1];
    if (!ReadGeometries(data, 1, g, error, solver)) return CONSTR_SOLVE_FAILED;
    if (g[0].kind != CONSTR_GEOMETRY_POINT) return RDEBUG_REFUSE(CONSTR_SOLVE_FAILED, solver, "not a point");
    // A free point has no tangent: Answer refuses its zero vector.
    return Answer(data, g[0].point, g[0].vector, origin, normal, matrix, solver);
}

int CONSTR_MNGMT_solver_plane_pln_center_general(const CONSTR_MNGMT_data_t* data, double origin[3], double normal[3],
                                                 MTX3_s* matrix, int* error) {
    const char* const solver = "CONSTR_MNGMT_solver_plane_pln_center_general";
    CONSTR_MNGMT_geometry_s g[2];
    if (!ReadGeometries(data, 2, g, error, solver)) return CONSTR_SOLVE_FAILED;
    if (g[0].kind != CONSTR_GEOMETRY_PLANE || g[1].kind != CONSTR_GEOMETRY_PLANE)
        return RDEBUG_REFUSE(CONSTR_SOLVE_FAILED, solver, "not two planes");
    // The general solver's bisector of two planes, which takes the plane midway
    // between parallel ones.
    CONSTR_MNGMT_data_t both = *data;
    both.constraints[0].kind = both.constraints[1].kind = CONSTR_KIND_BISECTOR;
    return CONSTR_MNGMT_plane_evaluate(&both, origin, normal, matrix, error);
}

int CONSTR_MNGMT__get_point_geometry(const CONSTR_MNGMT_constraint_t* constraint, double point[3]) {
    CONSTR_MNGMT_geometry_s g;
    if (!constraint || !CONSTR_MNGMT_ask_geometry(constraint->geom, &g) || !Orvo::Math::AllFinite(g.point, 3))
        return CONSTR_ERR_NO_POINT;
    for (int i = 0; i < 3; ++i) point[i] = g.point[i];
    return 0;
}
