// Points, directions and scalars driven by routing objects: each definition
// against its port, route position or segment, through update, undo, save and
// load; the port-rotate derivations and the kept direction under flip; failed
// routing queries keeping the old value; wrong classes refused with nothing
// made; the route-offset point's expression, referenced expressions and exports.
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

using Orvo::Math::Point3;
using Orvo::Math::Vector3;
using testsupport::CodeOf;

namespace {

constexpr double kExact = 1e-12;

ROUTE_port_data_s PortAlong(const Vector3& align, const Point3& at = {1, 2, 3}) {
    ROUTE_port_data_s d{};
    d.position[0] = at.x, d.position[1] = at.y, d.position[2] = at.z;
    d.align[0] = align.x, d.align[1] = align.y, d.align[2] = align.z;
    d.engaged[0] = at.x + 1, d.engaged[1] = at.y, d.engaged[2] = at.z;
    d.extension = 25;
    d.back_extension = 7;
    return d;
}

Point3 Coordinates(tag_t point) {
    Point3 p;
    ES_ask_coordinates_of_point(point, p.data());
    return p;
}

void ExpectNear(const Vector3& a, const Vector3& b, const char* what) {
    EXPECT_NEAR(a.x, b.x, kExact) << what;
    EXPECT_NEAR(a.y, b.y, kExact) << what;
    EXPECT_NEAR(a.z, b.z, kExact) << what;
}
void ExpectNear(const Point3& a, const Point3& b, const char* what) {
    ExpectNear(Vector3{a.x, a.y, a.z}, Vector3{b.x, b.y, b.z}, what);
}

class RoutingDefinitions : public testsupport::GeneralSplineTest {
protected:
    void TearDown() override {
        ROUTE_clear_post_update_log();
        GeneralSplineTest::TearDown();
    }
    tag_t Port(const ROUTE_port_data_s& d) { return ROUTE_create_port(part, d); }
    void Edit(tag_t port, const ROUTE_port_data_s& d) {
        ROUTE_set_port(port, d);
        UPDATE_do_update();
    }
};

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
    ASSERT_EQ(UNDO_ZW_set_mark(UNDO_ZW_visible, "turn", &mark), UNDO_ZW_ERROR_none);
    d.align[0] = 3, d.align[2] = 0;
    Edit(port, d);
    ExpectNear(DIRR_ask_direction(plain), {1, 0, 0}, "after the edit");
    ExpectNear(DIRR_ask_direction(flipped), {-1, 0, 0}, "flipped after the edit");
    ASSERT_EQ(UNDO_ZW_undo_to_mark(mark, nullptr), UNDO_ZW_ERROR_none);
    ExpectNear(DIRR_ask_direction(plain), {0, 0, 1}, "after undo");

    // A zero alignment is no direction: the old one stays, the update fails.
    d.align[0] = d.align[1] = d.align[2] = 0;
    Edit(port, d);
    ExpectNear(DIRR_ask_direction(plain), {0, 0, 1}, "zero alignment");
    EXPECT_EQ(SO_ask_last_update_status(plain), SO_update_failed);
}

TEST_F(RoutingDefinitions, TheCollectionMethodsMakeRoutingObjectsInTheOlderBuild) {
    const tag_t port = Port(PortAlong({0, 1, 0}));
    tag_t direction = NULL_TAG;
    ASSERT_EQ(JAX_DIRECTION_COLLECTION_create_direction_from_port_align(part, port, 1, JA_SMART_OBJECT_update_option(1),
                                                                        &direction),
              0);
    EXPECT_EQ(SO_ask_parms(direction)->GetClassId(), Orvo::DIRR_from_port_align_parms::ThisClassId);
    ExpectNear(DIRR_ask_direction(direction), {0, -1, 0}, "a sense other than 0 flips");
    const double at[3] = {3, 2, 1};
    tag_t point = NULL_TAG;
    ASSERT_EQ(JAX_POINT_COLLECTION_create_point_at_route_position(part, ROUTE_create_position(part, at), NULL_TAG,
                                                                  JA_SMART_OBJECT_update_option(1), &point),
              0);
    ExpectNear(Coordinates(point), {3, 2, 1}, "at the route position");
}

