// Rational Bézier pieces of B-curves and B-surfaces for the global searches
// (closest points, intersections): extraction of a span or patch from a record,
// halving by de Casteljau, and the bounds that let a search discard a piece or
// prove that it holds a single minimum.
//
// Pieces are homogeneous control nets, four doubles (x w, y w, z w, w) a point;
// a patch of degrees (m, n) stores point (i, j) at (j (m + 1) + i) * 4. With
// positive weights a piece lies in the convex hull of its projected control
// points, and every derivative of its homogeneous form lies in the hull of the
// differences of its control points: the bounds below rest on these two facts.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "calculus/records.h"

namespace calculus::detail {

// Bézier points of the span [U[s], U[s + 1]] of a curve of degree p from its
// poles P[s - p] .. P[s] (`stride` doubles apart, four used each) into Q[0 .. p]
// (`qstride` apart): the blossoms f(a, .., a, b, .., b) by de Boor's algorithm.
void SpanToBezier(const double* U, int s, int p, const double* P, int stride, double* Q, int qstride);

// Bézier points of a curve's span s (degree p = order - 1) into Q (4 (p + 1) doubles).
void CurveSpanBezier(const BCURVE_DATA* c, int s, double* Q);

// The matrix M ((p + 1) x (p + 1), row by row) of the span [U[s], U[s + 1]]:
// Bézier point i is the sum over j of M[i][j] times pole s - p + j. It depends
// on the knots alone, so a search computes it once per span and reuses it.
void SpanExtraction(const double* U, int s, int p, double* M);

// Bézier net of the patch of spans (su, sv) into Q (4 (pu + 1)(pv + 1) doubles)
// from the extraction matrices of its u span (Mu) and v span (Mv).
void PatchBezier(const BSURF_DATA* s, int su, int sv, const double* Mu, const double* Mv, double* Q);

// Halves of a Bézier curve of degree p at the middle of its parameter interval.
void HalveCurve(const double* Q, int p, double* left, double* right);
// The pieces of a Bézier curve before and after local parameter s in [0, 1].
void SplitCurve(const double* Q, int p, double s, double* left, double* right);
// Halves of a patch of degrees (m, n) across u (inU) or across v.
void HalvePatch(const double* Q, int m, int n, bool inU, double* first, double* second);

// True when every weight of the net of `count` points is positive and finite.
bool WeightsPositive(const double* Q, int count);

// Squared lower bound of the distance from P to a piece of `count` control
// points: the larger of the distance to the box of the projected points and
// the distance across the slab they leave on the side of P, measured along the
// direction from their centroid to P (near a foot that direction is almost the
// normal and the bound is tight to second order in the piece's size).
double LowerBound2(const double* Q, int count, const double* P);
// The same over `count` points `stride` doubles apart, homogeneous (x w, y w,
// z w, w) or already projected (x, y, z).
double LowerBound2(const double* X, int count, int stride, bool homogeneous, const double* P);

// The longest control polygon of the rows (along u) or of the columns (along
// v), its legs measured by the sum of their coordinate differences (at least
// their length): it bounds the piece's extent in that direction.
double PolygonLength(const double* Q, int m, int n, bool alongU);

// Largest distance of a curve net's projected control points from its chord
// (the segment between its end points): the piece lies within it of the chord.
double Flatness(const double* Q, int p);

// True when no tangent of curve piece A is parallel to a tangent of curve
// piece B: the cones of their control polygons' legs (which hold every
// tangent of a piece with positive weights) and B's opposite cone are apart.
// Two such pieces meet at most once: a second meeting would need a chord of
// A equal to a chord of B (or its reverse), and chords lie in those cones.
bool TangentConesApart(const double* QA, int pa, const double* QB, int pb);

// True when the projections of two curve nets on an axis across either
// piece's chord (towards the other piece) are more than `gap` apart: then the
// pieces are. Close, nearly parallel pieces are told apart this way long
// before their boxes are.
bool ChordSlabsApart(const double* QA, int pa, const double* QB, int pb, double gap);
// How far apart those projections are at most (0 where they overlap on both
// axes): a lower bound of the distance between the pieces.
double ChordSlabsGap(const double* QA, int pa, const double* QB, int pb);

// Parameters s, t in [0, 1] of the closest points of segments a0-a1 and b0-b1
// (either may be a single point).
void SegmentsClosest(const double* a0, const double* a1, const double* b0, const double* b1, double& s, double& t);

// The derivatives of a curve at an interior knot t of multiplicity at least
// its degree (within kParameterRoundoff of t's size, so the curve may turn
// there), from the spans before (left) and after it (right), along the
// parameter of each span's Bézier piece (directions, not lengths, agree with
// the curve's). False when t is no such knot.
bool KnotTangents(const BCURVE_DATA* c, double t, double left[3], double right[3]);

// Position and derivatives of a patch at local parameters (s, t) in [0, 1]^2:
// out[0] S, out[1] S_s, out[2] S_t, out[3] S_ss, out[4] S_st, out[5] S_tt.
// False where the weight is not positive.
bool EvaluatePatch(const double* Q, int m, int n, double s, double t, double out[6][3]);
// Position, first and second derivative of a curve at local parameter s.
bool EvaluateCurve(const double* Q, int p, double s, double out[3][3]);

// What interval bounds of the derivatives of a net prove about
// f = |S - P|^2 / 2 on the whole piece. `side` per direction: -1 when f
// increases along it everywhere (the minimum lies on the piece's lower side),
// +1 when it decreases (upper side), 0 when neither is proven. `convex`: f is
// strictly convex, so it has a single minimum there (on the boundary
// possibly), and a Newton search that stops at a point meeting the optimality
// conditions has found it; a patch is tested for it only when neither of its
// sides is proven.
struct CurveShape {
    bool convex;
    int side;
};
struct PatchShape {
    bool convex;
    int sideU, sideV;
};
// A curve net of p + 1 points `stride` doubles apart.
CurveShape AnalyseCurve(const double* Q, int p, int stride, const double* P);
PatchShape AnalysePatch(const double* Q, int m, int n, const double* P);

// Pieces whose lower bound is within this fraction of the best distance (or
// of the geometry's size, near zero distance) cannot improve it by more than
// that: the accuracy the searches guarantee.
inline constexpr double kPruneRelative = 1e-10;

// Squared distance below which a piece may still hold a point nearer than
// the best found (squared distance best2) on geometry of extent `size`.
inline double PruneCutoff2(double best2, double size) {
    if (!std::isfinite(best2)) return INFINITY;
    const double d = std::sqrt(best2);
    const double c = d - kPruneRelative * std::max(d, size);
    return c > 0 ? c * c : 0.0;
}

// The working memory of a branch-and-bound search: its pieces, nearest first
// (Piece has a member lb2, the squared lower bound), and an arena of Bézier
// nets in slots of one size. A search keeps one between calls (host thread
// only), so that it takes no memory from the system once it has seen a
// problem of its size.
template <class Piece>
struct SearchScratch {
    std::vector<Piece> heap;
    std::vector<double> arena;
    std::vector<int> freeSlots;
    int slotSize = 0;

    struct Farther {
        bool operator()(const Piece& a, const Piece& b) const { return a.lb2 > b.lb2; }
    };

    void Reset(int size) {
        heap.clear();
        arena.clear();
        freeSlots.clear();
        slotSize = size;
    }
    // A free slot; the arena may move, so pointers from At() are taken after.
    int Take() {
        if (!freeSlots.empty()) {
            const int s = freeSlots.back();
            freeSlots.pop_back();
            return s;
        }
        arena.resize(arena.size() + slotSize);
        return static_cast<int>(arena.size()) - slotSize;
    }
    void Give(int slot) {
        if (slot >= 0) freeSlots.push_back(slot);
    }
    double* At(int slot) { return arena.data() + slot; }
    void Push(const Piece& p) {
        heap.push_back(p);
        std::push_heap(heap.begin(), heap.end(), Farther());
    }
    Piece Pop() {
        std::pop_heap(heap.begin(), heap.end(), Farther());
        Piece p = heap.back();
        heap.pop_back();
        return p;
    }
};

}  // namespace calculus::detail
