// Curve/surface intersections: the meetings of a curve and a B-surface.
//
// The subdivision of curve/curve meetings on pairs of a curve piece and a
// piece of the surface (the blocks of its model's tree, then halved patch
// nets), with slabs across the surface piece's plane telling apart a curve
// that runs close along it; pairs of straight and flat pieces settle by
// Gauss-Newton, and each meeting is refined by Newton's method on the
// evaluator and the record. Where that does not settle within the tolerance
// (a near touch, where C - S = 0 has no root), the closest approach is
// minimised from the candidate instead. Surfaces with weights not all
// positive fall back to OpenCASCADE's intersection of the B-spline images.
#include <GeomAPI_IntCS.hxx>
#include <Standard_Failure.hxx>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "bedrock/debug.h"
#include "bezier.h"
#include "calculus/intersect.h"
#include "intersect_internal.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "occ_bridge.h"
#include "surface_eval.h"
#include "surface_model.h"

namespace {

using calculus::detail::meet::ClosestApproach;
using calculus::detail::meet::Difference;
using calculus::detail::meet::Image;
using calculus::detail::meet::kFlatFraction;
using calculus::detail::meet::kMaxDepth;
using calculus::detail::meet::kMeetingIterations;
using calculus::detail::meet::kParallelTangents;
using calculus::detail::meet::kSeparationFraction;
using Orvo::Math::Distance;
using Orvo::Math::Dot;
using Orvo::Numera::kStepConverged;

// Nets of a curve/surface subdivision in slots of one size, shared by the
// pairs that hold them (a count of holders per slot); kept between calls.
struct NetArena {
    std::vector<double> store;
    std::vector<int> holders, free;
    int size = 0;

    void Reset(int slotSize) {
        store.clear();
        holders.clear();
        free.clear();
        size = slotSize;
    }
    int Take() {
        int s;
        if (!free.empty()) {
            s = free.back();
            free.pop_back();
        } else {
            s = static_cast<int>(holders.size());
            holders.push_back(0);
            store.resize(store.size() + size);
        }
        holders[s] = 1;
        return s;
    }
    void Hold(int s) {
        if (s >= 0) ++holders[s];
    }
    void Drop(int s) {
        if (s >= 0 && --holders[s] == 0) free.push_back(s);
    }
    double* At(int s) { return store.data() + static_cast<size_t>(s) * size; }
};

// A pair of a curve piece (a net in the arena over [t0, t1] of the image) and
// a piece of the surface: a node of its model (node >= 0) or a net in the
// arena (net >= 0) over a parameter box.
struct Pair {
    int curve;
    double t0, t1;
    int node, net;
    double box[4];
    int depth;
};

void NetBox(const double* Q, int count, double box[6]) {
    for (int d = 0; d < 3; ++d) {
        box[d] = INFINITY;
        box[3 + d] = -INFINITY;
    }
    for (int k = 0; k < count; ++k)
        for (int d = 0; d < 3; ++d) {
            const double x = Q[4 * k + d] / Q[4 * k + 3];
            box[d] = std::min(box[d], x);
            box[3 + d] = std::max(box[3 + d], x);
        }
}

bool BoxesApart(const double* a, const double* b, double gap) {
    for (int d = 0; d < 3; ++d)
        if (a[d] > b[3 + d] + gap || b[d] > a[3 + d] + gap) return true;
    return false;
}

// Largest distance of a patch net's projected control points from the plane
// through its first corner across its diagonals.
double PatchFlatness(const double* Q, int m, int n) {
    auto at = [&](int i, int j, double x[3]) {
        const double* q = Q + 4 * (j * (m + 1) + i);
        for (int d = 0; d < 3; ++d) x[d] = q[d] / q[3];
    };
    double a[3], b[3], c[3], e[3];
    at(0, 0, a);
    at(m, n, b);
    at(m, 0, c);
    at(0, n, e);
    const double d1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, d2[3] = {e[0] - c[0], e[1] - c[1], e[2] - c[2]};
    double nn[3];
    Orvo::Math::Cross(d1, d2, nn);
    const double len = Orvo::Math::Norm(nn);
    if (!(len > 0.0)) return INFINITY;
    double worst = 0.0;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= m; ++i) {
            double x[3];
            at(i, j, x);
            const double r[3] = {x[0] - a[0], x[1] - a[1], x[2] - a[2]};
            worst = std::max(worst, std::fabs(Dot(r, nn)) / len);
        }
    return worst;
}

