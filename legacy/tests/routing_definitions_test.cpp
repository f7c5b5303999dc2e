// Points, directions and scalars driven by routing objects: each definition
// against its port, route position or segment, through update, undo, save and
// load; the port-rotate derivations and the kept direction under flip; failed
// routing queries keeping the old value; wrong classes refused with nothing
// made; copies of the routed points.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "automation/ja_direction_collection.h"
#include "automation/ja_point_collection.h"
#include "bedrock/memory.h"
#include "bedrock/om.h"
#include "bodydata/undo.h"
#include "core/es_line.h"
#include "core/es_point.h"
#include "core/es_scalar.h"
#include "docu/exp.h"
#include "docu/om_table.h"
#include "docu/so.h"
#include "docu/update.h"
#include "frames/dirr.h"
#include "legacy/older_build_classes.h"
#include "legacy/routing_definitions.h"
#include "piping/route_objects.h"
#include "points/point_extract.h"
#include "testsupport/curve_part.h"
#include "testsupport/errors.h"
#include "timeline/cmcp.h"
#include "testsupport/general_splines.h"
#include "testsupport/occurrences.h"
#include "testsupport/part.h"
#include "core/entity_types.h"
#include "docu/rm.h"
#include "docu/part.h"
#include "instances/occ.h"
#include <algorithm>
#include <functional>
#include "xforms/assy_context_xform.h"
#include "xforms/xform.h"

#include "routing_fixture.h"

using Orvo::Math::Point3;
using Orvo::Math::Vector3;
using testsupport::CodeOf;
using namespace routingtest;

