// Adaptive sampling of curve evaluators: pieces are split, worst first, until
// the chord deviation, the tangent turn and the chord length meet their limits
// or the sample budget is spent.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <queue>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/memory.h"
#include "calculus/evaluator.h"
#include "numera/vector.h"
#include "nurbs_core.h"

namespace {

using Orvo::Math::Norm;

// Each sample keeps its derivative beside its position, so Measure evaluates the curve only at the
// middle of a piece. Neighbouring pieces hold their own copies of the sample they share.
struct Sample {
    double t;
    double e[6];  // position and first derivative
};

struct Piece {
    double badness;  // largest ratio of a measure to its limit; above 1 violates
    Sample a, b;
    // Ordering by badness makes the priority queue a max-heap, so its top is the piece furthest
    // over its limits.
    bool operator<(const Piece& o) const { return badness < o.badness; }
};

bool Eval(CALC_CURVE_struct_s* c, double t, Sample& s) {
    s.t = t;
    return evcrve(c, 1, t, s.e) == 0;
}

// Badness of the piece between two samples, measured at its middle.
bool Measure(CALC_CURVE_struct_s* c, const double* limits, Piece& pc) {
    Sample m;
    if (!Eval(c, 0.5 * (pc.a.t + pc.b.t), m)) return false;
    double chord[3], off[3];
    for (int d = 0; d < 3; ++d) {
        chord[d] = pc.b.e[d] - pc.a.e[d];
        off[d] = m.e[d] - pc.a.e[d];
    }
    // Cross product over chord length is the distance of the middle from the chord's line: chord
    // (2, 0, 0) and offset (1, 0.5, 0) give 1 / 2 = 0.5. The division needs a chord of some
    // length.
    const double len = Norm(chord);
    double dev;
    if (len > 0) {
        double cr[3];
        Orvo::Math::Cross(off, chord, cr);
        dev = Norm(cr) / len;
    } else {
        // The ends coincide, as on a closed piece, so the distance from them to the middle stands
        // in for the deviation.
        dev = Norm(off);
    }
    const double na = Norm(pc.a.e + 3), nb = Norm(pc.b.e + 3);
    double turn = 0.0;
    // A vanishing derivative has no direction, so such a piece counts as not turning.
    if (na > 0 && nb > 0) {
        const double dot = Orvo::Math::Dot(pc.a.e + 3, pc.b.e + 3);
        // Rounding can push the cosine just past 1, where acos gives NaN; the clamp prevents that.
        turn = std::acos(std::clamp(dot / (na * nb), -1.0, 1.0)) * Orvo::Math::kDegreesPerRadian;
    }
    // The worst ratio decides: a turn of 25 degrees against a limit of 10 gives 2.5. A limit of
    // zero or below switches its measure off, and with all three off the badness stays 0 and
    // nothing is split.
    pc.badness = 0.0;
    if (limits[0] > 0) pc.badness = std::max(pc.badness, dev / limits[0]);
    if (limits[1] > 0) pc.badness = std::max(pc.badness, turn / limits[1]);
    if (limits[2] > 0) pc.badness = std::max(pc.badness, len / limits[2]);
    return true;
}

// The most samples a caller may ask for: far more than any drawing or fit needs,
// few enough (128 MiB of parameters) that a wrong count is refused as bad input
// instead of exhausting memory.
constexpr int kMaxSampleCount = 1 << 24;

// Fills ts with ascending parameters in the curve's own range, both ends included; returns 0, or 2
// when an evaluation fails. max must be at least 2, since the even spread divides by max - 1.
int Sample_(CALC_CURVE_struct_s* c, const double* limits, int max, std::vector<double>& ts) {
    const double a = c->start, b = c->start + c->span;
    // Smooth pieces first: B-curve knots inside the range, else four pieces.
    std::vector<double> br = {a};
    if (c->type == CALC_CURVE_BCURVE) {
        calculus::detail::AppendInteriorKnots(static_cast<const BCURVE_DATA*>(c->data), b, br);
    } else {
        // Quarters also keep a full circle from looking straight: its end tangents agree, but each
        // quarter turns by 90 degrees.
        for (int i = 1; i < 4; ++i) br.push_back(a + (b - a) * i / 4);
    }
    br.push_back(b);
    if (static_cast<int>(br.size()) > max) {
        // More breaks than samples allowed: an even spread over the range.
        ts.clear();
        for (int i = 0; i < max; ++i) ts.push_back(a + (b - a) * i / (max - 1));
        return 0;
    }
    std::priority_queue<Piece> queue;
    std::vector<Sample> first(br.size());
    for (size_t i = 0; i < br.size(); ++i)
        if (!Eval(c, br[i], first[i])) return 2;
    for (size_t i = 0; i + 1 < br.size(); ++i) {
        // The badness of 0 is a placeholder that Measure overwrites before the piece is queued.
        Piece pc{0, first[i], first[i + 1]};
        if (!Measure(c, limits, pc)) return 2;
        queue.push(pc);
    }
    // n is always the number of queued pieces plus one, because neighbours share a sample.
    int n = static_cast<int>(br.size());
    // The top is the worst piece, so once it is at 1 or below every piece meets its limits.
    while (n < max && !queue.empty() && queue.top().badness > 1.0) {
        Piece pc = queue.top();
        queue.pop();
        Sample m;
        if (!Eval(c, 0.5 * (pc.a.t + pc.b.t), m)) return 2;
        // One piece becomes two around the new sample. Both halves are measured afresh, since
        // their chords and end tangents differ from the parent's.
        Piece l{0, pc.a, m}, r{0, m, pc.b};
        if (!Measure(c, limits, l) || !Measure(c, limits, r)) return 2;
        queue.push(l);
        queue.push(r);
        ++n;
    }
    ts.clear();
    // Each piece contributes its right end, so only the start of the range has to be added by
    // hand. The heap yields pieces by badness, hence the sort.
    ts.push_back(a);
    while (!queue.empty()) {
        ts.push_back(queue.top().b.t);
        queue.pop();
    }
    std::sort(ts.begin(), ts.end());
    return 0;
}

}  // namespace

