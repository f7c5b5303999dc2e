// Checks of state that a process holds once and never gives back (a file
// initialised on its first call, a store filled by its first reads, a table of
// handlers that is never emptied), run in a process started afresh: the test
// program again, running the current test alone up to the same point (GoogleTest's
// "threadsafe" death-test style). What ran before in this process does not
// reach the checks. Uses GoogleTest.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace testsupport {

// Runs `checks` in a fresh process; the current test fails when a check there
// fails (the fresh process reports which on its own output) or the process ends
// otherwise than by returning from `checks`. Call it with the same `checks` on
// every run of the test: the fresh process counts its way to this call.
inline void ExpectInFreshProcess(const std::function<void()>& checks, const char* what = "") {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto run = [&checks] {
        checks();
        std::fflush(stdout);
        std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "") << what;
}

}  // namespace testsupport
