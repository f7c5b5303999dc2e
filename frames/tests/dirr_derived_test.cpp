// Directions from points, locators, frames and directors, and directions derived
// from other directions (cross product, mirror, projection, translation): their
// values, what they refuse and how they reverse, following their parents.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "bedrock/om_undo.h"
#include "core/es_csys.h"
#include "core/es_point.h"
#include "startup/startup.h"
#include "docu/docunav.h"
#include "docu/so.h"
#include "docu/update.h"
#include "frames/DIRR.h"
#include "frames/dirr.h"
#include "frames/dplane.h"
#include "points/POINT.h"
#include "points/point.h"
#include "points/point_extract.h"
#include "scalars/scalar.h"
#include "testsupport/curve_part.h"
#include "testsupport/entities.h"
#include "testsupport/errors.h"
#include "testsupport/expect.h"
#include "testsupport/part.h"
#include "testsupport/curves.h"
#include "xforms/xform.h"

using namespace Orvo;
using Math::Point3;
using Math::Vector3;
using testsupport::CodeOf;
using testsupport::ExpectNear3;

namespace {

constexpr double kClose = 1e-12;
const double kHalf = std::sqrt(0.5);

class DerivedDirections : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        LIBFIGUR_init_zwufun();
        testsupport::TypedEntity<ES_CSYS_TYPE>::Register();  // coordinate systems are plain entities here
    }
    void SetUp() override { CONTEXT_set_root_part_quiet(part.Tag()); }

    tag_t Part() const { return part.Tag(); }
    tag_t PlainPoint(double x, double y, double z) { return testsupport::PlainPoint(Part(), x, y, z); }
    tag_t Plain(Point3 p, Vector3 d) { return DIRR_create_doubles(Part(), SO_update_within_modeling, p, d); }
    static void Move(tag_t point, const Point3& to) {
        POINT_set_coordinates(point, to);
        UPDATE_log_entity_changed(point);
    }
    // The XY plane as a datum plane (normal +Z) at height z.
    tag_t Ground(double z = 0) {
        return DPLANE_create_doubles(Part(), SO_update_within_modeling, {0, 0, z}, MTX3_s{{1, 0, 0, 0, 1, 0, 0, 0, 1}});
    }

    testsupport::ScratchPart part{"dirr_derived.prt"};
};

}  // namespace

// From one point to another; reversing swaps the points, so the anchor moves to
// the other point and the flip state stays false. Points that coincide are
// refused at creation; moved together later they fail the update alone.
TEST_F(DerivedDirections, FromOnePointToAnother) {
    const tag_t points[2] = {PlainPoint(0, 0, 0), PlainPoint(0, 0, 2)};
    const tag_t dirr = DIRR_create_two_points(Part(), SO_update_within_modeling, points);
    ExpectNear3(DIRR_ask_point(dirr), 0, 0, 0, 0);
    ExpectNear3(DIRR_ask_direction(dirr), 0, 0, 1, kClose);
    EXPECT_TRUE(DIRR_flip_direction(dirr));
    ExpectNear3(DIRR_ask_point(dirr), 0, 0, 2, 0);
    ExpectNear3(DIRR_ask_direction(dirr), 0, 0, -1, kClose);
    EXPECT_FALSE(DIRR_is_flipped(dirr));

    Move(points[1], {3, 0, 2});
    ASSERT_EQ(UPDATE_do_update(), 0);
    const double r = std::sqrt(13.0);
    ExpectNear3(DIRR_ask_point(dirr), 3, 0, 2, 0);
    ExpectNear3(DIRR_ask_direction(dirr), -3 / r, 0, -2 / r, kClose);
    Move(points[0], {3, 0, 2});
    EXPECT_EQ(UPDATE_do_update(), 1);
    ExpectNear3(DIRR_ask_direction(dirr), -3 / r, 0, -2 / r, kClose);

    const tag_t same[2] = {points[0], PlainPoint(3, 0, 2 + 1e-6)};  // within the length tolerance
    const std::size_t objects = OM_ask_object_count();
    EXPECT_EQ(CodeOf([&] { DIRR_create_two_points(Part(), SO_update_within_modeling, same); }), DIRR_ERR_ZERO_VECTOR);
    for (const auto& missing : {std::array<tag_t, 2>{points[0], NULL_TAG}, std::array<tag_t, 2>{NULL_TAG, points[0]}})
        EXPECT_EQ(CodeOf([&] { DIRR_create_two_points(Part(), SO_update_within_modeling, missing.data()); }),
                  Error::kInternalErrorCode);
    EXPECT_EQ(OM_ask_object_count(), objects);
}

