// Infinite lines: the stored segment and defining points at creation, what views
// and selection take of them, the defining points following a moved segment, the
// pairing, refusals, undo and save and load.
#include <gtest/gtest.h>

#include <cmath>

#include "bedrock/memory.h"
#include "bedrock/om_undo.h"
#include "core/es_line.h"
#include "core/startup.h"
#include "curves/WireFrame_Line.h"
#include "curves/infinite_line.h"
#include "curves/line_services.h"
#include "docu/rm.h"
#include "numera/mtx.h"
#include "show/show.h"
#include "testsupport/curve_part.h"
#include "testsupport/entities.h"
#include "testsupport/errors.h"
#include "testsupport/expect.h"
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

// The point nearest a box's centre: the centre of the box's extent on each axis
// (a box off the line in y and z, wider in y than in x).
TEST_F(InfiniteLines, PointNearestTheCentreOfABox) {
    const tag_t line = Make({0, 0, 0}, {10, 10, 0});
    const MTX4_s view = Identity();
    const BOX3_s box{0, 4, 10, 30, -3, 9};  // centre (2, 20, 3)
    Point3 nearest{7, 7, 7};
    Of(line)->GetPointClosestToBoxCenter(NULL_TAG, &view, &box, &nearest);
    ExpectNear3(nearest.data(), 11, 11, 0, 1e-9);
    BOX3_s grown = box;
    ASSERT_TRUE(Of(line)->GetBoxInView(nullptr, &view, &grown));
    EXPECT_DOUBLE_EQ(grown.max_x, 11);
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

}  // namespace
