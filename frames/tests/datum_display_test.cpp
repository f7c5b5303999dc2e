// What the display asks of datum axes and datum planes: boxes at model size and
// at a fixed screen size, the order of the selection tests, attention points
// (the plane's side from corner 4 to corner 1 untried), visual tags, and the
// screen points of fits, which the display places at whatever scale it settles on.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "startup/startup.h"
#include "docu/part.h"
#include "frames/DAXIS.h"
#include "frames/DPLANE.h"
#include "frames/daxis.h"
#include "frames/dplane.h"
#include "numera/mtx.h"
#include "show/datum_view.h"
#include "show/entity_display.h"
#include "show/screen_points.h"
#include "show/show.h"
#include "show/views.h"
#include "testsupport/expect.h"
#include "testsupport/part.h"

using namespace Orvo;
using testsupport::ExpectNear3;

namespace {

constexpr double kClose = 1e-12;
using Point = std::array<double, 3>;

// A selection area that records the points it is asked about and decides
// `SEL_AREA_IN` at the point numbered `hitAt` (none when -1).
struct RecordingArea {
    SEL_area_test_context_s context{&PointTest, nullptr, &Closing, SEL_AREA_MODE_CROSSING, this};
    std::vector<Point> asked;
    int hitAt = -1;

    static int PointTest(SEL_area_test_context_s* context, const double p[3]) {
        auto* self = static_cast<RecordingArea*>(context->data);
        self->asked.push_back({p[0], p[1], p[2]});
        return static_cast<int>(self->asked.size()) - 1 == self->hitAt ? SEL_AREA_IN : SEL_AREA_UNDECIDED;
    }
    static bool Closing(SEL_area_test_context_s*, int, int) { return false; }
};

// An attention context whose segment routine records each segment and finds nothing.
struct RecordingAttention {
    DSS_attention_point_context_s context{nullptr, &Segment, {}, {}, this};
    std::vector<std::pair<Point, Point>> segments;

    static bool Segment(const double a[3], const double b[3], DSS_attention_point_context_s* context) {
        static_cast<RecordingAttention*>(context->data)
            ->segments.push_back({Point{a[0], a[1], a[2]}, Point{b[0], b[1], b[2]}});
        return false;
    }
};

class DatumDisplay : public ::testing::Test {
protected:
    static void SetUpTestSuite() { LIBFIGUR_init_zwufun(); }
    void SetUp() override {
        DISP_set_active_view_scale(3.0);
        DSS_FIT_set_include_screen_size_geometry(true);
    }
    void TearDown() override {
        DISP_set_active_view_scale(1.0);
        DSS_FIT_set_include_screen_size_geometry(true);
        DSS_VIEW_close_all();
    }
    static BOX3_s EmptyBox() {
        BOX3_s box;
        BOX3_init_empty(&box);
        return box;
    }

    testsupport::ScratchPart part{"datum_display.prt"};
    VIEW_base* view = DSS_VIEW_open("datum display");
};

}  // namespace

