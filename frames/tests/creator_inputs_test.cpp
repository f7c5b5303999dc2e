// What the creators of frames, directions, axes, datum axes and planes and
// curvature offsets are given: a parent that is missing, or of another kind than
// the definition reads, is refused with the family's code before anything is made;
// a parent the definition can do without may be null.
#include <gtest/gtest.h>

#include <vector>

#include "core/es_csys.h"
#include "core/es_line.h"
#include "core/es_point.h"
#include "docu/exp.h"
#include "frames/DIRR.h"
#include "frames/axis.h"
#include "frames/daxis.h"
#include "frames/dirr.h"
#include "frames/dplane.h"
#include "frames/xform_from_objects.h"
#include "frames/xform_motions.h"
#include "frames/xform_offset_rotate.h"
#include "frames/xform_plane_region.h"
#include "frames/xform_planes_axes.h"
#include "frames/xform_points_dirs.h"
#include "frames/xform_three_objects.h"
#include "scalars/OFFSET.h"
#include "scalars/offset.h"
#include "scalars/scalar.h"
#include "testsupport/block_entities.h"
#include "testsupport/curve_part.h"
#include "testsupport/errors.h"
#include "xforms/xform.h"

namespace {

using Orvo::Math::Point3;
using Orvo::Math::Vector3;

// The creators under test all get this one update option, so the cases differ only in the parents
// they pass.
constexpr auto kWithin = SO_update_within_modeling;
constexpr int kParent = XFORM_ERR_INVALID_PARENT;  // the frames' code
constexpr int kClass = 660008;                     // the axes', datum axes' and datum planes'
// A section option without a section (or with one that is neither a direction
// nor a scalar) is the internal error its evaluation raises.
constexpr int kNoSection = Orvo::Error::kInternalErrorCode;
// The two section options are numbered differently: 2 asks an offset for a section but does not
// ask a direction for one, so these constants can't be swapped. The direction rows that pass 2
// with a null section rely on this, since their only bad parent has to be the one under test.
constexpr int kSection = 3;        // the section option of a direction on a face
constexpr int kOffsetSection = 2;  // and of a curvature offset

// Holds one usable object of each kind the creators read, all placed around the origin. A case
// swaps a single parent for a bad one and takes the rest from here, so a refusal can be traced to
// that one parent.
class FrameCreatorInputs : public testsupport::LibraryPartTest {
protected:
    void SetUp() override {
        // The base prepares first, because overriding SetUp would otherwise skip its work and the
        // lines below build in the part inherited from it.
        LibraryPartTest::SetUp();
        // The points must not lie on one line: the steps (10, 0, 0) and (0, 10, 0) from the first
        // span a plane, which the accepted three-point frame needs.
        const double at[3][3] = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}};
        for (int i = 0; i < 3; ++i) ES_create_point_in_part(part, at[i], &points[i]);
        // Gives 0.25, 0.5 and 0.75. The first scalar doubles as the object of the wrong kind in
        // most rows.
        for (int i = 0; i < 3; ++i) scalars[i] = SCALAR_create_double(part, kWithin, 0.25 * (i + 1), 0);
        x = DIRR_create_doubles(part, kWithin, {0, 0, 0}, {1, 0, 0});
        y = DIRR_create_doubles(part, kWithin, {0, 0, 0}, {0, 1, 0});
        const Point3 origin{0, 0, 0};
        const Vector3 ex{1, 0, 0}, ey{0, 1, 0};
        frame = XFORM_create_doubles(part, kWithin, &origin, &ex, &ey, 1.0);
        axis = AXIS_create_doubles(part, kWithin, {0, 0, 0}, {0, 0, 1});
        // The identity, row by row. The datum plane and, through flat.m, the fixed coordinate
        // system both take it, so both are aligned with the global axes.
        const MTX3_s flat = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
        dplane = DPLANE_create_doubles(part, kWithin, {0, 0, 0}, flat);
        daxis = DAXIS_create_doubles(part, kWithin, {0, 0, 0}, {0, 0, 5});
        const double zero[3] = {0, 0, 0};
        ES_create_csys(zero, flat.m, &csys);
        // Start point, then end point: the line runs along X from the first fixture point to the
        // second.
        const double ends[6] = {0, 0, 0, 10, 0, 0};
        ES_create_line_in_part(part, ends, &line);
        // Angles and distances of motions are read from an expression, not from a scalar. The rows
        // for the angle of a rotation and the distance of a translation pass a scalar and expect
        // it to be refused, so the two kinds can't stand in for each other.
        expression = EXP_create_exp_tag(part, "moved=5");
        face = testsupport::BlockEntitiesMm(part, 10).x0;
    }
    // The test framework makes a new fixture object for each test, so these tags are filled afresh
    // by SetUp and one test can't disturb the parents of another.
    tag_t points[3] = {}, scalars[3] = {}, x = NULL_TAG, y = NULL_TAG, frame = NULL_TAG, axis = NULL_TAG;
    tag_t dplane = NULL_TAG, daxis = NULL_TAG, csys = NULL_TAG, line = NULL_TAG, expression = NULL_TAG;
    tag_t face = NULL_TAG;
};

