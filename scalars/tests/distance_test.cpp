// Distance scalars on kernel bodies against closed forms: minimum and maximum
// distances of spheres moved by frames and followed through an update, component
// distances of part occurrences, local and projected distances, two points;
// failed measurements keep their value; a copy keeps the source's transforms on
// every way out; a paste's failures; the application's point and vector
// transforms; axis lines measured along their axes through lines made for the
// measurement alone.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bedrock/om.h"
#include "core/es_line.h"
#include "core/es_point.h"
#include "curves/line_face_axis.h"
#include "core/interpart.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "docu/update.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "frames/daxis.h"
#include "frames/dirr.h"
#include "instances/occ.h"
#include "points/point_along_curve.h"
#include "points/point_extract.h"
#include "points/point_on_curve.h"
#include "scalars/SCALAR.h"
#include "scalars/distance.h"
#include "scalars/measure_services.h"
#include "scalars/scalar.h"
#include "measure_frames.h"
#include "testsupport/curve_part.h"
#include "testsupport/curves.h"
#include "testsupport/entities.h"
#include "testsupport/errors.h"
#include "testsupport/expect.h"
#include "testsupport/kernel.h"
#include "testsupport/log.h"
#include "testsupport/occurrences.h"
#include "timeline/cmcp.h"
#include "xforms/assy_context_xform.h"
#include "xforms/xform.h"

using namespace Orvo;
using Orvo::Math::Point3;
using Orvo::Math::Vector3;

namespace {

constexpr SO_update_option_t kOption = SO_update_within_modeling;
constexpr double kRelative = 1e-9;

// Solid bodies in millimetre part lengths (the kernel works in metres).
tag_t Body(tag_t part, int kernelBody) { return PX_create_body_entities(part, kernelBody); }
int SphereAt(double x, double y, double z, double radius) {
    const TK_AXIS2_sf_s frame = testsupport::Frame(x * 1e-3, y * 1e-3, z * 1e-3);
    int body = 0;
    EXPECT_EQ(TK_BODY_create_solid_sphere(radius * 1e-3, &frame, &body), TK_ERROR_no_errors);
    return body;
}
int BlockAt(double x, double y, double z, double size) {
    const TK_AXIS2_sf_s frame = testsupport::Frame(x * 1e-3, y * 1e-3, z * 1e-3);
    int body = 0;
    EXPECT_EQ(TK_BODY_create_solid_block(size * 1e-3, size * 1e-3, size * 1e-3, &frame, &body), TK_ERROR_no_errors);
    return body;
}

// The failure registered in the paste for `object` with the reason `code`.
std::optional<CMCP_paste_failure_s> FailureOf(const CMCP_closure* closure, tag_t object, int code) {
    for (const CMCP_paste_failure_s& f : CMCP_ask_paste_failures(closure))
        if (f.object == object && f.code == code) return f;
    return std::nullopt;
}

class DistanceScalars : public testsupport::LibraryPartTest {
protected:
    tag_t Frame(double x, double y, double z) {
        const Point3 o{x, y, z};
        const Vector3 ex{1, 0, 0}, ey{0, 1, 0};
        return XFORM_create_doubles(part, kOption, &o, &ex, &ey, 1.0);
    }
    tag_t Point(double x, double y, double z) {
        const double p[3] = {x, y, z};
        tag_t point = NULL_TAG;
        ES_create_point_in_part(part, p, &point);
        return point;
    }
    static void Update(tag_t changed) {
        UPDATE_log_entity_changed(changed);
        UPDATE_do_update();
    }
    SCALAR_distance_parms* Parms(tag_t scalar) { return static_cast<SCALAR_distance_parms*>(SO_ask_parms(scalar)); }
    // The axis line of a cylinder of radius 4 and height 20 standing on (x, y, z)
    // about Z: a segment of the axis.
    tag_t AxisLineAt(double x, double y, double z, TK_VECTOR_s axis = {{0, 0, 1}}, TK_VECTOR_s ref = {{1, 0, 0}}) {
        const TK_AXIS2_sf_s frame = testsupport::Frame(x * 1e-3, y * 1e-3, z * 1e-3, axis, ref);
        int cylinder = 0;
        EXPECT_EQ(TK_BODY_create_solid_cyl(4e-3, 20e-3, &frame, &cylinder), TK_ERROR_no_errors);
        PX_create_body_entities(part, cylinder);
        const int face = testsupport::FaceOfClass(cylinder, TK_CLASS_cyl);
        return face ? LINE_create_face_axis(part, kOption, pxlook(face), true) : NULL_TAG;
    }
};

}  // namespace

TEST_F(DistanceScalars, MinimumAndMaximumDistancesOfSpheresFollowTheirFrame) {
    // Spheres of radii 10 and 5 about the origin; the second placed at (50, 0, 0)
    // by its frame.
    const tag_t objects[2] = {Body(part, SphereAt(0, 0, 0, 10)), Body(part, SphereAt(0, 0, 0, 5))};
    const tag_t frame = Frame(50, 0, 0);
    const tag_t transforms[2] = {NULL_TAG, frame};
    const tag_t minimum = SCALAR_create_minimum_distance(part, kOption, objects, transforms);
    const tag_t maximum = SCALAR_create_maximum_distance(part, kOption, objects, transforms);
    EXPECT_NEAR(SCALAR_ask_double(minimum), 35.0, 35.0 * kRelative);
    EXPECT_NEAR(SCALAR_ask_double(maximum), 65.0, 65.0 * kRelative);
    tag_t asked[2], askedXforms[2];
    SCALAR_max_dist_ask_objects(maximum, &asked[0], &asked[1]);
    SCALAR_max_dist_ask_xforms(maximum, &askedXforms[0], &askedXforms[1]);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(asked[i], objects[i]) << i;
        EXPECT_EQ(askedXforms[i], transforms[i]) << i;
    }
    // A scalar without definition has zeros for points.
    double zeros[2][3] = {{9, 9, 9}, {9, 9, 9}};
    SCALAR_distance_ask_points(SCALAR_create_double(part, kOption, 1.0, SCALAR_dim_length), zeros[0], zeros[1]);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(zeros[k / 3][k % 3], 0.0) << k;
    EXPECT_EQ(SCALAR_ask_dimensionality(minimum), SCALAR_dim_length);
    EXPECT_FALSE(SCALAR_distance_is_approximate(minimum));
    // Stored in the sphere's own part coordinates, asked in the scalar's.
    double stored[3], p0[3], p1[3];
    Parms(minimum)->GetClosestPoint1(stored);
    EXPECT_NEAR(stored[0], -5.0, 1e-6);
    SCALAR_distance_ask_points(minimum, p0, p1);
    EXPECT_NEAR(p0[0], 10.0, 1e-6);
    EXPECT_NEAR(p1[0], 45.0, 1e-6);
    SCALAR_distance_ask_points(maximum, p0, p1);
    EXPECT_NEAR(p0[0], -10.0, 1e-6);
    EXPECT_NEAR(p1[0], 55.0, 1e-6);

    // Moving the frame off the axis moves both measurements: d = 50 * sqrt(2).
    const Point3 moved{50, 50, 0};
    XFORM_set_point(frame, &moved);
    Update(frame);
    const double d = 50.0 * std::sqrt(2.0);
    EXPECT_NEAR(SCALAR_ask_double(minimum), d - 15.0, d * kRelative);
    EXPECT_NEAR(SCALAR_ask_double(maximum), d + 15.0, d * kRelative);
}

