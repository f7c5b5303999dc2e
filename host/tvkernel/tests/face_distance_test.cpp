// The nearest point of a planar face to a position, against the projection onto
// the face worked out by hand: the end face of a block whose top edge is
// rounded is a square with one corner rounded, a convex region whose nearest
// point to any position is its foot, clamped, or on the corner's arc.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "testsupport/kernel.h"
#include "tvkernel/tvkernel.h"

namespace {

constexpr double kSize = 0.01;    // the block's edge, kernel lengths
constexpr double kRound = 0.002;  // the radius of the rounded top edge

// The nearest point of the end face x = 0 (0 <= y, z <= s, the corner at y = z = s
// rounded with r) to (x, y, z).
void ExpectedNearest(const double p[3], double q[3]) {
    const double c = kSize - kRound;
    double y = std::clamp(p[1], 0.0, kSize), z = std::clamp(p[2], 0.0, kSize);
    if (y > c && z > c) {
        const double dy = p[1] - c, dz = p[2] - c, d = std::hypot(dy, dz);
        if (d > kRound) y = c + kRound * dy / d, z = c + kRound * dz / d;
    }
    q[0] = 0.0, q[1] = y, q[2] = z;
}

TEST(FaceDistance, ThePlanarEndFaceOfARoundedBlockAgainstItsProjection) {
    const int block = testsupport::SolidBlockMm(kSize * 1e3);
    for (int e : testsupport::EdgesOf(block)) {
        const TK_BOX_s b = testsupport::BoxOf(e);
        if (std::fabs(b.coord[3] - kSize) < 1e-12 && std::fabs(b.coord[1] - kSize) < 1e-12 &&
            std::fabs(b.coord[2] - kSize) < 1e-12 && std::fabs(b.coord[0]) < 1e-12) {
            ASSERT_EQ(TK_BODY_blend_edges(block, 1, &e, kRound), TK_ERROR_no_errors);
            break;
        }
    }
    int end = 0;
    for (int f : testsupport::FacesOf(block)) {
        const TK_BOX_s b = testsupport::BoxOf(f);
        if (std::fabs(b.coord[0]) < 1e-12 && std::fabs(b.coord[3]) < 1e-12) end = f;
    }
    ASSERT_NE(end, 0);
    const TK_range_o_s options{
        2, TK_range_bound_none, TK_range_bound_none, TK_range_guess_none, 500, TK_range_type_minimum, 0.0};
    for (double x : {0.0, 0.003, -0.0015})
        for (double y = -0.004; y <= 0.0141; y += 0.0009)
            for (double z = -0.004; z <= 0.0141; z += 0.0011) {
                const double p[3] = {x, y, z};
                double q[3];
                ExpectedNearest(p, q);
                const TK_VECTOR_s at{{x, y, z}};
                int result = 0;
                TK_range_1_r_s range{};
                ASSERT_EQ(TK_TOPOL_range_vector(end, &at, &options, &result, &range), TK_ERROR_no_errors);
                ASSERT_EQ(result, TK_range_found);
                const double expected = std::hypot(std::hypot(p[0] - q[0], p[1] - q[1]), p[2] - q[2]);
                EXPECT_NEAR(range.distance, expected, 1e-9) << x << ", " << y << ", " << z;
                testsupport::ExpectNear3(range.end.vector, q[0], q[1], q[2], 1e-8);
            }
    TK_ENTITY_delete(1, &block);
}

}  // namespace
