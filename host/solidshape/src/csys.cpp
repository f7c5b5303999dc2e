// Local coordinate systems of the sweeps (solidshape/csys.h).
#include "solidshape/csys.h"

#include <cmath>
#include <cstring>

#include "bedrock/debug.h"
#include "numera/vector.h"

void STYSWEEP_rot_local_csys(const double frame[9], int k, double degrees, double rotated[9], int* status) {
    *status = 1;
    if (!frame || !rotated || k < 1 || k > 3 || !std::isfinite(degrees))
        return RDEBUG_REFUSAL(__func__, "no frame, axis %d or angle %g", k, degrees);
    // the two rows that turn, in the cyclic order after the axis
    const int a = k % 3, b = (k + 1) % 3;
    const double angle = degrees * Orvo::Math::kRadiansPerDegree, c = std::cos(angle), s = std::sin(angle);
    double out[9];
    std::memcpy(out, frame, sizeof out);
    for (int i = 0; i < 3; ++i) {
        out[3 * a + i] = c * frame[3 * a + i] + s * frame[3 * b + i];
        out[3 * b + i] = -s * frame[3 * a + i] + c * frame[3 * b + i];
    }
    std::memcpy(rotated, out, sizeof out);
    *status = 0;
}
