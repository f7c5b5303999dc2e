// User names of objects and major versions: names leave with their objects and
// come back with undo, follow exchanged tags and survive a save and load; stubs
// have no data version.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "bedrock/memory.h"
#include "bedrock/om_persist.h"
#include "bedrock/om_undo.h"
#include "om_test_classes.h"
#include "testsupport/errors.h"
#include "testsupport/paths.h"

using namespace omtest;
using testsupport::CodeOf;

namespace {

tag_t T(const Object* o) { return OM_ask_object_tag(o); }

// The thing belongs to the group from here on, so deleting the group deletes it too; a test
// deletes by hand only what it made with plain NewThing.
Thing* NewThingIn(OM_rog_t g) {
    Thing* t = NewThing();
    OM_add_to_root_object_group(g, t);
    return t;
}

TEST(OmNames, NamesBelongToObjectsOfGroups) {
    OM_rog_t g = OM_create_root_object_group("names_basic");
    Thing* a = NewThingIn(g);
    Thing* b = NewThingIn(g);
    EXPECT_EQ(UserObjectName::Get(a), "");
    // Taken before the first name is set, because the table of names itself counts as a member:
    // two names raise the size by one, not by two.
    int members = OM_ask_root_object_group_size(g);
    UserObjectName::Set(a, "Datum 1");
    UserObjectName::Set(b, "Datum 2");
    EXPECT_EQ(OM_ask_root_object_group_size(g), members + 1);  // one table for the group
    UserObjectName::Set(a, "Datum A");
    EXPECT_EQ(GetUserObjectName(a), "Datum A");
    EXPECT_EQ(UserObjectName::Get(b), "Datum 2");
    // An empty name removes the entry, and Get answers "" for an object without a name, so the two
    // cases read the same.
    UserObjectName::Set(b, "");
    EXPECT_EQ(UserObjectName::Get(b), "");
    EXPECT_EQ(UserObjectName::Get(a), "Datum A");

    // A name leaves with its object and comes back with undo.
    OM_undo_mark_t mark = OM_set_undo_mark();
    // The rollback brings the object back at its old address, which is why the pointer can be used
    // again below.
    OM_delete_object(a);
    OM_rollback_to_mark(mark);
    EXPECT_EQ(UserObjectName::Get(a), "Datum A");
    UserObjectName::Set(b, "Datum B");
    // A name stays with its tag, not with the memory: a now carries the tag b had, so asking
    // through a finds "Datum B".
    OM_exchange_tags(a, b);  // names follow the tags
    EXPECT_EQ(UserObjectName::Get(a), "Datum B");
    EXPECT_EQ(UserObjectName::Get(b), "Datum A");

    Thing* loose = NewThing();
    // An object of no group has no table to hold its name, so setting one fails.
    EXPECT_EQ(CodeOf([&] { UserObjectName::Set(loose, "nowhere"); }), kGroupError);
    UserObjectName::Set(loose, nullptr);  // removing no name is no error
    OM_delete_object(loose);
    OM_delete_root_object_group(g);
}

TEST(OmNames, NamesAreSavedAndLoadedWithTheGroup) {
    std::string path = testsupport::TempPath("names.prt");
    OM_rog_t g = OM_create_root_object_group("names_saved");
    Thing* a = NewThingIn(g);
    OM_set_int(a, Thing::countAttId, 7);
    UserObjectName::Set(a, "Seven");
    OM_save_root_object_group(g, path.c_str());
    OM_rog_t h = OM_load_root_object_group(path.c_str(), "names_loaded");
    int found = 0;
    for (tag_t t = OM_cycle_root_object_group(h, 0); t; t = OM_cycle_root_object_group(h, t)) {
        Object* o = TAG_ask_pointer_of_tag(t);
        // The walk can also meet the table of names, a member without a name of its own, so only
        // things are checked.
        if (o->GetClassId() == ThingClassId) {
            EXPECT_EQ(UserObjectName::Get(o), "Seven");
            ++found;
        }
    }
    // Without this count the test would pass even if the walk met no thing at all.
    EXPECT_EQ(found, 1);
    OM_delete_root_object_group(h);
    OM_delete_root_object_group(g);
    std::remove(path.c_str());
}

TEST(OmVersions, LiveObjectsStandAtTheCurrentVersionStubsAtNone) {
    std::string path = testsupport::TempPath("versions.prt");
    OM_rog_t g = OM_create_root_object_group("versions");
    Thing* a = NewThingIn(g);
    // Left out of the group on purpose: the save then stores only a reference to it, which loads
    // as a stub.
    Thing* outside = NewThing();
    OM_set_tag(a, Thing::otherAttId, T(outside));
    OM_set_root_object(g, T(a));
    EXPECT_EQ(OM_ask_major_version(a), OM_MAJOR_VERSION);
    EXPECT_EQ(OM_ask_root_object_version(OM_ask_root_object(g)), OM_MAJOR_VERSION);
    OM_save_root_object_group(g, path.c_str());
    OM_rog_t h = OM_load_root_object_group(path.c_str(), "versions_loaded");
    Object* loaded = TAG_ask_pointer_of_tag(OM_ask_root_object(h));
    EXPECT_EQ(OM_ask_major_version(loaded), OM_MAJOR_VERSION);
    Object* stub = TAG_ask_pointer_of_tag(OM_ask_tag(loaded, Thing::otherAttId));
    ASSERT_TRUE(OM_is_stub(stub));
    EXPECT_EQ(OM_ask_major_version(stub), 0u);
    EXPECT_EQ(OM_ask_stub_class(stub), ThingClassId);
    // The tag is read while the object still exists, since its pointer is no use after the
    // deletion.
    tag_t gone = T(outside);
    OM_delete_object(outside);
    EXPECT_EQ(CodeOf([&] { OM_ask_root_object_version(gone); }), kDeletedTagError);
    OM_delete_root_object_group(h);
    OM_delete_root_object_group(g);
    std::remove(path.c_str());
}

}  // namespace
