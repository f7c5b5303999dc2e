// Closest points on curve evaluators, arc length and its inverse.
//
// Closest point: B-curves by a global branch-and-bound over their Bézier
// pieces; other curves by sampling (per smooth piece) and refining every local
// minimum of the sampled distance by Newton's method on f(t) = C'(t) . (C(t) - P),
// keeping the nearest; ends of open curves compete.
// Arc length: adaptive Gauss-Legendre quadrature of |C'(t)| over the smooth
// pieces (knot spans of B-curves).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/memory.h"
#include "calculus/bspline.h"
#include "calculus/evaluator.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "bezier.h"
#include "nurbs_core.h"

namespace {

using Orvo::Math::Distance2;
using Orvo::Math::Dot;
using Orvo::Math::Norm;
using Orvo::Numera::kStepConverged;
using Orvo::Numera::kTinyLength;

// A Newton step never exceeds the range length, nor this where the range is shorter.
constexpr double kMinStepLimit = 1e-12;
// Halvings of a Newton step that would increase the distance, at most.
constexpr int kHalvings = 50;
// A change of the squared distance below this fraction of it is rounding.
constexpr double kUnmeasurable = 1e-12;
// Local minima of a sampled curve (kinds other than B-curves) refined at most.
constexpr int kMaxRefined = 32;
// A foot: the point lies on the curve (within this fraction of 1 + |C(t)|, the
// rounding of the evaluation), or the cosine between C'(t) and C(t) - P is at
// most kFootCosine.
constexpr double kOnCurve = 1e-12;
constexpr double kFootCosine = 1e-9;
// Shortest range whose extension a search still explores (100 ranges each side).
constexpr double kMinExtensionSpan = 1e-9;
// Pieces a B-curve search processes at most: only a continuum of equally near
// points (a probe at the centre of a circular arc) needs more, and any answers.
constexpr int kMaxCurvePieces = 4000;
// Arc axes unit and perpendicular to this: the arc's length is radius x angle.
constexpr double kExactArcAxes = 1e-14;
// Relative accuracy of arc lengths: the coarsest a caller may ask, the default,
// and the one the inverse (parameter at a length) works to.
constexpr double kCoarsestLengthAccuracy = 1e-3;
constexpr double kDefaultLengthAccuracy = 1e-10;
constexpr double kInverseLengthAccuracy = 1e-12;
// A length past the curve's end by at most kLengthSlack of the length plus
// kLengthFloor is the end itself (the quadrature's own error); more is beyond it.
constexpr double kLengthSlack = 1e-9;
constexpr double kLengthFloor = 1e-12;

struct Range {
    double lo, hi;
};

Range HandleRange(const CALC_CURVE_struct_s* c) { return {c->start, c->start + c->span}; }

// Parameters splitting the range into smooth pieces: the distinct B-curve knots
// inside it, else the two ends.
std::vector<double> Breaks(const CALC_CURVE_struct_s* c, Range r) {
    std::vector<double> b = {r.lo};
    if (c->type == CALC_CURVE_BCURVE)
        calculus::detail::AppendInteriorKnots(static_cast<const BCURVE_DATA*>(c->data), r.hi, b);
    b.push_back(r.hi);
    return b;
}

// Samples per smooth piece: enough to separate the local minima of the distance.
int SamplesPerPiece(const CALC_CURVE_struct_s* c) {
    switch (c->type) {
    case CALC_CURVE_LINE: return 1;
    case CALC_CURVE_BCURVE: return 2 * static_cast<const BCURVE_DATA*>(c->data)->order;
    case CALC_CURVE_ARC:
    case CALC_CURVE_CONIC: return 16;
    default: return 64;
    }
}

struct Foot {
    double t;
    double d2;
    double pos[3];
};

// A parameter of a closed curve brought back into its range.
double WrapIntoRange(Range r, double t) { return Orvo::Math::WrapIntoPeriod(t, r.lo, r.hi - r.lo); }

// The two ends of an open curve compete with the best point found so far.
// Returns false when the curve cannot be evaluated there.
bool EndsCompete(CALC_CURVE_struct_s* c, const double* P, Range r, Foot& best) {
    double e[3];
    for (double t : {r.lo, r.hi}) {
        if (evcrve(c, 0, t, e) != 0) return false;
        const double dd = Distance2(e, P);
        if (dd < best.d2) {
            best.t = t;
            best.d2 = dd;
            std::memcpy(best.pos, e, sizeof e);
        }
    }
    return true;
}

// Newton's method on f(t) = C' . (C - P), kept inside [lo, hi] when `clamp`.
// Returns false when the curve cannot be evaluated.
bool Newton(CALC_CURVE_struct_s* c, const double* P, double t, Range r, bool clamp, Foot& out) {
    const double scale = std::max({1.0, std::fabs(r.lo), std::fabs(r.hi)});
    double e[9];
    for (int it = 0; it < 60; ++it) {
        if (evcrve(c, 2, t, e) != 0) return false;
        const double rv[3] = {e[0] - P[0], e[1] - P[1], e[2] - P[2]};
        const double f = Dot(e + 3, rv);
        const double speed2 = Dot(e + 3, e + 3);
        if (speed2 == 0.0) break;
        double fp = Dot(e + 6, rv) + speed2;
        if (fp <= 0.0) fp = speed2;  // away from a minimum: a damped gradient step
        double tn = t - f / fp;
        if (clamp) tn = std::clamp(tn, r.lo, r.hi);
        // Limit the step to the range length so that unbounded curves stay tame,
        // and halve it until the distance does not grow (a step may not leave
        // the basin it started in).
        const double maxstep = std::max(r.hi - r.lo, kMinStepLimit);
        double step = std::clamp(tn, t - maxstep, t + maxstep) - t;
        if (std::fabs(step) <= kStepConverged * scale) break;
        const double d2 = Dot(rv, rv);
        // A step whose predicted decrease of the squared distance is below its
        // rounding cannot be judged by it: Newton's own step is taken.
        bool descended = std::fabs(f * step) <= kUnmeasurable * d2;
        // A step halved below the convergence threshold is not taken: near the
        // foot the distance's rounding hides any decrease, so halving further
        // would only evaluate the curve for nothing.
        for (int h = 0; h < kHalvings && !descended; ++h) {
            double q[3];
            if (evcrve(c, 0, t + step, q) != 0) return false;
            descended = Distance2(q, P) <= d2;
            if (!descended && std::fabs(step *= 0.5) <= kStepConverged * scale) break;
        }
        if (!descended) break;
        t += step;
    }
    if (evcrve(c, 0, t, e) != 0) return false;
    out.t = t;
    std::memcpy(out.pos, e, sizeof out.pos);
    out.d2 = Distance2(e, P);
    return true;
}

// True when the point of parameter t of a B-curve is a corner of it that is
// no perpendicular foot: t an interior knot where the tangents of the pieces on
// either side differ and neither makes a right angle with the offset to P.
bool AtCorner(CALC_CURVE_struct_s* c, const double* P, double t) {
    if (c->type != CALC_CURVE_BCURVE || c->has_xform || ev_crv_is_g1_continous(c, t)) return false;
    double left[3], right[3], e[3];
    if (!calculus::detail::KnotTangents(static_cast<const BCURVE_DATA*>(c->data), t, left, right) ||
        evcrve(c, 0, t, e) != 0)
        return false;
    const double rv[3] = {e[0] - P[0], e[1] - P[1], e[2] - P[2]};
    const double dist = Norm(rv);
    if (dist <= kOnCurve * (1.0 + Norm(e))) return false;  // on the curve: a foot
    for (const double* d : {left, right})
        if (std::fabs(Dot(d, rv)) <= kFootCosine * dist * Norm(d)) return false;
    return true;
}

// True when the point of parameter t is a perpendicular foot of P: the offset's
// component along the tangent is within kFootCosine of the offset, or within
// the rounding of the positions (kOnCurve of 1 + |C(t)|), which decides for a
// point very near the curve, where the cosine itself is mostly rounding.
bool IsFoot(CALC_CURVE_struct_s* c, const double* P, double t) {
    double e[6];
    if (evcrve(c, 1, t, e) != 0) return false;
    const double rv[3] = {e[0] - P[0], e[1] - P[1], e[2] - P[2]};
    const double dist = Norm(rv), speed = Norm(e + 3), rounding = kOnCurve * (1.0 + Norm(e));
    if (dist <= rounding) return true;  // on the curve
    return std::fabs(Dot(e + 3, rv)) <= (kFootCosine * dist + rounding) * speed;
}

// ---- B-curves: a global branch-and-bound over the Bézier pieces ---------------

// A piece of a B-curve search: a span not yet converted (slot < 0) or a
// Bézier net in the arena, over [t0, t1].
struct CurvePiece {
    double lb2;
    int slot;
    int span;
    double t0, t1;
};

calculus::detail::SearchScratch<CurvePiece>& CurveScratch() {
    static thread_local calculus::detail::SearchScratch<CurvePiece> s;
    return s;
}

void Offer(Foot& best, double t, const double* x, const double* P) {
    const double dd = Distance2(x, P);
    if (dd < best.d2) {
        best.t = t;
        best.d2 = dd;
        std::memcpy(best.pos, x, sizeof best.pos);
    }
}

// The end points of a net are the curve's points at the piece's ends.
void OfferEnds(const double* Q, int p, double t0, double t1, const double* P, Foot& best) {
    const double a[3] = {Q[0] / Q[3], Q[1] / Q[3], Q[2] / Q[3]};
    const double* e = Q + 4 * p;
    const double b[3] = {e[0] / e[3], e[1] / e[3], e[2] / e[3]};
    Offer(best, t0, a, P);
    Offer(best, t1, b, P);
}

// The minimum of f(s) = |C(s) - P|^2 / 2 over a piece proven convex, by
// Newton's method kept inside a bracket of the minimum (f' increases, so its
// sign shrinks the bracket; a step leaving it bisects). False when the net
// cannot be evaluated.
bool ConvexMinimum(const double* Q, int p, const double* P, double& s, double* pos) {
    using calculus::detail::EvaluateCurve;
    double D[3][3];
    auto slope = [&](double x, double& g, double& h) {
        if (!EvaluateCurve(Q, p, x, D)) return false;
        const double r[3] = {D[0][0] - P[0], D[0][1] - P[1], D[0][2] - P[2]};
        g = Dot(D[1], r);
        h = Dot(D[1], D[1]) + Dot(D[2], r);
        return true;
    };
    double lo = 0.0, hi = 1.0, g, h;
    if (!slope(0.0, g, h)) return false;
    if (g >= 0.0) {
        s = 0.0;
    } else if (!slope(1.0, g, h)) {
        return false;
    } else if (g <= 0.0) {
        s = 1.0;
    } else {
        s = 0.5;
        for (int it = 0; it < 100; ++it) {
            if (!slope(s, g, h)) return false;
            if (g == 0.0) break;
            if (g > 0.0)
                hi = s;
            else
                lo = s;
            double next = h > 0.0 ? s - g / h : 0.5 * (lo + hi);
            if (!(next > lo && next < hi)) next = 0.5 * (lo + hi);
            if (std::fabs(next - s) <= kStepConverged || hi - lo <= kStepConverged) {
                s = next;
                break;
            }
            s = next;
        }
    }
    if (!EvaluateCurve(Q, p, s, D)) return false;
    std::memcpy(pos, D[0], sizeof D[0]);
    return true;
}

// The search over the handle's range. Spans are bounded first by the box of
// their poles, then by the box and slab of their Bézier net; a piece proven
// monotone (its minimum at an end, which competed) or convex (its single
// minimum found by ConvexMinimum) is settled, any other one halved. Ends of
// pieces are the curve's own points, so minima at corners (knots of full
// multiplicity) and at the range's ends compete with the feet. Returns false
// when the record does not allow this (weights not positive).
bool SearchBCurve(CALC_CURVE_struct_s* c, const double* P, Range r, Foot& best) {
    using namespace calculus::detail;
    const auto* b = static_cast<const BCURVE_DATA*>(c->data);
    const int p = b->order - 1, n = b->pole_count - 1;
    const double* U = b->knots;
    PoleBox whole;
    for (int i = 0; i <= n; ++i) {
        if (!(b->poles[4 * i + 3] > 0.0)) return false;
        whole.Add(b->poles + 4 * i);
    }
    const double size = std::max({whole.mx[0] - whole.mn[0], whole.mx[1] - whole.mn[1], whole.mx[2] - whole.mn[2]});
    const double tiny = kPruneRelative * size;
    SearchScratch<CurvePiece>& sc = CurveScratch();
    sc.Reset(4 * (p + 1));
    for (int s = p; s <= n; ++s) {
        const double lo = std::max(U[s], r.lo), hi = std::min(U[s + 1], r.hi);
        if (!(U[s + 1] > U[s]) || hi < lo || (hi == lo && r.hi > r.lo)) continue;
        PoleBox box;
        for (int i = s - p; i <= s; ++i) box.Add(b->poles + 4 * i);
        sc.Push({box.LowerBound2(P), -1, s, lo, hi});
    }
    best.d2 = INFINITY;
    int processed = 0;
    while (!sc.heap.empty() && processed < kMaxCurvePieces) {
        CurvePiece pc = sc.Pop();
        if (pc.lb2 >= PruneCutoff2(best.d2, size)) break;
        ++processed;
        if (pc.slot < 0) {
            // The span's net, cut to the range where the range ends inside it.
            pc.slot = sc.Take();
            double* Q = sc.At(pc.slot);
            CurveSpanBezier(b, pc.span, Q);
            const double a = U[pc.span], e = U[pc.span + 1];
            if (pc.t1 < e || pc.t0 > a) {
                double left[4 * BCEV_MAX_ORDER], right[4 * BCEV_MAX_ORDER];
                if (pc.t1 < e) {
                    SplitCurve(Q, p, (pc.t1 - a) / (e - a), left, right);
                    std::memcpy(Q, left, sizeof(double) * 4 * (p + 1));
                }
                if (pc.t0 > a) {
                    SplitCurve(Q, p, (pc.t0 - a) / (pc.t1 - a), left, right);
                    std::memcpy(Q, right, sizeof(double) * 4 * (p + 1));
                }
            }
            OfferEnds(Q, p, pc.t0, pc.t1, P, best);
            pc.lb2 = LowerBound2(Q, p + 1, P);
            if (pc.lb2 >= PruneCutoff2(best.d2, size)) {
                sc.Give(pc.slot);
                continue;
            }
        }
        const double* Q = sc.At(pc.slot);
        const CurveShape shape = AnalyseCurve(Q, p, 4, P);
        if (shape.side) {
            sc.Give(pc.slot);
            continue;
        }
        double s, pos[3];
        if (shape.convex && ConvexMinimum(Q, p, P, s, pos)) {
            Offer(best, pc.t0 + s * (pc.t1 - pc.t0), pos, P);
            sc.Give(pc.slot);
            continue;
        }
        if (PolygonLength(Q, p, 0, true) <= tiny) {
            // Every point of the piece lies within `tiny` of its ends, which competed.
            sc.Give(pc.slot);
            continue;
        }
        const int left = sc.Take(), right = sc.Take();
        HalveCurve(sc.At(pc.slot), p, sc.At(left), sc.At(right));
        sc.Give(pc.slot);
        const double mid = 0.5 * (pc.t0 + pc.t1);
        const CurvePiece halves[2] = {{0, left, pc.span, pc.t0, mid}, {0, right, pc.span, mid, pc.t1}};
        for (CurvePiece h : halves) {
            OfferEnds(sc.At(h.slot), p, h.t0, h.t1, P, best);
            h.lb2 = LowerBound2(sc.At(h.slot), p + 1, P);
            if (h.lb2 < PruneCutoff2(best.d2, size))
                sc.Push(h);
            else
                sc.Give(h.slot);
        }
    }
    return std::isfinite(best.d2);
}

bool GlobalSearch(CALC_CURVE_struct_s* c, const double* P, Range r, Foot& best) {
    if (c->type == CALC_CURVE_BCURVE && !c->has_xform && SearchBCurve(c, P, r, best)) return true;
    const std::vector<double> br = Breaks(c, r);
    const int per = SamplesPerPiece(c);
    std::vector<double> ts;
    ts.reserve((br.size() - 1) * per + 1);
    for (size_t i = 0; i + 1 < br.size(); ++i)
        for (int j = 0; j < per; ++j) ts.push_back(br[i] + (br[i + 1] - br[i]) * j / per);
    ts.push_back(r.hi);
    std::vector<double> d2(ts.size());
    double e[3];
    for (size_t i = 0; i < ts.size(); ++i) {
        if (evcrve(c, 0, ts[i], e) != 0) return false;
        d2[i] = Distance2(e, P);
    }
    const bool closed = c->closure == 1;
    const size_t n = ts.size();
    best.d2 = INFINITY;
    int tried = 0;
    // Local minima of the sampled distance, nearest first (at most kMaxRefined).
    std::vector<size_t> minima;
    for (size_t i = 0; i < n; ++i) {
        const double left = i > 0 ? d2[i - 1] : (closed ? d2[n - 2] : INFINITY);
        const double right = i + 1 < n ? d2[i + 1] : (closed ? d2[1] : INFINITY);
        if (d2[i] <= left && d2[i] <= right) minima.push_back(i);
    }
    std::sort(minima.begin(), minima.end(), [&](size_t a, size_t b) { return d2[a] < d2[b]; });
    for (size_t i : minima) {
        if (tried++ >= kMaxRefined) break;
        Foot f;
        if (!Newton(c, P, ts[i], r, !closed, f)) continue;
        if (closed) f.t = WrapIntoRange(r, f.t);
        if (f.d2 < best.d2) best = f;
    }
    // Ends of an open curve compete with the refined minima.
    if (!closed && !EndsCompete(c, P, r, best)) return false;
    return std::isfinite(best.d2);
}

// The closest point of the exported calls; a refusal is said as one of `call`.
int ClosestPoint(const double* P, CALC_CURVE_struct_s* c, int guess_method, double guess, int extension, double* t,
                 double* closest, const char* call) {
    if (!P || !c || !c->data || !t || !closest) return RDEBUG_REFUSE(-1, call, "no point, curve or outputs");
    if (!std::isfinite(P[0]) || !std::isfinite(P[1]) || !std::isfinite(P[2]))
        return RDEBUG_REFUSE(-1, call, "point (%g, %g, %g) not finite", P[0], P[1], P[2]);
    if (!(c->span >= 0.0) || !std::isfinite(c->start) || !std::isfinite(c->span))
        return RDEBUG_REFUSE(-1, call, "range from %g spanning %g reversed or not finite", c->start, c->span);
    const Range r = HandleRange(c);
    const bool closed = c->closure == 1;
    Foot best;
    bool found = false;
    if (c->type == CALC_CURVE_LINE) {
        // The foot on the line's carrier in closed form.
        double e[6];
        if (evcrve(c, 1, 0.0, e) != 0) return RDEBUG_REFUSE(-1, call, "line not evaluated");
        const double dd = Dot(e + 3, e + 3);
        if (dd == 0.0) return RDEBUG_REFUSE(-1, call, "line without direction");
        const double rv[3] = {P[0] - e[0], P[1] - e[1], P[2] - e[2]};
        best.t = Dot(rv, e + 3) / dd;
        found = true;
    } else if (guess_method == 1 && std::isfinite(guess)) {
        found = Newton(c, P, std::clamp(guess, r.lo, r.hi), r, !closed, best) && IsFoot(c, P, best.t);
    }
    if (!found && !GlobalSearch(c, P, r, best))
        return RDEBUG_REFUSE(-1, call, "no closest point found on [%g, %g]", r.lo, r.hi);
    double e[3];
    auto finish = [&](int status) {
        if (evcrve(c, 0, best.t, e) != 0) return RDEBUG_REFUSE(-1, call, "curve not evaluated at the foot %g", best.t);
        *t = best.t;
        std::memcpy(closest, e, sizeof e);
        return status;
    };
    if (closed) {
        // A search that stepped across the seam answers the parameter inside the range.
        const double period = r.hi - r.lo;
        if (period > 0.0 && (best.t < r.lo || best.t >= r.hi)) {
            best.t = Orvo::Math::WrapIntoPeriod(best.t, r.lo, period);
            if (best.t >= r.hi) best.t = r.lo;
        }
        return finish(AtCorner(c, P, best.t) ? EVC_CLOSEST_CORNER : 1);
    }
    const bool inside = best.t > r.lo && best.t < r.hi;
    if (inside) return finish(AtCorner(c, P, best.t) ? EVC_CLOSEST_CORNER : 1);
    // At or beyond an end.
    if (c->type == CALC_CURVE_LINE) {
        if (best.t >= r.lo && best.t <= r.hi) return finish(1);
        if (extension) return finish(3);
        best.t = std::clamp(best.t, r.lo, r.hi);
        return finish(2);
    }
    if (IsFoot(c, P, best.t)) return finish(1);
    if (extension) {
        Foot ext;
        Range wide = r;
        // Search beyond the end on a generous stretch of the natural extension.
        const double span = std::max(r.hi - r.lo, kMinExtensionSpan);
        wide.lo = r.lo - 100 * span;
        wide.hi = r.hi + 100 * span;
        if (Newton(c, P, best.t, wide, true, ext) && ext.d2 < best.d2 && IsFoot(c, P, ext.t) &&
            (ext.t < r.lo || ext.t > r.hi)) {
            best = ext;
            const bool angular = c->type == CALC_CURVE_ARC ||
                                 (c->type == CALC_CURVE_CONIC &&
                                  static_cast<const EVC_conic_s*>(c->data)->kind == EVC_CONIC_ELLIPSE);
            if (angular) {
                // The angle nearest the range stands for the foot on the rest of the ellipse.
                const double mid = 0.5 * (r.lo + r.hi), turn = Orvo::Math::kTwoPi;
                best.t -= turn * std::round((best.t - mid) / turn);
            }
            return finish(3);
        }
    }
    return finish(2);
}

// --- Arc length --------------------------------------------------------

// 10-point Gauss-Legendre nodes and weights on [-1, 1].
constexpr double kGx[5] = {0.1488743389816312, 0.4333953941292472, 0.6794095682990244, 0.8650633666889845,
                           0.9739065285171717};
constexpr double kGw[5] = {0.2955242247147529, 0.2692667193099963, 0.2190863625159820, 0.1494513491505806,
                           0.0666713443086881};

bool Speed(CALC_CURVE_struct_s* c, double t, double& s) {
    double e[6];
    if (evcrve(c, 1, t, e) != 0) return false;
    s = Norm(e + 3);
    return true;
}

// The span polynomial of a cubic B-curve evaluator that holds all of [a, b]
// with unit weights, made (and the record checked) by evaluating once inside;
// null when the curve is no such B-curve there. Its first derivative is the
// curve's, read from the coefficients exactly as the evaluator reads them: the
// quadrature of a smooth piece evaluates the polynomial alone instead of
// checking the record per node.
const CALC_CURVE_cubic_span_s* PolynomialSpan(CALC_CURVE_struct_s* c, double a, double b) {
    if (c->type != CALC_CURVE_BCURVE || c->has_xform) return nullptr;
    const auto* record = static_cast<const BCURVE_DATA*>(c->data);
    if (record->order != 4) return nullptr;
    double e[6];
    if (evcrve(c, 1, 0.5 * (a + b), e) != 0) return nullptr;
    const CALC_CURVE_cubic_span_s& k = c->cubic;
    constexpr int32_t kUnitWeights = 4;
    if (k.knots != record->knots || k.poles != record->poles || !(k.flags & kUnitWeights) || a < k.lo || b > k.hi)
        return nullptr;
    return &k;
}

double SpanSpeed(const CALC_CURVE_cubic_span_s& k, double t) {
    const double x = (t - k.mid) * k.inv_half;
    const double(*c)[4] = k.coef;
    double d[3];
    for (int i = 0; i < 3; ++i) d[i] = ((3 * c[3][i] * x + 2 * c[2][i]) * x + c[1][i]) * k.inv_half;
    return Norm(d);
}

// Gauss-Legendre over [a, b]; `span` (when given) is PolynomialSpan's for a
// piece holding [a, b].
bool Gauss(CALC_CURVE_struct_s* c, double a, double b, double& out, const CALC_CURVE_cubic_span_s* span = nullptr) {
    const double m = 0.5 * (a + b), h = 0.5 * (b - a);
    double sum = 0.0;
    if (span) {
        for (int i = 0; i < 5; ++i) {
            const double s1 = SpanSpeed(*span, m - h * kGx[i]), s2 = SpanSpeed(*span, m + h * kGx[i]);
            if (!std::isfinite(s1 + s2)) return false;
            sum += kGw[i] * (s1 + s2);
        }
        out = sum * h;
        return true;
    }
    for (int i = 0; i < 5; ++i) {
        double s1, s2;
        if (!Speed(c, m - h * kGx[i], s1) || !Speed(c, m + h * kGx[i], s2)) return false;
        sum += kGw[i] * (s1 + s2);
    }
    out = sum * h;
    return true;
}

bool Adaptive(CALC_CURVE_struct_s* c, double a, double b, double whole, double tol, int depth, double& out,
              const CALC_CURVE_cubic_span_s* span) {
    const double m = 0.5 * (a + b);
    double l, r;
    if (!Gauss(c, a, m, l, span) || !Gauss(c, m, b, r, span)) return false;
    if (depth >= 40 || std::fabs(l + r - whole) <= tol * std::max(l + r, kTinyLength)) {
        out = l + r;
        return true;
    }
    double x, y;
    if (!Adaptive(c, a, m, l, tol, depth + 1, x, span) || !Adaptive(c, m, b, r, tol, depth + 1, y, span)) return false;
    out = x + y;
    return true;
}

// Length from a to b (a <= b), piece by piece; -1 on failure.
double Length(CALC_CURVE_struct_s* c, double a, double b, double tol) {
    if (a == b) return 0.0;
    if (c->type == CALC_CURVE_LINE) {
        double e[6];
        if (evcrve(c, 1, a, e) != 0) return -1;
        return Norm(e + 3) * (b - a);
    }
    if (c->type == CALC_CURVE_ARC) {
        const auto* arc = static_cast<const EVC_arc_s*>(c->data);
        const double nx = Dot(arc->x_axis, arc->x_axis), ny = Dot(arc->y_axis, arc->y_axis);
        if (std::fabs(nx - 1) < kExactArcAxes && std::fabs(ny - 1) < kExactArcAxes &&
            std::fabs(Dot(arc->x_axis, arc->y_axis)) < kExactArcAxes)
            return arc->radius * (b - a);
    }
    std::vector<double> br = {a};
    if (c->type == CALC_CURVE_BCURVE) {
        calculus::detail::AppendInteriorKnots(static_cast<const BCURVE_DATA*>(c->data), b, br);
    } else if (c->type == CALC_CURVE_CONIC || c->type == CALC_CURVE_ARC) {
        // Quarter turns keep the integrand smooth enough for few subdivisions.
        const int pieces = std::max(1, static_cast<int>(std::ceil((b - a) / 1.5707963267948966)));
        for (int i = 1; i < pieces; ++i) br.push_back(a + (b - a) * i / pieces);
    }
    br.push_back(b);
    double total = 0.0;
    for (size_t i = 0; i + 1 < br.size(); ++i) {
        double whole, piece;
        const CALC_CURVE_cubic_span_s* span = PolynomialSpan(c, br[i], br[i + 1]);
        if (!Gauss(c, br[i], br[i + 1], whole, span)) return -1;
        if (!Adaptive(c, br[i], br[i + 1], whole, tol, 0, piece, span)) return -1;
        total += piece;
    }
    return total;
}

double DefaultTol(double tol) { return tol > 0.0 ? std::min(tol, kCoarsestLengthAccuracy) : kDefaultLengthAccuracy; }

// Parameter at arc length s (>= 0) from t0 towards `end` (t0 <= end), by
// Newton's method on L(t0, t) - s bracketed by bisection.
int InvertLength(CALC_CURVE_struct_s* c, double t0, double s, double end, double total, double* t) {
    if (s >= total) {
        *t = end;
        return s > total * (1 + kLengthSlack) + kLengthFloor ? 2 : 0;
    }
    double lo = t0, hi = end, tc = t0 + (end - t0) * (s / total);
    double lc = Length(c, t0, tc, kInverseLengthAccuracy);
    if (lc < 0) return 1;
    for (int it = 0; it < 100; ++it) {
        const double g = lc - s;
        if (g > 0)
            hi = tc;
        else
            lo = tc;
        if (std::fabs(g) <= kInverseLengthAccuracy * std::max(total, kTinyLength)) break;
        double sp;
        if (!Speed(c, tc, sp)) return 1;
        double tn = sp > 0 ? tc - g / sp : 0.5 * (lo + hi);
        if (!(tn > lo && tn < hi)) tn = 0.5 * (lo + hi);
        const double step = tn < tc ? -Length(c, tn, tc, kInverseLengthAccuracy)
                                    : Length(c, tc, tn, kInverseLengthAccuracy);
        if (std::isnan(step)) return 1;
        lc += step;
        tc = tn;
        if (hi - lo <= kStepConverged * std::max(1.0, std::fabs(hi))) break;
    }
    *t = tc;
    return 0;
}

}  // namespace

