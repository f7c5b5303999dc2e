// Arc-shaped drawing splines over the evaluator library's curves of entities.
#include "notes/splarc.h"

#include <cmath>
#include <memory>

#include "bedrock/debug.h"
#include "calculus/curve_handle.h"
#include "calculus/evaluator.h"
#include "docu/rm.h"
#include "numera/tol.h"
#include "numera/vector.h"

namespace {

// Entity type of splines (B-curves) in the host's parts.
constexpr int kSplineType = 9;
// Below the length of vectors too short to be unitised (the first derivative, or
// its cross product with the second) the spline has no tangent or no bending.
constexpr double kNoVector2 = Orvo::Numera::kZeroVectorTolerance * Orvo::Numera::kZeroVectorTolerance;

using Evaluator = Orvo::Calc::CurveHandle;

// The spline's evaluator, null for an object that is no drawing spline.
Evaluator SplineCurve(tag_t spline) {
    if (!RM_is_entity(spline) || RM_ask_entity_type(spline) != kSplineType) return nullptr;
    return Evaluator(evcrvu(spline));
}

}  // namespace

using Orvo::Math::Cross;
using Orvo::Math::Dot;

int ANN_SPLARC_ask_curve_start_end(tag_t spline, double* start, double* end) {
    const Evaluator curve = SplineCurve(spline);
    if (!curve)
        return RDEBUG_REFUSE(ANN_SPLARC_ERR_NOT_A_SPLINE, "ANN_SPLARC_ask_curve_start_end",
                             "tag %u is no drawing spline", spline);
    double range[2];
    EVC_ask_curve_limits(curve.get(), range);
    *start = range[0];
    *end = range[1];
    return 0;
}

int ANN_SPLARC_ask_center_radius(tag_t spline, double parameter, const double frame[9], double centre[3],
                                 double* radius) {
    const Evaluator curve = SplineCurve(spline);
    if (!curve)
        return RDEBUG_REFUSE(ANN_SPLARC_ERR_NOT_A_SPLINE, "ANN_SPLARC_ask_center_radius", "tag %u is no drawing spline",
                             spline);
    if (!std::isfinite(parameter))
        return RDEBUG_REFUSE(ANN_SPLARC_ERR_BAD_PARAMETER, "ANN_SPLARC_ask_center_radius", "parameter %g is not finite",
                             parameter);
    // Point, first and second derivative.
    double d[9];
    if (EVC_evaluate(curve.get(), 2, parameter, d) != 0)
        return RDEBUG_REFUSE(ANN_SPLARC_ERR_NOT_A_SPLINE, "ANN_SPLARC_ask_center_radius",
                             "spline %u cannot be evaluated at %g", spline, parameter);
    const double* p = d;
    const double* d1 = d + 3;
    const double* d2 = d + 6;
    double absolute[3] = {p[0], p[1], p[2]};
    double r = 0.0;
    double binormal[3];
    Cross(d1, d2, binormal);
    const double speed2 = Dot(d1, d1);
    const double bend2 = Dot(binormal, binormal);
    if (speed2 > kNoVector2 && bend2 > kNoVector2) {
        // Curvature k = |d1 x d2| / |d1|^3; the centre lies 1/k along the principal
        // normal (d1 x d2) x d1, whose length is |d1 x d2| |d1|.
        const double speed = std::sqrt(speed2);
        const double bend = std::sqrt(bend2);
        r = speed2 * speed / bend;
        double normal[3];
        Cross(binormal, d1, normal);
        const double scale = r / (bend * speed);
        for (int i = 0; i < 3; ++i) absolute[i] += scale * normal[i];
    }
    for (int i = 0; i < 3; ++i) centre[i] = Dot(frame + 3 * i, absolute);
    *radius = r;
    return 0;
}
