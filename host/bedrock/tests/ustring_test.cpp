// The host string: null is empty, copies and comparisons by text.
#include <gtest/gtest.h>

#include "bedrock/memory.h"
#include "bedrock/ustring.h"

using Orvo::UString;

TEST(UString, NullIsEmptyAndTextsCompareByContent) {
    EXPECT_TRUE(UString(nullptr).empty());
    EXPECT_STREQ(UString(nullptr).utf8_str(), "");
    EXPECT_EQ(UString(nullptr), UString(""));
    UString label("Längd");
    EXPECT_EQ(label.length(), 6u);  // bytes, not characters
    EXPECT_EQ(label, UString("Längd"));
    EXPECT_NE(label, UString("Length"));
    EXPECT_TRUE(label.contains("ng"));
    EXPECT_FALSE(label.contains("x"));
    char* copy = label.sm_copy();
    EXPECT_STREQ(copy, "Längd");
    SM_free(copy);
}
