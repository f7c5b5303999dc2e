// The plane solver's start-up: not started until asked, started for good after.
#include "solidshape/constr_mngmt.h"

#include <gtest/gtest.h>

TEST(ConstraintManager, StartsOnceAndStaysStarted) {
    EXPECT_FALSE(CONSTR_MNGMT_is_zw_solver_initialised());
    CONSTR_MNGMT_init_zw_solver();
    EXPECT_TRUE(CONSTR_MNGMT_is_zw_solver_initialised());
    CONSTR_MNGMT_init_zw_solver();
    EXPECT_TRUE(CONSTR_MNGMT_is_zw_solver_initialised());
}
