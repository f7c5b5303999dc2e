// Curvature offsets taken at a point: the point's parameter on the curve or face
// drives the offset on every update; a curve given at creation is kept, without
// one the point's own curve is followed; a parameter scalar made smart is not
// overwritten; a face the point leads to replaces the stored one. Also the
// parameter-driven rules these share: the index range of the face parameters,
// the length tests on the tangents, sections (by angle, direction or plane
// normal, independent of the parametrisation), refused options and sections,
// and faces and curves that cannot be evaluated.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "bedrock/om.h"
#include "bedrock/om_class.h"
#include "core/es_arc.h"
#include "core/es_line.h"
#include "core/es_point.h"
#include "docu/exp.h"
#include "docu/update.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "frames/dplane.h"
#include "numera/vector.h"
#include "points/point.h"
#include "points/point_extract.h"
#include "points/point_on_curve.h"
#include "points/point_on_surface.h"
#include "scalars/OFFSET.h"
#include "scalars/offset.h"
#include "scalars/scalar.h"
#include "testsupport/curve_part.h"
#include "testsupport/curves.h"
#include "testsupport/errors.h"
#include "testsupport/expect.h"
#include "testsupport/kernel.h"
#include "tvkernel/tvkernel.h"
#include "frame_definition_test.h"

using Orvo::Math::Point3;
using Orvo::Math::Vector3;
using testsupport::CodeOf;
using testsupport::ExpectNear3;

