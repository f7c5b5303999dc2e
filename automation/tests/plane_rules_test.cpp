// The automation interface IPlane, further rules: the remaining readers and
// writers through a datum-plane builder, the writes that change nothing, the
// offset calls on a plane without definition, the objects of older data, the
// features asked for only when every object is at hand, and the alternates of a
// plane asleep or with a single solution.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "automation/ja_iplane.h"
#include "automation/ja_plane.h"
#include "automation/ja_protocol.h"
#include "bedrock/memory.h"
#include "docu/errors.h"
#include "docu/exp.h"
#include "docu/part_names.h"
#include "docu/so.h"
#include "docu/so_modeling_parents.h"
#include "docu/update.h"
#include "frames/PLANE.h"
#include "frames/plane.h"
#include "plane_class_fixture.h"
#include "solidshape/dplane_builder.h"
#include "testsupport/automation.h"
#include "testsupport/entities.h"
#include "testsupport/expect.h"
#include "timeline/frec.h"
#include "timeline/refs.h"

namespace {

using Orvo::Math::Point3;
using Orvo::Math::Vector3;

// The solution-side, section and subtype calls and the evaluation reach the
// plane a builder holds.
TEST_F(PlaneClass, TheSolutionAndSectionCallsThroughABuilder) {
    const tag_t plane = AtDistance(5);
    const tag_t builder = DPLANE_BUILDER1_create(part, plane);
    int count = 0;
    ASSERT_EQ(XJA_PLANE_get_number_of_alternate(builder, &count), 0);
    EXPECT_EQ(count, 2);
    ASSERT_EQ(XJA_PLANE_set_alternate(builder, JA_PLANE_alternate_type_Two), 0);
    JA_PLANE_alternate_type alternate{};
    ASSERT_EQ(XJA_PLANE_get_alternate(builder, &alternate), 0);
    EXPECT_EQ(alternate, JA_PLANE_alternate_type_Two);
    bool side = false;
    ASSERT_EQ(XJA_PLANE_get_reverse_side(builder, &side), 0);
    EXPECT_TRUE(side);
    ASSERT_EQ(XJA_PLANE_evaluate(builder), 0);
    EXPECT_NEAR(PLANE_ask_point(plane).z, -5.0, 1e-12);

    const tag_t section = ThreePoints(1);
    CONSTR_MNGMT_data_t data = Record(section);
    data.method_type = JA_PLANE_method_type_Frenet;
    data.constraints[0].kind = CONSTR_KIND_SECTION;
    data.constraints[0].reverse_section = 1;
    PLANE__set_data(section, &data);
    const tag_t viaSection = DPLANE_BUILDER1_create(part, section);
    bool reverse = false;
    ASSERT_EQ(XJA_PLANE_get_reverse_section(viaSection, &reverse), 0);
    EXPECT_TRUE(reverse);
    ASSERT_EQ(XJA_PLANE_set_frenet_subtype(viaSection, JA_PLANE_frenet_subtype_Normal), 0);
    EXPECT_EQ(Record(section).constraints[0].frenet_subtype, JA_PLANE_frenet_subtype_Normal);
    JA_PLANE_frenet_subtype subtype{};
    ASSERT_EQ(XJA_PLANE_get_frenet_subtype(viaSection, &subtype), 0);
    EXPECT_EQ(subtype, JA_PLANE_frenet_subtype_Normal);
}

// The update option: the current one again changes and marks nothing; one
// below the four is refused as one above them is.
TEST_F(PlaneClass, TheUpdateOptionWrittenOnlyWhenItChanges) {
    const tag_t plane = ThreePoints(0);
    Object(plane).WatchModifications(true);
    ASSERT_EQ(XJA_PLANE_set_update_option(plane, kWithin), 0);
    EXPECT_FALSE(Object(plane).WasModified());
    ASSERT_EQ(XJA_PLANE_set_update_option(plane, JA_SMART_OBJECT_update_option_AfterModeling), 0);
    EXPECT_TRUE(Object(plane).WasModified());
    Object(plane).WatchModifications(false);
    EXPECT_EQ(XJA_PLANE_set_update_option(plane, static_cast<JA_SMART_OBJECT_update_option>(-1)), JA_ERR_GENERAL);
    EXPECT_EQ(SO_ask_update_option(plane), SO_update_after_modeling);
}

// A plane without definition has no offset: the offset calls change nothing and
// answer 0; it has no objects either, and no array is handed out.
TEST_F(PlaneClass, APlaneWithoutDefinitionHasNoOffsetAndNoObjects) {
    const double origin[3] = {0, 0, 0}, axes[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    tag_t bare = NULL_TAG;
    es4601(origin, axes, &bare);
    ASSERT_EQ(SO_ask_parms(bare), nullptr);
    EXPECT_EQ(XJA_PLANE_set_offset_expression(bare, "2"), 0);
    EXPECT_EQ(XJA_PLANE_set_offset_flip(bare, true), 0);
    EXPECT_EQ(XJA_PLANE_remove_offset_data(bare), 0);
    tag_t offset = 7;
    bool flip = true;
    XJA_PLANE_get_offset_expression(bare, &offset);
    XJA_PLANE_get_offset_flip(bare, &flip);
    EXPECT_EQ(offset, NULL_TAG);
    EXPECT_FALSE(flip);
    EXPECT_EQ(SO_ask_parms(bare), nullptr);

    int count = 7;
    tag_t* tags = reinterpret_cast<tag_t*>(&count);
    ASSERT_EQ(XJA_PLANE_get_geometry(Fixed({0, 0, 0}, {0, 0, 1}), &count, &tags), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(tags, nullptr);
}

// A plane without constraints takes no replacement value expression, not even
// into its definition.
TEST_F(PlaneClass, APlaneWithoutConstraintsTakesNoReplacementExpression) {
    const tag_t fixed = Fixed({0, 0, 0}, {0, 0, 1});
    const tag_t exp = EXP_create_system_exp_tag(part, "4");
    ASSERT_EQ(XJA_PLANE_replace_expression(fixed, exp), 0);
    const auto* parms = dynamic_cast<const Orvo::PLANE_CONSTR_parms*>(SO_ask_parms(fixed));
    ASSERT_NE(parms, nullptr);
    EXPECT_EQ(parms->ask_exp(), NULL_TAG);
}

// On data older than the version limit, other objects of the same number are
// written all the same.
TEST_F(PlaneClass, OtherObjectsOfOlderDataAreWritten) {
    const tag_t plane = ThreePoints(0);
    std::vector<tag_t> objects = Geometry(plane);
    CONSTR_MNGMT_data_t old = Record(plane);
    old.version = kPlaneOldDataVersion - 1;
    PLANE__set_data(plane, &old);
    objects[2] = Point(0, 2, 0);
    ASSERT_EQ(XJA_PLANE_set_geometry(plane, 3, objects.data()), 0);
    EXPECT_EQ(Geometry(plane), objects);
}

// In a part not fully loaded the features of the objects are not asked for.
TEST_F(PlaneClass, NoFeatureIsAskedForInAPartNotFullyLoaded) {
    const tag_t plane = ThreePoints(0);
    const std::vector<tag_t> objects = Geometry(plane);
    const tag_t record = FREC_create(part, 1);
    OM_set_array_length(TAG_ask_pointer_of_tag(record), Orvo::FEATURE_RECORD::outputsAttId, 1);
    OM_set_tags(TAG_ask_pointer_of_tag(record), Orvo::FEATURE_RECORD::outputsAttId, 0, 1, &objects[1]);
    SO_set_modeling_update_parents(SO_ask_parms(plane), {record});
    PART_set_partially_loaded(part, true);
    UPDATE_clear_log();
    ASSERT_EQ(XJA_PLANE_set_geometry(plane, 3, objects.data()), 0);
    EXPECT_FALSE(UPDATE_is_entity_logged(record));
    PART_set_partially_loaded(part, false);
}

// A plane asleep answers the first alternate whatever solution it is on; a
// plane of a single solution takes no alternate, not even the first.
TEST_F(PlaneClass, AlternatesOfAPlaneAsleepOrOfOneSolution) {
    const tag_t plane = AtDistance(5);
    ASSERT_EQ(XJA_PLANE_set_alternate(plane, JA_PLANE_alternate_type_Two), 0);
    const tag_t base = Geometry(plane).front();
    RM_set_sleep_state(base, true);
    JA_PLANE_alternate_type alternate = JA_PLANE_alternate_type_Three;
    EXPECT_EQ(XJA_PLANE_get_alternate(plane, &alternate), 0);
    EXPECT_EQ(alternate, JA_PLANE_alternate_type_One);
    RM_set_sleep_state(base, false);

    const tag_t three = ThreePoints(1);
    Object(three).WatchModifications(true);
    ASSERT_EQ(XJA_PLANE_set_alternate(three, JA_PLANE_alternate_type_One), 0);
    EXPECT_FALSE(Object(three).WasModified());
    Object(three).WatchModifications(false);
}

// Resetting the value expression: the plane is marked; a plane whose method no
// longer follows its constraints keeps its expression's formula.
TEST_F(PlaneClass, ResettingTheValueExpression) {
    const tag_t plane = AtDistance(5);
    Object(plane).WatchModifications(true);
    ASSERT_EQ(XJA_PLANE_reset_expression_value(plane), 0);
    EXPECT_TRUE(Object(plane).WasModified());
    Object(plane).WatchModifications(false);

    const tag_t wasDistance = AtDistance(2);
    const tag_t exp = Record(wasDistance).constraints[0].exp;
    const std::string formula = EXP_ask_formula_of_exp_tag(exp);
    CONSTR_MNGMT_data_t data = Record(wasDistance);
    data.method_type = JA_PLANE_method_type_Fixed;
    PLANE__set_data(wasDistance, &data);
    ASSERT_EQ(XJA_PLANE_reset_expression_value(wasDistance), 0);
    EXPECT_EQ(EXP_ask_formula_of_exp_tag(exp), formula);
}

// A Frenet plane without a section among its objects is copied; a plane whose
// method needs objects but has none keeps its method in the copy.
TEST_F(PlaneClass, CopiesOfFrenetPlanesAndOfPlanesWithoutObjects) {
    const tag_t frenet = ThreePoints(0);
    CONSTR_MNGMT_data_t data = Record(frenet);
    data.method_type = JA_PLANE_method_type_Frenet;
    PLANE__set_data(frenet, &data);
    tag_t copy = NULL_TAG;
    ASSERT_EQ(XJA_PLANE_copy_so_plane(frenet, &copy), 0);
    EXPECT_EQ(Record(copy).method_type, JA_PLANE_method_type_Frenet);
    EXPECT_EQ(Geometry(copy), Geometry(frenet));

    // A Frenet plane on a curve at a percent of its length: the copy takes the
    // percent, and so sits where the source does.
    const tag_t line = Line();
    const Point3 o{0, 0, 0};
    const Vector3 n{1, 0, 0};
    tag_t byPercent = NULL_TAG;
    ASSERT_EQ(X2JA_PLANE_COLLECTION_create_plane(part, JA_PLANE_method_type_Frenet, JA_PLANE_alternate_type_One, &o, &n,
                                                 "40", false, true, 1, &line, &byPercent),
              0);
    testsupport::ExpectNear3(PLANE_ask_point(byPercent), 4, 0, 0, 1e-9);
    ASSERT_EQ(XJA_PLANE_copy_so_plane(byPercent, &copy), 0);
    bool percent = false;
    ASSERT_EQ(XJA_PLANE_get_percent(copy, &percent), 0);
    EXPECT_TRUE(percent);
    testsupport::ExpectNear3(PLANE_ask_point(Updated(copy)), 4, 0, 0, 1e-9);
    // A plane of another method does not pass on the percent of a section
    // constraint it holds first.
    const tag_t three = ThreePoints(2);
    data = Record(three);
    data.constraints[0].kind = CONSTR_KIND_SECTION;
    data.constraints[0].percent = 1;
    PLANE__set_data(three, &data);
    ASSERT_EQ(XJA_PLANE_get_percent(three, &percent), 0);
    ASSERT_TRUE(percent);
    ASSERT_EQ(XJA_PLANE_copy_so_plane(three, &copy), 0);
    ASSERT_EQ(XJA_PLANE_get_percent(copy, &percent), 0);
    EXPECT_FALSE(percent);

    const tag_t empty = ThreePoints(1);
    data = Record(empty);
    data.num_constraints = 0;
    data.method_type = JA_PLANE_method_type_Point;
    PLANE__set_data(empty, &data);
    ASSERT_EQ(Record(empty).method_type, JA_PLANE_method_type_Point);
    ASSERT_EQ(XJA_PLANE_copy_so_plane(empty, &copy), 0);
    EXPECT_EQ(Record(copy).method_type, JA_PLANE_method_type_Point);
    EXPECT_TRUE(Geometry(copy).empty());
}

// The offset is copied only where the source has one and its method allows one
// (neither no method nor Fixed does).
TEST_F(PlaneClass, TheOffsetOfACopy) {
    const tag_t plain = ThreePoints(0);
    tag_t copy = NULL_TAG, offset = 7;
    ASSERT_EQ(XJA_PLANE_copy_so_plane(plain, &copy), 0);
    XJA_PLANE_get_offset_expression(copy, &offset);
    EXPECT_EQ(offset, NULL_TAG);

    // A plane given an offset expression copies without it.
    const auto expectCopyWithoutOffset = [&](tag_t plane) {
        ASSERT_EQ(XJA_PLANE_set_offset_expression(plane, "2"), 0);
        XJA_PLANE_get_offset_expression(plane, &offset);
        ASSERT_NE(offset, NULL_TAG);
        ASSERT_EQ(XJA_PLANE_copy_so_plane(plane, &copy), 0);
        offset = 7;
        XJA_PLANE_get_offset_expression(copy, &offset);
        EXPECT_EQ(offset, NULL_TAG);
    };
    expectCopyWithoutOffset(Fixed({0, 0, 0}, {0, 0, 1}));

    // Method Fixed allows no offset either.
    const tag_t made = Fixed({0, 0, 1}, {0, 0, 1});
    CONSTR_MNGMT_data_t data = Record(made);
    data.method_type = JA_PLANE_method_type_Fixed;
    PLANE__set_data(made, &data);
    expectCopyWithoutOffset(made);
}

// A copy of a plane at a distance holds a distance constraint with the source's
// value expression, and sits where the source does (a "through" constraint would
// put it on the base plane).
TEST_F(PlaneClass, ACopyAtADistanceKeepsItsDistance) {
    const tag_t source = AtDistance(5);
    ASSERT_NEAR(PLANE_ask_point(source).z, 5.0, 1e-9);
    tag_t copy = NULL_TAG;
    ASSERT_EQ(XJA_PLANE_copy_so_plane(source, &copy), 0);
    Updated(copy);
    const CONSTR_MNGMT_data_t data = Record(copy);
    ASSERT_EQ(data.num_constraints, 1);
    EXPECT_EQ(data.constraints[0].kind, CONSTR_KIND_DISTANCE);
    EXPECT_NEAR(PLANE_ask_point(copy).z, 5.0, 1e-9);
}

// A replacement value expression where the distance holds none is taken, with
// nothing logged for deletion, and the plane follows it; a plane of the analysis
// application holds no constraint expression and takes none, unmarked.
TEST_F(PlaneClass, ReplacingAValueExpressionWhereThereIsNone) {
    const tag_t plane = AtDistance(5);
    CONSTR_MNGMT_data_t data = Record(plane);
    data.constraints[0].exp = NULL_TAG;
    PLANE__set_data(plane, &data);
    tag_t exp = 7;
    XJA_PLANE_get_expression(plane, &exp);
    ASSERT_EQ(exp, NULL_TAG);
    const tag_t replacement = EXP_create_system_exp_tag(part, "2");
    ASSERT_EQ(XJA_PLANE_replace_expression(plane, replacement), 0);
    XJA_PLANE_get_expression(plane, &exp);
    EXPECT_EQ(exp, replacement);
    Updated(plane);
    EXPECT_NEAR(PLANE_ask_point(plane).z, 2.0, 1e-12);

    const tag_t cae = ThreePoints(0);
    const tag_t analysis = testsupport::TypedEntity<31>::Create(part, 9);
    ASSERT_EQ(XJA_PLANE_set_geometry(cae, 1, &analysis), 0);
    ASSERT_TRUE(PLANE__is_cae(cae));
    ASSERT_TRUE(PLANE_is_associative(cae));
    Object(cae).WatchModifications(true);
    EXPECT_EQ(XJA_PLANE_replace_expression(cae, EXP_create_system_exp_tag(part, "3")), 0);
    EXPECT_FALSE(Object(cae).WasModified());
    Object(cae).WatchModifications(false);
}

// A copy of a plane at a distance takes the source's alternate solution: it sits
// on the same side.
TEST_F(PlaneClass, ACopyTakesTheAlternateSolution) {
    const tag_t source = AtDistance(5);
    ASSERT_EQ(XJA_PLANE_set_alternate(source, JA_PLANE_alternate_type_Two), 0);
    Updated(source);
    JA_PLANE_alternate_type alternate = JA_PLANE_alternate_type_One;
    XJA_PLANE_get_alternate(source, &alternate);
    ASSERT_EQ(alternate, JA_PLANE_alternate_type_Two);
    tag_t copy = NULL_TAG;
    ASSERT_EQ(XJA_PLANE_copy_so_plane(source, &copy), 0);
    Updated(copy);
    alternate = JA_PLANE_alternate_type_One;
    XJA_PLANE_get_alternate(copy, &alternate);
    EXPECT_EQ(alternate, JA_PLANE_alternate_type_Two);
    EXPECT_NEAR(PLANE_ask_point(copy).z, PLANE_ask_point(source).z, 1e-9);
}

// A value expression given to a plane that is not associative is ignored: the
// call answers 0 and the plane is not marked.
TEST_F(PlaneClass, AnExpressionOfAPlaneNotAssociativeMarksNothing) {
    const tag_t fixed = Fixed({0, 0, 0}, {0, 0, 1});
    ASSERT_FALSE(PLANE_is_associative(fixed));
    Object(fixed).WatchModifications(true);
    EXPECT_EQ(XJA_PLANE_set_expression(fixed, "4"), 0);
    EXPECT_FALSE(Object(fixed).WasModified());
    Object(fixed).WatchModifications(false);
}

// A section of curves among a plane's objects is no entity and has no sleep
// state: the alternates of such a plane are asked of the constraint manager as
// those of any other plane. Only a Frenet plane's section is for its copy to
// copy; a plane of another method (on a curve at a point) shares its section
// with its copy. An object deleted under a plane is none, and the sleep state
// asked of it answers that.
TEST_F(PlaneClass, PlanesWhoseObjectsHoldASectionOrAreGone) {
    const tag_t section = Section(Line());
    const Point3 o{0, 0, 0};
    const Vector3 n{1, 0, 0};
    const tag_t objects[2] = {section, Point(3, 0, 0)};
    for (const auto method : {JA_PLANE_method_type_Frenet, JA_PLANE_method_type_CurvePoint}) {
        SCOPED_TRACE(method);
        const int count = method == JA_PLANE_method_type_Frenet ? 1 : 2;
        tag_t plane = NULL_TAG;
        ASSERT_EQ(X2JA_PLANE_COLLECTION_create_plane(part, method, JA_PLANE_alternate_type_One, &o, &n, nullptr, false,
                                                     false, count, objects, &plane),
                  0);
        JA_PLANE_alternate_type alternate = JA_PLANE_alternate_type_Two;
        EXPECT_EQ(XJA_PLANE_get_alternate(plane, &alternate), 0);
        EXPECT_EQ(alternate, JA_PLANE_alternate_type_One);
        int solutions = -1;
        EXPECT_EQ(XJA_PLANE_get_number_of_alternate(plane, &solutions), 0);
        if (method == JA_PLANE_method_type_Frenet) continue;
        tag_t copy = NULL_TAG;
        ASSERT_EQ(XJA_PLANE_copy_so_plane(plane, &copy), 0);
        EXPECT_EQ(Record(copy).method_type, JA_PLANE_method_type_CurvePoint);
        EXPECT_EQ(Geometry(copy), Geometry(plane));
    }
    // Of the other objects, a constraint without one has nothing asleep; a point
    // deleted under the plane is no object at all, and asking its sleep state
    // answers the code of a tag that names none.
    const tag_t plane = ThreePoints(0);
    const tag_t gone = Geometry(plane)[2];
    Orvo::OM::Object* point = TAG_ask_pointer_of_tag(gone);
    UPDATE_delete_objects_immediately(1, &point);
    ASSERT_NE(TAG_ask_pointer_of_tag(plane), nullptr);
    JA_PLANE_alternate_type alternate = JA_PLANE_alternate_type_Two;
    EXPECT_EQ(XJA_PLANE_get_alternate(plane, &alternate), DOCU_ERR_BAD_TAG);
    CONSTR_MNGMT_data_t data = Record(plane);
    data.constraints[2].geom = NULL_TAG;
    PLANE__set_data(plane, &data);
    alternate = JA_PLANE_alternate_type_Two;
    EXPECT_EQ(XJA_PLANE_get_alternate(plane, &alternate), 0);
    EXPECT_EQ(alternate, JA_PLANE_alternate_type_One);
}

}  // namespace
