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

// The top disc of a cylinder (radius 4, height 6, its frame turned about z so
// that the circle's parameter does not start on the x axis): a position beyond
// the rim is nearest to the rim point in its direction, one over the disc to its
// foot, one on the axis above it to the centre.
TEST(FaceDistance, TheDiscOfACylinderAgainstItsRim) {
    constexpr double r = 0.004, h = 0.006;
    TK_AXIS2_sf_s frame = testsupport::Frame();
    frame.ref_direction = TK_VECTOR_s{{std::cos(2.5), std::sin(2.5), 0.0}};
    int body = 0;
    ASSERT_EQ(TK_BODY_create_solid_cyl(r, h, &frame, &body), TK_ERROR_no_errors);
    int top = 0;
    for (int f : testsupport::FacesOf(body)) {
        const TK_BOX_s b = testsupport::BoxOf(f);
        if (std::fabs(b.coord[2] - h) < 1e-12 && std::fabs(b.coord[5] - h) < 1e-12) top = f;
    }
    ASSERT_NE(top, 0);
    const TK_range_o_s options{
        2, TK_range_bound_none, TK_range_bound_none, TK_range_guess_none, 500, TK_range_type_minimum, 0.0};
    for (int k = 0; k < 24; ++k)
        for (double radius : {0.0, 0.0025, 0.0061})
            for (double z : {h, h + 0.003, h - 0.002}) {
                const double a = 2 * M_PI * k / 24 + 0.1;
                const double p[3] = {radius * std::cos(a), radius * std::sin(a), z};
                const double reach = std::min(radius, r);
                const double q[3] = {reach * std::cos(a), reach * std::sin(a), h};
                const TK_VECTOR_s at{{p[0], p[1], p[2]}};
                int result = 0;
                TK_range_1_r_s range{};
                ASSERT_EQ(TK_TOPOL_range_vector(top, &at, &options, &result, &range), TK_ERROR_no_errors);
                ASSERT_EQ(result, TK_range_found);
                EXPECT_NEAR(range.distance, std::hypot(radius - reach, z - h), 1e-9) << k << ", " << radius << ", " << z;
                testsupport::ExpectNear3(range.end.vector, q[0], q[1], q[2], 1e-8);
            }
    TK_ENTITY_delete(1, &body);
}

}  // namespace
