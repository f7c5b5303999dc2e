// The minimum distance through the faceted-body measurement: a datum axis is
// handed to it as the long line it stands for (a temporary line, deleted after),
// and the distance is the facet service's answer.
#include <gtest/gtest.h>

#include <cmath>

#include "core/entity_types.h"
#include "core/es_line.h"
#include "core/es_scalar.h"
#include "core/geom_reg.h"
#include "docu/rm.h"
#include "docu/update.h"
#include "frames/daxis.h"
#include "scalars/distance.h"
#include "scalars/measure_services.h"
#include "scalars/scalar.h"
#include "testsupport/assembly.h"
#include "testsupport/curve_part.h"
#include "testsupport/entities.h"
#include "xforms/assy_context_xform.h"
#include "xforms/xform.h"

namespace {

using FacetBody = testsupport::TypedEntity<ES_FACET_BODY_TYPE>;

// The facet service of the test: the faceted object stands for the point F; the
// other object must be a line (one of each, or the service fails), whose ends it records, and the distance is that
// of F from the line's carrier.
constexpr double kF[3] = {0, 50, 7};
struct Seen {
    tag_t line = NULL_TAG;
    double ends[6] = {};
} g_seen;

int MeasureFacet(tag_t first, tag_t second, double points[6], double* distance) {
    const tag_t line = RM_ask_entity_type(first) == ES_LINE_TYPE ? first : second;
    if (RM_ask_entity_type(line) != ES_LINE_TYPE) return 1;
    // The faceted object is passed as it is, beside the line.
    if (RM_ask_entity_type(line == first ? second : first) != ES_FACET_BODY_TYPE) return 1;
    g_seen.line = line;
    ES_ask_coordinates_of_line(line, g_seen.ends);
    const double* a = g_seen.ends;
    double u[3] = {a[3] - a[0], a[4] - a[1], a[5] - a[2]};
    const double n = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    double t = 0;
    for (int k = 0; k < 3; ++k) t += (kF[k] - a[k]) * u[k] / (n * n);
    double foot[3];
    for (int k = 0; k < 3; ++k) foot[k] = a[k] + t * u[k];
    const bool facetFirst = line == second;
    for (int k = 0; k < 3; ++k) {
        points[(facetFirst ? 0 : 3) + k] = kF[k];
        points[(facetFirst ? 3 : 0) + k] = foot[k];
    }
    *distance = std::sqrt((kF[0] - foot[0]) * (kF[0] - foot[0]) + (kF[1] - foot[1]) * (kF[1] - foot[1]) +
                          (kF[2] - foot[2]) * (kF[2] - foot[2]));
    return 0;
}
bool IsFacet(tag_t object) { return RM_ask_entity_type(object) == ES_FACET_BODY_TYPE; }

// The facet service with transforms: it keeps the two transforms it was handed and
// answers F and the point 9 above it.
struct SeenTransforms {
    bool called = false;
    MTX4_s first{}, second{};
} g_seenTransforms;
bool MeasureFacetWithTransform(tag_t, tag_t, double points[6], MTX4_s* first, MTX4_s* second) {
    g_seenTransforms = {true, *first, *second};
    for (int k = 0; k < 3; ++k) {
        points[k] = kF[k];
        points[3 + k] = kF[k] + (k == 2 ? 9.0 : 0.0);
    }
    return true;
}
// The application's transform of the test: a lift by 30 along Z of one object only.
tag_t g_lifted = NULL_TAG;
bool LiftOne(tag_t object, MTX4_s* m) {
    const bool lifted = object == g_lifted;
    *m = MTX4_s{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, lifted ? 30.0 : 0.0, 0, 0, 0, 1}};
    return lifted;
}

// The precise solid that one facet body stands for, loaded; and the lightweight
// measurement of that solid, which the test lets measure or decline.
tag_t g_facetWithSolid = NULL_TAG, g_solid = NULL_TAG;
bool g_measureLightweight = false;
bool HasAvailableSolid(tag_t object, unsigned* occurrence, bool*, unsigned*, unsigned* solid, bool* loaded) {
    *occurrence = 0;
    *solid = object == g_facetWithSolid ? g_solid : NULL_TAG;
    *loaded = object == g_facetWithSolid;
    return *loaded;
}
bool ShouldMeasureLightweight(bool, tag_t first, tag_t second) {
    return g_measureLightweight && (first == g_solid || second == g_solid);
}
bool LightweightDistance(tag_t, double firstPoint[3], tag_t, double secondPoint[3], double* distance) {
    for (int k = 0; k < 3; ++k) {
        firstPoint[k] = k;
        secondPoint[k] = k == 2 ? 5.5 : k;
    }
    *distance = 3.5;
    return true;
}

