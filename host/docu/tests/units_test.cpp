// Units of measure: one object per unit and part, base units by the part's units,
// conversions, and unit objects that a saved part keeps.
#include <gtest/gtest.h>

#include <cmath>

#include "bedrock/error.h"
#include "docu/errors.h"
#include "docu/part.h"
#include "docu/units.h"
#include "testsupport/errors.h"
#include "testsupport/part.h"

using namespace Orvo;
using testsupport::CodeOf;

// Looks units up by part, measure and untranslated name, and uses pointer equality to tell one
// unit object from another. The first test compares a millimetre part with an inch part, because
// the same unit has a different value in base units in each. The second makes a unit in a part,
// saves and reopens the part, and counts objects to see that a new lookup adds none.
TEST(Units, OneObjectPerUnitAndPartWithBaseUnitsByThePartsUnits) {
    testsupport::ScratchPart mm("units_mm.prt", PART_UNITS_MM);
    testsupport::ScratchPart inch("units_in.prt", PART_UNITS_INCHES);
    UNIT_type* kg = UNITS_get_unit_type_by_untranslated_name(mm.Tag(), UNIT_measure_mass, "Kilogram");
    ASSERT_NE(kg, nullptr);
    EXPECT_EQ(UNITS_get_unit_type_by_untranslated_name(mm.Tag(), UNIT_measure_mass, "Kilogram"), kg);
    EXPECT_NE(UNITS_get_unit_type_by_untranslated_name(inch.Tag(), UNIT_measure_mass, "Kilogram"), kg);
    EXPECT_EQ(PART_ask_part_of_object_p(kg), mm.Tag());
    // A name of another measure, or no known name, is no unit.
    EXPECT_EQ(UNITS_get_unit_type_by_untranslated_name(mm.Tag(), UNIT_measure_length, "Kilogram"), nullptr);
    EXPECT_EQ(UNITS_get_unit_type_by_untranslated_name(mm.Tag(), UNIT_measure_length, nullptr), nullptr);

    struct Case {
        int measure;
        const char* unit;
        double inMm, inInch;  // one of the unit in the base unit of a millimetre and an inch part
    };
    // Every expected value is positive, so it can also scale the tolerance below. A metre is 1000
    // / 25.4, about 39.37, in the inch part. The radian has the same value in both parts, since
    // angles are based on degrees whatever the part's units.
    const Case cases[] = {
        {UNIT_measure_length, "Inch", 25.4, 1.0},
        {UNIT_measure_length, "Meter", 1000.0, 1000.0 / 25.4},
        {UNIT_measure_mass, "PoundMass", 0.45359237, 1.0},
        {UNIT_measure_mass, "Kilogram", 1.0, 1.0 / 0.45359237},
        {UNIT_measure_force, "PoundForce", 4.4482216152605, 1.0},
        {UNIT_measure_angle, "Radian", 180.0 / M_PI, 180.0 / M_PI},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        EXPECT_NEAR(
            UNIT_get_zw_base_unit_value(UNITS_get_unit_type_by_untranslated_name(mm.Tag(), c.measure, c.unit), 1.0),
            c.inMm, 1e-12 * c.inMm);
        EXPECT_NEAR(
            UNIT_get_zw_base_unit_value(UNITS_get_unit_type_by_untranslated_name(inch.Tag(), c.measure, c.unit), 1.0),
            c.inInch, 1e-12 * c.inInch);
    }
    EXPECT_STREQ(UNIT_ask_name(UNITS_ask_base_unit_type(inch.Tag(), UNIT_measure_length)), "Inch");
    UNIT_type* degrees = UNITS_get_unit_type_by_untranslated_name(mm.Tag(), UNIT_measure_angle, "Degrees");
    EXPECT_DOUBLE_EQ(
        UNIT_convert_value(degrees, UNITS_get_unit_type_by_untranslated_name(mm.Tag(), UNIT_measure_angle, "Radian"),
                           180.0),
        M_PI);
    // Degrees and kilograms belong to different measures, so the conversion raises instead of
    // returning a number.
    EXPECT_EQ(CodeOf([&] { UNIT_convert_value(degrees, kg, 1.0); }), DOCU_ERR_BAD_ARGUMENT);
    EXPECT_EQ(CodeOf([&] { UNIT_get_zw_base_unit_value(nullptr, 1.0); }), DOCU_ERR_BAD_ARGUMENT);
}

TEST(Units, TheUnitObjectsOfAPartAreSavedWithIt) {
    testsupport::ScratchPart part("units_saved.prt", PART_UNITS_INCHES);
    // The result is dropped on purpose: the lookup is made so that the part holds a pound-force
    // object when it is saved.
    UNITS_get_unit_type_by_untranslated_name(part.Tag(), UNIT_measure_force, "PoundForce");
    part.SaveAndReopen();
    // The loaded part answers its stored object rather than making another.
    const int before = OM_ask_root_object_group_size(OM_ask_root_object_group(TAG_ask_pointer_of_tag(part.Tag())));
    // This must come after the count above, or an object made by the lookup would already be
    // included in it. The tag is asked again because the part has been reopened.
    UNIT_type* lbf = UNITS_get_unit_type_by_untranslated_name(part.Tag(), UNIT_measure_force, "PoundForce");
    ASSERT_NE(lbf, nullptr);
    EXPECT_EQ(OM_ask_root_object_group_size(OM_ask_root_object_group(TAG_ask_pointer_of_tag(part.Tag()))), before);
    // Pound-force is the base unit of force in an inch part, so 2.0 stays 2.0; in a millimetre
    // part it would be about 8.9.
    EXPECT_DOUBLE_EQ(UNIT_get_zw_base_unit_value(lbf, 2.0), 2.0);
}