// True when a curve net and a patch net project, on the normal of the plane
// through the patch's corners, onto intervals more than `gap` apart: a curve
// running close along a surface is told apart from it this way long before
// their boxes are.
bool NormalSlabsApart(const double* C, int p, const double* S, int m, int n, double gap) {
    auto at = [&](const double* q, double x[3]) {
        for (int d = 0; d < 3; ++d) x[d] = q[d] / q[3];
    };
    double a[3], b[3], c[3], e[3];
    at(S, a);
    at(S + 4 * ((n + 1) * (m + 1) - 1), b);
    at(S + 4 * m, c);
    at(S + 4 * n * (m + 1), e);
    const double d1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, d2[3] = {e[0] - c[0], e[1] - c[1], e[2] - c[2]};
    double nn[3];
    Orvo::Math::Cross(d1, d2, nn);
    const double len = Orvo::Math::Norm(nn);
    if (!(len > 0.0)) return false;
    auto range = [&](const double* Q, int count, double& lo, double& hi) {
        lo = INFINITY;
        hi = -INFINITY;
        for (int k = 0; k < count; ++k) {
            double x[3];
            at(Q + 4 * k, x);
            const double h = Dot(x, nn) / len;
            lo = std::min(lo, h);
            hi = std::max(hi, h);
        }
    };
    double clo, chi, slo, shi;
    range(C, p + 1, clo, chi);
    range(S, (m + 1) * (n + 1), slo, shi);
    return clo > shi + gap || slo > chi + gap;
}

// Gauss-Newton on |C(s) - S(u, v)|^2 over [0, 1]^3 of a curve net and a patch
// net, from their middles: a crossing converges quadratically; a near touch
// need not settle (its square system is almost singular, see PieceApproach).
// Answers the gap reached.
double MinGap(const double* C, int p, const double* S, int m, int n, double& s, double& u, double& v) {
    using calculus::detail::EvaluateCurve;
    using calculus::detail::EvaluatePatch;
    s = u = v = 0.5;
    for (int it = 0; it < kMeetingIterations; ++it) {
        double DC[3][3], DS[6][3];
        if (!EvaluateCurve(C, p, s, DC) || !EvaluatePatch(S, m, n, u, v, DS)) return INFINITY;
        const double r[3] = {DC[0][0] - DS[0][0], DC[0][1] - DS[0][1], DC[0][2] - DS[0][2]};
        // J = [C', -Su, -Sv]; the step solves J^T J d = -J^T r.
        const double* col[3] = {DC[1], DS[1], DS[2]};
        const double sign[3] = {1, -1, -1};
        double M[3][3], g[3];
        for (int i = 0; i < 3; ++i) {
            g[i] = sign[i] * Dot(col[i], r);
            for (int j = 0; j < 3; ++j) M[i][j] = sign[i] * sign[j] * Dot(col[i], col[j]);
        }
        const double det = M[0][0] * (M[1][1] * M[2][2] - M[1][2] * M[2][1]) -
                           M[0][1] * (M[1][0] * M[2][2] - M[1][2] * M[2][0]) +
                           M[0][2] * (M[1][0] * M[2][1] - M[1][1] * M[2][0]);
        const double scale = M[0][0] * M[1][1] * M[2][2];
        if (!(std::fabs(det) > kParallelTangents * scale)) break;
        double d[3];
        for (int k = 0; k < 3; ++k) {
            double A[3][3];
            std::memcpy(A, M, sizeof A);
            for (int i = 0; i < 3; ++i) A[i][k] = -g[i];
            d[k] = (A[0][0] * (A[1][1] * A[2][2] - A[1][2] * A[2][1]) -
                    A[0][1] * (A[1][0] * A[2][2] - A[1][2] * A[2][0]) +
                    A[0][2] * (A[1][0] * A[2][1] - A[1][1] * A[2][0])) /
                   det;
        }
        const double sn = std::clamp(s + d[0], 0.0, 1.0), un = std::clamp(u + d[1], 0.0, 1.0),
                     vn = std::clamp(v + d[2], 0.0, 1.0);
        const bool done = std::fabs(sn - s) <= kStepConverged && std::fabs(un - u) <= kStepConverged &&
                          std::fabs(vn - v) <= kStepConverged;
        s = sn;
        u = un;
        v = vn;
        if (done) break;
    }
    double DC[3][3], DS[6][3];
    if (!EvaluateCurve(C, p, s, DC) || !EvaluatePatch(S, m, n, u, v, DS)) return INFINITY;
    return Distance(DC[0], DS[0]);
}

