// The automation classes Point and PointCollection: the creators that the point
// family offers, those that wait for their definition methods (pinned below),
// finding, deleting and stripping points, and the point's own methods.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "automation/ja_direction_collection.h"
#include "automation/ja_offset_collection.h"
#include "automation/ja_point.h"
#include "automation/ja_plane_collection.h"
#include "automation/ja_point_collection.h"
#include "automation/ja_protocol.h"
#include "core/es_apattr.h"
#include "core/es_arc.h"
#include "core/es_csys.h"
#include "core/es_line.h"
#include "core/es_point.h"
#include "core/caegeom_utility.h"
#include "core/class_services.h"
#include "calculus/evaluator.h"
#include "core/geometry_factory.h"
#include "curves/conic_services.h"
#include "docusolid/collector.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "docu/exp.h"
#include "docu/exp_point.h"
#include "docu/jautl.h"
#include "docu/part_names.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "docu/update.h"
#include "notes/annotations.h"
#include "show/model_views.h"
#include "core/entity_types.h"
#include "testsupport/update_action.h"
#include "docu/errors.h"
#include "curves/curve_extract.h"
#include "curves/WireFrame_Curve.h"
#include "core/interpart.h"
#include "testsupport/assembly.h"
#include "testsupport/entities.h"
#include "frames/dplane.h"
#include "planar/cs2.h"
#include "planar/sketch.h"
#include "points/POINT.h"
#include "points/point.h"
#include "points/intersection_data.h"
#include "points/point_intersection.h"
#include "points/point_on_curve.h"
#include "points/virtual_point_support.h"
#include "scalars/scalar.h"
#include "scriptor/call.h"
#include "testsupport/automation.h"
#include "testsupport/curves.h"
#include "testsupport/expect.h"
#include "testsupport/face_axes.h"
#include "testsupport/kernel.h"
#include "testsupport/errors.h"
#include "testsupport/log.h"
#include "testsupport/occurrences.h"
#include "testsupport/virtual_point_feature.h"
#include "xforms/xform.h"

namespace {

using testsupport::Journaled;
using testsupport::PositionOf;

constexpr auto kWithin = JA_SMART_OBJECT_update_option_WithinModeling;

class PointAutomation : public testsupport::AutomationTest {
protected:
    void SetUp() override {
        AutomationTest::SetUp();
        const double ends[6] = {0, 0, 0, 10, 0, 0};
        ES_create_line_in_part(part, ends, &line);
        t = SCALAR_create_double(part, SO_update_within_modeling, 0.25, 0);
    }
    tag_t line = NULL_TAG;
    tag_t t = NULL_TAG;
};

TEST_F(PointAutomation, CreatorsOfTheOfferedMethods) {
    // A plain point, condemned, at the coordinates.
    const Orvo::Math::Point3 at{1, 2, 3};
    tag_t plain = NULL_TAG;
    EXPECT_EQ(X0JA_POINT_COLLECTION_create_point(part, &at, &plain), 0);
    EXPECT_FALSE(SO_is_so(plain));
    EXPECT_TRUE(RM_ask_condemned_state(plain));
    EXPECT_EQ(PositionOf(plain).z, 3);

    // On a curve: row 4 measures from the start, row 6 from the end when asked,
    // row 5 reads the value by its location option (3: percentage of the length).
    tag_t p4 = NULL_TAG, p5 = NULL_TAG, p6 = NULL_TAG;
    EXPECT_EQ(X4JA_POINT_COLLECTION_create_point_on_curve(part, line, t, kWithin, &p4), 0);
    EXPECT_NEAR(PositionOf(p4).x, 2.5, 1e-9);
    EXPECT_EQ(X6JA_POINT_COLLECTION_create_point_on_curve_1(part, line, t, kWithin, true, &p6), 0);
    EXPECT_NEAR(PositionOf(p6).x, 7.5, 1e-9);
    const tag_t percent = SCALAR_create_double(part, SO_update_within_modeling, 40.0, 0);
    EXPECT_EQ(X5JA_POINT_COLLECTION_create_point_on_curve(
                  part, line, percent, JA_POINT_COLLECTION_on_curve_location_option_PercentArcLength, kWithin, &p5),
              0);
    EXPECT_NEAR(PositionOf(p5).x, 4.0, 1e-9);

    // Between two points at the scalar's fraction, and a point moved by an offset;
    // an offset handed as the point is refused at the boundary.
    tag_t between = NULL_TAG, moved = NULL_TAG, offset = NULL_TAG;
    EXPECT_EQ(X20JA_POINT_COLLECTION_create_point_between_two_points(part, plain, p4, t, kWithin, &between), 0);
    EXPECT_NEAR(PositionOf(between).x, 1 + 0.25 * 1.5, 1e-9);
    EXPECT_NEAR(PositionOf(between).z, 0.75 * 3, 1e-9);
    const Orvo::Math::Vector3 up{0, 0, 4};
    ASSERT_EQ(X0JA_OFFSET_COLLECTION_create_offset(part, &at, &up, kWithin, &offset), 0);
    EXPECT_EQ(X1JA_POINT_COLLECTION_create_point_offset(part, offset, p4, kWithin, &moved), 0);
    EXPECT_NEAR(PositionOf(moved).z, 4, 1e-9);
    // An offset where the point belongs: refused with the points' code for an object of another class.
    EXPECT_EQ(X1JA_POINT_COLLECTION_create_point_offset(part, offset, offset, kWithin, &moved), 660008);

    // Along the line from p4's foot (2.5, 0, 0): a quarter of its length, reversed.
    tag_t along = NULL_TAG;
    EXPECT_EQ(X7JA_POINT_COLLECTION_create_point_offset_along_curve(
                  part, line, p4, t, JA_POINT_COLLECTION_along_curve_option_Percent, 1, kWithin, &along),
              0);
    EXPECT_NEAR(PositionOf(along).x, 0.0, 1e-9);

    // Halfway along the axis of a quarter cylinder (30 mm, its segment from z = 30 to 0).
    const tag_t face = testsupport::QuarterCylinderFace(part);
    tag_t onAxis = NULL_TAG;
    EXPECT_EQ(XJA_POINT_COLLECTION_CreatePointOnSurfaceAxis(
                  part, face, SCALAR_create_double(part, SO_update_within_modeling, 0.5, 0), kWithin, &onAxis),
              0);
    EXPECT_NEAR(PositionOf(onAxis).z, 15.0, 1e-6);

    // Where another line crosses the line, and where a line meets the quarter
    // cylinder; a plane entity is no face of the surface-curve point.
    const double across[6] = {5, -5, 0, 5, 5, 0}, through[6] = {0, 0, 10, 30, 30, 10};
    tag_t l2 = NULL_TAG, l3 = NULL_TAG, crossing = NULL_TAG, onFace = NULL_TAG;
    ES_create_line_in_part(part, across, &l2);
    ES_create_line_in_part(part, through, &l3);
    EXPECT_EQ(X12JA_POINT_COLLECTION_create_point_intersect_curve_curve(part, line, l2, NULL_TAG, NULL_TAG, kWithin,
                                                                        &crossing),
              0);
    EXPECT_NEAR(PositionOf(crossing).x, 5.0, 1e-9);
    // The curves and help points are the definition's, each in its place.
    const double nearA[3] = {5, 1, 0}, nearB[3] = {4, 0, 0};
    tag_t helpA = NULL_TAG, helpB = NULL_TAG;
    ES_create_point_in_part(part, nearA, &helpA);
    ES_create_point_in_part(part, nearB, &helpB);
    ASSERT_EQ(
        X12JA_POINT_COLLECTION_create_point_intersect_curve_curve(part, line, l2, helpA, helpB, kWithin, &crossing), 0);
    tag_t c1 = NULL_TAG, c2 = NULL_TAG, hA = NULL_TAG, hB = NULL_TAG;
    POINT_ask_two_curves_geometry(crossing, &c1, &c2, &hA, &hB);
    EXPECT_EQ(std::vector<tag_t>({c1, c2, hA, hB}), std::vector<tag_t>({line, l2, helpA, helpB}));
    EXPECT_EQ(X14JA_POINT_COLLECTION_create_point_intersect_surface_curve(part, face, l3, NULL_TAG, NULL_TAG, kWithin,
                                                                          &onFace),
              0);
    EXPECT_NEAR(PositionOf(onFace).x, 20 / std::sqrt(2.0), 1e-6);
    tag_t none = NULL_TAG;
    EXPECT_EQ(
        X15JA_POINT_COLLECTION_create_point_intersect_plane_curve(part, line, l3, NULL_TAG, NULL_TAG, kWithin, &none),
        POINT_ERR_NOT_A_POINT);
}

// The analysis application projects a point onto its face: its point is the
// result. A missing face or point is refused (660008) before it is asked; no
// point from it, or no application at all, fails with 3520001 as any creator
// that makes nothing: no call answers success with no point.
TEST_F(PointAutomation, AProjectedPointIsTheAnalysisApplicationsOrAFailure) {
    const double at[3] = {1, 2, 3};
    tag_t point = NULL_TAG;
    ES_create_point_in_part(part, at, &point);
    const int points = testsupport::CountOfType(part, ES_POINT_TYPE);
    tag_t projected = 77;
    EXPECT_EQ(X26JA_POINT_COLLECTION_create_point_project_point(part, line, point, kWithin, &projected),
              JA_ERR_GENERAL);
    EXPECT_EQ(projected, NULL_TAG);
    {
        testsupport::CheckingLevel unchecked(0);  // above 0 the method asserts them first (65)
        EXPECT_EQ(X26JA_POINT_COLLECTION_create_point_project_point(part, NULL_TAG, point, kWithin, &projected),
                  POINT_ERR_NOT_A_POINT);
        EXPECT_EQ(X26JA_POINT_COLLECTION_create_point_project_point(part, line, NULL_TAG, kWithin, &projected),
                  POINT_ERR_NOT_A_POINT);
        // A face deleted is missing too, also when the call comes without the
        // wrapper's class check.
        const double ends[6] = {0, 0, 0, 1, 0, 0};
        tag_t gone = NULL_TAG;
        ES_create_line_in_part(part, ends, &gone);
        OM_delete_object_of_tag(gone);
        EXPECT_EQ(testsupport::CodeOf(
                      [&] { JAX_POINT_COLLECTION_create_point_project_point(part, gone, point, kWithin, &projected); }),
                  POINT_ERR_NOT_A_POINT);
    }
    EXPECT_EQ(X26JA_POINT_COLLECTION_create_point_project_point(part, line, line, kWithin, &projected),
              POINT_ERR_NOT_A_POINT);
    EXPECT_EQ(testsupport::CountOfType(part, ES_POINT_TYPE), points);

    // An application that drops the point onto z = 0, and one that makes nothing.
    static bool makes = true;
    CAEGEOM_UTILITY_funcs_s application{};
    application.point_create_projected = [](tag_t in, tag_t, tag_t of, SO_update_option_t) {
        if (!makes) return tag_t{NULL_TAG};
        Orvo::Math::Point3 p = PositionOf(of);
        p.z = 0;
        tag_t made = NULL_TAG;
        ES_create_point_in_part(in, p.data(), &made);
        return made;
    };
    CAEGEOM_UTILITY_register_funcs(application);
    EXPECT_EQ(X26JA_POINT_COLLECTION_create_point_project_point(part, line, point, kWithin, &projected), 0);
    testsupport::ExpectNear3(PositionOf(projected), 1, 2, 0, 0.0);
    makes = false;
    EXPECT_EQ(X26JA_POINT_COLLECTION_create_point_project_point(part, line, point, kWithin, &projected),
              JA_ERR_GENERAL);
    EXPECT_EQ(projected, NULL_TAG);
    CAEGEOM_UTILITY_register_funcs(CAEGEOM_UTILITY_funcs_s{});
}

// A creator that fails leaves the update's delete log as it found it.
TEST_F(PointAutomation, AFailedCreatorPutsItsInputsBackOnTheDeleteLog) {
    UPDATE_log_entity_to_delete(t);
    tag_t p = NULL_TAG;
    EXPECT_EQ(X5JA_POINT_COLLECTION_create_point_on_curve(
                  part, line, t, static_cast<JA_POINT_COLLECTION_on_curve_location_option>(7), kWithin, &p),
              POINT_ERR_ON_CURVE);
    EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(t));
    EXPECT_EQ(X4JA_POINT_COLLECTION_create_point_on_curve(part, line, t, kWithin, &p), 0);
    EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(t));
}

