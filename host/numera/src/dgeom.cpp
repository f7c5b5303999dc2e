// Curvature, torsion and curvature variation of curves; normal curvature of
// surfaces.
#include "numera/dgeom.h"

#include <cmath>

#include "numera/vec.h"

namespace {
// Speeds below this give no usable curvature.
constexpr double kMinSpeed = 1e-12;
}  // namespace

double DGEOM_crv_curvature(const double d1[3], const double d2[3]) {
    if (!VEC3_is_finite(d1) || !VEC3_is_finite(d2)) return 0.0;
    const double v = VEC3_mag(d1);
    if (v < kMinSpeed) return 0.0;
    double c[3];
    VEC3_cross(d1, d2, c);
    return VEC3_mag(c) / (v * v * v);
}

double DGEOM_crv_torsion(const double d1[3], const double d2[3], const double d3[3]) {
    if (!VEC3_is_finite(d1) || !VEC3_is_finite(d2) || !VEC3_is_finite(d3)) return 0.0;
    double c[3];
    VEC3_cross(d1, d2, c);
    const double cc = VEC3_dot(c, c);
    const double v = VEC3_mag(d1);
    // Relative to |C'|^2 |C''|^2 so that the test does not depend on scale.
    if (!(cc > 1e-24 * VEC3_dot(d1, d1) * VEC3_dot(d2, d2)) || v < kMinSpeed) return 0.0;
    return VEC3_dot(c, d3) / cc;
}

int DGEOM_crv_curvature_variation(const double d1[3], const double d2[3], const double d3[3], double out[3]) {
    out[0] = out[1] = out[2] = 0.0;
    if (!VEC3_is_finite(d1) || !VEC3_is_finite(d2) || !VEC3_is_finite(d3)) return 1;
    const double v = VEC3_mag(d1);
    if (v < kMinSpeed) return 1;
    // K = (a x C') / v^4 with a = C' x C''; a' = C' x C''' and (v^2)' = 2 C'.C''.
    // dK/dt = (a' x C' + a x C'') / v^4 - 4 (C'.C'') (a x C') / v^6; dK/ds = dK/dt / v.
    double a[3], da[3], t1[3], t2[3], t3[3];
    VEC3_cross(d1, d2, a);
    VEC3_cross(d1, d3, da);
    VEC3_cross(da, d1, t1);
    VEC3_cross(a, d2, t2);
    VEC3_cross(a, d1, t3);
    const double v2 = v * v, v4 = v2 * v2;
    const double dd = VEC3_dot(d1, d2);
    for (int i = 0; i < 3; ++i) out[i] = ((t1[i] + t2[i]) / v4 - 4.0 * dd * t3[i] / (v4 * v2)) / v;
    return 0;
}

int DGEOM_srf_normal_curvature(const double su[3], const double sv[3], const double suu[3], const double suv[3],
                               const double svv[3], const double normal[3], const double direction[3],
                               double* curvature) {
    *curvature = 0.0;
    double n[3];
    if (!VEC3_unitize(normal, 1e-300, nullptr, n)) return 1;
    const double E = VEC3_dot(su, su), F = VEC3_dot(su, sv), G = VEC3_dot(sv, sv);
    const double det = E * G - F * F;
    if (!std::isfinite(det) || !(det > 1e-24 * E * G)) return 1;
    // Components (a, b) of the direction's tangent part: D = a Su + b Sv.
    const double p = VEC3_dot(direction, su), q = VEC3_dot(direction, sv);
    const double a = (G * p - F * q) / det, b = (E * q - F * p) / det;
    const double first = E * a * a + 2.0 * F * a * b + G * b * b;
    if (!std::isfinite(first) || !(first > 1e-24 * VEC3_dot(direction, direction))) return 1;
    const double L = VEC3_dot(suu, n), M = VEC3_dot(suv, n), N = VEC3_dot(svv, n);
    *curvature = (L * a * a + 2.0 * M * a * b + N * b * b) / first;
    return std::isfinite(*curvature) ? 0 : (*curvature = 0.0, 1);
}
