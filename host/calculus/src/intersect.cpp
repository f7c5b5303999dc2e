// Curve/curve and curve/surface intersections.
//
// Curve/curve: both curves as B-curves (B-curve handles as they are, other
// kinds by em0960) are cut into rational Bézier pieces, and pairs of pieces
// are subdivided on their own control polygons: a pair whose boxes are more
// than the tolerance apart holds no meeting; a pair whose tangent cones are
// apart meets at most once, found by Gauss-Newton inside the pair; a pair of
// pieces that are straight within a quarter of the tolerance meets where
// their chords come closest (a crossing or a touch), or runs along a stretch
// of overlap. Every other pair is halved on its longer piece. Each meeting is
// then located on the evaluators themselves (closest points, then
// Gauss-Newton on |A(s) - B(t)|^2), so that its parameters are theirs.
//
// Curve/surface: the same subdivision on pairs of a curve piece and a piece of
// the surface (the blocks of its model's tree, then halved patch nets), with
// slabs across the surface piece's plane telling apart a curve that runs
// close along it; pairs of straight and flat pieces settle by Gauss-Newton,
// and each meeting is refined by Newton's method on the evaluator and the
// record. Surfaces with weights not all positive fall back to OpenCASCADE's
// intersection of the B-spline images.
//
// Near touches: where two pieces pass within the tolerance without meeting,
// A - B = 0 has no root and the Newton matrix is almost singular, so the
// refinements above wander off. Wherever they do not settle within the
// tolerance, the closest approach is minimised from the candidate instead
// (ClosestApproach: Newton's method on the squared distance with its full
// Hessian) and the meeting is its point. A stretch found within the
// tolerance is an overlap (its ends) only where the gap stays flat across
// it; about a near touch it gives the touch. Candidates of one touch that
// settle apart (the gap is flat there) are one meeting (SamePlace).
#include "calculus/intersect.h"

#include <GeomAPI_ExtremaCurveCurve.hxx>
#include <GeomAPI_IntCS.hxx>
#include <Standard_Failure.hxx>

#include <Eigen/Cholesky>
#include <Eigen/Core>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "bedrock/debug.h"
#include "bezier.h"
#include "calculus/bspline.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "nurbs_core.h"
#include "occ_bridge.h"
#include "surface_eval.h"
#include "surface_model.h"

