// Arc-shaped drawing splines: the parameter range and the circle of curvature of a
// spline entity, against circles known exactly, and the refusals of objects that
// are no spline.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "calculus/evaluator.h"
#include "notes/splarc.h"
#include "testsupport/entities.h"
#include "testsupport/expect.h"
#include "testsupport/part.h"
#include "testsupport/records.h"

using testsupport::ExpectNear3;

namespace {

using Spline = testsupport::TypedEntity<9>;
using Line = testsupport::TypedEntity<3>;

// The curves of the test's spline entities, handed to the evaluator library as the
// entity layer would.
std::map<unsigned, BCURVE_DATA* (*)()>& Curves() {
    static std::map<unsigned, BCURVE_DATA* (*)()> curves;
    return curves;
}
CALC_CURVE_struct_s* Resolve(unsigned tag) {
    const auto it = Curves().find(tag);
    return it == Curves().end() ? nullptr : ev09p1(it->second());
}

// The quarter circle of radius 2 about (1, -1, 3), from (3, -1, 3) to (1, 1, 3).
BCURVE_DATA* MovedQuarterCircle() {
    const double h = std::sqrt(0.5);
    return testsupport::MakeCurve(3, {0, 0, 0, 1, 1, 1}, {{3, -1, 3, 1}, {3, 1, 3, h}, {1, 1, 3, 1}});
}
// A cubic whose first two poles coincide: no tangent at its start.
BCURVE_DATA* CuspedCubic() {
    return testsupport::MakePolynomialCurve(4, {0, 0, 0, 0, 1, 1, 1, 1}, {{0, 0, 0}, {0, 0, 0}, {1, 1, 0}, {2, 0, 0}});
}
BCURVE_DATA* Straight() { return testsupport::MakePolynomialCurve(2, {0, 0, 1, 1}, {{0, 0, 0}, {4, 0, 0}}); }

class Splarc : public ::testing::Test {
protected:
    void SetUp() override { EVC_set_curve_resolver(Resolve); }
    void TearDown() override {
        EVC_set_curve_resolver(nullptr);
        Curves().clear();
    }
    tag_t NewSpline(BCURVE_DATA* (*curve)()) {
        const tag_t tag = Spline::Create(scratch.Tag());
        Curves()[tag] = curve;
        return tag;
    }

    testsupport::ScratchPart scratch{"splarc.prt"};
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
};

TEST_F(Splarc, ACircularSplineAnswersItsCircleInTheFrame) {
    const tag_t spline = NewSpline(MovedQuarterCircle);
    double start = -1, end = -1;
    ASSERT_EQ(ANN_SPLARC_ask_curve_start_end(spline, &start, &end), 0);
    EXPECT_EQ(start, 0.0);
    EXPECT_EQ(end, 1.0);
    double centre[3], radius = 0;
    for (double t : {0.0, 0.3, 1.0}) {
        ASSERT_EQ(ANN_SPLARC_ask_center_radius(spline, t, identity, centre, &radius), 0);
        EXPECT_NEAR(radius, 2.0, 1e-12) << t;
        ExpectNear3(centre, 1, -1, 3, 1e-12);
    }
    // Rows X = (0, 1, 0), Y = (0, 0, 1), Z = (1, 0, 0): the centre's components are
    // its dot products with them.
    const double turned[9] = {0, 1, 0, 0, 0, 1, 1, 0, 0};
    ASSERT_EQ(ANN_SPLARC_ask_center_radius(spline, 0.5, turned, centre, &radius), 0);
    ExpectNear3(centre, -1, 3, 1, 1e-12);
}

TEST_F(Splarc, NoTangentOrNoBendingGivesRadiusZeroAtThePoint) {
    double centre[3], radius = -1;
    ASSERT_EQ(ANN_SPLARC_ask_center_radius(NewSpline(CuspedCubic), 0.0, identity, centre, &radius), 0);
    EXPECT_EQ(radius, 0.0);
    ExpectNear3(centre, 0, 0, 0, 0);
    // Further along the cusped cubic bends: the centre lies at the radius from its point.
    ASSERT_EQ(ANN_SPLARC_ask_center_radius(NewSpline(CuspedCubic), 0.5, identity, centre, &radius), 0);
    EXPECT_GT(radius, 0.0);
    radius = -1;
    ASSERT_EQ(ANN_SPLARC_ask_center_radius(NewSpline(Straight), 0.25, identity, centre, &radius), 0);
    EXPECT_EQ(radius, 0.0);
    ExpectNear3(centre, 1, 0, 0, 1e-15);
}

TEST_F(Splarc, ObjectsThatAreNoSplineAndBadParametersAreRefusedUntouched) {
    const tag_t line = Line::Create(scratch.Tag());
    const tag_t unresolved = Spline::Create(scratch.Tag());  // a spline entity whose curve nobody answers
    for (tag_t tag : {NULL_TAG, line, unresolved}) {
        double start = 7, end = 7, centre[3] = {7, 7, 7}, radius = 7;
        EXPECT_EQ(ANN_SPLARC_ask_curve_start_end(tag, &start, &end), ANN_SPLARC_ERR_NOT_A_SPLINE);
        EXPECT_EQ(ANN_SPLARC_ask_center_radius(tag, 0.5, identity, centre, &radius), ANN_SPLARC_ERR_NOT_A_SPLINE);
        EXPECT_EQ(start + end + radius, 21.0);
        ExpectNear3(centre, 7, 7, 7, 0);
    }
    double centre[3], radius = 7;
    EXPECT_EQ(ANN_SPLARC_ask_center_radius(NewSpline(Straight), std::nan(""), identity, centre, &radius),
              ANN_SPLARC_ERR_BAD_PARAMETER);
    EXPECT_EQ(radius, 7.0);
}

}  // namespace
