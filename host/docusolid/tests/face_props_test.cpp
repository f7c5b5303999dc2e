// Face parameters of a position and face points at parameters, on the top face
// of a kernel block (10 mm) linked to a host tag, in millimetre part units.
#include "docusolid/face_props.h"

#include <gtest/gtest.h>

#include <cmath>

#include "docutools/docutools.h"
#include "numera/tol.h"
#include "testsupport/expect.h"
#include "testsupport/kernel.h"
#include "tvkernel/tvkernel.h"

namespace {

struct FaceProps : ::testing::Test {
    int body = 0;
    const tag_t top = 6200, edge = 6201;

    void SetUp() override {
        PXSFAC_set_part_to_kernel(0.001);
        body = testsupport::SolidBlockMm(10);
        for (int face : testsupport::FacesOf(body))
            if (testsupport::BoxOf(face).coord[2] > 0.0099) PX_set_ptag_of_zw_eid(top, face);
        PX_set_ptag_of_zw_eid(edge, testsupport::EdgesOf(body).front());
    }
    void TearDown() override {
        PX_forget_zw_eid(top);
        PX_forget_zw_eid(edge);
        TK_ENTITY_delete(1, &body);
    }
};

// A point above the face has the parameters of its foot; the face point at those
// parameters is the foot, with the face's outward normal.
TEST_F(FaceProps, ParametersAndPointsAgree) {
    const double above[3] = {3, 4, 25};
    double uv[2];
    ASSERT_EQ(MODL_ask_face_parm(top, above, uv), 0);
    double point[3], su[3], normal[3];
    ASSERT_EQ(MODL_ask_face_props(top, uv, point, su, nullptr, normal), 0);
    testsupport::ExpectNear3(point, 3, 4, 10, 1e-9);
    testsupport::ExpectNear3(normal, 0, 0, 1, 1e-12);
    EXPECT_NEAR(su[2], 0, 1e-12);  // along the face
}

// The normal at a point off the face is the normal at its foot on the face's
// surface, oriented like the face whichever side the point lies on.
TEST_F(FaceProps, NormalAtAPoint) {
    const double points[2][3] = {{3, 4, 25}, {7, 1, -4}};
    for (const double* at : points) {
        double normal[3] = {5, 5, 5};
        ASSERT_EQ(MDL_CMP_ask_face_normal_at_point(top, at, normal), 0);
        testsupport::ExpectNear3(normal, 0, 0, 1, 1e-12);
    }
}

TEST_F(FaceProps, Refusals) {
    const double nan = std::nan(""), good[3] = {1, 1, 1}, bad[3] = {nan, 0, 0};
    double uv[2] = {5, 5}, point[3] = {5, 5, 5};
    EXPECT_EQ(MODL_ask_face_parm(top, bad, uv), MODL_ERR_bad_value);
    EXPECT_EQ(MODL_ask_face_parm(6299, good, uv), MODL_ERR_no_face);
    EXPECT_EQ(uv[0], 0);
    const double badUv[2] = {nan, 0};
    EXPECT_EQ(MODL_ask_face_props(top, badUv, point, nullptr, nullptr, nullptr), MODL_ERR_bad_value);
    const double someUv[2] = {0, 0};
    EXPECT_EQ(MODL_ask_face_props(edge, someUv, point, nullptr, nullptr, nullptr), MODL_ERR_no_face);
    testsupport::ExpectNear3(point, 0, 0, 0, 0);
    double normal[3] = {5, 5, 5};
    EXPECT_EQ(MDL_CMP_ask_face_normal_at_point(top, bad, normal), MODL_ERR_bad_value);
    testsupport::ExpectNear3(normal, 0, 0, 0, 0);
    EXPECT_EQ(MDL_CMP_ask_face_normal_at_point(edge, good, normal), MODL_ERR_no_face);
    EXPECT_EQ(MDL_CMP_ask_face_normal_at_point(top, good, nullptr), MODL_ERR_bad_value);
}

}  // namespace