namespace {

constexpr double kTol = 1e-9;
constexpr SO_update_option_t kOption = SO_update_within_modeling;

class CurvatureAtPoint : public FrameDefinitionTest {
protected:
    tag_t UpperHalfCircle(double radius) {
        const double data[6] = {0.0, M_PI, 0, 0, 0, radius};
        tag_t arc = NULL_TAG;
        ES_create_arc_in_part(part, data, NULL_TAG, &arc);
        return arc;
    }
    template <class Parms>
    static Parms* Definition(tag_t offset) {
        return static_cast<Parms*>(SO_ask_parms(offset));
    }
};

// At the curve point nearest a plain point, moving with it; the parameter scalar
// holds the point's normalised parameter; the variation as well.
TEST_F(CurvatureAtPoint, OnAGivenCurve) {
    const tag_t arc = UpperHalfCircle(2);
    const tag_t point = Point(0, 3, 0);
    const tag_t k = Orvo::OffsetCurveCurvatureAtPointParms::CreateOffset(part, kOption, point, arc);
    ExpectNear3(OFFSET__ask_point(k), 0, 2, 0, kTol);
    ExpectNear3(OFFSET_ask_offset(k), 0, -0.5, 0, kTol);
    auto* parms = Definition<Orvo::OffsetCurveCurvatureAtPointParms>(k);
    EXPECT_TRUE(parms->HasUserSpecifiedCurve());
    EXPECT_EQ(parms->GetAtPoint(), point);
    EXPECT_NEAR(SCALAR_ask_double(parms->GetParameter()), 0.5, 1e-12);
    EXPECT_EQ(SCALAR__ask_dimensionality(parms->GetParameter()), 0);  // a fraction of the range
    const tag_t dk = Orvo::OffsetCurveDCurvatureAtPointParms::CreateOffset(part, kOption, point, arc);
    ExpectNear3(OFFSET_ask_offset(dk), 0.25, 0, 0, kTol);
    ExpectNear3(OFFSET__ask_point(dk), 0, 2, 0, kTol);

    POINT_set_coordinates(point, {3, 3, 0});
    UPDATE_log_entity_changed(point);
    UPDATE_do_update();
    const double s = std::sqrt(0.5);
    ExpectNear3(OFFSET__ask_point(k), 2 * s, 2 * s, 0, kTol);
    ExpectNear3(OFFSET_ask_offset(k), -0.5 * s, -0.5 * s, 0, kTol);
    EXPECT_NEAR(SCALAR_ask_double(parms->GetParameter()), 0.25, 1e-12);
}

// Given a curve, the offset keeps it though its point lies on another, also
// when the point is moved to another curve; without one it takes the point's
// own curve, and follows the point to another.
TEST_F(CurvatureAtPoint, CurveGivenOrFollowed) {
    const tag_t arc = UpperHalfCircle(2);
    const double ends[6] = {-5, 4, 0, 5, 4, 0};
    tag_t line = NULL_TAG;
    ES_create_line_in_part(part, ends, &line);
    const tag_t onLine = POINT_create_on_curve(part, kOption, line, Scalar(0.5), false);
    const tag_t kept = Orvo::OffsetCurveCurvatureAtPointParms::CreateOffset(part, kOption, onLine, arc);
    ExpectNear3(OFFSET_ask_offset(kept), 0, -0.5, 0, kTol);
    EXPECT_EQ(Definition<Orvo::OffsetCurveCurvatureAtPointParms>(kept)->GetCurve(), arc);

    const tag_t onArc = POINT_create_on_curve(part, kOption, arc, Scalar(0.5), false);
    const tag_t followed = Orvo::OffsetCurveCurvatureAtPointParms::CreateOffset(part, kOption, onArc, NULL_TAG);
    auto* parms = Definition<Orvo::OffsetCurveCurvatureAtPointParms>(followed);
    EXPECT_FALSE(parms->HasUserSpecifiedCurve());
    EXPECT_EQ(parms->GetCurve(), arc);
    ExpectNear3(OFFSET_ask_offset(followed), 0, -0.5, 0, kTol);
    // The variation follows the point's curve the same way.
    const tag_t varies = Orvo::OffsetCurveDCurvatureAtPointParms::CreateOffset(part, kOption, onArc, NULL_TAG);
    auto* variation = Definition<Orvo::OffsetCurveDCurvatureAtPointParms>(varies);
    EXPECT_FALSE(variation->HasUserSpecifiedCurve());
    EXPECT_EQ(variation->GetCurve(), arc);
    ExpectNear3(OFFSET_ask_offset(varies), 0.25, 0, 0, kTol);

    // The point put on the line: the offsets made without a curve move to it at
    // the next update, the one made with the arc keeps the arc.
    const tag_t onArcToo = POINT_create_on_curve(part, kOption, arc, Scalar(0.5), false);
    const tag_t keepsArc = Orvo::OffsetCurveCurvatureAtPointParms::CreateOffset(part, kOption, onArcToo, arc);
    for (const tag_t moved : {onArc, onArcToo}) {
        OM_tag_map* map = OM_create_tag_map();
        OM_insert_into_tag_map(map, arc, line);
        ASSERT_EQ(SO_ask_parms(moved)->replace_parents(map), 0);
        OM_delete_tag_map(map);
        UPDATE_log_entity_to_update(moved);
    }
    ASSERT_EQ(UPDATE_do_update(), 0);
    EXPECT_EQ(parms->GetCurve(), line);
    EXPECT_EQ(variation->GetCurve(), line);
    ExpectNear3(OFFSET__ask_point(followed), 0, 4, 0, kTol);
    ExpectNear3(OFFSET_ask_offset(followed), 0, 0, 0, kTol);
    ExpectNear3(OFFSET_ask_offset(varies), 0, 0, 0, kTol);
    EXPECT_EQ(Definition<Orvo::OffsetCurveCurvatureAtPointParms>(keepsArc)->GetCurve(), arc);
    ExpectNear3(OFFSET__ask_point(keepsArc), 0, 2, 0, kTol);
    ExpectNear3(OFFSET_ask_offset(keepsArc), 0, -0.5, 0, kTol);
}

// A point whose attachment names a curve (an extracted point of a point on the
// arc): made without a curve the offsets take that curve, made with one they
// keep it.
TEST_F(CurvatureAtPoint, CurveOfThePointsAttachment) {
    const tag_t arc = UpperHalfCircle(2);
    const double ends[6] = {-5, 4, 0, 5, 4, 0};
    tag_t line = NULL_TAG;
    ES_create_line_in_part(part, ends, &line);
    const tag_t onArc = POINT_create_on_curve(part, kOption, arc, Scalar(0.5), false);
    const tag_t extracted = POINT_create_extract(part, kOption, onArc, NULL_TAG);
    const tag_t takes = Orvo::OffsetCurveCurvatureAtPointParms::CreateOffset(part, kOption, extracted, NULL_TAG);
    EXPECT_EQ(Definition<Orvo::OffsetCurveCurvatureAtPointParms>(takes)->GetCurve(), arc);
    ExpectNear3(OFFSET_ask_offset(takes), 0, -0.5, 0, kTol);
    const tag_t varies = Orvo::OffsetCurveDCurvatureAtPointParms::CreateOffset(part, kOption, extracted, NULL_TAG);
    EXPECT_EQ(Definition<Orvo::OffsetCurveDCurvatureAtPointParms>(varies)->GetCurve(), arc);
    ExpectNear3(OFFSET_ask_offset(varies), 0.25, 0, 0, kTol);
    const tag_t keeps = Orvo::OffsetCurveCurvatureAtPointParms::CreateOffset(part, kOption, extracted, line);
    EXPECT_EQ(Definition<Orvo::OffsetCurveCurvatureAtPointParms>(keeps)->GetCurve(), line);
    ExpectNear3(OFFSET__ask_point(keeps), 0, 4, 0, kTol);
    ExpectNear3(OFFSET_ask_offset(keeps), 0, 0, 0, kTol);
}

// Made with their update put off, the point-driven offsets hold the middle of
// the range (0.5) in their new parameter scalars until the first evaluation.
TEST_F(CurvatureAtPoint, NewParameterScalarsHoldTheMiddle) {
    const tag_t point = Point(0, 3, 0);
    const tag_t onCurve =
        Orvo::OffsetCurveCurvatureAtPointParms::CreateOffset(part, SO_update_dont_update, point, UpperHalfCircle(2));
    EXPECT_EQ(SCALAR_ask_double(Definition<Orvo::OffsetCurveCurvatureAtPointParms>(onCurve)->GetParameter()), 0.5);
    const tag_t face = testsupport::QuarterCylinderFace(part);
    ASSERT_NE(face, NULL_TAG);
    const tag_t onFace =
        Orvo::OffsetSurfaceDCurvatureAtPointParms::CreateOffset(part, SO_update_dont_update, point, face, 0, NULL_TAG);
    auto* parms = Definition<Orvo::OffsetSurfaceDCurvatureAtPointParms>(onFace);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(SCALAR_ask_double(parms->GetParameters(i)), 0.5) << i;
}

// A parameter scalar that has been made smart keeps its own value; the offset is
// still taken at the point's parameter (no assertion at any checking level).
TEST_F(CurvatureAtPoint, SmartParameterScalarIsNotOverwritten) {
    const tag_t arc = UpperHalfCircle(2);
    const tag_t k = Orvo::OffsetCurveCurvatureAtPointParms::CreateOffset(part, kOption, Point(0, 3, 0), arc);
    const tag_t smart = SCALAR_create_exp(part, kOption, EXP_create_system_exp_tag(part, "0.1"), 0);
    Definition<Orvo::OffsetCurveCurvatureAtPointParms>(k)->SetParameter(smart);
    SO_update_called_from_replace(k, kOption);
    EXPECT_DOUBLE_EQ(SCALAR_ask_double(smart), 0.1);
    ExpectNear3(OFFSET_ask_offset(k), 0, -0.5, 0, kTol);
}

// On a quarter cylinder of radius 20 mm (u around, v along the axis): a point
// off the face is projected onto it, and the u line's curvature is taken there,
// at absolute parameters, or normalised ones once the absolute mark is cleared.
TEST_F(CurvatureAtPoint, OnAFace) {
    const tag_t face = testsupport::QuarterCylinderFace(part);
    ASSERT_NE(face, NULL_TAG);
    const tag_t point = Point(25, 0, 15);
    const tag_t k = Orvo::OffsetSurfaceCurvatureAtPointParms::CreateOffset(part, kOption, point, face, 0, NULL_TAG);
    ExpectNear3(OFFSET__ask_point(k), 20, 0, 15, 1e-6);
    ExpectNear3(OFFSET_ask_offset(k), -0.05, 0, 0, 1e-9);
    auto* parms = Definition<Orvo::OffsetSurfaceCurvatureAtPointParms>(k);
    EXPECT_TRUE(parms->GetIsAbsoluteParameter());
    EXPECT_NEAR(SCALAR_ask_double(parms->GetParameters(0)), 0.0, 1e-9);
    EXPECT_NEAR(SCALAR_ask_double(parms->GetParameters(1)), 0.015, 1e-12);  // 15 up the axis, in the kernel's metres
    // With the absolute mark cleared it takes the point's normalised parameters,
    // and evaluates at the same place.
    parms->SetIsAbsoluteParameter(false);
    SO_evaluate(k);
    EXPECT_NEAR(SCALAR_ask_double(parms->GetParameters(0)), 0.0, 1e-9);
    EXPECT_NEAR(SCALAR_ask_double(parms->GetParameters(1)), 0.5, 1e-12);
    ExpectNear3(OFFSET__ask_point(k), 20, 0, 15, 1e-6);
    ExpectNear3(OFFSET_ask_offset(k), -0.05, 0, 0, 1e-9);
    // A section given with another option is not stored.
    const tag_t dk = Orvo::OffsetSurfaceDCurvatureAtPointParms::CreateOffset(part, kOption, point, face, 1, point);
    ExpectNear3(OFFSET_ask_offset(dk), 0, 0, 0, 1e-9);
    EXPECT_EQ(Definition<Orvo::OffsetSurfaceDCurvatureAtPointParms>(dk)->GetSectionDirection(), NULL_TAG);
    // A face parameter that is no face is refused by either creator.
    EXPECT_EQ(CodeOf([&] {
                  Orvo::OffsetSurfaceCurvatureAtPointParms::CreateOffset(part, kOption, point, point, 0, NULL_TAG);
              }),
              OFFSET_ERR_INVALID_INPUT);
    EXPECT_EQ(CodeOf([&] {
                  Orvo::OffsetSurfaceDCurvatureAtPointParms::CreateOffset(part, kOption, point, point, 1, NULL_TAG);
              }),
              OFFSET_ERR_INVALID_INPUT);

    // The face parameters are indexed 0 and 1 only, for reading and for writing.
    EXPECT_EQ(CodeOf([&] { parms->GetParameters(2); }), Orvo::OM::kIndexOutOfRangeError);
    EXPECT_EQ(CodeOf([&] { parms->SetParameters(2, NULL_TAG); }), Orvo::OM::kIndexOutOfRangeError);
}

// On the face at the point's absolute parameters, exactly as the parameter-driven
// offsets there, for each option (a section kept for option 2 only), the
// curvature and its variation alike.
TEST_F(CurvatureAtPoint, OnAFaceAsTheirBasesAtThePointsParameters) {
    const tag_t face = testsupport::QuarterCylinderFace(part);
    ASSERT_NE(face, NULL_TAG);
    const tag_t point = Point(25, 0, 15);
    const tag_t uv[2] = {Scalar(0.0), Scalar(0.015)};  // (20, 0, 15), in the kernel's metres
    const tag_t angle = Scalar(45);
    for (const bool variation : {false, true}) {
        for (const int option : {0, 1, 2}) {
            SCOPED_TRACE(testing::Message() << variation << " " << option);
            const tag_t o =
                variation
                    ? Orvo::OffsetSurfaceDCurvatureAtPointParms::CreateOffset(part, kOption, point, face, option, angle)
                    : Orvo::OffsetSurfaceCurvatureAtPointParms::CreateOffset(part, kOption, point, face, option, angle);
            const tag_t base = variation
                                   ? OFFSET_create_surf_cvtr_derivative(part, kOption, face, uv, true, option, angle)
                                   : OFFSET_create_surf_cvtr(part, kOption, face, uv, true, option, angle);
            auto* parms = Definition<Orvo::OFFSET_surf_cvtr_parms>(o);
            EXPECT_EQ(parms->GetOption(), option);
            EXPECT_EQ(parms->GetSectionDirection(), option == 2 ? angle : NULL_TAG);
            const Point3 at = OFFSET__ask_point(base);
            const Vector3 v = OFFSET_ask_offset(base);
            ExpectNear3(OFFSET__ask_point(o), at.x, at.y, at.z, 1e-9);
            ExpectNear3(OFFSET_ask_offset(o), v.x, v.y, v.z, 1e-12);
        }
    }
    EXPECT_EQ(Definition<Orvo::OFFSET_surf_cvtr_parms>(
                  OFFSET_create_surf_cvtr(part, kOption, face, uv, true, 0, angle))->GetSectionDirection(),
              NULL_TAG);
}

// The face a point leads to: a point on the face gives its face to an offset
// made without one; the face of an extracted point's source replaces the face
// an offset was made with.
TEST_F(CurvatureAtPoint, FaceOfThePoint) {
    const tag_t face = testsupport::QuarterCylinderFace(part);
    ASSERT_NE(face, NULL_TAG);
    const tag_t onFace = POINT_create_on_surface(part, kOption, face, Scalar(0.0), Scalar(0.5));
    ExpectNear3(testsupport::PositionOf(onFace), 20, 0, 15, 1e-9);
    const tag_t given = Orvo::OffsetSurfaceCurvatureAtPointParms::CreateOffset(part, kOption, onFace, NULL_TAG, 0,
                                                                               NULL_TAG);
    EXPECT_EQ(Definition<Orvo::OFFSET_surf_cvtr_parms>(given)->GetFace(), face);
    ExpectNear3(OFFSET_ask_offset(given), -0.05, 0, 0, kTol);

    const int sphere = testsupport::SolidSphereMm(10.0);
    PX_create_body_entities(part, sphere);
    const tag_t round = pxlook(testsupport::FacesOf(sphere).at(0));
    const tag_t extracted = POINT_create_extract(part, kOption, onFace, NULL_TAG);
    const tag_t replaced =
        Orvo::OffsetSurfaceDCurvatureAtPointParms::CreateOffset(part, kOption, extracted, round, 0, NULL_TAG);
    EXPECT_EQ(Definition<Orvo::OFFSET_surf_cvtr_parms>(replaced)->GetFace(), face);
    ExpectNear3(OFFSET__ask_point(replaced), 20, 0, 15, 1e-9);
    ExpectNear3(OFFSET_ask_offset(replaced), 0, -0.0025, 0, 1e-12);
}

// Kept as they are: the curve tangent is compared with the length tolerance
// whatever the parametrisation (a straight line 5e-6 long fails though it has
// no curvature to speak of), and a section option without a section is an
// internal error rather than a refusal of the input.
TEST_F(CurvatureAtPoint, ParameterDrivenRulesKept) {
    const double ends[6] = {0, 0, 0, 5e-6, 0, 0};
    tag_t shortLine = NULL_TAG;
    ES_create_line_in_part(part, ends, &shortLine);
    EXPECT_EQ(CodeOf([&] { OFFSET_create_curve_cvtr(part, kOption, shortLine, Scalar(0.5)); }), 1520029);

    const tag_t face = testsupport::QuarterCylinderFace(part);
    ASSERT_NE(face, NULL_TAG);
    const tag_t uv[2] = {Scalar(0.5), Scalar(0.5)};
    const std::string text = testsupport::RaisedText(
        Orvo::Error::kInternalErrorCode, [&] { OFFSET_create_surf_cvtr(part, kOption, face, uv, false, 2, NULL_TAG); });
    EXPECT_NE(text.find("Option 2 is not valid"), std::string::npos) << text;
}

// Sections of the quarter cylinder at (20, 0, 15), where the u line runs along
// (0, 1, 0): the normal curvature follows Euler's formula (cos^2 a / 20 towards
// the axis: 1/40 at 45 degrees, none at 90); a direction is projected into the
// tangent plane first ((1, 1, 1) is the 45 degree section, (0, 0, 1) the axis),
// but a plane's normal direction cuts the tangent plane in the line n x d (the
// XY plane's normal gives the u line); the section's variation at 0 degrees is
// the u line's (-k^2 T); a direction along the normal leaves no tangent
// (1520029), a plane whose normal is the face's and a section of another kind
// are internal errors, and an option other than 0 to 2 is refused (1520038) by
// both.
TEST_F(CurvatureAtPoint, FaceSections) {
    const tag_t face = testsupport::QuarterCylinderFace(part);
    ASSERT_NE(face, NULL_TAG);
    const tag_t uv[2] = {Scalar(0.0), Scalar(0.5)};
    auto vectorOf = [&](bool variation, int option, tag_t section) {
        const tag_t o = variation ? OFFSET_create_surf_cvtr_derivative(part, kOption, face, uv, false, option, section)
                                  : OFFSET_create_surf_cvtr(part, kOption, face, uv, false, option, section);
        return OFFSET_ask_offset(o);
    };
    ExpectNear3(vectorOf(false, 2, Scalar(45)), -0.025, 0, 0, 1e-12);
    ExpectNear3(vectorOf(false, 2, Scalar(90)), 0, 0, 0, 1e-12);
    ExpectNear3(vectorOf(false, 2, Dir({1, 1, 1})), -0.025, 0, 0, 1e-12);
    ExpectNear3(vectorOf(true, 2, Scalar(0)), 0, -0.0025, 0, 1e-12);
    ExpectNear3(vectorOf(false, 2, Dir({0, 0, 1})), 0, 0, 0, 1e-12);
    const auto planeNormal = [&](const MTX3_s& axes) {
        return DIRR_create_plane(part, kOption, DPLANE_create_doubles(part, kOption, {0, 0, 0}, axes), false);
    };
    const tag_t xyNormal = planeNormal(MTX3_s{{1, 0, 0, 0, 1, 0, 0, 0, 1}});
    ExpectNear3(vectorOf(false, 2, xyNormal), -0.05, 0, 0, 1e-12);
    // The variation of that section is the u line's, up to the sense of n x d.
    const Vector3 uTurn = vectorOf(true, 2, xyNormal);
    ExpectNear3(uTurn, 0, uTurn.y, 0, 1e-12);
    EXPECT_NEAR(std::fabs(uTurn.y), 0.0025, 1e-12);
    EXPECT_EQ(CodeOf([&] { vectorOf(false, 2, Dir({1, 0, 0})); }), 1520029);
    const tag_t alongNormal = planeNormal(MTX3_s{{0, 1, 0, 0, 0, 1, 1, 0, 0}});
    for (bool variation : {false, true}) {
        EXPECT_EQ(CodeOf([&] { vectorOf(variation, 2, alongNormal); }), Orvo::Error::kInternalErrorCode);
        const std::string text = testsupport::RaisedText(Orvo::Error::kInternalErrorCode,
                                                         [&] { vectorOf(variation, 2, Point(1, 2, 3)); });
        EXPECT_NE(text.find("is not valid"), std::string::npos) << text;
    }
    EXPECT_EQ(CodeOf([&] { vectorOf(false, 3, NULL_TAG); }), 1520038);
    EXPECT_EQ(CodeOf([&] { vectorOf(true, 3, NULL_TAG); }), 1520038);
    // The creators refuse these before anything is made, also when the update is
    // put off, the point-driven ones too.
    const tag_t point = Point(25, 0, 15);
    for (int creator = 0; creator < 4; ++creator) {
        SCOPED_TRACE(creator);
        const auto later = [&](int option) {
            constexpr SO_update_option_t kLater = SO_update_dont_update;
            switch (creator) {
            case 0: OFFSET_create_surf_cvtr(part, kLater, face, uv, false, option, NULL_TAG); break;
            case 1: OFFSET_create_surf_cvtr_derivative(part, kLater, face, uv, false, option, NULL_TAG); break;
            case 2:
                Orvo::OffsetSurfaceCurvatureAtPointParms::CreateOffset(part, kLater, point, face, option, NULL_TAG);
                break;
            default:
                Orvo::OffsetSurfaceDCurvatureAtPointParms::CreateOffset(part, kLater, point, face, option, NULL_TAG);
            }
        };
        const std::size_t objects = OM_ask_object_count();
        EXPECT_EQ(CodeOf([&] { later(3); }), 1520038);
        EXPECT_EQ(CodeOf([&] { later(2); }), Orvo::Error::kInternalErrorCode);
        EXPECT_EQ(OM_ask_object_count(), objects);
    }
}

// At the pole of a sphere of radius 10 (u around its axis) the u derivative
// vanishes: the u line has no tangent to curve along and fails with 1520029,
// while the v line, a meridian, curves by 1/10 towards the centre.
TEST_F(CurvatureAtPoint, AtASpherePole) {
    const int sphere = testsupport::SolidSphereMm(10.0);
    PX_create_body_entities(part, sphere);
    const tag_t round = pxlook(testsupport::FacesOf(sphere).at(0));
    const tag_t pole[2] = {Scalar(0.5), Scalar(1.0)};
    const tag_t meridian = OFFSET_create_surf_cvtr(part, kOption, round, pole, false, 1, NULL_TAG);
    const Point3 at = OFFSET__ask_point(meridian);
    ExpectNear3(at, 0, 0, at.z > 0 ? 10 : -10, 1e-9);
    ExpectNear3(OFFSET_ask_offset(meridian), 0, 0, -at.z / 100, 1e-12);
    const std::string text = testsupport::RaisedText(
        1520029, [&] { OFFSET_create_surf_cvtr(part, kOption, round, pole, false, 0, NULL_TAG); });
    EXPECT_NE(text.find("Cannot compute curvature on face"), std::string::npos) << text;
}

// A section is the surface's, whatever its parametrisation: on a bicubic sheet
// and its twin with u and v exchanged, the section along one direction has the
// same curvature and the same variation at the same point.
TEST_F(CurvatureAtPoint, SectionsDoNotDependOnTheParametrisation) {
    double poles[2][16 * 3];  // kernel metres, u fastest; the twin's u is the sheet's v
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            const double p[3] = {0.01 * i, 0.01 * j, 0.002 * ((i * i + 2 * j) % 5) - 0.004 + 0.001 * i * j};
            std::copy(p, p + 3, poles[0] + 3 * (4 * j + i));
            std::copy(p, p + 3, poles[1] + 3 * (4 * i + j));
        }
    tag_t faces[2];
    for (int k = 0; k < 2; ++k) {
        const int sheet = testsupport::BezierSheet(3, 3, poles[k]);
        PX_create_body_entities(part, sheet);
        faces[k] = pxlook(testsupport::FacesOf(sheet).at(0));
    }
    const tag_t uv[2][2] = {{Scalar(0.3), Scalar(0.6)}, {Scalar(0.6), Scalar(0.3)}};
    const tag_t along = Dir({1, 0.3, 0.2});
    for (const bool variation : {false, true}) {
        SCOPED_TRACE(variation);
        Vector3 v[2];
        for (int k = 0; k < 2; ++k) {
            const tag_t o =
                variation ? OFFSET_create_surf_cvtr_derivative(part, kOption, faces[k], uv[k], false, 2, along)
                          : OFFSET_create_surf_cvtr(part, kOption, faces[k], uv[k], false, 2, along);
            v[k] = OFFSET_ask_offset(o);
        }
        const double size = Orvo::Math::Norm(v[0]);
        EXPECT_GT(size, 1e-6);
        ExpectNear3(v[1], v[0].x, v[0].y, v[0].z, 1e-9 * size);
    }
}