TEST_F(DistanceScalars, ComponentDistanceOfPartOccurrences) {
    // Two parts, each a block of 10 at its origin, placed 30 apart in x and 5
    // apart in y: the nearest faces are 20 apart.
    const tag_t left = testsupport::NewPart("distance_left"), right = testsupport::NewPart("distance_right");
    const tag_t leftBody = Body(left, BlockAt(0, 0, 0, 10));
    const tag_t rightBody = Body(right, BlockAt(0, 0, 0, 10));
    const double here[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const double there[16] = {1, 0, 0, 30, 0, 1, 0, 5, 0, 0, 1, 0, 0, 0, 0, 1};
    const tag_t objects[2] = {testsupport::PlaceInAssembly(part, left, here, "left"),
                              testsupport::PlaceInAssembly(part, right, there, "right")};
    ASSERT_NE(objects[0], NULL_TAG);
    ASSERT_NE(objects[1], NULL_TAG);
    const tag_t none[2] = {NULL_TAG, NULL_TAG};
    const tag_t scalar = SCALAR_create_minimum_distance(part, kOption, objects, none);
    EXPECT_NEAR(SCALAR_ask_double(scalar), 20.0, 20.0 * kRelative);
    // The second point is stored in the right part's coordinates: on its x = 0 face.
    double stored[3];
    Parms(scalar)->GetClosestPoint1(stored);
    EXPECT_NEAR(stored[0], 0.0, 1e-9);
    EXPECT_FALSE(SCALAR_distance_is_approximate(scalar)) << "two exact components";

    // The occurrences of the two bodies are measured where the instances place them.
    const tag_t occurrences[2] = {OCC_establish_occurrence(objects[0], leftBody),
                                  OCC_establish_occurrence(objects[1], rightBody)};
    const tag_t ofBodies = SCALAR_create_minimum_distance(part, kOption, occurrences, none);
    EXPECT_NEAR(SCALAR_ask_double(ofBodies), 20.0, 20.0 * kRelative);
    EXPECT_FALSE(SCALAR_distance_is_approximate(ofBodies));
    // A part occurrence against a body's occurrence is measured as components,
    // the body's not exact: the distance is approximate.
    const tag_t mixed[2] = {objects[0], occurrences[1]};
    const tag_t ofMixed = SCALAR_create_minimum_distance(part, kOption, mixed, none);
    EXPECT_NEAR(SCALAR_ask_double(ofMixed), 20.0, 20.0 * kRelative);
    EXPECT_TRUE(SCALAR_distance_is_approximate(ofMixed));

    // A part occurrence of a part without solids cannot be measured: a distance
    // measuring it may not update.
    EXPECT_TRUE(Parms(ofMixed)->can_so_update(nullptr, nullptr));
    const tag_t empty = testsupport::NewPart("distance_empty");
    Parms(ofMixed)->SetObject1(testsupport::PlaceInAssembly(part, empty, there, "empty"));
    EXPECT_FALSE(Parms(ofMixed)->can_so_update(nullptr, nullptr));

    // A component whose measurement fails keeps the value: in an update it raises
    // the service's status, for the application it fails (never a success that
    // would report whatever the outputs hold).
    PX_forget_zw_eid(rightBody);
    double value = -1.0;
    EXPECT_EQ(Parms(scalar)->EvalParmsOnly(&value), SO_evaluate_failed);
    EXPECT_NEAR(value, 20.0, 20.0 * kRelative);
    const std::string text = testsupport::RaisedText(PX_ERROR_no_result, [&] {
        double v;
        Parms(scalar)->evaluate_scalar_parms(SO_update_mode_normal, 20.0, &v);
    });
    EXPECT_NE(text.find("Failed to get closest approach"), std::string::npos) << text;
}

TEST_F(DistanceScalars, LocalProjectedAndTwoPointDistances) {
    // Block [0, 10]^3 and block [30, 40] x [0, 10] x [0, 10].
    const tag_t a = Body(part, BlockAt(0, 0, 0, 10)), b = Body(part, BlockAt(30, 0, 0, 10));
    const tag_t objects[2] = {a, b};
    const tag_t none[2] = {NULL_TAG, NULL_TAG};
    const tag_t points[2] = {Point(-1, 5, 5), Point(41, 5, 5)};
    const tag_t local = SCALAR_create_local_dist(part, kOption, objects, none, points);
    EXPECT_NEAR(SCALAR_ask_double(local), 20.0, 20.0 * kRelative);  // bodies are measured whole
    tag_t o[2], x[2], p[2];
    SCALAR_ask_local_dist(local, o, x, p);
    EXPECT_EQ(p[1], points[1]);
    // Without either of its objects or points (let go of when deleted) it fails
    // in both modes and keeps the value.
    auto* localParms = static_cast<SCALAR_local_dist_parms*>(SO_ask_parms(local));
    const std::pair<const char*, std::function<void(tag_t)>> parts[] = {
        {"object 0", [&](tag_t t) { localParms->SetObject0(t); }},
        {"object 1", [&](tag_t t) { localParms->SetObject1(t); }},
        {"point 0", [&](tag_t t) { localParms->SetPoint0(t); }},
        {"point 1", [&](tag_t t) { localParms->SetPoint1(t); }},
    };
    for (const auto& [what, set] : parts) {
        SCOPED_TRACE(what);
        set(NULL_TAG);
        double kept = -1.0;
        EXPECT_EQ(localParms->EvalParmsOnly(&kept), SO_evaluate_failed);
        EXPECT_EQ(kept, SCALAR_ask_double(local));
        EXPECT_EQ(localParms->evaluate_scalar_parms(SO_update_mode_normal, 7.0, &kept), SO_evaluate_failed);
        EXPECT_EQ(kept, 7.0);
        localParms->SetObject0(a);
        localParms->SetObject1(b);
        localParms->SetPoint0(points[0]);
        localParms->SetPoint1(points[1]);
    }

    // A new local definition stores its objects and points in their places.
    const tag_t swapped[2] = {b, a};
    SCALAR_local_dist_set_definition(local, kOption, swapped, none, points);
    SCALAR_ask_local_dist(local, o, x, p);
    EXPECT_EQ(o[0], b);
    EXPECT_EQ(x[0], NULL_TAG);
    EXPECT_EQ(p[0], points[0]);
    localParms = static_cast<SCALAR_local_dist_parms*>(SO_ask_parms(local));

    // Type 0 projects the minimum distance: along x all of it, across it nothing.
    const tag_t alongX = DIRR_create_doubles(part, kOption, Point3{0, 0, 0}, Vector3{1, 0, 0});
    const tag_t alongZ = DIRR_create_doubles(part, kOption, Point3{0, 0, 0}, Vector3{0, 0, 1});
    EXPECT_NEAR(SCALAR_ask_double(SCALAR_create_projected_dist(part, kOption, objects, none, alongX, 0)), 20.0, 1e-9);
    const tag_t across = SCALAR_create_projected_dist(part, kOption, objects, none, alongZ, 0);
    EXPECT_NEAR(SCALAR_ask_double(across), 0.0, 1e-9);
    // Clearance types: the first block travels 20 along x before it touches.
    EXPECT_NEAR(SCALAR_ask_double(SCALAR_create_projected_dist(part, kOption, objects, none, alongX, 1)), 20.0, 1e-9);

    // A failing minimum distance leaves its closest points stale: the projection
    // fails too and keeps its value instead of projecting them.
    const double before = SCALAR_ask_double(across);
    const tag_t maximum = SCALAR_create_maximum_distance(part, kOption, objects, none);
    const tag_t clearance = SCALAR_create_projected_dist(part, kOption, objects, none, alongX, 1);
    PX_forget_zw_eid(b);
    double value = -1.0;
    EXPECT_EQ(Parms(across)->EvalParmsOnly(&value), SO_evaluate_failed);
    EXPECT_EQ(value, before);
    // A failing local minimum, maximum or clearance raises in both modes, keeping
    // the value.
    const std::pair<tag_t, const char*> raising[] = {{local, "Failed to get local closest approach"},
                                                     {maximum, "Failed to get maximum distance"},
                                                     {clearance, "Failed in calculation of projected clearance"}};
    for (const auto& [scalar, message] : raising)
        for (const bool application : {false, true}) {
            SCOPED_TRACE(testing::Message() << message << ", application " << application);
            double kept = 7.0;
            const std::string text = testsupport::RaisedText(PX_ERROR_no_kernel_entity, [&] {
                if (application)
                    Parms(scalar)->EvalParmsOnly(&kept);
                else
                    Parms(scalar)->evaluate_scalar_parms(SO_update_mode_normal, 7.0, &kept);
            });
            EXPECT_NE(text.find(message), std::string::npos) << text;
            EXPECT_EQ(kept, application ? SCALAR_ask_double(scalar) : 7.0);
        }

    const tag_t ends[2] = {Point(1, 2, 3), Point(4, 6, 3)};
    EXPECT_NEAR(SCALAR_ask_double(SCALAR_create_dist_2_points(part, kOption, ends)), 5.0, 1e-12);
}

// An axis line is measured as a line along the axis it stands for: 2000 long about
// its start, or 2 long against a parallel axis line (either way round); any other
// line as it is.
TEST_F(DistanceScalars, AxisLinesBecomeLinesAlongTheirAxes) {
    const tag_t axis = AxisLineAt(0, 0, 0), parallel = AxisLineAt(30, 0, 100);
    const tag_t reversed = AxisLineAt(60, 0, 0, {{0, 0, -1}}), across = AxisLineAt(0, 0, 50, {{1, 0, 0}}, {{0, 1, 0}});
    ASSERT_TRUE(LINE_is_axis_line(axis));
    double start[6];
    ES_ask_coordinates_of_line(axis, start);
    const double ends[6] = {0, 0, 0, 0, 0, 20};
    tag_t segment = NULL_TAG;
    ES_create_line_in_part(part, ends, &segment);
    EXPECT_EQ(MEASURE_check_centerline(segment, axis), segment);
    EXPECT_EQ(MEASURE_check_centerline(NULL_TAG, axis), NULL_TAG);
    struct Case {
        const char* what;
        tag_t other;
        double halfLength;
    };
    for (const Case& c : {Case{"alone", NULL_TAG, 1000.0}, Case{"against a plain line", segment, 1000.0},
                          Case{"against a parallel axis", parallel, 1.0},
                          Case{"against a parallel axis the other way", reversed, 1.0},
                          Case{"against a crossing axis", across, 1000.0}}) {
        SCOPED_TRACE(c.what);
        const tag_t made = MEASURE_check_centerline(axis, c.other);
        ASSERT_NE(made, axis);
        EXPECT_TRUE(RM_ask_condemned_state(made));
        double e[6];
        ES_ask_coordinates_of_line(made, e);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR((e[k] + e[3 + k]) / 2, start[k], 1e-9);
        EXPECT_NEAR(std::fabs(e[5] - e[2]), 2 * c.halfLength, 1e-9);
        UPDATE_log_entity_to_delete(made);
    }
    UPDATE_do_update();
}

// The lines made for axis lines go with the measurement on every way out, and
// only they: an object resolved to an occurrence stays. The axis extended meets
// the block's face x = 30 at 30; with the block's kernel body gone the
// measurement fails, and its lines go all the same.
// The application's evaluation answers the distance and stores nothing; an
// update stores the closest points again.
TEST_F(DistanceScalars, TheApplicationsEvaluationStoresNoPoints) {
    const tag_t objects[2] = {Body(part, SphereAt(0, 0, 0, 5)), Body(part, SphereAt(30, 0, 0, 5))};
    const tag_t none[2] = {NULL_TAG, NULL_TAG};
    const tag_t near[2] = {Point(6, 0, 0), Point(24, 0, 0)};
    const tag_t alongX = DIRR_create_doubles(part, kOption, Point3{0, 0, 0}, Vector3{1, 0, 0});
    // Each kind with its stored first point in the update: x of the nearest
    // (farthest for the maximum) point of the first sphere.
    const std::pair<const char*, std::pair<tag_t, double>> kinds[] = {
        {"minimum", {SCALAR_create_minimum_distance(part, kOption, objects, none), 5.0}},
        {"local", {SCALAR_create_local_dist(part, kOption, objects, none, near), 5.0}},
        {"maximum", {SCALAR_create_maximum_distance(part, kOption, objects, none), -5.0}},
        {"clearance", {SCALAR_create_projected_dist(part, kOption, objects, none, alongX, 1), 5.0}},
    };
    for (const auto& [what, kind] : kinds) {
        SCOPED_TRACE(what);
        const auto [scalar, updated] = kind;
        const double marker[3] = {7, 7, 7};
        Parms(scalar)->SetClosestPoint0(marker);
        double value = -1.0, stored[3];
        ASSERT_EQ(Parms(scalar)->EvalParmsOnly(&value), SO_evaluate_ok);
        Parms(scalar)->GetClosestPoint0(stored);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(stored[k], 7.0) << k;
        ASSERT_EQ(Parms(scalar)->evaluate_scalar_parms(SO_update_mode_normal, 0.0, &value), SO_evaluate_ok);
        Parms(scalar)->GetClosestPoint0(stored);
        EXPECT_NEAR(stored[0], updated, 0.05);
    }
}

// Two axis lines are each measured as a line made for them (the first short
// against the parallel second, the second long), and both lines are logged for
// deletion, whether the measurement succeeds or not.
TEST_F(DistanceScalars, BothAxisLinesAreMeasuredAsLinesOfTheirOwn) {
    const tag_t objects[2] = {Body(part, SphereAt(0, 0, 0, 5)), Body(part, SphereAt(30, 0, 0, 5))};
    const tag_t none[2] = {NULL_TAG, NULL_TAG};
    const tag_t scalar = SCALAR_create_minimum_distance(part, kOption, objects, none);
    Parms(scalar)->SetObject0(AxisLineAt(0, 0, 0));
    Parms(scalar)->SetObject1(AxisLineAt(30, 0, 100));
    const int lines = testsupport::CountOfType(part, ES_LINE_TYPE);
    double value = -1.0;
    Parms(scalar)->EvalParmsOnly(&value);
    EXPECT_EQ(testsupport::CountOfType(part, ES_LINE_TYPE), lines + 2);
    UPDATE_do_update();
    EXPECT_EQ(testsupport::CountOfType(part, ES_LINE_TYPE), lines);
}

TEST_F(DistanceScalars, OnlyTheLinesMadeForAxisLinesAreLoggedForDeletion) {
    const tag_t axis = AxisLineAt(0, 0, 0);
    const tag_t left = testsupport::NewPart("axis_left");
    const tag_t leftBody = Body(left, BlockAt(0, 0, 0, 10));
    const double there[16] = {1, 0, 0, 30, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const tag_t occurrence = OCC_establish_occurrence(testsupport::PlaceInAssembly(part, left, there, "left"),
                                                      leftBody);
    const tag_t xform = XFORM_assy_context_parms_create(NULL_TAG, occurrence, kOption);
    const tag_t objects[2] = {Body(part, SphereAt(0, 0, 0, 5)), leftBody};
    const tag_t transforms[2] = {NULL_TAG, xform};
    const tag_t scalar = SCALAR_create_minimum_distance(part, kOption, objects, transforms);
    EXPECT_NEAR(SCALAR_ask_double(scalar), 25.0, 25.0 * kRelative);  // through the occurrence
    Parms(scalar)->SetObject0(axis);
    const int lines = testsupport::CountOfType(part, ES_LINE_TYPE);
    double value = -1.0;
    EXPECT_EQ(Parms(scalar)->EvalParmsOnly(&value), SO_evaluate_ok);
    EXPECT_NEAR(value, 30.0, 30.0 * kRelative);
    EXPECT_EQ(Parms(scalar)->evaluate_scalar_parms(SO_update_mode_normal, 25.0, &value), SO_evaluate_ok);
    EXPECT_NEAR(value, 30.0, 30.0 * kRelative);
    PX_forget_zw_eid(leftBody);
    EXPECT_EQ(Parms(scalar)->EvalParmsOnly(&value), SO_evaluate_failed);
    EXPECT_EQ(value, SCALAR_ask_double(scalar));  // the stored value stays
    testsupport::CodeOf([&] { Parms(scalar)->evaluate_scalar_parms(SO_update_mode_normal, 30.0, &value); });
    EXPECT_EQ(testsupport::CountOfType(part, ES_LINE_TYPE), lines + 4);
    EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(occurrence));
    EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(axis));
    UPDATE_do_update();
    EXPECT_EQ(testsupport::CountOfType(part, ES_LINE_TYPE), lines);
    EXPECT_NE(TAG_ask_pointer_of_tag(occurrence), nullptr);
}

