// The axis entity: its schema, the fixed axis and its refusals, the update
// contract of defined axes, the axis through a point along a direction, the
// extracted axis (plain and through frames), transforming, copy and paste, the
// rule text, undo and a save and load of every kind of axis.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "bedrock/om_undo.h"
#include "core/es_point.h"
#include "startup/startup.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "docu/update.h"
#include "frames/AXIS.h"
#include "frames/DIRR.h"
#include "frames/axis.h"
#include "frames/dirr.h"
#include "numera/mtx.h"
#include "numera/tol.h"
#include "numera/vec.h"
#include "testsupport/entities.h"
#include "testsupport/errors.h"
#include "testsupport/expect.h"
#include "testsupport/log.h"
#include "testsupport/part.h"
#include "testsupport/registration.h"
#include "testsupport/curves.h"
#include "timeline/cmcp.h"
#include "xforms/xform.h"

using namespace Orvo;
using testsupport::CodeOf;
using testsupport::ExpectNear3;
using testsupport::RaisedText;

namespace {

// Checks axes by building them in a scratch part and reading back their point, direction, state
// and errors. The fixture's helpers make the parents, and the creators under test derive axes from
// them. A test then either calls update_so on the definition, to see the status of a single
// evaluation, or changes a parent, logs the change and runs UPDATE_do_update, to see it reach the
// dependants. Refusals are checked by error code or text, and often also by an unchanged object
// count or unchanged values. Some refusals depend on the checking level, so those tests set it or
// ask for it.
constexpr double kExact = 0.0;
// For values that went through arithmetic and may be off in the last digits, such as 3/5. kExact
// is for values expected back without rounding error.
constexpr double kClose = 1e-12;

// Guards expectations that hold only while assertions are active, so the suite can run at either
// level.
bool Checking() { return MACH__checking_level > 0; }

// The framework builds a new fixture object for each test, so each one starts with its own part
// and sees no axes left by another.
class Axes : public ::testing::Test {
protected:
    // Runs once, before the first fixture object and its part are constructed, so the library is
    // ready when the part is made.
    static void SetUpTestSuite() { LIBFIGUR_init_zwufun(); }
    void SetUp() override { CONTEXT_set_root_part_quiet(part.Tag()); }

    // The direction need not be of unit length, but one that counts as zero makes the creator
    // raise, which some tests rely on.
    tag_t Fixed(Math::Point3 p, Math::Vector3 d) {
        return AXIS_create_doubles(part.Tag(), SO_update_within_modeling, p, d);
    }
    // The vectors are taken by value, so the addresses handed on point to local copies that live
    // until the call returns.
    tag_t Frame(Math::Point3 origin, Math::Vector3 x, Math::Vector3 y, double scale) {
        return XFORM_create_doubles(part.Tag(), SO_update_within_modeling, &origin, &x, &y, scale);
    }
    // The qualified name is needed: unqualified, it would find this three-argument member and not
    // compile.
    tag_t PlainPoint(double x, double y, double z) { return testsupport::PlainPoint(part.Tag(), x, y, z); }
    // The cast checks nothing, so the caller must pass an axis that has a definition, not a fixed
    // one.
    static AXIS_parms* Parms(tag_t axis) { return static_cast<AXIS_parms*>(SO_ask_parms(axis)); }

    testsupport::ScratchPart part{"axis.prt"};
};

}  // namespace

