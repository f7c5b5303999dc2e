// Knot services by index that pole editors use: multiplicities counted from an
// index, insertion and removal at a given knot index on curves and surfaces,
// and the snap tolerance of a knot vector.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "calculus/bspline.h"
#include "calculus/fitting.h"
#include "calculus/surface.h"
#include "testsupport/records.h"

namespace {

using namespace testsupport;
using Orvo::Math::Distance;

TEST(KnotIndex, MultiplicitiesCountFromTheIndex) {
    Curve c(RationalCubic());  // knots 0 x4, 0.3, 0.5 x2, 1.2, 2 x4
    const int cases[][3] = {{3, 4, 1}, {0, 1, 4}, {4, 1, 1}, {5, 1, 2}, {6, 2, 1}, {8, 1, 4}, {11, 4, 1}};
    for (const auto& k : cases) {
        EXPECT_EQ(bcData_left_multiplicity(c.get(), k[0]), k[1]) << k[0];
        EXPECT_EQ(bcData_right_multiplicity(c.get(), k[0]), k[2]) << k[0];
    }
    EXPECT_EQ(bcData_left_multiplicity(c.get(), -1), 0);
    EXPECT_EQ(bcData_right_multiplicity(c.get(), 12), 0);
    EXPECT_EQ(bcData_left_multiplicity(nullptr, 0), 0);
}

TEST(KnotIndex, InsertionAtAnIndexKeepsTheCurveAndRemovalUndoesIt) {
    Curve original(RationalCubic());
    Curve c(RationalCubic());
    const std::vector<double> before = KnotsOf(c.get());
    // 0.4 lies in span 4 ([0.3, 0.5)); twice there, then once more on the double knot 0.5.
    ASSERT_EQ(bcData_insert_knot_with_index(c.get(), 0.4, 4, 0, 2), 0);
    EXPECT_EQ(c->pole_count, 10);
    EXPECT_EQ(bcData_left_multiplicity(c.get(), 6), 2);
    ASSERT_EQ(bcData_insert_knot_with_index(c.get(), 0.5, 8, 2, 1), 0);
    EXPECT_EQ(bcData_left_multiplicity(c.get(), 9), 3);
    EXPECT_LT(MaxDeviation(original.get(), c.get(), SameParameter, 200), 1e-12);

    // Removal by the index of the last copy gives back the knots and the poles.
    int count = 1;
    EXPECT_EQ(bcData_remove_knot(c.get(), 9, 3, &count, 1e-9), 0);
    EXPECT_EQ(count, 1);
    count = 5;  // more than there are: the multiplicity bounds it
    EXPECT_EQ(bcData_remove_knot(c.get(), 6, 2, &count, 1e-9), 3);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(KnotsOf(c.get()), before);
    for (int i = 0; i < 4 * c->pole_count; ++i) EXPECT_NEAR(c->poles[i], original->poles[i], 1e-12) << i;

    // A knot the shape needs stays, and the record is left as it was.
    count = 1;
    EXPECT_EQ(bcData_remove_knot(c.get(), 4, 1, &count, 1e-9), 3);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(KnotsOf(c.get()), before);
}

TEST(KnotIndex, IndexFormsRefuseArgumentsThatDoNotFitTheRecord) {
    Curve c(RationalCubic());
    const std::vector<double> before = KnotsOf(c.get());
    EXPECT_EQ(bcData_insert_knot_with_index(c.get(), 0.4, 5, 0, 1), 1);  // 0.4 is not in span 5
    EXPECT_EQ(bcData_insert_knot_with_index(c.get(), 0.4, 4, 1, 1), 1);  // it is no knot yet
    EXPECT_EQ(bcData_insert_knot_with_index(c.get(), 0.5, 6, 2, 2), 1);  // past the degree
    EXPECT_EQ(bcData_insert_knot_with_index(c.get(), 0.5, 5, 2, 1), 1);  // not the last copy
    EXPECT_EQ(bcData_insert_knot_with_index(c.get(), NAN, 4, 0, 1), 1);
    EXPECT_EQ(bcData_insert_knot_with_index(c.get(), -1.0, 3, 0, 1), 1);  // before the range
    int count = 1;
    EXPECT_EQ(bcData_remove_knot(c.get(), 5, 2, &count, 1e-9), 1);   // not the last copy
    EXPECT_EQ(bcData_remove_knot(c.get(), 6, 1, &count, 1e-9), 1);   // wrong multiplicity
    EXPECT_EQ(bcData_remove_knot(c.get(), 3, 4, &count, 1e-9), 1);   // the clamped start
    EXPECT_EQ(bcData_remove_knot(c.get(), 11, 4, &count, 1e-9), 1);  // the last knot
    EXPECT_EQ(bcData_remove_knot(c.get(), 4, 1, nullptr, 1e-9), 1);
    EXPECT_EQ(bcData_remove_knot(c.get(), 4, 1, &count, NAN), 1);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(KnotsOf(c.get()), before);
    EXPECT_EQ(bcData_insert_knot_with_index(nullptr, 0.4, 4, 0, 1), 1);
}

TEST(KnotIndex, PeriodicCurveTakesKnotsInsideItsRangeAndRefusesTheWrappedStart) {
    const std::vector<double> pts = {0, 0, 0, 2, 0, 0, 2, 1, 0, 1, 2, 1, 0, 1, 0};
    int status = -1;
    Curve c(BCEV_interpolate_points_periodic(5, pts.data(), 4, BCEV_PARAM_CHORD, nullptr, &status));
    ASSERT_NE(c, nullptr);
    Curve original(BCEV_copy_bcurve_data(c.get()));
    EXPECT_EQ(bcData_left_multiplicity(c.get(), c->order - 1), 1);  // wrapped: order - 1 repeated poles
    double r[2];
    BCEV_ask_range(c.get(), r);
    const double u = r[0] + 0.37 * (r[1] - r[0]);
    int span = c->order - 1;
    while (c->knots[span + 1] <= u) ++span;
    ASSERT_EQ(bcData_insert_knot_with_index(c.get(), u, span, 0, 2), 0);
    EXPECT_LT(MaxDeviation(original.get(), c.get(), SameParameter, 200), 1e-12);
    int count = 2;
    EXPECT_EQ(bcData_remove_knot(c.get(), span + 2, 2, &count, 1e-9), 0);
    EXPECT_EQ(count, 2);
    // The first knot of the range has no pole before its support: refused, no harm.
    count = 1;
    EXPECT_EQ(bcData_remove_knot(c.get(), c->order - 1, 1, &count, 1e-9), 1);
    EXPECT_LT(MaxDeviation(original.get(), c.get(), SameParameter, 200), 1e-12);
}

TEST(KnotIndex, SnapToleranceStaysBelowTheShortestSpan) {
    const double knots[] = {0, 0, 0, 0, 0.3, 0.5, 0.5, 1.2, 2, 2, 2, 2};
    const double cases[][2] = {{1.0, 0.05}, {0.01, 0.01}, {-1.0, 0.0}, {NAN, 0.0}, {INFINITY, 0.0}};
    for (const auto& k : cases) {
        double tol = k[0];
        BCLZ__adjust_snap_tol(&tol, knots, 4, 8);
        EXPECT_DOUBLE_EQ(tol, k[1]) << k[0];
        // Adjusting again leaves it: a lock set twice on one curve keeps its tolerance.
        const double once = tol;
        BCLZ__adjust_snap_tol(&tol, knots, 4, 8);
        EXPECT_EQ(tol, once) << k[0];
    }
    BCLZ__adjust_snap_tol(nullptr, knots, 4, 8);
}

// A rational bicubic-by-quadratic patch.
Surface Patch() { return Surface(RationalPatch({0, 0, 0, 0, 0.4, 0.7, 1, 1, 1, 1})); }

double SurfaceMoved(const BSURF_DATA* a, const BSURF_DATA* b) {
    double worst = 0.0;
    for (int i = 0; i <= 20; ++i)
        for (int j = 0; j <= 20; ++j) {
            const double uv[2] = {i / 20.0, 2.0 * j / 20.0};
            SRF_VALUE va, vb;
            EXPECT_EQ(ev4300(a, 0, uv, &va), 0);
            EXPECT_EQ(ev4300(b, 0, uv, &vb), 0);
            worst = std::max(worst, Distance(va.position, vb.position));
        }
    return worst;
}

TEST(KnotIndex, SurfaceDirectionsInsertAndRemoveOnEveryRowAndColumn) {
    Surface original = Patch();
    Surface s = Patch();
    EXPECT_EQ(bsData_left_multiplicity(s.get(), 3, 0), 4);
    EXPECT_EQ(bsData_right_multiplicity(s.get(), 2, 1), 1);
    EXPECT_EQ(bsData_left_multiplicity(s.get(), 2, 1), 3);
    EXPECT_EQ(bsData_left_multiplicity(s.get(), 2, 7), 0);

    ASSERT_EQ(bsData_insert_u_knot_with_index(s.get(), 0.55, 4, 0, 2), 0);
    ASSERT_EQ(bsData_insert_v_knot_with_index(s.get(), 0.5, 3, 1, 1), 0);
    EXPECT_EQ(s->num_poles_u, 8);
    EXPECT_EQ(s->num_poles_v, 5);
    EXPECT_EQ(bsData_left_multiplicity(s.get(), 4, 1), 2);
    EXPECT_LT(SurfaceMoved(original.get(), s.get()), 1e-12);
    EXPECT_EQ(bsData_insert_v_knot_with_index(s.get(), 0.5, 4, 2, 1), 1);  // past the degree

    int count = 2;
    EXPECT_EQ(bsData_remove_u_knot(s.get(), 6, 2, &count, 1e-9), 0);
    EXPECT_EQ(count, 2);
    count = 1;
    EXPECT_EQ(bsData_remove_v_knot(s.get(), 4, 2, &count, 1e-9), 0);
    EXPECT_EQ(s->num_poles_u, 6);
    EXPECT_EQ(s->num_poles_v, 4);
    EXPECT_LT(SurfaceMoved(original.get(), s.get()), 1e-12);
    // A knot that shapes the surface stays where any row needs it.
    count = 1;
    EXPECT_EQ(bsData_remove_u_knot(s.get(), 4, 1, &count, 1e-9), 3);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(s->num_poles_u, 6);
    EXPECT_EQ(bsData_remove_u_knot(s.get(), 3, 4, &count, 1e-9), 1);
}

}  // namespace