// Absolute face parameters are used as they come, by the curvature and by its
// variation alike: (pi/2, 0) is the far end of the quarter cylinder's u range,
// where the normalised (1, 0) is too; there the u line runs along (-1, 0, 0).
TEST_F(CurvatureAtPoint, AbsoluteFaceParametersAreUsedAsTheyCome) {
    const tag_t face = testsupport::QuarterCylinderFace(part);
    ASSERT_NE(face, NULL_TAG);
    const tag_t absolute[2] = {Scalar(M_PI / 2), Scalar(0)};
    const tag_t normalised[2] = {Scalar(1), Scalar(0)};
    struct Case {
        bool variation;
        Vector3 expected;
    };
    for (const Case& c : {Case{false, {0, -0.05, 0}}, Case{true, {0.0025, 0, 0}}}) {
        SCOPED_TRACE(c.variation);
        const auto make = [&](const tag_t uv[2], bool isAbsolute) {
            return c.variation ? OFFSET_create_surf_cvtr_derivative(part, kOption, face, uv, isAbsolute, 0, NULL_TAG)
                               : OFFSET_create_surf_cvtr(part, kOption, face, uv, isAbsolute, 0, NULL_TAG);
        };
        for (tag_t o : {make(absolute, true), make(normalised, false)}) {
            ExpectNear3(OFFSET__ask_point(o), 0, 20, 0, 1e-9);
            ExpectNear3(OFFSET_ask_offset(o), c.expected.x, c.expected.y, c.expected.z, 1e-12);
        }
    }
}

