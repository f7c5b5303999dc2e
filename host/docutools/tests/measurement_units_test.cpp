// Display units of lengths: the work part's own, or those chosen for the session.
#include "docutools/measurement_units.h"

#include <gtest/gtest.h>

#include <string>

#include "docu/part.h"
#include "testsupport/paths.h"

namespace {

// Each row makes a part the work part, picks display units and expects the factor from part to
// display units, such as 25.4 for an inch part shown in millimetres; 0 picks the part's own units,
// hence factor 1.
TEST(MeasurementUnits, FactorAndLabelFollowTheWorkPartAndTheChosenUnits) {
    const tag_t inch = PART_create_part(testsupport::TempPath("units_in.prt").c_str(), PART_UNITS_INCHES, nullptr);
    const tag_t mm = PART_create_part(testsupport::TempPath("units_mm.prt").c_str(), PART_UNITS_MM, nullptr);
    const struct {
        tag_t part;
        int display;
        double factor;
        std::string label;
    } cases[] = {
        {inch, 0, 1.0, "Units : in"},
        {mm, 0, 1.0, "Units : mm"},
        {inch, PART_UNITS_MM, 25.4, "Units : mm"},
        {mm, PART_UNITS_INCHES, 1.0 / 25.4, "Units : in"},
        {mm, PART_UNITS_MM, 1.0, "Units : mm"},
    };
    for (const auto& c : cases) {
        CONTEXT_set_work_part(c.part);
        ASSERT_TRUE(MEASUREMENT_UTIL_set_display_units(c.display));
        EXPECT_DOUBLE_EQ(MEASUREMENT_UTIL_get_units_convert(MEASUREMENT_UNITS_LENGTH), c.factor) << c.label;
        EXPECT_EQ(MEASUREMENT_UTIL_make_units_label(MEASUREMENT_UNITS_LENGTH), c.label);
    }
    // Unknown units change nothing; other kinds of quantity are not served.
    EXPECT_FALSE(MEASUREMENT_UTIL_set_display_units(3));
    // The last row left a millimetre part shown in millimetres, so 1 is the factor from before the
    // refused call.
    EXPECT_DOUBLE_EQ(MEASUREMENT_UTIL_get_units_convert(MEASUREMENT_UNITS_LENGTH), 1.0);
    EXPECT_DOUBLE_EQ(MEASUREMENT_UTIL_get_units_convert(2), 1.0);
    EXPECT_STREQ(MEASUREMENT_UTIL_make_units_label(2), "");
    // The choice belongs to the session, not to a part, so it is reset for tests that run later.
    MEASUREMENT_UTIL_set_display_units(0);
    PART_close(inch);
    PART_close(mm);
}

}  // namespace
