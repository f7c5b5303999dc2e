// Angles of two objects: hand-worked values of every measuring rule (directions,
// planes against objects, planes against planes, lines by their picked ends),
// the reporting conventions, how lines are stored (also along an extract that
// runs against its line), refusals, a new definition in place, and angles
// that are saved and read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bedrock/memory.h"
#include "bedrock/om.h"
#include "core/caegeom_utility.h"
#include "core/es_angle_parents.h"
#include "core/es_arc.h"
#include "core/es_dirr.h"
#include "core/es_line.h"
#include "core/es_plane.h"
#include "core/es_point.h"
#include "core/interpart.h"
#include "curves/line_services.h"
#include "docu/rm.h"
#include "bedrock/om_undo.h"
#include "docu/update.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "frames/dirr.h"
#include "frames/dplane.h"
#include "scalars/SCALAR.h"
#include "scalars/angle.h"
#include "scalars/distance.h"
#include "scalars/measure_names.h"
#include "scalars/measure_services.h"
#include "scalars/scalar.h"
#include "testsupport/curve_part.h"
#include "testsupport/entities.h"
#include "testsupport/errors.h"
#include "testsupport/log.h"
#include "testsupport/kernel.h"
#include "testsupport/part.h"
#include "timeline/cmcp.h"
#include "timeline/frec.h"
#include "timeline/linked_features.h"
#include "docu/work_part_scope.h"
#include "instances/occ.h"
#include "numera/types.h"
#include "startup/startup.h"
#include "testsupport/assembly.h"
#include "xforms/assy_context_xform.h"
#include "xforms/xform.h"
#include "angle_fixture.h"
#include "base_copy_without_map.h"
#include "measure_frames.h"

using namespace Orvo;

namespace {
using namespace angle_fixture;
}  // namespace
using angle_fixture::TwoObjectAngles;

TEST_F(TwoObjectAngles, HandWorkedValues) {
    struct Case {
        const char* what;
        std::function<tag_t()> make;
        double expected;
    };
    const Case cases[] = {
        {"lines along each other, option 0", [&] { return Angle(LineFromZ(0), Line(5, 5, 5, 5, 5, 7), 0); }, 0},
        {"lines along each other, option 1", [&] { return Angle(LineFromZ(0), Line(5, 5, 5, 5, 5, 7), 1); }, 360},
        {"opposite lines, option 0", [&] { return Angle(LineFromZ(0), Line(5, 5, 7, 5, 5, 5), 0); }, 180},
        {"opposite lines, option 1", [&] { return Angle(LineFromZ(0), Line(5, 5, 7, 5, 5, 5), 1); }, 180},
        {"lines at 40, option 0", [&] { return Angle(LineFromZ(0), LineFromZ(40), 0); }, 40},
        {"lines at 40, option 1", [&] { return Angle(LineFromZ(0), LineFromZ(40), 1); }, 320},
        {"lines at 40 picked at a start, option 0", [&] { return Angle(LineFromZ(0), LineFromZ(40), 0, kAtStart); },
         140},
        // From option 2 on the lines themselves are measured by their picked ends.
        {"lines at 40 by pick data", [&] { return Angle(LineFromZ(0), LineFromZ(40), 2); }, 40},
        {"lines at 40 by pick data, first at its start",
         [&] { return Angle(LineFromZ(0), LineFromZ(40), 2, kAtStart); }, 140},
        {"lines at 40 by pick data, both at their starts",
         [&] { return Angle(LineFromZ(0), LineFromZ(40), 2, kAtStart, kAtStart); }, 40},
        {"lines at 40 by pick data, option 3", [&] { return Angle(LineFromZ(0), LineFromZ(40), 3); }, 320},
        // A plane and a line: the angle between the line and the plane itself.
        {"plane and line 30 from its normal", [&] { return Angle(PlaneFromZ(0), LineFromZ(30), 2); }, 60},
        {"plane and line 120 from its normal", [&] { return Angle(PlaneFromZ(0), LineFromZ(120), 2); }, 150},
        {"line 30 from a plane's normal and the plane", [&] { return Angle(LineFromZ(30), PlaneFromZ(0), 2); }, 60},
        {"plane and line along its normal", [&] { return Angle(PlaneFromZ(0), LineFromZ(0), 2); }, 90},
        // Two planes: 180 minus the angle of their normals.
        {"planes with normals 30 apart", [&] { return Angle(PlaneFromZ(0), PlaneFromZ(30), 2); }, 150},
        {"parallel planes", [&] { return Angle(PlaneFromZ(10), PlaneFromZ(10), 2); }, 0},
        {"facing planes", [&] { return Angle(PlaneFromZ(10), PlaneFromZ(190), 2); }, 180},
        // Datum planes measure as planes do.
        {"datum plane and plane, normals 30 apart", [&] { return Angle(DatumPlaneFromZ(0), PlaneFromZ(30), 2); }, 150},
        {"line 30 from a datum plane's normal", [&] { return Angle(LineFromZ(30), DatumPlaneFromZ(0), 2); }, 60},
        // Scalars of the current version below option 2 take plain planes as
        // planar and measure their normals as they are.
        {"planes with normals 30 apart, option 0", [&] { return Angle(PlaneFromZ(0), PlaneFromZ(30), 0); }, 30},
        {"plane and line 30 from its normal, option 0", [&] { return Angle(PlaneFromZ(0), LineFromZ(30), 0); }, 30},
    };
    for (const Case& c : cases) {
        const tag_t scalar = c.make();
        EXPECT_NEAR(SCALAR_ask_double(scalar), c.expected, 1e-9) << c.what;
        EXPECT_EQ(SCALAR_ask_dimensionality(scalar), SCALAR_dim_angle) << c.what;
    }
}

