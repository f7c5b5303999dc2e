// The matching modes of the matrix comparison, and when mode 2 becomes mode 1.
#include <gtest/gtest.h>

#include "core/matrix_match.h"

namespace {

TEST(MatrixMatch, ModesTellWhatMustAgree) {
    const double base[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const double turned[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};    // same Z, other X and Y
    const double flipped[9] = {1, 0, 0, 0, -1, 0, 0, 0, -1};  // opposite Z
    const double close[9] = {1 + 5e-11, 0, 0, 0, 1, 0, 0, 0, 1 - 5e-11};
    const double other[9] = {1, 0, 0, 0, 0, 1, 0, -1, 0};           // Z along -y
    const double beyond[9] = {1, 0, 0, 1.05e-10, 1, 0, 0, 0, 1};    // one element just past 1e-10
    const double atTolerance[9] = {1, 1e-10, 0, 0, 1, 0, 0, 0, 1};  // one element exactly 1e-10 off
    const double firstX[9] = {1.5, 0, 0, 0, 1, 0, 0, 0, 1};         // only the very first element differs
    const double newZ[9] = {1, 0, 0, 0, 1, 0, 1, 0, 0};             // same X and Y, another Z
    const double tiltedZ[9] = {0.8, 0, -0.6, 0, 1, 0, 0.6, 0, 0.8};
    const double mirroredZ[9] = {0.8, 0, 0.6, 0, 1, 0, 0.6, 0, -0.8};  // only z of Z opposite
    const double longDown[9] = {1, 0, 0, 0, 1, 0, 0, 0, -3};           // Z sums to -2: not opposite
    struct Case {
        const double* candidate;
        int mode;
        int flag;
        int modeAfter;
    };
    const Case cases[] = {
        {close, 3, 1, 3},       {turned, 3, 0, 3},   // whole matrix within 1e-10
        {turned, 1, 1, 1},      {flipped, 1, 0, 1},  // Z rows equal
        {flipped, 2, 1, 2},                          // opposite Z: mode kept
        {turned, 2, 1, 1},                           // equal Z: a match that makes the mode 1
        {other, 2, 0, 2},                            // neither: no match, mode kept
        {longDown, 2, 0, 2},                         // opposite within 1e-10 either way, not merely below it
        {flipped, 7, 1, 7},     {beyond, 3, 0, 3},  {firstX, 3, 0, 3},  // every element of X and Y counts
        {atTolerance, 3, 1, 3},                                         // 1e-10 apart is still equal
        {newZ, 3, 1, 3},                                                // Z is not compared in mode 3
    };
    for (const Case& c : cases) {
        int mode = c.mode, flag = -1;
        v1103(&mode, base, c.candidate, &flag);
        EXPECT_EQ(flag, c.flag) << c.mode;
        EXPECT_EQ(mode, c.modeAfter) << c.mode;
    }
    // Opposite means every element of Z opposite, the first one too.
    int mode = 2, flag = -1;
    v1103(&mode, tiltedZ, mirroredZ, &flag);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(mode, 2);
}

}  // namespace
