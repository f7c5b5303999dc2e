// The fixture of curve tests (uses GoogleTest): the curve families (or the whole
// library) started once, and for each test a new part, named after the test, that
// is the work and root part while the test runs and is closed after it.
#pragma once

#include <gtest/gtest.h>

#include <limits>

#include "numera/wcs.h"
#include "startup/startup.h"
#include "testsupport/curves.h"
#include "toolbox/rtenv.h"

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

    // Puts back what a test of the drafting environment changed: the batch run
    // environment and work coordinates at the origin along the absolute axes.
    static void RestoreBatchEnvironment() {
        RTENV_set_env(RTENV_BATCH);
        const MTX3_s identity{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
        const double origin[3] = {0, 0, 0};
        WCS_set(origin, &identity, 0);
    }

    tag_t part = NULL_TAG;
};

// The same with the whole library started as the host starts it.
class LibraryPartTest : public CurvePartTest {
protected:
    static void SetUpTestSuite() { LIBFIGUR_init_zwufun(); }
};

// Values that are no finite number, for the tests of refusals.
inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kInf = std::numeric_limits<double>::infinity();

}  // namespace testsupport
