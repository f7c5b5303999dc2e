// Boxes that refuse invalid points, the rectangle area's tests in both modes
// (segments that cross it without an end inside, a view that turns the model),
// and attention points on segments and curves.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "calculus/evaluator.h"
#include "numera/mtx.h"
#include "show/show.h"

namespace {

TEST(Boxes, GrowFromEmptyAndRefuseInvalidPoints) {
    BOX3_s box;
    BOX3_init_empty(&box);
    EXPECT_TRUE(BOX3_is_empty(&box));
    const double a[3] = {1, -2, 3}, b[3] = {-1, 4, 3};
    ASSERT_TRUE(BOX3_expand_in_displayed_part(&box, a));
    EXPECT_FALSE(BOX3_is_empty(&box));  // a single point is a box
    ASSERT_TRUE(BOX3_expand_in_displayed_part(&box, b));
    const double bad[3] = {0, std::numeric_limits<double>::quiet_NaN(), 0};
    EXPECT_FALSE(BOX3_expand_in_displayed_part(&box, bad));
    // The limits are low and high per axis: x -1 to 1, y -2 to 4, z 3 to 3. The refused point has
    // a z of 0, which would have pulled the low z down had its valid coordinates been taken, so
    // the comparison also shows that a refusal changes nothing.
    const BOX3_s expected{-1, 1, -2, 4, 3, 3};
    EXPECT_EQ(std::memcmp(&box, &expected, sizeof box), 0);
}

// A segment with the answer expected in each mode. Inside mode rejects a segment that leaves the
// area but cannot accept on one that stays in, as another may still leave; crossing mode accepts
// at the first touch and leaves a miss undecided.
struct Case {
    const char* what;
    double a[3], b[3];
    int inside;    // segment test, inside mode
    int crossing;  // segment test, crossing mode
};

TEST(RectangleArea, SegmentAndPointTestsInBothModes) {
    SEL_rectangle_area_s area{};
    MTX4_identity(&area.view);
    area.low[0] = 0, area.low[1] = 0, area.high[0] = 2, area.high[1] = 1;
    // The diagonal case keeps x + y at 3.5 while the corner (2, 1) reaches only 3, so it misses
    // although its extent overlaps the rectangle's.
    const Case cases[] = {
        {"wholly inside", {0.5, 0.5, 7}, {1.5, 0.2, -3}, SEL_AREA_UNDECIDED, SEL_AREA_IN},
        {"one end out", {1, 0.5, 0}, {3, 0.5, 0}, SEL_AREA_OUT, SEL_AREA_IN},
        {"through, no end inside", {-1, 0.5, 0}, {3, 0.5, 0}, SEL_AREA_OUT, SEL_AREA_IN},
        {"diagonal past a corner", {1.5, 2, 0}, {3, 0.5, 0}, SEL_AREA_OUT, SEL_AREA_UNDECIDED},
        {"along a side, outside", {-1, 1.5, 0}, {3, 1.5, 0}, SEL_AREA_OUT, SEL_AREA_UNDECIDED},
        {"on the edge", {-1, 1, 0}, {3, 1, 0}, SEL_AREA_OUT, SEL_AREA_IN},
        {"a point outside", {5, 5, 0}, {5, 5, 0}, SEL_AREA_OUT, SEL_AREA_UNDECIDED},
    };
    for (int mode : {SEL_AREA_MODE_INSIDE, SEL_AREA_MODE_CROSSING}) {
        SEL_area_test_context_s context;
        SEL_init_rectangle_context(&context, &area, mode);
        // This settles what the segments left undecided: in inside mode none went out, so the
        // answer is true; in crossing mode none touched, so it is false.
        EXPECT_EQ(context.closing_test(&context, 0, context.mode), mode == SEL_AREA_MODE_INSIDE);
        for (const Case& c : cases) {
            SEL_segment_scratch_s scratch{};
            EXPECT_EQ(context.segment_test(&context, c.a, c.b, &scratch),
                      mode == SEL_AREA_MODE_INSIDE ? c.inside : c.crossing)
                << c.what << " mode " << mode;
        }
        const double in[3] = {1, 0.5, 0}, out[3] = {1, 5, 0};
        EXPECT_EQ(context.point_test(&context, in), mode == SEL_AREA_MODE_INSIDE ? SEL_AREA_UNDECIDED : SEL_AREA_IN);
        EXPECT_EQ(context.point_test(&context, out), mode == SEL_AREA_MODE_INSIDE ? SEL_AREA_OUT : SEL_AREA_UNDECIDED);
    }
    // A view looking along X: the model's (y, z) become the view's (x, y).
    const double rows[16] = {0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1};
    std::copy(rows, rows + 16, area.view.m);
    SEL_area_test_context_s context;
    SEL_init_rectangle_context(&context, &area, SEL_AREA_MODE_CROSSING);
    // The view takes this point to (1.5, 0.5), within 0 to 2 by 0 to 1. Tested on its model x of
    // 100 it would miss.
    const double seen[3] = {100, 1.5, 0.5};
    EXPECT_EQ(context.point_test(&context, seen), SEL_AREA_IN);
}

TEST(AttentionPoints, NearestPointOfASegmentAndOfACurve) {
    const double cursor[3] = {4, 1, 0};
    DSS_attention_point_context_s context;
    DSS_init_attention_point_context(&context, cursor);
    const double a[3] = {0, 0, 0}, b[3] = {2, 0, 0};
    ASSERT_TRUE(context.segment(a, b, &context));
    EXPECT_DOUBLE_EQ(context.point[0], 2.0);  // beyond the end: the end
    // A segment of zero length gives no direction to project on; its one point is the answer.
    ASSERT_TRUE(context.segment(a, a, &context));
    EXPECT_DOUBLE_EQ(context.point[0], 0.0);

    // The line runs along y at x = 0, so the cursor (4, 1, 0) has its nearest point at (0, 1, 0).
    const double start[3] = {0, -5, 0}, end[3] = {0, 5, 0};
    CALC_CURVE_struct_s* line = ev03p1(ev03p0(start, end));
    ASSERT_TRUE(context.curve(line, &context));
    EXPECT_NEAR(context.point[1], 1.0, 1e-12);
    EXPECT_NEAR(context.point[0], 0.0, 1e-12);
    evcrvf(line);
    EXPECT_FALSE(context.curve(nullptr, &context));
}

}  // namespace
