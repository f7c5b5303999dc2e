// Points where a line meets a face: through two points, along a direction
// object, from a point along a direction; bounded and extended hits, several
// hits and the hint point, hits behind the point, a tilted planar face.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "core/es_point.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "docu/update.h"
#include "frames/dirr.h"
#include "points/point.h"
#include "points/point_face_projection.h"
#include "points/point_intersection.h"
#include "testsupport/curve_part.h"
#include "testsupport/curves.h"
#include "testsupport/errors.h"
#include "testsupport/expect.h"
#include "testsupport/kernel.h"

using namespace Orvo;
using testsupport::CodeOf;
using testsupport::ExpectNear3;
using testsupport::PositionOf;

namespace {

constexpr double kTol = 1e-6;
constexpr SO_update_option_t kNow = SO_update_within_modeling;
// Where the line y = 5 (z fixed) meets the cylinder of radius 20 about Z.
const double kX = std::sqrt(400.0 - 25.0);

class FaceProjections : public testsupport::LibraryPartTest {
protected:
    void SetUp() override {
        LibraryPartTest::SetUp();
        cylinder = testsupport::QuarterCylinderFace(part);
        ASSERT_NE(cylinder, NULL_TAG);
    }
    tag_t Point(double x, double y, double z) {
        const double at[3] = {x, y, z};
        tag_t p = NULL_TAG;
        ES_create_point_in_part(part, at, &p);
        return p;
    }
    tag_t Direction(double x, double y, double z, double dx, double dy, double dz) {
        return DIRR_create_doubles(part, kNow, Math::Point3{x, y, z}, Math::Vector3{dx, dy, dz});
    }
    tag_t cylinder = NULL_TAG;  // quarter cylinder r 20 about Z, 0 to 90 degrees, z 0 to 30
};

// The line through two points hits the face, or with extend the face's whole
// surface; coincident points and a line missing the face are errors.
TEST_F(FaceProjections, ThroughTwoPoints) {
    const tag_t hit = POINT_create_face_two_points(part, kNow, cylinder, Point(30, 5, 10), Point(-30, 5, 10), false);
    ExpectNear3(PositionOf(hit), kX, 5, 10, kTol);
    // Above the face (z 40): only its surface is met, at the hit nearer the point.
    const tag_t above = POINT_create_face_two_points(part, kNow, cylinder, Point(30, 5, 40), Point(-30, 5, 40), true);
    ExpectNear3(PositionOf(above), kX, 5, 40, kTol);
    const std::size_t objects = OM_ask_object_count();
    const tag_t p = Point(30, 5, 40), r = Point(-30, 5, 40), same = Point(30, 5, 40);
    EXPECT_EQ(testsupport::RaisedText(POINT_ERR_CANNOT_INTERSECT,
                                      [&] { POINT_create_face_two_points(part, kNow, cylinder, p, r, false); }),
              "Cannot intersect vector through point " + std::to_string(r) + " and point " + std::to_string(p) +
                  " with face " + std::to_string(cylinder));
    EXPECT_EQ(testsupport::RaisedText(POINT_ERR_SAME_POINTS,
                                      [&] { POINT_create_face_two_points(part, kNow, cylinder, p, same, true); }),
              "Point " + std::to_string(p) + " and ref_point " + std::to_string(same) +
                  " are the same.  Cannot determine vector to intersect face " + std::to_string(cylinder));
    EXPECT_EQ(OM_ask_object_count(), objects + 3);  // the three points only
}

// Each creator refuses a face that is no face of a solid, a point that is no
// point and a direction that is no direction (660008), making nothing.
TEST_F(FaceProjections, CreatorsRefuseInputsOfAnotherKind) {
    const tag_t p = Point(30, 5, 10), r = Point(-30, 5, 10);
    const tag_t along = Direction(-30, 5, 10, 1, 0, 0);
    // Made without update, nothing evaluates the inputs: the creators refuse them.
    constexpr SO_update_option_t kLater = SO_update_dont_update;
    const struct {
        const char* what;
        std::function<void()> create;
    } cases[] = {
        {"two points, no face", [&] { POINT_create_face_two_points(part, kLater, NULL_TAG, p, r, false); }},
        {"two points, a point as face", [&] { POINT_create_face_two_points(part, kLater, p, p, r, false); }},
        {"two points, a face as point",
         [&] { POINT_create_face_two_points(part, kLater, cylinder, cylinder, r, false); }},
        {"two points, a direction as ref",
         [&] { POINT_create_face_two_points(part, kLater, cylinder, p, along, false); }},
        {"vector, a point as face", [&] { POINT_create_surface_vector(part, kLater, r, along, NULL_TAG, false); }},
        {"vector, a point as vector", [&] { POINT_create_surface_vector(part, kLater, cylinder, p, NULL_TAG, false); }},
        {"vector, a face as hint",
         [&] { POINT_create_surface_vector(part, kLater, cylinder, along, cylinder, false); }},
        {"along, a point as face", [&] { POINT_create_projected_along_direction(part, kLater, p, along, r); }},
        {"along, a point as direction", [&] { POINT_create_projected_along_direction(part, kLater, cylinder, p, r); }},
        {"along, a direction as point",
         [&] { POINT_create_projected_along_direction(part, kLater, cylinder, along, along); }},
        {"along, no point", [&] { POINT_create_projected_along_direction(part, kLater, cylinder, along, NULL_TAG); }},
    };
    const std::size_t objects = OM_ask_object_count();
    for (const auto& c : cases) {
        EXPECT_EQ(CodeOf(c.create), POINT_ERR_NOT_A_POINT) << c.what;
        EXPECT_EQ(OM_ask_object_count(), objects) << c.what;
    }
}

// A direction's line meeting the whole surface twice needs the hint point,
// whose nearer hit it takes; the error has a code of its own, not 0.
TEST_F(FaceProjections, AlongADirectionObjectWithSeveralHits) {
    const tag_t across = Direction(-30, 5, 10, 1, 0, 0);
    const int code = CodeOf([&] { POINT_create_surface_vector(part, kNow, cylinder, across, NULL_TAG, false); });
    EXPECT_EQ(code, POINT_ERR_MULTIPLE_HITS);
    EXPECT_STREQ(ERROR_ask_code_text(code), "Multiple intesection points found.");
    const tag_t hinted = POINT_create_surface_vector(part, kNow, cylinder, across, Point(-25, 5, 10), false);
    ExpectNear3(PositionOf(hinted), -kX, 5, 10, kTol);
    const tag_t bounded = POINT_create_surface_vector(part, kNow, cylinder, across, NULL_TAG, true);
    ExpectNear3(PositionOf(bounded), kX, 5, 10, kTol);
    // A line that meets the surface nowhere (along the cylinder's axis, inside it).
    const tag_t inside = Direction(1, 1, -10, 0, 0, 1);
    EXPECT_EQ(CodeOf([&] { POINT_create_surface_vector(part, kNow, cylinder, inside, NULL_TAG, false); }),
              POINT_ERR_CANNOT_INTERSECT);
}

// Projected along a direction onto a planar face tilted by 30 degrees about X
// (through (10, 20, 30) mm): the exact hit; the point follows its parent; a
// point that ends up beyond the face, its hit behind it, fails the update and
// keeps its last position.
TEST_F(FaceProjections, AlongADirectionOntoATiltedPlanarFace) {
    const double s = std::sin(M_PI / 6), c = std::cos(M_PI / 6);
    int plane = 0, sheet = 0;
    const TK_PLANE_sf_s sf{testsupport::Frame(0.01, 0.02, 0.03, {{0, -s, c}}, {{1, 0, 0}})};
    ASSERT_EQ(TK_PLANE_create(&sf, &plane), TK_ERROR_no_errors);
    ASSERT_EQ(TK_SURF_make_sheet_body(plane, TK_UVBOX_s{{-0.05, -0.05, 0.05, 0.05}}, &sheet), TK_ERROR_no_errors);
    PX_create_body_entities(part, sheet);
    const tag_t face = pxlook(testsupport::FacesOf(sheet).front());
    // Plane: -s (y - 20) + c (z - 30) = 0, so z = 30 + tan(30°) (y - 20).
    auto planeZ = [&](double y) { return 30 + s / c * (y - 20); };
    const tag_t from = Point(12, 0, 100);
    const tag_t point = POINT_create_projected_along_direction(part, kNow, face, Direction(0, 0, 0, 0, 0, -1), from);
    ExpectNear3(PositionOf(point), 12, 0, planeZ(0), 1e-9);
    // A point on the face is its own projection.
    const tag_t onFace = Point(3, 10, planeZ(10));
    ExpectNear3(
        PositionOf(POINT_create_projected_along_direction(part, kNow, face, Direction(0, 0, 0, 0, 0, -1), onFace)), 3,
        10, planeZ(10), 1e-9);
    POINT_set_coordinates(from, Math::Point3{-8, 30, 80});
    UPDATE_log_entity_to_update(from);
    UPDATE_do_update();
    ExpectNear3(PositionOf(point), -8, 30, planeZ(30), 1e-9);
    POINT_set_coordinates(from, Math::Point3{0, 0, -50});
    UPDATE_log_entity_to_update(from);
    UPDATE_do_update();
    ExpectNear3(PositionOf(point), -8, 30, planeZ(30), 1e-9);
}

// From a point inside the quarter cylinder, the line towards its far side meets
// the face behind the point (at 15 degrees) and ahead of it (at 75 degrees): the
// hit ahead is the projection, not the first hit along the line; once the point
// has passed both hits the update fails and the point keeps its place.
TEST_F(FaceProjections, AlongADirectionTakesTheFirstHitAheadOfThePoint) {
    const double c15 = 20 * std::cos(M_PI / 12), s15 = 20 * std::sin(M_PI / 12);
    // At 75 degrees the face point is (s15, c15); the chord between the two runs
    // along (-1, 1).
    const tag_t from = Point((c15 + s15) / 2, (c15 + s15) / 2, 12);
    const tag_t point = POINT_create_projected_along_direction(part, kNow, cylinder, Direction(0, 0, 0, -1, 1, 0),
                                                               from);
    EXPECT_FALSE(RM_ask_out_of_date_state(point));
    ExpectNear3(PositionOf(point), s15, c15, 12, kTol);
    POINT_set_coordinates(from, Math::Point3{s15 - 1, c15 + 1, 12});
    UPDATE_log_entity_to_update(from);
    UPDATE_do_update();
    EXPECT_TRUE(RM_ask_out_of_date_state(point));
    ExpectNear3(PositionOf(point), s15, c15, 12, kTol);
    // Only the face counts, not the rest of its surface: along -X from (0, 5)
    // the line meets the cylinder at x = -kX, outside the quarter.
    const tag_t across = POINT_create_projected_along_direction(part, kNow, cylinder, Direction(0, 0, 0, -1, 0, 0),
                                                                Point(0, 5, 12));
    EXPECT_TRUE(RM_ask_out_of_date_state(across));
}

}  // namespace
