// Customer defaults: the environment's value read on first use, the built-in
// value without one, and the session's setting.
#include <gtest/gtest.h>

#include <cstdlib>

#include "sitedefs/cd.h"

TEST(SiteDefaults, FreeformEditsAssociative) {
    setenv("SITEDEFS_EDITFF_ASSOC", "0", 1);
    int value = -1;
    EXPECT_EQ(cdUIaskoutput_editff_assoc(0, &value), 0);
    EXPECT_EQ(value, 0);
    setenv("SITEDEFS_EDITFF_ASSOC", "1", 1);  // read once: the first value stays
    EXPECT_EQ(cdUIaskoutput_editff_assoc(0, &value), 0);
    EXPECT_EQ(value, 0);
    SITEDEFS_set_output_editff_assoc(1);
    EXPECT_EQ(cdUIaskoutput_editff_assoc(7, &value), 0);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(cdUIaskoutput_editff_assoc(0, nullptr), 1);
}