TEST_F(DatumDisplay, AxisAtModelAndAtFixedSize) {
    const tag_t tag = DAXIS_create_doubles(part.Tag(), SO_update_within_modeling, {0, 0, 0}, {2, 0, 0});
    auto* axis = OM::TagToPointer<DAXIS>(tag);
    // The arrow tip of the decorations runs 0.1 screen units (of 3 model units)
    // on from the end as drawn.
    const double tip = DatumAxisRenderer::kTipLength * 3.0;
    BOX3_s box = EmptyBox();
    EXPECT_TRUE(axis->ask_box_in_view(view, nullptr, &box));
    EXPECT_EQ(box.min_x, 0.0);
    EXPECT_NEAR(box.max_x, 2.0 + tip, kClose);
    box = EmptyBox();
    EXPECT_TRUE(axis->ask_box_in_view(nullptr, nullptr, &box));
    EXPECT_EQ(box.max_x, 2.0);

    // Fixed: 1.4 screen units of 3 model units each along the projected axis,
    // and the tip beyond; nothing beyond the start without a view; with
    // screen-sized geometry left out of fits, the start and the decorations only.
    DAXIS_set_fixed_flag(tag, true);
    box = EmptyBox();
    EXPECT_TRUE(axis->ask_box_in_view(view, nullptr, &box));
    EXPECT_NEAR(box.max_x, 1.4 * 3.0 + tip, kClose);
    box = EmptyBox();
    EXPECT_TRUE(axis->ask_box_in_view(nullptr, nullptr, &box));
    EXPECT_EQ(box.max_x, 0.0);
    DSS_FIT_set_include_screen_size_geometry(false);
    box = EmptyBox();
    EXPECT_TRUE(axis->ask_box_in_view(view, nullptr, &box));
    EXPECT_EQ(box.min_x, 0.0);
    EXPECT_NEAR(box.max_x, 1.4 * 3.0 + tip, kClose);

    // The model distance is laid along the projected direction: a view that
    // halves x sees the same distance, not the projected one.
    DSS_FIT_set_include_screen_size_geometry(true);
    MTX4_s halve;
    MTX4_identity(&halve);
    halve.m[0] = 0.5;
    box = EmptyBox();
    EXPECT_TRUE(axis->ask_box_in_view(view, &halve, &box));
    EXPECT_NEAR(box.max_x, 1.4 * 3.0, kClose);

    // Selection: start, end (at the fixed length, moved on by the tip), midpoint;
    // the first hit ends it.
    RecordingArea area;
    EXPECT_FALSE(axis->ask_in_selection_area(&area.context));
    ASSERT_EQ(area.asked.size(), 3u);
    EXPECT_NEAR(area.asked[1][0], 1.4 * 3.0 + tip, kClose);
    EXPECT_NEAR(area.asked[2][0], (1.4 * 3.0 + tip) / 2, kClose);
    RecordingArea hit;
    hit.hitAt = 1;
    EXPECT_TRUE(axis->ask_in_selection_area(&hit.context));
    EXPECT_EQ(hit.asked.size(), 2u);
    // An axis along (0, 0.6, 0.8) from (1, 2, 3): at model size its stored end,
    // fixed its end at the fixed length, each moved on by the tip.
    const tag_t slanted = DAXIS_create_doubles(part.Tag(), SO_update_within_modeling, {1, 2, 3}, {1, 5, 7});
    for (const double reach : {5.0 + tip, 1.4 * 3.0 + tip}) {
        SCOPED_TRACE(reach);
        RecordingArea asked;
        OM::TagToPointer<DAXIS>(slanted)->ask_in_selection_area(&asked.context);
        ASSERT_EQ(asked.asked.size(), 3u);
        ExpectNear3(asked.asked[0].data(), 1, 2, 3, 0);
        ExpectNear3(asked.asked[1].data(), 1, 2 + 0.6 * reach, 3 + 0.8 * reach, kClose);
        ExpectNear3(asked.asked[2].data(), 1, 2 + 0.3 * reach, 3 + 0.4 * reach, kClose);
        DAXIS_set_fixed_flag(slanted, true);
    }

    // The attention point is the end; the cursor and the caller's data stay as handed.
    int owner = 0;
    DSS_attention_point_context_s attention{nullptr, nullptr, {7, 8, 9}, {}, &owner};
    EXPECT_TRUE(axis->ask_attention_point(&attention));
    ExpectNear3(attention.point, 2, 0, 0, 0);
    ExpectNear3(attention.cursor, 7, 8, 9, 0);
    EXPECT_EQ(attention.data, &owner);
    VisualTagPlacement tagged;
    EXPECT_TRUE(axis->AskVisualTagPositioning(&tagged));
    ExpectNear3(tagged.GetPosition().data(), 0, 0, 0, 0);
    ExpectNear3(tagged.Direction().data(), -2, 0, 0, 0);
    VisualTagPlacement other(tag + 1);
    EXPECT_FALSE(axis->AskVisualTagPositioning(&other));
}