int em015c(const double point[3], CALC_CURVE_struct_s* curve, int guess_method, double guess, int extension, double* t,
           double closest[3]) {
    return ClosestPoint(point, curve, guess_method, guess, extension, t, closest, __func__);
}

int em015a(const double point[3], CALC_CURVE_struct_s* curve, int guess_method, double guess, int extension, double* t,
           double closest[3]) {
    return ClosestPoint(point, curve, guess_method, guess, extension, t, closest, __func__);
}

int EVC_ask_closest_point(CALC_CURVE_struct_s* curve, const double point[3], double* t, double closest[3]) {
    return ClosestPoint(point, curve, 0, 0.0, 0, t, closest, __func__) > 0 ? 0 : 1;
}

int EVC_ask_closest_point(CALC_CURVE_struct_s* curve, const double point[3], int algorithm, double* t,
                          double closest[3]) {
    const double mid = curve ? curve->start + 0.5 * curve->span : 0.0;
    return ClosestPoint(point, curve, algorithm == 1 ? 1 : 0, mid, 0, t, closest, __func__) > 0 ? 0 : 1;
}

double ev_crv_length(CALC_CURVE_struct_s* curve, const double range[2], double tolerance) {
    if (!curve || !curve->data || !range || !std::isfinite(range[0]) || !std::isfinite(range[1]))
        return RDEBUG_REFUSE(-1, __func__, "no curve or range, or range not finite");
    const double a = std::min(range[0], range[1]), b = std::max(range[0], range[1]);
    return Length(curve, a, b, DefaultTol(tolerance));
}