// Closest approach of a curve net and a patch net over [0, 1]^3 from (s, u, v)
// (where MinGap ended): where Gauss-Newton on C - S = 0 finds no meeting (at a
// near touch it has no root, and its matrix is almost singular), the pair may
// still come within the tolerance. Answers the gap reached (infinite where a
// net cannot be evaluated).
double PieceApproach(const double* C, int p, const double* S, int m, int n, double& s, double& u, double& v) {
    using calculus::detail::EvaluateCurve;
    using calculus::detail::EvaluatePatch;
    auto eval = [&](const double* x, Difference<3>& D) {
        double DC[3][3], DS[6][3];
        if (!EvaluateCurve(C, p, x[0], DC) || !EvaluatePatch(S, m, n, x[1], x[2], DS)) return false;
        for (int d = 0; d < 3; ++d) {
            D.r[d] = DC[0][d] - DS[0][d];
            D.J[0][d] = DC[1][d];
            D.J[1][d] = -DS[1][d];
            D.J[2][d] = -DS[2][d];
            D.R[0][0][d] = DC[2][d];
            D.R[0][1][d] = D.R[1][0][d] = D.R[0][2][d] = D.R[2][0][d] = 0.0;
            D.R[1][1][d] = -DS[3][d];
            D.R[1][2][d] = D.R[2][1][d] = -DS[4][d];
            D.R[2][2][d] = -DS[5][d];
        }
        return true;
    };
    const double lo[3] = {0, 0, 0}, hi[3] = {1, 1, 1};
    double x[3] = {s, u, v}, gap;
    if (!ClosestApproach<3>(eval, lo, hi, x, gap)) return INFINITY;
    s = x[0];
    u = x[1];
    v = x[2];
    return gap;
}

struct Meet {
    double t, u, v;  // on the curve's image and the surface
};

