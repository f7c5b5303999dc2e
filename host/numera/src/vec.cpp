// Vector operations on three (and two) doubles.
#include "numera/vec.h"

#include <cmath>

#include "bedrock/debug.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "unitize.h"

using Orvo::Math::kTwoPi;
using Orvo::Numera::kTinyLength;
using Orvo::Numera::Unitize2;
using Orvo::Numera::Unitize3;
using Orvo::Numera::kZeroVectorTolerance;

namespace {
void zero3(double v[3]) { v[0] = v[1] = v[2] = 0.0; }
// From this algorithm version a mode dot product is taken on unit vectors.
constexpr int kUnitDotMode = 90;
}  // namespace

double VEC3_dot(const double a[3], const double b[3]) { return Orvo::Math::Dot(a, b); }

void VEC3_cross(const double a[3], const double b[3], double out[3]) { Orvo::Math::Cross(a, b, out); }

// The output may be the same array as either input, because each component is read before it is
// written. The same holds for the subtraction, scaling and negation below.
void VEC3_add(const double a[3], const double b[3], double out[3]) {
    for (int i = 0; i < 3; ++i) out[i] = a[i] + b[i];
}

void VEC3_sub(const double a[3], const double b[3], double out[3]) {
    for (int i = 0; i < 3; ++i) out[i] = a[i] - b[i];
}

void VEC3_scale(double s, const double v[3], double out[3]) {
    for (int i = 0; i < 3; ++i) out[i] = s * v[i];
}

void VEC3_negate(const double v[3], double out[3]) {
    for (int i = 0; i < 3; ++i) out[i] = -v[i];
}

// hypot avoids overflow in the intermediate squares: (3e200, 4e200, 0) gives 5e200, though 9e400
// does not fit in a double.
double VEC3_mag(const double v[3]) { return std::hypot(v[0], v[1], v[2]); }

double VEC3_distance(const double a[3], const double b[3]) { return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]); }

bool VEC3_is_finite(const double v[3]) { return Orvo::Math::AllFinite(v, 3); }

// Returns 1 with the unit vector, or 0 with a zeroed one, so the output is written on every path.
// The length pointer may be null. A vector that is merely too short still reports its real length,
// while a non-finite one reports 0.
int Orvo::Numera::Unitize3(const double v[3], double tolerance, double* length, double unit[3]) {
    if (!VEC3_is_finite(v)) {
        if (length) *length = 0.0;
        zero3(unit);
        return 0;
    }
    const double mag = VEC3_mag(v);
    if (length) *length = mag;
    // The negated comparison also refuses a NaN tolerance. The separate zero test matters when the
    // tolerance is 0 or negative: a zero vector would otherwise pass and be divided by its zero
    // length.
    if (!(mag >= tolerance) || mag == 0.0) {
        zero3(unit);
        return 0;
    }
    for (int i = 0; i < 3; ++i) unit[i] = v[i] / mag;
    return 1;
}

int VEC3_unitize(const double v[3], double tolerance, double* length, double unit[3]) {
    if (Unitize3(v, tolerance, length, unit)) return 1;
    // Unitize3 gives one failure code for both causes, so finiteness is tested again to choose the
    // message.
    if (!VEC3_is_finite(v)) return RDEBUG_REFUSE(0, "VEC3_unitize", "vector (%g, %g, %g) not finite", v[0], v[1], v[2]);
    return RDEBUG_REFUSE(0, "VEC3_unitize", "length %g of (%g, %g, %g) below tolerance %g", VEC3_mag(v), v[0], v[1],
                         v[2], tolerance);
}

// Below the threshold the lengths count; from it on the result is the cosine of the angle. For (2,
// 0, 0) and (3, 0, 0), mode 89 gives 6 and mode 90 gives 1. The results of the unitising calls can
// be ignored, since a refused vector comes back as zeros and makes the product 0.
double VEC3_dot_in_mode(const double a[3], const double b[3], int mode) {
    if (mode < kUnitDotMode) return VEC3_dot(a, b);
    double ua[3], ub[3];
    VEC3_unitize(a, kZeroVectorTolerance, nullptr, ua);
    VEC3_unitize(b, kZeroVectorTolerance, nullptr, ub);
    return VEC3_dot(ua, ub);
}

// The flag has the opposite sense to Unitize3's result: 1 means there is no unit vector.
double VEC3_length_and_unit(const double a[3], double unit[3], int* failed) {
    double length = 0.0;
    *failed = Unitize3(a, kZeroVectorTolerance, &length, unit) ? 0 : 1;
    return length;
}

