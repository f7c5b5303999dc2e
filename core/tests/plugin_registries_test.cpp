// The plug-in registries: first-wins measurement records, the replaceable analysis
// table, the answers of missing callbacks, argument passing of the forwarders, the
// analysis-input test and the reference data of analysis faces.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "core/caegeom_utility.h"
#include "core/geom_reg.h"
#include "testsupport/entities.h"
#include "testsupport/errors.h"
#include "testsupport/fresh_process.h"
#include "testsupport/log.h"
#include "testsupport/occurrences.h"
#include "testsupport/part.h"

using testsupport::CodeOf;
using testsupport::TypedEntity;

namespace {

// ---- Facet and lightweight records ---------------------------------------------------

int g_facetCalls = 0;
// Counts the questions put to IsFacetBody, so a test can tell an object accepted by its type from
// one that had to be asked about.
int g_isFacetBodyCalls = 0;
// What MeasureWithTransform answers next. The forwarder turns true into status 0 and false into
// status 1.
bool g_transformAnswer = true;
// The objects and transforms the last transformed measurement was handed.
std::vector<tag_t> g_transformTags;
// Addresses, not contents: the comparison with &t1 and &t2 holds only if the forwarder hands on
// the caller's own transforms rather than copies.
std::vector<const MTX4_s*> g_transforms;

// Leaves the points alone and marks the first record twice over: status 7 and distance 1.5 must
// both come back through the forwarder.
int MeasureA(tag_t, tag_t, double*, double* distance) {
    *distance = 1.5;
    return 7;
}
// The rival of MeasureA. It would answer 99, so a 7 after both registrations shows that the second
// record was refused.
int MeasureB(tag_t, tag_t, double*, double*) { return 99; }
// Notes what it was handed and in which order, then answers whatever the test has set. The points
// are ignored, since only the routing of the arguments and the translation of the answer are under
// test.
bool MeasureWithTransform(tag_t first, tag_t second, double*, MTX4_s* firstTransform, MTX4_s* secondTransform) {
    ++g_facetCalls;
    g_transformTags = {first, second};
    g_transforms = {firstTransform, secondTransform};
    return g_transformAnswer;
}
// Accepts no object, so a pair that is not of type 139 on both sides reaches MeasureWithTransform
// only if the forwarder skips this question.
bool IsFacetBody(tag_t) {
    ++g_isFacetBodyCalls;
    return false;
}
bool g_availInputsZero = false;  // whether the last call was handed zeroed outputs
// Reads its outputs before it overwrites them, to learn whether the forwarder cleared them first.
// The numbers 11, 33 and 44 differ so that a test can tell which output a narrower query picked
// out.
bool HasAvailSolid(tag_t, unsigned* a, bool* b, unsigned* c, unsigned* d, bool* e) {
    g_availInputsZero = *a == 0 && !*b && *c == 0 && *d == 0 && !*e;
    *a = 11;
    *b = true;
    *c = 33;
    *d = 44;
    *e = true;
    return true;
}
// Echoes the flag, so a true answer shows both that this callback ran and that the flag arrived.
bool ShouldMeasureLightweight(bool flag, tag_t, tag_t) { return flag; }
// Belongs to the second lightweight record. If that record replaced the first, the answer for a
// true flag would turn false.
bool NeverLightweight(bool, tag_t, tag_t) { return false; }
// Writes only the distance; the tags and both point arrays are ignored.
bool MinDistance(tag_t, double*, tag_t, double*, double* distance) {
    *distance = 2.5;
    return true;
}

// The records are registered once per process: this one test walks through the
// unregistered state, the first registration and a refused second one.
TEST(MeasurementRecords, UnregisteredAnswersThenFirstRegistrationWins) {
    // Six values give room for two points of three coordinates each.
    double points[6] = {};
    double distance = 0.0;
    {
        // Above checking level 0 a forwarder asserts the registration of its record.
        testsupport::CheckingLevel checking(1);
        // Targets for the five outputs of the has-avail query. Their values are not checked in
        // this block, because the call is expected to raise before it answers.
        unsigned a = 0, c = 0, d = 0;
        bool b = false, e = false;
        // One call for each forwarder. They sit in a list so that each runs under its own CodeOf,
        // and a forwarder that fails to assert does not keep the others from being checked. The
        // lambdas capture locals by reference, which works because the list dies before those
        // locals do.
        for (const auto& call : std::vector<std::function<void()>>{
                 [&] { GEOM_REG_FACET_measure_distance(2, 3, points, &distance); },
                 [&] { GEOM_REG_FACET_measure_distance_with_transform(2, 3, points, nullptr, nullptr); },
                 [&] { GEOM_REG_FACET_has_avail_solid(2, &a, &b, &c, &d, &e); },
                 [&] { GEOM_REG_MEASURE_UTILS_should_measure_lightweight(true, 2, 3); },
                 [&] { GEOM_REG_MEASURE_UTILS_compute_min_distance_for_lightweight(2, points, 3, points, &distance); }})
            EXPECT_EQ(CodeOf(call), Orvo::Error::kAssertionFailedCode);
    }
    {
        // At level 0 nothing is asserted. No registration: the answers of a failed
        // measurement, not a call through null.
        testsupport::CheckingLevel checking(0);
        EXPECT_EQ(GEOM_REG_FACET_measure_distance(2, 3, points, &distance), 1);
        // Starts at 5 so that the 0 expected below can only have been written by the forwarder,
        // even though it has no callback to ask.
        unsigned solid = 5;
        EXPECT_FALSE(GEOM_REG_FACET_has_loaded_solid(2, &solid));
        EXPECT_EQ(solid, 0u);
        EXPECT_FALSE(GEOM_REG_MEASURE_UTILS_should_measure_lightweight(true, 2, 3));
        EXPECT_FALSE(GEOM_REG_MEASURE_UTILS_compute_min_distance_for_lightweight(2, points, 3, points, &distance));
    }

    // The initialisers follow the member order of the record: distance, distance with transforms,
    // facet-body question, available solid. Reordering the members would need the same change
    // here.
    GEOM_REG_data_s first{MeasureA, MeasureWithTransform, IsFacetBody, HasAvailSolid};
    GEOM_REG_data_s second{MeasureB, nullptr, nullptr, nullptr};
    GEOM_REG_register(&first);
    // The refusal is silent as far as this test goes: no error is expected, and only the answers
    // that follow show which record is in force.
    GEOM_REG_register(&second);
    EXPECT_EQ(GEOM_REG_FACET_measure_distance(2, 3, points, &distance), 7);
    EXPECT_EQ(distance, 1.5);

    unsigned solid = 0, occurrence = 0;
    // The loaded-solid query is the has-avail callback with one output picked out: 44 is the
    // fourth output of HasAvailSolid. The occurrence query below takes the first one, 11.
    EXPECT_TRUE(GEOM_REG_FACET_has_loaded_solid(2, &solid));
    EXPECT_EQ(solid, 44u);
    EXPECT_TRUE(g_availInputsZero);
    EXPECT_TRUE(GEOM_REG_FACET_has_loaded_solid_occurrence(2, &occurrence));
    EXPECT_EQ(occurrence, 11u);
    EXPECT_TRUE(g_availInputsZero);

    SOLIDSHAPE_REG_data_s lightweight{ShouldMeasureLightweight, MinDistance};
    SOLIDSHAPE_REG_data_s other{NeverLightweight, nullptr};
    SOLIDSHAPE_REG_register(&lightweight);
    // This record differs from the first in both members, so either lightweight check below would
    // fail if it took over.
    SOLIDSHAPE_REG_register(&other);
    EXPECT_TRUE(GEOM_REG_MEASURE_UTILS_should_measure_lightweight(true, 2, 3));
    EXPECT_TRUE(GEOM_REG_MEASURE_UTILS_compute_min_distance_for_lightweight(2, points, 3, points, &distance));
    EXPECT_EQ(distance, 2.5);

    // Two faceted bodies (type 139) are measured without asking is_facet_body.
    testsupport::ScratchPart scratch("core_registries_a.prt");
    const tag_t part = scratch.Tag();
    const tag_t body1 = TypedEntity<139>::Create(part), body2 = TypedEntity<139>::Create(part);
    MTX4_s t1{}, t2{};
    // The counts checked below are absolute, so they have to start from zero here.
    g_facetCalls = g_isFacetBodyCalls = 0;
    EXPECT_EQ(GEOM_REG_FACET_measure_distance_with_transform(body1, body2, points, &t1, &t2), 0);
    // Each object with its own transform, in order.
    EXPECT_EQ(g_transformTags, (std::vector<tag_t>{body1, body2}));
    EXPECT_EQ(g_transforms, (std::vector<const MTX4_s*>{&t1, &t2}));
    // Same objects, same route, but the callback now reports failure. The status must change from
    // 0 to 1 while the call count still goes up, to 2.
    g_transformAnswer = false;
    EXPECT_EQ(GEOM_REG_FACET_measure_distance_with_transform(body1, body2, points, &t1, &t2), 1);
    EXPECT_EQ(g_facetCalls, 2);
    EXPECT_EQ(g_isFacetBodyCalls, 0);
    // Other objects are tried only when is_facet_body accepts one of them.
    const tag_t plain = TypedEntity<140>::Create(part);
    // Set back to true so that the status 1 expected next cannot come from the callback. It has to
    // come from both objects being turned down.
    g_transformAnswer = true;
    EXPECT_EQ(GEOM_REG_FACET_measure_distance_with_transform(plain, body1, points, &t1, &t2), 1);
    // Still 2, so the measuring callback was not reached for this pair.
    EXPECT_EQ(g_facetCalls, 2);
    // Both objects were asked about, the type 139 body included: the type shortcut needs both
    // objects to be of that type, and a first refusal does not end the search.
    EXPECT_EQ(g_isFacetBodyCalls, 2);
    {
        // Registered: the forwarders pass their assertion; a null tag fails its own.
        testsupport::CheckingLevel checking(1);
        // The same call that raised at the start of this test, at the same checking level. Only
        // the registration in between makes it answer 7.
        EXPECT_EQ(GEOM_REG_FACET_measure_distance(2, 3, points, &distance), 7);
        EXPECT_TRUE(GEOM_REG_MEASURE_UTILS_should_measure_lightweight(true, 2, 3));
        EXPECT_EQ(GEOM_REG_FACET_measure_distance_with_transform(body1, body2, points, &t1, &t2), 0);
        EXPECT_EQ(CodeOf([&] { GEOM_REG_FACET_measure_distance_with_transform(NULL_TAG, body1, points, &t1, &t2); }),
                  Orvo::Error::kAssertionFailedCode);
        EXPECT_EQ(CodeOf([&] { GEOM_REG_FACET_measure_distance_with_transform(body1, NULL_TAG, points, &t1, &t2); }),
                  Orvo::Error::kAssertionFailedCode);
    }
    // At level 0 the null tag meets no assertion (what the host makes of it is its own).
    testsupport::CheckingLevel checking(0);
    // Rules out just the assertion code. Any other outcome passes, an error of another kind as
    // well as none.
    EXPECT_NE(CodeOf([&] { GEOM_REG_FACET_measure_distance_with_transform(NULL_TAG, body1, points, &t1, &t2); }),
              Orvo::Error::kAssertionFailedCode);
}

// A null record registers nothing, and a record whose callbacks are null answers as
// if they were missing. In a fresh process: the records register once.
TEST(MeasurementRecords, NullRecordsAndNullCallbacks) {
    // The test above has already filled both records for its own process, and a filled record
    // cannot be replaced or emptied. The unregistered state therefore exists again only in a new
    // process.
    testsupport::ExpectInFreshProcess([] {
        double points[6] = {};
        double distance = 0.0;
        GEOM_REG_register(nullptr);
        SOLIDSHAPE_REG_register(nullptr);
        // Stays at 1 to the end of the lambda. The later answers therefore also show that a record
        // full of nulls counts as registered, since an unregistered one would raise here.
        testsupport::CheckingLevel checking(1);
        // Still unregistered after the null record. Were the null taken as the first registration,
        // the empty records below would come too late.
        EXPECT_EQ(CodeOf([&] { GEOM_REG_FACET_measure_distance(2, 3, points, &distance); }),
                  Orvo::Error::kAssertionFailedCode);
        EXPECT_EQ(CodeOf([&] { GEOM_REG_MEASURE_UTILS_should_measure_lightweight(true, 2, 3); }),
                  Orvo::Error::kAssertionFailedCode);

        // Value initialisation leaves every callback null, which differs from having no record:
        // the assertion passes and each forwarder has to test its own callback.
        const GEOM_REG_data_s facet{};
        const SOLIDSHAPE_REG_data_s lightweight{};
        GEOM_REG_register(&facet);
        SOLIDSHAPE_REG_register(&lightweight);
        testsupport::ScratchPart scratch("core_registries_null.prt");
        const tag_t body1 = TypedEntity<139>::Create(scratch.Tag()), body2 = TypedEntity<139>::Create(scratch.Tag());
        const tag_t plain = TypedEntity<140>::Create(scratch.Tag());
        MTX4_s t1{}, t2{};
        EXPECT_EQ(GEOM_REG_FACET_measure_distance(body1, body2, points, &distance), 1);
        EXPECT_EQ(GEOM_REG_FACET_measure_distance_with_transform(body1, body2, points, &t1, &t2), 1);
        // With a type 140 object in the pair the forwarder would normally ask is_facet_body, so
        // this covers that null callback, where the call before covers the null measuring
        // callback.
        EXPECT_EQ(GEOM_REG_FACET_measure_distance_with_transform(plain, body1, points, &t1, &t2), 1);
        unsigned a = 0, c = 0, d = 0;
        bool b = false, e = false;
        EXPECT_FALSE(GEOM_REG_FACET_has_avail_solid(plain, &a, &b, &c, &d, &e));
        EXPECT_FALSE(GEOM_REG_MEASURE_UTILS_should_measure_lightweight(true, body1, body2));
        EXPECT_FALSE(
            GEOM_REG_MEASURE_UTILS_compute_min_distance_for_lightweight(body1, points, body2, points, &distance));
    });
}

// ---- The analysis table --------------------------------------------------------------------

std::vector<long long> g_args;  // arguments the last creator callback saw
int g_angleCalls = 0;
// Starts true, so the false expected later proves that Tangent ran and was handed false.
bool g_tangentFlag = true;
double g_faceDirection[3] = {0.0, 0.0, 1.0};
// The kind FaceType reports. The face test sets it before each query to steer which branch of the
// reference data is taken.
int g_faceKind = 5;

// Records the method as well, because the caller of the forwarder does not supply it: the test
// expects a 9 that the forwarder adds itself.
tag_t OnCurve(tag_t part, SO_update_option_t option, tag_t curve, tag_t scalar, int method) {
    g_args = {part, option, curve, scalar, method};
    return 500;
}
// The two centre callbacks differ only in their answers, 43 and 44, which tell the test which
// entry the forwarder chose.
tag_t CentreOf10(tag_t, SO_update_option_t, tag_t) { return 43; }
tag_t CentreOther(tag_t, SO_update_option_t, tag_t) { return 44; }
// The angle is cut to a whole number to fit the integer list, so tests should pass whole angles:
// 4.0 is recorded as 4.
tag_t Quadrant(tag_t part, tag_t arc, double angle, int zero) {
    g_args = {part, arc, static_cast<long long>(angle), zero};
    return 49;
}
// Takes the option last, unlike OnCurve, and records the arguments in the order they arrive, so
// that the reordering done by the forwarder can be checked.
tag_t Projected(tag_t part, tag_t face, tag_t point, SO_update_option_t option) {
    g_args = {part, face, point, option};
    return 51;
}
// Mostly used for its presence: the queries of entries 7 to 10 are answered only if this entry is
// filled.
void Midpoint(tag_t, double* p) { p[0] = p[1] = p[2] = 1.0; }
void AnglePoint(tag_t, double, double*) { ++g_angleCalls; }
void Tangent(tag_t, double, Orvo::Math::Point3*, Orvo::Math::Vector3*, bool flag) { g_tangentFlag = flag; }
// Body 77 stands for a body without material, reported as 0. Every other body has material 9.
unsigned Material(tag_t body) { return body == 77 ? 0u : 9u; }
// Material 9 gives 900. For material 0 this would give 0, so the -1 expected for body 77 shows
// that the forwarder settles that case itself.
double Density(tag_t material) { return material * 100.0; }
int FaceType(tag_t, double* point, double* direction, double* scratch, double* values) {
    // The caller must hand in a cleared scratch value. It is then overwritten with 123, a number
    // that none of the expected results contains.
    EXPECT_EQ(*scratch, 0.0);
    *scratch = 123.0;
    // Point (1, 2, 3) and the direction along Z are the raw answers. The reference data keeps,
    // reverses or replaces them depending on the kind.
    for (int i = 0; i < 3; ++i) {
        point[i] = i + 1.0;
        direction[i] = g_faceDirection[i];
    }
    values[0] = 2.5;
    values[1] = 3.5;
    return g_faceKind;
}
// The box runs from (0, 0, 0) to (4, 8, 12), so its centre is (2, 4, 6), with three different
// coordinates to expose a mix-up of axes.
void FaceBox(tag_t, double* box) {
    const double b[6] = {0, 0, 0, 4, 8, 12};
    for (int i = 0; i < 6; ++i) box[i] = b[i];
}
// The point is both input and output. From the box centre (2, 4, 6) it becomes (2, 4, 16), which
// shows that the caller passed the centre in and took the moved point back.
void FaceNormal(tag_t, Orvo::Math::Point3* point, Orvo::Math::Vector3* normal) {
    point->z += 10.0;  // moved onto the face
    *normal = Orvo::Math::Vector3{1.0, 0.0, 0.0};
}

TEST(AnalysisTable, MissingCallbacksGiveTheirFixedAnswers) {
    // Unlike the measurement records, the table can be registered again at any time. Each test
    // here installs its own first and so does not depend on what an earlier one left.
    CAEGEOM_UTILITY_register_funcs(CAEGEOM_UTILITY_funcs_s{});
    double v[6] = {}, length = 0.0;
    // The type starts at 9, a value no missing callback answers, so the 0 checked below must have
    // been written. It is set to 9 again before the face query for the same reason.
    int type = 9, count = 0;
    tag_t* list = nullptr;
    tag_t geometry = 0;
    unsigned material = 0;
    Orvo::Math::Point3 p;
    Orvo::Math::Vector3 d;
    EXPECT_EQ(CAEGEOM_UTILITY_find_minimum_distance(2, 3, v, v, v), 1);
    EXPECT_EQ(CAEGEOM_UTILITY_edge_ask_type(2, &type, v, v, v, v), 1);
    EXPECT_EQ(type, 0);
    EXPECT_EQ(CAEGEOM_UTILITY_edge_ask_endpts(2, v, v, v, v), 1);
    EXPECT_EQ(CAEGEOM_UTILITY_edge_ask_midpoint(2, v), 1);
    EXPECT_EQ(CAEGEOM_UTILITY_edge_ask_length(2, &length), 1);
    CALC_CURVE_struct_s* curve = nullptr;
    EXPECT_EQ(CAEGEOM_UTILITY_edge_get_curve(2, &curve), 1);
    EXPECT_EQ(CAEGEOM_UTILITY_edge_tangent_from_xyz(2, 0.5, &p, &d), 1);
    type = 9;
    EXPECT_EQ(CAEGEOM_UTILITY_face_ask_type(2, &type, v, v, v), 1);
    EXPECT_EQ(type, 0);
    // This query has no separate status: the 1 for a missing callback comes back where the type
    // would.
    EXPECT_EQ(CAEGEOM_UTILITY_face_ask_type_only(2), 1);
    EXPECT_EQ(CAEGEOM_UTILITY_face_ask_centroid(2, v), 1);
    EXPECT_EQ(CAEGEOM_UTILITY_face_ask_xyz(2, v, v), 1);
    EXPECT_EQ(CAEGEOM_UTILITY_body_ask_volume_and_centroid(2, &length, v), 1);
    EXPECT_EQ(CAEGEOM_UTILITY_body_ask_mass_properties(std::vector<tag_t>{2, 3}, v), 1);
    EXPECT_EQ(CAEGEOM_UTILITY_body_ask_material(2, &material), 1);
    EXPECT_EQ(CAEGEOM_UTILITY_body_ask_cae_faces(2, &count, &list), 1);
    EXPECT_EQ(CAEGEOM_UTILITY_lbc_ask_targets_to_show(2, &count, &list), 1);
    EXPECT_EQ(CAEGEOM_UTILITY_ask_geometry(2, &geometry), 1);
    EXPECT_FALSE(CAEGEOM_UTILITY_is_direction_flipped(2));
    // Here a missing callback answers 0, where most of the queries above answer 1.
    EXPECT_EQ(CAEGEOM_UTILITY_flip_direction(2), 0);
    CAEGEOM_UTILITY_process_geometry_for_plane(nullptr, &count, 1, nullptr);  // no call
    // Creators have no status either; the null tag is their answer when nothing could be created.
    // The three calls stand for the point, xform and dirr groups.
    EXPECT_EQ(CAEGEOM_UTILITY_point_create_on_curve(2, SO_update_within_modeling, 3, 4), NULL_TAG);
    EXPECT_EQ(CAEGEOM_UTILITY_xform_create_three_planes(2, SO_update_within_modeling, 3, 4, 5, 6), NULL_TAG);
    EXPECT_EQ(CAEGEOM_UTILITY_dirr_create_on_curve_at_point(2, SO_update_within_modeling, 3, 4, 0, true), NULL_TAG);
}

TEST(AnalysisTable, ForwardersPassTheirArgumentsAndTheLastTableWins) {
    CAEGEOM_UTILITY_funcs_s table{};
    table.point_create_on_curve = OnCurve;
    table.point_create_center_of_conic = CentreOf10;
    table.point_create_center_of_sphere_or_conic = CentreOther;
    table.point_create_on_quadrant_with_angle = Quadrant;
    table.point_create_projected = Projected;
    table.edge_ask_angle_point = AnglePoint;
    table.edge_tangent_from_xyz = Tangent;
    CAEGEOM_UTILITY_register_funcs(table);

    EXPECT_EQ(CAEGEOM_UTILITY_point_create_on_curve(2, SO_update_after_modeling, 3, 4), 500u);
    // The last value, 9, was not passed in the call above: the forwarder supplies the method.
    EXPECT_EQ(g_args, (std::vector<long long>{2, SO_update_after_modeling, 3, 4, 9}));
    EXPECT_EQ(CAEGEOM_UTILITY_point_create_on_quadrant_with_angle(2, 3, 4.0), 49u);
    // The trailing 0 is added by the forwarder, and this creator has no update option to hand on.
    EXPECT_EQ(g_args, (std::vector<long long>{2, 3, 4, 0}));
    // (part, option, face, point) reaches the application as (part, face, point, option).
    EXPECT_EQ(CAEGEOM_UTILITY_point_create_projected(2, SO_update_after_modeling, 3, 4), 51u);
    EXPECT_EQ(g_args, (std::vector<long long>{2, 3, 4, SO_update_after_modeling}));

    // The centre of a conic of subtype 10 comes from entry 43, any other from entry 44.
    testsupport::ScratchPart scratch("core_registries_b.prt");
    const tag_t part = scratch.Tag();
    EXPECT_EQ(CAEGEOM_UTILITY_point_create_center_of_conic(part, SO_update_within_modeling,
                                                           TypedEntity<31>::Create(part, 10)),
              43u);
    EXPECT_EQ(
        CAEGEOM_UTILITY_point_create_center_of_conic(part, SO_update_within_modeling, TypedEntity<31>::Create(part, 9)),
        44u);
    // The sphere centre shares the entry that serves conics of other subtypes, hence 44 again.
    EXPECT_EQ(CAEGEOM_UTILITY_point_create_sphere_center(part, SO_update_within_modeling, 5), 44u);
    // An object that is no entity has no subtype 10.
    EXPECT_EQ(CAEGEOM_UTILITY_point_create_center_of_conic(part, SO_update_within_modeling, part), 44u);

    // Entries 7 to 10 need entry 4; a table without it gets no call.
    double point[3] = {};
    Orvo::Math::Point3 p;
    Orvo::Math::Vector3 d;
    // The table does hold an angle callback at this point. The status 1 and the zero count come
    // from the empty midpoint entry alone.
    EXPECT_EQ(CAEGEOM_UTILITY_edge_ask_angle_point(2, 0.5, point), 1);
    EXPECT_EQ(g_angleCalls, 0);
    table.edge_ask_midpoint = Midpoint;
    CAEGEOM_UTILITY_register_funcs(table);
    EXPECT_EQ(CAEGEOM_UTILITY_edge_ask_angle_point(2, 0.5, point), 0);
    EXPECT_EQ(g_angleCalls, 1);
    EXPECT_EQ(CAEGEOM_UTILITY_edge_tangent_from_xyz(2, 0.5, &p, &d), 0);
    // The caller has no such flag to give; the forwarder passes false by itself.
    EXPECT_FALSE(g_tangentFlag);
    // With entry 4 but without its own entry, a forwarder answers as missing.
    EXPECT_EQ(CAEGEOM_UTILITY_edge_normal_from_xyz(2, 0.5, &p, &d), 1);

    // A second registration replaces everything, with nulls.
    CAEGEOM_UTILITY_funcs_s only{};
    // Filled again with the same callback, so one entry that survives and one that vanishes can be
    // told apart after the replacement.
    only.point_create_projected = Projected;
    CAEGEOM_UTILITY_register_funcs(only);
    EXPECT_EQ(CAEGEOM_UTILITY_point_create_on_curve(2, SO_update_after_modeling, 3, 4), NULL_TAG);
    EXPECT_EQ(CAEGEOM_UTILITY_point_create_projected(2, SO_update_after_modeling, 3, 4), 51u);
}

// A creator of the application that records what it was handed, part and update
// option first.
template <class... Objects>
tag_t Creator(tag_t part, SO_update_option_t option, Objects... objects) {
    // The pack expansion lists the objects after part and option, whatever their number.
    // Everything is widened to long long, so a bool true is recorded as 1: the along-curve case
    // ends in 7, 1.
    g_args = {part, option, static_cast<long long>(objects)...};
    return 600;
}

// Every creator forwarder hands its arguments on unchanged and answers the
// application's new object.
TEST(AnalysisTable, CreatorsPassTheirArgumentsUnchanged) {
    CAEGEOM_UTILITY_funcs_s table{};
    // Entries with the same signature share one instantiation. The template arguments must match
    // the entry's parameters after part and option exactly, or the assignment does not compile.
    table.point_create_two_curves = table.point_create_surface_curve = Creator<tag_t, tag_t, tag_t, tag_t>;
    table.xform_create_three_points = table.xform_create_three_planes = Creator<tag_t, tag_t, tag_t, tag_t>;
    table.point_create_on_surface = table.point_create_on_arc_at_angle = Creator<tag_t, tag_t, tag_t>;
    table.xform_create_plane_axis = table.xform_create_two_dirs = Creator<tag_t, tag_t, tag_t>;
    table.xform_create_point_perp_curve = Creator<tag_t, tag_t, tag_t>;
    table.xform_create_zaxis_xpoint = table.dirr_create_two_points = Creator<tag_t, tag_t>;
    table.xform_create_from_object = Creator<tag_t>;
    table.point_create_along_curve = Creator<tag_t, tag_t, tag_t, int, bool>;
    table.dirr_create_on_curve = table.dirr_create_on_curve_at_point = Creator<tag_t, tag_t, int, bool>;
    table.dirr_create_line = table.dirr_create_axis_of_conic = Creator<tag_t, bool>;
    table.dirr_create_plane = table.dirr_create_axis_of_surface = Creator<tag_t, bool>;
    table.dirr_create_nor_to_surf_pt = Creator<tag_t, tag_t, bool>;
    CAEGEOM_UTILITY_register_funcs(table);

    // One option serves all the cases; it is expected in second place in each recorded list.
    const SO_update_option_t o = SO_update_after_parent_body;
    struct Case {
        const char* name;
        std::function<tag_t()> create;
        std::vector<long long> passed;
    };
    // The objects of a case carry different numbers, 31 upwards, so two swapped arguments would
    // show in the comparison.
    const Case cases[] = {
        {"two curves", [&] { return CAEGEOM_UTILITY_point_create_two_curves(20, o, 31, 32, 33, 34); },
         {20, o, 31, 32, 33, 34}},
        {"surface curve", [&] { return CAEGEOM_UTILITY_point_create_surface_curve(20, o, 31, 32, 33, 34); },
         {20, o, 31, 32, 33, 34}},
        {"on surface", [&] { return CAEGEOM_UTILITY_point_create_on_surface(20, o, 31, 32, 33); }, {20, o, 31, 32, 33}},
        {"on arc at angle", [&] { return CAEGEOM_UTILITY_point_create_on_arc_at_angle(20, o, 31, 32, 33); },
         {20, o, 31, 32, 33}},
        {"along curve", [&] { return CAEGEOM_UTILITY_point_create_along_curve(20, o, 31, 32, 33, 7, true); },
         {20, o, 31, 32, 33, 7, 1}},
        {"from object", [&] { return CAEGEOM_UTILITY_xform_create_from_object(20, o, 31); }, {20, o, 31}},
        {"plane axis", [&] { return CAEGEOM_UTILITY_xform_create_plane_axis(20, o, 31, 32, 33); }, {20, o, 31, 32, 33}},
        {"two dirs", [&] { return CAEGEOM_UTILITY_xform_create_two_dirs(20, o, 31, 32, 33); }, {20, o, 31, 32, 33}},
        {"z axis x point", [&] { return CAEGEOM_UTILITY_xform_create_zaxis_xpoint(20, o, 31, 32); }, {20, o, 31, 32}},
        {"point perp curve", [&] { return CAEGEOM_UTILITY_xform_create_point_perp_curve(20, o, 31, 32, 33); },
         {20, o, 31, 32, 33}},
        {"three points", [&] { return CAEGEOM_UTILITY_xform_create_three_points(20, o, 31, 32, 33, 34); },
         {20, o, 31, 32, 33, 34}},
        {"three planes", [&] { return CAEGEOM_UTILITY_xform_create_three_planes(20, o, 31, 32, 33, 34); },
         {20, o, 31, 32, 33, 34}},
        {"two points", [&] { return CAEGEOM_UTILITY_dirr_create_two_points(20, o, 31, 32); }, {20, o, 31, 32}},
        {"on curve", [&] { return CAEGEOM_UTILITY_dirr_create_on_curve(20, o, 31, 32, 7, true); },
         {20, o, 31, 32, 7, 1}},
        {"line", [&] { return CAEGEOM_UTILITY_dirr_create_line(20, o, 31, true); }, {20, o, 31, 1}},
        {"axis of conic", [&] { return CAEGEOM_UTILITY_dirr_create_axis_of_conic(20, o, 31, true); }, {20, o, 31, 1}},
        {"plane", [&] { return CAEGEOM_UTILITY_dirr_create_plane(20, o, 31, true); }, {20, o, 31, 1}},
        {"axis of surface", [&] { return CAEGEOM_UTILITY_dirr_create_axis_of_surface(20, o, 31, true); },
         {20, o, 31, 1}},
        {"normal to surface", [&] { return CAEGEOM_UTILITY_dirr_create_nor_to_surf_pt(20, o, 31, 32, true); },
         {20, o, 31, 32, 1}},
        {"on curve at point", [&] { return CAEGEOM_UTILITY_dirr_create_on_curve_at_point(20, o, 31, 32, 7, true); },
         {20, o, 31, 32, 7, 1}},
    };
    for (const Case& c : cases) {
        // Without this, a creator that was never called could pass on the arguments recorded for
        // the case before it.
        g_args.clear();
        EXPECT_EQ(c.create(), 600u) << c.name;
        EXPECT_EQ(g_args, c.passed) << c.name;
    }
}

// Registered queries hand their answers back through the forwarders' outputs.
int EdgeType(tag_t, double* point, double* direction, double* value1, double* value2) {
    // The four outputs get 1, 2, 3 and 4. The test weighs them by 1, 10, 100 and 1000, and only
    // the right order gives 4321.
    point[0] = 1.0;
    direction[0] = 2.0;
    *value1 = 3.0;
    *value2 = 4.0;
    return 6;
}
// Same scheme as EdgeType, here for four arrays: a swap of any two changes the sum 4321.
void EndPoints(tag_t, double* a, double* b, double* c, double* d) {
    a[0] = 1.0;
    b[0] = 2.0;
    c[0] = 3.0;
    d[0] = 4.0;
}
// An invented address that is only compared and must not be dereferenced. Being distinct from
// null, it shows that the forwarder hands back the callback's pointer.
CALC_CURVE_struct_s* const kEdgeCurve = reinterpret_cast<CALC_CURVE_struct_s*>(0x10);
void EdgeCurve(tag_t, CALC_CURVE_struct_s** curve) { *curve = kEdgeCurve; }
// The answer depends on the tag, 8 giving 9, so it also shows that the face was passed on.
int FaceTypeOnly(tag_t face) { return static_cast<int>(face) + 1; }
// The face's point moves onto the face; the normal there is handed back.
void NormalAt(tag_t, Orvo::Math::Point3* point, Orvo::Math::Vector3* normal) {
    *point = Orvo::Math::Point3{point->x + 1.0, point->y + 2.0, point->z + 3.0};
    *normal = Orvo::Math::Vector3{4.0, 5.0, 6.0};
}
// Serves both edge length and face area. Tag 4 gives 6 and tag 2 gives 3, so the two checks expect
// different values.
double Measure(tag_t tag) { return tag * 1.5; }
// Returned by value, while the caller of the forwarder receives it in an array of three: x, y and
// z land in elements 0, 1 and 2.
Orvo::Math::Point3 Centroid(tag_t) { return {1, 2, 3}; }
// Two routes in one callback: the volume is the return value and the centroid an output. The
// forwarder has outputs for both and returns a status instead.
double VolumeAndCentroid(tag_t, double* centroid) {
    centroid[0] = centroid[1] = centroid[2] = 4.0;
    return 8.0;
}
// The count is the return value and the list the output. A null list leaves the test nothing to
// free.
int Targets(tag_t, tag_t** targets) {
    *targets = nullptr;
    return 3;
}
unsigned Geometry(tag_t tag) { return tag + 100; }
bool Flipped(tag_t tag) { return tag == 2; }
// A 7 differs from the 0 answered without a callback, so it shows that the callback's own result
// is returned.
int Flip(tag_t) { return 7; }
void FaceXyz(tag_t, double* uv, double* point) {
    point[0] = uv[0];
    point[1] = uv[1];
    point[2] = 5.0;
}
// Reports the number of bodies, which shows that the whole vector arrived.
void BodiesMass(const std::vector<tag_t>& bodies, double* properties) { properties[0] = bodies.size(); }
void EdgePoint(tag_t, double parameter, double* point) { point[0] = parameter; }
void CaeFaces(tag_t, int* count, tag_t** faces) {
    *count = 2;
    *faces = nullptr;
}

TEST(AnalysisTable, RegisteredQueriesAnswerThroughTheirOutputs) {
    CAEGEOM_UTILITY_funcs_s table{};
    table.edge_ask_type = EdgeType;
    table.edge_ask_length = table.face_ask_area = Measure;
    table.face_ask_centroid = Centroid;
    table.body_ask_volume_and_centroid = VolumeAndCentroid;
    table.lbc_ask_targets_to_show = Targets;
    table.ask_geometry = Geometry;
    table.is_direction_flipped = Flipped;
    table.flip_direction = Flip;
    table.face_ask_xyz = FaceXyz;
    table.bodies_ask_mass_properties = BodiesMass;
    table.edge_ask_midpoint = Midpoint;
    table.edge_get_XYZ_from_length_param = EdgePoint;
    table.body_ask_cae_faces = CaeFaces;
    table.edge_ask_endpts = EndPoints;
    table.edge_get_curve = EdgeCurve;
    table.face_ask_type_only = FaceTypeOnly;
    table.face_ask_normal = NormalAt;
    CAEGEOM_UTILITY_register_funcs(table);
    double v[3] = {}, value = 0.0;
    int type = -1, count = 0;
    {
        double point[3] = {}, direction[3] = {}, value1 = 0.0, value2 = 0.0;
        EXPECT_EQ(CAEGEOM_UTILITY_edge_ask_type(2, &type, point, direction, &value1, &value2), 0);
        EXPECT_EQ(type, 6);
        EXPECT_EQ(point[0] + 10 * direction[0] + 100 * value1 + 1000 * value2, 4321.0);
        double a[3] = {}, b[3] = {}, c[3] = {}, d[3] = {};
        EXPECT_EQ(CAEGEOM_UTILITY_edge_ask_endpts(2, a, b, c, d), 0);
        EXPECT_EQ(a[0] + 10 * b[0] + 100 * c[0] + 1000 * d[0], 4321.0);
        CALC_CURVE_struct_s* curve = nullptr;
        EXPECT_EQ(CAEGEOM_UTILITY_edge_get_curve(2, &curve), 0);
        EXPECT_EQ(curve, kEdgeCurve);
        EXPECT_EQ(CAEGEOM_UTILITY_face_ask_type_only(8), 9);
        // Goes in as (1, 1, 1) and must come back as (2, 3, 4), that is i + 2, because NormalAt
        // adds 1, 2 and 3. The forwarder has to copy the point both ways between array and Point3,
        // whereas the normal only comes out.
        double onFace[3] = {1.0, 1.0, 1.0}, normal[3] = {};
        EXPECT_EQ(CAEGEOM_UTILITY_face_ask_normal(2, onFace, normal), 0);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(onFace[i], i + 2.0) << i;
            EXPECT_EQ(normal[i], i + 4.0) << i;
        }
    }
    EXPECT_EQ(CAEGEOM_UTILITY_edge_ask_length(4, &value), 0);
    EXPECT_EQ(value, 6.0);
    EXPECT_EQ(CAEGEOM_UTILITY_face_ask_area(2, &value), 0);
    EXPECT_EQ(value, 3.0);
    EXPECT_EQ(CAEGEOM_UTILITY_face_ask_centroid(2, v), 0);
    EXPECT_EQ(v[0] + 10 * v[1] + 100 * v[2], 321.0);
    EXPECT_EQ(CAEGEOM_UTILITY_body_ask_volume_and_centroid(2, &value, v), 0);
    EXPECT_EQ(value, 8.0);
    EXPECT_EQ(v[2], 4.0);
    tag_t* targets = nullptr;
    EXPECT_EQ(CAEGEOM_UTILITY_lbc_ask_targets_to_show(2, &count, &targets), 0);
    EXPECT_EQ(count, 3);
    tag_t geometry = 0;
    EXPECT_EQ(CAEGEOM_UTILITY_ask_geometry(5, &geometry), 0);
    EXPECT_EQ(geometry, 105u);
    EXPECT_TRUE(CAEGEOM_UTILITY_is_direction_flipped(2));
    EXPECT_FALSE(CAEGEOM_UTILITY_is_direction_flipped(3));
    EXPECT_EQ(CAEGEOM_UTILITY_flip_direction(2), 7);
    double uv[2] = {0.25, 0.75};
    EXPECT_EQ(CAEGEOM_UTILITY_face_ask_xyz(2, uv, v), 0);
    EXPECT_EQ(v[0] + 10 * v[1] + 100 * v[2], 507.75);
    EXPECT_EQ(CAEGEOM_UTILITY_body_ask_mass_properties(std::vector<tag_t>{2, 3, 4}, v), 0);
    EXPECT_EQ(v[0], 3.0);
    EXPECT_EQ(CAEGEOM_UTILITY_edge_get_XYZ_from_length_param(2, 0.5, v), 0);
    EXPECT_EQ(v[0], 0.5);
    // Still 3 from the targets query; cleared so that the 2 below is plainly the new answer.
    count = 0;
    EXPECT_EQ(CAEGEOM_UTILITY_body_ask_cae_faces(2, &count, &targets), 0);
    EXPECT_EQ(count, 2);
}

