// Extracted directions and axes of an assembly that read a direction and an axis
// of a placed component through an assembly-context frame: they follow the
// source and the component's move in an interpart update, keep their values while
// the component is not loaded, pick their source up once it opens, and say by
// which rule an unloaded source may resolve; the direction of an extracted point
// follows the point's link.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/es_line.h"
#include "core/interpart.h"
#include "startup/startup.h"
#include "docu/part.h"
#include "docu/part_names.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "docu/stub_links.h"
#include "docu/update.h"
#include "frames/AXIS.h"
#include "frames/DIRR.h"
#include "frames/axis.h"
#include "frames/dirr.h"
#include "instances/occ.h"
#include "instances/positions.h"
#include "points/POINT.h"
#include "points/point.h"
#include "points/point_extract.h"
#include "points/point_on_curve.h"
#include "scalars/scalar.h"
#include "testsupport/component_link.h"
#include "testsupport/errors.h"
#include "testsupport/expect.h"
#include "testsupport/occurrences.h"
#include "testsupport/part.h"
#include "xforms/xform.h"
#include "xforms/xform_extract.h"
#include "xforms/xform_pilo.h"

using namespace Orvo;
using testsupport::ExpectNear3;

namespace {

constexpr double kClose = 1e-12;
constexpr int kDirectionType = 217;
constexpr int kAxisType = 241;

// The component is placed by a quarter turn about Z and a move by (10, 20, 30).
class LinkedAxesAndDirections : public ::testing::Test, protected testsupport::LinkedAssembly {
protected:
    static void SetUpTestSuite() { LIBFIGUR_init_zwufun(); }
    LinkedAxesAndDirections() : LinkedAssembly("xlink") {}
    void SetUp() override { UPDATE_clear_log(); }
    void TearDown() override { UPDATE_clear_log(); }

    // The linked pair of the assembly: a direction and an axis, each through its own frame.
    struct Linked {
        tag_t direction, axis;
    };
    Linked Link(tag_t sourceDirection, tag_t sourceAxis) {
        return {DIRR_create_extract(assembly.Tag(), SO_update_within_modeling, sourceDirection, link->NewFrame()),
                AXIS_create_extract(assembly.Tag(), SO_update_within_modeling, sourceAxis, link->NewFrame())};
    }
    static void ExpectPlaced(const Linked& linked, const Math::Point3& p, const Math::Vector3& d, double dx = 0) {
        const Math::Point3 at = Placed(p);
        const Math::Vector3 along = Turned(d);
        ExpectNear3(DIRR_ask_point(linked.direction).data(), at.x + dx, at.y, at.z, kClose);
        ExpectNear3(DIRR_ask_direction(linked.direction).data(), along.x, along.y, along.z, kClose);
        ExpectNear3(AXIS_ask_point(linked.axis).data(), at.x + dx, at.y, at.z, kClose);
        ExpectNear3(AXIS_ask_direction(linked.axis).data(), along.x, along.y, along.z, kClose);
    }
    static void MoveSources(tag_t direction, tag_t axis, const Math::Point3& p, const Math::Vector3& d) {
        DIRR_set_point(direction, p);
        DIRR_set_direction(direction, d);
        AXIS_set_point(axis, p);
        AXIS_set_direction(axis, d);
        UPDATE_log_entity_changed(direction);
        UPDATE_log_entity_changed(axis);
    }
    static void InterpartUpdate(const Linked& linked) { LinkedAssembly::InterpartUpdate({linked.direction, linked.axis}); }
    // The assembly saved, closed with the component and opened alone: its linked pair.
    Linked ReopenedPair() {
        const tag_t part = SaveCloseAndOpenTheAssemblyAlone();
        return {LastOfType(part, kDirectionType), LastOfType(part, kAxisType)};
    }
    static DIRR_extract_parms* DirectionParms(tag_t d) { return static_cast<DIRR_extract_parms*>(SO_ask_parms(d)); }
    static AXIS_extract_parms* AxisParms(tag_t a) { return static_cast<AXIS_extract_parms*>(SO_ask_parms(a)); }
};

}  // namespace

