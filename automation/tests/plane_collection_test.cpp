// The automation class PlaneCollection: planes from an origin and a normal
// (values refused changing nothing), planes from a method and its defining
// objects (solved from them, their inputs taken off the delete log, objects
// beyond three refused, a method losing its objects made Fixed), the creator installed for model code below the planes
// (a perpendicular plane of the constraint utilities, journalled or not), and a session that replays into a fresh part as recorded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "automation/ja_iplane.h"
#include "automation/ja_plane_collection.h"
#include "automation/ja_point_collection.h"
#include "automation/ja_protocol.h"
#include "core/ModlUtils_GeometricConstraintUtils.h"
#include "core/es_line.h"
#include "core/es_point.h"
#include "core/plane_creator.h"
#include "docu/jautl.h"
#include "docu/so.h"
#include "docu/update.h"
#include "frames/plane.h"
#include "points/point_on_curve.h"
#include "scalars/scalar.h"
#include "testsupport/automation.h"
#include "testsupport/curve_part.h"
#include "testsupport/expect.h"

namespace {

using Orvo::Math::Point3;
using Orvo::Math::Vector3;

constexpr auto kWithin = JA_SMART_OBJECT_update_option_WithinModeling;
using testsupport::kNaN;

class PlaneAutomation : public testsupport::AutomationTest {
protected:
    tag_t Point(double x, double y, double z) {
        const double at[3] = {x, y, z};
        tag_t point = NULL_TAG;
        ES_create_point_in_part(part, at, &point);
        return point;
    }
    std::vector<tag_t> Planes(tag_t in) {
        std::vector<tag_t> planes;
        JAUTL_enum_state_s state{};
        for (tag_t t = NULL_TAG; XJA_PlaneCollection_enumerate(in, &t, &state) == 0 && t != NULL_TAG;)
            planes.push_back(t);
        return planes;
    }
    static CONSTR_MNGMT_data_t Record(tag_t plane) {
        CONSTR_MNGMT_data_t data;
        PLANE__ask_data(plane, &data);
        return data;
    }
    int Full(JA_PLANE_method_type method, JA_PLANE_alternate_type alternate, std::vector<tag_t> geometry, tag_t* plane,
             bool flip = false) {
        const Point3 origin{0, 0, 0};
        const Vector3 normal{0, 0, 1};
        return X2JA_PLANE_COLLECTION_create_plane(part, method, alternate, &origin, &normal, nullptr, flip, false,
                                                  static_cast<int>(geometry.size()), geometry.data(), plane);
    }
};

TEST_F(PlaneAutomation, PlanesFromAnOriginAndANormal) {
    const Point3 at{1, 2, 3};
    const Vector3 along{0, 0, 4};
    tag_t plane = NULL_TAG;
    ASSERT_EQ(X0JA_PLANE_COLLECTION_create_plane(part, &at, &along, kWithin, &plane), 0);
    testsupport::ExpectNear3(PLANE_ask_point(plane), 1, 2, 3, 0.0);
    testsupport::ExpectNear3(PLANE_ask_direction(plane), 0, 0, 1, 0.0);
    const CONSTR_MNGMT_data_t data = Record(plane);
    EXPECT_EQ(data.method_type, JA_PLANE_method_type_Undefined);
    EXPECT_EQ(data.num_constraints, 0);

    // A zero or non-finite normal, a non-finite origin: refused, nothing made.
    const Vector3 zero{0, 0, 0}, bad{kNaN, 0, 1};
    const Point3 nowhere{0, kNaN, 0};
    tag_t refused = 7;
    EXPECT_EQ(X0JA_PLANE_COLLECTION_create_plane(part, &at, &zero, kWithin, &refused), PLANE_ERR_ZERO_NORMAL);
    EXPECT_NE(X0JA_PLANE_COLLECTION_create_plane(part, &at, &bad, kWithin, &refused), 0);
    EXPECT_NE(X0JA_PLANE_COLLECTION_create_plane(part, &nowhere, &along, kWithin, &refused), 0);
    EXPECT_EQ(refused, NULL_TAG);
    EXPECT_EQ(Planes(part), std::vector<tag_t>{plane});
}

// Three points solve the plane through them, whatever origin and normal were
// given; the flip reverses the solved normal; the points come off the delete log.
TEST_F(PlaneAutomation, PlanesFromAMethodAndItsObjects) {
    const tag_t a = Point(0, 0, 5), b = Point(1, 0, 5), c = Point(0, 1, 5);
    UPDATE_log_entity_to_delete(b);
    for (bool flip : {false, true}) {
        SCOPED_TRACE(flip);
        tag_t plane = NULL_TAG;
        ASSERT_EQ(Full(JA_PLANE_method_type_ThreePoints, JA_PLANE_alternate_type_One, {a, b, c}, &plane, flip), 0);
        EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(b));
        const CONSTR_MNGMT_data_t data = Record(plane);
        EXPECT_EQ(data.method_type, JA_PLANE_method_type_ThreePoints);
        ASSERT_EQ(data.num_constraints, 3);
        EXPECT_EQ(data.constraints[1].geom, b);
        EXPECT_EQ(data.constraints[1].geom_code, CONSTR_GEOM_POINT);
        EXPECT_EQ(data.flip != 0, flip);
        EXPECT_NEAR(PLANE_ask_point(plane).z, 5.0, 1e-12);
        testsupport::ExpectNear3(PLANE_ask_direction(plane), 0, 0, flip ? -1 : 1, 1e-12);
    }