// Every meeting of a curve image with a surface within the tolerance, by
// subdivision of pairs of a curve piece and a surface piece (the model's tree
// first, then halved nets) until the pieces are apart or both straight and
// flat within a quarter of the tolerance, where Gauss-Newton settles the pair.
void Subdivide(const BCURVE_DATA* rc, double a0, double a1, const calculus::detail::SurfaceModel& model, double tol,
               std::vector<Meet>& out) {
    using namespace calculus::detail;
    const int p = rc->order - 1, pu = model.pu, pv = model.pv, count = model.count;
    static thread_local NetArena arena;
    static thread_local std::vector<Pair> stack;
    arena.Reset(4 * std::max(p + 1, count));
    stack.clear();
    for (int sp = p; sp < rc->pole_count; ++sp) {
        const double k0 = rc->knots[sp], k1 = rc->knots[sp + 1];
        if (!(k1 > k0) || k1 <= a0 || k0 >= a1) continue;
        const int c = arena.Take();
        CurveSpanBezier(rc, sp, arena.At(c));
        Pair pr{c, k0, k1, 0, -1, {}, 0};
        model.Box(model.nodes[0], pr.box);
        stack.push_back(pr);
    }
    while (!stack.empty()) {
        const Pair pr = stack.back();
        stack.pop_back();
        double cbox[6];
        NetBox(arena.At(pr.curve), p + 1, cbox);
        if (pr.node >= 0 && model.nodes[pr.node].first >= 0) {
            // A block of patches: the halves whose polytopes the curve piece may reach.
            const SurfaceModel::Node& nd = model.nodes[pr.node];
            for (int child : {nd.first, nd.second}) {
                if (model.nodes[child].bound.Misses(cbox, tol)) continue;
                Pair h = pr;
                h.node = child;
                model.Box(model.nodes[child], h.box);
                arena.Hold(pr.curve);
                stack.push_back(h);
            }
            arena.Drop(pr.curve);
            continue;
        }
        const double* S = pr.node >= 0 ? model.Net(model.nodes[pr.node].iu0, model.nodes[pr.node].iv0)
                                       : arena.At(pr.net);
        double sbox[6];
        NetBox(S, count, sbox);
        const double* C = arena.At(pr.curve);
        if (BoxesApart(cbox, sbox, tol) || NormalSlabsApart(C, p, S, pu, pv, tol)) {
            arena.Drop(pr.curve);
            arena.Drop(pr.net);
            continue;
        }
        const bool flat = Flatness(C, p) <= kFlatFraction * tol && PatchFlatness(S, pu, pv) <= kFlatFraction * tol;
        if (flat || pr.depth >= kMaxDepth) {
            double s, u, v;
            double gap = MinGap(C, p, S, pu, pv, s, u, v);
            if (gap > tol) gap = PieceApproach(C, p, S, pu, pv, s, u, v);
            if (gap <= tol)
                out.push_back({pr.t0 + s * (pr.t1 - pr.t0), pr.box[0] + u * (pr.box[1] - pr.box[0]),
                               pr.box[2] + v * (pr.box[3] - pr.box[2])});
            arena.Drop(pr.curve);
            arena.Drop(pr.net);
            continue;
        }
        // Halve the longer piece: the curve, or the surface across its longer direction.
        const double lc = PolygonLength(C, p, 0, true);
        const double lu = PolygonLength(S, pu, pv, true), lv = PolygonLength(S, pu, pv, false);
        Pair halves[2] = {pr, pr};
        halves[0].depth = halves[1].depth = pr.depth + 1;
        if (lc >= std::max(lu, lv)) {
            const int a = arena.Take(), b = arena.Take();
            HalveCurve(arena.At(pr.curve), p, arena.At(a), arena.At(b));
            const double mid = 0.5 * (pr.t0 + pr.t1);
            halves[0].curve = a;
            halves[0].t1 = mid;
            halves[1].curve = b;
            halves[1].t0 = mid;
            arena.Drop(pr.curve);
            arena.Hold(pr.net);  // now held by both halves
        } else {
            const bool inU = lu >= lv;
            const int a = arena.Take(), b = arena.Take();
            S = pr.node >= 0 ? model.Net(model.nodes[pr.node].iu0, model.nodes[pr.node].iv0) : arena.At(pr.net);
            HalvePatch(S, pu, pv, inU, arena.At(a), arena.At(b));
            const double mid = inU ? 0.5 * (pr.box[0] + pr.box[1]) : 0.5 * (pr.box[2] + pr.box[3]);
            for (int h = 0; h < 2; ++h) {
                halves[h].node = -1;
                halves[h].net = h == 0 ? a : b;
            }
            halves[0].box[inU ? 1 : 3] = mid;
            halves[1].box[inU ? 0 : 2] = mid;
            arena.Drop(pr.net);
            arena.Hold(pr.curve);  // now held by both halves
        }
        stack.push_back(halves[1]);
        stack.push_back(halves[0]);
    }
}

// The point of a curve/surface meeting (the middle) and its gap, with the
// parameter of a closed curve back in its range.
bool Finish(CALC_CURVE_struct_s* c, const BSURF_DATA* s, double& t, double u, double v, double p[3], double& gap) {
    if (c->closure == 1 && c->span > 0) t = Orvo::Math::WrapIntoPeriod(t, c->start, c->span);
    double e[3];
    calculus::SurfaceDerivs D;
    if (evcrve(c, 0, t, e) || calculus::EvaluateBSurface(s, u, v, 0, D)) return false;
    for (int k = 0; k < 3; ++k) p[k] = 0.5 * (e[k] + D.S[0][0][k]);
    gap = Distance(e, D.S[0][0]);
    return true;
}

