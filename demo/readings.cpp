// Readings of points on curves: where the point is, how far from its curve, and
// where along the curve's arc length its nearest curve point lies.
#include <cmath>

#include "calculus/evaluator.h"
#include "core/es_point.h"
#include "demo/demo.h"
#include "numera/vector.h"

namespace figur_demo {

double Plain(double v) { return std::fabs(v) < 5e-4 ? 0.0 : v; }

Reading Read(tag_t point, tag_t curve) {
    Reading r;
    ES_ask_coordinates_of_point(point, r.at.data());
    CALC_CURVE_struct_s* evaluator = EVC_initialize(curve);
    if (!evaluator) return r;
    double limits[2], t = 0.0, nearest[3];
    EVC_ask_curve_limits(evaluator, limits);
    if (EVC_ask_closest_point(evaluator, r.at.data(), &t, nearest) == 0) {
        r.offCurve = Orvo::Math::Distance(r.at.data(), nearest);
        const double part[2] = {limits[0], t};
        r.percent = 100.0 * ev_crv_length(evaluator, part, 0.0) / ev_crv_length(evaluator, limits, 0.0);
    }
    evcrvf(evaluator);
    return r;
}

}  // namespace figur_demo
