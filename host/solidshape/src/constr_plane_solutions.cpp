// The alternate solutions of a plane record: the variants of its two-way choices
// that the analytic solver solves, each listed once.
#include "solidshape/constr_plane_solutions.h"

#include <algorithm>
#include <cmath>

#include "bedrock/debug.h"
#include "numera/tol.h"
#include "numera/vector.h"

namespace {

// Two solved planes are one solution when their normals agree within the
// solver's angle tolerance and the second origin lies on the first plane within
// the solver's coincidence (absolute, part units, as the solver reports).
constexpr double kSamePlaneDistance = 1e-8;

bool SamePlane(const CONSTR_MNGMT_data_t& a, const CONSTR_MNGMT_data_t& b) {
    if (1.0 - Orvo::Math::Dot(a.normal, b.normal) > Orvo::Numera::kAngleTolerance) return false;
    const double w[3] = {b.origin[0] - a.origin[0], b.origin[1] - a.origin[1], b.origin[2] - a.origin[2]};
    return std::abs(Orvo::Math::Dot(w, a.normal)) <= kSamePlaneDistance;
}

}  // namespace

int CONSTR_MNGMT_plane_ask_constraints_all(const CONSTR_MNGMT_data_t* data, int* count, CONSTR_MNGMT_data_t* solutions,
                                           int max) {
    *count = 0;
    const int n = data->num_constraints;
    if (n < 0 || n > CONSTR_MNGMT_MAX_CONSTRAINTS)
        return RDEBUG_REFUSE(CONSTR_ERR_BAD_RECORD, "CONSTR_MNGMT_plane_ask_constraints_all", "%d constraints", n);
    // One bit per choice, in a fixed order whatever the record's own choices: the
    // orientation of each constraint, then the side of each distance constraint.
    int sides[CONSTR_MNGMT_MAX_CONSTRAINTS];
    int sideCount = 0;
    for (int i = 0; i < n; ++i)
        if (data->constraints[i].kind == CONSTR_KIND_DISTANCE) sides[sideCount++] = i;
    const int variants = 1 << (n + sideCount);
    for (int mask = 0; mask < variants && *count < max; ++mask) {
        CONSTR_MNGMT_data_t variant = *data;
        for (int i = 0; i < n; ++i) variant.constraints[i].orientation = (mask >> i) & 1;
        for (int s = 0; s < sideCount; ++s) variant.constraints[sides[s]].role = (mask >> (n + s)) & 1;
        MTX3_s matrix{};
        int error = 0;
        if (CONSTR_MNGMT_plane_evaluate(&variant, variant.origin, variant.normal, &matrix, &error) !=
            CONSTR_SOLVE_SOLVED)
            continue;
        std::copy(matrix.m, matrix.m + 9, variant.matrix);
        variant.solve_status = CONSTR_SOLVE_SOLVED;
        const bool listed = std::any_of(solutions, solutions + *count,
                                        [&](const CONSTR_MNGMT_data_t& s) { return SamePlane(s, variant); });
        if (!listed) solutions[(*count)++] = variant;
    }
    return 0;
}