// Points on a face at parameters, on an arc at an angle, at an arc's centre and
// a sphere's, and extracted through a frame; a face that is no sphere is refused.
TEST_F(PointAutomation, PointsOnFacesArcsCentresAndExtracts) {
    const tag_t face = testsupport::QuarterCylinderFace(part);
    ASSERT_NE(face, NULL_TAG);
    const tag_t half = SCALAR_create_double(part, SO_update_within_modeling, 0.5, 0);
    UPDATE_log_entity_to_delete(half);
    tag_t p = NULL_TAG;
    ASSERT_EQ(X2JA_POINT_COLLECTION_create_point_on_surface(part, face, half, t, kWithin, &p), 0);
    EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(half));
    const Orvo::Math::Point3 onFace = PositionOf(p);
    EXPECT_NEAR(std::hypot(onFace.x, onFace.y), 20.0, 1e-9);  // on the cylinder of radius 20 mm
    EXPECT_NEAR(onFace.x, onFace.y, 1e-9);                    // halfway round the quarter

    const double data[6] = {0, M_PI, 1, 2, 3, 5};
    tag_t arc = NULL_TAG;
    ES_create_arc_in_part(part, data, NULL_TAG, &arc);
    ASSERT_EQ(X11JA_POINT_COLLECTION_create_point_edge_center(part, arc, kWithin, &p), 0);
    testsupport::ExpectNear3(PositionOf(p), 1, 2, 3, 1e-12);
    const tag_t quarter = SCALAR_create_double(part, SO_update_within_modeling, M_PI / 2, 0);
    ASSERT_EQ(X10JA_POINT_COLLECTION_create_point_on_arc_at_angle(part, arc, quarter, NULL_TAG, kWithin, &p), 0);
    testsupport::ExpectNear3(PositionOf(p), 1, 7, 3, 1e-12);

    const int sphere = testsupport::SolidSphereMm(4);
    PX_create_body_entities(part, sphere);
    const tag_t round = pxlook(testsupport::FacesOf(sphere).front());
    ASSERT_EQ(X16JA_POINT_COLLECTION_create_point_sphere_center(part, round, kWithin, &p), 0);
    testsupport::ExpectNear3(PositionOf(p), 0, 0, 0, 1e-9);
    EXPECT_EQ(X16JA_POINT_COLLECTION_create_point_sphere_center(part, face, kWithin, &p), 1520007);

    const Orvo::Math::Point3 origin{0, 0, 0};
    const Orvo::Math::Vector3 x{1, 0, 0}, y{0, 1, 0};
    const tag_t xform = XFORM_create_doubles(part, SO_update_within_modeling, &origin, &x, &y, 1.0);
    const double xyz[3] = {1, 2, 3};
    tag_t source = NULL_TAG;
    ES_create_point_in_part(part, xyz, &source);
    ASSERT_EQ(X9JA_POINT_COLLECTION_create_point_extract(part, source, xform, kWithin, &p), 0);
    testsupport::ExpectNear3(PositionOf(p), 1, 2, 3, 1e-12);
}