// Compares the sine of the angle with the tolerance, so opposite vectors count as parallel too. A
// zero or non-finite vector is parallel to everything here, but perpendicular to nothing in
// VEC3_is_perpendicular.
bool VEC3_is_parallel(const double a[3], const double b[3], double tolerance) {
    double ua[3], ub[3];
    if (!Unitize3(a, kTinyLength, nullptr, ua) || !Unitize3(b, kTinyLength, nullptr, ub)) return true;
    double c[3];
    VEC3_cross(ua, ub, c);
    return VEC3_mag(c) <= tolerance;
}

bool VEC3_is_perpendicular(const double a[3], const double b[3], double tolerance) {
    double ua[3], ub[3];
    if (!Unitize3(a, kTinyLength, nullptr, ua) || !Unitize3(b, kTinyLength, nullptr, ub)) return false;
    return std::fabs(VEC3_dot(ua, ub)) <= tolerance;
}

// Measures the turn from a to b about the axis, in radians from 0 up to but not including a full
// turn. With a = (1, 0, 0), b = (0, 1, 0) and axis (0, 0, -1), the cross product is (0, 0, 1), the
// side is -1, and pi/2 becomes 3pi/2. Only the sign of the side is used, so the axis need not be a
// unit vector.
double VEC3_angle_between(const double a[3], const double b[3], const double axis[3]) {
    double ua[3], ub[3];
    if (!Unitize3(a, kTinyLength, nullptr, ua) || !Unitize3(b, kTinyLength, nullptr, ub)) return 0.0;
    double c[3];
    VEC3_cross(ua, ub, c);
    // atan2 of |sin| and cos is accurate at every angle, unlike acos near 0 and pi.
    const double angle = std::atan2(VEC3_mag(c), VEC3_dot(ua, ub));  // [0, pi]
    // A non-finite axis asks for the plain unsigned angle. A zero axis has the same effect, as its
    // side is 0.
    if (!VEC3_is_finite(axis)) return angle;
    const double side = VEC3_dot(c, axis);
    if (side >= 0.0) return angle;
    const double turned = kTwoPi - angle;
    // For a tiny angle such as 1e-17 the subtraction rounds to a full turn, which is folded to 0
    // to keep the range half-open.
    return turned >= kTwoPi ? 0.0 : turned;
}

int VEC3_ask_perpendicular(const double v[3], double out[3]) {
    double u[3];
    if (!Unitize3(v, kTinyLength, nullptr, u)) {
        zero3(out);
        return RDEBUG_REFUSE(0, "VEC3_ask_perpendicular", "vector (%g, %g, %g) zero or not finite", v[0], v[1], v[2]);
    }
    // Picks the smallest component by magnitude; on a tie the lower index wins, so the answer is
    // repeatable. For (0, 0, 1) that is index 0, and the cross product with (1, 0, 0) gives (0, 1,
    // 0).
    int k = 0;
    for (int i = 1; i < 3; ++i)
        if (std::fabs(u[i]) < std::fabs(u[k])) k = i;
    double e[3] = {0.0, 0.0, 0.0};
    e[k] = 1.0;
    double p[3];
    VEC3_cross(u, e, p);
    // |u x e_k| >= sqrt(2/3) since e_k is the axis farthest from u.
    return Unitize3(p, kTinyLength, nullptr, out);
}

int Orvo::Numera::Unitize2(const double v[2], double tolerance, double* length, double unit[2]) {
    if (!std::isfinite(v[0]) || !std::isfinite(v[1])) {
        if (length) *length = 0.0;
        unit[0] = unit[1] = 0.0;
        return 0;
    }
    const double mag = std::hypot(v[0], v[1]);
    if (length) *length = mag;
    // The same guard as in Unitize3: the zero test prevents a division by zero when the tolerance
    // is not positive.
    if (!(mag >= tolerance) || mag == 0.0) {
        unit[0] = unit[1] = 0.0;
        return 0;
    }
    unit[0] = v[0] / mag;
    unit[1] = v[1] / mag;
    return 1;
}

int VEC2_unitize(const double v[2], double tolerance, double* length, double unit[2]) {
    if (Unitize2(v, tolerance, length, unit)) return 1;
    return RDEBUG_REFUSE(0, "VEC2_unitize", "vector (%g, %g) not finite or shorter than tolerance %g", v[0], v[1],
                         tolerance);
}
