// Knot vectors for interpolation.
#include "knot_placement.h"

#include <algorithm>

namespace Orvo::Numera {

// Turns interpolation parameters into spline knot vectors, either clamped by averaging or repeated
// around a period. An empty parameter list or an order below 1 gives an empty vector, which
// callers must be ready for.
std::vector<double> AveragedClampedKnots(const std::vector<double>& expanded, int order) {
    const int unknowns = static_cast<int>(expanded.size());
    std::vector<double> knots;
    if (unknowns < 1 || order < 1) return knots;
    order = std::min(order, unknowns);
    const int p = order - 1;
    knots.assign(order, expanded.front());
    for (int j = 1; j <= unknowns - order; ++j) {
        double s = 0.0;
        // For parameters 0, 1, 2, 3, 4 and order 3, p is 2 and the inner knots become 1.5 and 2.5.
        for (int i = j; i < j + p; ++i) s += expanded[i];
        knots.push_back(p > 0 ? s / p : expanded[j]);
    }
    knots.insert(knots.end(), order, expanded.back());
    return knots;
}

std::vector<double> PeriodicKnots(const std::vector<double>& expanded, double period, int order) {
    const int m = static_cast<int>(expanded.size());
    const int p = order - 1;
    std::vector<double> knots;
    if (m < 1 || order < 1) return knots;
    // One period of knot values: the parameters, or the midpoints for even degrees.
    std::vector<double> base(m);
    for (int i = 0; i < m; ++i) {
        const double next = i + 1 < m ? expanded[i + 1] : expanded[0] + period;
        base[i] = (p % 2 == 0) ? 0.5 * (expanded[i] + next) : expanded[i];
    }
    auto knot = [&](int i) {
        // Rounds towards minus infinity, where plain division would truncate: with m = 4, index -1
        // gives wrap -1 and reads base[3] one period lower.
        const int wraps = i >= 0 ? i / m : -((-i + m - 1) / m);
        return base[i - wraps * m] + wraps * period;
    };
    for (int i = -p; i <= m + p; ++i) knots.push_back(knot(i));
    return knots;
}

}  // namespace Orvo::Numera
