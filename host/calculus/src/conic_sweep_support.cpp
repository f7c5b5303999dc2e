// Curve-plane cuts near a start, guide ranges along a spine, and the skinning
// of compatible sections (calculus/conic_sweep_support.h).
#include "calculus/conic_sweep_support.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "bedrock/debug.h"
#include "calculus/bspline.h"
#include "numera/numbered.h"
#include "numera/solve.h"
#include "numera/tol.h"
#include "numera/vector.h"

namespace {

using Orvo::Math::Dot;

// Newton steps before the search falls back to sampling; samples of the range.
constexpr int kNewtonSteps = 30;
constexpr int kSamples = 64;
// A cut is found when the point lies this close to the plane (model lengths).
constexpr double kOnPlane = 1e-9;

// Returns n . p - d for the curve point at t, and its rate along the curve in derivative. A failed
// evaluation gives NAN and leaves derivative and point unwritten. The value is a length only when
// the plane's normal is a unit vector.
double SignedDistance(CALC_CURVE_struct_s* curve, const double plane[4], double t, double* derivative,
                      double point[3]) {
    double out[6];
    if (evcrve(curve, 1, t, out) != 0) return NAN;
    std::memcpy(point, out, 3 * sizeof(double));
    *derivative = Dot(plane, out + 3);
    return Dot(plane, out) - plane[3];
}

}  // namespace

// Newton runs first, from start clamped into the curve's range, and its root is taken as found. If
// it breaks off or does not converge, the range is sampled for sign changes and the refined
// crossing nearest start wins. On failure t is untouched, but point may hold a trial position.
int em7011(CALC_CURVE_struct_s* curve, const double plane[4], double start, double* t, double point[3]) {
    if (curve == nullptr || !Orvo::Math::AllFinite(plane, 4) || !std::isfinite(start))
        return RDEBUG_REFUSE(1, "em7011", "no curve, or a plane or start that is not finite");
    double range[2];
    evcrvp(curve, range);
    const double lo = range[0], hi = range[1];
    double x = std::fmin(hi, std::fmax(lo, start)), slope = 0.0;
    for (int i = 0; i < kNewtonSteps; ++i) {
        const double f = SignedDistance(curve, plane, x, &slope, point);
        if (!std::isfinite(f)) break;
        if (std::fabs(f) <= kOnPlane) {
            *t = x;
            return 0;
        }
        if (slope == 0.0) break;
        // A distance of 0.5 with slope 2 moves x back by 0.25. A step out of the range ends
        // Newton, so the curve is not evaluated there; the negated test stops a NaN step too.
        const double next = x - f / slope;
        if (!(next >= lo && next <= hi)) break;
        x = next;
    }
    // Sign changes among samples; the one nearest to start is refined.
    double best = NAN, f0 = SignedDistance(curve, plane, lo, &slope, point), a0 = lo;
    for (int i = 1; i <= kSamples; ++i) {
        const double a1 = lo + (hi - lo) * i / kSamples;
        const double f1 = SignedDistance(curve, plane, a1, &slope, point);
        if (std::isfinite(f0) && std::isfinite(f1) && (f0 == 0.0 || f0 * f1 < 0.0 || f1 == 0.0)) {
            double a = a0, b = a1, fa = f0;
            // Bisection stops at a width near rounding, scaled by the size of b; the count of 200
            // ends the loop if that width is not reached.
            for (int k = 0; k < 200 && b - a > Orvo::Numera::kParameterRoundoff * (1.0 + std::fabs(b)); ++k) {
                const double m = 0.5 * (a + b);
                const double fm = SignedDistance(curve, plane, m, &slope, point);
                if ((fa <= 0.0) == (fm <= 0.0)) {
                    a = m;
                    fa = fm;
                } else {
                    b = m;
                }
            }
            const double root = 0.5 * (a + b);
            if (std::isnan(best) || std::fabs(root - start) < std::fabs(best - start)) best = root;
        }
        a0 = a1;
        f0 = f1;
    }
    if (std::isnan(best)) return RDEBUG_REFUSE(1, "em7011", "the curve does not meet the plane in [%g, %g]", lo, hi);
    *t = best;
    // point still holds the last trial of the scan, so it is evaluated again at the chosen root.
    SignedDistance(curve, plane, best, &slope, point);
    return 0;
}

// Cuts each guide with the planes normal to the spine at its two ends. With sense -1 spine_range
// runs from high to low. guide_ranges holds a pair per guide: guide 1 has its start at index 2 and
// its end at index 3.
int spine_limits(CALC_CURVE_struct_s* spine, int sense, int count, CALC_CURVE_struct_s* const* guides,
                 double spine_range[2], double* guide_ranges, int* closed) {
    double range[2];
    evcrvp(spine, range);
    spine_range[0] = sense == -1 ? range[1] : range[0];
    spine_range[1] = sense == -1 ? range[0] : range[1];
    double ends[2][6];
    for (int e = 0; e < 2; ++e) {
        double plane[4];
        if (evcrve(spine, 1, spine_range[e], ends[e]) != 0 ||
            !Orvo::Math::Unit(ends[e] + 3, Orvo::Numera::kZeroVectorTolerance, plane))
            return RDEBUG_REFUSE(1, "spine_limits", "no spine tangent at %g", spine_range[e]);
        // The plane passes through the spine's end point with the unit tangent as normal, so
        // em7011's tolerance on it is a true length.
        plane[3] = Dot(plane, ends[e]);
        for (int g = 0; g < count; ++g) {
            double grange[2], point[3];
            evcrvp(guides[g], grange);
            // The search begins at the guide's low parameter for the first plane and its high one
            // for the second, which suits guides that run in the direction chosen by sense.
            if (em7011(guides[g], plane, grange[e], &guide_ranges[2 * g + e], point) != 0)
                return RDEBUG_REFUSE(1, "spine_limits", "guide %d misses the spine's plane at %g", g, spine_range[e]);
        }
    }
    *closed = spine->closure == 1 || Orvo::Math::Distance(ends[0], ends[1]) <= EQ_ask_length_tolerance();
    return 0;
}