TEST_F(TwoObjectAngles, LinesAreStoredAsDirectionsAndReportedAsChosen) {
    const tag_t a = LineFromZ(0), b = LineFromZ(90);
    const tag_t scalar = Angle(a, b, 0, kAtStart, kAtEnd);
    tag_t saved[2], chosen[2];
    SCALAR_angle_ask_saved_objects(scalar, &saved[0], &saved[1]);
    SCALAR_angle_ask_objects(scalar, &chosen[0], &chosen[1]);
    ASSERT_TRUE(ES_is_direction(saved[0]));
    ASSERT_TRUE(ES_is_direction(saved[1]));
    EXPECT_EQ(chosen[0], a);
    EXPECT_EQ(chosen[1], b);
    // Picked at its start, the first runs against its line.
    EXPECT_TRUE(DIRR_is_flipped(saved[0]));
    EXPECT_FALSE(DIRR_is_flipped(saved[1]));
    EXPECT_NEAR(ES_ask_direction_vector(saved[0]).z, -1.0, 1e-12);
    int q[2];
    SCALAR_angle_ask_qualifiers(scalar, &q[0], &q[1]);
    EXPECT_EQ(q[0], kAtStart);
    EXPECT_EQ(q[1], kAtEnd);
    // The defining data give the lines too.
    tag_t* parents = nullptr;
    tag_t* transforms = nullptr;
    ASSERT_EQ(static_cast<SCALAR_angle_2_obj_parms*>(SO_ask_parms(scalar))->ask_extract_defining_data(&parents,
                                                                                                      &transforms),
              2);
    EXPECT_EQ(parents[0], a);
    EXPECT_EQ(parents[1], b);
    SM_free(parents);
    SM_free(transforms);

    // A plane is stored as it is; its point and normal are kept from the update.
    const tag_t plane = PlaneFromZ(0);
    const tag_t withPlane = Angle(plane, b, 2);
    SCALAR_angle_ask_saved_objects(withPlane, &saved[0], &saved[1]);
    EXPECT_EQ(saved[0], plane);
    double v0[6], v1[6];
    SCALAR_angle_ask_vectors(withPlane, v0, v1);
    EXPECT_DOUBLE_EQ(v0[0], 1.0);
    EXPECT_DOUBLE_EQ(v0[2], 3.0);
    for (const double* v : {v0, v1}) EXPECT_NEAR(std::hypot(v[3], v[4], v[5]), 1.0, 1e-12);

    // Without an angle definition every query answers zeros.
    const tag_t plain = SCALAR_create_double(part, kOption, 1, 0);
    SCALAR_angle_ask_objects(plain, &chosen[0], &chosen[1]);
    for (int i = 0; i < 6; ++i) v0[i] = v1[i] = 7.0;
    SCALAR_angle_ask_vectors(plain, v0, v1);
    EXPECT_EQ(chosen[0], NULL_TAG);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(v0[i], 0.0) << i;
        EXPECT_EQ(v1[i], 0.0) << i;
    }
    q[0] = q[1] = 7;
    SCALAR_angle_ask_qualifiers(plain, &q[0], &q[1]);
    EXPECT_EQ(q[0], 0);
    EXPECT_EQ(q[1], 0);
}

TEST_F(TwoObjectAngles, RefusesWhatItCannotMeasure) {
    const tag_t line = LineFromZ(0);
    const tag_t notATransform = LineFromZ(10);
    const int qualifiers[2] = {0, 0};
    auto create = [&](tag_t a, tag_t b, tag_t xform) {
        return [=, this] {
            const tag_t objects[2] = {a, b};
            const tag_t transforms[2] = {xform, NULL_TAG};
            SCALAR_create_angle_2_objects(part, kOption, objects, qualifiers, transforms);
        };
    };
    auto nothing = [] { return std::vector<double>{}; };
    const testsupport::RefusalCase cases[] = {
        {"a null object", create(line, NULL_TAG, NULL_TAG), nothing},
        {"a dead object", create(OM_ask_tombstone_tag(), line, NULL_TAG), nothing},
        {"a dead second object", create(line, OM_ask_tombstone_tag(), NULL_TAG), nothing},
        {"a transform that is none", create(line, line, notATransform), nothing},
    };
    testsupport::ExpectRefusedChangingNothing(cases, SCALAR_ERR_INVALID_INPUT);
}

TEST_F(TwoObjectAngles, PickDataOfASleepingLineIsRefused) {
    const tag_t a = LineFromZ(0), b = LineFromZ(40);
    const tag_t scalar = Angle(a, b, 2);
    ASSERT_NEAR(SCALAR_ask_double(scalar), 40.0, 1e-9);
    RM_set_sleep_state(b, true);
    tag_t saved[2];
    SCALAR_angle_ask_saved_objects(scalar, &saved[0], &saved[1]);
    const int code = testsupport::CodeOf(
        [&] { SCALAR_create_angle_2_objects_new(part, kOption, saved, nullptr, nullptr, 2); });
    EXPECT_EQ(code, SCALAR_ERR_SLEEPY_PARENT);
}

TEST_F(TwoObjectAngles, ANewDefinitionKeepsTheOptionAndReleasesItsDirections) {
    const tag_t scalar = Angle(LineFromZ(0), LineFromZ(40), 1);
    tag_t former[2];
    SCALAR_angle_ask_saved_objects(scalar, &former[0], &former[1]);

    // A definition that cannot be made leaves the scalar as it was.
    const tag_t bad[2] = {LineFromZ(10), NULL_TAG};
    EXPECT_EQ(testsupport::CodeOf([&] { SCALAR_angle_set_definition(scalar, kOption, bad, nullptr, nullptr); }),
              SCALAR_ERR_INVALID_INPUT);
    tag_t kept[2];
    SCALAR_angle_ask_saved_objects(scalar, &kept[0], &kept[1]);
    EXPECT_EQ(kept[0], former[0]);
    EXPECT_EQ(kept[1], former[1]);
    EXPECT_NEAR(SCALAR_ask_double(scalar), 320.0, 1e-9);

    const tag_t plane = PlaneFromZ(0);
    const tag_t objects[2] = {plane, PlaneFromZ(30)};
    SCALAR_angle_set_definition(scalar, kOption, objects, nullptr, nullptr);
    tag_t now[2];
    SCALAR_angle_ask_objects(scalar, &now[0], &now[1]);
    EXPECT_EQ(now[0], plane);
    // Option 1 stays: 30 between the normals, reported as 330.
    EXPECT_NEAR(SCALAR_ask_double(scalar), 330.0, 1e-9);
    // The directions the old definition made on its lines go.
    UPDATE_do_update();
    EXPECT_FALSE(RM_is_entity(former[0]));
    EXPECT_FALSE(RM_is_entity(former[1]));
    // Objects that are no directions made on lines stay when a new definition
    // replaces them.
    const tag_t lines[2] = {LineFromZ(0), LineFromZ(40)};
    SCALAR_angle_set_definition(scalar, kOption, lines, nullptr, nullptr);
    UPDATE_do_update();
    EXPECT_TRUE(RM_is_entity(objects[0]));
    EXPECT_TRUE(RM_is_entity(objects[1]));
    // A scalar of another kind has no such definition: refused, left as it is.
    const tag_t value = SCALAR_create_double(part, kOption, 2.5, SCALAR_dim_none);
    EXPECT_EQ(testsupport::CodeOf([&] { SCALAR_angle_set_definition(value, kOption, lines, nullptr, nullptr); }),
              SCALAR_ERR_WRONG_CLASS);
    EXPECT_EQ(SCALAR_ask_double(value), 2.5);
}

