// Equality of two points within a tolerance; collinearity of three points: the order of the points does not matter, the
// tolerance bounds the distance from the line of the outer pair.
#include <gtest/gtest.h>

#include <cmath>

#include "numera/colinear.h"

TEST(Colinear, TheThirdPointIsMeasuredFromTheLineOfTheOuterPair) {
    struct Case {
        const char* what;
        double a[3], b[3], c[3];
        bool expected;
    };
    const double nan = std::nan("");
    const Case cases[] = {
        {"in order", {0, 0, 0}, {5, 0, 0}, {10, 0, 0}, true},
        {"middle point last", {0, 0, 0}, {10, 0, 0}, {5, 0, 0}, true},
        {"within the tolerance", {0, 0, 0}, {5, 0.009, 0}, {10, 0, 0}, true},
        {"beyond the tolerance", {0, 0, 0}, {5, 0.011, 0}, {10, 0, 0}, false},
        {"all within the tolerance of each other", {0, 0, 0}, {0.001, 0, 0}, {0, 0.001, 0}, true},
        {"two coincide", {0, 0, 0}, {0, 0, 0}, {3, 4, 0}, true},
        {"not finite", {0, 0, 0}, {nan, 0, 0}, {10, 0, 0}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(PNT3_is_colinear(c.a, c.b, c.c, 0.01), c.expected) << c.what;
}

TEST(PointEquality, TheDistanceIsBoundedByTheTolerance) {
    struct Case {
        const char* what;
        double a[3], b[3];
        bool expected;
    };
    const double nan = std::nan("");
    const Case cases[] = {
        {"the same point", {1, 2, 3}, {1, 2, 3}, true},
        {"at the tolerance", {0, 0, 0}, {0.006, 0.008, 0}, true},
        {"beyond it", {0, 0, 0}, {0.006, 0.0081, 0}, false},
        {"not finite", {nan, 0, 0}, {nan, 0, 0}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(PNT3_is_equal(c.a, c.b, 0.01), c.expected) << c.what;
}
