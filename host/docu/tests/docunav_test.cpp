// The navigator folders: what each folder is given, in order, per folder.
#include <gtest/gtest.h>

#include <vector>

#include "bedrock/error.h"
#include "docu/docunav.h"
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