TEST_F(RoutingDefinitions, PortRotationTakesTheVectorOrDerivesOne) {
    struct Case {
        const char* what;
        Vector3 align;
        bool hasRotate;
        Vector3 rotate, expected;
    };
    const Case cases[] = {
        {"the rotation vector", {0, 0, 1}, true, {0, 5, 0}, {0, 1, 0}},
        {"Z x A", {1, 0, 0}, false, {}, {0, 1, 0}},
        {"X x A when A is along Z", {0, 0, 1}, false, {}, {0, -1, 0}},
        // Z x A no longer than the length tolerance: X x A = (0, -A.z, A.y).
        {"X x A when A is within the tolerance of Z", {0, 1e-8, 1}, false, {}, {0, -1, 1e-8}},
    };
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
    const tag_t port = Port(PortAlong({0, 0, 2}));
    const double start[3] = {0, 0, 0}, end[3] = {0, 4, 0};
    const tag_t segment = ROUTE_create_segment(part, start, end);
    struct Case {
        const char* what;
        tag_t direction;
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
        const Vector3 direction = DIRR_ask_direction(c.direction);
        const Point3 point = DIRR__ask_point(c.direction);
        OM_set_tag(SO_ask_parms(c.direction), c.routingAtt, NULL_TAG);
        UPDATE_log_entity_to_update(c.direction);
        ASSERT_EQ(UPDATE_do_update(), 0) << c.what;
        EXPECT_NE(SO_ask_last_update_status(c.direction), SO_update_failed) << c.what;
        ExpectNear(DIRR_ask_direction(c.direction), direction, c.what);
        ExpectNear(DIRR__ask_point(c.direction), point, c.what);
    }
}

TEST_F(RoutingDefinitions, AKeptRotationDirectionIsNotFlippedAgainAtEachUpdate) {
    ROUTE_port_data_s d = PortAlong({1, 0, 0});
    const tag_t port = Port(d);
    const tag_t plain = DIRR_create_from_port_rotate(part, SO_update_within_modeling, port, false);
    const tag_t flipped = DIRR_create_from_port_rotate(part, SO_update_within_modeling, port, true);
    ExpectNear(DIRR_ask_direction(flipped), {0, -1, 0}, "derived and flipped");
    // The alignment turns: the kept (non-zero) directions stay as they are, over
    // two updates.
    for (int update = 0; update < 2; ++update) {
        d.align[0] = 0, d.align[1] = 1;
        Edit(port, d);
        ExpectNear(DIRR_ask_direction(plain), {0, 1, 0}, "kept");
        ExpectNear(DIRR_ask_direction(flipped), {0, -1, 0}, "kept under flip");
    }
}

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
    ROUTE_set_segment(segment, collapsed, collapsed);
    UPDATE_do_update();
    ExpectNear(Coordinates(p1), {0, 0, 0}, "end of the collapsed segment");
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
        if (auto* r = dynamic_cast<Orvo::POINT_at_route_pos_parms*>(definition)) r->set_route_object(NULL_TAG);
        if (auto* e = dynamic_cast<Orvo::POINT_at_segment_end_parms*>(definition)) e->set_segment(NULL_TAG);
        if (auto* a = dynamic_cast<Orvo::POINT_on_port_align_parms*>(definition)) a->set_route_object(NULL_TAG);
        // The first route-offset point loses its origin, the second its vector.
        if (auto* o = dynamic_cast<Orvo::POINT_route_offset_parms*>(definition))
            point == points[3] ? o->set_origin(NULL_TAG) : o->set_vector(NULL_TAG);
        UPDATE_log_entity_to_update(point);
        ASSERT_EQ(UPDATE_do_update(), 0);
        EXPECT_NE(SO_ask_last_update_status(point), SO_update_failed);
        ExpectNear(Coordinates(point), before, "kept");
    }
}

// A segment or route position given through an occurrence is read as its
// prototype: the ends and the position are the prototype's, with no frame applied.
TEST_F(RoutingDefinitions, ARoutingObjectSeenThroughAnOccurrenceIsItsPrototype) {
    const double start[3] = {0, 0, 0}, end[3] = {0, 4, 0}, at[3] = {3, 2, 1};
    const tag_t segment = ROUTE_create_segment(part, start, end);
    const tag_t route = ROUTE_create_position(part, at);
    testsupport::ScratchPart assembly{"routing_occurrence_assembly.prt"};
    const tag_t segmentOcc = testsupport::OccurrenceIn(assembly.Tag(), part, segment, 100);
    const tag_t routeOcc = testsupport::OccurrenceIn(assembly.Tag(), part, route, 100);
    ASSERT_NE(segmentOcc, NULL_TAG);
    ASSERT_NE(routeOcc, NULL_TAG);
    const tag_t in = assembly.Tag();
    const tag_t direction = DIRR_create_from_segment_end(in, SO_update_within_modeling, segmentOcc, 1, false);
    ExpectNear(DIRR_ask_direction(direction), {0, 1, 0}, "direction at the end");
    ExpectNear(DIRR__ask_point(direction), {0, 4, 0}, "direction's point");
    ExpectNear(Coordinates(POINT_create_at_segment_end(in, SO_update_within_modeling, segmentOcc, 1)), {0, 4, 0},
               "segment end");
    ExpectNear(Coordinates(POINT_create_at_route_pos(in, SO_update_within_modeling, routeOcc, NULL_TAG)), {3, 2, 1},
               "route position");
    CONTEXT_set_work_part(part);
}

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