TEST(AxisSchema, ClassesAndAttributesAsStored) {
    using namespace testsupport::attribute_codes;
    // This test does not use the fixture, so it has to initialise the library itself.
    LIBFIGUR_init_zwufun();
    constexpr testsupport::LibrarySchema Row{"Orvo::AXIS", 6};
    // Names, ids and flags are written out as literals instead of being taken from the classes, so
    // a change to a stored one fails here.
    for (const testsupport::ClassRow& row :
         {Row(&AXIS_parmsClassId, "Orvo::AXIS_parms", 100, "Orvo::SO_parms", 0x201, 0),
          Row(&AXISClassId, "Orvo::AXIS", 200, "Orvo::SO", 0x0, 3),
          Row(&AXIS_point_dir_parmsClassId, "Orvo::AXIS_point_dir_parms", 300, "Orvo::AXIS_parms", 0x200, 2),
          Row(&AXIS_extract_parmsClassId, "Orvo::AXIS_extract_parms", 400, "Orvo::AXIS_parms", 0x200, 2)})
        testsupport::ExpectClassRow(row);
    // The last number of each class row above equals the length of its table here: 3 for AXIS and
    // 2 for each concrete definition. AXIS_parms has 0 and therefore no table. A new attribute
    // must be added in both places.
    const std::vector<testsupport::AttributeTable> tables = {
        {&AXISClassId,
         {{"origin", 201, kDouble, 0x0, 3, false},
          {"dir", 202, kDouble, 0x0, 3, false},
          {"parms", 203, kSub, 0x10000, 0, false}}},
        {&AXIS_point_dir_parmsClassId,
         {{"point", 301, kTag, kRef, 0, false}, {"direction", 302, kTag, kRef, 0, false}}},
        {&AXIS_extract_parmsClassId, {{"axis", 401, kTag, 0x40204000, 0, false}, {"xform", 402, kTag, kRef, 0, false}}},
    };
    for (const auto& table : tables) testsupport::ExpectAttributeTable(table);
    EXPECT_EQ(RM_ask_class_of_type(AXIS_ENTITY_TYPE, 0), AXISClassId);
}

TEST_F(Axes, AbstractEvaluationAndOwnOperations) {
    // The base's evaluation is abstract.
    AXIS_parms* parms = Parms(AXIS__create(part.Tag(), AXIS_point_dir_parmsClassId));
    Math::Point3 p, q;
    Math::Vector3 d, e;
    try {
        // The qualified name switches off virtual dispatch. A plain call would run the override of
        // the point and direction definition, and the abstract body would not be reached.
        parms->AXIS_parms::evaluate_axis_parms(SO_update_mode_normal, &p, &d, &q, &e);
        ADD_FAILURE() << "nothing raised";
    } catch (const Error::Severe& error) {
        EXPECT_EQ(error.Code(), Error::kAbstractMethodCode);
        EXPECT_STREQ(error.File(), "AXIS_SchemaRegistrant");
        // rfind with position 0 can match only at the start, so this tests a prefix. The rest of
        // the text depends on the object and is left open.
        EXPECT_EQ(error.Text().rfind("Attempt to invoke abstract method AXIS_parms::evaluate_axis_parms on &", 0), 0u)
            << error.Text();
    }
    // Taken before the refused call, so that an axis left behind by it would show in the count.
    // The class passed belongs to directions, not axes.
    const std::size_t objects = OM_ask_object_count();
    const std::string wrong = RaisedText(Error::kInternalErrorCode,
                                         [&] { AXIS__create(part.Tag(), DIRR_line_parmsClassId); });
    EXPECT_NE(wrong.find("is not an axis definition"), std::string::npos) << wrong;
    EXPECT_EQ(OM_ask_object_count(), objects);

    auto* object = OM::TagToPointer<AXIS>(Fixed({}, {1, 0, 0}));
    // The caller owns the returned strings and frees them with SM_free.
    char* icon = object->ask_icon_name();
    char* journal = object->ask_journal_class_name();
    EXPECT_STREQ(icon, "axis_object");
    EXPECT_STREQ(journal, "Axis");
    SM_free(icon);
    SM_free(journal);
    EXPECT_FALSE(object->is_displayable());
    EXPECT_EQ(RM_ask_entity_type(object->ask_tag()), AXIS_ENTITY_TYPE);
    EXPECT_EQ(RM_ask_entity_subtype(object->ask_tag()), 0);

    // Rule texts: never across parts (the flag is 0 whatever the context).
    char* pointText = nullptr;
    char* vectorText = nullptr;
    const std::string pointer = "HostPointer(" + std::to_string(object->ask_tag()) + ")";
    object->ask_rule_text("ctx", &pointText, &vectorText);
    EXPECT_EQ(std::string(pointText), "zw_so_askAxisPoint(" + pointer + ")");
    EXPECT_EQ(std::string(vectorText), "zw_so_askAxisVector(" + pointer + ")");
    SM_free(pointText);
    SM_free(vectorText);
    // Either out pointer may be null, and then only the other text is made. Each result was freed
    // above, so these calls must deliver a new string.
    object->ask_rule_text(nullptr, nullptr, &vectorText);
    EXPECT_EQ(std::string(vectorText), "zw_so_askAxisVector(" + pointer + ")");
    SM_free(vectorText);
    pointText = nullptr;
    object->ask_rule_text(nullptr, &pointText, nullptr);
    EXPECT_EQ(std::string(pointText), "zw_so_askAxisPoint(" + pointer + ")");
    SM_free(pointText);
    // Passing null for both is refused by an assertion, so it can be expected only while checking
    // is on.
    if (Checking()) {
        EXPECT_EQ(CodeOf([&] { object->ask_rule_text(nullptr, nullptr, nullptr); }), Error::kAssertionFailedCode);
    }
}

