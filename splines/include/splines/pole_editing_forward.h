// Names the pole-editing evaluator classes use of each other before they are
// declared.
#pragma once

#include "bedrock/om_class.h"

namespace Orvo::ModlUtils {
class BCurveLockZone;
class BSurfaceLockZone;
class ContinuityEvaluator;
}  // namespace Orvo::ModlUtils
