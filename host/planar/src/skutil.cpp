#include "planar/skutil.h"

#include <cmath>

#include "bedrock/debug.h"

namespace {

// Beyond 45 degrees a line would be near horizontal and near vertical at once.
constexpr double kLargestSnapAngle = 45.0;
double snapAngle = 3.0;

}  // namespace

double SKUTIL_ask_snap_angle() { return snapAngle; }

bool SKUTIL_set_snap_angle(double degrees) {
    if (!(degrees >= 0.0 && degrees <= kLargestSnapAngle))
        return RDEBUG_REFUSE(false, __func__, "snap angle %g not within [0, %g] degrees", degrees, kLargestSnapAngle);
    snapAngle = degrees;
    return true;
}
