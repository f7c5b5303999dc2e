// The automation classes Direction and DirectionCollection: directions read,
// written (smart ones refused; occurrences handed to the direction services
// as they are), their sense and reversal; the creators of the direction family
// with their guards (no input taken off the delete log, protection asked for
// always by the point-based and reversed directions), the methods whose creators
// wait, and a session that replays into a fresh part as recorded.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "automation/ja_curve_collection.h"
#include "automation/ja_direction.h"
#include "automation/ja_direction_collection.h"
#include "automation/ja_plane_collection.h"
#include "automation/jautl_direction.h"
#include "automation/ja_protocol.h"
#include "automation/ja_scalar_collection.h"
#include "core/caegeom_utility.h"
#include "core/entity_types.h"
#include "core/es_arc.h"
#include "core/es_line.h"
#include "core/es_point.h"
#include "core/geometry_factory.h"
#include "docu/jautl.h"
#include "docu/update.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "frames/daxis.h"
#include "frames/dirr.h"
#include "frames/dplane.h"
#include "docu/exp.h"
#include "docu/exp_vector.h"
#include "planar/sketch.h"
#include "points/point_on_curve.h"
#include "points/point_on_surface.h"
#include "scalars/scalar.h"
#include "testsupport/automation.h"
#include "testsupport/entities.h"
#include "testsupport/errors.h"
#include "testsupport/expect.h"
#include "testsupport/face_axes.h"
#include "testsupport/kernel.h"
#include "testsupport/log.h"
#include "testsupport/occurrences.h"
#include "timeline/linked_features.h"
#include "tvkernel/tvkernel.h"

namespace {

using Orvo::Math::Point3;
using Orvo::Math::Vector3;

constexpr auto kWithin = JA_SMART_OBJECT_update_option_WithinModeling;
constexpr auto kDontUpdate = JA_SMART_OBJECT_update_option_DontUpdate;
constexpr int kForward = 0;
constexpr int kReverse = 1;

class DirectionAutomation : public testsupport::AutomationTest {
protected:
    tag_t Scalar(double v) { return SCALAR_create_double(part, SO_update_within_modeling, v, 0); }
    tag_t Plain(tag_t in, const Point3& at, const Vector3& along) {
        tag_t direction = NULL_TAG;
        EXPECT_EQ(X0JA_DIRECTION_COLLECTION_create_direction(in, &at, &along, kWithin, &direction), 0);
        return direction;
    }
    // An arc of radius 2 about the origin over [0, pi].
    tag_t Arc() {
        const double data[6] = {0.0, M_PI, 0, 0, 0, 2};
        tag_t arc = NULL_TAG;
        ES_create_arc_in_part(part, data, NULL_TAG, &arc);
        return arc;
    }
};

TEST_F(DirectionAutomation, ReadWrittenSensedAndReversed) {
    const tag_t plain = Plain(part, {1, 2, 3}, {0, 3, 4});
    Vector3 vector{};
    Point3 origin{};
    int sense = -1;
    EXPECT_EQ(XJA_DIRECTION_get_vector(plain, &vector), 0);
    EXPECT_EQ(XJA_DIRECTION_get_origin(plain, &origin), 0);
    EXPECT_EQ(XJA_DIRECTION_get_sense(plain, &sense), 0);
    testsupport::ExpectNear3(vector, 0, 0.6, 0.8, 1e-15);
    testsupport::ExpectNear3(origin, 1, 2, 3, 0.0);
    EXPECT_EQ(sense, kForward);

    // Each write changes a plain direction and logs it.
    const Point3 moved{4, 4, 4};
    const Vector3 along{0, 0, 2};
    UPDATE_clear_log();
    EXPECT_EQ(XJA_DIRECTION_set_origin(plain, &moved), 0);
    EXPECT_TRUE(UPDATE_is_entity_logged(plain));
    UPDATE_clear_log();
    EXPECT_EQ(XJA_DIRECTION_set_vector(plain, &along), 0);
    EXPECT_TRUE(UPDATE_is_entity_logged(plain));
    testsupport::ExpectNear3(DIRR_ask_point(plain), 4, 4, 4, 0.0);
    testsupport::ExpectNear3(DIRR_ask_direction(plain), 0, 0, 1, 1e-15);
    UPDATE_clear_log();
    bool success = false;
    EXPECT_EQ(XJA_DIRECTION_reverse_direction(plain, &success), 0);
    EXPECT_TRUE(success);
    EXPECT_TRUE(UPDATE_is_entity_logged(plain));
    EXPECT_LT(DIRR_ask_direction(plain).z, 0.0);
    EXPECT_EQ(XJA_DIRECTION_get_sense(plain, &sense), 0);
    EXPECT_EQ(sense, kForward);  // a plain direction has no sense of its own

    // A reversed tangent of an arc: the sense says so, and its values are refused.
    tag_t tangent = NULL_TAG;
    ASSERT_EQ(X10JA_DIRECTION_COLLECTION_create_direction_on_curve(
                  part, Arc(), Scalar(0.5), JA_DIRECTION_on_curve_option_Tangent, kReverse, kWithin, &tangent),
              0);
    testsupport::ExpectNear3(DIRR_ask_direction(tangent), 1, 0, 0, 1e-12);
    EXPECT_EQ(XJA_DIRECTION_get_sense(tangent, &sense), 0);
    EXPECT_EQ(sense, kReverse);
    // Reversed again, its definition is no longer flipped: Forward.
    EXPECT_EQ(XJA_DIRECTION_reverse_direction(tangent, &success), 0);
    EXPECT_TRUE(success);
    EXPECT_EQ(XJA_DIRECTION_get_sense(tangent, &sense), 0);
    EXPECT_EQ(sense, kForward);
    testsupport::ExpectNear3(DIRR_ask_direction(tangent), -1, 0, 0, 1e-12);
    EXPECT_EQ(XJA_DIRECTION_reverse_direction(tangent, &success), 0);
    EXPECT_EQ(XJA_DIRECTION_set_vector(tangent, &along), JA_ERR_SMART_OBJECT);
    EXPECT_EQ(XJA_DIRECTION_set_origin(tangent, &moved), JA_ERR_SMART_OBJECT);
    testsupport::ExpectNear3(DIRR_ask_direction(tangent), 1, 0, 0, 1e-12);

    // An extract of a direction of another part is not reversed here: result 0,
    // success false, nothing logged.
    const tag_t other = testsupport::NewPart("direction_other");
    tag_t extract = NULL_TAG;
    ASSERT_EQ(X17JA_DIRECTION_COLLECTION_create_direction(part, Plain(other, {0, 0, 0}, {1, 0, 0}), NULL_TAG, kWithin,
                                                          &extract),
              0);
    UPDATE_clear_log();
    success = true;
    EXPECT_EQ(XJA_DIRECTION_reverse_direction(extract, &success), 0);
    EXPECT_FALSE(success);
    EXPECT_FALSE(UPDATE_is_entity_logged(extract));
    PART_close(other);
}

// The direction's tag goes to the direction services as given: an occurrence is
// neither read through its prototype nor refused with the occurrence code; the
// services' class check answers, and the prototype keeps its values.
TEST_F(DirectionAutomation, OccurrencesGoToTheDirectionServicesAsGiven) {
    const tag_t plain = Plain(part, {1, 0, 0}, {1, 0, 0});
    const tag_t assembly = testsupport::NewPart("direction_assembly");
    const tag_t occurrence = testsupport::OccurrenceIn(assembly, part, plain, 100.0);
    ASSERT_NE(occurrence, NULL_TAG);
    const Point3 at{9, 9, 9};
    const int code = XJA_DIRECTION_set_origin(occurrence, &at);
    EXPECT_NE(code, 0);
    EXPECT_NE(code, JA_ERR_OCCURRENCE);
    testsupport::ExpectNear3(DIRR_ask_point(plain), 1, 0, 0, 0.0);
    Vector3 read{};
    EXPECT_NE(XJA_DIRECTION_get_vector(occurrence, &read), 0);
    PART_close(assembly);
}

// Faces, extracts and points: the creators' own results; the guards ask for no
// protection in a fully loaded part, while the direction based on a point and
// the reversed direction always ask; no creator takes its inputs off the delete
// log; a point of another part makes nothing.
TEST_F(DirectionAutomation, CreatorsAndTheirGuards) {
    const tag_t face = testsupport::QuarterCylinderFace(part);
    ASSERT_NE(face, NULL_TAG);
    const tag_t u = Scalar(0.0), v = Scalar(0.5);
    UPDATE_do_update();  // no protection asked for before
    ASSERT_EQ(JAUTL_UPDATE__ask_update_protection(), nullptr);

    tag_t normal = NULL_TAG, section = NULL_TAG, pending = NULL_TAG;
    ASSERT_EQ(X13JA_DIRECTION_COLLECTION_create_direction(part, face, u, v, kForward, kWithin, &normal), 0);
    ASSERT_EQ(
        X15JA_DIRECTION_COLLECTION_create_direction(part, face, u, v, false, Scalar(90.0), kForward, kWithin, &section),
        0);
    UPDATE_log_entity_to_delete(u);
    ASSERT_EQ(X13JA_DIRECTION_COLLECTION_create_direction(part, face, u, v, kForward, kDontUpdate, &pending), 0);
    EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(u));
    UPDATE_unlog_entity_from_delete(u);
    EXPECT_EQ(JAUTL_UPDATE__ask_update_protection(), nullptr);
    ASSERT_EQ(UPDATE_do_update(), 0);
    testsupport::ExpectNear3(DIRR_ask_direction(normal), 1, 0, 0, 1e-12);   // away from the axis at (20, 0, 15)
    testsupport::ExpectNear3(DIRR_ask_direction(section), 0, 0, 1, 1e-12);  // 90 degrees from u: along the axis