// A face that cannot be evaluated: without a kernel face its parameters cannot be
// de-normalised, and at absolute parameters it cannot be evaluated; the
// curvature fails with 1520029, its variation with 1520052, the offset keeping
// its values. So does an option that names no curvature, with 1520038.
TEST_F(CurvatureAtPoint, FacesThatCannotBeEvaluated) {
    const tag_t face = testsupport::QuarterCylinderFace(part);
    ASSERT_NE(face, NULL_TAG);
    const tag_t uv[2] = {Scalar(0.0), Scalar(0.5)};
    const tag_t noKernel = testsupport::TypedEntity<70>::Create(part);
    struct Case {
        bool variation, absolute;
        int code;
        const char* text;
    };
    const Case cases[] = {
        {false, false, 1520029, "Cannot de-normalize parameters on face"},
        {true, false, 1520052, "Cannot de-normalize parameters on face"},
        {false, true, 1520029, "Cannot compute curvature on face"},
        {true, true, 1520052, "Cannot compute curvature on face"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const tag_t o = c.variation ? OFFSET_create_surf_cvtr_derivative(part, kOption, face, uv, false, 0, NULL_TAG)
                                    : OFFSET_create_surf_cvtr(part, kOption, face, uv, false, 0, NULL_TAG);
        const Vector3 before = OFFSET_ask_offset(o);
        auto* parms = Definition<Orvo::OFFSET_surf_cvtr_parms>(o);
        parms->SetFace(noKernel);
        parms->SetIsAbsoluteParameter(c.absolute);
        const std::string text = testsupport::RaisedText(c.code, [&] { SO_evaluate(o); });
        EXPECT_NE(text.find(c.text), std::string::npos) << text;
        ExpectNear3(OFFSET_ask_offset(o), before.x, before.y, before.z, 0.0);
    }
    // An option set outside 0 to 2 after creation fails the evaluation with 1520038.
    for (const bool variation : {false, true}) {
        SCOPED_TRACE(variation);
        const tag_t o = variation ? OFFSET_create_surf_cvtr_derivative(part, kOption, face, uv, false, 0, NULL_TAG)
                                  : OFFSET_create_surf_cvtr(part, kOption, face, uv, false, 0, NULL_TAG);
        const Vector3 before = OFFSET_ask_offset(o);
        Definition<Orvo::OFFSET_surf_cvtr_parms>(o)->SetOption(3);
        const std::string text = testsupport::RaisedText(1520038, [&] { SO_evaluate(o); });
        EXPECT_NE(text.find("Option 3 is not valid"), std::string::npos) << text;
        ExpectNear3(OFFSET_ask_offset(o), before.x, before.y, before.z, 0.0);
    }
}

// A curve that cannot be evaluated (an entity without curve geometry in the
// curve's place): the curvature and its variation fail with 1520029, the offset
// keeping its values.
TEST_F(CurvatureAtPoint, CurvesThatCannotBeEvaluated) {
    const tag_t arc = UpperHalfCircle(2);
    const tag_t noGeometry = testsupport::TypedEntity<5>::Create(part);
    for (const bool variation : {false, true}) {
        SCOPED_TRACE(variation ? "variation" : "curvature");
        const tag_t t = Scalar(0.5);
        const tag_t o = variation ? OFFSET_create_curve_cvtr_derivative(part, kOption, arc, t)
                                  : OFFSET_create_curve_cvtr(part, kOption, arc, t);
        const Vector3 before = OFFSET_ask_offset(o);
        Definition<Orvo::OFFSET_curve_cvtr_parms>(o)->SetCurve(noGeometry);
        const std::string text = testsupport::RaisedText(1520029, [&] { SO_evaluate(o); });
        EXPECT_NE(text.find("Cannot compute curvature on curve"), std::string::npos) << text;
        ExpectNear3(OFFSET_ask_offset(o), before.x, before.y, before.z, 0.0);
    }
}

}  // namespace
