// The navigator folders: what each folder is given, in order, per folder.
#include <gtest/gtest.h>

#include <vector>

#include "bedrock/error.h"
#include "docu/docunav.h"
#include "docu/docunav_folder.h"
#include "docu/docunav_refresh.h"
#include "docu/part.h"
#include "testsupport/errors.h"
#include "testsupport/part.h"

using testsupport::CodeOf;

TEST(NavigatorFolders, KeepWhatEachFolderWasGivenInOrder) {
    testsupport::ScratchPart one{"docunav_one.prt"};
    testsupport::ScratchPart two{"docunav_two.prt"};
    Orvo::OM::Object* a = TAG_ask_pointer_of_tag(one.Tag());
    Orvo::OM::Object* b = TAG_ask_pointer_of_tag(two.Tag());
    Orvo::OM::Object* const first[] = {b, nullptr, a};
    DOCUNAV_add_objects_to_folder(a, nullptr, 3, first);
    DOCUNAV_add_objects_to_folder(a, nullptr, 1, &b);
    DOCUNAV_add_objects_to_folder(b, nullptr, 0, nullptr);
    EXPECT_EQ(DOCUNAV_ask_objects_of_folder(a), (std::vector<tag_t>{two.Tag(), one.Tag(), two.Tag()}));
    EXPECT_TRUE(DOCUNAV_ask_objects_of_folder(b).empty());
    DOCUNAV_clear_folder(a);
    EXPECT_TRUE(DOCUNAV_ask_objects_of_folder(a).empty());

    // No folder, a context or a count without objects are faults of the caller.
    EXPECT_EQ(CodeOf([&] { DOCUNAV_add_objects_to_folder(nullptr, nullptr, 1, &a); }), Orvo::Error::kInternalErrorCode);
    EXPECT_EQ(CodeOf([&] { DOCUNAV_add_objects_to_folder(a, a, 1, &a); }), Orvo::Error::kInternalErrorCode);
    EXPECT_EQ(CodeOf([&] { DOCUNAV_add_objects_to_folder(a, nullptr, 2, nullptr); }), Orvo::Error::kInternalErrorCode);
    EXPECT_TRUE(DOCUNAV_ask_objects_of_folder(a).empty());
}

// What was filed under a deleted object is not read through a new object made at its
// address: the session keeps folders and their contents by tag, which it never reuses.
TEST(NavigatorFolders, ADeletedOwnersFoldersAndEntriesAreNotANewObjects) {
    testsupport::ScratchPart part{"docunav_reuse.prt"};
    Orvo::OM::Object* navigator = TAG_ask_pointer_of_tag(part.Tag());
    Orvo::OM::Object* owner = DOCUNAV_create_folder(navigator, nullptr, "Parents", "key");
    ASSERT_NE(owner, nullptr);
    ASSERT_NE(DOCUNAV_create_folder(navigator, owner, "Origin", "csys_origin"), nullptr);
    Orvo::OM::Object* const entries[] = {navigator};
    DOCUNAV_add_objects_to_folder(owner, nullptr, 1, entries);
    ASSERT_EQ(DOCUNAV_ask_folders(owner).size(), 1u);
    const void* formerAddress = owner;
    OM_delete_object(owner);
    Orvo::OM::Object* next = DOCUNAV_create_folder(navigator, nullptr, "Next", "key");
#if !defined(__SANITIZE_ADDRESS__)  // the sanitizer's build makes objects one by one and keeps freed places
    EXPECT_EQ(static_cast<const void*>(next), formerAddress) << "the pool should reuse the freed place";
#else
    (void)formerAddress;
#endif
    EXPECT_TRUE(DOCUNAV_ask_folders(next).empty());
    EXPECT_TRUE(DOCUNAV_ask_objects_of_folder(next).empty());
}

TEST(NavigatorRefresh, RecordsEachCallsObjectsInOrder) {
    PN_clear_refreshes();
    const tag_t first[] = {7, NULL_TAG, 9};
    const tag_t none[] = {NULL_TAG};
    PN_refresh_for_objects(3, first);
    PN_refresh_for_objects(1, none);  // nothing left: no refresh
    PN_refresh_for_objects(0, nullptr);
    PN_refresh_for_objects(1, &first[2]);
    EXPECT_EQ(PN_ask_refreshes(), (std::vector<std::vector<tag_t>>{{7, 9}, {9}}));
    EXPECT_EQ(CodeOf([] { PN_refresh_for_objects(2, nullptr); }), Orvo::Error::kInternalErrorCode);
    EXPECT_EQ(CodeOf([&] { PN_refresh_for_objects(-1, first); }), Orvo::Error::kInternalErrorCode);
    EXPECT_EQ(PN_ask_refreshes().size(), 2u);
    PN_clear_refreshes();
    EXPECT_TRUE(PN_ask_refreshes().empty());
}
