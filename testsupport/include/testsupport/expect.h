// Checks shared by the tests beyond those of GoogleTest (uses GoogleTest).
#pragma once

#include <gtest/gtest.h>

#include <concepts>

namespace testsupport {

// Expects each component of v within tol of (x, y, z).
inline void ExpectNear3(const double* v, double x, double y, double z, double tol) {
    EXPECT_NEAR(v[0], x, tol);
    EXPECT_NEAR(v[1], y, tol);
    EXPECT_NEAR(v[2], z, tol);
}

// The same for a record of three doubles that gives them by data(): a point, a
// vector, a std::array.
template <class Triple>
requires requires(const Triple& t) {
    { t.data() } -> std::convertible_to<const double*>;
}
void ExpectNear3(const Triple& v, double x, double y, double z, double tol) { ExpectNear3(v.data(), x, y, z, tol); }

}  // namespace testsupport
