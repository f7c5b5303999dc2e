// Queries the surface constructions share: the process's fitting version,
// which switches the fits between algorithm generations, and the ends of a
// curve's parameter range.
#pragma once

#include "calculus/bspline.h"
#include "calculus/records.h"
#include "numerics/ffu_version.h"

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

}  // namespace Orvo::Surfaces
