// Arcs on faces: the circles of cylinders (also of a parameter box that does not
// start at 0), spheres and circular edges (also centred off their frame's origin), the
// normal a sphere's arc keeps and a cylinder's follows (undone with its
// update), the angles an update keeps, matrices that do not pile up, the
// radius-0 circle of unsupported faces, the lost face, the point on the face,
// and the services on arcs of other definitions.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "bedrock/debug.h"
#include "bedrock/om_undo.h"
#include "core/es_arc.h"
#include "core/es_matrix.h"
#include "core/es_point.h"
#include "curves/ARC.h"
#include "curves/WireFrame_ArcOnFaceParms.h"
#include "curves/arc_definitions.h"
#include "curves/arc_services.h"
#include "docu/es.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "solidops/direct_queries.h"
#include "testsupport/curve_part.h"
#include "testsupport/entities.h"
#include "testsupport/errors.h"
#include "testsupport/expect.h"
#include "testsupport/kernel.h"
#include "testsupport/log.h"
#include "testsupport/paths.h"
#include "tvkernel/tvkernel.h"

using Orvo::Math::Point3;
using Orvo::Math::Vector3;
using Orvo::WireFrame::ArcOnFaceParms;

namespace {

constexpr double kTol = 1e-9;
const double kZ[3] = {0, 0, 1};
const double kX[3] = {1, 0, 0};

class ArcsOnFaces : public testsupport::CurvePartTest {
protected:
    // The host face of the first face of a new solid sphere of radius r (mm)
    // about c.
    tag_t SphereFace(const double c[3], double r) {
        const double k = pxsfac.part_to_kernel;
        const TK_AXIS2_sf_s frame = testsupport::Frame(c[0] * k, c[1] * k, c[2] * k);
        int body = 0;
        EXPECT_EQ(TK_BODY_create_solid_sphere(r * k, &frame, &body), TK_ERROR_no_errors);
        PX_create_body_entities(part, body);
        return pxlook(testsupport::FacesOf(body).front());
    }
    // A circular edge of a new solid cylinder of radius 6 mm and height 10 mm
    // standing on (x, y, 0) along Z: the one at height 10 (the other lies at 0).
    tag_t TopCircle(double x = 0, double y = 0) {
        const double k = pxsfac.part_to_kernel;
        const TK_AXIS2_sf_s frame = testsupport::Frame(x * k, y * k);
        int body = 0;
        EXPECT_EQ(TK_BODY_create_solid_cyl(6 * k, 10 * k, &frame, &body), TK_ERROR_no_errors);
        PX_create_body_entities(part, body);
        for (int e : testsupport::EdgesOf(body)) {
            const tag_t edge = pxlook(e);
            double data[6], axes[9];
            if (pxevci(edge, data, axes) != 0) continue;
            double centre[3];
            for (int i = 0; i < 3; ++i) centre[i] = data[2] * axes[i] + data[3] * axes[3 + i] + data[4] * axes[6 + i];
            if (std::abs(centre[2] - 10) < 1e-6) return edge;
        }
        ADD_FAILURE() << "no circle at the top";
        return NULL_TAG;
    }
    // A solid cylinder of radius 6 mm and length 10 mm lying on the origin along
    // X: its side face and the circle at its far end (x = 10).
    struct Lying {
        tag_t side = NULL_TAG, farCircle = NULL_TAG;
    };
    Lying LyingCylinder() {
        const double k = pxsfac.part_to_kernel;
        const TK_AXIS2_sf_s frame = testsupport::Frame(0, 0, 0, {{1, 0, 0}}, {{0, 1, 0}});
        int body = 0;
        EXPECT_EQ(TK_BODY_create_solid_cyl(6 * k, 10 * k, &frame, &body), TK_ERROR_no_errors);
        PX_create_body_entities(part, body);
        Lying lying;
        for (int f : testsupport::FacesOf(body))
            if (PX_face_ask_type(pxlook(f)) == 4002) lying.side = pxlook(f);
        for (int e : testsupport::EdgesOf(body)) {
            double data[6], axes[9];
            if (pxevci(pxlook(e), data, axes) != 0) continue;
            if (std::abs(data[2] * axes[0] + data[3] * axes[3] + data[4] * axes[6] - 10) < 1e-6)
                lying.farCircle = pxlook(e);
        }
        EXPECT_NE(lying.side, NULL_TAG);
        EXPECT_NE(lying.farCircle, NULL_TAG);
        return lying;
    }
    static ArcOnFaceParms* Definition(tag_t arc) { return static_cast<ArcOnFaceParms*>(SO_ask_parms(arc)); }
    static void StoredNormal(tag_t arc, double n[3]) { Definition(arc)->GetPlaneNormal(n); }
};

// The arc's circle read back through its evaluator: radius, absolute centre and
// the plane's normal up to sign.
void ExpectCircle(tag_t arc, double radius, const double centre[3], const double normal[3]) {
    double r = 0;
    Point3 c;
    Vector3 n;
    ArcOnFaceParms::GetGeneralArcData(arc, &r, &c, &n);
    EXPECT_NEAR(r, radius, kTol);
    testsupport::ExpectNear3(c.data(), centre[0], centre[1], centre[2], 1e-7);
    EXPECT_NEAR(std::abs(Orvo::Math::Dot(n.data(), normal)), 1.0, kTol) << n.x << " " << n.y << " " << n.z;
}

TEST_F(ArcsOnFaces, CylinderSphereAndEdgeGiveTheirCircles) {
    const tag_t cylinder = testsupport::QuarterCylinderFace(part);  // r 20 about Z, u a quarter turn, v 0..30
    const double sphereCentre[3] = {3, -2, 5};
    const tag_t sphere = SphereFace(sphereCentre, 7);
    const tag_t edge = TopCircle();
    // The same cylinder turned on by half a turn and raised by 10: its box runs
    // from pi to 3 pi / 2 in u and from 10 to 40 mm in v.
    const tag_t raised = testsupport::QuarterCylinderFace(part, M_PI, 10);
    const tag_t edgeAside = TopCircle(3, -4);  // its centre off the origin of its frame
    const Lying lying = LyingCylinder();
    double tilted[3] = {1, 2, 2};
    Orvo::Math::Unit(tilted, 0, tilted);
    struct Case {
        const char* name;
        tag_t face;
        double u, v;
        double radius, centre[3];
        const double* normal;  // expected plane normal
    };
    const Case cases[] = {
        // u = v = 0.5 is the middle of the box: a quarter of pi round, 15 mm up.
        {"cylinder", cylinder, 0.5, 0.5, 20, {0, 0, 15}, kZ},
        {"cylinder at its start", cylinder, 0, 0, 20, {0, 0, 0}, kZ},
        {"sphere", sphere, 0.3, 0.7, 7, {3, -2, 5}, tilted},
        {"edge", edge, 0.5, 0.5, 6, {0, 0, 10}, kZ},
        {"cylinder whose box starts elsewhere", raised, 0.5, 0.5, 20, {0, 0, 25}, kZ},
        {"edge of a circle aside", edgeAside, 0.5, 0.5, 6, {3, -4, 10}, kZ},
        // u runs round the axis and v along it: u at its end, v at its start.
        {"cylinder at the end of its turn and the foot of its height", cylinder, 1, 0, 20, {0, 0, 0}, kZ},
        // The plane of a cylinder's or an edge's arc is normal to its axis.
        {"cylinder lying along X", lying.side, 0.5, 0.5, 6, {5, 0, 0}, kX},
        {"edge of a cylinder lying along X", lying.farCircle, 0.5, 0.5, 6, {10, 0, 0}, kX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double given[3] = {tilted[0], tilted[1], tilted[2]};
        const tag_t arc = ArcOnFaceParms::CreateArcOnFace(part, SO_update_within_modeling, c.face, c.u, c.v, given,
                                                          false, true);
        ASSERT_NE(arc, NULL_TAG);
        EXPECT_TRUE(RM_ask_alive_state(arc));
        ExpectCircle(arc, c.radius, c.centre, c.normal);
        double stored[3];
        StoredNormal(arc, stored);
        EXPECT_NEAR(std::abs(Orvo::Math::Dot(stored, c.normal)), 1.0, kTol);
        tag_t face = NULL_TAG;
        double u = -1, v = -1;
        ArcOnFaceParms::GetArcOnFaceParameters(arc, &face, &u, &v);
        EXPECT_EQ(face, c.face);
        EXPECT_EQ(u, c.u);
        EXPECT_EQ(v, c.v);
    }
}

TEST_F(ArcsOnFaces, UpdatesKeepTheAnglesAndTheSpheresNormalAndLeaveNoMatrices) {
    const double centre[3] = {0, 0, 0};
    const tag_t sphere = SphereFace(centre, 5);
    const double x[3] = {1, 0, 0};
    const tag_t arc = ArcOnFaceParms::CreateArcOnFace(part, SO_update_within_modeling, sphere, 0.25, 0.75, x, false,
                                                      true);
    const double angles[2] = {0.5, 2.0};
    static_cast<Orvo::ARC*>(TAG_ask_pointer_of_tag(arc))->SetParameters(angles);
    const int matrices = testsupport::CountOfType(part, ES_MATRIX_TYPE);
    for (int i = 0; i < 3; ++i) EXPECT_NE(SO_evaluate(arc), SO_update_failed);
    EXPECT_EQ(testsupport::CountOfType(part, ES_MATRIX_TYPE), matrices);

    // A new normal: a new definition, the same angles, the plane turned.
    const double y[3] = {0, 1, 0};
    ArcOnFaceParms::SetArcOnFaceNormal(arc, y);
    double now[2];
    ES_ask_parameters_of_arc(arc, now);
    EXPECT_NEAR(now[0], 0.5, kTol);
    EXPECT_NEAR(now[1], 2.0, kTol);
    ExpectCircle(arc, 5, centre, y);
    double stored[3];
    StoredNormal(arc, stored);
    testsupport::ExpectNear3(stored, 0, 1, 0, 0);
    tag_t face = NULL_TAG;
    double u = 0, v = 0;
    ArcOnFaceParms::GetArcOnFaceParameters(arc, &face, &u, &v);
    EXPECT_EQ(face, sphere);
    EXPECT_EQ(u, 0.25);
    EXPECT_EQ(v, 0.75);
}

// A new arc is the unit circle about the origin, whole (0 to 2 pi), with the
// states it was given, until its first update gives it its circle.
TEST_F(ArcsOnFaces, ANewArcIsThePlaceholderCircleWithTheStatesGiven) {
    const tag_t cylinder = testsupport::QuarterCylinderFace(part);
    for (const bool condemned : {false, true}) {
        for (const bool occurrenceable : {false, true}) {
            SCOPED_TRACE(testing::Message() << "condemned " << condemned << ", occurrenceable " << occurrenceable);
            const tag_t arc = ArcOnFaceParms::CreateArcOnFace(part, SO_update_dont_update, cylinder, 0.5, 0.5, kZ,
                                                              condemned, occurrenceable);
            ASSERT_NE(arc, NULL_TAG);
            double r = 0, c[3] = {9, 9, 9}, angles[2] = {9, 9};
            ES_ask_radius_of_arc(arc, &r);
            ES_ask_absolute_center_of_arc(arc, c);
            ES_ask_parameters_of_arc(arc, angles);
            EXPECT_EQ(r, 1.0);
            testsupport::ExpectNear3(c, 0, 0, 0, 0);
            EXPECT_EQ(angles[0], 0.0);
            EXPECT_EQ(angles[1], Orvo::Math::kTwoPi);
            EXPECT_EQ(RM_ask_condemned_state(arc), condemned);
            EXPECT_EQ(RM_ask_not_occurrenceable_state(arc), !occurrenceable);
            EXPECT_EQ(SO_evaluate(arc), SO_update_changed);
            ES_ask_radius_of_arc(arc, &r);
            EXPECT_EQ(r, 20.0);
        }
    }
}

// New data: a new definition with all four values; the arc keeps its angles and
// takes the new face's circle.
TEST_F(ArcsOnFaces, NewDataGiveANewDefinitionWithAllFourValues) {
    const double centre[3] = {0, 0, 0};
    const tag_t sphere = SphereFace(centre, 5);
    const tag_t cylinder = testsupport::QuarterCylinderFace(part);
    const tag_t arc = ArcOnFaceParms::CreateArcOnFace(part, SO_update_within_modeling, sphere, 0.5, 0.5, kX, false,
                                                      true);
    const double angles[2] = {0.5, 2.0};
    static_cast<Orvo::ARC*>(TAG_ask_pointer_of_tag(arc))->SetParameters(angles);
    const ArcOnFaceParms* before = Definition(arc);
    const int arcs = testsupport::CountOfType(part, 5);
    const double y[3] = {0, 1, 0};
    ArcOnFaceParms::SetArcOnFaceData(arc, cylinder, 1, 0, y);
    EXPECT_NE(Definition(arc), before);
    EXPECT_EQ(testsupport::CountOfType(part, 5), arcs);  // no donor arc left
    tag_t face = NULL_TAG;
    double u = -1, v = -1;
    ArcOnFaceParms::GetArcOnFaceParameters(arc, &face, &u, &v);
    EXPECT_EQ(face, cylinder);
    EXPECT_EQ(u, 1.0);
    EXPECT_EQ(v, 0.0);
    // The cylinder's arc takes its axis as the normal, over the one given.
    double stored[3];
    StoredNormal(arc, stored);
    testsupport::ExpectNear3(stored, 0, 0, 1, kTol);
    ExpectCircle(arc, 20, centre, kZ);
    double now[2];
    ES_ask_parameters_of_arc(arc, now);
    EXPECT_NEAR(now[0], 0.5, kTol);
    EXPECT_NEAR(now[1], 2.0, kTol);
}

TEST_F(ArcsOnFaces, ACylindersStoredNormalFollowsItsAxisAndAnUndoneUpdateRestoresIt) {
    const tag_t cylinder = testsupport::QuarterCylinderFace(part);
    const double x[3] = {1, 0, 0};
    const tag_t arc = ArcOnFaceParms::CreateArcOnFace(part, SO_update_dont_update, cylinder, 0.5, 0.5, x, false, true);
    const OM_undo_mark_t mark = OM_set_undo_mark();
    EXPECT_EQ(SO_evaluate(arc), SO_update_changed);
    double stored[3];
    StoredNormal(arc, stored);
    EXPECT_NEAR(std::abs(stored[2]), 1.0, kTol);
    OM_rollback_to_mark(mark);
    StoredNormal(arc, stored);
    testsupport::ExpectNear3(stored, 1, 0, 0, 0);
}

TEST_F(ArcsOnFaces, UnsupportedFacesGiveARadiusZeroCircleAtTheOriginAndStoreTheZNormal) {
    const TK_AXIS2_sf_s frame = testsupport::Frame();
    const double k = pxsfac.part_to_kernel;
    int block = 0;
    ASSERT_EQ(TK_BODY_create_solid_block(10 * k, 10 * k, 10 * k, &frame, &block), TK_ERROR_no_errors);
    PX_create_body_entities(part, block);
    const tag_t planar = pxlook(testsupport::FacesOf(block).front());
    const double x[3] = {1, 0, 0};
    const tag_t arc = ArcOnFaceParms::CreateArcOnFace(part, SO_update_within_modeling, planar, 0.5, 0.5, x, false,
                                                      true);
    ASSERT_NE(arc, NULL_TAG);
    double r = -1, c[3] = {9, 9, 9};
    ES_ask_radius_of_arc(arc, &r);
    ES_ask_absolute_center_of_arc(arc, c);
    EXPECT_EQ(r, 0.0);
    testsupport::ExpectNear3(c, 0, 0, 0, 0);
    double stored[3];
    StoredNormal(arc, stored);
    testsupport::ExpectNear3(stored, 0, 0, 1, 0);

    // An entity that is no kernel entity is refused the update: the arc stays
    // the placeholder unit circle.
    double point[3] = {1, 2, 3};
    tag_t plain = NULL_TAG;
    ES_create_point_in_part(part, point, &plain);
    const tag_t refused = ArcOnFaceParms::CreateArcOnFace(part, SO_update_within_modeling, plain, 0.5, 0.5, x, false,
                                                          true);
    EXPECT_FALSE(Definition(refused)->can_so_update(nullptr, nullptr));
    ES_ask_radius_of_arc(refused, &r);
    EXPECT_EQ(r, 1.0);
    // Evaluated all the same, it does not fail: the radius-0 circle at the origin.
    tag_t made = NULL_TAG;
    EXPECT_EQ(Definition(refused)->evaluate_curve_parms(SO_update_mode_normal, refused, &made), SO_evaluate_ok);
    ASSERT_NE(made, NULL_TAG);
    ES_ask_radius_of_arc(made, &r);
    ES_ask_absolute_center_of_arc(made, c);
    EXPECT_EQ(r, 0.0);
    testsupport::ExpectNear3(c, 0, 0, 0, 0);
}

TEST_F(ArcsOnFaces, ALostFaceStopsTheUpdate) {
    const tag_t cylinder = testsupport::QuarterCylinderFace(part);
    const tag_t arc = ArcOnFaceParms::CreateArcOnFace(part, SO_update_within_modeling, cylinder, 0.5, 0.5, kZ, false,
                                                      true);
    ArcOnFaceParms* parms = Definition(arc);
    EXPECT_TRUE(parms->can_so_update(nullptr, nullptr));
    EXPECT_FALSE(parms->delete_so_link(arc));
    EXPECT_EQ(parms->GetFace(), cylinder);
    EXPECT_TRUE(parms->delete_so_link(cylinder));
    EXPECT_EQ(parms->GetFace(), NULL_TAG);
    EXPECT_FALSE(parms->can_so_update(nullptr, nullptr));
    // The link is to whatever the face reference holds, even when that is none.
    EXPECT_FALSE(parms->delete_so_link(cylinder));
    EXPECT_TRUE(parms->delete_so_link(NULL_TAG));
}

TEST_F(ArcsOnFaces, ThePointOnTheFace) {
    const tag_t cylinder = testsupport::QuarterCylinderFace(part);
    const double origin[3] = {0, 0, 0};
    const tag_t sphere = SphereFace(origin, 5);
    const tag_t edge = TopCircle();
    const double y[3] = {0, 1, 0};
    const double h = 20 * std::sqrt(0.5);
    const tag_t onCylinder = ArcOnFaceParms::CreateArcOnFace(part, SO_update_within_modeling, cylinder, 0.5, 0.5, kZ,
                                                             false, true);
    // The sphere's point at u 0.125 (an eighth turn), v 0.5 (the equator) lies
    // off the arc's plane y = 0: the point given is the arc's nearest, (5, 0, 0).
    const tag_t onSphere = ArcOnFaceParms::CreateArcOnFace(part, SO_update_within_modeling, sphere, 0.125, 0.5, y,
                                                           false, true);
    const tag_t onEdge = ArcOnFaceParms::CreateArcOnFace(part, SO_update_within_modeling, edge, 0.25, 0.5, kZ, false,
                                                         true);
    double p[3];
    ArcOnFaceParms::AskPointOfArcOnFace(onCylinder, p);
    testsupport::ExpectNear3(p, h, h, 15, 1e-7);
    ArcOnFaceParms::AskPointOfArcOnFace(onSphere, p);
    testsupport::ExpectNear3(p, 5, 0, 0, 1e-7);
    ArcOnFaceParms::AskPointOfArcOnFace(onEdge, p);
    EXPECT_NEAR(std::hypot(p[0], p[1]), 6, 1e-7);
    EXPECT_NEAR(p[2], 10, 1e-7);
    // Only a sphere's point moves onto the arc: a cylinder's arc cut short (two
    // spans half a turn apart, so at least one misses the point) still gives the
    // face's point.
    for (const double start : {0.0, M_PI}) {
        const double cut[2] = {start, start + 0.01};
        static_cast<Orvo::ARC*>(TAG_ask_pointer_of_tag(onCylinder))->SetParameters(cut);
        ArcOnFaceParms::AskPointOfArcOnFace(onCylinder, p);
        testsupport::ExpectNear3(p, h, h, 15, 1e-7);
    }
}

TEST_F(ArcsOnFaces, RefusalsAndArcsOfOtherDefinitions) {
    const tag_t cylinder = testsupport::QuarterCylinderFace(part);
    const int arcs = testsupport::CountOfType(part, 5);
    const double bad[3] = {0, testsupport::kNaN, 1};
    EXPECT_EQ(testsupport::CodeOf([&] {
                  ArcOnFaceParms::CreateArcOnFace(part, SO_update_within_modeling, cylinder, testsupport::kInf, 0.5, kZ,
                                                  false, true);
              }),
              ARC_ERR_PARAMETERS);
    EXPECT_EQ(testsupport::CodeOf([&] {
                  ArcOnFaceParms::CreateArcOnFace(part, SO_update_within_modeling, cylinder, 0.5, 0.5, bad, false,
                                                  true);
              }),
              ARC_ERR_PARAMETERS);
    EXPECT_EQ(testsupport::CountOfType(part, 5), arcs);
    EXPECT_EQ(testsupport::CodeOf([&] {
                  ArcOnFaceParms::CreateArcOnFace(part, SO_update_within_modeling, cylinder, 0.5, 0.5, nullptr, false,
                                                  true);
              }),
              ARC_ERR_PARAMETERS);
    EXPECT_EQ(testsupport::CountOfType(part, 5), arcs);
    // A null arc is left alone at checking level 0 (the parameters asked for
    // stay 0) and reported above it, by every service.
    const std::function<void()> services[] = {
        [&] { ArcOnFaceParms::SetArcOnFaceData(NULL_TAG, cylinder, 0.5, 0.5, kZ); },
        [&] { ArcOnFaceParms::SetArcOnFaceNormal(NULL_TAG, kZ); },
        [&] {
            tag_t f = 7;
            double pu = 7, pv = 7;
            ArcOnFaceParms::GetArcOnFaceParameters(NULL_TAG, &f, &pu, &pv);
            EXPECT_EQ(f, NULL_TAG);
            EXPECT_EQ(pu, 0.0);
            EXPECT_EQ(pv, 0.0);
        },
    };
    for (const auto& service : services) {
        {
            const testsupport::CheckingLevel quiet(0);
            EXPECT_EQ(testsupport::CodeOf(service), 0);
        }
        const testsupport::CheckingLevel checking(1);
        EXPECT_EQ(testsupport::CodeOf(service), Orvo::Error::kInternalErrorCode);
    }
    // No curve: radius 0 at the origin, normal Z.
    double radius = 7.0;
    Orvo::Math::Point3 centre{1, 1, 1};
    Orvo::Math::Vector3 normal{1, 0, 0};
    ArcOnFaceParms::GetGeneralArcData(NULL_TAG, &radius, &centre, &normal);
    EXPECT_EQ(radius, 0.0);
    testsupport::ExpectNear3(centre.data(), 0, 0, 0, 0);
    testsupport::ExpectNear3(normal.data(), 0, 0, 1, 0);

    const tag_t arc = ArcOnFaceParms::CreateArcOnFace(part, SO_update_within_modeling, cylinder, 0.5, 0.5, kZ, false,
                                                      true);
    EXPECT_EQ(testsupport::CodeOf([&] { ArcOnFaceParms::SetArcOnFaceData(arc, cylinder, testsupport::kNaN, 0, kZ); }),
              ARC_ERR_PARAMETERS);
    tag_t face = NULL_TAG;
    double u = 0, v = 0;
    ArcOnFaceParms::GetArcOnFaceParameters(arc, &face, &u, &v);
    EXPECT_EQ(u, 0.5);

    // A sphere's arc whose normal has no length has no plane: its creation
    // raises and leaves no arc.
    const double origin[3] = {0, 0, 0}, none[3] = {0, 0, 0};
    const tag_t sphere = SphereFace(origin, 3);
    const int before = testsupport::CountOfType(part, 5);
    EXPECT_EQ(testsupport::CodeOf([&] {
                  ArcOnFaceParms::CreateArcOnFace(part, SO_update_within_modeling, sphere, 0.5, 0.5, none, false, true);
              }),
              ARC_ERR_CANNOT_COMPUTE);
    EXPECT_EQ(testsupport::CountOfType(part, 5), before);

    // A plain arc and an arc of another definition: no face, no change.
    const double record[6] = {0, 1, 0, 0, 0, 2};
    tag_t plain = NULL_TAG;
    ES_create_arc_in_part(part, record, NULL_TAG, &plain);
    const tag_t other = ARC__create(part, Orvo::ARC_face_point_angles_parmsClassId);
    for (tag_t a : {plain, other}) {
        ArcOnFaceParms::SetArcOnFaceNormal(a, kZ);
        u = v = 0.5;
        ArcOnFaceParms::GetArcOnFaceParameters(a, &face, &u, &v);
        EXPECT_EQ(face, NULL_TAG);
        EXPECT_EQ(u, 0.0);
        EXPECT_EQ(v, 0.0);
        double p[3] = {1, 1, 1};
        ArcOnFaceParms::AskPointOfArcOnFace(a, p);
        testsupport::ExpectNear3(p, 0, 0, 0, 0);
    }
    EXPECT_EQ(SO_ask_parms(plain), nullptr);
    // A plain arc's circle: its normal is its frame's X axis crossed with its Y
    // axis, in that order.
    const double yzx[9] = {0, 1, 0, 0, 0, 1, 1, 0, 0};
    tag_t frame = NULL_TAG;
    ES_create_matrix_in_part(part, yzx, ES_MATRIX_NEW, &frame);
    const double aside[6] = {0, 1, 1, 2, 3, 4};
    tag_t framed = NULL_TAG;
    ES_create_arc_in_part(part, aside, frame, &framed);
    ArcOnFaceParms::GetGeneralArcData(framed, &radius, &centre, &normal);
    EXPECT_EQ(radius, 4.0);
    testsupport::ExpectNear3(centre.data(), 3, 1, 2, kTol);
    testsupport::ExpectNear3(normal.data(), 1, 0, 0, kTol);
    EXPECT_EQ(SO_ask_parms(other)->GetClassId(), Orvo::ARC_face_point_angles_parmsClassId);

    // A null face passes creation unchecked when checking is off; checking
    // fails the assertion.
    {
        const testsupport::CheckingLevel checking(1);
        EXPECT_EQ(testsupport::CodeOf([&] {
                      ArcOnFaceParms::CreateArcOnFace(part, SO_update_within_modeling, NULL_TAG, 0, 0, kZ, false, true);
                  }),
                  Orvo::Error::kInternalErrorCode);
        EXPECT_EQ(testsupport::CountOfType(part, 5), arcs + 4);  // no placeholder left
    }
    const testsupport::CheckingLevel quiet(0);
    const tag_t faceless = ArcOnFaceParms::CreateArcOnFace(part, SO_update_within_modeling, NULL_TAG, 0, 0, kZ, false,
                                                           true);
    EXPECT_NE(faceless, NULL_TAG);
    EXPECT_EQ(Definition(faceless)->GetFace(), NULL_TAG);
}

}  // namespace

namespace {

TEST_F(ArcsOnFaces, ArcsKeepTheirDefinitionThroughSaveAndLoadAndMakeMatricesInTheirOwnPart) {
    const double centre[3] = {1, 2, 3};
    const tag_t sphere = SphereFace(centre, 4);
    const double y[3] = {0, 1, 0};
    ArcOnFaceParms::CreateArcOnFace(part, SO_update_within_modeling, sphere, 0.25, 0.75, y, false, true);

    const std::string path = testsupport::TempPath("arc_on_face.prt");
    PART_save(part, path.c_str());
    PART_close(part);
    part = PART_open(path.c_str());
    CONTEXT_set_work_part(part);
    tag_t loaded = NULL_TAG;
    RM_type_cycle_s cycle{};
    RM_start_type_cycle_in_part(part, 5, &cycle);
    while (tag_t t = RM_next_entity_by_type(&cycle))
        if (SO_is_so(t)) loaded = t;
    ASSERT_NE(loaded, NULL_TAG);
    tag_t face = NULL_TAG;
    double u = 0, v = 0, stored[3];
    ArcOnFaceParms::GetArcOnFaceParameters(loaded, &face, &u, &v);
    EXPECT_TRUE(Orvo::ModlDirect::IsSphereFace(face));
    EXPECT_EQ(u, 0.25);
    EXPECT_EQ(v, 0.75);
    StoredNormal(loaded, stored);
    testsupport::ExpectNear3(stored, 0, 1, 0, 0);

    // Edited while another part is the work part: the new matrix is the arc's
    // part's, none lands in the work part.
    const tag_t other = testsupport::NewPart("arc_on_face_other");
    CONTEXT_set_work_part(other);
    ArcOnFaceParms::SetArcOnFaceNormal(loaded, kZ);
    CONTEXT_set_work_part(part);
    EXPECT_EQ(testsupport::CountOfType(other, ES_MATRIX_TYPE), 0);
    PART_close(other);
    ExpectCircle(loaded, 4, centre, kZ);
}

}  // namespace
