// The automation classes Axis, AxisCollection and DatumAxis: axes made from
// values, from a point and a direction (their parents taken off the delete log,
// no protection asked for) and extracted; their kind, parents (replaced, with
// their rule links; refused across parts and for objects of another class),
// origin and vector (smart axes refused); datum axes' end points (coinciding
// ones and smart axes answered, an occurrence writing its prototype) and
// feature; and a session that replays into a fresh part as recorded.
#include <gtest/gtest.h>

#include <functional>

#include <string>
#include <vector>

#include "automation/ja_axis.h"
#include "automation/ja_axis_collection.h"
#include "automation/ja_datum_axis.h"
#include "automation/ja_direction_collection.h"
#include "automation/ja_point_collection.h"
#include "automation/ja_protocol.h"
#include "core/KLINK_geom.h"
#include "core/es_daxis.h"
#include "core/es_line.h"
#include "core/es_point.h"
#include "docu/jautl.h"
#include "docu/update.h"
#include "frames/axis.h"
#include "frames/daxis.h"
#include "rulelink/klink.h"
#include "frames/dirr.h"
#include "testsupport/automation.h"
#include "testsupport/errors.h"
#include "testsupport/curves.h"
#include "testsupport/expect.h"
#include "testsupport/occurrences.h"

namespace {

using Orvo::Math::Point3;
using Orvo::Math::Vector3;

constexpr auto kWithin = JA_SMART_OBJECT_update_option_WithinModeling;

class AxisAutomation : public testsupport::AutomationTest {
protected:
    tag_t Point(tag_t in, const double at[3]) {
        tag_t point = NULL_TAG;
        ES_create_point_in_part(in, at, &point);
        return point;
    }
    tag_t Direction(tag_t in, const Point3& at, const Vector3& along) {
        tag_t direction = NULL_TAG;
        EXPECT_EQ(X0JA_DIRECTION_COLLECTION_create_direction(in, &at, &along, kWithin, &direction), 0);
        return direction;
    }
};

TEST_F(AxisAutomation, AxesFromValuesReadAndWritten) {
    const Point3 at{1, 2, 3};
    const Vector3 along{0, 0, 5};
    tag_t axis = NULL_TAG;
    ASSERT_EQ(X1JA_AXIS_COLLECTION_create_axis(part, &at, &along, kWithin, &axis), 0);
    JA_AXIS_types type = JA_AXIS_types_Other;
    EXPECT_EQ(XJA_AXIS_get_type(axis, &type), 0);
    EXPECT_EQ(type, JA_AXIS_types_NonAssociative);
    Point3 origin{};
    Vector3 vector{};
    EXPECT_EQ(XJA_AXIS_get_origin(axis, &origin), 0);
    EXPECT_EQ(XJA_AXIS_get_direction_vector(axis, &vector), 0);
    testsupport::ExpectNear3(origin, 1, 2, 3, 0.0);
    testsupport::ExpectNear3(vector, 0, 0, 1, 0.0);

    // Each write logs the axis as changed.
    const Point3 moved{4, 4, 4};
    const Vector3 turned{3, 4, 0}, zero{0, 0, 0};
    UPDATE_clear_log();
    EXPECT_EQ(XJA_AXIS_set_origin(axis, &moved), 0);
    EXPECT_TRUE(UPDATE_is_entity_logged(axis));
    UPDATE_clear_log();
    EXPECT_EQ(XJA_AXIS_set_direction_vector(axis, &turned), 0);
    EXPECT_TRUE(UPDATE_is_entity_logged(axis));
    testsupport::ExpectNear3(AXIS_ask_direction(axis), 0.6, 0.8, 0, 1e-15);
    EXPECT_EQ(XJA_AXIS_set_direction_vector(axis, &zero), AXIS_ERR_ZERO_VECTOR);
    testsupport::ExpectNear3(AXIS_ask_direction(axis), 0.6, 0.8, 0, 1e-15);

    // A plain axis has no parents to read.
    tag_t parent = 7;
    EXPECT_EQ(XJA_AXIS_get_point(axis, &parent), JA_ERR_NOT_ON_CURVE);
    EXPECT_EQ(parent, NULL_TAG);
    EXPECT_EQ(JAX_AXIS_get_point(NULL_TAG, &parent), JA_ERR_NULL_CURVE);
    parent = 7;
    EXPECT_EQ(JAX_AXIS_get_direction(NULL_TAG, &parent), JA_ERR_NULL_CURVE);
    EXPECT_EQ(parent, NULL_TAG);
}

// An axis on a point and a direction: its parents are replaced (a rule link of
// the old point follows to the new one), a point of another part or an object of
// another class is refused, and a null point leaves the axis where it is.
TEST_F(AxisAutomation, ParentsReadAndReplaced) {
    const double a[3] = {1, 0, 0}, b[3] = {0, 5, 0};
    const tag_t first = Point(part, a), second = Point(part, b);
    const tag_t direction = Direction(part, {9, 9, 9}, {0, 0, 1});
    UPDATE_log_entity_to_delete(first);
    UPDATE_log_entity_to_delete(direction);
    tag_t axis = NULL_TAG;
    ASSERT_EQ(X0JA_AXIS_COLLECTION_create_axis(part, first, direction, kWithin, &axis), 0);
    EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(first));
    EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(direction));
    EXPECT_EQ(JAUTL_UPDATE__ask_update_protection(), nullptr);
    JA_AXIS_types type = JA_AXIS_types_NonAssociative;
    EXPECT_EQ(XJA_AXIS_get_type(axis, &type), 0);
    EXPECT_EQ(type, JA_AXIS_types_PointAndDirection);
    tag_t read = NULL_TAG;
    EXPECT_EQ(XJA_AXIS_get_point(axis, &read), 0);
    EXPECT_EQ(read, first);
    EXPECT_EQ(XJA_AXIS_get_direction(axis, &read), 0);
    EXPECT_EQ(read, direction);
    const Point3 moved{0, 0, 0};
    const Vector3 along{1, 0, 0};
    EXPECT_EQ(XJA_AXIS_set_origin(axis, &moved), JA_ERR_SMART_OBJECT);
    EXPECT_EQ(XJA_AXIS_set_direction_vector(axis, &along), JA_ERR_SMART_OBJECT);
    testsupport::ExpectNear3(AXIS_ask_direction(axis), DIRR_ask_direction(direction).x, DIRR_ask_direction(direction).y,
                             DIRR_ask_direction(direction).z, 0.0);
    // No axis is refused before anything else: a null direction too.
    for (const auto& set : std::vector<std::function<void()>>{
             [&] { JAX_AXIS_set_point(NULL_TAG, first); },
             [&] { JAX_AXIS_set_direction(NULL_TAG, direction); },
             [&] { JAX_AXIS_set_direction(NULL_TAG, NULL_TAG); },
         })
        EXPECT_EQ(testsupport::RaisedText(JA_ERR_NULL_CURVE, set), "Axis is NULL, cannot do operation");

    // The rule link of the first point moves with the axis to the second.
    // Any concrete link class serves: a line link.
    auto* link = static_cast<Orvo::KLINK*>(OM_create_object(Orvo::KLINK_lineClassId));
    Orvo::OM::SetReferencedObject(link, Orvo::KLINK::zw_objectAttId, first);
    UPDATE_clear_log();
    EXPECT_EQ(XJA_AXIS_set_point(axis, second), 0);
    EXPECT_TRUE(UPDATE_is_entity_logged(axis));
    testsupport::ExpectNear3(AXIS_ask_point(axis), 0, 5, 0, 0.0);
    EXPECT_EQ(KLINK_ask_klink_of_object(second), link);
    EXPECT_EQ(KLINK_ask_klink_of_object(first), nullptr);

    // Refused: a point of another part, a line given as the point, no direction.
    const tag_t other = testsupport::NewPart("axis_other");
    const double ends[6] = {0, 0, 0, 1, 0, 0};
    tag_t line = NULL_TAG;
    ES_create_line_in_part(part, ends, &line);
    EXPECT_EQ(XJA_AXIS_set_point(axis, Point(other, a)), 3520000);
    EXPECT_EQ(XJA_AXIS_set_point(axis, line), JA_ERR_GENERAL);
    EXPECT_NE(XJA_AXIS_set_direction(axis, NULL_TAG), 0);
    EXPECT_EQ(testsupport::RaisedText(JA_ERR_NULL_CURVE, [&] { JAX_AXIS_set_direction(axis, NULL_TAG); }),
              "Direction is NULL, cannot do operation");
    EXPECT_EQ(XJA_AXIS_get_point(axis, &read), 0);
    EXPECT_EQ(read, second);
    PART_close(other);

    // A new direction turns the axis, and the old direction's rule link follows
    // it; a null point keeps its place, and the old point keeps its link.
    auto* directionLink = static_cast<Orvo::KLINK*>(OM_create_object(Orvo::KLINK_lineClassId));
    Orvo::OM::SetReferencedObject(directionLink, Orvo::KLINK::zw_objectAttId, direction);
    const tag_t sideways = Direction(part, {0, 0, 0}, {1, 0, 0});
    EXPECT_EQ(XJA_AXIS_set_direction(axis, sideways), 0);
    testsupport::ExpectNear3(AXIS_ask_direction(axis), 1, 0, 0, 0.0);
    EXPECT_EQ(KLINK_ask_klink_of_object(sideways), directionLink);
    EXPECT_EQ(KLINK_ask_klink_of_object(direction), nullptr);
    EXPECT_EQ(XJA_AXIS_set_point(axis, NULL_TAG), 0);
    EXPECT_EQ(XJA_AXIS_get_point(axis, &read), 0);
    EXPECT_EQ(read, NULL_TAG);
    testsupport::ExpectNear3(AXIS_ask_point(axis), 0, 5, 0, 0.0);
    EXPECT_EQ(KLINK_ask_klink_of_object(second), link);
    // No point again: nothing to move to, the axis stays where it is.
    EXPECT_EQ(XJA_AXIS_set_point(axis, NULL_TAG), 0);
    testsupport::ExpectNear3(AXIS_ask_point(axis), 0, 5, 0, 0.0);
    // Without a point parent a new direction brings its anchor as the origin; a
    // direction of another part is refused first.
    const tag_t otherPart = testsupport::NewPart("axis_other_direction");
    EXPECT_EQ(XJA_AXIS_set_direction(axis, Direction(otherPart, {0, 0, 0}, {0, 1, 0})), 3520000);
    PART_close(otherPart);
    EXPECT_EQ(XJA_AXIS_set_direction(axis, Direction(part, {7, 8, 9}, {0, 1, 0})), 0);
    testsupport::ExpectNear3(AXIS_ask_point(axis), 7, 8, 9, 0.0);
    testsupport::ExpectNear3(AXIS_ask_direction(axis), 0, 1, 0, 0.0);

    // An extracted axis is of another kind.
    tag_t extract = NULL_TAG;
    ASSERT_EQ(X2JA_AXIS_COLLECTION_create_axis_extract(part, axis, NULL_TAG, kWithin, &extract), 0);
    EXPECT_EQ(XJA_AXIS_get_type(extract, &type), 0);
    EXPECT_EQ(type, JA_AXIS_types_Other);
    EXPECT_EQ(XJA_AXIS_set_point(extract, first), JA_ERR_NOT_ON_CURVE);
}