TEST_F(DatumDisplay, PlaneCornersSelectionAttentionAndTags) {
    MTX3_s identity;
    MTX3_identity(&identity);
    const tag_t tag = DPLANE_create_doubles(part.Tag(), SO_update_within_modeling, {0, 0, 0}, identity);
    auto* plane = OM::TagToPointer<DPLANE>(tag);

    // Corners 3, 2, 1 as points, then sides (3, 4), (2, 3), (1, 2): a cursor near
    // side (4, 1) finds nothing there.
    RecordingAttention attention;
    EXPECT_FALSE(plane->ask_attention_point(&attention.context));
    const Point c1{0, 0, 0}, c2{1, 0, 0}, c3{1, 1, 0}, c4{0, 1, 0};
    const std::vector<std::pair<Point, Point>> tried = {{c3, c3}, {c2, c2}, {c1, c1}, {c3, c4}, {c2, c3}, {c1, c2}};
    EXPECT_EQ(attention.segments, tried);

    RecordingArea area;
    EXPECT_FALSE(plane->ask_in_selection_area(&area.context));
    ASSERT_EQ(area.asked.size(), 8u);
    EXPECT_EQ(area.asked[7], (Point{0, 0.5, 0}));  // the midpoint of side (4, 1) last

    VisualTagPlacement tagged;
    EXPECT_TRUE(plane->AskVisualTagPositioning(&tagged));
    ExpectNear3(tagged.GetPosition().data(), 0, 0, 0, 0);
    ExpectNear3(tagged.Direction().data(), -1, -1, 0, 0);
    ExpectNear3(tagged.Normal().data(), 0, 0, 1, 0);

    // Fixed: each corner a screen length of 1 from the point (the corner on the
    // point stays there).
    DPLANE_set_fixed_flag(tag, true);
    BOX3_s box = EmptyBox();
    EXPECT_TRUE(plane->ask_box_in_view(view, nullptr, &box));
    EXPECT_NEAR(box.max_x, 3.0, kClose);
    EXPECT_NEAR(box.max_y, 3.0, kClose);
    RecordingArea fixedArea;
    plane->ask_in_selection_area(&fixedArea.context);
    EXPECT_NEAR(fixedArea.asked[2][0], 3.0 / std::sqrt(2.0), kClose);
    box = EmptyBox();
    EXPECT_TRUE(plane->ask_box_in_view(nullptr, nullptr, &box));
    EXPECT_EQ(box.max_x, 0.0);
}

// Visual tags of a plane whose corners lie off its point: at model size at
// corner 1, looking out along (c1 - c2) + (c1 - c4), with the normal; fixed at
// its point, along its normal, with no second direction.
TEST_F(DatumDisplay, PlaneTagsAtCornerOneOrFixedAtThePointAlongTheNormal) {
    const MTX3_s tilted{{0, 1, 0, 0, 0, 1, 1, 0, 0}};  // rows X, Y, Z: the normal along x
    const tag_t tag = DPLANE_create_doubles(part.Tag(), SO_update_within_modeling, {5, 6, 7}, tilted);
    const double corners[4][3] = {{5, 4, 3}, {5, 6, 3}, {5, 6, 5}, {5, 4, 5}};
    DPLANE_set_end_points(tag, corners);
    auto* plane = OM::TagToPointer<DPLANE>(tag);
    VisualTagPlacement atCorner;
    EXPECT_TRUE(plane->AskVisualTagPositioning(&atCorner));
    ExpectNear3(atCorner.GetPosition().data(), 5, 4, 3, 0);
    ExpectNear3(atCorner.Direction().data(), 0, -2, -2, 0);
    ExpectNear3(atCorner.Normal().data(), 1, 0, 0, 0);

    DPLANE_set_fixed_flag(tag, true);
    VisualTagPlacement fixed;
    EXPECT_TRUE(plane->AskVisualTagPositioning(&fixed));
    ExpectNear3(fixed.GetPosition().data(), 5, 6, 7, 0);
    ExpectNear3(fixed.Direction().data(), 1, 0, 0, 0);
    ExpectNear3(fixed.Normal().data(), 0, 0, 0, 0);
    VisualTagPlacement other(tag + 1);
    EXPECT_FALSE(plane->AskVisualTagPositioning(&other));
}

