// Walls: sewing, the nearest wall point and the on-wall rules of the fitting
// versions, plane-section and normal curvatures against the geometry of
// spheres, and the relative curvature deviations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "numera/vector.h"
#include "numerics/ffu_wall.h"
#include "testsupport/kernel.h"
#include "testsupport/fitting.h"
#include "testsupport/records.h"
#include "tvkernel/tvkernel.h"

using Orvo::Math::Vector3;
using testsupport::FacesOf;
using testsupport::FittingVersion;
using testsupport::SolidBlockMm;
using testsupport::SolidSphereMm;

TEST(FfuWall, RegenerateSewsTheBodysFaces) {
    int sheet = 5;
    EXPECT_EQ(FFU_regenerate_wall(0, 0.01, &sheet), 0);
    EXPECT_EQ(sheet, 0);
    const int block = SolidBlockMm(10);
    ASSERT_EQ(FFU_regenerate_wall(block, 0.01, &sheet), 0);
    ASSERT_NE(sheet, 0);
    EXPECT_NE(sheet, block);  // a new body, holding copies of the faces
    EXPECT_EQ(FacesOf(sheet).size(), 6u);
    for (int face : FacesOf(sheet))
        for (int original : FacesOf(block)) EXPECT_NE(face, original);
    // A tolerance the sewing refuses is retried at 0.001.
    sheet = 0;
    const int again = SolidBlockMm(10);
    ASSERT_EQ(FFU_regenerate_wall(again, -1.0, &sheet), 0);
    EXPECT_NE(sheet, 0);
    EXPECT_NE(sheet, again);
    int type = 0;
    ASSERT_EQ(TK_BODY_ask_type(sheet, &type), TK_ERROR_no_errors);
    EXPECT_EQ(type, TK_BODY_type_sheet);
    EXPECT_EQ(FacesOf(sheet).size(), 6u);
    for (int face : FacesOf(sheet))
        for (int original : FacesOf(again)) EXPECT_NE(face, original);
    EXPECT_EQ(FFU_regenerate_wall(999999, 0.01, &sheet), 2);
    EXPECT_EQ(sheet, 0);
}

// A point 0.005 off the wall along its normal is on it under both rules; one
// 0.005 off an edge at 45 degrees to both faces' normals is off it below
// version 62 (more than a degree off the normal) and on it from 62 (within
// 0.01); one 0.0005 off that edge is on it below 62 as well (within 0.001).
TEST(FfuWall, OnWallRulesOfTheFittingVersions) {
    const int sphere = SolidSphereMm(50), block = SolidBlockMm(10);
    // (Points off the sphere's poles, where its parameterisation collapses.)
    const double along[3] = {0.6 * 50.005, 0, 0.8 * 50.005};
    const double h = 0.005 / std::sqrt(2.0);
    const double beside[3] = {10 + h, 5, 10 + h};
    // 0.0005 off the edge at 45 degrees: within 0.001, on the wall below 62 too.
    const double hn = 0.0005 / std::sqrt(2.0);
    const double near_edge[3] = {10 + hn, 5, 10 + hn};
    struct Case {
        int version, body;
        const double* point;
        int on_wall;
    };
    for (Case c : {Case{61, sphere, along, 1}, Case{62, sphere, along, 1}, Case{61, block, beside, 0},
                   Case{62, block, beside, 1}, Case{61, block, near_edge, 1}}) {
        SCOPED_TRACE(testing::Message() << c.version << " " << (c.point == along ? "along" : "beside"));
        FittingVersion version(c.version);
        SRF_VALUE v{};
        int on_wall = -1;
        double p[3] = {c.point[0], c.point[1], c.point[2]};
        ASSERT_EQ(FFU_evaluate_from_wall(c.body, p, 0, &v, &on_wall), 0);
        EXPECT_EQ(on_wall, c.on_wall);
        EXPECT_NEAR(std::sqrt(v.normal[0] * v.normal[0] + v.normal[1] * v.normal[1] + v.normal[2] * v.normal[2]), 1.0,
                    1e-12);
    }
    // A point 0.02 along the normal: beyond the distance rule of 62.
    FittingVersion version(100);
    SRF_VALUE v{};
    int on_wall = -1;
    double far[3] = {0.6 * 50.02, 0, 0.8 * 50.02};
    ASSERT_EQ(FFU_evaluate_from_wall(sphere, far, 0, &v, &on_wall), 0);
    EXPECT_EQ(on_wall, 0);
}