// A parent replacement goes to the points' own definitions (the start point's
// first); the direction keeps its points, and the navigator shows both. Plain
// points are passed over, answering 0.
TEST_F(DerivedDirections, TwoPointsReplaceThroughTheirPointsAndShowBoth) {
    const tag_t a = PlainPoint(0, 0, 0), b = PlainPoint(0, 0, 2), elsewhere = PlainPoint(5, 0, 2),
                above = PlainPoint(5, 4, 2);
    const tag_t ends[2] = {POINT_create_extract(Part(), SO_update_within_modeling, a, NULL_TAG),
                           POINT_create_extract(Part(), SO_update_within_modeling, b, NULL_TAG)};
    const tag_t dirr = DIRR_create_two_points(Part(), SO_update_within_modeling, ends);
    auto* parms = static_cast<DIRR_two_points_parms*>(SO_ask_parms(dirr));
    OM_tag_map* map = OM_create_tag_map();
    OM_insert_into_tag_map(map, a, elsewhere);
    OM_insert_into_tag_map(map, ends[1], elsewhere);
    OM_insert_into_tag_map(map, b, above);
    EXPECT_EQ(parms->replace_parents(map), 0);
    OM_delete_tag_map(map);
    EXPECT_EQ(parms->GetStartPoint(), ends[0]);
    EXPECT_EQ(parms->GetEndPoint(), ends[1]);
    ASSERT_EQ(SO_ask_parms(ends[0])->update_so(SO_update_mode_normal), SO_update_changed);
    ASSERT_EQ(SO_ask_parms(ends[1])->update_so(SO_update_mode_normal), SO_update_changed);  // the end's parent too
    ASSERT_EQ(parms->update_so(SO_update_mode_normal), SO_update_changed);
    ExpectNear3(DIRR_ask_point(dirr), 5, 0, 2, 0);
    ExpectNear3(DIRR_ask_direction(dirr), 0, 1, 0, kClose);

    OM::Object* folder = TAG_ask_pointer_of_tag(Part());
    parms->get_navigator_substructure(folder);
    EXPECT_EQ(DOCUNAV_ask_objects_of_folder(folder), (std::vector<tag_t>{ends[0], ends[1]}));
    DOCUNAV_clear_folder(folder);

    // Points without a definition are passed over: nothing to answer but 0.
    const tag_t plainEnds[2] = {PlainPoint(0, 0, 0), PlainPoint(0, 0, 2)};
    const tag_t plain = DIRR_create_two_points(Part(), SO_update_within_modeling, plainEnds);
    map = OM_create_tag_map();
    OM_insert_into_tag_map(map, a, elsewhere);
    EXPECT_EQ(SO_ask_parms(plain)->replace_parents(map), 0);
    OM_delete_tag_map(map);
}

// Along an axis of a coordinate system, as delivered and not reversible; an
// axis outside 0 to 2 is refused at evaluation.
TEST_F(DerivedDirections, AlongAnAxisOfACoordinateSystem) {
    const double origin[3] = {1, 2, 3}, rows[9] = {0, 1, 0, 0, 0, 1, 1, 0, 0};
    tag_t csys = NULL_TAG;
    ES_create_csys(origin, rows, &csys);
    const tag_t z = DIRR_create_from_csys(Part(), SO_update_within_modeling, csys, 2);
    ExpectNear3(DIRR_ask_point(z), 1, 2, 3, kClose);
    ExpectNear3(DIRR_ask_direction(z), 1, 0, 0, kClose);
    ExpectNear3(DIRR_ask_direction(DIRR_create_from_csys(Part(), SO_update_within_modeling, csys, 0)), 0, 1, 0, kClose);
    EXPECT_EQ(CodeOf([&] { DIRR_flip_direction(z); }), Error::kInternalErrorCode);
    for (int axis : {3, -1}) {
        const std::string text = testsupport::RaisedText(
            1520028, [&] { DIRR_create_from_csys(Part(), SO_update_within_modeling, csys, axis); });
        EXPECT_NE(text.find("Invalid axis"), std::string::npos) << axis << ": " << text;
    }

    // Along an axis of a frame, at its origin, as the frame gives it.
    const Point3 at{4, 5, 6};
    const Vector3 x{0, 0, 1}, y{1, 0, 0};
    const tag_t frame = XFORM_create_doubles(Part(), SO_update_within_modeling, &at, &x, &y, 1.0);
    const tag_t alongY = DIRR_create_from_csys(Part(), SO_update_within_modeling, frame, 1);
    ExpectNear3(DIRR_ask_point(alongY), 4, 5, 6, kClose);
    ExpectNear3(DIRR_ask_direction(alongY), 1, 0, 0, kClose);
    ExpectNear3(DIRR_ask_direction(DIRR_create_from_csys(Part(), SO_update_within_modeling, frame, 2)), 0, 1, 0,
                kClose);
}

