// Logical preferences: unknown until set, the last value set, forgotten by clear.
#include <gtest/gtest.h>

#include "settings/settings.h"

// Runs through one preference's life in a single test, because the values are shared by the whole
// process; it clears them at both ends so that neither earlier nor later tests interfere.
TEST(Settings, LogicalPreferencesByName) {
    SETTINGS_clear_logicals();
    // Starts as true so that the false below proves the failed call wrote it.
    bool value = true;
    EXPECT_EQ(SETTINGS_ask_logical("Disable_Plane_Translucency", &value), 1);
    EXPECT_FALSE(value);
    SETTINGS_set_logical("Disable_Plane_Translucency", true);
    SETTINGS_set_logical("Other", false);
    EXPECT_EQ(SETTINGS_ask_logical("Disable_Plane_Translucency", &value), 0);
    EXPECT_TRUE(value);
    SETTINGS_set_logical("Disable_Plane_Translucency", false);
    EXPECT_EQ(SETTINGS_ask_logical("Disable_Plane_Translucency", &value), 0);
    EXPECT_FALSE(value);
    EXPECT_EQ(SETTINGS_ask_logical(nullptr, &value), 1);
    EXPECT_EQ(SETTINGS_ask_logical("Other", nullptr), 1);
    SETTINGS_clear_logicals();
    EXPECT_EQ(SETTINGS_ask_logical("Other", &value), 1);
}
