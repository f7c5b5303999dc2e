// Angles of three points: the conventions of the angle option, the degree
// factor the angle keeps, a new definition that leaves a point another
// measurement reads, and an angle saved and read back that still follows its
// points.
#include <gtest/gtest.h>

#include <cmath>

#include "bedrock/memory.h"
#include "core/es_point.h"
#include "core/interpart.h"
#include "docu/rm.h"
#include "docu/update.h"
#include "core/es_line.h"
#include "points/point.h"
#include "points/point_along_curve.h"
#include "points/point_on_curve.h"
#include "points/point_extract.h"
#include "scalars/SCALAR.h"
#include "scalars/angle.h"
#include "scalars/distance.h"
#include "scalars/measure_names.h"
#include "scalars/measure_services.h"
#include "scalars/scalar.h"
#include "testsupport/curve_part.h"
#include "testsupport/entities.h"
#include "testsupport/errors.h"
#include "testsupport/part.h"
#include "timeline/cmcp.h"
#include "timeline/frec.h"
#include "timeline/linked_features.h"
#include "xforms/assy_context_xform.h"
#include "testsupport/assembly.h"
#include "startup/startup.h"
#include "instances/occ.h"

using namespace Orvo;

namespace {

constexpr SO_update_option_t kOption = SO_update_within_modeling;

class ThreePointAngles : public testsupport::LibraryPartTest {
protected:
    tag_t Point(double x, double y, double z) {
        const double p[3] = {x, y, z};
        tag_t point = NULL_TAG;
        ES_create_point_in_part(part, p, &point);
        return point;
    }
};

}  // namespace

TEST_F(ThreePointAngles, OptionsAndTheDegreeFactor) {
    const tag_t right[3] = {Point(0, 0, 0), Point(1, 0, 0), Point(0, 1, 0)};
    struct Case {
        int option;
        double expected;
    };
    // pi / 2 times the angle's degree factor is 90.00000000000007.
    for (const Case c : {Case{0, 90}, Case{1, 270}, Case{2, 90}}) {
        const tag_t s = SCALAR_create_angle_3_pts(part, kOption, right, c.option);
        EXPECT_NEAR(SCALAR_ask_double(s), c.expected, 1e-12) << c.option;
        EXPECT_EQ(SCALAR_ask_dimensionality(s), SCALAR_dim_angle);
    }
    // One radian between the arms: the angle keeps its factor 57.295779513082365,
    // 4e-14 above 180 / pi.
    const tag_t radian[3] = {Point(0, 0, 0), Point(1, 0, 0), Point(std::cos(1.0), std::sin(1.0), 0)};
    const double value = SCALAR_ask_double(SCALAR_create_angle_3_pts(part, kOption, radian, 2));
    EXPECT_NEAR(value, 57.295779513082365, 1e-13);
    EXPECT_GT(std::fabs(value - 180.0 / M_PI), 1e-14);

    tag_t points[3];
    int option = -1;
    SCALAR_angle_3_pts_ask_objects(SCALAR_create_double(part, kOption, 1, 0), points, &option);
    EXPECT_EQ(points[0], NULL_TAG);
    EXPECT_EQ(option, 0);
    const tag_t mixed[3] = {right[0], right[1], SCALAR_create_double(part, kOption, 1, 0)};
    EXPECT_EQ(testsupport::CodeOf([&] { SCALAR_create_angle_3_pts(part, kOption, mixed, 0); }),
              SCALAR_ERR_INVALID_INPUT);
    EXPECT_EQ(testsupport::CodeOf([&] { SCALAR_create_angle_3_pts(part, kOption, nullptr, 0); }),
              SCALAR_ERR_INVALID_INPUT);
}

