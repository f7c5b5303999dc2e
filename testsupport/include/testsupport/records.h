// B-spline records and evaluators seen from a test: owners that free them with
// their own destructors, builders from plain vectors, a few sample curves,
// comparisons against the reference basis, and how far a swept surface misses
// its scale curve.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "calculus/bspline.h"
#include "calculus/evaluator.h"
#include "calculus/records.h"
#include "calculus/surface.h"
#include "numera/types.h"
#include "numera/vector.h"
#include "testsupport/bspline_reference.h"

namespace testsupport {

// ---- Owners ------------------------------------------------------------------

struct CurveFree {
    void operator()(BCURVE_DATA* c) const { ev0952(c); }
};
struct SurfaceFree {
    void operator()(BSURF_DATA* s) const { ev4350(s); }
};
struct EvaluatorFree {
    void operator()(CALC_CURVE_struct_s* c) const { evcrvf(c); }
};
struct EvaluatorSurfaceFree {
    void operator()(SURF* s) const { evsrff(s); }
};
using Curve = std::unique_ptr<BCURVE_DATA, CurveFree>;                  // freed with ev0952
using Surface = std::unique_ptr<BSURF_DATA, SurfaceFree>;               // freed with ev4350
using Evaluator = std::unique_ptr<CALC_CURVE_struct_s, EvaluatorFree>;  // freed with evcrvf
using EvaluatorSurface = std::unique_ptr<SURF, EvaluatorSurfaceFree>;   // freed with evsrff

// ---- Builders ----------------------------------------------------------------

// A point (x, y, z) with its weight w.
struct P4 {
    double x, y, z, w;
};

// A copy of n doubles in evaluator memory.
inline double* EvCopy(const double* values, std::size_t n) {
    auto* out = static_cast<double*>(evallo(sizeof(double) * n, "ev"));
    std::memcpy(out, values, sizeof(double) * n);
    return out;
}

// A curve record over the knots and the weighted points, stored as homogeneous
// poles (x·w, y·w, z·w, w). Null (nothing left allocated) when the record refuses them.
inline BCURVE_DATA* MakeCurve(int order, const std::vector<double>& knots, const std::vector<P4>& pts,
                              int closure = 0) {
    double* k = EvCopy(knots.data(), knots.size());
    auto* p = static_cast<double*>(evallo(sizeof(double) * 4 * pts.size(), "ev"));
    for (std::size_t i = 0; i < pts.size(); ++i) {
        p[4 * i] = pts[i].x * pts[i].w;
        p[4 * i + 1] = pts[i].y * pts[i].w;
        p[4 * i + 2] = pts[i].z * pts[i].w;
        p[4 * i + 3] = pts[i].w;
    }
    const int header[3] = {static_cast<int>(pts.size()), order, closure};
    BCURVE_DATA* c = ev091p(header, k, p);
    if (!c) {
        evfree(k, "ev");
        evfree(p, "ev");
    }
    return c;
}

// A polynomial curve record (all weights 1).
inline BCURVE_DATA* MakePolynomialCurve(int order, const std::vector<double>& knots,
                                        const std::vector<Orvo::Math::Point3>& poles, int closure = 0) {
    std::vector<P4> pts;
    for (const auto& q : poles) pts.push_back({q.x, q.y, q.z, 1.0});
    return MakeCurve(order, knots, pts, closure);
}

// A surface record over the knots and the weighted points, u running fastest:
// point (i, j) is pts[j · nu + i] with nu = ku.size() − order_u. Null (nothing
// left allocated) when the record refuses them.
inline BSURF_DATA* MakeSurface(int order_u, int order_v, const std::vector<double>& ku, const std::vector<double>& kv,
                               const std::vector<P4>& pts, int closure_u = 0, int closure_v = 0) {
    const int nu = static_cast<int>(ku.size()) - order_u, nv = static_cast<int>(kv.size()) - order_v;
    double* KU = EvCopy(ku.data(), ku.size());
    double* KV = EvCopy(kv.data(), kv.size());
    auto* block = static_cast<double*>(evallo(sizeof(double) * pts.size() * 4, "ev"));
    auto** rows = static_cast<double**>(evallo(sizeof(double*) * std::max(nv, 1), "ev"));
    for (std::size_t n = 0; n < pts.size(); ++n) {
        block[4 * n] = pts[n].x * pts[n].w;
        block[4 * n + 1] = pts[n].y * pts[n].w;
        block[4 * n + 2] = pts[n].z * pts[n].w;
        block[4 * n + 3] = pts[n].w;
    }
    for (int j = 0; j < nv; ++j) rows[j] = block + static_cast<std::size_t>(j) * nu * 4;
    const int header[6] = {nu, nv, order_u, order_v, closure_u, closure_v};
    BSURF_DATA* s = ev43p0(header, KU, KV, rows);
    if (!s) {
        evfree(KU, "ev");
        evfree(KV, "ev");
        evfree(block, "ev");
        evfree(rows, "ev");
    }
    return s;
}

// A deep copy of a surface record.
inline BSURF_DATA* CopySurface(const BSURF_DATA* s) {
    double* ku = EvCopy(s->knots_u, s->num_knots_u);
    double* kv = EvCopy(s->knots_v, s->num_knots_v);
    const int n = s->num_poles_u * s->num_poles_v * 4;
    double* block = EvCopy(s->poles[0], n);
    auto** rows = static_cast<double**>(evallo(sizeof(double*) * s->num_poles_v, "ev"));
    for (int j = 0; j < s->num_poles_v; ++j) rows[j] = block + j * s->num_poles_u * 4;
    const int header[6] = {s->num_poles_u, s->num_poles_v, s->order_u, s->order_v, s->closure_u, s->closure_v};
    return ev43p0(header, ku, kv, rows);
}

// A non-uniform rational cubic with a double interior knot.
inline BCURVE_DATA* RationalCubic() {
    return MakeCurve(4, {0, 0, 0, 0, 0.3, 0.5, 0.5, 1.2, 2, 2, 2, 2},
                     {{0, 0, 0, 1},
                      {1, 2, 0, 0.8},
                      {2, 2.5, 1, 1.5},
                      {3, 1, 1, 1},
                      {4, 0, -1, 2},
                      {5, 1, 0, 0.7},
                      {6, 3, 1, 1},
                      {7, 2, 2, 1}});
}

// A polynomial quintic on [1, 3].
inline BCURVE_DATA* PolynomialQuintic() {
    return MakeCurve(6, {1, 1, 1, 1, 1, 1, 1.5, 2.2, 3, 3, 3, 3, 3, 3},
                     {{0, 0, 0, 1},
                      {1, 1, 0, 1},
                      {2, -1, 1, 1},
                      {3, 0, 2, 1},
                      {4, 2, 1, 1},
                      {5, 1, 0, 1},
                      {6, 0, 0, 1},
                      {7, 1, 1, 1}});
}

// A uniform periodic knot vector over n distinct poles (n + 2 order - 1 knots,
// range [0, 1]).
inline std::vector<double> PeriodicKnots(int n, int order) {
    std::vector<double> K;
    for (int i = 0; i < n + 2 * order - 1; ++i) K.push_back(double(i - (order - 1)) / n);
    return K;
}

// A closed (periodic) curve over [0, 1] through the distinct weighted points
// taken from index `shift` on: the same curve for every shift, its seam moved
// by shift / n.
inline BCURVE_DATA* PeriodicCurve(int order, const std::vector<P4>& distinct, int shift = 0) {
    const int n = static_cast<int>(distinct.size());
    std::vector<P4> pts;
    for (int i = 0; i < n + order - 1; ++i) pts.push_back(distinct[(i + shift) % n]);
    return MakeCurve(order, PeriodicKnots(n, order), pts, 1);
}

// The quadratic Bezier x(s) = P + s T + (k / 2) s^2 N for s in [-h, h] (record
// range [0, 1]): tangent to T at P, bending towards N with curvature k (T and N
// unit and perpendicular).
inline BCURVE_DATA* TouchingQuadratic(const double P[3], const double T[3], const double N[3], double k, double h) {
    double b0[3], b1[3], b2[3];
    for (int d = 0; d < 3; ++d) {
        b0[d] = P[d] - h * T[d] + 0.5 * k * h * h * N[d];
        b2[d] = P[d] + h * T[d] + 0.5 * k * h * h * N[d];
        b1[d] = 2 * P[d] - 0.5 * (b0[d] + b2[d]);  // x(0) = P
    }
    return MakeCurve(3, {0, 0, 0, 1, 1, 1},
                     {{b0[0], b0[1], b0[2], 1}, {b1[0], b1[1], b1[2], 1}, {b2[0], b2[1], b2[2], 1}});
}

// A quarter circle of radius 1 as a rational quadratic.
inline BCURVE_DATA* QuarterCircle() {
    const double h = std::sqrt(0.5);
    return MakeCurve(3, {0, 0, 0, 1, 1, 1}, {{1, 0, 0, 1}, {1, 1, 0, h}, {0, 1, 0, 1}});
}

// A rational bicubic-by-quadratic patch of 6 × 4 poles over the u knots ku (ten of
// them) and the v knots {0, 0, 0, 0.5, 2, 2, 2}: pole (i, j) at (i, j, sin 0.7i cos 0.9j)
// with weight 1 + 0.3 ((i + 2j) mod 3).
inline BSURF_DATA* RationalPatch(const std::vector<double>& ku) {
    std::vector<P4> pts;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 6; ++i)
            pts.push_back({double(i), double(j), std::sin(0.7 * i) * std::cos(0.9 * j), 1.0 + 0.3 * ((i + 2 * j) % 3)});
    return MakeSurface(4, 3, ku, {0, 0, 0, 0.5, 2, 2, 2}, pts);
}

