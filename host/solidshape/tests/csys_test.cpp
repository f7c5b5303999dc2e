// Frames turned about their own axes: right-handed, the axis kept, bad input refused.
#include "solidshape/csys.h"

#include <gtest/gtest.h>

TEST(LocalCsys, TurnsRightHandedAboutItsOwnAxis) {
    const double frame[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    struct Case {
        int k;
        double expected[9];  // a quarter turn
    } cases[] = {
        {3, {0, 1, 0, -1, 0, 0, 0, 0, 1}}, {1, {1, 0, 0, 0, 0, 1, 0, -1, 0}}, {2, {0, 0, -1, 0, 1, 0, 1, 0, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.k);
        double out[9];
        int st = -1;
        STYSWEEP_rot_local_csys(frame, c.k, 90, out, &st);
        ASSERT_EQ(st, 0);
        for (int i = 0; i < 9; ++i) EXPECT_NEAR(out[i], c.expected[i], 1e-15);
    }
    // in place, and refusals
    double f[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    int st = -1;
    STYSWEEP_rot_local_csys(f, 3, 180, f, &st);
    EXPECT_NEAR(f[0], -1, 1e-15);
    EXPECT_NEAR(f[4], -1, 1e-15);
    STYSWEEP_rot_local_csys(f, 4, 10, f, &st);
    EXPECT_EQ(st, 1);
}
