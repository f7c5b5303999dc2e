// Curvature, torsion and curvature variation of curves; normal curvature of
// surfaces.
#include "numera/dgeom.h"

#include <cmath>
#include <initializer_list>

#include "bedrock/debug.h"
#include "numera/tol.h"
#include "numera/vec.h"
#include "unitize.h"

namespace {
using Orvo::Numera::kTangentsParallelSine2;
using Orvo::Numera::kTinyLength;
using Orvo::Numera::Unitize3;

// Speeds below this give no usable curvature.
constexpr double kMinSpeed = 1e-12;
// A curve direction keeps at least this fraction of its length in the tangent
// plane, or it has no direction there (it runs along the normal).
constexpr double kMinTangentialPart = 1e-12;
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
    if (!(cc > kTangentsParallelSine2 * VEC3_dot(d1, d1) * VEC3_dot(d2, d2)) || v < kMinSpeed) return 0.0;
    return VEC3_dot(c, d3) / cc;
}

int DGEOM_crv_curvature_variation(const double d1[3], const double d2[3], const double d3[3], double out[3]) {
    out[0] = out[1] = out[2] = 0.0;
    if (!VEC3_is_finite(d1) || !VEC3_is_finite(d2) || !VEC3_is_finite(d3))
        return RDEBUG_REFUSE(1, "DGEOM_crv_curvature_variation", "a derivative not finite");
    const double v = VEC3_mag(d1);
    if (v < kMinSpeed) return RDEBUG_REFUSE(1, "DGEOM_crv_curvature_variation", "speed %g below %g", v, kMinSpeed);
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
    if (!Unitize3(normal, kTinyLength, nullptr, n))
        return RDEBUG_REFUSE(1, "DGEOM_srf_normal_curvature", "normal (%g, %g, %g) zero or not finite", normal[0],
                             normal[1], normal[2]);
    const double E = VEC3_dot(su, su), F = VEC3_dot(su, sv), G = VEC3_dot(sv, sv);
    const double det = E * G - F * F;
    if (!std::isfinite(det) || !(det > kTangentsParallelSine2 * E * G))
        return RDEBUG_REFUSE(1, "DGEOM_srf_normal_curvature", "Su and Sv parallel or not finite (EG - F^2 = %g)", det);
    // Components (a, b) of the direction's tangent part: D = a Su + b Sv.
    const double p = VEC3_dot(direction, su), q = VEC3_dot(direction, sv);
    const double a = (G * p - F * q) / det, b = (E * q - F * p) / det;
    const double first = E * a * a + 2.0 * F * a * b + G * b * b;
    if (!std::isfinite(first) || !(first > kTangentsParallelSine2 * VEC3_dot(direction, direction)))
        return RDEBUG_REFUSE(1, "DGEOM_srf_normal_curvature", "direction (%g, %g, %g) has no part in the tangent plane",
                             direction[0], direction[1], direction[2]);
    const double L = VEC3_dot(suu, n), M = VEC3_dot(suv, n), N = VEC3_dot(svv, n);
    *curvature = (L * a * a + 2.0 * M * a * b + N * b * b) / first;
    if (std::isfinite(*curvature)) return 0;
    *curvature = 0.0;
    return RDEBUG_REFUSE(1, "DGEOM_srf_normal_curvature", "second derivatives not finite");
}

int DGEOM_compute_sectional_G2G3_vectors(const double su[3], const double sv[3], const double suu[3],
                                         const double suv[3], const double svv[3], const double suuu[3],
                                         const double suuv[3], const double suvv[3], const double svvv[3],
                                         const double tangent[3], int order, double second[3], double third[3]) {
    for (int i = 0; i < 3; ++i) second[i] = third[i] = 0.0;
    for (const double* v : {su, sv, suu, suv, svv, suuu, suuv, suvv, svvv, tangent})
        if (!VEC3_is_finite(v))
            return RDEBUG_REFUSE(1, "DGEOM_compute_sectional_G2G3_vectors", "a derivative or the tangent not finite");
    double n[3];
    VEC3_cross(su, sv, n);
    const double E = VEC3_dot(su, su), F = VEC3_dot(su, sv), G = VEC3_dot(sv, sv);
    const double det = E * G - F * F;
    if (!(det > kTangentsParallelSine2 * E * G) || !Unitize3(n, kTinyLength, nullptr, n))
        return RDEBUG_REFUSE(1, "DGEOM_compute_sectional_G2G3_vectors", "Su and Sv parallel (EG - F^2 = %g)", det);
    // Solves Su x + Sv y = (the tangential part of) w: [E F; F G] (x, y) = (w.Su, w.Sv).
    auto tangential_coords = [&](const double w[3], double* x, double* y) {
        const double p = VEC3_dot(w, su), q = VEC3_dot(w, sv);
        *x = (G * p - F * q) / det;
        *y = (E * q - F * p) / det;
    };
    // Unit tangent t = a Su + b Sv in the tangent plane.
    double a = 0.0, b = 0.0, t[3];
    tangential_coords(tangent, &a, &b);
    for (int i = 0; i < 3; ++i) t[i] = a * su[i] + b * sv[i];
    double len = 0.0;
    if (!Unitize3(t, kTinyLength, &len, t) || !(len > kMinTangentialPart * VEC3_mag(tangent)))
        return RDEBUG_REFUSE(1, "DGEOM_compute_sectional_G2G3_vectors",
                             "tangent (%g, %g, %g) has no part in the tangent plane", tangent[0], tangent[1],
                             tangent[2]);
    a /= len;
    b /= len;
    // C'' = Su u'' + Sv v'' + Q2 with Q2 = Suu a^2 + 2 Suv a b + Svv b^2; the
    // section stays in the plane (t, N) and C'.C'' = 0, so the tangential part
    // of C'' vanishes: (u'', v'') cancels Q2's tangential part and C'' = (Q2.N) N.
    double q2[3];
    for (int i = 0; i < 3; ++i) q2[i] = suu[i] * a * a + 2.0 * suv[i] * a * b + svv[i] * b * b;
    const double kn = VEC3_dot(q2, n);
    double u2 = 0.0, v2 = 0.0;
    tangential_coords(q2, &u2, &v2);
    u2 = -u2;
    v2 = -v2;
    for (int i = 0; i < 3; ++i) second[i] = kn * n[i];
    if (order < 2) return 0;
    // C''' = Su u''' + Sv v''' + Q3 with
    // Q3 = 3 (Suu a u'' + Suv (a v'' + b u'') + Svv b v'') + Suuu a^3 + 3 Suuv a^2 b + 3 Suvv a b^2 + Svvv b^3.
    // In the plane and with C'.C''' = -|C''|^2, its tangential part is -kn^2 t.
    double q3[3];
    for (int i = 0; i < 3; ++i)
        q3[i] = 3.0 * (suu[i] * a * u2 + suv[i] * (a * v2 + b * u2) + svv[i] * b * v2) + suuu[i] * a * a * a +
                3.0 * suuv[i] * a * a * b + 3.0 * suvv[i] * a * b * b + svvv[i] * b * b * b;
    const double dkn = VEC3_dot(q3, n);
    for (int i = 0; i < 3; ++i) third[i] = dkn * n[i] - kn * kn * t[i];
    return 0;
}
