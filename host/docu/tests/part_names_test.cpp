// File names for display, leaves, tolerant look-up and partial loading of parts.
#include "docu/part_names.h"

#include <gtest/gtest.h>

#include <string>

#include "bedrock/memory.h"
#include "docu/errors.h"
#include "docu/part.h"
#include "testsupport/part.h"

namespace {

// Compares the part-name functions with fixed expectations, first on bare strings and then on live
// parts. The string test needs no part; the other two each create a scratch part and work through
// its tag. Take copies an answer into a std::string and frees the original, so the caller keeps
// nothing to release, and a null answer becomes "<null>", which can stand in the same table as
// real names.
std::string Take(char* text) {
    std::string s = text ? text : "<null>";
    SM_free(text);
    return s;
}

TEST(PartNames, DisplayNamesAndLeaves) {
    struct Row {
        const char* file;
        const char* mode1;
        const char* mode2;
        const char* leaf;
    };
    // A path ending in a slash has no name at all: null in both modes and an empty leaf. For
    // "@DB/12/A/master" the display name is the middle, "12/A", and the leaf is the last piece.
    const Row rows[] = {
        {"/p/q/wheel.prt", "wheel.prt", "wheel", "wheel"},
        {"C:\\p\\wheel.prt", "wheel.prt", "wheel", "wheel"},
        {"wheel", "wheel", "wheel", "wheel"},
        {"@DB/12/A/master", "12/A", "12/A", "master"},
        {"/p/", "<null>", "<null>", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        EXPECT_EQ(Take(PART_name_for_display(1, row.file)), row.mode1);
        EXPECT_EQ(Take(PART_name_for_display(2, row.file)), row.mode2);
        char leaf[16];
        // An empty expected leaf also means an expected error. The buffer starts uninitialised, so
        // the call must write "" even when it refuses.
        EXPECT_EQ(PART_get_leaf(row.file, leaf, sizeof(leaf)), *row.leaf ? 0 : DOCU_ERR_BAD_ARGUMENT);
        EXPECT_STREQ(leaf, row.leaf);
    }
    EXPECT_EQ(Take(PART_name_for_display(3, "/p/a.prt")), "<null>");
    EXPECT_EQ(Take(PART_name_for_display(1, "")), "<null>");
    // Room for three characters and the terminator: "toolong" is refused, not cut short.
    char small[4];
    EXPECT_EQ(PART_get_leaf("/p/toolong.prt", small, sizeof(small)), DOCU_ERR_BAD_ARGUMENT);
    EXPECT_STREQ(small, "");
    EXPECT_EQ(PART_get_leaf(nullptr, small, sizeof(small)), DOCU_ERR_BAD_ARGUMENT);
}

TEST(PartNames, TolerantLookUpAndGroupsOfLeaves) {
    testsupport::ScratchPart part("names_wheel.prt");
    const std::string leaf = part.Path().substr(part.Path().find_last_of('/') + 1);
    EXPECT_EQ(PART_ask_part_of_filename_tol(part.Path().c_str(), 0), part.Tag());
    // Another directory with backslashes still finds the part, so the leaf alone decides.
    EXPECT_EQ(PART_ask_part_of_filename_tol(("D:\\elsewhere\\" + leaf).c_str(), 0), part.Tag());
    EXPECT_EQ(PART_ask_part_of_filename_tol("/nowhere/names_none.prt", 0), NULL_TAG);
    const std::string stem = leaf.substr(0, leaf.size() - 4);
    EXPECT_EQ(PART_ask_group_of_leaf(stem.c_str()), OM_ask_root_object_group(TAG_ask_pointer_of_tag(part.Tag())));
    EXPECT_EQ(PART_ask_group_of_leaf("names_none"), 0u);
    // Copied, so restoring the default does not rely on the returned pointer.
    const std::string previous = PART_get_default();
    PART_set_default("C:\\parts\\");
    EXPECT_STREQ(PART_get_default(), "C:\\parts\\");
    PART_set_default(previous.c_str());
}

TEST(PartNames, PartialLoadingIsAStateUntilLoadedFully) {
    testsupport::ScratchPart part("names_partial.prt");
    tag_t tag = part.Tag();
    EXPECT_EQ(PART_ask_load_state(tag), PART_FULLY_LOADED);
    PART_set_partially_loaded(tag, true);
    EXPECT_TRUE(PART_partially_loaded(tag));
    EXPECT_FALSE(PART_is_timeline_data_loaded(tag));
    // A failed full load must leave the part partially loaded, so that the second attempt can
    // succeed.
    PART_set_fails_full_load(tag, true);
    EXPECT_EQ(PART_ensure_parts_fully_loaded(1, &tag), DOCU_ERR_NO_PART);
    EXPECT_TRUE(PART_partially_loaded(tag));
    PART_set_fails_full_load(tag, false);
    EXPECT_EQ(PART_ensure_parts_fully_loaded(1, &tag), 0);
    EXPECT_EQ(PART_ask_load_state(tag), PART_FULLY_LOADED);
    tag_t none = NULL_TAG;
    EXPECT_EQ(PART_ensure_parts_fully_loaded(1, &none), DOCU_ERR_NO_PART);
}

}  // namespace