// Mode 1 gives Su, Sv, Suu and Svv, each in its own place: Svv is the wall's
// Svv, not its twist.
TEST(FfuWall, DerivativeModeFillsItsFourVectors) {
    const int sphere = SolidSphereMm(50);
    double p[3] = {20, 10, 40};
    SRF_VALUE full{}, d{};
    int on_wall = -1;
    ASSERT_EQ(FFU_evaluate_from_wall(sphere, p, 0, &full, &on_wall), 0);
    ASSERT_EQ(FFU_evaluate_from_wall(sphere, p, 1, &d, &on_wall), 0);
    EXPECT_EQ(on_wall, 1);
    for (int c = 0; c < 3; ++c) {
        EXPECT_DOUBLE_EQ(d.su[c], full.su[c]);
        EXPECT_DOUBLE_EQ(d.sv[c], full.sv[c]);
        EXPECT_DOUBLE_EQ(d.suu[c], full.suu[c]);
        EXPECT_DOUBLE_EQ(d.svv[c], full.svv[c]);
        EXPECT_EQ(d.position[c], 0.0);
    }
    EXPECT_GT(Orvo::Math::Distance(full.suv, full.svv), 1.0);
    // Mode 0 gives every derivative in its place: on a sphere about the origin
    // S.S = R^2 whatever the parametrisation, so differentiating gives
    // S.Suv = -Su.Sv, S.Suuv = -Suu.Sv - 2 Su.Suv, S.Suvv = -2 Sv.Suv - Su.Svv.
    using Orvo::Math::Dot;
    const double scale = 50.0 * 50.0;
    EXPECT_NEAR(Dot(full.position, full.suv), -Dot(full.su, full.sv), 1e-6 * scale);
    EXPECT_NEAR(Dot(full.position, full.suuv), -Dot(full.suu, full.sv) - 2 * Dot(full.su, full.suv), 1e-6 * scale);
    EXPECT_NEAR(Dot(full.position, full.suvv), -2 * Dot(full.sv, full.suv) - Dot(full.su, full.svv), 1e-6 * scale);
    EXPECT_GT(std::fabs(Dot(full.position, full.suv)) + std::fabs(Dot(full.position, full.suuv)) +
                  std::fabs(Dot(full.position, full.suvv)),
              1e-3 * scale);  // not all trivially zero
    EXPECT_EQ(FFU_evaluate_from_wall(0, p, 0, &full, &on_wall), 2);  // no body, no faces
}

// Sections of a sphere of radius 2 are circles: a plane through the normal
// cuts a great circle (curvature 1/2 towards the centre), a plane at 60 degrees
// to the normal a circle of radius 2 sin 60 about the centre's projection.
TEST(FfuWall, PlaneCutCurvatureOfASphere) {
    const int sphere = SolidSphereMm(2);
    double p[3] = {0, 2, 0};  // off the sphere's poles
    Vector3 k;
    int on_wall = -1;
    ASSERT_EQ(FFU_compute_plane_cut_wall_curvature(sphere, p, Vector3{0, 0, 3}, &k, &on_wall), 0);
    EXPECT_NEAR(k.x, 0.0, 1e-9);
    EXPECT_NEAR(k.y, -0.5, 1e-9);
    EXPECT_NEAR(k.z, 0.0, 1e-9);

    const double phi = M_PI / 3;
    const Vector3 m{std::sin(phi), std::cos(phi), 0};
    // (The plane normal is given 2.5 long: the section depends on its direction only.)
    ASSERT_EQ(FFU_compute_plane_cut_wall_curvature(sphere, p, Vector3{2.5 * m.x, 2.5 * m.y, 0}, &k, &on_wall), 0);
    // Circle centre: the sphere's centre projected onto the plane through p.
    const double d = p[0] * m.x + p[1] * m.y + p[2] * m.z;
    const double to_centre[3] = {d * m.x - p[0], d * m.y - p[1], d * m.z - p[2]};
    const double r2 = Orvo::Math::Norm(to_centre) * Orvo::Math::Norm(to_centre);
    EXPECT_NEAR(r2, std::pow(2 * std::sin(phi), 2), 1e-12);
    EXPECT_NEAR(k.x, to_centre[0] / r2, 1e-9);
    EXPECT_NEAR(k.y, to_centre[1] / r2, 1e-9);
    EXPECT_NEAR(k.z, to_centre[2] / r2, 1e-9);

    EXPECT_EQ(FFU_compute_plane_cut_wall_curvature(sphere, p, Vector3{0, 1, 0}, &k, &on_wall), 2);
    EXPECT_EQ(FFU_compute_plane_cut_wall_curvature(sphere, p, Vector3{0, 0, 0}, &k, &on_wall), 2);
}

