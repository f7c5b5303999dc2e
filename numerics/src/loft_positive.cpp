// Positive weights for rational lofts. The loft fits the sections' homogeneous
// poles (x w, y w, z w, w), so the weight coordinate of each pole column is
// interpolated or approximated like any other. A cubic through weights that
// jump from one section to the next (a near-corner arc beside a round one)
// overshoots below zero: pole weights turn negative and the evaluated weight
// passes through zero, a surface through infinity that still holds every
// section. Skinning rational curves through their homogeneous poles is the
// textbook method (Piegl and Tiller, The NURBS Book, ch. 10), and it leaves
// the weights unconstrained. Scaling a section's homogeneous poles by a
// constant leaves its curve alone, but cannot even out weights that vary
// within a section, so no choice of representatives removes the jump.
//
// The remedy is a piecewise Hermite loft through every section, tangent
// continuous in v: each pole column's weight takes the shape-preserving slope
// at each section (the weighted harmonic mean of its neighbouring secants,
// zero at an extremum), so every inner Bezier weight of a span lies between
// the span's two section weights and stays positive; its Cartesian point
// takes the slope of the parabola through the neighbouring sections, and the
// homogeneous slope is d(w x) = w' x + w x'. The surface's Cartesian
// derivative in v at a section is then that parabola slope. Degree 3 spans
// are joined at double knots; degree 2 spans are split at their middle (a
// single knot there and at each section); degree 1 joins the sections'
// homogeneous poles. A higher degree asked for is reached by degree raising,
// which keeps the weights positive.
#include <algorithm>
#include <cstring>

#include "calculus/surface.h"
#include "loft_internal.h"
#include "numera/slopes.h"
#include "numera/tol.h"
#include "numerics/ffu_records.h"

