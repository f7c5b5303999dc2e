// Closest points on B-surfaces: a global branch-and-bound search over the
// rational Bézier patches of the record.
//
// A model of the surface (the Bézier nets of its patches and a tree of
// bounding polytopes over blocks of patches) is built once per record content
// and kept for the next searches. Blocks and patches are visited nearest first
// by lower bounds of their distance to the probe (the polytopes, then the box
// and slab of a patch's net). A piece whose squared distance is provably
// convex, or monotone towards one side or corner (interval bounds of its net's
// derivatives), holds a single minimum, which Newton's method on the net finds
// and the optimality conditions confirm; any other piece is halved. The
// corners of every net lie on the surface and tighten the best distance as
// the search goes. The search ends when every remaining piece's lower bound
// exceeds the best distance found (less a relative 1e-10), so minima inside
// patches, on boundary edges, at corners and on folds (patch boundaries at
// knots of full multiplicity) all compete.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <vector>

#include "bedrock/debug.h"
#include "bezier.h"
#include "calculus/surface.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "nurbs_core.h"
#include "surface_eval.h"
#include "surface_model.h"

namespace {

using calculus::EvaluateBSurface;
using calculus::SurfaceDerivs;
using Orvo::Math::Dot;
using Orvo::Math::Norm;
using Orvo::Numera::kStepConverged;

// A local closest point is a foot when its offset P - S(u, v) makes a cosine of
// at most kFootCosine with Su and with Sv, or when it is within kOnSurface of P.
constexpr double kFootCosine = 1e-8;
constexpr double kOnSurface = 1e-12;
// Newton's method stops when a step would move the point by less than this
// fraction of 1 + |S|: the rounding of evaluating a net after halvings, below
// which the distance no longer decreases reliably.
constexpr double kResolution = 1e-12;
// Pieces processed at most: only a continuum of equally near points (a probe
// at the centre of a spherical patch) needs more, and any of them answers.
constexpr int kMaxPieces = 20000;

// Position and derivatives at (u, v): D[0] S, D[1] Su, D[2] Sv, D[3] Suu,
// D[4] Suv, D[5] Svv; an evaluator answers false where it cannot evaluate.
using Derivatives = double[6][3];

// The B-spline record itself as such an evaluator.
struct RecordEval {
    const BSURF_DATA* s;
    bool operator()(double u, double v, Derivatives& D) const {
        SurfaceDerivs E;
        if (EvaluateBSurface(s, u, v, 2, E)) return false;
        std::memcpy(D[0], E.S[0][0], 24);
        std::memcpy(D[1], E.S[1][0], 24);
        std::memcpy(D[2], E.S[0][1], 24);
        std::memcpy(D[3], E.S[2][0], 24);
        std::memcpy(D[4], E.S[1][1], 24);
        std::memcpy(D[5], E.S[0][2], 24);
        return true;
    }
};

// A Bézier net at its local parameters in [0, 1]^2.
struct NetEval {
    const double* Q;
    int m, n;
    bool operator()(double s, double t, Derivatives& D) const {
        return calculus::detail::EvaluatePatch(Q, m, n, s, t, D);
    }
};

// The optimality conditions of the squared distance on the box at (u, v),
// from the derivatives there: the gradient vanishes along a free direction and
// points into the box at a side (within the foot cosine), or the point lies on
// the surface. A direction whose box is a single value was fixed by the
// caller and is not checked.
bool Optimal(const Derivatives& D, const double* P, const double box[4], double u, double v) {
    const double r[3] = {D[0][0] - P[0], D[0][1] - P[1], D[0][2] - P[2]};
    const double dist = Norm(r);
    if (dist <= kOnSurface * (1.0 + Norm(D[0]))) return true;
    auto side = [&](const double* d, double t, double lo, double hi) {
        const double g = Dot(d, r), tol = kFootCosine * dist * Norm(d);
        if (lo == hi) return true;
        if (t <= lo) return g >= -tol;
        if (t >= hi) return g <= tol;
        return std::fabs(g) <= tol;
    };
    return side(D[1], u, box[0], box[1]) && side(D[2], v, box[2], box[3]);
}

// Squared-distance minimisation from (u, v) inside the box: Newton's method on
// the gradient (Gauss-Newton where the Hessian is not positive definite), a
// one-dimensional step along a side of the box that the gradient pushes
// against (or along the free direction when the box is a segment), and
// halving of any step that does not decrease the distance. False when the
// surface cannot be evaluated; *optimal tells whether the point reached meets
// the optimality conditions.
template <class Eval>
bool NewtonUV(const Eval& eval, const double* P, const double box[4], double& u, double& v, double& d2, double* pos,
              bool* optimal = nullptr) {
    Derivatives bufs[2];
    int cur = 0;
    if (!eval(u, v, bufs[cur])) return false;
    auto dist2 = [&](const Derivatives& E) {
        const double r[3] = {E[0][0] - P[0], E[0][1] - P[1], E[0][2] - P[2]};
        return Dot(r, r);
    };
    double f = dist2(bufs[cur]);
    for (int it = 0; it < 100; ++it) {
        const Derivatives& D = bufs[cur];
        const double r[3] = {D[0][0] - P[0], D[0][1] - P[1], D[0][2] - P[2]};
        const double *Su = D[1], *Sv = D[2];
        const double gu = Dot(Su, r), gv = Dot(Sv, r);
        const double guu = Dot(Su, Su), gvv = Dot(Sv, Sv), guv = Dot(Su, Sv);
        const double a = guu + Dot(D[3], r), b = guv + Dot(D[4], r), c = gvv + Dot(D[5], r);
        const bool lockU = box[0] == box[1] || (u <= box[0] && gu > 0) || (u >= box[1] && gu < 0);
        const bool lockV = box[2] == box[3] || (v <= box[2] && gv > 0) || (v >= box[3] && gv < 0);
        double du = 0.0, dv = 0.0;
        if (lockU && lockV) break;
        if (lockU) {
            const double h = c > 0 ? c : gvv;
            if (!(h > 0)) break;
            dv = -gv / h;
        } else if (lockV) {
            const double h = a > 0 ? a : guu;
            if (!(h > 0)) break;
            du = -gu / h;
        } else {
            double ha = a, hb = b, hc = c;
            if (!(a > 0 && a * c - b * b > 0)) {
                ha = guu;
                hb = guv;
                hc = gvv;
            }
            const double det = ha * hc - hb * hb;
            if (!(det > 0) || !std::isfinite(det)) break;
            du = -(hc * gu - hb * gv) / det;
            dv = -(ha * gv - hb * gu) / det;
        }
        // A step that moves the point by less than the evaluation's resolution
        // ends the search; a larger one is halved until the distance does not grow.
        const double resolution = kResolution * (1.0 + Norm(D[0]));
        auto negligible = [&](double su, double sv) {
            const double moved[3] = {Su[0] * su + Sv[0] * sv, Su[1] * su + Sv[1] * sv, Su[2] * su + Sv[2] * sv};
            return Norm(moved) <= resolution;
        };
        bool moved = false;
        for (int h = 0; h < 60 && !negligible(du, dv); ++h, du *= 0.5, dv *= 0.5) {
            const double un = std::clamp(u + du, box[0], box[1]), vn = std::clamp(v + dv, box[2], box[3]);
            if (un == u && vn == v) break;
            Derivatives& E = bufs[1 - cur];
            if (!eval(un, vn, E)) return false;
            const double fn = dist2(E);
            if (fn <= f) {
                cur = 1 - cur;
                f = fn;
                u = un;
                v = vn;
                moved = true;
                break;
            }
        }
        if (!moved) break;
    }
    std::memcpy(pos, bufs[cur][0], 3 * sizeof(double));
    d2 = f;
    if (optimal) *optimal = Optimal(bufs[cur], P, box, u, v);
    return true;
}

struct Best {
    double d2 = INFINITY;
    double u = 0, v = 0;
    double pos[3] = {0, 0, 0};