// An angle of three points may update while it has all three and no feature
// record that references it is suppressed.
TEST_F(ThreePointAngles, MayUpdateOnlyWithItsPointsAndUnderNoSuppressedFeature) {
    const tag_t points[3] = {Point(0, 0, 0), Point(1, 0, 0), Point(0, 1, 0)};
    const tag_t angle = SCALAR_create_angle_3_pts(part, kOption, points, 0);
    auto* parms = static_cast<SCALAR_angle_3_pts_parms*>(SO_ask_parms(angle));
    OM::Object* record = TAG_ask_pointer_of_tag(LINKED_FEATURE_create(part, 10, LINKED_FEATURE_other, "F"));
    OM_set_array_length(record, FEATURE_RECORD::outputsAttId, 1);
    OM_set_tags(record, FEATURE_RECORD::outputsAttId, 0, 1, &angle);
    EXPECT_TRUE(parms->can_so_update(nullptr, nullptr));
    OM_set_logical(record, FEATURE_RECORD::suppressedAttId, true);
    EXPECT_FALSE(parms->can_so_update(nullptr, nullptr));
    OM_set_logical(record, FEATURE_RECORD::suppressedAttId, false);
    // A point that was deleted (the tombstone in its place) is no point.
    parms->SetPoint0(OM_ask_tombstone_tag());
    EXPECT_FALSE(parms->can_so_update(nullptr, nullptr));
    parms->SetPoint0(points[0]);
    EXPECT_TRUE(parms->can_so_update(nullptr, nullptr));
    // A point asleep holds the angle back, reported among the blocking parents.
    OM::Set* blocking = OM_create_tag_set();
    OM::Set* pending = OM_create_tag_set();
    RM_set_sleep_state(points[1], true);
    EXPECT_FALSE(parms->can_so_update(blocking, pending));
    RM_set_sleep_state(points[1], false);
    EXPECT_TRUE(OM_is_in_set(blocking, points[1]));
    EXPECT_EQ(OM_ask_set_size(pending), 0);
    OM_delete_object(blocking);
    OM_delete_object(pending);
    parms->SetPoint2(NULL_TAG);
    EXPECT_FALSE(parms->can_so_update(nullptr, nullptr));
    parms->SetPoint2(points[2]);
    parms->SetPoint0(NULL_TAG);
    EXPECT_FALSE(parms->can_so_update(nullptr, nullptr));
}

// Creating the angle brings a smart point that waits for the end of modelling
// into the creation's update.
TEST_F(ThreePointAngles, SmartPointsWaitingForTheEndOfModellingAreBroughtIntoTheUpdate) {
    const tag_t late = POINT_create_extract(part, SO_update_after_modeling, Point(2, 1, 0), NULL_TAG);
    ASSERT_EQ(SO_ask_update_option(late), SO_update_after_modeling);
    const tag_t points[3] = {Point(1, 1, 0), late, Point(1, 2, 0)};
    ASSERT_NE(SCALAR_create_angle_3_pts(part, kOption, points, 0), NULL_TAG);
    EXPECT_EQ(SO_ask_update_option(late), kOption);
}

namespace {
// The application's transform of the test: a move by (0, 1, 0) of one object only.
tag_t g_moved = NULL_TAG;
bool MoveOne(tag_t object, MTX4_s* m) {
    const bool moved = object == g_moved;
    *m = MTX4_s{{1, 0, 0, 0, 0, 1, 0, moved ? 1.0 : 0.0, 0, 0, 1, 0, 0, 0, 0, 1}};
    return moved;
}

class AssemblyThreePointAngles : public ::testing::Test, protected testsupport::ThreeLevelAssembly {
protected:
    static void SetUpTestSuite() { LIBFIGUR_init_zwufun(); }
    void SetUp() override { Build("angle3assy"); }
    void TearDown() override { Close(); }
};
}  // namespace

// A smart point of the assembly extracted from a point of a subassembly: the
// application's own evaluation sees it where the application moves the
// occurrence of that point, by (0, 1, 0); the update where it is. The vertex V
// lies 1 before the smart point P along X and the third point 1 above V along Y:
// 90, and 45 once P is moved.
TEST_F(AssemblyThreePointAngles, TheApplicationSeesASmartPointWhereItMovesTheGeometryUnderIt) {
    const double inS1[3] = {1, 8, 0};
    tag_t under = NULL_TAG;
    ES_create_point_in_part(s1, inS1, &under);
    const tag_t occurrence = OCC_establish_occurrence(s1Occ, under);
    const tag_t transform = XFORM_assy_context_parms_create(NULL_TAG, occurrence, kOption);
    ASSERT_NE(transform, NULL_TAG);
    const tag_t smart = POINT_create_extract(a, kOption, under, transform);
    ASSERT_TRUE(SO_is_so(smart));
    double p[3];
    ES_ask_coordinates_of_point(smart, p);
    const auto point = [&](double x, double y, double z) {
        const double at[3] = {x, y, z};
        tag_t made = NULL_TAG;
        ES_create_point_in_part(a, at, &made);
        return made;
    };
    const tag_t points[3] = {point(p[0] - 1, p[1], p[2]), smart, point(p[0] - 1, p[1] + 1, p[2])};
    const tag_t angle = SCALAR_create_angle_3_pts(a, kOption, points, 0);
    ASSERT_NE(angle, NULL_TAG);
    EXPECT_NEAR(SCALAR_ask_double(angle), 90.0, 1e-9);
    g_moved = occurrence;
    MEASURE_register_asmo_transform_cb(MoveOne);
    double value = -1.0;
    EXPECT_EQ(static_cast<SCALAR_parms*>(SO_ask_parms(angle))->EvalParmsOnly(&value), SO_evaluate_ok);
    // An update while the application moves the geometry measures the points where they are.
    SO_evaluate(angle);
    MEASURE_register_asmo_transform_cb(nullptr);
    EXPECT_NEAR(value, 45.0, 1e-9);
    EXPECT_NEAR(SCALAR_ask_double(angle), 90.0, 1e-9);
}

