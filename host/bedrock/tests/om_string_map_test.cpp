// String-to-object maps: entries in first-entry order, a name entered again
// takes the new object, flattening, undo, and the map as an owned sub-object
// saved and loaded with its owner.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "bedrock/memory.h"
#include "bedrock/om_persist.h"
#include "bedrock/om_string_map.h"
#include "bedrock/om_undo.h"
#include "om_test_classes.h"
#include "testsupport/errors.h"
#include "testsupport/paths.h"

using namespace omtest;
using Orvo::OM_string_object_map;

namespace {

// The flattened array and each name in it belong to the caller, so every name is copied into a
// string before SM_free releases it. The array goes last, because the loop reads the names through
// it.
std::vector<std::string> Flattened(const OM_string_object_map* map) {
    char** names = nullptr;
    int n = OM_string_object_map_sm_flatten(map, &names);
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) {
        out.emplace_back(names[i]);
        SM_free(names[i]);
    }
    SM_free(names);
    return out;
}

TEST(OmStringMap, EntriesKeepFirstEntryOrderAndTakeTheLatestObject) {
    OM_string_object_map* map = OM_create_string_object_map();
    map->Insert("b.prt", 5);
    // An object of 0 is accepted, and its name is still listed as an entry.
    map->Insert("a.prt", 0);
    // Entering the name again replaces 5 with 9 but neither adds an entry nor moves the name, so
    // b.prt stays ahead of a.prt.
    map->Insert("b.prt", 9);
    EXPECT_EQ(Flattened(map), (std::vector<std::string>{"b.prt", "a.prt"}));
    tag_t object = 1;
    EXPECT_TRUE(map->Lookup("b.prt", &object));
    EXPECT_EQ(object, 9u);
    // Names differ by case. The failed lookup also has to overwrite the 9 left by the one before
    // it.
    EXPECT_FALSE(map->Lookup("B.prt", &object));
    EXPECT_EQ(object, NULL_TAG);
    EXPECT_EQ(testsupport::CodeOf([&] { map->Insert("", 1); }), kBadValueError);
    // Two entries make 0 and 1 the valid indices, so 2 is the first one refused.
    EXPECT_EQ(testsupport::CodeOf([&] { map->NameAt(2); }), kIndexOutOfRangeError);

    // A non-null start value proves that flattening a null map sets the pointer to null itself; it
    // is never dereferenced.
    char** names = reinterpret_cast<char**>(1);
    EXPECT_EQ(OM_string_object_map_sm_flatten(nullptr, &names), 0);
    EXPECT_EQ(names, nullptr);
    OM_delete_object(map);
}

TEST(OmStringMap, OwnedMapGoesBackWithUndoAndTravelsWithItsOwner) {
    std::string path = testsupport::TempPath("string_map.prt");
    OM_rog_t g = OM_create_root_object_group("string_map_saved");
    Thing* owner = NewThing();
    OM_add_to_root_object_group(g, owner);
    OM_string_object_map* map = OM_create_string_object_map();
    OM_set_subobject(owner, Thing::parmsAttId, map);
    map->Insert("top.prt", 0);

    // The map is already owned and holds top.prt at the mark, so only the entry made after it is
    // undone, and the same map pointer stays usable.
    OM_undo_mark_t mark = OM_set_undo_mark();
    map->Insert("other.prt", 3);
    OM_rollback_to_mark(mark);
    EXPECT_EQ(Flattened(map), (std::vector<std::string>{"top.prt"}));

    // Saved after the rollback, so the file should carry top.prt alone.
    OM_save_root_object_group(g, path.c_str());
    OM_rog_t h = OM_load_root_object_group(path.c_str(), "string_map_loaded");
    int found = 0;
    for (tag_t t = OM_cycle_root_object_group(h, 0); t; t = OM_cycle_root_object_group(h, t)) {
        Object* o = TAG_ask_pointer_of_tag(t);
        // Only a Thing has the parms attribute read below, so objects of other classes are passed
        // over.
        if (o->GetClassId() != ThingClassId) continue;
        auto* loaded = static_cast<OM_string_object_map*>(OM_ask_subobject(o, Thing::parmsAttId));
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(Flattened(loaded), (std::vector<std::string>{"top.prt"}));
        ++found;
    }
    // Without this count the test would pass even if the loop met no Thing at all.
    EXPECT_EQ(found, 1);
    OM_delete_root_object_group(h);
    OM_delete_root_object_group(g);
    std::remove(path.c_str());
}

}  // namespace