TEST_F(Axes, FixedAxisUnitisesAndRefuses) {
    const tag_t axis = Fixed({1, 2, 3}, {0, 0, 4});
    EXPECT_FALSE(SO_is_so(axis));
    // The hub makes an axis condemned; the creator's update brings it alive.
    EXPECT_TRUE(RM_ask_condemned_state(AXIS__create(part.Tag(), -1)));
    EXPECT_FALSE(RM_ask_condemned_state(axis));
    ExpectNear3(AXIS_ask_point(axis), 1, 2, 3, kExact);
    ExpectNear3(AXIS_ask_direction(axis), 0, 0, 1, kExact);

    const std::size_t objects = OM_ask_object_count();
    // A length of 1e-11 already counts as zero. The message prints six decimals, which is why the
    // small component appears as 0.000000.
    const std::string zero = RaisedText(AXIS_ERR_ZERO_VECTOR, [&] { Fixed({}, {1e-11, 0, 0}); });
    EXPECT_NE(zero.find("Length of direction vector ( 0.000000, 0.000000, 0.000000 ) is zero"), std::string::npos)
        << zero;
    EXPECT_EQ(OM_ask_object_count(), objects);

    AXIS_set_point(axis, {4, 5, 6});
    // The length is 5, so the stored direction is (3/5, 0, 4/5).
    AXIS_set_direction(axis, {3, 0, 4});
    ExpectNear3(AXIS_ask_point(axis), 4, 5, 6, kExact);
    ExpectNear3(AXIS_ask_direction(axis), 0.6, 0, 0.8, kClose);
    // A refused direction must leave the previous one in place, which the next line confirms.
    RaisedText(AXIS_ERR_ZERO_VECTOR, [&] { AXIS_set_direction(axis, {0, 0, 0}); });
    ExpectNear3(AXIS_ask_direction(axis), 0.6, 0, 0.8, kClose);

    // Every public function names the class of a wrong tag; the raw ones refuse it too.
    const tag_t dirr = DIRR_create_doubles(part.Tag(), SO_update_within_modeling, {}, {1, 0, 0});
    const std::string text = RaisedText(AXIS_ERR_NOT_AN_AXIS, [&] { AXIS_ask_direction(dirr); });
    EXPECT_NE(text.find("Orvo::DIRR " + std::to_string(dirr) + " is not of class AXIS_c"), std::string::npos) << text;
    for (auto call : std::vector<std::function<void()>>{
             [&] { AXIS_ask_point(dirr); }, [&] { AXIS_set_point(dirr, {}); }, [&] { AXIS_transform(dirr, nullptr); },
             [&] { AXIS_is_of_subclass(dirr, AXIS_parmsClassId); },
             [&] {
                 AXIS_set_direction(dirr, {1, 0, 0});
             },
             [&] { AXIS_transform_forced(dirr, nullptr); }})
        EXPECT_EQ(CodeOf(call), AXIS_ERR_NOT_AN_AXIS);
    // The transform checks the class before it passes smart objects by.
    const tag_t smart = DIRR_create_extract(part.Tag(), SO_update_within_modeling, dirr, NULL_TAG);
    ASSERT_TRUE(SO_is_so(smart));
    EXPECT_EQ(CodeOf([&] { AXIS_transform(smart, nullptr); }), AXIS_ERR_NOT_AN_AXIS);
    // For the raw getter only some error is required, not a particular code.
    EXPECT_NE(CodeOf([&] { AXIS__ask_point(dirr); }), 0);
    EXPECT_NE(CodeOf([&] { AXIS__ask_point(NULL_TAG); }), 0);
    // A deleted axis is no axis either.
    const tag_t deleted = Fixed({}, {1, 0, 0});
    // The tag value is kept after the deletion so that the lookup of a dead tag can be tested.
    OM_delete_object_of_tag(deleted);
    EXPECT_EQ(CodeOf([&] { AXIS_ask_point(deleted); }), AXIS_ERR_NOT_AN_AXIS);
}