TEST_F(ThreePointAngles, ANewDefinitionLeavesAPointOthersRead) {
    const tag_t vertex = Point(0, 0, 0), shared = Point(1, 0, 0), own = Point(0, 1, 0);
    const tag_t first[3] = {vertex, shared, own};
    const tag_t angle = SCALAR_create_angle_3_pts(part, kOption, first, 0);
    // A distance reads the shared point too.
    const tag_t ends[2] = {shared, own};
    SCALAR_create_dist_2_points(part, kOption, ends);
    const tag_t replacement[3] = {vertex, Point(0, 0, 1), Point(0, 2, 0)};
    UPDATE_clear_log();
    SCALAR_angle_3_pts_set_definition(angle, kOption, replacement, 0);
    EXPECT_NEAR(SCALAR_ask_double(angle), 90.0, 1e-12);
    // Logged with both interpart reasons: its definition was set and changed.
    EXPECT_TRUE(UPDATE_ask_entity_ptr_app_data(angle, IP_definition_set_reason()));
    EXPECT_TRUE(UPDATE_ask_entity_ptr_app_data(angle, IP_definition_changed_reason()));
    // The shared point is read by the distance: it stays. The distance reads the
    // other replaced point as well, so it stays too.
    UPDATE_do_update();
    EXPECT_TRUE(RM_is_entity(shared));
    EXPECT_TRUE(RM_is_entity(own));
    EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(shared));
    // A replaced point nothing else reads is logged for deletion.
    const tag_t lonely = Point(5, 5, 0);
    const tag_t third[3] = {vertex, Point(1, 1, 0), lonely};
    SCALAR_angle_3_pts_set_definition(angle, kOption, third, 0);
    const tag_t fourth[3] = {vertex, Point(2, 0, 0), Point(0, 0, 3)};
    SCALAR_angle_3_pts_set_definition(angle, kOption, fourth, 0);
    UPDATE_do_update();
    EXPECT_FALSE(RM_is_entity(lonely));
}

// A deleted point of a three-point angle is let go: cleared, logged for deletion
// unless another measurement reads it, and the angle logged for an interpart
// change, its tombstone-reference state cleared. A tag the angle does not read is
// left to the host and changes nothing.
TEST_F(ThreePointAngles, ADeletedPointIsLetGo) {
    const tag_t vertex = Point(0, 0, 0), shared = Point(1, 0, 0), own = Point(0, 1, 0);
    const tag_t points[3] = {vertex, shared, own};
    const tag_t angle = SCALAR_create_angle_3_pts(part, kOption, points, 0);
    const tag_t ends[2] = {shared, Point(3, 3, 3)};
    SCALAR_create_dist_2_points(part, kOption, ends);
    UPDATE_clear_log();
    auto* parms = static_cast<SCALAR_angle_3_pts_parms*>(SO_ask_parms(angle));
    // The angle held a tombstone reference until a point it reads is let go.
    RM_set_tombstone_refs_state(angle, true);
    EXPECT_FALSE(parms->delete_so_link(Point(9, 9, 9)));
    EXPECT_FALSE(IP_logged_for_change(angle));
    EXPECT_TRUE(RM_has_tombstone_refs(angle));
    EXPECT_TRUE(parms->can_so_update(nullptr, nullptr));
    EXPECT_TRUE(parms->delete_so_link(shared));
    EXPECT_EQ(parms->GetPoint1(), NULL_TAG);
    EXPECT_FALSE(RM_has_tombstone_refs(angle));
    // Without all three points the angle may not update.
    EXPECT_FALSE(parms->can_so_update(nullptr, nullptr));
    EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(shared));
    EXPECT_TRUE(IP_logged_for_change(angle));
    EXPECT_TRUE(parms->delete_so_link(own));
    EXPECT_EQ(parms->GetPoint2(), NULL_TAG);
    EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(own));
    EXPECT_EQ(parms->GetPoint0(), vertex);
}

