#include "calculus/face_closest.h"

#include <gtest/gtest.h>

#include <cmath>

#include "numera/tol.h"
#include "testsupport/kernel.h"
#include "tvkernel/tvkernel.h"

namespace {

// The top face of a 10 mm block: a point above its middle lands on it, one
// beside it lands on its edge (the face, not its plane), and the normal is the
// plane's.
TEST(FaceClosestPoint, TheFaceWithItsBoundaryAndItsSurfaceNormal) {
    const int block = testsupport::SolidBlockMm(10);
    TK_BOX_s box{};
    ASSERT_EQ(TK_TOPOL_find_box(block, &box), TK_ERROR_no_errors);
    const double k = pxsfac.kernel_to_part;
    const double x0 = box.coord[0] * k, x1 = box.coord[3] * k, y = (box.coord[1] + box.coord[4]) * k / 2,
                 top = box.coord[5] * k;
    int topFace = 0;
    for (int face : testsupport::FacesOf(block)) {
        TK_BOX_s b{};
        TK_TOPOL_find_box(face, &b);
        if (std::fabs(b.coord[2] * k - top) < 1e-9 && std::fabs(b.coord[5] * k - top) < 1e-9) topFace = face;
    }
    ASSERT_NE(topFace, 0);
    double closest[3], normal[3];
    const double above[3] = {(x0 + x1) / 2, y, top + 4};
    ASSERT_EQ(em700p(topFace, above, closest, normal), 0);
    EXPECT_NEAR(closest[2], top, 1e-9);
    EXPECT_NEAR(std::fabs(normal[2]), 1.0, 1e-12);
    const double beside[3] = {x1 + 3, y, top + 4};
    ASSERT_EQ(em700p(topFace, beside, closest, normal), 0);
    EXPECT_NEAR(closest[0], x1, 1e-9);
    EXPECT_NEAR(closest[2], top, 1e-9);

    EXPECT_EQ(em700p(block, above, closest, normal), EM700P_NOT_FOUND);
    const double nan[3] = {std::nan(""), 0, 0};
    EXPECT_EQ(em700p(topFace, nan, closest, normal), EM700P_NOT_FOUND);
}

}  // namespace