// A face of the analysis application is spherical when the application says
// so (its face kind 4004); the application then makes the centre. A face of
// another kind is refused as no spherical face, and nothing is made.
TEST_F(PointAutomation, AnAnalysisFaceIsSphericalByTheApplicationsKind) {
    static int kind = 0;
    CAEGEOM_UTILITY_funcs_s application{};
    application.face_ask_type_only = [](tag_t) { return kind; };
    application.point_create_center_of_sphere_or_conic = [](tag_t in, SO_update_option_t, tag_t) {
        const double at[3] = {7, 8, 9};
        tag_t made = NULL_TAG;
        ES_create_point_in_part(in, at, &made);
        return made;
    };
    CAEGEOM_UTILITY_register_funcs(application);
    const tag_t face = testsupport::TypedEntity<31>::Create(part, 9);
    tag_t p = NULL_TAG;
    kind = TK_CLASS_sphere;
    EXPECT_EQ(JAX_POINT_COLLECTION_create_point_sphere_center(part, face, kWithin, &p), 0);
    testsupport::ExpectNear3(PositionOf(p), 7, 8, 9, 0.0);
    const int points = testsupport::CountOfType(part, ES_POINT_TYPE);
    kind = TK_CLASS_cyl;
    EXPECT_EQ(testsupport::RaisedText(
                  1520007, [&] { JAX_POINT_COLLECTION_create_point_sphere_center(part, face, kWithin, &p); }),
              "IParameterizedSurface must be a spherical face");
    EXPECT_EQ(testsupport::CountOfType(part, ES_POINT_TYPE), points);
    CAEGEOM_UTILITY_register_funcs(CAEGEOM_UTILITY_funcs_s{});
}

// A face whose face interface says no point can be made on it is refused
// with 1520038 naming the face, before anything is made.
TEST_F(PointAutomation, AFaceThatTakesNoPointOnItIsRefused) {
    struct NoPointFace : testsupport::AxisOnlyFace {
        using AxisOnlyFace::AxisOnlyFace;
        bool SupportsPointOnSurface() override { return false; }
    };
    constexpr int kFaceType = 903, kTakingFaceType = 904;
    static const bool registered = [] {
        Orvo::Geometry::Factory::RegisterFaceFactoryHandler(
            kFaceType, 0, [](tag_t tag, MTX4_s* const, Orvo::Geometry::Factory::QueryMode) -> Orvo::Geometry::IFace* {
                return new NoPointFace(tag, std::nullopt);
            });
        Orvo::Geometry::Factory::RegisterFaceFactoryHandler(
            kTakingFaceType, 0,
            [](tag_t tag, MTX4_s* const, Orvo::Geometry::Factory::QueryMode) -> Orvo::Geometry::IFace* {
                return new testsupport::AxisOnlyFace(tag, std::nullopt);
            });
        return true;
    }();
    (void)registered;
    const tag_t face = testsupport::TypedEntity<kFaceType>::Create(part);
    const int points = testsupport::CountOfType(part, ES_POINT_TYPE);
    tag_t p = NULL_TAG;
    EXPECT_EQ(testsupport::CodeOf([&] { JAX_POINT_COLLECTION_create_point_on_surface(part, face, t, t, kWithin, &p); }),
              1520038);
    EXPECT_EQ(testsupport::CountOfType(part, ES_POINT_TYPE), points);
    // A face whose handler takes points passes the test and reaches the creator,
    // whatever the creator then says of it.
    const tag_t taking = testsupport::TypedEntity<kTakingFaceType>::Create(part);
    const std::string said = testsupport::TextOf(
        [&] { JAX_POINT_COLLECTION_create_point_on_surface(part, taking, t, t, kWithin, &p); });
    EXPECT_EQ(said.find("not supported for this point type"), std::string::npos) << said;
    EXPECT_NE(said.find("cannot get surface"), std::string::npos) << said;
    // A handler that gives no interface fails only the checking assertion; without
    // checking the face is not tested.
    const tag_t silent = testsupport::FaceWithoutInterface(part);
    const std::string unasked = testsupport::TextOf(
        [&] { JAX_POINT_COLLECTION_create_point_on_surface(part, silent, t, t, kWithin, &p); });
    EXPECT_NE(unasked.find(MACH__checking_level > 0 ? "facePtr.get() != NULL" : "cannot get surface"),
              std::string::npos)
        << unasked;
}

// The quadrant point's curve checks, and a plane handed to the surface-curve
// method.
TEST_F(PointAutomation, QuadrantAndPlaneCurveCreators) {
    tag_t p = NULL_TAG;
    const tag_t c = line;
    // The quadrant point checks its curve first: no curve, a line; an arc makes it.
    EXPECT_EQ(XJA_POINT_COLLECTION_CreateQuadrantPoint(part, NULL_TAG, 1, kWithin, &p), JA_ERR_NULL_CURVE);
    EXPECT_EQ(testsupport::RaisedText(JA_ERR_GENERAL,
                                      [&] { JAX_POINT_COLLECTION_CreateQuadrantPoint(part, line, 1, kWithin, &p); }),
              "curve is not a circular or elliptic arc");
    const double data[6] = {0, 3, 0, 0, 0, 5};
    tag_t arc = NULL_TAG;
    ES_create_arc_in_part(
        part, data,
        testsupport::NewMatrix(part, std::array<double, 3>{1, 0, 0}.data(), std::array<double, 3>{0, 1, 0}.data()),
        &arc);
    EXPECT_EQ(XJA_POINT_COLLECTION_CreateQuadrantPoint(part, arc, 1, kWithin, &p), 0);
    EXPECT_NEAR(PositionOf(p).y, 5, 1e-9);
    // A quadrant beyond 16 bits is cut to them, which names the same point:
    // 2^20 + 1 and 65536 - 3 (-3 once cut) are the quadrant at 90 degrees.
    for (const int quadrant : {(1 << 20) + 1, 65536 - 3}) {
        p = NULL_TAG;
        ASSERT_EQ(XJA_POINT_COLLECTION_CreateQuadrantPoint(part, arc, quadrant, kWithin, &p), 0) << quadrant;
        const auto* parms = static_cast<Orvo::POINT_quadrant_point_parms*>(SO_ask_parms(p));
        EXPECT_EQ(parms->GetQuadrant(), static_cast<short>(quadrant)) << quadrant;
        testsupport::ExpectNear3(PositionOf(p), 0, 5, 0, 1e-9);
    }

    // An ellipse (semi-axes 4 and 2 about (1, 2, 0)) and a circular edge (the top
    // rim of a cylinder of radius 20 mm and height 50 mm) make the point; a
    // parabola is refused.
    const auto conic = [&](int kind, double k1, double k2) {
        const double values[13] = {-1, 1, 0, 0, 0, 0, 0, 1, 2, k1, k2, 0, 1};
        tag_t made = NULL_TAG;
        CONIC_create_in_part(
            part, kind, values,
            testsupport::NewMatrix(part, std::array<double, 3>{1, 0, 0}.data(), std::array<double, 3>{0, 1, 0}.data()),
            &made);
        return made;
    };
    EXPECT_EQ(XJA_POINT_COLLECTION_CreateQuadrantPoint(part, conic(2, 4, 2), 1, kWithin, &p), 0);
    testsupport::ExpectNear3(PositionOf(p), 1, 4, 0, 1e-9);
    const int body = testsupport::TurnedCylinder(0.02, 0.05, 0.0);
    PX_create_body_entities(part, body);
    EXPECT_EQ(XJA_POINT_COLLECTION_CreateQuadrantPoint(part, pxlook(testsupport::TopCircleOf(body)), 2, kWithin, &p),
              0);
    testsupport::ExpectNear3(PositionOf(p), -20, 0, 50, 1e-9);
    // A straight edge is refused as a line is.
    const int block = testsupport::SolidBlockMm(10);
    PX_create_body_entities(part, block);
    EXPECT_EQ(testsupport::RaisedText(JA_ERR_GENERAL,
                                      [&] {
                                          JAX_POINT_COLLECTION_CreateQuadrantPoint(
                                              part, pxlook(testsupport::EdgesOf(block).front()), 1, kWithin, &p);
                                      }),
              "curve is not a circular or elliptic arc");
    EXPECT_EQ(
        testsupport::RaisedText(
            JA_ERR_GENERAL, [&] { JAX_POINT_COLLECTION_CreateQuadrantPoint(part, conic(3, 1, 0), 1, kWithin, &p); }),
        "curve is not a circular or elliptic arc");

    // A plane is handed to the surface-curve method: one call in the journal.
    const std::string text = Journaled(
        [&] { X15JA_POINT_COLLECTION_create_point_intersect_plane_curve(part, c, c, c, c, kWithin, &p); });
    EXPECT_EQ(text.find("call", text.find("in plane tag IBasePlane") + 1), std::string::npos) << text;
}