    void Offer(double cd2, double cu, double cv, const double* cpos) {
        if (!(cd2 < d2)) return;
        d2 = cd2;
        u = cu;
        v = cv;
        std::memcpy(pos, cpos, sizeof pos);
    }
    // Squared distance below which a piece may still hold a nearer point.
    double Cutoff2(double size) const { return calculus::detail::PruneCutoff2(d2, size); }
};

// ---- The search ------------------------------------------------------------------

// A piece of the search: a node of the model (node >= 0) or a halved net in
// the scratch arena (slot >= 0), with its parameter box and lower bound.
struct Piece {
    double lb2;
    int node;
    int slot;
    double box[4];
};

struct Scratch : calculus::detail::SearchScratch<Piece> {
    std::vector<std::array<double, 4>> settled;  // parameter boxes whose minimum is known
};

Scratch& TheScratch() {
    static thread_local Scratch s;
    return s;
}

// The four corners of a net are points of the surface at the box's corners.
void OfferCorners(const double* Q, int m, int n, const double box[4], const double* P, Best& best) {
    const int idx[4][2] = {{0, 0}, {m, 0}, {0, n}, {m, n}};
    for (const auto& ij : idx) {
        const double* q = Q + 4 * (ij[1] * (m + 1) + ij[0]);
        const double x[3] = {q[0] / q[3], q[1] / q[3], q[2] / q[3]};
        const double r[3] = {x[0] - P[0], x[1] - P[1], x[2] - P[2]};
        best.Offer(Dot(r, r), box[ij[0] ? 1 : 0], box[ij[1] ? 3 : 2], x);
    }
}

// Finds the minimum of the squared distance over a piece when the bounds of
// its net prove where it lies: at a corner (increasing away from it in both
// directions: the corners competed already), on one side (monotone across
// it) where the side's own curve is convex or monotone, or anywhere in a
// convex piece. A side that lies in a piece settled before, or whose control
// points are all beyond the cutoff, needs no search. Newton's method runs on
// the net in its local parameters, from the parameters of the control point
// nearest P. True when settled; the settled boxes are recorded in `settled`.
bool Settle(const double* Q, int m, int n, const double box[4], const double* P, double cutoff2, Best& best,
            std::vector<std::array<double, 4>>& settled) {
    using namespace calculus::detail;
    const PatchShape sh = AnalysePatch(Q, m, n, P);
    double local[4] = {0, 1, 0, 1};
    if (sh.sideU && sh.sideV) return true;
    if (sh.sideU || sh.sideV) {
        // The side's curve: a column (u fixed) or a row (v fixed) of the net.
        const bool uFixed = sh.sideU != 0;
        const int side = uFixed ? sh.sideU : sh.sideV;
        double sideBox[4] = {box[0], box[1], box[2], box[3]};
        if (uFixed)
            sideBox[0] = sideBox[1] = box[side < 0 ? 0 : 1];
        else
            sideBox[2] = sideBox[3] = box[side < 0 ? 2 : 3];
        for (const auto& b : settled)
            if (b[0] <= sideBox[0] && sideBox[1] <= b[1] && b[2] <= sideBox[2] && sideBox[3] <= b[3]) return true;
        const double* edge = uFixed ? Q + 4 * (side < 0 ? 0 : m) : Q + 4 * (m + 1) * (side < 0 ? 0 : n);
        const int degree = uFixed ? n : m, stride = uFixed ? 4 * (m + 1) : 4;
        if (LowerBound2(edge, degree + 1, stride, true, P) >= cutoff2) return true;
        const CurveShape es = AnalyseCurve(edge, degree, stride, P);
        if (es.side) return true;
        if (!es.convex) return false;
        if (uFixed)
            local[0] = local[1] = side < 0 ? 0.0 : 1.0;
        else
            local[2] = local[3] = side < 0 ? 0.0 : 1.0;
    } else if (!sh.convex) {
        return false;
    }
    int nearest = 0;
    double nearest2 = INFINITY;
    for (int k = 0; k < (m + 1) * (n + 1); ++k) {
        const double* q = Q + 4 * k;
        const double r[3] = {q[0] / q[3] - P[0], q[1] / q[3] - P[1], q[2] / q[3] - P[2]};
        if (Dot(r, r) < nearest2) {
            nearest2 = Dot(r, r);
            nearest = k;
        }
    }
    const NetEval net{Q, m, n};
    double s = std::clamp(double(nearest % (m + 1)) / m, local[0], local[1]);
    double t = std::clamp(double(nearest / (m + 1)) / n, local[2], local[3]), d2, pos[3];
    bool optimal = false;
    if (!NewtonUV(net, P, local, s, t, d2, pos, &optimal) || !optimal) return false;
    best.Offer(d2, box[0] + s * (box[1] - box[0]), box[2] + t * (box[3] - box[2]), pos);
    settled.push_back({box[0] + local[0] * (box[1] - box[0]), box[0] + local[1] * (box[1] - box[0]),
                       box[2] + local[2] * (box[3] - box[2]), box[2] + local[3] * (box[3] - box[2])});
    return true;
}

// Global search; false when a weight is not positive (the hull bounds do not
// hold).
bool GlobalSearch(const BSURF_DATA* s, const double* P, Best& best) {
    using namespace calculus::detail;
    const SurfaceModel& model = SurfaceModelOf(s);
    if (!model.positive) return false;
    const int pu = model.pu, pv = model.pv, count = model.count;
    Scratch& sc = TheScratch();
    sc.Reset(4 * count);
    sc.settled.clear();

    double along[13];
    Polytope::Project(P, along);
    Piece root{model.nodes[0].bound.LowerBound2(along), 0, -1, {}};
    model.Box(model.nodes[0], root.box);
    sc.Push(root);
    const double tiny = calculus::detail::kPruneRelative * model.size;
    int processed = 0;
    while (!sc.heap.empty() && processed < kMaxPieces) {
        Piece pc = sc.Pop();
        if (pc.lb2 >= best.Cutoff2(model.size)) break;
        ++processed;
        const double* Q;
        if (pc.node >= 0) {
            const SurfaceModel::Node& nd = model.nodes[pc.node];
            if (nd.first >= 0) {
                // A block: its two halves.
                for (int c : {nd.first, nd.second}) {
                    Piece h{model.nodes[c].bound.LowerBound2(along), c, -1, {}};
                    model.Box(model.nodes[c], h.box);
                    if (h.lb2 < best.Cutoff2(model.size)) sc.Push(h);
                }
                continue;
            }
            // A patch: its net gives the surface's points at its corners and a tighter bound.
            Q = model.Net(nd.iu0, nd.iv0);
            OfferCorners(Q, pu, pv, pc.box, P, best);
            if (LowerBound2(Q, count, P) >= best.Cutoff2(model.size)) continue;
        } else {
            Q = sc.At(pc.slot);
        }
        if (Settle(Q, pu, pv, pc.box, P, best.Cutoff2(model.size), best, sc.settled)) {
            sc.Give(pc.slot);
            continue;
        }
        const double lenU = PolygonLength(Q, pu, pv, true), lenV = PolygonLength(Q, pu, pv, false);
        if (std::max(lenU, lenV) <= tiny) {
            // Every point of the piece lies within `tiny` of its corners, which competed.
            sc.Give(pc.slot);
            continue;
        }
        const bool inU = lenU >= lenV;
        const int a = sc.Take(), b = sc.Take();
        if (pc.slot >= 0) Q = sc.At(pc.slot);  // the arena may have moved
        HalvePatch(Q, pu, pv, inU, sc.At(a), sc.At(b));
        sc.Give(pc.slot);
        const double mid = inU ? 0.5 * (pc.box[0] + pc.box[1]) : 0.5 * (pc.box[2] + pc.box[3]);
        Piece halves[2] = {{0, -1, a, {pc.box[0], pc.box[1], pc.box[2], pc.box[3]}},
                           {0, -1, b, {pc.box[0], pc.box[1], pc.box[2], pc.box[3]}}};
        halves[0].box[inU ? 1 : 3] = mid;
        halves[1].box[inU ? 0 : 2] = mid;
        for (Piece& h : halves) {
            OfferCorners(sc.At(h.slot), pu, pv, h.box, P, best);
            h.lb2 = LowerBound2(sc.At(h.slot), count, P);
        }
        for (Piece& h : halves) {
            if (h.lb2 < best.Cutoff2(model.size))
                sc.Push(h);
            else
                sc.Give(h.slot);
        }
    }
    return std::isfinite(best.d2);
}

// Surfaces whose weights are not all positive: a grid with a few samples per
// knot span in each direction, refined from its local minima, nearest first.
bool SampledSearch(const BSURF_DATA* s, const double* point, const double box[4], Best& best) {
    auto samples = [](const double* K, int n, int k, double lo, double hi) {
        std::vector<double> t;
        const int per = std::max(2, k);
        for (int i = k - 1; i < n; ++i) {
            if (!(K[i + 1] > K[i]) || K[i] < lo || K[i + 1] > hi) continue;
            for (int j = 0; j < per; ++j) t.push_back(K[i] + (K[i + 1] - K[i]) * j / per);
        }
        t.push_back(hi);
        return t;
    };
    const std::vector<double> us = samples(s->knots_u, s->num_poles_u, s->order_u, box[0], box[1]);
    const std::vector<double> vs = samples(s->knots_v, s->num_poles_v, s->order_v, box[2], box[3]);
    struct Cand {
        double d2, u, v;
    };
    std::vector<Cand> cands;
    std::vector<double> grid(us.size() * vs.size());
    SurfaceDerivs D;
    for (size_t j = 0; j < vs.size(); ++j)
        for (size_t i = 0; i < us.size(); ++i) {
            if (EvaluateBSurface(s, us[i], vs[j], 0, D)) return false;
            const double r[3] = {D.S[0][0][0] - point[0], D.S[0][0][1] - point[1], D.S[0][0][2] - point[2]};
            grid[j * us.size() + i] = Dot(r, r);
        }
    // Local minima of the grid (8-neighbourhood), nearest first.
    for (size_t j = 0; j < vs.size(); ++j)
        for (size_t i = 0; i < us.size(); ++i) {
            const double g = grid[j * us.size() + i];
            bool minimum = true;
            for (int dj = -1; dj <= 1 && minimum; ++dj)
                for (int di = -1; di <= 1; ++di) {
                    const long ii = long(i) + di, jj = long(j) + dj;
                    if ((di || dj) && ii >= 0 && jj >= 0 && ii < long(us.size()) && jj < long(vs.size()) &&
                        grid[jj * us.size() + ii] < g) {
                        minimum = false;
                        break;
                    }
                }
            if (minimum) cands.push_back({g, us[i], vs[j]});
        }
    std::sort(cands.begin(), cands.end(), [](const Cand& a, const Cand& b) { return a.d2 < b.d2; });
    int tried = 0;
    for (const Cand& c : cands) {
        if (tried++ >= 6) break;
        double u = c.u, v = c.v, d2, pos[3];
        if (NewtonUV(RecordEval{s}, point, box, u, v, d2, pos)) best.Offer(d2, u, v, pos);
    }
    return std::isfinite(best.d2);
}

}  // namespace