TEST_F(Axes, SettersOfADefinedAxisAreCheckedOnlyWithChecking) {
    const tag_t parent = Fixed({1, 0, 0}, {0, 1, 0});
    const tag_t axis = AXIS_create_extract(part.Tag(), SO_update_within_modeling, parent, NULL_TAG);
    // The question follows inheritance: an extract definition is also an AXIS_parms, but not the
    // sibling point and direction definition.
    EXPECT_TRUE(AXIS_is_of_subclass(axis, AXIS_extract_parmsClassId));
    EXPECT_TRUE(AXIS_is_of_subclass(axis, AXIS_parmsClassId));
    EXPECT_FALSE(AXIS_is_of_subclass(axis, AXIS_point_dir_parmsClassId));
    {
        // With checking on, the setters refuse a defined axis and take a fixed one.
        testsupport::CheckingLevel checking(1);
        EXPECT_EQ(CodeOf([&] { AXIS_set_point(axis, {}); }), Error::kAssertionFailedCode);
        EXPECT_EQ(CodeOf([&] { AXIS_set_direction(axis, {1, 0, 0}); }), Error::kAssertionFailedCode);
        // Asking for the definition class of a fixed axis asserts with checking on and answers
        // false with checking off, as the last line of this test shows.
        EXPECT_EQ(CodeOf([&] { AXIS_is_of_subclass(parent, AXIS_parmsClassId); }), Error::kAssertionFailedCode);
        EXPECT_TRUE(AXIS_is_of_subclass(axis, AXIS_extract_parmsClassId));
        AXIS_set_point(parent, {2, 0, 0});
        AXIS_set_direction(parent, {0, 0, 2});
        ExpectNear3(AXIS_ask_point(parent), 2, 0, 0, kExact);
        ExpectNear3(AXIS_ask_direction(parent), 0, 0, 1, kExact);
    }
    // The block above has ended the first checking level before this one starts, so the two do not
    // overlap.
    testsupport::CheckingLevel unchecked(0);
    // Without checking, the value is written straight into the defined axis. It stays there only
    // because no update runs before it is read.
    AXIS_set_point(axis, {7, 7, 7});
    ExpectNear3(AXIS_ask_point(axis), 7, 7, 7, kExact);
    EXPECT_FALSE(AXIS_is_of_subclass(parent, AXIS_parmsClassId));
}

TEST_F(Axes, RawSettersMarkTheAxisModified) {
    const tag_t axis = Fixed({}, {1, 0, 0});
    auto* object = static_cast<RM_entity*>(TAG_ask_pointer_of_tag(axis));
    // The unary plus turns each lambda into a plain function pointer. Without it the two would
    // have different types and could not share one list.
    for (auto set : {+[](tag_t t) {
                         AXIS__set_point(t, {1, 2, 3});
                     },
                     +[](tag_t t) {
                         AXIS__set_direction(t, {0, 1, 0});
                     }}) {
        // Start from an axis not marked modified, so that each setter must mark it.
        testsupport::ClearModified(object);
        ASSERT_FALSE(RM_ask_modified_state(axis));
        set(axis);
        EXPECT_TRUE(RM_ask_modified_state(axis));
    }
}