    // More objects than a plane takes, or an array shorter than its count:
    // refused, nothing made.
    const std::size_t before = Planes(part).size();
    tag_t plane = 7;
    EXPECT_EQ(Full(JA_PLANE_method_type_ThreePoints, JA_PLANE_alternate_type_One, {a, b, c, a}, &plane),
              CONSTR_ERR_BAD_RECORD);
    const Point3 o{0, 0, 0};
    const Vector3 z{0, 0, 1};
    EXPECT_EQ(X2JA_PLANE_COLLECTION_create_plane(part, JA_PLANE_method_type_Point, JA_PLANE_alternate_type_One, &o, &z,
                                                 nullptr, false, false, 1, nullptr, &plane),
              CONSTR_ERR_BAD_RECORD);
    EXPECT_EQ(plane, NULL_TAG);
    EXPECT_EQ(Planes(part).size(), before);
    // A method or an alternate outside its enumeration: refused, nothing made.
    EXPECT_EQ(Full(static_cast<JA_PLANE_method_type>(JA_PLANE_method_type_Constructed + 1), JA_PLANE_alternate_type_One,
                   {a, b, c}, &plane),
              JA_ERR_GENERAL);
    EXPECT_EQ(Full(JA_PLANE_method_type_ThreePoints,
                   static_cast<JA_PLANE_alternate_type>(JA_PLANE_alternate_type_Six + 1), {a, b, c}, &plane),
              JA_ERR_GENERAL);
    EXPECT_EQ(Full(JA_PLANE_method_type_ThreePoints, static_cast<JA_PLANE_alternate_type>(-1), {a, b, c}, &plane),
              JA_ERR_GENERAL);
    EXPECT_EQ(plane, NULL_TAG);
    EXPECT_EQ(Planes(part).size(), before);
    EXPECT_EQ(Full(JA_PLANE_method_type_ThreePoints, JA_PLANE_alternate_type_Six, {a, b, c}, &plane), 0);
}

// Model code below the planes makes them through the installed creator, in
// the part of the object it names: a plane without objects stands where the
// origin and normal put it.
TEST_F(PlaneAutomation, TheModelsCreatorPlacesAPlaneWithoutObjects) {
    const CORE_plane_creator_t create = CORE_ask_plane_creator();
    ASSERT_NE(create, nullptr);
    const double origin[3] = {1, 2, 3}, normal[3] = {0, 4, 0};
    for (bool journalled : {false, true}) {
        SCOPED_TRACE(journalled);
        tag_t plane = NULL_TAG;
        ASSERT_EQ(create(journalled, Point(0, 0, 0), JA_PLANE_method_type_FixedY, 0, origin, normal, nullptr, false,
                         false, 0, nullptr, &plane),
                  0);
        EXPECT_EQ(PART_ask_part_of_object(plane), part);
        testsupport::ExpectNear3(PLANE_ask_point(plane), 1, 2, 3, 0.0);
        testsupport::ExpectNear3(PLANE_ask_direction(plane), 0, 1, 0, 0.0);
    }
    // The flip is handed on as given.
    tag_t flipped = NULL_TAG;
    ASSERT_EQ(create(true, Point(0, 0, 0), JA_PLANE_method_type_FixedY, 0, origin, normal, nullptr, true, false, 0,
                     nullptr, &flipped),
              0);
    bool flip = false;
    EXPECT_EQ(XJA_PLANE_get_flip(flipped, &flip), 0);
    EXPECT_TRUE(flip);
}

// Without objects a method that needs them becomes Fixed; one that needs none
// keeps its method.
TEST_F(PlaneAutomation, AMethodWithoutItsObjectsBecomesFixed) {
    const struct {
        JA_PLANE_method_type method, expected;
    } rows[] = {
        {JA_PLANE_method_type_Point, JA_PLANE_method_type_Fixed},
        {JA_PLANE_method_type_ThreePoints, JA_PLANE_method_type_Fixed},
        {JA_PLANE_method_type_FixedX, JA_PLANE_method_type_FixedX},
        {JA_PLANE_method_type_Coefficients, JA_PLANE_method_type_Coefficients},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.method);
        tag_t plane = NULL_TAG;
        ASSERT_EQ(Full(row.method, JA_PLANE_alternate_type_One, {}, &plane), 0);
        EXPECT_EQ(Record(plane).method_type, row.expected);
    }
}

