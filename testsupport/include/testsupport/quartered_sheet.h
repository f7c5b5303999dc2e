// Four sheet bodies that together make one smooth bicubic Bezier surface: the
// surface cut at u = v = 1/2 (de Casteljau) into four patches that meet
// exactly, so that a curve may run across all four faces. Positions are
// part lengths (millimetres; the kernel works in metres).
#pragma once

#include <array>

#include "numera/vector.h"
#include "testsupport/kernel.h"

namespace testsupport {

struct QuarteredSheet {
    // The whole surface's poles, part lengths, u fastest (4 x 4).
    std::array<Orvo::Math::Point3, 16> poles{};
    // The sheets of the patches [0, 1/2] x [0, 1/2], [1/2, 1] x [0, 1/2],
    // [0, 1/2] x [1/2, 1], [1/2, 1] x [1/2, 1].
    std::array<int, 4> sheets{};

    // The surface point at (u, v) in [0, 1]^2.
    Orvo::Math::Point3 At(double u, double v) const {
        std::array<Orvo::Math::Point3, 4> rows;
        for (int j = 0; j < 4; ++j)
            rows[j] = Casteljau({poles[4 * j], poles[4 * j + 1], poles[4 * j + 2], poles[4 * j + 3]}, u);
        return Casteljau(rows, v);
    }

    static Orvo::Math::Point3 Casteljau(std::array<Orvo::Math::Point3, 4> p, double t) {
        for (int r = 1; r < 4; ++r)
            for (int i = 0; i < 4 - r; ++i)
                for (int c = 0; c < 3; ++c) p[i].data()[c] = (1 - t) * p[i].data()[c] + t * p[i + 1].data()[c];
        return p[0];
    }
    // The halves of a cubic's poles at t = 1/2.
    static void Halve(const std::array<Orvo::Math::Point3, 4>& p, std::array<Orvo::Math::Point3, 4>& a,
                      std::array<Orvo::Math::Point3, 4>& b) {
        std::array<Orvo::Math::Point3, 4> q = p;
        a[0] = q[0];
        b[3] = q[3];
        for (int r = 1; r < 4; ++r) {
            for (int i = 0; i < 4 - r; ++i)
                for (int c = 0; c < 3; ++c) q[i].data()[c] = 0.5 * (q[i].data()[c] + q[i + 1].data()[c]);
            a[r] = q[0];
            b[3 - r] = q[3 - r];
        }
    }
};

// A surface `size` millimetres square whose inner poles rise and fall by a
// fifth of its size, cut into four sheets.
inline QuarteredSheet MakeQuarteredSheet(double size) {
    QuarteredSheet s;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            s.poles[4 * j + i] = {size * i / 3.0, size * j / 3.0, size * 0.2 * ((i + 2 * j) % 3 - 1)};
    // Each row halved in u, then each column of the halves halved in v.
    std::array<std::array<Orvo::Math::Point3, 16>, 2> uHalves;
    for (int j = 0; j < 4; ++j) {
        std::array<Orvo::Math::Point3, 4> a, b;
        QuarteredSheet::Halve({s.poles[4 * j], s.poles[4 * j + 1], s.poles[4 * j + 2], s.poles[4 * j + 3]}, a, b);
        for (int i = 0; i < 4; ++i) uHalves[0][4 * j + i] = a[i], uHalves[1][4 * j + i] = b[i];
    }
    for (int h = 0; h < 2; ++h) {
        std::array<Orvo::Math::Point3, 16> lower, upper;
        for (int i = 0; i < 4; ++i) {
            std::array<Orvo::Math::Point3, 4> a, b;
            QuarteredSheet::Halve({uHalves[h][i], uHalves[h][4 + i], uHalves[h][8 + i], uHalves[h][12 + i]}, a, b);
            for (int j = 0; j < 4; ++j) lower[4 * j + i] = a[j], upper[4 * j + i] = b[j];
        }
        for (int half = 0; half < 2; ++half) {
            const std::array<Orvo::Math::Point3, 16>& patch = half == 0 ? lower : upper;
            double kernel[48];
            for (int k = 0; k < 16; ++k)
                for (int c = 0; c < 3; ++c) kernel[3 * k + c] = patch[k].data()[c] / 1000.0;
            s.sheets[2 * half + h] = BezierSheet(3, 3, kernel);
        }
    }
    return s;
}

}  // namespace testsupport
