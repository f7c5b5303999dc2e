// Points taken from datums and faces: the start point of a datum axis and a
// point along a face's axis, following their parents through update and undo;
// the creators' and setter's refusals.
#include <gtest/gtest.h>

#include <vector>

#include "bedrock/om_undo.h"
#include "core/es_point.h"
#include "docu/update.h"
#include "frames/daxis.h"
#include "points/point_on_datum.h"
#include "scalars/scalar.h"
#include "testsupport/curve_part.h"
#include "testsupport/curves.h"
#include "testsupport/errors.h"
#include "testsupport/expect.h"

using namespace Orvo;
using testsupport::ExpectNear3;
using testsupport::PositionOf;

namespace {

constexpr double kTol = 1e-9;
constexpr SO_update_option_t kNow = SO_update_within_modeling;

class PointsOnDatums : public testsupport::LibraryPartTest {};

TEST_F(PointsOnDatums, DatumAxisPointFollowsTheAxisStartThroughUpdateAndUndo) {
    const tag_t axis = DAXIS_create_doubles(part, kNow, Math::Point3{1, 2, 3}, Math::Point3{4, 6, 3});
    const tag_t point = PointCreateOnDatumAxis(part, kNow, axis);
    ExpectNear3(PositionOf(point), 1, 2, 3, kTol);
    const OM_undo_mark_t mark = OM_set_undo_mark();
    DAXIS_set_end_points(axis, Math::Point3{-5, 0, 7}, Math::Point3{0, 0, 0});
    UPDATE_log_entity_to_update(axis);
    ASSERT_EQ(UPDATE_do_update(), 0);
    ExpectNear3(PositionOf(point), -5, 0, 7, kTol);
    OM_rollback_to_mark(mark);
    ExpectNear3(PositionOf(point), 1, 2, 3, kTol);
}

// Along the axis of the quarter cylinder about Z, 30 mm long, whose axis segment
// runs from z = 30 down to 0: the fraction of the segment, extrapolated beyond
// it; the setter moves the point.
TEST_F(PointsOnDatums, FaceAxisPointAtTheScalarsFraction) {
    const tag_t face = testsupport::QuarterCylinderFace(part);
    ASSERT_NE(face, NULL_TAG);
    tag_t point = NULL_TAG;
    for (const double s : {0.0, 0.5, 1.0, 1.5}) {
        SCOPED_TRACE(s);
        point = PointCreateOnSurfaceAxis(part, kNow, face, SCALAR_create_double(part, kNow, s, 0));
        ExpectNear3(PositionOf(point), 0, 0, 30 - 30 * s, 1e-6);
    }
    tag_t askedFace = NULL_TAG, scalar = NULL_TAG;
    PointAskOnSurfaceAxisParms(point, &askedFace, &scalar);
    EXPECT_EQ(askedFace, face);
    ASSERT_NE(scalar, NULL_TAG);

    const OM_undo_mark_t mark = OM_set_undo_mark();
    PointSetSurfaceAxisUValue(point, 0.25);
    UPDATE_log_entity_to_update(scalar);
    ASSERT_EQ(UPDATE_do_update(), 0);
    ExpectNear3(PositionOf(point), 0, 0, 22.5, 1e-6);
    OM_rollback_to_mark(mark);
    ExpectNear3(PositionOf(point), 0, 0, -15, 1e-6);
}

TEST_F(PointsOnDatums, CreatorRefusesWhatIsNoDatumAxis) {
    const double at[3] = {1, 2, 3};
    tag_t p = NULL_TAG;
    ES_create_point_in_part(part, at, &p);
    const tag_t onAxis = PointCreateOnDatumAxis(
        part, kNow, DAXIS_create_doubles(part, kNow, Math::Point3{0, 0, 0}, Math::Point3{1, 0, 0}));
    const tag_t half = SCALAR_create_double(part, kNow, 0.5, 0);
    const auto nothing = [&] {
        const Math::Point3 at = PositionOf(onAxis);
        return std::vector<double>{at.x, at.y, at.z};
    };
    const testsupport::CodedRefusalCase cases[] = {
        {"no axis", 660008, [&] { PointCreateOnDatumAxis(part, kNow, NULL_TAG); }, nothing},
        {"a point as axis", 660008, [&] { PointCreateOnDatumAxis(part, kNow, p); }, nothing},
        {"face axis: a point as scalar", 660008, [&] { PointCreateOnSurfaceAxis(part, kNow, p, p); }, nothing},
        {"face axis: no face", 660008, [&] { PointCreateOnSurfaceAxis(part, kNow, NULL_TAG, half); }, nothing},
        // Another point's definition is not read as a face axis's.
        {"setter: a datum-axis point", 660008, [&] { PointSetSurfaceAxisUValue(onAxis, 0.5); }, nothing},
    };
    testsupport::ExpectRefusedChangingNothing(cases);
}

}  // namespace
