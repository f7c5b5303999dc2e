// Conversion of curve evaluators to B-curve records: lines, parabolas and
// B-curves keep their parameter; arcs, ellipses and hyperbolas become rational
// quadratic segments (The NURBS Book, 7.5) whose breaks sit at the same
// parameters as on the evaluator; kernel B-curves are copied; other kernel
// curves and callback curves are interpolated.
#include <algorithm>
#include <cmath>
#include <vector>

#include "bedrock/debug.h"
#include "calculus/bspline.h"
#include "calculus/evaluator.h"
#include "calculus/fitting.h"
#include "numera/tol.h"
#include "kernel_curves.h"
#include "nurbs_core.h"

namespace {

using Orvo::Numera::kParameterRoundoff;

using calculus::detail::Make;
using calculus::detail::Work;

BCURVE_DATA* Fail(int* status, int code) {
    if (status) *status = code;
    return nullptr;
}

void PushPole(Work& w, const double* p, double weight) {
    w.Pw.insert(w.Pw.end(), {p[0] * weight, p[1] * weight, p[2] * weight, weight});
}

// Rational quadratic segments of a trigonometric (ellipse-like) or hyperbolic
// curve over [a, b]: each segment's middle pole is where the end tangents meet,
// with weight cos(d / 2) or cosh(d / 2) for a segment of parameter length d.
BCURVE_DATA* Conic(CALC_CURVE_struct_s* c, double a, double b, bool hyperbolic) {
    const double maxSeg = hyperbolic ? 1.0 : 1.5707963267948966;
    const int segs = std::max(1, static_cast<int>(std::ceil((b - a) / maxSeg - kParameterRoundoff)));
    Work w;
    w.p = 2;
    w.U = {a, a, a};
    double e0[6], e1[6];
    if (evcrve(c, 1, a, e0)) return nullptr;
    PushPole(w, e0, 1.0);
    for (int s = 0; s < segs; ++s) {
        const double t0 = a + (b - a) * s / segs, t1 = a + (b - a) * (s + 1) / segs, d = t1 - t0;
        if (evcrve(c, 1, t0, e0) || evcrve(c, 1, t1, e1)) return nullptr;
        // Middle pole: P(t0) + tan(d/2) C'(t0) (tanh for the hyperbola) for unit-speed
        // angle parameters; it is where both end tangents meet.
        const double k = hyperbolic ? std::tanh(d / 2) : std::tan(d / 2);
        double mid[3];
        for (int i = 0; i < 3; ++i) mid[i] = e0[i] + k * e0[3 + i];
        PushPole(w, mid, hyperbolic ? std::cosh(d / 2) : std::cos(d / 2));
        PushPole(w, e1, 1.0);
        if (s + 1 < segs) w.U.insert(w.U.end(), {t1, t1});
    }
    w.U.insert(w.U.end(), {b, b, b});
    w.closure = c->closure;
    return Make(w);
}

}  // namespace

BCURVE_DATA* em0960(CALC_CURVE_struct_s* c, int option, int* status) {
    if (!c || !c->data || option != 1)
        return RDEBUG_REFUSE(Fail(status, 1), __func__, "no curve or curve data, or option %d, not 1", option);
    const double a = c->start, b = c->start + c->span;
    if (!std::isfinite(a) || !std::isfinite(b) || !(b > a))
        return RDEBUG_REFUSE(Fail(status, 1), __func__, "range [%g, %g] empty or not finite", a, b);
    BCURVE_DATA* out = nullptr;
    switch (c->type) {
    case CALC_CURVE_LINE: {
        double p0[3], p1[3];
        if (evcrve(c, 0, a, p0) || evcrve(c, 0, b, p1))
            return RDEBUG_REFUSE(Fail(status, 2), __func__, "line not evaluated at its ends");
        Work w;
        w.p = 1;
        w.U = {a, a, b, b};
        PushPole(w, p0, 1.0);
        PushPole(w, p1, 1.0);
        out = Make(w);
        break;
    }
    case CALC_CURVE_ARC: out = Conic(c, a, b, false); break;
    case CALC_CURVE_CONIC: {
        const int kind = static_cast<const EVC_conic_s*>(c->data)->kind;
        if (kind == EVC_CONIC_PARABOLA) {
            // One quadratic Bezier segment: exact with the same parameter.
            double e0[6], e1[6];
            if (evcrve(c, 1, a, e0) || evcrve(c, 1, b, e1))
                return RDEBUG_REFUSE(Fail(status, 2), __func__, "parabola not evaluated at its ends");
            double mid[3];
            for (int i = 0; i < 3; ++i) mid[i] = e0[i] + 0.5 * (b - a) * e0[3 + i];
            Work w;
            w.p = 2;
            w.U = {a, a, a, b, b, b};
            PushPole(w, e0, 1.0);
            PushPole(w, mid, 1.0);
            PushPole(w, e1, 1.0);
            out = Make(w);
        } else {
            out = Conic(c, a, b, kind == EVC_CONIC_HYPERBOLA);
        }
        break;
    }
    case CALC_CURVE_BCURVE: {
        const auto* bc = static_cast<const BCURVE_DATA*>(c->data);
        double r[2];
        BCEV_ask_range(bc, r);
        if (std::fabs(r[0] - a) <= kParameterRoundoff * (1 + std::fabs(a)) &&
            std::fabs(r[1] - b) <= kParameterRoundoff * (1 + std::fabs(b))) {
            out = BCEV_copy_bcurve_data(bc);
        } else {
            const double range[2] = {a, b};
            out = em0941(bc, range);
        }
        break;
    }
    case CALC_CURVE_KERNEL:
    case CALC_CURVE_CALLBACK: {
        // A kernel B-curve run forwards is copied exactly (and cut to the range).
        if (c->type == CALC_CURVE_KERNEL && !c->reversed) {
            const auto* k = static_cast<const TV_CV_DATA*>(c->data);
            if (BCURVE_DATA* whole = calculus::KernelToBCurve(k->tag, pxsfac.kernel_to_part)) {
                double r[2];
                BCEV_ask_range(whole, r);
                const double range[2] = {a, b};
                if (std::fabs(r[0] - a) <= kParameterRoundoff * (1 + std::fabs(a)) &&
                    std::fabs(r[1] - b) <= kParameterRoundoff * (1 + std::fabs(b))) {
                    out = whole;
                } else {
                    out = a >= r[0] && b <= r[1] ? em0941(whole, range) : nullptr;
                    ev0952(whole);
                }
                if (out) break;
            }
        }
        // No closed form: interpolate 65 points with the end tangents.
        const int n = 65;
        std::vector<double> pts(3 * n), params(n);
        double e[6], d0[3], d1[3];
        for (int i = 0; i < n; ++i) {
            params[i] = a + (b - a) * i / (n - 1);
            if (evcrve(c, 1, params[i], e))
                return RDEBUG_REFUSE(Fail(status, 2), __func__, "curve not evaluated at %g", params[i]);
            std::copy(e, e + 3, &pts[3 * i]);
            if (i == 0) std::copy(e + 3, e + 6, d0);
            if (i == n - 1) std::copy(e + 3, e + 6, d1);
        }
        int st = 0;
        out = BCEV_interpolate_points(n, pts.data(), 4, BCEV_PARAM_UNIFORM, params.data(), d0, d1, &st);
        break;
    }
    default: return RDEBUG_REFUSE(Fail(status, 1), __func__, "curve type %d has no B-curve form", c->type);
    }
    if (!out) return RDEBUG_REFUSE(Fail(status, 2), __func__, "no B-curve made of the curve of type %d", c->type);
    if (status) *status = 0;
    return out;
}
