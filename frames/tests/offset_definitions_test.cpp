// Offsets from other smart objects: a direction and a distance, another offset
// through a transform (its scale included), three scalars as Cartesian,
// cylindrical and spherical components; following the parents; the stored
// parents read back; a parent that cannot be read refuses the creator.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/entity_types.h"
#include "docu/update.h"
#include "frames/dirr.h"
#include "frames/offset_definitions.h"
#include "scalars/OFFSET.h"
#include "scalars/offset.h"
#include "scalars/scalar.h"
#include "testsupport/curve_part.h"
#include "testsupport/entities.h"
#include "testsupport/errors.h"
#include "testsupport/expect.h"
#include "xforms/xform.h"
#include "frame_definition_test.h"

using Orvo::Math::Point3;
using Orvo::Math::Vector3;
using testsupport::ExpectNear3;

namespace {

constexpr double kTol = 1e-12;
constexpr SO_update_option_t kOption = SO_update_within_modeling;

class OffsetDefinitions : public FrameDefinitionTest {
protected:
    static void ExpectOffset(tag_t offset, Point3 p, Vector3 v) {
        ExpectNear3(OFFSET__ask_point(offset), p.x, p.y, p.z, kTol);
        ExpectNear3(OFFSET__ask_offset(offset), v.x, v.y, v.z, kTol);
    }
    static std::vector<tag_t> Tags(const tag_t t[3]) { return {t, t + 3}; }
};

// Along a direction from its anchor, a negative distance against it, a zero one
// the zero vector; the offset follows its distance.
TEST_F(OffsetDefinitions, DirectionAndDistance) {
    const tag_t direction = DIRR_create_doubles(part, kOption, {1, 2, 3}, {0, 0, 1});
    const tag_t distance = Scalar(-2);
    const tag_t offset = OFFSET_create_dir_dist(part, kOption, direction, distance);
    ExpectOffset(offset, {1, 2, 3}, {0, 0, -2});
    ExpectOffset(OFFSET_create_dir_dist(part, kOption, direction, Scalar(0)), {1, 2, 3}, {0, 0, 0});
    EXPECT_EQ(static_cast<Orvo::OFFSET_dir_dist_parms*>(SO_ask_parms(offset))->ask_direction(), direction);
    EXPECT_TRUE(OFFSET_is_dir_dist(offset));

    SCALAR_set_double(distance, 5);
    UPDATE_log_entity_changed(distance);
    UPDATE_do_update();
    ExpectOffset(offset, {1, 2, 3}, {0, 0, 5});
}

// Through no transform the base as it is; through a transform the point maps
// homogeneously (divided by the scale) and the vector by the rotation times the
// scale.
TEST_F(OffsetDefinitions, Extracted) {
    const Point3 p{1, 2, 3};
    const Vector3 v{1, 0, 0};
    const tag_t base = OFFSET_create_doubles(part, kOption, &p, &v);
    const tag_t plain = OFFSET_create_extract(part, kOption, base, NULL_TAG);
    ExpectOffset(plain, {1, 2, 3}, {1, 0, 0});
    auto* parms = static_cast<Orvo::OFFSET_extract_parms*>(SO_ask_parms(plain));
    EXPECT_EQ(parms->ask_offset(), base);
    EXPECT_EQ(parms->ask_xform(), NULL_TAG);

    const Point3 o{0, 0, 0};
    const Vector3 x{1, 0, 0}, y{0, 1, 0};
    ExpectOffset(OFFSET_create_extract(part, kOption, base, XFORM_create_doubles(part, kOption, &o, &x, &y, 1.0)), p,
                 v);
    ExpectOffset(OFFSET_create_extract(part, kOption, base, XFORM_create_doubles(part, kOption, &o, &x, &y, 2.0)),
                 {0.5, 1, 1.5}, {2, 0, 0});
    // A quarter turn about z at (10, 0, 0): rows X = (0, 1, 0), Y = (-1, 0, 0).
    const Point3 at{10, 0, 0};
    const Vector3 tx{0, 1, 0}, ty{-1, 0, 0};
    ExpectOffset(OFFSET_create_extract(part, kOption, base, XFORM_create_doubles(part, kOption, &at, &tx, &ty, 1.0)),
                 {12, -1, 3}, {0, -1, 0});
}

// Components: Cartesian (point and vector alike), cylindrical and spherical
// (the point stays where the offset was made).
TEST_F(OffsetDefinitions, Components) {
    const tag_t xyz[3] = {Scalar(1), Scalar(2), Scalar(3)};
    const tag_t cartesian = OFFSET_create_three_scalars(part, kOption, xyz);
    ExpectOffset(cartesian, {1, 2, 3}, {1, 2, 3});
    tag_t out[3] = {7, 7, 7};
    auto* cartesianParms = static_cast<Orvo::OFFSET_three_scalars_parms*>(SO_ask_parms(cartesian));
    cartesianParms->ask_scalars(out);
    EXPECT_EQ(Tags(out), Tags(xyz));

    const tag_t angle = Scalar(M_PI / 2);
    const tag_t cylinder[3] = {Scalar(2), angle, Scalar(1)};
    const tag_t cylindrical = OFFSET_create_cylindrical(part, kOption, cylinder[0], cylinder[1], cylinder[2]);
    ExpectOffset(cylindrical, {0, 0, 0}, {0, 2, 1});
    SCALAR_set_double(angle, M_PI);
    UPDATE_log_entity_changed(angle);
    UPDATE_do_update();
    ExpectOffset(cylindrical, {0, 0, 0}, {-2, 0, 1});
    static_cast<Orvo::OFFSET_cylindrical_parms*>(SO_ask_parms(cylindrical))->ask_scalars(out);
    EXPECT_EQ(Tags(out), Tags(cylinder));

    ExpectOffset(OFFSET_create_spherical(part, kOption, Scalar(1), Scalar(0), Scalar(M_PI / 2)), {0, 0, 0}, {0, 0, 1});
    ExpectOffset(OFFSET_create_spherical(part, kOption, Scalar(2), Scalar(M_PI / 2), Scalar(0)), {0, 0, 0}, {0, 2, 0});
    // Both angles at work: (2 cos 90 cos 60, 2 sin 90 cos 60, 2 sin 60).
    const tag_t sphere[3] = {Scalar(2), Scalar(M_PI / 2), Scalar(M_PI / 3)};
    const tag_t spherical = OFFSET_create_spherical(part, kOption, sphere[0], sphere[1], sphere[2]);
    ExpectOffset(spherical, {0, 0, 0}, {0, 1, std::sqrt(3.0)});
    auto* sphericalParms = static_cast<Orvo::OFFSET_spherical_parms*>(SO_ask_parms(spherical));
    sphericalParms->ask_scalars(out);
    EXPECT_EQ(Tags(out), Tags(sphere));
}

// A parent that cannot be read raises its query's error out of the creator,
// which leaves nothing behind.
TEST_F(OffsetDefinitions, UnreadableParentRefusesCreator) {
    const int before = testsupport::CountOfType(part, OFFSET_ENTITY_TYPE);
    const tag_t direction = DIRR_create_doubles(part, kOption, {0, 0, 0}, {1, 0, 0});
    EXPECT_NE(testsupport::CodeOf([&] { OFFSET_create_dir_dist(part, kOption, direction, direction); }), 0);
    EXPECT_EQ(testsupport::CountOfType(part, OFFSET_ENTITY_TYPE), before);
}

}  // namespace