// The edge queries of entries 7 to 10 answer only when the midpoint entry 4 and
// their own entry are both registered; each hands on the edge and its value.
std::vector<double> g_edgeArgs;
// This and the three callbacks after it note the edge and the value in one list of doubles, so a
// single expected pair, 2.0 and 0.5, fits all four queries.
void EdgeAngle(tag_t edge, double angle, double*) { g_edgeArgs = {static_cast<double>(edge), angle}; }
void EdgeNormal(tag_t edge, double value, Orvo::Math::Point3*, Orvo::Math::Vector3*) {
    g_edgeArgs = {static_cast<double>(edge), value};
}
void EdgeTangent(tag_t edge, double value, Orvo::Math::Point3*, Orvo::Math::Vector3*, bool) {
    g_edgeArgs = {static_cast<double>(edge), value};
}
void EdgeAtLength(tag_t edge, double parameter, double*) { g_edgeArgs = {static_cast<double>(edge), parameter}; }

TEST(AnalysisTable, EdgeQueriesNeedTheMidpointEntryAndTheirOwn) {
    double point[3] = {};
    Orvo::Math::Point3 p;
    Orvo::Math::Vector3 d;
    struct Query {
        const char* name;
        std::function<void(CAEGEOM_UTILITY_funcs_s&)> install;
        std::function<int()> ask;
    };
    // Each entry pairs the step that fills one table entry with the forwarder that depends on it,
    // so the loops below can run the same four combinations for each query.
    const Query queries[] = {
        {"angle point", [](CAEGEOM_UTILITY_funcs_s& t) { t.edge_ask_angle_point = EdgeAngle; },
         [&] { return CAEGEOM_UTILITY_edge_ask_angle_point(2, 0.5, point); }},
        {"normal", [](CAEGEOM_UTILITY_funcs_s& t) { t.edge_normal_from_xyz = EdgeNormal; },
         [&] { return CAEGEOM_UTILITY_edge_normal_from_xyz(2, 0.5, &p, &d); }},
        {"tangent", [](CAEGEOM_UTILITY_funcs_s& t) { t.edge_tangent_from_xyz = EdgeTangent; },
         [&] { return CAEGEOM_UTILITY_edge_tangent_from_xyz(2, 0.5, &p, &d); }},
        {"point at length", [](CAEGEOM_UTILITY_funcs_s& t) { t.edge_get_XYZ_from_length_param = EdgeAtLength; },
         [&] { return CAEGEOM_UTILITY_edge_get_XYZ_from_length_param(2, 0.5, point); }},
    };
    for (const Query& query : queries) {
        for (const bool midpoint : {false, true}) {
            for (const bool own : {false, true}) {
                // A new empty table for every combination, so no entry of the previous round is
                // left in it.
                CAEGEOM_UTILITY_funcs_s table{};
                if (midpoint) table.edge_ask_midpoint = Midpoint;
                if (own) query.install(table);
                CAEGEOM_UTILITY_register_funcs(table);
                g_edgeArgs.clear();
                const bool answers = midpoint && own;
                EXPECT_EQ(query.ask(), answers ? 0 : 1) << query.name << midpoint << own;
                // An empty list means that the callback must not run at all. A status 1 alone
                // would not show that.
                const std::vector<double> handed = answers ? std::vector<double>{2.0, 0.5} : std::vector<double>{};
                EXPECT_EQ(g_edgeArgs, handed) << query.name << midpoint << own;
            }
        }
    }
}