namespace {

using Orvo::Math::Distance;
using Orvo::Math::Dot;
using Orvo::Numera::kStepConverged;
using Orvo::Numera::kTinyLength;

// Tangents whose Gram determinant is at most this fraction of m11 m22 (an angle
// under 1e-15 rad) give Gauss-Newton no direction: the located points stay.
constexpr double kParallelTangents = 1e-30;
// Pieces straight within this fraction of the tolerance are taken as segments.
constexpr double kFlatFraction = 0.25;
// Halvings of one piece at most: a pair deeper than this is reported as a
// meeting where its pieces come closest (their size is far below any
// tolerance by then).
constexpr int kMaxDepth = 60;
// Stretches of overlap whose ends on curve a are this fraction of its range
// apart (or less) are one stretch; a parameter this fraction of a range from
// its end is at that end.
constexpr double kStretchJoin = 1e-9;
// Widening a stretch: the first step outwards, as a fraction of the
// stretch, and the bisections of the place where the gap reaches the
// tolerance (each halves an interval of a's parameter: these reach its
// rounding).
constexpr double kWidenFirstStep = 0.125;
constexpr int kEndBisections = 60;
// A stretch within the tolerance is an overlap when the gap across it varies
// by at most this fraction of the way from its least value to the tolerance
// (about a near touch it varies by a quarter of that way).
constexpr double kOverlapFlatness = 0.125;
// Two meetings are one place when the curves between them part by no more
// than this fraction of the way from the larger of their gaps to the
// tolerance.
constexpr double kSeparationFraction = 0.25;
// Newton steps towards a pair's single meeting at most: it converges
// quadratically from the chords' closest points where there is one.
constexpr int kMeetingIterations = 20;
// Newton steps of a closest approach at most: quadratic convergence at a near
// touch, linear (by a third a step) at an exact one, where the squared
// distance is quartic; the steps reach rounding well within this.
constexpr int kApproachIterations = 100;
// Halvings of an approach step that does not decrease the distance, at most.
constexpr int kApproachHalvings = 60;
// Damping of the approach's Gauss-Newton matrix where the Hessian is not
// positive definite: Levenberg-Marquardt from this fraction of its diagonal,
// a hundred times more until the matrix factors.
constexpr double kFirstDamping = 1e-12;
constexpr double kLastDamping = 1e6;

// A difference r(x) = first - second of two pieces of geometry over N
// parameters (t, t' of two curves; t, u, v of a curve and a surface): r, its
// first derivatives J[i] = dr/dx_i and its second derivatives R[i][j].
template <int N>
struct Difference {
    double r[3];
    double J[N][3];
    double R[N][N][3];
};

// Closest approach of two pieces of geometry from x, inside [lo, hi]: Newton's
// method on f = |r|^2 / 2 with its full Hessian (Levenberg-Marquardt where the
// Hessian is not positive definite), parameters at a side of the box that the
// gradient pushes against held there, any step that does not decrease f
// halved. Where the pieces meet it ends on a meeting; at a near touch, where
// r = 0 has no root and Newton's method on r wanders off, it ends on the
// closest approach. False when the geometry cannot be evaluated; gap is |r| at
// the end.
template <int N, class Eval>
bool ClosestApproach(const Eval& eval, const double lo[N], const double hi[N], double x[N], double& gap) {
    using Matrix = Eigen::Matrix<double, N, N>;
    using Vector = Eigen::Matrix<double, N, 1>;
    Difference<N> D, E;
    if (!eval(x, D)) return false;
    double f = 0.5 * Dot(D.r, D.r);
    for (int it = 0; it < kApproachIterations; ++it) {
        Vector g;
        Matrix G, H;
        bool held[N];
        for (int i = 0; i < N; ++i) {
            g(i) = Dot(D.J[i], D.r);
            held[i] = (x[i] <= lo[i] && g(i) > 0) || (x[i] >= hi[i] && g(i) < 0);
            for (int j = 0; j < N; ++j) {
                G(i, j) = Dot(D.J[i], D.J[j]);
                H(i, j) = G(i, j) + Dot(D.r, D.R[i][j]);
            }
        }
        for (int i = 0; i < N; ++i) {
            if (!held[i]) continue;
            g(i) = 0.0;
            G.row(i).setZero();
            G.col(i).setZero();
            H.row(i).setZero();
            H.col(i).setZero();
            G(i, i) = H(i, i) = 1.0;
        }
        Vector d;
        Eigen::LLT<Matrix> newton(H);
        bool step = newton.info() == Eigen::Success;
        if (step) d = newton.solve(-g);
        for (double mu = kFirstDamping; !(step && d.allFinite()) && mu <= kLastDamping; mu *= 100) {
            Matrix M = G;
            for (int i = 0; i < N; ++i) M(i, i) += mu * std::max(G(i, i), kTinyLength);
            Eigen::LLT<Matrix> damped(M);
            step = damped.info() == Eigen::Success;
            if (step) d = damped.solve(-g);
        }
        if (!(step && d.allFinite())) break;
        bool moved = false;
        for (int h = 0; h < kApproachHalvings; ++h, d *= 0.5) {
            double xn[N];
            bool negligible = true;
            for (int i = 0; i < N; ++i) {
                xn[i] = std::clamp(x[i] + d(i), lo[i], hi[i]);
                negligible = negligible && std::fabs(xn[i] - x[i]) <= kStepConverged * std::max(1.0, std::fabs(x[i]));
            }
            if (negligible) break;
            if (!eval(xn, E)) return false;
            const double fn = 0.5 * Dot(E.r, E.r);
            if (fn < f) {
                f = fn;
                std::copy(xn, xn + N, x);
                D = E;
                moved = true;
                break;
            }
        }
        if (!moved) break;
    }
    gap = std::sqrt(2.0 * f);
    return true;
}

struct Hit {
    double ta, tb;
    double p[3];
    double gap;            // distance between the two curves there
    bool overlap = false;  // an end of a stretch of overlap
};

// The point of a hit (the middle of the two curves' points) and its gap, with
// the parameters of closed curves back in their range.
bool Finish(CALC_CURVE_struct_s* a, CALC_CURVE_struct_s* b, Hit& h) {
    for (auto [c, t] : {std::pair{a, &h.ta}, std::pair{b, &h.tb}}) {
        if (c->closure == 1 && c->span > 0) *t = Orvo::Math::WrapIntoPeriod(*t, c->start, c->span);
    }
    double qa[3], qb[3];
    if (evcrve(a, 0, h.ta, qa) || evcrve(b, 0, h.tb, qb)) return false;
    for (int d = 0; d < 3; ++d) h.p[d] = 0.5 * (qa[d] + qb[d]);
    h.gap = Distance(qa, qb);
    return true;
}

// Gauss-Newton on |A(s) - B(t)|^2 from (h.ta, h.tb) (quadratic convergence also
// where the curves meet at a shallow angle), kept in the ranges of open curves;
// fills the point (the middle of the two) and the gap. *converged tells whether
// its steps settled (they need not at a near touch, where the tangents are
// almost parallel and the residual does not vanish).
bool Refine(CALC_CURVE_struct_s* a, CALC_CURVE_struct_s* b, Hit& h, bool* converged = nullptr) {
    const double a0 = a->start, a1 = a->start + a->span, b0 = b->start, b1 = b->start + b->span;
    if (converged) *converged = false;
    for (int it = 0; it < 30; ++it) {
        double ea[6], eb[6];
        if (evcrve(a, 1, h.ta, ea) || evcrve(b, 1, h.tb, eb)) return false;
        const double r[3] = {ea[0] - eb[0], ea[1] - eb[1], ea[2] - eb[2]};
        const double* da = ea + 3;
        const double db[3] = {-eb[3], -eb[4], -eb[5]};
        const double m11 = Dot(da, da), m12 = Dot(da, db), m22 = Dot(db, db);
        const double g1 = Dot(da, r), g2 = Dot(db, r);
        const double det = m11 * m22 - m12 * m12;
        if (!(det > kParallelTangents * (m11 * m22)) || !(det > 0)) break;  // parallel tangents: keep the points
        double sa = h.ta - (m22 * g1 - m12 * g2) / det, sb = h.tb - (m11 * g2 - m12 * g1) / det;
        if (a->closure != 1) sa = std::clamp(sa, a0, a1);
        if (b->closure != 1) sb = std::clamp(sb, b0, b1);
        const bool done = std::fabs(sa - h.ta) <= kStepConverged * std::max(1.0, std::fabs(sa)) &&
                          std::fabs(sb - h.tb) <= kStepConverged * std::max(1.0, std::fabs(sb));
        h.ta = sa;
        h.tb = sb;
        if (done) {
            if (converged) *converged = true;
            break;
        }
    }
    return Finish(a, b, h);
}

// Closest approach of the two curves from (h.ta, h.tb), kept in the ranges of
// open curves; fills the point and the gap.
bool Approach(CALC_CURVE_struct_s* a, CALC_CURVE_struct_s* b, Hit& h) {
    const double lo[2] = {a->closure == 1 ? -INFINITY : a->start, b->closure == 1 ? -INFINITY : b->start};
    const double hi[2] = {a->closure == 1 ? INFINITY : a->start + a->span,
                          b->closure == 1 ? INFINITY : b->start + b->span};
    auto eval = [&](const double* x, Difference<2>& D) {
        double ea[9], eb[9];
        if (evcrve(a, 2, x[0], ea) || evcrve(b, 2, x[1], eb)) return false;
        for (int d = 0; d < 3; ++d) {
            D.r[d] = ea[d] - eb[d];
            D.J[0][d] = ea[3 + d];
            D.J[1][d] = -eb[3 + d];
            D.R[0][0][d] = ea[6 + d];
            D.R[1][1][d] = -eb[6 + d];
            D.R[0][1][d] = D.R[1][0][d] = 0.0;
        }
        return true;
    };
    double x[2] = {h.ta, h.tb}, gap;
    if (!ClosestApproach<2>(eval, lo, hi, x, gap)) return false;
    h.ta = x[0];
    h.tb = x[1];
    return Finish(a, b, h);
}

// A meeting from a start near both curves: Gauss-Newton towards a crossing,
// and where it does not settle within the tolerance (a near touch), the
// closest approach from the start.
bool Settle(CALC_CURVE_struct_s* a, CALC_CURVE_struct_s* b, Hit& h) {
    Hit start = h;
    bool converged;
    if (!Refine(a, b, h, &converged)) return false;
    if (converged && h.gap <= CALC_INTERSECT_TOLERANCE) return true;
    h = start;
    return Approach(a, b, h);
}

// The closest approach of the curves near a point found near both: located
// by closest points, then minimised (Gauss-Newton alone stalls where the
// tangents are almost parallel and the gap does not vanish).
bool Locate(CALC_CURVE_struct_s* a, CALC_CURVE_struct_s* b, const double* p, Hit& h) {
    double qa[3], qb[3];
    if (em015c(p, a, 0, 0.0, 0, &h.ta, qa) < 1 || em015c(p, b, 0, 0.0, 0, &h.tb, qb) < 1) return false;
    return Approach(a, b, h);
}

// ---- Subdivision of pairs of Bézier pieces ------------------------------------------

// The B-curve a subdivision works on: a B-curve handle's own record (its
// parameters are the evaluator's), else em0960's record of the curve.
struct Image {
    const BCURVE_DATA* record = nullptr;
    BCURVE_DATA* owned = nullptr;
    bool sameParameter = false;