TEST_F(RoutingDefinitions, WrongRoutingClassesAreRefusedAndNothingIsMade) {
    const double at[3] = {0, 0, 0}, end[3] = {1, 0, 0};
    const tag_t route = ROUTE_create_position(part, at);
    const tag_t segment = ROUTE_create_segment(part, at, end);
    const tag_t distance = Scalar(1);
    const std::size_t objects = OM_ask_object_count();
    struct Case {
        const char* what;
        std::function<void()> call;
        tag_t given;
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
    };
    for (const Case& c : cases) {
        const std::string text = testsupport::RaisedText(Orvo::Error::kInternalErrorCode, c.call);
        // The object's class name and its tag, then the class it should be.
        const std::string expected = std::string(OM_ask_class_name(TAG_ask_pointer_of_tag(c.given)->GetClassId())) +
                                     " " + std::to_string(c.given) + " is not of class " + c.className;
        EXPECT_NE(text.find(expected), std::string::npos) << c.what << ": " << text;
        EXPECT_EQ(OM_ask_object_count(), objects) << c.what;
    }
    // A class that did not register (class id 0) makes nothing.
    const tag_t port = Port(PortAlong({1, 0, 0}));
    const std::size_t withPort = OM_ask_object_count();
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
    const tag_t origin = PointAt({0, 0, 0}), along = Direction({1, 0, 0});
    const testsupport::RefusalCase failed[] = {
        {"a port without alignment",
         [&] { DIRR_create_from_port_align(part, SO_update_within_modeling, unaligned, false); },
         [] { return std::vector<double>{double(OM_ask_object_count())}; }},
        {"an offset that does not evaluate",
         [&] { POINT_create_route_offset(part, SO_update_within_modeling, origin, along, "nosuchname"); },
         [] { return std::vector<double>{double(OM_ask_object_count())}; }},
    };
    testsupport::ExpectRefusedChangingNothing(failed, LEGACY_ERR_ROUTING_FAILED);
}

TEST_F(RoutingDefinitions, RoutingObjectsRefuseDataThatIsNotFinite) {
    ROUTE_port_data_s d = PortAlong({1, 0, 0});
    const tag_t port = Port(d);
    const double start[3] = {0, 0, 0}, bad[3] = {0, testsupport::kNaN, 0};
    const tag_t segment = ROUTE_create_segment(part, start, start);
    auto state = [&] {
        double p[3] = {0, 0, 0}, length = 0;
        ES_ROUTE_ask_port_position(port, p);
        double a = 0, b = 0, end[3] = {0, 0, 0}, dir[3] = {0, 0, 0};
        ROUTE_ask_port_extension_length(port, &length);
        ROUTE_ask_segment_end_props(segment, 1, &a, &b, end, dir);
        return std::vector<double>{p[0], p[1], p[2], length, end[0], end[1], end[2]};
    };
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
    ROUTE_set_segment_curve(segment, line);
    ROUTE_set_segment_end_objects(segment, both, kinds, both);
    tag_t ends[2] = {NULL_TAG, NULL_TAG};
    auto segmentState = [&] {
        tag_t objects[2] = {NULL_TAG, NULL_TAG};
        ES_ROUTE_ask_segment_end_objs(line, objects);
        return std::vector<double>{double(ROUTE_is_segment(line)), double(objects[0]), double(objects[1])};
    };
    testsupport::ScratchPart other("routing_other_part");
    CONTEXT_set_work_part(part);
    tag_t elsewhere = NULL_TAG;
    ES_create_point_in_part(other.Tag(), lineEnds, &elsewhere);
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
    int kind = 9;
    tag_t derived = port;
    ES_ROUTE_ask_rte_derive(elsewhere, &kind, &derived);
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(derived, NULL_TAG);
}

