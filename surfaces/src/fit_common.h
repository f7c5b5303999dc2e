// Queries the surface constructions share: the process's fitting version,
// which switches the fits between algorithm generations, the ends of a
// curve's parameter range, and how closely and how densely a network's
// curves are compared with what stands for them.
#pragma once

#include <algorithm>

#include "calculus/bspline.h"
#include "calculus/records.h"
#include "numerics/ffu_version.h"
#include "surfaces/mesh_rebuild.h"

namespace Orvo::Surfaces {

// The fitting version in force now.
using Orvo::Numerics::FittingVersion;

// Start and end of a curve's parameter range.
inline double RangeStart(const BCURVE_DATA* c) {
    double range[2];
    BCEV_ask_range(c, range);
    return range[0];
}
inline double RangeEnd(const BCURVE_DATA* c) {
    double range[2];
    BCEV_ask_range(c, range);
    return range[1];
}

// How closely curve `index` of a family of `count` must be kept: a boundary
// (the first or last) to the G0 tolerance, an interior curve to its gap where
// that is larger.
inline double NetworkCurveTolerance(const M_RAIL_INFO& info, int index, int count) {
    return index == 0 || index == count - 1 ? info.g0_tolerance : std::max(info.g0_tolerance, info.interior_gap);
}

// Samples of a dense comparison along a network curve: so many per span of
// the curves compared (between any two, a fit was made from samples), and
// at least kDenseLeast in all.
inline int DenseSamples(int spans) {
    constexpr int kDensePerSpan = 8, kDenseLeast = 64;
    return std::max(kDenseLeast, kDensePerSpan * spans);
}

}  // namespace Orvo::Surfaces