// Covers the frames and the motions, which share one refusal code. The table holds the refusals;
// the checks after it show which parents may be left out, using the same fixture objects, so a
// refusal is not just the result of a creator that takes nothing.
TEST_F(FrameCreatorInputs, FramesRefuseAMissingParentOrOneOfAnotherKind) {
    // The scalar is the wrong kind wherever a point, direction, plane, curve, frame or expression
    // is read. Where a scalar is the right kind, as in the last two rows, the point takes over
    // that role.
    const tag_t p = points[0], q = points[1], r = points[2], s = scalars[0];
    // One scalar repeated nine times. Both rows that pass this array expect a refusal, so the
    // values never have to describe a usable frame; they only have to be of the right kind.
    const tag_t nine[9] = {s, s, s, s, s, s, s, s, s};
    const tag_t three[3] = {s, s, s};
    // Zero-filled, so no rotation is given. The accepted offset frame below passes the same array,
    // which shows that it is not what the refused row trips over.
    const tag_t rotations[3] = {};
    // Each row gives a label, the expected code, an object of the wrong kind and a call with one
    // slot left open for the tag under test. The calls capture by reference, so they must run
    // while this test's locals are alive. A new row should keep every other required parent valid.
    const testsupport::InputRefusalCase cases[] = {
        {"plane of plane and axis", kParent, s,
         [&](tag_t t) { XFORM_create_plane_axis(part, kWithin, t, x, NULL_TAG); }},
        {"axis of plane and axis", kParent, s,
         [&](tag_t t) { XFORM_create_plane_axis(part, kWithin, dplane, t, NULL_TAG); }},
        {"point of point and X", kParent, s, [&](tag_t t) { XFORM_create_point_x_dir(part, kWithin, t, x, NULL_TAG); }},
        {"X of point and X", kParent, s, [&](tag_t t) { XFORM_create_point_x_dir(part, kWithin, p, t, NULL_TAG); }},
        {"Y of point, X and Y", kParent, s,
         [&](tag_t t) { XFORM_create_point_xy_dirs(part, kWithin, p, x, t, NULL_TAG); }},
        {"curve of point and curve", kParent, s,
         [&](tag_t t) { XFORM_create_point_perp_curve(part, kWithin, p, NULL_TAG, t); }},
        {"Z axis of Z axis and X point", kParent, s, [&](tag_t t) { XFORM_create_zaxis_xpoint(part, kWithin, p, t); }},
        {"third of three points", kParent, s,
         [&](tag_t t) { XFORM_create_three_points(part, kWithin, p, q, t, NULL_TAG); }},
        {"plane of three planes", kParent, s,
         [&](tag_t t) { XFORM_create_three_planes(part, kWithin, t, dplane, dplane, NULL_TAG); }},
        {"face of twin axial faces", kParent, s,
         [&](tag_t t) { XFORM_create_twin_axial(part, kWithin, p, t, face, NULL_TAG); }},
        {"source of an extract", kParent, s, [&](tag_t t) { XFORM_create_extract(part, kWithin, t, NULL_TAG); }},
        {"base of a flipped frame", kParent, s, [&](tag_t t) { XFORM_create_flipped(part, kWithin, t, true, false); }},
        {"source of a reversed normal", kParent, s, [&](tag_t t) { XFORM_reverse_normal(part, kWithin, t); }},
        {"csys of a dynamic offset", kParent, s,
         [&](tag_t t) { XFORM_create_dynamic_offset(part, kWithin, t, nine, NULL_TAG, NULL_TAG); }},
        {"csys of an offset frame", kParent, s,
         [&](tag_t t) { XFORM_create_offset_xform(part, kWithin, t, p, q, rotations, NULL_TAG, 0, NULL_TAG); }},
        {"plane of plane, X and point", kParent, s,
         [&](tag_t t) { XformPlaneXaxisPointParmsCreate(part, kWithin, t, x, p, NULL_TAG, false, false); }},
        {"axial face", kParent, s, [&](tag_t t) { XFORM_create_axis_perp_plane(part, kWithin, p, t, face, NULL_TAG); }},
        {"axis of a rotation", kParent, s, [&](tag_t t) { XformAngleAxisParmsCreate(part, kWithin, t, expression); }},
        {"angle of a rotation", kParent, s, [&](tag_t t) { XformAngleAxisParmsCreate(part, kWithin, axis, t); }},
        {"vector of axis to vector", kParent, s,
         [&](tag_t t) { XformAxisToVectorParmsCreate(part, kWithin, axis, t); }},
        {"csys of csys to csys", kParent, s, [&](tag_t t) { XformCsysToCsysParmsCreate(part, kWithin, csys, t); }},
        {"distance of a translation", kParent, s,
         [&](tag_t t) { XformDistanceDirectionParmsCreate(part, kWithin, x, t); }},
        {"measure point of a distance", kParent, s,
         [&](tag_t t) { XformDistanceBetweenPtsParmsCreate(part, kWithin, p, t, x, expression, NULL_TAG); }},
        {"point of a radial distance", kParent, s,
         [&](tag_t t) { XformDistanceRadialParmsCreate(part, kWithin, axis, t, expression, NULL_TAG); }},
        {"axis of distance and angle", kParent, s,
         [&](tag_t t) { XformDistanceAngleParmsCreate(part, kWithin, expression, expression, t, NULL_TAG); }},
        {"end of a three-point rotation", kParent, s,
         [&](tag_t t) { XformRotateThreePtsParmsCreate(part, kWithin, axis, p, t); }},
        {"target of two points", kParent, s, [&](tag_t t) { XformTwoPointsParmsCreate(part, kWithin, p, t); }},
        {"a delta", kParent, p,
         [&](tag_t t) {
             // The array is built inside the call so that the tested tag lands in the middle slot
             // between two good scalars.
             const tag_t delta[3] = {s, t, s};
             XformDeltaXYZParmsCreate(part, kWithin, delta);
         }},
        {"an origin scalar of a dynamic frame", kParent, p,
         [&](tag_t t) {
             // Here the tested tag goes first; the other two origin scalars and the nine that
             // follow are of the right kind.
             const tag_t origin[3] = {t, s, s};
             XformDynamicParmsCreate(part, kWithin, origin, nine);
         }},
    };
    testsupport::ExpectInputsRefused(cases);
    // What a frame can do without may be null: no scale, no help point, no second
    // frame of an extract, no angular direction, no origin distance, the points of
    // an offset frame.
    EXPECT_NE(XFORM_create_three_points(part, kWithin, p, q, r, NULL_TAG), NULL_TAG);
    // The same call as just before, with a point in the last slot instead of null: a parent that
    // may be missing is still checked when it is given.
    EXPECT_EQ(testsupport::CodeOf([&] { XFORM_create_three_points(part, kWithin, p, q, r, p); }), kParent);
    // The point used is the far end of the line, at (10, 0, 0), so it lies on the curve.
    EXPECT_NE(XFORM_create_point_perp_curve(part, kWithin, q, NULL_TAG, line), NULL_TAG);
    EXPECT_NE(XFORM_create_extract(part, kWithin, frame, NULL_TAG), NULL_TAG);
    // One expression serves as both distance and angle, so a parent may be used twice in a
    // definition.
    EXPECT_NE(XformDistanceAngleParmsCreate(part, kWithin, expression, expression, axis, NULL_TAG), NULL_TAG);
    // Only the coordinate system is given; both points, the rotations and the remaining tags are
    // null.
    EXPECT_NE(XFORM_create_offset_xform(part, kWithin, csys, NULL_TAG, NULL_TAG, rotations, NULL_TAG, 0, NULL_TAG),
              NULL_TAG);
    // The same scalar in all three slots is accepted, so the refused delta above fails for its
    // kind and not for repetition.
    EXPECT_NE(XformDeltaXYZParmsCreate(part, kWithin, three), NULL_TAG);
}