TEST(AnalysisTable, DensityOfABodyFollowsItsMaterial) {
    CAEGEOM_UTILITY_funcs_s table{};
    table.body_ask_material = Material;
    table.body_ask_density = Density;
    CAEGEOM_UTILITY_register_funcs(table);
    double density = 0.0;
    EXPECT_EQ(CAEGEOM_UTILITY_body_ask_density(5, &density), 0);
    EXPECT_EQ(density, 900.0);
    // The status is 0 although there is no density: the query itself worked. The value -1 marks
    // the missing material, while status 1 is kept for a missing callback.
    EXPECT_EQ(CAEGEOM_UTILITY_body_ask_density(77, &density), 0);  // no material
    EXPECT_EQ(density, -1.0);
    EXPECT_EQ(CAEGEOM_UTILITY_body_ask_density_in_zw_base_units(5, &density), 1);  // no callback
    EXPECT_EQ(density, -1.0);
}

tag_t g_materialAskedOf = NULL_TAG;
unsigned MaterialOf(tag_t body) {
    g_materialAskedOf = body;
    return 3;
}
int g_lodsCalls = 0;
std::vector<int> g_lodsArgs;  // count and method type of the last call
// Records only the count and the method type, and leaves the geometry output untouched.
void Lods(tag_t*, int count, int methodType, tag_t*) {
    ++g_lodsCalls;
    g_lodsArgs = {count, methodType};
}
// Does nothing. Its presence in the table is what opens the way for the level-of-detail query.
void ProcessForPlane(tag_t*, int*, int, tag_t*) {}

