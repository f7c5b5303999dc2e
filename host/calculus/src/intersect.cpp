// Curve/curve intersections: the meetings of two curves and their closest
// approach.
//
// Both curves as B-curves (B-curve handles as they are, other kinds by em0960)
// are cut into rational Bézier pieces, and pairs of pieces are subdivided on
// their own control polygons (intersect_pieces.cpp). Each meeting is then
// located on the evaluators themselves (closest points, then Gauss-Newton on
// |A(s) - B(t)|^2), so that its parameters are theirs; stretches where the
// curves coincide give their ends (intersect_overlaps.cpp).
//
// Near touches: where two pieces pass within the tolerance without meeting,
// A - B = 0 has no root and the Newton matrix is almost singular, so
// Gauss-Newton wanders off. Wherever it does not settle within the
// tolerance, the closest approach is minimised from the candidate instead
// (ClosestApproach: Newton's method on the squared distance with its full
// Hessian) and the meeting is its point. A stretch found within the
// tolerance is an overlap (its ends) only where the gap stays flat across
// it; about a near touch it gives the touch. Candidates of one touch that
// settle apart (the gap is flat there) are one meeting (SamePlace).
#include "calculus/intersect.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "bedrock/debug.h"
#include "intersect_internal.h"
#include "numera/tol.h"
#include "numera/vector.h"

namespace calculus::detail::meet {

// The point of a hit (the middle of the two curves' points) and its gap, with
// the parameters of closed curves back in their range.
bool Finish(CALC_CURVE_struct_s* a, CALC_CURVE_struct_s* b, Hit& h) {
    for (auto [c, t] : {std::pair{a, &h.ta}, std::pair{b, &h.tb}}) {
        if (c->closure == 1 && c->span > 0) *t = Orvo::Math::WrapIntoPeriod(*t, c->start, c->span);
    }
    double qa[3], qb[3];
    if (evcrve(a, 0, h.ta, qa) || evcrve(b, 0, h.tb, qb)) return false;
    for (int d = 0; d < 3; ++d) h.p[d] = 0.5 * (qa[d] + qb[d]);
    h.gap = Orvo::Math::Distance(qa, qb);
    return true;
}

}  // namespace calculus::detail::meet

namespace {

using namespace calculus::detail::meet;
using Orvo::Math::Distance;
using Orvo::Math::Dot;
using Orvo::Numera::kStepConverged;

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

// Where two curves come closest when they do not meet: the nearest places of
// their images (a global search over their Bézier pieces, the curves' ends
// among them), located on the evaluators.
bool Approaches(CALC_CURVE_struct_s* a, CALC_CURVE_struct_s* b, std::vector<Hit>& hits) {
    Image ia, ib;
    if (!ia.Make(a) || !ib.Make(b)) return false;
    double ra[2], rb[2];
    BCEV_ask_range(ia.record, ra);
    BCEV_ask_range(ib.record, rb);
    std::vector<std::array<double, 2>> starts;
    Nearest(ia.record, ra[0], ra[1], ib.record, rb[0], rb[1], starts);
    for (const auto& s : starts) {
        Hit h;
        if (ia.sameParameter && ib.sameParameter) {
            h.ta = s[0];
            h.tb = s[1];
            if (Approach(a, b, h)) hits.push_back(h);
            continue;
        }
        double pa[3], pb[3], middle[3];
        if (BCEV_evaluate(const_cast<BCURVE_DATA*>(ia.record), s[0], 0, pa) != 0 ||
            BCEV_evaluate(const_cast<BCURVE_DATA*>(ib.record), s[1], 0, pb) != 0)
            continue;
        for (int d = 0; d < 3; ++d) middle[d] = 0.5 * (pa[d] + pb[d]);
        if (Locate(a, b, middle, h)) hits.push_back(h);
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
