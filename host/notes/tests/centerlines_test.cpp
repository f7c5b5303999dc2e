// Centreline marks of B-curves and the centre of a drafting spline-arc.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "calculus/evaluator.h"
#include "notes/annotations.h"
#include "notes/centerlines.h"
#include "notes/splarc.h"
#include "notes/splarc_center.h"
#include "testsupport/entities.h"
#include "testsupport/errors.h"
#include "testsupport/expect.h"
#include "testsupport/part.h"
#include "testsupport/records.h"

using namespace Orvo;
using testsupport::ExpectNear3;

namespace {

using Spline = testsupport::TypedEntity<9>;
using Line = testsupport::TypedEntity<3>;

// The quarter circle of radius 2 about (1, -1, 3), and a straight spline.
BCURVE_DATA* MovedQuarterCircle() {
    // The square root of 0.5 is the cosine of half the quarter's angle, 45 degrees. With this
    // weight on the middle pole the rational quadratic is an exact circular arc, not an
    // approximation.
    const double h = std::sqrt(0.5);
    return testsupport::MakeCurve(3, {0, 0, 0, 1, 1, 1}, {{3, -1, 3, 1}, {3, 1, 3, h}, {1, 1, 3, 1}});
}
// Its second derivative is zero, so the cross product with the first vanishes and
// ANN_SPLARC_ask_center_radius answers radius 0.
BCURVE_DATA* Straight() { return testsupport::MakePolynomialCurve(2, {0, 0, 1, 1}, {{0, 0, 0}, {4, 0, 0}}); }

// Globals, because the resolver is a plain function that receives nothing but a tag. A test sets
// them after creating its splines.
tag_t g_circle = NULL_TAG, g_straight = NULL_TAG;
CALC_CURVE_struct_s* Resolve(unsigned tag) {
    if (tag == g_circle) return ev09p1(MovedQuarterCircle());
    if (tag == g_straight) return ev09p1(Straight());
    return nullptr;
}

class Centerlines : public ::testing::Test {
protected:
    void SetUp() override { EVC_set_curve_resolver(Resolve); }
    void TearDown() override {
        // Tags left behind could match an entity of a later test.
        EVC_set_curve_resolver(nullptr);
        g_circle = g_straight = NULL_TAG;
    }
    testsupport::ScratchPart scratch{"centerlines.prt"};
};

TEST_F(Centerlines, MarksOfBCurves) {
    const tag_t curve = Spline::Create(scratch.Tag()), line = Line::Create(scratch.Tag());
    double s[3] = {7, 7, 7}, e[3] = {7, 7, 7};
    EXPECT_EQ(Annot::AskTypeOfCurve(curve, s, e), Annot::kNotACenterline);
    const double a[3] = {0, 0, 0}, b[3] = {0, 0, 5};
    Annot::SetTypeOfCurve(curve, Annot::kCenterlineLinear, a, b);
    EXPECT_EQ(Annot::AskTypeOfCurve(curve, s, e), Annot::kCenterlineLinear);
    ExpectNear3(e, 0, 0, 5, 0);
    // Null points are accepted here because only a linear mark reads them. The call also replaces
    // the linear mark set before.
    Annot::SetTypeOfCurve(curve, Annot::kCenterlineCentreMark, nullptr, nullptr);
    // The linear query above wrote 0 into s[0], so it is set to 7 again to show that this query
    // writes nothing.
    s[0] = 7;
    EXPECT_EQ(Annot::AskTypeOfCurve(curve, s, e), Annot::kCenterlineCentreMark);
    EXPECT_EQ(s[0], 7.0);  // no points for a circular mark
    Annot::SetTypeOfCurve(curve, Annot::kNotACenterline, nullptr, nullptr);
    EXPECT_EQ(Annot::AskTypeOfCurve(curve, s, e), Annot::kNotACenterline);

    const double nan[3] = {std::numeric_limits<double>::quiet_NaN(), 0, 0};
    EXPECT_EQ(testsupport::CodeOf([&] { Annot::SetTypeOfCurve(line, Annot::kCenterlineLinear, a, b); }),
              ANN_ERR_BAD_DATA);
    EXPECT_EQ(testsupport::CodeOf([&] { Annot::SetTypeOfCurve(curve, 3, a, b); }), ANN_ERR_BAD_DATA);
    // The curve has no mark at this point, so the query below also proves that the refused call
    // stored none.
    EXPECT_EQ(testsupport::CodeOf([&] { Annot::SetTypeOfCurve(curve, Annot::kCenterlineLinear, a, nan); }),
              ANN_ERR_BAD_DATA);
    EXPECT_EQ(Annot::AskTypeOfCurve(curve, s, e), Annot::kNotACenterline);
    EXPECT_EQ(Annot::AskTypeOfCurve(line, s, e), Annot::kNotACenterline);
}

// The centre of the circle the spline follows; a straight spline has none.
TEST_F(Centerlines, SplineArcCentres) {
    g_circle = Spline::Create(scratch.Tag());
    g_straight = Spline::Create(scratch.Tag());
    double c[3] = {7, 7, 7};
    // The centre is taken at the middle of the range 0 to 1, at 0.5, where the circle of curvature
    // is the circle itself.
    ASSERT_EQ(ANN_SPLARC_ask_center_of_splarc(g_circle, NULL_TAG, c), 0);
    ExpectNear3(c, 1, -1, 3, 1e-12);
    c[0] = 7;
    // The straight spline gets as far as radius 0 and is refused then; the line is refused already
    // when its range is asked. Both answer the same code and leave c alone.
    EXPECT_EQ(ANN_SPLARC_ask_center_of_splarc(g_straight, NULL_TAG, c), ANN_SPLARC_ERR_NOT_A_SPLINE);
    EXPECT_EQ(ANN_SPLARC_ask_center_of_splarc(Line::Create(scratch.Tag()), NULL_TAG, c), ANN_SPLARC_ERR_NOT_A_SPLINE);
    EXPECT_EQ(c[0], 7.0);
}

}  // namespace