TEST_F(DistanceScalars, CreatorsRefuseMissingObjectsAndBadTypes) {
    const tag_t a = Body(part, BlockAt(0, 0, 0, 10));
    const tag_t dir = DIRR_create_doubles(part, kOption, Point3{0, 0, 0}, Vector3{1, 0, 0});
    const tag_t one[2] = {a, NULL_TAG}, both[2] = {a, a}, none[2] = {NULL_TAG, NULL_TAG};
    const tag_t notFrames[2] = {a, NULL_TAG};
    const tag_t gone[2] = {OM_ask_tombstone_tag(), a}, goneSecond[2] = {a, OM_ask_tombstone_tag()};
    const auto count = [&] { return std::vector<double>{double(testsupport::CountOfType(part, SCALAR_ENTITY_TYPE))}; };
    const testsupport::RefusalCase cases[] = {
        {"a null object", [&] { SCALAR_create_minimum_distance(part, kOption, one, none); }, count},
        {"the tombstone first", [&] { SCALAR_create_minimum_distance(part, kOption, gone, none); }, count},
        {"the tombstone second", [&] { SCALAR_create_maximum_distance(part, kOption, goneSecond, none); }, count},
        {"a transform that is no frame", [&] { SCALAR_create_maximum_distance(part, kOption, both, notFrames); },
         count},
        {"projection type 4", [&] { SCALAR_create_projected_dist(part, kOption, both, none, dir, 4); }, count},
        {"projection type -1", [&] { SCALAR_create_projected_dist(part, kOption, both, none, dir, -1); }, count},
        {"no direction", [&] { SCALAR_create_projected_dist(part, kOption, both, none, NULL_TAG, 0); }, count},
        {"a body for a direction", [&] { SCALAR_create_projected_dist(part, kOption, both, none, a, 0); }, count},
        {"a body for a point", [&] { SCALAR_create_dist_2_points(part, kOption, both); }, count},
    };
    testsupport::ExpectRefusedChangingNothing(cases, SCALAR_ERR_INVALID_INPUT);
}

