// The curve-edit undo stack: steps undone last first with their curves and
// dimensions redrawn, steps sharing a mark, marks dropped in bulk, the reset
// that leaves marks alone, and an empty stack.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bedrock/memory.h"
#include "bedrock/om.h"
#include "bodydata/undo.h"
#include "core/es_line.h"
#include "core/es_point.h"
#include "legacy/curve_edit_undo.h"
#include "legacy/older_curve_creators.h"
#include "planar/sketvars.h"
#include "show/display_changes.h"
#include "testsupport/curve_part.h"
#include "testsupport/entities.h"
#include "testsupport/errors.h"
#include "testsupport/memory.h"

namespace {

class CurveEditUndo : public testsupport::CurvePartTest {
protected:
    void SetUp() override {
        CurvePartTest::SetUp();
        curve_edit_undo_reset();
        const double a[6] = {0, 0, 0, 1, 0, 0}, b[6] = {0, 1, 0, 1, 1, 0};
        ES_create_line_in_part(part, a, &first);
        ES_create_line_in_part(part, b, &second);
        Orvo::Show::ClearDisplayChanges();
    }
    void TearDown() override {
        curve_edit_undo_reset();
        ES_set_sketvars_of_geo(first, {});
        CurvePartTest::TearDown();
    }
    // One edit step: a mark, a change (a new point) and the log of the curve.
    void Step(tag_t curve, bool newMark = true) {
        if (newMark) curve_edit_mark();
        const double at[3] = {5, 5, 5};
        tag_t point = NULL_TAG;
        ES_create_point_in_part(part, at, &point);
        int count = 1;
        unsigned curves[1] = {curve};
        curve_edit_log(&count, curves);
    }
    // The calls of the kind recorded since the last clear, with their tags.
    static std::vector<tag_t> Recorded(const std::string& call) {
        std::vector<tag_t> tags;
        for (const auto& c : Orvo::Show::DisplayChanges())
            if (c.call == call) tags.insert(tags.end(), c.tags.begin(), c.tags.end());
        return tags;
    }
    // The mark the next curve_edit_mark sets: marks are numbered in order (a
    // probe mark is set, and stays, before it).
    static UNDO_ZW_mark_id_t NextMark() {
        UNDO_ZW_mark_id_t probe = 0;
        EXPECT_EQ(UNDO_ZW_set_mark(UNDO_ZW_invisible, "probe", &probe), UNDO_ZW_ERROR_none);
        return probe + 1;
    }
    tag_t first = NULL_TAG, second = NULL_TAG;
};

TEST_F(CurveEditUndo, StepsAreUndoneLastFirst) {
    const std::size_t objects = OM_ask_object_count();
    Step(first);
    Step(second);
    EXPECT_EQ(curve_edit_count(), 2);
    curve_edit_undo();
    curve_edit_undo();
    EXPECT_EQ(curve_edit_count(), 0);
    EXPECT_EQ(Recorded("df_display_dims"), (std::vector<tag_t>{second, first}));
    EXPECT_EQ(OM_ask_object_count(), objects) << "both steps taken back";
    // An empty stack: nothing happens.
    curve_edit_undo();
    EXPECT_EQ(curve_edit_count(), 0);
}

TEST_F(CurveEditUndo, StepsSharingAMarkAreTakenBackTogether) {
    const std::size_t objects = OM_ask_object_count();
    Step(first);
    Step(second, false);  // logged after the same mark
    curve_edit_undo();
    EXPECT_EQ(OM_ask_object_count(), objects);
    // The second undo finds the mark gone: the step is dropped, nothing redrawn.
    curve_edit_undo();
    EXPECT_EQ(curve_edit_count(), 0);
    EXPECT_EQ(Recorded("df_display_dims"), (std::vector<tag_t>{second}));
    // A step logged before any mark is dropped the same way.
    curve_edit_undo_reset();
    int count = 1;
    unsigned curves[1] = {first};
    curve_edit_log(&count, curves);
    curve_edit_undo();
    EXPECT_EQ(curve_edit_count(), 0);
    EXPECT_EQ(Recorded("df_display_dims").size(), 1u);
}

TEST_F(CurveEditUndo, ShownVariablesOfSketchCurvesAreForgottenAndRedrawn) {
    const double at[3] = {0, 0, 0};
    tag_t variable = NULL_TAG;
    ES_create_point_in_part(part, at, &variable);
    ES_set_sketvars_of_geo(first, {variable});
    Step(first);
    curve_edit_undo();
    EXPECT_EQ(Recorded("gt316"), (std::vector<tag_t>{variable}));
    // Only sketch curves' variables are forgotten: a point's are left alone.
    const double elsewhere[3] = {3, 0, 0};
    tag_t point = NULL_TAG, pointVariable = NULL_TAG;
    ES_create_point_in_part(part, elsewhere, &point);
    ES_create_point_in_part(part, at, &pointVariable);
    ES_set_sketvars_of_geo(point, {pointVariable});
    Orvo::Show::ClearDisplayChanges();
    Step(point);
    curve_edit_undo();
    EXPECT_TRUE(Recorded("gt316").empty());
    EXPECT_EQ(Recorded("df_display_dims"), (std::vector<tag_t>{point}));
    ES_set_sketvars_of_geo(point, {});
}

TEST_F(CurveEditUndo, OnlyVariablesOfSubtypeZeroOrOneAreForgotten) {
    using Variable = testsupport::TypedEntity<261>;
    const tag_t plain = Variable::Create(part, 0), other = Variable::Create(part, 1), third = Variable::Create(part, 2);
    ES_set_sketvars_of_geo(first, {plain, other, third});
    Step(first);
    curve_edit_undo();
    EXPECT_EQ(Recorded("gt316"), (std::vector<tag_t>{plain, other}));
}

TEST_F(CurveEditUndo, AVariableTheUndoTakesAwayDoesNotStopTheRedraw) {
    curve_edit_mark();
    const double at[3] = {0, 0, 0};
    tag_t variable = NULL_TAG;
    ES_create_point_in_part(part, at, &variable);
    ES_set_sketvars_of_geo(first, {variable});
    int count = 1;
    unsigned curves[1] = {first};
    curve_edit_log(&count, curves);
    EXPECT_EQ(testsupport::CodeOf([] { curve_edit_undo(); }), 0);
    EXPECT_EQ(Recorded("gt316"), (std::vector<tag_t>{variable}));
    EXPECT_EQ(Recorded("df_display_dims"), (std::vector<tag_t>{first}));
}

TEST_F(CurveEditUndo, MarksAreDroppedInBulk) {
    std::vector<UNDO_ZW_mark_id_t> marks;
    for (int i = 0; i < 3; ++i) {
        marks.push_back(NextMark());
        Step(i % 2 ? second : first);
        ASSERT_EQ(UNDO_ZW_ask_mark_exist(marks.back()), 1);
    }
    // n equal to the count drops only the last step, with its mark.
    curve_edit_remove_undo_marks(3);
    EXPECT_EQ(curve_edit_count(), 2);
    EXPECT_EQ(UNDO_ZW_ask_mark_exist(marks[2]), 0);
    EXPECT_EQ(UNDO_ZW_ask_mark_exist(marks[1]), 1);
    // n above the count, or negative: nothing.
    curve_edit_remove_undo_marks(5);
    curve_edit_remove_undo_marks(-1);
    EXPECT_EQ(curve_edit_count(), 2);
    EXPECT_EQ(UNDO_ZW_ask_mark_exist(marks[0]), 1);
    // n = 0: every step goes with its mark; the changes stay.
    const std::size_t objects = OM_ask_object_count();
    curve_edit_remove_undo_marks(0);
    EXPECT_EQ(curve_edit_count(), 0);
    for (UNDO_ZW_mark_id_t m : marks) EXPECT_EQ(UNDO_ZW_ask_mark_exist(m), 0);
    EXPECT_EQ(OM_ask_object_count(), objects);
    // n equal to the count of an empty stack drops nothing.
    const UNDO_ZW_mark_id_t kept = NextMark() - 1;
    curve_edit_remove_undo_marks(0);
    EXPECT_EQ(curve_edit_count(), 0);
    EXPECT_EQ(UNDO_ZW_ask_mark_exist(kept), 1);
}

TEST_F(CurveEditUndo, ACurveTheUndoTakesAwayIsNotRedrawn) {
    curve_edit_mark();
    const double ends[6] = {0, 2, 0, 1, 2, 0};
    tag_t made = NULL_TAG;
    ES_create_line_in_part(part, ends, &made);
    int count = 2;
    unsigned curves[2] = {made, first};
    curve_edit_log(&count, curves);
    curve_edit_undo();
    EXPECT_EQ(Recorded("df_display_dims"), (std::vector<tag_t>{first}));
}

TEST_F(CurveEditUndo, OneStepDroppedByItsCountGoesWithItsMark) {
    const UNDO_ZW_mark_id_t mark = NextMark();
    Step(first);
    curve_edit_remove_undo_marks(1);
    EXPECT_EQ(curve_edit_count(), 0);
    EXPECT_EQ(UNDO_ZW_ask_mark_exist(mark), 0);
}

TEST_F(CurveEditUndo, TheStackGivesBackItsMemory) {
    testsupport::HostMemoryBalance balance;
    int count = 2;
    unsigned curves[2] = {first, second};
    curve_edit_log(&count, curves);
    curve_edit_log(&count, curves);
    curve_edit_undo();  // logged before any mark: dropped
    curve_edit_log(&count, curves);
    curve_edit_undo_reset();
    EXPECT_EQ(curve_edit_count(), 0);
    // An undone step gives back its record too.
    Step(first);
    curve_edit_undo();
    curve_edit_undo();  // the empty stack lets its array go
}

TEST_F(CurveEditUndo, TheResetLeavesTheMarksInTheModel) {
    const UNDO_ZW_mark_id_t mark = NextMark();
    Step(first);
    curve_edit_undo_reset();
    EXPECT_EQ(curve_edit_count(), 0);
    EXPECT_EQ(UNDO_ZW_ask_mark_exist(mark), 1);
    // Nothing is current any more: deleting the current mark deletes nothing.
    curve_edit_delete_mark();
    EXPECT_EQ(UNDO_ZW_ask_mark_exist(mark), 1);
}

TEST_F(CurveEditUndo, DeletingTheCurrentMarkKeepsTheChanges) {
    const UNDO_ZW_mark_id_t mark = NextMark();
    const std::size_t objects = OM_ask_object_count();
    Step(first);
    curve_edit_delete_mark();
    EXPECT_EQ(UNDO_ZW_ask_mark_exist(mark), 0);
    EXPECT_EQ(OM_ask_object_count(), objects + 1);
    // No mark is current any more: a step logged now has none, and its undo
    // takes nothing back.
    Step(second, false);
    curve_edit_undo();
    EXPECT_EQ(OM_ask_object_count(), objects + 2);
}

TEST_F(CurveEditUndo, AMemoryFailureWhileLoggingEmptiesTheWholeStack) {
    const UNDO_ZW_mark_id_t mark = NextMark();
    Step(first);
    Step(second, false);
    ASSERT_EQ(curve_edit_count(), 2);
    int count = 2;
    unsigned curves[2] = {first, second};
    SM_set_limit(1);
    const int code = testsupport::CodeOf([&] { curve_edit_log(&count, curves); });
    SM_set_limit(0);
    EXPECT_EQ(code, CURVE_EDIT_ERR_MEMORY);
    EXPECT_EQ(curve_edit_count(), 0);
    // The marks stay in the model; the stack works on afterwards.
    EXPECT_EQ(UNDO_ZW_ask_mark_exist(mark), 1);
    Step(first);
    EXPECT_EQ(curve_edit_count(), 1);
}

TEST_F(CurveEditUndo, ALogWithoutCurvesIsRefused) {
    int negative = -1;
    EXPECT_EQ(testsupport::CodeOf([&] { curve_edit_log(&negative, nullptr); }), LEGACY_ERR_INVALID_INPUT);
    int one = 1;
    EXPECT_EQ(testsupport::CodeOf([&] { curve_edit_log(&one, nullptr); }), LEGACY_ERR_INVALID_INPUT);
    unsigned curves[1] = {first};
    EXPECT_EQ(testsupport::CodeOf([&] { curve_edit_log(nullptr, curves); }), LEGACY_ERR_INVALID_INPUT);
    EXPECT_EQ(curve_edit_count(), 0);
}

}  // namespace
