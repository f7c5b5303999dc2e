// Mass properties against closed forms: a sphere moved by a placement (volume,
// area, centre, radius of gyration), a block's faces and edges, and refusals.
#include "tvkernel/massprops.h"

#include <gtest/gtest.h>

#include <cmath>

#include "testsupport/kernel.h"
#include "tvkernel/torus.h"

TEST(MassProps, SphereBlockAndRefusals) {
    const double r = 0.5;
    const TK_AXIS2_sf_s frame = testsupport::Frame();
    int sphere = 0, block = 0;
    ASSERT_EQ(TK_BODY_create_solid_sphere(r, &frame, &sphere), TK_ERROR_no_errors);
    ASSERT_EQ(TK_BODY_create_solid_block(1, 2, 3, &frame, &block), TK_ERROR_no_errors);
    const double moved[12] = {1, 0, 0, 4, 0, 1, 0, -2, 0, 0, 1, 1};
    const double* placements[1] = {moved};
    TK_MASS_props_s p;
    ASSERT_EQ(TK_BODY_ask_mass_props(1, &sphere, placements, 1e-9, &p), TK_ERROR_no_errors);
    EXPECT_NEAR(p.volume, 4.0 / 3.0 * M_PI * r * r * r, 1e-9);
    EXPECT_NEAR(p.area, 4.0 * M_PI * r * r, 1e-9);
    EXPECT_NEAR(p.centre[0], 4.0, 1e-9);
    EXPECT_NEAR(p.centre[1], -2.0, 1e-9);
    EXPECT_NEAR(p.gyration, std::sqrt(0.6) * r, 1e-9);
    // Two bodies add: the block's volume 6, its centre (0.5, 1, 1.5).
    const int both[2] = {sphere, block};
    const double* none[2] = {moved, nullptr};
    ASSERT_EQ(TK_BODY_ask_mass_props(2, both, none, 0, &p), TK_ERROR_no_errors);
    EXPECT_NEAR(p.volume, 6.0 + 4.0 / 3.0 * M_PI * r * r * r, 1e-9);

    double area = 0, length = 0;
    const std::vector<int> faces = testsupport::FacesOf(block);
    ASSERT_EQ(TK_TOPOL_ask_area(1, &block, 1e-9, &area), TK_ERROR_no_errors);
    EXPECT_NEAR(area, 22.0, 1e-12);
    ASSERT_EQ(TK_TOPOL_ask_length(1, &block, &length), TK_ERROR_no_errors);
    EXPECT_NEAR(length, 24.0, 1e-12);

    EXPECT_EQ(TK_BODY_ask_mass_props(1, &faces[0], nullptr, 0, &p), TK_ERROR_wrong_class);
    EXPECT_EQ(TK_BODY_ask_mass_props(0, &block, nullptr, 0, &p), TK_ERROR_bad_value);
    EXPECT_EQ(TK_TOPOL_ask_area(1, &block, NAN, &area), TK_ERROR_bad_value);
    EXPECT_EQ(TK_TOPOL_ask_length(-1, &block, &length), TK_ERROR_bad_value);
    TK_ENTITY_delete(1, &sphere);
    TK_ENTITY_delete(1, &block);
}

// A ring torus (major radius R, minor r): one face closed both ways, volume
// 2 pi^2 R r^2, area 4 pi^2 R r, mean radius of gyration sqrt(R^2 + r^2)
// (inertia about the axis m (R^2 + 3 r^2 / 4), about a diameter m (R^2 / 2 + 5 r^2 / 8)); its face's area alone is the whole area. A tube that
// would reach the axis, or none, is refused.
TEST(MassProps, RingTorus) {
    const double R = 0.8, r = 0.25;
    const TK_AXIS2_sf_s frame = testsupport::Frame();
    int torus = 0;
    ASSERT_EQ(TK_BODY_create_solid_torus(R, r, &frame, &torus), TK_ERROR_no_errors);
    const std::vector<int> faces = testsupport::FacesOf(torus);
    ASSERT_EQ(faces.size(), 1u);
    int surf = 0;
    TK_CLASS_t cls{};
    TK_FACE_ask_surf(faces[0], &surf);
    TK_ENTITY_ask_class(surf, &cls);
    EXPECT_EQ(cls, TK_CLASS_torus);
    TK_MASS_props_s p;
    ASSERT_EQ(TK_BODY_ask_mass_props(1, &torus, nullptr, 1e-9, &p), TK_ERROR_no_errors);
    EXPECT_NEAR(p.volume, 2 * M_PI * M_PI * R * r * r, 1e-9);
    EXPECT_NEAR(p.area, 4 * M_PI * M_PI * R * r, 1e-9);
    EXPECT_NEAR(p.gyration, std::sqrt(R * R + r * r), 1e-9);
    double area = 0;
    ASSERT_EQ(TK_TOPOL_ask_area(1, &faces[0], 1e-9, &area), TK_ERROR_no_errors);
    EXPECT_NEAR(area, 4 * M_PI * M_PI * R * r, 1e-9);
    TK_ENTITY_delete(1, &torus);

    int body = 7;
    EXPECT_EQ(TK_BODY_create_solid_torus(r, r, &frame, &body), TK_ERROR_bad_value);
    EXPECT_EQ(body, 0);
    EXPECT_EQ(TK_BODY_create_solid_torus(R, 0, &frame, &body), TK_ERROR_degenerate);
    EXPECT_EQ(TK_BODY_create_solid_torus(NAN, r, &frame, &body), TK_ERROR_bad_value);
}