int ev_cv_par_by_arcl(CALC_CURVE_struct_s* c, double t0, double s, double* t) {
    if (!c || !c->data || !t || !std::isfinite(t0) || !std::isfinite(s))
        return RDEBUG_REFUSE(1, __func__, "no curve or output, or start %g or length %g not finite", t0, s);
    const Range r = HandleRange(c);
    const double end = s >= 0 ? r.hi : r.lo;
    if (s >= 0 ? t0 > end : t0 < end) {
        *t = end;
        return 2;
    }
    const double total = s >= 0 ? Length(c, t0, end, kInverseLengthAccuracy)
                                : Length(c, end, t0, kInverseLengthAccuracy);
    if (total < 0) return RDEBUG_REFUSE(1, __func__, "length from %g not measured", t0);
    if (s >= 0) return InvertLength(c, t0, s, end, total, t);
    // Backwards: invert on the reversed direction by symmetry of the bracket.
    const double target = total + s;  // length from `end` forwards
    if (target <= 0) {
        *t = end;
        return target < -total * kLengthSlack - kLengthFloor ? 2 : 0;
    }
    return InvertLength(c, end, target, t0, total, t);
}

int ev_fill_arclrepar(ArclRepar* rp) {
    if (!rp || !rp->curve || !rp->curve->data) return RDEBUG_REFUSE(1, __func__, "no table or curve");
    CALC_CURVE_struct_s* c = rp->curve;
    const Range r = HandleRange(c);
    std::vector<double> br = Breaks(c, r);
    if (c->type != CALC_CURVE_BCURVE) {
        br.clear();
        for (int i = 0; i <= 16; ++i) br.push_back(r.lo + (r.hi - r.lo) * i / 16);
    }
    // Eight table entries per smooth piece.
    std::vector<double> ts;
    for (size_t i = 0; i + 1 < br.size(); ++i)
        for (int j = 0; j < 8; ++j) ts.push_back(br[i] + (br[i + 1] - br[i]) * j / 8);
    ts.push_back(r.hi);
    const int n = static_cast<int>(ts.size());
    auto* params = static_cast<double*>(SM_alloc(sizeof(double) * n));
    auto* lengths = static_cast<double*>(SM_alloc(sizeof(double) * n));
    params[0] = ts[0];
    lengths[0] = 0.0;
    for (int i = 1; i < n; ++i) {
        const double l = Length(c, ts[i - 1], ts[i], kInverseLengthAccuracy);
        if (l < 0) {
            SM_free(params);
            SM_free(lengths);
            return RDEBUG_REFUSE(2, __func__, "length of [%g, %g] not measured", ts[i - 1], ts[i]);
        }
        params[i] = ts[i];
        lengths[i] = lengths[i - 1] + l;
    }
    rp->count = n;
    rp->params = params;
    rp->lengths = lengths;
    return 0;
}

