// The automation interface IPlane and the class Plane: objects that are no plane
// refused; the writes of planes without definition and those ignored or refused
// on associative ones; the method and geometry rules; the alternate solutions of
// a distance plane and its reverse side; the value expression and the offset;
// copying, conversion and deletion; the property owner; and a session using
// every kind of IPlane call that replays into a fresh part as recorded.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "automation/ja_iplane.h"
#include "automation/ja_plane.h"
#include "automation/ja_plane_collection.h"
#include "automation/ja_point_collection.h"
#include "automation/ja_protocol.h"
#include "bedrock/memory.h"
#include "bedrock/property.h"
#include "core/es_line.h"
#include "core/es_point.h"
#include "docu/exp.h"
#include "docu/so.h"
#include "docu/so_modeling_parents.h"
#include "docu/update.h"
#include "docusolid/section.h"
#include "frames/PLANE.h"
#include "frames/plane.h"
#include "scriptor/property_mapper.h"
#include "solidshape/dplane_builder.h"
#include "testsupport/automation.h"
#include "testsupport/errors.h"
#include "testsupport/entities.h"
#include "testsupport/expect.h"
#include "testsupport/occurrences.h"
#include "plane_class_fixture.h"
#include "timeline/frec.h"
#include "timeline/refs.h"