// On entry *count is the most samples allowed, on success the number returned. The parameters are
// fractions of the range, not curve parameters: start 2, span 4 and t = 3 give 0.25. The caller
// releases the array with SM_free.
int em0152_with_chord_angle_arclen_num(CALC_CURVE_struct_s* curve, const double limits[3], int* count,
                                       double** params) {
    if (params) *params = nullptr;
    if (!curve || !curve->data || !limits || !count || !params || *count < 2 || *count > kMaxSampleCount)
        return RDEBUG_REFUSE(1, __func__, "no curve, limits or outputs, or %d samples outside [2, %d]",
                             count ? *count : 0, kMaxSampleCount);
    // The negated comparison also refuses a NaN span.
    if (!std::isfinite(curve->start) || !(curve->span > 0) || !std::isfinite(curve->span))
        return RDEBUG_REFUSE(1, __func__, "range from %g spanning %g empty or not finite", curve->start, curve->span);
    // A NaN limit would fail the "> 0" tests in Measure and silently switch its measure off.
    for (int i = 0; i < 3; ++i)
        if (std::isnan(limits[i])) return RDEBUG_REFUSE(1, __func__, "limit %d not a number", i);
    std::vector<double> ts;
    if (const int st = Sample_(curve, limits, *count, ts))
        return RDEBUG_REFUSE(st, __func__, "curve not evaluated while sampling");
    auto* out = static_cast<double*>(SM_alloc(sizeof(double) * ts.size()));
    for (size_t i = 0; i < ts.size(); ++i) out[i] = (ts[i] - curve->start) / curve->span;
    // The ends are set exactly, because the division may round them off 0 and 1.
    out[0] = 0.0;
    out[ts.size() - 1] = 1.0;
    *count = static_cast<int>(ts.size());
    *params = out;
    return 0;
}

// Returns a table of curve parameters, not fractions, with their points, allocated by SM_alloc;
// null on failure, with *count left as it was.
CURVE_PTS* em0152(CALC_CURVE_struct_s* curve, int* count) {
    if (!curve || !curve->data || !count || !(curve->span > 0))
        return RDEBUG_REFUSE(nullptr, __func__, "no curve or count, or empty range");
    // The curve's size from a coarse polyline sets the chord limit.
    double lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
    for (int i = 0; i <= 16; ++i) {
        double e[3];
        if (evcrve(curve, 0, curve->start + curve->span * i / 16, e) != 0)
            return RDEBUG_REFUSE(nullptr, __func__, "curve not evaluated at %g", curve->start + curve->span * i / 16);
        for (int d = 0; d < 3; ++d) {
            lo[d] = std::min(lo[d], e[d]);
            hi[d] = std::max(hi[d], e[d]);
        }
    }
    // The size is the diagonal of the box around the 17 points.
    const double size = std::hypot(hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]);
    // Chord deviation at most a thousandth of the curve's size (of a tiny size
    // for a curve shrunk to a point), tangents turning at most 10 degrees per piece.
    constexpr double kChordFraction = 1e-3, kTinySize = 1e-12, kTurnDegrees = 10.0;
    // A size of 200 allows a deviation of 0.2. The floor keeps the limit above zero, which would
    // switch the measure off; the final 0.0 does so on purpose for the chord length.
    const double limits[3] = {std::max(size, kTinySize) * kChordFraction, kTurnDegrees, 0.0};
    std::vector<double> ts;
    if (Sample_(curve, limits, 2000, ts) != 0)
        return RDEBUG_REFUSE(nullptr, __func__, "curve not evaluated while sampling");
    auto* table = static_cast<CURVE_PTS*>(SM_alloc(sizeof(CURVE_PTS) * ts.size()));
    for (size_t i = 0; i < ts.size(); ++i) {
        table[i].parameter = ts[i];
        if (evcrve(curve, 0, ts[i], table[i].point) != 0) {
            SM_free(table);
            return RDEBUG_REFUSE(nullptr, __func__, "curve not evaluated at %g", ts[i]);
        }
    }
    *count = static_cast<int>(ts.size());
    return table;
}

