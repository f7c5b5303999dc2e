// Points taken from datums: the start point of a datum axis, following the axis
// through update and undo; the creator's refusals.
#include <gtest/gtest.h>

#include <vector>

#include "bedrock/om_undo.h"
#include "core/es_point.h"
#include "docu/update.h"
#include "frames/daxis.h"
#include "points/point_on_datum.h"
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

TEST_F(PointsOnDatums, CreatorRefusesWhatIsNoDatumAxis) {
    const double at[3] = {1, 2, 3};
    tag_t p = NULL_TAG;
    ES_create_point_in_part(part, at, &p);
    const auto nothing = [] { return std::vector<double>{}; };
    const testsupport::CodedRefusalCase cases[] = {
        {"no axis", 660008, [&] { PointCreateOnDatumAxis(part, kNow, NULL_TAG); }, nothing},
        {"a point as axis", 660008, [&] { PointCreateOnDatumAxis(part, kNow, p); }, nothing},
    };
    testsupport::ExpectRefusedChangingNothing(cases);
}

}  // namespace