// The constraint utilities make the plane normal to a curve at a point on it
// through the installed creator: at the point, along the tangent, with method
// Point and the point as its object; the journalled form records the call. The
// plane then follows the point and the curve's tangent there.
TEST_F(PlaneAutomation, PerpendicularPlaneOfTheConstraintUtilities) {
    ASSERT_NE(CORE_ask_plane_creator(), nullptr);
    const double ends[6] = {0, 0, 0, 0, 10, 0};
    tag_t line = NULL_TAG;
    ES_create_line_in_part(part, ends, &line);
    const tag_t u = SCALAR_create_double(part, SO_update_within_modeling, 0.3, 0);
    const tag_t point = POINT_create_on_curve(part, SO_update_within_modeling, line, u, false);
    auto* util = Orvo::ModlUtils::GeometricConstraintUtilsFactory::Create();
    std::vector<tag_t> planes;
    for (bool journal : {false, true}) {
        SCOPED_TRACE(journal);
        tag_t plane = NULL_TAG;
        const std::string text = testsupport::Journaled(
            [&] { plane = util->CreatePerpendicularPlane(point, part, kWithin, journal); });
        ASSERT_NE(plane, NULL_TAG);
        EXPECT_EQ(text.find("CreatePlane") != std::string::npos, journal) << text;
        testsupport::ExpectNear3(PLANE_ask_point(plane), 0, 3, 0, 1e-12);
        testsupport::ExpectNear3(PLANE_ask_direction(plane), 0, 1, 0, 1e-12);
        const CONSTR_MNGMT_data_t data = Record(plane);
        EXPECT_EQ(data.method_type, CORE_PLANE_METHOD_NORMAL_TO_CURVE_AT_POINT);
        ASSERT_EQ(data.num_constraints, 1);
        EXPECT_EQ(data.constraints[0].geom, point);
        EXPECT_NE(SO_ask_last_update_status(plane), SO_update_failed);
        planes.push_back(plane);
    }
    OM_delete_object(util);

    // The planes follow the point along its curve.
    SCALAR_set_double(u, 0.6);
    UPDATE_log_entity_changed(u);
    ASSERT_EQ(UPDATE_do_update(), 0);
    for (tag_t plane : planes) {
        testsupport::ExpectNear3(PLANE_ask_point(plane), 0, 6, 0, 1e-12);
        testsupport::ExpectNear3(PLANE_ask_direction(plane), 0, 1, 0, 1e-12);
    }
}

TEST_F(PlaneAutomation, ASessionReplaysIntoAFreshPartAsRecorded) {
    const std::string original = testsupport::Journaled([&] {
        const Point3 a{0, 0, 2}, b{1, 0, 2}, c{0, 1, 2};
        const Vector3 x{1, 0, 0};
        tag_t p[3] = {}, byValues = NULL_TAG, byMethod = NULL_TAG;
        X0JA_POINT_COLLECTION_create_point(part, &a, &p[0]);
        X0JA_POINT_COLLECTION_create_point(part, &b, &p[1]);
        X0JA_POINT_COLLECTION_create_point(part, &c, &p[2]);
        X0JA_PLANE_COLLECTION_create_plane(part, &a, &x, kWithin, &byValues);
        X2JA_PLANE_COLLECTION_create_plane(part, JA_PLANE_method_type_ThreePoints, JA_PLANE_alternate_type_One, &a, &x,
                                           nullptr, true, false, 3, p, &byMethod);
    });
    const tag_t fresh = testsupport::NewPart("plane_fresh");
    const auto [result, replayed] = testsupport::ReplayRecorded(original, fresh);
    EXPECT_TRUE(result.ok) << result.failure << " at line " << result.failedLine << "\n" << original;
    EXPECT_EQ(replayed, original);
    const std::vector<tag_t> planes = Planes(fresh);
    ASSERT_EQ(planes.size(), 2u);
    testsupport::ExpectNear3(PLANE_ask_direction(planes[0]), 1, 0, 0, 0.0);
    testsupport::ExpectNear3(PLANE_ask_direction(planes[1]), 0, 0, -1, 1e-12);
    PART_close(fresh);
}

// Of the full creation, only a Frenet plane takes the percent flag, into its
// section constraint.
TEST_F(PlaneAutomation, AFrenetPlaneTakesItsPercentFlag) {
    const double ends[6] = {0, 0, 0, 10, 0, 0};
    tag_t line = NULL_TAG;
    ES_create_line_in_part(part, ends, &line);
    const Point3 origin{0, 0, 0};
    const Vector3 normal{1, 0, 0};
    for (bool percent : {true, false}) {
        SCOPED_TRACE(percent);
        tag_t plane = NULL_TAG;
        ASSERT_EQ(X2JA_PLANE_COLLECTION_create_plane(part, JA_PLANE_method_type_Frenet, JA_PLANE_alternate_type_One,
                                                     &origin, &normal, nullptr, false, percent, 1, &line, &plane),
                  0);
        bool read = !percent;
        EXPECT_EQ(XJA_PLANE_get_percent(plane, &read), 0);
        EXPECT_EQ(read, percent);
    }
}

}  // namespace