    ~Image() { ev0952(owned); }
    bool Make(CALC_CURVE_struct_s* c) {
        if (c->type == CALC_CURVE_BCURVE && !c->has_xform) {
            record = static_cast<const BCURVE_DATA*>(c->data);
            double r[2];
            BCEV_ask_range(record, r);
            sameParameter = r[0] == c->start && r[1] == c->start + c->span;
            if (sameParameter) return true;
        }
        int status = 0;
        owned = em0960(c, 1, &status);
        record = owned;
        sameParameter = false;
        return owned != nullptr;
    }
};

// A piece of an image: its Bézier net (in a pair's storage) and interval.
struct Piece {
    std::array<double, 4 * BCEV_MAX_ORDER> Q;
    double t0, t1;
};

struct Pair {
    Piece a, b;
    int depth;
};

// What a subdivision finds: meetings (parameters on the images) and stretches
// where the curves run within the tolerance of each other. A brief stretch (no
// longer than twice the tolerance) comes with the meeting of its pair: alone it
// is that meeting, and it only ties longer stretches together where the pieces
// of the two curves do not end at the same places (there the pairs' common
// parts can be that short).
struct Found {
    std::vector<std::array<double, 2>> meets;
    struct Stretch {
        double ta0, ta1, tb0, tb1;
        bool brief = false;
    };
    std::vector<Stretch> overlaps;
};

void Ends(const Piece& pc, int p, double a[3], double b[3]) {
    for (int d = 0; d < 3; ++d) {
        a[d] = pc.Q[d] / pc.Q[3];
        b[d] = pc.Q[4 * p + d] / pc.Q[4 * p + 3];
    }
}

bool BoxesApart(const Piece& A, int pa, const Piece& B, int pb, double tol) {
    calculus::detail::PoleBox ba, bb;
    for (int k = 0; k <= pa; ++k) ba.Add(A.Q.data() + 4 * k);
    for (int k = 0; k <= pb; ++k) bb.Add(B.Q.data() + 4 * k);
    for (int d = 0; d < 3; ++d)
        if (ba.mn[d] > bb.mx[d] + tol || bb.mn[d] > ba.mx[d] + tol) return true;
    return false;
}

// Two pieces straight within their flatness: the meeting where their chords
// come closest, or the stretch along which the chords stay within the
// tolerance of each other when it is longer than the tolerance.
void Segments(const Piece& A, int pa, const Piece& B, int pb, double tol, Found& out) {
    double a0[3], a1[3], b0[3], b1[3];
    Ends(A, pa, a0, a1);
    Ends(B, pb, b0, b1);
    double s, t;
    calculus::detail::SegmentsClosest(a0, a1, b0, b1, s, t);
    double pa3[3], pb3[3];
    for (int d = 0; d < 3; ++d) {
        pa3[d] = a0[d] + s * (a1[d] - a0[d]);
        pb3[d] = b0[d] + t * (b1[d] - b0[d]);
    }
    if (Distance(pa3, pb3) > 2 * tol) return;
    // The part of A's chord whose feet on B's carrier fall on B's chord, and
    // whether it stays within the tolerance of B's chord all along.
    const double db[3] = {b1[0] - b0[0], b1[1] - b0[1], b1[2] - b0[2]};
    const double lb2 = Dot(db, db);
    if (lb2 > 0.0) {
        auto along = [&](const double* x) {
            const double r[3] = {x[0] - b0[0], x[1] - b0[1], x[2] - b0[2]};
            return Dot(r, db) / lb2;
        };
        auto off = [&](const double* x) {
            const double u = std::clamp(along(x), 0.0, 1.0);
            const double f[3] = {b0[0] + u * db[0], b0[1] + u * db[1], b0[2] + u * db[2]};
            return Distance(x, f);
        };
        const double u0 = along(a0), u1 = along(a1);
        double s0 = 0.0, s1 = 1.0;
        if (u1 != u0) {
            // Clip s in [0, 1] to where u = u0 + s (u1 - u0) lies in [0, 1].
            const double sa = (0.0 - u0) / (u1 - u0), sb = (1.0 - u0) / (u1 - u0);
            s0 = std::max(0.0, std::min(sa, sb));
            s1 = std::min(1.0, std::max(sa, sb));
        }
        double x0[3], x1[3];
        for (int d = 0; d < 3; ++d) {
            x0[d] = a0[d] + s0 * (a1[d] - a0[d]);
            x1[d] = a0[d] + s1 * (a1[d] - a0[d]);
        }
        if (s1 > s0 && off(x0) <= tol && off(x1) <= tol) {
            const double ta0 = A.t0 + s0 * (A.t1 - A.t0), ta1 = A.t0 + s1 * (A.t1 - A.t0);
            const double v0 = std::clamp(along(x0), 0.0, 1.0), v1 = std::clamp(along(x1), 0.0, 1.0);
            const bool brief = Distance(x0, x1) <= 2 * tol;
            out.overlaps.push_back({ta0, ta1, B.t0 + v0 * (B.t1 - B.t0), B.t0 + v1 * (B.t1 - B.t0), brief});
            if (!brief) return;
        }
    }
    out.meets.push_back({A.t0 + s * (A.t1 - A.t0), B.t0 + t * (B.t1 - B.t0)});
}

// The pieces' single meeting, when their tangent cones are apart: Newton's
// method on A(s) - B(t) in the plane of the two tangents (Gauss-Newton),
// started where the chords come closest and kept inside both pieces. False
// when it does not settle on a meeting within the tolerance.
bool SingleMeeting(const Piece& A, int pa, const Piece& B, int pb, double tol, Found& out) {
    using calculus::detail::EvaluateCurve;
    double a0[3], a1[3], b0[3], b1[3], s, t;
    Ends(A, pa, a0, a1);
    Ends(B, pb, b0, b1);
    calculus::detail::SegmentsClosest(a0, a1, b0, b1, s, t);
    double DA[3][3], DB[3][3];
    double gap = INFINITY;
    for (int it = 0; it < kMeetingIterations; ++it) {
        if (!EvaluateCurve(A.Q.data(), pa, s, DA) || !EvaluateCurve(B.Q.data(), pb, t, DB)) return false;
        const double r[3] = {DA[0][0] - DB[0][0], DA[0][1] - DB[0][1], DA[0][2] - DB[0][2]};
        // A gap that stops shrinking (by half a step) is no meeting the pair can show yet.
        const double g = std::sqrt(Dot(r, r));
        if (g <= tol * kStepConverged) break;
        if (it > 2 && g > 0.5 * gap) return false;
        gap = g;
        const double* da = DA[1];
        const double db[3] = {-DB[1][0], -DB[1][1], -DB[1][2]};
        const double m11 = Dot(da, da), m12 = Dot(da, db), m22 = Dot(db, db);
        const double g1 = Dot(da, r), g2 = Dot(db, r), det = m11 * m22 - m12 * m12;
        if (!(det > kParallelTangents * (m11 * m22)) || !(det > 0)) return false;
        const double sn = std::clamp(s - (m22 * g1 - m12 * g2) / det, 0.0, 1.0);
        const double tn = std::clamp(t - (m11 * g2 - m12 * g1) / det, 0.0, 1.0);
        const bool done = std::fabs(sn - s) <= kStepConverged && std::fabs(tn - t) <= kStepConverged;
        s = sn;
        t = tn;
        if (done) break;
    }
    if (!EvaluateCurve(A.Q.data(), pa, s, DA) || !EvaluateCurve(B.Q.data(), pb, t, DB)) return false;
    if (Distance(DA[0], DB[0]) > tol) return false;
    out.meets.push_back({A.t0 + s * (A.t1 - A.t0), B.t0 + t * (B.t1 - B.t0)});
    return true;
}

// Every meeting of two images within the tolerance, by subdivision.
void Subdivide(const BCURVE_DATA* ra, double a0, double a1, const BCURVE_DATA* rb, double b0, double b1, double tol,
               Found& out) {
    using namespace calculus::detail;
    const int pa = ra->order - 1, pb = rb->order - 1;
    auto pieces = [](const BCURVE_DATA* r, double lo, double hi) {
        std::vector<Piece> list;
        const int p = r->order - 1;
        for (int s = p; s < r->pole_count; ++s) {
            const double k0 = r->knots[s], k1 = r->knots[s + 1];
            if (!(k1 > k0) || k1 <= lo || k0 >= hi) continue;
            Piece pc;
            CurveSpanBezier(r, s, pc.Q.data());
            pc.t0 = k0;
            pc.t1 = k1;
            list.push_back(pc);
        }
        return list;
    };
    static thread_local std::vector<Pair> stack;
    stack.clear();
    for (const Piece& x : pieces(ra, a0, a1))
        for (const Piece& y : pieces(rb, b0, b1)) stack.push_back({x, y, 0});
    while (!stack.empty()) {
        Pair pr = stack.back();
        stack.pop_back();
        if (BoxesApart(pr.a, pa, pr.b, pb, tol) || ChordSlabsApart(pr.a.Q.data(), pa, pr.b.Q.data(), pb, tol)) continue;
        const double fa = Flatness(pr.a.Q.data(), pa), fb = Flatness(pr.b.Q.data(), pb);
        if ((fa <= kFlatFraction * tol && fb <= kFlatFraction * tol) || pr.depth >= kMaxDepth) {
            Segments(pr.a, pa, pr.b, pb, tol, out);
            continue;
        }
        if (TangentConesApart(pr.a.Q.data(), pa, pr.b.Q.data(), pb) && SingleMeeting(pr.a, pa, pr.b, pb, tol, out))
            continue;
        // Halve the piece with the longer control polygon.
        const bool splitA = PolygonLength(pr.a.Q.data(), pa, 0, true) >= PolygonLength(pr.b.Q.data(), pb, 0, true);
        Piece& whole = splitA ? pr.a : pr.b;
        const int p = splitA ? pa : pb;
        Piece lo = whole, hi = whole;
        HalveCurve(whole.Q.data(), p, lo.Q.data(), hi.Q.data());
        lo.t1 = hi.t0 = 0.5 * (whole.t0 + whole.t1);
        Pair first = pr, second = pr;
        (splitA ? first.a : first.b) = lo;
        (splitA ? second.a : second.b) = hi;
        first.depth = second.depth = pr.depth + 1;
        stack.push_back(second);
        stack.push_back(first);
    }
}

// Whether two meetings are one place: within the tolerance of each other, or
// (neither an end of an overlap) joined by curves that stay within the
// tolerance between them and part there by no more than kSeparationFraction
// of the way from the larger of their gaps to the tolerance. The second
// gathers what the closest approach of one near touch gives from several
// starts (where the gap is flat, rounding leaves them apart along the
// curves), and keeps apart two crossings with a dip between them.
bool SamePlace(CALC_CURVE_struct_s* a, CALC_CURVE_struct_s* b, const Hit& x, const Hit& y) {
    if (Distance(x.p, y.p) <= CALC_INTERSECT_TOLERANCE) return true;
    if (x.overlap || y.overlap) return false;
    // Closed curves: parameters along the shorter way round.
    double da = y.ta - x.ta, db = y.tb - x.tb;
    for (auto [c, d] : {std::pair{a, &da}, std::pair{b, &db}})
        if (c->closure == 1 && c->span > 0) *d = std::remainder(*d, c->span);
    const double worst = std::max(x.gap, y.gap);
    const double reach = worst + kSeparationFraction * (CALC_INTERSECT_TOLERANCE - worst);
    for (double f : {0.25, 0.5, 0.75}) {
        double qa[3], qb[3];
        if (evcrve(a, 0, x.ta + f * da, qa) || evcrve(b, 0, x.tb + f * db, qb) || Distance(qa, qb) > reach)
            return false;
    }
    return true;
}

// A meeting found on the images, located on the evaluators.
bool Place(CALC_CURVE_struct_s* a, const Image& ia, CALC_CURVE_struct_s* b, const Image& ib, double ta, double tb,
           Hit& h) {
    double p[3];
    if (ia.sameParameter && ib.sameParameter) {
        h.ta = ta;
        h.tb = tb;
        return Settle(a, b, h);
    }
    if (BCEV_evaluate(const_cast<BCURVE_DATA*>(ia.record), ta, 0, p) != 0) return false;
    double q[3];
    if (ia.sameParameter)
        h.ta = ta;
    else if (em015c(p, a, 0, 0.0, 0, &h.ta, q) < 1)
        return false;
    if (ib.sameParameter)
        h.tb = tb;
    else if (em015c(p, b, 0, 0.0, 0, &h.tb, q) < 1)
        return false;
    return Settle(a, b, h);
}

// The gap between the point of a's image at ta and its foot on b; tb receives
// the foot's parameter, searched from tb when fromGuess (the whole curve
// otherwise). Infinite where it cannot be measured.
double GapAt(const Image& ia, CALC_CURVE_struct_s* b, bool fromGuess, double ta, double& tb) {
    double q[3], foot[3], t;
    if (BCEV_evaluate(const_cast<BCURVE_DATA*>(ia.record), ta, 0, q) != 0 ||
        !EVC_closest_on_range(em015c(q, b, fromGuess ? 1 : 0, tb, 0, &t, foot)))
        return INFINITY;
    tb = t;
    return Distance(q, foot);
}

// Whether the point of a's image at ta lies within `level` of b. Its foot is
// searched from tb where b's image is b's own record (whose parameters are
// then the image's), and over the whole of b where that foot is farther (a
// search from a start converges to the nearest foot about it, not always to
// the nearest one); tb receives the foot's parameter where b's image is its
// own record.
bool Within(const Image& ia, CALC_CURVE_struct_s* b, const Image& ib, double ta, double level, double& tb) {
    double t = tb;
    if (ib.sameParameter && GapAt(ia, b, true, ta, t) <= level) {
        tb = t;
        return true;
    }
    if (GapAt(ia, b, false, ta, t) > level) return false;
    if (ib.sameParameter) tb = t;
    return true;
}

// Whether a stretch found within the tolerance is one where the curves
// coincide (an overlap) rather than the reach of the tolerance about a near
// touch: the gap across it stays flat (within kOverlapFlatness of the way
// still left to the tolerance) at its quarter points. About a touch the gap is
// a bowl that rises to the tolerance at the ends of the widened stretch, by a
// quarter of that way between its middle and quarter points. *band receives
// the gap below which the curves run together: the largest of those gaps
// and kOverlapFlatness of the way left from it to the tolerance.
bool Coincide(const Image& ia, CALC_CURVE_struct_s* b, const Found::Stretch& m, double* band) {
    double lo = INFINITY, hi = 0.0;
    for (double f : {0.25, 0.5, 0.75}) {
        double t = 0.0;
        const double g = GapAt(ia, b, false, m.ta0 + f * (m.ta1 - m.ta0), t);
        if (g == INFINITY) {
            // As the stretch was found.
            *band = CALC_INTERSECT_TOLERANCE;
            return true;
        }
        lo = std::min(lo, g);
        hi = std::max(hi, g);
    }
    *band = hi + kOverlapFlatness * (CALC_INTERSECT_TOLERANCE - hi);
    return hi - lo <= kOverlapFlatness * (CALC_INTERSECT_TOLERANCE - lo);
}

// Which end of its curve's range an image parameter lies at: 0 the start, 1 the
// end, -1 neither (or a closed curve, which has no ends).
int EndOf(CALC_CURVE_struct_s* c, const Image& im, double t) {
    if (c->closure == 1) return -1;
    double r[2];
    BCEV_ask_range(im.record, r);
    const double near = kStretchJoin * (r[1] - r[0]);
    if (std::fabs(t - r[0]) <= near) return 0;
    if (std::fabs(t - r[1]) <= near) return 1;
    return -1;
}

// Where the gap leaves `level` between a's parameter `in` (within it; the foot
// on b at `guess`) and `out` (beyond it), by bisection: *ta and *tb receive the
// last parameters within it (tb as Within gives it).
void Bisect(const Image& ia, CALC_CURVE_struct_s* b, const Image& ib, double in, double guess, double out, double level,
            double* ta, double* tb) {
    for (int i = 0; i < kEndBisections; ++i) {
        const double mid = 0.5 * (in + out);
        double t = guess;
        if (Within(ia, b, ib, mid, level, t)) {
            in = mid;
            guess = t;
        } else {
            out = mid;
        }
    }
    *ta = in;
    *tb = guess;
}

// A stretch widened, on each side where neither curve's range ends, to where
// the gap reaches the tolerance (widened[side] tells which). The pairs of
// pieces about a near touch give stretches only where both chords stay within
// the tolerance, which may be a small part of the place where the curves do,
// and across which the gap looks flat; about an overlap the stretch reaches
// that place's ends already. The gap is followed outwards in steps that double
// from kWidenFirstStep of the stretch, then bisected; a closed a is followed
// once round at most.
void Widen(CALC_CURVE_struct_s* a, const Image& ia, CALC_CURVE_struct_s* b, const Image& ib, Found::Stretch& m,
           bool widened[2]) {
    double ra[2];
    BCEV_ask_range(ia.record, ra);
    const double length = m.ta1 - m.ta0;
    for (int side = 0; side < 2; ++side) {
        double& ta = side ? m.ta1 : m.ta0;
        double& tb = side ? m.tb1 : m.tb0;
        widened[side] = EndOf(a, ia, ta) < 0 && EndOf(b, ib, tb) < 0;
        if (!widened[side]) continue;
        const double dir = side ? 1.0 : -1.0;
        const double limit = a->closure == 1 ? (side ? m.ta0 + (ra[1] - ra[0]) : m.ta1 - (ra[1] - ra[0])) : ra[side];
        double in = ta, step = kWidenFirstStep * length;
        while (dir * (limit - in) > 0.0) {
            const double probe = dir * (in + dir * step - limit) > 0.0 ? limit : in + dir * step;
            double t = tb;
            if (!Within(ia, b, ib, probe, CALC_INTERSECT_TOLERANCE, t)) {
                Bisect(ia, b, ib, in, tb, probe, CALC_INTERSECT_TOLERANCE, &ta, &tb);
                break;
            }
            in = ta = probe;
            tb = t;
            step *= 2.0;
        }
    }
}

// The widened sides of an overlap brought back to where the gap leaves the
// overlap's band, coming from its quarter point on that side: where the
// curves part (at a corner, or smoothly), the tolerance reaches on past the
// place where they stop running together.
void Trim(const Image& ia, CALC_CURVE_struct_s* b, const Image& ib, Found::Stretch& m, const bool widened[2],
          double band) {
    const Found::Stretch wide = m;
    for (int side = 0; side < 2; ++side) {
        if (!widened[side]) continue;
        const double f = side ? 0.75 : 0.25, quarter = wide.ta0 + f * (wide.ta1 - wide.ta0);
        const double end = side ? wide.ta1 : wide.ta0;
        double guess = side ? wide.tb1 : wide.tb0;
        if (Within(ia, b, ib, end, band, guess)) continue;
        guess = wide.tb0 + f * (wide.tb1 - wide.tb0);
        if (!Within(ia, b, ib, quarter, band, guess)) continue;
        Bisect(ia, b, ib, quarter, guess, end, band, side ? &m.ta1 : &m.ta0, side ? &m.tb1 : &m.tb0);
    }
}

// The evaluator's parameter of an image's parameter: the same where the image
// is the evaluator's own record, the evaluator's end at an end of its range,
// else the foot of the image's point.
bool EvaluatorParameter(CALC_CURVE_struct_s* c, const Image& im, double t, double& out) {
    if (im.sameParameter) {
        out = t;
        return true;
    }
    if (const int end = EndOf(c, im, t); end >= 0) {
        out = end ? c->start + c->span : c->start;
        return true;
    }
    double p[3], foot[3];
    return BCEV_evaluate(const_cast<BCURVE_DATA*>(im.record), t, 0, p) == 0 &&
           EVC_closest_on_range(em015c(p, c, 0, 0.0, 0, &out, foot));
}

// An end of an overlap, found without sliding along it: every point of an
// overlap is a meeting, so Gauss-Newton and the closest approach move freely
// along it and would settle anywhere inside. Where an open curve's range ends
// on the overlap, its end point is held, else a's point at the end of the
// (trimmed) stretch; the other curve's parameter is the foot of that point,
// searched from the stretch's parameter where the image is the evaluator's
// own record.
bool PlaceEnd(CALC_CURVE_struct_s* a, const Image& ia, CALC_CURVE_struct_s* b, const Image& ib, double ta, double tb,
              Hit& h) {
    const bool holdB = EndOf(a, ia, ta) < 0 && EndOf(b, ib, tb) >= 0;
    CALC_CURVE_struct_s* other = holdB ? a : b;
    const Image& io = holdB ? ia : ib;
    double held, p[3], foot[3], t;
    if (!EvaluatorParameter(holdB ? b : a, holdB ? ib : ia, holdB ? tb : ta, held) ||
        evcrve(holdB ? b : a, 0, held, p) != 0 ||
        !EVC_closest_on_range(em015c(p, other, io.sameParameter ? 1 : 0, holdB ? ta : tb, 0, &t, foot)))
        return false;
    h.ta = holdB ? t : held;
    h.tb = holdB ? held : t;
    return Finish(a, b, h);
}

// Stretches (sorted along a) joined where they meet end to end: within
// kStretchJoin of a's range, or, with brief stretches taking part, where a's
// points at the two ends are within the tolerance of each other (pairs that
// clip a's chord on neighbouring chords of b leave slivers between their
// stretches on the outside of a bend). A joined stretch is brief when all its
// parts are.
std::vector<Found::Stretch> JoinStretches(const Image& ia, const std::vector<Found::Stretch>& sorted, bool withBrief) {
    double ra[2];
    BCEV_ask_range(ia.record, ra);
    const double join = kStretchJoin * (ra[1] - ra[0]);
    auto abut = [&](double end, double start) {
        if (start <= end + join) return true;
        double p[3], q[3];
        return withBrief && BCEV_evaluate(const_cast<BCURVE_DATA*>(ia.record), end, 0, p) == 0 &&
               BCEV_evaluate(const_cast<BCURVE_DATA*>(ia.record), start, 0, q) == 0 &&
               Distance(p, q) <= CALC_INTERSECT_TOLERANCE;
    };
    std::vector<Found::Stretch> out;
    for (const Found::Stretch& st : sorted) {
        if (st.brief && !withBrief) continue;
        if (!out.empty() && abut(out.back().ta1, st.ta0)) {
            Found::Stretch& m = out.back();
            if (st.ta1 > m.ta1) {
                m.ta1 = st.ta1;
                m.tb1 = st.tb1;
            }
            m.brief = m.brief && st.brief;
        } else {
            out.push_back(st);
        }
    }
    return out;
}

// The overlaps of two curves: the stretches joined along a, brief ones
// included, widened, where the curves coincide, their ends where the curves
// stop running together. The pieces of an overlap that
// runs through the seam of a closed a (b passing it without a break) are one
// overlap, running past a's range.
std::vector<Found::Stretch> Overlaps(CALC_CURVE_struct_s* a, const Image& ia, CALC_CURVE_struct_s* b, const Image& ib,
                                     const std::vector<Found::Stretch>& sorted) {
    double ra[2], rb[2];
    BCEV_ask_range(ia.record, ra);
    BCEV_ask_range(ib.record, rb);
    std::vector<Found::Stretch> joined = JoinStretches(ia, sorted, true);
    std::erase_if(joined, [](const Found::Stretch& m) { return m.brief; });
    if (a->closure == 1 && joined.size() >= 2) {
        const Found::Stretch &first = joined.front(), &last = joined.back();
        double db = last.tb1 - first.tb0;
        if (b->closure == 1) db = std::remainder(db, rb[1] - rb[0]);
        const double nearA = kStretchJoin * (ra[1] - ra[0]), nearB = kStretchJoin * (rb[1] - rb[0]);
        if (first.ta0 <= ra[0] + nearA && last.ta1 >= ra[1] - nearA && std::fabs(db) <= nearB) {
            joined.back().ta1 = first.ta1 + (ra[1] - ra[0]);
            joined.back().tb1 = first.tb1;
            joined.erase(joined.begin());
        }
    }
    std::vector<Found::Stretch> overlaps;
    for (Found::Stretch& m : joined) {
        bool widened[2];
        double band;
        Widen(a, ia, b, ib, m, widened);
        if (!Coincide(ia, b, m, &band)) continue;
        Trim(ia, b, ib, m, widened, band);
        overlaps.push_back(m);
    }
    return overlaps;
}

// All meetings of two curves, ordered along a, one per point (within the
// tolerance); a stretch of overlap gives its two end points only.
bool Meetings(CALC_CURVE_struct_s* a, CALC_CURVE_struct_s* b, std::vector<Hit>& meets) {
    Image ia, ib;
    if (!ia.Make(a) || !ib.Make(b)) return false;
    double ra[2], rb[2];
    BCEV_ask_range(ia.record, ra);
    BCEV_ask_range(ib.record, rb);
    Found found;
    Subdivide(ia.record, ra[0], ra[1], ib.record, rb[0], rb[1], CALC_INTERSECT_TOLERANCE, found);
    std::sort(found.overlaps.begin(), found.overlaps.end(),
              [](const Found::Stretch& x, const Found::Stretch& y) { return x.ta0 < y.ta0; });
    // Overlaps give their ends, and meetings inside them are none.
    const std::vector<Found::Stretch> overlaps = Overlaps(a, ia, b, ib, found.overlaps);
    // Whether image parameters lie on an overlap: along a, and along b where b
    // is open (a closed b may run either way round).
    const double join = kStretchJoin * (ra[1] - ra[0]), period = a->closure == 1 ? ra[1] - ra[0] : 0.0;
    const double joinB = kStretchJoin * (rb[1] - rb[0]);
    auto inOverlap = [&](double ta, double tb) {
        for (const Found::Stretch& m : overlaps) {
            const bool alongB = b->closure == 1 ||
                                (tb >= std::min(m.tb0, m.tb1) - joinB && tb <= std::max(m.tb0, m.tb1) + joinB);
            for (double t : {ta, ta + period})
                if (alongB && t >= m.ta0 - join && t <= m.ta1 + join) return true;
        }
        return false;
    };
    auto keep = [&](const Hit& h) {
        Hit* same = nullptr;
        for (Hit& m : meets)
            if (!same && SamePlace(a, b, m, h)) same = &m;
        if (!same)
            meets.push_back(h);
        else if (!same->overlap && (h.overlap || h.gap < same->gap))
            *same = h;
    };
    // The ends of the overlaps, and each overlap between them on the evaluators.
    std::vector<std::array<Hit, 2>> spans;
    for (const Found::Stretch& m : overlaps) {
        std::array<Hit, 2> ends;
        bool placed = true;
        for (int k = 0; k < 2; ++k) {
            placed = PlaceEnd(a, ia, b, ib, k ? m.ta1 : m.ta0, k ? m.tb1 : m.tb0, ends[k]) &&
                     ends[k].gap <= CALC_INTERSECT_TOLERANCE;
            if (!placed) break;
            ends[k].overlap = true;
            keep(ends[k]);
        }
        if (placed) spans.push_back(ends);
    }
    // Whether a meeting lies inside an overlap: between its ends along a, and
    // along b where b is open (a closed b may run either way round). A meeting
    // found apart from an overlap may settle inside it, where every point is
    // a meeting.
    auto between = [](CALC_CURVE_struct_s* c, double t, double t0, double t1) {
        if (c->closure != 1) return std::min(t0, t1) < t && t < std::max(t0, t1);
        const double run = Orvo::Math::WrapIntoPeriod(t1 - t0, 0.0, c->span);
        const double at = Orvo::Math::WrapIntoPeriod(t - t0, 0.0, c->span);
        return run == 0.0 || (at > 0.0 && at < run);  // one point: all round
    };
    auto insideSpan = [&](const Hit& h) {
        for (const auto& e : spans)
            if (between(a, h.ta, e[0].ta, e[1].ta) && (b->closure == 1 || between(b, h.tb, e[0].tb, e[1].tb)))
                return true;
        return false;
    };
    // Other stretches, joined as found (brief ones stand for their meetings):
    // where the curves only come within the tolerance about a near touch, that
    // touch.
    std::vector<std::array<double, 2>> seeds;
    for (const Found::Stretch& m : JoinStretches(ia, found.overlaps, false))
        if (!inOverlap(m.ta0, m.tb0) || !inOverlap(m.ta1, m.tb1))
            seeds.push_back({0.5 * (m.ta0 + m.ta1), 0.5 * (m.tb0 + m.tb1)});
    for (const auto& s : found.meets)
        if (!inOverlap(s[0], s[1])) seeds.push_back(s);
    for (const auto& s : seeds) {
        Hit h;
        if (Place(a, ia, b, ib, s[0], s[1], h) && h.gap <= CALC_INTERSECT_TOLERANCE && !insideSpan(h)) keep(h);
    }
    std::sort(meets.begin(), meets.end(), [](const Hit& x, const Hit& y) { return x.ta < y.ta; });
    return true;
}

// Where two curves come closest when they do not meet: OpenCASCADE's extrema
// and the ends of each curve against the other, located on the evaluators.
bool Approaches(CALC_CURVE_struct_s* a, CALC_CURVE_struct_s* b, std::vector<Hit>& hits) {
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

// ---- Curve/surface ---------------------------------------------------------------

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
struct SurfacePair {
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

struct SurfaceMeet {
    double t, u, v;  // on the curve's image and the surface
};

// Every meeting of a curve image with a surface within the tolerance, by
// subdivision of pairs of a curve piece and a surface piece (the model's tree
// first, then halved nets) until the pieces are apart or both straight and
// flat within a quarter of the tolerance, where Gauss-Newton settles the pair.
void SubdivideSurface(const BCURVE_DATA* rc, double a0, double a1, const calculus::detail::SurfaceModel& model,
                      double tol, std::vector<SurfaceMeet>& out) {
    using namespace calculus::detail;
    const int p = rc->order - 1, pu = model.pu, pv = model.pv, count = model.count;
    static thread_local NetArena arena;
    static thread_local std::vector<SurfacePair> stack;
    arena.Reset(4 * std::max(p + 1, count));
    stack.clear();
    for (int sp = p; sp < rc->pole_count; ++sp) {
        const double k0 = rc->knots[sp], k1 = rc->knots[sp + 1];
        if (!(k1 > k0) || k1 <= a0 || k0 >= a1) continue;
        const int c = arena.Take();
        CurveSpanBezier(rc, sp, arena.At(c));
        SurfacePair pr{c, k0, k1, 0, -1, {}, 0};
        model.Box(model.nodes[0], pr.box);
        stack.push_back(pr);
    }
    while (!stack.empty()) {
        const SurfacePair pr = stack.back();
        stack.pop_back();
        double cbox[6];
        NetBox(arena.At(pr.curve), p + 1, cbox);
        if (pr.node >= 0 && model.nodes[pr.node].first >= 0) {
            // A block of patches: the halves whose polytopes the curve piece may reach.
            const SurfaceModel::Node& nd = model.nodes[pr.node];
            for (int child : {nd.first, nd.second}) {
                if (model.nodes[child].bound.Misses(cbox, tol)) continue;
                SurfacePair h = pr;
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
        SurfacePair halves[2] = {pr, pr};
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
bool FinishSurface(CALC_CURVE_struct_s* c, const BSURF_DATA* s, double& t, double u, double v, double p[3],
                   double& gap) {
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
bool RefineSurface(CALC_CURVE_struct_s* c, const BSURF_DATA* s, double& t, double& u, double& v, double p[3],
                   double& gap, bool* converged = nullptr) {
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
    return FinishSurface(c, s, t, u, v, p, gap);
}

// Closest approach of the curve (in its range when open) and the record (in
// its box) from (t, u, v); the point is the middle.
bool ApproachSurface(CALC_CURVE_struct_s* c, const BSURF_DATA* s, double& t, double& u, double& v, double p[3],
                     double& gap) {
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
    return FinishSurface(c, s, t, u, v, p, gap);
}


// A meeting of a curve and a surface: parameters on both and the point.
struct SurfaceHit {
    double t, u, v;
    double p[3];
    double gap = 0.0;  // distance between the curve and the surface there
};

// Whether two curve/surface meetings are one place: within the tolerance of
// each other, or joined by a curve that stays within the tolerance of the
// surface between them and parts from it by no more than kSeparationFraction
// of the way from the larger of their gaps to the tolerance (as SamePlace of
// two curves).
bool SameSurfacePlace(CALC_CURVE_struct_s* c, const BSURF_DATA* s, const SurfaceHit& x, const SurfaceHit& y) {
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
int OccCurveSurface(CALC_CURVE_struct_s* curve, const SURF* surface, std::vector<SurfaceHit>& hits) {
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
            SurfaceHit h{0, u, v, {q[0], q[1], q[2]}};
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

int EVC_intersect_curves(CALC_CURVE_struct_s* a, CALC_CURVE_struct_s* b, int max, double* ta, double* tb,
                         double* points) {
    if (!a || !b || !a->data || !b->data || max < 0)
        return RDEBUG_REFUSE(-1, __func__, "no curves, or %d intersections asked", max);
    std::vector<Hit> meets;
    if (!Meetings(a, b, meets)) return RDEBUG_REFUSE(-1, __func__, "a curve has no B-curve form");
    const int n = std::min<int>(max, static_cast<int>(meets.size()));
    for (int i = 0; i < n; ++i) {
        if (ta) ta[i] = meets[i].ta;
        if (tb) tb[i] = meets[i].tb;
        if (points) std::copy(meets[i].p, meets[i].p + 3, points + 3 * i);
    }
    return n;
}

int em10(CALC_CURVE_struct_s* a, CALC_CURVE_struct_s* b, const double help[3], double point[3], double t[2]) {
    if (!a || !b || !a->data || !b->data || !point || !t) return RDEBUG_REFUSE(3, __func__, "no curves or outputs");
    std::vector<Hit> meets;
    if (!Meetings(a, b, meets)) return RDEBUG_REFUSE(3, __func__, "a curve has no B-curve form");
    const Hit* best = nullptr;
    for (const Hit& h : meets)
        if (!best || (help && Distance(h.p, help) < Distance(best->p, help))) best = &h;
    int status = 1;
    std::vector<Hit> approaches;
    if (!best) {
        // No intersection: the closest approach.
        status = 2;
        if (!Approaches(a, b, approaches) || approaches.empty())
            return RDEBUG_REFUSE(3, __func__, "curves neither meet nor approach");
        for (const Hit& h : approaches)
            if (!best || h.gap < best->gap) best = &h;
    }
    std::copy(best->p, best->p + 3, point);
    t[0] = best->ta;
    t[1] = best->tb;
    return status;
}

int em0155b(CALC_CURVE_struct_s* a, CALC_CURVE_struct_s* b, double t[2], double* distance) {
    if (!t || !distance) return RDEBUG_REFUSE(-1, __func__, "no outputs");
    double point[3];
    const int status = em10(a, b, nullptr, point, t);
    if (status != 1 && status != 2) return -1;  // em10 says why
    double pa[3], pb[3];
    if (evcrve(a, 0, t[0], pa) != 0 || evcrve(b, 0, t[1], pb) != 0)
        return RDEBUG_REFUSE(-1, __func__, "closest points at %g, %g not evaluated", t[0], t[1]);
    *distance = status == 1 ? 0.0 : Distance(pa, pb);
    return 0;
}

int EVC_intersect_curve_surface(CALC_CURVE_struct_s* curve, const SURF* surface, const double help[3], double point[3],
                                double* t, double uv[2]) {
    if (!curve || !curve->data || !surface || !surface->bsurf || !point || !t || !uv)
        return RDEBUG_REFUSE(3, __func__, "no curve, B-surface or outputs");
    const BSURF_DATA* rec = surface->bsurf;
    if (BSRF_check_bsurf_data(rec)) return RDEBUG_REFUSE(3, __func__, "invalid B-surface record");
    std::vector<SurfaceHit> hits;
    const calculus::detail::SurfaceModel& model = calculus::detail::SurfaceModelOf(rec);
    if (!model.positive) {
        if (const int st = OccCurveSurface(curve, surface, hits)) return st;
    } else {
        Image im;
        if (!im.Make(curve)) return RDEBUG_REFUSE(3, __func__, "the curve has no B-curve form");
        double range[2];
        BCEV_ask_range(im.record, range);
        std::vector<SurfaceMeet> found;
        SubdivideSurface(im.record, range[0], range[1], model, CALC_INTERSECT_TOLERANCE, found);
        for (const SurfaceMeet& f : found) {
            SurfaceHit h{f.t, f.u, f.v, {}};
            if (!im.sameParameter) {
                // The image's point located on the evaluator.
                double q[3], foot[3];
                if (BCEV_evaluate(const_cast<BCURVE_DATA*>(im.record), f.t, 0, q) != 0 ||
                    em015c(q, curve, 0, 0.0, 0, &h.t, foot) < 1)
                    continue;
            }
            // Newton's method towards a crossing; where it does not settle
            // within the tolerance (a near touch), the closest approach.
            const SurfaceHit start = h;
            bool converged;
            if (!RefineSurface(curve, rec, h.t, h.u, h.v, h.p, h.gap, &converged)) continue;
            if (!converged || h.gap > CALC_INTERSECT_TOLERANCE) {
                h = start;
                if (!ApproachSurface(curve, rec, h.t, h.u, h.v, h.p, h.gap)) continue;
            }
            if (h.gap > CALC_INTERSECT_TOLERANCE) continue;
            SurfaceHit* same = nullptr;
            for (SurfaceHit& m : hits)
                if (!same && SameSurfacePlace(curve, rec, m, h)) same = &m;
            if (!same)
                hits.push_back(h);
            else if (h.gap < same->gap)
                *same = h;
        }
    }
    if (hits.empty()) return RDEBUG_REFUSE(1, __func__, "curve and surface do not meet");
    const SurfaceHit* best = &hits[0];
    for (const SurfaceHit& h : hits)
        if (help ? Distance(h.p, help) < Distance(best->p, help) : h.t < best->t) best = &h;
    std::copy(best->p, best->p + 3, point);
    *t = best->t;
    uv[0] = best->u;
    uv[1] = best->v;
    return 0;
}
