// The plane symbol, screen points placed at the active view's scale, the fit's
// box of screen points, and the recorded polylines of both drawing paths.
#include <gtest/gtest.h>

#include <cmath>

#include "numera/mtx.h"
#include "numera/vec.h"
#include "show/datum_view.h"
#include "show/entity_display.h"
#include "show/screen_points.h"

namespace {

double Dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

}  // namespace

// The symbol of a tilted normal: points 0 to 4 and 7 lie in the plane through the
// anchor, the square's sides have the size and meet square, point 5 stands the
// size off the plane along the normal; a zero or non-finite normal writes nothing.
TEST(ScreenPoints, PlaneSymbol) {
    const double anchor[3] = {1, -2, 3}, normal[3] = {1, 2, 2};
    const double unit[3] = {1.0 / 3, 2.0 / 3, 2.0 / 3};
    double p[8][3];
    ASSERT_EQ(dd0461(anchor, normal, 0.3, p), 0);
    const auto rel = [&](int i, double out[3]) {
        for (int d = 0; d < 3; ++d) out[d] = p[i][d] - anchor[d];
    };
    double v[3];
    for (int i : {0, 1, 2, 3, 4, 7}) {
        rel(i, v);
        EXPECT_NEAR(Dot(v, unit), 0.0, 1e-15) << i;
    }
    double x[3], y[3];
    rel(0, x);
    rel(7, y);
    EXPECT_NEAR(std::sqrt(Dot(x, x)), 0.3, 1e-15);
    EXPECT_NEAR(std::sqrt(Dot(y, y)), 0.3, 1e-15);
    EXPECT_NEAR(Dot(x, y), 0.0, 1e-15);
    rel(2, v);
    for (int d = 0; d < 3; ++d) EXPECT_NEAR(v[d], x[d] + y[d], 1e-15);
    double tip[3];
    for (int d = 0; d < 3; ++d) tip[d] = p[5][d] - p[4][d];
    for (int d = 0; d < 3; ++d) EXPECT_NEAR(tip[d], 0.3 * unit[d], 1e-15);

    double untouched[8][3] = {};
    const double zero[3] = {0, 0, 0}, bad[3] = {NAN, 0, 1};
    EXPECT_EQ(dd0461(anchor, zero, 0.3, untouched), 1);
    EXPECT_EQ(dd0461(anchor, bad, 0.3, untouched), 1);
    EXPECT_EQ(dd0461(anchor, normal, INFINITY, untouched), 1);
    EXPECT_EQ(untouched[5][2], 0.0);
}

// A screen point lies its offset's screen length times the view's model length
// per screen unit from its anchor; a zero offset is the anchor. The fit's box
// takes every point through the view matrix.
TEST(ScreenPoints, PlacedAtTheViewScaleAndFitted) {
    ASSERT_TRUE(DISP_set_active_view_scale(2.5));
    const double anchor[3] = {1, 1, 1}, offset[3] = {0, 3, 4}, zero[3] = {0, 0, 0}, along[3] = {1, 0, 0};
    double at[3];
    Orvo::Display::ScreenPoint(anchor, offset).ComputePositionInView(nullptr, at);
    EXPECT_NEAR(at[1], 1 + 7.5, 1e-14);
    EXPECT_NEAR(at[2], 1 + 10.0, 1e-14);
    Orvo::Display::ScreenPoint(anchor, zero).ComputePositionInView(nullptr, at);
    EXPECT_EQ(at[0], 1.0);

    Orvo::Display::Fit fit;
    fit.AddScreenPoint(Orvo::Display::ScreenPoint(anchor, offset));
    fit.AddScreenPoint(Orvo::Display::ScreenPoint(anchor, along, -2.0));
    MTX4_s shift;
    MTX4_identity(&shift);
    shift.m[3] = 100;
    DSS_FIT_box_s box;
    DSS_FIT_init_box(&box);
    fit.WidenBox(nullptr, &shift, &box);
    EXPECT_NEAR(box.low[0], 100 + 1 - 5.0, 1e-13);
    EXPECT_NEAR(box.high[0], 101, 1e-13);
    EXPECT_NEAR(box.high[2], 11, 1e-13);
    EXPECT_NEAR(MDPCOM_ask_VWSCAL(), 1 / 2.5, 1e-15);
    DISP_set_active_view_scale(1.0);
}

// Fixed-size polylines keep their anchor, offsets, pens and the font set before;
// the older path's placement sets the reference point; non-finite input draws
// nothing.
TEST(ScreenPoints, RecordedPolylines) {
    DSS_regen_context_s context;
    DSS_PRIM_set_line_font(&context, 1);
    const double anchor[3] = {4, 5, 6};
    const double offsets[2][3] = {{0, 0, 0}, {1, 0, 0}};
    const int pens[2] = {0, 1};
    EXPECT_EQ(DSS_PRIM_draw_fixed_size_polyline(&context, anchor, nullptr, 0.0, 2, offsets, pens), 1);
    ASSERT_EQ(context.primitives.size(), 1u);
    const DSS_primitive_s& p = context.primitives[0];
    EXPECT_EQ(p.kind, DSS_PRIM_FIXED_SIZE_POLYLINE);
    EXPECT_EQ(p.points[0][2], 6.0);
    EXPECT_EQ(p.vertices, (std::vector<double>{0, 0, 0, 1, 0, 0}));
    EXPECT_EQ(p.pens, (std::vector<int>{0, 1}));
    EXPECT_EQ(p.line_font, 1);

    EXPECT_EQ(ds3010(&context, anchor), 1);
    EXPECT_EQ(context.reference_point[1], 5.0);
    const double bad[3] = {0, NAN, 0};
    EXPECT_EQ(ds3010(&context, bad), 0);
    EXPECT_EQ(ds2046(&context, 2, offsets, pens), 1);
    EXPECT_EQ(context.primitives.back().kind, DSS_PRIM_POLYLINE);
    const double badOffsets[2][3] = {{0, 0, 0}, {INFINITY, 0, 0}};
    EXPECT_EQ(ds2046(&context, 2, badOffsets, pens), 0);
    EXPECT_EQ(context.primitives.size(), 2u);
}
