// Vector operations on three doubles (double[3], or the x, y, z of
// Orvo::Math::Point3 / Vector3) and the few two-dimensional ones.
// Functions that answer a status never produce a NaN: a zero, too short or
// non-finite input is reported by the status, and the outputs are zeros.
#pragma once

#include "numera/types.h"

double VEC3_dot(const double a[3], const double b[3]);
// out = a x b; out may be a or b.
void VEC3_cross(const double a[3], const double b[3], double out[3]);
void VEC3_add(const double a[3], const double b[3], double out[3]);
void VEC3_sub(const double a[3], const double b[3], double out[3]);  // a - b
void VEC3_scale(double s, const double v[3], double out[3]);
void VEC3_negate(const double v[3], double out[3]);
double VEC3_mag(const double v[3]);
double VEC3_distance(const double a[3], const double b[3]);
// True when all three coordinates are finite.
bool VEC3_is_finite(const double v[3]);

// Writes |v| to `length` (0 for a non-finite vector) and v / |v| to `unit`
// (may be v). Returns 1, or 0 when |v| < tolerance or v is not finite
// (unit then (0, 0, 0)). Callers pass 1e-10 unless they need otherwise.
int VEC3_unitize(const double v[3], double tolerance, double* length, double unit[3]);

// The dot product in the mode of an algorithm version: below 90 a . b as it
// stands; from 90 on the dot product of a and b each made unit by VEC3_unitize
// at 1e-10 (a shorter vector counts as zero).
double VEC3_dot_in_mode(const double a[3], const double b[3], int mode);
// |a| (0 for a non-finite vector), with a / |a| in `unit` and `failed` 0 when
// |a| >= 1e-10; otherwise `unit` (0, 0, 0) and `failed` 1.
double VEC3_length_and_unit(const double a[3], double unit[3], int* failed);

// True when |a x b| <= tolerance * |a| * |b| (tolerance: the sine of the largest
// angle still taken as parallel; opposite vectors are parallel). A zero or
// non-finite vector counts as parallel to everything: it defines no direction.
bool VEC3_is_parallel(const double a[3], const double b[3], double tolerance);
// True when |a . b| <= tolerance * |a| * |b| (tolerance: cosine of the angle).
// A zero or non-finite vector counts as perpendicular to nothing.
bool VEC3_is_perpendicular(const double a[3], const double b[3], double tolerance);

// The right-handed angle from a to b about `axis`, in radians in [0, 2*pi):
// positive turns from a towards b when (a x b) . axis >= 0. With an axis along
// neither side (zero axis, or axis perpendicular to a x b) the unsigned angle
// in [0, pi] is answered. 0 when a or b is zero or non-finite.
double VEC3_angle_between(const double a[3], const double b[3], const double axis[3]);

// A unit vector perpendicular to v, chosen deterministically: v is crossed with
// the coordinate axis along which v has its smallest absolute component (x
// before y before z on ties), and the result unitised, so that
// perpendicular = unit(v x e_k). Returns 1, or 0 (out zero) for a zero or
// non-finite v. v need not be unit.
int VEC3_ask_perpendicular(const double v[3], double out[3]);

// Two-dimensional unitize: as VEC3_unitize on (x, y); 1 on success.
int VEC2_unitize(const double v[2], double tolerance, double* length, double unit[2]);

// The same on the library's value types.
inline double VEC3_dot(const Orvo::Math::Vector3& a, const Orvo::Math::Vector3& b) {
    return VEC3_dot(a.data(), b.data());
}
inline Orvo::Math::Vector3 VEC3_cross(const Orvo::Math::Vector3& a, const Orvo::Math::Vector3& b) {
    Orvo::Math::Vector3 r;
    VEC3_cross(a.data(), b.data(), r.data());
    return r;
}
inline double VEC3_mag(const Orvo::Math::Vector3& v) { return VEC3_mag(v.data()); }
inline int VEC3_unitize(const Orvo::Math::Vector3& v, double tolerance, double* length, Orvo::Math::Vector3* unit) {
    return VEC3_unitize(v.data(), tolerance, length, unit->data());
}
inline bool VEC3_is_parallel(const Orvo::Math::Vector3& a, const Orvo::Math::Vector3& b, double tolerance) {
    return VEC3_is_parallel(a.data(), b.data(), tolerance);
}
inline double VEC3_angle_between(const Orvo::Math::Vector3& a, const Orvo::Math::Vector3& b,
                                 const Orvo::Math::Vector3& axis) {
    return VEC3_angle_between(a.data(), b.data(), axis.data());
}
inline int VEC3_ask_perpendicular(const Orvo::Math::Vector3& v, Orvo::Math::Vector3* out) {
    return VEC3_ask_perpendicular(v.data(), out->data());
}