TEST_F(Axes, RawSettersRefuseAValueThatIsNotFiniteLeavingTheAxisUnmarkedAndUnchanged) {
    const tag_t axis = Fixed({1, 2, 3}, {1, 0, 0});
    auto* object = static_cast<RM_entity*>(TAG_ask_pointer_of_tag(axis));
    // The bad component sits in a different place from case to case, and the others are finite, so
    // a test of the first component alone would not be enough.
    for (auto set : {+[](tag_t t) {
                         AXIS__set_point(t, {1, 2, std::nan("")});
                     },
                     +[](tag_t t) {
                         AXIS__set_point(t, {-std::numeric_limits<double>::infinity(), 0, 0});
                     },
                     +[](tag_t t) {
                         AXIS__set_direction(t, {0, std::nan(""), 1});
                     },
                     +[](tag_t t) {
                         AXIS__set_direction(t, {0, 0, std::numeric_limits<double>::infinity()});
                     }}) {
        testsupport::ClearModified(object);
        EXPECT_EQ(CodeOf([&] { set(axis); }), OM::kBadValueError);
        // The value must be checked before the axis is marked, or a refused call would leave it
        // marked as modified.
        EXPECT_FALSE(RM_ask_modified_state(axis));
        ExpectNear3(AXIS_ask_point(axis), 1, 2, 3, kExact);
        // Shows a partial write as well: storing the finite parts of (0, nan, 1) would turn x from
        // 1 to 0.
        ExpectNear3(AXIS_ask_direction(axis), 1, 0, 0, kExact);
    }
}

TEST_F(Axes, UpdateWritesOnlyARealChange) {
    const double tol = EQ_ask_length_tolerance();
    const tag_t parent = Fixed({0, 2, 3}, {0, 0, 1});
    const tag_t axis = AXIS_create_extract(part.Tag(), SO_update_within_modeling, parent, NULL_TAG);
    ExpectNear3(AXIS_ask_point(axis), 0, 2, 3, kExact);
    AXIS_parms* parms = Parms(axis);

    // A move of exactly the length tolerance is no change outside the first
    // evaluation, which always writes.
    AXIS_set_point(parent, {tol, 2, 3});
    // The parent was moved without running an update, so the extracted axis still holds x = 0. The
    // update compares that with the new value, and a difference equal to the tolerance does not
    // exceed it.
    EXPECT_EQ(parms->update_so(SO_update_mode_normal), SO_update_unchanged);
    ExpectNear3(AXIS_ask_point(axis), 0, 2, 3, kExact);
    EXPECT_EQ(parms->update_so(SO_update_mode_initial), SO_update_changed);
    // Compared without tolerance, because the extraction without a frame must hand the parent's
    // value on unaltered.
    EXPECT_EQ(AXIS_ask_point(axis).x, tol);
    EXPECT_EQ(parms->update_so(SO_update_mode_initial), SO_update_changed);  // written though identical

    // A direction change of squared length 2e-20 is a change.
    const double step = std::sqrt(2e-20);
    // The step is about 1.41e-10. The vector's length still rounds to exactly 1, so it remains a
    // unit direction although it has changed.
    AXIS__set_direction(parent, {step, 0, 1});
    EXPECT_EQ(parms->update_so(SO_update_mode_normal), SO_update_changed);
    EXPECT_EQ(AXIS_ask_direction(axis).x, step);

    // A parent that is no axis fails the update and leaves the axis as it was.
    static_cast<AXIS_extract_parms*>(parms)->SetAxis(
        DIRR_create_doubles(part.Tag(), SO_update_within_modeling, {}, {1, 0, 0}));
    // The initial mode writes even identical values, so the unchanged direction shows that the
    // failure came before any write.
    EXPECT_EQ(parms->update_so(SO_update_mode_initial), SO_update_failed);
    EXPECT_EQ(AXIS_ask_direction(axis).x, step);
}

