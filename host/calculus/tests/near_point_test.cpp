// Nearest points on walls: kernel faces (trimmed, in part units) and segment
// data over B-surfaces, with the derivatives each request fills.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "calculus/near_point.h"
#include "calculus/surface.h"
#include "numera/vector.h"
#include "testsupport/kernel.h"
#include "testsupport/records.h"

using testsupport::FacesOf;
using testsupport::MakeSurface;
using testsupport::P4;

namespace {

int Sphere(double radius) {
    const TK_AXIS2_sf_s frame = testsupport::Frame();
    int body = 0;
    EXPECT_EQ(TK_BODY_create_solid_sphere(radius, &frame, &body), TK_ERROR_no_errors);
    return body;
}

using Orvo::Math::Distance;

}  // namespace

// The nearest point of a sphere of 50 mm (0.05 kernel metres) is the radial
// foot; its derivatives come in part units, and the raw normal is Su x Sv.
TEST(NearPoint, SphereFootWithEveryDerivative) {
    const auto faces = FacesOf(Sphere(0.05));
    const double p[3] = {30.0, -40.0, 60.0};
    BSRF_near_point_s b;
    ASSERT_EQ(BSRF__get_near_nor(p, int(faces.size()), faces.data(), BSRF_NEAR_ALL, &b), 0);
    const double r = std::sqrt(30.0 * 30 + 40 * 40 + 60 * 60);
    const double foot[3] = {50 * 30 / r, -50 * 40 / r, 50 * 60 / r};
    EXPECT_LT(Distance(b.position, foot), 1e-7);
    // Tangents are perpendicular to the radius and span the raw normal.
    EXPECT_NEAR(Orvo::Math::Dot(b.su, foot), 0.0, 1e-6);
    EXPECT_NEAR(Orvo::Math::Dot(b.sv, foot), 0.0, 1e-6);
    double n[3];
    Orvo::Math::Cross(b.su, b.sv, n);
    EXPECT_LT(Distance(n, b.raw_normal), 1e-9 * (1 + Orvo::Math::Norm(n)));
    EXPECT_GT(Orvo::Math::Norm(b.d2[0]) + Orvo::Math::Norm(b.d2[2]), 1.0);
}

// A point beyond the corner of a block: the nearest point of the trimmed faces
// is the corner, not the foot on any face's plane.
TEST(NearPoint, TrimmedFacesGiveTheCorner) {
    const TK_AXIS2_sf_s frame = testsupport::Frame();
    int block = 0;
    ASSERT_EQ(TK_BODY_create_solid_block(0.01, 0.01, 0.01, &frame, &block), TK_ERROR_no_errors);
    const auto faces = FacesOf(block);
    const double p[3] = {13.0, 14.0, 15.0};
    BSRF_near_point_s b;
    ASSERT_EQ(BSRF__get_near_nor(p, int(faces.size()), faces.data(), BSRF_NEAR_ALL, &b), 0);
    const double corner[3] = {10, 10, 10};
    EXPECT_LT(Distance(b.position, corner), 1e-7);
}

// Request 2 puts the pure second derivatives Suu and Svv in the two slots
// after Sv, and nothing in the third-order slots.
TEST(NearPoint, DerivativeRequestLayout) {
    const auto faces = FacesOf(Sphere(0.05));
    const double p[3] = {10.0, 20.0, 70.0};
    BSRF_near_point_s all, d;
    ASSERT_EQ(BSRF__get_near_nor(p, int(faces.size()), faces.data(), BSRF_NEAR_ALL, &all), 0);
    ASSERT_EQ(BSRF__get_near_nor(p, int(faces.size()), faces.data(), BSRF_NEAR_DERIVATIVES, &d), 0);
    for (int c = 0; c < 3; ++c) {
        EXPECT_DOUBLE_EQ(d.su[c], all.su[c]);
        EXPECT_DOUBLE_EQ(d.sv[c], all.sv[c]);
        EXPECT_DOUBLE_EQ(d.d2[0][c], all.d2[0][c]);  // Suu
        EXPECT_DOUBLE_EQ(d.d2[1][c], all.d2[2][c]);  // Svv
        EXPECT_EQ(d.d2[2][c], 0.0);
        EXPECT_EQ(d.raw_normal[c], 0.0);
    }
}

TEST(NearPoint, BadInput) {
    const auto faces = FacesOf(Sphere(0.05));
    const double p[3] = {1, 2, 3}, bad[3] = {NAN, 0, 0};
    BSRF_near_point_s b;
    EXPECT_EQ(BSRF__get_near_nor(p, 0, faces.data(), BSRF_NEAR_ALL, &b), 1);
    EXPECT_EQ(BSRF__get_near_nor(p, 1, faces.data(), 4, &b), 1);
    EXPECT_EQ(BSRF__get_near_nor(bad, 1, faces.data(), BSRF_NEAR_ALL, &b), 1);
    const int not_a_face = 987654;
    EXPECT_EQ(BSRF__get_near_nor(p, 1, &not_a_face, BSRF_NEAR_ALL, &b), 2);
}

// Two segments of a boundary over two planes: the curve parameter picks the
// segment (the nearest interval outside them), whatever surface lies nearer.
TEST(NearPoint, SegmentDataFollowsTheCurveParameter) {
    const std::vector<double> k = {0, 0, 1, 1};
    testsupport::Surface low(MakeSurface(2, 2, k, k, {{0, 0, 0, 1}, {10, 0, 0, 1}, {0, 10, 0, 1}, {10, 10, 0, 1}}));
    testsupport::Surface high(MakeSurface(2, 2, k, k, {{0, 0, 5, 1}, {10, 0, 5, 1}, {0, 10, 5, 1}, {10, 10, 5, 1}}));
    SURF s_low{}, s_high{};
    s_low.type = s_high.type = SURF_TYPE_BSURFACE;
    s_low.bsurf = low.get();
    s_high.bsurf = high.get();
    const BSRF_seg_data_t segments[2] = {{{0.0, 1.0}, &s_low}, {{1.0, 2.0}, &s_high}};
    const double p[3] = {3, 4, 1};
    struct Case {
        double parameter, z;
    };
    for (Case c : {Case{0.5, 0.0}, Case{1.5, 5.0}, Case{-3.0, 0.0}, Case{7.0, 5.0}}) {
        SCOPED_TRACE(c.parameter);
        BSRF_near_point_s b;
        int error = -1;
        ASSERT_EQ(BSRF_get_near_nor_w_seg_data(p, 2, c.parameter, segments, BSRF_NEAR_ALL, &b, &error), 0);
        EXPECT_EQ(error, 0);
        const double foot[3] = {3, 4, c.z};
        EXPECT_LT(Distance(b.position, foot), 1e-9);
        EXPECT_NEAR(std::fabs(b.raw_normal[2]), 100.0, 1e-9);  // |Su x Sv| of a 10 x 10 bilinear patch
    }
    int error = -1;
    BSRF_near_point_s b;
    EXPECT_EQ(BSRF_get_near_nor_w_seg_data(p, 0, 0.5, segments, BSRF_NEAR_ALL, &b, &error), 1);
    EXPECT_EQ(error, 1);
}