// The defining data are the three points, none with a transform; a paste takes
// each plain point's copy from the copy set.
TEST_F(ThreePointAngles, DefiningDataAndAPasteOfPlainPoints) {
    const tag_t points[3] = {Point(0, 0, 0), Point(1, 0, 0), Point(0, 1, 0)};
    const tag_t angle = SCALAR_create_angle_3_pts(part, kOption, points, 0);
    auto* parms = static_cast<SCALAR_angle_3_pts_parms*>(SO_ask_parms(angle));
    tag_t* parents = nullptr;
    tag_t* xforms = nullptr;
    ASSERT_EQ(parms->ask_extract_defining_data(&parents, &xforms), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(parents[i], points[i]) << i;
        EXPECT_EQ(xforms[i], NULL_TAG) << i;
    }
    SM_free(parents);
    SM_free(xforms);

    const tag_t copies[3] = {Point(0, 0, 5), Point(2, 0, 5), Point(0, 3, 5)};
    CMCP_closure* closure = CMCP_create_closure(true);
    for (int i = 0; i < 3; ++i) OM_insert_into_tag_map(CMCP_ask_copy_map(closure), points[i], copies[i]);
    tag_t copy = NULL_TAG;
    ASSERT_EQ(CMCP_copy_object(closure, angle, &copy), 0);
    tag_t pasted[3];
    int option = -1;
    SCALAR_angle_3_pts_ask_objects(copy, pasted, &option);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(pasted[i], copies[i]) << i;
        // The copy set maps each point to its copy, and nothing back.
        EXPECT_EQ(OM_lookup_in_tag_map(CMCP_ask_copy_map(closure), points[i]), copies[i]) << i;
        EXPECT_EQ(OM_lookup_in_tag_map(CMCP_ask_copy_map(closure), copies[i]), NULL_TAG) << i;
    }
    CMCP_delete_closure(closure);

    // A plain point without a copy in the paste is missing (no copy of it is made).
    closure = CMCP_create_closure(true);
    for (int i = 0; i < 2; ++i) OM_insert_into_tag_map(CMCP_ask_copy_map(closure), points[i], copies[i]);
    EXPECT_EQ(CMCP_copy_object(closure, angle, &copy), SCALAR_PASTE_FAILED);
    bool missing = false;
    for (const CMCP_paste_failure_s& f : CMCP_ask_paste_failures(closure))
        missing = missing || (f.code == SCALAR_PASTE_ANGLE_POINT_MISSING && f.object == angle);
    EXPECT_TRUE(missing);
    CMCP_delete_closure(closure);
}

// A smart point is pasted as a copy of its own (the copy set then maps it to
// that copy); one whose copy fails fails the paste with that copy's code and
// reason 674458. A paste without a copy set fails as the base copy does.
TEST_F(ThreePointAngles, APasteCopiesSmartPoints) {
    const tag_t under = Point(1, 0, 0);
    const tag_t smart = POINT_create_extract(part, kOption, under, NULL_TAG);
    const tag_t points[3] = {Point(0, 0, 0), smart, Point(0, 1, 0)};
    const tag_t angle = SCALAR_create_angle_3_pts(part, kOption, points, 0);
    const tag_t copies[3] = {Point(0, 0, 5), NULL_TAG, Point(0, 1, 5)};
    CMCP_closure* closure = CMCP_create_closure(true);
    OM_tag_map* map = CMCP_ask_copy_map(closure);
    for (int i : {0, 2}) OM_insert_into_tag_map(map, points[i], copies[i]);
    OM_insert_into_tag_map(map, under, Point(1, 0, 5));
    tag_t copy = NULL_TAG;
    ASSERT_EQ(CMCP_copy_object(closure, angle, &copy), 0);
    tag_t pasted[3];
    int option = -1;
    SCALAR_angle_3_pts_ask_objects(copy, pasted, &option);
    EXPECT_EQ(pasted[0], copies[0]);
    EXPECT_EQ(pasted[2], copies[2]);
    EXPECT_TRUE(SO_is_so(pasted[1]));
    EXPECT_NE(pasted[1], smart);
    EXPECT_EQ(OM_lookup_in_tag_map(map, smart), pasted[1]);
    CMCP_delete_closure(closure);

    // A point along a curve whose curve the paste did not copy cannot be copied.
    const double ends[6] = {0, 0, 0, 10, 0, 0};
    tag_t line = NULL_TAG;
    ES_create_line_in_part(part, ends, &line);
    const tag_t along = POINT_create_along_curve(part, kOption, line, Point(3, 0, 0),
                                                 SCALAR_create_double(part, kOption, 2, 0), POINT_along_curve_distance,
                                                 false);
    const tag_t withAlong[3] = {Point(0, 0, 1), along, Point(0, 1, 1)};
    const tag_t failing = SCALAR_create_angle_3_pts(part, kOption, withAlong, 0);
    closure = CMCP_create_closure(true);
    for (int i : {0, 2}) OM_insert_into_tag_map(CMCP_ask_copy_map(closure), withAlong[i], copies[i]);
    EXPECT_EQ(CMCP_copy_object(closure, failing, &copy), POINT_ERR_COPY);
    bool reported = false;
    for (const CMCP_paste_failure_s& f : CMCP_ask_paste_failures(closure))
        reported = reported || (f.code == SCALAR_PASTE_POINT_COPY_FAILED && f.object == failing);
    EXPECT_TRUE(reported);
    CMCP_delete_closure(closure);

    auto* parms = static_cast<SCALAR_angle_3_pts_parms*>(SO_ask_parms(angle));
    const int code = parms->copy(angle, nullptr, angle);
    EXPECT_NE(code, 0);
    EXPECT_NE(code, SCALAR_PASTE_FAILED);
}