TEST_F(Axes, PointAndDirection) {
    const tag_t dirr = DIRR_create_doubles(part.Tag(), SO_update_within_modeling, {9, 8, 7}, {0, 3, 0});
    // With no point given, the axis takes the direction's own point (9, 8, 7). A given point, as
    // in the next case, replaces it.
    const tag_t own = AXIS_create_point_dir(part.Tag(), SO_update_within_modeling, NULL_TAG, dirr);
    ExpectNear3(AXIS_ask_point(own), 9, 8, 7, kExact);
    ExpectNear3(AXIS_ask_direction(own), 0, 1, 0, kExact);
    const tag_t point = PlainPoint(1, 2, 3);
    const tag_t through = AXIS_create_point_dir(part.Tag(), SO_update_within_modeling, point, dirr);
    ExpectNear3(AXIS_ask_point(through), 1, 2, 3, kExact);
    EXPECT_EQ(static_cast<AXIS_point_dir_parms*>(SO_ask_parms(through))->GetPoint(), point);
    EXPECT_EQ(static_cast<AXIS_point_dir_parms*>(SO_ask_parms(through))->GetDirection(), dirr);

    // The axes follow their direction.
    DIRR_set_direction(dirr, {1, 0, 0});
    // The change is logged first, so that the update run knows which object's dependants to
    // evaluate again.
    UPDATE_log_entity_changed(dirr);
    UPDATE_do_update();
    ExpectNear3(AXIS_ask_direction(through), 1, 0, 0, kExact);
    ExpectNear3(AXIS_ask_direction(own), 1, 0, 0, kExact);

    // Without a direction the evaluation fails and nothing is written.
    const tag_t none = AXIS__create(part.Tag(), AXIS_point_dir_parmsClassId);
    // A recognisable value set with the raw setter, so that a write by the failing update would
    // show.
    AXIS__set_point(none, {5, 5, 5});
    EXPECT_EQ(Parms(none)->update_so(SO_update_mode_initial), SO_update_failed);
    ExpectNear3(AXIS_ask_point(none), 5, 5, 5, kExact);
    // Nor with a direction that is gone.
    const tag_t gone = DIRR_create_doubles(part.Tag(), SO_update_within_modeling, {}, {0, 0, 1});
    const tag_t orphan = AXIS_create_point_dir(part.Tag(), SO_update_within_modeling, point, gone);
    // The axis was evaluated while its direction still existed, so it must keep that last result,
    // (0, 0, 1), after the failed update.
    OM_delete_object_of_tag(gone);
    EXPECT_EQ(Parms(orphan)->update_so(SO_update_mode_initial), SO_update_failed);
    ExpectNear3(AXIS_ask_direction(orphan), 0, 0, 1, kExact);
}

TEST_F(Axes, ExtractedThroughFrames) {
    const tag_t parent = Fixed({1, 2, 3}, {1, 0, 0});
    // A frame turned a quarter about z, moved to (10, 0, 0), with scale 2: the
    // point divides by the scale (w = 2), the direction is turned and stays unit.
    const tag_t frame = Frame({10, 0, 0}, {0, 1, 0}, {-1, 0, 0}, 2.0);
    const tag_t axis = AXIS_create_extract(part.Tag(), SO_update_within_modeling, parent, frame);
    const MTX4_s m = XFORM_ask_xform(frame);
    double expected[3];
    // The point is checked against the frame's own matrix and then against numbers worked out by
    // hand, so a mistake in the matrix itself shows too.
    MTX4_transform_point(&m, AXIS_ask_point(parent).data(), expected);
    ExpectNear3(AXIS_ask_point(axis), expected[0], expected[1], expected[2], kClose);
    // Rows X = (0, 1, 0), Y = (-1, 0, 0): p = (1, 2, 3) gives (R p + t) / 2.
    ExpectNear3(AXIS_ask_point(axis), (2 + 10) / 2.0, -1 / 2.0, 3 / 2.0, kClose);
    // Dotted with the rows, (1, 0, 0) gives 0 and -1. Neither the translation nor the scale enters
    // into a direction.
    ExpectNear3(AXIS_ask_direction(axis), 0, -1, 0, kClose);
    EXPECT_NEAR(VEC3_mag(AXIS_ask_direction(axis)), 1.0, kClose);

    // Moving the parent moves the extracted axis at the next update.
    AXIS_set_point(parent, {0, 0, 0});
    UPDATE_log_entity_changed(parent);
    UPDATE_do_update();
    // With the parent at the origin only the translation is left: (10, 0, 0) / 2 = (5, 0, 0).
    ExpectNear3(AXIS_ask_point(axis), 5, 0, 0, kClose);
}