TEST_F(RoutingDefinitions, PointOnPortAlignmentFollowsTheDistance) {
    const tag_t port = Port(PortAlong({0, 0, 1}));
    const tag_t distance = SCALAR_create_exp(part, SO_update_within_modeling, EXP_create_exp_tag(part, "d=5"), 1);
    const tag_t point = POINT_create_on_port_align(part, SO_update_within_modeling, port, distance);
    ExpectNear(Coordinates(point), {2, 2, 8}, "engaged position plus 5 along the alignment");
    EXPECT_EQ(EXP_edit_exp_tag(EXP_ask_exp_tag_of_var(part, "d"), "-1"), 0);
    UPDATE_do_update();
    ExpectNear(Coordinates(point), {2, 2, 2}, "after the distance changed");
    // The alignment vector as the port gives it, each coordinate in its place.
    const tag_t slanted = Port(PortAlong({1, 2, 3}));
    ExpectNear(Coordinates(POINT_create_on_port_align(part, SO_update_within_modeling, slanted, Scalar(2))), {4, 6, 9},
               "engaged position plus 2 times (1, 2, 3)");
}

TEST_F(RoutingDefinitions, RouteOffsetEvaluatesItsExpressionAndKeepsItsReferences) {
    const tag_t origin = PointAt({1, 1, 1});
    const tag_t along = Direction({0, 1, 0});
    const tag_t len = EXP_create_exp_tag(part, "len=4");
    CONTEXT_set_work_part(part);
    const tag_t point = POINT_create_route_offset(NULL_TAG, SO_update_within_modeling, origin, along,
                                                  "len*2+MAX_PATH_STOCK_DIA");
    EXPECT_EQ(PART_ask_part_of_object(point), part) << "part 0 is the work part";
    ExpectNear(Coordinates(point), {1, 9, 1}, "origin + (2 len + 0) along y");
    EXPECT_TRUE(POINT_is_route_offset(point));
    EXPECT_FALSE(POINT_is_route_offset(origin));
    EXPECT_FALSE(POINT_is_route_offset(NULL_TAG));
    EXPECT_TRUE(POINT_route_offset_is_max_stock_dia_referenced(point));
    const auto* parms = static_cast<const Orvo::POINT_route_offset_parms*>(SO_ask_parms(point));
    ASSERT_EQ(OM_ask_array_length(parms, Orvo::POINT_route_offset_parms::referenced_exp_varsAttId), 2);
    std::vector<tag_t> refs = {OM_ask_tag_elem(parms, Orvo::POINT_route_offset_parms::referenced_exp_varsAttId, 0),
                               OM_ask_tag_elem(parms, Orvo::POINT_route_offset_parms::referenced_exp_varsAttId, 1)};
    EXPECT_NE(std::find(refs.begin(), refs.end(), len), refs.end());

    // The stock diameter takes part; the data round-trip through the exports.
    POINT_route_offset_set_max_path_stock_dia_val(point, 3);
    UPDATE_do_update();
    ExpectNear(Coordinates(point), {1, 12, 1}, "with the stock diameter");
    double value = 0;
    POINT_route_offset_ask_max_path_stock_dia_val(point, &value);
    EXPECT_EQ(value, 3);
    EXPECT_EQ(CodeOf([&] { POINT_route_offset_set_max_path_stock_dia_val(point, std::nan("")); }),
              LEGACY_ERR_ROUTING_FAILED);
    POINT_route_offset_ask_max_path_stock_dia_val(point, &value);
    EXPECT_EQ(value, 3);

    POINT_route_offset_set_data(point, origin, along, "len");
    UPDATE_do_update();
    ExpectNear(Coordinates(point), {1, 5, 1}, "new string");
    EXPECT_FALSE(POINT_route_offset_is_max_stock_dia_referenced(point));
    tag_t o = NULL_TAG, v = NULL_TAG;
    char* text = nullptr;
    POINT_route_offset_ask_data(point, &o, &v, &text);
    EXPECT_EQ(o, origin);
    EXPECT_EQ(v, along);
    EXPECT_STREQ(text, "len");
    SM_free(text);

    // A string that does not evaluate keeps the point; an unchanged point with
    // no port children logs nothing for the routing application.
    POINT_route_offset_set_data(point, origin, along, "nosuchname+1");
    UPDATE_do_update();
    ExpectNear(Coordinates(point), {1, 5, 1}, "kept");
    EXPECT_EQ(SO_ask_last_update_status(point), SO_update_failed);
    EXPECT_TRUE(ROUTE_ask_post_update_log().empty());
    EXPECT_EQ(CodeOf([&] { POINT_route_offset_ask_data(origin, &o, &v, &text); }), LEGACY_ERR_ROUTING_FAILED);

    // An unchanged point logs only port children: a point taken from it is none.
    const tag_t child = POINT_create_extract(part, SO_update_within_modeling, point, NULL_TAG);
    POINT_route_offset_set_data(point, origin, along, "1");
    UPDATE_do_update();
    ASSERT_NE(SO_ask_last_update_status(point), SO_update_failed);
    ExpectNear(Coordinates(child), {1, 2, 1}, "the child follows");
    UPDATE_log_entity_to_update(point);
    UPDATE_do_update();
    EXPECT_TRUE(ROUTE_ask_post_update_log().empty());

    // Another expression in place of the one referenced: the references follow.
    const tag_t wid = EXP_create_exp_tag(part, "wid=1");
    POINT_route_offset_set_data(point, origin, along, "wid");
    UPDATE_do_update();
    ExpectNear(Coordinates(point), {1, 2, 1}, "the other expression");
    ASSERT_EQ(OM_ask_array_length(parms, Orvo::POINT_route_offset_parms::referenced_exp_varsAttId), 1);
    EXPECT_EQ(OM_ask_tag_elem(parms, Orvo::POINT_route_offset_parms::referenced_exp_varsAttId, 0), wid);
}

