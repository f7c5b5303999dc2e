// OpenCASCADE twins of our B-spline records, the independent reference of the
// calculus tests and benchmarks (which link OpenCASCADE; the library's public
// headers never include it).
#pragma once

#include <GeomAPI_ProjectPointOnCurve.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <Geom_Curve.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColStd_Array2OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <gp_Pnt.hxx>
#include <gp_Vec.hxx>

#include <algorithm>
#include <cmath>
#include <vector>

#include "calculus/bspline.h"
#include "calculus/records.h"

namespace testsupport {

// Distinct knot values with their multiplicities.
struct FlatKnots {
    TColStd_Array1OfReal values;
    TColStd_Array1OfInteger mults;
};

inline FlatKnots Flatten(const double* knots, int n) {
    std::vector<double> v;
    std::vector<int> m;
    for (int i = 0; i < n; ++i) {
        if (!v.empty() && knots[i] == v.back()) {
            ++m.back();
        } else {
            v.push_back(knots[i]);
            m.push_back(1);
        }
    }
    const int distinct = static_cast<int>(v.size());
    FlatKnots f{TColStd_Array1OfReal(1, distinct), TColStd_Array1OfInteger(1, distinct)};
    for (int i = 0; i < distinct; ++i) {
        f.values.SetValue(i + 1, v[i]);
        f.mults.SetValue(i + 1, m[i]);
    }
    return f;
}

// The same curve as an OpenCASCADE curve.
inline Handle(Geom_BSplineCurve) ToOcc(const BCURVE_DATA* c) {
    const int n = c->pole_count;
    TColgp_Array1OfPnt poles(1, n);
    TColStd_Array1OfReal weights(1, n);
    for (int i = 0; i < n; ++i) {
        const double* q = c->poles + 4 * i;
        poles.SetValue(i + 1, gp_Pnt(q[0] / q[3], q[1] / q[3], q[2] / q[3]));
        weights.SetValue(i + 1, q[3]);
    }
    const FlatKnots k = Flatten(c->knots, n + c->order);
    return new Geom_BSplineCurve(poles, weights, k.values, k.mults, c->order - 1);
}

// The same surface as an OpenCASCADE surface.
inline Handle(Geom_BSplineSurface) ToOcc(const BSURF_DATA* s) {
    TColgp_Array2OfPnt poles(1, s->num_poles_u, 1, s->num_poles_v);
    TColStd_Array2OfReal weights(1, s->num_poles_u, 1, s->num_poles_v);
    for (int i = 0; i < s->num_poles_u; ++i)
        for (int j = 0; j < s->num_poles_v; ++j) {
            const double* q = s->poles[j] + 4 * i;
            poles.SetValue(i + 1, j + 1, gp_Pnt(q[0] / q[3], q[1] / q[3], q[2] / q[3]));
            weights.SetValue(i + 1, j + 1, q[3]);
        }
    const FlatKnots u = Flatten(s->knots_u, s->num_knots_u), v = Flatten(s->knots_v, s->num_knots_v);
    return new Geom_BSplineSurface(poles, weights, u.values, v.values, u.mults, v.mults, s->order_u - 1,
                                   s->order_v - 1);
}

// Distance between our point (or vector) and OpenCASCADE's.
inline double Gap(const double* a, const gp_Pnt& p) { return std::hypot(a[0] - p.X(), a[1] - p.Y(), a[2] - p.Z()); }
inline double Gap(const double* a, const gp_Vec& v) { return std::hypot(a[0] - v.X(), a[1] - v.Y(), a[2] - v.Z()); }

// The iso-curves of a B-spline surface along its creases: at every interior
// knot of full multiplicity (the surface only C0 there), in u and in v.
inline std::vector<Handle(Geom_Curve)> Creases(const Handle(Geom_Surface) & surface) {
    std::vector<Handle(Geom_Curve)> out;
    const Handle(Geom_BSplineSurface) s = Handle(Geom_BSplineSurface)::DownCast(surface);
    if (s.IsNull()) return out;
    for (int k = 2; k < s->NbUKnots(); ++k)
        if (s->UMultiplicity(k) >= s->UDegree()) out.push_back(s->UIso(s->UKnot(k)));
    for (int k = 2; k < s->NbVKnots(); ++k)
        if (s->VMultiplicity(k) >= s->VDegree()) out.push_back(s->VIso(s->VKnot(k)));
    return out;
}

// Largest distance from the curves to the surface: samples + 1 points of each
// curve at equal parameter steps over its range, projected by OpenCASCADE
// (1e300 for a point without a projection). The projection is set up once
// for the surface (its grid of samples), not once per point. With
// `tree_trust` >= 0 each point is first projected through a tree of the
// grid's boxes (much faster on large surfaces) and that distance is kept when
// it is at most `tree_trust`; a farther one is measured again by the plain
// grid search (the tree can stop at a local minimum, on a thin part of a
// surface say) and the nearer of the two counts: both are distances to points
// of the surface, so neither is below the true one. With `crease_from` >= 0
// a point farther than that is also measured to the surface's creases (its
// iso-curves where it is only C0): the nearest point of a surface can lie on
// a crease, where no orthogonal foot exists for the projection to find.
inline double LargestDistance(const std::vector<BCURVE_DATA*>& curves, const Handle(Geom_Surface) & surface,
                              int samples, double tree_trust = -1.0, double crease_from = -1.0) {
    double u0, u1, v0, v1;
    surface->Bounds(u0, u1, v0, v1);
    GeomAPI_ProjectPointOnSurf grid, tree;
    grid.Init(surface, u0, u1, v0, v1);
    if (tree_trust >= 0) tree.Init(surface, u0, u1, v0, v1, Extrema_ExtAlgo_Tree);
    auto distance = [](GeomAPI_ProjectPointOnSurf& projection, const gp_Pnt& p) {
        projection.Perform(p);
        return projection.NbPoints() > 0 ? projection.LowerDistance() : 1e300;
    };
    const std::vector<Handle(Geom_Curve)> creases = crease_from >= 0 ? Creases(surface)
                                                                     : std::vector<Handle(Geom_Curve)>();
    double worst = 0.0;
    for (BCURVE_DATA* c : curves) {
        double range[2];
        BCEV_ask_range(c, range);
        for (int k = 0; k <= samples; ++k) {
            double p[3];
            BCEV_evaluate(c, range[0] + (range[1] - range[0]) * k / samples, 0, p);
            const gp_Pnt point(p[0], p[1], p[2]);
            double d = tree_trust >= 0 ? distance(tree, point) : 1e300;
            if (d > tree_trust) d = std::min(d, distance(grid, point));
            for (std::size_t i = 0; i < creases.size() && d > crease_from; ++i) {
                GeomAPI_ProjectPointOnCurve feet(point, creases[i]);
                if (feet.NbPoints() > 0) d = std::min(d, feet.LowerDistance());
            }
            worst = std::max(worst, d);
        }
    }
    return worst;
}

// Distance from `p` to the bounded surface `s`: the nearest of its orthogonal
// feet inside and of its four boundary curves (feet on them and their ends),
// so that a point beyond an edge of `s` is measured to that edge.
inline double DistanceToSurface(const gp_Pnt& p, const Handle(Geom_Surface) & s) {
    double u0, u1, v0, v1;
    s->Bounds(u0, u1, v0, v1);
    GeomAPI_ProjectPointOnSurf inside(p, s);
    double best = inside.NbPoints() > 0 ? inside.LowerDistance() : 1e300;
    const Handle(Geom_Curve) sides[4] = {s->UIso(u0), s->UIso(u1), s->VIso(v0), s->VIso(v1)};
    for (const Handle(Geom_Curve) & side : sides) {
        GeomAPI_ProjectPointOnCurve feet(p, side);
        if (feet.NbPoints() > 0) best = std::min(best, feet.LowerDistance());
        best = std::min(
            {best, p.Distance(side->Value(side->FirstParameter())), p.Distance(side->Value(side->LastParameter()))});
    }
    return best;
}

// Largest distance from `from` to `to`: (samples + 1)^2 points of `from` at equal
// parameter steps over its bounds. Not symmetric: the distance between two
// surfaces is the larger of both directions.
inline double LargestDistance(const Handle(Geom_Surface) & from, const Handle(Geom_Surface) & to, int samples) {
    double u0, u1, v0, v1;
    from->Bounds(u0, u1, v0, v1);
    double worst = 0.0;
    for (int i = 0; i <= samples; ++i)
        for (int j = 0; j <= samples; ++j)
            worst = std::max(
                worst, DistanceToSurface(from->Value(u0 + (u1 - u0) * i / samples, v0 + (v1 - v0) * j / samples), to));
    return worst;
}

}  // namespace testsupport
