// B-spline knot-span search with a tolerance, single basis functions with
// derivatives, and the wrapped-pole count of periodic records (after The NURBS
// Book, ch. 2). The basis functions of a span are numera/bspline_basis.h's.
#include <algorithm>
#include <cmath>
#include <vector>

#include "bedrock/debug.h"
#include "numera/bspline_basis.h"
#include "numera/numbered.h"
#include "numera/tol.h"
#include "numera/vector.h"

namespace {

// Value and derivatives of N_{i,p} at t anywhere in the knot vector, continuous
// from the right (NURBS Book A2.5).
void ders_one_basis_fun(int p, const double* U, int i, double t, int n, double* out) {
    for (int k = 0; k <= n; ++k) out[k] = 0.0;
    if (t < U[i] || t >= U[i + p + 1]) return;
    std::vector<std::vector<double>> N(p + 1, std::vector<double>(p + 1, 0.0));
    for (int j = 0; j <= p; ++j) N[j][0] = (t >= U[i + j] && t < U[i + j + 1]) ? 1.0 : 0.0;
    for (int k = 1; k <= p; ++k) {
        double saved = N[0][k - 1] == 0.0 ? 0.0 : ((t - U[i]) * N[0][k - 1]) / (U[i + k] - U[i]);
        for (int j = 0; j < p - k + 1; ++j) {
            const double ul = U[i + j + 1], ur = U[i + j + k + 1];
            if (N[j + 1][k - 1] == 0.0) {
                N[j][k] = saved;
                saved = 0.0;
            } else {
                const double temp = N[j + 1][k - 1] / (ur - ul);
                N[j][k] = saved + (ur - t) * temp;
                saved = (t - ul) * temp;
            }
        }
    }
    out[0] = N[0][p];
    std::vector<double> nd(p + 1);
    for (int k = 1; k <= n && k <= p; ++k) {
        for (int j = 0; j <= k; ++j) nd[j] = N[j][p - k];
        for (int jj = 1; jj <= k; ++jj) {
            double saved = nd[0] == 0.0 ? 0.0 : nd[0] / (U[i + p - k + jj] - U[i]);
            for (int j = 0; j < k - jj + 1; ++j) {
                const double ul = U[i + j + 1], ur = U[i + j + p - k + jj + 1];
                if (nd[j + 1] == 0.0) {
                    nd[j] = (p - k + jj) * saved;
                    saved = 0.0;
                } else {
                    const double temp = nd[j + 1] / (ur - ul);
                    nd[j] = (p - k + jj) * (saved - temp);
                    saved = temp;
                }
            }
        }
        out[k] = nd[0];
    }
}

}  // namespace

int h0917x(double t, const double* knots, int knot_count, int order, double tolerance) {
    if (!Orvo::Math::KnotVectorUsable(knots, knot_count, order, "h0917x")) return -1;
    if (!std::isfinite(t)) return RDEBUG_REFUSE(-1, "h0917x", "parameter %g not finite", t);
    const int p = order - 1;
    const int first = p, last = knot_count - order - 1;  // spans of the valid range
    const double lo = knots[first], hi = knots[last + 1];
    if (!(hi > lo)) return RDEBUG_REFUSE(-1, "h0917x", "empty range [%g, %g]", lo, hi);
    const double tol = std::isfinite(tolerance) && tolerance > 0.0 ? tolerance : 0.0;
    if (t < lo - tol || t > hi + tol)
        return RDEBUG_REFUSE(-1, "h0917x", "parameter %g outside [%g, %g] by more than %g", t, lo, hi, tol);
    if (t >= hi - tol) {
        // The end of the range belongs to the last non-empty span.
        int s = last;
        while (s > first && knots[s] >= knots[s + 1]) --s;
        return s;
    }
    if (t <= lo) t = lo;
    // Largest s with knots[s] <= t, knots taken within the tolerance.
    int s = static_cast<int>(std::upper_bound(knots + first, knots + last + 1, t + tol) - knots) - 1;
    s = std::clamp(s, first, last);
    while (s > first && knots[s] >= knots[s + 1]) --s;  // skip empty spans
    return s;
}

