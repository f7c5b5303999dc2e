// Points from other points: between two points, midpoint, offset, projected,
// mirrored and on an axis; following their parents through update, undo, save
// and load; the copy of a between-points point; the creators' refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "bedrock/om_undo.h"
#include "core/caegeom_utility.h"
#include "core/es_point.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/update.h"
#include "frames/axis.h"
#include "points/POINT.h"
#include "points/point.h"
#include "points/point_from_points.h"
#include "points/point_on_curve.h"
#include "scalars/offset.h"
#include "scalars/scalar.h"
#include "testsupport/curve_part.h"
#include "testsupport/curves.h"
#include "testsupport/errors.h"
#include "testsupport/expect.h"
#include "testsupport/part.h"
#include "timeline/cmcp.h"

using namespace Orvo;
using testsupport::CodeOf;
using testsupport::ExpectNear3;
using testsupport::PositionOf;

namespace {

constexpr double kTol = 1e-9;
constexpr SO_update_option_t kNow = SO_update_within_modeling;

class PointsFromPoints : public testsupport::LibraryPartTest {
protected:
    tag_t Point(double x, double y, double z) {
        const double at[3] = {x, y, z};
        tag_t p = NULL_TAG;
        ES_create_point_in_part(part, at, &p);
        return p;
    }
    tag_t Scalar(double value) { return SCALAR_create_double(part, kNow, value, 0); }
    void Move(tag_t point, double x, double y, double z) {
        POINT_set_coordinates(point, Math::Point3{x, y, z});
        UPDATE_log_entity_to_update(point);
        ASSERT_EQ(UPDATE_do_update(), 0);
    }
};

// The fraction is the scalar's value as it stands: no division by 100, no
// clamping to [0, 1].
TEST_F(PointsFromPoints, BetweenPointsUsesTheScalarAsTheFraction) {
    const tag_t ends[2] = {Point(1, 2, 3), Point(5, -2, 7)};
    const struct {
        double s, x, y, z;
    } cases[] = {{0, 1, 2, 3}, {1, 5, -2, 7}, {0.5, 3, 0, 5}, {2, 9, -6, 11}, {-0.5, -1, 4, 1}};
    for (const auto& c : cases) {
        const tag_t point = POINT_create_between_points(part, kNow, Scalar(c.s), ends);
        SCOPED_TRACE(c.s);
        ExpectNear3(PositionOf(point), c.x, c.y, c.z, kTol);
    }
    const tag_t s = Scalar(0.25);
    const tag_t point = POINT_create_between_points(part, kNow, s, ends);
    tag_t p1 = NULL_TAG, p2 = NULL_TAG, fraction = NULL_TAG;
    POINT_ask_between_points_parms(point, &p1, &p2, &fraction);
    EXPECT_EQ(p1, ends[0]);
    EXPECT_EQ(p2, ends[1]);
    EXPECT_EQ(fraction, s);
    POINT_ask_between_points_parms(ends[0], &p1, &p2, &fraction);
    EXPECT_EQ(p1 + p2 + fraction, NULL_TAG);
}

TEST_F(PointsFromPoints, MidpointAndOffsetFollowTheirParentsThroughUpdateAndUndo) {
    const tag_t a = Point(0, 0, 0), b = Point(4, 6, 8);
    const tag_t coincident = POINT_create_midpoint(part, kNow, a, a);
    const tag_t middle = POINT_create_midpoint(part, kNow, a, b);
    const Math::Point3 origin{0, 0, 0};
    const Math::Vector3 shift{1, 0, -1};
    const tag_t offset = OFFSET_create_doubles(part, kNow, &origin, &shift);
    const tag_t moved = POINT_create_offset(part, kNow, middle, offset);
    ExpectNear3(PositionOf(coincident), 0, 0, 0, kTol);
    ExpectNear3(PositionOf(middle), 2, 3, 4, kTol);
    ExpectNear3(PositionOf(moved), 3, 3, 3, kTol);
    EXPECT_TRUE(POINT_is_offset(moved));
    EXPECT_FALSE(POINT_is_offset(middle));
    auto* parms = static_cast<POINT_offset_parms*>(SO_ask_parms(moved));
    EXPECT_EQ(parms->ask_base_point(), middle);
    EXPECT_EQ(parms->ask_offset(), offset);

    const OM_undo_mark_t mark = OM_set_undo_mark();
    Move(b, 10, 0, 0);
    ExpectNear3(PositionOf(middle), 5, 0, 0, kTol);
    ExpectNear3(PositionOf(moved), 6, 0, -1, kTol);
    OM_rollback_to_mark(mark);
    ExpectNear3(PositionOf(middle), 2, 3, 4, kTol);
    ExpectNear3(PositionOf(moved), 3, 3, 3, kTol);
}

TEST_F(PointsFromPoints, FollowTheirParentsAfterSaveAndLoad) {
    const tag_t fixturePart = part;
    testsupport::ScratchPart file("points_from_points_follow");
    part = file.Tag();
    const tag_t ends[2] = {Point(0, 0, 0), Point(10, 0, 0)};
    POINT_create_between_points(part, kNow, Scalar(0.3), ends);
    const tag_t loaded = file.SaveAndReopen();
    part = loaded;
    CONTEXT_set_work_part(loaded);
    tag_t state = NULL_TAG, between = NULL_TAG;
    RM_cycle_entities_by_type(loaded, 2, &state);
    while (tag_t t = RM_next_entity_of_type(loaded, 2, &state))
        if (SO_is_so(t)) between = t;
    ASSERT_NE(between, NULL_TAG);
    ExpectNear3(PositionOf(between), 3, 0, 0, kTol);
    tag_t p1 = NULL_TAG, p2 = NULL_TAG, fraction = NULL_TAG;
    POINT_ask_between_points_parms(between, &p1, &p2, &fraction);
    ASSERT_NE(p2, NULL_TAG);
    Move(p2, 0, 20, 0);
    ExpectNear3(PositionOf(between), 0, 6, 0, kTol);
    part = fixturePart;
    CONTEXT_set_work_part(part);
}

// The foot of the perpendicular from the reference point to the axis line of
// the axis through (1, 1, 0) along Z.
TEST_F(PointsFromPoints, OnAxisGivesTheFootOfThePerpendicular) {
    const tag_t axis = AXIS_create_doubles(part, kNow, Math::Point3{1, 1, 0}, Math::Vector3{0, 0, 2});
    const struct {
        const char* what;
        double px, py, pz;
        double x, y, z;
    } cases[] = {
        {"beside the axis", 4, 5, 3, 1, 1, 3},
        {"behind the axis point", -2, 7, -4, 1, 1, -4},
        {"at the axis point", 1, 1, 0, 1, 1, 0},
        {"level with the axis point", 9, -3, 0, 1, 1, 0},
        // On the axis line away from its point the foot is the point itself.
        {"on the axis line", 1, 1, 6, 1, 1, 6},
        {"on the axis line behind", 1, 1, -6, 1, 1, -6},
        // Far out, 5e-11 rad short of level: within the angle tolerance, the
        // axis point; 2e-10 rad short, the foot 2e-4 up the axis.
        {"far out, within 1e-10 rad of level", 1 + 1e6, 1, 5e-5, 1, 1, 0},
        {"far out, 2e-10 rad from level", 1 + 1e6, 1, 2e-4, 1, 1, 2e-4},
    };
    for (const auto& c : cases) {
        const tag_t point = POINT_create_on_axis(part, kNow, Point(c.px, c.py, c.pz), axis);
        SCOPED_TRACE(c.what);
        ExpectNear3(PositionOf(point), c.x, c.y, c.z, kTol);
    }
    // On the line of a slanted axis, ahead of its point and behind it, the foot
    // is the point itself.
    const tag_t slanted = AXIS_create_doubles(part, kNow, Math::Point3{1, 2, 3}, Math::Vector3{1, 1, 1});
    for (const double k : {0.7, 5.0, -3.0}) {
        SCOPED_TRACE(k);
        ExpectNear3(PositionOf(POINT_create_on_axis(part, kNow, Point(1 + k, 2 + k, 3 + k), slanted)), 1 + k, 2 + k,
                    3 + k, kTol);
    }
}

// A point projected onto an object of the analysis application is made by the
// application: the call is handed over with the object as face, and nothing is
// made here.
TEST_F(PointsFromPoints, ProjectionOntoTheAnalysisApplicationsObjectIsItsOwn) {
    static struct {
        tag_t part, face, point;
        SO_update_option_t option;
    } received;
    CAEGEOM_UTILITY_funcs_s table{};
    table.point_create_projected = [](tag_t p, tag_t face, tag_t point, SO_update_option_t option) -> tag_t {
        received = {p, face, point, option};
        return 5100;
    };
    const tag_t caePoint = POINT__create(part, CAE_POINT_parmsClassId);
    SO_update_called_from_create(caePoint, SO_update_dont_update);
    const tag_t point = Point(1, 2, 3);
    const std::size_t objects = OM_ask_object_count();
    CAEGEOM_UTILITY_register_funcs(table);
    const tag_t made = POINT_create_projected(part, SO_update_after_modeling, point, caePoint);
    CAEGEOM_UTILITY_register_funcs(CAEGEOM_UTILITY_funcs_s{});
    EXPECT_EQ(made, 5100u);
    EXPECT_EQ(received.part, part);
    EXPECT_EQ(received.face, caePoint);
    EXPECT_EQ(received.point, point);
    EXPECT_EQ(received.option, SO_update_after_modeling);
    EXPECT_EQ(OM_ask_object_count(), objects);
}

// Onto the quarter cylinder of radius 20 about Z (30 long): the closest point
// lies on the radius through the point.
TEST_F(PointsFromPoints, ProjectedAndMirroredThroughAFace) {
    const tag_t face = testsupport::QuarterCylinderFace(part);
    ASSERT_NE(face, NULL_TAG);
    const tag_t outside = Point(30, 30, 12);
    const double r = 20 / std::sqrt(2.0);
    const tag_t projected = POINT_create_projected(part, kNow, outside, face);
    ExpectNear3(PositionOf(projected), r, r, 12, 1e-6);
    const tag_t mirrored = POINT_create_mirrored(part, kNow, outside, face);
    ExpectNear3(PositionOf(mirrored), 2 * r - 30, 2 * r - 30, 12, 1e-6);
    const tag_t onFace = Point(0, 20, 5);
    ExpectNear3(PositionOf(POINT_create_mirrored(part, kNow, onFace, face)), 0, 20, 5, 1e-6);

    // The projection follows the point.
    Move(outside, 40, 0, 3);
    ExpectNear3(PositionOf(projected), 20, 0, 3, 1e-6);
    ExpectNear3(PositionOf(mirrored), 0, 0, 3, 1e-6);
}

TEST_F(PointsFromPoints, ObjectsWithoutAClosestPointAreRefused) {
    const tag_t point = Point(1, 2, 3);
    const tag_t notGeometry = Scalar(1.0);
    const std::size_t objects = OM_ask_object_count();
    EXPECT_EQ(CodeOf([&] { POINT_create_projected(part, kNow, point, notGeometry); }), POINT_ERR_CANNOT_PROJECT);
    EXPECT_EQ(CodeOf([&] { POINT_create_mirrored(part, kNow, point, notGeometry); }), POINT_ERR_CANNOT_PROJECT);
    EXPECT_EQ(OM_ask_object_count(), objects);
}

// Every creator refuses a parent of the wrong class or a missing one, making
// nothing.
TEST_F(PointsFromPoints, CreatorsRefuseWrongParentsChangingNothing) {
    const tag_t p = Point(1, 2, 3), s = Scalar(0.5);
    const Math::Point3 origin{0, 0, 0};
    const Math::Vector3 x{1, 0, 0};
    const tag_t offset = OFFSET_create_doubles(part, kNow, &origin, &x);
    const tag_t axis = AXIS_create_doubles(part, kNow, origin, x);
    const tag_t points[2] = {p, s};
    const tag_t good[2] = {p, p};
    const tag_t deleted = Point(4, 5, 6);
    OM_delete_object(TAG_ask_pointer_of_tag(deleted));
    const auto nothing = [] { return std::vector<double>{}; };
    const testsupport::CodedRefusalCase cases[] = {
        {"between: a scalar as point", 660008, [&] { POINT_create_between_points(part, kNow, s, points); }, nothing},
        {"between: a point as scalar", 660008, [&] { POINT_create_between_points(part, kNow, p, good); }, nothing},
        {"midpoint: no second point", 660008, [&] { POINT_create_midpoint(part, kNow, p, NULL_TAG); }, nothing},
        {"offset: a point as offset", 660008, [&] { POINT_create_offset(part, kNow, p, p); }, nothing},
        {"offset: an offset as point", 660008, [&] { POINT_create_offset(part, kNow, offset, offset); }, nothing},
        {"projected: no object", 660008, [&] { POINT_create_projected(part, kNow, p, NULL_TAG); }, nothing},
        {"projected: a deleted object", 660008, [&] { POINT_create_projected(part, kNow, p, deleted); }, nothing},
        {"mirrored: a deleted object", 660008, [&] { POINT_create_mirrored(part, kNow, p, deleted); }, nothing},
        {"mirrored: an axis as point", 660008, [&] { POINT_create_mirrored(part, kNow, axis, p); }, nothing},
        {"on axis: a point as axis", 660008, [&] { POINT_create_on_axis(part, kNow, p, p); }, nothing},
        {"on axis: no point", 660008, [&] { POINT_create_on_axis(part, kNow, NULL_TAG, axis); }, nothing},
    };
    testsupport::ExpectRefusedChangingNothing(cases);
}

// A copy needs copies of both points; the fraction's scalar is not looked for
// (a copy without it reads the original's scalar).
TEST_F(PointsFromPoints, BetweenPointsCopyNeedsBothPointsCopied) {
    const tag_t ends[2] = {Point(0, 0, 0), Point(10, 0, 0)};
    const tag_t s = Scalar(0.5);
    const tag_t point = POINT_create_between_points(part, kNow, s, ends);

    CMCP_closure* closure = CMCP_create_closure(false);
    tag_t copies[2] = {NULL_TAG, NULL_TAG};
    ASSERT_EQ(CMCP_copy_object(closure, ends[0], &copies[0]), 0);
    tag_t copy = NULL_TAG;
    EXPECT_EQ(CMCP_copy_object(closure, point, &copy), POINT_ERR_COPY);
    const auto failures = CMCP_ask_paste_failures(closure);
    ASSERT_FALSE(failures.empty());
    EXPECT_EQ(failures.back().code, POINT_ERR_COPY);
    EXPECT_EQ(failures.back().object, point);  // the source, not its copy
    CMCP_delete_closure(closure);

    closure = CMCP_create_closure(false);
    ASSERT_EQ(CMCP_copy_object(closure, ends[0], &copies[0]), 0);
    ASSERT_EQ(CMCP_copy_object(closure, ends[1], &copies[1]), 0);
    ASSERT_EQ(CMCP_copy_object(closure, point, &copy), 0);
    tag_t p1 = NULL_TAG, p2 = NULL_TAG, fraction = NULL_TAG;
    POINT_ask_between_points_parms(copy, &p1, &p2, &fraction);
    EXPECT_EQ(p1, copies[0]);
    EXPECT_EQ(p2, copies[1]);
    EXPECT_EQ(fraction, s);
    CMCP_delete_closure(closure);
    Move(copies[1], 0, 4, 0);
    ExpectNear3(PositionOf(copy), 0, 2, 0, kTol);
}

// Under the newer version a point between points waits for either point, an
// offset point for its base point, when that parent is out of date: the
// evaluation fails. A midpoint, or an offset point whose offset is out of date,
// evaluates; so does a point made under an older version.
TEST_F(PointsFromPoints, NewerPointsWaitForAnOutOfDateParent) {
    const tag_t a = Point(0, 0, 0), b = Point(10, 0, 0);
    const tag_t ends[2] = {a, b};
    const Math::Point3 origin{0, 0, 0};
    const Math::Vector3 up{0, 0, 1};
    const tag_t offset = OFFSET_create_doubles(part, kNow, &origin, &up);
    const tag_t between = POINT_create_between_points(part, kNow, Scalar(0.5), ends);
    const tag_t shifted = POINT_create_offset(part, kNow, a, offset);
    const tag_t mid = POINT_create_midpoint(part, kNow, a, b);
    const struct {
        const char* what;
        tag_t point, stale;
        bool waits;
    } cases[] = {{"between: first point", between, a, true},
                 {"between: second point", between, b, true},
                 {"offset: base point", shifted, a, true},
                 {"offset: the offset", shifted, offset, false},
                 {"midpoint", mid, a, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto* parms = static_cast<POINT_parms*>(SO_ask_parms(c.point));
        ASSERT_TRUE(SO_is_qv75_version_set(c.point));
        Math::Point3 at;
        RM_set_out_of_date_state(c.stale, true);
        EXPECT_EQ(parms->evaluate_point_parms(SO_update_mode_normal, at, &at),
                  c.waits ? SO_evaluate_failed : SO_evaluate_ok);
        SO_set_version_gates(c.point, SO_VERSION_CURRENT & ~SO_VERSION_QV75);
        EXPECT_EQ(parms->evaluate_point_parms(SO_update_mode_normal, at, &at), SO_evaluate_ok);
        SO_set_version_gates(c.point, SO_VERSION_CURRENT);
        RM_set_out_of_date_state(c.stale, false);
    }
}

}  // namespace