// Normal curvatures of the saddle (u, v, uv) at its centre: 1 along the
// diagonal, 0 along u, -1 along the other diagonal; and of a sphere's wall.
TEST(FfuWall, NormalCurvatureOfASurfaceOrAWall) {
    testsupport::Surface saddle(testsupport::MakeSurface(
        2, 2, {0, 0, 1, 1}, {0, 0, 1, 1}, {{-1, -1, 1, 1}, {1, -1, -1, 1}, {-1, 1, -1, 1}, {1, 1, 1, 1}}));
    SURF surf{};
    surf.type = SURF_TYPE_BSURFACE;
    surf.bsurf = saddle.get();
    struct Case {
        double direction[3], expected;
    };
    // S = (2u - 1, 2v - 1, (2u - 1)(2v - 1)): at the centre x y = z, curvatures +-1 on the diagonals.
    for (Case c : {Case{{1, 1, 0}, 1.0}, Case{{1, 0, 0}, 0.0}, Case{{1, -1, 0}, -1.0}}) {
        double k = 9;
        ASSERT_EQ(FFU_compute_normal_curvature(&surf, 0.5, 0.5, 0, nullptr, c.direction, &k, nullptr), 0);
        EXPECT_NEAR(k, c.expected, 1e-12);
    }
    double p[3] = {0, 30, 40}, dir[3] = {1, 0, 0}, k = 0;
    int on_wall = -1;
    ASSERT_EQ(FFU_compute_normal_curvature(nullptr, 0, 0, SolidSphereMm(50), p, dir, &k, &on_wall), 0);
    EXPECT_NEAR(std::fabs(k), 1.0 / 50, 1e-9);
    EXPECT_EQ(FFU_compute_normal_curvature(nullptr, 0, 0, 0, p, dir, &k, &on_wall), 2);
    // (u, v, u^2): along u the normal curvature is 2 / (1 + 4 u^2)^(3/2), at (0.25, 0.75) not (0.75, 0.25).
    testsupport::Surface parabolic(testsupport::MakeSurface(3, 2, {0, 0, 0, 1, 1, 1}, {0, 0, 1, 1},
                                                            {{0, 0, 0, 1}, {0.5, 0, 0, 1}, {1, 0, 1, 1},
                                                             {0, 1, 0, 1}, {0.5, 1, 0, 1}, {1, 1, 1, 1}}));
    SURF cylinder{};
    cylinder.type = SURF_TYPE_BSURFACE;
    cylinder.bsurf = parabolic.get();
    double along_u[3] = {1, 0, 0.5};
    ASSERT_EQ(FFU_compute_normal_curvature(&cylinder, 0.25, 0.75, 0, nullptr, along_u, &k, nullptr), 0);
    EXPECT_NEAR(std::fabs(k), 2 / std::pow(1.25, 1.5), 1e-12);
    double along_normal[3] = {0, 0, 1};
    EXPECT_EQ(FFU_compute_normal_curvature(&surf, 0.5, 0.5, 0, nullptr, along_normal, &k, nullptr), 2);
}

