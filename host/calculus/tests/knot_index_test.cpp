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
#include "testsupport/occ.h"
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

TEST(KnotIndex, PeriodicCurveTakesKnotsInsideItsRangeAndKeepsItsSeam) {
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
    // The range starts on the last copy of the seam knot: it stays, no harm.
    count = 1;
    EXPECT_EQ(bcData_remove_knot(c.get(), c->order - 1, 1, &count, 1e-9), 3);
    EXPECT_EQ(count, 0);
    EXPECT_LT(MaxDeviation(original.get(), c.get(), SameParameter, 200), 1e-12);
}

// A periodic record of order k over the period [a, b] as the records keep it:
// `inner` the knots inside the period (repeated for multiplicity), the seam
// knot `seam` times, m = seam + inner distinct poles (x, y, z, w each) repeated
// at the end. Dyadic knots keep the period's arithmetic exact.
Curve PeriodicRecord(int k, double a, double b, const std::vector<double>& inner, int seam,
                     const std::vector<double>& points) {
    const int m = seam + static_cast<int>(inner.size()), n = m + k - seam;
    std::vector<double> period = {a};
    period.insert(period.end(), inner.begin(), inner.end());
    for (int i = 1; i < seam; ++i) period.push_back(b);
    std::vector<double> knots(n + k), poles(4 * n);
    for (int i = 0; i < n + k; ++i) {
        const int q = static_cast<int>(std::floor(static_cast<double>(i - (k - 1)) / m));
        knots[i] = period[i - (k - 1) - q * m] + q * (b - a);
    }
    for (int i = 0; i < n; ++i) {
        const double* x = &points[4 * (i % m)];
        poles[4 * i + 0] = x[0] * x[3];
        poles[4 * i + 1] = x[1] * x[3];
        poles[4 * i + 2] = x[2] * x[3];
        poles[4 * i + 3] = x[3];
    }
    return Curve(BCEV_alloc_bcurve_data_for_adoption(k, 1, n + k, knots.data(), poles.data()));
}

// OpenCASCADE's periodic curve of the same poles and period.
Handle(Geom_BSplineCurve) PeriodicTwin(int k, double a, double b, const std::vector<double>& inner, int seam,
                                       const std::vector<double>& points) {
    const int m = seam + static_cast<int>(inner.size());
    std::vector<double> all = {a};
    all.insert(all.end(), inner.begin(), inner.end());
    all.push_back(b);
    FlatKnots f = Flatten(all.data(), static_cast<int>(all.size()));
    f.mults.SetValue(1, seam);
    f.mults.SetValue(f.mults.Upper(), seam);
    TColgp_Array1OfPnt poles(1, m);
    TColStd_Array1OfReal weights(1, m);
    for (int i = 0; i < m; ++i) {
        poles.SetValue(i + 1, gp_Pnt(points[4 * i], points[4 * i + 1], points[4 * i + 2]));
        weights.SetValue(i + 1, points[4 * i + 3]);
    }
    return new Geom_BSplineCurve(poles, weights, f.values, f.mults, k - 1, Standard_True);
}

// Largest distance between the record and its twin over two periods: the
// record's parameters wrap as the twin's do.
double TwinGap(BCURVE_DATA* c, const Handle(Geom_BSplineCurve) & twin) {
    double r[2], worst = 0.0;
    BCEV_ask_range(c, r);
    for (int i = 0; i <= 400; ++i) {
        const double t = r[0] - 0.5 * (r[1] - r[0]) + 2.0 * (r[1] - r[0]) * i / 400;
        double p[3];
        EXPECT_EQ(BCEV_evaluate(c, t, 0, p), 0);
        worst = std::max(worst, Gap(p, twin->Value(t)));
    }
    return worst;
}