namespace {

using Orvo::Math::Point3;
using Orvo::Math::Vector3;


// An object that is no plane is refused before anything is read: the IPlane
// calls with "no plane", the Plane class's calls by the class check.
TEST_F(PlaneClass, ObjectsThatAreNoPlaneAreRefused) {
    const tag_t point = Point(1, 2, 3);
    JA_PLANE_method_type method{};
    Point3 origin{};
    bool flip = true;
    int count = 7;
    tag_t* tags = nullptr;
    EXPECT_EQ(XJA_PLANE_get_method(point, &method), kNoPlane);
    EXPECT_EQ(XJA_PLANE_get_origin(point, &origin), kNoPlane);
    EXPECT_EQ(XJA_PLANE_set_flip(point, true), kNoPlane);
    EXPECT_EQ(XJA_PLANE_get_geometry(point, &count, &tags), kNoPlane);
    EXPECT_EQ(XJA_PLANE_get_flip(NULL_TAG, &flip), kNoPlane);
    EXPECT_EQ(tags, nullptr);
    tag_t copy = 9;
    EXPECT_EQ(XJA_PLANE_copy_so_plane(point, &copy), kNoPlane);
    EXPECT_EQ(JAX_PLANE_copy_so_plane(point, &copy), kNoPlane);
    EXPECT_EQ(copy, NULL_TAG);
    EXPECT_EQ(XJA_PLANE_destroy_plane(point), kNoPlane);
    EXPECT_NE(TAG_ask_pointer_of_tag(point), nullptr);
}

// A plane without constraints is placed by its writers; an associative one
// ignores origin and normal and refuses a matrix. A flip reverses the normal of
// the first once, and only when it changes.
TEST_F(PlaneClass, WritesOfPlanesWithAndWithoutConstraints) {
    const tag_t fixed = Fixed({0, 0, 0}, {0, 0, 1});
    const Point3 at{1, 2, 3};
    const Vector3 along{0, 2, 0};
    ASSERT_EQ(XJA_PLANE_set_origin(fixed, &at), 0);
    ASSERT_EQ(XJA_PLANE_set_normal(fixed, &along), 0);
    Point3 origin{};
    Vector3 normal{};
    XJA_PLANE_get_origin(fixed, &origin);
    XJA_PLANE_get_normal(fixed, &normal);
    testsupport::ExpectNear3(origin, 1, 2, 3, 0.0);
    testsupport::ExpectNear3(normal, 0, 1, 0, 1e-15);
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(XJA_PLANE_set_flip(fixed, true), 0);
        testsupport::ExpectNear3(PLANE_ask_direction(fixed), 0, -1, 0, 1e-15);
    }
    bool flip = false;
    XJA_PLANE_get_flip(fixed, &flip);
    EXPECT_TRUE(flip);
    MTX3_s identity{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    ASSERT_EQ(XJA_PLANE_set_matrix(fixed, &identity), 0);
    testsupport::ExpectNear3(PLANE_ask_direction(fixed), 0, 0, 1, 0.0);

    const tag_t solved = ThreePoints(5);
    // An associative plane's flip is the record's alone: the normal waits for
    // the update.
    ASSERT_EQ(XJA_PLANE_set_flip(solved, true), 0);
    testsupport::ExpectNear3(PLANE_ask_direction(solved), 0, 0, 1, 1e-12);
    ASSERT_EQ(XJA_PLANE_set_flip(solved, false), 0);
    ASSERT_EQ(XJA_PLANE_set_origin(solved, &at), 0);
    ASSERT_EQ(XJA_PLANE_set_normal(solved, &along), 0);
    EXPECT_EQ(XJA_PLANE_set_matrix(solved, &identity), kAssociativeWrite);
    EXPECT_NEAR(PLANE_ask_point(solved).z, 5.0, 1e-12);
    testsupport::ExpectNear3(PLANE_ask_direction(solved), 0, 0, 1, 1e-12);

    // The matrix reads back as written; its third row is the normal.
    const MTX3_s turned{{0, 1, 0, 0, 0, 1, 1, 0, 0}};
    ASSERT_EQ(XJA_PLANE_set_matrix(fixed, &turned), 0);
    MTX3_s read{};
    ASSERT_EQ(XJA_PLANE_get_matrix(fixed, &read), 0);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(read.m[i], turned.m[i]) << i;
    testsupport::ExpectNear3(PLANE_ask_direction(fixed), 1, 0, 0, 0.0);

    // Evaluating a plane without definition answers 0 and moves nothing (the
    // evaluation's own answer is not used).
    const Point3 before = PLANE_ask_point(fixed);
    EXPECT_EQ(XJA_PLANE_evaluate(fixed), 0);
    testsupport::ExpectNear3(PLANE_ask_point(fixed), before.x, before.y, before.z, 0.0);
    testsupport::ExpectNear3(PLANE_ask_direction(fixed), 1, 0, 0, 0.0);

    // The update option: one of the four is stored, another value refused.
    EXPECT_EQ(XJA_PLANE_set_update_option(solved, JA_SMART_OBJECT_update_option_AfterModeling), 0);
    EXPECT_EQ(SO_ask_update_option(solved), SO_update_after_modeling);
    EXPECT_EQ(XJA_PLANE_set_update_option(solved, static_cast<JA_SMART_OBJECT_update_option>(4)), JA_ERR_GENERAL);
    EXPECT_EQ(SO_ask_update_option(solved), SO_update_after_modeling);
}

// The same method writes nothing; the same objects write nothing on data older
// than the version limit and write the record again on newer data; an empty
// list makes a method that needs objects Fixed.
TEST_F(PlaneClass, MethodAndGeometryRules) {
    const tag_t plane = ThreePoints(0);
    const std::vector<tag_t> objects = Geometry(plane);
    ASSERT_EQ(objects.size(), 3u);
    Object(plane).WatchModifications(true);
    ASSERT_EQ(XJA_PLANE_set_method(plane, JA_PLANE_method_type_ThreePoints), 0);
    EXPECT_FALSE(Object(plane).WasModified());

    ASSERT_EQ(XJA_PLANE_set_geometry(plane, 3, objects.data()), 0);
    EXPECT_TRUE(Object(plane).WasModified());
    CONSTR_MNGMT_data_t old = Record(plane);
    old.version = kPlaneOldDataVersion - 1;
    PLANE__set_data(plane, &old);
    Object(plane).WatchModifications(false);
    Object(plane).WatchModifications(true);
    ASSERT_EQ(XJA_PLANE_set_geometry(plane, 3, objects.data()), 0);
    EXPECT_FALSE(Object(plane).WasModified());
    Object(plane).WatchModifications(false);

    // Within modeling, the features that made the objects are brought up to
    // date with the plane, and the plane keeps the features it waits for; a plane
    // updated after modeling leaves the features and waits for none.
    const tag_t record = FREC_create(part, 1);
    OM_set_array_length(TAG_ask_pointer_of_tag(record), Orvo::FEATURE_RECORD::outputsAttId, 1);
    OM_set_tags(TAG_ask_pointer_of_tag(record), Orvo::FEATURE_RECORD::outputsAttId, 0, 1, &objects[1]);
    SO_set_modeling_update_parents(SO_ask_parms(plane), {record});
    UPDATE_clear_log();
    ASSERT_EQ(XJA_PLANE_set_geometry(plane, 3, objects.data()), 0);
    EXPECT_TRUE(UPDATE_is_entity_logged(record));
    EXPECT_EQ(SO_ask_modeling_update_parents(SO_ask_parms(plane)), std::vector<tag_t>{record});
    // One object is enough to ask.
    UPDATE_clear_log();
    ASSERT_EQ(XJA_PLANE_set_geometry(plane, 1, &objects[1]), 0);
    EXPECT_TRUE(UPDATE_is_entity_logged(record));
    // Not every object at hand (the first or the last an occurrence): no feature
    // is asked for.
    const tag_t child = testsupport::NewPart("plane_geometry_child");
    const double at[3] = {0, 0, 5};
    tag_t childPoint = NULL_TAG;
    ES_create_point_in_part(child, at, &childPoint);
    const tag_t occurrence = testsupport::OccurrenceIn(part, child, childPoint, 10.0);
    ASSERT_NE(occurrence, NULL_TAG);
    CONTEXT_set_work_part(part);
    for (const std::vector<tag_t>& mixed : {std::vector<tag_t>{occurrence, objects[1], objects[2]},
                                            std::vector<tag_t>{objects[1], objects[2], occurrence}}) {
        UPDATE_clear_log();
        ASSERT_EQ(XJA_PLANE_set_geometry(plane, 3, mixed.data()), 0);
        EXPECT_FALSE(UPDATE_is_entity_logged(record));
    }
    ASSERT_EQ(XJA_PLANE_set_geometry(plane, 3, objects.data()), 0);
    PART_close(child);
    // No objects, even within modeling: the plane waits for no feature.
    ASSERT_EQ(XJA_PLANE_set_geometry(plane, 0, nullptr), 0);
    EXPECT_TRUE(SO_ask_modeling_update_parents(SO_ask_parms(plane)).empty());
    ASSERT_EQ(XJA_PLANE_set_geometry(plane, 3, objects.data()), 0);
    SO_set_modeling_update_parents(SO_ask_parms(plane), {record});
    ASSERT_EQ(XJA_PLANE_set_update_option(plane, JA_SMART_OBJECT_update_option_AfterModeling), 0);
    UPDATE_clear_log();
    ASSERT_EQ(XJA_PLANE_set_geometry(plane, 3, objects.data()), 0);
    EXPECT_FALSE(UPDATE_is_entity_logged(record));
    EXPECT_TRUE(SO_ask_modeling_update_parents(SO_ask_parms(plane)).empty());

    ASSERT_EQ(XJA_PLANE_set_geometry(plane, 0, nullptr), 0);
    JA_PLANE_method_type method{};
    XJA_PLANE_get_method(plane, &method);
    EXPECT_EQ(method, JA_PLANE_method_type_Fixed);
    EXPECT_TRUE(Geometry(plane).empty());
    // More objects than a plane takes: refused, the record unchanged.
    const tag_t four[4] = {objects[0], objects[1], objects[2], objects[0]};
    EXPECT_EQ(XJA_PLANE_set_geometry(plane, 4, four), CONSTR_ERR_BAD_RECORD);
    EXPECT_EQ(Record(plane).num_constraints, 0);
    // An object that names nothing: refused, the record unchanged.
    const tag_t withNone[2] = {objects[0], NULL_TAG};
    EXPECT_EQ(XJA_PLANE_set_geometry(plane, 2, withNone), PLANE_ERR_INVALID_INPUT);
    EXPECT_EQ(Record(plane).num_constraints, 0);
    // So is one that names an object no longer there (the entry's class check
    // refuses it first).
    const tag_t gone = Point(9, 9, 9);
    OM_delete_object_of_tag(gone);
    const tag_t withGone[2] = {objects[0], gone};
    EXPECT_EQ(testsupport::CodeOf([&] { JAX_PLANE_set_geometry(plane, 2, withGone); }), PLANE_ERR_INVALID_INPUT);
    EXPECT_EQ(Record(plane).num_constraints, 0);

    // Another method is stored and the plane marked modified.
    Object(plane).WatchModifications(true);
    ASSERT_EQ(XJA_PLANE_set_method(plane, JA_PLANE_method_type_Point), 0);
    EXPECT_TRUE(Object(plane).WasModified());
    Object(plane).WatchModifications(false);
    XJA_PLANE_get_method(plane, &method);
    EXPECT_EQ(method, JA_PLANE_method_type_Point);
    // A method outside the enumeration is refused, the method kept.
    EXPECT_EQ(testsupport::RaisedText(JA_ERR_GENERAL,
                                      [&] { JAX_PLANE_set_method(plane, static_cast<JA_PLANE_method_type>(99)); }),
              "Plane method 99 is not a plane method");
    EXPECT_EQ(XJA_PLANE_set_method(plane, static_cast<JA_PLANE_method_type>(-1)), JA_ERR_GENERAL);
    XJA_PLANE_get_method(plane, &method);
    EXPECT_EQ(method, JA_PLANE_method_type_Point);
    // A new method keeps the plane's objects, unless it needs none.
    {
        const tag_t three = ThreePoints(4);
        const std::vector<tag_t> defining = Geometry(three);
        ASSERT_EQ(XJA_PLANE_set_method(three, JA_PLANE_method_type_Point), 0);
        EXPECT_EQ(Geometry(three), defining);
        ASSERT_EQ(XJA_PLANE_set_method(three, JA_PLANE_method_type_FixedX), 0);
        EXPECT_TRUE(Geometry(three).empty());
    }
    // A plane without a section constraint has no Frenet subtype to change:
    // nothing is written or marked.
    const tag_t threePoints = ThreePoints(5);
    Object(threePoints).WatchModifications(true);
    EXPECT_EQ(XJA_PLANE_set_frenet_subtype(threePoints, JA_PLANE_frenet_subtype_Tangent), 0);
    EXPECT_FALSE(Object(threePoints).WasModified());
    Object(threePoints).WatchModifications(false);
    // A plane without a value expression has none to reset: nothing changes.
    Object(plane).WatchModifications(true);
    EXPECT_EQ(XJA_PLANE_reset_expression_value(plane), 0);
    EXPECT_FALSE(Object(plane).WasModified());
    Object(plane).WatchModifications(false);
}

// A datum-plane builder stands for the plane it holds, except in the operations
// on a plane's own tag; one that holds no plane is refused as an object that is
// no plane.
TEST_F(PlaneClass, ABuilderStandsForThePlaneItHolds) {
    const tag_t plane = ThreePoints(0);
    const tag_t builder = DPLANE_BUILDER1_create(part, plane);
    JA_PLANE_method_type method{};
    EXPECT_EQ(XJA_PLANE_get_method(builder, &method), 0);
    EXPECT_EQ(method, JA_PLANE_method_type_ThreePoints);
    EXPECT_EQ(JAX_PLANE_get_method(builder, &method), 0);
    EXPECT_EQ(XJA_PLANE_set_flip(builder, true), 0);
    bool flip = false;
    EXPECT_EQ(XJA_PLANE_get_flip(plane, &flip), 0);
    EXPECT_TRUE(flip);
    EXPECT_EQ(XJA_PLANE_get_offset_flip(builder, &flip), kNoPlane);
    EXPECT_EQ(XJA_PLANE_remove_offset_data(builder), kNoPlane);
    EXPECT_EQ(XJA_PLANE_reset_expression_value(builder), kNoPlane);
    EXPECT_EQ(XJA_PLANE_replace_expression(builder, EXP_create_system_exp_tag(part, "3")), kNoPlane);
    EXPECT_EQ(XJA_PLANE_set_update_option(builder, JA_SMART_OBJECT_update_option_AfterModeling), kNoPlane);
    EXPECT_EQ(SO_ask_update_option(plane), SO_update_within_modeling);
    EXPECT_EQ(XJA_PLANE_get_method(DPLANE_BUILDER1_create(part, NULL_TAG), &method), kNoPlane);
    // Writes through the builder reach its plane.
    ASSERT_EQ(XJA_PLANE_set_method(builder, JA_PLANE_method_type_Point), 0);
    EXPECT_EQ(Record(plane).method_type, JA_PLANE_method_type_Point);
    Object(plane).WatchModifications(true);
    ASSERT_EQ(XJA_PLANE_set_reverse_section(builder, true), 0);
    EXPECT_TRUE(Object(plane).WasModified());
    Object(plane).WatchModifications(false);
}

// Every IPlane reader and writer reaches the plane a builder holds.
TEST_F(PlaneClass, EveryCallThroughABuilderReachesItsPlane) {
    const tag_t fixed = Fixed({0, 0, 0}, {0, 0, 1});
    const tag_t solved = AtDistance(5);
    const tag_t viaFixed = DPLANE_BUILDER1_create(part, fixed), viaSolved = DPLANE_BUILDER1_create(part, solved);
    const Point3 at{1, 2, 3};
    ASSERT_EQ(XJA_PLANE_set_origin(viaFixed, &at), 0);
    testsupport::ExpectNear3(PLANE_ask_point(fixed), 1, 2, 3, 0.0);
    Point3 origin{};
    ASSERT_EQ(XJA_PLANE_get_origin(viaFixed, &origin), 0);
    testsupport::ExpectNear3(origin, 1, 2, 3, 0.0);
    const Vector3 along{0, 1, 0};
    ASSERT_EQ(XJA_PLANE_set_normal(viaFixed, &along), 0);
    testsupport::ExpectNear3(PLANE_ask_direction(fixed), 0, 1, 0, 1e-15);
    Vector3 normal{};
    ASSERT_EQ(XJA_PLANE_get_normal(viaFixed, &normal), 0);
    testsupport::ExpectNear3(normal, 0, 1, 0, 1e-15);
    const MTX3_s turned{{0, 1, 0, 0, 0, 1, 1, 0, 0}};
    ASSERT_EQ(XJA_PLANE_set_matrix(viaFixed, &turned), 0);
    testsupport::ExpectNear3(PLANE_ask_direction(fixed), 1, 0, 0, 0.0);
    MTX3_s read{};
    ASSERT_EQ(XJA_PLANE_get_matrix(viaFixed, &read), 0);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(read.m[i], turned.m[i]) << i;

    ASSERT_EQ(XJA_PLANE_set_expression(viaSolved, "6"), 0);
    tag_t exp = NULL_TAG, direct = NULL_TAG;
    ASSERT_EQ(XJA_PLANE_get_expression(viaSolved, &exp), 0);
    XJA_PLANE_get_expression(solved, &direct);
    EXPECT_EQ(exp, direct);
    ASSERT_NE(exp, NULL_TAG);
    EXPECT_EQ(std::stod(EXP_ask_formula_of_exp_tag(exp)), 6.0);
    // The percent flag, held by a section constraint.
    const tag_t section = ThreePoints(2);
    CONSTR_MNGMT_data_t data = Record(section);
    data.constraints[0].kind = CONSTR_KIND_SECTION;
    PLANE__set_data(section, &data);
    const tag_t viaSection = DPLANE_BUILDER1_create(part, section);
    ASSERT_EQ(XJA_PLANE_set_percent(viaSection, true), 0);
    EXPECT_EQ(Record(section).constraints[0].percent, 1);
    bool percent = false;
    ASSERT_EQ(XJA_PLANE_get_percent(viaSection, &percent), 0);
    EXPECT_TRUE(percent);
    const std::vector<tag_t> objects = Geometry(solved);
    const tag_t other = Fixed({0, 0, 1}, {0, 0, 1});
    ASSERT_EQ(XJA_PLANE_set_geometry(viaSolved, 1, &other), 0);
    EXPECT_EQ(Geometry(solved), std::vector<tag_t>{other});
    EXPECT_EQ(Geometry(viaSolved), std::vector<tag_t>{other});
}

// Objects of the analysis application make the plane one of that application;
// ordinary objects make it constraint-defined again.
TEST_F(PlaneClass, AnalysisObjectsSwitchTheDefinitionKind) {
    const tag_t plane = ThreePoints(0);
    const std::vector<tag_t> objects = Geometry(plane);
    const tag_t analysis = testsupport::TypedEntity<31>::Create(part, 9);
    ASSERT_EQ(XJA_PLANE_set_geometry(plane, 1, &analysis), 0);
    EXPECT_TRUE(PLANE__is_cae(plane));
    EXPECT_EQ(Geometry(plane), std::vector<tag_t>{analysis});
    ASSERT_EQ(XJA_PLANE_set_geometry(plane, 3, objects.data()), 0);
    EXPECT_TRUE(PLANE__is_constraint_based(plane));
    EXPECT_EQ(Geometry(plane), objects);
}

// A plane at a distance from another has two solutions, one on each side; the
// alternate chooses one, and the reverse side gives the other. An index beyond
// the solutions, or a plane with one solution, changes nothing.
TEST_F(PlaneClass, AlternatesAndTheReverseSideOfADistancePlane) {
    const tag_t plane = AtDistance(5);
    EXPECT_NEAR(PLANE_ask_point(plane).z, 5.0, 1e-12);
    int count = 0;
    ASSERT_EQ(XJA_PLANE_get_number_of_alternate(plane, &count), 0);
    EXPECT_EQ(count, 2);
    JA_PLANE_alternate_type alternate{};
    bool side = true;
    XJA_PLANE_get_alternate(plane, &alternate);
    XJA_PLANE_get_reverse_side(plane, &side);
    EXPECT_EQ(alternate, JA_PLANE_alternate_type_One);
    EXPECT_FALSE(side);

    ASSERT_EQ(XJA_PLANE_set_alternate(plane, JA_PLANE_alternate_type_Two), 0);
    Updated(plane);
    EXPECT_NEAR(PLANE_ask_point(plane).z, -5.0, 1e-12);
    EXPECT_EQ(XJA_PLANE_get_alternate(plane, &alternate), 0);
    XJA_PLANE_get_reverse_side(plane, &side);
    EXPECT_EQ(alternate, JA_PLANE_alternate_type_Two);
    EXPECT_TRUE(side);

    // A solution matches only with the plane's orientation too: turned the
    // other way, the plane is no listed solution, and answers the first.
    {
        const CONSTR_MNGMT_data_t kept = Record(plane);
        CONSTR_MNGMT_data_t turned = kept;
        turned.constraints[0].orientation = 1;
        PLANE__set_data(plane, &turned);
        EXPECT_EQ(XJA_PLANE_get_alternate(plane, &alternate), 0);
        EXPECT_EQ(alternate, JA_PLANE_alternate_type_One);
        CONSTR_MNGMT_data_t back = kept;
        PLANE__set_data(plane, &back);
    }

    ASSERT_EQ(XJA_PLANE_set_reverse_side(plane, false), 0);
    Updated(plane);
    EXPECT_NEAR(PLANE_ask_point(plane).z, 5.0, 1e-12);
    const CONSTR_MNGMT_data_t before = Record(plane);
    ASSERT_EQ(XJA_PLANE_set_alternate(plane, JA_PLANE_alternate_type_Three), 0);
    EXPECT_EQ(Record(plane).constraints[0].role, before.constraints[0].role);

    // The side values are read from a prepared record: one of an undefined
    // method has them cleared.
    {
        const tag_t undefined = AtDistance(4);
        CONSTR_MNGMT_data_t data = Record(undefined);
        data.method_type = JA_PLANE_method_type_Undefined;
        data.constraints[0].role = 1;
        PLANE__set_data(undefined, &data);
        bool reversed = true;
        EXPECT_EQ(XJA_PLANE_get_reverse_side(undefined, &reversed), 0);
        EXPECT_FALSE(reversed);
        // The plane's objects are set into it again: a write keeps them.
        const std::vector<tag_t> defining = Geometry(undefined);
        ASSERT_EQ(XJA_PLANE_set_reverse_side(undefined, false), 0);
        EXPECT_EQ(Geometry(undefined), defining);
        data = Record(undefined);
        data.constraints[0].role = 1;
        // So has one of a method other than Distance whose first side value is set.
        data.method_type = JA_PLANE_method_type_Point;
        PLANE__set_data(undefined, &data);
        reversed = true;
        EXPECT_EQ(XJA_PLANE_get_reverse_side(undefined, &reversed), 0);
        EXPECT_FALSE(reversed);
    }

    // A new method other than the two tangent-plane ones presets the first
    // alternate: the side stays as it was.
    {
        const tag_t distance = AtDistance(3);
        ASSERT_EQ(XJA_PLANE_set_method(distance, JA_PLANE_method_type_Point), 0);
        EXPECT_EQ(Record(distance).constraints[0].role, 0);
    }

    // A defining object asleep: no solutions are counted or chosen.
    const tag_t base = Geometry(plane).front();
    RM_set_sleep_state(base, true);
    count = 7;
    alternate = JA_PLANE_alternate_type_Three;
    EXPECT_EQ(XJA_PLANE_get_number_of_alternate(plane, &count), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(XJA_PLANE_get_alternate(plane, &alternate), 0);
    EXPECT_EQ(alternate, JA_PLANE_alternate_type_One);
    RM_set_sleep_state(base, false);

    // Three points: one solution, no side constraint, no section constraint.
    const tag_t three = ThreePoints(1);
    XJA_PLANE_get_number_of_alternate(three, &count);
    EXPECT_EQ(count, 1);
    ASSERT_EQ(XJA_PLANE_set_alternate(three, JA_PLANE_alternate_type_Two), 0);
    XJA_PLANE_get_reverse_side(three, &side);
    bool section = true;
    XJA_PLANE_get_reverse_section(three, &section);
    EXPECT_FALSE(side);
    EXPECT_FALSE(section);
}

// The flags of section constraints: the reverse section and the Frenet subtype
// are written into every section constraint and read from the last one; other
// constraints keep theirs. The percent flag is constraint 0's, read as set when
// it is 1.
TEST_F(PlaneClass, SectionFlagsFrenetSubtypeAndPercent) {
    const tag_t plane = ThreePoints(0);
    CONSTR_MNGMT_data_t data = Record(plane);
    data.method_type = JA_PLANE_method_type_Frenet;
    data.constraints[0].kind = CONSTR_KIND_SECTION;
    data.constraints[2].kind = CONSTR_KIND_SECTION;
    PLANE__set_data(plane, &data);
    const int otherKind = data.constraints[1].kind;

    ASSERT_EQ(XJA_PLANE_set_reverse_section(plane, true), 0);
    EXPECT_EQ(Record(plane).constraints[0].reverse_section, 1);
    EXPECT_EQ(Record(plane).constraints[1].reverse_section, 0);
    EXPECT_EQ(Record(plane).constraints[2].reverse_section, 1);
    bool reverse = false;
    EXPECT_EQ(XJA_PLANE_get_reverse_section(plane, &reverse), 0);
    EXPECT_TRUE(reverse);
    // The last section constraint answers.
    data = Record(plane);
    data.constraints[2].reverse_section = 0;
    PLANE__set_data(plane, &data);
    XJA_PLANE_get_reverse_section(plane, &reverse);
    EXPECT_FALSE(reverse);
    data.constraints[0].reverse_section = 0;
    data.constraints[2].reverse_section = 1;
    PLANE__set_data(plane, &data);
    XJA_PLANE_get_reverse_section(plane, &reverse);
    EXPECT_TRUE(reverse);

    // The subtype: a change marks the plane, the same value again does not.
    Object(plane).WatchModifications(true);
    ASSERT_EQ(XJA_PLANE_set_frenet_subtype(plane, JA_PLANE_frenet_subtype_Binormal), 0);
    EXPECT_TRUE(Object(plane).WasModified());
    Object(plane).WatchModifications(false);
    data = Record(plane);
    EXPECT_EQ(data.constraints[0].frenet_subtype, JA_PLANE_frenet_subtype_Binormal);
    EXPECT_EQ(data.constraints[1].frenet_subtype, 0);
    EXPECT_EQ(data.constraints[1].kind, otherKind);
    EXPECT_EQ(data.constraints[2].frenet_subtype, JA_PLANE_frenet_subtype_Binormal);
    Object(plane).WatchModifications(true);
    ASSERT_EQ(XJA_PLANE_set_frenet_subtype(plane, JA_PLANE_frenet_subtype_Binormal), 0);
    EXPECT_FALSE(Object(plane).WasModified());
    Object(plane).WatchModifications(false);
    // One section constraint differing is enough to write.
    data.constraints[0].frenet_subtype = JA_PLANE_frenet_subtype_Tangent;
    PLANE__set_data(plane, &data);
    ASSERT_EQ(XJA_PLANE_set_frenet_subtype(plane, JA_PLANE_frenet_subtype_Binormal), 0);
    EXPECT_EQ(Record(plane).constraints[0].frenet_subtype, JA_PLANE_frenet_subtype_Binormal);
    data = Record(plane);
    data.constraints[2].frenet_subtype = JA_PLANE_frenet_subtype_Normal;
    PLANE__set_data(plane, &data);
    JA_PLANE_frenet_subtype subtype{};
    EXPECT_EQ(XJA_PLANE_get_frenet_subtype(plane, &subtype), 0);
    EXPECT_EQ(subtype, JA_PLANE_frenet_subtype_Normal);
    // An undefined method has no subtype, and takes none.
    data.method_type = JA_PLANE_method_type_Undefined;
    PLANE__set_data(plane, &data);
    XJA_PLANE_get_frenet_subtype(plane, &subtype);
    EXPECT_EQ(subtype, JA_PLANE_frenet_subtype_NotSpecified);
    ASSERT_EQ(XJA_PLANE_set_frenet_subtype(plane, JA_PLANE_frenet_subtype_Tangent), 0);
    EXPECT_EQ(Record(plane).constraints[2].frenet_subtype, JA_PLANE_frenet_subtype_Normal);

    // The percent flag of constraint 0.
    ASSERT_EQ(XJA_PLANE_set_percent(plane, true), 0);
    EXPECT_EQ(Record(plane).constraints[0].percent, 1);
    bool percent = false;
    XJA_PLANE_get_percent(plane, &percent);
    EXPECT_TRUE(percent);
    data = Record(plane);
    data.constraints[0].percent = 2;
    PLANE__set_data(plane, &data);
    XJA_PLANE_get_percent(plane, &percent);
    EXPECT_FALSE(percent);
    ASSERT_EQ(XJA_PLANE_set_percent(plane, false), 0);
    EXPECT_EQ(Record(plane).constraints[0].percent, 0);

    // Without a section constraint the reverse section is still written.
    const tag_t three = ThreePoints(2);
    Object(three).WatchModifications(true);
    ASSERT_EQ(XJA_PLANE_set_reverse_section(three, true), 0);
    EXPECT_TRUE(Object(three).WasModified());
    Object(three).WatchModifications(false);
}

// The value expression of a distance plane: set by text (a length), replaced by
// another expression (the old one logged for deletion), reset to "0" in place.
TEST_F(PlaneClass, TheValueExpression) {
    const tag_t plane = AtDistance(5);
    ASSERT_EQ(XJA_PLANE_set_expression(plane, "7"), 0);
    Updated(plane);
    tag_t exp = NULL_TAG;
    ASSERT_EQ(XJA_PLANE_get_expression(plane, &exp), 0);
    ASSERT_NE(exp, NULL_TAG);
    EXPECT_EQ(EXP_ask_unit_type(exp), 0);
    EXPECT_NEAR(PLANE_ask_point(plane).z, 7.0, 1e-12);

    const tag_t other = EXP_create_system_exp_tag(part, "3");
    ASSERT_EQ(XJA_PLANE_replace_expression(plane, other), 0);
    EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(exp));
    Updated(plane);
    EXPECT_NEAR(PLANE_ask_point(plane).z, 3.0, 1e-12);

    ASSERT_EQ(XJA_PLANE_reset_expression_value(plane), 0);
    XJA_PLANE_get_expression(plane, &exp);
    EXPECT_EQ(exp, other);
    EXPECT_STREQ(EXP_ask_formula_of_exp_tag(other), "0");

    // The expression's unit follows the method: angle (measure 7) for Angle,
    // TangentAnglePlane and PerpendicularLinear, length (0) for Distance and a
    // Frenet plane by length, none (-1) for any other method.
    const struct {
        JA_PLANE_method_type method;
        int measure;
    } units[] = {
        {JA_PLANE_method_type_Angle, 7},
        {JA_PLANE_method_type_TangentAnglePlane, 7},
        {JA_PLANE_method_type_PerpendicularLinear, 7},
        {JA_PLANE_method_type_Distance, 0},
        {JA_PLANE_method_type_Frenet, 0},
        {JA_PLANE_method_type_Point, -1},
    };
    for (const auto& row : units) {
        SCOPED_TRACE(testing::Message() << "method " << row.method);
        CONSTR_MNGMT_data_t data = Record(plane);
        data.method_type = row.method;
        PLANE__set_data(plane, &data);
        ASSERT_EQ(XJA_PLANE_set_expression(plane, "7"), 0);
        ASSERT_EQ(XJA_PLANE_get_expression(plane, &exp), 0);
        ASSERT_NE(exp, NULL_TAG);
        EXPECT_EQ(EXP_ask_unit_type(exp), row.measure);
    }

    // No text, or none at all, is no formula to refuse.
    EXPECT_EQ(XJA_PLANE_set_expression(plane, ""), 0);
    EXPECT_EQ(JAX_PLANE_set_expression(plane, nullptr), 0);
    // A plane of constraints without a value expression takes the text as it is.
    EXPECT_EQ(XJA_PLANE_set_expression(ThreePoints(3), "7"), 0);

    // A plane without constraints has no expression and takes none, not even
    // into its definition.
    const tag_t fixed = Fixed({0, 0, 0}, {1, 0, 0});
    ASSERT_EQ(XJA_PLANE_set_expression(fixed, "4"), 0);
    XJA_PLANE_get_expression(fixed, &exp);
    EXPECT_EQ(exp, NULL_TAG);
    if (const auto* parms = dynamic_cast<const Orvo::PLANE_CONSTR_parms*>(SO_ask_parms(fixed))) {
        EXPECT_EQ(parms->ask_exp(), NULL_TAG);
    }
    // A plane whose method no longer follows its constraints answers no
    // expression, though its definition keeps one.
    const tag_t wasDistance = AtDistance(2);
    CONSTR_MNGMT_data_t data = Record(wasDistance);
    data.method_type = JA_PLANE_method_type_Fixed;
    PLANE__set_data(wasDistance, &data);
    exp = 7;
    ASSERT_EQ(XJA_PLANE_get_expression(wasDistance, &exp), 0);
    EXPECT_EQ(exp, NULL_TAG);
    // A plane of the analysis application has no constraint definition: the
    // text changes nothing.
    const tag_t analysis = ThreePoints(6);
    const tag_t cae = testsupport::TypedEntity<31>::Create(part, 9);
    ASSERT_EQ(XJA_PLANE_set_geometry(analysis, 1, &cae), 0);
    ASSERT_TRUE(PLANE__is_cae(analysis));
    EXPECT_EQ(XJA_PLANE_set_expression(analysis, "4"), 0);
}

// A text the expressions refuse (no finite value, a name of nothing) is refused
// with their code, by the setter and by the creator that takes a text: the plane
// keeps its expression, and the creator makes nothing.
TEST_F(PlaneClass, AnExpressionWithoutAFiniteValueIsRefused) {
    const tag_t plane = AtDistance(5);
    tag_t exp = NULL_TAG;
    XJA_PLANE_get_expression(plane, &exp);
    const std::string formula = EXP_ask_formula_of_exp_tag(exp);
    const tag_t base = Fixed({0, 0, 0}, {0, 0, 1});
    const Point3 o{0, 0, 0};
    const Vector3 n{0, 0, 1};
    for (const char* text : {"1/0", "nan", "-1/0"}) {
        EXPECT_NE(XJA_PLANE_set_expression(plane, text), 0) << text;
        EXPECT_EQ(EXP_ask_formula_of_exp_tag(exp), formula) << text;
        const std::size_t objects = OM_ask_object_count();
        tag_t made = NULL_TAG;
        EXPECT_NE(X2JA_PLANE_COLLECTION_create_plane(part, JA_PLANE_method_type_Distance, JA_PLANE_alternate_type_One,
                                                     &o, &n, text, false, false, 1, &base, &made),
                  0)
            << text;
        EXPECT_EQ(made, NULL_TAG) << text;
        EXPECT_EQ(OM_ask_object_count(), objects) << text;
    }
}

// The offset moves the solved plane along its normal, its flip the other way;
// removing it puts the plane back and logs the expression for deletion.
TEST_F(PlaneClass, TheOffset) {
    const tag_t plane = ThreePoints(1);
    ASSERT_EQ(XJA_PLANE_set_offset_expression(plane, "2"), 0);
    Updated(plane);
    tag_t offset = NULL_TAG;
    XJA_PLANE_get_offset_expression(plane, &offset);
    ASSERT_NE(offset, NULL_TAG);
    EXPECT_NEAR(PLANE_ask_point(plane).z, 3.0, 1e-12);
    ASSERT_EQ(XJA_PLANE_set_offset_flip(plane, true), 0);
    EXPECT_TRUE(UPDATE_is_entity_logged(plane));  // handed to the update by the write itself
    Updated(plane);
    bool flip = false;
    XJA_PLANE_get_offset_flip(plane, &flip);
    EXPECT_TRUE(flip);
    EXPECT_NEAR(PLANE_ask_point(plane).z, -1.0, 1e-12);
    EXPECT_EQ(XJA_PLANE_set_offset_expression(plane, "2 +"), kAssociativeWrite);
    EXPECT_STREQ(EXP_ask_formula_of_exp_tag(offset), "2");

    ASSERT_EQ(XJA_PLANE_remove_offset_data(plane), 0);
    EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(offset));
    Updated(plane);
    tag_t none = 7;
    XJA_PLANE_get_offset_expression(plane, &none);
    XJA_PLANE_get_offset_flip(plane, &flip);
    EXPECT_EQ(none, NULL_TAG);
    EXPECT_FALSE(flip);
    EXPECT_NEAR(PLANE_ask_point(plane).z, 1.0, 1e-12);
}