// A segment-data wall: off the wall's edge at 45 degrees is off it below 62,
// except at versions 60 and 61, where segment walls are always reached.
TEST(FfuWall, SegmentDataWall) {
    testsupport::Surface plane(testsupport::MakeSurface(2, 2, {0, 0, 1, 1}, {0, 0, 1, 1},
                                                        {{0, 0, 0, 1}, {10, 0, 0, 1}, {0, 10, 0, 1}, {10, 10, 0, 1}}));
    SURF surf{};
    surf.type = SURF_TYPE_BSURFACE;
    surf.bsurf = plane.get();
    BSRF_seg_data_t segment{{0.0, 1.0}, &surf};
    double p[3] = {10.003, 5, 0.003};
    // From 62 only the distance counts, for segment walls as well: 0.02 off is off.
    double far[3] = {10.02, 5, 0.02};
    struct Case {
        int version;
        double* point;
        int expected;
    };
    for (Case c : {Case{59, p, 0}, Case{60, p, 1}, Case{61, p, 1}, Case{62, p, 1}, Case{61, far, 1}, Case{62, far, 0}}) {
        SCOPED_TRACE(testing::Message() << c.version << " " << c.point[0]);
        const int expected = c.expected;
        FittingVersion v(c.version);
        SRF_VALUE value{};
        int on_wall = -1;
        ASSERT_EQ(FFU_evaluate_from_seg_data_wall(&segment, 1, 0.5, c.point, 0, &value, &on_wall), 0);
        EXPECT_EQ(on_wall, expected);
        EXPECT_NEAR(value.position[0], 10.0, 1e-9);
    }
    SRF_VALUE value{};
    int on_wall = -1;
    EXPECT_EQ(FFU_evaluate_from_seg_data_wall(&segment, 0, 0.5, p, 0, &value, &on_wall), 2);
}

TEST(FfuWall, RelativeDeviations) {
    EXPECT_DOUBLE_EQ(FFU_compute_relative_G2G3_deviation(2, -4, 0), 2.0 / 3.0);
    EXPECT_DOUBLE_EQ(FFU_compute_relative_G2G3_deviation(-2, 4, 0), 2.0 / 3.0);  // magnitudes, either sign
    EXPECT_EQ(FFU_compute_relative_G2G3_deviation(1e-12, 1e-12, 0), 0.0);
    EXPECT_EQ(FFU_compute_relative_G2G3_deviation(0.5, 1.0, 2.0), 0.0);  // mean below the tolerance
    double big[3] = {1e20, 0, 0}, one[3] = {1, 0, 0}, a[3] = {3, 0, 0}, b[3] = {0, 4, 0};
    EXPECT_EQ(FFU_compute_relative_G2G3_deviation_vectors(big, one, 0), 2.0);
    EXPECT_DOUBLE_EQ(FFU_compute_relative_G2G3_deviation_vectors(a, b, 0), 5.0 / 3.5);
    EXPECT_EQ(FFU_compute_relative_G2G3_deviation_vectors(a, a, 0), 0.0);
    double c[3] = {9e18, 0, 0}, d[3] = {-9e18, 0, 0};
    EXPECT_DOUBLE_EQ(FFU_compute_relative_G2G3_deviation_vectors(c, d, 0), 2.0);
    // Either vector 1e19 long gives 2, whatever the difference says (here about 1.83).
    double e19[3] = {1e19, 0, 0}, e18[3] = {0, 1e18, 0};
    EXPECT_EQ(FFU_compute_relative_G2G3_deviation_vectors(e19, e18, 0), 2.0);
    EXPECT_EQ(FFU_compute_relative_G2G3_deviation_vectors(e18, e19, 0), 2.0);
    // A difference below the tolerance, raised to 1e-10 when smaller, is none.
    double near_one[3] = {1 + 1e-11, 0, 0};
    EXPECT_EQ(FFU_compute_relative_G2G3_deviation_vectors(one, near_one, 0), 0.0);
    EXPECT_EQ(FFU_compute_relative_G2G3_deviation_vectors(one, near_one, 1e-12), 0.0);
}

// Mode 2 is neither full nor derivatives only: nothing is copied, the flag
// stays 1 and the call succeeds.
TEST(FfuWall, AnotherModeCopiesNothing) {
    double p[3] = {20, 10, 40};
    SRF_VALUE v;
    std::fill(reinterpret_cast<double*>(&v), reinterpret_cast<double*>(&v + 1), 7.0);
    int on_wall = -1;
    ASSERT_EQ(FFU_evaluate_from_wall(SolidSphereMm(50), p, 2, &v, &on_wall), 0);
    EXPECT_EQ(on_wall, 1);
    for (const double* x = reinterpret_cast<const double*>(&v); x < reinterpret_cast<const double*>(&v + 1); ++x)
        EXPECT_EQ(*x, 7.0);
}