// ---- Comparisons -------------------------------------------------------------

// The knot vector of a curve record.
inline std::vector<double> KnotsOf(const BCURVE_DATA* c) { return {c->knots, c->knots + c->pole_count + c->order}; }

// Point of a record at t inside its range, by the reference basis.
inline std::array<double, 3> ReferencePoint(const BCURVE_DATA* c, double t) {
    const std::vector<double> U = KnotsOf(c);
    const double end = c->knots[c->pole_count];
    double s[4] = {0, 0, 0, 0};
    for (int i = 0; i < c->pole_count; ++i) {
        const double n = CoxDeBoor(U, i, c->order - 1, t, end);
        for (int d = 0; d < 4; ++d) s[d] += n * c->poles[4 * i + d];
    }
    return {s[0] / s[3], s[1] / s[3], s[2] / s[3]};
}

// Distance from a point to a record by the reference basis: the nearest of
// 2000 samples, refined by golden-section search between its neighbours
// (enough for the simple curves of the tests).
inline double DistanceToCurve(const BCURVE_DATA* c, const double p[3]) {
    const double a = c->knots[c->order - 1], b = c->knots[c->pole_count];
    auto at = [&](double t) {
        const std::array<double, 3> q = ReferencePoint(c, t);
        return std::hypot(q[0] - p[0], q[1] - p[1], q[2] - p[2]);
    };
    const int n = 2000;
    int best = 0;
    for (int i = 1; i <= n; ++i)
        if (at(a + (b - a) * i / n) < at(a + (b - a) * best / n)) best = i;
    double lo = a + (b - a) * std::max(best - 1, 0) / n, hi = a + (b - a) * std::min(best + 1, n) / n;
    for (int k = 0; k < 100; ++k) {
        const double m1 = lo + 0.382 * (hi - lo), m2 = hi - 0.382 * (hi - lo);
        if (at(m1) < at(m2))
            hi = m2;
        else
            lo = m1;
    }
    return at(0.5 * (lo + hi));
}