class FacetDistances : public testsupport::LibraryPartTest {
protected:
    static void SetUpTestSuite() {
        testsupport::LibraryPartTest::SetUpTestSuite();
        static const GEOM_REG_data_s facets{MeasureFacet, MeasureFacetWithTransform, IsFacet, HasAvailableSolid};
        GEOM_REG_register(&facets);
        static const SOLIDSHAPE_REG_data_s lightweight{ShouldMeasureLightweight, LightweightDistance};
        SOLIDSHAPE_REG_register(&lightweight);
        FacetBody::Register();
    }
};

}  // namespace

TEST_F(FacetDistances, ADatumAxisIsMeasuredAsItsLongLine) {
    // The axis from (10, 0, 0) to (20, 0, 0): the facet point is 50 from the x axis in
    // y and 7 in z, also beyond the axis's own ends.
    const tag_t axis = DAXIS_create_doubles(part, SO_update_within_modeling, {10, 0, 0}, {20, 0, 0});
    const tag_t body = FacetBody::Create(part);
    const tag_t objects[2] = {body, axis}, none[2] = {NULL_TAG, NULL_TAG};
    g_seen = Seen{};
    const tag_t scalar = SCALAR_create_minimum_distance(part, SO_update_within_modeling, objects, none);
    ASSERT_NE(scalar, NULL_TAG);
    EXPECT_NEAR(SCALAR_ask_double(scalar), std::hypot(50.0, 7.0), 1e-12);
    // The closest points are the service's: F on the body, its foot on the axis.
    double p0[3], p1[3];
    SCALAR_distance_ask_points(scalar, p0, p1);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(p0[k], kF[k], 1e-12) << k;
        EXPECT_NEAR(p1[k], 0.0, 1e-12) << k;
    }
    // The service saw a line along the axis, 1000 either side of its point.
    ASSERT_NE(g_seen.line, NULL_TAG);
    EXPECT_NE(g_seen.line, axis);
    const double expected[6] = {10 - 1000, 0, 0, 10 + 1000, 0, 0};
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(g_seen.ends[k], expected[k], 1e-9) << k;
    // The temporary line went with the update.
    EXPECT_FALSE(RM_is_object(g_seen.line));
    // The axis as the first object: measured as its long line alike.
    const tag_t reversed[2] = {axis, body};
    const tag_t first = SCALAR_create_minimum_distance(part, SO_update_within_modeling, reversed, none);
    ASSERT_NE(first, NULL_TAG);
    EXPECT_NEAR(SCALAR_ask_double(first), std::hypot(50.0, 7.0), 1e-12);
    // Anything else passes as it is.
    EXPECT_EQ(MEASURE__datum_axis_line(body), body);
    EXPECT_EQ(MEASURE__datum_axis_line(NULL_TAG), NULL_TAG);
}

// A facet body placed by a transform is measured through its loaded precise
// solid; the lightweight measurement answers for it when it agrees to, and the
// distance is then approximate. Otherwise the solid is measured exactly.
TEST_F(FacetDistances, ALoadedSolidOfAFacetBodyMayBeMeasuredLightweight) {
    const double ends[6] = {0, 0, 0, 0, 0, 10};
    ES_create_line_in_part(part, ends, &g_solid);
    g_facetWithSolid = FacetBody::Create(part);
    const double far[6] = {20, 0, 0, 20, 0, 10};
    tag_t line = NULL_TAG;
    ES_create_line_in_part(part, far, &line);
    const Orvo::Math::Point3 o{0, 0, 0};
    const Orvo::Math::Vector3 ex{1, 0, 0}, ey{0, 1, 0};
    const tag_t frame = XFORM_create_doubles(part, SO_update_within_modeling, &o, &ex, &ey, 1.0);
    const tag_t objects[2] = {g_facetWithSolid, line}, transforms[2] = {frame, NULL_TAG};
    g_measureLightweight = true;
    const tag_t scalar = SCALAR_create_minimum_distance(part, SO_update_within_modeling, objects, transforms);
    EXPECT_DOUBLE_EQ(SCALAR_ask_double(scalar), 3.5);
    EXPECT_TRUE(SCALAR_distance_is_approximate(scalar));
    g_measureLightweight = false;
    UPDATE_log_entity_changed(line);
    UPDATE_do_update();
    EXPECT_NEAR(SCALAR_ask_double(scalar), 20.0, 1e-9);
    EXPECT_FALSE(SCALAR_distance_is_approximate(scalar));
    g_facetWithSolid = g_solid = NULL_TAG;
}