TEST_F(DistanceScalars, ACopyKeepsTheSourcesTransformsOnEveryWayOut) {
    const tag_t objects[2] = {Body(part, SphereAt(0, 0, 0, 10)), Body(part, SphereAt(0, 0, 0, 5))};
    const tag_t transforms[2] = {Frame(0, 20, 0), Frame(50, 0, 0)};
    const tag_t source = SCALAR_create_minimum_distance(part, kOption, objects, transforms);
    SCALAR_distance_parms* parms = Parms(source);
    CMCP_closure* closure = CMCP_create_closure(true);
    // A failing base copy (here a target that is no smart object raises) and a
    // successful one both leave the source as it was.
    testsupport::CodeOf([&] { parms->copy(source, closure, objects[0]); });
    tag_t x0, x1;
    SCALAR_distance_ask_xforms(source, &x0, &x1);
    EXPECT_EQ(x0, transforms[0]);
    EXPECT_EQ(x1, transforms[1]);
    tag_t copy = NULL_TAG;
    ASSERT_EQ(CMCP_copy_object(closure, source, &copy), 0);
    ASSERT_NE(copy, NULL_TAG);
    SCALAR_distance_ask_xforms(source, &x0, &x1);
    EXPECT_EQ(x0, transforms[0]);
    EXPECT_EQ(x1, transforms[1]);
    tag_t c0, c1;
    SCALAR_distance_ask_objects(copy, &c0, &c1);
    EXPECT_EQ(c0, objects[0]);
    EXPECT_EQ(c1, objects[1]);
    // A projected distance takes its direction along: a plain one stays itself.
    const tag_t along = DIRR_create_doubles(part, kOption, Point3{0, 0, 0}, Vector3{1, 0, 0});
    const tag_t projected = SCALAR_create_projected_dist(part, kOption, objects, transforms, along, 0);
    tag_t projectedCopy = NULL_TAG;
    ASSERT_EQ(CMCP_copy_object(closure, projected, &projectedCopy), 0);
    EXPECT_EQ(static_cast<SCALAR_projected_dist_parms*>(SO_ask_parms(projectedCopy))->GetDir(), along);
    CMCP_delete_closure(closure);
    // A smart direction is copied with the paste; a missing one fails the paste
    // for it; without a copy set the paste fails as the base copy does.
    auto* projectedParms = static_cast<SCALAR_projected_dist_parms*>(SO_ask_parms(projected));
    const tag_t smart = DIRR_create_extract(part, kOption, along, NULL_TAG);
    ASSERT_TRUE(SO_is_so(smart));
    projectedParms->SetDir(smart);
    closure = CMCP_create_closure(true);
    ASSERT_EQ(CMCP_copy_object(closure, projected, &projectedCopy), 0);
    const tag_t dirCopy = static_cast<SCALAR_projected_dist_parms*>(SO_ask_parms(projectedCopy))->GetDir();
    EXPECT_NE(dirCopy, smart);
    EXPECT_TRUE(SO_is_so(dirCopy));
    CMCP_delete_closure(closure);
    projectedParms->SetDir(NULL_TAG);
    closure = CMCP_create_closure(true);
    EXPECT_EQ(CMCP_copy_object(closure, projected, &projectedCopy), SCALAR_PASTE_FAILED);
    EXPECT_TRUE(FailureOf(closure, projected, SCALAR_PASTE_DIRECTION_MISSING).has_value());
    CMCP_delete_closure(closure);
    projectedParms->SetDir(along);
    const int code = projectedParms->copy(projected, nullptr, projected);
    EXPECT_NE(code, 0);
    EXPECT_NE(code, SCALAR_PASTE_FAILED);
}

// Without a copy set the base copy fails: the distance registers the failed
// base copy for the source and answers the base copy's code, also when an
// object is an occurrence (there is no copy set to map it in).
TEST_F(DistanceScalars, WithoutACopySetAPasteFailsAsTheBaseCopyDoes) {
    const tag_t child = testsupport::NewPart("distance_paste_child");
    const tag_t objects[2] = {testsupport::OccurrenceIn(part, child, Body(child, SphereAt(0, 0, 0, 5)), 0),
                              Body(part, SphereAt(50, 0, 0, 5))};
    ASSERT_NE(objects[0], NULL_TAG);
    const tag_t none[2] = {NULL_TAG, NULL_TAG};
    const tag_t source = SCALAR_create_minimum_distance(part, kOption, objects, none);
    const tag_t target = SCALAR_create_double(part, kOption, 0.0, SCALAR_dim_length);
    CMCP_closure* paste = CMCP_create_closure(true);
    const int code = Parms(source)->copy(source, nullptr, target);
    EXPECT_NE(code, 0);
    EXPECT_NE(code, SCALAR_PASTE_FAILED);
    const std::optional<CMCP_paste_failure_s> failure = FailureOf(paste, source, SCALAR_PASTE_BASE_COPY_FAILED);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->copy, target);
    CMCP_delete_closure(paste);
}