// Unlike em0152_with_chord_angle_arclen_num, this returns parameters in the curve's own range.
// Mode 0 spaces them evenly, mode 1 by knot spans and mode 2 by arc length.
int BCEV_sample_parameters(CALC_CURVE_struct_s* c, int mode, int* count, double** params) {
    if (params) *params = nullptr;
    if (!c || !c->data || !count || !params || *count < 2 || *count > kMaxSampleCount || mode < 0 || mode > 2)
        return RDEBUG_REFUSE(1, __func__, "no curve or outputs, %d samples outside [2, %d], or mode %d",
                             count ? *count : 0, kMaxSampleCount, mode);
    if (!std::isfinite(c->start) || !(c->span > 0) || !std::isfinite(c->span))
        return RDEBUG_REFUSE(1, __func__, "range from %g spanning %g empty or not finite", c->start, c->span);
    const int n = *count;
    const double a = c->start, b = c->start + c->span;
    std::vector<double> ts(n);
    if (mode == 0 || (mode == 1 && c->type != CALC_CURVE_BCURVE)) {
        for (int i = 0; i < n; ++i) ts[i] = a + (b - a) * i / (n - 1);
    } else if (mode == 1) {
        // Each knot span gets samples in proportion to its length, breaks included.
        std::vector<double> br = {a};
        calculus::detail::AppendInteriorKnots(static_cast<const BCURVE_DATA*>(c->data), b, br);
        br.push_back(b);
        if (static_cast<int>(br.size()) > n) {
            for (int i = 0; i < n; ++i) ts[i] = a + (b - a) * i / (n - 1);
        } else {
            ts.clear();
            // extra is what remains after the breaks. With 11 samples and breaks 0, 2, 10 it is 8:
            // the first span gets round(8 * 2 / 10) = 2 inner samples and the last takes the other
            // 6.
            const int pieces = static_cast<int>(br.size()) - 1, extra = n - 1 - pieces;
            int given = 0;
            for (int i = 0; i < pieces; ++i) {
                // Rounding the running total rather than each share keeps the error from piling
                // up, and the last span's remainder makes the sum exact.
                const int inner = (i == pieces - 1)
                                      ? extra - given
                                      : static_cast<int>(std::lround(extra * (br[i + 1] - a) / (b - a))) - given;
                // j = 0 places the left break itself; the right one is left to the next span, or
                // to the final push of b.
                for (int j = 0; j <= inner; ++j) ts.push_back(br[i] + (br[i + 1] - br[i]) * j / (inner + 1));
                given += inner;
            }
            ts.push_back(b);
        }
    } else {
        ArclRepar rp{c, 0, 0, nullptr, nullptr};
        if (ev_fill_arclrepar(&rp) != 0) return RDEBUG_REFUSE(2, __func__, "no arc-length table of the curve");
        const double total = rp.lengths[rp.count - 1];
        int st = 0;
        for (int i = 0; i < n && st == 0; ++i) st = ev_cv_par_by_arcl2(&rp, a, total * i / (n - 1), &ts[i]);
        // The table's arrays are released before the status is looked at, so the failing path
        // frees them too.
        SM_free(rp.params);
        SM_free(rp.lengths);
        if (st == 1) return RDEBUG_REFUSE(2, __func__, "arc-length parameters not found");
        // The last parameter is the exact range end, whatever the table lookup rounded it to.
        ts[n - 1] = b;
    }
    auto* out = static_cast<double*>(SM_alloc(sizeof(double) * ts.size()));
    std::copy(ts.begin(), ts.end(), out);
    *count = static_cast<int>(ts.size());
    *params = out;
    return 0;
}
