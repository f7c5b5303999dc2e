// The tangent plane of a cylinder, cone or plane at the surface point nearest to a
// given point.
#include "numera/tangent_plane.h"

#include <cmath>

#include "bedrock/debug.h"
#include "numera/tol.h"
#include "numera/vector.h"

using namespace Orvo::Math;

namespace {

// Half-angles a cone is described by; others describe the plane.
bool IsConeHalfAngle(double halfAngle) { return halfAngle > 0.0 && halfAngle < 0.25 * kTwoPi; }

// The unit vector from the axis (through `base` along unit `d`) towards `p`, or
// false when `p` lies on the axis (within the length tolerance).
bool RadialDirection(const double p[3], const double base[3], const double d[3], double out[3]) {
    const double v[3] = {p[0] - base[0], p[1] - base[1], p[2] - base[2]};
    const double along = Dot(v, d);
    const double q[3] = {v[0] - along * d[0], v[1] - along * d[1], v[2] - along * d[2]};
    const double rho = Norm(q);
    if (!(rho > EQ_ask_length_tolerance())) return false;
    for (int i = 0; i < 3; ++i) out[i] = q[i] / rho;
    return true;
}

}  // namespace

void v6057(const double point[3], int mode, const double reference[3], const double data[8], double origin[3],
           double normal[3], int* status) {
    *status = 2;
    if (!AllFinite(point, 3) || !AllFinite(reference, 3) || !AllFinite(data, 8)) {
        RDEBUG_REFUSAL("v6057", "a value is not finite");
        return;
    }
    const double* base = data;
    const double length = Norm(data + 3);
    if (!(length > Orvo::Numera::kZeroVectorTolerance)) {
        RDEBUG_REFUSAL("v6057", "zero direction (%g, %g, %g)", data[3], data[4], data[5]);
        return;
    }
    const double d[3] = {data[3] / length, data[4] / length, data[5] / length};
    const double radius = data[6];
    const bool cone = mode == V6057_CONE_OR_PLANE && IsConeHalfAngle(data[7]);
    if (mode == V6057_CONE_OR_PLANE && !cone) {
        // The plane: the foot of the point, with the plane's normal.
        const double v[3] = {point[0] - base[0], point[1] - base[1], point[2] - base[2]};
        const double off = Dot(v, d);
        for (int i = 0; i < 3; ++i) {
            origin[i] = point[i] - off * d[i];
            normal[i] = d[i];
        }
        *status = 0;
        return;
    }
    if (mode != V6057_CYLINDER && !cone) {
        RDEBUG_REFUSAL("v6057", "mode %d", mode);
        return;
    }
    if (radius < 0.0) {
        RDEBUG_REFUSAL("v6057", "negative radius %g", radius);
        return;
    }
    double u[3];
    if (!RadialDirection(point, base, d, u) && !RadialDirection(reference, base, d, u)) {
        RDEBUG_REFUSAL("v6057", "the point and the reference lie on the axis");
        return;
    }
    // In the half-plane of the axis and u, the surface is the line through
    // (0, radius) at the half-angle to the axis; the nearest point of that line
    // to the point's (s, rho), and the line's normal there.
    const double alpha = cone ? data[7] : 0.0;
    const double c = std::cos(alpha), s = std::sin(alpha);
    const double v[3] = {point[0] - base[0], point[1] - base[1], point[2] - base[2]};
    const double along = Dot(v, d);
    const double rho = Dot(v, u);
    const double lambda = along * c + (rho - radius) * s;
    const double footAlong = lambda * c;
    const double footRadius = radius + lambda * s;
    for (int i = 0; i < 3; ++i) {
        origin[i] = base[i] + footAlong * d[i] + footRadius * u[i];
        normal[i] = c * u[i] - s * d[i];
    }
    *status = 0;
}