// The material of an occurrence is the material of its prototype; the plane's
// level-of-detail query is used only together with the plane's set-data entry.
TEST(AnalysisTable, MaterialOfAnOccurrenceAndTheLevelOfDetailGate) {
    testsupport::ScratchPart assembly("core_registries_d.prt");
    testsupport::ScratchPart child("core_registries_e.prt");
    const tag_t body = TypedEntity<140>::Create(child.Tag());
    // The body lives in the child part; this is its occurrence in the assembly, a different tag
    // for the same body.
    const tag_t occurrence = testsupport::OccurrenceIn(assembly.Tag(), child.Tag(), body, 5.0);
    ASSERT_NE(occurrence, NULL_TAG);
    CAEGEOM_UTILITY_funcs_s table{};
    table.body_ask_material = MaterialOf;
    table.ask_geometry_for_plane_lods = Lods;
    CAEGEOM_UTILITY_register_funcs(table);
    unsigned material = 0;
    EXPECT_EQ(CAEGEOM_UTILITY_body_ask_material(occurrence, &material), 0);
    EXPECT_EQ(material, 3u);
    // The callback saw the body of the child part, not the occurrence the query was given.
    EXPECT_EQ(g_materialAskedOf, body);

    tag_t lods[1] = {body}, geometry = NULL_TAG;
    // The level-of-detail entry is filled but the set-data entry is not, so the count must stay at
    // zero.
    CAEGEOM_UTILITY_ask_geometry_for_plane_lods(lods, 1, 0, &geometry);
    EXPECT_EQ(g_lodsCalls, 0);
    table.process_geometry_for_plane = ProcessForPlane;
    CAEGEOM_UTILITY_register_funcs(table);
    CAEGEOM_UTILITY_ask_geometry_for_plane_lods(lods, 1, 4, &geometry);
    EXPECT_EQ(g_lodsCalls, 1);
    EXPECT_EQ(g_lodsArgs, (std::vector<int>{1, 4}));
    // The set-data entry without the level-of-detail entry: no call.
    table.ask_geometry_for_plane_lods = nullptr;
    CAEGEOM_UTILITY_register_funcs(table);
    CAEGEOM_UTILITY_ask_geometry_for_plane_lods(lods, 1, 4, &geometry);
    EXPECT_EQ(g_lodsCalls, 1);
}

