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
#include "calculus/intersect.h"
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

// A pair of pieces of the nearest-approach search: its squared lower bound,
// the arena slots of the two nets and their intervals.
struct NearPair {
    double lb2;
    int slotA, slotB;
    double a0, a1, b0, b1;
    int depth;
};

// The squared lower bound of two pieces' distance: the larger of the gap
// between their pole boxes and the gap across either chord (not measured
// where the boxes alone reach `enough`).
double PairLowerBound2(const double* QA, int pa, const double* QB, int pb, double enough) {
    calculus::detail::PoleBox ba, bb;
    for (int k = 0; k <= pa; ++k) ba.Add(QA + 4 * k);
    for (int k = 0; k <= pb; ++k) bb.Add(QB + 4 * k);
    double box2 = 0.0;
    for (int d = 0; d < 3; ++d) {
        const double g = std::max({0.0, ba.mn[d] - bb.mx[d], bb.mn[d] - ba.mx[d]});
        box2 += g * g;
    }
    if (box2 >= enough) return box2;
    const double slab = ChordSlabsGap(QA, pa, QB, pb);
    return std::max(box2, slab * slab);
}

}  // namespace

void Nearest(const BCURVE_DATA* ra, double a0, double a1, const BCURVE_DATA* rb, double b0, double b1,
             std::vector<std::array<double, 2>>& starts) {
    using calculus::detail::EvaluateCurve;
    using calculus::detail::Flatness;
    using calculus::detail::PolygonLength;
    starts.clear();
    const int pa = ra->order - 1, pb = rb->order - 1, width = 4 * (std::max(pa, pb) + 1);
    static thread_local calculus::detail::SearchScratch<NearPair> sc;
    sc.Reset(width);
    calculus::detail::PoleBox all;
    for (const BCURVE_DATA* r : {ra, rb})
        for (int i = 0; i < r->pole_count; ++i) all.Add(r->poles + 4 * i);
    const double size = std::max({all.mx[0] - all.mn[0], all.mx[1] - all.mn[1], all.mx[2] - all.mn[2]});
    // Every span of each image once, as Bézier nets in the arena (nets are
    // never changed: a halved piece's halves take slots of their own, and the
    // piece of the other curve is shared by both new pairs).
    auto spans = [&](const BCURVE_DATA* r, double lo, double hi) {
        std::vector<std::array<double, 3>> list;  // slot, interval
        for (int k = r->order - 1; k < r->pole_count; ++k) {
            const double k0 = r->knots[k], k1 = r->knots[k + 1];
            if (!(k1 > k0) || k1 <= lo || k0 >= hi) continue;
            const int slot = sc.Take();
            CurveSpanBezier(r, k, sc.At(slot));
            list.push_back({static_cast<double>(slot), k0, k1});
        }
        return list;
    };
    const auto la = spans(ra, a0, a1), lb = spans(rb, b0, b1);
    for (const auto& x : la)
        for (const auto& y : lb) {
            const int sa = static_cast<int>(x[0]), sb = static_cast<int>(y[0]);
            sc.Push({PairLowerBound2(sc.At(sa), pa, sc.At(sb), pb, INFINITY), sa, sb, x[1], x[2], y[1], y[2], 0});
        }
    struct Candidate {
        double d2, ta, tb;
    };
    std::vector<Candidate> found;
    double best2 = INFINITY;
    for (int processed = 0; !sc.heap.empty() && processed < kNearMaxPairs; ++processed) {
        const NearPair pr = sc.Pop();
        if (pr.lb2 >= calculus::detail::PruneCutoff2(best2, size)) break;
        // The chords' closest points, evaluated on the pieces: an upper bound.
        const double* QA = sc.At(pr.slotA);
        const double* QB = sc.At(pr.slotB);
        double ea0[3], ea1[3], eb0[3], eb1[3], s = 0, t = 0, A[3][3], B[3][3];
        for (int d = 0; d < 3; ++d) {
            ea0[d] = QA[d] / QA[3], ea1[d] = QA[4 * pa + d] / QA[4 * pa + 3];
            eb0[d] = QB[d] / QB[3], eb1[d] = QB[4 * pb + d] / QB[4 * pb + 3];
        }
        calculus::detail::SegmentsClosest(ea0, ea1, eb0, eb1, s, t);
        if (EvaluateCurve(QA, pa, s, A) && EvaluateCurve(QB, pb, t, B)) {
            const double r[3] = {A[0][0] - B[0][0], A[0][1] - B[0][1], A[0][2] - B[0][2]}, d2 = Dot(r, r);
            found.push_back({d2, pr.a0 + s * (pr.a1 - pr.a0), pr.b0 + t * (pr.b1 - pr.b0)});
            best2 = std::min(best2, d2);
        }
        // Halved until both pieces are straight within a share of the best
        // distance: the chords' closest points are then starts from which
        // the closest approach converges.
        const double straight = std::max(kNearFlat * std::sqrt(best2), kFlatFraction * CALC_INTERSECT_TOLERANCE);
        if ((Flatness(QA, pa) <= straight && Flatness(QB, pb) <= straight) || pr.depth >= kMaxDepth) continue;
        const bool splitA = PolygonLength(QA, pa, 0, true) >= PolygonLength(QB, pb, 0, true);
        const int p = splitA ? pa : pb, lo = sc.Take(), hi = sc.Take();
        calculus::detail::HalveCurve(sc.At(splitA ? pr.slotA : pr.slotB), p, sc.At(lo), sc.At(hi));
        for (int half = 0; half < 2; ++half) {
            NearPair child = pr;
            child.depth = pr.depth + 1;
            if (splitA) {
                child.slotA = half == 0 ? lo : hi;
                (half == 0 ? child.a1 : child.a0) = 0.5 * (pr.a0 + pr.a1);
            } else {
                child.slotB = half == 0 ? lo : hi;
                (half == 0 ? child.b1 : child.b0) = 0.5 * (pr.b0 + pr.b1);
            }
            const double cutoff2 = calculus::detail::PruneCutoff2(best2, size);
            child.lb2 = PairLowerBound2(sc.At(child.slotA), pa, sc.At(child.slotB), pb, cutoff2);
            if (child.lb2 < cutoff2) sc.Push(child);
        }
    }
    // The starts: the nearest places found, within a share of the best.
    std::sort(found.begin(), found.end(), [](const Candidate& x, const Candidate& y) { return x.d2 < y.d2; });
    for (const Candidate& c : found) {
        if (starts.size() >= kNearStarts || c.d2 > best2 * (1 + kNearSpread) * (1 + kNearSpread)) break;
        starts.push_back({c.ta, c.tb});
    }
}