namespace Orvo::Numerics::Loft {

namespace {

namespace M = Orvo::Math;

constexpr int kMaxHermiteDegree = 3;

// The homogeneous pole p of section i with a positive weight (a section's
// weights share one sign; negating all four values keeps its curve).
void positive_pole(const LOFT_INFO& info, int i, int p, double out[4]) {
    const double* q = info.sections[i]->poles + 4 * p;
    const double sign = q[3] < 0.0 ? -1.0 : 1.0;
    for (int k = 0; k < 4; ++k) out[k] = sign * q[k];
}

// The Hermite spans of one pole column over `n` data sections (the last the
// first again when closed): the two inner homogeneous poles of every span,
// written to inner[4 * (2 k)] and inner[4 * (2 k + 1)]. f is the share of the
// span length that one slope moves an inner pole (1/3 for a cubic span, 1/4
// for a span of two quadratic halves).
void column_spans(const LOFT_INFO& info, int p, int n, bool closed, double f, double* inner) {
    const ScratchVector<double>& v = info.section_params;
    const int spans = n - 1;
    ScratchVector<double> x(3 * static_cast<std::size_t>(n)), w(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        double q[4];
        positive_pole(info, closed && i == n - 1 ? 0 : i, p, q);
        w[i] = q[3];
        for (int k = 0; k < 3; ++k) x[3 * i + k] = q[k] / q[3];
    }
    auto h = [&](int k) { return v[k + 1] - v[k]; };
    auto secant = [&](int k) { return (w[k + 1] - w[k]) / h(k); };
    // Neighbours of section i as (span before, span after); a closed loft
    // wraps around its seam, an open one has none beyond its ends.
    ScratchVector<double> ws(static_cast<std::size_t>(n)), xs(3 * static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        int before = i - 1, after = i;
        if (closed) {
            if (i == 0 || i == n - 1) before = spans - 1, after = 0;
        } else if (spans == 1) {
            ws[i] = secant(0);
            for (int k = 0; k < 3; ++k) xs[3 * i + k] = (x[3 + k] - x[k]) / h(0);
            continue;
        }
        double l[3];
        int a, b, c;
        if (!closed && i == 0) {
            ws[i] = M::ShapePreservingEndSlope(h(0), secant(0), h(1), secant(1));
            a = 0, b = 1, c = 2;
            M::ParabolaSlopeWeights(v[0], v[1], v[2], v[0], l);
        } else if (!closed && i == n - 1) {
            ws[i] = -M::ShapePreservingEndSlope(h(spans - 1), -secant(spans - 1), h(spans - 2), -secant(spans - 2));
            a = n - 3, b = n - 2, c = n - 1;
            M::ParabolaSlopeWeights(v[a], v[b], v[c], v[c], l);
        } else {
            ws[i] = M::ShapePreservingSlope(h(before), secant(before), h(after), secant(after));
            a = before, b = i, c = after + 1;
            // across the seam the span before section 0 ends at v = 1
            const double va = closed && i == 0 ? v[before] - 1.0 : v[before];
            const double vb = closed && i == 0 ? 0.0 : v[i];
            const double vc = closed && i == n - 1 ? 1.0 + v[1] : v[after + 1];
            M::ParabolaSlopeWeights(va, vb, vc, vb, l);
        }
        for (int k = 0; k < 3; ++k) xs[3 * i + k] = l[0] * x[3 * a + k] + l[1] * x[3 * b + k] + l[2] * x[3 * c + k];
    }
    for (int k = 0; k < spans; ++k) {
        // the ends of span k move along their homogeneous slopes (w' x + w x', w')
        for (int end = 0; end < 2; ++end) {
            const int i = k + end;
            const double step = (end == 0 ? f : -f) * h(k);
            double* out = inner + 4 * (2 * static_cast<std::size_t>(k) + end);
            out[3] = w[i] + step * ws[i];
            for (int c = 0; c < 3; ++c)
                out[c] = w[i] * x[3 * i + c] + step * (ws[i] * x[3 * i + c] + w[i] * xs[3 * i + c]);
        }
    }
}

}  // namespace

bool loft_make_weights_positive(BSURF_DATA* surface) {
    if (!surface) return false;
    bool positive = true, negative = true;
    for (int j = 0; j < surface->num_poles_v; ++j)
        for (int i = 0; i < surface->num_poles_u; ++i) {
            const double w = surface->poles[j][4 * i + 3];
            positive = positive && w >= Orvo::Numera::kMinPoleWeight;
            negative = negative && w <= -Orvo::Numera::kMinPoleWeight;
        }
    if (positive) return true;
    if (!negative) return false;
    // All of one sign: the same surface with every homogeneous value negated.
    for (int j = 0; j < surface->num_poles_v; ++j)
        for (int i = 0; i < 4 * surface->num_poles_u; ++i) surface->poles[j][i] = -surface->poles[j][i];
    FFU_init_bsrf_for_evaluation(surface);
    return true;
}

BSURF_DATA* loft_positive_interpolation(LOFT_INFO& info) {
    const BCURVE_DATA* first = info.first();
    const int n = info.count(), n_u = first->pole_count, spans = n - 1;
    const bool closed = info.periodic != 0;
    const int d = std::min(info.degree, kMaxHermiteDegree);
    if (d < 1 || spans < 1 || (closed && spans < 2)) return nullptr;
    const ScratchVector<double>& v = info.section_params;

    // Rows of the loft direction in order along v (one section or one span's
    // inner pole per row), and the knots between the sections: degree 1 a
    // single knot at each section, degree 2 one at each section and one in the
    // middle of each span, degree 3 a double knot at each section.
    const std::size_t row = 4 * static_cast<std::size_t>(n_u);
    ScratchVector<double> rows, inner;
    ScratchVector<double> period_knots;  // the knots of v in [v0, 1), in order
    if (d == 1) {
        rows.resize(row * (closed ? spans : n));
        for (int i = 0; i < (closed ? spans : n); ++i)
            for (int p = 0; p < n_u; ++p) positive_pole(info, i, p, &rows[row * i + 4 * p]);
        for (int i = 0; i < spans; ++i) period_knots.push_back(v[i]);
    } else {
        inner.resize(row * 2 * spans);
        ScratchVector<double> column(8 * static_cast<std::size_t>(spans));
        for (int p = 0; p < n_u; ++p) {
            column_spans(info, p, n, closed, d == 3 ? 1.0 / 3.0 : 0.25, column.data());
            for (int r = 0; r < 2 * spans; ++r) std::memcpy(&inner[row * r + 4 * p], &column[4 * r], 4 * sizeof(double));
        }
        for (int k = 0; k < spans; ++k) {
            period_knots.push_back(v[k]);
            period_knots.push_back(d == 3 ? v[k] : 0.5 * (v[k] + v[k + 1]));
        }
        if (closed) {
            rows.swap(inner);
        } else {
            rows.resize(row * (2 * spans + 2));
            for (int p = 0; p < n_u; ++p) {
                positive_pole(info, 0, p, &rows[4 * p]);
                positive_pole(info, n - 1, p, &rows[row * (2 * spans + 1) + 4 * p]);
            }
            std::memcpy(&rows[row], inner.data(), inner.size() * sizeof(double));
        }
    }

    // Knots and pole rows of the surface. Open: clamped at v = 0 and 1.
    // Closed: one period of rows repeated by d, the knots extended by the
    // period on both sides, so that the range [t(d), t(n_v)] is [0, 1].
    ScratchVector<double> knots;
    int n_v = 0;
    const int period = static_cast<int>(period_knots.size());
    if (closed) {
        n_v = period + d;
        for (int j = 0; j <= n_v + d; ++j) {
            const int k = j - d, wrap = k < 0 ? -1 : k / period;
            knots.push_back(period_knots[k - wrap * period] + wrap);
        }
    } else {
        n_v = static_cast<int>(rows.size() / row);
        for (int k = 0; k < d + 1; ++k) knots.push_back(v[0]);
        for (int k = d == 3 ? 2 : 1; k < period; ++k) knots.push_back(period_knots[k]);
        for (int k = 0; k < d + 1; ++k) knots.push_back(v[n - 1]);
    }
    BSURF_DATA* s = FFU_create_empty_BSURF_DATA(first->order, d + 1, n_u, n_v, first->closure, closed ? 1 : 0);
    if (!s) return nullptr;
    std::memcpy(s->knots_u, first->knots, sizeof(double) * static_cast<std::size_t>(n_u + first->order));
    std::memcpy(s->knots_v, knots.data(), sizeof(double) * knots.size());
    const int fitted = static_cast<int>(rows.size() / row);
    for (int j = 0; j < n_v; ++j) {
        // closed: the row whose span starts at knot j - d + 1 after the period's first
        const int r = closed ? ((j - (d - 1)) % fitted + fitted) % fitted : j;
        std::memcpy(s->poles[j], &rows[row * r], row * sizeof(double));
    }
    FFU_init_bsrf_for_evaluation(s);
    if (info.degree > d) {
        const int orders[2] = {s->order_u, info.degree + 1};
        int error = 0;
        BSURF_DATA* raised = em4350(s, orders, &error);
        ev4350(s);
        if (error != 0 || !raised) {
            ev4350(raised);
            return nullptr;
        }
        s = raised;
    }
    return s;
}

}  // namespace Orvo::Numerics::Loft