TEST(AnalysisTable, HasCaeInputLooksUpToCountOrTheFirstNullTag) {
    testsupport::ScratchPart scratch("core_registries_c.prt");
    const tag_t part = scratch.Tag();
    // Type 31 with subtype 2 is the object that counts as analysis input here; the type 140 entity
    // does not.
    const tag_t caeFace = TypedEntity<31>::Create(part, 2);
    const tag_t plain = TypedEntity<140>::Create(part);
    const tag_t afterNull[] = {NULL_TAG, caeFace};
    // The count covers both elements, but the null tag in front ends the search before the face is
    // reached.
    EXPECT_FALSE(CAEGEOM_UTILITY_has_cae_input(afterNull, 2));
    const tag_t both[] = {plain, caeFace};
    EXPECT_TRUE(CAEGEOM_UTILITY_has_cae_input(both, 2));
    // The same array with a count of 1: only the plain entity is looked at.
    EXPECT_FALSE(CAEGEOM_UTILITY_has_cae_input(both, 1));
    // An object that is no entity (here the part) is no analysis object by type.
    const tag_t partFirst[] = {part, caeFace};
    // The part is passed over rather than ending the search, so the face behind it is still found.
    EXPECT_TRUE(CAEGEOM_UTILITY_has_cae_input(partFirst, 2));
}

