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

}  // namespace testsupport
