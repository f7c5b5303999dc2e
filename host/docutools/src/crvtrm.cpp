// Curve trimming over the evaluator library's portions: a B-curve is split at
// the two parameters (knot insertion), other kinds keep their record and take
// the narrower range.
#include "docutools/crvtrm.h"

#include <cmath>

#include "bedrock/debug.h"
#include "numera/tol.h"

CALC_CURVE_struct_s* crvtrm_edit_curve(const CALC_CURVE_struct_s* curve, double t0, double t1) {
    if (!curve || !std::isfinite(t0) || !std::isfinite(t1) || !(t1 > t0))
        return RDEBUG_REFUSE(nullptr, __func__, "no curve, or range [%g, %g] empty or not finite", t0, t1);
    double range[2];
    evcrvp(curve, range);
    // Parameters computed on the curve may stray past its ends by round-off.
    const double slack = Orvo::Numera::kParameterRoundoff * (1.0 + std::fabs(range[0]) + std::fabs(range[1]));
    if (t0 < range[0] - slack || t1 > range[1] + slack)
        return RDEBUG_REFUSE(nullptr, __func__, "range [%g, %g] leaves the curve's [%g, %g]", t0, t1, range[0],
                             range[1]);
    t0 = std::fmax(t0, range[0]);
    t1 = std::fmin(t1, range[1]);
    if (!(t1 > t0)) return RDEBUG_REFUSE(nullptr, __func__, "range [%g, %g] empty inside the curve's", t0, t1);
    CALC_CURVE_struct_s* piece = kpart_cv(curve, t0, t1);
    if (!piece) return RDEBUG_REFUSE(nullptr, __func__, "curve not cut to [%g, %g]", t0, t1);
    return piece;
}
