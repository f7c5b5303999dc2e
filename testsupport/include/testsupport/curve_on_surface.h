// Curves on surfaces seen from a test or a benchmark: a bicubic B-surface and a
// torus with their OpenCASCADE twins, parameter-plane cubics of any pole count,
// and the largest distance of a mapped curve from S(c(t)) measured through the
// twins (independent of the evaluators under test).
#pragma once

#include <Geom_BSplineSurface.hxx>
#include <Geom_ToroidalSurface.hxx>
#include <gp_Ax3.hxx>

#include <cmath>
#include <vector>

#include "calculus/records.h"
#include "numera/tol.h"
#include "testsupport/occ.h"
#include "testsupport/records.h"
#include "tvkernel/tvkernel.h"

namespace testsupport {

// A bicubic of 7 x 7 poles over [0, 1] x [0, 1] (uniform clamped knots), a
// wavy sheet 100 wide: pole (i, j) at (100 i / 6, 100 j / 6, 15 sin(1.3 i) cos(0.9 j)).
inline BSURF_DATA* WavyBicubic() {
    const std::vector<double> k{0, 0, 0, 0, 0.25, 0.5, 0.75, 1, 1, 1, 1};
    std::vector<P4> pts;
    for (int j = 0; j < 7; ++j)
        for (int i = 0; i < 7; ++i)
            pts.push_back({100.0 * i / 6, 100.0 * j / 6, 15 * std::sin(1.3 * i) * std::cos(0.9 * j), 1});
    return MakeSurface(4, 4, k, k, pts);
}

// The torus of the benchmarks, in kernel units: about Z, radii 0.05 and 0.02.
inline constexpr double kTorusMajor = 0.05;
inline constexpr double kTorusMinor = 0.02;
inline int KernelTorus() {
    TK_TORUS_sf_s sf{};
    sf.basis_set.location = {{0, 0, 0}};
    sf.basis_set.axis = {{0, 0, 1}};
    sf.basis_set.ref_direction = {{1, 0, 0}};
    sf.major_radius = kTorusMajor;
    sf.minor_radius = kTorusMinor;
    int torus = 0;
    return TK_TORUS_create(&sf, &torus) == TK_ERROR_no_errors ? torus : 0;
}

// A point of the torus's twin in part units.
inline gp_Pnt TorusPoint(double u, double v) {
    static const Handle(Geom_ToroidalSurface) twin = new Geom_ToroidalSurface(gp_Ax3(), kTorusMajor, kTorusMinor);
    const gp_Pnt p = twin->Value(u, v);
    const double f = pxsfac.kernel_to_part;
    return gp_Pnt(f * p.X(), f * p.Y(), f * p.Z());
}

// A cubic in the parameter plane (coordinates u, v, 0) of `poles` poles on
// uniform clamped knots over [0, 1], winding through the box (u0, u1) x (v0,
// v1): pole k at fraction s = k / (poles - 1) along u, with v swinging by a
// sine of three periods over the curve.
inline BCURVE_DATA* UvCubic(int poles, double u0, double u1, double v0, double v1) {
    std::vector<double> knots(4, 0.0);
    for (int i = 1; i < poles - 3; ++i) knots.push_back(static_cast<double>(i) / (poles - 3));
    knots.insert(knots.end(), 4, 1.0);
    std::vector<P4> pts;
    for (int k = 0; k < poles; ++k) {
        const double s = static_cast<double>(k) / (poles - 1);
        const double v = 0.5 + 0.4 * std::sin(6 * M_PI * s + 0.3 * (k % 3));
        pts.push_back({u0 + s * (u1 - u0), v0 + v * (v1 - v0), 0, 1});
    }
    return MakeCurve(4, knots, pts);
}

// Largest |C(t) - S(c(t))| over `samples` + 1 parameters of the parameter
// curve's range, every curve read by the reference basis and S by `surface`
// (a callable (u, v) -> gp_Pnt).
template <class Surface>
double LargestMappingDistance(const BCURVE_DATA* uv, const BCURVE_DATA* mapped, Surface&& surface, int samples) {
    const double a = uv->knots[uv->order - 1], b = uv->knots[uv->pole_count];
    double worst = 0;
    for (int i = 0; i <= samples; ++i) {
        const double t = a + (b - a) * i / samples;
        const auto c = ReferencePoint(uv, t);
        const auto p = ReferencePoint(mapped, t);
        worst = std::max(worst, Gap(p.data(), surface(c[0], c[1])));
    }
    return worst;
}

}  // namespace testsupport