    tag_t reversed = NULL_TAG;
    ASSERT_EQ(X20JA_DIRECTION_COLLECTION_create_direction_reverse(part, normal, kWithin, &reversed), 0);
    testsupport::ExpectNear3(DIRR_ask_direction(reversed), -1, 0, 0, 1e-12);
    ASSERT_NE(JAUTL_UPDATE__ask_update_protection(), nullptr);
    ASSERT_EQ(UPDATE_do_update(), 0);

    const double at[3] = {1, 2, 3};
    tag_t point = NULL_TAG, based = NULL_TAG;
    ES_create_point_in_part(part, at, &point);
    const Vector3 along{0, 1, 0};
    ASSERT_EQ(X18JA_DIRECTION_COLLECTION_create_direction(part, point, &along, &based), 0);
    testsupport::ExpectNear3(DIRR_ask_point(based), 1, 2, 3, 0.0);
    testsupport::ExpectNear3(DIRR_ask_direction(based), 0, 1, 0, 0.0);
    EXPECT_NE(JAUTL_UPDATE__ask_update_protection(), nullptr);

    const tag_t other = testsupport::NewPart("direction_points");
    tag_t foreign = NULL_TAG;
    ES_create_point_in_part(other, at, &foreign);
    const int directions = testsupport::CountOfType(part, DIRR_ENTITY_TYPE);
    based = 7;
    EXPECT_EQ(X18JA_DIRECTION_COLLECTION_create_direction(part, foreign, &along, &based), 641018);
    EXPECT_EQ(based, NULL_TAG);
    EXPECT_EQ(testsupport::CountOfType(part, DIRR_ENTITY_TYPE), directions);
    PART_close(other);
}

