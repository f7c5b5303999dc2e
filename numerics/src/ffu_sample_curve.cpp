// Uniform sampling of a curve entity through its evaluator: the entity's tag
// gives an evaluator curve of the evaluator library, freed after sampling.
#include "numerics/ffu_sampling.h"

#include "bedrock/debug.h"

int FFU_SampleCurveWithUniformParameter(std::uint32_t curve, const double range[2], int count, double* points,
                                        double* parameters) {
    if (curve == 0 || !range || !points || count < 2)
        return RDEBUG_REFUSE(1, __func__, "no curve, range or points, or %d samples", count);
    CALC_CURVE_struct_s* evaluator = evcrvu_p(curve);
    if (!evaluator) return RDEBUG_REFUSE(1, __func__, "no evaluator of curve %u", curve);
    const double a = range[0], b = range[1];
    int status = 0;
    for (int i = 0; i < count; ++i) {
        double t = a + i * (b - a) / (count - 1);
        if (evcrve(evaluator, 0, t, points + 3 * i) != 0) {
            status = RDEBUG_REFUSE(1, __func__, "curve %u not evaluated at %g", curve, t);
            break;
        }
        if (parameters) parameters[i] = t;
    }
    evcrvf(evaluator);
    return status;
}
