// The normal projection of a curve onto a body's faces, checked against the
// feet of the curve's points worked out by hand: on a square sheet the shadow
// of a line, cut at the sheet's edges; on a cylinder's side a generator.
#include "tvkernel/normal_projection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "testsupport/kernel.h"

namespace {

// The same value is asked of the projection and allowed in the position checks, so a foot may be
// off by as much as the projection itself was allowed.
constexpr double kTolerance = 1e-6;
constexpr int kSamples = 16;

// A bounded line from p along the unit direction d, of the given length.
int Segment(TK_VECTOR_s p, TK_VECTOR_s d, double length) {
    // Trimming to the parameters 0 and length gives a piece of that length only because d is a
    // unit vector. The unbounded line is deleted here, so the caller has just the returned piece
    // to delete.
    const int line = testsupport::Line(p, d);
    int piece = 0;
    EXPECT_EQ(TK_CURVE_make_trimmed(line, 0.0, length, &piece), TK_ERROR_no_errors);
    TK_ENTITY_delete(1, &line);
    return piece;
}

// Points of the edges at equal steps, ends included.
std::vector<TK_VECTOR_s> PointsOf(const std::vector<int>& edges) {
    std::vector<TK_VECTOR_s> points;
    for (int edge : edges) {
        TK_ENTITY_t curve = 0;
        TK_VECTOR_s ends[2];
        TK_INTERVAL_s interval{};
        TK_LOGICAL_t sense = 0;
        EXPECT_EQ(TK_EDGE_ask_geometry(edge, &curve, ends, &interval, &sense), TK_ERROR_no_errors);
        for (int i = 0; i <= kSamples; ++i) {
            TK_VECTOR_s p[1];
            // With i running from 0 to 16 each edge gives 17 points, its two ends among them. The
            // checks on where a shadow is cut depend on those ends being sampled.
            const double t = interval.value[0] + (interval.value[1] - interval.value[0]) * i / kSamples;
            EXPECT_EQ(TK_CURVE_eval(curve, t, 0, p), TK_ERROR_no_errors);
            points.push_back(p[0]);
        }
    }
    return points;
}

struct Projection {
    int wire = 0;
    std::vector<int> edges;
};

// A failed call is recorded but does not stop the test, so callers assert that edges is not empty
// before looping; with no edges their point checks would pass without testing anything.
Projection Project(int curve, int body) {
    Projection out;
    int n = 0;
    int* edges = nullptr;
    EXPECT_EQ(TK_CURVE_project_normal_to_body(curve, body, kTolerance, &out.wire, &n, &edges), TK_ERROR_no_errors);
    out.edges = testsupport::TakeKernelArray(edges, n);
    return out;
}

TEST(NormalProjection, ALineAboveASquareSheetProjectsToItsShadowWithinTheSheet) {
    const int plane = testsupport::Plane(testsupport::Frame());
    int sheet = 0;
    ASSERT_EQ(TK_SURF_make_sheet_body(plane, TK_UVBOX_s{{-1, -1, 1, 1}}, &sheet), TK_ERROR_no_errors);
    // The line runs from x = -2 to x = 2 at height 0.5, one unit past the sheet on either side.
    // The foot of (x, 0.3, 0.5) is (x, 0.3, 0), which lies on the sheet only for x from -1 to 1.
    const int line = Segment({{-2, 0.3, 0.5}}, {{1, 0, 0}}, 4);
    const Projection p = Project(line, sheet);
    ASSERT_FALSE(p.edges.empty());
    double low = INFINITY, high = -INFINITY;
    for (const TK_VECTOR_s& q : PointsOf(p.edges)) {
        EXPECT_NEAR(q.coord[2], 0.0, kTolerance);
        EXPECT_NEAR(q.coord[1], 0.3, kTolerance);
        low = std::min(low, q.coord[0]);
        high = std::max(high, q.coord[0]);
    }
    EXPECT_NEAR(low, -1.0, kTolerance) << "cut at the sheet's edge";
    EXPECT_NEAR(high, 1.0, kTolerance);
    TK_ENTITY_delete(1, &p.wire);

    // A line beside the sheet projects to nothing and makes nothing.
    const int beside = Segment({{-2, 5, 0.5}}, {{1, 0, 0}}, 4);
    // Counted after the segment is made, so that only entities left behind by the projection could
    // change the number.
    const int entities = TK_SESSION_ask_entity_count();
    const Projection none = Project(beside, sheet);
    EXPECT_EQ(none.wire, 0);
    EXPECT_TRUE(none.edges.empty());
    EXPECT_EQ(TK_SESSION_ask_entity_count(), entities);
    const int all[] = {sheet, line, beside, plane};
    TK_ENTITY_delete(4, all);
}

TEST(NormalProjection, ALineBesideACylinderProjectsOntoItsSide) {
    const int cylinder = testsupport::TurnedCylinder(1.0, 2.0, 0.0);
    // The line stands parallel to the axis, 0.5 outside the side, from z = 0.5 to z = 1.5. Each
    // point's foot keeps its z and moves in to (1, 0).
    const int line = Segment({{1.5, 0, 0.5}}, {{0, 0, 1}}, 1);
    const Projection p = Project(line, cylinder);
    ASSERT_FALSE(p.edges.empty());
    for (const TK_VECTOR_s& q : PointsOf(p.edges)) {
        EXPECT_NEAR(q.coord[0], 1.0, kTolerance);
        EXPECT_NEAR(q.coord[1], 0.0, kTolerance);
        EXPECT_GT(q.coord[2], 0.5 - kTolerance);
        EXPECT_LT(q.coord[2], 1.5 + kTolerance);
    }
    const int all[] = {p.wire, line, cylinder};
    TK_ENTITY_delete(3, all);
}

TEST(NormalProjection, RefusalsClearTheOutputs) {
    const int body = testsupport::SolidBlockMm(10);
    const int line = Segment({{0, 0, 1}}, {{1, 0, 0}}, 1);
    // Each row spoils one argument and keeps the others valid, so the expected error can only come
    // from that one. An entity of the wrong kind and the number 0 give different errors.
    const struct {
        const char* what;
        int curve, body;
        double tolerance;
        TK_ERROR_t error;
    } cases[] = {
        {"no curve", body, body, kTolerance, TK_ERROR_wrong_class},
        {"no body", line, line, kTolerance, TK_ERROR_wrong_class},
        {"no entity", 0, body, kTolerance, TK_ERROR_not_an_entity},
        {"tolerance zero", line, body, 0.0, TK_ERROR_bad_value},
        {"tolerance not a number", line, body, std::nan(""), TK_ERROR_bad_value},
    };
    for (const auto& c : cases) {
        // The outputs start as non-zero values, so finding them zero shows that the refused call
        // cleared them. The address of n is merely a non-null pointer and is never read through.
        int wire = 5, n = 5;
        int* edges = &n;
        EXPECT_EQ(TK_CURVE_project_normal_to_body(c.curve, c.body, c.tolerance, &wire, &n, &edges), c.error) << c.what;
        EXPECT_EQ(wire, 0) << c.what;
        EXPECT_EQ(n, 0) << c.what;
        EXPECT_EQ(edges, nullptr) << c.what;
    }
    int n = 0;
    EXPECT_EQ(TK_CURVE_project_normal_to_body(line, body, kTolerance, nullptr, &n, nullptr), TK_ERROR_null_argument);
    const int all[] = {body, line};
    TK_ENTITY_delete(2, all);
}

}  // namespace