// The record is the twin's periodic curve: its knots and poles repeat with the
// twin's pole count and period, its distinct poles are the twin's (up to where
// the twin starts counting them) and the knots of its period are the twin's.
void ExpectPeriodicTwin(BCURVE_DATA* c, const Handle(Geom_BSplineCurve) & twin) {
    ASSERT_EQ(c->closure, 1);
    const int k = c->order, n = c->pole_count, m = twin->NbPoles();
    EXPECT_EQ(n - m, k - bcData_left_multiplicity(c, k - 1));  // the repeated poles
    const double a = c->knots[k - 1], T = c->knots[n] - a;
    EXPECT_EQ(a, twin->FirstParameter());
    EXPECT_NEAR(T, twin->LastParameter() - twin->FirstParameter(), 1e-14);
    for (int i = 0; i + m < n + k; ++i) EXPECT_NEAR(c->knots[i + m], c->knots[i] + T, 1e-14) << i;
    for (int i = 4 * m; i < 4 * n; ++i) EXPECT_NEAR(c->poles[i], c->poles[i - 4 * m], 1e-12) << i / 4;
    int shift = -1;
    for (int j = 0; j < m && shift < 0; ++j) {
        bool all = true;
        for (int i = 0; i < m && all; ++i) {
            const double* q = c->poles + 4 * i;
            const int o = (i + j) % m + 1;
            all = Gap(std::vector<double>{q[0] / q[3], q[1] / q[3], q[2] / q[3]}.data(), twin->Pole(o)) < 1e-12 &&
                  std::fabs(q[3] - twin->Weight(o)) < 1e-12;
        }
        if (all) shift = j;
    }
    EXPECT_GE(shift, 0) << "the distinct poles are not the twin's";
    // The knots of one period, [a, b) with the seam once, are the twin's.
    std::vector<double> ours(c->knots + k - 1, c->knots + k - 1 + m), theirs;
    for (int i = 1; i < twin->NbKnots(); ++i)
        for (int j = 0; j < twin->Multiplicity(i); ++j) theirs.push_back(twin->Knot(i));
    std::rotate(theirs.begin(), theirs.begin() + twin->Multiplicity(1) - 1, theirs.end());
    for (int j = 0; j < twin->Multiplicity(1) - 1; ++j) theirs[m - 1 - j] += T;
    ASSERT_EQ(ours.size(), theirs.size());
    for (int i = 0; i < m; ++i) EXPECT_NEAR(ours[i], theirs[i], 1e-14) << i;
    EXPECT_LT(TwinGap(c, twin), 1e-12);
}