// A new definition deletes each former transform of the angle's own (condemned)
// that the new one does not keep at the same place; one kept there stays, and so
// does one that is not the angle's own.
TEST_F(TwoObjectAngles, ANewDefinitionLetsGoOfTheFormerTransformsItDoesNotKeep) {
    const tag_t planes[2] = {PlaneFromZ(0), PlaneFromZ(30)};
    const int qualifiers[2] = {0, 0};
    const tag_t dropped = scalars_test::CondemnedFrame(part), kept = scalars_test::CondemnedFrame(part);
    const tag_t notOwn = scalars_test::IdentityFrame(part);
    const tag_t own[2] = {dropped, kept};
    const tag_t scalar = SCALAR_create_angle_2_objects_new(part, kOption, planes, qualifiers, own, 2);
    const tag_t next[2] = {NULL_TAG, kept};
    SCALAR_angle_set_definition(scalar, kOption, planes, qualifiers, next);
    const tag_t borrowed[2] = {notOwn, NULL_TAG};
    const tag_t other = SCALAR_create_angle_2_objects_new(part, kOption, planes, qualifiers, borrowed, 2);
    SCALAR_angle_set_definition(other, kOption, planes, qualifiers, nullptr);
    UPDATE_do_update();
    EXPECT_FALSE(RM_is_entity(dropped));
    EXPECT_TRUE(RM_is_entity(kept));
    EXPECT_TRUE(RM_is_entity(notOwn));
    EXPECT_NEAR(SCALAR_ask_double(scalar), 150.0, 1e-9);
    EXPECT_NEAR(SCALAR_ask_double(other), 150.0, 1e-9);
}

TEST_F(TwoObjectAngles, FollowsItsObjectsAndGoesBackWithUndo) {
    const tag_t fixed = DIRR_create_doubles(part, kOption, Math::Point3{0, 0, 0}, Math::Vector3{1, 0, 0});
    const tag_t turning = DIRR_create_doubles(part, kOption, Math::Point3{0, 0, 0}, Math::Vector3{1, 1, 0});
    const tag_t scalar = Angle(fixed, turning, 0);
    EXPECT_NEAR(SCALAR_ask_double(scalar), 45.0, 1e-9);
    const OM_undo_mark_t mark = OM_set_undo_mark();
    DIRR_set_direction(turning, Math::Vector3{-1, std::sqrt(3.0), 0});
    UPDATE_log_entity_changed(turning);
    UPDATE_do_update();
    EXPECT_NEAR(SCALAR_ask_double(scalar), 120.0, 1e-9);
    double v0[6], v1[6];
    SCALAR_angle_ask_vectors(scalar, v0, v1);
    EXPECT_NEAR(v1[3], -0.5, 1e-12);
    OM_rollback_to_mark(mark);
    EXPECT_NEAR(SCALAR_ask_double(scalar), 45.0, 1e-9);
}

// The angle lets go of a deleted transform of its own part, slot by slot; an
// object of its own part is no transform and stays.
// Checking builds stop the angle's queries given a null output.
TEST_F(TwoObjectAngles, CheckingBuildsStopQueriesWithANullOutput) {
    const tag_t scalar = Angle(PlaneFromZ(0), PlaneFromZ(30), 2);
    testsupport::CheckingLevel checking(1);
    tag_t t = NULL_TAG;
    int q = 0;
    const std::pair<const char*, std::function<void()>> calls[] = {
        {"object0 != NULL && object1 != NULL", [&] { SCALAR_angle_ask_objects(scalar, nullptr, &t); }},
        {"object0 != NULL && object1 != NULL", [&] { SCALAR_angle_ask_saved_objects(scalar, &t, nullptr); }},
        {"qualifier0 != NULL && qualifier1 != NULL", [&] { SCALAR_angle_ask_qualifiers(scalar, &q, nullptr); }},
        {"xform0 != NULL && xform1 != NULL", [&] { SCALAR_angle_ask_xforms(scalar, nullptr, &t); }},
    };
    for (const auto& [text, call] : calls)
        EXPECT_NE(testsupport::RaisedText(Error::kAssertionFailedCode, call).find(text), std::string::npos) << text;
    // Given both outputs they answer.
    tag_t u = NULL_TAG;
    int r = 0;
    SCALAR_angle_ask_objects(scalar, &t, &u);
    SCALAR_angle_ask_saved_objects(scalar, &t, &u);
    SCALAR_angle_ask_qualifiers(scalar, &q, &r);
    SCALAR_angle_ask_xforms(scalar, &t, &u);
    EXPECT_EQ(u, NULL_TAG);
}

TEST_F(TwoObjectAngles, ADeletedTransformIsLetGo) {
    const tag_t a = DIRR_create_doubles(part, kOption, Math::Point3{0, 0, 0}, Math::Vector3{1, 0, 0});
    const tag_t b = DIRR_create_doubles(part, kOption, Math::Point3{0, 0, 0}, Math::Vector3{0, 1, 0});
    const tag_t frames[2] = {Frame(0, 0, 0), Frame(1, 0, 0)};
    const tag_t objects[2] = {a, b};
    const int qualifiers[2] = {kAtEnd, kAtEnd};
    const tag_t scalar = SCALAR_create_angle_2_objects_new(part, kOption, objects, qualifiers, frames, 0);
    auto* parms = static_cast<SCALAR_angle_2_obj_parms*>(SO_ask_parms(scalar));
    // The defining data: each object with its own transform.
    tag_t* parents = nullptr;
    tag_t* xforms = nullptr;
    ASSERT_EQ(parms->ask_extract_defining_data(&parents, &xforms), 2);
    EXPECT_EQ(parents[0], a);
    EXPECT_EQ(parents[1], b);
    EXPECT_EQ(xforms[0], frames[0]);
    EXPECT_EQ(xforms[1], frames[1]);
    SM_free(parents);
    SM_free(xforms);
    UPDATE_clear_log();
    EXPECT_FALSE(parms->delete_so_link(b));
    EXPECT_EQ(parms->GetObject1(), b);
    EXPECT_TRUE(parms->delete_so_link(frames[1]));
    EXPECT_EQ(parms->GetXform1(), NULL_TAG);
    EXPECT_EQ(parms->GetXform0(), frames[0]);
    EXPECT_EQ(parms->GetObject1(), b);
    EXPECT_TRUE(IP_logged_for_change(scalar));
}

