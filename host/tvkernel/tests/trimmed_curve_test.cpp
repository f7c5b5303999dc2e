// Trimmed curves: pieces keep the geometry and parameters of their curve, run
// through the seam of a periodic curve, outlive the curve, and refuse intervals
// that name no piece.
#include "tvkernel/tvkernel.h"

#include "testsupport/kernel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using testsupport::Circle;
using testsupport::Frame;

namespace {

constexpr double kPi = 3.14159265358979323846;

TK_VECTOR_s At(int curve, double t) {
    TK_VECTOR_s p[1];
    EXPECT_EQ(TK_CURVE_eval(curve, t, 0, p), TK_ERROR_no_errors);
    return p[0];
}

TEST(TkTrimmedCurve, PieceOfACircleKeepsClassParametersAndGeometry) {
    const int circle = Circle(Frame(1, 2, 3), 2.0);
    int piece = 0;
    ASSERT_EQ(TK_CURVE_make_trimmed(circle, 1.0, 2.5, &piece), TK_ERROR_no_errors);
    TK_CLASS_t cls = TK_CLASS_null;
    ASSERT_EQ(TK_ENTITY_ask_class(piece, &cls), TK_ERROR_no_errors);
    EXPECT_EQ(cls, TK_CLASS_circle);
    TK_CURVE_param_s param;
    ASSERT_EQ(TK_CURVE_ask_param(piece, &param), TK_ERROR_no_errors);
    EXPECT_DOUBLE_EQ(param.interval.value[0], 1.0);
    EXPECT_DOUBLE_EQ(param.interval.value[1], 2.5);
    EXPECT_EQ(param.periodic, TK_PARAM_periodic_no);
    const TK_VECTOR_s a = At(circle, 1.7);
    testsupport::ExpectNear3(At(piece, 1.7), a.coord[0], a.coord[1], a.coord[2], 1e-12);
    // The piece is a copy: it stays when its curve goes.
    ASSERT_EQ(TK_ENTITY_delete(1, &circle), TK_ERROR_no_errors);
    testsupport::ExpectNear3(At(piece, 1.7), a.coord[0], a.coord[1], a.coord[2], 1e-12);
    ASSERT_EQ(TK_ENTITY_delete(1, &piece), TK_ERROR_no_errors);
}

TEST(TkTrimmedCurve, ReversedIntervalOnAPeriodicCurveRunsThroughTheSeam) {
    const int circle = Circle(Frame(), 1.0);
    int piece = 0;
    ASSERT_EQ(TK_CURVE_make_trimmed(circle, 5.0, 1.0, &piece), TK_ERROR_no_errors);
    TK_INTERVAL_s interval;
    ASSERT_EQ(TK_CURVE_ask_interval(piece, &interval), TK_ERROR_no_errors);
    EXPECT_DOUBLE_EQ(interval.value[0], 5.0);
    EXPECT_NEAR(interval.value[1], 1.0 + 2 * kPi, 1e-12);
    // Past the seam the piece is where the circle is one period earlier.
    for (double t : {5.0, 6.0, 2 * kPi + 0.5, 1.0 + 2 * kPi}) {
        const TK_VECTOR_s p = At(piece, t);
        EXPECT_NEAR(p.coord[0], std::cos(t), 1e-12) << t;
        EXPECT_NEAR(p.coord[1], std::sin(t), 1e-12) << t;
    }
    double length = 0;
    ASSERT_EQ(TK_CURVE_find_length(piece, nullptr, &length, nullptr), TK_ERROR_no_errors);
    EXPECT_NEAR(length, 2 * kPi - 4.0, 1e-8);
    // A parameter beyond the piece is still refused.
    TK_VECTOR_s p[1];
    EXPECT_EQ(TK_CURVE_eval(piece, 2 * kPi + 1.5, 0, p), TK_ERROR_outside_range);
    TK_ENTITY_delete(1, &piece);
    TK_ENTITY_delete(1, &circle);
}

TEST(TkTrimmedCurve, RefusesIntervalsThatNameNoPiece) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const int circle = Circle(Frame(), 1.0);
    const int line = testsupport::Line({{0, 0, 0}}, {{1, 0, 0}});
    const int plane = testsupport::Plane(Frame());
    struct Case {
        const char* what;
        int curve;
        double t0, t1;
        TK_ERROR_t code;
    } cases[] = {
        {"not finite", circle, nan, 1.0, TK_ERROR_bad_value},
        {"empty", circle, 1.0, 1.0, TK_ERROR_bad_value},
        {"reversed on a line", line, 2.0, 1.0, TK_ERROR_bad_value},
        {"beyond the period", circle, 0.0, 7.0, TK_ERROR_outside_range},
        {"no curve", plane, 0.0, 1.0, TK_ERROR_wrong_class},
        {"no entity", 0, 0.0, 1.0, TK_ERROR_not_an_entity},
    };
    for (const Case& c : cases) {
        int piece = -1;
        EXPECT_EQ(TK_CURVE_make_trimmed(c.curve, c.t0, c.t1, &piece), c.code) << c.what;
        EXPECT_EQ(piece, 0) << c.what;
    }
    // A piece of a piece stays within it, and has no seam to run through.
    int piece = 0, inner = -1;
    ASSERT_EQ(TK_CURVE_make_trimmed(circle, 1.0, 3.0, &piece), TK_ERROR_no_errors);
    EXPECT_EQ(TK_CURVE_make_trimmed(piece, 0.5, 2.0, &inner), TK_ERROR_outside_range);
    EXPECT_EQ(TK_CURVE_make_trimmed(piece, 2.5, 1.5, &inner), TK_ERROR_bad_value);
    EXPECT_EQ(TK_CURVE_make_trimmed(circle, 0.0, 1.0, nullptr), TK_ERROR_null_argument);
    const int all[] = {circle, line, plane, piece};
    TK_ENTITY_delete(4, all);
}

}  // namespace
