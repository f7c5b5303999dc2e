// Properties of evaluator curves: lying on the curve, arc length, curvature
// and the plane of the curve; the parameter range of a spline entity.
#include "docutools/docutools.h"

#include "calculus/evaluator.h"
#include "numera/tol.h"
#include "numera/vector.h"

#include <cmath>

using Orvo::Math::Dot;

namespace {
// A squared speed below this (a speed below kZeroVectorTolerance) leaves the
// curve without a tangent there.
constexpr double kMinSpeed2 = 1e-20;
// Curvature at or below this (1 / radius, part units) counts as straight.
constexpr double kStraightCurvature = 1e-12;
}  // namespace

bool CRV_is_point_on_curve(CALC_CURVE_struct_s* curve, const double point[3], bool extend) {
    if (!curve || !point || !std::isfinite(point[0]) || !std::isfinite(point[1]) || !std::isfinite(point[2]))
        return false;
    double t = 0, q[3];
    // Statuses 1 to 4: a foot on the range, the nearest end, a foot on the
    // extension, a corner.
    const int status = em015c(point, curve, 0, 0.0, extend ? 1 : 0, &t, q);
    if (status < 1 || status > EVC_CLOSEST_CORNER) return false;
    const double d[3] = {q[0] - point[0], q[1] - point[1], q[2] - point[2]};
    return Dot(d, d) <= EQ_ask_length_squared_tolerance();
}

int CRV_PROPS_arc_length(CALC_CURVE_struct_s* curve, double* length) {
    if (length) *length = 0;
    if (!curve || !length) return PX_ERROR_bad_value;
    double range[2];
    evcrvp(curve, range);
    const double l = ev_crv_length(curve, range, 0.0);
    if (!(l >= 0) || !std::isfinite(l)) return PX_ERROR_no_result;
    *length = l;
    return 0;
}

int CRV_PROPS_calc_curvature(CALC_CURVE_struct_s* curve, double t, double* curvature, double direction[3]) {
    if (curvature) *curvature = 0;
    if (direction) direction[0] = direction[1] = direction[2] = 0;
    if (!curve || !curvature || !direction || !std::isfinite(t)) return PX_ERROR_bad_value;
    double d[9];
    if (evcrve(curve, 2, t, d) != 0) return PX_ERROR_no_result;
    const double* d1 = d + 3;
    const double* d2 = d + 6;
    const double speed2 = Dot(d1, d1);
    if (!(speed2 > kMinSpeed2) || !std::isfinite(speed2)) return PX_ERROR_no_result;
    // Curvature vector k = (D2 - (D2.T) T) / |D1|^2 with T the unit tangent;
    // its length |D1 x D2| / |D1|^3 is the curvature.
    const double along = Dot(d1, d2) / speed2;
    double k[3];
    for (int i = 0; i < 3; ++i) k[i] = (d2[i] - along * d1[i]) / speed2;
    const double kappa = Orvo::Math::Norm(k);
    if (kappa <= kStraightCurvature) return 0;
    *curvature = kappa;
    for (int i = 0; i < 3; ++i) direction[i] = k[i] / kappa;
    return 0;
}

int CRV_PROPS_calc_plane_of_curve(CALC_CURVE_struct_s* curve, double normal[3], double point[3]) {
    if (normal) normal[0] = normal[1] = normal[2] = 0;
    if (point) point[0] = point[1] = point[2] = 0;
    if (!curve || !normal || !point) return PX_ERROR_bad_value;
    int kind = 0;
    double centre[3], axes[9], extents[3];
    if (int err = BoxCurve(curve, nullptr, &kind, centre, axes, extents)) return err;
    if (kind < 1) return PX_ERROR_no_result;
    // The box axes are right-handed, longest extent first: the third is the
    // normal of the plane the curve lies in (or fits best).
    for (int i = 0; i < 3; ++i) {
        normal[i] = axes[6 + i];
        point[i] = centre[i];
    }
    return 0;
}

int es0814(const tag_t* spline, double range[2]) {
    if (range) range[0] = range[1] = 0;
    CALC_CURVE_struct_s* curve = spline && range ? evcrvu(*spline) : nullptr;
    if (!curve) return PX_ERROR_wrong_type;
    evcrvp(curve, range);
    evcrvf(curve);
    return 0;
}