// Unlike the frames, these families answer with different codes. An extracted direction has its
// own code apart from other bad direction input, axes and datums share one, curvature offsets have
// theirs, and a section that is missing or of the wrong kind gives the internal error whichever
// family asks for it.
TEST_F(FrameCreatorInputs, DirectionsAxesDatumsAndOffsetsRefuseAMissingParentOrOneOfAnotherKind) {
    // A section may be a direction or a scalar, so the section rows need the point as their wrong
    // kind; the row for a curvature's parameter uses it for the same reason.
    const tag_t p = points[0], s = scalars[0];
    const tag_t uv[2] = {scalars[0], scalars[1]};
    const testsupport::InputRefusalCase cases[] = {
        {"source of an extracted direction", DIRR_ERR_NOT_A_DIRECTION, s,
         [&](tag_t t) { DIRR_create_extract(part, kWithin, t, NULL_TAG); }},
        {"face of a direction on a face", DIRR_ERR_INVALID_INPUT, s,
         [&](tag_t t) { DIRR_create_on_surf(part, kWithin, t, uv, false, 2, NULL_TAG, false); }},
        {"plane of a plane's normal", DIRR_ERR_INVALID_INPUT, s,
         [&](tag_t t) { DIRR_create_plane(part, kWithin, t, false); }},
        {"section of a direction on a face", kNoSection, p,
         [&](tag_t t) { DIRR_create_on_surf(part, kWithin, face, uv, false, kSection, t, false); }},
        {"point of a direction on a face at a point", DIRR_ERR_INVALID_INPUT, s,
         [&](tag_t t) {
             Orvo::DirectionOnSurfaceAtPointParms::CreateDirection(part, kWithin, t, face, 2, NULL_TAG, false);
         }},
        {"direction of an axis", kClass, s, [&](tag_t t) { AXIS_create_point_dir(part, kWithin, p, t); }},
        {"source of an extracted axis", kClass, s, [&](tag_t t) { AXIS_create_extract(part, kWithin, t, NULL_TAG); }},
        {"axis of a datum axis", kClass, s, [&](tag_t t) { DAXIS_create_axis(part, kWithin, t); }},
        {"source of an extracted datum axis", kClass, s,
         [&](tag_t t) { DAXIS_create_extract(part, kWithin, t, NULL_TAG); }},
        {"source of an extracted datum plane", kClass, s,
         [&](tag_t t) { DPLANE_create_extract(part, kWithin, t, NULL_TAG); }},
        {"curve of a curvature", OFFSET_ERR_INVALID_INPUT, s,
         [&](tag_t t) { OFFSET_create_curve_cvtr(part, kWithin, t, s); }},
        {"parameter of a curvature", OFFSET_ERR_INVALID_INPUT, p,
         [&](tag_t t) { OFFSET_create_curve_cvtr(part, kWithin, line, t); }},
        {"face of a face curvature", OFFSET_ERR_INVALID_INPUT, s,
         [&](tag_t t) { OFFSET_create_surf_cvtr(part, kWithin, t, uv, false, 0, NULL_TAG); }},
        {"section of a face curvature", kNoSection, p,
         [&](tag_t t) { OFFSET_create_surf_cvtr(part, kWithin, face, uv, false, kOffsetSection, t); }},
        {"point of a curvature at a point", OFFSET_ERR_INVALID_INPUT, s,
         [&](tag_t t) { Orvo::OffsetCurveCurvatureAtPointParms::CreateOffset(part, kWithin, t, line); }},
        {"point of a variation at a point", OFFSET_ERR_INVALID_INPUT, s,
         [&](tag_t t) { Orvo::OffsetCurveDCurvatureAtPointParms::CreateOffset(part, kWithin, t, line); }},
        {"point of a face curvature at a point", OFFSET_ERR_INVALID_INPUT, s,
         [&](tag_t t) { Orvo::OffsetSurfaceCurvatureAtPointParms::CreateOffset(part, kWithin, t, face, 0, NULL_TAG); }},
        {"point of a face variation at a point", OFFSET_ERR_INVALID_INPUT, s,
         [&](tag_t t) {
             // Option 1 here, like option 0 in the row before, is not the section option, so the
             // null section is acceptable and the point is the only bad parent.
             Orvo::OffsetSurfaceDCurvatureAtPointParms::CreateOffset(part, kWithin, t, face, 1, NULL_TAG);
         }},
        {"section of a face curvature at a point", kNoSection, p,
         [&](tag_t t) {
             // Point and face are both good here. The section option alone turns the last tag,
             // null in the rows above, into a required one.
             Orvo::OffsetSurfaceCurvatureAtPointParms::CreateOffset(part, kWithin, p, face, kOffsetSection, t);
         }},
        {"section of a face variation at a point", kNoSection, p,
         [&](tag_t t) {
             Orvo::OffsetSurfaceDCurvatureAtPointParms::CreateOffset(part, kWithin, p, face, kOffsetSection, t);
         }},
    };
    testsupport::ExpectInputsRefused(cases);
    // An axis without a point passes through its direction's; an extract without a
    // frame is a plain copy.
    EXPECT_NE(AXIS_create_point_dir(part, kWithin, NULL_TAG, x), NULL_TAG);
    EXPECT_NE(AXIS_create_extract(part, kWithin, axis, NULL_TAG), NULL_TAG);
    // A point or frame of another kind is refused all the same.
    EXPECT_EQ(testsupport::CodeOf([&] { AXIS_create_point_dir(part, kWithin, s, x); }), kClass);
    // Differs from the accepted extract above only in its last tag, a scalar instead of null.
    EXPECT_EQ(testsupport::CodeOf([&] { AXIS_create_extract(part, kWithin, axis, s); }), kClass);
    // The counterpart of the table's first row: with a real direction as its source, the extract
    // needs no second parent.
    EXPECT_NE(DIRR_create_extract(part, kWithin, y, NULL_TAG), NULL_TAG);
    // A point-driven curvature may leave its curve to the point, but a curve of
    // another kind is refused.
    EXPECT_EQ(testsupport::CodeOf([&] { Orvo::OffsetCurveCurvatureAtPointParms::CreateOffset(part, kWithin, p, s); }),
              OFFSET_ERR_INVALID_INPUT);
    // The variation has a creator of its own, so its check of the curve is tested separately from
    // the curvature's.
    EXPECT_EQ(testsupport::CodeOf([&] { Orvo::OffsetCurveDCurvatureAtPointParms::CreateOffset(part, kWithin, p, s); }),
              OFFSET_ERR_INVALID_INPUT);
}

}  // namespace
