// The route-offset point (its expression, references and exports) and the port
// extension scalar (its port, frame and assembly context), and ports given
// through occurrences.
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

#include "routing_fixture.h"

using Orvo::Math::Point3;
using Orvo::Math::Vector3;
using testsupport::CodeOf;
using namespace routingtest;

namespace {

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
    // As many expressions as before, but another one: the reference follows too.
    POINT_route_offset_set_data(point, origin, along, "len");
    UPDATE_do_update();
    ASSERT_EQ(OM_ask_array_length(parms, Orvo::POINT_route_offset_parms::referenced_exp_varsAttId), 1);
    EXPECT_EQ(OM_ask_tag_elem(parms, Orvo::POINT_route_offset_parms::referenced_exp_varsAttId, 0), len);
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
    // A port without a back extension gives 0, a length like any other.
    d.back_extension = 0;
    Edit(port, d);
    EXPECT_EQ(SCALAR_ask_double(back), 0);
    EXPECT_NE(SO_ask_last_update_status(back), SO_update_failed);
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
        {"a point without definition", origin, false},
        {"a point of another definition", POINT_create_extract(part, SO_update_within_modeling, origin, NULL_TAG),
         false},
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