namespace {

// A kind of port: where a port is meant, only a port itself will do.
int SubPortClassId = 0;
// Adds no data of its own and differs from ROUTE_port by its class id alone. That makes it the
// probe for checks that compare a class exactly: a check that also accepted derived classes would
// let it through, and WrongRoutingClassesAreRefusedAndNothingIsMade would fail.
class SubPort : public Orvo::ROUTE_port {
public:
    // A reference and not a copy, bound below to SubPortClassId, the same variable whose address
    // goes to the registrant. An id stored there at registration is therefore seen through
    // ThisClassId as well.
    static int& ThisClassId;

protected:
    // The constructor is protected, so ClassAccess needs friendship for its Create<SubPort> to
    // build an instance from a class id and the object's data.
    friend struct Orvo::Docu::ClassAccess;
    SubPort(int classId, void* omData) : Orvo::ROUTE_port(classId, omData) {}
};
int& SubPort::ThisClassId = SubPortClassId;
const char* const kSubPortSchemaNames[] = {"RoutingTest", "Test::Routing"};
// A namespace-scope object, so the class is registered during static initialisation, before a test
// body asks OM_create_object for SubPortClassId. The base class is given by name, and the 2 ahead
// of kSubPortSchemaNames matches the two entries of that array.
Orvo::OM::ClassRegistrant g_subPort("RoutingTest::SubPort", 0, nullptr, &SubPortClassId, 100, 0, 0, nullptr,
                                    "Orvo::ROUTE_port", "Test::Routing", 2, kSubPortSchemaNames, 1,
                                    Orvo::Docu::ClassAccess::Create<SubPort>, Orvo::Docu::ClassAccess::Size<SubPort>,
                                    nullptr, nullptr);

// A kind of port in the part, aligned along x.
tag_t SubPortIn(tag_t part) {
    // Built straight through OM because the class has no create function of its own. It is put in
    // the part's root object group and given a non-zero alignment and an extension, so that when a
    // definition refuses it, the class is what is left to object to.
    Orvo::OM::Object* o = OM_create_object(SubPortClassId);
    OM_add_to_root_object_group(OM_ask_root_object_group(TAG_ask_pointer_of_tag(part)), o);
    OM_set_real_elem(o, Orvo::ROUTE_port::alignAttId, 0, 1.0);
    OM_set_double(o, Orvo::ROUTE_port::extensionAttId, 5.0);
    return OM_ask_object_tag(o);
}

// The alignment has length 2 on purpose: the expected {0, 0, 1} shows that the definition unitises
// what the port holds. The plain and the flipped direction share one port, so each edit below
// exercises both senses at once.
TEST_F(RoutingDefinitions, PortAlignmentFollowsThePortAndItsFlip) {
    ROUTE_port_data_s d = PortAlong({0, 0, 2});
    const tag_t port = Port(d);
    const tag_t plain = DIRR_create_from_port_align(part, SO_update_within_modeling, port, false);
    const tag_t flipped = DIRR_create_from_port_align(part, SO_update_within_modeling, port, true);
    ExpectNear(DIRR_ask_direction(plain), {0, 0, 1}, "unitised alignment");
    ExpectNear(DIRR_ask_direction(flipped), {0, 0, -1}, "flipped");
    ExpectNear(DIRR__ask_point(plain), {1, 2, 3}, "at the port's position");

    // An edit of the port updates both; undo takes them back.
    UNDO_ZW_mark_id_t mark = 0;
    // The mark has to be set before the edit, since undo goes back to the state at the mark. Set
    // after it, there would be nothing to take back and the check after undo would see {1, 0, 0}.
    ASSERT_EQ(UNDO_ZW_set_mark(UNDO_ZW_visible, "turn", &mark), UNDO_ZW_ERROR_none);
    // The middle component is already 0, so the alignment becomes {3, 0, 0}. Its length of 3 shows
    // that unitising also happens on an update, not just at creation.
    d.align[0] = 3, d.align[2] = 0;
    Edit(port, d);
    ExpectNear(DIRR_ask_direction(plain), {1, 0, 0}, "after the edit");
    ExpectNear(DIRR_ask_direction(flipped), {-1, 0, 0}, "flipped after the edit");
    // Undo restores the port and its directions but not the local d, which still holds {3, 0, 0}.
    // The next edit overwrites all three components, so the stale values do not reach the port.
    ASSERT_EQ(UNDO_ZW_undo_to_mark(mark, nullptr), UNDO_ZW_ERROR_none);
    ExpectNear(DIRR_ask_direction(plain), {0, 0, 1}, "after undo");

    // A zero alignment is no direction: the old one stays, the update fails.
    d.align[0] = d.align[1] = d.align[2] = 0;
    Edit(port, d);
    // The value kept is the one undo brought back, {0, 0, 1}, and not the {1, 0, 0} from the
    // undone edit. The failed status is the sign that this value no longer comes from the port's
    // current alignment.
    ExpectNear(DIRR_ask_direction(plain), {0, 0, 1}, "zero alignment");
    EXPECT_EQ(SO_ask_last_update_status(plain), SO_update_failed);
}

// These methods return a code and hand the new object back through an out parameter, unlike the
// DIRR_ and POINT_ create functions, which return the tag. Hence the check for 0 before the tag is
// used.
TEST_F(RoutingDefinitions, TheCollectionMethodsMakeRoutingObjectsInTheOlderBuild) {
    const tag_t port = Port(PortAlong({0, 1, 0}));
    tag_t direction = NULL_TAG;
    ASSERT_EQ(JAX_DIRECTION_COLLECTION_create_direction_from_port_align(part, port, 1, JA_SMART_OBJECT_update_option(1),
                                                                        &direction),
              0);
    // The class id shows that the direction is tied to the port by an alignment definition. The
    // coordinates alone could not tell it from a fixed direction that happens to point along {0,
    // -1, 0}.
    EXPECT_EQ(SO_ask_parms(direction)->GetClassId(), Orvo::DIRR_from_port_align_parms::ThisClassId);
    ExpectNear(DIRR_ask_direction(direction), {0, -1, 0}, "a sense other than 0 flips");
    const double at[3] = {3, 2, 1};
    tag_t point = NULL_TAG;
    ASSERT_EQ(JAX_POINT_COLLECTION_create_point_at_route_position(part, ROUTE_create_position(part, at), NULL_TAG,
                                                                  JA_SMART_OBJECT_update_option(1), &point),
              0);
    ExpectNear(Coordinates(point), {3, 2, 1}, "at the route position");
}

// A port with a rotation vector gives that vector, unitised. Without one the direction is derived
// from the alignment A as Z x A, and as X x A where Z x A is too short to give a direction. Flip
// negates the result in each of these cases.
TEST_F(RoutingDefinitions, PortRotationTakesTheVectorOrDerivesOne) {
    struct Case {
        const char* what;
        // The align vector goes into the port; expected is the direction without flip, and the
        // loop negates it for the flipped one. Cases with hasRotate false leave rotate at zero, so
        // a result can come only from the alignment.
        Vector3 align;
        bool hasRotate;
        Vector3 rotate, expected;
    };
    // Worked through: {0, 5, 0} unitises to {0, 1, 0}. For A = {1, 0, 0}, Z x A = {0, 1, 0}. For A
    // = {0, 0, 1}, Z x A is zero, so X x A = {0, -1, 0} is taken. For A = {0, 1e-8, 1}, Z x A =
    // {-1e-8, 0, 0}: not zero, but too short, and unitising it would have given {-1, 0, 0}.
    const Case cases[] = {
        {"the rotation vector", {0, 0, 1}, true, {0, 5, 0}, {0, 1, 0}},
        {"Z x A", {1, 0, 0}, false, {}, {0, 1, 0}},
        {"X x A when A is along Z", {0, 0, 1}, false, {}, {0, -1, 0}},
        // Z x A no longer than the length tolerance: X x A = (0, -A.z, A.y).
        {"X x A when A is within the tolerance of Z", {0, 1e-8, 1}, false, {}, {0, -1, 1e-8}},
    };
    // Each case gets a new port and new directions. Editing one port through the cases would not
    // work, because an existing rotation direction keeps its non-zero value when the alignment
    // changes.
    for (const Case& c : cases) {
        ROUTE_port_data_s d = PortAlong(c.align);
        d.has_rotate = c.hasRotate;
        d.rotate[0] = c.rotate.x, d.rotate[1] = c.rotate.y, d.rotate[2] = c.rotate.z;
        const tag_t port = Port(d);
        ExpectNear(DIRR_ask_direction(DIRR_create_from_port_rotate(part, SO_update_within_modeling, port, false)),
                   c.expected, c.what);
        ExpectNear(DIRR_ask_direction(DIRR_create_from_port_rotate(part, SO_update_within_modeling, port, true)),
                   -1.0 * c.expected, c.what);
    }
}

// A direction whose port or segment is gone keeps where it is, and its update
// succeeds.
TEST_F(RoutingDefinitions, ADirectionWithoutItsRoutingObjectStaysWhereItWas) {
    // The alignment direction is made with flip, so it starts at {0, 0, -1}. If an update without
    // the port applied the flip to the stored value again, it would turn to {0, 0, 1} and the
    // comparison in the loop would catch it.
    const tag_t port = Port(PortAlong({0, 0, 2}));
    const double start[3] = {0, 0, 0}, end[3] = {0, 4, 0};
    const tag_t segment = ROUTE_create_segment(part, start, end);
    struct Case {
        const char* what;
        tag_t direction;
        // The attribute of the definition that holds the port's or segment's tag. Keeping it as
        // data lets one loop cut the link for three different definition classes.
        Orvo::OM::AttributeId routingAtt;
    };
    const Case cases[] = {
        {"alignment", DIRR_create_from_port_align(part, SO_update_within_modeling, port, true),
         Orvo::DIRR_from_port_align_parms::portAttId},
        {"rotation", DIRR_create_from_port_rotate(part, SO_update_within_modeling, port, false),
         Orvo::DIRR_from_port_rotate_parms::portAttId},
        {"segment end", DIRR_create_from_segment_end(part, SO_update_within_modeling, segment, 1, false),
         Orvo::DIRR_from_segment_end_parms::segmentAttId},
    };
    for (const Case& c : cases) {
        // Direction and point are read before the link is cut, so they serve as the expected
        // values afterwards. Both matter: a direction object also has a place, such as {0, 4, 0}
        // for the segment end.
        const Vector3 direction = DIRR_ask_direction(c.direction);
        const Point3 point = DIRR__ask_point(c.direction);
        // The tag is cleared in the definition and the port or segment itself stays. The direction
        // is then logged by hand so that the update evaluates it, since no edit of a routing
        // object is there to bring it in.
        OM_set_tag(SO_ask_parms(c.direction), c.routingAtt, NULL_TAG);
        UPDATE_log_entity_to_update(c.direction);
        ASSERT_EQ(UPDATE_do_update(), 0) << c.what;
        // A missing routing object is treated differently from a bad one. With no port the old
        // value stands and the update succeeds; with a port whose alignment is zero the old value
        // stands too, but the update fails.
        EXPECT_NE(SO_ask_last_update_status(c.direction), SO_update_failed) << c.what;
        ExpectNear(DIRR_ask_direction(c.direction), direction, c.what);
        ExpectNear(DIRR__ask_point(c.direction), point, c.what);
    }
}

// The vector derived at creation, Z x {1, 0, 0} = {0, 1, 0}, is stored and later kept. Deriving it
// anew after the turn to {0, 1, 0} would give {-1, 0, 0}, so the expected values tell keeping from
// deriving.
TEST_F(RoutingDefinitions, AKeptRotationDirectionIsNotFlippedAgainAtEachUpdate) {
    ROUTE_port_data_s d = PortAlong({1, 0, 0});
    const tag_t port = Port(d);
    const tag_t plain = DIRR_create_from_port_rotate(part, SO_update_within_modeling, port, false);
    const tag_t flipped = DIRR_create_from_port_rotate(part, SO_update_within_modeling, port, true);
    ExpectNear(DIRR_ask_direction(flipped), {0, -1, 0}, "derived and flipped");
    // The alignment turns: the kept (non-zero) directions stay as they are, over
    // two updates.
    for (int update = 0; update < 2; ++update) {
        // The same edit runs twice, with a check after each pass. A flip applied at each update
        // would give {0, 1, 0} after the first and be back at {0, -1, 0} after the second, so a
        // single check after both would miss it.
        d.align[0] = 0, d.align[1] = 1;
        Edit(port, d);
        ExpectNear(DIRR_ask_direction(plain), {0, 1, 0}, "kept");
        ExpectNear(DIRR_ask_direction(flipped), {0, -1, 0}, "kept under flip");
    }
}

// End 0 is the start of the segment and end 1 its end. From {0, 0, 0} to {0, 4, 0} the direction
// at end 1 is {0, 1, 0} before the flip, which is unitised although the segment is 4 long.
TEST_F(RoutingDefinitions, SegmentEndsGivePointsAndDirections) {
    const double start[3] = {0, 0, 0}, end[3] = {0, 4, 0};
    const tag_t segment = ROUTE_create_segment(part, start, end);
    const tag_t p0 = POINT_create_at_segment_end(part, SO_update_within_modeling, segment, 0);
    const tag_t p1 = POINT_create_at_segment_end(part, SO_update_within_modeling, segment, 1);
    const tag_t d1 = DIRR_create_from_segment_end(part, SO_update_within_modeling, segment, 1, true);
    ExpectNear(Coordinates(p0), {0, 0, 0}, "start");
    ExpectNear(Coordinates(p1), {0, 4, 0}, "end");
    ExpectNear(DIRR_ask_direction(d1), {0, -1, 0}, "flipped direction at the end");
    ExpectNear(DIRR__ask_point(d1), {0, 4, 0}, "at the end");

    // A segment of no length: the points follow, the direction keeps its old value.
    const double collapsed[3] = {0, 0, 0};
    // Setting the segment is followed by an explicit update, which brings the dependent points and
    // the direction up to date before they are read.
    ROUTE_set_segment(segment, collapsed, collapsed);
    UPDATE_do_update();
    ExpectNear(Coordinates(p1), {0, 0, 0}, "end of the collapsed segment");
    // Zero length leaves no direction to unitise, so the last good value, already flipped, is kept
    // without a second flip. The failed status marks it as stale, while the points still have a
    // valid place to go to.
    ExpectNear(DIRR_ask_direction(d1), {0, -1, 0}, "zero end direction");
    EXPECT_EQ(SO_ask_last_update_status(d1), SO_update_failed);
}

// A point whose route position, segment, port, origin or vector is gone keeps its
// place, and its update succeeds.
TEST_F(RoutingDefinitions, APointWithoutItsRoutingObjectStaysWhereItWas) {
    const double at[3] = {3, 2, 1}, end[3] = {0, 4, 0};
    const tag_t route = ROUTE_create_position(part, at);
    const tag_t segment = ROUTE_create_segment(part, at, end);
    const tag_t port = Port(PortAlong({0, 0, 1}));
    // The order matters: the loop compares with points[3] to decide what a route-offset point
    // loses. The last two entries are made alike, so that the loss of the origin and the loss of
    // the vector are each tried on a point that still has the other.
    const tag_t points[] = {
        POINT_create_at_route_pos(part, SO_update_within_modeling, route, NULL_TAG),
        POINT_create_at_segment_end(part, SO_update_within_modeling, segment, 1),
        POINT_create_on_port_align(part, SO_update_within_modeling, port, Scalar(2)),
        POINT_create_route_offset(part, SO_update_within_modeling, PointAt({1, 1, 1}), Direction({0, 1, 0}), "3"),
        POINT_create_route_offset(part, SO_update_within_modeling, PointAt({1, 1, 1}), Direction({0, 1, 0}), "3"),
    };
    for (tag_t point : points) {
        const Point3 before = Coordinates(point);
        auto* definition = SO_ask_parms(point);
        // The definitions have different setters, so the casts pick the one that fits and the rest
        // yield null and do nothing. A new kind of point added to the array needs its own line
        // here, or it would pass without having lost anything.
        if (auto* r = dynamic_cast<Orvo::POINT_at_route_pos_parms*>(definition)) r->set_route_object(NULL_TAG);
        if (auto* e = dynamic_cast<Orvo::POINT_at_segment_end_parms*>(definition)) e->set_segment(NULL_TAG);
        if (auto* a = dynamic_cast<Orvo::POINT_on_port_align_parms*>(definition)) a->set_route_object(NULL_TAG);
        // The first route-offset point loses its origin, the second its vector.
        if (auto* o = dynamic_cast<Orvo::POINT_route_offset_parms*>(definition))
            point == points[3] ? o->set_origin(NULL_TAG) : o->set_vector(NULL_TAG);
        // As with the directions, the point is logged explicitly, so that keeping its place is the
        // outcome of an evaluation and not of the point having been left out of the update.
        UPDATE_log_entity_to_update(point);
        ASSERT_EQ(UPDATE_do_update(), 0);
        EXPECT_NE(SO_ask_last_update_status(point), SO_update_failed);
        ExpectNear(Coordinates(point), before, "kept");
    }
}

// A segment or route position given through an occurrence is read as its
// prototype: the ends and the position are the prototype's, with no frame applied.
TEST_F(RoutingDefinitions, ARoutingObjectSeenThroughAnOccurrenceIsItsPrototype) {
    // Ends and position are chosen away from each other, so that a mix-up of start, end and route
    // position would show in the coordinates.
    const double start[3] = {0, 0, 0}, end[3] = {0, 4, 0}, at[3] = {3, 2, 1};
    const tag_t segment = ROUTE_create_segment(part, start, end);
    const tag_t route = ROUTE_create_position(part, at);
    testsupport::ScratchPart assembly{"routing_occurrence_assembly.prt"};
    const tag_t segmentOcc = testsupport::OccurrenceIn(assembly.Tag(), part, segment, 100);
    const tag_t routeOcc = testsupport::OccurrenceIn(assembly.Tag(), part, route, 100);
    ASSERT_NE(segmentOcc, NULL_TAG);
    ASSERT_NE(routeOcc, NULL_TAG);
    const tag_t in = assembly.Tag();
    // The direction and the points below are made in the assembly while their routing objects live
    // in the component part. Expected coordinates are simply those given at creation.
    const tag_t direction = DIRR_create_from_segment_end(in, SO_update_within_modeling, segmentOcc, 1, false);
    ExpectNear(DIRR_ask_direction(direction), {0, 1, 0}, "direction at the end");
    ExpectNear(DIRR__ask_point(direction), {0, 4, 0}, "direction's point");
    ExpectNear(Coordinates(POINT_create_at_segment_end(in, SO_update_within_modeling, segmentOcc, 1)), {0, 4, 0},
               "segment end");
    ExpectNear(Coordinates(POINT_create_at_route_pos(in, SO_update_within_modeling, routeOcc, NULL_TAG)), {3, 2, 1},
               "route position");
    // The work part goes back to the fixture's while the scratch assembly is still in scope, so
    // that the context does not stay on a part whose holder is about to be destroyed.
    CONTEXT_set_work_part(part);
}

// For p = {2, 0, 0} the axes act as matrix rows: x . p = 0 and y . p = -2, giving {0, -2, 0}.
// Adding the origin gives {10, -2, 0}, and dividing by the weight 2 gives {5, -1, 0}. Leaving out
// the division would give {10, -2, 0}; using the axes as columns would turn y to +1.
TEST_F(RoutingDefinitions, RoutePositionThroughAFrameDividesByTheHomogeneousWeight) {
    const double at[3] = {2, 0, 0};
    const tag_t route = ROUTE_create_position(part, at);
    const Point3 origin{10, 0, 0};
    const Vector3 x{0, 1, 0}, y{-1, 0, 0};
    // Scale 2: row 3 of the frame's matrix is (0, 0, 0, 2).
    const tag_t frame = XFORM_create_doubles(part, SO_update_within_modeling, &origin, &x, &y, 2.0);
    const tag_t plain = POINT_create_at_route_pos(part, SO_update_within_modeling, route, NULL_TAG);
    const tag_t mapped = POINT_create_at_route_pos(part, SO_update_within_modeling, route, frame);
    ExpectNear(Coordinates(plain), {2, 0, 0}, "no frame");
    ExpectNear(Coordinates(mapped), {5, -1, 0}, "rotated, moved, divided by 2");
    // Its defining data: the route position and the frame, one each.
    tag_t *parents = nullptr, *frames = nullptr;
    // The return value is the number of entries in each of the two arrays. The arrays are
    // allocated for the caller, who has to release both with SM_free.
    auto* definition = static_cast<Orvo::POINT_at_route_pos_parms*>(SO_ask_parms(mapped));
    ASSERT_EQ(definition->ask_extract_defining_data(&parents, &frames), 1);
    EXPECT_EQ(parents[0], route);
    EXPECT_EQ(frames[0], frame);
    SM_free(parents);
    SM_free(frames);

    // A port is a route position too.
    const tag_t port = Port(PortAlong({1, 0, 0}, {7, 8, 9}));
    ExpectNear(Coordinates(POINT_create_at_route_pos(part, SO_update_within_modeling, port, NULL_TAG)), {7, 8, 9},
               "a port");
}

// A segment end is stored as a short: an end no short holds is refused, nothing
// made or changed; the ends of a short's range are kept as they are.
TEST_F(RoutingDefinitions, ASegmentEndNoShortHoldsIsRefused) {
    // The refused values lie just outside the range of a short, -32768 to 32767. Narrowing without
    // a check would not fail visibly: 32768 would wrap to -32768, and 70000 to 70000 - 65536 =
    // 4464, a different end from the one asked for.
    const double at[3] = {0, 0, 0}, end[3] = {1, 0, 0};
    const tag_t segment = ROUTE_create_segment(part, at, end);
    const tag_t dir = DIRR_create_from_segment_end(part, SO_update_within_modeling, segment, 1, false);
    auto* d = static_cast<Orvo::DIRR_from_segment_end_parms*>(SO_ask_parms(dir));
    // The stored end of the existing direction stands for the state, read through the definition
    // itself, so a set_seg_end that wrote first and refused afterwards would be noticed.
    const auto state = [&] { return std::vector<double>{static_cast<double>(d->ask_seg_end())}; };
    const testsupport::RefusalCase cases[] = {
        {"a direction at an end beyond a short",
         [&] { DIRR_create_from_segment_end(part, SO_update_within_modeling, segment, 32768, false); }, state},
        {"a point at an end below a short",
         [&] { POINT_create_at_segment_end(part, SO_update_within_modeling, segment, -32769); }, state},
        {"an end set beyond a short", [&] { d->set_seg_end(70000); }, state},
    };
    testsupport::ExpectRefusedChangingNothing(cases, LEGACY_ERR_ROUTING_FAILED);
    for (const int kept : {-32768, 32767}) {
        // Both limits have to be accepted, so the range check must be inclusive. What counts here
        // is that the number comes back unchanged; the segment itself has just the ends 0 and 1.
        d->set_seg_end(kept);
        EXPECT_EQ(d->ask_seg_end(), kept);
    }
}

// Creation with an object of the wrong class raises an internal error whose text names the object
// and the class wanted, and it must leave no half-made object behind. The object count before and
// after the call is the measure for that.
TEST_F(RoutingDefinitions, WrongRoutingClassesAreRefusedAndNothingIsMade) {
    const double at[3] = {0, 0, 0}, end[3] = {1, 0, 0};
    const tag_t route = ROUTE_create_position(part, at);
    const tag_t segment = ROUTE_create_segment(part, at, end);
    const tag_t distance = Scalar(1);
    const tag_t subPort = SubPortIn(part);
    // Counted after the inputs, including the distance scalar and the kind of port, have been
    // made. From here on, a higher count can come only from a call that should have made nothing.
    const std::size_t objects = OM_ask_object_count();
    struct Case {
        const char* what;
        std::function<void()> call;
        tag_t given;
        // The class name as the message spells it. The spelling is not uniform, for example
        // Route_port_c for directions but ROUTE_port_c for points and scalars, and it is matched
        // letter by letter, so each case carries its own.
        const char* className;
    };
    const Case cases[] = {
        {"port alignment from a position",
         [&] { DIRR_create_from_port_align(part, SO_update_within_modeling, route, false); }, route, "Route_port_c"},
        {"port rotation from a segment",
         [&] { DIRR_create_from_port_rotate(part, SO_update_within_modeling, segment, false); }, segment,
         "Route_port_c"},
        {"segment direction from a position",
         [&] { DIRR_create_from_segment_end(part, SO_update_within_modeling, route, 0, false); }, route,
         "ROUTE_segment_c"},
        {"route position from a segment",
         [&] { POINT_create_at_route_pos(part, SO_update_within_modeling, segment, NULL_TAG); }, segment,
         "ROUTE_position_c"},
        {"segment end from a position", [&] { POINT_create_at_segment_end(part, SO_update_within_modeling, route, 0); },
         route, "ROUTE_segment_c or ROUTE_segment_parms_c"},
        {"port alignment line from a position",
         [&] { POINT_create_on_port_align(part, SO_update_within_modeling, route, distance); }, route, "ROUTE_port_c"},
        {"port extension of a position", [&] { SCALAR_create_port_extension(part, route, NULL_TAG, false); }, route,
         "ROUTE_port_c"},
        // A port's own class, not one derived from it.
        {"port alignment from a kind of port",
         [&] { DIRR_create_from_port_align(part, SO_update_within_modeling, subPort, false); }, subPort,
         "Route_port_c"},
        {"port alignment line from a kind of port",
         [&] { POINT_create_on_port_align(part, SO_update_within_modeling, subPort, distance); }, subPort,
         "ROUTE_port_c"},
        {"port extension of a kind of port", [&] { SCALAR_create_port_extension(part, subPort, NULL_TAG, false); },
         subPort, "ROUTE_port_c"},
    };
    for (const Case& c : cases) {
        const std::string text = testsupport::RaisedText(Orvo::Error::kInternalErrorCode, c.call);
        // The object's class name and its tag, then the class it should be.
        const std::string expected = std::string(OM_ask_class_name(TAG_ask_pointer_of_tag(c.given)->GetClassId())) +
                                     " " + std::to_string(c.given) + " is not of class " + c.className;
        // A search and not a comparison, so the message may hold more than the expected part. The
        // tag in the expected text makes sure that the message speaks of the object that was
        // passed.
        EXPECT_NE(text.find(expected), std::string::npos) << c.what << ": " << text;
        EXPECT_EQ(OM_ask_object_count(), objects) << c.what;
    }
    // An object that is no longer there is no port either.
    const tag_t gone = Port(PortAlong({1, 0, 0}));
    OM_delete_object(TAG_ask_pointer_of_tag(gone));
    // The count is taken again after the deletion, because making and deleting the port may leave
    // it different from the earlier one. Just the end of the message is checked, as a deleted
    // object has no class to look up for its beginning.
    const std::size_t withoutGone = OM_ask_object_count();
    const std::string text = testsupport::RaisedText(Orvo::Error::kInternalErrorCode, [&] {
        POINT_create_on_port_align(part, SO_update_within_modeling, gone, distance);
    });
    EXPECT_NE(text.find("is not of class ROUTE_port_c"), std::string::npos) << text;
    EXPECT_EQ(OM_ask_object_count(), withoutGone);

    // A class that did not register (class id 0) makes nothing.
    const tag_t port = Port(PortAlong({1, 0, 0}));
    const std::size_t withPort = OM_ask_object_count();
    // The global class id is borrowed through a reference and set to 0 for a single call. CodeOf
    // turns the error into a code, so control comes back to the line that restores the id; that
    // happens before the checks, because later tests need the real one.
    int& id = Orvo::DIRR_from_port_align_parmsClassId;
    const int saved = id;
    id = 0;
    const int code = testsupport::CodeOf(
        [&] { DIRR_create_from_port_align(part, SO_update_within_modeling, port, false); });
    id = saved;
    EXPECT_EQ(code, LEGACY_ERR_ROUTING_FAILED);
    EXPECT_EQ(OM_ask_object_count(), withPort);

    // A first update that fails takes the creation back.
    const tag_t unaligned = Port(PortAlong({0, 0, 0}));
    // Origin and direction are valid and made beforehand, so the expression that does not evaluate
    // is the only reason for the offset to fail, and neither of them adds to the count while the
    // case runs.
    const tag_t origin = PointAt({0, 0, 0}), along = Direction({1, 0, 0});
    const testsupport::RefusalCase failed[] = {
        {"a port without alignment",
         [&] { DIRR_create_from_port_align(part, SO_update_within_modeling, unaligned, false); },
         [] { return std::vector<double>{double(OM_ask_object_count())}; }},
        {"an offset that does not evaluate",
         [&] { POINT_create_route_offset(part, SO_update_within_modeling, origin, along, "nosuchname"); },
         [] { return std::vector<double>{double(OM_ask_object_count())}; }},
    };
    // At creation there is no earlier value to fall back on. The same faults on an existing object
    // keep its old value with a failed update status; here they raise an error and the object
    // count has to stay as it was.
    testsupport::ExpectRefusedChangingNothing(failed, LEGACY_ERR_ROUTING_FAILED);
}

// The routing objects check their own data, before a definition reads it. They answer with
// PIPING_ERR_BAD_ROUTE_DATA, while refusals by the definitions come as LEGACY_ERR_ROUTING_FAILED.
TEST_F(RoutingDefinitions, RoutingObjectsRefuseDataThatIsNotFinite) {
    ROUTE_port_data_s d = PortAlong({1, 0, 0});
    const tag_t port = Port(d);
    const double start[3] = {0, 0, 0}, bad[3] = {0, testsupport::kNaN, 0};
    const tag_t segment = ROUTE_create_segment(part, start, start);
    // Position and extension of the port and the far end of the segment, seven numbers in all, are
    // read back through the query functions. A setter that stored part of its data before refusing
    // the rest would change one of them.
    auto state = [&] {
        double p[3] = {0, 0, 0}, length = 0;
        ES_ROUTE_ask_port_position(port, p);
        double a = 0, b = 0, end[3] = {0, 0, 0}, dir[3] = {0, 0, 0};
        ROUTE_ask_port_extension_length(port, &length);
        ROUTE_ask_segment_end_props(segment, 1, &a, &b, end, dir);
        return std::vector<double>{p[0], p[1], p[2], length, end[0], end[1], end[2]};
    };
    // Two copies of valid port data, each spoilt in a single field, so a refusal can be traced to
    // the infinite length or to the vector component that is not a number.
    ROUTE_port_data_s badLength = d, badVector = d;
    badLength.extension = testsupport::kInf;
    badVector.align[2] = testsupport::kNaN;
    const testsupport::RefusalCase cases[] = {
        {"port with an infinite extension", [&] { ROUTE_create_port(part, badLength); }, state},
        {"edit to a vector that is not finite", [&] { ROUTE_set_port(port, badVector); }, state},
        {"position", [&] { ROUTE_create_position(part, bad); }, state},
        {"segment end", [&] { ROUTE_set_segment(segment, start, bad); }, state},
    };
    testsupport::ExpectRefusedChangingNothing(cases, PIPING_ERR_BAD_ROUTE_DATA);

    // A segment's curve and end objects come from its own part.
    const tag_t inPart = PointAt({0, 0, 0});
    const double lineEnds[6] = {0, 0, 0, 1, 0, 0};
    tag_t line = NULL_TAG;
    ES_create_line_in_part(part, lineEnds, &line);
    const int kinds[2] = {ROUTE_DERIVE_POINT, ROUTE_DERIVE_POINT};
    const tag_t both[2] = {inPart, inPart};
    // The segment first gets a valid curve and valid end objects. The refusals below are then
    // tried against links that exist and could be lost, not against an empty segment.
    ROUTE_set_segment_curve(segment, line);
    ROUTE_set_segment_end_objects(segment, both, kinds, both);
    tag_t ends[2] = {NULL_TAG, NULL_TAG};
    // The segment is looked at from its curve: whether the line still counts as a segment, and
    // which end objects are found through it. Replacing the curve would show up as the line no
    // longer being one.
    auto segmentState = [&] {
        tag_t objects[2] = {NULL_TAG, NULL_TAG};
        ES_ROUTE_ask_segment_end_objs(line, objects);
        return std::vector<double>{double(ROUTE_is_segment(line)), double(objects[0]), double(objects[1])};
    };
    testsupport::ScratchPart other("routing_other_part");
    // The work part is set to the fixture's again once the second scratch part exists, so the
    // foreign point below is placed by its explicit part argument and not by the context.
    CONTEXT_set_work_part(part);
    tag_t elsewhere = NULL_TAG;
    ES_create_point_in_part(other.Tag(), lineEnds, &elsewhere);
    // The first end belongs to the segment's part and only the second does not, so a check that
    // stopped at the first end would let this pair through.
    const tag_t mixed[2] = {inPart, elsewhere};
    const testsupport::RefusalCase segmentCases[] = {
        {"a curve of another part", [&] { ROUTE_set_segment_curve(segment, elsewhere); }, segmentState},
        {"an end object of another part", [&] { ROUTE_set_segment_end_objects(segment, mixed, kinds, mixed); },
         segmentState},
    };
    testsupport::ExpectRefusedChangingNothing(segmentCases, PIPING_ERR_BAD_ROUTE_DATA);
    EXPECT_EQ(testsupport::CodeOf([&] { ROUTE_set_segment_curve(port, inPart); }), PIPING_ERR_NOT_ROUTE_OBJECT);

    // Queries of another class answer a code and write nothing.
    double kept[3] = {7, 7, 7};
    EXPECT_EQ(ES_ROUTE_ask_port_align_vector(segment, kept), PIPING_ERR_NOT_ROUTE_OBJECT);
    EXPECT_EQ(kept[0], 7);
    EXPECT_EQ(ES_ROUTE_ask_segment_end_objs(port, ends), PIPING_ERR_NOT_ROUTE_OBJECT);
    EXPECT_EQ(ends[0], NULL_TAG);
    // Unlike the two queries above, this one does write when there is nothing to report. The odd
    // starting values, 9 and the port's tag, make the reset to 0 and NULL_TAG visible.
    int kind = 9;
    tag_t derived = port;
    ES_ROUTE_ask_rte_derive(elsewhere, &kind, &derived);
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(derived, NULL_TAG);
}

// The port's engaged position is {2, 2, 3}, not its position {1, 2, 3}. A distance of 5 along {0,
// 0, 1} gives {2, 2, 8}.
TEST_F(RoutingDefinitions, PointOnPortAlignmentFollowsTheDistance) {
    const tag_t port = Port(PortAlong({0, 0, 1}));
    const tag_t distance = SCALAR_create_exp(part, SO_update_within_modeling, EXP_create_exp_tag(part, "d=5"), 1);
    const tag_t point = POINT_create_on_port_align(part, SO_update_within_modeling, port, distance);
    ExpectNear(Coordinates(point), {2, 2, 8}, "engaged position plus 5 along the alignment");
    // The distance is driven by the expression d, so editing d reaches the point through the
    // scalar when the update runs. A negative distance is valid and goes against the alignment: 3
    // - 1 = 2 in z.
    EXPECT_EQ(EXP_edit_exp_tag(EXP_ask_exp_tag_of_var(part, "d"), "-1"), 0);
    UPDATE_do_update();
    ExpectNear(Coordinates(point), {2, 2, 2}, "after the distance changed");
    // The alignment vector as the port gives it, each coordinate in its place.
    const tag_t slanted = Port(PortAlong({1, 2, 3}));
    // The alignment is used with its own length here: {2, 2, 3} + 2 * {1, 2, 3} = {4, 6, 9}. A
    // direction made from the same port would be unitised, so the two definitions must not share
    // that step.
    ExpectNear(Coordinates(POINT_create_on_port_align(part, SO_update_within_modeling, slanted, Scalar(2))), {4, 6, 9},
               "engaged position plus 2 times (1, 2, 3)");
}

// A copied point has to read the copy of its routing object. Which copy that is comes from the
// closure's copy map; when the map has no entry for an object of the point's own part, the copy is
// refused and not left reading the original.
TEST_F(RoutingDefinitions, CopiesMapTheRoutingObjectOrRegisterWhyNot) {
    const double at[3] = {1, 0, 0}, other[3] = {2, 0, 0};
    const tag_t route = ROUTE_create_position(part, at);
    const tag_t copiedRoute = ROUTE_create_position(part, other);
    const tag_t point = POINT_create_at_route_pos(part, SO_update_within_modeling, route, NULL_TAG);
    auto routeOf = [](tag_t t) {
        return static_cast<const Orvo::POINT_at_route_pos_parms*>(SO_ask_parms(t))->ask_route_object();
    };

    // The route position has no copy in the paste: refused, and registered.
    Orvo::CMCP_closure* closure = CMCP_create_closure(false);
    tag_t copy = NULL_TAG;
    EXPECT_NE(CMCP_copy_object(closure, point, &copy), 0);
    // The failures are fetched into a local vector before the closure is deleted. Each attempt
    // uses a new closure, so neither failures nor map entries carry over into the next.
    const std::vector<CMCP_paste_failure_s> failures = CMCP_ask_paste_failures(closure);
    ASSERT_FALSE(failures.empty());
    EXPECT_EQ(failures.front().code, 674418);
    EXPECT_EQ(routeOf(point), route) << "the source keeps its routing object";
    CMCP_delete_closure(closure);

    // With the route position's copy in the map, the copy reads it.
    closure = CMCP_create_closure(false);
    // The entry has to be in the map before the copy starts, since that is where the definition
    // looks up the route position. The source must still read the original afterwards, so mapping
    // may touch the copy only.
    OM_insert_into_tag_map(CMCP_ask_copy_map(closure), route, copiedRoute);
    ASSERT_EQ(CMCP_copy_object(closure, point, &copy), 0);
    ASSERT_NE(copy, NULL_TAG);
    EXPECT_EQ(routeOf(copy), copiedRoute);
    EXPECT_EQ(routeOf(point), route);
    CMCP_delete_closure(closure);

    // A copy the point base refuses (it is given no copy map) is registered with
    // each definition's own code, and the base's code comes back.
    const tag_t segment = ROUTE_create_segment(part, at, other);
    const tag_t atEnd = POINT_create_at_segment_end(part, SO_update_within_modeling, segment, 0);
    for (const auto& [made, code] : {std::pair{point, 674484}, std::pair{atEnd, 674485}}) {
        // The closure is not passed to copy, yet the failure is expected in it: the definition
        // registers with the closure that is open at the time. Without creating one first there
        // would be nothing to read the failure from.
        closure = CMCP_create_closure(false);
        auto* definition = static_cast<Orvo::POINT_extract_parms*>(SO_ask_parms(made));
        EXPECT_NE(definition->copy(made, nullptr, NULL_TAG), 0) << code;
        const std::vector<CMCP_paste_failure_s> refused = CMCP_ask_paste_failures(closure);
        // Exactly one entry: the definition registers the refusal once, with its own code and the
        // source point as the object.
        ASSERT_EQ(refused.size(), 1u) << code;
        EXPECT_EQ(refused.front().code, code);
        EXPECT_EQ(refused.front().object, made) << code;
        CMCP_delete_closure(closure);
    }
    EXPECT_EQ(routeOf(point), route);
}

TEST_F(RoutingDefinitions, EveryDefinitionSavesReloadsAndFollowsItsObjectAfterwards) {
    // The helpers such as Port, PointAt and Scalar are not told a part, so the fixture's member is
    // switched to the scratch part for them to build there. The old value is kept to be put back
    // at the end.
    const tag_t fixturePart = part;
    testsupport::ScratchPart scratch("routing_definitions");
    part = scratch.Tag();
    ROUTE_port_data_s d = PortAlong({0, 1, 0});
    const tag_t port = Port(d);
    const double at[3] = {4, 5, 6}, end[3] = {4, 5, 9};
    const tag_t route = ROUTE_create_position(part, at);
    const tag_t segment = ROUTE_create_segment(part, at, end);
    EXP_create_exp_tag(part, "len=2");
    // One object for each definition. The helper objects made inside the list, such as the origin
    // point and the distance scalar, are not in it, which is why the search after loading filters
    // by class.
    const tag_t made[] = {
        DIRR_create_from_port_align(part, SO_update_within_modeling, port, true),
        DIRR_create_from_port_rotate(part, SO_update_within_modeling, port, false),
        DIRR_create_from_segment_end(part, SO_update_within_modeling, segment, 0, false),
        POINT_create_at_route_pos(part, SO_update_within_modeling, route, NULL_TAG),
        POINT_create_at_segment_end(part, SO_update_within_modeling, segment, 1),
        POINT_create_on_port_align(part, SO_update_within_modeling, port, Scalar(2)),
        POINT_create_route_offset(part, SO_update_within_modeling, PointAt({0, 0, 0}), Direction({1, 0, 0}), "len"),
        SCALAR_create_port_extension(part, port, NULL_TAG, false),
    };
    // What each object shows: its class and its values.
    auto values = [](tag_t t) {
        // The class id comes first, so sorting groups the rows by definition, and an object that
        // came back with another definition would not match even if its numbers agreed.
        std::vector<double> v{static_cast<double>(SO_ask_parms(t)->GetClassId())};
        if (RM_ask_entity_type(t) == DIRR_ENTITY_TYPE) {
            const Vector3 u = DIRR_ask_direction(t);
            v.insert(v.end(), {u.x, u.y, u.z});
        } else if (RM_ask_entity_type(t) == SCALAR_ENTITY_TYPE) {
            v.push_back(SCALAR_ask_double(t));
        } else {
            const Point3 p = Coordinates(t);
            v.insert(v.end(), {p.x, p.y, p.z});
        }
        return v;
    };
    std::vector<std::vector<double>> before;
    std::vector<int> classes;
    // The rows are sorted before comparing because the order in which the reloaded part is walked
    // need not be the order of creation. The class ids are kept apart to recognise the objects
    // there.
    for (tag_t t : made) {
        before.push_back(values(t));
        classes.push_back(SO_ask_parms(t)->GetClassId());
    }
    std::sort(before.begin(), before.end());

    const tag_t loaded = scratch.SaveAndReopen();
    // From here on the old tags are not used again; the objects are found anew in the loaded part.
    // Both the fixture's part and the work part have to point to it before the edit below.
    part = loaded;
    CONTEXT_set_work_part(loaded);
    std::vector<std::vector<double>> after;
    tag_t reloadedPort = NULL_TAG, reloadedScalar = NULL_TAG;
    const OM_rog_t group = OM_ask_root_object_group(TAG_ask_pointer_of_tag(loaded));
    // NULL_TAG starts the walk through the part's root object group, and NULL_TAG is also what
    // ends it.
    for (tag_t t = OM_cycle_root_object_group(group, NULL_TAG); t != NULL_TAG;
         t = OM_cycle_root_object_group(group, t)) {
        const Orvo::OM::Object* o = TAG_ask_pointer_of_tag(t);
        if (o->GetClassId() == Orvo::ROUTE_portClassId) reloadedPort = t;
        // Ports, route positions and segments are in the group as well. They, and smart objects
        // without a definition, must be skipped before the next line calls GetClassId on the
        // definition.
        if (!SO_is_so(t) || !SO_ask_parms(t)) continue;
        const int id = SO_ask_parms(t)->GetClassId();
        if (std::find(classes.begin(), classes.end(), id) != classes.end()) after.push_back(values(t));
        if (id == Orvo::SCALAR_port_extension_parms::ThisClassId) reloadedScalar = t;
    }
    std::sort(after.begin(), after.end());
    // Compared exactly, without a tolerance: saving and loading has to bring back the same
    // numbers, and the same number of objects.
    EXPECT_EQ(after, before);

    // The reloaded definitions still read the reloaded port.
    ASSERT_NE(reloadedPort, NULL_TAG);
    ASSERT_NE(reloadedScalar, NULL_TAG);
    // The local data still describes the port as it was before saving, so the edit changes just
    // the extension. A scalar that kept 25 would have its value but not its link to the port.
    d.extension = 40;
    Edit(reloadedPort, d);
    EXPECT_EQ(SCALAR_ask_double(reloadedScalar), 40);
    part = fixturePart;
    CONTEXT_set_work_part(part);
}

// A routing object of another part than the point is kept as it is by a copy (no
// copy of it is looked for), and the source keeps it too; one of the point's own
// part that the paste did not copy is refused with the definition's own code.
TEST_F(RoutingDefinitions, CopiesKeepARoutingObjectOfAnotherPart) {
    const double at[3] = {1, 0, 0}, end[3] = {2, 0, 0};
    testsupport::ScratchPart other{"routing_copy_other_part.prt"};
    const tag_t route = ROUTE_create_position(other.Tag(), at);
    const tag_t segment = ROUTE_create_segment(other.Tag(), at, end);
    const tag_t ownSegment = ROUTE_create_segment(part, at, end);
    CONTEXT_set_work_part(part);
    // Handles the two kinds of point used here. The final static_cast is unchecked, so a point
    // with any other definition must not be passed in.
    const auto Routing = [](tag_t point) {
        const Orvo::SO_parms* parms = SO_ask_parms(point);
        if (const auto* r = dynamic_cast<const Orvo::POINT_at_route_pos_parms*>(parms)) return r->ask_route_object();
        return static_cast<const Orvo::POINT_at_segment_end_parms*>(parms)->ask_segment();
    };
    struct Case {
        const char* what;
        tag_t point, routing;
    };
    const Case cases[] = {
        {"route position", POINT_create_at_route_pos(part, SO_update_within_modeling, route, NULL_TAG), route},
        {"segment end", POINT_create_at_segment_end(part, SO_update_within_modeling, segment, 1), segment},
    };
    for (const Case& c : cases) {
        Orvo::CMCP_closure* closure = CMCP_create_closure(false);
        tag_t copy = NULL_TAG;
        // No map entry is provided for the foreign route position or segment, and still the copy
        // succeeds with no failure registered. For an object of the point's own part the same lack
        // of an entry is a refusal, as shown further down.
        ASSERT_EQ(CMCP_copy_object(closure, c.point, &copy), 0) << c.what;
        ASSERT_NE(copy, NULL_TAG) << c.what;
        EXPECT_EQ(Routing(copy), c.routing) << c.what;
        EXPECT_EQ(Routing(c.point), c.routing) << c.what;
        EXPECT_TRUE(CMCP_ask_paste_failures(closure).empty()) << c.what;
        CMCP_delete_closure(closure);
    }

    const tag_t own = POINT_create_at_segment_end(part, SO_update_within_modeling, ownSegment, 0);
    Orvo::CMCP_closure* closure = CMCP_create_closure(false);
    tag_t copy = NULL_TAG;
    // This segment lies in the same part as the point, so its copy is looked for and not found.
    // The expected code 674453 belongs to the segment-end definition; a route-position point
    // registers 674418 in the same situation.
    EXPECT_NE(CMCP_copy_object(closure, own, &copy), 0);
    const std::vector<CMCP_paste_failure_s> failures = CMCP_ask_paste_failures(closure);
    ASSERT_FALSE(failures.empty());
    EXPECT_EQ(failures.front().code, 674453);
    EXPECT_EQ(failures.front().object, own) << "the source is registered";
    EXPECT_EQ(Routing(own), ownSegment);
    CMCP_delete_closure(closure);

    // A point without its routing object copies without one.
    static_cast<Orvo::POINT_at_segment_end_parms*>(SO_ask_parms(own))->set_segment(NULL_TAG);
    // The same point that was refused above now copies, in a new closure without any map entry:
    // with no segment set there is nothing to look up, and the copy is left without one too.
    closure = CMCP_create_closure(false);
    ASSERT_EQ(CMCP_copy_object(closure, own, &copy), 0);
    ASSERT_NE(copy, NULL_TAG);
    EXPECT_EQ(Routing(copy), NULL_TAG);
    EXPECT_TRUE(CMCP_ask_paste_failures(closure).empty());
    CMCP_delete_closure(closure);
}

// Each point follows its routing object at every update.
TEST_F(RoutingDefinitions, PointsFollowTheirRoutingObjects) {
    // The three coordinates all differ between the two positions, so a point that took over only
    // part of the move would be noticed.
    const double at[3] = {1, 2, 3}, moved[3] = {4, 5, 6};
    const tag_t route = ROUTE_create_position(part, at);
    const tag_t point = POINT_create_at_route_pos(part, SO_update_within_modeling, route, NULL_TAG);
    ROUTE_set_position(route, moved);
    UPDATE_do_update();
    ExpectNear(Coordinates(point), {4, 5, 6}, "the moved route position");
}

}  // namespace