inline double SameParameter(double t) { return t; }

// Largest distance between two records sampled at n + 1 parameters of the first's
// range, the second evaluated at map(t); 1e300 when either cannot be evaluated.
template <class Map>
double MaxDeviation(BCURVE_DATA* a, BCURVE_DATA* b, Map map, int n = 50) {
    double r[2];
    BCEV_ask_range(a, r);
    double worst = 0.0;
    for (int i = 0; i <= n; ++i) {
        const double t = r[0] + (r[1] - r[0]) * i / n;
        double pa[3], pb[3];
        if (BCEV_evaluate(a, t, 0, pa) || BCEV_evaluate(b, map(t), 0, pb)) return 1e300;
        worst = std::max(worst, Orvo::Math::Distance(pa, pb));
    }
    return worst;
}

inline double MaxDeviation(BCURVE_DATA* a, BCURVE_DATA* b) { return MaxDeviation(a, b, SameParameter); }

// How far a swept surface (u from the guide edge across the sections, v along
// the guide) misses its scale curve, at n + 1 fractions g of the guide's
// range: the section through the guide's point at g is the iso-v curve at the
// point's nearest surface point, and its far end should lie as far from its
// start as the scale curve's point at the same fraction g of the scale curve's
// range. The largest miss; 1e300 when something cannot be evaluated.
inline double ScaleCurveDeviation(const BSURF_DATA* s, CALC_CURVE_struct_s* guide, CALC_CURVE_struct_s* scale,
                                  int n = 50) {
    double guide_range[2], scale_range[2], box[4];
    evcrvp(guide, guide_range);
    evcrvp(scale, scale_range);
    BSRF_ask_box(s, box);
    double worst = 0.0;
    for (int k = 0; k <= n; ++k) {
        const double g = static_cast<double>(k) / n;
        double p[3], foot[3], uv[2], c[3];
        SRF_VALUE start, end;
        if (evcrve(guide, 0, guide_range[0] + g * (guide_range[1] - guide_range[0]), p) ||
            BSRF_closest_point(s, p, nullptr, foot, uv) ||
            evcrve(scale, 0, scale_range[0] + g * (scale_range[1] - scale_range[0]), c))
            return 1e300;
        const double at_start[2] = {box[0], uv[1]}, at_end[2] = {box[1], uv[1]};
        if (ev4300(s, 0, at_start, &start) || ev4300(s, 0, at_end, &end)) return 1e300;
        const double reach = Orvo::Math::Distance(start.position, end.position);
        worst = std::max(worst, std::fabs(reach - Orvo::Math::Distance(start.position, c)));
    }
    return worst;
}

}  // namespace testsupport
