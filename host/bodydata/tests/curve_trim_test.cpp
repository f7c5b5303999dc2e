// Trimming kernel curves: a piece over the interval, through the seam of a
// closed curve, and 0 for what names no piece.
#include "bodydata/curve_trim.h"

#include "testsupport/kernel.h"
#include "tvkernel/tvkernel.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

TEST(CurveTrim, PiecesOverTheIntervalAndThroughTheSeam) {
    const int circle = testsupport::Circle(testsupport::Frame(), 2.0);
    struct Case {
        double ki0, ki1, start, end;
    } cases[] = {{0.5, 2.0, 0.5, 2.0}, {6.0, 0.5, 6.0, 0.5 + 2 * kPi}};
    for (const Case& c : cases) {
        const int piece = crtrcu(circle, c.ki0, c.ki1);
        ASSERT_NE(piece, 0);
        EXPECT_NE(piece, circle);
        TK_INTERVAL_s interval;
        ASSERT_EQ(TK_CURVE_ask_interval(piece, &interval), TK_ERROR_no_errors);
        EXPECT_NEAR(interval.value[0], c.start, 1e-12);
        EXPECT_NEAR(interval.value[1], c.end, 1e-12);
        TK_VECTOR_s p[1];
        ASSERT_EQ(TK_CURVE_eval(piece, c.end, 0, p), TK_ERROR_no_errors);
        testsupport::ExpectNear3(p[0], 2 * std::cos(c.ki1), 2 * std::sin(c.ki1), 0, 1e-12);
        TK_ENTITY_delete(1, &piece);
    }
    const int line = testsupport::Line({{0, 0, 0}}, {{0, 1, 0}});
    EXPECT_EQ(crtrcu(line, 3.0, 1.0), 0);    // a line has no seam
    EXPECT_EQ(crtrcu(circle, 1.0, 1.0), 0);  // empty
    EXPECT_EQ(crtrcu(0, 0.0, 1.0), 0);       // no curve
    const int all[] = {circle, line};
    TK_ENTITY_delete(2, all);
}

}  // namespace
