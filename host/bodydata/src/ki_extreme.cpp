// The extreme point of an edge in a frame (KI_enexen): the lexicographic maximum
// of the coordinates (Z, X, Y) along the edge, with ties within the kernel's
// linear precision. Each level keeps the parameter spans where the edge runs
// level with the maximum so far; the next coordinate is maximised over them
// alone. A maximum inside a span is a sign change of the coordinate's slope,
// found on a sample grid and refined by Brent's root finder; the span's ends
// are candidates too.
#include <algorithm>
#include <cmath>
#include <vector>

#include "bodydata/ki.h"
#include "ki_internal.h"
#include "numera/solve.h"
#include "tvkernel/tvkernel.h"

namespace {

struct Span {
    double lo;
    double hi;
};

struct Axis {
    int curve;
    double a[3];
};

bool Evaluate(int curve, double t, int derivs, TK_VECTOR_s p[2]) {
    return TK_CURVE_eval(curve, t, derivs, p) == TK_ERROR_no_errors;
}

double Along(const Axis& axis, const TK_VECTOR_s& v) {
    return axis.a[0] * v.coord[0] + axis.a[1] * v.coord[1] + axis.a[2] * v.coord[2];
}

double Value(const Axis& axis, double t, bool* ok) {
    TK_VECTOR_s p[2];
    if (!Evaluate(axis.curve, t, 0, p)) {
        *ok = false;
        return 0.0;
    }
    return Along(axis, p[0]);
}

double Slope(double t, void* data) {
    const Axis& axis = *static_cast<const Axis*>(data);
    TK_VECTOR_s p[2];
    if (!Evaluate(axis.curve, t, 1, p)) return NAN;
    return Along(axis, p[1]);
}

constexpr int kSamples = 512;
// A maximum's parameter is refined to this fraction of its size (at least 1):
// a few units in the last place.
constexpr double kRootTolerance = 1e-14;

// Maximises the coordinate along `axis` over the spans; returns false when the
// curve cannot be evaluated. `best` receives the parameter of the maximum, the
// spans are replaced by those where the coordinate stays within `tol` of it.
bool MaximiseOver(Axis& axis, std::vector<Span>& spans, double tol, double* best) {
    bool ok = true;
    std::vector<double> candidates;
    for (const Span& s : spans) {
        candidates.push_back(s.lo);
        candidates.push_back(s.hi);
        if (s.hi <= s.lo) continue;
        double prevT = s.lo, prevSlope = Slope(s.lo, &axis);
        for (int i = 1; i <= kSamples; ++i) {
            const double t = i == kSamples ? s.hi : s.lo + (s.hi - s.lo) * i / kSamples;
            const double slope = Slope(t, &axis);
            if (!std::isfinite(slope) || !std::isfinite(prevSlope)) return false;
            // A maximum: the slope turns from rising to falling.
            if (prevSlope > 0.0 && slope <= 0.0) {
                double root = t;
                if (slope < 0.0)
                    SOLVE_function_root(Slope, &axis, prevT, t, kRootTolerance * std::max(1.0, std::fabs(t)), &root);
                candidates.push_back(root);
            }
            prevT = t;
            prevSlope = slope;
        }
    }
    double top = -INFINITY;
    for (double t : candidates) {
        const double v = Value(axis, t, &ok);
        if (!ok) return false;
        if (v > top) {
            top = v;
            *best = t;
        }
    }
    // Where the edge runs level with the maximum: runs of samples within tol,
    // and every candidate that reaches it.
    std::vector<Span> level;
    for (const Span& s : spans) {
        if (s.hi <= s.lo) continue;
        bool inRun = false;
        double runStart = s.lo, last = s.lo;
        for (int i = 0; i <= kSamples; ++i) {
            const double t = i == kSamples ? s.hi : s.lo + (s.hi - s.lo) * i / kSamples;
            const bool high = Value(axis, t, &ok) >= top - tol;
            if (!ok) return false;
            if (high && !inRun) runStart = t;
            if (!high && inRun) level.push_back({runStart, last});
            inRun = high;
            last = t;
        }
        if (inRun) level.push_back({runStart, s.hi});
    }
    for (double t : candidates)
        if (Value(axis, t, &ok) >= top - tol) level.push_back({t, t});
    spans = std::move(level);
    return ok;
}

}  // namespace

int KI_enexen(int edge, const MTX3_s* frame, double position[3]) {
    using Orvo::BodyData::KiResult;
    if (position) position[0] = position[1] = position[2] = 0.0;
    if (!frame || !position) return KiResult("KI_enexen", KI_ERROR_bad_argument);
    for (double v : frame->m)
        if (!std::isfinite(v)) return KiResult("KI_enexen", KI_ERROR_bad_argument);
    TK_CLASS_t cls = TK_CLASS_null;
    if (TK_ENTITY_ask_class(edge, &cls) != TK_ERROR_no_errors || cls != TK_CLASS_edge)
        return KiResult("KI_enexen", KI_ERROR_wrong_entity);
    int curve = 0;
    double interval[2];
    if (!Orvo::BodyData::EdgeGeometry(edge, &curve, interval)) return KiResult("KI_enexen", KI_ERROR_no_geometry);

    std::vector<Span> spans{{interval[0], interval[1]}};
    double best = interval[0];
    // Z first, then X, then Y.
    for (int row : {2, 0, 1}) {
        Axis axis{curve, {frame->m[3 * row], frame->m[3 * row + 1], frame->m[3 * row + 2]}};
        if (!MaximiseOver(axis, spans, TK_LINEAR_PRECISION, &best) || spans.empty())
            return KiResult("KI_enexen", KI_ERROR_no_extreme);
    }
    TK_VECTOR_s p[2];
    if (!Evaluate(curve, best, 0, p)) return KiResult("KI_enexen", KI_ERROR_no_extreme);
    for (int k = 0; k < 3; ++k) position[k] = p[0].coord[k];
    return KiResult("KI_enexen", KI_ERROR_none);
}