int BSRF_closest_point(const BSURF_DATA* s, const double point[3], const double start_uv[2], double closest[3],
                       double uv[2]) {
    if (!point || !closest || !uv || !std::isfinite(point[0]) || !std::isfinite(point[1]) || !std::isfinite(point[2]))
        return RDEBUG_REFUSE(1, __func__, "no point or outputs, or point not finite");
    // BSRF_check_bsurf_data says which condition failed.
    if (BSRF_check_bsurf_data(s)) return 1;
    double box[4];
    BSRF_ask_box(s, box);
    if (Orvo::Math::AllFinite(start_uv, 2)) {
        // A local search from the start: its answer stands when it is a foot or
        // lies on the boundary of the box.
        double u = std::clamp(start_uv[0], box[0], box[1]), v = std::clamp(start_uv[1], box[2], box[3]), d2, pos[3];
        bool optimal = false;
        if (NewtonUV(RecordEval{s}, point, box, u, v, d2, pos, &optimal) && optimal) {
            std::memcpy(closest, pos, 24);
            uv[0] = u;
            uv[1] = v;
            return 0;
        }
    }
    Best best;
    if (!GlobalSearch(s, point, best) && !SampledSearch(s, point, box, best))
        return RDEBUG_REFUSE(1, __func__, "no closest point found");
    std::memcpy(closest, best.pos, 24);
    uv[0] = best.u;
    uv[1] = best.v;
    return 0;
}

int em0158(const SURF* surface, const double point[3], const double start_uv[2], double closest[3], double uv[2]) {
    if (!surface) return RDEBUG_REFUSE(1, __func__, "no surface");
    // A kernel surface has no record to search: its projection is em0158ss's.
    if (surface->type == SURF_TYPE_KERNEL) return em0158ss(surface, point, start_uv, closest, uv);
    return BSRF_closest_point(surface->bsurf, point, start_uv, closest, uv);
}
