// Infinite lines: the stored segment and defining points at creation, what views
// and selection take of them, the defining points following a moved segment, the
// pairing, refusals, undo and save and load; the visible length in a drawing
// view, the subtype, the paired line's check and its segment's deletion in a
// sketch, pattern ownership and transfer.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "bedrock/om_class.h"
#include "bedrock/om_undo.h"
#include "core/es_line.h"
#include "core/es_point.h"
#include "startup/startup.h"
#include "curves/WireFrame_Line.h"
#include "curves/infinite_line.h"
#include "curves/line_definitions.h"
#include "curves/line_services.h"
#include "docu/errors.h"
#include "docu/display_table.h"
#include "docu/rm.h"
#include "docu/update.h"
#include "docu/xfer.h"
#include "numera/mtx.h"
#include "planar/sketch.h"
#include "planar/sketch_members.h"
#include "planar/sketch_patterns.h"
#include "sheet/current_drawing.h"
#include "sheet/drawing_views.h"
#include "sheet/drawings.h"
#include "show/entity_display.h"
#include "show/show.h"
#include "show/view_clipping.h"
#include "show/views.h"
#include "show/work_view.h"
#include "testsupport/occurrences.h"
#include "testsupport/curve_part.h"
#include "testsupport/entities.h"
#include "testsupport/errors.h"
#include "testsupport/expect.h"
#include "testsupport/log.h"
#include "testsupport/memory.h"
#include "testsupport/part.h"

using Orvo::Math::Point3;
using Orvo::WireFrame::InfiniteLine;
using testsupport::ExpectNear3;

namespace {

class InfiniteLines : public ::testing::Test {
protected:
    static void SetUpTestSuite() { LIBFIGUR_init_zwufun(); }
    void SetUp() override { CONTEXT_set_root_part_quiet(scratch.Tag()); }

    tag_t Make(Point3 a, Point3 b) {
        const double c[6] = {a.x, a.y, a.z, b.x, b.y, b.z};
        tag_t line = NULL_TAG;
        ES_create_infinite_line_in_part(scratch.Tag(), c, &line);
        return line;
    }
    static InfiniteLine* Of(tag_t line) { return Orvo::OM::TagToPointer<InfiniteLine>(line); }
    static MTX4_s Identity() {
        MTX4_s m{};
        m.m[0] = m.m[5] = m.m[10] = m.m[15] = 1;
        return m;
    }
    static BOX3_s Empty() { return {1e300, -1e300, 1e300, -1e300, 1e300, -1e300}; }