// The evaluator of a circle of radius 2 about (1, 1, 0).
CALC_CURVE_struct_s* CircleOfRadius2(tag_t) {
    const double centre[3] = {1, 1, 0}, x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
    return ev05p1(ev05p0(0, 2 * M_PI, centre, 2, x, y));
}

// A curve that the topology factory counts as an edge, whatever its entity
// type, is judged by its evaluator: an edge of another library whose evaluator
// is a circle of radius 2 about (1, 1, 0) makes the quadrant point (called
// without the wrapper, whose class check knows no such curve).
TEST_F(PointAutomation, AQuadrantPointOnAnEdgeOfAnotherLibraryIsJudgedByItsEvaluator) {
    constexpr int kEdgeType = 904;
    using Edge = testsupport::TypedEntity<kEdgeType>;
    static const bool registered = [] {
        Orvo::Geometry::Factory::RegisterEdgeFactoryHandler(
            kEdgeType, 0,
            [](tag_t, MTX4_s* const, Orvo::Geometry::Factory::QueryMode) -> Orvo::Geometry::IEdge* { return nullptr; });
        CLASS_services_s services{};
        services.curve_evaluator = CircleOfRadius2;
        return CLASS_register_services(Edge::Register(), services) == 0;
    }();
    ASSERT_TRUE(registered);
    const tag_t edge = Edge::Create(part);
    tag_t p = NULL_TAG;
    ASSERT_EQ(JAX_POINT_COLLECTION_CreateQuadrantPoint(part, edge, 1, kWithin, &p), 0);
    testsupport::ExpectNear3(PositionOf(p), 1, 3, 0, 1e-9);

    // The same circle under a type that is no edge, arc or ellipse is refused:
    // only edges are judged by their evaluator.
    using Curve = testsupport::TypedEntity<911>;
    static const bool curveRegistered = [] {
        CLASS_services_s services{};
        services.curve_evaluator = CircleOfRadius2;
        return CLASS_register_services(Curve::Register(), services) == 0;
    }();
    ASSERT_TRUE(curveRegistered);
    const tag_t curve = Curve::Create(part);
    EXPECT_EQ(testsupport::RaisedText(JA_ERR_GENERAL,
                                      [&] { JAX_POINT_COLLECTION_CreateQuadrantPoint(part, curve, 1, kWithin, &p); }),
              "curve is not a circular or elliptic arc");
}

// Seen in design in context, the quadrant point takes a curve that is not down
// the hierarchy as its prototype, which must lie in the collection's part: the
// work part's own arc seen in the assembly makes the point where the prototype
// has it; an arc of a part beside the work part is refused; an arc of a
// component of the work part is not held to the work part.
TEST_F(PointAutomation, AQuadrantPointInContextTakesThePrototypeOfTheWorkPart) {
    testsupport::ThreeLevelAssembly assy;
    assy.Build("quadrant_context");
    const auto arcIn = [](tag_t owner) {
        const double data[6] = {0, 3, 0, 0, 0, 5};  // centre at the origin, radius 5
        tag_t arc = NULL_TAG;
        ES_create_arc_in_part(
            owner, data,
            testsupport::NewMatrix(owner, std::array<double, 3>{1, 0, 0}.data(), std::array<double, 3>{0, 1, 0}.data()),
            &arc);
        return arc;
    };
    const tag_t own = OCC_establish_occurrence(assy.s1Occ, arcIn(assy.s1));
    const tag_t beside = OCC_establish_occurrence(assy.s2Occ, arcIn(assy.s2));
    const tag_t below = OCC_establish_occurrence(assy.l1Occ, arcIn(assy.l1));
    const std::string refused = "part != PART_ask_owning_part(curve)";
    CONTEXT_set_work_part(assy.s1);
    CONTEXT_set_work_occ(assy.s1Occ);
    tag_t p = NULL_TAG;
    EXPECT_EQ(JAX_POINT_COLLECTION_CreateQuadrantPoint(assy.s1, own, 1, kWithin, &p), 0);
    EXPECT_EQ(PART_ask_part_of_object(p), assy.s1);
    EXPECT_NEAR(PositionOf(p).y, 5, 1e-9);
    EXPECT_EQ(testsupport::RaisedText(
                  JA_ERR_GENERAL, [&] { JAX_POINT_COLLECTION_CreateQuadrantPoint(assy.s1, beside, 1, kWithin, &p); }),
              refused);
    EXPECT_NE(testsupport::TextOf([&] { JAX_POINT_COLLECTION_CreateQuadrantPoint(assy.s1, below, 1, kWithin, &p); }),
              refused);
    // Out of context the occurrence is the curve itself.
    CONTEXT_set_work_occ(NULL_TAG);
    CONTEXT_set_work_part(assy.a);
    EXPECT_NE(testsupport::TextOf([&] { JAX_POINT_COLLECTION_CreateQuadrantPoint(assy.s1, beside, 1, kWithin, &p); }),
              refused);
    CONTEXT_set_work_part(part);
    CONTEXT_set_root_part_quiet(part);
    assy.Close();
}