// When the application's transform applies to either object (here the line, the
// second one), the facet service is handed both objects' application
// transforms and the distance is that of the points it answers.
TEST_F(FacetDistances, TheApplicationsTransformOfEitherObjectGoesToTheFacetService) {
    const double ends[6] = {0, 0, 0, 10, 0, 0};
    tag_t line = NULL_TAG;
    ES_create_line_in_part(part, ends, &line);
    const tag_t body = FacetBody::Create(part);
    const tag_t none[2] = {NULL_TAG, NULL_TAG};
    const tag_t orders[2][2] = {{body, line}, {line, body}};
    for (const auto& objects : orders) {
        SCOPED_TRACE(objects[0] == body ? "facet body first" : "line first");
        g_seenTransforms = SeenTransforms{};
        g_lifted = objects[1];
        MEASURE_register_asmo_transform_cb(LiftOne);
        const tag_t scalar = SCALAR_create_minimum_distance(part, SO_update_within_modeling, objects, none);
        MEASURE_register_asmo_transform_cb(nullptr);
        ASSERT_NE(scalar, NULL_TAG);
        EXPECT_NEAR(SCALAR_ask_double(scalar), 9.0, 1e-12);
        EXPECT_TRUE(SCALAR_distance_is_approximate(scalar));
        ASSERT_TRUE(g_seenTransforms.called);
        EXPECT_EQ(g_seenTransforms.first.m[11], 0.0);
        EXPECT_EQ(g_seenTransforms.second.m[11], 30.0);
        // The first object's transform alone also goes to the service.
        g_seenTransforms = SeenTransforms{};
        g_lifted = objects[0];
        MEASURE_register_asmo_transform_cb(LiftOne);
        const tag_t firstLifted = SCALAR_create_minimum_distance(part, SO_update_within_modeling, objects, none);
        MEASURE_register_asmo_transform_cb(nullptr);
        ASSERT_NE(firstLifted, NULL_TAG);
        ASSERT_TRUE(g_seenTransforms.called);
        EXPECT_EQ(g_seenTransforms.first.m[11], 30.0);
        EXPECT_EQ(g_seenTransforms.second.m[11], 0.0);
    }
}

namespace {

// The facet registry of this file over the three-level assembly.
class FacetOccurrences : public FacetDistances, protected testsupport::ThreeLevelAssembly {
protected:
    void SetUp() override {
        FacetDistances::SetUp();
        Build("focc");
    }
    void TearDown() override {
        g_facetWithSolid = g_solid = NULL_TAG;
        Close();
        FacetDistances::TearDown();
    }
};

}  // namespace

// Through an assembly-context transform a facet body is looked up as its loaded
// precise solid; when the solid has no occurrence there, as the facet body itself.
TEST_F(FacetOccurrences, AFacetBodyIsLookedUpAsItsLoadedSolidThenAsItself) {
    g_facetWithSolid = FacetBody::Create(l2);
    const double ends[6] = {0, 0, 0, 0, 0, 10};
    ES_create_line_in_part(l2, ends, &g_solid);
    const tag_t xform = XFORM_assy_context_parms_create(l1Occ, l2Occ, SO_update_within_modeling);
    const tag_t facetOcc = XFORM_ask_occ_in_assembly(xform, g_facetWithSolid, true);
    ASSERT_NE(facetOcc, NULL_TAG);
    EXPECT_EQ(MEASURE_get_occurrence(g_facetWithSolid, xform), facetOcc);
    const tag_t solidOcc = XFORM_ask_occ_in_assembly(xform, g_solid, true);
    ASSERT_NE(solidOcc, NULL_TAG);
    EXPECT_EQ(MEASURE_get_occurrence(g_facetWithSolid, xform), solidOcc);
}
