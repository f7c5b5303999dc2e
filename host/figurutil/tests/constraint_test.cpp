// The defining axis of faces: the normal line of a plane, the axis of a surface of
// revolution; faces without an axis, and other objects, are refused.
#include <gtest/gtest.h>

#include <cmath>

#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "figurutil/constraint.h"
#include "testsupport/kernel.h"
#include "testsupport/part.h"
#include "timeline/frec.h"
#include "tvkernel/tvkernel.h"

namespace {

constexpr double kClose = 1e-9;
// The kernel's metres in the test part's millimetres.
constexpr double kPartPerKernel = 1000.0;

TEST(DefiningAxis, OfThePlanesAndTheSideOfACylinder) {
    testsupport::ScratchPart part("figurutil_axis.prt");
    // A cylinder along x through (1, 2, 3).
    const TK_AXIS2_sf_s basis = testsupport::Frame(1, 2, 3, {{1, 0, 0}}, {{0, 1, 0}});
    TK_ENTITY_t body = 0;
    ASSERT_EQ(TK_BODY_create_solid_cyl(0.5, 2.0, &basis, &body), TK_ERROR_no_errors);
    PX_create_body_entities(part.Tag(), body);
    int planes = 0, sides = 0;
    for (int kernelFace : testsupport::FacesOf(body)) {
        const tag_t face = pxlook(kernelFace);
        int type = 0;
        double p[3], n[3];
        ASSERT_EQ(CM_get_face_data(face, &type, p, n), 0);
        double direction[3] = {}, point[3] = {};
        ASSERT_EQ(CONSTRAINT_ask_defining_axis(face, direction, point), 0);
        EXPECT_NEAR(std::fabs(direction[0]), 1.0, kClose);
        EXPECT_NEAR(direction[1], 0.0, kClose);
        EXPECT_NEAR(direction[2], 0.0, kClose);
        // Every defining axis here is the cylinder's axis line.
        EXPECT_NEAR(point[1], 2.0 * kPartPerKernel, kClose);
        EXPECT_NEAR(point[2], 3.0 * kPartPerKernel, kClose);
        if (type == TK_CLASS_plane) {
            // The plane's normal with the face's sense: it points out of the body.
            EXPECT_NEAR(direction[0], n[0], kClose);
            ++planes;
        } else {
            ++sides;
        }
    }
    EXPECT_EQ(planes, 2);
    EXPECT_EQ(sides, 1);
}

TEST(DefiningAxis, RefusedForASphereAndForWhatIsNoFace) {
    testsupport::ScratchPart part("figurutil_no_axis.prt");
    const TK_AXIS2_sf_s basis = testsupport::Frame();
    TK_ENTITY_t body = 0;
    ASSERT_EQ(TK_BODY_create_solid_sphere(1.0, &basis, &body), TK_ERROR_no_errors);
    const tag_t bodyEntity = PX_create_body_entities(part.Tag(), body);
    double direction[3] = {7, 7, 7}, point[3] = {7, 7, 7};
    for (int kernelFace : testsupport::FacesOf(body))
        EXPECT_EQ(CONSTRAINT_ask_defining_axis(pxlook(kernelFace), direction, point), CONSTRAINT_ERR_NO_DEFINING_AXIS);
    EXPECT_EQ(CONSTRAINT_ask_defining_axis(bodyEntity, direction, point), CONSTRAINT_ERR_NO_DEFINING_AXIS);
    EXPECT_EQ(CONSTRAINT_ask_defining_axis(NULL_TAG, direction, point), CONSTRAINT_ERR_NO_DEFINING_AXIS);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(direction[k], 7.0);
        EXPECT_EQ(point[k], 7.0);
    }
}

}  // namespace