// As a director reports: a director of a direction follows it; without a
// director the update fails and the stored values stay.
TEST_F(DerivedDirections, AsADirectorReports) {
    const tag_t source = Plain({1, 1, 1}, {0, 1, 0});
    const tag_t dirr = DIRR__create(Part(), DIRR_one_dir_parmsClassId);
    auto* parms = static_cast<DIRR_one_dir_parms*>(SO_ask_parms(dirr));
    parms->SetDirector(DIRR_directorFactory::dirr_director(source, parms)->ask_tag());
    SO_update_called_from_create(dirr, SO_update_within_modeling);
    ExpectNear3(DIRR_ask_point(dirr), 1, 1, 1, 0);
    ExpectNear3(DIRR_ask_direction(dirr), 0, 1, 0, 0);
    DIRR_set_direction(source, {0, 0, 1});
    EXPECT_EQ(SO_ask_parms(dirr)->update_so(SO_update_mode_normal), SO_update_changed);
    ExpectNear3(DIRR_ask_direction(dirr), 0, 0, 1, 0);

    const tag_t none = DIRR__create(Part(), DIRR_one_dir_parmsClassId);
    DIRR__set_direction(none, {1, 0, 0});
    EXPECT_EQ(SO_ask_parms(none)->update_so(SO_update_mode_normal), SO_update_failed);
    ExpectNear3(DIRR_ask_direction(none), 1, 0, 0, 0);
}

// From one locator to another, each locating a point.
TEST_F(DerivedDirections, FromOneLocatorToAnother) {
    const tag_t a = PlainPoint(1, 0, 0), b = PlainPoint(1, 3, 4);
    const tag_t dirr = DIRR__create(Part(), DIRR_two_loc_parmsClassId);
    auto* parms = static_cast<DIRR_two_loc_parms*>(SO_ask_parms(dirr));
    parms->SetLocatorsElem(0, POINT_locatorFactory::point_locator(a, parms)->ask_tag());
    parms->SetLocatorsElem(1, POINT_locatorFactory::point_locator(b, parms)->ask_tag());
    SO_update_called_from_create(dirr, SO_update_within_modeling);
    ExpectNear3(DIRR_ask_point(dirr), 1, 0, 0, 0);
    ExpectNear3(DIRR_ask_direction(dirr), 0, 0.6, 0.8, kClose);
    tag_t locators[2];
    parms->ask_locators(locators);
    EXPECT_EQ(locators[1], parms->GetLocatorsElem(1));
    // Located at one place, they give no direction: the update fails naming both.
    Move(b, {1, 0, 0});
    const std::string text = testsupport::RaisedText(DIRR_ERR_ZERO_VECTOR,
                                                     [&] { SO_ask_parms(dirr)->update_so(SO_update_mode_normal); });
    EXPECT_EQ(text, "Length of direction vector between points " + std::to_string(locators[0]) + " " +
                        std::to_string(locators[1]) + " is zero");
}