// em4325 refuses sections that differ in order, pole count or knots, so such sections have to be
// made compatible first.
int em4326(int count, BCURVE_DATA** sections) { return BCEV_make_bcs_compatible(count, sections); }

// Hands out a copy of the knots shared by all sections, pole count plus order of them: 4 poles of
// order 4 give 8. The knots must match bit for bit, since memcmp allows no rounding difference.
// The caller owns the copy and frees it with evfree.
int em4322(int count, BCURVE_DATA* const* sections, int* knot_count, double** knots) {
    *knot_count = 0;
    *knots = nullptr;
    if (count < 1) return 1;
    const BCURVE_DATA* first = sections[0];
    const int n = first->pole_count + first->order;
    for (int i = 1; i < count; ++i)
        if (sections[i]->order != first->order || sections[i]->pole_count != first->pole_count ||
            std::memcmp(sections[i]->knots, first->knots, n * sizeof(double)) != 0)
            return RDEBUG_REFUSE(1, "em4322", "section %d is not compatible with the first", i);
    *knots = static_cast<double*>(evallo(n * sizeof(double), "em4322"));
    std::memcpy(*knots, first->knots, n * sizeof(double));
    *knot_count = n;
    return 0;
}

// Skins the sections by interpolation: the surface has one row of v poles per section and passes
// through section i at params[i]. knots_v must hold count + order_v values. Returns 2 for a
// singular system and 1 for other failures, with *surface null.
int em4325(int count, BCURVE_DATA* const* sections, const double* params, int order_v, const double* knots_v,
           BSURF_DATA** surface) {
    *surface = nullptr;
    if (count < order_v || order_v < 2) return RDEBUG_REFUSE(1, "em4325", "%d sections for order %d", count, order_v);
    int knot_count = 0;
    double* knots_u = nullptr;
    if (em4322(count, sections, &knot_count, &knots_u) != 0) return 1;
    const int nu = sections[0]->pole_count;
    // The collocation matrix of the v basis at the section parameters.
    std::vector<double> matrix(static_cast<std::size_t>(count) * count);
    if (h0928(count, order_v, 0, params, 0, nullptr, nullptr, knots_v, matrix.data()) != 0) {
        evfree(knots_u, "em4322");
        return RDEBUG_REFUSE(1, "em4325", "no collocation matrix for the section parameters");
    }
    // The factor once, then each homogeneous pole value across the sections
    // (ludcmp_a: no threaded LAPACK for these small systems).
    std::vector<double*> a(count);
    // The row pointers refer into matrix, which must stay alive and in place until the last solve.
    for (int i = 0; i < count; ++i) a[i] = matrix.data() + static_cast<std::size_t>(i) * count;
    std::vector<int> pivots(count);
    double parity = 0.0;
    if (ludcmp_a(a.data(), count, pivots.data(), &parity) != 0) {
        evfree(knots_u, "em4322");
        return RDEBUG_REFUSE(2, "em4325", "singular collocation of %d sections", count);
    }
    const int values = nu * 4;
    std::vector<double> rhs(static_cast<std::size_t>(count) * values), column(count);
    // The matrix depends on the v basis alone, so one factor serves all the values. Five sections
    // of 4 poles need one 5 x 5 factor and 16 solves. Weights are interpolated like the
    // coordinates, in homogeneous form.
    for (int k = 0; k < values; ++k) {
        for (int i = 0; i < count; ++i) column[i] = sections[i]->poles[k];
        lubksb_a(a.data(), count, pivots.data(), column.data());
        for (int i = 0; i < count; ++i) rhs[static_cast<std::size_t>(i) * values + k] = column[i];
    }
    // The record's arrays are allocated only after the solves, so the earlier exits have just
    // knots_u to free.
    auto* kv = static_cast<double*>(evallo((count + order_v) * sizeof(double), "em4325"));
    std::memcpy(kv, knots_v, (count + order_v) * sizeof(double));
    auto* block = static_cast<double*>(evallo(static_cast<std::size_t>(count) * nu * 4 * sizeof(double), "em4325"));
    std::memcpy(block, rhs.data(), rhs.size() * sizeof(double));
    auto** rows = static_cast<double**>(evallo(count * sizeof(double*), "em4325"));
    // The rows point into one contiguous block, which is why a refusal frees block once and then
    // the pointer array.
    for (int j = 0; j < count; ++j) rows[j] = block + static_cast<std::size_t>(j) * nu * 4;
    const int header[6] = {nu, count, sections[0]->order, order_v, 0, 0};
    *surface = ev43p0(header, knots_u, kv, rows);
    if (*surface == nullptr) {
        // Once the record is accepted it uses these four arrays, so they are freed only on
        // refusal.
        evfree(knots_u, "em4322");
        evfree(kv, "em4325");
        evfree(block, "em4325");
        evfree(rows, "em4325");
        return RDEBUG_REFUSE(1, "em4325", "the surface record was refused");
    }
    return 0;
}