TEST_F(LinkedAxesAndDirections, FollowTheSourceAndTheComponentInAnInterpartUpdate) {
    const tag_t sourceDirection = DIRR_create_doubles(component.Tag(), SO_update_within_modeling, {1, 2, 3}, {1, 0, 0});
    const tag_t sourceAxis = AXIS_create_doubles(component.Tag(), SO_update_within_modeling, {1, 2, 3}, {1, 0, 0});
    const Linked linked = Link(sourceDirection, sourceAxis);
    ExpectPlaced(linked, {1, 2, 3}, {1, 0, 0});

    MoveSources(sourceDirection, sourceAxis, {4, 5, 6}, {0, 0, 1});
    InterpartUpdate(linked);
    ExpectPlaced(linked, {4, 5, 6}, {0, 0, 1});

    // The component moves 100 along X: the context takes the new placement and
    // the frames follow it, and so do the linked objects.
    double moved[16];
    std::copy(kPlacement, kPlacement + 16, moved);
    moved[3] += 100;
    OCC_set_instance_transform(instance, moved);
    link->Context()->UpdateTransformation();
    UPDATE_log_object_to_update(link->Context());
    UPDATE_log_entity_to_update(DirectionParms(linked.direction)->GetXform());
    UPDATE_log_entity_to_update(AxisParms(linked.axis)->GetXform());
    InterpartUpdate(linked);
    ExpectPlaced(linked, {4, 5, 6}, {0, 0, 1}, 100);
}

// Saved with the assembly and opened while the component is closed, both keep
// their values and name an unloaded parent; an update fails them alone and keeps
// the values. Once the component opens, the parents resolve and are followed.
TEST_F(LinkedAxesAndDirections, LoadWhileTheSourcePartIsNotLoadedAndPickItUpOnceItOpens) {
    Link(DIRR_create_doubles(component.Tag(), SO_update_within_modeling, {1, 2, 3}, {1, 0, 0}),
         AXIS_create_doubles(component.Tag(), SO_update_within_modeling, {1, 2, 3}, {1, 0, 0}));
    const Linked loaded = ReopenedPair();
    ASSERT_NE(loaded.direction, NULL_TAG);
    ASSERT_NE(loaded.axis, NULL_TAG);
    EXPECT_FALSE(TAG_ask_tag_loaded(DirectionParms(loaded.direction)->GetDir()));
    EXPECT_FALSE(TAG_ask_tag_loaded(AxisParms(loaded.axis)->GetAxis()));
    ExpectPlaced(loaded, {1, 2, 3}, {1, 0, 0});
    InterpartUpdate(loaded);
    ExpectPlaced(loaded, {1, 2, 3}, {1, 0, 0});

    component.Reopened(PART_open(component.Path().c_str()));
    const tag_t direction = DirectionParms(loaded.direction)->GetDir();
    const tag_t axis = AxisParms(loaded.axis)->GetAxis();
    ASSERT_TRUE(TAG_ask_tag_loaded(direction));
    ASSERT_TRUE(TAG_ask_tag_loaded(axis));
    EXPECT_EQ(PART_ask_part_of_object(direction), component.Tag());
    EXPECT_EQ(PART_ask_part_of_object(axis), component.Tag());
    MoveSources(direction, axis, {4, 5, 6}, {0, 1, 0});
    InterpartUpdate(loaded);
    ExpectPlaced(loaded, {4, 5, 6}, {0, 1, 0});
}