// Newton's method on C(t) - S(u, v) = 0 on the evaluator and the record (in
// the record's box, the curve's range when open); the point is the middle.
bool Refine(CALC_CURVE_struct_s* c, const BSURF_DATA* s, double& t, double& u, double& v, double p[3], double& gap,
            bool* converged = nullptr) {
    double box[4];
    BSRF_ask_box(s, box);
    const double t0 = c->start, t1 = c->start + c->span;
    if (converged) *converged = false;
    for (int it = 0; it < 30; ++it) {
        double e[6];
        calculus::SurfaceDerivs D;
        if (evcrve(c, 1, t, e) || calculus::EvaluateBSurface(s, u, v, 1, D)) return false;
        const double r[3] = {e[0] - D.S[0][0][0], e[1] - D.S[0][0][1], e[2] - D.S[0][0][2]};
        // Solve [C', -Su, -Sv] d = -r by Cramer's rule.
        const double* a = e + 3;
        const double b[3] = {-D.S[1][0][0], -D.S[1][0][1], -D.S[1][0][2]};
        const double d[3] = {-D.S[0][1][0], -D.S[0][1][1], -D.S[0][1][2]};
        double bxd[3], dxa[3], axb[3];
        Orvo::Math::Cross(b, d, bxd);
        Orvo::Math::Cross(d, a, dxa);
        Orvo::Math::Cross(a, b, axb);
        const double det = Dot(a, bxd);
        if (!(std::fabs(det) > kParallelTangents * Orvo::Math::Norm(a) * Orvo::Math::Norm(b) * Orvo::Math::Norm(d)))
            break;
        double tn = t - Dot(r, bxd) / det, un = u - Dot(r, dxa) / det, vn = v - Dot(r, axb) / det;
        if (c->closure != 1) tn = std::clamp(tn, t0, t1);
        un = std::clamp(un, box[0], box[1]);
        vn = std::clamp(vn, box[2], box[3]);
        const bool done = std::fabs(tn - t) <= kStepConverged * std::max(1.0, std::fabs(t)) &&
                          std::fabs(un - u) <= kStepConverged * std::max(1.0, std::fabs(u)) &&
                          std::fabs(vn - v) <= kStepConverged * std::max(1.0, std::fabs(v));
        t = tn;
        u = un;
        v = vn;
        if (done) {
            if (converged) *converged = true;
            break;
        }
    }
    return Finish(c, s, t, u, v, p, gap);
}

// Closest approach of the curve (in its range when open) and the record (in
// its box) from (t, u, v); the point is the middle.
bool Approach(CALC_CURVE_struct_s* c, const BSURF_DATA* s, double& t, double& u, double& v, double p[3], double& gap) {
    double box[4];
    BSRF_ask_box(s, box);
    const bool closed = c->closure == 1;
    const double lo[3] = {closed ? -INFINITY : c->start, box[0], box[2]};
    const double hi[3] = {closed ? INFINITY : c->start + c->span, box[1], box[3]};
    auto eval = [&](const double* x, Difference<3>& D) {
        double e[9];
        calculus::SurfaceDerivs S;
        if (evcrve(c, 2, x[0], e) || calculus::EvaluateBSurface(s, x[1], x[2], 2, S)) return false;
        for (int d = 0; d < 3; ++d) {
            D.r[d] = e[d] - S.S[0][0][d];
            D.J[0][d] = e[3 + d];
            D.J[1][d] = -S.S[1][0][d];
            D.J[2][d] = -S.S[0][1][d];
            D.R[0][0][d] = e[6 + d];
            D.R[0][1][d] = D.R[1][0][d] = D.R[0][2][d] = D.R[2][0][d] = 0.0;
            D.R[1][1][d] = -S.S[2][0][d];
            D.R[1][2][d] = D.R[2][1][d] = -S.S[1][1][d];
            D.R[2][2][d] = -S.S[0][2][d];
        }
        return true;
    };
    double x[3] = {t, u, v};
    if (!ClosestApproach<3>(eval, lo, hi, x, gap)) return false;
    t = x[0];
    u = x[1];
    v = x[2];
    return Finish(c, s, t, u, v, p, gap);
}

// A meeting of a curve and a surface: parameters on both and the point.
struct Hit {
    double t, u, v;
    double p[3];
    double gap = 0.0;  // distance between the curve and the surface there
};

// Whether two curve/surface meetings are one place: within the tolerance of
// each other, or joined by a curve that stays within the tolerance of the
// surface between them and parts from it by no more than kSeparationFraction
// of the way from the larger of their gaps to the tolerance (as two curves'
// meetings are).
bool SamePlace(CALC_CURVE_struct_s* c, const BSURF_DATA* s, const Hit& x, const Hit& y) {
    if (Distance(x.p, y.p) <= CALC_INTERSECT_TOLERANCE) return true;
    double dt = y.t - x.t;
    if (c->closure == 1 && c->span > 0) dt = std::remainder(dt, c->span);
    const double worst = std::max(x.gap, y.gap);
    const double reach = worst + kSeparationFraction * (CALC_INTERSECT_TOLERANCE - worst);
    for (double f : {0.25, 0.5, 0.75}) {
        double e[3];
        calculus::SurfaceDerivs D;
        if (evcrve(c, 0, x.t + f * dt, e) ||
            calculus::EvaluateBSurface(s, x.u + f * (y.u - x.u), x.v + f * (y.v - x.v), 0, D) ||
            Distance(e, D.S[0][0]) > reach)
            return false;
    }
    return true;
}

