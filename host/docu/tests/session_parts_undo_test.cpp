// The session's parts, work part and root part follow undo marks, nested ones
// included: a mark set while the session is as its enclosing mark saw it gives
// back that state, and one set after a change gives back its own. Closing the part
// that holds the work or root context hands it on, and the first part of an empty
// session takes it; a part needs a file name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "bedrock/om_undo.h"
#include "docu/errors.h"
#include "docu/part.h"
#include "testsupport/errors.h"
#include "testsupport/part.h"
#include "testsupport/paths.h"

namespace {

bool IsLoaded(tag_t part) {
    const std::vector<tag_t> parts = PART_ask_loaded_parts();
    return std::find(parts.begin(), parts.end(), part) != parts.end();
}

tag_t NewPart(const char* name) {
    const std::string path = testsupport::TempPath(name);
    std::remove(path.c_str());
    return PART_create_part(path.c_str(), PART_UNITS_MM, nullptr);
}

TEST(SessionPartsUndo, NestedMarksGiveBackTheSessionAsEachFoundIt) {
    testsupport::ScratchPart first("session_parts_first.prt");
    const tag_t base = first.Tag();
    CONTEXT_set_root_part_quiet(base);

    const OM_undo_mark_t outer = OM_set_undo_mark();
    const OM_undo_mark_t sameAsOuter = OM_set_undo_mark();  // nothing changed in between
    const tag_t second = NewPart("session_parts_second.prt");
    CONTEXT_set_work_part(second);
    const OM_undo_mark_t afterSecond = OM_set_undo_mark();
    const OM_undo_mark_t sameAsAfterSecond = OM_set_undo_mark();
    CONTEXT_set_work_part(base);
    CONTEXT_set_root_part_quiet(second);
    const tag_t third = NewPart("session_parts_third.prt");

    OM_rollback_to_mark(sameAsAfterSecond);
    EXPECT_FALSE(IsLoaded(third));
    EXPECT_TRUE(IsLoaded(second));
    EXPECT_EQ(CONTEXT_ask_work_part(), second);
    EXPECT_EQ(CONTEXT_ask_root_part(), base);

    // A discarded mark's changes belong to the mark around it.
    const OM_undo_mark_t inner = OM_set_undo_mark();
    CONTEXT_set_work_part(base);
    OM_discard_undo_mark(inner);
    OM_rollback_to_mark(afterSecond);
    EXPECT_EQ(CONTEXT_ask_work_part(), second);

    OM_rollback_to_mark(sameAsOuter);
    EXPECT_FALSE(IsLoaded(second));
    EXPECT_TRUE(IsLoaded(base));
    EXPECT_EQ(CONTEXT_ask_work_part(), base);
    EXPECT_EQ(CONTEXT_ask_root_part(), base);

    // The outer mark, set before the shared state, still holds it.
    CONTEXT_set_work_part(NewPart("session_parts_fourth.prt"));
    OM_rollback_to_mark(outer);
    EXPECT_EQ(CONTEXT_ask_work_part(), base);
    EXPECT_EQ(PART_ask_loaded_parts(), std::vector<tag_t>{base});
}

// Closing the work part makes the first part still loaded the work part, and the
// root part follows it when it was the root too; closing another part changes neither.
TEST(SessionPartsUndo, ClosingAPartHandsTheContextOnOnlyWhenItHeldIt) {
    testsupport::ScratchPart root("session_close_root.prt");
    testsupport::ScratchPart work("session_close_work.prt");  // not the first part loaded
    CONTEXT_set_work_part(work.Tag());
    CONTEXT_set_root_part_quiet(root.Tag());
    const tag_t other = NewPart("session_close_other.prt");  // a new part leaves a live context
    EXPECT_EQ(CONTEXT_ask_work_part(), work.Tag());
    EXPECT_EQ(CONTEXT_ask_root_part(), root.Tag());
    CONTEXT_set_work_occ(root.Tag());  // stands in for a work occurrence
    PART_close(other);
    EXPECT_EQ(CONTEXT_ask_work_part(), work.Tag());
    EXPECT_EQ(CONTEXT_ask_root_part(), root.Tag());
    EXPECT_EQ(CONTEXT_ask_work_occ(), NULL_TAG);  // closing a part forgets the work occurrence

    const tag_t held = NewPart("session_close_held.prt");
    CONTEXT_set_work_part(held);
    CONTEXT_set_root_part_quiet(held);
    PART_close(held);
    EXPECT_EQ(CONTEXT_ask_work_part(), PART_ask_loaded_parts().front());
    EXPECT_EQ(CONTEXT_ask_root_part(), CONTEXT_ask_work_part());
}

// A part needs a file name, and a tag that names no part has no units.
TEST(SessionPartsUndo, APartNeedsAFileName) {
    const std::size_t loaded = PART_ask_loaded_parts().size();
    for (const char* name : {static_cast<const char*>(nullptr), ""})
        EXPECT_EQ(testsupport::CodeOf([&] { PART_create_part(name, PART_UNITS_MM, nullptr); }), DOCU_ERR_BAD_ARGUMENT);
    EXPECT_EQ(PART_ask_loaded_parts().size(), loaded);
    EXPECT_EQ(testsupport::CodeOf([] { PART_ask_units(NULL_TAG); }), DOCU_ERR_NO_PART);
}

// The first part of a session without parts takes the work and root context.
TEST(SessionPartsUndo, TheFirstPartOfAnEmptySessionTakesTheContext) {
    if (!PART_ask_loaded_parts().empty()) GTEST_SKIP() << "parts of other tests are loaded";
    const tag_t only = NewPart("session_first_of_all.prt");
    EXPECT_EQ(CONTEXT_ask_work_part(), only);
    EXPECT_EQ(CONTEXT_ask_root_part(), only);
    PART_close(only);
    EXPECT_EQ(CONTEXT_ask_work_part(), NULL_TAG);
    EXPECT_EQ(CONTEXT_ask_root_part(), NULL_TAG);
}

}  // namespace
