// The automation classes DirectionCollection and OffsetCollection: a plain
// direction (unit) and a plain offset made at a point, a refused direction that
// leaves nothing in the part, and the walk over the part's directions and offsets.
#include <gtest/gtest.h>

#include "automation/ja_direction_collection.h"
#include "automation/ja_offset_collection.h"
#include "automation/ja_protocol.h"
#include "frames/dirr.h"
#include "scalars/offset.h"
#include "testsupport/automation.h"

namespace {

constexpr auto kWithin = JA_SMART_OBJECT_update_option_WithinModeling;

class DirectionOffsetAutomation : public testsupport::AutomationTest {};

TEST_F(DirectionOffsetAutomation, MadeAtAPointAndWalked) {
    const Orvo::Math::Point3 at{1, 2, 3};
    const Orvo::Math::Vector3 along{0, 3, 4};
    tag_t direction = NULL_TAG, offset = NULL_TAG;
    ASSERT_EQ(X0JA_DIRECTION_COLLECTION_create_direction(part, &at, &along, kWithin, &direction), 0);
    ASSERT_EQ(X0JA_OFFSET_COLLECTION_create_offset(part, &at, &along, kWithin, &offset), 0);
    const Orvo::Math::Vector3 unit = DIRR_ask_direction(direction), vector = OFFSET_ask_offset(offset);
    EXPECT_DOUBLE_EQ(unit.y, 0.6);
    EXPECT_DOUBLE_EQ(unit.z, 0.8);
    EXPECT_DOUBLE_EQ(DIRR_ask_point(direction).z, 3.0);
    EXPECT_EQ(vector.z, 4.0);

    // A direction along nothing is refused and leaves nothing behind.
    const Orvo::Math::Vector3 zero{0, 0, 0};
    tag_t refused = 7;
    EXPECT_NE(X0JA_DIRECTION_COLLECTION_create_direction(part, &at, &zero, kWithin, &refused), 0);
    EXPECT_EQ(refused, NULL_TAG);

    JAUTL_enum_state_s state{};
    tag_t walked = NULL_TAG;
    int found = 0;
    while (JAX_DIRECTION_COLLECTION_enumerate(part, &walked, &state) == 0 && walked != NULL_TAG) ++found;
    EXPECT_EQ(found, 1);
    state = {};
    walked = NULL_TAG;
    found = 0;
    while (JAX_OFFSET_COLLECTION_enumerate(part, &walked, &state) == 0 && walked != NULL_TAG) ++found;
    EXPECT_EQ(found, 1);
}

}  // namespace
