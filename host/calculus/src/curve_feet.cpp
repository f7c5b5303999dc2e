// Feet of points on curves.
#include "calculus/curve_feet.h"

#include "bedrock/debug.h"
#include "calculus/evaluator.h"
#include "numera/tol.h"
#include "numera/vec.h"
#include "numera/vector.h"

namespace {

// The parameter of a line's middle: a foot at or before it lies in the start half.
constexpr double kLineMiddle = 0.5;

}  // namespace

// Callers must test *count, not the returned status: a missing tangent also leaves *count at 0
// while em015c's status is passed on unchanged. The other outputs are written only once foot and
// tangent both exist.
int em0150(const double point[3], CALC_CURVE_struct_s* curve, int guess_method, double guess, int extension, double* t,
           double foot[3], double tangent[3], int* count) {
    if (count) *count = 0;
    if (!curve || !point || !t || !foot || !tangent || !count)
        return RDEBUG_REFUSE(-1, __func__, "no curve, point or outputs");
    double parameter = 0.0, closest[3];
    const int status = em015c(point, curve, guess_method, guess, extension, &parameter, closest);
    // Status 3 yields a foot only if the caller asked for extension 1.
    const bool perpendicular = status == 1 || (status == 3 && extension == 1);
    if (!perpendicular) {
        RDEBUG_REFUSAL(__func__, "no perpendicular foot (status %d)", status);
        return status;
    }
    double d[6], unit[3], length = 0.0;
    // d holds the point in its first three values and the derivative in the next three; too short
    // a derivative has no direction.
    if (evcrve(curve, 1, parameter, d) != 0 ||
        VEC3_unitize(d + 3, Orvo::Numera::kZeroVectorTolerance, &length, unit) == 0) {
        RDEBUG_REFUSAL(__func__, "no tangent at the foot, t = %g", parameter);
        return status;
    }
    *t = parameter;
    for (int k = 0; k < 3; ++k) {
        foot[k] = closest[k];
        tangent[k] = unit[k];
    }
    *count = 1;
    return status;
}

// Compares straight distances to the two ends, not parameters. A tie, as on a closed curve, gives
// 0, the start.
int em17(CALC_CURVE_struct_s* curve, const double point[3], double* t, int* nearer_end) {
    if (!curve || !point || !t || !nearer_end) return RDEBUG_REFUSE(1, __func__, "no curve, point or outputs");
    double parameter = 0.0, closest[3], start[3], end[3];
    if (EVC_ask_closest_point(curve, point, &parameter, closest) != 0)
        return RDEBUG_REFUSE(1, __func__, "no closest point");
    if (evcrve(curve, 0, curve->start, start) != 0 || evcrve(curve, 0, curve->start + curve->span, end) != 0)
        return RDEBUG_REFUSE(1, __func__, "curve not evaluated at its ends");
    *t = parameter;
    *nearer_end = Orvo::Math::Distance2(point, end) < Orvo::Math::Distance2(point, start) ? 1 : 0;
    return 0;
}

// Projects help onto the line as a fraction of its length, not clamped to the ends. From (0,0,0)
// to (10,0,0), help (4,3,0) gives 40 / 100 = 0.4 and status 1; x = 12 gives 1.2 and status 2.
// Status 0 means no result.
void em21(unsigned int line, const double help[3], int* status, double* t) {
    *status = 0;
    *t = 0.0;
    double start[3], end[3];
    if (em20(line, start, end) != 0) return;
    const double direction[3] = {end[0] - start[0], end[1] - start[1], end[2] - start[2]};
    const double length2 = Orvo::Math::Dot(direction, direction);
    // Squares on both sides save a root, and the negated test also stops a NaN length before the
    // division.
    if (!(length2 > Orvo::Numera::kZeroVectorTolerance * Orvo::Numera::kZeroVectorTolerance)) {
        RDEBUG_REFUSAL(__func__, "line %u is degenerate", line);
        return;
    }
    const double offset[3] = {help[0] - start[0], help[1] - start[1], help[2] - start[2]};
    *t = Orvo::Math::Dot(offset, direction) / length2;
    *status = *t <= kLineMiddle ? 1 : 2;
}
