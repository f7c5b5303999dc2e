// Single bits of a word: test, set and clear, with positions that name no bit.
#include <gtest/gtest.h>

#include "numera/numbered.h"

namespace {

TEST(NumberedBits, TestSetAndClearOneBitLeavingTheOthers) {
    const struct {
        int word, bit, test, set, cleared;
    } cases[] = {
        {0b1010, 3, 1, 0b1010, 0b0010},  {0b1010, 0, 0, 0b1011, 0b1010},
        {-1, 31, 1, -1, 0x7fffffff},     {0, 31, 0, static_cast<int>(0x80000000u), 0},
        {0b1010, -1, 0, 0b1010, 0b1010},  // no bit: the word as it was
        {0b1010, 32, 0, 0b1010, 0b1010},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(mbtex(c.word, c.bit), c.test) << c.word << " bit " << c.bit;
        EXPECT_EQ(mbtst(c.word, c.bit), c.set) << c.word << " bit " << c.bit;
        EXPECT_EQ(mbtcl(c.word, c.bit), c.cleared) << c.word << " bit " << c.bit;
    }
}

}  // namespace
