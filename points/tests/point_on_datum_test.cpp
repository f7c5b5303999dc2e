// Points taken from datums and faces: the origin of a datum plane, the start
// point of a datum axis, a point along a face's axis and a point at fractions
// of a whole face, following their parents through update and undo; the
// creators' and setter's refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "bedrock/memory.h"
#include "bedrock/om_undo.h"
#include "core/es_point.h"
#include "docu/part.h"
#include "docu/update.h"
#include "frames/daxis.h"
#include "frames/dplane.h"
#include "numera/tol.h"
#include "points/POINT.h"
#include "points/point_on_datum.h"
#include "scalars/scalar.h"
#include "testsupport/curve_part.h"
#include "testsupport/curves.h"
#include "testsupport/errors.h"
#include "testsupport/expect.h"
#include "testsupport/face_axes.h"
#include "testsupport/kernel.h"
#include "testsupport/log.h"
#include "testsupport/part.h"
#include "testsupport/definition_checks.h"

using namespace Orvo;
using testsupport::ExpectNear3;
using testsupport::PositionOf;

namespace {

constexpr double kTol = 1e-9;
constexpr SO_update_option_t kNow = SO_update_within_modeling;

class PointsOnDatums : public testsupport::LibraryPartTest {
protected:
    // A sheet of the kernel surface over the uv box (kernel units), its face
    // made a face entity of the part.
    tag_t SheetFace(int surface, const TK_UVBOX_s& box) {
        int sheet = 0;
        EXPECT_EQ(TK_SURF_make_sheet_body(surface, box, &sheet), TK_ERROR_no_errors);
        PX_create_body_entities(part, sheet);
        return pxlook(testsupport::FacesOf(sheet).front());
    }
    tag_t Scalar(double value) { return SCALAR_create_double(part, kNow, value, 0); }
};

// The datum-plane point is the plane's origin, through update, undo, and the
// evaluation of a parent's delta, which reads the plane too.
TEST_F(PointsOnDatums, DatumPlanePointFollowsThePlaneOrigin) {
    const MTX3_s identity{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    const tag_t plane = DPLANE_create_doubles(part, kNow, Math::Point3{1, 2, 3}, identity);
    const tag_t point = POINT_create_on_dplane(part, kNow, plane);
    ExpectNear3(PositionOf(point), 1, 2, 3, kTol);
    EXPECT_EQ(POINT_ask_dplane(point), plane);
    const OM_undo_mark_t mark = OM_set_undo_mark();
    DPLANE_set_point(plane, Math::Point3{4, 5, 6});
    UPDATE_log_entity_to_update(plane);
    ASSERT_EQ(UPDATE_do_update(), 0);
    ExpectNear3(PositionOf(point), 4, 5, 6, kTol);
    DPLANE_set_point(plane, Math::Point3{-1, 0, 2});
    Math::Point3 delta;
    auto* parms = static_cast<POINT_on_dplane_parms*>(SO_ask_parms(point));
    ASSERT_EQ(parms->evaluate_point_delta(SO_update_mode_normal, PositionOf(point), &delta), SO_evaluate_ok);
    ExpectNear3(delta, -1, 0, 2, kTol);
    OM_rollback_to_mark(mark);
    ExpectNear3(PositionOf(point), 1, 2, 3, kTol);
    // A definition that lost its plane fails the check when checking.
    {
        testsupport::CheckingLevel checking(1);
        parms->SetDplane(NULL_TAG);
        testsupport::RaisedText(Error::kAssertionFailedCode, [&] { POINT_ask_dplane(point); });
    }
    testsupport::CheckingLevel notChecking(0);
    EXPECT_EQ(POINT_ask_dplane(point), NULL_TAG);
    EXPECT_EQ(POINT_ask_dplane(PointCreateOnDatumAxis(
                  part, kNow, DAXIS_create_doubles(part, kNow, Math::Point3{0, 0, 0}, Math::Point3{1, 0, 0}))),
              NULL_TAG);
}

// Fractions of a bounded surface's box: (0, 0) is the box corner, the south
// pole of a sphere, which the trimmed face does not reach. In a direction in
// which the surface is unbounded the face's own range serves: a plane's corner
// and centre are the face's, not points a million kernel units away. A
// direction of its own range is kept beside an unbounded one: on the quarter
// cylinder (radius 20, 30 long) u runs over the whole turn, so (0.5, 0.5) lies
// opposite the seam, halfway up the face. Without its kernel body the face
// leaves the point where it was.
TEST_F(PointsOnDatums, WholeFacePointAtFractionsOfTheParameterBox) {
    const TK_AXIS2_sf_s frame = testsupport::Frame();
    int sphere = 0, plane = 0;
    const TK_SPHERE_sf_s sphereSf{frame, 0.01};
    ASSERT_EQ(TK_SPHERE_create(&sphereSf, &sphere), TK_ERROR_no_errors);
    const tag_t cap = SheetFace(sphere, TK_UVBOX_s{{0, 0.2, M_PI / 2, 1.2}});
    const TK_PLANE_sf_s planeSf{frame};
    ASSERT_EQ(TK_PLANE_create(&planeSf, &plane), TK_ERROR_no_errors);
    const tag_t sheet = SheetFace(plane, TK_UVBOX_s{{0.01, 0.02, 0.03, 0.05}});
    const tag_t quarter = testsupport::QuarterCylinderFace(part);
    const struct {
        tag_t face;
        double fu, fv, x, y, z;
    } cases[] = {
        {cap, 0, 0, 0, 0, -10},        {cap, 0.25, 0.5, 0, 10, 0}, {sheet, 0, 0, 10, 20, 0},
        {sheet, 0.5, 0.5, 20, 35, 0},  {sheet, 1, 1, 30, 50, 0},   {quarter, 0.5, 0.5, -20, 0, 15},
        {quarter, 0.25, 1, 0, 20, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.face << " " << c.fu << " " << c.fv);
        const tag_t point = PointOnEntireSurfaceParms::CreatePoint(part, kNow, c.face, Scalar(c.fu), Scalar(c.fv));
        EXPECT_TRUE(PointOnEntireSurfaceParms::IsPointOnEntireSurfaceType(point));
        ExpectNear3(PositionOf(point), c.x, c.y, c.z, 1e-6);
    }
    const tag_t u = Scalar(0.5), v = Scalar(0.5);
    const tag_t point = PointOnEntireSurfaceParms::CreatePoint(part, kNow, sheet, u, v);
    SCALAR_set_double(u, 0.0);
    UPDATE_log_entity_to_update(u);
    ASSERT_EQ(UPDATE_do_update(), 0);
    ExpectNear3(PositionOf(point), 10, 35, 0, 1e-6);
    // A face whose kernel body is gone leaves the point where it was.
    int body = 0;
    ASSERT_EQ(TK_FACE_ask_body(ES_solid_ask_tavrid_tag(sheet), &body), TK_ERROR_no_errors);
    ASSERT_EQ(TK_ENTITY_delete(1, &body), TK_ERROR_no_errors);
    SCALAR_set_double(u, 1.0);
    UPDATE_log_entity_to_update(u);
    ASSERT_EQ(UPDATE_do_update(), 0);
    ExpectNear3(PositionOf(point), 10, 35, 0, 1e-6);
    EXPECT_FALSE(PointOnEntireSurfaceParms::IsPointOnEntireSurfaceType(
        PointCreateOnSurfaceAxis(part, kNow, testsupport::QuarterCylinderFace(part), u)));
    // Made without update, the point waits at the origin.
    const tag_t waiting = PointOnEntireSurfaceParms::CreatePoint(part, SO_update_dont_update, cap, Scalar(0.5),
                                                                 Scalar(0.5));
    ExpectNear3(PositionOf(waiting), 0, 0, 0, 0);
}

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
    testsupport::ExpectDefiningData(SO_ask_parms(point), face, NULL_TAG);

    const OM_undo_mark_t mark = OM_set_undo_mark();
    PointSetSurfaceAxisUValue(point, 0.25);
    UPDATE_log_entity_to_update(scalar);
    ASSERT_EQ(UPDATE_do_update(), 0);
    ExpectNear3(PositionOf(point), 0, 0, 22.5, 1e-6);
    OM_rollback_to_mark(mark);
    ExpectNear3(PositionOf(point), 0, 0, -15, 1e-6);
}

// The setter leaves a scalar that is not loaded as it is; when checking, that is
// an assertion. A point whose definition has no scalar is left alone.
TEST_F(PointsOnDatums, FaceAxisSetterLeavesAScalarNotLoaded) {
    const tag_t face = testsupport::QuarterCylinderFace(part);
    testsupport::ScratchPart other("face_axis_scalar.prt");
    const tag_t scalar = SCALAR_create_double(other.Tag(), kNow, 0.5, 0);
    const tag_t point = PointCreateOnSurfaceAxis(part, kNow, face, scalar);
    PART_save(other.Tag(), nullptr);
    PART_close(other.Tag());
    CONTEXT_set_work_part(part);
    ASSERT_FALSE(TAG_ask_tag_loaded(scalar));
    {
        testsupport::CheckingLevel notChecking(0);
        EXPECT_EQ(testsupport::CodeOf([&] { PointSetSurfaceAxisUValue(point, 0.25); }), 0);
    }
    {
        testsupport::CheckingLevel checking(1);
        testsupport::RaisedText(Error::kAssertionFailedCode, [&] { PointSetSurfaceAxisUValue(point, 0.25); });
    }
    static_cast<PointOnSurfaceAxisParms*>(SO_ask_parms(point))->SetScalar(NULL_TAG);
    testsupport::CheckingLevel checking(1);
    EXPECT_EQ(testsupport::CodeOf([&] { PointSetSurfaceAxisUValue(point, 0.25); }), 0);
}

// A face whose axis ends lie within the zero-vector tolerance of each other has
// no axis to go along: the point is the axis start whatever the fraction. Ends
// just beyond the tolerance apart are an axis. The face's interface gives the
// ends here, as associative applications read them with the lightweight default.
TEST_F(PointsOnDatums, FaceAxisOfNoLengthGivesItsStart) {
    const tag_t face = testsupport::QuarterCylinderFace(part);
    ASSERT_NE(face, NULL_TAG);
    testsupport::LightWeightDefault on;
    const Math::Point3 start{1, 2, 3};
    const struct {
        double gap, fraction, z;
    } cases[] = {
        {0.5 * Numera::kZeroVectorTolerance, 1.0, 3.0},
        {0.5 * Numera::kZeroVectorTolerance, -4.0, 3.0},
        {2 * Numera::kZeroVectorTolerance, 1.0, 3.0 + 2 * Numera::kZeroVectorTolerance},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.gap << " " << c.fraction);
        testsupport::GiveFaceAxis(face, std::pair{start, Math::Point3{1, 2, 3 + c.gap}});
        const tag_t point = PointCreateOnSurfaceAxis(part, kNow, face, Scalar(c.fraction));
        ExpectNear3(PositionOf(point), 1, 2, c.z, 1e-13);
    }
}

