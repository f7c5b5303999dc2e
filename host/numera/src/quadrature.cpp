// Gauss-Legendre nodes by Newton's method on the Legendre polynomial, and the
// banded Gram matrices of B-spline basis derivatives integrated span by span.
#include "numera/quadrature.h"

#include <cmath>
#include <vector>

#include "bedrock/debug.h"
#include "numera/bspline_basis.h"

namespace {

// Newton on P_n stops when the step falls below this, or after this many steps.
constexpr double kRootStep = 1e-15;
constexpr int kMaxNewtonSteps = 101;
// Spans shorter than this carry no weight.
constexpr double kShortestSpan = 1e-15;

const char* Name(const char* call, const char* own) { return call ? call : own; }

}  // namespace

namespace Orvo::Math {

bool GaussLegendre(double a, double b, int n, double* nodes, double* weights, const char* call) {
    const char* name = Name(call, "GaussLegendre");
    if (n < 1 || !nodes || !weights) return RDEBUG_REFUSE(false, name, "no nodes or weights, or %d nodes", n);
    // Nodes of no interval: an end that is not finite, or a length beyond the
    // doubles (the weights sum to it).
    if (!std::isfinite(a) || !std::isfinite(b) || !std::isfinite(b - a))
        return RDEBUG_REFUSE(false, name, "interval [%g, %g] not finite", a, b);
    const double mid = (a + b) * 0.5;
    const double half = (b - a) * 0.5;
    for (int i = 1; i <= n / 2 + n % 2; ++i) {
        double z = std::cos(M_PI * (i - 0.25) / (n + 0.5));
        double dp = 0.0;
        for (int step = 0; step < kMaxNewtonSteps; ++step) {
            // P_n(z) and P_(n-1)(z) by the three-term recurrence.
            double p_prev = 0.0, p = 1.0;
            for (int j = 0; j < n; ++j) {
                const double next = ((2.0 * j + 1.0) * z * p - j * p_prev) / (j + 1.0);
                p_prev = p;
                p = next;
            }
            dp = n * (z * p - p_prev) / (z * z - 1.0);
            const double z_new = z - p / dp;
            const double delta = z_new - z;
            z = z_new;
            if (!(std::fabs(delta) > kRootStep)) break;
        }
        const double w = 2.0 * half / ((1.0 - z * z) * dp * dp);
        nodes[i - 1] = mid - half * z;
        nodes[n - i] = mid + half * z;
        weights[i - 1] = w;
        weights[n - i] = w;
    }
    return true;
}

int BSplineDerivativeGram(const double* knots, int num_knots, int num_poles, int degree, int r, double** gram,
                          const char* call) {
    const char* name = Name(call, "BSplineDerivativeGram");
    if (!knots || !gram || degree < 0 || r < 0 || num_poles < 1 || num_knots != num_poles + degree + 1)
        return RDEBUG_REFUSE(2, name, "no knots or matrix, or %d knots for %d poles of degree %d, derivative %d",
                             num_knots, num_poles, degree, r);
    // The span search needs finite, non-decreasing knots; without them the
    // spans would be skipped and a zero matrix returned as a result.
    if (!KnotsNonDecreasing(knots, num_knots, name)) return 2;
    const int p = degree;
    const int order = p + 1;
    for (int i = 0; i < num_poles; ++i) {
        for (int k = 0; k <= p; ++k) gram[i][k] = 0.0;
    }
    if (r > p) return 0;  // derivatives beyond the degree vanish

    // The basis evaluation's own refusals, said once for every node.
    if (order > kMaxBasisOrder) return RDEBUG_REFUSE(1, name, "order %d above %d", order, kMaxBasisOrder);
    if (!KnotVectorUsable(knots, num_knots, order, name)) return 1;

    std::vector<double> xi(order), wq(order), values(order);
    std::vector<double> ders(static_cast<size_t>(r + 1) * order);
    GaussLegendre(-1.0, 1.0, order, xi.data(), wq.data());
    for (int s = p; s < num_poles; ++s) {
        const double len = knots[s + 1] - knots[s];
        if (!(len >= kShortestSpan)) continue;
        const double half = len * 0.5;
        const double centre = (knots[s] + knots[s + 1]) * 0.5;
        const int first = s - p;
        for (int q = 0; q < order; ++q) {
            const double t = half * xi[q] + centre;
            // All functions of the node at once, on the span the point
            // evaluation takes. That span is s unless rounding puts a node of
            // a very short span onto its end knot; functions of span s outside
            // the evaluated one then count as zero there, like a single
            // function's evaluation gives.
            const int evaluated = FindSpan(num_poles - 1, p, t, knots);
            DersBasisFuns(evaluated, t, p, r, knots, ders.data());
            const int lowest = evaluated - p;
            for (int k = 0; k <= p; ++k) {
                const int j = first + k - lowest;
                values[k] = j >= 0 && j <= p ? ders[static_cast<size_t>(r) * order + j] : 0.0;
            }
            const double scale = wq[q] * half;
            for (int k = 0; k <= p; ++k) {
                if (values[k] == 0.0) continue;
                for (int l = k; l <= p; ++l) {
                    if (values[l] == 0.0) continue;
                    gram[first + k][l - k] += scale * values[k] * values[l];
                }
            }
        }
    }
    return 0;
}

}  // namespace Orvo::Math