// A smart plane's copy has its method, objects, flip and offset and so its
// place; a plane without definition is copied without one; a converted plane
// keeps its place with method Fixed; a destroyed plane is gone.
TEST_F(PlaneClass, CopyConvertAndDestroy) {
    const tag_t plane = ThreePoints(2, true);
    ASSERT_EQ(XJA_PLANE_set_offset_expression(plane, "1"), 0);
    ASSERT_EQ(XJA_PLANE_set_offset_flip(plane, true), 0);
    Updated(plane);
    tag_t copy = NULL_TAG;
    ASSERT_EQ(XJA_PLANE_copy_so_plane(plane, &copy), 0);
    ASSERT_NE(copy, NULL_TAG);
    Updated(copy);
    const CONSTR_MNGMT_data_t source = Record(plane), copied = Record(copy);
    EXPECT_EQ(copied.method_type, JA_PLANE_method_type_ThreePoints);
    EXPECT_EQ(Geometry(copy), Geometry(plane));
    EXPECT_EQ(copied.flip, source.flip);
    tag_t offset = NULL_TAG;
    XJA_PLANE_get_offset_expression(copy, &offset);
    ASSERT_NE(offset, NULL_TAG);
    EXPECT_STREQ(EXP_ask_formula_of_exp_tag(offset), "1");
    bool offsetFlip = false;
    XJA_PLANE_get_offset_flip(copy, &offsetFlip);
    EXPECT_TRUE(offsetFlip);
    testsupport::ExpectNear3(PLANE_ask_point(copy), PLANE_ask_point(plane).x, PLANE_ask_point(plane).y,
                             PLANE_ask_point(plane).z, 1e-12);
    testsupport::ExpectNear3(PLANE_ask_direction(copy), 0, 0, -1, 1e-12);
    // The copy is made in the plane's own part, whichever part is the work part.
    const tag_t elsewhere = testsupport::NewPart("plane_copy_work");
    CONTEXT_set_work_part(elsewhere);
    tag_t inOwnPart = NULL_TAG;
    EXPECT_EQ(XJA_PLANE_copy_so_plane(plane, &inOwnPart), 0);
    EXPECT_EQ(PART_ask_part_of_object(inOwnPart), part);
    CONTEXT_set_work_part(part);
    PART_close(elsewhere);

    const double origin[3] = {1, 1, 1}, axes[9] = {0, 1, 0, 0, 0, 1, 1, 0, 0};
    tag_t bare = NULL_TAG;
    es4601(origin, axes, &bare);
    ASSERT_FALSE(SO_is_so(bare));
    ASSERT_EQ(XJA_PLANE_copy_so_plane(bare, &copy), 0);
    EXPECT_FALSE(SO_is_so(copy));
    testsupport::ExpectNear3(PLANE_ask_direction(copy), 1, 0, 0, 1e-15);

    ASSERT_EQ(XJA_PLANE_convert_to_smart_plane(bare), 0);
    ASSERT_TRUE(SO_is_so(bare));
    const CONSTR_MNGMT_data_t converted = Record(bare);
    EXPECT_EQ(converted.method_type, JA_PLANE_method_type_Fixed);
    EXPECT_EQ(converted.num_constraints, 0);
    testsupport::ExpectNear3(converted.origin, 1, 1, 1, 0.0);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(converted.matrix[i], PLANE_ask_matrix(bare).m[i]) << i;
    testsupport::ExpectNear3(PLANE_ask_point(bare), 1, 1, 1, 0.0);
    testsupport::ExpectNear3(PLANE_ask_direction(bare), 1, 0, 0, 0.0);
    // A plane no constraint computes, flipped: its copy keeps its normal.
    const tag_t flipped = Fixed({0, 0, 1}, {0, 1, 0});
    ASSERT_EQ(XJA_PLANE_set_flip(flipped, true), 0);
    ASSERT_EQ(XJA_PLANE_copy_so_plane(flipped, &copy), 0);
    testsupport::ExpectNear3(PLANE_ask_direction(copy), 0, -1, 0, 1e-15);
    // A smart plane is left as it is.
    ASSERT_EQ(XJA_PLANE_convert_to_smart_plane(plane), 0);
    EXPECT_EQ(Record(plane).method_type, JA_PLANE_method_type_ThreePoints);

    ASSERT_EQ(XJA_PLANE_destroy_plane(copy), 0);
    EXPECT_EQ(TAG_ask_pointer_of_tag(copy), nullptr);
}

