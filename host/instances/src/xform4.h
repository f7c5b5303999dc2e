// 4x4 transform arithmetic of the assembly services, kept in one place so that
// the convention (rows 0-2 the X, Y, Z axes with the origin in column 3, points
// as columns divided by w from the last row) is written once. The instances
// stand-in does not link numera, whose MTX4_* follow the same convention.
#pragma once

#include <array>
#include <cmath>

namespace Orvo::Instances {

using Mtx4 = std::array<double, 16>;

// A pivot at most this fraction of the largest entry makes the matrix singular.
inline constexpr double kSingularPivot = 1e-14;
// Smallest magnitude of the homogeneous w of a point mapping (numera's kMinHomogeneousW).
inline constexpr double kMinW = 1e-19;

inline Mtx4 Identity() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

inline Mtx4 Load(const double m[16]) {
    Mtx4 r;
    for (int i = 0; i < 16; ++i) r[i] = m[i];
    return r;
}

// a * b: apply b, then a.
inline Mtx4 Product(const Mtx4& a, const Mtx4& b) {
    Mtx4 r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double s = 0;
            for (int k = 0; k < 4; ++k) s += a[4 * i + k] * b[4 * k + j];
            r[4 * i + j] = s;
        }
    return r;
}

// Gauss-Jordan elimination with partial pivoting; false for a singular matrix.
inline bool Invert(const Mtx4& m, Mtx4& out) {
    double a[4][8];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 8; ++j) a[i][j] = j < 4 ? m[4 * i + j] : (j - 4 == i ? 1.0 : 0.0);
    double scale = 0;
    for (double v : m) scale = std::fmax(scale, std::fabs(v));
    if (!(scale > 0) || !std::isfinite(scale)) return false;
    for (int c = 0; c < 4; ++c) {
        int p = c;
        for (int r = c + 1; r < 4; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[p][c])) p = r;
        // Pivots this small relative to the entries mean a singular matrix.
        if (std::fabs(a[p][c]) <= kSingularPivot * scale) return false;
        if (p != c)
            for (int j = 0; j < 8; ++j) std::swap(a[p][j], a[c][j]);
        double d = a[c][c];
        for (int j = 0; j < 8; ++j) a[c][j] /= d;
        for (int r = 0; r < 4; ++r)
            if (r != c && a[r][c] != 0) {
                double f = a[r][c];
                for (int j = 0; j < 8; ++j) a[r][j] -= f * a[c][j];
            }
    }
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) out[4 * i + j] = a[i][j + 4];
    return true;
}

inline void Point(const Mtx4& m, const double p[3], double out[3]) {
    double w = m[12] * p[0] + m[13] * p[1] + m[14] * p[2] + m[15];
    // Keep w away from zero with its sign, as the host's point mapping does.
    if (w >= 0 && w < kMinW)
        w = kMinW;
    else if (w < 0 && w > -kMinW)
        w = -kMinW;
    double r[3];
    for (int i = 0; i < 3; ++i) r[i] = (m[4 * i] * p[0] + m[4 * i + 1] * p[1] + m[4 * i + 2] * p[2] + m[4 * i + 3]) / w;
    out[0] = r[0];
    out[1] = r[1];
    out[2] = r[2];
}

inline void Vector(const Mtx4& m, const double v[3], double out[3]) {
    double r[3];
    for (int i = 0; i < 3; ++i) r[i] = m[4 * i] * v[0] + m[4 * i + 1] * v[1] + m[4 * i + 2] * v[2];
    out[0] = r[0];
    out[1] = r[1];
    out[2] = r[2];
}

// Length scale of the transform: the cube root of the 3x3 block's volume factor
// over the homogeneous scale.
inline double LengthScale(const Mtx4& m) {
    double det = m[0] * (m[5] * m[10] - m[6] * m[9]) - m[1] * (m[4] * m[10] - m[6] * m[8]) +
                 m[2] * (m[4] * m[9] - m[5] * m[8]);
    return std::cbrt(std::fabs(det)) / std::fabs(m[15]);
}

}  // namespace Orvo::Instances
