// Curve/curve and curve/surface intersections. OpenCASCADE's extrema and
// intersection algorithms find the points on B-spline images of the curves;
// each point is then located on our evaluators by a closest-point search, so
// that the parameters are those of the evaluators themselves.
#include "calculus/intersect.h"

#include <Extrema_ExtCC.hxx>
#include <GeomAPI_ExtremaCurveCurve.hxx>
#include <GeomAPI_IntCS.hxx>
#include <Standard_Failure.hxx>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "numera/tol.h"
#include "numera/vector.h"
#include "occ_bridge.h"

namespace {

using Orvo::Math::Distance;
using Orvo::Math::Dot;
using Orvo::Numera::kStepConverged;

// Tangents whose Gram determinant is at most this fraction of m11 m22 (an angle
// under 1e-15 rad) give Gauss-Newton no direction: the located points stay.
constexpr double kParallelTangents = 1e-30;

struct Hit {
    double ta, tb;
    double p[3];
    double gap;  // distance between the two curves there
};

// Parameters on both evaluators of a point found near both curves: located by
// closest points, then refined by Gauss-Newton on |A(s) - B(t)|^2 (quadratic
// convergence also where the curves meet at a shallow angle), kept in range.
bool Locate(CALC_CURVE_struct_s* a, CALC_CURVE_struct_s* b, const double* p, Hit& h) {
    double qa[3], qb[3];
    if (em015c(p, a, 0, 0.0, 0, &h.ta, qa) < 1 || em015c(p, b, 0, 0.0, 0, &h.tb, qb) < 1) return false;
    const double a0 = a->start, a1 = a->start + a->span, b0 = b->start, b1 = b->start + b->span;
    for (int it = 0; it < 20; ++it) {
        double ea[6], eb[6];
        if (evcrve(a, 1, h.ta, ea) || evcrve(b, 1, h.tb, eb)) return false;
        const double r[3] = {ea[0] - eb[0], ea[1] - eb[1], ea[2] - eb[2]};
        const double* da = ea + 3;
        const double db[3] = {-eb[3], -eb[4], -eb[5]};
        const double m11 = Dot(da, da), m12 = Dot(da, db), m22 = Dot(db, db);
        const double g1 = Dot(da, r), g2 = Dot(db, r);
        const double det = m11 * m22 - m12 * m12;
        if (!(det > kParallelTangents * (m11 * m22)) || !(det > 0)) break;  // parallel tangents: keep the located points
        double sa = h.ta - (m22 * g1 - m12 * g2) / det, sb = h.tb - (m11 * g2 - m12 * g1) / det;
        if (a->closure != 1) sa = std::clamp(sa, a0, a1);
        if (b->closure != 1) sb = std::clamp(sb, b0, b1);
        const bool done = std::fabs(sa - h.ta) <= kStepConverged * std::max(1.0, std::fabs(sa)) &&
                          std::fabs(sb - h.tb) <= kStepConverged * std::max(1.0, std::fabs(sb));
        h.ta = sa;
        h.tb = sb;
        if (done) break;
    }
    // Parameters of closed curves back into their range.
    for (auto [c, t] : {std::pair{a, &h.ta}, std::pair{b, &h.tb}}) {
        if (c->closure == 1 && c->span > 0) {
            *t = Orvo::Math::WrapIntoPeriod(*t, c->start, c->span);
        }
    }
    if (evcrve(a, 0, h.ta, qa) || evcrve(b, 0, h.tb, qb)) return false;
    for (int d = 0; d < 3; ++d) h.p[d] = 0.5 * (qa[d] + qb[d]);
    h.gap = Distance(qa, qb);
    return true;
}

// Candidate points where the curves come closest: OpenCASCADE extrema and the
// ends of each curve against the other.
bool Candidates(CALC_CURVE_struct_s* a, CALC_CURVE_struct_s* b, std::vector<Hit>& hits) {
    Handle(Geom_BSplineCurve) ga = calculus::occ::ToGeom(a);
    Handle(Geom_BSplineCurve) gb = calculus::occ::ToGeom(b);
    if (ga.IsNull() || gb.IsNull()) return false;
    std::vector<std::array<double, 3>> seeds;
    try {
        GeomAPI_ExtremaCurveCurve ext(ga, gb);
        for (int i = 1; i <= ext.NbExtrema(); ++i) {
            gp_Pnt p1, p2;
            ext.Points(i, p1, p2);
            seeds.push_back({0.5 * (p1.X() + p2.X()), 0.5 * (p1.Y() + p2.Y()), 0.5 * (p1.Z() + p2.Z())});
        }
    } catch (const Standard_Failure&) {
        // Parallel or degenerate cases: the end points below still answer.
    }
    for (CALC_CURVE_struct_s* c : {a, b}) {
        if (c->closure == 1) continue;
        for (double t : {c->start, c->start + c->span}) {
            double e[3];
            if (evcrve(c, 0, t, e) == 0) seeds.push_back({e[0], e[1], e[2]});
        }
    }
    for (const auto& s : seeds) {
        Hit h;
        if (Locate(a, b, s.data(), h)) hits.push_back(h);
    }
    return true;
}

}  // namespace

