// Planes of a curve's Frenet frame (method Frenet, one section constraint): the
// plane follows its curve and its place along it through update, undo and save
// and load; a section without a plane fails the update and leaves the plane.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "bedrock/om_undo.h"
#include "core/es_arc.h"
#include "core/entity_types.h"
#include "core/es_point.h"
#include "startup/startup.h"
#include "curves/line_definitions.h"
#include "docu/exp.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "docu/update.h"
#include "frames/PLANE.h"
#include "frames/plane.h"
#include "points/point.h"
#include "solidshape/constr_parms.h"
#include "solidshape/constr_plane_methods.h"
#include "testsupport/curve_part.h"
#include "testsupport/expect.h"
#include "testsupport/part.h"

#include "plane_fixture.h"

using namespace Orvo;
using Math::Point3;

namespace {

constexpr double kClose = 1e-9;  // arc-length inversion meets the place to about 1e-10 of the length

// The plane tests' fixture (a part of its own, points, moves, a plane's state)
// with Frenet planes.
class FrenetPlanes : public Planes {
protected:
    // A Frenet plane on the curve at the place that the expression's formula gives.
    tag_t Frenet(tag_t curve, const char* place, bool percent, int subtype, bool reverse = false) {
        CONSTR_MNGMT_data_t data;
        CONSTR_MNGMT_init_data(&data);
        data.method_type = CONSTR_METHOD_FRENET;
        data.num_constraints = data.num_geoms = 1;
        CONSTR_MNGMT_constraint_t& c = data.constraints[0];
        c.geom = curve;
        c.kind = CONSTR_KIND_SECTION;
        c.exp = EXP_create_exp_tag(part.Tag(), place);
        c.value = EXP_ask_value_of_exp_tag(c.exp);
        c.percent = percent ? 1 : 0;
        c.frenet_subtype = subtype;
        c.reverse_section = reverse ? 1 : 0;
        return OM_ask_object_tag(PLANEFactory::from_constraints(part.Tag(), &data, SO_update_within_modeling));
    }
};

}  // namespace

TEST_F(FrenetPlanes, FollowItsCurveAndPlaceThroughUpdateUndoAndReload) {
    const tag_t start = Point(0, 0, 0), end = Point(10, 0, 0);
    const tag_t line = LINE_create_two_points(part.Tag(), SO_update_within_modeling, start, end);
    const tag_t plane = Frenet(line, "place=25", true, CONSTR_FRENET_TANGENT);
    ASSERT_NE(plane, NULL_TAG);
    EXPECT_TRUE(PLANE_is_associative(plane));
    testsupport::ExpectNear3(PLANE_ask_point(plane), 2.5, 0, 0, kClose);
    testsupport::ExpectNear3(PLANE_ask_direction(plane), 1, 0, 0, kClose);

    // The curve turns: the plane goes with it; undo brings it back.
    const OM_undo_mark_t mark = OM_set_undo_mark();
    Move(end, {0, 0, -20});
    testsupport::ExpectNear3(PLANE_ask_point(plane), 0, 0, -5, kClose);
    testsupport::ExpectNear3(PLANE_ask_direction(plane), 0, 0, -1, kClose);
    OM_rollback_to_mark(mark);
    testsupport::ExpectNear3(PLANE_ask_point(plane), 2.5, 0, 0, kClose);
    testsupport::ExpectNear3(PLANE_ask_direction(plane), 1, 0, 0, kClose);

    // A new place along the curve.
    Parms(plane)->SetValue("40");
    UPDATE_do_update();
    testsupport::ExpectNear3(PLANE_ask_point(plane), 4, 0, 0, kClose);

    // Reversed: the place from the curve's end, the normal against the curve.
    CONSTR_MNGMT_data_t data;
    PLANE__ask_data(plane, &data);
    data.constraints[0].reverse_section = 1;
    PLANE__set_data(plane, &data);
    UPDATE_log_entity_to_update(plane);
    UPDATE_do_update();
    testsupport::ExpectNear3(PLANE_ask_point(plane), 6, 0, 0, kClose);
    testsupport::ExpectNear3(PLANE_ask_direction(plane), -1, 0, 0, kClose);

    // Saved and loaded, the plane still solves on its curve.
    const std::vector<double> saved = State(plane);
    const tag_t reopened = part.SaveAndReopen();
    CONTEXT_set_root_part_quiet(reopened);
    RM_type_cycle_s cycle{};
    RM_start_type_cycle_in_part(reopened, ES_PLANE_TYPE, &cycle);
    const tag_t loaded = RM_next_entity_by_type(&cycle);
    ASSERT_NE(loaded, NULL_TAG);
    EXPECT_EQ(State(loaded), saved);
    Parms(loaded)->SetValue("90");
    UPDATE_do_update();
    testsupport::ExpectNear3(PLANE_ask_point(loaded), 1, 0, 0, kClose);
    testsupport::ExpectNear3(PLANE_ask_direction(loaded), -1, 0, 0, kClose);
}

