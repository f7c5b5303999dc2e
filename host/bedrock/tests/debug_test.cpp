// Checking level, debug flags, environment variables and texts by token.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

#include "bedrock/debug.h"
#include "bedrock/env.h"
#include "bedrock/error.h"
#include "bedrock/text.h"
#include "testsupport/log.h"

using testsupport::CheckingLevel;
using testsupport::LogAt;

// Must stay the first test to touch the debug flags: the environment is read on first use.
TEST(Debug, FlagsAreReadFromTheEnvironmentOnFirstUse) {
    ::setenv("RDEBUG_FLAGS", "env_tok,env_val=5,env_zero=0,,=2", 1);
    CheckingLevel level(1);
    EXPECT_TRUE(RDEBUG_is_token_registered("env_zero"));  // asking about a token is a first use too
    EXPECT_EQ(RDEBUG_ask_flag("env_tok"), 1);
    EXPECT_EQ(RDEBUG_ask_flag("env_val"), 5);
    EXPECT_EQ(RDEBUG_ask_flag("env_zero"), 0);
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

TEST(Debug, MessagesGoToTheHostLog) {
    EXPECT_EQ(LogAt(0, [] { RDEBUG_print_message(" part %s has interpart refs? %d\n", "a.prt", 1); }),
              " part a.prt has interpart refs? 1\n");
}

// A refusal is said above checking level 0 only; at level 0 its arguments are not
// even evaluated.
TEST(Debug, RefusalsAreSaidAboveCheckingLevelZeroOnly) {
    int evaluated = 0;
    auto refuse = [&] {
        const int status = RDEBUG_REFUSE(2, "FFM_solve", "pivot %d (%g) not positive", ++evaluated, -0.5);
        EXPECT_EQ(status, 2);
        RDEBUG_REFUSAL(nullptr, "%s", "no call named");
    };
    EXPECT_EQ(LogAt(0, refuse), "");
    EXPECT_EQ(evaluated, 0);
    EXPECT_EQ(LogAt(1, refuse), "FFM_solve: pivot 1 (-0.5) not positive\n?: no call named\n");
    EXPECT_EQ(evaluated, 1);
}

TEST(Env, SwitchesAreReadOnceAndEnabledByAnyButOffValues) {
    struct Row {
        const char* value;  // null: unset
        bool enabled;
    };
    const Row rows[] = {{nullptr, false}, {"", false}, {"0", false},  {"FALSE", false},  {"no", false},
                        {"Off", false},   {"1", true}, {"yes", true}, {"anything", true}};
    for (const Row& row : rows) {
        if (row.value)
            ::setenv("FIGUR_TEST_SWITCH", row.value, 1);
        else
            ::unsetenv("FIGUR_TEST_SWITCH");
        Orvo::System::EnvironmentVariable variable("FIGUR_TEST_SWITCH");
        EXPECT_EQ(variable.IsEnabled(), row.enabled) << (row.value ? row.value : "unset");
        EXPECT_EQ(variable.IsSet(), row.value != nullptr);
    }
    ::setenv("FIGUR_TEST_SWITCH", "1", 1);
    Orvo::System::EnvironmentVariable once("FIGUR_TEST_SWITCH");
    ::unsetenv("FIGUR_TEST_SWITCH");
    EXPECT_TRUE(once.IsEnabled());  // read when made, not on each question
    EXPECT_STREQ(once.GetValue(), "1");
}

TEST(Text, CodePageFollowsTheLocaleCharacterSet) {
    EXPECT_EQ(TEXT_get_windows_code_page(), 20127);  // the C locale: plain ASCII
    if (std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr) {
        EXPECT_EQ(TEXT_get_windows_code_page(), 65001);
        std::setlocale(LC_CTYPE, "C");
    }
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
    EXPECT_STREQ(nat110("##179Point"), "Point");
    EXPECT_STREQ(nat110("##1x"), "##1x");      // not the two-digit form
    EXPECT_STREQ(nat110("##x12y"), "##x12y");  // the number follows the marks at once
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