// A new definition is set only on a three-point angle (anything else is
// refused, changing nothing), also after a point of it was deleted: the
// point that is gone is not logged for deletion.
TEST_F(ThreePointAngles, ANewDefinitionOnlyOnAThreePointAngle) {
    const tag_t points[3] = {Point(0, 0, 0), Point(1, 0, 0), Point(0, 1, 0)};
    const tag_t angle = SCALAR_create_angle_3_pts(part, kOption, points, 0);
    const tag_t other = SCALAR_create_double(part, kOption, 7, 0);
    EXPECT_EQ(testsupport::CodeOf([&] { SCALAR_angle_3_pts_set_definition(other, kOption, points, 0); }),
              SCALAR_ERR_WRONG_CLASS);
    EXPECT_EQ(SCALAR_ask_double(other), 7.0);
    auto* parms = static_cast<SCALAR_angle_3_pts_parms*>(SO_ask_parms(angle));
    ASSERT_TRUE(parms->delete_so_link(points[1]));
    const tag_t next[3] = {points[0], Point(0, 0, 1), points[2]};
    SCALAR_angle_3_pts_set_definition(angle, kOption, next, 0);
    tag_t now[3];
    int option = -1;
    SCALAR_angle_3_pts_ask_objects(angle, now, &option);
    EXPECT_EQ(now[1], next[1]);
    UPDATE_do_update();
    EXPECT_NEAR(SCALAR_ask_double(angle), 90.0, 1e-9);
}

TEST_F(ThreePointAngles, SurvivesSaveAndReopenAndStillFollowsItsPoints) {
    testsupport::ScratchPart scratch("angle_3_pts_saved");
    tag_t points[3];
    const double at[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    for (int i = 0; i < 3; ++i) ES_create_point_in_part(scratch.Tag(), at[i], &points[i]);
    ASSERT_NEAR(SCALAR_ask_double(SCALAR_create_angle_3_pts(scratch.Tag(), kOption, points, 1)), 270.0, 1e-12);
    UPDATE_clear_log();
    const tag_t reopened = scratch.SaveAndReopen();

    tag_t angle = NULL_TAG;
    OM_rog_t group = OM_ask_root_object_group(TAG_ask_pointer_of_tag(reopened));
    for (tag_t t = OM_cycle_root_object_group(group, NULL_TAG); t; t = OM_cycle_root_object_group(group, t))
        if (SCALAR_is_angle_3_pts_so(t)) angle = t;
    ASSERT_NE(angle, NULL_TAG);
    EXPECT_NEAR(SCALAR_ask_double(angle), 270.0, 1e-12);
    tag_t loaded[3];
    int option = -1;
    SCALAR_angle_3_pts_ask_objects(angle, loaded, &option);
    EXPECT_EQ(option, 1);
    for (int i = 0; i < 3; ++i) {
        double p[3];
        ES_ask_coordinates_of_point(loaded[i], p);
        EXPECT_EQ(p[0], at[i][0]);
        EXPECT_EQ(p[1], at[i][1]);
    }
    // The third arm turned to 135 degrees from the first: 225 by option 1.
    POINT_set_coordinates(loaded[2], Math::Point3{-1, 1, 0});
    UPDATE_log_entity_changed(loaded[2]);
    UPDATE_do_update();
    EXPECT_NEAR(SCALAR_ask_double(angle), 225.0, 1e-12);
}
