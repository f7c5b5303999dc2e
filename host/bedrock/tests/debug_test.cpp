// Checking level, debug flags, environment variables and texts by token.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "bedrock/debug.h"
#include "bedrock/env.h"
#include "bedrock/text.h"

namespace {

// Runs a test body at a given checking level and restores the level afterwards.
struct CheckingLevel {
    explicit CheckingLevel(int level) : saved(MACH__checking_level) { MACH__checking_level = level; }
    ~CheckingLevel() { MACH__checking_level = saved; }
    int saved;
};

}  // namespace

// Must stay the first test to touch the debug flags: the environment is read on first use.
TEST(Debug, FlagsAreReadFromTheEnvironmentOnFirstUse) {
    ::setenv("RDEBUG_FLAGS", "env_tok,env_val=5,env_zero=0,,=2", 1);
    CheckingLevel level(1);
    EXPECT_EQ(RDEBUG_ask_flag("env_tok"), 1);
    EXPECT_EQ(RDEBUG_ask_flag("env_val"), 5);
    EXPECT_EQ(RDEBUG_ask_flag("env_zero"), 0);
    EXPECT_TRUE(RDEBUG_is_token_registered("env_zero"));
    ::setenv("RDEBUG_FLAGS", "later_tok", 1);
    EXPECT_EQ(RDEBUG_ask_flag("later_tok"), 0);
    RDEBUG_clear_flags();
    EXPECT_EQ(RDEBUG_ask_flag("env_tok"), 0);
}

TEST(Debug, CheckingLevelComesFromTheEnvironment) {
    const char* env = std::getenv("BEDROCK_CHECKING_LEVEL");
    int expected = (env != nullptr && *env != '\0') ? std::atoi(env) : 0;
    EXPECT_EQ(MACH__checking_level, expected);
}

// Some callers switch behaviour on a flag at any checking level (a flag that turns off
// link reports); those that print debug output test the checking level themselves.
TEST(Debug, FlagsAnswerAtEveryCheckingLevel) {
    RDEBUG_set_flag("curve_ui", 1);
    {
        CheckingLevel level(0);
        EXPECT_EQ(RDEBUG_ask_flag("curve_ui"), 1);
        EXPECT_EQ(RDEBUG_ask_flag("curve_ui_arc"), 0);
    }
    {
        CheckingLevel level(1);
        EXPECT_EQ(RDEBUG_ask_flag("curve_ui"), 1);
        EXPECT_EQ(RDEBUG_ask_flag("curve_ui_arc"), 0);
        RDEBUG_set_flag("curve_ui", 3);
        EXPECT_EQ(RDEBUG_ask_flag("curve_ui"), 3);
        RDEBUG_set_flag("curve_ui", 0);
        EXPECT_EQ(RDEBUG_ask_flag("curve_ui"), 0);
        EXPECT_EQ(RDEBUG_ask_flag(nullptr), 0);
    }
}

TEST(Debug, TokensRegisterOnceAndAskingCanRegister) {
    EXPECT_FALSE(RDEBUG_is_token_registered("IP_test_token"));
    RDEBUG_register_token("IP_test_token");
    RDEBUG_register_token("IP_test_token");
    EXPECT_TRUE(RDEBUG_is_token_registered("IP_test_token"));
    RDEBUG_ask_flag("asked_only", false);
    EXPECT_FALSE(RDEBUG_is_token_registered("asked_only"));
    RDEBUG_ask_flag("asked_only", true);
    EXPECT_TRUE(RDEBUG_is_token_registered("asked_only"));
}

TEST(Env, TranslatesSetVariablesOnly) {
    ::setenv("FIGUR_TEST_ENV_VALUE", "abc", 1);
    ::unsetenv("FIGUR_TEST_ENV_ABSENT");
    EXPECT_STREQ(ENV_translate_variable("FIGUR_TEST_ENV_VALUE"), "abc");
    EXPECT_EQ(ENV_translate_variable("FIGUR_TEST_ENV_ABSENT"), nullptr);
    EXPECT_EQ(ENV_translate_variable(nullptr), nullptr);
    EXPECT_EQ(ENV_translate_variable(""), nullptr);
}

TEST(Text, TranslatesByTokenWithFallbacks) {
    EXPECT_STREQ(nat110("Centerline"), "Centerline");
    EXPECT_STREQ(nat110("##14in"), "in");
    EXPECT_STREQ(nat110("##1x"), "##1x");  // not the two-digit form
    EXPECT_STREQ(nat110(nullptr), "");
    static const NAT_text_entry_s texts[] = {{"Centerline", "Mittellinie"}, {"##01from", "von"}, {nullptr, nullptr}};
    NAT_register_texts(texts, -1);
    std::string replaced = "Centerline";
    EXPECT_STREQ(nat110(replaced.c_str()), "Mittellinie");
    EXPECT_STREQ(nat110("##01from"), "von");
    static const NAT_text_entry_s again[] = {{"Centerline", "Axe"}};
    NAT_register_texts(again, 1);
    EXPECT_STREQ(nat110("Centerline"), "Axe");
}
