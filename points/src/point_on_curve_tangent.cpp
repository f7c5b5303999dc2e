/*
 * Gives the unit tangent at a point that lies on a curve: the point's normalised curve parameter
 * becomes the evaluator's own parameter, and the first derivative found there is scaled to length
 * one.
 */
#include "points/point_on_curve_tangent.h"

#include "bedrock/debug.h"
#include "calculus/evaluator.h"
#include "numera/tol.h"
#include "numera/vec.h"
#include "points/point_on_curve.h"

bool POINT_on_curve_ask_tangent(tag_t point, double tangent[3]) {
    if (!POINT_is_on_curve(point)) return false;
    const tag_t curve = POINT_on_curve_ask_curve(point);
    const EVC_scoped_curve evaluator(curve != NULL_TAG ? evcrvu_p(curve) : nullptr);
    if (!evaluator.curve) return RDEBUG_REFUSE(false, __func__, "point %u: curve %u has no evaluator", point, curve);
    double range[2], values[6];
    evcrvp(evaluator.curve, range);
    // A range of 2 to 6 and a u value of 0.25 give t = 3.
    const double t = range[0] + (range[1] - range[0]) * POINT_ask_curve_u_value(point);
    double unit[3], length = 0.0;
    if (EVC_evaluate(evaluator.curve, 1, t, values) != 0 ||
        !VEC3_unitize(values + 3, Orvo::Numera::kZeroVectorTolerance, &length, unit))
        return RDEBUG_REFUSE(false, __func__, "point %u: no tangent of curve %u at %g", point, curve, t);
    for (int i = 0; i < 3; ++i) tangent[i] = unit[i];
    return true;
}