// A distance whose object is gone (either one, null or the tombstone a deleted
// object leaves) is not pasted: the paste registers the missing object for the
// source and fails.
TEST_F(DistanceScalars, APasteOfADistanceWithoutItsObjectIsRefusedForTheMissingObject) {
    const tag_t objects[2] = {Body(part, SphereAt(0, 0, 0, 10)), Body(part, SphereAt(50, 0, 0, 5))};
    const tag_t none[2] = {NULL_TAG, NULL_TAG};
    for (const tag_t missing : {NULL_TAG, OM_ask_tombstone_tag()})
        for (int gone = 0; gone < 2; ++gone) {
            SCOPED_TRACE(testing::Message() << "object " << gone << " holding " << missing);
            const tag_t source = SCALAR_create_minimum_distance(part, kOption, objects, none);
            if (gone == 0)
                Parms(source)->SetObject0(missing);
            else
                Parms(source)->SetObject1(missing);
            CMCP_closure* closure = CMCP_create_closure(true);
            tag_t copy = NULL_TAG;
            EXPECT_EQ(CMCP_copy_object(closure, source, &copy), SCALAR_PASTE_FAILED);
            const std::optional<CMCP_paste_failure_s> failure = FailureOf(closure, source, SCALAR_PASTE_OBJECT_MISSING);
            ASSERT_TRUE(failure.has_value());
            EXPECT_NE(failure->copy, source);
            EXPECT_NE(failure->copy, NULL_TAG);
            CMCP_delete_closure(closure);
        }
}

// A smart point whose own copy fails fails the paste of the distance with that
// copy's code, and the distance registers the failed point copy for itself.
TEST_F(DistanceScalars, APasteFailsWithTheCodeOfASmartPointThatCannotBeCopied) {
    const double ends[6] = {0, 0, 20, 10, 0, 20};
    tag_t line = NULL_TAG;
    ES_create_line_in_part(part, ends, &line);
    const tag_t along = POINT_create_along_curve(part, kOption, line, Point(3, 0, 20),
                                                 SCALAR_create_double(part, kOption, 2, 0), POINT_along_curve_distance,
                                                 false);
    ASSERT_TRUE(SO_is_so(along));
    const tag_t body = Body(part, SphereAt(0, 0, 0, 10));
    const tag_t none[2] = {NULL_TAG, NULL_TAG};
    for (int at = 0; at < 2; ++at) {
        SCOPED_TRACE(at);
        const tag_t objects[2] = {at == 0 ? along : body, at == 0 ? body : along};
        const tag_t source = SCALAR_create_minimum_distance(part, kOption, objects, none);
        CMCP_closure* closure = CMCP_create_closure(true);
        OM_insert_into_tag_map(CMCP_ask_copy_map(closure), body, body);
        tag_t copy = NULL_TAG;
        EXPECT_EQ(CMCP_copy_object(closure, source, &copy), POINT_ERR_COPY);
        const std::optional<CMCP_paste_failure_s> failure = FailureOf(closure, source, SCALAR_PASTE_POINT_COPY_FAILED);
        ASSERT_TRUE(failure.has_value());
        EXPECT_NE(failure->copy, source);
        EXPECT_NE(failure->copy, NULL_TAG);
        CMCP_delete_closure(closure);
    }
}

// A smart point measured by a distance is pasted as a copy of its own, which the
// pasted distance measures.
TEST_F(DistanceScalars, ASmartPointIsPastedAsItsOwnCopy) {
    const tag_t smart = POINT_create_extract(part, kOption, Point(0, 0, 20), NULL_TAG);
    ASSERT_TRUE(SO_is_so(smart));
    const tag_t objects[2] = {smart, Body(part, SphereAt(0, 0, 0, 10))};
    const tag_t none[2] = {NULL_TAG, NULL_TAG};
    const tag_t source = SCALAR_create_minimum_distance(part, kOption, objects, none);
    ASSERT_NEAR(SCALAR_ask_double(source), 10.0, 1e-9);
    CMCP_closure* closure = CMCP_create_closure(true);
    OM_insert_into_tag_map(CMCP_ask_copy_map(closure), objects[1], objects[1]);
    tag_t copy = NULL_TAG;
    ASSERT_EQ(CMCP_copy_object(closure, source, &copy), 0);
    tag_t c0, c1;
    SCALAR_distance_ask_objects(copy, &c0, &c1);
    // The paste's map gives each object's copy afterwards.
    EXPECT_EQ(OM_lookup_in_tag_map(CMCP_ask_copy_map(closure), smart), c0);
    EXPECT_EQ(OM_lookup_in_tag_map(CMCP_ask_copy_map(closure), objects[1]), objects[1]);
    CMCP_delete_closure(closure);
    EXPECT_NE(c0, smart);
    EXPECT_TRUE(SO_is_so(c0));
    EXPECT_EQ(c1, objects[1]);
    UPDATE_log_entity_to_update(copy);
    UPDATE_do_update();
    EXPECT_NEAR(SCALAR_ask_double(copy), 10.0, 1e-9);
}

// Only smart points are copied with the paste: any other smart object that the
// paste's map does not name (here an axis line) stays itself.
TEST_F(DistanceScalars, ASmartObjectThatIsNoPointIsPastedAsItself) {
    const tag_t axis = AxisLineAt(0, 0, 0);
    ASSERT_TRUE(SO_is_so(axis));
    const tag_t objects[2] = {axis, Body(part, SphereAt(50, 0, 0, 5))};
    const tag_t none[2] = {NULL_TAG, NULL_TAG};
    const tag_t source = SCALAR_create_minimum_distance(part, kOption, objects, none);
    CMCP_closure* closure = CMCP_create_closure(true);
    OM_insert_into_tag_map(CMCP_ask_copy_map(closure), objects[1], objects[1]);
    tag_t copy = NULL_TAG;
    ASSERT_EQ(CMCP_copy_object(closure, source, &copy), 0);
    CMCP_delete_closure(closure);
    tag_t c0, c1;
    SCALAR_distance_ask_objects(copy, &c0, &c1);
    EXPECT_EQ(c0, axis);
    EXPECT_EQ(c1, objects[1]);
}