// Through an assembly-context frame an unloaded parent resolves only into the
// very file it was saved from; through any other frame, or none, into any
// revision of the part.
TEST_F(LinkedAxesAndDirections, StubResolveRuleFollowsTheFrame) {
    const tag_t sourceDirection = DIRR_create_doubles(component.Tag(), SO_update_within_modeling, {}, {1, 0, 0});
    const tag_t sourceAxis = AXIS_create_doubles(component.Tag(), SO_update_within_modeling, {}, {1, 0, 0});
    const Math::Vector3 x{1, 0, 0}, y{0, 1, 0};
    const Math::Point3 origin{};
    const tag_t plainFrame = XFORM_create_doubles(assembly.Tag(), SO_update_within_modeling, &origin, &x, &y, 1.0);
    struct Case {
        const char* name;
        tag_t xform;
        PART_stub_resolve_rule_t rule;
    };
    const Case cases[] = {
        {"assembly context", link->NewFrame(), PART_STUB_RULE_SAME_FILE},
        {"plain frame", plainFrame, PART_STUB_RULE_ANY_REVISION},
        {"no frame", NULL_TAG, PART_STUB_RULE_ANY_REVISION},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const tag_t direction = DIRR_create_extract(assembly.Tag(), SO_update_within_modeling, sourceDirection, c.xform);
        const tag_t axis = AXIS_create_extract(assembly.Tag(), SO_update_within_modeling, sourceAxis, c.xform);
        EXPECT_EQ(DirectionParms(direction)->ask_stubref_resolve_rule(DIRR_extract_parms::dirAttId, 0, sourceDirection),
                  c.rule);
        EXPECT_EQ(AxisParms(axis)->ask_stubref_resolve_rule(AXIS_extract_parms::axisAttId, 0, sourceAxis), c.rule);
    }
}

// An extracted point whose source lies on a line of the component makes the
// line's direction in the assembly, read through a frame of its own that follows
// the same link: a copy of the assembly-context frame, or of the shadow
// promotion frame of an explosion. A point of a part not fully loaded refuses.
TEST_F(LinkedAxesAndDirections, DirectionOfAnExtractedPointTakesACopyOfItsFrame) {
    const double ends[6] = {1, 2, 3, 1, 7, 3};  // along Y
    tag_t line = NULL_TAG;
    ES_create_line_in_part(component.Tag(), ends, &line);
    const tag_t half = SCALAR_create_double(component.Tag(), SO_update_within_modeling, 0.5, 0);
    const tag_t source = POINT_create_on_curve(component.Tag(), SO_update_within_modeling, line, half, false);
    const tag_t explosion = OCC_create_explosion(assembly.Tag(), "E");
    const tag_t componentOcc = testsupport::PartOccurrenceOf(assembly.Tag(), instance);
    struct Case {
        const char* name;
        tag_t xform;
        bool (*kind)(tag_t);
    };
    const Case cases[] = {
        {"assembly context", link->NewFrame(), XFORM_is_assy_context_xform},
        {"shadow promotion",
         XFORM_create_shadow_prom(explosion, SO_update_within_modeling, componentOcc, NULL_TAG),
         XFORM_is_shadow_prom_xform},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const tag_t point = POINT_create_extract(assembly.Tag(), SO_update_within_modeling, source, c.xform);
        const tag_t direction =
            static_cast<POINT_parms*>(SO_ask_parms(point))->create_direction(SO_update_within_modeling);
        ASSERT_NE(direction, NULL_TAG);
        EXPECT_EQ(PART_ask_part_of_object(direction), assembly.Tag());
        const tag_t own = DirectionParms(direction)->GetXform();
        EXPECT_NE(own, c.xform);
        EXPECT_TRUE(c.kind(own));
        const Math::Vector3 along = Turned({0, 1, 0});
        ExpectNear3(DIRR_ask_direction(direction).data(), along.x, along.y, along.z, kClose);
        const Math::Point3 at = Placed({1, 4.5, 3});
        ExpectNear3(DIRR_ask_point(direction).data(), at.x, at.y, at.z, kClose);
    }

    const tag_t point = POINT_create_extract(assembly.Tag(), SO_update_within_modeling, source, link->NewFrame());
    PART_set_partially_loaded(assembly.Tag(), true);
    EXPECT_EQ(testsupport::CodeOf([&] {
                  static_cast<POINT_parms*>(SO_ask_parms(point))->create_direction(SO_update_within_modeling);
              }),
              POINT_ERR_NO_DIRECTION_PART);
    PART_set_partially_loaded(assembly.Tag(), false);
}
