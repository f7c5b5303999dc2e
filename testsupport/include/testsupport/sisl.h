// SISL twins of our B-spline records: the second independent reference of the
// closest-point and intersection tests and benchmarks (which link SISL
// themselves). Our poles are stored homogeneous (w·x, w·y, w·z, w), which is the
// form SISL's rational kind 2 takes; the twins copy them, so the record may go.
#pragma once

#include <sisl.h>

#include <array>
#include <vector>

#include "calculus/records.h"

namespace testsupport {

struct SislCurve {
    SISLCurve* c;
    explicit SislCurve(const BCURVE_DATA* b) {
        std::vector<double> knots(b->knots, b->knots + b->pole_count + b->order);
        std::vector<double> coef(b->poles, b->poles + 4 * b->pole_count);
        c = newCurve(b->pole_count, b->order, knots.data(), coef.data(), 2, 3, 1);
    }
    ~SislCurve() { freeCurve(c); }
    SislCurve(const SislCurve&) = delete;
    SislCurve& operator=(const SislCurve&) = delete;
};

struct SislSurf {
    SISLSurf* s;
    explicit SislSurf(const BSURF_DATA* b) {
        std::vector<double> ku(b->knots_u, b->knots_u + b->num_knots_u), kv(b->knots_v, b->knots_v + b->num_knots_v);
        std::vector<double> coef;
        for (int j = 0; j < b->num_poles_v; ++j) coef.insert(coef.end(), b->poles[j], b->poles[j] + 4 * b->num_poles_u);
        s = newSurf(b->num_poles_u, b->num_poles_v, b->order_u, b->order_v, ku.data(), kv.data(), coef.data(), 2, 3, 1);
    }
    ~SislSurf() { freeSurf(s); }
    SislSurf(const SislSurf&) = delete;
    SislSurf& operator=(const SislSurf&) = delete;
};

// The parameters of the isolated crossings SISL reports (s1857 for two curves,
// s1858 for a surface and a curve), at the given point tolerance. For the
// surface, `first` holds u v pairs and stretches of coincidence are dropped;
// for two curves, `stretches` holds the parameters of each stretch's ends (on
// the first curve at its start and end, then on the second at the same ends).
struct SislCrossings {
    int points = 0, status = 0;
    std::vector<double> first, second;
    std::vector<std::array<double, 4>> stretches;
};

inline SislCrossings SislCurveCurve(SISLCurve* a, SISLCurve* b, double tolerance) {
    SislCrossings out;
    int curves = 0;
    double *pa = nullptr, *pb = nullptr;
    SISLIntcurve** stretches = nullptr;
    s1857(a, b, 1e-12, tolerance, &out.points, &pa, &pb, &curves, &stretches, &out.status);
    out.first.assign(pa, pa + out.points);
    out.second.assign(pb, pb + out.points);
    for (int i = 0; i < curves; ++i) {
        const SISLIntcurve* c = stretches[i];
        const int last = c->ipoint - 1;
        out.stretches.push_back({c->epar1[0], c->epar1[last], c->epar2[0], c->epar2[last]});
    }
    free(pa);
    free(pb);
    if (stretches) freeIntcrvlist(stretches, curves);
    return out;
}

inline SislCrossings SislSurfaceCurve(SISLSurf* s, SISLCurve* c, double tolerance) {
    SislCrossings out;
    int curves = 0;
    double *ps = nullptr, *pc = nullptr;
    SISLIntcurve** stretches = nullptr;
    s1858(s, c, 1e-12, tolerance, &out.points, &ps, &pc, &curves, &stretches, &out.status);
    out.first.assign(ps, ps + 2 * out.points);
    out.second.assign(pc, pc + out.points);
    free(ps);
    free(pc);
    if (stretches) freeIntcrvlist(stretches, curves);
    return out;
}

}  // namespace testsupport