TEST_F(RoutingDefinitions, PortExtensionScalarReadsTheExtensionOrTheBackExtension) {
    ROUTE_port_data_s d = PortAlong({1, 0, 0});
    const tag_t port = Port(d);
    EXPECT_EQ(SCALAR_create_port_extension(part, NULL_TAG, NULL_TAG, false), NULL_TAG);
    const tag_t forward = SCALAR_create_port_extension(NULL_TAG, port, NULL_TAG, false);
    const tag_t back = SCALAR_create_port_extension(part, port, NULL_TAG, true);
    EXPECT_EQ(SCALAR_ask_double(forward), 25);
    EXPECT_EQ(SCALAR_ask_double(back), 7);
    tag_t frame = 1;
    EXPECT_EQ(static_cast<const Orvo::SCALAR_port_extension_parms*>(SO_ask_parms(forward))->ask_port(&frame), port);
    EXPECT_EQ(static_cast<const Orvo::SCALAR_port_extension_parms*>(SO_ask_parms(forward))->ask_port(nullptr), port)
        << "no frame asked for";
    EXPECT_EQ(frame, NULL_TAG);
    // Its defining data: the port and the frame, one each.
    tag_t *parents = nullptr, *frames = nullptr;
    EXPECT_EQ(static_cast<Orvo::SCALAR_port_extension_parms*>(SO_ask_parms(forward))
                  ->ask_extract_defining_data(&parents, &frames),
              1);
    ASSERT_NE(parents, nullptr);
    ASSERT_NE(frames, nullptr);
    EXPECT_EQ(parents[0], port);
    EXPECT_EQ(frames[0], NULL_TAG);
    SM_free(parents);
    SM_free(frames);
    d.extension = 30;
    Edit(port, d);
    EXPECT_EQ(SCALAR_ask_double(forward), 30);
}