int ev_cv_par_by_arcl2(const ArclRepar* rp, double t0, double s, double* t) {
    if (!rp || !rp->curve || !rp->params || !rp->lengths || rp->count < 2 || !t || !std::isfinite(t0) ||
        !std::isfinite(s))
        return RDEBUG_REFUSE(1, __func__, "no table, curve or output, or start %g or length %g not finite", t0, s);
    CALC_CURVE_struct_s* c = rp->curve;
    const double* P = rp->params;
    const double* L = rp->lengths;
    const int n = rp->count;
    if (t0 < P[0] || t0 > P[n - 1])
        return RDEBUG_REFUSE(1, __func__, "start %g outside the table [%g, %g]", t0, P[0], P[n - 1]);
    // Cumulative length at t0, then the target length from the range start.
    int k = static_cast<int>(std::upper_bound(P, P + n, t0) - P) - 1;
    k = std::clamp(k, 0, n - 2);
    const double l0 = L[k] + Length(c, P[k], t0, kInverseLengthAccuracy);
    const double target = l0 + s;
    if (target >= L[n - 1]) {
        *t = P[n - 1];
        return target > L[n - 1] * (1 + kLengthSlack) + kLengthFloor ? 2 : 0;
    }
    if (target <= 0) {
        *t = P[0];
        return target < -kLengthFloor - kLengthSlack * L[n - 1] ? 2 : 0;
    }
    int j = static_cast<int>(std::upper_bound(L, L + n, target) - L) - 1;
    j = std::clamp(j, 0, n - 2);
    return InvertLength(c, P[j], target - L[j], P[j + 1], L[j + 1] - L[j], t);
}
