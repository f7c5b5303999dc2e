// A reference B-spline basis for tests, written from the defining Cox-de Boor
// recursion and independent of every basis the library computes.
#pragma once

#include <vector>

namespace testsupport {

// Basis function i of the given degree over the knots U at t. Right-continuous
// inside the range; at its end `hi` the span that ends there counts, so that
// the functions sum to one on all of [U[degree], hi].
inline double CoxDeBoor(const std::vector<double>& U, int i, int degree, double t, double hi) {
    if (degree == 0) {
        if (t == hi) return (U[i] < t && t <= U[i + 1]) ? 1.0 : 0.0;
        return (U[i] <= t && t < U[i + 1]) ? 1.0 : 0.0;
    }
    double v = 0.0;
    if (U[i + degree] > U[i]) v += (t - U[i]) / (U[i + degree] - U[i]) * CoxDeBoor(U, i, degree - 1, t, hi);
    if (U[i + degree + 1] > U[i + 1])
        v += (U[i + degree + 1] - t) / (U[i + degree + 1] - U[i + 1]) * CoxDeBoor(U, i + 1, degree - 1, t, hi);
    return v;
}

// Derivative r of basis function i of the given degree, by the recursion
// N'(i, p) = p N(i, p-1) / (U[i+p] - U[i]) - p N(i+1, p-1) / (U[i+p+1] - U[i+1]).
inline double CoxDeBoorDerivative(const std::vector<double>& U, int i, int degree, int r, double t, double hi) {
    if (r == 0) return CoxDeBoor(U, i, degree, t, hi);
    if (degree == 0) return 0.0;
    double v = 0.0;
    if (U[i + degree] > U[i])
        v += degree / (U[i + degree] - U[i]) * CoxDeBoorDerivative(U, i, degree - 1, r - 1, t, hi);
    if (U[i + degree + 1] > U[i + 1])
        v -= degree / (U[i + degree + 1] - U[i + 1]) * CoxDeBoorDerivative(U, i + 1, degree - 1, r - 1, t, hi);
    return v;
}

}  // namespace testsupport