// A port of a component placed in the work part: without a frame of the caller's,
// the scalar stores the port's prototype with a new assembly-context frame from the
// work occurrence to the component's occurrence, and answers the port's occurrence
// through it; a frame the caller passes is the one stored.
TEST_F(RoutingDefinitions, PortExtensionScalarOfAnOccurrenceKeepsItsAssemblyContextFrame) {
    const tag_t port = Port(PortAlong({1, 0, 0}));
    testsupport::ScratchPart assembly{"routing_port_extension_assembly.prt"};
    const tag_t portOcc = testsupport::OccurrenceIn(assembly.Tag(), part, port, 100);
    ASSERT_NE(portOcc, NULL_TAG);
    CONTEXT_set_work_part(assembly.Tag());
    CONTEXT_set_root_part_quiet(assembly.Tag());
    const auto Parms = [](tag_t scalar) {
        return static_cast<const Orvo::SCALAR_port_extension_parms*>(SO_ask_parms(scalar));
    };

    const tag_t made = SCALAR_create_port_extension(assembly.Tag(), portOcc, NULL_TAG, false);
    // The new frame waits for the next update, the scalar with it.
    UPDATE_do_update();
    tag_t frame = NULL_TAG;
    EXPECT_EQ(Parms(made)->ask_port(&frame), portOcc);
    ASSERT_NE(frame, NULL_TAG);
    EXPECT_EQ(OM_ask_tag(SO_ask_parms(made), Orvo::SCALAR_port_extension_parms::portAttId), port);
    EXPECT_EQ(SCALAR_ask_double(made), 25);
    // Its defining data: the stored port and the frame, one each.
    tag_t *ports = nullptr, *frames = nullptr;
    ASSERT_EQ(const_cast<Orvo::SCALAR_port_extension_parms*>(Parms(made))->ask_extract_defining_data(&ports, &frames),
              1);
    EXPECT_EQ(ports[0], port);
    EXPECT_EQ(frames[0], frame);
    SM_free(ports);
    SM_free(frames);

    const tag_t given = SCALAR_create_port_extension(assembly.Tag(), portOcc, frame, true);
    UPDATE_do_update();
    tag_t again = NULL_TAG;
    EXPECT_EQ(Parms(given)->ask_port(&again), portOcc);
    EXPECT_EQ(again, frame);
    EXPECT_EQ(SCALAR_ask_double(given), 7);

    // Once the frame's context is no longer fully loaded, the port meant is none
    // and the evaluation fails, the value kept.
    OM_delete_object(TAG_ask_pointer_of_tag(XFORM_ask_assy_context_of_xform(frame)));
    ASSERT_FALSE(XFORM_assy_context_is_fully_loaded(frame));
    tag_t still = NULL_TAG;
    EXPECT_EQ(Parms(made)->ask_port(&still), NULL_TAG);
    EXPECT_EQ(still, frame);
    double value = 0;
    auto* definition = static_cast<Orvo::SCALAR_port_extension_parms*>(SO_ask_parms(made));
    EXPECT_EQ(definition->evaluate_scalar_parms(static_cast<SO_update_mode_t>(0), 12.5, &value), 1);
    EXPECT_EQ(value, 12.5);
    CONTEXT_set_work_part(part);
    CONTEXT_set_root_part_quiet(part);
}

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
    const std::vector<CMCP_paste_failure_s> failures = CMCP_ask_paste_failures(closure);
    ASSERT_FALSE(failures.empty());
    EXPECT_EQ(failures.front().code, 674418);
    EXPECT_EQ(routeOf(point), route) << "the source keeps its routing object";
    CMCP_delete_closure(closure);

    // With the route position's copy in the map, the copy reads it.
    closure = CMCP_create_closure(false);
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
        closure = CMCP_create_closure(false);
        auto* definition = static_cast<Orvo::POINT_extract_parms*>(SO_ask_parms(made));
        EXPECT_NE(definition->copy(made, nullptr, NULL_TAG), 0) << code;
        const std::vector<CMCP_paste_failure_s> refused = CMCP_ask_paste_failures(closure);
        ASSERT_EQ(refused.size(), 1u) << code;
        EXPECT_EQ(refused.front().code, code);
        EXPECT_EQ(refused.front().object, made) << code;
        CMCP_delete_closure(closure);
    }
    EXPECT_EQ(routeOf(point), route);
}

TEST_F(RoutingDefinitions, EveryDefinitionSavesReloadsAndFollowsItsObjectAfterwards) {
    const tag_t fixturePart = part;
    testsupport::ScratchPart scratch("routing_definitions");
    part = scratch.Tag();
    ROUTE_port_data_s d = PortAlong({0, 1, 0});
    const tag_t port = Port(d);
    const double at[3] = {4, 5, 6}, end[3] = {4, 5, 9};
    const tag_t route = ROUTE_create_position(part, at);
    const tag_t segment = ROUTE_create_segment(part, at, end);
    EXP_create_exp_tag(part, "len=2");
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
    for (tag_t t : made) {
        before.push_back(values(t));
        classes.push_back(SO_ask_parms(t)->GetClassId());
    }
    std::sort(before.begin(), before.end());

    const tag_t loaded = scratch.SaveAndReopen();
    part = loaded;
    CONTEXT_set_work_part(loaded);
    std::vector<std::vector<double>> after;
    tag_t reloadedPort = NULL_TAG, reloadedScalar = NULL_TAG;
    const OM_rog_t group = OM_ask_root_object_group(TAG_ask_pointer_of_tag(loaded));
    for (tag_t t = OM_cycle_root_object_group(group, NULL_TAG); t != NULL_TAG;
         t = OM_cycle_root_object_group(group, t)) {
        const Orvo::OM::Object* o = TAG_ask_pointer_of_tag(t);
        if (o->GetClassId() == Orvo::ROUTE_portClassId) reloadedPort = t;
        if (!SO_is_so(t) || !SO_ask_parms(t)) continue;
        const int id = SO_ask_parms(t)->GetClassId();
        if (std::find(classes.begin(), classes.end(), id) != classes.end()) after.push_back(values(t));
        if (id == Orvo::SCALAR_port_extension_parms::ThisClassId) reloadedScalar = t;
    }
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before);

    // The reloaded definitions still read the reloaded port.
    ASSERT_NE(reloadedPort, NULL_TAG);
    ASSERT_NE(reloadedScalar, NULL_TAG);
    d.extension = 40;
    Edit(reloadedPort, d);
    EXPECT_EQ(SCALAR_ask_double(reloadedScalar), 40);
    part = fixturePart;
    CONTEXT_set_work_part(part);
}

