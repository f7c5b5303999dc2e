// Line entities: creation through the factory, the end-point query, the
// end-point writers under the smart-object rule with the direction record, undo,
// and a line's data through save and load.
#include <gtest/gtest.h>

#include <cstdio>

#include "bedrock/om_undo.h"
#include "curves/WireFrame_Line.h"
#include "testsupport/curves.h"
#include "testsupport/errors.h"
#include "testsupport/expect.h"

using Orvo::Math::Point3;
using Orvo::WireFrame::Line;
using Orvo::WireFrame::LineFactory;

namespace {

// Lines are built and written through tags but read back through object pointers, so a check sees
// what the object itself holds. Each test gets its own part, made the work part before the body
// runs and closed after it, and the save test swaps in the loaded part for that closing. The tests
// change one line step by step, so later expectations rest on earlier writes or on the rollback.
constexpr int kDirectionRecord = 57;

class Lines : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::StartCurves(); }
    void SetUp() override {
        part = testsupport::NewPart(::testing::UnitTest::GetInstance()->current_test_info()->name());
        CONTEXT_set_work_part(part);
    }
    void TearDown() override { PART_close(part); }

    // Gives back the tag rather than the factory's pointer, because the writers and queries under
    // test take tags; Ends turns the tag into a pointer again to read.
    tag_t NewLine(Point3 a, Point3 b) { return OM_ask_object_tag(LineFactory::create_from_points(part, a, b)); }
    static void Ends(tag_t line, Point3& a, Point3& b) { Orvo::OM::TagToPointer<Line>(line)->ask_end_points(a, b); }

    tag_t part = NULL_TAG;
};

void ExpectPoint(const Point3& p, double x, double y, double z) {
    EXPECT_DOUBLE_EQ(p.x, x);
    EXPECT_DOUBLE_EQ(p.y, y);
    EXPECT_DOUBLE_EQ(p.z, z);
}

}  // namespace

TEST_F(Lines, FactoryMakesAPlainLiveLineOfType3InThePart) {
    const tag_t line = NewLine({1, 2, 3}, {4, 6, 3});
    EXPECT_EQ(RM_ask_entity_type(line), 3);
    EXPECT_EQ(RM_ask_entity_subtype(line), 0);
    EXPECT_EQ(PART_ask_part_of_object(line), part);
    EXPECT_TRUE(RM_ask_alive_state(line));
    EXPECT_FALSE(SO_is_so(line));
    EXPECT_EQ(Orvo::OM::TagToPointer<Line>(line)->GetParms(), nullptr);
    Point3 a, b;
    Ends(line, a, b);
    ExpectPoint(a, 1, 2, 3);
    ExpectPoint(b, 4, 6, 3);
}

TEST_F(Lines, SetEndPointsWritesPlainLinesUndoablyAndLeavesSmartLinesAlone) {
    const tag_t line = NewLine({0, 0, 0}, {1, 0, 0});
    // The mark is set after the line is made, so the rollback takes back the writing alone: the
    // line stays alive and its ends return to (0,0,0) and (1,0,0).
    const OM_undo_mark_t mark = OM_set_undo_mark();
    LINE_set_end_points(line, {5, 5, 5}, {6, 5, 5});
    EXPECT_TRUE(RM_ask_modified_state(line));
    Point3 a, b;
    Ends(line, a, b);
    ExpectPoint(a, 5, 5, 5);
    ExpectPoint(b, 6, 5, 5);
    OM_rollback_to_mark(mark);
    Ends(line, a, b);
    ExpectPoint(a, 0, 0, 0);
    ExpectPoint(b, 1, 0, 0);

    // A smart line's geometry is its definition's: the plain writer changes
    // nothing and says nothing; the update writer writes.
    testsupport::MakeSmart(line);
    LINE_set_end_points(line, {7, 7, 7}, {8, 8, 8});
    Ends(line, a, b);
    ExpectPoint(b, 1, 0, 0);
    LINE__set_end_points(line, {7, 7, 7}, {8, 8, 8});
    Ends(line, a, b);
    ExpectPoint(b, 8, 8, 8);
}

TEST_F(Lines, WritersRefuseObjectsThatAreNoLines) {
    const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
    const tag_t matrix = testsupport::NewMatrix(part, x, y);
    const std::string text = testsupport::RaisedText(660008, [&] {
        LINE_set_end_points(matrix, {0, 0, 0}, {1, 1, 1});
    });
    // The longest text fits: 13 characters before the number, up to 10 digits for a 32-bit tag, 23
    // after it and the terminator make 47.
    char expected[64];
    std::snprintf(expected, sizeof expected, "Orvo::MATRIX %u is not of class LINE_c", matrix);
    EXPECT_EQ(text, expected);
    testsupport::RaisedText(660008, [&] { LINE__set_end_points(matrix, {0, 0, 0}, {1, 1, 1}); });
}

TEST_F(Lines, DirectionRecordFollowsTheEndsButOutlivesAZeroLength) {
    const tag_t line = NewLine({0, 0, 0}, {2, 0, 0});
    // The constant is an index into the code table; the record calls take the code found there.
    const int code = RM__record_type_codes[kDirectionRecord];
    const double along_x[3] = {1, 0, 0};
    // The record must be on the line before its ends are written, since the test follows a stored
    // direction. It starts as (1,0,0), the direction of the line just made.
    rm203(line, code, 3, along_x);
    double d[3];

    // The ends differ by (0,3,4), whose length is 5, so the stored unit direction becomes (0, 0.6,
    // 0.8).
    LINE_set_end_points(line, {0, 0, 0}, {0, 3, 4});
    rm403(line, code, 1, 3, d);
    testsupport::ExpectNear3(d, 0, 0.6, 0.8, 1e-15);

    // Ends that meet define no direction: the last one stays.
    LINE_set_end_points(line, {1, 1, 1}, {1, 1, 1});
    rm403(line, code, 1, 3, d);
    testsupport::ExpectNear3(d, 0, 0.6, 0.8, 1e-15);
    EXPECT_EQ(rm503(line, code), 3);
}

TEST_F(Lines, LineDataSurviveSaveAndLoad) {
    // The six coordinates are exact in binary, so a faithful save and load gives back equal
    // doubles. They also differ from one another, so swapped ends or axes would show.
    NewLine({1.5, -2, 0.25}, {3, 4, -5});
    const std::string path = testsupport::TempPath("lines_saved.prt");
    PART_save(part, path.c_str());
    PART_close(part);
    // The member takes the loaded part, so TearDown closes that one and not the tag closed just
    // above.
    part = PART_open(path.c_str());
    ASSERT_NE(part, NULL_TAG);
    // The line is looked up by type in the loaded part, not by the tag it had before saving; the
    // cycle starts from a null tag.
    tag_t cycle = NULL_TAG;
    RM_cycle_entities_by_type(part, 3, &cycle);
    const tag_t line = RM_next_entity_of_type(part, 3, &cycle);
    ASSERT_NE(line, NULL_TAG);
    EXPECT_TRUE(Orvo::OM::IsSubClass(TAG_ask_pointer_of_tag(line)->GetClassId(), Orvo::WireFrame::LineClassId));
    Point3 a, b;
    Ends(line, a, b);
    ExpectPoint(a, 1.5, -2, 0.25);
    ExpectPoint(b, 3, 4, -5);
    std::remove(path.c_str());
}
