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
#include "testsupport/curve_part.h"
#include "testsupport/entities.h"

namespace {

using FacetBody = testsupport::TypedEntity<ES_FACET_BODY_TYPE>;

// The facet service of the test: the faceted object stands for the point F; the
// other object must be a line, whose ends it records, and the distance is that
// of F from the line's carrier.
constexpr double kF[3] = {0, 50, 7};
struct Seen {
    tag_t line = NULL_TAG;
    double ends[6] = {};
} g_seen;

int MeasureFacet(tag_t first, tag_t second, double points[6], double* distance) {
    const tag_t line = RM_ask_entity_type(first) == ES_LINE_TYPE ? first : second;
    if (RM_ask_entity_type(line) != ES_LINE_TYPE) return 1;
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

class FacetDistances : public testsupport::LibraryPartTest {
protected:
    static void SetUpTestSuite() {
        testsupport::LibraryPartTest::SetUpTestSuite();
        static const GEOM_REG_data_s facets{MeasureFacet, nullptr, IsFacet, nullptr};
        GEOM_REG_register(&facets);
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
    // The service saw a line along the axis, 1000 either side of its point.
    ASSERT_NE(g_seen.line, NULL_TAG);
    EXPECT_NE(g_seen.line, axis);
    const double expected[6] = {10 - 1000, 0, 0, 10 + 1000, 0, 0};
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(g_seen.ends[k], expected[k], 1e-9) << k;
    // The temporary line went with the update.
    EXPECT_FALSE(RM_is_object(g_seen.line));
    // Anything else passes as it is.
    EXPECT_EQ(MEASURE__datum_axis_line(body), body);
    EXPECT_EQ(MEASURE__datum_axis_line(NULL_TAG), NULL_TAG);
}