// The creators of two points, two directions, the axis of a conic, the
// direction at a point on a curve and the normal at the face point nearest a
// point: each makes its definition, reversed by the sense where it can be; the
// normal to a surface asks for protection always, its twin at a face point not.
TEST_F(DirectionAutomation, CreatorsOfPointsConicsCurvePointsAndFaceNormals) {
    const tag_t face = testsupport::QuarterCylinderFace(part);
    const tag_t arc = Arc();
    tag_t low = NULL_TAG, high = NULL_TAG, top = NULL_TAG, out = NULL_TAG;
    const double lowAt[3] = {1, 2, 3}, highAt[3] = {1, 2, 7}, topAt[3] = {0, 2, 0}, outAt[3] = {30, 0, 15};
    ES_create_point_in_part(part, lowAt, &low);
    ES_create_point_in_part(part, highAt, &high);
    ES_create_point_in_part(part, topAt, &top);
    ES_create_point_in_part(part, outAt, &out);
    UPDATE_do_update();
    const auto* protectionBefore = JAUTL_UPDATE__ask_update_protection();

    tag_t d = NULL_TAG;
    ASSERT_EQ(X5JA_DIRECTION_COLLECTION_create_direction_two_points(part, low, high, kWithin, &d), 0);
    testsupport::ExpectNear3(DIRR_ask_point(d), 1, 2, 3, 1e-12);
    testsupport::ExpectNear3(DIRR_ask_direction(d), 0, 0, 1, 1e-12);
    ASSERT_EQ(X4JA_DIRECTION_COLLECTION_create_direction_two_routing_control_points(part, high, low, kWithin, &d), 0);
    testsupport::ExpectNear3(DIRR_ask_direction(d), 0, 0, -1, 1e-12);
    ASSERT_EQ(X9JA_DIRECTION_COLLECTION_create_direction_axis_of_conic(part, arc, kReverse, kWithin, &d), 0);
    testsupport::ExpectNear3(DIRR_ask_direction(d), 0, 0, -1, 1e-12);
    const tag_t x = Plain(part, {0, 0, 0}, {1, 0, 0}), y = Plain(part, {0, 0, 0}, {0, 1, 0});
    ASSERT_EQ(X22JA_DIRECTION_COLLECTION_create_direction_two_directions(part, x, y, kWithin, &d), 0);
    testsupport::ExpectNear3(DIRR_ask_direction(d), 0, 0, 1, 1e-12);
    ASSERT_EQ(X11JA_DIRECTION_COLLECTION_create_direction_on_curve_at_point(
                  part, arc, top, JA_DIRECTION_on_curve_option_Tangent, kForward, kWithin, &d),
              0);
    testsupport::ExpectNear3(DIRR_ask_point(d), 0, 2, 0, 1e-12);
    testsupport::ExpectNear3(DIRR_ask_direction(d), -1, 0, 0, 1e-12);
    ASSERT_EQ(X24JA_DIRECTION_COLLECTION_create_direction_face_at_point(part, face, out, kReverse, kWithin, &d), 0);
    testsupport::ExpectNear3(DIRR_ask_point(d), 30, 0, 15, 1e-9);  // anchored at the given point
    testsupport::ExpectNear3(DIRR_ask_direction(d), -1, 0, 0, 1e-9);
    EXPECT_EQ(JAUTL_UPDATE__ask_update_protection(), protectionBefore);

    ASSERT_EQ(X19JA_DIRECTION_COLLECTION_create_direction_normal_to_surface(part, face, out, kForward, kWithin, &d), 0);
    testsupport::ExpectNear3(DIRR_ask_direction(d), 1, 0, 0, 1e-9);
    EXPECT_NE(JAUTL_UPDATE__ask_update_protection(), nullptr);
    ASSERT_EQ(UPDATE_do_update(), 0);

    // A creator's refusal is the call's result, with no direction.
    d = 7;
    EXPECT_EQ(X5JA_DIRECTION_COLLECTION_create_direction_two_points(part, low, low, kWithin, &d), 1520008);
    EXPECT_EQ(d, NULL_TAG);
}

// The kernel body of a face entity.
int BodyOf(tag_t face) {
    int body = 0;
    TK_FACE_ask_body(PX_ask_ptag_of_zw_eid(face), &body);
    return body;
}

// The kernel entities of a body made in the part.
std::vector<tag_t> Faces(tag_t part, int body) {
    PX_create_body_entities(part, body);
    std::vector<tag_t> faces;
    for (int f : testsupport::FacesOf(body)) faces.push_back(pxlook(f));
    return faces;
}

