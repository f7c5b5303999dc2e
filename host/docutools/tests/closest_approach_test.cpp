// The closest approach of a line segment and an edge: the rim of a kernel
// cylinder (radius 20 mm at height 50 mm) linked to host tags, against the
// distances the geometry gives.
#include "docutools/closest_approach.h"

#include <gtest/gtest.h>

#include <cmath>

#include "calculus/evaluator.h"
#include "docutools/docutools.h"
#include "numera/tol.h"
#include "testsupport/expect.h"
#include "testsupport/kernel.h"
#include "tvkernel/tvkernel.h"

namespace {

struct ClosestApproach : ::testing::Test {
    int body = 0;
    const tag_t rim = 6100, face = 6101;

    void SetUp() override {
        PXSFAC_set_part_to_kernel(0.001);
        TK_AXIS2_sf_s b{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}};
        ASSERT_EQ(TK_BODY_create_solid_cyl(0.02, 0.05, &b, &body), TK_ERROR_no_errors);
        for (int edge : testsupport::EdgesOf(body))
            if (testsupport::BoxOf(edge).coord[2] > 0.049) PX_set_ptag_of_zw_eid(rim, edge);
        PX_set_ptag_of_zw_eid(face, testsupport::FacesOf(body).front());
    }
    void TearDown() override {
        PX_forget_zw_eid(rim);
        PX_forget_zw_eid(face);
        TK_ENTITY_delete(1, &body);
    }
    // The segment from `start` along `vector` times `length`.
    int Approach(const double start[3], const double vector[3], double length, double point[3], double* distance) {
        const EVC_scoped_curve line(kfp_c03(start, vector, length));
        return pxclso(line.curve, rim, point, distance);
    }
};

// A segment that passes over the rim is nearest above it; a segment that ends
// before the rim is measured from its end, not from the line beyond it.
TEST_F(ClosestApproach, SegmentsAboveTheRim) {
    const double x[3] = {1, 0, 0};
    double point[3], distance = 0;
    const double across[3] = {-100, 0, 60};
    ASSERT_EQ(Approach(across, x, 200, point, &distance), 0);
    EXPECT_NEAR(distance, 10, 1e-7);
    EXPECT_NEAR(std::abs(point[0]), 20, 1e-6);
    EXPECT_NEAR(point[2], 50, 1e-9);
    const double shortOne[3] = {-100, 0, 60};
    ASSERT_EQ(Approach(shortOne, x, 70, point, &distance), 0);  // ends at x = -30
    EXPECT_NEAR(distance, std::hypot(10, 10), 1e-6);
    testsupport::ExpectNear3(point, -20, 0, 50, 1e-6);
}

TEST_F(ClosestApproach, Refusals) {
    const double start[3] = {0, 0, 60}, x[3] = {1, 0, 0};
    double point[3] = {1, 1, 1}, distance = 1;
    const EVC_scoped_curve line(kfp_c03(start, x, 10));
    EXPECT_EQ(pxclso(nullptr, rim, point, &distance), PX_ERROR_bad_value);
    EXPECT_EQ(pxclso(line.curve, face, point, &distance), PX_ERROR_wrong_type);
    EXPECT_EQ(pxclso(line.curve, 6199, point, &distance), PX_ERROR_no_kernel_entity);
    testsupport::ExpectNear3(point, 0, 0, 0, 0);
    EXPECT_EQ(distance, 0);
}

}  // namespace