// The copy an angle makes of each line is its own, not a link to another part:
// moving a line's end is enough for the angle to follow at the next update.
TEST_F(TwoObjectAngles, FollowsALineMovedInItsOwnPart) {
    const tag_t along = Line(0, 0, 0, 1, 0, 0), moving = Line(0, 0, 0, 1, 1, 0);
    const tag_t scalar = Angle(along, moving, 0);
    ASSERT_NEAR(SCALAR_ask_double(scalar), 45.0, 1e-9);
    UPDATE_clear_log();
    LINE_set_end_points(moving, Math::Point3{0, 0, 0}, Math::Point3{-1, std::sqrt(3.0), 0});
    UPDATE_log_entity_changed(moving);
    UPDATE_do_update();
    EXPECT_NEAR(SCALAR_ask_double(scalar), 120.0, 1e-9);
    // The other line moves too, on a later update of its own.
    LINE_set_end_points(along, Math::Point3{0, 0, 0}, Math::Point3{0, 1, 0});
    UPDATE_log_entity_changed(along);
    UPDATE_do_update();
    EXPECT_NEAR(SCALAR_ask_double(scalar), 30.0, 1e-9);
}

TEST_F(TwoObjectAngles, FacesAndEdgesOfABody) {
    // A 10 mm block at the origin (the kernel works in metres).
    const TK_AXIS2_sf_s frame = testsupport::Frame();
    int block = 0;
    ASSERT_EQ(TK_BODY_create_solid_block(1e-2, 1e-2, 1e-2, &frame, &block), TK_ERROR_no_errors);
    auto faceAlong = [&](double x, double y, double z) {
        for (int k : testsupport::FacesOf(block)) {
            const tag_t face = PX_create_solid_entity(part, k);
            int type = 0, sense = 0;
            double point[3], normal[3], box[6], radius, second;
            TX_face_ask_data(face, &type, point, normal, box, &radius, &second, &sense);
            if (sense == -1)
                for (double& c : normal) c = -c;
            if (std::fabs(normal[0] - x) + std::fabs(normal[1] - y) + std::fabs(normal[2] - z) < 1e-9) return face;
        }
        ADD_FAILURE() << "no face along " << x << " " << y << " " << z;
        return NULL_TAG;
    };
    // An edge along Z: the kernel edge whose ends differ in z only.
    tag_t upright = NULL_TAG;
    for (int k : testsupport::EdgesOf(block)) {
        const tag_t edge = PX_create_solid_entity(part, k);
        double ends[6];
        ES_ask_coordinates_of_line(edge, ends);
        if (std::fabs(ends[0] - ends[3]) + std::fabs(ends[1] - ends[4]) < 1e-9) upright = edge;
    }
    ASSERT_NE(upright, NULL_TAG);
    const tag_t top = faceAlong(0, 0, 1), side = faceAlong(1, 0, 0), bottom = faceAlong(0, 0, -1);
    const tag_t otherSide = faceAlong(-1, 0, 0), front = faceAlong(0, -1, 0), back = faceAlong(0, 1, 0);
    struct Case {
        const char* what;
        tag_t a, b;
        int option;
        double expected;
    };
    const Case cases[] = {
        {"adjacent faces, option 2", top, side, 2, 90},
        {"opposite faces, option 2", top, bottom, 2, 180},
        {"adjacent faces, option 0", top, side, 0, 90},
        {"opposite faces, option 0", top, bottom, 0, 180},
        // Each face measures with its outward normal, whichever way its surface runs.
        {"opposite faces along X", side, otherSide, 2, 180},
        {"opposite faces along Y", front, back, 2, 180},
        // The upright edge stands on the top face and lies in the side face.
        {"face and an edge along its normal", top, upright, 2, 90},
        {"face and an edge lying in it", side, upright, 2, 0},
        // Below option 2 as well: a straight edge on either side is measured by
        // the picked ends, against the face itself.
        {"face and an edge along its normal, option 0", top, upright, 0, 90},
        {"an edge along a face's normal and the face, option 0", upright, top, 0, 90},
    };
    for (const Case& c : cases) EXPECT_NEAR(SCALAR_ask_double(Angle(c.a, c.b, c.option)), c.expected, 1e-9) << c.what;
}

