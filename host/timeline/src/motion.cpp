// The motion between two coordinate systems.
#include "timeline/motion.h"

#include <algorithm>
#include <cmath>

#include "numera/mtx.h"
#include "numera/tol.h"
#include "numera/vector.h"

namespace {

// Axes whose lengths or mutual cosines differ from 1 or 0 by more than the
// matrix tolerance are not a coordinate system (either handedness is one).
bool Orthonormal(const double a[9]) {
    for (int i = 0; i < 3; ++i)
        for (int j = i; j < 3; ++j) {
            const double dot = Orvo::Math::Dot(a + 3 * i, a + 3 * j);
            if (!(std::fabs(dot - (i == j ? 1.0 : 0.0)) <= Orvo::Numera::kMatrixTolerance)) return false;
        }
    return true;
}

}  // namespace

void get_rsys_dsys_motion(const double fromAxes[9], const double fromOrigin[3], const double toAxes[9],
                          const double toOrigin[3], double motion[16], int* status) {
    for (int i = 0; i < 16; ++i) motion[i] = (i % 5 == 0) ? 1.0 : 0.0;
    if (!Orthonormal(fromAxes) || !Orthonormal(toAxes)) {
        *status = 1;
        return;
    }
    // A point's coordinates in the first system are F (p - o1); the same
    // coordinates in the second system give T^T F (p - o1) + o2.
    double r[9];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[3 * i + j] = toAxes[i] * fromAxes[j] + toAxes[3 + i] * fromAxes[3 + j] + toAxes[6 + i] * fromAxes[6 + j];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) motion[4 * i + j] = r[3 * i + j];
        motion[4 * i + 3] = toOrigin[i] -
                            (r[3 * i] * fromOrigin[0] + r[3 * i + 1] * fromOrigin[1] + r[3 * i + 2] * fromOrigin[2]);
    }
    *status = 0;
}

int get_axis_rota_motion(const double point[3], const double axis[3], double degrees, double motion[16]) {
    for (int i = 0; i < 16; ++i) motion[i] = (i % 5 == 0) ? 1.0 : 0.0;
    if (!Orvo::Math::AllFinite(point, 3) || !std::isfinite(degrees)) return 1;
    MTX4_s rotation;  // refused for a zero or non-finite axis
    if (!MTX4_rotation(point, axis, degrees, &rotation)) return 1;
    std::copy(rotation.m, rotation.m + 16, motion);
    return 0;
}
