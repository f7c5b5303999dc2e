// Point, normal and bending sense of faces: the outside of a cylinder and a
// sphere (also at the sphere's pole, where one parameter direction has no
// extent) bends away from its normal, a plane does not; refusals.
#include "docusolid/srf_props.h"

#include <gtest/gtest.h>

#include <cmath>

#include "docusolid/face_props.h"
#include "docutools/docutools.h"
#include "numera/tol.h"
#include "testsupport/expect.h"
#include "testsupport/kernel.h"
#include "tvkernel/tvkernel.h"

namespace {

// Kernel lengths per part unit: bodies are built in metres, while the points expected back are in
// millimetres, so the frame origin 0.003 reads as 3.
constexpr double kMm = 0.001;

// Holds what a test must undo: the kernel bodies it made and the host tags it linked. FaceOfClass
// fills both lists and TearDown empties the session of them, links first, while the faces they
// name still exist.
struct SurfaceProps : ::testing::Test {
    std::vector<int> bodies;
    std::vector<tag_t> linked;
    tag_t next = 6300;

    void SetUp() override { PXSFAC_set_part_to_kernel(kMm); }
    void TearDown() override {
        for (tag_t t : linked) PX_forget_zw_eid(t);
        TK_ENTITY_delete(static_cast<int>(bodies.size()), bodies.data());
    }
    // The host tag of the body's face whose surface is of the class.
    tag_t FaceOfClass(int body, TK_CLASS_t cls) {
        // Registers the body for deletion on every call, so call this once per body and reuse the
        // returned tag, as the two sphere cases do; a second call would list the body twice.
        bodies.push_back(body);
        for (int f : testsupport::FacesOf(body)) {
            int surf = 0;
            TK_CLASS_t c = 0;
            TK_FACE_ask_surf(f, &surf);
            TK_ENTITY_ask_class(surf, &c);
            if (c != cls) continue;
            PX_set_ptag_of_zw_eid(next, f);
            linked.push_back(next);
            return next++;
        }
        // Records a failure without stopping the test, so the caller goes on with NULL_TAG.
        ADD_FAILURE() << "no face of class " << cls;
        return NULL_TAG;
    }
};

TEST_F(SurfaceProps, CylinderAndSphereBendAwayFromTheirNormalsAPlaneDoesNot) {
    const TK_AXIS2_sf_s frame = testsupport::Frame(0.003, -0.002, 0.005);
    int cyl = 0, sphere = 0, block = 0;
    ASSERT_EQ(TK_BODY_create_solid_cyl(4 * kMm, 10 * kMm, &frame, &cyl), TK_ERROR_no_errors);
    ASSERT_EQ(TK_BODY_create_solid_sphere(7 * kMm, &frame, &sphere), TK_ERROR_no_errors);
    ASSERT_EQ(TK_BODY_create_solid_block(10 * kMm, 10 * kMm, 10 * kMm, &frame, &block), TK_ERROR_no_errors);
    // Each curved face's centre of curvature lies against the normal when the
    // flag is 1, along it when 0, at the radius.
    struct Case {
        const char* name;
        tag_t face;
        double uv[2];
        double point[3], centre[3], radius;
    };
    const double h = std::sqrt(0.5);
    const tag_t sphereFace = FaceOfClass(sphere, TK_CLASS_sphere);
    // Angles are in radians, but the cylinder's second parameter is a kernel length. At 6 mm up
    // the axis from z = 5 the point has z = 11, and at 45 degrees it lies 4h from the axis in both
    // x and y. The pole is the sphere's centre raised by its radius, 5 + 7 = 12.
    const Case cases[] = {
        {"cylinder", FaceOfClass(cyl, TK_CLASS_cyl), {M_PI / 4, 6 * kMm}, {3 + 4 * h, -2 + 4 * h, 11}, {3, -2, 11}, 4},
        {"sphere", sphereFace, {M_PI / 2, 0}, {3, 5, 5}, {3, -2, 5}, 7},
        {"sphere's pole", sphereFace, {0, M_PI / 2}, {3, -2, 12}, {3, -2, 5}, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double point[3], normal[3];
        // Starts outside 0 and 1, so a call that leaves it unwritten fails the check below.
        int orientation = -1;
        ASSERT_EQ(SRF_PROPS_ask_normal(ES_solid_ask_tavrid_tag(c.face), c.face, c.uv, point, normal, &orientation), 0);
        ASSERT_TRUE(orientation == 0 || orientation == 1);
        testsupport::ExpectNear3(point, c.point[0], c.point[1], c.point[2], 1e-9);
        // Ties the flag to the normal's direction rather than fixing either, so at the pole both
        // senses pass if they agree. For the cylinder with flag 1, x is 3 + 4h - 4h = 3, back on
        // the axis.
        const double along = orientation == 1 ? -c.radius : c.radius;
        testsupport::ExpectNear3(c.centre, point[0] + along * normal[0], point[1] + along * normal[1],
                                 point[2] + along * normal[2], 1e-9);
    }
    // Away from the pole the outside's normal points outwards.
    double point[3], normal[3];
    int orientation = -1;
    const double equator[2] = {0, 0};
    ASSERT_EQ(
        SRF_PROPS_ask_normal(ES_solid_ask_tavrid_tag(sphereFace), sphereFace, equator, point, normal, &orientation), 0);
    EXPECT_EQ(orientation, 1);
    testsupport::ExpectNear3(normal, 1, 0, 0, 1e-12);
    const tag_t plane = FaceOfClass(block, TK_CLASS_plane);
    ASSERT_EQ(SRF_PROPS_ask_normal(ES_solid_ask_tavrid_tag(plane), plane, equator, point, normal, &orientation), 0);
    EXPECT_EQ(orientation, 0);
}

TEST_F(SurfaceProps, Refusals) {
    const TK_AXIS2_sf_s frame = testsupport::Frame();
    int cyl = 0;
    ASSERT_EQ(TK_BODY_create_solid_cyl(4 * kMm, 10 * kMm, &frame, &cyl), TK_ERROR_no_errors);
    const tag_t face = FaceOfClass(cyl, TK_CLASS_cyl);
    const int kernel = ES_solid_ask_tavrid_tag(face);
    const double uv[2] = {0, 0}, badUv[2] = {std::nan(""), 0};
    // Non-zero starting values, here and in the flag, let the later zero checks show that refusals
    // clear the outputs.
    double point[3] = {1, 1, 1}, normal[3] = {1, 1, 1};
    int orientation = 5;
    EXPECT_EQ(SRF_PROPS_ask_normal(kernel, face, badUv, point, normal, &orientation), MODL_ERR_bad_value);
    EXPECT_EQ(orientation, 0);
    EXPECT_EQ(SRF_PROPS_ask_normal(kernel, face, uv, point, normal, nullptr), MODL_ERR_bad_value);
    EXPECT_EQ(SRF_PROPS_ask_normal(0, face, uv, point, normal, &orientation), MODL_ERR_no_face);
    // Tags are handed out from 6300 upwards, so 6399 has no link here.
    EXPECT_EQ(SRF_PROPS_ask_normal(kernel, 6399, uv, point, normal, &orientation), MODL_ERR_no_face);
    // The tolerance of 0 demands exact zeros.
    testsupport::ExpectNear3(point, 0, 0, 0, 0);
    testsupport::ExpectNear3(normal, 0, 0, 0, 0);
}

}  // namespace