// A Frenet plane whose objects hold a section cannot be copied: the section has
// no copy of its own, and a copy sharing it would move with the source. The call
// answers "no plane" and leaves nothing behind.
TEST_F(PlaneClass, AFrenetPlaneWithASectionIsNotCopied) {
    const tag_t section = Section(Line());
    const tag_t plane = ThreePoints(0);
    CONSTR_MNGMT_data_t data = Record(plane);
    data.method_type = JA_PLANE_method_type_Frenet;
    data.constraints[1].geom = section;
    PLANE__set_data(plane, &data);

    const std::size_t objects = OM_ask_object_count();
    tag_t copy = 7;
    EXPECT_EQ(XJA_PLANE_copy_so_plane(plane, &copy), kNoPlane);
    EXPECT_EQ(copy, NULL_TAG);
    EXPECT_EQ(OM_ask_object_count(), objects);
}

// The offset and expression writes that change nothing mark nothing: the same
// offset formula, the same offset flip, no offset to remove, no expression or the
// same one to replace. No offset formula at all is refused.
TEST_F(PlaneClass, OffsetAndExpressionWritesThatChangeNothing) {
    const tag_t plane = ThreePoints(1);
    ASSERT_EQ(XJA_PLANE_set_offset_expression(plane, "2"), 0);
    tag_t offset = NULL_TAG;
    XJA_PLANE_get_offset_expression(plane, &offset);
    const auto marks = [&](const std::function<int()>& call) {
        Object(plane).WatchModifications(true);
        EXPECT_EQ(call(), 0);
        const bool marked = Object(plane).WasModified();
        Object(plane).WatchModifications(false);
        return marked;
    };
    EXPECT_FALSE(marks([&] { return XJA_PLANE_set_offset_expression(plane, "2"); }));
    EXPECT_TRUE(marks([&] { return XJA_PLANE_set_offset_expression(plane, "3"); }));
    tag_t same = NULL_TAG;
    XJA_PLANE_get_offset_expression(plane, &same);
    EXPECT_EQ(same, offset);  // edited in place
    EXPECT_STREQ(EXP_ask_formula_of_exp_tag(offset), "3");
    EXPECT_FALSE(marks([&] { return XJA_PLANE_set_offset_flip(plane, false); }));
    EXPECT_EQ(XJA_PLANE_set_offset_expression(plane, ""), kAssociativeWrite);
    EXPECT_EQ(JAX_PLANE_set_offset_expression(plane, nullptr), kAssociativeWrite);
    EXPECT_STREQ(EXP_ask_formula_of_exp_tag(offset), "3");
    // So is no formula for a plane without an offset, which gets none.
    const tag_t without = ThreePoints(3);
    EXPECT_EQ(XJA_PLANE_set_offset_expression(without, ""), kAssociativeWrite);
    tag_t none = 7;
    XJA_PLANE_get_offset_expression(without, &none);
    EXPECT_EQ(none, NULL_TAG);
    // Removing: the flip goes even without an offset, which marks nothing.
    ASSERT_EQ(XJA_PLANE_remove_offset_data(plane), 0);
    ASSERT_EQ(XJA_PLANE_set_offset_flip(plane, true), 0);
    EXPECT_FALSE(marks([&] { return XJA_PLANE_remove_offset_data(plane); }));
    bool flip = true;
    XJA_PLANE_get_offset_flip(plane, &flip);
    EXPECT_FALSE(flip);

    // Replacing the value expression by none or by itself changes nothing.
    const tag_t distance = AtDistance(5);
    tag_t exp = NULL_TAG;
    XJA_PLANE_get_expression(distance, &exp);
    UPDATE_clear_log();
    for (tag_t replacement : {NULL_TAG, exp}) {
        ASSERT_EQ(XJA_PLANE_replace_expression(distance, replacement), 0);
        tag_t now = NULL_TAG;
        XJA_PLANE_get_expression(distance, &now);
        EXPECT_EQ(now, exp);
        EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(exp));
    }
    // A plane without definition has no value expression to reset or replace.
    const tag_t fixed = Fixed({0, 0, 0}, {0, 0, 1});
    EXPECT_EQ(XJA_PLANE_reset_expression_value(fixed), 0);
    EXPECT_EQ(XJA_PLANE_replace_expression(fixed, EXP_create_system_exp_tag(part, "4")), 0);
    XJA_PLANE_get_expression(fixed, &exp);
    EXPECT_EQ(exp, NULL_TAG);
}

