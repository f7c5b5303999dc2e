// Inner interface of the surface evaluators: kernel surfaces, B-surface
// derivatives without the record check, and the unit normal that B-surfaces
// and kernel surfaces derive alike from Su x Sv.
#pragma once

#include <cmath>

#include "calculus/surface.h"
#include "numera/vector.h"

namespace calculus {

// Evaluation of a kernel surface in part units with the slots and statuses of ev4300.
int EvaluateKernelSurface(const SURF* s, int request, const double uv[2], SRF_VALUE* value);

// Derivatives of a B-surface: S[k][l] = d^(k+l) S / du^k dv^l.
struct SurfaceDerivs {
    double S[4][4][3];
};
// Position and derivatives up to total order d (at most 3) of a valid record
// (no check) at (u, v); closed directions wrap, open ones extend their end
// polynomials. 0, or 2 where the weight vanishes or is not finite.
int EvaluateBSurface(const BSURF_DATA* s, double u, double v, int d, SurfaceDerivs& out);

// |Su x Sv| at or below this fraction of |Su| |Sv|: the tangents are parallel or
// one vanishes (a pole or a fold of the parameterisation), and the raw normal's
// direction is rounding noise.
inline constexpr double kDegenerateNormal = 1e-14;

// value->normal = raw_normal / |raw_normal| from the su, sv and raw_normal
// slots; false, the normal untouched, where the normal is degenerate.
inline bool SetUnitNormal(SRF_VALUE* value) {
    using Orvo::Math::Dot;
    const double scale = std::sqrt(Dot(value->su, value->su) * Dot(value->sv, value->sv));
    return Orvo::Math::Unit(value->raw_normal, kDegenerateNormal * scale, value->normal);
}

}  // namespace calculus