int h0917(double t, const double* knots, int knot_count, int order, double tolerance) {
    return h0917x(t, knots, knot_count, order, tolerance);
}

int h0916_span_table(int knot_count, const double* knots, int order, double* t, int derivative_order, int* span,
                     double* ders) {
    const int p = order - 1;
    const double lo = knots[p], hi = knots[knot_count - order];
    // Rounding noise just past either end of the range counts as the end.
    const double slack = EQ_ask_number_tolerance() * std::max(1.0, hi - lo);
    if (*t < lo && *t >= lo - slack) *t = lo;
    if (*t > hi && *t <= hi + slack) *t = hi;
    if (!(*t >= lo && *t <= hi && hi > lo)) return 0;
    // Inside the valid range: the whole span, so that the end of the range is
    // taken from the left like every curve evaluation.
    *span = h0917x(*t, knots, knot_count, order, 0.0);
    if (*span < 0) return -1;
    Orvo::Math::DersBasisFuns(*span, *t, p, std::min(derivative_order, p), knots, ders);
    return 1;
}

int h0916(int knot_count, const double* knots, int index, int order, double t, int derivative_order, double* out) {
    if (!out) return RDEBUG_REFUSE(1, "h0916", "no output");
    if (derivative_order < 0) return RDEBUG_REFUSE(1, "h0916", "derivative order %d below 0", derivative_order);
    if (order > Orvo::Math::kMaxBasisOrder)
        return RDEBUG_REFUSE(1, "h0916", "order %d above %d", order, Orvo::Math::kMaxBasisOrder);
    if (!Orvo::Math::KnotVectorUsable(knots, knot_count, order, "h0916")) return 1;
    const int pole_count = knot_count - order;
    if (index < 0 || index >= pole_count)
        return RDEBUG_REFUSE(1, "h0916", "basis function %d outside [0, %d)", index, pole_count);
    for (int k = 0; k <= derivative_order; ++k) out[k] = 0.0;
    const int p = order - 1;
    int s = 0;
    double ders[Orvo::Math::kMaxBasisOrder * Orvo::Math::kMaxBasisOrder];
    const int table = h0916_span_table(knot_count, knots, order, &t, derivative_order, &s, ders);
    if (!std::isfinite(t) || t < knots[0] || t > knots[knot_count - 1])
        return RDEBUG_REFUSE(2, "h0916", "parameter %g outside the knots [%g, %g]", t, knots[0], knots[knot_count - 1]);
    if (table > 0) {
        if (index < s - p || index > s) return 0;
        const int nd = std::min(derivative_order, p);
        for (int k = 0; k <= nd; ++k) out[k] = ders[k * (p + 1) + index - (s - p)];
        return 0;
    }
    ders_one_basis_fun(p, knots, index, t, std::min(derivative_order, p), out);
    return 0;
}

int em0928(int pole_count, int order, const double* knots) {
    if (!knots || order < 2 || pole_count < order) return 0;
    const int knot_count = pole_count + order;
    if (!Orvo::Math::AllFinite(knots, knot_count)) return 0;
    for (int w = order - 1; w >= 1; --w) {
        const int shift = pole_count - w;  // distinct poles: the period in spans (at least 1)
        const double period = knots[shift] - knots[0];
        if (!(period > 0.0)) continue;
        // Knot spacings repeat the period when they agree as plain numbers.
        const double tol = EQ_ask_number_tolerance() * std::max(1.0, std::fabs(period));
        bool repeats = true;
        for (int i = 0; i + shift < knot_count && repeats; ++i)
            repeats = std::fabs((knots[i + shift] - knots[i]) - period) <= tol;
        if (repeats) return w;
    }
    return 0;
}