// The osculating plane of an arc is the arc's own plane; of a straight curve
// there is none. A place off the curve, or one that is no number, has no plane
// either: the update fails and the plane stays where it was.
TEST_F(FrenetPlanes, ASectionWithoutAPlaneFailsTheUpdateAndLeavesThePlane) {
    const double arcData[6] = {0.0, M_PI, 1, 2, 3, 5};  // half circle about (1, 2, 3) in z = 3
    tag_t arc = NULL_TAG;
    ES_create_arc_in_part(part.Tag(), arcData, NULL_TAG, &arc);
    const tag_t osculating = Frenet(arc, "onArc=50", true, CONSTR_FRENET_BINORMAL);
    testsupport::ExpectNear3(PLANE_ask_point(osculating), 1, 7, 3, kClose);
    testsupport::ExpectNear3(PLANE_ask_direction(osculating), 0, 0, 1, kClose);

    const tag_t start = Point(0, 0, 0), end = Point(10, 0, 0);
    const tag_t line = LINE_create_two_points(part.Tag(), SO_update_within_modeling, start, end);
    const tag_t plane = Frenet(line, "along=3", false, CONSTR_FRENET_TANGENT);
    const std::vector<double> before = State(plane);
    testsupport::ExpectNear3(PLANE_ask_point(plane), 3, 0, 0, kClose);

    // The record names the place as a plain value: an expression has a finite value or none.
    auto set = [&](double place, int subtype) {
        CONSTR_MNGMT_data_t data;
        PLANE__ask_data(plane, &data);
        data.constraints[0].exp = NULL_TAG;
        data.constraints[0].value = place;
        data.constraints[0].frenet_subtype = subtype;
        PLANE__set_data(plane, &data);
    };
    struct Case {
        const char* name;
        double place;
        int subtype;
    };
    for (const Case& k :
         {Case{"beyond the end", 10.5, CONSTR_FRENET_TANGENT}, Case{"before the start", -1, CONSTR_FRENET_TANGENT},
          Case{"no number", testsupport::kNaN, CONSTR_FRENET_TANGENT},
          Case{"infinite", testsupport::kInf, CONSTR_FRENET_NORMAL},
          Case{"osculating plane of a line", 3, CONSTR_FRENET_BINORMAL},
          Case{"rectifying plane of a line", 3, CONSTR_FRENET_NORMAL}}) {
        SCOPED_TRACE(k.name);
        set(k.place, k.subtype);
        EXPECT_EQ(Parms(plane)->update_so(SO_update_mode_normal), SO_update_failed);
        EXPECT_EQ(State(plane), before);
    }
    // Back on the curve it solves again.
    set(7, CONSTR_FRENET_TANGENT);
    EXPECT_EQ(Parms(plane)->update_so(SO_update_mode_normal), SO_update_changed);
    testsupport::ExpectNear3(PLANE_ask_point(plane), 7, 0, 0, kClose);
}