// Scalars older than the v18 gate measure by pick data whenever neither object is
// a direction, and otherwise as current scalars do: a plane and an arc picked at
// its end (the arc's tangent (-1, 0, 0) against the plane's normal at 60 from Z)
// make 120 where current scalars measure the arc's normal (60); a line, stored as
// a direction, on either side leaves the angle to its normal (30). Scalars older
// than the qv3 gate measure a plane against the other object whichever comes
// first: 90 minus the angle of the normals.
TEST_F(TwoObjectAngles, OlderScalarsPickWhenNeitherObjectIsADirection) {
    const double data[6] = {0, M_PI / 2, 0, 0, 0, 1};
    tag_t arc = NULL_TAG;
    ES_create_arc_in_part(part, data, NULL_TAG, &arc);
    struct Case {
        const char* what;
        tag_t scalar;
        double current, beforeV18, beforeQv3;
    };
    const Case cases[] = {
        {"plane and arc", Angle(PlaneFromZ(60), arc, 0), 60, 120, 30},
        {"arc and plane", Angle(arc, PlaneFromZ(60), 0), 60, 120, 30},
        {"plane and line", Angle(PlaneFromZ(0), LineFromZ(30), 0), 30, 30, 60},
        {"line and plane", Angle(LineFromZ(30), PlaneFromZ(0), 0), 30, 30, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(SCALAR_ask_double(c.scalar), c.current, 1e-9);
        auto* parms = static_cast<SCALAR_angle_2_obj_parms*>(SO_ask_parms(c.scalar));
        for (const auto& [gates, expected] : {std::pair{SO_VERSION_CURRENT & ~SO_VERSION_V18, c.beforeV18},
                                              std::pair{SO_VERSION_CURRENT & ~SO_VERSION_QV3, c.beforeQv3}}) {
            SO_set_version_gates(c.scalar, gates);
            double value = -1.0;
            EXPECT_EQ(parms->EvalParmsOnly(&value), SO_evaluate_ok) << gates;
            EXPECT_NEAR(value, expected, 1e-9) << gates;
        }
    }
}

// From option 2 a line against a plane is measured by the line's point and run
// (its start), not by its picked end: only two lines, or an object neither
// planar nor a line, are picked.
TEST_F(TwoObjectAngles, ALineAgainstAPlaneFromOption2KeepsTheLinesStart) {
    const tag_t scalar = Angle(Line(1, 2, 3, 1 + std::sin(30 * kDegree), 2, 3 + std::cos(30 * kDegree)), PlaneFromZ(0),
                               2);
    EXPECT_NEAR(SCALAR_ask_double(scalar), 60.0, 1e-9);
    double vector0[6], vector1[6];
    SCALAR_angle_ask_vectors(scalar, vector0, vector1);
    EXPECT_NEAR(vector0[0], 1.0, 1e-9);
    EXPECT_NEAR(vector0[1], 2.0, 1e-9);
    EXPECT_NEAR(vector0[2], 3.0, 1e-9);
}

// An object that gives no point and direction (a point) fails the evaluation,
// which keeps the value.
TEST_F(TwoObjectAngles, AnObjectWithoutPointAndNormalFailsKeepingTheValue) {
    const tag_t scalar = Angle(PlaneFromZ(0), PlaneFromZ(30), 0);
    auto* parms = static_cast<SCALAR_angle_2_obj_parms*>(SO_ask_parms(scalar));
    parms->SetObject1(Point(1, 1, 1));
    double value = 30.0;
    EXPECT_EQ(parms->evaluate_angle(30.0, false, &value), SO_evaluate_failed);
    EXPECT_EQ(value, 30.0);
    // From option 2 the point is picked, and gives no pick data either.
    parms->SetAngleOption(2);
    EXPECT_EQ(parms->evaluate_angle(30.0, false, &value), SO_evaluate_failed);
    EXPECT_EQ(value, 30.0);
}

// The vectors kept are the ones each rule measured with, unit, in each
// object's part: two planes keep n x d0 and d1 x n (n = d0 x d1); a plane
// against an object turns the plane's side to n x d0 (or the object's side, the
// second plane, to d1 x n), reversed when the angle of the vectors exceeds 90.
TEST_F(TwoObjectAngles, TheVectorsKeptAreThoseTheRuleMeasuredWith) {
    const double c = std::cos(30 * kDegree), s = std::sin(30 * kDegree);
    struct Case {
        const char* what;
        tag_t scalar;
        double value;
        double vector0[6], vector1[6];
    };
    const Case cases[] = {
        {"planes 30 apart", Angle(PlaneFromZ(0), PlaneFromZ(30), 2), 150, {1, 2, 3, 1, 0, 0}, {1, 2, 3, -c, 0, s}},
        {"plane and line at 30", Angle(PlaneFromZ(0), LineFromZ(30), 2), 60, {1, 2, 3, 1, 0, 0}, {0, 0, 0, s, 0, c}},
        {"plane and line at 120", Angle(PlaneFromZ(0), LineFromZ(120), 2), 150, {1, 2, 3, -1, 0, 0},
         {0, 0, 0, c, 0, -s}},
        {"line at 30 and plane", Angle(LineFromZ(30), PlaneFromZ(0), 2), 60, {0, 0, 0, s, 0, c}, {1, 2, 3, 1, 0, 0}},
        {"line at 120 and plane", Angle(LineFromZ(120), PlaneFromZ(0), 2), 150, {0, 0, 0, c, 0, -s},
         {1, 2, 3, -1, 0, 0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_NEAR(SCALAR_ask_double(k.scalar), k.value, 1e-9);
        double vector0[6], vector1[6];
        SCALAR_angle_ask_vectors(k.scalar, vector0, vector1);
        for (int i = 0; i < 6; ++i) {
            EXPECT_NEAR(vector0[i], k.vector0[i], 1e-9) << i;
            EXPECT_NEAR(vector1[i], k.vector1[i], 1e-9) << i;
        }
    }
}

TEST_F(TwoObjectAngles, ApplicationGeometryWithoutItsServiceFailsWithZero) {
    const tag_t geometry = testsupport::TypedEntity<31>::Create(part);
    const tag_t scalar = Angle(PlaneFromZ(0), PlaneFromZ(30), 2);
    ASSERT_NEAR(SCALAR_ask_double(scalar), 150.0, 1e-9);
    auto* parms = static_cast<SCALAR_angle_2_obj_parms*>(SO_ask_parms(scalar));
    parms->SetObject1(geometry);
    double value = 150.0;
    EXPECT_EQ(parms->evaluate_angle(150.0, false, &value), SO_evaluate_failed);
    EXPECT_EQ(value, 0.0);
}

// Arcs and curved faces: an arc picked at an end leaves through it along its
// tangent; its point and normal are its middle and the normal of its plane; a
// cylinder measures by its axis.
TEST_F(TwoObjectAngles, ArcsAndCurvedFaces) {
    // A quarter turn of radius 1 about (0, 0, z) in a plane parallel to XY: (1, 0, z)
    // to (0, 1, z).
    auto quarterArc = [&](double z = 0.0) {
        const double data[6] = {0, M_PI / 2, 0, 0, z, 1};
        tag_t arc = NULL_TAG;
        ES_create_arc_in_part(part, data, NULL_TAG, &arc);
        return arc;
    };
    const double c40 = std::cos(40 * kDegree), s40 = std::sin(40 * kDegree);
    // A cylinder whose axis lies in XZ at `degrees` from Z.
    auto cylinderFromZ = [&](double degrees) {
        const double c = std::cos(degrees * kDegree), s = std::sin(degrees * kDegree);
        const TK_AXIS2_sf_s frame = testsupport::Frame(0, 0, 0, {{s, 0, c}}, {{c, 0, -s}});
        int body = 0;
        EXPECT_EQ(TK_BODY_create_solid_cyl(1e-2, 2e-2, &frame, &body), TK_ERROR_no_errors);
        return PX_create_solid_entity(part, testsupport::FaceOfClass(body, TK_CLASS_cyl));
    };
    struct Case {
        const char* what;
        std::function<tag_t()> make;
        double expected;
    };
    const Case cases[] = {
        // Tangent at the arc's end (-1, 0, 0) against the line's run (cos 40, sin 40, 0).
        {"arc at its end and a line", [&] { return Angle(quarterArc(), Line(0, 0, 0, c40, s40, 0), 2); }, 140},
        // Picked at its start the arc leaves along (0, -1, 0).
        {"arc at its start and a line", [&] { return Angle(quarterArc(), Line(0, 0, 0, c40, s40, 0), 2, kAtStart); },
         130},
        {"line and an arc at its end", [&] { return Angle(Line(0, 0, 0, c40, s40, 0), quarterArc(), 2); }, 140},
        // The arc's tangent lies 150 from the plane's normal (sin 60, 0, cos 60).
        {"arc and a plane", [&] { return Angle(quarterArc(), PlaneFromZ(60), 2); }, 120},
        // The same with the plane first: the arc, neither planar nor a line, is picked.
        {"plane and an arc", [&] { return Angle(PlaneFromZ(60), quarterArc(), 2); }, 120},
        // Below option 2 the arc measures by the normal of its plane, +Z.
        {"arc and a line, option 0", [&] { return Angle(quarterArc(), LineFromZ(30), 0); }, 30},
        {"cylinders with axes 30 apart", [&] { return Angle(cylinderFromZ(0), cylinderFromZ(30), 2); }, 30},
        {"cylinders with axes 30 apart, option 0", [&] { return Angle(cylinderFromZ(0), cylinderFromZ(30), 0); }, 30},
        {"cylinder standing on a plane", [&] { return Angle(cylinderFromZ(0), PlaneFromZ(0), 2); }, 90},
        {"plane and a cylinder 30 from its normal", [&] { return Angle(PlaneFromZ(0), cylinderFromZ(30), 2); }, 60},
        {"cylinder and a line 50 from its axis", [&] { return Angle(cylinderFromZ(0), LineFromZ(50), 2); }, 50},
    };
    for (const Case& c : cases) {
        const tag_t scalar = c.make();
        EXPECT_TRUE(SO_ask_parms(scalar) && !RM_ask_condemned_state(scalar)) << c.what;
        EXPECT_NEAR(SCALAR_ask_double(scalar), c.expected, 1e-7) << c.what;
    }
    // The arc's stored point and vector: where it was picked and the way it leaves.
    double vector0[6], vector1[6];
    SCALAR_angle_ask_vectors(Angle(quarterArc(2.0), Line(0, 0, 0, c40, s40, 0), 2, kAtStart), vector0, vector1);
    const double expected[6] = {1, 0, 2, 0, -1, 0};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(vector0[i], expected[i], 1e-9) << i;
}

namespace {

// An analysis application whose faces report a normal and whose edges a run,
// each kept per tag by the test; its edge query answers for edges (subtype 10)
// only, its face query for faces only.
struct ApplicationVectors {
    static inline std::map<tag_t, Math::Vector3> vectors;
    template <bool kEdges>
    static int Report(tag_t object, double* point, double* direction, double*, double*) {
        const auto found = vectors.find(object);
        if (found == vectors.end() || (RM_ask_entity_subtype(object) == 10) != kEdges) return 1;
        for (int i = 0; i < 3; ++i) {
            point[i] = 0.0;
            direction[i] = found->second.data()[i];
        }
        return 0;
    }
};

}  // namespace

TEST_F(TwoObjectAngles, ApplicationGeometryMeasuresByTheApplicationsVectors) {
    const tag_t face = testsupport::TypedEntity<31>::Create(part);
    const tag_t edge = testsupport::TypedEntity<31>::Create(part, 10);
    const tag_t mute = testsupport::TypedEntity<31>::Create(part);
    const double c = std::cos(30 * kDegree), s = std::sin(30 * kDegree);
    ApplicationVectors::vectors = {{face, {0, 0, 2}}, {edge, {s, 0, c}}};
    CAEGEOM_UTILITY_funcs_s application{};
    application.edge_ask_type = ApplicationVectors::Report<true>;
    application.face_ask_type = ApplicationVectors::Report<false>;
    CAEGEOM_UTILITY_register_funcs(application);
    EXPECT_NEAR(SCALAR_ask_double(Angle(face, edge, 0)), 30.0, 1e-9);
    EXPECT_NEAR(SCALAR_ask_double(Angle(face, edge, 1)), 330.0, 1e-9);
    // A plain plane beside it, on either side, measures by its normal.
    EXPECT_NEAR(SCALAR_ask_double(Angle(PlaneFromZ(75), face, 2)), 75.0, 1e-9);
    EXPECT_NEAR(SCALAR_ask_double(Angle(face, PlaneFromZ(75), 2)), 75.0, 1e-9);
    // An angle that lost either object keeps its value (it is not measured as 0).
    for (int lost = 0; lost < 2; ++lost) {
        const tag_t angle = Angle(face, edge, 0);
        auto* parms = static_cast<SCALAR_angle_2_obj_parms*>(SO_ask_parms(angle));
        lost == 0 ? parms->SetObject0(NULL_TAG) : parms->SetObject1(NULL_TAG);
        double kept = 30.0;
        EXPECT_EQ(parms->evaluate_angle(30.0, false, &kept), SO_evaluate_failed) << lost;
        EXPECT_EQ(kept, 30.0) << lost;
    }
    double vector0[6], vector1[6];
    SCALAR_angle_ask_vectors(Angle(face, edge, 0), vector0, vector1);
    EXPECT_NEAR(vector0[5], 1.0, 1e-12);
    EXPECT_NEAR(vector1[3], s, 1e-12);
    // An object the application says nothing of fails with 0.
    const tag_t scalar = Angle(face, edge, 0);
    static_cast<SCALAR_angle_2_obj_parms*>(SO_ask_parms(scalar))->SetObject1(mute);
    double value = 30.0;
    EXPECT_EQ(static_cast<SCALAR_angle_2_obj_parms*>(SO_ask_parms(scalar))->evaluate_angle(30.0, false, &value),
              SO_evaluate_failed);
    EXPECT_EQ(value, 0.0);
    // Scalars older than the v18 gate measure the application's objects by its
    // vectors too: this host has no pick data of them.
    const tag_t older = Angle(face, edge, 0);
    SO_set_version_gates(older, SO_VERSION_CURRENT & ~SO_VERSION_V18);
    value = -1.0;
    EXPECT_EQ(static_cast<SCALAR_parms*>(SO_ask_parms(older))->EvalParmsOnly(&value), SO_evaluate_ok);
    EXPECT_NEAR(value, 30.0, 1e-9);
    CAEGEOM_UTILITY_register_funcs(CAEGEOM_UTILITY_funcs_s{});
}

namespace {
// The analysis application turns one object by 30 degrees about Y.
tag_t g_turnedByApplication = NULL_TAG;
bool TurnByApplication(tag_t object, MTX4_s* m) {
    const double c = std::cos(30 * kDegree), s = std::sin(30 * kDegree);
    *m = MTX4_s{{c, 0, s, 0, 0, 1, 0, 0, -s, 0, c, 0, 0, 0, 0, 1}};
    return object == g_turnedByApplication;
}
}  // namespace

// The application's own evaluation measures objects where it displaces them;
// the update measures them where they are.
TEST_F(TwoObjectAngles, TheApplicationMeasuresObjectsWhereItDisplacesThem) {
    const tag_t plane = PlaneFromZ(0);
    const tag_t scalar = Angle(plane, PlaneFromZ(0), 0);
    const tag_t points[3] = {Point(0, 0, 0), Point(1, 0, 0), Point(0, 1, 0)};
    const tag_t threePoints = SCALAR_create_angle_3_pts(part, kOption, points, 0);
    g_turnedByApplication = plane;
    MEASURE_register_asmo_transform_cb(TurnByApplication);
    double value = -1.0;
    EXPECT_EQ(static_cast<SCALAR_parms*>(SO_ask_parms(scalar))->EvalParmsOnly(&value), SO_evaluate_ok);
    EXPECT_NEAR(value, 30.0, 1e-9);
    double stored[6], other[6];
    SCALAR_angle_ask_vectors(scalar, stored, other);
    EXPECT_NEAR(stored[5], 1.0, 1e-12) << "the application's evaluation stores nothing";
    // Plain points are not displaced for it: only smart ones that stand on geometry are.
    g_turnedByApplication = points[1];
    EXPECT_EQ(static_cast<SCALAR_parms*>(SO_ask_parms(threePoints))->EvalParmsOnly(&value), SO_evaluate_ok);
    EXPECT_NEAR(value, 90.0, 1e-9);
    // A smart object with no geometry of another part under it (a line's
    // direction along its extract) is not displaced, even when the
    // application would turn the object itself.
    const tag_t toLine = Angle(PlaneFromZ(0), LineFromZ(0), 0);
    tag_t saved[2];
    SCALAR_angle_ask_saved_objects(toLine, &saved[0], &saved[1]);
    ASSERT_TRUE(SO_is_so(saved[1]));
    g_turnedByApplication = saved[1];
    EXPECT_EQ(static_cast<SCALAR_parms*>(SO_ask_parms(toLine))->EvalParmsOnly(&value), SO_evaluate_ok);
    EXPECT_NEAR(value, 0.0, 1e-9);
    // Pick data are read where the objects are: a plane against an arc picked
    // at its end measures 120 whichever way the application turns the plane.
    const double arcData[6] = {0, M_PI / 2, 0, 0, 0, 1};
    tag_t arc = NULL_TAG;
    ES_create_arc_in_part(part, arcData, NULL_TAG, &arc);
    const tag_t turned = PlaneFromZ(60);
    const tag_t picked = Angle(turned, arc, 2);
    ASSERT_NEAR(SCALAR_ask_double(picked), 120.0, 1e-9);
    g_turnedByApplication = turned;
    EXPECT_EQ(static_cast<SCALAR_parms*>(SO_ask_parms(picked))->EvalParmsOnly(&value), SO_evaluate_ok);
    EXPECT_NEAR(value, 120.0, 1e-9);
    g_turnedByApplication = plane;
    // An evaluation for the update sees the plane where it is.
    EXPECT_EQ(static_cast<SCALAR_parms*>(SO_ask_parms(scalar))->evaluate_scalar_parms(SO_update_mode_normal, 5.0,
                                                                                       &value),
              SO_evaluate_ok);
    EXPECT_NEAR(value, 0.0, 1e-9);
    MEASURE_register_asmo_transform_cb(nullptr);
    UPDATE_log_entity_changed(plane);
    UPDATE_do_update();
    EXPECT_NEAR(SCALAR_ask_double(scalar), 0.0, 1e-9);
}

// An angle of two objects may update with both objects, under no suppressed
// feature record, and only while the set of blocking parents it is given is
// absent or empty.
TEST_F(TwoObjectAngles, MayUpdateWithBothObjectsAndNothingBlocking) {
    const tag_t scalar = Angle(PlaneFromZ(0), PlaneFromZ(30), 2);
    auto* parms = static_cast<SCALAR_angle_2_obj_parms*>(SO_ask_parms(scalar));
    OM::Set* blocking = OM_create_tag_set();
    EXPECT_TRUE(parms->can_so_update(nullptr, nullptr));
    EXPECT_TRUE(parms->can_so_update(blocking, nullptr));
    blocking->Insert(PlaneFromZ(60));
    EXPECT_FALSE(parms->can_so_update(blocking, nullptr));
    OM_delete_object(blocking);
    // An object asleep holds the angle back and is named in the first set.
    blocking = OM_create_tag_set();
    OM::Set* pending = OM_create_tag_set();
    RM_set_sleep_state(parms->GetObject0(), true);
    EXPECT_FALSE(parms->can_so_update(blocking, pending));
    RM_set_sleep_state(parms->GetObject0(), false);
    EXPECT_TRUE(OM_is_in_set(blocking, parms->GetObject0()));
    EXPECT_EQ(OM_ask_set_size(pending), 0);
    OM_delete_object(blocking);
    OM_delete_object(pending);
    OM::Object* record = TAG_ask_pointer_of_tag(LINKED_FEATURE_create(part, 10, LINKED_FEATURE_other, "F"));
    OM_set_array_length(record, FEATURE_RECORD::outputsAttId, 1);
    OM_set_tags(record, FEATURE_RECORD::outputsAttId, 0, 1, &scalar);
    OM_set_logical(record, FEATURE_RECORD::suppressedAttId, true);
    EXPECT_FALSE(parms->can_so_update(nullptr, nullptr));
    OM_set_logical(record, FEATURE_RECORD::suppressedAttId, false);
    EXPECT_TRUE(parms->can_so_update(nullptr, nullptr));
    parms->SetObject1(NULL_TAG);
    EXPECT_FALSE(parms->can_so_update(nullptr, nullptr));
}

// A line is stored as a direction along its extract, running from the end not
// picked to the picked one. A transform that turns the line end for end makes
// the extract run against the line: the direction's reversal then flips, so
// that it still points to the picked end.
TEST_F(TwoObjectAngles, AnExtractRunningAgainstItsLineStillPointsToThePickedEnd) {
    const tag_t line = Line(0, 0, 0, 0, 0, 1);
    const tag_t slanted = DIRR_create_doubles(part, kOption, Math::Point3{0, 0, 0}, Math::Vector3{1, 0, 1});
    // Half a turn about X through (0, 0, 0.5): (0, 0, 0) and (0, 0, 1) change places.
    const Math::Point3 o{0, 0, 1};
    const Math::Vector3 ex{1, 0, 0}, ey{0, -1, 0};
    const tag_t endForEnd = XFORM_create_doubles(part, kOption, &o, &ex, &ey, 1.0);
    struct Case {
        const char* what;
        int qualifier;
        tag_t xform;
        bool flipped;
        double z, degrees;
    };
    const Case cases[] = {
        {"picked at its start", kAtStart, NULL_TAG, true, -1, 135},
        {"picked at its end", kAtEnd, NULL_TAG, false, 1, 45},
        {"picked at its start, extract turned", kAtStart, endForEnd, false, -1, 135},
        {"picked at its end, extract turned", kAtEnd, endForEnd, true, 1, 45},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const tag_t objects[2] = {line, slanted};
        const int qualifiers[2] = {c.qualifier, 0};
        const tag_t transforms[2] = {c.xform, NULL_TAG};
        const tag_t scalar = SCALAR_create_angle_2_objects_new(part, kOption, objects, qualifiers, transforms, 0);
        tag_t saved[2];
        SCALAR_angle_ask_saved_objects(scalar, &saved[0], &saved[1]);
        ASSERT_TRUE(ES_is_direction(saved[0]));
        // The extract runs as the line does, or end for end under the transform.
        tag_t extract = ES_angle_line_of_direction(saved[0]);
        double ends[6];
        ES_ask_coordinates_of_line(extract, ends);
        EXPECT_NEAR(ends[2], c.xform == NULL_TAG ? 0.0 : 1.0, 1e-12);
        EXPECT_EQ(DIRR_is_flipped(saved[0]), c.flipped);
        EXPECT_NEAR(ES_ask_direction_vector(saved[0]).z, c.z, 1e-12);
        EXPECT_NEAR(SCALAR_ask_double(scalar), c.degrees, 1e-9);
        tag_t chosen[2];
        SCALAR_angle_ask_objects(scalar, &chosen[0], &chosen[1]);
        EXPECT_EQ(chosen[0], line);
    }
}

// Angles of two objects read back from their file keep their objects, picks,
// options and measured vectors, and still follow their lines.
TEST_F(TwoObjectAngles, SurviveSaveAndReopenAndStillFollowTheirLines) {
    testsupport::ScratchPart scratch("angle_2_obj_saved");
    auto line = [&](double x, double y, double z) {
        const double ends[6] = {0, 0, 0, x, y, z};
        tag_t made = NULL_TAG;
        ES_create_line_in_part(scratch.Tag(), ends, &made);
        return made;
    };
    const tag_t upright = line(0, 0, 1), slanted = line(std::sin(40 * kDegree), 0, std::cos(40 * kDegree));
    const double origin[3] = {1, 2, 3}, matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    tag_t plane = NULL_TAG;
    ES_create_plane(origin, matrix, &plane);
    const tag_t transforms[2] = {NULL_TAG, NULL_TAG};
    const tag_t lines[2] = {upright, slanted}, planeAndLine[2] = {plane, slanted};
    const int picks[2] = {kAtStart, kAtEnd}, none[2] = {0, kAtEnd};
    const tag_t betweenLines = SCALAR_create_angle_2_objects_new(scratch.Tag(), kOption, lines, picks, transforms, 1);
    const tag_t toPlane = SCALAR_create_angle_2_objects_new(scratch.Tag(), kOption, planeAndLine, none, transforms, 2);
    // From the upright's end to its start, against the slanted line: 140,
    // reported by option 1 as 220; the plane's normal is Z, 40 from the line.
    ASSERT_NEAR(SCALAR_ask_double(betweenLines), 220.0, 1e-9);
    ASSERT_NEAR(SCALAR_ask_double(toPlane), 50.0, 1e-9);
    double before[2][12];
    SCALAR_angle_ask_vectors(toPlane, before[0], before[0] + 6);
    SCALAR_angle_ask_vectors(betweenLines, before[1], before[1] + 6);
    UPDATE_clear_log();
    const tag_t reopened = scratch.SaveAndReopen();

    std::vector<tag_t> angles;
    OM_rog_t group = OM_ask_root_object_group(TAG_ask_pointer_of_tag(reopened));
    for (tag_t t = OM_cycle_root_object_group(group, NULL_TAG); t; t = OM_cycle_root_object_group(group, t))
        if (SCALAR_is_angle_2_obj_so(t)) angles.push_back(t);
    ASSERT_EQ(angles.size(), 2u);
    if (SCALAR_ask_double(angles[0]) > 100.0) std::swap(angles[0], angles[1]);
    const tag_t loadedToPlane = angles[0], loadedBetween = angles[1];
    EXPECT_NEAR(SCALAR_ask_double(loadedToPlane), 50.0, 1e-9);
    EXPECT_NEAR(SCALAR_ask_double(loadedBetween), 220.0, 1e-9);
    double after[12];
    SCALAR_angle_ask_vectors(loadedToPlane, after, after + 6);
    for (int k = 0; k < 12; ++k) EXPECT_DOUBLE_EQ(after[k], before[0][k]);
    SCALAR_angle_ask_vectors(loadedBetween, after, after + 6);
    for (int k = 0; k < 12; ++k) EXPECT_DOUBLE_EQ(after[k], before[1][k]);
    int q[2];
    SCALAR_angle_ask_qualifiers(loadedBetween, &q[0], &q[1]);
    EXPECT_EQ(q[0], kAtStart);
    EXPECT_EQ(q[1], kAtEnd);
    tag_t chosen[2], saved[2];
    SCALAR_angle_ask_objects(loadedBetween, &chosen[0], &chosen[1]);
    SCALAR_angle_ask_saved_objects(loadedBetween, &saved[0], &saved[1]);
    ASSERT_TRUE(ES_is_direction(saved[0]));
    EXPECT_TRUE(DIRR_is_flipped(saved[0]));
    ASSERT_EQ(RM_ask_entity_type(chosen[0]), ES_LINE_TYPE);
    double ends[6];
    ES_ask_coordinates_of_line(chosen[0], ends);
    EXPECT_DOUBLE_EQ(ends[5], 1.0);

    // Lay the upright line along X: the angle's own copy of it, its direction
    // and both angles follow (the upright reversed to -X against the slanted
    // line: 130, reported as 230; the slanted line against the plane is
    // unchanged).
    LINE_set_end_points(chosen[0], Math::Point3{0, 0, 0}, Math::Point3{1, 0, 0});
    UPDATE_log_entity_changed(chosen[0]);
    UPDATE_do_update();
    EXPECT_NEAR(SCALAR_ask_double(loadedBetween), 230.0, 1e-9);
    EXPECT_NEAR(SCALAR_ask_double(loadedToPlane), 50.0, 1e-9);
}