// The faces of a face collector met by a curve: a collector of one datum plane
// at x = 2 and a line along x give the point (2, 5, 5); the collector and the
// curve are taken off the delete log first.
TEST_F(PointAutomation, CreatorOfFacesAndCurve) {
    const MTX3_s rows{{0, 1, 0, 0, 0, 1, 1, 0, 0}};  // normal X
    const tag_t plane = DPLANE_create_doubles(part, SO_update_within_modeling, Orvo::Math::Point3{2, 0, 0}, rows);
    const tag_t collector = SC_collectorFactory::Create(part);
    SC_input_data_s rule{};
    SC_init_input_data(SC_RULE_SINGLE_ENTITY, plane, &rule);
    ASSERT_EQ(SC_collector_replace_rules(collector, 1, &rule), 0);
    const double ends[6] = {-5, 5, 5, 15, 5, 5};
    tag_t through = NULL_TAG;
    ES_create_line_in_part(part, ends, &through);
    UPDATE_log_entity_to_delete(through);
    tag_t p = NULL_TAG;
    ASSERT_EQ(X31JA_POINT_COLLECTION_create_point_intersect_faces_curve(part, collector, through, NULL_TAG, NULL_TAG,
                                                                        kWithin, &p),
              0);
    testsupport::ExpectNear3(PositionOf(p), 2, 5, 5, 1e-9);
    EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(through));
    tag_t face = NULL_TAG, curve = NULL_TAG, h1 = NULL_TAG, h2 = NULL_TAG;
    POINT_ask_surface_curve_geometry(p, &face, &curve, &h1, &h2);
    EXPECT_EQ(face, collector);
    EXPECT_EQ(curve, through);
    // Help points keep their places.
    const double nearFace[3] = {2, 5, 5}, nearCurve[3] = {3, 5, 5};
    tag_t help1 = NULL_TAG, help2 = NULL_TAG;
    ES_create_point_in_part(part, nearFace, &help1);
    ES_create_point_in_part(part, nearCurve, &help2);
    ASSERT_EQ(
        X31JA_POINT_COLLECTION_create_point_intersect_faces_curve(part, collector, through, help1, help2, kWithin, &p),
        0);
    POINT_ask_surface_curve_geometry(p, &face, &curve, &h1, &h2);
    EXPECT_EQ(h1, help1);
    EXPECT_EQ(h2, help2);
}

// In a partly loaded part each creator asks for update protection under its
// label on the first of its listed inputs that lies there: the help points of
// the intersection of two curves count (the curves left out here, so the
// creator fails after asking), the section centre of gravity asks under its journal name, and
// the point on a surface's axis asks for none.
TEST_F(PointAutomation, CreatorsAskProtectionOnTheirListedInputs) {
    const double near[3] = {3, 0, 0};
    tag_t help = NULL_TAG, p = NULL_TAG;
    ES_create_point_in_part(part, near, &help);
    const tag_t face = testsupport::QuarterCylinderFace(part);
    const tag_t parameter = SCALAR_create_double(part, SO_update_within_modeling, 0.5, 0);
    ASSERT_EQ(UPDATE_do_update(), 0);
    PART_set_partially_loaded(part, true);
    const std::vector<std::pair<std::function<void()>, std::string>> cases = {
        {[&] {
             JAX_POINT_COLLECTION_create_point_intersect_curve_curve(part, NULL_TAG, NULL_TAG, help, help, kWithin, &p);
         },
         "JAX_POINT_COLLECTION_create_point_intersect_curve_curve"},
        {[&] { JAX_POINT_COLLECTION_create_point_on_section_c_g(part, kWithin, face, &p); },
         "JAX_POINT_COLLECTION_CreatePointOnSectionCG"},
        {[&] {
             UPDATE_log_entity_to_delete(parameter);
             EXPECT_EQ(JAX_POINT_COLLECTION_CreatePointOnSurfaceAxis(part, face, parameter, kWithin, &p), 0);
             EXPECT_NE(p, NULL_TAG);
             EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(parameter));
         },
         "none"},
    };
    for (const auto& [call, label] : cases) {
        try {
            call();
        } catch (const std::exception&) {
        }
        EXPECT_EQ(testsupport::UpdateProtectionName(), label);
        PART_set_partially_loaded(part, false);
        UPDATE_log_entity_changed(parameter);  // an update that runs ends the protection
        ASSERT_EQ(UPDATE_do_update(), 0);
        PART_set_partially_loaded(part, true);
    }
    PART_set_partially_loaded(part, false);
}

