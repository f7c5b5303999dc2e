// Helpers shared by the tests: records from plain vectors, a reference
// Cox-de Boor evaluator and OpenCASCADE counterparts of our records.
#pragma once

#include <Geom_BSplineCurve.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <gp_Pnt.hxx>
#include <gp_Vec.hxx>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "calculus/bspline.h"
#include "calculus/records.h"

namespace calc_test {

struct P4 {
    double x, y, z, w;
};

// A record over the knots and the points (x, y, z) with weights (homogeneous poles).
inline BCURVE_DATA* MakeCurve(int order, const std::vector<double>& knots, const std::vector<P4>& pts,
                              int closure = 0) {
    auto* k = static_cast<double*>(evallo(sizeof(double) * knots.size(), "ev"));
    auto* p = static_cast<double*>(evallo(sizeof(double) * 4 * pts.size(), "ev"));
    std::memcpy(k, knots.data(), sizeof(double) * knots.size());
    for (size_t i = 0; i < pts.size(); ++i) {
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

// Reference basis function N(i, p) at t by the Cox-de Boor recursion, right-continuous,
// with the end of the domain belonging to the last span.
inline double CoxDeBoor(int i, int p, double t, const std::vector<double>& U, double end) {
    if (p == 0) {
        if (U[i] <= t && t < U[i + 1]) return 1.0;
        if (t == end && U[i] < U[i + 1] && U[i + 1] == end) return 1.0;
        return 0.0;
    }
    double a = 0.0, b = 0.0;
    if (U[i + p] > U[i]) a = (t - U[i]) / (U[i + p] - U[i]) * CoxDeBoor(i, p - 1, t, U, end);
    if (U[i + p + 1] > U[i + 1]) b = (U[i + p + 1] - t) / (U[i + p + 1] - U[i + 1]) * CoxDeBoor(i + 1, p - 1, t, U, end);
    return a + b;
}

// Reference point of a record at t inside its range.
inline std::array<double, 3> ReferencePoint(const BCURVE_DATA* c, double t) {
    std::vector<double> U(c->knots, c->knots + c->pole_count + c->order);
    const double end = c->knots[c->pole_count];
    double s[4] = {0, 0, 0, 0};
    for (int i = 0; i < c->pole_count; ++i) {
        const double n = CoxDeBoor(i, c->order - 1, t, U, end);
        for (int d = 0; d < 4; ++d) s[d] += n * c->poles[4 * i + d];
    }
    return {s[0] / s[3], s[1] / s[3], s[2] / s[3]};
}

// The same curve as an OpenCASCADE curve (knots flattened into values and multiplicities).
inline Handle(Geom_BSplineCurve) ToOcc(const BCURVE_DATA* c) {
    const int n = c->pole_count, k = c->order;
    std::vector<double> vals;
    std::vector<int> mults;
    for (int i = 0; i < n + k; ++i) {
        if (!vals.empty() && c->knots[i] == vals.back()) ++mults.back();
        else {
            vals.push_back(c->knots[i]);
            mults.push_back(1);
        }
    }
    TColgp_Array1OfPnt poles(1, n);
    TColStd_Array1OfReal weights(1, n);
    for (int i = 0; i < n; ++i) {
        const double* q = c->poles + 4 * i;
        poles.SetValue(i + 1, gp_Pnt(q[0] / q[3], q[1] / q[3], q[2] / q[3]));
        weights.SetValue(i + 1, q[3]);
    }
    TColStd_Array1OfReal kv(1, static_cast<int>(vals.size()));
    TColStd_Array1OfInteger km(1, static_cast<int>(vals.size()));
    for (size_t i = 0; i < vals.size(); ++i) {
        kv.SetValue(static_cast<int>(i) + 1, vals[i]);
        km.SetValue(static_cast<int>(i) + 1, mults[i]);
    }
    return new Geom_BSplineCurve(poles, weights, kv, km, k - 1);
}

inline double Dist(const double* a, const double* b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// Largest distance between two records sampled at n + 1 parameters of the first's range,
// the second evaluated at map(t).
template <class Map>
double MaxDeviation(BCURVE_DATA* a, BCURVE_DATA* b, Map map, int n = 50) {
    double r[2];
    BCEV_ask_range(a, r);
    double worst = 0.0;
    for (int i = 0; i <= n; ++i) {
        const double t = r[0] + (r[1] - r[0]) * i / n;
        double pa[3], pb[3];
        if (BCEV_evaluate(a, t, 0, pa) || BCEV_evaluate(b, map(t), 0, pb)) return 1e300;
        worst = std::max(worst, Dist(pa, pb));
    }
    return worst;
}

inline double MaxDeviation(BCURVE_DATA* a, BCURVE_DATA* b) {
    return MaxDeviation(a, b, [](double t) { return t; });
}

// A non-uniform rational cubic with a double interior knot.
inline BCURVE_DATA* RationalCubic() {
    return MakeCurve(4, {0, 0, 0, 0, 0.3, 0.5, 0.5, 1.2, 2, 2, 2, 2},
                     {{0, 0, 0, 1}, {1, 2, 0, 0.8}, {2, 2.5, 1, 1.5}, {3, 1, 1, 1}, {4, 0, -1, 2}, {5, 1, 0, 0.7},
                      {6, 3, 1, 1}, {7, 2, 2, 1}});
}

// A polynomial quintic on [1, 3].
inline BCURVE_DATA* PolynomialQuintic() {
    return MakeCurve(6, {1, 1, 1, 1, 1, 1, 1.5, 2.2, 3, 3, 3, 3, 3, 3},
                     {{0, 0, 0, 1}, {1, 1, 0, 1}, {2, -1, 1, 1}, {3, 0, 2, 1}, {4, 2, 1, 1}, {5, 1, 0, 1},
                      {6, 0, 0, 1}, {7, 1, 1, 1}});
}

// A quarter circle of radius 1 as a rational quadratic.
inline BCURVE_DATA* QuarterCircle() {
    const double h = std::sqrt(0.5);
    return MakeCurve(3, {0, 0, 0, 1, 1, 1}, {{1, 0, 0, 1}, {1, 1, 0, h}, {0, 1, 0, 1}});
}

}  // namespace calc_test