TEST_F(Axes, TransformMovesFixedAxesAndForcedMovesAny) {
    MTX4_s scale;
    MTX4_identity(&scale);
    scale.m[0] = scale.m[5] = scale.m[10] = 2.0;
    // Element 3 is the x translation, so the point (1, 1, 1) goes to (2 + 1, 2, 2). The direction
    // takes the factor 2 but not the translation.
    scale.m[3] = 1.0;
    const tag_t fixed = Fixed({1, 1, 1}, {0, 0, 1});
    AXIS_transform(fixed, &scale);
    ExpectNear3(AXIS_ask_point(fixed), 3, 2, 2, kExact);
    // The direction is carried but not made unit again.
    ExpectNear3(AXIS_ask_direction(fixed), 0, 0, 2, kExact);

    const tag_t defined = AXIS_create_extract(part.Tag(), SO_update_within_modeling, Fixed({}, {1, 0, 0}), NULL_TAG);
    // The ordinary transform passes a defined axis by, since its values come from its parents. The
    // forced one writes them regardless: the origin goes to (1, 0, 0) and the direction to (2, 0,
    // 0).
    AXIS_transform(defined, &scale);
    ExpectNear3(AXIS_ask_point(defined), 0, 0, 0, kExact);
    AXIS_transform_forced(defined, &scale);
    ExpectNear3(AXIS_ask_point(defined), 1, 0, 0, kExact);
    ExpectNear3(AXIS_ask_direction(defined), 2, 0, 0, kExact);

    // A weight of exactly 0 divides by 1e-19.
    MTX4_s flat;
    MTX4_identity(&flat);
    // Element 15 alone makes up the weight of this matrix, so the weight is 0 and the result is
    // 1e-18 / 1e-19 = 10.
    flat.m[15] = 0.0;
    const tag_t far = Fixed({1e-18, 0, 0}, {1, 0, 0});
    AXIS_transform(far, &flat);
    EXPECT_DOUBLE_EQ(AXIS_ask_point(far).x, 10.0);
}

TEST_F(Axes, CopyOfADefinedAxisIsAFixedAxisWithItsValuesAndDisplayFields) {
    const tag_t parent = Fixed({1, 2, 3}, {0, 1, 0});
    const tag_t axis = AXIS_create_extract(part.Tag(), SO_update_within_modeling, parent, NULL_TAG);
    RM_set_layer(axis, 42);
    // Sets the hidden bit on top of the bits already there, so the rest of the state is kept. The
    // cast is needed because the bitwise or yields an int.
    OM_set_short(RM_ask_entity_of_tag(axis, 0), RM_entity::statusAttId,
                 static_cast<short>(RM_ask_entity_state(axis) | RM_STATUS_HIDDEN));
    CMCP_closure* closure = CMCP_create_closure(false);
    tag_t copy = NULL_TAG;
    ASSERT_EQ(CMCP_copy_object(closure, axis, &copy), 0);
    ASSERT_NE(copy, NULL_TAG);
    // The map belongs to the closure, so it has to be read before the closure is deleted.
    EXPECT_EQ(OM_lookup_in_tag_map(CMCP_ask_copy_map(closure), axis), copy);
    CMCP_delete_closure(closure);
    // Only the axis was handed to the copy, not its parent. The copy therefore has no definition
    // and must carry the evaluated values itself.
    EXPECT_FALSE(SO_is_so(copy));
    EXPECT_FALSE(RM_ask_condemned_state(copy));
    ExpectNear3(AXIS_ask_point(copy), 1, 2, 3, kExact);
    ExpectNear3(AXIS_ask_direction(copy), 0, 1, 0, kExact);
    EXPECT_EQ(RM_ask_layer(copy), 42);
    EXPECT_TRUE(RM_is_hidden(copy));
}

TEST_F(Axes, CreatorsRollBackWithTheirUndoMark) {
    const tag_t dirr = DIRR_create_doubles(part.Tag(), SO_update_within_modeling, {}, {0, 0, 1});
    const tag_t parent = Fixed({}, {1, 0, 0});
    // Counted after the two parents are made and before the mark, so the rollback must come back
    // to exactly this number.
    const std::size_t objects = OM_ask_object_count();
    const OM_undo_mark_t mark = OM_set_undo_mark();
    const tag_t fixed = Fixed({1, 2, 3}, {1, 0, 0});
    const tag_t pointDir = AXIS_create_point_dir(part.Tag(), SO_update_within_modeling, NULL_TAG, dirr);
    const tag_t extracted = AXIS_create_extract(part.Tag(), SO_update_within_modeling, parent, NULL_TAG);
    // Changes an object older than the mark, so the rollback has to restore values as well as
    // remove new objects.
    AXIS_set_point(parent, {4, 4, 4});
    OM_rollback_to_mark(mark);
    EXPECT_EQ(OM_ask_object_count(), objects);
    for (tag_t gone : {fixed, pointDir, extracted}) EXPECT_EQ(TAG_ask_pointer_of_tag(gone), nullptr);
    ExpectNear3(AXIS_ask_point(parent), 0, 0, 0, kExact);
}