// A fixed plane of a datum coordinate system is drawn as the quarter square of
// side s along X and Y, which its selection and fit take (below). Its box takes
// its point and, along their projections, the model lengths of s along its Y and
// Z rows and of one screen unit along its unit diagonal. Its visual tag looks
// along -(X + Y).
TEST_F(DatumDisplay, DatumCsysPlaneBoxSelectionAndTag) {
    const MTX3_s tilted{{0, 1, 0, 0, 0, 1, 1, 0, 0}};  // X along y, Y along z, Z along x
    const tag_t tag = DPLANE_create_doubles(part.Tag(), SO_update_within_modeling, {1, 2, 3}, tilted);
    DPLANE_set_fixed_flag(tag, true);
    DPLANE_set_datum_csys_plane(tag, true);
    auto* plane = OM::TagToPointer<DPLANE>(tag);
    const double side = DPLANE_ask_datum_csys_plane_size(1.0) * 3.0;  // 3 model units a screen unit
    const double diagonal = 3.0 / std::sqrt(2.0);

    BOX3_s box = EmptyBox();
    EXPECT_TRUE(plane->ask_box_in_view(view, nullptr, &box));
    const std::array<double, 6> expected = {1, 1 + side, 2, 2 + diagonal, 3, 3 + std::max(side, diagonal)};
    const std::array<double, 6> got = {box.min_x, box.max_x, box.min_y, box.max_y, box.min_z, box.max_z};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(got[i], expected[i], kClose) << i;
    // The model lengths are laid along the projected directions: a view that
    // halves x moves the point but not the reach along the Z row.
    MTX4_s halve;
    MTX4_identity(&halve);
    halve.m[0] = 0.5;
    box = EmptyBox();
    EXPECT_TRUE(plane->ask_box_in_view(view, &halve, &box));
    EXPECT_NEAR(box.min_x, 0.5, kClose);
    EXPECT_NEAR(box.max_x, 0.5 + side, kClose);

    RecordingArea area;
    plane->ask_in_selection_area(&area.context);
    ASSERT_EQ(area.asked.size(), 8u);
    EXPECT_EQ(area.asked[0], (Point{1, 2, 3}));
    ExpectNear3(area.asked[1].data(), 1, 2 + side, 3, kClose);
    ExpectNear3(area.asked[2].data(), 1, 2 + side, 3 + side, kClose);
    ExpectNear3(area.asked[3].data(), 1, 2, 3 + side, kClose);

    VisualTagPlacement tagged;
    plane->AskVisualTagPositioning(&tagged);
    ExpectNear3(tagged.GetPosition().data(), 1, 2, 3, 0);
    ExpectNear3(tagged.Direction().data(), 0, -1, -1, 0);

    // Rows off every coordinate axis, Y, Z and X + Y all rising in x: the point
    // alone bounds x from below.
    const double r2 = std::sqrt(2.0), r3 = std::sqrt(3.0), r6 = std::sqrt(6.0);
    const MTX3_s turned{{-1 / r6, -1 / r6, 2 / r6, 1 / r2, -1 / r2, 0, 1 / r3, 1 / r3, 1 / r3}};
    DPLANE_set_matrix(tag, turned);
    const double* x = turned.m;
    const double* y = turned.m + 3;
    const double* z = turned.m + 6;
    const double xy[3] = {x[0] + y[0], x[1] + y[1], x[2] + y[2]};
    const double xyLength = std::sqrt(xy[0] * xy[0] + xy[1] * xy[1] + xy[2] * xy[2]);
    std::array<double, 6> reach = {1, 1, 2, 2, 3, 3};  // min x, max x, min y, ...
    for (const auto& [d, length] : {std::pair<const double*, double>{y, side}, {z, side}, {xy, 3.0 / xyLength}})
        for (int i = 0; i < 3; ++i) {
            reach[2 * i] = std::min(reach[2 * i], (i + 1) + length * d[i]);
            reach[2 * i + 1] = std::max(reach[2 * i + 1], (i + 1) + length * d[i]);
        }
    box = EmptyBox();
    EXPECT_TRUE(plane->ask_box_in_view(view, nullptr, &box));
    const std::array<double, 6> turnedBox = {box.min_x, box.max_x, box.min_y, box.max_y, box.min_z, box.max_z};
    EXPECT_EQ(turnedBox[0], 1.0);
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(turnedBox[i], reach[i], kClose) << i;
    plane->AskVisualTagPositioning(&tagged);
    ExpectNear3(tagged.Direction().data(), -xy[0], -xy[1], -xy[2], kClose);
}

