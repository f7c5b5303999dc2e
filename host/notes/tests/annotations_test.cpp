// The drafting objects of the stand-in: the points annotations, leaders and
// dimensions answer, the association state, drafting point data, undo of edits,
// the lines of base frame bars, and the refusals of the test side.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "bedrock/om_cast.h"
#include "bedrock/om_undo.h"
#include "notes/annotations.h"
#include "testsupport/entities.h"
#include "testsupport/errors.h"
#include "testsupport/expect.h"
#include "testsupport/part.h"

using namespace Orvo;
using testsupport::ExpectNear3;

namespace {

// Each test gets its own part and the same box: the corner at (1, 0, 0), 2 wide along x and 3 high
// along z. The box therefore spans x from 1 to 3 and z from 0 to 3, with y at 0, and the expected
// points below follow from these numbers.
class Annotations : public ::testing::Test {
protected:
    // Must stay declared before part, which is initialised from it.
    testsupport::ScratchPart scratch{"annotations.prt"};
    tag_t part = scratch.Tag();
    const double corner[3] = {1, 0, 0}, width[3] = {2, 0, 0}, height[3] = {0, 0, 3};
};

const ANNOT_annotation* AnnotationOf(tag_t tag) { return OM::TagIfLoadedOfClass<ANNOT_annotation>(tag); }

// The four sides run anticlockwise from the corner; there is one block.
TEST_F(Annotations, SidesLeadersAndOrigin) {
    const tag_t a = ANNOT_create_annotation(part, corner, width, height);
    const ANNOT_annotation* annotation = AnnotationOf(a);
    ASSERT_NE(annotation, nullptr);
    struct Side {
        int side;
        double x, z;
    };
    // The fraction 0.25 is measured along the direction of each side. Side 0 gives x = 1 + 0.25 *
    // 2 = 1.5 and side 1 gives z = 0.25 * 3 = 0.75. Side 2 runs back, so x = 3 - 0.5 = 2.5, and
    // side 3 runs down, so z = 3 - 0.75 = 2.25.
    for (const Side& s : {Side{0, 1.5, 0}, Side{1, 3, 0.75}, Side{2, 2.5, 3}, Side{3, 1, 2.25}}) {
        double p[3];
        ASSERT_TRUE(annotation->AskPoint(0.25, 1, s.side, p)) << s.side;
        ExpectNear3(p, s.x, 0, s.z, 1e-15);
    }
    // The sevens show that a query answering false leaves the point unwritten. Block 2 and side 4
    // are each one past the last valid number, since blocks count from 1 and sides from 0.
    double p[3] = {7, 7, 7};
    EXPECT_FALSE(annotation->AskPoint(0.5, 2, 0, p));
    EXPECT_FALSE(annotation->AskPoint(0.5, 1, 4, p));
    ExpectNear3(p, 7, 7, 7, 0);

    EXPECT_FALSE(annotation->HasLeaders());
    const double vertices[9] = {0, 0, 0, 0, 2, 0, 4, 2, 0};
    const tag_t leader = ANNOT_create_leader(part, 3, vertices);
    // Leader 3 is attached while 1 and 2 stay empty, so leaders need not be filled in order. The
    // query of leader 1 further down still answers false.
    ANNOT_attach_leader(a, 3, leader);
    EXPECT_TRUE(annotation->HasLeaders());
    ASSERT_TRUE(annotation->AskLeaderPoint(0.5, 1, 3, p));
    ExpectNear3(p, 2, 2, 0, 0);
    EXPECT_FALSE(annotation->AskLeaderPoint(0.5, 2, 3, p));  // a leader of three vertices has lines 0 and 1
    EXPECT_FALSE(annotation->AskLeaderPoint(0.5, 0, 1, p));

    ANN_origin_record_s record{};
    EXPECT_FALSE(annotation->AskOriginRecord(&record));
    // The leader serves here just as a tag to be recorded; the record gives back the same tag and
    // flag.
    ANNOT_set_origin_record(a, leader, 1);
    ASSERT_TRUE(annotation->AskOriginRecord(&record));
    EXPECT_EQ(record.point, leader);
    EXPECT_EQ(record.flag, 1);
}

// Extension lines and arrows answer once set; edits are undone with the part.
TEST_F(Annotations, DimensionsAndUndo) {
    const tag_t d = ANNOT_create_dimension(part, corner, width, height);
    double a[3], b[3];
    // A new dimension has neither extension lines nor arrows, so both queries answer false until
    // the setters have run.
    EXPECT_FALSE(Annot::Dimension::DimAskExtensionLineEndPoints(d, 0, a, b));
    EXPECT_FALSE(ANN_ARROW_ask_arrow_location_from_sequence(d, 1, a));
    const double s[3] = {0, 0, 0}, e[3] = {0, 5, 0}, arrow[3] = {1, 2, 3};
    ANNOT_set_extension_line(d, 0, s, e);
    ANNOT_set_arrow(d, 1, arrow);
    ASSERT_TRUE(Annot::Dimension::DimAskExtensionLineEndPoints(d, 0, a, b));
    ExpectNear3(b, 0, 5, 0, 0);
    EXPECT_FALSE(Annot::Dimension::DimAskExtensionLineEndPoints(d, 1, a, b));
    ASSERT_TRUE(ANN_ARROW_ask_arrow_location_from_sequence(d, 1, a));
    ExpectNear3(a, 1, 2, 3, 0);
    EXPECT_FALSE(ANN_ARROW_ask_arrow_location_from_sequence(d, 2, a));
    // A plain annotation is no dimension.
    const tag_t plain = ANNOT_create_annotation(part, corner, width, height);
    EXPECT_FALSE(Annot::Dimension::DimAskExtensionLineEndPoints(plain, 0, a, b));

    // The mark is set after the first arrow position. The rollback must therefore bring back (1,
    // 2, 3) rather than remove the arrow.
    const OM_undo_mark_t mark = OM_set_undo_mark();
    const double moved[3] = {9, 9, 9};
    ANNOT_set_arrow(d, 1, moved);
    ANN_RETAIN_set_state(d, true, 2);
    EXPECT_TRUE(ANN_RETAIN_is_object_retained(d));
    EXPECT_EQ(ANN_RETAIN_ask_assoc_validity(d), 2);
    OM_rollback_to_mark(mark);
    ASSERT_TRUE(ANN_ARROW_ask_arrow_location_from_sequence(d, 1, a));
    ExpectNear3(a, 1, 2, 3, 0);
    // The retained state was set after the mark as well, so it returns to its defaults: not
    // retained, validity 0.
    EXPECT_FALSE(ANN_RETAIN_is_object_retained(d));
    EXPECT_EQ(ANN_RETAIN_ask_assoc_validity(d), 0);
}

TEST_F(Annotations, DraftingPointData) {
    const double anchor[3] = {1, 2, 3}, offset[3] = {4, 5, 6};
    const tag_t drafting = ANN_DRFPT_create(part, anchor, offset);
    double values[6] = {};
    ASSERT_EQ(ANN_DRFPT_ask_data(drafting, values, false), 0);
    // The anchor fills values 0 to 2 and the offset values 3 to 5, so the sum is 1 + 4 and the
    // last value is 6.
    EXPECT_EQ(values[0] + values[3], 5.0);
    EXPECT_EQ(values[5], 6.0);
    // The same drafting point is refused once the last argument is true, so the code here is about
    // that argument and not about the object.
    EXPECT_EQ(ANN_DRFPT_ask_data(drafting, values, true), ANN_ERR_BAD_DATA);
    const tag_t a = ANNOT_create_annotation(part, corner, width, height);
    EXPECT_EQ(ANN_DRFPT_ask_data(a, values, false), ANN_ERR_WRONG_OBJECT);
    // Asking the validity of an object that is no annotation answers 0, whereas setting the state
    // of a part is refused in the Refusals test.
    EXPECT_EQ(ANN_RETAIN_ask_assoc_validity(part), 0);
}

// A line is a component of a base frame bar while some live annotation's frame
// bar names it: not before, not after the bar is replaced or the annotation goes.
TEST_F(Annotations, BaseFrameBarComponents) {
    using Annot::FrameBarUtils::IsComponentOfBaseFrameBar;
    using Line = testsupport::TypedEntity<3>;
    const tag_t a = ANNOT_create_annotation(part, corner, width, height);
    const tag_t bar[2] = {Line::Create(part), Line::Create(part)}, loose = Line::Create(part);
    EXPECT_FALSE(IsComponentOfBaseFrameBar(bar[0]));
    ANNOT_set_base_frame_bar(a, 2, bar);
    EXPECT_TRUE(IsComponentOfBaseFrameBar(bar[0]));
    EXPECT_TRUE(IsComponentOfBaseFrameBar(bar[1]));
    EXPECT_FALSE(IsComponentOfBaseFrameBar(loose));
    EXPECT_FALSE(IsComponentOfBaseFrameBar(NULL_TAG));
    // Another reference of the annotation to the line does not make it one.
    ANNOT_set_origin_record(a, loose, 0);
    EXPECT_FALSE(IsComponentOfBaseFrameBar(loose));

    // A dimension is an annotation and has a base frame bar too.
    const tag_t d = ANNOT_create_dimension(part, corner, width, height);
    // loose becomes a component through the bar of d alone; the bar of a still holds the two other
    // lines.
    ANNOT_set_base_frame_bar(d, 1, &loose);
    EXPECT_TRUE(IsComponentOfBaseFrameBar(loose));

    // A new bar replaces the old one.
    ANNOT_set_base_frame_bar(a, 1, &bar[1]);
    // The new bar takes the place of the whole old one and is not merged with it: bar[0] drops out
    // and bar[1], named again, stays.
    EXPECT_FALSE(IsComponentOfBaseFrameBar(bar[0]));
    EXPECT_TRUE(IsComponentOfBaseFrameBar(bar[1]));

    // Undone with the part; gone with the annotation.
    const OM_undo_mark_t mark = OM_set_undo_mark();
    // A count of 0 with a null array empties the bar. Null is refused only when the count asks for
    // lines, as the Refusals test shows with 2.
    ANNOT_set_base_frame_bar(a, 0, nullptr);
    EXPECT_FALSE(IsComponentOfBaseFrameBar(bar[1]));
    OM_rollback_to_mark(mark);
    EXPECT_TRUE(IsComponentOfBaseFrameBar(bar[1]));
    // Only the annotation is deleted. The line bar[1] still exists but no bar names it any more,
    // while loose is still held by the bar of d.
    OM_delete_object_of_tag(a);
    EXPECT_FALSE(IsComponentOfBaseFrameBar(bar[1]));
    EXPECT_TRUE(IsComponentOfBaseFrameBar(loose));
}

// Every refusal of the test side changes and makes nothing.
TEST_F(Annotations, Refusals) {
    const tag_t a = ANNOT_create_annotation(part, corner, width, height);
    const tag_t d = ANNOT_create_dimension(part, corner, width, height);
    // one holds three vertices only. The case that asks for nine relies on the count being refused
    // before the vertices are read.
    const double nan[3] = {std::numeric_limits<double>::quiet_NaN(), 0, 0}, one[9] = {0, 0, 0, 1, 0, 0, 2, 0, 0};
    // Reads the start of side 0, which is the corner of the box, so a refused ANNOT_set_box that
    // moved the corner would show.
    auto box = [&] {
        double p[3];
        AnnotationOf(a)->AskPoint(0, 1, 0, p);
        return std::vector<double>{p[0], p[1], p[2]};
    };
    // For cases without a state to compare: the row is empty before and after, so they test the
    // error code alone.
    auto nothing = [] { return std::vector<double>{}; };
    // A frame bar of one line; refused bars leave it so.
    tag_t lines[ANN_MAX_FRAME_BAR_LINES + 1] = {};
    // Every entry is a live line, so the case with too many lines is refused for its count and not
    // for a bad tag.
    for (tag_t& line : lines) line = testsupport::TypedEntity<3>::Create(part);
    ANNOT_set_base_frame_bar(a, 1, lines);
    const tag_t gone = testsupport::TypedEntity<3>::Create(part);
    OM_delete_object_of_tag(gone);
    // The live line comes first on purpose. A setter that stored lines while still checking them
    // would leave lines[1] in the bar, and the bar row would show it.
    const tag_t dead[2] = {lines[1], gone};
    const double two[6] = {0, 0, 0, 1, 0, 0};
    const tag_t leader = ANNOT_create_leader(part, 2, two);
    // Gives the tags in the bar of a as doubles, so that they compare in the same kind of row as
    // the box. The row has one entry, the tag of lines[0], before the refusals.
    auto bar = [&] {
        std::vector<double> row;
        for (tag_t t : AnnotationOf(a)->m_baseFrameBar) row.push_back(static_cast<double>(t));
        return row;
    };
    // Each case holds a name, the expected code, the refused call and the probe of the state that
    // must not change. The calls capture the locals by reference, so they have to run within this
    // test.
    const std::vector<testsupport::CodedRefusalCase> cases = {
        {"box not finite", ANN_ERR_BAD_DATA, [&] { ANNOT_set_box(a, nan, width, height); }, box},
        {"box of a part", ANN_ERR_WRONG_OBJECT, [&] { ANNOT_set_box(part, corner, width, height); }, box},
        {"annotation not finite", ANN_ERR_BAD_DATA, [&] { ANNOT_create_annotation(part, corner, nan, height); },
         nothing},
        {"leader of one vertex", ANN_ERR_BAD_DATA, [&] { ANNOT_create_leader(part, 1, one); }, nothing},
        {"leader of nine vertices", ANN_ERR_BAD_DATA, [&] { ANNOT_create_leader(part, 9, one); }, nothing},
        {"leader 5", ANN_ERR_BAD_DATA, [&] { ANNOT_attach_leader(a, 5, NULL_TAG); }, nothing},
        {"an annotation as leader", ANN_ERR_WRONG_OBJECT, [&] { ANNOT_attach_leader(a, 1, d); }, nothing},
        {"extension line 2", ANN_ERR_BAD_DATA, [&] { ANNOT_set_extension_line(d, 2, corner, width); }, nothing},
        {"extension line of an annotation", ANN_ERR_WRONG_OBJECT,
         [&] { ANNOT_set_extension_line(a, 0, corner, width); }, nothing},
        {"arrow 0", ANN_ERR_BAD_DATA, [&] { ANNOT_set_arrow(d, 0, corner); }, nothing},
        {"drafting point not finite", ANN_ERR_BAD_DATA, [&] { ANN_DRFPT_create(part, nan, corner); }, nothing},
        {"state of a part", ANN_ERR_WRONG_OBJECT, [&] { ANN_RETAIN_set_state(part, true, 2); }, nothing},
        {"frame bar of nine lines", ANN_ERR_BAD_DATA, [&] { ANNOT_set_base_frame_bar(a, 9, lines); }, bar},
        {"frame bar of -1 lines", ANN_ERR_BAD_DATA, [&] { ANNOT_set_base_frame_bar(a, -1, lines); }, bar},
        {"frame bar without lines", ANN_ERR_BAD_DATA, [&] { ANNOT_set_base_frame_bar(a, 2, nullptr); }, bar},
        {"a part in a frame bar", ANN_ERR_WRONG_OBJECT, [&] { ANNOT_set_base_frame_bar(a, 1, &part); }, bar},
        {"a dead line in a frame bar", ANN_ERR_WRONG_OBJECT, [&] { ANNOT_set_base_frame_bar(a, 2, dead); }, bar},
        {"frame bar of a leader", ANN_ERR_WRONG_OBJECT, [&] { ANNOT_set_base_frame_bar(leader, 1, lines); },
         bar},
    };
    // The refused calls run only from here on, not while the table is built. They share a and d,
    // so a case that did change something could disturb the ones after it.
    testsupport::ExpectRefusedChangingNothing(cases);
}

}  // namespace