int EVC_intersect_curves(CALC_CURVE_struct_s* a, CALC_CURVE_struct_s* b, int max, double* ta, double* tb,
                         double* points) {
    if (!a || !b || !a->data || !b->data || max < 0) return -1;
    std::vector<Hit> hits;
    if (!Candidates(a, b, hits)) return -1;
    std::vector<Hit> meets;
    for (const Hit& h : hits) {
        if (h.gap > CALC_INTERSECT_TOLERANCE) continue;
        bool dup = false;
        for (const Hit& m : meets) dup = dup || Distance(m.p, h.p) <= CALC_INTERSECT_TOLERANCE;
        if (!dup) meets.push_back(h);
    }
    std::sort(meets.begin(), meets.end(), [](const Hit& x, const Hit& y) { return x.ta < y.ta; });
    const int n = std::min<int>(max, static_cast<int>(meets.size()));
    for (int i = 0; i < n; ++i) {
        if (ta) ta[i] = meets[i].ta;
        if (tb) tb[i] = meets[i].tb;
        if (points) std::copy(meets[i].p, meets[i].p + 3, points + 3 * i);
    }
    return n;
}

int em10(CALC_CURVE_struct_s* a, CALC_CURVE_struct_s* b, const double help[3], double point[3], double t[2]) {
    if (!a || !b || !a->data || !b->data || !point || !t) return 3;
    std::vector<Hit> hits;
    if (!Candidates(a, b, hits) || hits.empty()) return 3;
    const Hit* best = nullptr;
    for (const Hit& h : hits) {
        if (h.gap > CALC_INTERSECT_TOLERANCE) continue;
        if (!best) best = &h;
        else if (help ? Distance(h.p, help) < Distance(best->p, help) : h.ta < best->ta) best = &h;
    }
    int status = 0;
    if (!best) {
        // No intersection: the closest approach.
        status = 1;
        for (const Hit& h : hits)
            if (!best || h.gap < best->gap) best = &h;
    }
    std::copy(best->p, best->p + 3, point);
    t[0] = best->ta;
    t[1] = best->tb;
    return status;
}

int EVC_intersect_curve_surface(CALC_CURVE_struct_s* curve, const SURF* surface, const double help[3],
                                double point[3], double* t, double uv[2]) {
    if (!curve || !curve->data || !surface || !surface->bsurf || !point || !t || !uv) return 3;
    Handle(Geom_BSplineCurve) gc = calculus::occ::ToGeom(curve);
    Handle(Geom_BSplineSurface) gs = calculus::occ::ToGeom(surface->bsurf);
    if (gc.IsNull() || gs.IsNull()) return 3;
    struct SHit {
        double t, u, v;
        double p[3];
    };
    std::vector<SHit> hits;
    try {
        GeomAPI_IntCS inter(gc, gs);
        if (!inter.IsDone()) return 3;
        for (int i = 1; i <= inter.NbPoints(); ++i) {
            double u, v, w;
            inter.Parameters(i, u, v, w);
            const gp_Pnt p = inter.Point(i);
            const double q[3] = {p.X(), p.Y(), p.Z()};
            SHit h{0, u, v, {q[0], q[1], q[2]}};
            double foot[3];
            if (em015c(q, curve, 0, 0.0, 0, &h.t, foot) < 1) continue;
            hits.push_back(h);
        }
    } catch (const Standard_Failure&) {
        return 3;
    }
    if (hits.empty()) return 1;
    const SHit* best = &hits[0];
    for (const SHit& h : hits)
        if (help ? Distance(h.p, help) < Distance(best->p, help) : h.t < best->t) best = &h;
    std::copy(best->p, best->p + 3, point);
    *t = best->t;
    uv[0] = best->u;
    uv[1] = best->v;
    return 0;
}