// The screen points fits take: a fixed axis's point at its fixed length and the
// tip beyond it, both screen offsets from its start (an axis at model size: the
// tip beyond its end); a fixed plane's unit offsets towards its corners or, for
// a datum coordinate system plane, along X, X + Y and Y at its quarter-square
// size. Placed in the view, a fixed axis's points widen the fit box as far as its
// box reaches, and at another scale they reach that scale's length.
TEST_F(DatumDisplay, ScreenPointsForFits) {
    const tag_t tag = DAXIS_create_doubles(part.Tag(), SO_update_within_modeling, {1, 0, 0}, {1, 2, 0});
    auto* axis = OM::TagToPointer<DAXIS>(tag);
    EXPECT_TRUE(axis->HasScreenSizeGeometry());  // decorated even at model size
    Display::Fit modelSize;
    axis->AddScreenPointsToFit(view, nullptr, &modelSize);
    ASSERT_EQ(modelSize.ScreenPoints().size(), 1u);
    ExpectNear3(modelSize.ScreenPoints()[0].Anchor(), 1, 2, 0, kClose);
    ExpectNear3(modelSize.ScreenPoints()[0].Offset(), 0, DatumAxisRenderer::kTipLength, 0, kClose);

    DAXIS_set_fixed_flag(tag, true);
    Display::Fit fixed;
    axis->AddScreenPointsToFit(view, nullptr, &fixed);
    ASSERT_EQ(fixed.ScreenPoints().size(), 2u);
    ExpectNear3(fixed.ScreenPoints()[0].Anchor(), 1, 0, 0, 0);
    ExpectNear3(fixed.ScreenPoints()[0].Offset(), 0, 1.4, 0, kClose);
    ExpectNear3(fixed.ScreenPoints()[1].Anchor(), 1, 0, 0, 0);
    ExpectNear3(fixed.ScreenPoints()[1].Offset(), 0, 1.4 + DatumAxisRenderer::kTipLength, 0, kClose);
    DSS_FIT_box_s fitBox;
    DSS_FIT_init_box(&fitBox);
    fixed.WidenBox(view, nullptr, &fitBox);
    BOX3_s box = EmptyBox();
    axis->ask_box_in_view(view, nullptr, &box);
    EXPECT_NEAR(fitBox.high[1], box.max_y, kClose);
    DISP_set_active_view_scale(2.0);
    DSS_FIT_init_box(&fitBox);
    fixed.WidenBox(view, nullptr, &fitBox);
    EXPECT_NEAR(fitBox.high[1], (1.4 + DatumAxisRenderer::kTipLength) * 2.0, kClose);
    DISP_set_active_view_scale(3.0);

    MTX3_s identity;
    MTX3_identity(&identity);
    const tag_t planeTag = DPLANE_create_doubles(part.Tag(), SO_update_within_modeling, {0, 0, 0}, identity);
    auto* plane = OM::TagToPointer<DPLANE>(planeTag);
    EXPECT_FALSE(plane->HasScreenSizeGeometry());
    DPLANE_set_fixed_flag(planeTag, true);
    EXPECT_TRUE(plane->HasScreenSizeGeometry());
    Display::Fit corners;
    plane->AddScreenPointsToFit(view, nullptr, &corners);
    ASSERT_EQ(corners.ScreenPoints().size(), 4u);
    ExpectNear3(corners.ScreenPoints()[2].Offset(), 1 / std::sqrt(2.0), 1 / std::sqrt(2.0), 0, kClose);
    ExpectNear3(corners.ScreenPoints()[0].Offset(), 0, 0, 0, 0);  // the corner on the point

    DPLANE_set_datum_csys_plane(planeTag, true);
    const double s = DPLANE_ask_datum_csys_plane_size(1.0);
    Display::Fit quarter;
    plane->AddScreenPointsToFit(view, nullptr, &quarter);
    ASSERT_EQ(quarter.ScreenPoints().size(), 3u);
    ExpectNear3(quarter.ScreenPoints()[0].Offset(), s, 0, 0, kClose);
    ExpectNear3(quarter.ScreenPoints()[1].Offset(), s, s, 0, kClose);  // X + Y, not made unit
    ExpectNear3(quarter.ScreenPoints()[2].Offset(), 0, s, 0, kClose);
}

