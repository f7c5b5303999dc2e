// Plain vector operations, inline, on the value types of numera/types.h and on
// three doubles in an array (double[3]). They answer no status and take no
// tolerance: code that must refuse a zero or non-finite vector uses
// VEC3_unitize (numera/vec.h), or Unit here with the length it accepts.
//
// Norm is sqrt(Dot(v, v)): the fast form, exact enough for geometry of any
// realistic size but overflowing for coordinates beyond about 1e154. VEC3_mag
// and VEC3_distance are the scaled (hypot) forms for untrusted input.
#pragma once

#include <cmath>
#include <cstddef>

#include "numera/types.h"

namespace Orvo::Math {

// One full turn in radians; degrees in a radian and radians in a degree.
inline constexpr double kTwoPi = 6.283185307179586;
inline constexpr double kDegreesPerRadian = 57.29577951308232;
inline constexpr double kRadiansPerDegree = 0.017453292519943295;

// t brought into [lo, lo + period) by whole periods: the parameter of a closed
// curve or surface direction, or an angle. Rounding can leave lo + period
// itself; callers that must exclude it map it to lo.
inline double WrapIntoPeriod(double t, double lo, double period) {
    t = lo + std::fmod(t - lo, period);
    return t < lo ? t + period : t;
}

// --- three doubles in an array ---------------------------------------------

inline double Dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// out = a x b; out may be a or b.
inline void Cross(const double* a, const double* b, double* out) {
    const double x = a[1] * b[2] - a[2] * b[1];
    const double y = a[2] * b[0] - a[0] * b[2];
    const double z = a[0] * b[1] - a[1] * b[0];
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

inline double Norm(const double* v) { return std::sqrt(Dot(v, v)); }

// Squared distance of two positions.
inline double Distance2(const double* a, const double* b) {
    const double d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return Dot(d, d);
}
inline double Distance(const double* a, const double* b) { return std::sqrt(Distance2(a, b)); }

// v / |v| into out (may be v) when |v| > min_length; false, out untouched,
// when it is not or v is not finite (no direction).
inline bool Unit(const double* v, double min_length, double* out) {
    const double len = Norm(v);
    if (!(len > min_length) || !(len > 0.0) || !std::isfinite(len)) return false;
    for (int c = 0; c < 3; ++c) out[c] = v[c] / len;
    return true;
}

// True when v holds n finite values (no infinity, no NaN); false for a null v.
inline bool AllFinite(const double* v, std::ptrdiff_t n) {
    if (!v) return false;
    for (std::ptrdiff_t i = 0; i < n; ++i)
        if (!std::isfinite(v[i])) return false;
    return true;
}

// --- value types ------------------------------------------------------------

inline Vector3 operator+(const Vector3& a, const Vector3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vector3 operator-(const Vector3& a, const Vector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vector3 operator*(double s, const Vector3& a) { return {s * a.x, s * a.y, s * a.z}; }
inline Vector3 operator-(const Point3& a, const Point3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Point3 operator+(const Point3& p, const Vector3& v) { return {p.x + v.x, p.y + v.y, p.z + v.z}; }

inline double Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vector3 Cross(const Vector3& a, const Vector3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double Norm(const Vector3& v) { return std::sqrt(Dot(v, v)); }
inline bool IsFinite(const Vector3& v) { return AllFinite(v.data(), 3); }
inline bool IsFinite(const Point3& p) { return AllFinite(p.data(), 3); }
// The position of p as a displacement from the origin.
inline Vector3 FromOrigin(const Point3& p) { return {p.x, p.y, p.z}; }

inline Vector2 operator-(const Point2& a, const Point2& b) { return {a.x - b.x, a.y - b.y}; }
inline double Dot(const Vector2& a, const Vector2& b) { return a.x * b.x + a.y * b.y; }
// The z component of (a, 0) x (b, 0): positive when b turns left of a.
inline double Cross(const Vector2& a, const Vector2& b) { return a.x * b.y - a.y * b.x; }

}  // namespace Orvo::Math

// out = a x b on three doubles: Cross under the name the spline code and the
// offset scalars use; out may be a or b.
inline void Vector3_cross(const double a[3], const double b[3], double out[3]) { Orvo::Math::Cross(a, b, out); }