// Lines, datum axes, edges, planes and faces: a linear edge gives its line, a
// circular one its axis, a planar face its normal, a cylindrical face its axis;
// an edge or face of another kind is refused; a sense reverses.
TEST_F(DirectionAutomation, LinesEdgesPlanesAndFaces) {
    const double ends[6] = {1, 1, 1, 1, 4, 5};
    tag_t line = NULL_TAG;
    ES_create_line_in_part(part, ends, &line);
    tag_t d = NULL_TAG;
    ASSERT_EQ(X1JA_DIRECTION_COLLECTION_create_direction_line(part, line, kReverse, kWithin, &d), 0);
    testsupport::ExpectNear3(DIRR_ask_direction(d), 0, -0.6, -0.8, 1e-12);
    const tag_t axis = DAXIS_create_doubles(part, SO_update_within_modeling, {0, 0, 0}, {0, 0, 2});
    ASSERT_EQ(X3JA_DIRECTION_COLLECTION_create_direction_datum_axis(part, axis, kForward, kWithin, &d), 0);
    testsupport::ExpectNear3(DIRR_ask_direction(d), 0, 0, 1, 1e-12);
    // A datum-axis feature stands for its datum axis.
    const tag_t tilted = DAXIS_create_doubles(part, SO_update_within_modeling, {0, 0, 0}, {0, 3, 4});
    const tag_t feature = LINKED_FEATURE_create(part, 1, LINKED_FEATURE_datum_extract, "DATUM_AXIS");
    Orvo::OM::SetReferencedObject(LINKED_FEATURE_ask_parms(feature), Orvo::LINKED_FEATURE_PARMS::bodyAttId, tilted);
    ASSERT_EQ(JAX_DIRECTION_COLLECTION_create_direction_line(part, feature, kForward, kWithin, &d), 0);
    testsupport::ExpectNear3(DIRR_ask_direction(d), 0, 0.6, 0.8, 1e-12);
    // A datum-plane feature for its datum plane (normal X).
    MTX3_s axes;
    const double rows[9] = {0, 1, 0, 0, 0, 1, 1, 0, 0};
    std::copy(rows, rows + 9, axes.m);
    const tag_t datumPlane = DPLANE_create_doubles(part, SO_update_within_modeling, {1, 2, 3}, axes);
    const tag_t planeFeature = LINKED_FEATURE_create(part, 2, LINKED_FEATURE_datum_extract, "DATUM_PLANE");
    Orvo::OM::SetReferencedObject(LINKED_FEATURE_ask_parms(planeFeature), Orvo::LINKED_FEATURE_PARMS::bodyAttId,
                                  datumPlane);
    ASSERT_EQ(JAX_DIRECTION_COLLECTION_create_direction_datum_plane(part, planeFeature, kForward, kWithin, &d), 0);
    testsupport::ExpectNear3(DIRR_ask_direction(d), 1, 0, 0, 1e-12);

    // The quarter cylinder's straight edges run along Z, its arcs about Z.
    const tag_t face = testsupport::QuarterCylinderFace(part);
    ASSERT_NE(face, NULL_TAG);
    int straight = 0, circular = 0;
    for (int edge : testsupport::EdgesOf(BodyOf(face))) {
        ASSERT_EQ(X2JA_DIRECTION_COLLECTION_create_direction_edge(part, pxlook(edge), kForward, kWithin, &d), 0);
        EXPECT_NEAR(std::abs(DIRR_ask_direction(d).z), 1.0, 1e-12);
        // An arc's axis is anchored at its centre, a line on the cylinder.
        const Point3 anchor = DIRR_ask_point(d);
        (std::hypot(anchor.x, anchor.y) < 1e-12 ? circular : straight) += 1;
    }
    EXPECT_EQ(straight, 2);
    EXPECT_EQ(circular, 2);

    ASSERT_EQ(X6JA_DIRECTION_COLLECTION_create_direction_face(part, face, kReverse, kWithin, &d), 0);
    testsupport::ExpectNear3(DIRR_ask_direction(d), 0, 0, -1, 1e-12);
    const tag_t flat = Faces(part, testsupport::SolidBlockMm(10)).front();
    ASSERT_EQ(X6JA_DIRECTION_COLLECTION_create_direction_face(part, flat, kForward, kWithin, &d), 0);
    const Vector3 normal = DIRR_ask_direction(d);  // along one of the block's axes
    EXPECT_NEAR(std::max({std::abs(normal.x), std::abs(normal.y), std::abs(normal.z)}), 1.0, 1e-12);
    const tag_t sphere = Faces(part, testsupport::SolidSphereMm(5)).front();
    EXPECT_EQ(X6JA_DIRECTION_COLLECTION_create_direction_face(part, sphere, kForward, kWithin, &d), 1520005);
    const int bsplineSheet = testsupport::BSplineSheet(0.01);
    PX_create_body_entities(part, bsplineSheet);
    const tag_t bsplineEdge = pxlook(testsupport::EdgesOf(bsplineSheet).front());
    EXPECT_EQ(X2JA_DIRECTION_COLLECTION_create_direction_edge(part, bsplineEdge, kForward, kWithin, &d), 1520004);
    EXPECT_EQ(d, NULL_TAG);
    // A curve that is no solid edge is judged by its own evaluator: a line runs
    // along itself, an arc gives its axis.
    ASSERT_EQ(X2JA_DIRECTION_COLLECTION_create_direction_edge(part, line, kForward, kWithin, &d), 0);
    testsupport::ExpectNear3(DIRR_ask_direction(d), 0, 0.6, 0.8, 1e-12);
    ASSERT_EQ(X2JA_DIRECTION_COLLECTION_create_direction_edge(part, Arc(), kForward, kWithin, &d), 0);
    EXPECT_NEAR(std::abs(DIRR_ask_direction(d).z), 1.0, 1e-12);

    const Point3 at{0, 0, 3};
    const Vector3 along{0, 1, 0};
    tag_t plane = NULL_TAG;
    ASSERT_EQ(X0JA_PLANE_COLLECTION_create_plane(part, &at, &along, kWithin, &plane), 0);
    ASSERT_EQ(X7JA_DIRECTION_COLLECTION_create_direction_base_plane(part, plane, kForward, kWithin, &d), 0);
    testsupport::ExpectNear3(DIRR_ask_direction(d), 0, 1, 0, 1e-12);
}

