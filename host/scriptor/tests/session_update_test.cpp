// The host's "Session" and "Update" interfaces found by class name: marks set,
// undone to and deleted, objects logged for deletion and deleted by the update.
#include <gtest/gtest.h>

#include "docu/exp.h"
#include "docu/part.h"
#include "scriptor/session_update.h"
#include "testsupport/part.h"

namespace {

using namespace Orvo::SCRIPTOR;

// Fetches the two interfaces from the class registry by name and drives them against expressions
// made in a scratch part. The casts are unchecked, so each name has to go with its interface type.
// Alive tells whether a change or deletion really reached the object behind a tag.
Session_Interface* Session() {
    return static_cast<Session_Interface*>(ClassInitializer::GetJournalledInterface("Session"));
}
Update_Interface* Update() {
    return static_cast<Update_Interface*>(ClassInitializer::GetJournalledInterface("Update"));
}

// A tag is a plain value that outlasts its object; a deleted object shows as a null pointer.
bool Alive(tag_t tag) { return TAG_ask_pointer_of_tag(tag) != nullptr; }

}  // namespace

TEST(ScriptorSessionUpdate, BothClassesAreRegistered) {
    ASSERT_NE(Session(), nullptr);
    ASSERT_NE(Update(), nullptr);
    EXPECT_EQ(Session()->GetInterfaceConstant(), kSessionInterfaceConstant);
    EXPECT_EQ(Update()->GetInterfaceConstant(), kUpdateInterfaceConstant);
    EXPECT_NE(ClassInitializer::GetUnjournalledInterface("Session"), nullptr);
}

TEST(ScriptorSessionUpdate, UndoToAMarkTakesTheChangesBack) {
    testsupport::ScratchPart part("scriptor_session_marks");
    int mark = 0;
    ASSERT_EQ(Session()->SetUndoMark(0, "edit", &mark), 0);
    ASSERT_NE(mark, 0);
    // Made after the mark, so undoing to the mark removes it.
    const tag_t made = EXP_create_system_exp_tag(part.Tag(), "2");
    EXPECT_TRUE(Alive(made));
    EXPECT_EQ(Session()->UndoToMark(mark, nullptr), 0);
    EXPECT_FALSE(Alive(made));
    int error = -1;
    // Undoing to a mark keeps the mark, so it can still be deleted here.
    EXPECT_EQ(Session()->DeleteUndoMark(mark, nullptr, &error), 0);
    EXPECT_EQ(error, 0);
    EXPECT_NE(Session()->UndoToMark(mark, nullptr), 0);  // gone
    EXPECT_NE(Session()->SetUndoMark(0, nullptr, &mark), 0);
    // A refused call also clears the output, which held the old mark.
    EXPECT_EQ(mark, 0);
}

TEST(ScriptorSessionUpdate, LoggedObjectsAreDeletedByTheUpdate) {
    testsupport::ScratchPart part("scriptor_update_delete");
    const tag_t a = EXP_create_system_exp_tag(part.Tag(), "3");
    int status = -1;
    EXPECT_EQ(Update()->AddObjectsToDeleteList(1, &a, &status), 0);
    EXPECT_EQ(status, 0);
    // Logging alone deletes nothing; the object lives until DoUpdate.
    EXPECT_TRUE(Alive(a));
    EXPECT_EQ(Update()->DoUpdate(0, &status), 0);
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(Alive(a));
    const tag_t unknown = a;  // deleted now
    EXPECT_NE(Update()->AddObjectsToDeleteList(1, &unknown, &status), 0);
    EXPECT_NE(status, 0);
}
