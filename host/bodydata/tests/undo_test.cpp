// Named undo marks: undo takes the work back and keeps the mark, delete keeps the
// work, nesting, names, and marks ended behind the named marks' back.
#include <gtest/gtest.h>

#include "bedrock/om.h"
#include "bedrock/om_undo.h"
#include "bodydata/undo.h"

namespace {

// A set object of the object manager holding one member: enough state to see
// writes, creations and their undoing.
Orvo::OM::Set* NewSet(tag_t member) {
    Orvo::OM::Set* s = OM_create_tag_set();
    OM_insert_into_tag_set(s, member);
    return s;
}

TEST(UndoZw, UndoTakesTheWorkBackAndTheMarkStaysUntilDeleted) {
    Orvo::OM::Set* kept = NewSet(7);
    const int before = OM_ask_undo_mark_count();
    UNDO_ZW_mark_id_t mark = 0;
    ASSERT_EQ(UNDO_ZW_set_mark(UNDO_ZW_visible, "Copy Dirr SO", &mark), UNDO_ZW_ERROR_none);
    ASSERT_NE(mark, 0u);
    tag_t created = OM_ask_object_tag(NewSet(1));
    OM_insert_into_tag_set(kept, 8);

    ASSERT_EQ(UNDO_ZW_undo_to_mark(mark, "Copy Dirr SO"), UNDO_ZW_ERROR_none);
    EXPECT_EQ(TAG_ask_pointer_of_tag(created), nullptr);
    EXPECT_EQ(OM_ask_set_size(kept), 1);
    // The mark is still there: later work can be undone to it again.
    OM_insert_into_tag_set(kept, 9);
    ASSERT_EQ(UNDO_ZW_undo_to_mark(mark, nullptr), UNDO_ZW_ERROR_none);
    EXPECT_FALSE(OM_is_in_set(kept, 9));

    ASSERT_EQ(UNDO_ZW_delete_mark(mark, "Copy Dirr SO"), UNDO_ZW_ERROR_none);
    EXPECT_EQ(OM_ask_undo_mark_count(), before);
    EXPECT_EQ(UNDO_ZW_delete_mark(mark, nullptr), UNDO_ZW_ERROR_no_mark);
    EXPECT_EQ(UNDO_ZW_undo_to_mark(mark, nullptr), UNDO_ZW_ERROR_no_mark);
    OM_delete_object(kept);
}

TEST(UndoZw, DeletingKeepsTheWorkAndEndsLaterMarks) {
    UNDO_ZW_mark_id_t outer = 0, inner = 0;
    ASSERT_EQ(UNDO_ZW_set_mark(UNDO_ZW_invisible, "outer", &outer), UNDO_ZW_ERROR_none);
    Orvo::OM::Set* first = NewSet(1);
    ASSERT_EQ(UNDO_ZW_set_mark(UNDO_ZW_visible, "inner", &inner), UNDO_ZW_ERROR_none);
    Orvo::OM::Set* second = NewSet(2);
    tag_t secondTag = OM_ask_object_tag(second);

    // Deleting the inner mark keeps its work inside the outer one.
    ASSERT_EQ(UNDO_ZW_delete_mark(inner, "inner"), UNDO_ZW_ERROR_none);
    EXPECT_NE(TAG_ask_pointer_of_tag(secondTag), nullptr);
    ASSERT_EQ(UNDO_ZW_set_mark(UNDO_ZW_visible, "inner again", &inner), UNDO_ZW_ERROR_none);
    // Undoing to the outer mark ends the inner one and takes everything back.
    tag_t firstTag = OM_ask_object_tag(first);
    ASSERT_EQ(UNDO_ZW_undo_to_mark(outer, "outer"), UNDO_ZW_ERROR_none);
    EXPECT_EQ(TAG_ask_pointer_of_tag(firstTag), nullptr);
    EXPECT_EQ(TAG_ask_pointer_of_tag(secondTag), nullptr);
    EXPECT_EQ(UNDO_ZW_delete_mark(inner, nullptr), UNDO_ZW_ERROR_no_mark);
    ASSERT_EQ(UNDO_ZW_delete_mark(outer, nullptr), UNDO_ZW_ERROR_none);
}

TEST(UndoZw, BadArgumentsAndNamesChangeNothing) {
    UNDO_ZW_mark_id_t mark = 99;
    EXPECT_EQ(UNDO_ZW_set_mark(UNDO_ZW_visible, nullptr, &mark), UNDO_ZW_ERROR_bad_argument);
    EXPECT_EQ(mark, 0u);
    EXPECT_EQ(UNDO_ZW_set_mark(static_cast<UNDO_ZW_mark_visibility_t>(5), "x", &mark), UNDO_ZW_ERROR_bad_argument);
    EXPECT_EQ(UNDO_ZW_set_mark(UNDO_ZW_visible, "x", nullptr), UNDO_ZW_ERROR_bad_argument);
    const int before = OM_ask_undo_mark_count();
    ASSERT_EQ(UNDO_ZW_set_mark(UNDO_ZW_visible, "mine", &mark), UNDO_ZW_ERROR_none);
    Orvo::OM::Set* s = NewSet(3);
    EXPECT_EQ(UNDO_ZW_undo_to_mark(mark, "other"), UNDO_ZW_ERROR_name_mismatch);
    EXPECT_EQ(UNDO_ZW_delete_mark(mark, "other"), UNDO_ZW_ERROR_name_mismatch);
    EXPECT_TRUE(OM_is_in_set(s, 3));
    EXPECT_EQ(OM_ask_undo_mark_count(), before + 1);
    EXPECT_EQ(UNDO_ZW_delete_mark(12345, nullptr), UNDO_ZW_ERROR_no_mark);
    ASSERT_EQ(UNDO_ZW_delete_mark(mark, "mine"), UNDO_ZW_ERROR_none);
    OM_delete_object(s);
}

TEST(UndoZw, MarksEndedByTheObjectManagerAreGone) {
    UNDO_ZW_mark_id_t mark = 0;
    ASSERT_EQ(UNDO_ZW_set_mark(UNDO_ZW_visible, "ended", &mark), UNDO_ZW_ERROR_none);
    // Someone rolls the object manager back past the mark and sets marks of its own.
    OM_rollback_to_mark(OM_ask_current_undo_mark());
    OM_undo_mark_t foreign = OM_set_undo_mark();
    OM_undo_mark_t foreign2 = OM_set_undo_mark();
    EXPECT_EQ(UNDO_ZW_undo_to_mark(mark, nullptr), UNDO_ZW_ERROR_no_mark);
    EXPECT_EQ(OM_ask_current_undo_mark(), foreign2);
    OM_discard_undo_mark(foreign);
}

}  // namespace
