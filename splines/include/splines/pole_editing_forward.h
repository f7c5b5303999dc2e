// Names the pole-editing evaluator classes use of each other before they are
// declared.
#pragma once

#include "bedrock/om_class.h"
#include "calculus/records.h"

namespace Orvo::ModlUtils {
class BCurveLockZone;
class BSurfaceLockZone;
class ContinuityEvaluator;
}  // namespace Orvo::ModlUtils

// Lock status of a lock zone.
enum BCLZ_lock_status_e : int {
    BCLZ_lock_none = 0,   // no pole locked (inactive)
    BCLZ_lock_range = 1,  // a range of poles locked
    BCLZ_lock_all = 2,    // every pole locked
};

// Combined lock status of a surface lock zone.
enum BSLZ_lock_status_e : int {
    BSLZ_lock_none = 0,     // inactive
    BSLZ_lock_partial = 1,  // some poles locked
    BSLZ_lock_all = 2,      // every pole locked
};