// Cross product, mirror, projection and translation, with the edge cases of
// each; none of the last three can be reversed, the cross product answers false.
TEST_F(DerivedDirections, DerivedFromOtherDirections) {
    const tag_t x = Plain({1, 2, 3}, {1, 0, 0}), y = Plain({0, 0, 0}, {0, 1, 0});
    const tag_t xy[2] = {x, y};
    const tag_t cross = DIRR_create_two_dirs(Part(), SO_update_within_modeling, xy);
    ExpectNear3(DIRR_ask_point(cross), 1, 2, 3, 0);
    ExpectNear3(DIRR_ask_direction(cross), 0, 0, 1, kClose);
    EXPECT_FALSE(DIRR_flip_direction(cross));
    const tag_t opposite[2] = {x, Plain({}, {-1, 0, 0})};
    EXPECT_EQ(CodeOf([&] { DIRR_create_two_dirs(Part(), SO_update_within_modeling, opposite); }), 1520015);
    // The message gives both vectors' components, first then second.
    const tag_t slantedPair[2] = {Plain({}, {0.6, 0, 0.8}), Plain({}, {-0.6, 0, -0.8})};
    EXPECT_EQ(
        testsupport::RaisedText(1520015, [&] { DIRR_create_two_dirs(Part(), SO_update_within_modeling, slantedPair); }),
        "Direction vectors ( 0.600000, 0.000000, 0.800000 ) and ( -0.600000, 0.000000, -0.800000 ) are parallel");
    const tag_t twice[2] = {x, x};
    EXPECT_EQ(CodeOf([&] { DIRR_create_two_dirs(Part(), SO_update_within_modeling, twice); }),
              Error::kInternalErrorCode);

    const tag_t ground = Ground();
    const tag_t up = Plain({0, 0, 5}, {0, 0, 1});
    const tag_t mirrored = DIRR_create_mirrored(Part(), SO_update_within_modeling, up, ground);
    ExpectNear3(DIRR_ask_point(mirrored), 0, 0, -5, kClose);
    ExpectNear3(DIRR_ask_direction(mirrored), 0, 0, -1, kClose);
    ExpectNear3(DIRR_ask_direction(DIRR_create_mirrored(Part(), SO_update_within_modeling, x, ground)), 1, 0, 0,
                kClose);
    EXPECT_EQ(CodeOf([&] { DIRR_flip_direction(mirrored); }), Error::kInternalErrorCode);
    for (tag_t notAPlane : {y, NULL_TAG})
        EXPECT_EQ(CodeOf([&] { DIRR_create_mirrored(Part(), SO_update_within_modeling, up, notAPlane); }), 1520028)
            << notAPlane;
    // About the plane y = 2 (normal +Y, origin off the axes): the point's distance
    // is measured from the plane's own origin along its own normal.
    const tag_t wall = DPLANE_create_doubles(Part(), SO_update_within_modeling, {4, 2, -1},
                                             MTX3_s{{1, 0, 0, 0, 0, -1, 0, 1, 0}});
    const tag_t side = Plain({1, 5, 3}, {0, 1, 0});
    const tag_t acrossWall = DIRR_create_mirrored(Part(), SO_update_within_modeling, side, wall);
    ExpectNear3(DIRR_ask_point(acrossWall), 1, -1, 3, kClose);
    ExpectNear3(DIRR_ask_direction(acrossWall), 0, -1, 0, kClose);
    // About the plane x = 3 (normal +X) through (3, 7, 1).
    const tag_t end = DPLANE_create_doubles(Part(), SO_update_within_modeling, {3, 7, 1},
                                            MTX3_s{{0, 1, 0, 0, 0, 1, 1, 0, 0}});
    const tag_t acrossEnd = DIRR_create_mirrored(Part(), SO_update_within_modeling, side, end);
    ExpectNear3(DIRR_ask_point(acrossEnd), 5, 5, 3, kClose);
    ExpectNear3(DIRR_ask_direction(acrossEnd), 0, 1, 0, kClose);

    EXPECT_EQ(CodeOf([&] { DIRR_create_projected(Part(), SO_update_within_modeling, up, ground); }), 1520028);
    const tag_t slanted = Plain({2, 3, 4}, {kHalf, 0, kHalf});
    const tag_t projected = DIRR_create_projected(Part(), SO_update_within_modeling, slanted, ground);
    ExpectNear3(DIRR_ask_point(projected), 2, 3, 0, kClose);
    ExpectNear3(DIRR_ask_direction(projected), 1, 0, 0, kClose);
    // Onto the plane through a direction's point normal to its vector.
    const tag_t ontoDirection = DIRR_create_projected(Part(), SO_update_within_modeling, slanted, x);
    ExpectNear3(DIRR_ask_point(ontoDirection), 1, 3, 4, kClose);
    ExpectNear3(DIRR_ask_direction(ontoDirection), 0, 0, 1, kClose);

    const tag_t distance = SCALAR_create_double(Part(), SO_update_within_modeling, -2, 0);
    const tag_t source = Plain({1, 1, 1}, {0, 1, 0}), along = Plain({}, {0, 0, 1});
    const tag_t moved = DIRR_create_translated(Part(), SO_update_within_modeling, source, along, distance);
    ExpectNear3(DIRR_ask_point(moved), 1, 1, -1, 0);
    ExpectNear3(DIRR_ask_direction(moved), 0, 1, 0, 0);
    EXPECT_EQ(CodeOf([&] { DIRR_flip_direction(moved); }), Error::kInternalErrorCode);
    // The along vector as stored: one scaled by a forced transform moves the anchor that much more.
    MTX4_s doubled{};
    for (int i : {0, 5, 10, 15}) doubled.m[i] = 1;
    doubled.m[10] = 2;
    DIRR_transform_forced(along, &doubled);
    UPDATE_log_entity_changed(along);
    SCALAR_set_double(distance, -1);
    UPDATE_log_entity_changed(distance);
    ASSERT_EQ(UPDATE_do_update(), 0);
    ExpectNear3(DIRR_ask_point(moved), 1, 1, -1, 0);
}