// What the display leaves to its own tests and limits: when no point decides,
// the closing test does, handed 0 and the area's mode; a fixed axis left out of
// fits boxes its start and the decorations alone (the decorations laid through
// the view, not the model length along its projection); a plane at model size
// boxes its four corners with a view or without, a datum coordinate system plane
// too; the renderer's length reader knows fixed axes only.
TEST_F(DatumDisplay, ClosingTestsUnfixedBoxesAndTheLengthReader) {
    struct Closing {
        SEL_area_test_context_s context{&Undecided, nullptr, &Close, SEL_AREA_MODE_CROSSING, this};
        std::vector<std::pair<int, int>> asked;
        static int Undecided(SEL_area_test_context_s*, const double*) { return SEL_AREA_UNDECIDED; }
        static bool Close(SEL_area_test_context_s* context, int reserved, int mode) {
            static_cast<Closing*>(context->data)->asked.push_back({reserved, mode});
            return true;
        }
    };
    const tag_t axisTag = DAXIS_create_doubles(part.Tag(), SO_update_within_modeling, {1, 2, 3}, {1, 5, 7});
    MTX3_s identity;
    MTX3_identity(&identity);
    const tag_t planeTag = DPLANE_create_doubles(part.Tag(), SO_update_within_modeling, {0, 0, 0}, identity);
    auto* axis = OM::TagToPointer<DAXIS>(axisTag);
    auto* plane = OM::TagToPointer<DPLANE>(planeTag);
    for (RM_displayable_entity* shown : std::initializer_list<RM_displayable_entity*>{axis, plane}) {
        Closing closing;
        EXPECT_TRUE(shown->ask_in_selection_area(&closing.context));
        EXPECT_EQ(closing.asked, (std::vector<std::pair<int, int>>{{0, SEL_AREA_MODE_CROSSING}}));
    }

    VisualTagPlacement tagged;
    EXPECT_TRUE(axis->AskVisualTagPositioning(&tagged));
    ExpectNear3(tagged.GetPosition().data(), 1, 2, 3, 0);
    ExpectNear3(tagged.Direction().data(), 0, -3, -4, 0);

    const tag_t straight = DAXIS_create_doubles(part.Tag(), SO_update_within_modeling, {0, 0, 0}, {2, 0, 0});
    DAXIS_set_fixed_flag(straight, true);
    DSS_FIT_set_include_screen_size_geometry(false);
    MTX4_s halve;
    MTX4_identity(&halve);
    halve.m[0] = 0.5;
    BOX3_s box = EmptyBox();
    EXPECT_TRUE(OM::TagToPointer<DAXIS>(straight)->ask_box_in_view(view, &halve, &box));
    const double tip = DatumAxisRenderer::kTipLength * 3.0;
    EXPECT_NEAR(box.max_x, (1.4 * 3.0 + tip) / 2, kClose);
    DSS_FIT_set_include_screen_size_geometry(true);

    for (const bool csys : {false, true}) {
        SCOPED_TRACE(csys);
        DPLANE_set_datum_csys_plane(planeTag, csys);
        for (VIEW_base* in : {view, static_cast<VIEW_base*>(nullptr)}) {
            box = EmptyBox();
            EXPECT_TRUE(plane->ask_box_in_view(in, nullptr, &box));
            const std::array<double, 6> got = {box.min_x, box.max_x, box.min_y, box.max_y, box.min_z, box.max_z};
            EXPECT_EQ(got, (std::array<double, 6>{0, 1, 0, 1, 0, 0}));
        }
    }

    // Handed as a fixed-size axis, an axis at model size or an object that is no
    // axis answers no screen length: the box takes no tip.
    const double start[3] = {0, 0, 0}, end[3] = {2, 0, 0}, along[3] = {1, 0, 0};
    for (const tag_t named : {axisTag, planeTag}) {
        box = EmptyBox();
        DatumAxisRenderer::AdjustAxisBoxForDecorations(named, DatumAxisRenderer::kFixedSizeAxis, start, end, along,
                                                       nullptr, view, &box);
        EXPECT_TRUE(BOX3_is_empty(&box)) << named;
    }
}