// A local distance pasted: each plain point takes its copy from the paste, which
// then maps the point to it, and the copy's points are those copies; a smart
// point is copied; a missing point or a missing copy set fails the paste.
TEST_F(DistanceScalars, ALocalDistancePasteTakesThePointsCopies) {
    const tag_t objects[2] = {Body(part, SphereAt(0, 0, 0, 10)), Body(part, SphereAt(50, 0, 0, 5))};
    const tag_t none[2] = {NULL_TAG, NULL_TAG};
    const tag_t points[2] = {Point(-1, 0, 0), Point(60, 0, 0)};
    const tag_t copies[2] = {Point(-2, 0, 0), Point(61, 0, 0)};
    const tag_t source = SCALAR_create_local_dist(part, kOption, objects, none, points);
    CMCP_closure* closure = CMCP_create_closure(true);
    for (int i = 0; i < 2; ++i) OM_insert_into_tag_map(CMCP_ask_copy_map(closure), points[i], copies[i]);
    tag_t copy = NULL_TAG;
    ASSERT_EQ(CMCP_copy_object(closure, source, &copy), 0);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(OM_lookup_in_tag_map(CMCP_ask_copy_map(closure), points[i]), copies[i]);
    CMCP_delete_closure(closure);
    tag_t o[2], x[2], p[2];
    SCALAR_ask_local_dist(copy, o, x, p);
    EXPECT_EQ(p[0], copies[0]);
    EXPECT_EQ(p[1], copies[1]);

    // A smart point is copied with the paste, and the copy measures near it.
    const tag_t smart = POINT_create_extract(part, kOption, Point(-1, 1, 0), NULL_TAG);
    ASSERT_TRUE(SO_is_so(smart));
    auto* parms = static_cast<SCALAR_local_dist_parms*>(SO_ask_parms(source));
    parms->SetPoint0(smart);
    closure = CMCP_create_closure(true);
    ASSERT_EQ(CMCP_copy_object(closure, source, &copy), 0);
    SCALAR_ask_local_dist(copy, o, x, p);
    EXPECT_NE(p[0], smart);
    EXPECT_TRUE(SO_is_so(p[0]));
    EXPECT_EQ(OM_lookup_in_tag_map(CMCP_ask_copy_map(closure), smart), p[0]);
    // A plain point the map did not name stays itself, and the map then names it.
    EXPECT_EQ(p[1], points[1]);
    EXPECT_EQ(OM_lookup_in_tag_map(CMCP_ask_copy_map(closure), points[1]), points[1]);
    CMCP_delete_closure(closure);

    // Without a point the paste fails for the missing point; without a copy set
    // it fails as the base copy does.
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        parms->SetPoint0(i == 0 ? NULL_TAG : points[0]);
        parms->SetPoint1(i == 1 ? NULL_TAG : points[1]);
        closure = CMCP_create_closure(true);
        EXPECT_EQ(CMCP_copy_object(closure, source, &copy), SCALAR_PASTE_FAILED);
        EXPECT_TRUE(FailureOf(closure, source, SCALAR_PASTE_POINT_MISSING).has_value());
        CMCP_delete_closure(closure);
    }
    parms->SetPoint1(points[1]);
    const int code = parms->copy(source, nullptr, source);
    EXPECT_NE(code, 0);
    EXPECT_NE(code, SCALAR_PASTE_FAILED);
}

// Checking builds stop the queries of a distance given a null output.
TEST_F(DistanceScalars, CheckingBuildsStopQueriesWithANullOutput) {
    const tag_t objects[2] = {Body(part, SphereAt(0, 0, 0, 10)), Body(part, SphereAt(50, 0, 0, 5))};
    const tag_t none[2] = {NULL_TAG, NULL_TAG};
    const tag_t scalar = SCALAR_create_minimum_distance(part, kOption, objects, none);
    testsupport::CheckingLevel checking(1);
    tag_t t = NULL_TAG;
    const std::pair<const char*, std::function<void()>> calls[] = {
        {"object0 != NULL && object1 != NULL", [&] { SCALAR_distance_ask_objects(scalar, nullptr, &t); }},
        {"object0 != NULL && object1 != NULL", [&] { SCALAR_max_dist_ask_objects(scalar, &t, nullptr); }},
        {"xform0 != NULL && xform1 != NULL", [&] { SCALAR_distance_ask_xforms(scalar, &t, nullptr); }},
        {"xform0 != NULL && xform1 != NULL", [&] { SCALAR_max_dist_ask_xforms(scalar, nullptr, &t); }},
    };
    for (const auto& [text, call] : calls)
        EXPECT_NE(testsupport::RaisedText(Orvo::Error::kAssertionFailedCode, call).find(text), std::string::npos)
            << text;
}

namespace {
MTX4_s g_applicationTransform;
bool ApplicationTransform(tag_t, MTX4_s* m) {
    *m = g_applicationTransform;
    return true;
}
}  // namespace

TEST(MeasureServices, ApplicationTransformsOfPointsAndVectors) {
    // Without a registered callback: identity and false.
    MTX4_s m;
    EXPECT_FALSE(MEASURE_ask_asmo_transform(5, &m));
    EXPECT_EQ(m.m[0], 1.0);
    EXPECT_EQ(m.m[3], 0.0);
    EXPECT_FALSE(MEASURE_is_app(1));
    Point3 p{1, 2, 3};
    EXPECT_FALSE(MEASURE_apply_asmo_transform_to_point(5, &p, &p));
    EXPECT_EQ(p.y, 2.0);
    Vector3 u{1, 2, 3};
    EXPECT_FALSE(MEASURE_apply_asmo_transform_to_vector(5, &u, &u));
    EXPECT_EQ(u.z, 3.0);

    MEASURE_register_asmo_transform_cb(ApplicationTransform);
    // A translation by (10, 0, 0) with last row (0, 0, 0, 2): the point is divided
    // by w = 2, the vector multiplied by M[3][3] = 2 (the two rules differ under a
    // last row other than (0, 0, 0, 1), as the application expects).
    g_applicationTransform = MTX4_s{{1, 0, 0, 10, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2}};
    Point3 q{2, 4, 6};
    EXPECT_TRUE(MEASURE_apply_asmo_transform_to_point(5, &q, &q));
    EXPECT_DOUBLE_EQ(q.x, 6.0);
    EXPECT_DOUBLE_EQ(q.y, 2.0);
    Vector3 v{2, 4, 6};
    EXPECT_TRUE(MEASURE_apply_asmo_transform_to_vector(5, &v, &v));
    EXPECT_DOUBLE_EQ(v.x, 4.0);
    EXPECT_DOUBLE_EQ(v.z, 12.0);
    // A weight of 0 divides by 1e-19; one of -5e-20 by -1e-19.
    struct Case {
        double w;
        double divisor;
    };
    for (const Case c : {Case{0.0, 1e-19}, Case{-5e-20, -1e-19}, Case{-2e-19, -2e-19}}) {
        g_applicationTransform = MTX4_s{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, c.w}};
        Point3 r{1, 0, 0};
        MEASURE_apply_asmo_transform_to_point(5, &r, &r);
        EXPECT_DOUBLE_EQ(r.x, 1.0 / c.divisor) << c.w;
    }
    MEASURE_register_asmo_transform_cb(nullptr);
}

// Under the application's transform an axis line and a datum axis become long
// lines along their moved axes. The transform shears Z onto (1, 1, 1) and lifts
// by 5 in Z: (x, y, z) goes to (x + z, y + z, z + 5).
TEST_F(DistanceScalars, AxesMovedByTheApplicationBecomeLinesAlongTheirMovedAxes) {
    const tag_t axis = AxisLineAt(0, 0, 0);
    double ends[6];
    ES_ask_coordinates_of_line(axis, ends);
    const tag_t datum = DAXIS_create_doubles(part, kOption, {10, 0, 0}, {10, 0, 20});
    MEASURE_register_asmo_transform_cb(ApplicationTransform);
    g_applicationTransform = MTX4_s{{1, 0, 1, 0, 0, 1, 1, 0, 0, 0, 1, 5, 0, 0, 0, 1}};
    struct Case {
        const char* what;
        tag_t made;
        Point3 centre;
        double along;  // +1 when the axis ran along +Z, so that its line runs along (1, 1, 1)
    };
    const Case cases[] = {
        {"axis line",
         MEASURE_check_centerline(axis, NULL_TAG),
         {ends[0] + ends[2], ends[1] + ends[2], ends[2] + 5},
         ends[5] > ends[2] ? 1.0 : -1.0},
        {"datum axis", MEASURE__datum_axis_line(datum), {10, 0, 5}, 1.0},
    };
    MEASURE_register_asmo_transform_cb(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(RM_ask_condemned_state(c.made));
        double e[6];
        ES_ask_coordinates_of_line(c.made, e);
        const double h = 1000 * c.along / std::sqrt(3.0);
        testsupport::ExpectNear3(e, c.centre.x - h, c.centre.y - h, c.centre.z - h, 1e-9);
        testsupport::ExpectNear3(e + 3, c.centre.x + h, c.centre.y + h, c.centre.z + h, 1e-9);
        UPDATE_log_entity_to_delete(c.made);
    }
    UPDATE_do_update();
}

