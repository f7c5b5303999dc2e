// The listing window's lines, and new parts that leave nothing behind when refused.
#include <gtest/gtest.h>

#include <cstdio>

#include "docu/part.h"
#include "testsupport/paths.h"
#include "toolbox/listing.h"
#include "toolbox/replace.h"
#include "toolbox/rtenv.h"
#include "testsupport/errors.h"

namespace {

TEST(Toolbox, ListingWindowKeepsItsLines) {
    base_ListWin_Clear();
    base_ListWin_OutputLine("one");
    base_ListWin_OutputLine(nullptr);
    EXPECT_EQ(base_ListWin_AskLines(), (std::vector<std::string>{"one", ""}));
    base_ListWin_Clear();
    EXPECT_TRUE(base_ListWin_AskLines().empty());
}

TEST(Toolbox, NewPartOrNothing) {
    const std::string path = testsupport::TempPath("replace_new.prt");
    const double bounds[6] = {0, 1, 0, 1, 0, 1};
    const std::size_t before = PART_ask_loaded_parts().size();
    // Starts as a non-null value, so the NULL_TAG check below proves that the refused call wrote
    // the output.
    tag_t part = 1;
    REPLACE_set_refusal(true);
    EXPECT_NE(REPLACE_part_create_new_part(path.c_str(), PART_UNITS_MM, bounds, &part), REPLACE_PART_MADE);
    // The refusal holds until it is reset, so the creation further down would fail without this.
    REPLACE_set_refusal(false);
    EXPECT_EQ(part, NULL_TAG);
    // The count and the lookup by file name both show that the part made before the refusal was
    // closed again.
    EXPECT_EQ(PART_ask_loaded_parts().size(), before);
    EXPECT_EQ(PART_ask_part_of_filename(path.c_str()), NULL_TAG);

    // An assertion rather than an expectation, because the rest of the test needs a real part to
    // look up and close.
    ASSERT_EQ(REPLACE_part_create_new_part(path.c_str(), PART_UNITS_MM, bounds, &part), REPLACE_PART_MADE);
    EXPECT_EQ(PART_ask_part_of_filename(path.c_str()), part);
    tag_t second = 1;
    // The first part is still loaded under this name, so the second request must fail and null its
    // tag.
    EXPECT_NE(REPLACE_part_create_new_part(path.c_str(), PART_UNITS_MM, bounds, &second), REPLACE_PART_MADE);  // taken
    EXPECT_EQ(second, NULL_TAG);
    EXPECT_NE(REPLACE_part_create_new_part("/tmp/replace_bad_units.prt", 7, bounds, &second), REPLACE_PART_MADE);
    // Only the one successful call may have added a part; the taken name and the unknown units 7
    // add none.
    EXPECT_EQ(PART_ask_loaded_parts().size(), before + 1);
    PART_close(part);
    std::remove(path.c_str());
}

// The session runs in batch until the host says otherwise; 2, 3 and 5 are the
// interactive forms; a code that names no environment is refused.
TEST(Toolbox, RunTimeEnvironment) {
    EXPECT_EQ(RTENV_ask_env(), RTENV_BATCH);
    // Covers the whole accepted range, so 0, 1 and 4 are checked as not interactive too.
    for (int env = 0; env <= 5; ++env) EXPECT_EQ(RTENV_is_interactive(env), env == 2 || env == 3 || env == 5) << env;
    RTENV_set_env(RTENV_INTERACTIVE_DRAFTING);
    EXPECT_EQ(RTENV_ask_env(), RTENV_INTERACTIVE_DRAFTING);
    // 6 is the first code above the accepted range; the next line checks that the refusal kept the
    // drafting environment.
    EXPECT_NE(testsupport::CodeOf([] { RTENV_set_env(6); }), 0);
    EXPECT_EQ(RTENV_ask_env(), RTENV_INTERACTIVE_DRAFTING);
    // The environment is process-wide, so batch is restored for tests that run later.
    RTENV_set_env(RTENV_BATCH);
}

}  // namespace