// Properties by name: read through IPlane unjournalled, written journalled; the
// matrix is an integer at its default; the Frenet subtype by its member values.
TEST_F(PlaneClass, PropertiesByName) {
    const tag_t plane = Fixed({0, 0, 0}, {0, 0, 1});
    Orvo::Property::Owner& owner = *Orvo::SCRIPTOR::PropertyMapper::GetPropertyOwner("Plane");
    Orvo::OM::Object* object = TAG_ask_pointer_of_tag(plane);
    std::unique_ptr<Orvo::Property::Value> method(owner.GetProperty(object, "Method"));
    EXPECT_EQ(method->GetEnum(), JA_PLANE_method_type_Undefined);
    std::unique_ptr<Orvo::Property::Value> matrix(owner.GetProperty(object, "matrix"));
    EXPECT_EQ(matrix->GetType(), Orvo::Property::Type::Integer);
    std::unique_ptr<Orvo::Property::Value> update(owner.GetProperty(object, "Update"));
    EXPECT_EQ(update->GetEnum(), JA_SMART_OBJECT_update_option_WithinModeling);

    const Orvo::Property::Logical flip(true);
    std::string journal = testsupport::Journaled([&] {
        std::unique_ptr<Orvo::Property::Value> read(owner.GetProperty(object, "OffsetFlip"));
        EXPECT_EQ(owner.SetProperty(object, "Flip", &flip), 0);
    });
    EXPECT_NE(journal.find("SetFlip"), std::string::npos) << journal;
    EXPECT_EQ(journal.find("OffsetFlip"), std::string::npos) << journal;
    testsupport::ExpectNear3(PLANE_ask_direction(plane), 0, 0, -1, 0.0);
    std::unique_ptr<Orvo::Property::Value> flipped(owner.GetProperty(object, "flip"));
    EXPECT_TRUE(flipped->GetLogical());

    // A Frenet subtype of 13 reads as its member name.
    CONSTR_MNGMT_data_t data = Record(plane);
    data.method_type = JA_PLANE_method_type_Frenet;
    PLANE__set_data(plane, &data);
    Orvo::Property::List list;
    owner.GetProperties(object, &list);
    auto* subtype = static_cast<Orvo::Property::Enum*>(list.GetProperty("FrenetSubtype"));
    ASSERT_NE(subtype, nullptr);
    // Every member reads as its own name.
    const std::pair<int, const char*> members[] = {
        {0, "NotSpecified"},
        {1, "Tangent"},
        {2, "Normal"},
        {3, "Binormal"},
        {7, "Project"},
        {9, "ThruPoint"},
        {10, "NormalToVector"},
        {11, "ParallelToVector"},
        {12, "ThruAxis"},
        {13, "ThruPointNormalToVector"},
        {14, "ThruPointParallelToVector"},
        {15, "ThruPointThruAxis"},
        {16, "ThruPointNormal"},
        {17, "ThruPointBinormal"},
        {18, "ThruPointProject"},
    };
    for (const auto& [value, name] : members) {
        subtype->SetValue(value);
        EXPECT_STREQ(subtype->GetName(), name) << value;
    }
}