namespace {
// The application's transform of one object only: a move by (5, g_sideways, 30).
tag_t g_lifted = NULL_TAG;
double g_sideways = 0.0;
bool LiftOne(tag_t object, MTX4_s* m) {
    const bool lifted = object == g_lifted;
    *m = MTX4_s{{1, 0, 0, lifted ? 5.0 : 0.0, 0, 1, 0, lifted ? g_sideways : 0.0, 0, 0, 1, lifted ? 30.0 : 0.0,
                 0, 0, 0, 1}};
    return lifted;
}
}  // namespace

// The maximum distance measures each object where the application's transform puts
// it, the other where it is; the projected distance projects the closest points
// after the application's transforms. Spheres of radii 10 at (0, 0, 7) and 5 at
// (50, 0, 7), either one moved by (5, 0, 30): the minimum distance's points
// (10, 0, 7) and (45, 0, 7) then lie 30 apart along Z, and 30 or 40 along X.
TEST_F(DistanceScalars, MaximumAndProjectedDistancesFollowTheApplicationsTransforms) {
    const tag_t objects[2] = {Body(part, SphereAt(0, 0, 7, 10)), Body(part, SphereAt(50, 0, 7, 5))};
    const tag_t none[2] = {NULL_TAG, NULL_TAG};
    const tag_t alongX = DIRR_create_doubles(part, kOption, Point3{0, 0, 0}, Vector3{1, 0, 0});
    const tag_t alongZ = DIRR_create_doubles(part, kOption, Point3{0, 0, 0}, Vector3{0, 0, 1});
    const tag_t maximum = SCALAR_create_maximum_distance(part, kOption, objects, none);
    const tag_t projectedX = SCALAR_create_projected_dist(part, kOption, objects, none, alongX, 0);
    const tag_t projectedZ = SCALAR_create_projected_dist(part, kOption, objects, none, alongZ, 0);
    EXPECT_NEAR(SCALAR_ask_double(maximum), 65.0, 1e-6);
    EXPECT_NEAR(SCALAR_ask_double(projectedZ), 0.0, 1e-6);
    struct Case {
        int lifted;
        double maximum, alongX;
    };
    MEASURE_register_asmo_transform_cb(LiftOne);
    for (const Case c : {Case{0, std::hypot(45.0, 30.0) + 15.0, 30.0}, Case{1, std::hypot(55.0, 30.0) + 15.0, 40.0}}) {
        SCOPED_TRACE(c.lifted);
        g_lifted = objects[c.lifted];
        double value = -1.0;
        EXPECT_EQ(Parms(maximum)->EvalParmsOnly(&value), SO_evaluate_ok);
        EXPECT_NEAR(value, c.maximum, 1e-6);
        EXPECT_EQ(Parms(projectedZ)->EvalParmsOnly(&value), SO_evaluate_ok);
        EXPECT_NEAR(value, 30.0, 1e-6);
        EXPECT_EQ(Parms(projectedX)->EvalParmsOnly(&value), SO_evaluate_ok);
        EXPECT_NEAR(value, c.alongX, 1e-6);
    }
    // A move across the line of the closest points shows along Y.
    const tag_t alongY = DIRR_create_doubles(part, kOption, Point3{0, 0, 0}, Vector3{0, 1, 0});
    const tag_t projectedY = SCALAR_create_projected_dist(part, kOption, objects, none, alongY, 0);
    g_sideways = 12.0;
    double value = -1.0;
    EXPECT_EQ(Parms(projectedY)->EvalParmsOnly(&value), SO_evaluate_ok);
    EXPECT_NEAR(value, 12.0, 1e-6);
    g_sideways = 0.0;
    MEASURE_register_asmo_transform_cb(nullptr);
}

// A projected distance without its direction keeps its value and fails; one of
// touching objects is 0 along any direction.
TEST_F(DistanceScalars, AProjectedDistanceWithoutDirectionFailsAndOneOfTouchingObjectsIsZero) {
    const tag_t objects[2] = {Body(part, BlockAt(0, 0, 0, 10)), Body(part, BlockAt(10, 0, 0, 10))};
    const tag_t none[2] = {NULL_TAG, NULL_TAG};
    const tag_t alongX = DIRR_create_doubles(part, kOption, Point3{0, 0, 0}, Vector3{1, 0, 0});
    const tag_t touching = SCALAR_create_projected_dist(part, kOption, objects, none, alongX, 0);
    ASSERT_NE(touching, NULL_TAG);
    EXPECT_EQ(SCALAR_ask_double(touching), 0.0);

    const tag_t apart[2] = {objects[0], Body(part, BlockAt(30, 0, 0, 10))};
    const tag_t scalar = SCALAR_create_projected_dist(part, kOption, apart, none, alongX, 0);
    EXPECT_NEAR(SCALAR_ask_double(scalar), 20.0, 1e-9);
    auto* parms = static_cast<SCALAR_projected_dist_parms*>(SO_ask_parms(scalar));
    parms->SetDir(NULL_TAG);
    double value = -1.0;
    EXPECT_EQ(parms->EvalParmsOnly(&value), SO_evaluate_failed);
    EXPECT_NEAR(value, 20.0, 1e-9);
    EXPECT_EQ(parms->evaluate_scalar_parms(SO_update_mode_normal, 7.0, &value), SO_evaluate_failed);
    EXPECT_EQ(value, 7.0);

    // A direction of a part that is closed is not loaded: the same.
    const tag_t elsewhere = testsupport::NewPart("projected_direction");
    parms->SetDir(DIRR_create_doubles(elsewhere, kOption, Point3{0, 0, 0}, Vector3{1, 0, 0}));
    PART_close(elsewhere);
    ASSERT_FALSE(TAG_ask_tag_loaded(parms->GetDir()));
    EXPECT_EQ(parms->EvalParmsOnly(&value), SO_evaluate_failed);
    EXPECT_EQ(value, 20.0);
}

namespace {
std::vector<std::pair<char, bool>> g_applicationCalls;
void Playback(bool flag) { g_applicationCalls.push_back({'p', flag}); }
void Feedback(bool flag) { g_applicationCalls.push_back({'f', flag}); }
bool IsApplication(int kind) { return kind == 7; }
}  // namespace

// Each call reaches its own registered callback; without one nothing is called.
TEST(MeasureServices, ApplicationCallbacksReachTheirOwnRegistrations) {
    g_applicationCalls.clear();
    MEASURE_set_asmo_playback(true);
    MEASURE_set_asmo_feedback(true);
    EXPECT_TRUE(g_applicationCalls.empty());
    MEASURE_register_asmo_cb(Playback);
    MEASURE_register_asmo_feedback_cb(Feedback);
    MEASURE_register_is_app_cb(IsApplication);
    MEASURE_set_asmo_playback(true);
    MEASURE_set_asmo_feedback(false);
    MEASURE_set_asmo_playback(false);
    EXPECT_EQ(g_applicationCalls, (std::vector<std::pair<char, bool>>{{'p', true}, {'f', false}, {'p', false}}));
    EXPECT_TRUE(MEASURE_is_app(7));
    EXPECT_FALSE(MEASURE_is_app(1));
    // A registration replaces the callback before it.
    MEASURE_register_is_app_cb([](int) { return true; });
    EXPECT_TRUE(MEASURE_is_app(1));
    MEASURE_register_asmo_cb(nullptr);
    MEASURE_register_asmo_feedback_cb(nullptr);
    MEASURE_register_is_app_cb(nullptr);
}

