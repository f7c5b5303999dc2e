// What the creators of smart curves are given: a parent that is missing, or of
// another kind than the definition reads, is refused with its code before anything
// is made, and a curve whose first update raises is taken back with everything
// made for it.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "bedrock/om.h"
#include "core/entity_types.h"
#include "core/es_point.h"
#include "curves/arc_definitions.h"
#include "curves/curve_extract.h"
#include "curves/line_definitions.h"
#include "curves/line_face_axis.h"
#include "curves/line_services.h"
#include "docu/exp.h"
#include "docu/rm.h"
#include "docu/update.h"
#include "frames/dplane.h"
#include "scalars/scalar.h"
#include "testsupport/curve_part.h"
#include "testsupport/errors.h"
#include "testsupport/part.h"
#include "xforms/xform.h"

namespace {

using testsupport::EntitiesOf;

using Orvo::Math::Point3;
using Orvo::Math::Vector3;

constexpr auto kWithin = SO_update_within_modeling;
constexpr int kWrongParent = 660008;

class CurveCreatorInputs : public testsupport::LibraryPartTest {
protected:
    tag_t Point(const Point3& at) {
        tag_t point = NULL_TAG;
        ES_create_point_in_part(part, at.data(), &point);
        return point;
    }
    tag_t Scalar(double value) { return SCALAR_create_double(part, kWithin, value, 0); }
    tag_t Frame() {
        const Point3 origin{0, 0, 0};
        const Vector3 x{1, 0, 0}, y{0, 1, 0};
        return XFORM_create_doubles(part, kWithin, &origin, &x, &y, 1.0);
    }
};

TEST_F(CurveCreatorInputs, AMissingParentOrOneOfAnotherKindMakesNothing) {
    const tag_t a = Point({0, 0, 0}), b = Point({10, 0, 0}), c = Point({0, 10, 0});
    const tag_t radius = Scalar(2), start = Scalar(0.1), end = Scalar(1.5), notAPoint = Scalar(3);
    const tag_t frame = Frame();
    const tag_t diameter = EXP_create_exp_tag(part, "diameter=4");
    const MTX3_s flat = {{1, 0, 0, 0, 1, 0, 0, 0, 1}}, upright = {{0, 1, 0, 0, 0, 1, 1, 0, 0}};
    const tag_t plane0 = DPLANE_create_doubles(part, kWithin, {0, 0, 0}, flat);
    const tag_t plane1 = DPLANE_create_doubles(part, kWithin, {0, 0, 0}, upright);
    double ends[6] = {0, 0, 0, 1, 0, 0};
    // A curve deleted since: its tag names nothing (any object with an evaluator is
    // a source, so no object is of another kind).
    const tag_t gone = LINE_create_two_points(part, kWithin, a, c);
    OM_delete_object(TAG_ask_pointer_of_tag(gone));
    const testsupport::InputRefusalCase cases[] = {
        {"line start", kWrongParent, notAPoint, [&](tag_t t) { LINE_create_two_points(part, kWithin, t, b); }},
        {"line end", kWrongParent, notAPoint, [&](tag_t t) { LINE_create_two_points(part, kWithin, a, t); }},
        {"line plane 0", kWrongParent, a, [&](tag_t t) { LINE_create_two_plane(part, kWithin, t, plane1, ends); }},
        {"line plane 1", kWrongParent, a, [&](tag_t t) { LINE_create_two_plane(part, kWithin, plane0, t, ends); }},
        {"line datum axis", kWrongParent, a, [&](tag_t t) { LINE_create_daxis(part, kWithin, t); }},
        {"arc start", kWrongParent, notAPoint, [&](tag_t t) { ARC_create_three_points(part, kWithin, t, b, c); }},
        {"arc middle", kWrongParent, notAPoint, [&](tag_t t) { ARC_create_three_points(part, kWithin, a, t, c); }},
        {"arc centre", kWrongParent, notAPoint, [&](tag_t t) { ARC_create_center_two_points(part, kWithin, t, b, c); }},
        {"arc radius", kWrongParent, a,
         [&](tag_t t) { ARC_create_radius_angles(part, kWithin, frame, t, start, end); }},
        {"arc end angle", kWrongParent, a,
         [&](tag_t t) { ARC_create_radius_angles(part, kWithin, frame, radius, start, t); }},
        {"arc through a frame's start", kWrongParent, notAPoint,
         [&](tag_t t) { ARC_create_xform_two_points(part, kWithin, frame, t, c, false, true); }},
        {"offset arc's point", kWrongParent, notAPoint,
         [&](tag_t t) { ARC_create_offset_center(part, kWithin, frame, radius, t, diameter, false, true); }},
        {"offset arc's diameter", kWrongParent, a,
         [&](tag_t t) { ARC_create_offset_center(part, kWithin, frame, radius, a, t, false, true); }},
        {"extracted curve", CURVE_EXTRACT_ERR_NOT_A_CURVE, gone,
         [&](tag_t t) { CURVE_create_extract(part, kWithin, t, ES_LINE_TYPE, 0, NULL_TAG, 0.0); }},
        {"face axis", 1520038, a, [&](tag_t t) { LINE_create_face_axis(part, kWithin, t, true); }},
    };
    testsupport::ExpectInputsRefused(cases);
    // A transform is optional (none: the absolute frame); a frame of another kind is not.
    EXPECT_NE(ARC_create_radius_angles(part, kWithin, NULL_TAG, radius, start, end), NULL_TAG);
    EXPECT_EQ(testsupport::CodeOf([&] { ARC_create_radius_angles(part, kWithin, a, radius, start, end); }),
              kWrongParent);
    EXPECT_EQ(testsupport::CodeOf([&] { ARC_create_xform_two_points(part, kWithin, a, b, c, false, true); }),
              kWrongParent);
    EXPECT_EQ(testsupport::CodeOf(
                  [&] { ARC_create_offset_center(part, kWithin, a, radius, b, diameter, false, true); }),
              kWrongParent);
    EXPECT_EQ(testsupport::CodeOf([&] {
                  CURVE_create_extract(part, kWithin, LINE_create_two_points(part, kWithin, a, b), ES_LINE_TYPE, 0, a,
                                       0.0);
              }),
              CURVE_EXTRACT_ERR_NOT_A_CURVE);
}

// A first update that raises leaves no curve (nor its definition, nor a matrix
// made for it) behind, so the next update has no leftover to fail on.
TEST_F(CurveCreatorInputs, ACurveWhoseFirstUpdateRaisesIsTakenBack) {
    const tag_t a = Point({0, 0, 0}), same = Point({0, 0, 0}), b = Point({5, 0, 0}), c = Point({10, 0, 0});
    const std::set<tag_t> before = EntitiesOf(part);
    const struct {
        const char* what;
        int code;
        std::function<void()> call;
    } cases[] = {
        {"line between coincident points", 1520009, [&] { LINE_create_two_points(part, kWithin, a, same); }},
        {"arc through three points on a line", 1520019, [&] { ARC_create_three_points(part, kWithin, a, b, c); }},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(testsupport::CodeOf(c.call), c.code) << c.what;
        EXPECT_EQ(EntitiesOf(part), before) << c.what;
    }
    EXPECT_EQ(UPDATE_do_update(), 0);
}

// The provisional ends a line between planes takes beside a sleeping plane must
// be numbers.
TEST_F(CurveCreatorInputs, ProvisionalEndsThatAreNoNumbersAreRefused) {
    const MTX3_s flat = {{1, 0, 0, 0, 1, 0, 0, 0, 1}}, upright = {{0, 1, 0, 0, 0, 1, 1, 0, 0}};
    const tag_t plane0 = DPLANE_create_doubles(part, kWithin, {0, 0, 0}, flat);
    const tag_t plane1 = DPLANE_create_doubles(part, kWithin, {0, 0, 0}, upright);
    RM_set_sleep_state(plane1, true);
    double ends[6] = {0, 0, 0, testsupport::kNaN, 0, 0};
    const std::set<tag_t> before = EntitiesOf(part);
    EXPECT_EQ(testsupport::CodeOf([&] { LINE_create_two_plane(part, kWithin, plane0, plane1, ends); }),
              LINE_ERR_LENGTH);
    EXPECT_EQ(EntitiesOf(part), before);
}

}  // namespace