    testsupport::ScratchPart scratch{"infinite_line.prt"};
};

TEST_F(InfiniteLines, CreationStoresTheDefiningPointsAndALongSegment) {
    const tag_t line = Make({0, 0, 0}, {10, 0, 0});
    double ends[6];
    ES_ask_coordinates_of_line(line, ends);
    ExpectNear3(ends, 19690, 0, 0, 0);
    ExpectNear3(ends + 3, -19680, 0, 0, 0);
    double a[3], b[3];
    Of(line)->GetDefiningStartPt(a);
    Of(line)->GetDefiningEndPt(b);
    ExpectNear3(a, 0, 0, 0, 0);
    ExpectNear3(b, 10, 0, 0, 0);
    int type = 0, subtype = 0;
    RM_ask_entity_type_and_subtype(line, &type, &subtype);
    EXPECT_EQ(type, 3);
    EXPECT_EQ(subtype, kInfiniteLineSubtype);
    EXPECT_EQ(Of(line)->GetParms(), nullptr);
    char* name = Of(line)->ask_journal_class_name();
    EXPECT_STREQ(name, "InfiniteLine");
    SM_free(name);

    // A definition offered to the line is a failed assertion with checking on; with
    // checking off it goes on to the store, which takes no sub-object another object
    // owns. Offering none is no fault, and the line answers none either way.
    tag_t points[2] = {};
    for (int i = 0; i < 2; ++i) ES_create_point_in_part(scratch.Tag(), ends + 3 * i, &points[i]);
    const tag_t smart = LINE_create_two_points(scratch.Tag(), SO_update_within_modeling, points[0], points[1]);
    for (const int level : {0, 1}) {
        SCOPED_TRACE(level);
        const testsupport::CheckingLevel checking(level);
        EXPECT_EQ(testsupport::CodeOf([&] { Of(line)->SetParms(SO_ask_parms(smart)); }),
                  level == 0 ? Orvo::OM::kBadValueError : Orvo::Error::kAssertionFailedCode);
        EXPECT_EQ(Of(line)->GetParms(), nullptr);
        EXPECT_EQ(testsupport::CodeOf([&] { Of(line)->SetParms(nullptr); }), 0);
    }
}

// The view box covers only the middle quarter of the stored segment; the
// selection box both ends.
TEST_F(InfiniteLines, ViewAndSelectionBoxes) {
    const tag_t line = Make({0, 0, 0}, {10, 0, 0});
    const MTX4_s view = Identity();
    BOX3_s box = Empty();
    ASSERT_TRUE(Of(line)->ask_box_in_view(nullptr, &view, &box));
    EXPECT_DOUBLE_EQ(box.min_x, -4916.25);
    EXPECT_DOUBLE_EQ(box.max_x, 4926.25);
    BOX3_s selection = Empty();
    ASSERT_TRUE(Of(line)->ask_selection_box_in_view(nullptr, &view, &selection));
    EXPECT_DOUBLE_EQ(selection.min_x, -19680);
    EXPECT_DOUBLE_EQ(selection.max_x, 19690);
}

// The point nearest a box's centre: the fit box is read as its two corners, a
// view's box as each axis's extent; both boxes below have the centre (2, 20, 3),
// and their six values all differ, so that a box read in the other layout has
// another centre.
TEST_F(InfiniteLines, PointNearestTheCentreOfABox) {
    const tag_t line = Make({0, 0, 0}, {10, 10, 0});
    const MTX4_s view = Identity();
    const DSS_FIT_box_s fit{{0, 10, -3}, {4, 30, 9}};
    Point3 nearest{7, 7, 7};
    Of(line)->GetPointClosestToBoxCenter(NULL_TAG, &view, &fit, &nearest);
    ExpectNear3(nearest.data(), 11, 11, 0, 1e-9);
    const BOX3_s box{0, 4, 10, 30, -3, 9};
    BOX3_s grown = box;
    ASSERT_TRUE(Of(line)->GetBoxInView(nullptr, &view, &grown));
    EXPECT_DOUBLE_EQ(grown.max_x, 11);
    // A line along x at y = 50 is met at the centre's x: only y grows.
    const tag_t beyond = Make({0, 50, 0}, {10, 50, 0});
    grown = box;
    ASSERT_TRUE(Of(beyond)->GetBoxInView(nullptr, &view, &grown));
    EXPECT_EQ(std::vector<double>({grown.min_x, grown.max_x, grown.min_y, grown.max_y, grown.min_z, grown.max_z}),
              std::vector<double>({0, 4, 10, 50, -3, 9}));
    // The centre's height counts too: a line along z meets it at z = 3.
    const tag_t upright = Make({0, 0, 0}, {0, 0, 10});
    Of(upright)->GetPointClosestToBoxCenter(NULL_TAG, &view, &fit, &nearest);
    ExpectNear3(nearest.data(), 0, 0, 3, 1e-9);

    // Stored ends that are not numbers (as a part file may hold them: the setters
    // refuse them) give no point: the output stays unwritten and the box as it was.
    const double broken[3] = {testsupport::kNaN, 0, 0};
    OM_set_reals(Of(line), Orvo::WireFrame::Line::start_pointAttId, 0, 3, broken);
    nearest = {7, 7, 7};
    Of(line)->GetPointClosestToBoxCenter(NULL_TAG, &view, &fit, &nearest);
    ExpectNear3(nearest.data(), 7, 7, 7, 0);
    grown = box;
    ASSERT_TRUE(Of(line)->GetBoxInView(nullptr, &view, &grown));
    EXPECT_EQ(std::vector<double>({grown.min_x, grown.max_x, grown.min_y, grown.max_y, grown.min_z, grown.max_z}),
              std::vector<double>({0, 4, 10, 30, -3, 9}));
    DSS_regen_context_s shown;
    EXPECT_FALSE(Of(line)->draw_primitives(&shown));
    EXPECT_FALSE(Of(line)->draw_primitives(nullptr));
    // An end point that is not a number makes no point either.
    const tag_t other = Make({0, 0, 0}, {10, 10, 0});
    OM_set_reals(Of(other), Orvo::WireFrame::Line::end_pointAttId, 0, 3, broken);
    nearest = {7, 7, 7};
    Of(other)->GetPointClosestToBoxCenter(NULL_TAG, &view, &fit, &nearest);
    ExpectNear3(nearest.data(), 7, 7, 7, 0);
    // Nor do the view and selection boxes take such a start or end.
    for (const tag_t t : {line, other}) {
        for (const bool selection : {false, true}) {
            grown = box;
            EXPECT_FALSE(selection ? Of(t)->ask_selection_box_in_view(nullptr, &view, &grown)
                                   : Of(t)->ask_box_in_view(nullptr, &view, &grown));
            EXPECT_EQ(
                std::vector<double>({grown.min_x, grown.max_x, grown.min_y, grown.max_y, grown.min_z, grown.max_z}),
                std::vector<double>({0, 4, 10, 30, -3, 9}));
        }
    }
}

// The nearest point joins a view-fit box through a temporary point, which is
// gone afterwards; a paired line, a line that is no infinite line, one whose
// ends are not numbers and a point the fit refuses add nothing.
TEST_F(InfiniteLines, ClosestPointJoinsAFitBox) {
    const tag_t line = Make({0, 0, 0}, {10, 10, 0});
    const MTX4_s view = Identity();
    DSS_FIT_box_s fit{{0, 10, -3}, {4, 30, 9}};
    const int points = testsupport::CountOfType(scratch.Tag(), 2);
    ASSERT_TRUE(InfiniteLine::AddClosestPointOnLineToBox(scratch.Tag(), line, &view, &fit));
    ExpectNear3(fit.low, 0, 10, -3, 0);
    ExpectNear3(fit.high, 11, 30, 9, 1e-9);
    EXPECT_EQ(testsupport::CountOfType(scratch.Tag(), 2), points);

    const double segment[6] = {0, 0, 0, 10, 0, 0};
    tag_t plain = NULL_TAG;
    ES_create_line_in_part(scratch.Tag(), segment, &plain);
    const tag_t paired = Make({0, 0, 0}, {10, 0, 0});
    Of(paired)->SetPairedSegment(plain);
    const DSS_FIT_box_s before = fit;
    // Nor does a line whose stored ends are not numbers.
    const tag_t broken = Make({0, 0, 0}, {10, 10, 0});
    const double nan[3] = {testsupport::kNaN, 0, 0};
    OM_set_reals(Of(broken), Orvo::WireFrame::Line::start_pointAttId, 0, 3, nan);
    for (const tag_t refused : {plain, paired, broken}) {
        EXPECT_FALSE(InfiniteLine::AddClosestPointOnLineToBox(scratch.Tag(), refused, &view, &fit));
        ExpectNear3(fit.high, before.high[0], before.high[1], before.high[2], 0);
    }
    // A point the fit does not take (no view matrix to map it) is no success,
    // and the temporary point still goes.
    EXPECT_FALSE(InfiniteLine::AddClosestPointOnLineToBox(scratch.Tag(), line, nullptr, &fit));
    ExpectNear3(fit.high, before.high[0], before.high[1], before.high[2], 0);
    EXPECT_EQ(testsupport::CountOfType(scratch.Tag(), 2), points);
}

// Drawn as a fixed-length line through the middle of the stored segment (the
// display's drawn flags set), for a plot as the stored segment itself, and,
// for an occurrence, carried by its transform.
TEST_F(InfiniteLines, DrawnUnboundedUnlessPlotted) {
    const tag_t line = Make({0, 0, 0}, {10, 0, 0});
    DSS_regen_context_s shown;
    ASSERT_TRUE(Of(line)->draw_primitives(&shown));
    ASSERT_EQ(shown.primitives.size(), 1u);
    EXPECT_EQ(shown.primitives[0].kind, DSS_PRIM_FIXED_LENGTH_LINE);
    ExpectNear3(shown.primitives[0].points[0], 5, 0, 0, 0);
    ExpectNear3(shown.primitives[0].points[1], -1, 0, 0, 0);  // from the stored start towards the end
    EXPECT_EQ(shown.primitives[0].length, kInfiniteLineDrawnLength);
    EXPECT_TRUE(shown.drawn[0] && shown.drawn[1]);
    // Drawn through the middle of the stored ends, in every coordinate.
    const tag_t raised = Make({0, 2, 3}, {10, 2, 3});
    DSS_regen_context_s raisedShown;
    ASSERT_TRUE(Of(raised)->draw_primitives(&raisedShown));
    ExpectNear3(raisedShown.primitives.at(0).points[0], 5, 2, 3, 1e-9);
    // Along the line's own direction in every coordinate.
    const tag_t slanting = Make({0, 0, 0}, {0, 3, 4});
    DSS_regen_context_s slantingShown;
    ASSERT_TRUE(Of(slanting)->draw_primitives(&slantingShown));
    ExpectNear3(slantingShown.primitives.at(0).points[1], 0, -0.6, -0.8, 1e-12);

    MDPCOM_set_plotting(true);
    DSS_regen_context_s plotted;
    const bool drew = Of(line)->draw_primitives(&plotted);
    MDPCOM_set_plotting(false);
    ASSERT_TRUE(drew);
    ASSERT_EQ(plotted.primitives.size(), 1u);
    EXPECT_EQ(plotted.primitives[0].kind, DSS_PRIM_LINE);
    ExpectNear3(plotted.primitives[0].points[0], 19690, 0, 0, 0);
    ExpectNear3(plotted.primitives[0].points[1], -19680, 0, 0, 0);
    EXPECT_FALSE(plotted.drawn[0] || plotted.drawn[1]);

    testsupport::ScratchPart assembly("infinite_line_assembly.prt");
    DSS_regen_context_s inAssembly;
    inAssembly.occurrence = testsupport::OccurrenceIn(assembly.Tag(), scratch.Tag(), line, 100);
    ASSERT_NE(inAssembly.occurrence, NULL_TAG);
    ASSERT_TRUE(Of(line)->draw_primitives(&inAssembly));
    ExpectNear3(inAssembly.primitives[0].points[0], 105, 0, 0, 1e-9);
}

// The distance of a pick from the line as the view shows it: the squared
// distance, the place along the stored segment and the depth. The line runs
// along z through (0, 2, 0); seen from the front its image is the view's y axis
// at depth -2; from the top it is a point, at every cursor's distance from it.
TEST_F(InfiniteLines, PickedByTheDistanceOfItsImage) {
    const tag_t line = Make({0, 2, 0}, {0, 2, 10});
    const double front[9] = {1, 0, 0, 0, 0, 1, 0, -1, 0}, top[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const double alongStart = (19690.0 - 7) / 39370;  // the stored segment runs from z = 19690 down
    const struct {
        const char* what;
        const double* view;
        double cursor[2];
        double distance2, along, depth;
    } cases[] = {
        {"front, beside the line", front, {3, 7}, 9, alongStart, -2},
        {"front, on the line", front, {0, 7}, 0, alongStart, -2},
        {"top, end on", top, {3, 6}, 9 + 16, 0, 19690},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SEL_distance_context_s context;
        SEL_init_distance_context(&context, c.view, c.cursor, NULL_TAG);
        ASSERT_TRUE(Of(line)->sel_distance_squared(&context));
        EXPECT_NEAR(context.distance_squared, c.distance2, 1e-9);
        EXPECT_NEAR(context.values[0], c.along, 1e-12);
        EXPECT_NEAR(context.values[1], c.depth, 1e-9);
    }
    // A pick the context's segment routine cannot measure does not pick the line.
    SEL_distance_context_s context;
    SEL_init_distance_context(&context, front, cases[0].cursor, NULL_TAG);
    context.segment_distance = [](const SEL_distance_context_s*, const double*, const double*, double*, double*) {
        return false;
    };
    context.distance_squared = -1;
    EXPECT_FALSE(Of(line)->sel_distance_squared(&context));
    EXPECT_EQ(context.distance_squared, -1);
    // Nor does a context without a segment routine, nor no context.
    context.segment_distance = nullptr;
    EXPECT_FALSE(Of(line)->sel_distance_squared(&context));
    EXPECT_EQ(context.distance_squared, -1);
    EXPECT_FALSE(Of(line)->sel_distance_squared(nullptr));
}

// Shown only in views of type 10 and in member views of drawings.
TEST_F(InfiniteLines, VisibleInDrawingViewsAndViewsOfType10) {
    const tag_t line = Make({0, 0, 0}, {10, 0, 0});
    const SHEET_view_s member{true, {1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0}, {0, 0}, 1.0};
    SHEET_view_s modelling = member;
    modelling.draftingMember = false;
    const tag_t onDrawing = SHEET_create_view(member), plain = SHEET_create_view(modelling),
                typed = SHEET_create_view(modelling);
    VIEW_set_type(typed, kInfiniteLineViewType);
    EXPECT_TRUE(Of(line)->is_visible_in_view(onDrawing));
    EXPECT_TRUE(Of(line)->is_visible_in_view(typed));
    EXPECT_FALSE(Of(line)->is_visible_in_view(plain));
    SHEET_clear_views();
}

// Clipped to the view of the current drawing (x and y from -100 to 100 about
// its origin (0, 50, 0)), each end pushed 300 outwards; the end nearer the
// first point comes first, the second clipped end on a tie. The current view
// comes back afterwards; without a drawing, or off the view, nothing is written.
TEST_F(InfiniteLines, ClippedToTheViewOfTheCurrentDrawing) {
    VIEW_base* work = DSS_VIEW_open("model");
    VIEW_base* sheet = DSS_VIEW_open("sheet");
    const double origin[3] = {0, 50, 0};
    sheet->SetOrigin(origin);
    const Point3 untouched{-1, -2, -3};
    Point3 a = untouched, b = untouched;
    InfiniteLine::ExtendLineToScreenBounds({10, 20, 0}, {30, 20, 0}, &a, &b);
    ExpectNear3(a.data(), -1, -2, -3, 0);

    DWG_set_current_drawing(DWG_create_drawing(scratch.Tag(), 1.0), sheet);
    const struct {
        const char* what;
        Point3 first, second;
        bool written;
        Point3 a, b;
    } cases[] = {
        {"the end ahead is nearer", {10, 20, 0}, {30, 20, 0}, true, {400, 20, 0}, {-400, 20, 0}},
        {"the end behind is nearer", {-10, 20, 0}, {30, 20, 0}, true, {-400, 20, 0}, {400, 20, 0}},
        {"a tie", {0, 20, 0}, {10, 20, 0}, true, {400, 20, 0}, {-400, 20, 0}},
        {"off the view", {0, 500, 0}, {10, 500, 0}, false, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        a = b = untouched;
        InfiniteLine::ExtendLineToScreenBounds(c.first, c.second, &a, &b);
        const Point3 wantA = c.written ? c.a : untouched, wantB = c.written ? c.b : untouched;
        ExpectNear3(a.data(), wantA.x, wantA.y, wantA.z, 1e-9);
        ExpectNear3(b.data(), wantB.x, wantB.y, wantB.z, 1e-9);
        EXPECT_EQ(dsp599(), DSS_VIEW_ask_vseq_of_tag(work));
    }
    // A slanting line is clipped and pushed along itself: both ends stay on it.
    a = b = untouched;
    InfiniteLine::ExtendLineToScreenBounds({0, 20, 0}, {10, 30, 0}, &a, &b);
    EXPECT_GT(Orvo::Math::Distance(a.data(), b.data()), 600.0);
    for (const Point3& p : {a, b}) {
        EXPECT_NEAR(p.y, p.x + 20, 1e-9);
        EXPECT_NEAR(p.z, 0, 1e-9);
    }
    DWG_set_current_drawing(NULL_TAG, nullptr);
    DSS_VIEW_close_all();
}

// Sketch solving moves the stored segment sideways: the defining points follow as
// their feet on the new line, and are stored so.
TEST_F(InfiniteLines, DefiningPointsFollowAMovedSegment) {
    const tag_t line = Make({0, 0, 0}, {10, 0, 0});
    LINE_set_end_points(line, {20000, 5, 0}, {-20000, 5, 0});
    Point3 a, b;
    Of(line)->AskDefiningPoints(&a, &b);
    ExpectNear3(a.data(), 0, 5, 0, 1e-9);
    ExpectNear3(b.data(), 10, 5, 0, 1e-9);
    double stored[3];
    Of(line)->GetDefiningEndPt(stored);
    ExpectNear3(stored, 10, 5, 0, 1e-9);
    DSS_attention_point_context_s context{};
    ASSERT_TRUE(Of(line)->ask_attention_point(&context));
    ExpectNear3(context.point, 0, 5, 0, 1e-9);
}

TEST_F(InfiniteLines, RefusedPointsMakeNothing) {
    const double nan = testsupport::kNaN;
    const int before = testsupport::CountOfType(scratch.Tag(), 3);
    for (const Point3& second : {Point3{0, 0, 0}, Point3{nan, 0, 0}}) {
        const double c[6] = {0, 0, 0, second.x, second.y, second.z};
        tag_t line = 77;
        EXPECT_EQ(testsupport::CodeOf([&] { ES_create_infinite_line_in_part(scratch.Tag(), c, &line); }),
                  LINE_ERR_LENGTH);
    }
    EXPECT_EQ(testsupport::CountOfType(scratch.Tag(), 3), before);
}

TEST_F(InfiniteLines, PairingUndoAndReload) {
    const double segment[6] = {0, 0, 0, 10, 0, 0};
    tag_t plain = NULL_TAG;
    ES_create_line_in_part(scratch.Tag(), segment, &plain);
    const OM_undo_mark_t mark = OM_set_undo_mark();
    const tag_t line = Make({0, 0, 0}, {10, 0, 0});
    Of(line)->SetPairedSegment(plain);
    OM_rollback_to_mark(mark);
    EXPECT_EQ(testsupport::CountOfType(scratch.Tag(), 3), 1);

    const tag_t kept = Make({0, 0, 0}, {0, 0, 4});
    Of(kept)->SetPairedSegment(plain);
    const tag_t part = scratch.SaveAndReopen();
    CONTEXT_set_work_part(part);
    tag_t loaded = NULL_TAG, segmentAgain = NULL_TAG;
    RM_type_cycle_s cycle{};
    RM_start_type_cycle_in_part(part, 3, &cycle);
    for (tag_t t = RM_next_entity_by_type(&cycle); t != NULL_TAG; t = RM_next_entity_by_type(&cycle))
        (Orvo::OM::IsSubClass(TAG_ask_pointer_of_tag(t)->GetClassId(), InfiniteLine::ThisClassId) ? loaded
                                                                                                  : segmentAgain) = t;
    ASSERT_NE(loaded, NULL_TAG);
    EXPECT_EQ(Of(loaded)->GetPairedSegment(), segmentAgain);
    double b[3];
    Of(loaded)->GetDefiningEndPt(b);
    ExpectNear3(b, 0, 0, 4, 0);
}

// The piece inside the boundary of the line's first drawing view. The view turns
// model x into drawing -y (rows X (0, 1, 0), Y (-1, 0, 0)), shows the model
// point (5, 5, 0) at the drawing point (100, 50) and halves lengths: the line
// along (1, 1, 0) through the origin is drawn as (100 + s, 50 - s), and the
// boundary x 60..140, y 20..80 keeps s from -30 to 30. The stored start lies on
// the far +s side, so the line enters the boundary at (130, 20).
TEST_F(InfiniteLines, VisibleLengthInsideItsDrawingViewBoundary) {
    const tag_t line = Make({0, 0, 0}, {10, 10, 0});
    const SHEET_view_s turned{true, {0, 1, 0, -1, 0, 0, 0, 0, 1}, {5, 5, 0}, {100, 50}, 2.0};
    const tag_t view = SHEET_create_view(turned);
    DWG_set_current_drawing(DWG_create_drawing(scratch.Tag(), 1.0), DSS_VIEW_open("sheet"));
    double ends[6] = {-1, -1, -1, -1, -1, -1};
    EXPECT_EQ(Of(line)->AskVisibleLength(ends), 0.0) << "shown in no view";
    EXPECT_EQ(ends[0], -1.0);

    SHEET_show_entity_in_view(line, view);
    EXPECT_EQ(Of(line)->AskVisibleLength(ends), 0.0) << "the view has no boundary";
    EXPECT_EQ(ends[0], -1.0);
    const double boundary[4] = {60, 140, 20, 80};
    ASSERT_TRUE(SHEET_set_view_boundary(view, boundary));
    EXPECT_NEAR(Of(line)->AskVisibleLength(ends), 60.0 * std::sqrt(2.0), 1e-9);
    ExpectNear3(ends, 130, 20, 0, 1e-9);
    ExpectNear3(ends + 3, 70, 80, 0, 1e-9);

    // A line whose image passes beside the boundary leaves the output.
    const tag_t beside = Make({0, 500, 0}, {10, 500, 0});
    SHEET_show_entity_in_view(beside, view);
    double untouched[6] = {-1, -1, -1, -1, -1, -1};
    EXPECT_EQ(Of(beside)->AskVisibleLength(untouched), 0.0);
    EXPECT_EQ(untouched[3], -1.0);

    // The boundary refuses what is no rectangle.
    const double nan = testsupport::kNaN;
    for (const auto& bad : {std::array<double, 4>{60, 60, 20, 80}, std::array<double, 4>{60, 140, nan, 80}})
        EXPECT_FALSE(SHEET_set_view_boundary(view, bad.data()));
    EXPECT_NEAR(Of(line)->AskVisibleLength(ends), 60.0 * std::sqrt(2.0), 1e-9);

    // With a drawing layout shown, checking on changes nothing; without one: a
    // failed assertion with checking on, and with checking off the line is
    // measured all the same.
    {
        const testsupport::CheckingLevel checking(1);
        EXPECT_NEAR(Of(line)->AskVisibleLength(ends), 60.0 * std::sqrt(2.0), 1e-9);
    }
    DWG_set_current_drawing(NULL_TAG, nullptr);
    {
        const testsupport::CheckingLevel checking(1);
        EXPECT_EQ(testsupport::CodeOf([&] { Of(line)->AskVisibleLength(ends); }), Orvo::Error::kAssertionFailedCode)
            << "asked without a drawing layout";
    }
    {
        const testsupport::CheckingLevel checking(0);
        EXPECT_NEAR(Of(line)->AskVisibleLength(ends), 60.0 * std::sqrt(2.0), 1e-9);
    }
    SHEET_clear_views();
    DSS_VIEW_close_all();
}

// The infinite line reports subtype 2 whatever is stored; -1 given while -1 is
// stored stores 2 (0 for a plain line); each write is undone; a subtype beyond
// the record's range is refused.
TEST_F(InfiniteLines, SubtypeReportedAndStored) {
    const tag_t line = Make({0, 0, 0}, {10, 0, 0});
    const double segment[6] = {0, 0, 0, 10, 0, 0};
    tag_t plain = NULL_TAG;
    ES_create_line_in_part(scratch.Tag(), segment, &plain);
    auto* plainLine = Orvo::OM::TagToPointer<Orvo::WireFrame::Line>(plain);
    const struct { int given, storedInfinite, storedPlain; } steps[] = {{-1, -1, -1}, {-1, 2, 0}, {7, 7, 7}};
    const OM_undo_mark_t mark = OM_set_undo_mark();
    for (const auto& step : steps) {
        SCOPED_TRACE(step.given);
        Of(line)->set_entity_subtype(step.given);
        plainLine->set_entity_subtype(step.given);
        EXPECT_EQ(RM_ask_entity_subtype(line), step.storedInfinite);
        EXPECT_EQ(RM_ask_entity_subtype(plain), step.storedPlain);
        EXPECT_EQ(Of(line)->ask_entity_subtype(), kInfiniteLineSubtype);
        EXPECT_EQ(plainLine->ask_entity_subtype(), step.storedPlain);
    }
    EXPECT_EQ(testsupport::CodeOf([&] { Of(line)->set_entity_subtype(70000); }), DOCU_ERR_BAD_ARGUMENT);
    EXPECT_EQ(RM_ask_entity_subtype(line), 7);
    OM_rollback_to_mark(mark);
    EXPECT_EQ(RM_ask_entity_subtype(line), kInfiniteLineSubtype);
    EXPECT_EQ(RM_ask_entity_subtype(plain), 0);
}

// The work part's creation display data of lines come from the display table's
// entry of infinite lines, not from that of ordinary lines.
TEST_F(InfiniteLines, CreationDisplayDefaultsFromTheTableEntryOfSubtype2) {
    int values[RM_CREATION_DISPLAY_VALUES] = {};
    Orvo::WireFrame::SetInfiniteLineCreationDisplayDefaults();
    ASSERT_TRUE(RM_ask_creation_display_data(scratch.Tag(), 3, values));
    for (int v : values) EXPECT_EQ(v, -1);  // no entry: every value at the part's default
    const int infinite[RM_CREATION_DISPLAY_VALUES] = {186, 2, 1, -1, 7}, plain[RM_CREATION_DISPLAY_VALUES] = {};
    RM_set_display_table_entry(3, kInfiniteLineSubtype, infinite);
    RM_set_display_table_entry(3, 0, plain);
    Orvo::WireFrame::SetInfiniteLineCreationDisplayDefaults();
    ASSERT_TRUE(RM_ask_creation_display_data(scratch.Tag(), 3, values));
    for (int i = 0; i < RM_CREATION_DISPLAY_VALUES; ++i) EXPECT_EQ(values[i], infinite[i]) << i;
}

// An infinite line paired with a segment in a sketch, the two held collinear,
// and a parallel constraint on the segment.
class PairedInSketch : public InfiniteLines {
protected:
    void SetUp() override {
        InfiniteLines::SetUp();
        const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, origin[3] = {0, 0, 0};
        sketch = SKET_create_sketch(scratch.Tag(), SKET_TYPE_solved, identity, origin);
        const double a[6] = {0, 0, 0, 10, 0, 0}, b[6] = {0, 5, 0, 10, 5, 0};
        ES_create_line_in_part(scratch.Tag(), a, &segment);
        ES_create_line_in_part(scratch.Tag(), b, &other);
        line = Make({0, 0, 0}, {10, 0, 0});
        Of(line)->SetPairedSegment(segment);
        for (tag_t t : {segment, other, line}) SKET_add_new_curve(sketch, t);
        const tag_t pair[2] = {line, segment}, parallel[2] = {segment, other};
        collinear = SKET_create_con(sketch, SKET_CON_CLASS_ordinary, SKET_CON_collinear, 2, pair);
        SKET_create_con(sketch, SKET_CON_CLASS_ordinary, SKET_CON_parallel, 2, parallel);
    }
    std::vector<tag_t> GeometryOf(tag_t con) {
        int n = 0;
        tag_t* tags = nullptr;
        SKET_ask_geom_of_con(con, &n, &tags);
        std::vector<tag_t> list(tags, tags + n);
        SM_free(tags);
        return list;
    }
    tag_t sketch = NULL_TAG, segment = NULL_TAG, other = NULL_TAG, line = NULL_TAG, collinear = NULL_TAG;
};

// The check passes while the collinear constraint holds the pair, and reports
// the pair (status 5) once it is gone; unpaired lines and lines of no sketch pass.
TEST_F(PairedInSketch, CheckWantsTheCollinearConstraint) {
    EXPECT_EQ(RM_check_entity(line).status, 0);
    SKET_delete_con_tag(collinear);
    const RM_check_result_s result = RM_check_entity(line);
    EXPECT_EQ(result.status, 5);
    ASSERT_EQ(result.messages.size(), 1u);
    const std::string expected = "Paired Infinite line tag: " + std::to_string(line) +
                                 " does not have collinear constraint with line segment tag: " +
                                 std::to_string(segment);
    EXPECT_NE(result.messages[0].find(expected), std::string::npos) << result.messages[0];
    const tag_t loose = Make({0, 0, 0}, {0, 10, 0});
    Of(loose)->SetPairedSegment(segment);
    EXPECT_EQ(RM_check_entity(loose).status, 0) << "paired, in no sketch";
    EXPECT_EQ(RM_check_entity(other).status, 0) << "a plain line";
}

// Deleting the paired segment hands its constraints to the line: the parallel
// constraint holds the line, the collinear one (between the two) goes. Undone
// with the deletion.
TEST_F(PairedInSketch, DeletedSegmentHandsItsConstraintsToTheLine) {
    const OM_undo_mark_t mark = OM_set_undo_mark();
    Orvo::OM::Object* doomed = TAG_ask_pointer_of_tag(segment);
    UPDATE_delete_objects_immediately(1, &doomed);
    const std::vector<tag_t> cons = SKET_ask_constraints(sketch);
    ASSERT_EQ(cons.size(), 1u);
    EXPECT_EQ(GeometryOf(cons[0]), (std::vector<tag_t>{line, other}));
    EXPECT_TRUE(SKET_ask_is_member_of_sketch(sketch, line));
    OM_rollback_to_mark(mark);
    EXPECT_EQ(SKET_ask_constraints(sketch).size(), 2u);
    EXPECT_EQ(GeometryOf(collinear), (std::vector<tag_t>{line, segment}));

    // Another object's deletion, or a segment of no sketch, moves nothing.
    doomed = TAG_ask_pointer_of_tag(other);
    UPDATE_delete_objects_immediately(1, &doomed);
    EXPECT_EQ(GeometryOf(collinear), (std::vector<tag_t>{line, segment}));
}

// A line that is an axis of the sketch's coordinate system goes only with its
// sketch: it refuses deletion while marked and a member, and the mark is undone
// with the rest. Marking asks for a sketch and one of its members.
TEST_F(PairedInSketch, AnAxisOfTheSketchIsNotDeleted) {
    auto answer = [](tag_t t) { return static_cast<Orvo::RM_entity*>(TAG_ask_pointer_of_tag(t))->can_delete(); };
    static_cast<Orvo::RM_entity*>(TAG_ask_pointer_of_tag(other))->condemn();
    EXPECT_EQ(answer(other), OM_can_delete_yes);
    EXPECT_TRUE(RM_is_entity_deleteable(other));
    const OM_undo_mark_t mark = OM_set_undo_mark();
    CS2_set_cs_axis(sketch, other, true);
    EXPECT_TRUE(CS2__geom_is_cs_axis(other));
    EXPECT_EQ(answer(other), Orvo::WireFrame::Line::kCanDeleteSketchAxis);
    EXPECT_FALSE(RM_is_entity_deleteable(other));
    OM_rollback_to_mark(mark);
    EXPECT_EQ(answer(other), OM_can_delete_yes);

    const double ends[6] = {0, 0, 0, 0, 1, 0};
    tag_t outside = NULL_TAG;
    ES_create_line_in_part(scratch.Tag(), ends, &outside);
    EXPECT_EQ(testsupport::CodeOf([&] { CS2_set_cs_axis(outside, segment, true); }), SKET_ERR_not_a_sketch);
    EXPECT_EQ(testsupport::CodeOf([&] { CS2_set_cs_axis(sketch, outside, true); }), SKET_ERR_bad_geometry);
    EXPECT_FALSE(CS2__geom_is_cs_axis(outside));
    EXPECT_FALSE(CS2__geom_is_cs_axis(NULL_TAG));
}

// A local copy of the sketch takes along the sketch of a member curve, and that
// of the pattern owning a line outside the member list; outside such a copy, or
// for a curve of no sketch, nothing is prepared. A copy's fix-up removes the
// sketcher vertices of a curve only when no sketch coordinate system is
// associated with it.
TEST_F(PairedInSketch, LocalCopyTransferHooks) {
    const tag_t output = Make({0, 20, 0}, {10, 20, 0}), loose = Make({0, 30, 0}, {10, 30, 0});
    SKET_add_pattern_instance(SKET_create_general_pattern(sketch, 1, &line), 1, &output);
    RM_condemn_entity_quick(output);
    auto prepared = [&](tag_t curve) {
        OM_tag_map map;
        OM_xfer_data_s transfer{scratch.Tag(), &map};
        Orvo::OM::TagToPointer<Orvo::WireFrame::Curve>(curve)->prepare_for_xfer(nullptr, &transfer);
        return transfer.dependents;
    };
    const std::vector<tag_t> none, theSketch{sketch};
    for (tag_t t : {other, output, loose}) EXPECT_EQ(prepared(t), none) << t;
    {
        Orvo::Sketch::XferLocalCopyScope copy;
        EXPECT_EQ(prepared(other), theSketch) << "a member";
        EXPECT_EQ(prepared(output), theSketch) << "owned by the pattern";
        EXPECT_EQ(prepared(loose), none) << "of no sketch";
    }

    auto vertices = [](tag_t curve) {
        int n = 0;
        tag_t* list = nullptr;
        CS2_ask_assoc_vertex(curve, &n, &list);
        return testsupport::TakeHostArray(list, n).size();
    };
    SKET_set_sketch_of_member(loose, sketch);
    for (tag_t t : {other, loose})
        for (int end : {0, 1}) CS2_create_vertex(sketch, t, end);
    SKET_set_sketch_of_member(loose, NULL_TAG);
    for (tag_t t : {other, loose})
        Orvo::OM::TagToPointer<Orvo::WireFrame::Curve>(t)->fixup_xfered_object(nullptr, nullptr);
    EXPECT_EQ(vertices(other), 2u) << "its sketch is associated";
    EXPECT_EQ(vertices(loose), 0u);
}

// A condemned line referred to by a general pattern, as input or through an
// output record of one of its instances, is owned by it; a live one is not.
// Ownership decides the transfer: in a local copy of the sketch the pattern's
// answer (1 while its curves live, 0 once one died), otherwise none of the
// line's own; a line of no pattern is transferable with a fix-up (2) unless a
// drawing layout is shown. A line of a pattern has no visible length.
TEST_F(PairedInSketch, PatternOwnershipAndTransfer) {
    const tag_t output = Make({0, 20, 0}, {10, 20, 0}), input = line, spare = Make({0, 30, 0}, {10, 30, 0});
    const tag_t pattern = SKET_create_general_pattern(sketch, 1, &input);
    SKET_add_pattern_instance(pattern, 1, &output);
    tag_t owner = NULL_TAG;
    EXPECT_FALSE(Of(output)->IsOwnedBySketchGeneralPattern(&owner)) << "not condemned";
    for (tag_t t : {output, input, spare}) RM_condemn_entity_quick(t);
    const struct {
        tag_t line;
        bool owned;
    } owners[] = {{output, true}, {input, true}, {spare, false}};
    for (const auto& c : owners) {
        owner = NULL_TAG;
        EXPECT_EQ(Of(c.line)->IsOwnedBySketchGeneralPattern(&owner), c.owned) << c.line;
        EXPECT_EQ(owner, c.owned ? pattern : NULL_TAG);
    }

    auto xfer = [&](tag_t t, int start) {
        int answer = start;
        Of(t)->is_xferable(&answer);
        return answer;
    };
    EXPECT_EQ(xfer(spare, 1), 2);
    EXPECT_EQ(xfer(output, 1), 1) << "a pattern's line outside a local copy";
    EXPECT_EQ(xfer(output, 0), 0) << "a pattern's line outside a local copy sets nothing";
    {
        Orvo::Sketch::XferLocalCopyScope copy;
        EXPECT_EQ(xfer(output, 0), 1);
        Orvo::OM::Object* doomed = TAG_ask_pointer_of_tag(input);
        UPDATE_delete_objects_immediately(1, &doomed);
        EXPECT_EQ(xfer(output, 1), 0) << "an input died";
    }
    EXPECT_FALSE(Orvo::Sketch::IsXferLocalCopy());
    DWG_set_current_drawing(DWG_create_drawing(scratch.Tag(), 1.0), DSS_VIEW_open("sheet"));
    const tag_t shown = Make({0, 40, 0}, {10, 40, 0});
    EXPECT_EQ(xfer(shown, 1), 1) << "a drawing layout is shown";
    double ends[6] = {-1, -1, -1, -1, -1, -1};
    EXPECT_EQ(Of(output)->AskVisibleLength(ends), 0.0);
    EXPECT_EQ(ends[0], -1.0);
    // A line inside a drawing view's boundary has no visible length once a pattern owns it.
    const tag_t diagonal = Make({0, 0, 0}, {10, 10, 0});
    const tag_t view = SHEET_create_view(SHEET_view_s{true, {0, 1, 0, -1, 0, 0, 0, 0, 1}, {5, 5, 0}, {100, 50}, 2.0});
    const double boundary[4] = {60, 140, 20, 80};
    ASSERT_TRUE(SHEET_set_view_boundary(view, boundary));
    SHEET_show_entity_in_view(diagonal, view);
    EXPECT_GT(Of(diagonal)->AskVisibleLength(ends), 0.0);
    SKET_add_pattern_instance(pattern, 1, &diagonal);
    RM_condemn_entity_quick(diagonal);
    double untouched[6] = {-1, -1, -1, -1, -1, -1};
    EXPECT_EQ(Of(diagonal)->AskVisibleLength(untouched), 0.0);
    EXPECT_EQ(untouched[0], -1.0);
    SHEET_clear_views();
    DWG_set_current_drawing(NULL_TAG, nullptr);
    DSS_VIEW_close_all();
}

}  // namespace