// The section's curvature needs a tangent (plane normal off the surface
// normal by more than the length tolerance 1e-5, also in the squared sine)
// and independent partials: a plane 1e-3 rad off the normal, parallel Su and
// Sv, and a plane normal shorter than the tolerance each give 2.
TEST(FfuWall, PlaneCutCurvatureRefusals) {
    SRF_VALUE v{};
    v.normal[2] = 1;
    v.su[0] = 1, v.sv[1] = 1, v.suu[2] = 1;
    Vector3 k;
    ASSERT_EQ(FFU_plane_cut_curvature_at_value(v, Vector3{0, 1, 0}, &k), 0);
    EXPECT_NEAR(k.z, 1.0, 1e-12);  // the section along x: z = x^2 / 2
    const double t = 1e-3;
    EXPECT_EQ(FFU_plane_cut_curvature_at_value(v, Vector3{0, std::sin(t), std::cos(t)}, &k), 2);
    SRF_VALUE parallel = v;
    parallel.sv[0] = 2, parallel.sv[1] = 0;
    EXPECT_EQ(FFU_plane_cut_curvature_at_value(parallel, Vector3{0, 1, 0}, &k), 2);
    double p[3] = {0, 2, 0};
    int on_wall = -1;
    EXPECT_EQ(FFU_compute_plane_cut_wall_curvature(SolidSphereMm(2), p, Vector3{0, 0, 1e-6}, &k, &on_wall), 2);
}

// A missing output, point or direction is refused (2) before anything runs.
TEST(FfuWall, MissingArgumentsAreRefused) {
    const int sphere = SolidSphereMm(50);
    double p[3] = {20, 10, 40}, dir[3] = {1, 0, 0}, k = 0;
    SRF_VALUE v{};
    v.normal[2] = 1, v.su[0] = 1, v.sv[1] = 1;
    int on_wall = -1;
    Vector3 kv;
    EXPECT_EQ(FFU_regenerate_wall(sphere, 0.01, nullptr), 2);
    EXPECT_EQ(FFU_evaluate_from_wall(sphere, nullptr, 0, &v, &on_wall), 2);
    EXPECT_EQ(FFU_evaluate_from_wall(sphere, p, 0, nullptr, &on_wall), 2);
    EXPECT_EQ(FFU_evaluate_from_wall(sphere, p, 0, &v, nullptr), 2);
    testsupport::Surface plane(testsupport::MakeSurface(2, 2, {0, 0, 1, 1}, {0, 0, 1, 1},
                                                        {{0, 0, 0, 1}, {10, 0, 0, 1}, {0, 10, 0, 1}, {10, 10, 0, 1}}));
    SURF surf{};
    surf.type = SURF_TYPE_BSURFACE;
    surf.bsurf = plane.get();
    BSRF_seg_data_t segment{{0.0, 1.0}, &surf};
    ASSERT_EQ(FFU_evaluate_from_seg_data_wall(&segment, 1, 0.5, p, 0, &v, &on_wall), 0);
    EXPECT_EQ(FFU_evaluate_from_seg_data_wall(&segment, 1, 0.5, nullptr, 0, &v, &on_wall), 2);
    EXPECT_EQ(FFU_evaluate_from_seg_data_wall(&segment, 1, 0.5, p, 0, nullptr, &on_wall), 2);
    EXPECT_EQ(FFU_evaluate_from_seg_data_wall(&segment, 1, 0.5, p, 0, &v, nullptr), 2);
    EXPECT_EQ(FFU_plane_cut_curvature_at_value(v, Vector3{0, 1, 0}, nullptr), 2);
    EXPECT_EQ(FFU_compute_plane_cut_wall_curvature(sphere, p, Vector3{0, 1, 0}, nullptr, &on_wall), 2);
    EXPECT_EQ(FFU_compute_plane_cut_wall_curvature(sphere, p, Vector3{0, 1, 0}, &kv, nullptr), 2);
    EXPECT_EQ(FFU_compute_normal_curvature(nullptr, 0, 0, sphere, p, dir, nullptr, &on_wall), 2);
    EXPECT_EQ(FFU_compute_normal_curvature(nullptr, 0, 0, sphere, p, nullptr, &k, &on_wall), 2);
    EXPECT_EQ(FFU_compute_normal_curvature(nullptr, 0, 0, sphere, nullptr, dir, &k, &on_wall), 2);
    EXPECT_EQ(FFU_compute_normal_curvature(nullptr, 0, 0, sphere, p, dir, &k, nullptr), 2);
}
