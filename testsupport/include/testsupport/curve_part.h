// The fixture of curve tests (uses GoogleTest): the curve families started once,
// and for each test a new part, named after the test, that is the work and root
// part while the test runs and is closed after it.
#pragma once

#include <gtest/gtest.h>

#include "testsupport/curves.h"

namespace testsupport {

class CurvePartTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { StartCurves(); }
    void SetUp() override {
        part = NewPart(::testing::UnitTest::GetInstance()->current_test_info()->name());
        CONTEXT_set_work_part(part);
        CONTEXT_set_root_part_quiet(part);
    }
    void TearDown() override { PART_close(part); }

    tag_t part = NULL_TAG;
};

}  // namespace testsupport