// Surfaces whose weights are not all positive (no hull bounds): OpenCASCADE's
// intersection of the B-spline images, each point located on the curve. 0, or
// 3 when OpenCASCADE cannot take the curves or fails.
int OccMeetings(CALC_CURVE_struct_s* curve, const SURF* surface, std::vector<Hit>& hits) {
    Handle(Geom_BSplineCurve) gc = calculus::occ::ToGeom(curve);
    Handle(Geom_BSplineSurface) gs = calculus::occ::ToGeom(surface->bsurf);
    if (gc.IsNull() || gs.IsNull())
        return RDEBUG_REFUSE(3, "EVC_intersect_curve_surface", "curve or surface has no OpenCASCADE form");
    try {
        GeomAPI_IntCS inter(gc, gs);
        if (!inter.IsDone())
            return RDEBUG_REFUSE(3, "EVC_intersect_curve_surface", "OpenCASCADE intersection not done");
        for (int i = 1; i <= inter.NbPoints(); ++i) {
            double u, v, w;
            inter.Parameters(i, u, v, w);
            const gp_Pnt p = inter.Point(i);
            const double q[3] = {p.X(), p.Y(), p.Z()};
            Hit h{0, u, v, {q[0], q[1], q[2]}};
            double foot[3];
            if (em015c(q, curve, 0, 0.0, 0, &h.t, foot) < 1) continue;
            hits.push_back(h);
        }
    } catch (const Standard_Failure& failure) {
        return RDEBUG_REFUSE(3, "EVC_intersect_curve_surface", "OpenCASCADE failed: %s", failure.GetMessageString());
    }
    return 0;
}

}  // namespace

int EVC_intersect_curve_surface(CALC_CURVE_struct_s* curve, const SURF* surface, const double help[3], double point[3],
                                double* t, double uv[2]) {
    if (!curve || !curve->data || !surface || !surface->bsurf || !point || !t || !uv)
        return RDEBUG_REFUSE(3, __func__, "no curve, B-surface or outputs");
    const BSURF_DATA* rec = surface->bsurf;
    if (BSRF_check_bsurf_data(rec)) return RDEBUG_REFUSE(3, __func__, "invalid B-surface record");
    std::vector<Hit> hits;
    const calculus::detail::SurfaceModel& model = calculus::detail::SurfaceModelOf(rec);
    if (!model.positive) {
        if (const int st = OccMeetings(curve, surface, hits)) return st;
    } else {
        Image im;
        if (!im.Make(curve)) return RDEBUG_REFUSE(3, __func__, "the curve has no B-curve form");
        double range[2];
        BCEV_ask_range(im.record, range);
        std::vector<Meet> found;
        Subdivide(im.record, range[0], range[1], model, CALC_INTERSECT_TOLERANCE, found);
        for (const Meet& f : found) {
            Hit h{f.t, f.u, f.v, {}};
            if (!im.sameParameter) {
                // The image's point located on the evaluator.
                double q[3], foot[3];
                if (BCEV_evaluate(const_cast<BCURVE_DATA*>(im.record), f.t, 0, q) != 0 ||
                    em015c(q, curve, 0, 0.0, 0, &h.t, foot) < 1)
                    continue;
            }
            // Newton's method towards a crossing; where it does not settle
            // within the tolerance (a near touch), the closest approach.
            const Hit start = h;
            bool converged;
            if (!Refine(curve, rec, h.t, h.u, h.v, h.p, h.gap, &converged)) continue;
            if (!converged || h.gap > CALC_INTERSECT_TOLERANCE) {
                h = start;
                if (!Approach(curve, rec, h.t, h.u, h.v, h.p, h.gap)) continue;
            }
            if (h.gap > CALC_INTERSECT_TOLERANCE) continue;
            Hit* same = nullptr;
            for (Hit& m : hits)
                if (!same && SamePlace(curve, rec, m, h)) same = &m;
            if (!same)
                hits.push_back(h);
            else if (h.gap < same->gap)
                *same = h;
        }
    }
    if (hits.empty()) return RDEBUG_REFUSE(1, __func__, "curve and surface do not meet");
    const Hit* best = &hits[0];
    for (const Hit& h : hits)
        if (help ? Distance(h.p, help) < Distance(best->p, help) : h.t < best->t) best = &h;
    std::copy(best->p, best->p + 3, point);
    *t = best->t;
    uv[0] = best->u;
    uv[1] = best->v;
    return 0;
}
