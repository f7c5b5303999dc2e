// The tolerances a lock zone's InitLock refuses, the curve's and the surface's
// zones alike: a lock or knot-removal tolerance that is not finite is refused
// (kBadValueError) and leaves the zone as it was; the record copy InitLock
// takes is given back on the refused paths too.
#pragma once

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "bedrock/om.h"
#include "testsupport/errors.h"
#include "testsupport/evaluator_memory.h"

template <class Zone, class Data>
void ExpectInitLockRefusesToleranceNotFinite(Zone* zone, Data* data, double tol,
                                             const std::function<std::vector<double>()>& state) {
    const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
    const testsupport::RefusalCase cases[] = {
        {"NaN tolerance", [&] { zone->InitLock(data, nan, tol); }, state},
        {"infinite tolerance", [&] { zone->InitLock(data, inf, tol); }, state},
        {"negative infinite tolerance", [&] { zone->InitLock(data, -inf, tol); }, state},
        {"NaN removal tolerance", [&] { zone->InitLock(data, 2 * tol, nan); }, state},
        {"infinite removal tolerance", [&] { zone->InitLock(data, 2 * tol, inf); }, state},
        {"negative infinite removal tolerance", [&] { zone->InitLock(data, 2 * tol, -inf); }, state},
    };
    testsupport::EvaluatorMemoryBalance balance;
    testsupport::ExpectRefusedChangingNothing(cases, Orvo::OM::kBadValueError);
}