TEST_F(AxisAutomation, DatumAxisEndPointsAndFeature) {
    const tag_t daxis = DAXIS_create_doubles(part, SO_update_within_modeling, {0, 0, 0}, {0, 0, 10});
    const Point3 start{1, 1, 1}, end{1, 1, 4};
    EXPECT_EQ(XJA_DATUM_AXIS_set_end_points(daxis, &start, &end), 0);
    Point3 s{}, e{}, origin{};
    Vector3 direction{};
    EXPECT_EQ(XJA_DATUM_AXIS_get_end_points(daxis, &s, &e), 0);
    EXPECT_EQ(XJA_DATUM_AXIS_get_origin(daxis, &origin), 0);
    EXPECT_EQ(XJA_DATUM_AXIS_get_direction(daxis, &direction), 0);
    testsupport::ExpectNear3(e, 1, 1, 4, 0.0);
    testsupport::ExpectNear3(origin, 1, 1, 1, 0.0);
    testsupport::ExpectNear3(direction, 0, 0, 1, 1e-15);
    EXPECT_EQ(XJA_DATUM_AXIS_set_end_points(daxis, &start, &start), 3520013);
    tag_t feature = 7;
    EXPECT_EQ(XJA_DATUM_AXIS_get_feature(daxis, &feature), 0);
    EXPECT_EQ(feature, NULL_TAG);

    // Through an occurrence: read mapped into it, written into the prototype.
    const tag_t assembly = testsupport::NewPart("daxis_assembly");
    const tag_t occurrence = testsupport::OccurrenceIn(assembly, part, daxis, 100.0);
    ASSERT_NE(occurrence, NULL_TAG);
    EXPECT_EQ(XJA_DATUM_AXIS_get_origin(occurrence, &origin), 0);
    testsupport::ExpectNear3(origin, 101, 1, 1, 1e-9);
    const Point3 far{2, 2, 2}, farEnd{2, 2, 9};
    EXPECT_EQ(XJA_DATUM_AXIS_set_end_points(occurrence, &far, &farEnd), 0);
    testsupport::ExpectNear3(DAXIS_ask_point(daxis), 2, 2, 2, 0.0);
    PART_close(assembly);

    // A smart datum axis answers 3520021 and keeps its ends.
    testsupport::MakeSmart(daxis);
    EXPECT_EQ(XJA_DATUM_AXIS_set_end_points(daxis, &start, &end), JA_ERR_SMART_OBJECT);
    testsupport::ExpectNear3(DAXIS_ask_point(daxis), 2, 2, 2, 0.0);
}