// A distance may update only while both its objects are there and loaded: not
// without one, nor with one of a part that was closed.
TEST_F(DistanceScalars, MayUpdateOnlyWithBothObjectsPresentAndLoaded) {
    const tag_t objects[2] = {Body(part, SphereAt(0, 0, 0, 1)), Body(part, SphereAt(10, 0, 0, 1))};
    const tag_t scalar = SCALAR_create_minimum_distance(part, kOption, objects, nullptr);
    auto* parms = Parms(scalar);
    EXPECT_TRUE(parms->can_so_update(nullptr, nullptr));
    parms->SetObject1(NULL_TAG);
    EXPECT_FALSE(parms->can_so_update(nullptr, nullptr));
    const tag_t elsewhere = testsupport::NewPart("distance_closed_object");
    const double at[3] = {0, 0, 0};
    tag_t stub = NULL_TAG;
    ES_create_point_in_part(elsewhere, at, &stub);
    parms->SetObject1(stub);
    PART_close(elsewhere);
    ASSERT_FALSE(TAG_ask_tag_loaded(stub));
    EXPECT_FALSE(parms->can_so_update(nullptr, nullptr));
    parms->SetObject1(objects[1]);
    EXPECT_TRUE(parms->can_so_update(nullptr, nullptr));
    // An object asleep holds the distance back and is named in the first set.
    OM::Set* blocking = OM_create_tag_set();
    OM::Set* pending = OM_create_tag_set();
    RM_set_sleep_state(objects[1], true);
    EXPECT_FALSE(parms->can_so_update(blocking, pending));
    RM_set_sleep_state(objects[1], false);
    EXPECT_TRUE(OM_is_in_set(blocking, objects[1]));
    EXPECT_EQ(OM_ask_set_size(pending), 0);
    OM_delete_object(blocking);
    OM_delete_object(pending);
}

// A new definition deletes a condemned former transform it does not use in the
// same place; one it keeps there, and one that is not condemned, stay. The
// maximum and projected setters store each input in its own place.
TEST_F(DistanceScalars, NewDefinitionsStoreTheirInputsAndDeleteFormerOwnFrames) {
    const tag_t a = Body(part, SphereAt(0, 0, 0, 10)), b = Body(part, SphereAt(50, 0, 0, 5));
    const tag_t c = Body(part, BlockAt(100, 0, 0, 10));
    const tag_t none[2] = {NULL_TAG, NULL_TAG}, first[2] = {a, b}, second[2] = {a, c};
    const tag_t goes = scalars_test::CondemnedFrame(part), stays = scalars_test::CondemnedFrame(part);
    const tag_t notOwn = scalars_test::IdentityFrame(part);
    const tag_t former[2] = {goes, notOwn};
    const tag_t minimum = SCALAR_create_minimum_distance(part, kOption, first, former);
    SCALAR_distance_set_definition(minimum, kOption, second, none);

    const tag_t keptFirst[2] = {stays, NULL_TAG}, keptThen[2] = {stays, notOwn};
    const tag_t maximum = SCALAR_create_maximum_distance(part, kOption, first, keptFirst);
    SCALAR_max_dist_set_definition(maximum, kOption, second, keptThen);
    tag_t o[2], x[2];
    SCALAR_max_dist_ask_objects(maximum, &o[0], &o[1]);
    SCALAR_max_dist_ask_xforms(maximum, &x[0], &x[1]);
    EXPECT_EQ(std::vector<tag_t>(o, o + 2), std::vector<tag_t>(second, second + 2));
    EXPECT_EQ(std::vector<tag_t>(x, x + 2), std::vector<tag_t>(keptThen, keptThen + 2));

    const tag_t alongX = DIRR_create_doubles(part, kOption, Point3{0, 0, 0}, Vector3{1, 0, 0});
    const tag_t alongZ = DIRR_create_doubles(part, kOption, Point3{0, 0, 0}, Vector3{0, 0, 1});
    const tag_t projected = SCALAR_create_projected_dist(part, kOption, first, none, alongZ, 0);
    SCALAR_projected_dist_set_definition(projected, kOption, second, keptThen, alongX, 1);
    const auto* projectedParms = static_cast<SCALAR_projected_dist_parms*>(SO_ask_parms(projected));
    EXPECT_EQ(projectedParms->GetObject1(), c);
    EXPECT_EQ(projectedParms->GetXform1(), notOwn);
    EXPECT_EQ(projectedParms->GetDir(), alongX);
    EXPECT_EQ(projectedParms->GetProjectionType(), 1);

    UPDATE_do_update();
    EXPECT_FALSE(RM_is_entity(goes));
    EXPECT_TRUE(RM_is_entity(stays));
    EXPECT_TRUE(RM_is_entity(notOwn));
}

// A measurement updated with modeling brings its smart parents updated after
// modeling into modeling; one updated after modeling leaves them as they are.
TEST_F(DistanceScalars, SmartParentsUpdatedAfterModelingAreBroughtIntoModeling) {
    const tag_t source = SCALAR_create_double(part, SO_update_within_modeling, 2.0, SCALAR_dim_length);
    auto late = [&] { return SCALAR_create_extract(part, SO_update_after_modeling, source, NULL_TAG, 1); };
    const tag_t parents[3] = {late(), late(), source};
    MEASURE__reset_parent_update_options(SO_update_after_modeling, 3, parents);
    EXPECT_EQ(SO_ask_update_option(parents[0]), SO_update_after_modeling);
    MEASURE__reset_parent_update_options(SO_update_within_modeling, 2, parents);
    EXPECT_EQ(SO_ask_update_option(parents[0]), SO_update_within_modeling);
    EXPECT_EQ(SO_ask_update_option(parents[1]), SO_update_within_modeling);
}

TEST_F(DistanceScalars, ANewDefinitionKeepsTheScalarAndARefusedOneChangesNothing) {
    const tag_t a = Body(part, SphereAt(0, 0, 0, 10)), b = Body(part, SphereAt(50, 0, 0, 5));
    const tag_t c = Body(part, BlockAt(100, 0, 0, 10));
    const tag_t none[2] = {NULL_TAG, NULL_TAG};
    const tag_t first[2] = {a, b}, second[2] = {a, c};
    const tag_t scalar = SCALAR_create_minimum_distance(part, kOption, first, none);
    EXPECT_NEAR(SCALAR_ask_double(scalar), 35.0, 35.0 * kRelative);
    SCALAR_distance_set_definition(scalar, kOption, second, none);
    EXPECT_NEAR(SCALAR_ask_double(scalar), 90.0, 90.0 * kRelative);
    // The scalar is logged with both interpart reasons: its definition was set and changed.
    EXPECT_TRUE(UPDATE_ask_entity_ptr_app_data(scalar, IP_definition_set_reason()));
    EXPECT_TRUE(UPDATE_ask_entity_ptr_app_data(scalar, IP_definition_changed_reason()));
    tag_t o0, o1;
    SCALAR_distance_ask_objects(scalar, &o0, &o1);
    EXPECT_EQ(o1, c);

    const tag_t missing[2] = {a, NULL_TAG};
    const tag_t maximum = SCALAR_create_maximum_distance(part, kOption, first, none);
    const tag_t plain = SCALAR_create_double(part, kOption, 1.0, 1);
    const auto state = [&] {
        tag_t p, q;
        SCALAR_distance_ask_objects(scalar, &p, &q);
        return std::vector<double>{SCALAR_ask_double(scalar), double(p), double(q),
                                   double(testsupport::CountOfType(part, SCALAR_ENTITY_TYPE))};
    };
    const testsupport::CodedRefusalCase cases[] = {
        {"a null object", SCALAR_ERR_INVALID_INPUT,
         [&] { SCALAR_distance_set_definition(scalar, kOption, missing, none); }, state},
        {"a definition of another kind", SCALAR_ERR_WRONG_CLASS,
         [&] { SCALAR_distance_set_definition(maximum, kOption, second, none); }, state},
        {"a scalar without definition", SCALAR_ERR_WRONG_CLASS,
         [&] { SCALAR_max_dist_set_definition(plain, kOption, second, none); }, state},
    };
    testsupport::ExpectRefusedChangingNothing(cases);
}