TEST(KnotIndex, PeriodicCurveTakesTheKnotInEveryPeriodAsOpenCascadeDoes) {
    // Rational periodic cubics of six distinct poles on the period [0, 2]: one
    // whose seam knot is simple, one whose seam knot is double.
    const std::vector<double> points = {0, 0, 0, 1, 2, 0, 1, 1.5, 3, 1, 0, 1, 3, 3, 1, 0.5, 1, 4, -1, 1, -1, 2, 0, 2};
    const std::vector<double> simpleInner = {0.25, 0.5, 1.0, 1.25, 1.625}, doubleInner = {0.25, 0.5, 1.0, 1.5};
    struct Row {
        const char* what;
        int seam;
        double u;
        int index, mult, times;  // as the call takes them, on the record
        double start = 0.0;      // the period is [start, start + 2]
    };
    // Simple seam: t(3) = 0, 0.25, 0.5, 1, 1.25, 1.625, t(9) = 2.
    // Double seam: t(2) = t(3) = 0, 0.25, 0.5, 1, 1.5, t(8) = t(9) = 2.
    const Row rows[] = {
        {"in the first span of a period starting at 1", 1, 1.125, 3, 0, 2, 1.0},
        {"in the first span, whose poles repeat at the end", 1, 0.125, 3, 0, 2},
        {"in the last span", 1, 1.875, 8, 0, 1},
        {"a simple knot raised", 1, 1.0, 6, 1, 2},
        {"the seam at the range start", 1, 0.0, 3, 1, 2},
        {"the seam at the range end", 1, 2.0, 9, 1, 1},
        {"beside a double seam", 2, 0.125, 3, 0, 2},
        {"a double seam at the range start", 2, 0.0, 3, 2, 1},
        {"a double seam at the range end", 2, 2.0, 9, 2, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        std::vector<double> inner = r.seam == 1 ? simpleInner : doubleInner;
        for (double& t : inner) t += r.start;
        Curve c = PeriodicRecord(4, r.start, r.start + 2.0, inner, r.seam, points);
        ASSERT_NE(c, nullptr);
        Handle(Geom_BSplineCurve) twin = PeriodicTwin(4, r.start, r.start + 2.0, inner, r.seam, points);
        ExpectPeriodicTwin(c.get(), twin);
        Curve original(BCEV_copy_bcurve_data(c.get()));

        ASSERT_EQ(bcData_insert_knot_with_index(c.get(), r.u, r.index, r.mult, r.times), 0);
        twin->InsertKnot(r.u, r.times);
        ExpectPeriodicTwin(c.get(), twin);

        // Taken out again, from its last copy, the curve is the one it was.
        int last = c->order - 1;
        while (c->knots[last] < r.u || c->knots[last + 1] == r.u) ++last;
        int count = r.times;
        EXPECT_EQ(bcData_remove_knot(c.get(), last, r.mult + r.times, &count, 1e-9), 0);
        EXPECT_EQ(count, r.times);
        EXPECT_EQ(KnotsOf(c.get()), KnotsOf(original.get()));
        ASSERT_EQ(c->pole_count, original->pole_count);
        for (int i = 0; i < 4 * c->pole_count; ++i) EXPECT_NEAR(c->poles[i], original->poles[i], 1e-12) << i;
    }
    // The index forms refuse on a periodic record what they refuse on an open one.
    Curve c = PeriodicRecord(4, 0.0, 2.0, doubleInner, 2, points);
    const std::vector<double> before = KnotsOf(c.get());
    EXPECT_EQ(bcData_insert_knot_with_index(c.get(), 0.0, 2, 1, 1), 1);    // not the seam's last copy
    EXPECT_EQ(bcData_insert_knot_with_index(c.get(), 0.25, 3, 0, 1), 1);   // a knot, given as none
    EXPECT_EQ(bcData_insert_knot_with_index(c.get(), 0.125, 4, 0, 1), 1);  // not in span 4
    EXPECT_EQ(bcData_insert_knot_with_index(c.get(), 0.0, 3, 2, 2), 1);    // past the degree
    EXPECT_EQ(bcData_insert_knot_with_index(c.get(), 2.5, 9, 0, 1), 1);    // past the range
    EXPECT_EQ(KnotsOf(c.get()), before);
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

TEST(KnotIndex, PeriodicSurfaceDirectionTakesTheKnotInEveryPeriod) {
    // Two columns of a surface periodic in v, each the periodic cubic of
    // six poles (the second moved along x): a ruled band closed round v.
    const std::vector<double> points = {0, 0, 0, 1, 2, 0, 1, 1.5, 3, 1, 0, 1, 3, 3, 1, 0.5, 1, 4, -1, 1, -1, 2, 0, 2};
    const std::vector<double> inner = {0.25, 0.5, 1.0, 1.25, 1.625};
    Curve column = PeriodicRecord(4, 0.0, 2.0, inner, 1, points);
    ASSERT_NE(column, nullptr);
    std::vector<P4> pts;
    for (int j = 0; j < column->pole_count; ++j) {
        const double* q = column->poles + 4 * j;
        for (int i = 0; i < 2; ++i) pts.push_back({q[0] / q[3] + 5.0 * i, q[1] / q[3], q[2] / q[3], q[3]});
    }
    Surface s(MakeSurface(2, 4, {0, 0, 1, 1}, KnotsOf(column.get()), pts, 0, 1));
    ASSERT_NE(s, nullptr);
    // The seam twice, then a knot in the first span, whose poles repeat at the end.
    ASSERT_EQ(bsData_insert_v_knot_with_index(s.get(), 0.0, 3, 1, 2), 0);
    ASSERT_EQ(bsData_insert_v_knot_with_index(s.get(), 0.125, 3, 0, 1), 0);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        std::vector<double> moved = points;
        for (int j = 0; j < 6; ++j) moved[4 * j] += 5.0 * i;
        Handle(Geom_BSplineCurve) twin = PeriodicTwin(4, 0.0, 2.0, inner, 1, moved);
        twin->InsertKnot(0.0, 2);
        twin->InsertKnot(0.125, 1);
        std::vector<double> poles;
        for (int j = 0; j < s->num_poles_v; ++j)
            poles.insert(poles.end(), s->poles[j] + 4 * i, s->poles[j] + 4 * i + 4);
        Curve c(BCEV_alloc_bcurve_data_for_adoption(4, 1, s->num_knots_v, s->knots_v, poles.data()));
        ExpectPeriodicTwin(c.get(), twin);
    }
    // Both out again: the band as it was.
    int count = 1;
    EXPECT_EQ(bsData_remove_v_knot(s.get(), 4, 1, &count, 1e-9), 0);
    count = 2;
    EXPECT_EQ(bsData_remove_v_knot(s.get(), 3, 3, &count, 1e-9), 0);
    EXPECT_EQ(count, 2);
    ASSERT_EQ(s->num_knots_v, column->pole_count + 4);
    for (int j = 0; j < s->num_knots_v; ++j) EXPECT_EQ(s->knots_v[j], column->knots[j]) << j;
    for (int j = 0; j < s->num_poles_v; ++j) EXPECT_NEAR(s->poles[j][3], column->poles[4 * j + 3], 1e-12) << j;
}

}  // namespace
