// The fitting version of the evaluator library, which switches the behaviour
// of the freeform fits, walls and measures between algorithm generations.
#pragma once

#include "calculus/fitting.h"

namespace Orvo::Numerics {

inline int FittingVersion() {
    int version = 0;
    BSRF_crvfit_qur_vers(&version);
    return version;
}

}  // namespace Orvo::Numerics