// The route-offset exports take the point's prototype and answer only for a
// route-offset definition; any other point, or no point, is refused with nothing
// changed.
TEST_F(RoutingDefinitions, RouteOffsetExportsTakeOnlyRouteOffsetPoints) {
    const tag_t origin = PointAt({1, 1, 1});
    const tag_t along = Direction({0, 1, 0});
    const tag_t point = POINT_create_route_offset(part, SO_update_within_modeling, origin, along, "2");
    testsupport::ScratchPart assembly{"routing_offset_assembly.prt"};
    const tag_t occurrence = testsupport::OccurrenceIn(assembly.Tag(), part, point, 100);
    ASSERT_NE(occurrence, NULL_TAG);
    CONTEXT_set_work_part(part);
    struct Case {
        const char* what;
        tag_t given;
        bool expected;
    };
    const Case cases[] = {
        {"the route-offset point", point, true},
        {"its occurrence", occurrence, true},
        {"a point of another definition", origin, false},
        {"a direction", along, false},
        {"an expression", EXP_create_exp_tag(part, "w=1"), false},
        {"no point", NULL_TAG, false},
    };
    for (const Case& c : cases) EXPECT_EQ(POINT_is_route_offset(c.given), c.expected) << c.what;

    // Read through the occurrence: the prototype's data; written through it, the
    // prototype is logged for update and moves.
    tag_t o = NULL_TAG, v = NULL_TAG;
    POINT_route_offset_ask_data(occurrence, &o, &v, nullptr);
    EXPECT_EQ(o, origin);
    EXPECT_EQ(v, along);
    POINT_route_offset_set_data(occurrence, origin, along, "MAX_PATH_STOCK_DIA");
    UPDATE_do_update();
    ExpectNear(Coordinates(point), {1, 1, 1}, "no stock diameter yet");
    POINT_route_offset_set_max_path_stock_dia_val(occurrence, 2);
    UPDATE_do_update();
    ExpectNear(Coordinates(point), {1, 3, 1}, "set through the occurrence");

    double value = 0;
    char* text = nullptr;
    const auto state = [&] {
        const Point3 p = Coordinates(origin);
        return std::vector<double>{p.x, p.y, p.z, double(POINT_is_route_offset(origin))};
    };
    const testsupport::RefusalCase refused[] = {
        {"ask data", [&] { POINT_route_offset_ask_data(origin, &o, &v, &text); }, state},
        {"set data", [&] { POINT_route_offset_set_data(origin, origin, along, "1"); }, state},
        {"ask the stock diameter", [&] { POINT_route_offset_ask_max_path_stock_dia_val(origin, &value); }, state},
        {"set the stock diameter", [&] { POINT_route_offset_set_max_path_stock_dia_val(origin, 2); }, state},
        {"is the stock diameter referenced", [&] { POINT_route_offset_is_max_stock_dia_referenced(origin); }, state},
        {"set data of no point", [&] { POINT_route_offset_set_data(NULL_TAG, origin, along, "1"); }, state},
    };
    testsupport::ExpectRefusedChangingNothing(refused, LEGACY_ERR_ROUTING_FAILED);
    EXPECT_EQ(text, nullptr);

    // A null string is stored as an empty one, which evaluates to nothing: the
    // point stays and its update fails.
    POINT_route_offset_set_data(point, origin, along, nullptr);
    UPDATE_do_update();
    POINT_route_offset_ask_data(point, nullptr, nullptr, &text);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "");
    SM_free(text);
    ExpectNear(Coordinates(point), {1, 3, 1}, "kept");
    EXPECT_EQ(SO_ask_last_update_status(point), SO_update_failed);
}

