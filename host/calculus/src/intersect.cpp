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
// Curve/surface: OpenCASCADE's intersection of the B-spline images, each point
// located on the curve by a closest-point search.
#include "calculus/intersect.h"

#include <GeomAPI_ExtremaCurveCurve.hxx>
#include <GeomAPI_IntCS.hxx>
#include <Standard_Failure.hxx>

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

namespace {

using Orvo::Math::Distance;
using Orvo::Math::Dot;
using Orvo::Numera::kStepConverged;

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
// apart (or less) are one stretch.
constexpr double kStretchJoin = 1e-9;
// Newton steps towards a pair's single meeting at most: it converges
// quadratically from the chords' closest points where there is one.
constexpr int kMeetingIterations = 20;

struct Hit {
    double ta, tb;
    double p[3];
    double gap;  // distance between the two curves there
};

// Gauss-Newton on |A(s) - B(t)|^2 from (h.ta, h.tb) (quadratic convergence also
// where the curves meet at a shallow angle), kept in the ranges of open curves;
// fills the point (the middle of the two) and the gap.
bool Refine(CALC_CURVE_struct_s* a, CALC_CURVE_struct_s* b, Hit& h) {
    const double a0 = a->start, a1 = a->start + a->span, b0 = b->start, b1 = b->start + b->span;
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
        if (done) break;
    }
    // Parameters of closed curves back into their range.
    for (auto [c, t] : {std::pair{a, &h.ta}, std::pair{b, &h.tb}}) {
        if (c->closure == 1 && c->span > 0) *t = Orvo::Math::WrapIntoPeriod(*t, c->start, c->span);
    }
    double qa[3], qb[3];
    if (evcrve(a, 0, h.ta, qa) || evcrve(b, 0, h.tb, qb)) return false;
    for (int d = 0; d < 3; ++d) h.p[d] = 0.5 * (qa[d] + qb[d]);
    h.gap = Distance(qa, qb);
    return true;
}

// Parameters on both evaluators of a point found near both curves: located by
// closest points, then refined.
bool Locate(CALC_CURVE_struct_s* a, CALC_CURVE_struct_s* b, const double* p, Hit& h) {
    double qa[3], qb[3];
    if (em015c(p, a, 0, 0.0, 0, &h.ta, qa) < 1 || em015c(p, b, 0, 0.0, 0, &h.tb, qb) < 1) return false;
    return Refine(a, b, h);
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
// where the curves run within the tolerance of each other.
struct Found {
    std::vector<std::array<double, 2>> meets;
    struct Stretch {
        double ta0, ta1, tb0, tb1;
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
        if (s1 > s0 && Distance(x0, x1) > 2 * tol && off(x0) <= tol && off(x1) <= tol) {
            const double ta0 = A.t0 + s0 * (A.t1 - A.t0), ta1 = A.t0 + s1 * (A.t1 - A.t0);
            const double v0 = std::clamp(along(x0), 0.0, 1.0), v1 = std::clamp(along(x1), 0.0, 1.0);
            out.overlaps.push_back({ta0, ta1, B.t0 + v0 * (B.t1 - B.t0), B.t0 + v1 * (B.t1 - B.t0)});
            return;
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

// A meeting found on the images, located on the evaluators.
bool Place(CALC_CURVE_struct_s* a, const Image& ia, CALC_CURVE_struct_s* b, const Image& ib, double ta, double tb,
           Hit& h) {
    double p[3];
    if (ia.sameParameter && ib.sameParameter) {
        h.ta = ta;
        h.tb = tb;
        return Refine(a, b, h);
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
    return Refine(a, b, h);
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
    // Stretches of overlap merged along a; their ends are meetings, and
    // meetings inside them are not.
    std::sort(found.overlaps.begin(), found.overlaps.end(),
              [](const Found::Stretch& x, const Found::Stretch& y) { return x.ta0 < y.ta0; });
    // Stretches found by neighbouring pairs meet end to end, up to the rounding
    // of their clipping.
    const double join = kStretchJoin * (ra[1] - ra[0]);
    std::vector<Found::Stretch> merged;
    for (const Found::Stretch& st : found.overlaps) {
        if (!merged.empty() && st.ta0 <= merged.back().ta1 + join) {
            Found::Stretch& m = merged.back();
            if (st.ta1 > m.ta1) {
                m.ta1 = st.ta1;
                m.tb1 = st.tb1;
            }
        } else {
            merged.push_back(st);
        }
    }
    std::vector<std::array<double, 2>> seeds;
    for (const Found::Stretch& m : merged) {
        seeds.push_back({m.ta0, m.tb0});
        seeds.push_back({m.ta1, m.tb1});
    }
    for (const auto& s : found.meets) {
        bool inside = false;
        for (const Found::Stretch& m : merged) inside = inside || (s[0] > m.ta0 && s[0] < m.ta1);
        if (!inside) seeds.push_back(s);
    }
    for (const auto& s : seeds) {
        Hit h;
        if (!Place(a, ia, b, ib, s[0], s[1], h) || h.gap > CALC_INTERSECT_TOLERANCE) continue;
        bool dup = false;
        for (const Hit& m : meets) dup = dup || Distance(m.p, h.p) <= CALC_INTERSECT_TOLERANCE;
        if (!dup) meets.push_back(h);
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
    int status = 0;
    std::vector<Hit> approaches;
    if (!best) {
        // No intersection: the closest approach.
        status = 1;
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

int EVC_intersect_curve_surface(CALC_CURVE_struct_s* curve, const SURF* surface, const double help[3], double point[3],
                                double* t, double uv[2]) {
    if (!curve || !curve->data || !surface || !surface->bsurf || !point || !t || !uv)
        return RDEBUG_REFUSE(3, __func__, "no curve, B-surface or outputs");
    Handle(Geom_BSplineCurve) gc = calculus::occ::ToGeom(curve);
    Handle(Geom_BSplineSurface) gs = calculus::occ::ToGeom(surface->bsurf);
    if (gc.IsNull() || gs.IsNull()) return RDEBUG_REFUSE(3, __func__, "curve or surface has no OpenCASCADE form");
    struct SHit {
        double t, u, v;
        double p[3];
    };
    std::vector<SHit> hits;
    try {
        GeomAPI_IntCS inter(gc, gs);
        if (!inter.IsDone()) return RDEBUG_REFUSE(3, __func__, "OpenCASCADE intersection not done");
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
    } catch (const Standard_Failure& failure) {
        return RDEBUG_REFUSE(3, __func__, "OpenCASCADE failed: %s", failure.GetMessageString());
    }
    if (hits.empty()) return RDEBUG_REFUSE(1, __func__, "curve and surface do not meet");
    const SHit* best = &hits[0];
    for (const SHit& h : hits)
        if (help ? Distance(h.p, help) < Distance(best->p, help) : h.t < best->t) best = &h;
    std::copy(best->p, best->p + 3, point);
    *t = best->t;
    uv[0] = best->u;
    uv[1] = best->v;
    return 0;
}
