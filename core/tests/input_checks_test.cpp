// What counts as set: a reference that holds a tag (neither 0 nor the
// tombstone, a deleted object's tag included) against an input that names an
// object (a deleted object's tag refused).
#include <gtest/gtest.h>

#include "bedrock/om.h"
#include "core/input_checks.h"

TEST(InputChecks, AHeldReferenceAndAnInputThatNamesAnObject) {
    Orvo::OM::Set* live = OM_create_tag_set();
    Orvo::OM::Set* gone = OM_create_tag_set();
    const tag_t deleted = OM_ask_object_tag(gone);
    OM_delete_object(gone);
    const struct {
        const char* what;
        tag_t tag;
        bool held, named;
    } cases[] = {{"null", NULL_TAG, false, false},
                 {"tombstone", OM_ask_tombstone_tag(), false, false},
                 {"deleted", deleted, true, false},
                 {"live", OM_ask_object_tag(live), true, true}};
    for (const auto& c : cases) {
        EXPECT_EQ(Orvo::Core::RefIsSet(c.tag), c.held) << c.what;
        EXPECT_EQ(Orvo::Core::InputIsSet(c.tag), c.named) << c.what;
    }
    OM_delete_object(live);
}
