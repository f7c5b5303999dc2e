// Host curve entities from kernel edges.
#include "docutools/kernel_edge_curve.h"

#include <cmath>

#include "bedrock/debug.h"
#include "docutools/docutools.h"
#include "docutools/kernel_curve_entity.h"
#include "numera/tol.h"
#include "tvkernel/tvkernel.h"

namespace {

// The edge's piece of a periodic curve whose interval runs past the curve's
// own: a bounded piece through the seam (the caller deletes it), else 0.
int PieceThroughSeam(int curve, const TK_INTERVAL_s& edge) {
    TK_CURVE_param_s param{};
    if (TK_CURVE_ask_param(curve, &param) != TK_ERROR_no_errors || param.periodic != TK_PARAM_periodic_yes) return 0;
    const double t0 = param.interval.value[0];
    const double period = param.interval.value[1] - t0;
    // A period of zero would make the fmod below yield NaN.
    if (!(period > 0.0)) return 0;
    // Both ends brought into the curve's first period; the piece then runs from
    // the first through the seam to the second.
    const double a = t0 + std::fmod(std::fmod(edge.value[0] - t0, period) + period, period);
    // With t0 = 0 and a period of 10, an edge over [8, 13] gives a = 8 and b = 3, a piece through
    // the seam. An edge over [12, 15] gives a = 2 and b = -5, which the trimming call lifts to 5
    // because that piece ends before the seam. The period added inside the outer fmod keeps a in
    // range for a start below t0: -2 becomes 8.
    const double b = a + (edge.value[1] - edge.value[0]) - period;
    TK_ENTITY_t piece = 0;
    if (TK_CURVE_make_trimmed(curve, a, b < t0 ? b + period : b, &piece) != TK_ERROR_no_errors) return 0;
    return piece;
}

}  // namespace

int kfp_ps_edge(int edge, double tolerance, tag_t* curve) {
    if (curve) *curve = NULL_TAG;
    if (!curve || !std::isfinite(tolerance) || !(tolerance > 0.0))
        return RDEBUG_REFUSE(PX_ERROR_bad_value, __func__, "no output or tolerance %g not positive", tolerance);
    TK_ENTITY_t kernelCurve = 0;
    TK_VECTOR_s ends[2];
    TK_INTERVAL_s interval{};
    TK_LOGICAL_t sense = 0;
    if (const TK_ERROR_t err = TK_EDGE_ask_geometry(edge, &kernelCurve, ends, &interval, &sense);
        err != TK_ERROR_no_errors || kernelCurve == 0)
        return RDEBUG_REFUSE(err != TK_ERROR_no_errors ? err : static_cast<int>(PX_ERROR_no_result), __func__,
                             "edge %d has no curve (%d)", edge, err);
    double length = 0.0;
    // The length comes in kernel units and is scaled before it meets the tolerance; the negated
    // comparison also refuses a NaN.
    if (TK_CURVE_find_length(kernelCurve, &interval, &length, nullptr) != TK_ERROR_no_errors ||
        !(length * pxsfac.kernel_to_part >= tolerance))
        return RDEBUG_REFUSE(KFP_ERROR_short_edge, __func__, "edge %d of length %g, tolerance %g", edge,
                             length * pxsfac.kernel_to_part, tolerance);
    TK_INTERVAL_s own{};
    TK_CURVE_ask_interval(kernelCurve, &own);
    int source = kernelCurve;
    int piece = 0;
    if (interval.value[0] < own.value[0] || interval.value[1] > own.value[1]) {
        piece = PieceThroughSeam(kernelCurve, interval);
        if (piece == 0)
            return RDEBUG_REFUSE(PX_ERROR_bad_value, __func__, "edge %d runs over [%g, %g] outside its curve [%g, %g]",
                                 edge, interval.value[0], interval.value[1], own.value[0], own.value[1]);
        source = piece;
        // From here on the range is that of the trimmed piece, since the edge's interval lies
        // outside the curve's own.
        TK_CURVE_ask_interval(piece, &interval);
    }
    const int continuity[2] = {2, 2};
    int status = 0;
    CALC_CURVE_struct_s* made = pxtccu_new(source, tolerance, 1, continuity, 0, interval.value, curve, &status);
    // Just the host entity in *curve is wanted, so the evaluator made along with it is released.
    EVC_free(made);
    // The piece is temporary and can go only now, after the conversion has read it.
    if (piece != 0) TK_ENTITY_delete(1, &piece);
    if (status != 0) *curve = NULL_TAG;
    return status;
}
