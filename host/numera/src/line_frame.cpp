// Line against a frame's plane, work-to-absolute mapping, Frenet frame.
#include "numera/line_frame.h"

#include <cmath>

#include "bedrock/debug.h"
#include "numera/numbered.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "numera/wcs.h"

using Orvo::Math::AllFinite;
using Orvo::Math::Cross;
using Orvo::Math::Dot;
using Orvo::Math::Norm;

// Intersects a line with the plane of a nine-value frame, and builds a curve's tangent, normal,
// binormal and curvature from its first two derivatives. The frame holds a plane point followed by
// two in-plane axes, whose cross product serves as the normal for h633. Outputs other than the
// status or return code are written on success only, so callers must test that first.
void h6357a(const double p0[3], const double p1[3], const double frame[9], double point[3], double* t, int* status) {
    *status = H6357A_BAD_INPUT;
    if (!AllFinite(p0, 3) || !AllFinite(p1, 3) || !AllFinite(frame, 9)) {
        RDEBUG_REFUSAL(__func__, "line point or frame value not finite");
        return;
    }
    double normal[3], crossing[3];
    Cross(frame + 3, frame + 6, normal);
    int meets = 0;
    h633(p0, p1, frame, normal, &meets, crossing);  // says why it refuses
    if (meets == 0) return;
    if (meets != 1) {
        *status = H6357A_PARALLEL;
        return;
    }
    const double direction[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
    // The parameter is 0 at p0 and 1 at p1, and may lie outside that range. The divisor is not
    // zero because h633 has already refused coinciding points.
    const double offset[3] = {crossing[0] - p0[0], crossing[1] - p0[1], crossing[2] - p0[2]};
    for (int c = 0; c < 3; ++c) point[c] = crossing[c];
    *t = Dot(offset, direction) / Dot(direction, direction);
    *status = H6357A_CROSSING;
}

void map02(const double work_point[3], double absolute_point[3]) { map12(work_point, absolute_point); }

int DGEOM_crv_diff_property(const double d1[3], const double d2[3], double tangent[3], double normal[3],
                            double binormal[3], double* curvature) {
    if (!AllFinite(d1, 3) || !AllFinite(d2, 3)) return RDEBUG_REFUSE(1, __func__, "derivative not finite");
    const double speed = Norm(d1);
    if (!(speed > Orvo::Numera::kZeroVectorTolerance)) return RDEBUG_REFUSE(1, __func__, "first derivative %g", speed);
    double t[3], b[3], n[3];
    for (int c = 0; c < 3; ++c) t[c] = d1[c] / speed;
    Cross(d1, d2, b);
    const double twist = Norm(b);
    // Compares the sine of the angle between the derivatives, so the test does not depend on
    // parametrisation speed. For d1 = (0, 2, 0) and d2 = (-2, 0, 0), twist is 4 and the curvature
    // 4 / 8 = 0.5.
    if (twist > Orvo::Numera::kAngleTolerance * speed * Norm(d2) && twist > 0.0) {
        for (int c = 0; c < 3; ++c) b[c] /= twist;
        *curvature = twist / (speed * speed * speed);
    } else {
        // No bending: complete T with the axis least aligned with it.
        const int least = std::fabs(t[0]) <= std::fabs(t[1]) && std::fabs(t[0]) <= std::fabs(t[2]) ? 0
                          : std::fabs(t[1]) <= std::fabs(t[2])                                     ? 1
                                                                                                   : 2;
        double axis[3] = {0.0, 0.0, 0.0};
        axis[least] = 1.0;
        Cross(t, axis, b);
        const double len = Norm(b);
        for (int c = 0; c < 3; ++c) b[c] /= len;
        *curvature = 0.0;
    }
    // Binormal cross tangent points to the side the curve bends towards.
    Cross(b, t, n);
    for (int c = 0; c < 3; ++c) {
        tangent[c] = t[c];
        normal[c] = n[c];
        binormal[c] = b[c];
    }
    return 0;
}