// The selection functions journal the overload that fits the object; an object
// that fits none is made unjournalled after a note.
TEST_F(DirectionAutomation, SelectionFunctionsJournalTheFittingOverload) {
    const double ends[6] = {0, 0, 0, 3, 0, 0};
    tag_t line = NULL_TAG;
    ES_create_line_in_part(part, ends, &line);
    const tag_t axis = DAXIS_create_doubles(part, SO_update_within_modeling, {0, 0, 0}, {0, 2, 0});
    const tag_t face = testsupport::QuarterCylinderFace(part);
    const tag_t edge = pxlook(testsupport::EdgesOf(BodyOf(face)).front());
    const Point3 at{0, 0, 3};
    const Vector3 along{1, 0, 0};
    tag_t plane = NULL_TAG;
    ASSERT_EQ(X0JA_PLANE_COLLECTION_create_plane(part, &at, &along, kWithin, &plane), 0);
    const tag_t arc = Arc();
    const double rows3[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, origin[3] = {0, 0, 0};
    const tag_t sketch = SKET_create_sketch(part, SKET_TYPE_solved, rows3, origin);
    using Select = int (*)(tag_t, tag_t, int, JA_SMART_OBJECT_update_option, tag_t*);
    const struct {
        Select select;
        tag_t object;
        const char* recorded;  // the input the journal names
    } rows[] = {
        {JAUTL_DIRECTION_COLLECTION_create_direction_linear_object, line, "in line tag Line"},
        {JAUTL_DIRECTION_COLLECTION_create_direction_linear_object, edge, "in edge tag IBaseCurve"},
        {JAUTL_DIRECTION_COLLECTION_create_direction_linear_object, axis, "in datumAxis tag DatumAxis"},
        {JAUTL_DIRECTION_COLLECTION_create_direction_planar_object, face, "in face tag IParameterizedSurface"},
        {JAUTL_DIRECTION_COLLECTION_create_direction_planar_object, plane, "in plane tag IBasePlane"},
        {JAUTL_DIRECTION_COLLECTION_create_direction_planar_object, sketch, "in plane tag Sketch"},
        {JAUTL_DIRECTION_COLLECTION_create_direction_axis_of_conical_obj, arc, "in conic tag Conic"},
        {JAUTL_DIRECTION_COLLECTION_create_direction_axis_of_conical_obj, edge, "in edge tag IBaseCurve"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.recorded);
        tag_t d = NULL_TAG;
        const std::string journal = testsupport::Journaled(
            [&] { EXPECT_EQ(row.select(part, row.object, kForward, kWithin, &d), 0); });
        EXPECT_NE(d, NULL_TAG);
        EXPECT_NE(journal.find(row.recorded), std::string::npos) << journal;
    }
    // A point is none of these: nothing journaled, the implementation's refusal.
    const double xyz[3] = {1, 1, 1};
    tag_t point = NULL_TAG;
    ES_create_point_in_part(part, xyz, &point);
    tag_t d = 7;
    int code = 0;
    const std::string journal = testsupport::Journaled(
        [&] { code = JAUTL_DIRECTION_COLLECTION_create_direction_linear_object(part, point, kForward, kWithin, &d); });
    EXPECT_EQ(journal.find("CreateDirection"), std::string::npos) << journal;
    EXPECT_NE(code, 0);
    EXPECT_EQ(d, NULL_TAG);
}

// Every kind the selection functions name reaches its overload, journalled as
// that overload records it, even where the overload then refuses the object: a
// datum plane is a base plane, an analysis face or one the topology factory
// counts as a face a face, an entity of the sketch type a sketch, and a curve
// the topology factory counts as an edge an edge. A
// datum-axis or datum-plane feature fits no overload: it is made unjournalled,
// sense and all.
TEST_F(DirectionAutomation, SelectionFunctionsRouteEveryKindTheyName) {
    MTX3_s axes;
    const double rows[9] = {0, 1, 0, 0, 0, 1, 1, 0, 0};
    std::copy(rows, rows + 9, axes.m);
    const tag_t datumPlane = DPLANE_create_doubles(part, SO_update_within_modeling, {1, 2, 3}, axes);
    const tag_t analysisFace = testsupport::TypedEntity<31>::Create(part, 9);
    const tag_t sketchTyped = testsupport::TypedEntity<134>::Create(part);
    constexpr int kFactoryEdgeType = 912;
    static const bool registered = [] {
        Orvo::Geometry::Factory::RegisterEdgeFactoryHandler(
            kFactoryEdgeType, 0,
            [](tag_t, MTX4_s* const, Orvo::Geometry::Factory::QueryMode) -> Orvo::Geometry::IEdge* { return nullptr; });
        return true;
    }();
    ASSERT_TRUE(registered);
    const tag_t factoryEdge = testsupport::TypedEntity<kFactoryEdgeType>::Create(part);
    const tag_t factoryFace = testsupport::FaceWithoutInterface(part);
    using Select = int (*)(tag_t, tag_t, int, JA_SMART_OBJECT_update_option, tag_t*);
    const struct {
        Select select, overload;
        tag_t object;
    } routed[] = {
        {JAUTL_DIRECTION_COLLECTION_create_direction_planar_object,
         X7JA_DIRECTION_COLLECTION_create_direction_base_plane, datumPlane},
        {JAUTL_DIRECTION_COLLECTION_create_direction_planar_object, X6JA_DIRECTION_COLLECTION_create_direction_face,
         analysisFace},
        {JAUTL_DIRECTION_COLLECTION_create_direction_planar_object, X6JA_DIRECTION_COLLECTION_create_direction_face,
         factoryFace},
        {JAUTL_DIRECTION_COLLECTION_create_direction_planar_object, X8JA_DIRECTION_COLLECTION_create_direction_sketch,
         sketchTyped},
        {JAUTL_DIRECTION_COLLECTION_create_direction_linear_object, X2JA_DIRECTION_COLLECTION_create_direction_edge,
         factoryEdge},
        {JAUTL_DIRECTION_COLLECTION_create_direction_axis_of_conical_obj,
         X2JA_DIRECTION_COLLECTION_create_direction_edge, factoryEdge},
    };
    for (const auto& row : routed) {
        SCOPED_TRACE(row.object);
        tag_t d = NULL_TAG;
        int selected = -1, direct = -1;
        const std::string viaSelection = testsupport::Journaled(
            [&] { selected = row.select(part, row.object, kReverse, kWithin, &d); });
        // A refused call makes nothing, so both journals name the same objects.
        if (selected != 0) {
            const std::string viaOverload = testsupport::Journaled(
                [&] { direct = row.overload(part, row.object, kReverse, kWithin, &d); });
            EXPECT_EQ(viaSelection, viaOverload);
            EXPECT_EQ(selected, direct);
        } else {
            EXPECT_NE(viaSelection.find("in plane tag IBasePlane"), std::string::npos) << viaSelection;
            testsupport::ExpectNear3(DIRR_ask_direction(d), -1, 0, 0, 1e-12);
        }
    }

    // Features stand for their datums, unjournalled, forward and reversed.
    const tag_t tilted = DAXIS_create_doubles(part, SO_update_within_modeling, {0, 0, 0}, {0, 3, 4});
    const tag_t axisFeature = LINKED_FEATURE_create(part, 1, LINKED_FEATURE_datum_extract, "DATUM_AXIS");
    Orvo::OM::SetReferencedObject(LINKED_FEATURE_ask_parms(axisFeature), Orvo::LINKED_FEATURE_PARMS::bodyAttId, tilted);
    const tag_t planeFeature = LINKED_FEATURE_create(part, 2, LINKED_FEATURE_datum_extract, "DATUM_PLANE");
    Orvo::OM::SetReferencedObject(LINKED_FEATURE_ask_parms(planeFeature), Orvo::LINKED_FEATURE_PARMS::bodyAttId,
                                  datumPlane);
    const struct {
        Select select;
        tag_t feature;
        Vector3 forward;
    } features[] = {
        {JAUTL_DIRECTION_COLLECTION_create_direction_linear_object, axisFeature, {0, 0.6, 0.8}},
        {JAUTL_DIRECTION_COLLECTION_create_direction_planar_object, planeFeature, {1, 0, 0}},
    };
    for (const auto& row : features) {
        for (const int sense : {kForward, kReverse}) {
            SCOPED_TRACE(testing::Message() << row.feature << " sense " << sense);
            tag_t d = NULL_TAG;
            const std::string journal = testsupport::Journaled(
                [&] { EXPECT_EQ(row.select(part, row.feature, sense, kWithin, &d), 0); });
            EXPECT_EQ(journal.find("CreateDirection"), std::string::npos) << journal;
            const double sign = sense == kForward ? 1 : -1;
            testsupport::ExpectNear3(DIRR_ask_direction(d), sign * row.forward.x, sign * row.forward.y,
                                     sign * row.forward.z, 1e-12);
        }
    }
    // What no conic overload takes is refused as the axis-of-conic creator refuses it.
    const double xyz[3] = {1, 1, 1};
    tag_t point = NULL_TAG, d = NULL_TAG;
    ES_create_point_in_part(part, xyz, &point);
    const int refused = testsupport::CodeOf(
        [&] { JAX_DIRECTION_COLLECTION_create_direction_axis_of_conic(part, point, kReverse, kWithin, &d); });
    EXPECT_NE(refused, 0);
    EXPECT_EQ(JAUTL_DIRECTION_COLLECTION_create_direction_axis_of_conical_obj(part, point, kReverse, kWithin, &d),
              refused);
}

// An object no overload takes is noted with its class name before the
// implementation makes it, unjournalled.
TEST_F(DirectionAutomation, AnUnjournalledCreationIsNotedWithTheObjectsClass) {
    const double xyz[3] = {1, 1, 1};
    tag_t point = NULL_TAG, d = NULL_TAG;
    ES_create_point_in_part(part, xyz, &point);
    testsupport::LogCapture log;
    JAUTL_DIRECTION_COLLECTION_create_direction_planar_object(part, point, kForward, kWithin, &d);
    const std::string name = OM_ask_class_name(TAG_ask_pointer_of_tag(point)->GetClassId());
    EXPECT_NE(log.Text().find("Creation of direction type " + name + " is not being journaled"), std::string::npos)
        << log.Text();
}

// A plain direction along the vector: what the analysis application answers
// for each of its creators below, told apart by the vector.
tag_t MadeAlong(tag_t part, const Vector3& along) {
    return DIRR_create_doubles(part, SO_update_within_modeling, Point3{0, 0, 0}, along);
}

// Edges and faces of the analysis application are told apart by the kinds it
// answers: edges of kind 1 are lines, of kinds 2 and 3 conics; faces of kind 2
// planes, of kind 3 cylinders; any other kind is refused. Each then reaches
// the application's own creator of that direction.
TEST_F(DirectionAutomation, AnalysisEdgesAndFacesByTheApplicationsKinds) {
    static int kind = 0;
    CAEGEOM_UTILITY_funcs_s application{};
    application.edge_ask_type = [](tag_t, double*, double*, double*, double*) { return kind; };
    application.face_ask_type = [](tag_t, double*, double*, double*, double*) { return kind; };
    application.dirr_create_line = [](tag_t in, SO_update_option_t, tag_t, bool) { return MadeAlong(in, {1, 0, 0}); };
    application.dirr_create_axis_of_conic = [](tag_t in, SO_update_option_t, tag_t, bool) {
        return MadeAlong(in, {0, 1, 0});
    };
    application.dirr_create_plane = [](tag_t in, SO_update_option_t, tag_t, bool) { return MadeAlong(in, {0, 0, 1}); };
    application.dirr_create_axis_of_surface = [](tag_t in, SO_update_option_t, tag_t, bool) {
        return MadeAlong(in, {-1, 0, 0});
    };
    CAEGEOM_UTILITY_register_funcs(application);
    const tag_t edge = testsupport::TypedEntity<31>::Create(part, 3);
    const tag_t face = testsupport::TypedEntity<31>::Create(part, 9);
    const struct {
        bool ofFace;
        int kind;
        int code;
        Vector3 along;  // which of the application's creators made it
    } rows[] = {
        {false, 1, 0, {1, 0, 0}}, {false, 2, 0, {0, 1, 0}}, {false, 3, 0, {0, 1, 0}}, {false, 4, 1520004, {}},
        {true, 2, 0, {0, 0, 1}},  {true, 3, 0, {-1, 0, 0}}, {true, 1, 1520005, {}},   {true, 4, 1520005, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << (row.ofFace ? "face" : "edge") << " of kind " << row.kind);
        kind = row.kind;
        tag_t d = 7;
        const int code = testsupport::CodeOf([&] {
            row.ofFace ? JAX_DIRECTION_COLLECTION_create_direction_face(part, face, kForward, kWithin, &d)
                       : JAX_DIRECTION_COLLECTION_create_direction_edge(part, edge, kForward, kWithin, &d);
        });
        EXPECT_EQ(code, row.code);
        if (row.code == 0)
            testsupport::ExpectNear3(DIRR_ask_direction(d), row.along.x, row.along.y, row.along.z, 0.0);
        else
            EXPECT_EQ(d, NULL_TAG);
    }
    CAEGEOM_UTILITY_register_funcs(CAEGEOM_UTILITY_funcs_s{});
}

// In a partly loaded part each creator with a guard asks for update protection
// under its own name, the first input that lies there deciding; in a fully
// loaded part none asks. The direction at a face point asks for none.
TEST_F(DirectionAutomation, GuardsAskProtectionUnderTheirNames) {
    const double ends[6] = {0, 0, 0, 3, 4, 0}, lowAt[3] = {0, 0, 0}, highAt[3] = {0, 0, 5}, outAt[3] = {30, 0, 15};
    tag_t line = NULL_TAG, low = NULL_TAG, high = NULL_TAG, out = NULL_TAG;
    ES_create_line_in_part(part, ends, &line);
    ES_create_point_in_part(part, lowAt, &low);
    ES_create_point_in_part(part, highAt, &high);
    ES_create_point_in_part(part, outAt, &out);
    const tag_t face = testsupport::QuarterCylinderFace(part);
    const tag_t flat = Faces(part, testsupport::SolidBlockMm(10)).front();
    const tag_t arc = Arc(), half = Scalar(0.5), zero = Scalar(0.0);
    const tag_t x = Plain(part, {0, 0, 0}, {1, 0, 0}), y = Plain(part, {0, 0, 0}, {0, 1, 0});
    const tag_t onLine = POINT_create_on_curve(part, SO_update_within_modeling, line, half, false);
    const tag_t onFace = POINT_create_on_surface(part, SO_update_within_modeling, face, zero, half);
    const double v[3] = {0, 0, 2};
    const tag_t vectorExp = OM_ask_object_tag(EXP_kq_create_vector_exp(part, v));
    const auto tangent = JA_DIRECTION_on_curve_option_Tangent;
    const auto normal = JA_DIRECTION_on_face_option_Normal;
    tag_t d = NULL_TAG;
    const std::string create = "JAX_DIRECTION_COLLECTION_create_direction";
    UPDATE_log_entity_changed(line);  // an update that runs ends the protection earlier calls asked for
    ASSERT_EQ(UPDATE_do_update(), 0);
    testsupport::ExpectUpdateProtection(
        part, line,
        {
            {[&] { return X1JA_DIRECTION_COLLECTION_create_direction_line(part, line, kForward, kWithin, &d); },
             "JAX_DIRECTION_COLLECTION__create_direction_linear_object"},
            {[&] { return X5JA_DIRECTION_COLLECTION_create_direction_two_points(part, low, high, kWithin, &d); },
             "JAX_DIRECTION_COLLECTION_create_direction_two_points"},
            {[&] { return X6JA_DIRECTION_COLLECTION_create_direction_face(part, face, kForward, kWithin, &d); },
             "JAX_DIRECTION_COLLECTION_create_direction_face"},
            {[&] { return X6JA_DIRECTION_COLLECTION_create_direction_face(part, flat, kForward, kWithin, &d); },
             "JAX_DIRECTION_COLLECTION__create_direction_planar_object"},
            {[&] { return X9JA_DIRECTION_COLLECTION_create_direction_axis_of_conic(part, arc, kForward, kWithin, &d); },
             "JAX_DIRECTION_COLLECTION_create_direction_axis_of_conic"},
            {[&] {
                 return X10JA_DIRECTION_COLLECTION_create_direction_on_curve(part, arc, half, tangent, kForward,
                                                                             kWithin, &d);
             },
             "JAX_DIRECTION_COLLECTION_create_direction_on_curve"},
            {[&] {
                 return X11JA_DIRECTION_COLLECTION_create_direction_on_curve_at_point(part, line, onLine, tangent,
                                                                                      kForward, kWithin, &d);
             },
             "JAX_DIRECTION_COLLECTION_create_direction_on_curve_at_point"},
            {[&] {
                 return XJA_DIRECTION_COLLECTION_create_direction_on_point_parent_curve(part, onLine, NULL_TAG, tangent,
                                                                                        kForward, kWithin, &d);
             },
             "JAX_DIRECTION_COLLECTION_create_direction_on_point_parent_curve"},
            {[&] { return X13JA_DIRECTION_COLLECTION_create_direction(part, face, zero, half, kForward, kWithin, &d); },
             create},
            {[&] {
                 return X14JA_DIRECTION_COLLECTION_create_direction(part, face, zero, half, false, normal, NULL_TAG,
                                                                    kForward, kWithin, &d);
             },
             create},
            {[&] {
                 return X15JA_DIRECTION_COLLECTION_create_direction(part, face, zero, half, false, Scalar(90.0),
                                                                    kForward, kWithin, &d);
             },
             create},
            {[&] {
                 return X16JA_DIRECTION_COLLECTION_create_direction(part, onFace, face, normal, NULL_TAG, kForward,
                                                                    kWithin, &d);
             },
             create},
            {[&] { return X17JA_DIRECTION_COLLECTION_create_direction(part, x, NULL_TAG, kWithin, &d); }, create},
            {[&] { return X22JA_DIRECTION_COLLECTION_create_direction_two_directions(part, x, y, kWithin, &d); },
             "JAX_DIRECTION_COLLECTION_create_direction_two_directions"},
            {[&] {
                 return X23JA_DIRECTION_COLLECTION_create_direction_exp_vector(part, onLine, vectorExp, kForward,
                                                                               kWithin, &d);
             },
             "JAX_DIRECTION_COLLECTION_create_direction_exp_vector"},
            {[&] {
                 return X24JA_DIRECTION_COLLECTION_create_direction_face_at_point(part, face, out, kForward, kWithin,
                                                                                  &d);
             },
             "none"},
        });
}

// Directions at a point on its parent curve and on a face, and along a vector
// expression; an expression that is no vector expression, or none, is refused.
TEST_F(DirectionAutomation, AtPointsOnCurvesAndFacesAndAlongVectorExpressions) {
    const double ends[6] = {0, 0, 0, 3, 4, 0};
    tag_t line = NULL_TAG;
    ES_create_line_in_part(part, ends, &line);
    const tag_t onLine = POINT_create_on_curve(part, SO_update_within_modeling, line, Scalar(0.5), false);
    tag_t d = NULL_TAG;
    // The point's parent curve, found or given.
    for (const tag_t curve : {NULL_TAG, line}) {
        ASSERT_EQ(XJA_DIRECTION_COLLECTION_create_direction_on_point_parent_curve(
                      part, onLine, curve, JA_DIRECTION_on_curve_option_Tangent, kForward, kWithin, &d),
                  0);
        testsupport::ExpectNear3(DIRR_ask_direction(d), 0.6, 0.8, 0, 1e-12);
    }

    const tag_t face = testsupport::QuarterCylinderFace(part);
    const tag_t onFace = POINT_create_on_surface(part, SO_update_within_modeling, face, Scalar(0.0), Scalar(0.5));
    ASSERT_EQ(X16JA_DIRECTION_COLLECTION_create_direction(part, onFace, face, JA_DIRECTION_on_face_option_Normal,
                                                          NULL_TAG, kForward, kWithin, &d),
              0);
    const Vector3 normal = DIRR_ask_direction(d);  // radial at angle 0: along X
    EXPECT_NEAR(std::abs(normal.x), 1.0, 1e-9);
    // The same by the face's u and v, and reversed.
    ASSERT_EQ(X14JA_DIRECTION_COLLECTION_create_direction(part, face, Scalar(0.0), Scalar(0.5), false,
                                                          JA_DIRECTION_on_face_option_Normal, NULL_TAG, kForward,
                                                          kWithin, &d),
              0);
    testsupport::ExpectNear3(DIRR_ask_direction(d), normal.x, normal.y, normal.z, 1e-12);
    ASSERT_EQ(X14JA_DIRECTION_COLLECTION_create_direction(part, face, Scalar(0.0), Scalar(0.5), false,
                                                          JA_DIRECTION_on_face_option_Normal, NULL_TAG, kReverse,
                                                          kWithin, &d),
              0);
    testsupport::ExpectNear3(DIRR_ask_direction(d), -normal.x, -normal.y, -normal.z, 1e-12);
    // The normal by fractions: u = 0.5 of the quarter is 45 degrees round.
    ASSERT_EQ(X13JA_DIRECTION_COLLECTION_create_direction(part, face, Scalar(0.5), Scalar(0.5), kForward, kWithin, &d),
              0);
    const Vector3 half = DIRR_ask_direction(d);
    EXPECT_NEAR(std::abs(half.x), M_SQRT1_2, 1e-9);
    EXPECT_NEAR(std::abs(half.y), M_SQRT1_2, 1e-9);
    // Every overload by u and v keeps them in order, with its option and section.
    const tag_t u = Scalar(0.25), w = Scalar(0.75), angle = Scalar(30);
    const struct {
        std::function<int(tag_t*)> create;
        int option;
        tag_t section;
    } byUv[] = {
        {[&](tag_t* out) {
             return X13JA_DIRECTION_COLLECTION_create_direction(part, face, u, w, kForward, kWithin, out);
         },
         DIRR_ON_SURF_NORMAL, NULL_TAG},
        {[&](tag_t* out) {
             return X14JA_DIRECTION_COLLECTION_create_direction(
                 part, face, u, w, false, JA_DIRECTION_on_face_option_IsoV, NULL_TAG, kForward, kWithin, out);
         },
         DIRR_ON_SURF_V, NULL_TAG},
        {[&](tag_t* out) {
             return X15JA_DIRECTION_COLLECTION_create_direction(part, face, u, w, false, angle, kForward, kWithin, out);
         },
         DIRR_ON_SURF_SECTION, angle},
    };
    for (const auto& row : byUv) {
        SCOPED_TRACE(row.option);
        ASSERT_EQ(row.create(&d), 0);
        tag_t onFaceOf = NULL_TAG, uv[2] = {};
        DIRR_ask_on_surface(d, &onFaceOf, uv);
        EXPECT_EQ(onFaceOf, face);
        EXPECT_EQ(uv[0], u);
        EXPECT_EQ(uv[1], w);
        int option = -1;
        ASSERT_TRUE(DIRR_ask_on_surface_type(d, &option));
        EXPECT_EQ(option, row.option);
        tag_t section = 7;
        DIRR_ask_on_surf_section(d, &section);
        EXPECT_EQ(section, row.section);
    }

    const double v[3] = {0, 0, 2};
    const tag_t vectorExp = OM_ask_object_tag(EXP_kq_create_vector_exp(part, v));
    ASSERT_EQ(X23JA_DIRECTION_COLLECTION_create_direction_exp_vector(part, onLine, vectorExp, kReverse, kWithin, &d),
              0);
    testsupport::ExpectNear3(DIRR_ask_direction(d), 0, 0, -1, 1e-12);
    const tag_t plainExp = EXP_create_exp_tag(part, "k = 2");
    EXPECT_EQ(X23JA_DIRECTION_COLLECTION_create_direction_exp_vector(part, onLine, plainExp, kForward, kWithin, &d),
              JA_ERR_GENERAL);
    EXPECT_EQ(d, NULL_TAG);
    // No expression at all is refused the same way, nothing made.
    EXPECT_EQ(X23JA_DIRECTION_COLLECTION_create_direction_exp_vector(part, onLine, NULL_TAG, kForward, kWithin, &d),
              JA_ERR_GENERAL);
    EXPECT_EQ(d, NULL_TAG);
}

TEST_F(DirectionAutomation, ASessionReplaysIntoAFreshPartAsRecorded) {
    const std::string original = testsupport::Journaled([&] {
        const Point3 centre{0, 0, 0};
        const Vector3 x{1, 0, 0}, y{0, 1, 0};
        tag_t arc = NULL_TAG, t = NULL_TAG, tangent = NULL_TAG, plain = NULL_TAG, extract = NULL_TAG,
              reversed = NULL_TAG;
        X7JA_CURVES_create_arc(part, &centre, &x, &y, 2.0, 0.0, M_PI, &arc);
        X0JA_SCALAR_COLLECTION_create_scalar(part, 0.25, JA_SCALAR_dimensionality_type_None, kWithin, &t);
        X10JA_DIRECTION_COLLECTION_create_direction_on_curve(part, arc, t, JA_DIRECTION_on_curve_option_Normal,
                                                             kForward, kWithin, &tangent);
        X0JA_DIRECTION_COLLECTION_create_direction(part, &centre, &y, kWithin, &plain);
        X17JA_DIRECTION_COLLECTION_create_direction(part, plain, NULL_TAG, kWithin, &extract);
        X20JA_DIRECTION_COLLECTION_create_direction_reverse(part, tangent, kWithin, &reversed);
        const Point3 moved{3, 3, 3};
        XJA_DIRECTION_set_origin(plain, &moved);
        XJA_DIRECTION_set_vector(plain, &x);
        bool success = false;
        XJA_DIRECTION_reverse_direction(tangent, &success);
        int sense = 0;
        XJA_DIRECTION_get_sense(tangent, &sense);
        Vector3 v{};
        XJA_DIRECTION_get_vector(tangent, &v);
        Point3 o{};
        XJA_DIRECTION_get_origin(extract, &o);
    });
    EXPECT_NE(original.find("reverseDirection"), std::string::npos) << original;
    const tag_t fresh = testsupport::NewPart("direction_fresh");
    const auto [result, replayed] = testsupport::ReplayRecorded(original, fresh);
    EXPECT_TRUE(result.ok) << result.failure << " at line " << result.failedLine << "\n" << original;
    EXPECT_EQ(replayed, original);
    std::vector<tag_t> walked;
    JAUTL_enum_state_s state{};
    for (tag_t d = NULL_TAG; XJA_DirectionCollection_enumerate(fresh, &d, &state) == 0 && d != NULL_TAG;)
        walked.push_back(d);
    ASSERT_EQ(walked.size(), 4u);
    testsupport::ExpectNear3(DIRR_ask_point(walked[1]), 3, 3, 3, 0.0);
    EXPECT_TRUE(DIRR_is_flipped(walked[0]));
    PART_close(fresh);
}

}  // namespace
