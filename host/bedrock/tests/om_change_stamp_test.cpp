// The change stamp: it moves at every change the object manager sees, and it is
// unknown (0) while objects logged in the current undo mark may be written again
// without a new record.
#include <gtest/gtest.h>

#include <cstdint>

#include "bedrock/om_change_stamp.h"
#include "bedrock/om_undo.h"
#include "om_test_classes.h"

using namespace omtest;

TEST(OmChangeStamp, MovesAtEveryChangeAndIsUnknownWhileTheMarkHoldsEntries) {
    OM_rog_t g = OM_create_root_object_group("change-stamp");
    std::uint64_t last = OM_ask_change_stamp();
    ASSERT_NE(last, 0u);
    // Each step must move the stamp; a read must not.
    auto moved = [&](const char* what) {
        const std::uint64_t now = OM_ask_change_stamp();
        EXPECT_NE(now, last) << what;
        EXPECT_NE(now, 0u) << what;
        last = now;
    };
    Thing* t = NewThing();
    moved("made");
    OM_add_to_root_object_group(g, t);
    moved("joined a group");
    OM_set_int(t, Thing::countAttId, 5);
    moved("written without a mark");
    OM_set_int(t, Thing::countAttId, 6);
    moved("written again without a mark");
    (void)OM_ask_int(t, Thing::countAttId);
    EXPECT_EQ(OM_ask_change_stamp(), last) << "read";

    const OM_undo_mark_t mark = OM_set_undo_mark();
    moved("mark set");
    OM_set_int(t, Thing::countAttId, 7);
    EXPECT_EQ(OM_ask_change_stamp(), 0u) << "the mark holds an entry";
    OM_rollback_to_mark(mark);
    moved("rolled back, the mark empty");
    EXPECT_EQ(OM_ask_int(t, Thing::countAttId), 6);

    const OM_undo_mark_t outer = OM_set_undo_mark();
    OM_set_int(t, Thing::countAttId, 8);
    const OM_undo_mark_t inner = OM_set_undo_mark();
    EXPECT_NE(OM_ask_change_stamp(), 0u) << "an inner mark without entries";
    OM_discard_undo_mark(inner);
    EXPECT_EQ(OM_ask_change_stamp(), 0u) << "back in the mark that logged the object";
    OM_discard_undo_mark(outer);
    last = 0;
    moved("every mark gone");
    OM_delete_object(t);
    moved("deleted");
}
