// Copies of UTF-8 texts and their conversion to the locale's encoding.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "bedrock/memory.h"
#include "bedrock/text_copy.h"

namespace {

// The live block count taken at the start is the baseline: a copy must add exactly one block, and
// a single SM_free must bring the count back.
TEST(TextCopy, ACopyIsOneBlockOwningItsBytes) {
    const std::size_t live = SM_ask_live_blocks();
    std::string bytes = "Größe";
    const TEXT_s text{bytes.c_str()};
    TEXT_s* copy = TEXT_copy(&text);
    // Changing the source's first byte shows that the copy does not point into `bytes`, as `text`
    // does.
    bytes[0] = 'X';
    EXPECT_STREQ(copy->utf8, "Größe");
    TEXT_mm_mark_persistent(copy);
    EXPECT_EQ(SM_ask_live_blocks(), live + 1);
    SM_free(copy);
    EXPECT_EQ(SM_ask_live_blocks(), live);

    EXPECT_EQ(TEXT_copy(nullptr), nullptr);
    const TEXT_s noBytes{nullptr};
    TEXT_s* empty = TEXT_copy(&noBytes);
    EXPECT_STREQ(empty->utf8, "");
    SM_free(empty);
}

TEST(TextCopy, TheLocaleEncodingReplacesWhatItCannotRepresent) {
    const TEXT_s text{"Größe 5€"};
    // The C locale is plain ASCII: each character beyond it becomes one '?'.
    ASSERT_NE(std::setlocale(LC_CTYPE, "C"), nullptr);
    // ö and ß take two bytes each and € three, yet one '?' each is expected: replacement goes by
    // character, not by byte.
    char* ascii = TEXT_to_locale(&text);
    EXPECT_STREQ(ascii, "Gr??e 5?");
    TEXT_free_locale(ascii);
    if (std::setlocale(LC_CTYPE, "C.UTF-8")) {
        char* utf8 = TEXT_to_locale(&text);
        EXPECT_STREQ(utf8, "Größe 5€");
        TEXT_free_locale(utf8);
    }
    std::setlocale(LC_CTYPE, "C");
    char* none = TEXT_to_locale(nullptr);
    EXPECT_STREQ(none, "");
    TEXT_free_locale(none);
}

}  // namespace
