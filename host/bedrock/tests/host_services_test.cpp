// Groups that refer to a group, memory marks, the system log stream and user class names.
#include <gtest/gtest.h>

#include <string>

#include "bedrock/memory_mark.h"
#include "bedrock/om_rog_refs.h"
#include "bedrock/om_user_class.h"
#include "bedrock/syslog.h"
#include "om_test_classes.h"
#include "testsupport/log.h"

namespace {

using omtest::Thing;

// The group takes the new thing as a member, so deleting the group at the end of a test deletes it
// too.
Thing* NewThingIn(OM_rog_t group) {
    auto* thing = static_cast<Thing*>(OM_create_object(omtest::ThingClassId));
    OM_add_to_root_object_group(group, thing);
    return thing;
}

TEST(HostServices, GroupsReferringToAGroup) {
    const OM_rog_t source = OM_create_root_object_group("rogrefs_source");
    const OM_rog_t first = OM_create_root_object_group("rogrefs_first");
    const OM_rog_t second = OM_create_root_object_group("rogrefs_second");
    Thing* target = NewThingIn(source);
    Thing* inside = NewThingIn(source);
    OM_set_tag(inside, Thing::otherAttId, OM_ask_object_tag(target));  // within the group: not counted
    OM_set_tag(NewThingIn(second), Thing::otherAttId, OM_ask_object_tag(target));
    OM_set_tag(NewThingIn(first), Thing::otherAttId, OM_ask_object_tag(inside));
    OM_set_tag(NewThingIn(first), Thing::otherAttId, OM_ask_object_tag(target));
    // The comparison is order-sensitive: second comes before first because its referring thing was
    // made earlier, although the group first was created earlier. Two things in first refer to
    // source, yet it is listed once.
    EXPECT_EQ(OM_rog_ask_referencing_rogs(source), (std::vector<OM_rog_t>{second, first}));
    EXPECT_TRUE(OM_rog_ask_referencing_rogs(first).empty());
    EXPECT_TRUE(OM_rog_ask_referencing_rogs(0).empty());
    // The source group goes last, so the things referred to outlive their referrers.
    for (OM_rog_t g : {first, second, source}) OM_delete_root_object_group(g);
}

TEST(HostServices, MarksNestAndReleaseTheirFollowers) {
    // Depths are compared with this starting value, since marks may already be open in the
    // process.
    const int base = SM_ask_mark_depth();
    const int outer = SM_set_mark();
    SM_set_mark();
    EXPECT_EQ(SM_ask_mark_depth(), base + 2);
    // Releasing the outer mark also ends the one set after it, taking the depth from base + 2
    // straight to base.
    SM_release_to_mark(outer);
    EXPECT_EQ(SM_ask_mark_depth(), base);
    SM_release_to_mark(outer);  // ended already: nothing
    EXPECT_EQ(SM_ask_mark_depth(), base);
}

TEST(HostServices, SystemLogWritesWholeLines) {
    testsupport::LogCapture log;
    Orvo::syslog() << "count = " << 3;
    // An unfinished line is held back, and it must survive until the next syslog() call, which
    // ends it.
    EXPECT_EQ(log.Text(), "");
    Orvo::syslog() << "\nnext\n";
    EXPECT_EQ(log.Text(), "count = 3\nnext\n");
}

TEST(HostServices, UserClassNames) {
    const OM_rog_t group = OM_create_root_object_group("userclass");
    Thing* thing = NewThingIn(group);
    const std::string full = OM_ask_class_name(omtest::ThingClassId);
    // "Test::Thing" has its last "::" at 4, so the leaf starts at 6. Without the npos check, npos
    // + 2 would wrap to 1 and cut the first letter of an unqualified name.
    const std::string leaf = full.substr(full.rfind("::") == std::string::npos ? 0 : full.rfind("::") + 2);
    EXPECT_EQ(std::string(OM_ask_user_class_name_of_tag(OM_ask_object_tag(thing))), leaf);
    EXPECT_STREQ(OM_ask_user_class_name_of_tag(NULL_TAG), "");
    OM_delete_root_object_group(group);
}

}  // namespace
