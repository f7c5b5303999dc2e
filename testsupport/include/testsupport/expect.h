// Checks shared by the tests beyond those of GoogleTest (uses GoogleTest).
#pragma once

#include <gtest/gtest.h>

namespace testsupport {

// Expects each component of v within tol of (x, y, z).
inline void ExpectNear3(const double* v, double x, double y, double z, double tol) {
    EXPECT_NEAR(v[0], x, tol);
    EXPECT_NEAR(v[1], y, tol);
    EXPECT_NEAR(v[2], z, tol);
}

}  // namespace testsupport
