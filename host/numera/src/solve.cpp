// Dense LU solvers and Brent's root finder.
#include "numera/solve.h"

#include <cmath>
#include <utility>
#include <vector>

namespace {
// Scaled partial pivoting: a pivot below this fraction of the largest original
// entry of its row counts as zero.
constexpr double kRelativePivot = 1e-14;
// Root tolerance when the caller gives none (or no usable one).
constexpr double kDefaultRootTolerance = 1e-12;
// Brent's relative precision of the iterate: below 2 kRootEpsilon |b| a step
// cannot move b.
constexpr double kRootEpsilon = 1e-16;
}  // namespace

int ludcmp_a(double** a, int n, int* indx, double* d) {
    if (!a || !indx || n < 1) return 2;
    if (d) *d = 1.0;
    std::vector<double> scale(n);
    for (int i = 0; i < n; ++i) {
        if (!a[i]) return 2;
        double big = 0.0;
        for (int j = 0; j < n; ++j) {
            if (!std::isfinite(a[i][j])) return 1;
            big = std::fmax(big, std::fabs(a[i][j]));
        }
        if (big == 0.0) return 1;
        scale[i] = big;
    }
    for (int k = 0; k < n; ++k) {
        // Scaled partial pivoting: the row whose entry is largest against its row size.
        int p = k;
        double best = -1.0;
        for (int i = k; i < n; ++i) {
            const double r = std::fabs(a[i][k]) / scale[i];
            if (r > best) best = r, p = i;
        }
        if (!(best > kRelativePivot)) return 1;
        if (p != k) {
            for (int j = 0; j < n; ++j) std::swap(a[p][j], a[k][j]);
            std::swap(scale[p], scale[k]);
            if (d) *d = -*d;
        }
        indx[k] = p;
        for (int i = k + 1; i < n; ++i) {
            const double f = a[i][k] /= a[k][k];
            for (int j = k + 1; j < n; ++j) a[i][j] -= f * a[k][j];
        }
    }
    return 0;
}

void lubksb_a(double** a, int n, const int* indx, double* b) {
    // Apply the decomposition's row swaps to b in the order they were made.
    for (int k = 0; k < n; ++k)
        if (indx[k] != k) std::swap(b[k], b[indx[k]]);
    for (int i = 1; i < n; ++i)
        for (int j = 0; j < i; ++j) b[i] -= a[i][j] * b[j];
    for (int i = n - 1; i >= 0; --i) {
        for (int j = i + 1; j < n; ++j) b[i] -= a[i][j] * b[j];
        b[i] /= a[i][i];
    }
}

int SOLVE_lu_solver(double** a, double** b, int n, int m) {
    if (!a || !b || n < 1 || m < 1) return 2;
    for (int i = 0; i < n; ++i)
        if (!a[i] || !b[i]) return 2;
    std::vector<int> indx(n);
    double d = 1.0;
    if (int rc = ludcmp_a(a, n, indx.data(), &d)) return rc;
    std::vector<std::vector<double>> x(m, std::vector<double>(n));
    for (int c = 0; c < m; ++c) {
        for (int i = 0; i < n; ++i) x[c][i] = b[i][c];
        lubksb_a(a, n, indx.data(), x[c].data());
        for (int i = 0; i < n; ++i)
            if (!std::isfinite(x[c][i])) return 1;
    }
    for (int c = 0; c < m; ++c)
        for (int i = 0; i < n; ++i) b[i][c] = x[c][i];
    return 0;
}

int SOLVE_function_root(double (*f)(double x, void* data), void* data, double a, double b, double tolerance,
                        double* root) {
    if (!f || !root || !std::isfinite(a) || !std::isfinite(b)) return 2;
    const double tol = (std::isfinite(tolerance) && tolerance > 0.0) ? tolerance : kDefaultRootTolerance;
    double fa = f(a, data), fb = f(b, data);
    *root = a;
    if (!std::isfinite(fa) || !std::isfinite(fb)) return 2;
    if (fa == 0.0) return 0;
    *root = b;
    if (fb == 0.0) return 0;
    if ((fa > 0.0) == (fb > 0.0)) return 1;
    // Brent: inverse quadratic interpolation or secant, falling back to bisection.
    double c = a, fc = fa, d = b - a, e = d;
    for (int iter = 0; iter < 200; ++iter) {
        if ((fb > 0.0) == (fc > 0.0)) {
            c = a, fc = fa;
            d = e = b - a;
        }
        if (std::fabs(fc) < std::fabs(fb)) {
            a = b, b = c, c = a;
            fa = fb, fb = fc, fc = fa;
        }
        const double tol1 = 2.0 * kRootEpsilon * std::fabs(b) + 0.5 * tol;
        const double xm = 0.5 * (c - b);
        if (std::fabs(xm) <= tol1 || fb == 0.0) {
            *root = b;
            return 0;
        }
        if (std::fabs(e) >= tol1 && std::fabs(fa) > std::fabs(fb)) {
            double p, q;
            const double s = fb / fa;
            if (a == c) {
                p = 2.0 * xm * s;
                q = 1.0 - s;
            } else {
                const double qq = fa / fc, r = fb / fc;
                p = s * (2.0 * xm * qq * (qq - r) - (b - a) * (r - 1.0));
                q = (qq - 1.0) * (r - 1.0) * (s - 1.0);
            }
            if (p > 0.0) q = -q;
            p = std::fabs(p);
            if (2.0 * p < std::fmin(3.0 * xm * q - std::fabs(tol1 * q), std::fabs(e * q))) {
                e = d;
                d = p / q;
            } else {
                d = xm;
                e = d;
            }
        } else {
            d = xm;
            e = d;
        }
        a = b, fa = fb;
        b += std::fabs(d) > tol1 ? d : (xm > 0.0 ? tol1 : -tol1);
        fb = f(b, data);
        if (!std::isfinite(fb)) {
            *root = a;
            return 2;
        }
    }
    *root = b;
    return 2;
}