// The axis is asked in the part of the scalar: a scalar of an inch part reads the
// millimetre face's axis in inches.
TEST_F(PointsOnDatums, FaceAxisIsReadInTheScalarsPart) {
    const tag_t face = testsupport::QuarterCylinderFace(part);
    testsupport::LightWeightDefault on;
    testsupport::GiveFaceAxis(face, std::pair{Math::Point3{0, 0, 0}, Math::Point3{0, 0, 50.8}});
    const tag_t inches = testsupport::NewPart("point_on_datum_inch", PART_UNITS_INCHES);
    const tag_t point = PointCreateOnSurfaceAxis(part, SO_update_dont_update, face,
                                                 SCALAR_create_double(inches, kNow, 0.5, 0));
    Math::Point3 at;
    EXPECT_EQ(static_cast<POINT_parms*>(SO_ask_parms(point))->evaluate_point_parms(SO_update_mode_normal, at, &at),
              SO_evaluate_ok);
    PART_close(inches);
    ExpectNear3(at, 0, 0, 1.0, 1e-12);
}

TEST_F(PointsOnDatums, CreatorRefusesWhatIsNoDatumAxis) {
    const double at[3] = {1, 2, 3};
    tag_t p = NULL_TAG;
    ES_create_point_in_part(part, at, &p);
    const tag_t onAxis = PointCreateOnDatumAxis(
        part, kNow, DAXIS_create_doubles(part, kNow, Math::Point3{0, 0, 0}, Math::Point3{1, 0, 0}));
    const tag_t half = SCALAR_create_double(part, kNow, 0.5, 0);
    const tag_t face = testsupport::QuarterCylinderFace(part);
    tag_t deleted = NULL_TAG;
    ES_create_point_in_part(part, at, &deleted);
    OM_delete_object(TAG_ask_pointer_of_tag(deleted));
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
        {"datum plane: a point", 660008, [&] { POINT_create_on_dplane(part, kNow, p); }, nothing},
        {"whole face: a point as face", 660008,
         [&] { PointOnEntireSurfaceParms::CreatePoint(part, kNow, p, half, half); }, nothing},
        {"whole face: a point as scalar", 660008,
         [&] { PointOnEntireSurfaceParms::CreatePoint(part, kNow, face, p, half); }, nothing},
        // Made without update, nothing evaluates the inputs: the creators themselves
        // refuse them.
        {"waiting datum plane: a point", 660008, [&] { POINT_create_on_dplane(part, SO_update_dont_update, p); },
         nothing},
        {"waiting: a point as axis", 660008, [&] { PointCreateOnDatumAxis(part, SO_update_dont_update, p); }, nothing},
        {"waiting face axis: no face", 660008,
         [&] { PointCreateOnSurfaceAxis(part, SO_update_dont_update, NULL_TAG, half); }, nothing},
        {"waiting face axis: a deleted face", 660008,
         [&] { PointCreateOnSurfaceAxis(part, SO_update_dont_update, deleted, half); }, nothing},
        {"waiting whole face: a point as u", 660008,
         [&] { PointOnEntireSurfaceParms::CreatePoint(part, SO_update_dont_update, face, p, half); }, nothing},
        {"waiting whole face: a point as v", 660008,
         [&] { PointOnEntireSurfaceParms::CreatePoint(part, SO_update_dont_update, face, half, p); }, nothing},
    };
    testsupport::ExpectRefusedChangingNothing(cases);
}

}  // namespace