// The crossing of two curves in a view (both overloads: the first curve's point
// where the view sees them meet, both curves taken off the delete log), the
// crossing of two curves' extensions (the help points optional, but points when
// given; curves that meet nowhere are refused with 1520021, their inputs back
// on the delete log), the point on an annotation's side, and the section
// centre of gravity of a face that no feature made (refused with 670054 as a
// face of no rigid local feature, nothing made) and of a face of a feature that
// gives the point.
TEST_F(PointAutomation, CreatorsOfViewsExtensionsAnnotationsAndSections) {
    auto lineFrom = [&](std::array<double, 6> ends) {
        tag_t made = NULL_TAG;
        ES_create_line_in_part(part, ends.data(), &made);
        return made;
    };
    const tag_t low = lineFrom({-5, 0, 0, 5, 0, 0}), high = lineFrom({2, -5, 3, 2, 5, 3});
    const double top[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, zero[3] = {0, 0, 0};
    const tag_t view = VIEW_create_model_view(part, top, zero, 1.0, zero);
    const Orvo::Math::Point3 origin{0, 0, 0};
    UPDATE_log_entity_to_delete(low);
    tag_t p = NULL_TAG;
    ASSERT_EQ(X3JA_POINT_COLLECTION_create_point_view_two_curves(part, view, low, high, &origin, kWithin, &p), 0);
    testsupport::ExpectNear3(PositionOf(p), 2, 0, 0, 1e-6);
    EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(low));
    ASSERT_EQ(X13JA_POINT_COLLECTION_create_point_intersect_curve_curve(part, high, low, &origin, view, kWithin, &p),
              0);
    testsupport::ExpectNear3(PositionOf(p), 2, 0, 3, 1e-6);

    const tag_t short1 = lineFrom({0, 0, 0, 1, 0, 0}), short2 = lineFrom({3, -2, 0, 3, -1, 0});
    const double near[3] = {3, 0, 0};
    tag_t help = NULL_TAG;
    ES_create_point_in_part(part, near, &help);
    ASSERT_EQ(XJA_POINT_COLLECTION_CreateVirtualIntersectionPoint(part, short1, short2, help, help, kWithin, &p), 0);
    testsupport::ExpectNear3(PositionOf(p), 3, 0, 0, 1e-6);
    ASSERT_EQ(
        XJA_POINT_COLLECTION_CreateVirtualIntersectionPoint(part, short1, short2, NULL_TAG, NULL_TAG, kWithin, &p), 0);
    testsupport::ExpectNear3(PositionOf(p), 3, 0, 0, 1e-6);
    // Its curves and help points are the definition's, each in its place.
    const double nearToo[3] = {3, 0.5, 0};
    tag_t other = NULL_TAG;
    ES_create_point_in_part(part, nearToo, &other);
    ASSERT_EQ(XJA_POINT_COLLECTION_CreateVirtualIntersectionPoint(part, short1, short2, help, other, kWithin, &p), 0);
    tag_t c1 = NULL_TAG, c2 = NULL_TAG, h1 = NULL_TAG, h2 = NULL_TAG;
    PointAskTwoCurvesExtension(p, &c1, &c2, &h1, &h2);
    EXPECT_EQ(std::vector<tag_t>({c1, c2, h1, h2}), std::vector<tag_t>({short1, short2, help, other}));
    const tag_t skew = lineFrom({3, -2, 1, 3, -1, 1});
    const int made = testsupport::CountOfType(part, ES_POINT_TYPE);
    UPDATE_log_entity_to_delete(skew);
    p = 77;
    EXPECT_EQ(XJA_POINT_COLLECTION_CreateVirtualIntersectionPoint(part, short1, skew, help, help, kWithin, &p),
              POINT_ERR_CANNOT_INTERSECT);
    EXPECT_EQ(p, NULL_TAG);
    EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(skew));
    EXPECT_EQ(testsupport::CodeOf([&] {
                  JAX_POINT_COLLECTION_CreateVirtualIntersectionPoint(part, short1, skew, help, help, kWithin, &p);
              }),
              POINT_ERR_CANNOT_INTERSECT);
    EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(skew));
    UPDATE_unlog_entity_from_delete(skew);
    EXPECT_EQ(XJA_POINT_COLLECTION_CreateVirtualIntersectionPoint(part, short1, short2, low, help, kWithin, &p),
              POINT_ERR_NOT_A_POINT);
    EXPECT_EQ(XJA_POINT_COLLECTION_CreateVirtualIntersectionPoint(part, NULL_TAG, short2, help, help, kWithin, &p),
              POINT_ERR_NOT_A_POINT);
    EXPECT_EQ(XJA_POINT_COLLECTION_CreateVirtualIntersectionPoint(part, short1, NULL_TAG, help, help, kWithin, &p),
              POINT_ERR_NOT_A_POINT);
    EXPECT_EQ(testsupport::CodeOf([&] {
                  JAX_POINT_COLLECTION_CreateVirtualIntersectionPoint(part, short1, short2, help, low, kWithin, &p);
              }),
              POINT_ERR_NOT_A_POINT);
    EXPECT_EQ(testsupport::CountOfType(part, ES_POINT_TYPE), made);

    const double corner[3] = {1, 2, 0}, width[3] = {4, 0, 0}, height[3] = {0, 2, 0};
    const tag_t annotation = ANNOT_create_annotation(part, corner, width, height);
    ASSERT_EQ(X32JA_POINT_COLLECTION_create_point_on_annotation(part, kWithin, annotation, t, 1, 1, false, &p), 0);
    testsupport::ExpectNear3(PositionOf(p), 5, 2.5, 0, 1e-9);
    // Side 2 of block 1 runs from (5, 4) back to (1, 4).
    ASSERT_EQ(X32JA_POINT_COLLECTION_create_point_on_annotation(part, kWithin, annotation, t, 2, 1, false, &p), 0);
    testsupport::ExpectNear3(PositionOf(p), 4, 4, 0, 1e-9);

    const int block = testsupport::SolidBlockMm(4);
    PX_create_body_entities(part, block);
    const tag_t face = pxlook(testsupport::FacesOf(block).front());
    const int points = testsupport::CountOfType(part, ES_POINT_TYPE);
    p = 77;
    EXPECT_EQ(XJA_POINT_COLLECTION_create_point_on_section_c_g(part, kWithin, face, &p), POINT_ERR_SECTION_CG);
    EXPECT_EQ(p, NULL_TAG);
    EXPECT_EQ(testsupport::CountOfType(part, ES_POINT_TYPE), points);
    // The face of a feature that gives the point: made where the feature says.
    using testsupport::VirtualPointFeature;
    VirtualPointFeature::Register();
    VirtualPointFeature::position = {1, 2, 3};
    VirtualPointFeature::supported = true;
    const tag_t featureFace = testsupport::FaceOfFeature(part, VirtualPointFeature::classId);
    ASSERT_EQ(XJA_POINT_COLLECTION_create_point_on_section_c_g(part, kWithin, featureFace, &p), 0);
    testsupport::ExpectNear3(PositionOf(p), 1, 2, 3, 1e-12);
}

