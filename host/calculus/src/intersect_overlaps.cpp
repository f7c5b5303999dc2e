// Curve/curve meetings: the overlaps among the stretches a subdivision finds
// within the tolerance, and their ends. Stretches are joined along a (where
// the two curves' pieces end at different places, pairs' common parts can be
// shorter than twice the tolerance: they tie the stretches together), widened
// to where the gap reaches the tolerance, and judged by the flatness of the
// gap at the quarter points; an overlap's ends are held, never refined by
// Gauss-Newton or the closest approach, which slide along it.
#include <algorithm>
#include <cmath>
#include <vector>

#include "calculus/intersect.h"
#include "intersect_internal.h"
#include "numera/vector.h"

namespace calculus::detail::meet {
namespace {

using Orvo::Math::Distance;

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

}  // namespace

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

}  // namespace calculus::detail::meet
