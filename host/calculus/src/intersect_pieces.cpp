// Curve/curve meetings: the subdivision of pairs of the two images' rational
// Bézier pieces on their own control polygons. A pair whose boxes, or whose
// slabs across a chord, are more than the tolerance apart holds no meeting; a
// pair whose tangent cones are apart meets at most once, found by
// Gauss-Newton inside the pair; a pair of pieces that are straight within a
// quarter of the tolerance meets where their chords come closest (a crossing
// or a touch), or runs along a stretch within the tolerance. Every other pair
// is halved on its longer piece.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "bezier.h"
#include "intersect_internal.h"
#include "numera/vector.h"
#include "nurbs_core.h"

namespace calculus::detail::meet {
namespace {

using Orvo::Math::Distance;
using Orvo::Math::Dot;
using Orvo::Numera::kStepConverged;

// A piece of an image: its Bézier net (in a pair's storage) and interval.
struct Piece {
    std::array<double, 4 * BCEV_MAX_ORDER> Q;
    double t0, t1;
};

struct Pair {
    Piece a, b;
    int depth;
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

}  // namespace

void Subdivide(const BCURVE_DATA* ra, double a0, double a1, const BCURVE_DATA* rb, double b0, double b1, double tol,
               Found& out) {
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

}  // namespace calculus::detail::meet
