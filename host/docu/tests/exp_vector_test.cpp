// Vector expressions: value kept through save and load, edits logged only when
// the value changes, undone with the part.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "bedrock/om_undo.h"
#include "docu/exp_vector.h"
#include "docu/part.h"
#include "docu/update.h"
#include "testsupport/paths.h"

using testsupport::TempPath;

// Takes one vector expression through an edit to its own value, a real edit, a rollback and a
// reload from disk, each step relying on the state the one before left.
TEST(ExpVector, EditsAreLoggedUndoneAndSaved) {
    const std::string name = TempPath("exp_vector.prt");
    tag_t part = PART_create_part(name.c_str(), PART_UNITS_MM, nullptr);
    // Emptied here so that the log check after the first edit sees only what that edit adds.
    UPDATE_clear_log();
    const double v[3] = {1, -2, 0.5};
    const tag_t exp = OM_ask_object_tag(EXP_kq_create_vector_exp(part, v));
    EXPECT_EQ(EXP_kq_ask_value_of_generic_exp(EXP_kq_ask_vector_exp(exp)), 0);

    ASSERT_EQ(EXP_kq_edit_vector_exp(exp, v), 0);  // the same value: nothing to log
    EXPECT_FALSE(UPDATE_is_entity_logged(exp));
    // Set between the two edits, so the rollback takes back only the second: component 1 goes from
    // 0 back to -2.
    const OM_undo_mark_t mark = OM_set_undo_mark();
    const double w[3] = {0, 0, 7};
    ASSERT_EQ(EXP_kq_edit_vector_exp(exp, w), 0);
    EXPECT_TRUE(UPDATE_is_entity_logged(exp));
    EXPECT_EQ(EXP_kq_ask_vector_exp(exp)->Vector()[2], 7);
    OM_rollback_to_mark(mark);
    EXPECT_EQ(EXP_kq_ask_vector_exp(exp)->Vector()[1], -2);
    UPDATE_clear_log();

    // Saved after the rollback, so the file must hold 1, -2, 0.5 and not 0, 0, 7.
    PART_save(part, nullptr);
    PART_close(part);
    part = PART_open(name.c_str());
    int found = 0;
    OM_rog_t group = OM_ask_root_object_group(TAG_ask_pointer_of_tag(part));
    for (tag_t t = OM_cycle_root_object_group(group, NULL_TAG); t != NULL_TAG; t = OM_cycle_root_object_group(group, t))
        if (const Orvo::ExpKq::ExpVector* loaded = EXP_kq_ask_vector_exp(t)) {
            ++found;
            EXPECT_EQ(loaded->Vector()[0], 1);
            EXPECT_EQ(loaded->Vector()[1], -2);
            EXPECT_EQ(loaded->Vector()[2], 0.5);
        }
    // Without this count the test would pass even if the loop met no vector expression and checked
    // nothing.
    EXPECT_EQ(found, 1);
    PART_close(part);
    std::filesystem::remove(name);
}
