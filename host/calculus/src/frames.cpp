// Frames completed from one or two axes, and B-curve records carried by a
// frame (turned about a point or placed at one). The sweeps place their
// sections with these; the conventions are fixed together in bspline.h.
#include <cmath>

#include "bedrock/debug.h"
#include "calculus/bspline.h"
#include "numera/vector.h"

namespace {

using Orvo::Math::AllFinite;
using Orvo::Math::Cross;
using Orvo::Math::Dot;
using Orvo::Math::Unit;

// Below this length a row counts as missing; a second row within this sine of
// X is parallel to it.
constexpr double kZeroRow = 1e-12;
constexpr double kParallel = 1e-9;

bool IsZero(const double* v) { return v[0] == 0.0 && v[1] == 0.0 && v[2] == 0.0; }

// v - (v.x) x, made unit; false when nothing is left of v.
bool Perpendicular(const double* v, const double* x, double* out) {
    const double d = Dot(v, x);
    double w[3] = {v[0] - d * x[0], v[1] - d * x[1], v[2] - d * x[2]};
    const double len = std::sqrt(Dot(v, v));
    return len > kZeroRow && Unit(w, kParallel * len, out);
}

}  // namespace

void BSRF_get_a_mtx(double frame[9], int* status) {
    int st = 1;
    double X[3], Y[3], Z[3];
    if (frame && AllFinite(frame, 9) && Unit(frame, kZeroRow, X)) {
        if (!IsZero(frame + 6)) {
            if (Perpendicular(frame + 6, X, Z)) {
                Cross(Z, X, Y);
                st = 0;
            }
        } else if (!IsZero(frame + 3)) {
            if (Perpendicular(frame + 3, X, Y)) {
                Cross(X, Y, Z);
                st = 0;
            }
        } else {
            // the axis X leans on least; the same rule as a straight curve's frame
            const double x = X[0], y = X[1], z = X[2];
            double w[3];
            if (std::fabs(z) <= std::fabs(x) && std::fabs(z) <= std::fabs(y)) {
                w[0] = y, w[1] = -x, w[2] = 0.0;
            } else if (std::fabs(x) < std::fabs(y) || std::fabs(z) < std::fabs(y)) {
                w[0] = 0.0, w[1] = -z, w[2] = y;
            } else {
                w[0] = z, w[1] = 0.0, w[2] = -x;
            }
            if (Unit(w, kZeroRow, Z)) {
                Cross(Z, X, Y);
                st = 0;
            }
        }
    }
    if (st == 0) {
        for (int c = 0; c < 3; ++c) {
            frame[c] = X[c];
            frame[3 + c] = Y[c];
            frame[6 + c] = Z[c];
        }
    } else {
        RDEBUG_REFUSE(1, __func__, "no X row, or the row given is parallel to X");
    }
    if (status) *status = st;
}

int ev0940_x(int mode, int, BCURVE_DATA* curve, const double frame[9], const double origin[3], double scale) {
    if (!curve || !frame || !origin || (mode != 0 && mode != 1) || !AllFinite(frame, 9) || !AllFinite(origin, 3) ||
        !std::isfinite(scale))
        return RDEBUG_REFUSE(1, __func__, "no curve, frame or origin, mode %d, or values not finite", mode);
    if (BCEV_check_bcurve_data(curve)) return 2;
    for (int i = 0; i < curve->pole_count; ++i) {
        double* q = curve->poles + 4 * i;
        const double w = q[3];
        double p[3] = {q[0] / w, q[1] / w, q[2] / w};
        if (mode == 0)
            for (int c = 0; c < 3; ++c) p[c] -= origin[c];
        for (int c = 0; c < 3; ++c) {
            const double local = frame[c] * p[0] + frame[3 + c] * p[1] + frame[6 + c] * p[2];
            q[c] = (origin[c] + scale * local) * w;
        }
    }
    curve->span_cache = -1;
    return 0;
}
