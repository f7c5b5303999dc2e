// Customer default "lightweight geometry enabled": off until the session sets it.
#include <gtest/gtest.h>

#include "sitedefs/cd_light_weight.h"

TEST(SiteDefaults, LightWeightOffUntilSet) {
    EXPECT_FALSE(cdUIQV75LightWeightEnabled());
    SITEDEFS_set_QV75_light_weight_enabled(true);
    EXPECT_TRUE(cdUIQV75LightWeightEnabled());
    SITEDEFS_set_QV75_light_weight_enabled(false);
    EXPECT_FALSE(cdUIQV75LightWeightEnabled());
}
