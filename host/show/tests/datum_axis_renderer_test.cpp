// The decorations of datum axes: the arrow tip beyond the end as drawn, found
// from the stored end of an axis at model size and from the start and the screen
// length the reader answers for an axis at a fixed size, in boxes, selection
// and fits; axis types that are neither carry none.
#include <gtest/gtest.h>

#include "numera/mtx.h"
#include "show/datum_view.h"
#include "show/entity_display.h"
#include "show/screen_points.h"
#include "show/show.h"
#include "testsupport/expect.h"

using testsupport::ExpectNear3;

namespace {

constexpr double kClose = 1e-12;
constexpr tag_t kFixedAxis = 41;
constexpr double kFixedLength = 1.5;

// Answers the fixed length of one axis only.
bool ReadFixedLength(tag_t axis, double* screenLength) {
    if (axis != kFixedAxis) return false;
    *screenLength = kFixedLength;
    return true;
}

class DatumAxisDecorations : public ::testing::Test {
protected:
    void SetUp() override {
        DISP_set_active_view_scale(2.0);
        DatumAxisRenderer::SetFixedLengthReader(&ReadFixedLength);
    }
    void TearDown() override {
        DISP_set_active_view_scale(1.0);
        DatumAxisRenderer::SetFixedLengthReader(nullptr);
    }
    // The box an axis from (1, 0, 0) with its stored end at (1, 5, 0) takes from
    // its decorations alone.
    static BOX3_s DecorationBox(tag_t axis, int type, const MTX4_s* matrix = nullptr) {
        BOX3_s box;
        BOX3_init_empty(&box);
        DatumAxisRenderer::AdjustAxisBoxForDecorations(axis, type, start, storedEnd, along, matrix, nullptr, &box);
        return box;
    }
    static constexpr double start[3] = {1, 0, 0};
    static constexpr double storedEnd[3] = {1, 5, 0};
    static constexpr double along[3] = {0, 1, 0};
    const double tip = DatumAxisRenderer::kTipLength * 2.0;  // in model units at the scale 2
};

}  // namespace

TEST_F(DatumAxisDecorations, TheTipWidensTheBoxBeyondTheEndAsDrawn) {
    // At model size: beyond the stored end.
    BOX3_s box = DecorationBox(kFixedAxis, DatumAxisRenderer::kModelSizeAxis);
    EXPECT_NEAR(box.min_y, 5 + tip, kClose);
    EXPECT_NEAR(box.max_y, 5 + tip, kClose);
    EXPECT_EQ(box.min_x, 1.0);
    // At a fixed size: beyond the fixed screen length from the start, wherever the
    // stored end lies; through the view matrix.
    box = DecorationBox(kFixedAxis, DatumAxisRenderer::kFixedSizeAxis);
    EXPECT_NEAR(box.max_y, kFixedLength * 2.0 + tip, kClose);
    MTX4_s shift;
    MTX4_identity(&shift);
    shift.m[7] = 10;
    box = DecorationBox(kFixedAxis, DatumAxisRenderer::kFixedSizeAxis, &shift);
    EXPECT_NEAR(box.max_y, 10 + kFixedLength * 2.0 + tip, kClose);
    // A fixed axis whose length cannot be read, and another type: no tip.
    for (const auto& [axis, type] : {std::pair{kFixedAxis + 1, DatumAxisRenderer::kFixedSizeAxis},
                                     std::pair{kFixedAxis, 2}, std::pair{kFixedAxis, -1}}) {
        box = DecorationBox(axis, type);
        EXPECT_GT(box.min_y, box.max_y) << axis << " " << type;
    }
    DatumAxisRenderer::SetFixedLengthReader(nullptr);
    box = DecorationBox(kFixedAxis, DatumAxisRenderer::kFixedSizeAxis);
    EXPECT_GT(box.min_y, box.max_y);

    EXPECT_TRUE(DatumAxisRenderer::UseDecorations(DatumAxisRenderer::kModelSizeAxis));
    EXPECT_TRUE(DatumAxisRenderer::UseDecorations(DatumAxisRenderer::kFixedSizeAxis));
    EXPECT_FALSE(DatumAxisRenderer::UseDecorations(2));
}

// The end that selection tests is the end as drawn (the caller has placed a
// fixed axis's), moved on by the tip; another type leaves it.
TEST_F(DatumAxisDecorations, SelectionTestsTheEndOfTheTip) {
    for (const int type : {DatumAxisRenderer::kModelSizeAxis, DatumAxisRenderer::kFixedSizeAxis}) {
        double end[3] = {1, 3, 0};
        DatumAxisRenderer::AdjustAxisEndPointForDecorations(kFixedAxis, type, along, nullptr, end);
        ExpectNear3(end, 1, 3 + tip, 0, kClose);
    }
    double end[3] = {1, 3, 0};
    DatumAxisRenderer::AdjustAxisEndPointForDecorations(kFixedAxis, 2, along, nullptr, end);
    ExpectNear3(end, 1, 3, 0, 0);
}

// A fit takes the tip's end as a screen point: beyond the model length for an
// axis at model size, at the fixed length and the tip on from the start for a
// fixed one, so that the fit places it at the scale it settles on.
TEST_F(DatumAxisDecorations, FitsTakeTheTipsEnd) {
    const double slanted[3] = {0.48, 0.6, 0.64};
    const double reach = kFixedLength + DatumAxisRenderer::kTipLength;
    Orvo::Display::Fit fit;
    DatumAxisRenderer::AddDecoratedAxisScreenPointsToFit(kFixedAxis, DatumAxisRenderer::kModelSizeAxis, 5.0, start,
                                                         slanted, nullptr, nullptr, &fit);
    DatumAxisRenderer::AddDecoratedAxisScreenPointsToFit(kFixedAxis, DatumAxisRenderer::kFixedSizeAxis,
                                                         kFixedLength, start, slanted, nullptr, nullptr, &fit);
    DatumAxisRenderer::AddDecoratedAxisScreenPointsToFit(kFixedAxis, 2, 5.0, start, slanted, nullptr, nullptr, &fit);
    ASSERT_EQ(fit.ScreenPoints().size(), 2u);
    ExpectNear3(fit.ScreenPoints()[0].Anchor(), 1 + 2.4, 3, 3.2, kClose);
    const double k = DatumAxisRenderer::kTipLength;
    ExpectNear3(fit.ScreenPoints()[0].Offset(), k * 0.48, k * 0.6, k * 0.64, kClose);
    ExpectNear3(fit.ScreenPoints()[1].Anchor(), 1, 0, 0, 0);
    ExpectNear3(fit.ScreenPoints()[1].Offset(), reach * 0.48, reach * 0.6, reach * 0.64, kClose);
    for (const double scale : {2.0, 7.0}) {
        DISP_set_active_view_scale(scale);
        double at[3];
        fit.ScreenPoints()[1].ComputePositionInView(nullptr, at);
        ExpectNear3(at, 1 + reach * scale * 0.48, reach * scale * 0.6, reach * scale * 0.64, kClose);
    }
}
