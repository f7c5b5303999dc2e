// Kinds, full part names and decoding of managed part names.
#include "vaultmgr/vaultmgr.h"

#include <gtest/gtest.h>

#include <string>

#include "bedrock/memory.h"

namespace {

// Copies the text before freeing it, so a result can be compared in one expression without
// leaking; the pointer passed in must not be used afterwards.
std::string Take(char* text) {
    std::string s = text ? text : "";
    SM_free(text);
    return s;
}

TEST(VaultManager, KindsAndFullNames) {
    struct Row {
        const char* name;
        int kind;
        const char* full;
    };
    // The last row splits into five fields, two of them empty: the count makes it kind 2, and the
    // empty ones vanish from the full name.
    const Row rows[] = {
        {"/parts/a.prt", 0, "/parts/a.prt"},
        {"C:\\parts\\a.prt", 0, "C:\\parts\\a.prt"},
        {"@DB/1234", 1, "@DB/1234/"},
        {"@DB/1234/B", 1, "@DB/1234/B"},
        {"@DB/1234/B/master", 2, "@DB/1234/B/master"},
        {"@DB/1234/B//master/", 2, "@DB/1234/B/master"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        char* full = nullptr;
        EXPECT_EQ(ZWMGR_get_full_file_spec(row.name, &full), row.kind);
        EXPECT_EQ(Take(full), row.full);
    }
    // With no place for the full name, only the kind is answered.
    EXPECT_EQ(ZWMGR_get_full_file_spec(nullptr, nullptr), 0);
}

TEST(VaultManager, DecodesNumberAndRevisionOfManagedNamesOnly) {
    char *number = nullptr, *revision = nullptr;
    EXPECT_TRUE(ZWMGR_decode_file_string_for_part_number_and_rev_name("@DB/77/C/name", &number, &revision));
    EXPECT_EQ(Take(number), "77");
    EXPECT_EQ(Take(revision), "C");
    // The refused name still yields two new strings, which replace the pointers freed above and
    // need their own Take.
    EXPECT_FALSE(ZWMGR_decode_file_string_for_part_number_and_rev_name("/p/77.prt", &number, &revision));
    EXPECT_EQ(Take(number), "");
    EXPECT_EQ(Take(revision), "");
}

TEST(VaultManager, CommandLineFormOnlyWhileActive) {
    // The flag is process-wide, so the inactive case below only means something if nothing has
    // left it on.
    ASSERT_FALSE(RTENV_ask_zwmanager_active());
    EXPECT_EQ(Take(ZWMGR_convert_name_to_cli("@DB/5/A/master")), "@DB/5/A/master");
    ZWMGR_set_active(true);
    EXPECT_EQ(Take(ZWMGR_convert_name_to_cli("@DB/5/A/master")), "@DB/5/A");
    EXPECT_EQ(Take(ZWMGR_convert_name_to_cli("/p/a.prt")), "/p/a.prt");
    // Switched off again for tests that run later in this process; the EXPECT checks above don't
    // end the test, so a mismatch still reaches this line.
    ZWMGR_set_active(false);
}

}  // namespace