TEST_F(AxisAutomation, ASessionReplaysIntoAFreshPartAsRecorded) {
    const std::string original = testsupport::Journaled([&] {
        const Point3 a{1, 0, 0}, b{0, 2, 0};
        const Vector3 z{0, 0, 1};
        tag_t first = NULL_TAG, second = NULL_TAG, direction = NULL_TAG, byTags = NULL_TAG, byValues = NULL_TAG,
              extract = NULL_TAG;
        X0JA_POINT_COLLECTION_create_point(part, &a, &first);
        X0JA_POINT_COLLECTION_create_point(part, &b, &second);
        X0JA_DIRECTION_COLLECTION_create_direction(part, &a, &z, kWithin, &direction);
        X0JA_AXIS_COLLECTION_create_axis(part, first, direction, kWithin, &byTags);
        X1JA_AXIS_COLLECTION_create_axis(part, &b, &z, kWithin, &byValues);
        X2JA_AXIS_COLLECTION_create_axis_extract(part, byTags, NULL_TAG, kWithin, &extract);
        XJA_AXIS_set_point(byTags, second);
        const Point3 moved{3, 3, 3};
        XJA_AXIS_set_origin(byValues, &moved);
        JA_AXIS_types type;
        XJA_AXIS_get_type(extract, &type);
        tag_t read = NULL_TAG;
        XJA_AXIS_get_point(byTags, &read);
        XJA_AXIS_get_direction(byTags, &read);
        Vector3 v{};
        XJA_AXIS_get_direction_vector(byTags, &v);
    });
    const tag_t fresh = testsupport::NewPart("axis_fresh");
    const auto [result, replayed] = testsupport::ReplayRecorded(original, fresh);
    EXPECT_TRUE(result.ok) << result.failure << " at line " << result.failedLine << "\n" << original;
    EXPECT_EQ(replayed, original);
    std::vector<tag_t> walked;
    JAUTL_enum_state_s state{};
    for (tag_t t = NULL_TAG; XJA_AxisCollection_enumerate(fresh, &t, &state) == 0 && t != NULL_TAG;)
        walked.push_back(t);
    ASSERT_EQ(walked.size(), 3u);
    testsupport::ExpectNear3(AXIS_ask_point(walked[0]), 0, 2, 0, 0.0);
    testsupport::ExpectNear3(AXIS_ask_point(walked[1]), 3, 3, 3, 0.0);
    PART_close(fresh);
}

}  // namespace