void Subdivide(const BCURVE_DATA* ra, double a0, double a1, const BCURVE_DATA* rb, double b0, double b1, double tol,
               Found& out) {
    const int pa = ra->order - 1, pb = rb->order - 1;
    // The spans of each image in range, with the box of the poles that
    // govern each (the span lies in their hull): pairs of spans whose boxes
    // are apart are never made into Bézier pieces.
    struct Span {
        int s;
        calculus::detail::PoleBox box;
    };
    auto spans = [](const BCURVE_DATA* r, double lo, double hi) {
        std::vector<Span> list;
        const int p = r->order - 1;
        for (int s = p; s < r->pole_count; ++s) {
            const double k0 = r->knots[s], k1 = r->knots[s + 1];
            if (!(k1 > k0) || k1 <= lo || k0 >= hi) continue;
            Span sp{s, {}};
            for (int i = s - p; i <= s; ++i) sp.box.Add(r->poles + 4 * i);
            list.push_back(sp);
        }
        return list;
    };
    auto apart = [tol](const calculus::detail::PoleBox& x, const calculus::detail::PoleBox& y) {
        for (int d = 0; d < 3; ++d)
            if (x.mn[d] > y.mx[d] + tol || y.mn[d] > x.mx[d] + tol) return true;
        return false;
    };
    const std::vector<Span> sa = spans(ra, a0, a1), sb = spans(rb, b0, b1);
    std::vector<Piece> made_a(sa.size()), made_b(sb.size());
    std::vector<char> have_a(sa.size(), 0), have_b(sb.size(), 0);
    auto piece = [](const BCURVE_DATA* r, int s, std::vector<Piece>& made, std::vector<char>& have, std::size_t k) {
        if (!have[k]) {
            CurveSpanBezier(r, s, made[k].Q.data());
            made[k].t0 = r->knots[s];
            made[k].t1 = r->knots[s + 1];
            have[k] = 1;
        }
        return made[k];
    };
    static thread_local std::vector<Pair> stack;
    stack.clear();
    for (std::size_t i = 0; i < sa.size(); ++i)
        for (std::size_t j = 0; j < sb.size(); ++j)
            if (!apart(sa[i].box, sb[j].box))
                stack.push_back({piece(ra, sa[i].s, made_a, have_a, i), piece(rb, sb[j].s, made_b, have_b, j), 0});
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
