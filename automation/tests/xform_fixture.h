// The fixture of the frame tests: a scratch part of the started library, plain
// points, directions and frames made through their collections, and whether a
// call took an input off the update's delete log.
#pragma once

#include <gtest/gtest.h>

#include "automation/ja_direction_collection.h"
#include "automation/ja_point_collection.h"
#include "automation/ja_xform_collection.h"
#include "core/input_checks.h"
#include "docu/update.h"
#include "testsupport/automation.h"

// An input a call took off the update's delete log: no longer logged, and so not
// deleted by the update its creator ran.
inline bool TakenOffTheDeleteLog(tag_t input) {
    return !UPDATE_is_entity_logged_to_delete(input) && Orvo::Core::InputIsSet(input);
}

class XformAutomation : public testsupport::AutomationTest {
protected:
    static constexpr auto kWithin = JA_SMART_OBJECT_update_option_WithinModeling;

    // A plain point at the position and a plain direction at the origin, made
    // through their collections.
    tag_t Point(const Orvo::Math::Point3& at) {
        tag_t p = NULL_TAG;
        EXPECT_EQ(X0JA_POINT_COLLECTION_create_point(part, &at, &p), 0);
        return p;
    }
    tag_t Direction(const Orvo::Math::Vector3& v) {
        const Orvo::Math::Point3 origin{0, 0, 0};
        tag_t d = NULL_TAG;
        EXPECT_EQ(X0JA_DIRECTION_COLLECTION_create_direction(part, &origin, &v, kWithin, &d), 0);
        return d;
    }
    tag_t Frame(const Orvo::Math::Point3& origin, const Orvo::Math::Vector3& x, const Orvo::Math::Vector3& y,
                double scale) {
        tag_t xform = NULL_TAG;
        EXPECT_EQ(X0JA_XFORM_COLLECTION_create_xform(part, &origin, &x, &y, kWithin, scale, &xform), 0);
        return xform;
    }
};