// Points from scalars, a coordinate system and a point expression; an
// expression that holds no point is refused and makes nothing.
TEST_F(PointAutomation, CreatorsFromScalarsAndExpressions) {
    auto scalar = [&](double v) { return SCALAR_create_double(part, SO_update_within_modeling, v, 0); };
    const tag_t x = scalar(1), y = scalar(2), z = scalar(3);
    tag_t p = NULL_TAG;
    ASSERT_EQ(X8JA_POINT_COLLECTION_create_point_three_scalars(part, x, y, z, kWithin, &p), 0);
    testsupport::ExpectNear3(PositionOf(p), 1, 2, 3, 1e-12);

    const double origin[3] = {10, 0, 0}, rows[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    tag_t csys = NULL_TAG;
    ES_create_csys(origin, rows, &csys);
    ASSERT_EQ(X19JA_POINT_COLLECTION_create_point_coordinate_system_three_scalars(part, csys, x, y, z, kWithin, &p), 0);
    testsupport::ExpectNear3(PositionOf(p), 8, 1, 3, 1e-12);

    const double at[3] = {4, 5, 6};
    const tag_t exp = OM_ask_object_tag(EXP_kq_create_point_exp(part, at));
    ASSERT_EQ(X22JA_POINT_COLLECTION_create_point_exp_point(part, exp, kWithin, &p), 0);
    testsupport::ExpectNear3(PositionOf(p), 4, 5, 6, 1e-12);
    EXPECT_EQ(X22JA_POINT_COLLECTION_create_point_exp_point(part, EXP_create_exp_tag(part, "w = 2"), kWithin, &p),
              POINT_ERR_NOT_A_POINT);
    EXPECT_EQ(p, NULL_TAG);
}

// An assertion that fails at checking level 1 is an error the manager wants: at
// the exported entry it becomes 65, and no call stays open. The projected point
// asserts its part, face and point there before it refuses them.
TEST_F(PointAutomation, AFailedAssertionReachesTheEntryAs65) {
    testsupport::CheckingLevel checking(1);
    testsupport::LogCapture log;
    tag_t p = NULL_TAG;
    EXPECT_EQ(XJA_POINT_COLLECTION_create_point_on_section_c_g(NULL_TAG, kWithin, line, &p), JA_ENTRY_EXCEPTION);
    EXPECT_EQ(Orvo::SCRIPTOR::AskOpenCallDepth(), 0);
    // The entry's guard hands the manager's filter the exception's code.
    const std::string reached = "An exception (code " + std::to_string(Orvo::Error::kAssertionFailedCode) +
                                ") reached an exported automation entry";
    EXPECT_NE(log.Text().find(reached), std::string::npos) << log.Text();
    const double at[3] = {1, 2, 3};
    tag_t point = NULL_TAG;
    ES_create_point_in_part(part, at, &point);
    EXPECT_EQ(X26JA_POINT_COLLECTION_create_point_project_point(part, NULL_TAG, point, kWithin, &p),
              JA_ENTRY_EXCEPTION);
    EXPECT_EQ(X26JA_POINT_COLLECTION_create_point_project_point(part, line, NULL_TAG, kWithin, &p), JA_ENTRY_EXCEPTION);
    EXPECT_EQ(X26JA_POINT_COLLECTION_create_point_project_point(part, line, point, kWithin, &p), JA_ERR_GENERAL);

    // A point on a face and a point where a curve meets a face assert their part
    // and face: a face given passes, none fails.
    const tag_t face = testsupport::QuarterCylinderFace(part);
    const double ends[6] = {0, 0, 10, 30, 30, 10};
    tag_t through = NULL_TAG;
    ES_create_line_in_part(part, ends, &through);
    EXPECT_EQ(X2JA_POINT_COLLECTION_create_point_on_surface(part, face, t, t, kWithin, &p), 0);
    EXPECT_EQ(X2JA_POINT_COLLECTION_create_point_on_surface(part, NULL_TAG, t, t, kWithin, &p), JA_ENTRY_EXCEPTION);
    EXPECT_EQ(X14JA_POINT_COLLECTION_create_point_intersect_surface_curve(part, face, through, NULL_TAG, NULL_TAG,
                                                                          kWithin, &p),
              0);
    EXPECT_EQ(X14JA_POINT_COLLECTION_create_point_intersect_surface_curve(part, NULL_TAG, through, NULL_TAG, NULL_TAG,
                                                                          kWithin, &p),
              JA_ENTRY_EXCEPTION);
    // Its help points are the definition's, each in its place.
    const double near1[3] = {10, 10, 10}, near2[3] = {20, 20, 10};
    tag_t help1 = NULL_TAG, help2 = NULL_TAG;
    ES_create_point_in_part(part, near1, &help1);
    ES_create_point_in_part(part, near2, &help2);
    ASSERT_EQ(
        X14JA_POINT_COLLECTION_create_point_intersect_surface_curve(part, face, through, help1, help2, kWithin, &p), 0);
    tag_t storedFace = NULL_TAG, storedCurve = NULL_TAG, h1 = NULL_TAG, h2 = NULL_TAG;
    POINT_ask_surface_curve_geometry(p, &storedFace, &storedCurve, &h1, &h2);
    EXPECT_EQ(storedFace, face);
    EXPECT_EQ(storedCurve, through);
    EXPECT_EQ(h1, help1);
    EXPECT_EQ(h2, help2);
    // So are a plane's, handed on to the surface-curve method as its face.
    const Orvo::Math::Point3 origin{0, 0, 5};
    const Orvo::Math::Vector3 normal{0, 0, 1};
    tag_t plane = NULL_TAG;
    ASSERT_EQ(X0JA_PLANE_COLLECTION_create_plane(part, &origin, &normal, kWithin, &plane), 0);
    const double steep[6] = {1, 2, 0, 1, 2, 10};
    tag_t crossing = NULL_TAG;
    ES_create_line_in_part(part, steep, &crossing);
    ASSERT_EQ(
        X15JA_POINT_COLLECTION_create_point_intersect_plane_curve(part, plane, crossing, help1, help2, kWithin, &p), 0);
    testsupport::ExpectNear3(PositionOf(p), 1, 2, 5, 1e-9);
    POINT_ask_surface_curve_geometry(p, &storedFace, &storedCurve, &h1, &h2);
    EXPECT_EQ(storedFace, plane);
    EXPECT_EQ(storedCurve, crossing);
    EXPECT_EQ(h1, help1);
    EXPECT_EQ(h2, help2);
}

TEST_F(PointAutomation, FindDeleteAndStrip) {
    tag_t point = NULL_TAG, found = 77;
    X4JA_POINT_COLLECTION_create_point_on_curve(part, line, t, kWithin, &point);
    const TEXT_s pointSid{"POINT(1)"}, lineSid{"LINE(1)"}, none{"POINT(9)"};
    EXPECT_EQ(XJA_POINT_COLLECTION_find_object(part, &pointSid, &found), 0);
    EXPECT_EQ(found, point);
    {
        testsupport::CheckingLevel checking(1);  // the part's class is checked too, and passes
        found = NULL_TAG;
        EXPECT_EQ(XJA_POINT_COLLECTION_find_object(part, &pointSid, &found), 0);
        EXPECT_EQ(found, point);
    }
    EXPECT_EQ(XJA_POINT_COLLECTION_find_object(part, &lineSid, &found), JA_ERR_NOT_FOUND);
    EXPECT_EQ(found, NULL_TAG);
    found = 77;
    EXPECT_EQ(XJA_POINT_COLLECTION_find_object(part, &none, &found), JA_ERR_NOT_FOUND);
    EXPECT_EQ(found, 77);  // no object of that identifier: left as it was

    // Stripping a plain point or nothing changes nothing (not even the plain
    // point's got-dumb state); a smart point keeps its place.
    const Orvo::Math::Point3 at{1, 1, 1};
    tag_t plain = NULL_TAG;
    X0JA_POINT_COLLECTION_create_point(part, &at, &plain);
    RM_set_got_dumb_state(plain, true);
    EXPECT_EQ(XJA_POINT_COLLECTION_RemoveParameters(part, plain), 0);
    EXPECT_TRUE(RM_ask_got_dumb_state(plain));
    EXPECT_EQ(XJA_POINT_COLLECTION_RemoveParameters(part, NULL_TAG), 0);
    RM_set_got_dumb_state(point, true);
    EXPECT_EQ(XJA_POINT_COLLECTION_RemoveParameters(part, point), 0);
    EXPECT_FALSE(SO_is_so(point));
    EXPECT_FALSE(RM_ask_got_dumb_state(point));  // stripped here, not by an update
    EXPECT_NEAR(PositionOf(point).x, 2.5, 1e-9);

    EXPECT_EQ(XJA_POINT_COLLECTION_DeletePoint(part, NULL_TAG), JA_ERR_GENERAL);
    EXPECT_EQ(XJA_POINT_COLLECTION_DeletePoint(part, point), 0);
    EXPECT_EQ(TAG_ask_pointer_of_tag(point), nullptr);
    // The update cannot log a deleted point: its code comes back, and no
    // deletion runs here (a point logged for deletion before stays, logged).
    tag_t pending = NULL_TAG;
    ASSERT_EQ(X0JA_POINT_COLLECTION_create_point(part, &at, &pending), 0);
    UPDATE_log_entity_to_delete(pending);
    EXPECT_EQ(JAX_POINT_COLLECTION_DeletePoint(part, point), DOCU_ERR_BAD_ARGUMENT);
    EXPECT_NE(TAG_ask_pointer_of_tag(pending), nullptr);
    EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(pending));
    EXPECT_EQ(XJA_POINT_COLLECTION_DeletePoint(part, pending), 0);

    int count = 0;
    JAUTL_enum_state_s state{};
    for (tag_t e = NULL_TAG; XJA_PointCollection_enumerate(part, &e, &state) == 0 && e != NULL_TAG;) ++count;
    EXPECT_EQ(count, 1);
}

// Deleting a point from inside an update cannot be carried out there: the call
// raises nothing and answers the logging's status (0); the point stays on the
// delete log, and the update deletes it at its end.
TEST_F(PointAutomation, DeletingFromInsideAnUpdateLeavesTheDeletionToTheUpdate) {
    const Orvo::Math::Point3 at{1, 2, 3};
    tag_t point = NULL_TAG;
    ASSERT_EQ(X0JA_POINT_COLLECTION_create_point(part, &at, &point), 0);
    int answer = -1, raised = 0;
    ASSERT_TRUE(testsupport::RunInsideAnUpdate(part, [&] {
        raised = testsupport::CodeOf([&] { answer = JAX_POINT_COLLECTION_DeletePoint(part, point); });
    }));
    EXPECT_EQ(raised, 0);
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(TAG_ask_pointer_of_tag(point), nullptr);
    // Outside an update the same call asks for update protection under its
    // name (the update ended the earlier request) and deletes the point.
    tag_t other = NULL_TAG;
    ASSERT_EQ(X0JA_POINT_COLLECTION_create_point(part, &at, &other), 0);
    ASSERT_EQ(testsupport::UpdateProtectionName(), "none");
    EXPECT_EQ(JAX_POINT_COLLECTION_DeletePoint(part, other), 0);
    EXPECT_EQ(testsupport::UpdateProtectionName(), "JAX_POINT_COLLECTION_DeletePoint");
    EXPECT_EQ(TAG_ask_pointer_of_tag(other), nullptr);
}