// A port extension scalar is a length; without its port it keeps its value and its
// update succeeds.
TEST_F(RoutingDefinitions, PortExtensionScalarIsALengthAndKeepsItsValueWithoutItsPort) {
    ROUTE_port_data_s d = PortAlong({1, 0, 0});
    const tag_t port = Port(d);
    const tag_t scalar = SCALAR_create_port_extension(part, port, NULL_TAG, false);
    EXPECT_EQ(SCALAR_ask_dimensionality(scalar), 1);
    OM_set_tag(SO_ask_parms(scalar), Orvo::SCALAR_port_extension_parms::portAttId, NULL_TAG);
    d.extension = 30;
    Edit(port, d);
    UPDATE_log_entity_to_update(scalar);
    ASSERT_EQ(UPDATE_do_update(), 0);
    EXPECT_NE(SO_ask_last_update_status(scalar), SO_update_failed);
    EXPECT_EQ(SCALAR_ask_double(scalar), 25);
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
    EXPECT_NE(CMCP_copy_object(closure, own, &copy), 0);
    const std::vector<CMCP_paste_failure_s> failures = CMCP_ask_paste_failures(closure);
    ASSERT_FALSE(failures.empty());
    EXPECT_EQ(failures.front().code, 674453);
    EXPECT_EQ(failures.front().object, own) << "the source is registered";
    EXPECT_EQ(Routing(own), ownSegment);
    CMCP_delete_closure(closure);

    // A point without its routing object copies without one.
    static_cast<Orvo::POINT_at_segment_end_parms*>(SO_ask_parms(own))->set_segment(NULL_TAG);
    closure = CMCP_create_closure(false);
    ASSERT_EQ(CMCP_copy_object(closure, own, &copy), 0);
    ASSERT_NE(copy, NULL_TAG);
    EXPECT_EQ(Routing(copy), NULL_TAG);
    EXPECT_TRUE(CMCP_ask_paste_failures(closure).empty());
    CMCP_delete_closure(closure);
}

// Each point follows its routing object at every update.
TEST_F(RoutingDefinitions, PointsFollowTheirRoutingObjects) {
    const double at[3] = {1, 2, 3}, moved[3] = {4, 5, 6};
    const tag_t route = ROUTE_create_position(part, at);
    const tag_t point = POINT_create_at_route_pos(part, SO_update_within_modeling, route, NULL_TAG);
    ROUTE_set_position(route, moved);
    UPDATE_do_update();
    ExpectNear(Coordinates(point), {4, 5, 6}, "the moved route position");
}

// Given through an occurrence, the port of a point on its alignment line is
// stored as its prototype; a port extension scalar gets no assembly-context frame
// when the port's part occurrence is the work occurrence or lies outside it.
TEST_F(RoutingDefinitions, APortGivenThroughAnOccurrenceIsStoredAsItsPrototype) {
    const tag_t port = Port(PortAlong({0, 0, 1}));
    testsupport::ScratchPart assembly{"routing_port_occurrence_assembly.prt"};
    const tag_t portOcc = testsupport::OccurrenceIn(assembly.Tag(), part, port, 100);
    ASSERT_NE(portOcc, NULL_TAG);
    const tag_t point = POINT_create_on_port_align(assembly.Tag(), SO_update_within_modeling, portOcc, Scalar(1));
    EXPECT_EQ(static_cast<const Orvo::POINT_on_port_align_parms*>(SO_ask_parms(point))->ask_route_object(), port);
    ExpectNear(Coordinates(point), {2, 2, 4}, "the prototype's engaged position plus 1 along the alignment");

    // The work occurrence is the port's own part occurrence, or one that does not
    // hold it: no frame either way, the prototype stored.
    const tag_t otherOcc = testsupport::OccurrenceIn(assembly.Tag(), part, port, 200);
    ASSERT_NE(otherOcc, NULL_TAG);
    CONTEXT_set_work_part(assembly.Tag());
    CONTEXT_set_root_part_quiet(assembly.Tag());
    for (const tag_t work : {OCC_ask_part_occurrence(portOcc), OCC_ask_part_occurrence(otherOcc)}) {
        CONTEXT_set_work_occ(work);
        const tag_t scalar = SCALAR_create_port_extension(assembly.Tag(), portOcc, NULL_TAG, false);
        ASSERT_NE(scalar, NULL_TAG);
        tag_t frame = 1;
        EXPECT_EQ(static_cast<const Orvo::SCALAR_port_extension_parms*>(SO_ask_parms(scalar))->ask_port(&frame), port);
        EXPECT_EQ(frame, NULL_TAG);
        EXPECT_EQ(SCALAR_ask_double(scalar), 25);
    }
    CONTEXT_set_work_occ(NULL_TAG);
    CONTEXT_set_work_part(part);
    CONTEXT_set_root_part_quiet(part);
}

}  // namespace
