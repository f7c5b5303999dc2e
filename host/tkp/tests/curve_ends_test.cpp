// End points of kernel curves: the ends of a curve's interval, and errors that
// leave both outputs zero.
#include <gtest/gtest.h>

#include "testsupport/kernel.h"
#include "tkp/tkp.h"

namespace {

TEST(KernelCurveEnds, EndsOfTheIntervalAndErrors) {
    double vertex[9] = {1, 2, 3, 4, 0, 0, 7, 8, 9};
    int mult[2] = {3, 3};
    double knot[2] = {0, 1};
    TK_BCURVE_sf_s sf{2, 3, 3, 0, vertex, 2, mult, knot, 0, 0};
    int bcurve = 0;
    ASSERT_EQ(TK_BCURVE_create(&sf, &bcurve), TK_ERROR_no_errors);
    double start[3], end[3];
    ASSERT_EQ(TKP_CURVE_eval_end_points(bcurve, start, end), TK_ERROR_no_errors);
    testsupport::ExpectNear3(start, 1, 2, 3, 1e-12);
    testsupport::ExpectNear3(end, 7, 8, 9, 1e-12);

    // A full circle ends where it starts.
    const int circle = testsupport::Circle(testsupport::Frame(5, 0, 0), 2.0);
    ASSERT_EQ(TKP_CURVE_eval_end_points(circle, start, end), TK_ERROR_no_errors);
    testsupport::ExpectNear3(start, 7, 0, 0, 1e-12);
    testsupport::ExpectNear3(end, 7, 0, 0, 1e-12);

    const int plane = testsupport::Plane(testsupport::Frame());
    for (int entity : {0, plane}) {
        start[0] = end[0] = 99;
        EXPECT_NE(TKP_CURVE_eval_end_points(entity, start, end), TK_ERROR_no_errors) << entity;
        EXPECT_EQ(start[0], 0.0);
        EXPECT_EQ(end[0], 0.0);
    }
    EXPECT_EQ(TKP_CURVE_eval_end_points(bcurve, nullptr, end), TK_ERROR_null_argument);
}

}  // namespace