TEST(AnalysisTable, FaceReferenceDataByKind) {
    CAEGEOM_UTILITY_funcs_s table{};
    table.face_ask_type = FaceType;
    table.face_ask_bounding_box = FaceBox;
    table.face_ask_normal = FaceNormal;
    CAEGEOM_UTILITY_register_funcs(table);

    struct Case {
        int kind;
        double point[3];
        double direction[3];
        bool values;
    };
    // Kind 2 is the one that does not use the point of FaceType. The box centre (2, 4, 6) goes to
    // FaceNormal, which returns (2, 4, 16) and the normal (1, 0, 0), and that is reversed to (-1,
    // 0, 0). The last column tells whether the two values are handed out, which holds for kinds 5
    // and 3 only.
    const Case cases[] = {
        {5, {1, 2, 3}, {0, 0, 1}, true},     // kind 5 keeps the direction
        {3, {1, 2, 3}, {0, 0, -1}, true},    // every other kind reverses it
        {2, {2, 4, 16}, {-1, 0, 0}, false},  // box centre moved onto the face, its normal reversed
        {4, {1, 2, 3}, {0, 0, -1}, false},
    };
    for (const Case& c : cases) {
        g_faceKind = c.kind;
        // The values start at -7, which FaceType does not return, so for kinds 2 and 4 the test
        // can see that they were left alone.
        double point[3] = {}, direction[3] = {}, value1 = -7.0, value2 = -7.0;
        int type = 0, status = 9;
        get_caegeom_face_ref_data(8, point, direction, &value1, &value2, &type, &status);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(type, c.kind);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(point[i], c.point[i]) << c.kind;
            // Reversing a zero component may give -0.0, which compares equal to 0, so the expected
            // directions can be written with plain zeros.
            EXPECT_EQ(direction[i], c.direction[i]) << c.kind;
        }
        EXPECT_EQ(value1, c.values ? 2.5 : -7.0);
        EXPECT_EQ(value2, c.values ? 3.5 : -7.0);
    }

    // Without the application's box or normal query the status says so and nothing
    // is made up.
    g_faceKind = 2;
    for (const bool withBox : {false, true}) {
        // Exactly one of the two callbacks is missing in each round: first the box, then the
        // normal.
        table.face_ask_bounding_box = withBox ? FaceBox : nullptr;
        table.face_ask_normal = withBox ? nullptr : FaceNormal;
        CAEGEOM_UTILITY_register_funcs(table);
        // Nines that no callback writes, so the zeros checked below show that the outputs were
        // cleared and not just left alone.
        double point[3] = {9, 9, 9}, direction[3] = {9, 9, 9}, value1 = 0, value2 = 0;
        int type = 9, status = 0;
        get_caegeom_face_ref_data(8, point, direction, &value1, &value2, &type, &status);
        EXPECT_EQ(status, 1) << withBox;
        // The type is 0 although FaceType did answer 2: when a later step fails, the kind already
        // found is not handed out either.
        EXPECT_EQ(type, 0) << withBox;
        for (int i = 0; i < 3; ++i) EXPECT_EQ(point[i] + direction[i], 0.0) << withBox;
    }
}

}  // namespace
