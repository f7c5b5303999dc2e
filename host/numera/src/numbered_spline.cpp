// B-spline knot-span search, single basis functions with derivatives, and the
// wrapped-pole count of periodic records (after The NURBS Book, ch. 2).
#include <algorithm>
#include <cmath>
#include <vector>

#include "numera/numbered.h"
#include "numera/tol.h"

namespace {

// All order non-zero basis functions of span s at t and their derivatives up
// to n (NURBS Book A2.3): ders[k][j] is the k-th derivative of N_{s-p+j}.
void ders_basis_funs(int s, double t, int p, int n, const double* U, std::vector<std::vector<double>>& ders) {
    std::vector<std::vector<double>> ndu(p + 1, std::vector<double>(p + 1, 0.0));
    std::vector<double> left(p + 1, 0.0), right(p + 1, 0.0);
    ndu[0][0] = 1.0;
    for (int j = 1; j <= p; ++j) {
        left[j] = t - U[s + 1 - j];
        right[j] = U[s + j] - t;
        double saved = 0.0;
        for (int r = 0; r < j; ++r) {
            ndu[j][r] = right[r + 1] + left[j - r];
            const double temp = ndu[j][r] == 0.0 ? 0.0 : ndu[r][j - 1] / ndu[j][r];
            ndu[r][j] = saved + right[r + 1] * temp;
            saved = left[j - r] * temp;
        }
        ndu[j][j] = saved;
    }
    ders.assign(n + 1, std::vector<double>(p + 1, 0.0));
    for (int j = 0; j <= p; ++j) ders[0][j] = ndu[j][p];
    std::vector<std::vector<double>> a(2, std::vector<double>(p + 1, 0.0));
    for (int r = 0; r <= p; ++r) {
        int s1 = 0, s2 = 1;
        a[0][0] = 1.0;
        for (int k = 1; k <= n && k <= p; ++k) {
            double d = 0.0;
            const int rk = r - k, pk = p - k;
            if (r >= k) {
                a[s2][0] = ndu[pk + 1][rk] == 0.0 ? 0.0 : a[s1][0] / ndu[pk + 1][rk];
                d = a[s2][0] * ndu[rk][pk];
            }
            const int j1 = rk >= -1 ? 1 : -rk;
            const int j2 = (r - 1 <= pk) ? k - 1 : p - r;
            for (int j = j1; j <= j2; ++j) {
                a[s2][j] = ndu[pk + 1][rk + j] == 0.0 ? 0.0 : (a[s1][j] - a[s1][j - 1]) / ndu[pk + 1][rk + j];
                d += a[s2][j] * ndu[rk + j][pk];
            }
            if (r <= pk) {
                a[s2][k] = ndu[pk + 1][r] == 0.0 ? 0.0 : -a[s1][k - 1] / ndu[pk + 1][r];
                d += a[s2][k] * ndu[r][pk];
            }
            ders[k][r] = d;
            std::swap(s1, s2);
        }
    }
    double f = p;
    for (int k = 1; k <= n && k <= p; ++k) {
        for (int j = 0; j <= p; ++j) ders[k][j] *= f;
        f *= (p - k);
    }
}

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

bool knots_usable(const double* knots, int knot_count, int order) {
    if (!knots || order < 1 || knot_count < 2 * order) return false;
    for (int i = 0; i < knot_count; ++i)
        if (!std::isfinite(knots[i]) || (i > 0 && knots[i] < knots[i - 1])) return false;
    return true;
}

}  // namespace

int h0917x(double t, const double* knots, int knot_count, int order, double tolerance) {
    if (!knots_usable(knots, knot_count, order) || !std::isfinite(t)) return -1;
    const int p = order - 1;
    const int first = p, last = knot_count - order - 1;  // spans of the valid range
    const double lo = knots[first], hi = knots[last + 1];
    if (!(hi > lo)) return -1;
    const double tol = std::isfinite(tolerance) && tolerance > 0.0 ? tolerance : 0.0;
    if (t < lo - tol || t > hi + tol) return -1;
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

int h0916(int knot_count, const double* knots, int index, int order, double t, int derivative_order, double* out) {
    if (!out || derivative_order < 0 || !knots_usable(knots, knot_count, order)) return 1;
    const int pole_count = knot_count - order;
    if (index < 0 || index >= pole_count) return 1;
    for (int k = 0; k <= derivative_order; ++k) out[k] = 0.0;
    const int p = order - 1;
    const double lo = knots[p], hi = knots[pole_count];
    // Rounding noise just past either end of the range counts as the end.
    const double slack = EQ_ask_number_tolerance() * std::max(1.0, hi - lo);
    if (t < lo && t >= lo - slack) t = lo;
    if (t > hi && t <= hi + slack) t = hi;
    if (!std::isfinite(t) || t < knots[0] || t > knots[knot_count - 1]) return 2;
    if (t >= lo && t <= hi && hi > lo) {
        // Inside the valid range: evaluate the whole span, so that the end of
        // the range is taken from the left like every curve evaluation.
        const int s = h0917x(t, knots, knot_count, order, 0.0);
        if (s < 0) return 2;
        if (index < s - p || index > s) return 0;
        std::vector<std::vector<double>> ders;
        ders_basis_funs(s, t, p, std::min(derivative_order, p), knots, ders);
        for (int k = 0; k <= std::min(derivative_order, p); ++k) out[k] = ders[k][index - (s - p)];
        return 0;
    }
    ders_one_basis_fun(p, knots, index, t, std::min(derivative_order, p), out);
    return 0;
}

int em0928(int pole_count, int order, const double* knots) {
    if (!knots || order < 2 || pole_count < order) return 0;
    const int knot_count = pole_count + order;
    for (int i = 0; i < knot_count; ++i)
        if (!std::isfinite(knots[i])) return 0;
    for (int w = order - 1; w >= 1; --w) {
        const int shift = pole_count - w;  // distinct poles: the period in spans
        if (shift < 1) continue;
        const double period = knots[shift] - knots[0];
        if (!(period > 0.0)) continue;
        const double tol = 1e-10 * std::max(1.0, std::fabs(period));
        bool repeats = true;
        for (int i = 0; i + shift < knot_count && repeats; ++i)
            repeats = std::fabs((knots[i + shift] - knots[i]) - period) <= tol;
        if (repeats) return w;
    }
    return 0;
}