TEST_F(Axes, EveryKindSurvivesSaveAndLoad) {
    const tag_t dirr = DIRR_create_doubles(part.Tag(), SO_update_within_modeling, {0, 0, 5}, {0, 0, 1});
    const tag_t parent = Fixed({1, 2, 3}, {0, 1, 0});
    const tag_t frame = Frame({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 1.0);
    AXIS_create_point_dir(part.Tag(), SO_update_within_modeling, NULL_TAG, dirr);
    AXIS_create_extract(part.Tag(), SO_update_within_modeling, parent, frame);

    // The axes are looked up again in the loaded part; the tags from before the save are not used
    // after this point.
    const tag_t loaded = part.SaveAndReopen();
    CONTEXT_set_work_part(loaded);
    CONTEXT_set_root_part_quiet(loaded);
    std::vector<tag_t> fixed, pointDir, extracted;
    tag_t state = NULL_TAG;
    RM_cycle_entities_by_type(loaded, AXIS_ENTITY_TYPE, &state);
    while (tag_t t = RM_next_entity_of_type(loaded, AXIS_ENTITY_TYPE, &state)) {
        // Fixed axes must be sorted out first, because AXIS_is_of_subclass asserts on them when
        // checking is on.
        if (!SO_is_so(t))
            fixed.push_back(t);
        else if (AXIS_is_of_subclass(t, AXIS_point_dir_parmsClassId))
            pointDir.push_back(t);
        else if (AXIS_is_of_subclass(t, AXIS_extract_parmsClassId))
            extracted.push_back(t);
    }
    // These must be assertions that stop the test, since the first element of each list is read
    // below.
    ASSERT_EQ(fixed.size(), 1u);
    ASSERT_EQ(pointDir.size(), 1u);
    ASSERT_EQ(extracted.size(), 1u);
    ExpectNear3(AXIS_ask_point(fixed[0]), 1, 2, 3, kExact);
    ExpectNear3(AXIS_ask_point(pointDir[0]), 0, 0, 5, kExact);
    ExpectNear3(AXIS_ask_direction(extracted[0]), 0, 1, 0, kExact);
    const auto* parms = static_cast<AXIS_extract_parms*>(SO_ask_parms(extracted[0]));
    // The reference has to lead to the axis of the loaded part, which is the object changed below
    // to drive the update.
    EXPECT_EQ(parms->GetAxis(), fixed[0]);
    EXPECT_TRUE(XFORM_is_xform(parms->GetXform()));

    // The loaded definitions still update.
    AXIS_set_point(fixed[0], {7, 8, 9});
    UPDATE_log_entity_changed(fixed[0]);
    UPDATE_do_update();
    ExpectNear3(AXIS_ask_point(extracted[0]), 7, 8, 9, kClose);
}

// A frame whose stored X axis a scaling matrix left longer than 1 still gives
// its matrix with unit rows: the extracted axis keeps a unit direction, and the
// update's unit test holds at every checking level.
TEST_F(Axes, ExtractedThroughAFrameWithANonUnitAxis) {
    const tag_t parent = Fixed({1, 0, 0}, {1, 0, 0});
    const tag_t frame = Frame({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 1.0);
    MTX4_s stretch;
    MTX4_identity(&stretch);
    stretch.m[0] = 3.0;
    XFORM_transform(frame, &stretch);
    // A precondition: if the transform did not leave the stored axis at length 3, the expectations
    // below would prove nothing.
    ASSERT_EQ(XFORM__ask_x_direction(frame).x, 3.0);
    const tag_t axis = AXIS_create_extract(part.Tag(), SO_update_within_modeling, parent, frame);
    // Using the stored axis as it stands would give (3, 0, 0) for both the direction and the
    // point.
    ExpectNear3(AXIS_ask_direction(axis), 1, 0, 0, kClose);
    ExpectNear3(AXIS_ask_point(axis), 1, 0, 0, kClose);
}
