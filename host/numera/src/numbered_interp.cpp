// Interpolation through points with derivative conditions: knot vector,
// collocation matrix and solution.
#include <algorithm>
#include <cmath>
#include <vector>

#include "bedrock/debug.h"
#include "knot_placement.h"
#include "numera/numbered.h"
#include "numera/solve.h"

namespace {
// True when v[0..n) is finite and strictly increasing; otherwise `call` says where not.
bool increasing(const double* v, int n, const char* call) {
    for (int i = 0; i < n; ++i) {
        if (!std::isfinite(v[i])) return RDEBUG_REFUSE(false, call, "parameter %d not finite", i);
        // Written as a negated "greater than", so equal neighbours are refused too: a repeated
        // parameter would give two identical point rows in the matrix of h0928.
        if (i > 0 && !(v[i] > v[i - 1]))
            return RDEBUG_REFUSE(false, call, "parameter %d (%g) not above parameter %d (%g)", i, v[i], i - 1,
                                 v[i - 1]);
    }
    return true;
}
}  // namespace

// Checks everything before writing, so a refusal leaves `knots` untouched: 1 stands for bad
// arguments, 2 for bad parameter values. Each derivative condition counts as one more unknown and
// puts its parameter into the list the knots are built from.
int h0914(int count, int order, int periodic, int dimension, const double* params, int condition_count,
          const double* condition_params, double* knots) {
    if (!params || !knots || (condition_count > 0 && !condition_params))
        return RDEBUG_REFUSE(1, "h0914", "no parameters, knots or condition parameters");
    if (count < 1 || condition_count < 0)
        return RDEBUG_REFUSE(1, "h0914", "%d points and %d conditions", count, condition_count);
    if (dimension < 1 || dimension > 3) return RDEBUG_REFUSE(1, "h0914", "dimension %d outside [1, 3]", dimension);
    const int unknowns = count + condition_count;
    // A clamped basis needs at least `order` poles: 3 points and 1 condition allow orders 2 to 4.
    if (order < 2 || order > unknowns)
        return RDEBUG_REFUSE(1, "h0914", "order %d outside [2, %d unknowns]", order, unknowns);
    // A periodic caller passes one parameter more than points, the closing one. With 4 points at
    // 0, 1, 2, 3 and a closing 4, the period is 4 and only the first four enter `expanded`.
    const int nparams = periodic ? count + 1 : count;
    if (!increasing(params, nparams, "h0914")) return 2;
    const double lo = params[0], hi = params[nparams - 1];
    std::vector<double> expanded(params, params + count);
    for (int k = 0; k < condition_count; ++k) {
        const double t = condition_params[k];
        if (!std::isfinite(t) || t < lo || t > hi)
            return RDEBUG_REFUSE(2, "h0914", "condition %d at %g outside [%g, %g]", k, t, lo, hi);
        // A condition at the end of a period stands for the start of the next.
        expanded.push_back(periodic && t == hi ? lo : t);
    }
    // Conditions were appended behind the points; a condition at a point's parameter leaves that
    // value in the list twice.
    std::stable_sort(expanded.begin(), expanded.end());
    const std::vector<double> v = periodic ? Orvo::Numera::PeriodicKnots(expanded, hi - lo, order)
                                           : Orvo::Numera::AveragedClampedKnots(expanded, order);
    std::copy(v.begin(), v.end(), knots);
    return 0;
}

// Builds the n by n row-major system for h0929: point rows first, then condition rows in the
// caller's order, so the right-hand sides must be in that order too. A refusal inside the loop
// leaves the matrix partly filled.
int h0928(int count, int order, int periodic, const double* params, int condition_count, const double* condition_params,
          const int* condition_orders, const double* knots, double* matrix) {
    if (!params || !knots || !matrix || (condition_count > 0 && (!condition_params || !condition_orders)))
        return RDEBUG_REFUSE(1, "h0928", "no parameters, knots, matrix or conditions");
    if (count < 1 || condition_count < 0 || order < 2)
        return RDEBUG_REFUSE(1, "h0928", "%d points, %d conditions, order %d", count, condition_count, order);
    const int n = count + condition_count;
    const int p = order - 1;
    const int poles = periodic ? n + p : n;
    const int knot_count = poles + order;
    std::fill(matrix, matrix + n * n, 0.0);
    // Room for the value and two derivatives, the most h0916 writes once r has passed its check
    // below.
    std::vector<double> out(3);
    // A periodic spline's domain is one period from its knot of index p; for
    // even degrees it starts midway after the first parameter, so parameters
    // before it are taken one period on.
    const double lo = knots[p], hi = knots[n + p];
    for (int row = 0; row < n; ++row) {
        const bool point_row = row < count;
        double t = point_row ? params[row] : condition_params[row - count];
        // With a domain of [0.5, 4.5], a parameter 0 is evaluated at 4.
        if (periodic && t < lo) t += hi - lo;
        const int r = point_row ? 0 : condition_orders[row - count];
        if (r < 0 || r > 2)
            return RDEBUG_REFUSE(1, "h0928", "condition %d of derivative %d outside [0, 2]", row - count, r);
        for (int j = 0; j < poles; ++j) {
            if (int rc = h0916(knot_count, knots, j, order, t, r, out.data())) return rc;
            // Added, not assigned, because several j can share a column: with n = 4 and p = 3,
            // poles 4, 5 and 6 go to columns 0, 1 and 2.
            matrix[row * n + j % n] += out[r];  // wrapped poles fold onto the first ones
        }
    }
    return 0;
}

// Solves for the poles, one row of `dimension` coordinates each. The rows handed over form one
// block, so SOLVE_lu_solver factors in place and `matrix` is lost; copy it beforehand if it is
// needed again.
int h0929(int n, double* matrix, int dimension, const double* rhs, double* poles) {
    if (!matrix || !rhs || !poles) return RDEBUG_REFUSE(2, "h0929", "no matrix, right-hand side or poles");
    if (n < 1 || dimension < 1) return RDEBUG_REFUSE(2, "h0929", "order %d, dimension %d", n, dimension);
    std::vector<double*> a(n), b(n);
    // The solver overwrites its right-hand sides, so it works on a copy; `poles` is written only
    // after success.
    std::vector<double> sol(rhs, rhs + n * dimension);
    for (int i = 0; i < n; ++i) {
        a[i] = matrix + i * n;
        b[i] = sol.data() + i * dimension;
    }
    // SOLVE_lu_solver says why it refused.
    const int rc = SOLVE_lu_solver(a.data(), b.data(), n, dimension);
    if (rc != 0) return RDEBUG_REFUSE(rc, "h0929", "collocation matrix of order %d not solved", n);
    std::copy(sol.begin(), sol.end(), poles);
    return 0;
}
