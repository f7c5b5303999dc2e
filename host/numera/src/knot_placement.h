// Knot vectors for interpolation, shared by the spline definition data and the
// numbered interpolation helpers.
#pragma once

#include <vector>

namespace Orvo::Numera {

// Clamped knots of order `order` for interpolation at the (non-decreasing)
// parameters `expanded`, one per unknown: averaging (The NURBS Book eq. 9.8).
// The order is reduced to the number of unknowns when it exceeds it.
std::vector<double> AveragedClampedKnots(const std::vector<double>& expanded, int order);

// Periodic knots for `expanded.size()` unknowns in one period starting at
// expanded[0]: knots at the parameters for odd degrees, midway between them for
// even degrees (so that collocation stays regular), extended by the degree on
// each side with the period. Gives unknowns + 2 degree + 1 knots.
std::vector<double> PeriodicKnots(const std::vector<double>& expanded, double period, int order);

}  // namespace Orvo::Numera