// Every kind of IPlane call of a session replays into a fresh part and records
// the same journal.
TEST_F(PlaneClass, ASessionReplaysIntoAFreshPartAsRecorded) {
    const std::string original = testsupport::Journaled([&] {
        const Point3 a{0, 0, 2}, b{1, 0, 2}, c{0, 1, 2};
        const Vector3 x{1, 0, 0};
        tag_t p[3] = {}, plane = NULL_TAG, fixed = NULL_TAG, copy = NULL_TAG;
        X0JA_POINT_COLLECTION_create_point(part, &a, &p[0]);
        X0JA_POINT_COLLECTION_create_point(part, &b, &p[1]);
        X0JA_POINT_COLLECTION_create_point(part, &c, &p[2]);
        X0JA_PLANE_COLLECTION_create_plane(part, &a, &x, kWithin, &fixed);
        XJA_PLANE_set_origin(fixed, &b);
        XJA_PLANE_set_flip(fixed, true);
        X0JA_PLANE_COLLECTION_create_plane(part, &a, &x, kWithin, &plane);
        XJA_PLANE_set_method(plane, JA_PLANE_method_type_ThreePoints);
        XJA_PLANE_set_geometry(plane, 3, p);
        int count = 0;
        tag_t* geometry = nullptr;
        XJA_PLANE_get_geometry(plane, &count, &geometry);
        SM_free(geometry);
        XJA_PLANE_set_offset_expression(plane, "1.5");
        tag_t offset = NULL_TAG;
        XJA_PLANE_get_offset_expression(plane, &offset);
        JA_PLANE_method_type method{};
        XJA_PLANE_get_method(plane, &method);
        Point3 origin{};
        XJA_PLANE_get_origin(plane, &origin);
        XJA_PLANE_get_number_of_alternate(plane, &count);
        XJA_PLANE_copy_so_plane(plane, &copy);
        XJA_PLANE_destroy_plane(fixed);
    });
    EXPECT_NE(original.find("result geom tags QVObject 3"), std::string::npos) << original;
    const tag_t fresh = testsupport::NewPart("iplane_fresh");
    const auto [result, replayed] = testsupport::ReplayRecorded(original, fresh);
    EXPECT_TRUE(result.ok) << result.failure << " at line " << result.failedLine << "\n" << original;
    EXPECT_EQ(replayed, original);
    PART_close(fresh);
}

}  // namespace