TEST_F(PointAutomation, PointMethods) {
    const Orvo::Math::Point3 at{1, 2, 3}, moved{4, 5, 6};
    tag_t plain = NULL_TAG, smart = NULL_TAG;
    X0JA_POINT_COLLECTION_create_point(part, &at, &plain);
    X4JA_POINT_COLLECTION_create_point_on_curve(part, line, t, kWithin, &smart);
    Orvo::Math::Point3 read;
    EXPECT_EQ(XJA_POINT_get_coordinates(smart, &read), 0);
    EXPECT_NEAR(read.x, 2.5, 1e-9);

    // A plain point moves and is logged as changed; a smart point stays where
    // its definition puts it, the call answers 0 and logs nothing.
    EXPECT_EQ(XJA_POINT_set_coordinates(plain, &moved), 0);
    EXPECT_EQ(PositionOf(plain).x, 4);
    EXPECT_TRUE(UPDATE_is_entity_logged(plain));
    ASSERT_EQ(UPDATE_do_update(), 0);
    ASSERT_FALSE(UPDATE_is_entity_logged(smart));
    EXPECT_EQ(XJA_POINT_set_coordinates(smart, &moved), 0);
    EXPECT_NEAR(PositionOf(smart).x, 2.5, 1e-9);
    EXPECT_FALSE(UPDATE_is_entity_logged(smart));
    ASSERT_EQ(UPDATE_do_update(), 0);
    EXPECT_NEAR(PositionOf(smart).x, 2.5, 1e-9);
    // Coordinates that are no numbers are refused, for a smart point too.
    const Orvo::Math::Point3 nowhere{std::nan(""), 0, 0};
    EXPECT_EQ(XJA_POINT_set_coordinates(smart, &nowhere), POINT_ERR_INVALID_INPUT);

    // The write makes the point's sketch the active system, also where it
    // leaves the point as it was.
    const double rows[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, origin[3] = {0, 0, 0};
    const tag_t sketch = SKET_create_sketch(part, SKET_TYPE_solved, rows, origin);
    SKET_add_new_curve(sketch, smart);
    EXPECT_EQ(XJA_POINT_set_coordinates(smart, &moved), 0);
    EXPECT_EQ(CS2_ask_active_cs(), sketch);

    // The fixed-parameter flag: only a point whose definition is on a curve
    // takes it, and is logged as changed.
    tag_t fromScalars = NULL_TAG;
    X8JA_POINT_COLLECTION_create_point_three_scalars(part, t, t, t, kWithin, &fromScalars);
    ASSERT_EQ(UPDATE_do_update(), 0);
    EXPECT_EQ(XJA_POINT_set_point_on_curve_t_parameter_fixed(plain, true), JA_ERR_NOT_ON_CURVE);
    EXPECT_EQ(XJA_POINT_set_point_on_curve_t_parameter_fixed(fromScalars, true), JA_ERR_NOT_ON_CURVE);
    EXPECT_FALSE(UPDATE_is_entity_logged(fromScalars));
    EXPECT_EQ(XJA_POINT_set_point_on_curve_t_parameter_fixed(smart, true), 0);
    EXPECT_TRUE(static_cast<Orvo::POINT_on_curve_parms*>(SO_ask_parms(smart))->GetFixedTValue());
    EXPECT_TRUE(UPDATE_is_entity_logged(smart));

    bool isRef = true;
    EXPECT_EQ(XJA_POINT_get_is_reference(plain, &isRef), 0);
    EXPECT_FALSE(isRef);
    const int code = RM__record_type_codes[ES_APATTR_RECORD_ENTRY];
    rm207(plain, code, 1);
    rm432(plain, code, 1, 1 << ES_APATTR_REFERENCE_BIT);
    EXPECT_EQ(XJA_POINT_get_is_reference(plain, &isRef), 0);
    EXPECT_TRUE(isRef);

    // Through an occurrence: read from the prototype, written never.
    const tag_t assembly = testsupport::NewPart("point_assembly");
    const tag_t occurrence = testsupport::OccurrenceIn(assembly, part, plain, 100.0);
    ASSERT_NE(occurrence, NULL_TAG);
    EXPECT_EQ(XJA_POINT_get_is_reference(occurrence, &isRef), 0);
    EXPECT_TRUE(isRef);
    EXPECT_EQ(XJA_POINT_get_coordinates(occurrence, &read), 0);
    EXPECT_NEAR(read.x, 104, 1e-9);
    EXPECT_EQ(XJA_POINT_set_coordinates(occurrence, &at), JA_ERR_OCCURRENCE);
    EXPECT_EQ(PositionOf(plain).x, 4);
    // The flag is the prototype's as it is now, also when set after the
    // occurrence was made.
    const double elsewhere[3] = {7, 7, 7};
    tag_t later = NULL_TAG;
    ES_create_point_in_part(part, elsewhere, &later);
    const tag_t laterOccurrence = testsupport::OccurrenceIn(assembly, part, later, 100.0);
    ASSERT_NE(laterOccurrence, NULL_TAG);
    EXPECT_EQ(XJA_POINT_get_is_reference(laterOccurrence, &isRef), 0);
    EXPECT_FALSE(isRef);
    rm207(later, code, 1);
    rm432(later, code, 1, 1 << ES_APATTR_REFERENCE_BIT);
    EXPECT_EQ(XJA_POINT_get_is_reference(laterOccurrence, &isRef), 0);
    EXPECT_TRUE(isRef);
    PART_close(assembly);
}

TEST_F(PointAutomation, ASessionReplaysIntoAFreshPartAsRecorded) {
    const std::string original = Journaled([&] {
        tag_t p = NULL_TAG, q = NULL_TAG, found = NULL_TAG;
        const Orvo::Math::Point3 at{1, 2, 3}, moved{4, 5, 6};
        X0JA_POINT_COLLECTION_create_point(part, &at, &p);
        X4JA_POINT_COLLECTION_create_point_on_curve(part, line, t, kWithin, &q);
        const TEXT_s sid{"POINT(2)"};
        XJA_POINT_COLLECTION_find_object(part, &sid, &found);
        XJA_POINT_set_coordinates(p, &moved);
        XJA_POINT_set_coordinates(q, &moved);
        Orvo::Math::Point3 read;
        XJA_POINT_get_coordinates(found, &read);
    });
    EXPECT_NE(original.find("ref o3 o1 \"LINE(1)\"\nref o4 o1 \"SCALAR(1)\"\n"), std::string::npos) << original;
    const tag_t fresh = testsupport::NewPart("point_fresh");
    const double ends[6] = {0, 0, 0, 10, 0, 0};
    tag_t freshLine = NULL_TAG;
    ES_create_line_in_part(fresh, ends, &freshLine);
    SCALAR_create_double(fresh, SO_update_within_modeling, 0.25, 0);
    const auto [result, replayed] = testsupport::ReplayRecorded(original, fresh);
    EXPECT_TRUE(result.ok) << result.failure << " at line " << result.failedLine;
    EXPECT_EQ(replayed, original);
    PART_close(fresh);
}

}  // namespace
