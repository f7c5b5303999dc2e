// Conversion of evaluators to B-curves, curve/curve and curve/surface intersections.
#include "calculus/intersect.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "calculus/bspline.h"
#include "testsupport/records.h"

namespace {

using namespace testsupport;
using Orvo::Math::Distance;

// Identity matrix stored row by row. Circle passes row 0 and row 1 (kFrame + 3) as its two axes,
// so a circle lies in the plane z = 0 with its angle counted from +x towards +y; the intersection
// checks on circle parameters rely on this.
const double kFrame[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

// The parameter runs from 0 at the first point to 1 at the second, so an expected line parameter
// below is the fraction of the way along the segment.
Evaluator Line(double x0, double y0, double z0, double x1, double y1, double z1) {
    const double a[3] = {x0, y0, z0}, b[3] = {x1, y1, z1};
    return Evaluator(ev03p1(ev03p0(a, b)));
}

Evaluator Circle(double r) {
    const double c[3] = {0, 0, 0};
    return Evaluator(ev05p1(ev05p0(0, 2 * M_PI, c, r, kFrame, kFrame + 3)));
}

TEST(Conversion, EveryKindBecomesTheSameCurve) {
    const double c[3] = {1, 2, 3};
    // The conic limits are lopsided and start below zero, so a conversion that moved its range to
    // start at 0 would fail the range checks in the loop.
    const double lim_e[2] = {-1, 2.5}, lim_p[2] = {-2, 3}, lim_h[2] = {-1.5, 2};
    Evaluator kinds[] = {Line(0, 0, 0, 3, 4, 5),
                         Evaluator(ev05p1(ev05p0(0.3, 5.0, c, 2, kFrame, kFrame + 3))),
                         Evaluator(ev06p1(ev06p0(EVC_CONIC_ELLIPSE, lim_e, c, 3, 1, kFrame))),
                         Evaluator(ev06p1(ev06p0(EVC_CONIC_PARABOLA, lim_p, c, 0.7, 0, kFrame))),
                         Evaluator(ev06p1(ev06p0(EVC_CONIC_HYPERBOLA, lim_h, c, 2, 1, kFrame))),
                         Evaluator(ev09p1(RationalCubic()))};
    for (Evaluator& k : kinds) {
        ASSERT_TRUE(k);
        int st = -1;
        BCURVE_DATA* b = em0960(k.get(), 1, &st);
        ASSERT_TRUE(b) << k->type;
        EXPECT_EQ(st, 0);
        double r[2];
        BCEV_ask_range(b, r);
        EXPECT_DOUBLE_EQ(r[0], k->start);
        EXPECT_NEAR(r[1], k->start + k->span, 1e-15);
        // Every point of the B-curve lies on the evaluator's curve.
        for (int i = 0; i <= 20; ++i) {
            // Samples are projected onto the evaluator instead of being compared at equal
            // parameters, because the B-curve may run along the same shape at a different pace.
            // Only the range and the upper end are held to the same parameter.
            double q[3], t, foot[3];
            BCEV_evaluate(b, r[0] + (r[1] - r[0]) * i / 20, 0, q);
            ASSERT_GE(em015c(q, k.get(), 0, 0, 0, &t, foot), 1);
            EXPECT_LT(Distance(q, foot), 1e-9) << k->type;
        }
        // Ends agree.
        double e0[3], e1[3];
        BCEV_evaluate(b, r[1], 0, e0);
        evcrve(k.get(), 0, k->start + k->span, e1);
        EXPECT_LT(Distance(e0, e1), 1e-12);
        // The caller owns the converted curve, so it is given back on every pass.
        ev0952(b);
    }
    // st starts at 0 here, so reading 1 afterwards shows that the refusal of a null evaluator
    // wrote it.
    int st = 0;
    EXPECT_EQ(em0960(nullptr, 1, &st), nullptr);
    EXPECT_EQ(st, 1);
}

TEST(CurveIntersection, LineThroughCircleAndCrossingSplines) {
    Evaluator circle = Circle(2.0);
    Evaluator line = Line(-5, 1, 0, 5, 1, 0);
    // Room for four meetings: one parameter per curve and three coordinates for each, so meeting i
    // has its point at pts[3 * i].
    double ta[4], tb[4], pts[12];
    // The line y = 1 cuts the circle of radius 2 where x * x = 4 - 1, giving x = -1.732 and 1.732,
    // listed in the direction of the first curve.
    ASSERT_EQ(EVC_intersect_curves(line.get(), circle.get(), 4, ta, tb, pts), 2);
    const double x = std::sqrt(3.0);
    EXPECT_NEAR(pts[0], -x, 1e-9);
    EXPECT_NEAR(pts[3], x, 1e-9);
    EXPECT_NEAR(pts[1], 1, 1e-9);
    EXPECT_NEAR(tb[1], M_PI / 6, 1e-9);  // the right point lies at 30 degrees
    // The help point lies nearer the left crossing, and that is the one expected back. Its line
    // parameter is (5 - 1.732) / 10, about 0.327.
    const double help[3] = {-3, 1, 0};
    double p[3], t[2];
    ASSERT_EQ(em10(line.get(), circle.get(), help, p, t), 1);  // a crossing
    EXPECT_NEAR(p[0], -x, 1e-9);
    EXPECT_NEAR(t[0], (5 - x) / 10, 1e-9);

    // Skew lines: the closest approach.
    Evaluator l1 = Line(0, 0, 0, 1, 0, 0), l2 = Line(0.5, -1, 1, 0.5, 1, 1);
    // The lines pass 1 apart in z, at (0.5, 0, 0) and (0.5, 0, 1). On a miss the returned point is
    // midway between the two feet, hence z = 0.5, while t holds the foot parameter on each line.
    ASSERT_EQ(em10(l1.get(), l2.get(), nullptr, p, t), 2);  // a miss
    EXPECT_NEAR(p[0], 0.5, 1e-9);
    EXPECT_NEAR(p[2], 0.5, 1e-9);
    EXPECT_NEAR(t[0], 0.5, 1e-9);
    EXPECT_NEAR(t[1], 0.5, 1e-9);

    // Two splines that cross where a line meets them; an end touching the other curve counts.
    Evaluator s1(
        ev09p1(MakeCurve(4, {0, 0, 0, 0, 1, 1, 1, 1}, {{0, 0, 0, 1}, {1, 2, 0, 1}, {2, -2, 0, 1}, {3, 0, 0, 1}})));
    // Both splines end at (3, 0, 0), so that shared end has to be reported along with a crossing
    // inside, which is why at least two meetings are required.
    Evaluator s2(ev09p1(MakeCurve(3, {0, 0, 0, 1, 1, 1}, {{0, -1, 0, 1}, {1.5, 3, 0, 2}, {3, 0, 0, 1}})));
    const int n = EVC_intersect_curves(s1.get(), s2.get(), 4, ta, tb, pts);
    ASSERT_GE(n, 2);
    for (int i = 0; i < n; ++i) {
        double a[3], b[3];
        evcrve(s1.get(), 0, ta[i], a);
        evcrve(s2.get(), 0, tb[i], b);
        EXPECT_LT(Distance(a, b), 1e-6);
    }
    // Null input has its own result, 3, distinct from 1 for a meeting and 2 for a miss.
    EXPECT_EQ(em10(nullptr, s2.get(), nullptr, p, t), 3);
}

TEST(CurveIntersection, ShallowCrossingAndTangentContact) {
    // Lines crossing at a tenth of a degree, and a line touching a circle.
    const double slope = std::tan(0.1 * M_PI / 180);
    // Both lines pass through the origin at their midpoints, so the crossing is at parameter 0.5.
    // Their gap grows by only 1.3 * slope, about 0.0023 per unit of x: an error of 1e-9 in x
    // leaves a gap near 2e-12, so a search that stops on a small gap alone could stop too early.
    Evaluator a = Line(-1, -slope, 0, 1, slope, 0), b = Line(-1, 0.3 * slope, 0, 1, -0.3 * slope, 0);
    double p[3], t[2];
    ASSERT_EQ(em10(a.get(), b.get(), nullptr, p, t), 1);
    EXPECT_NEAR(p[0], 0.0, 1e-9);
    EXPECT_NEAR(t[0], 0.5, 1e-9);
    Evaluator circle = Circle(1.0), tangent = Line(-2, 1, 0, 2, 1, 0);
    // A tangent contact counts as a meeting (1), not a miss. The tolerance on x is looser than on
    // y because the circle leaves the line by about x * x / 2: at x = 1e-6 the gap is just 5e-13.
    ASSERT_EQ(em10(tangent.get(), circle.get(), nullptr, p, t), 1);
    EXPECT_NEAR(p[0], 0.0, 1e-6);
    EXPECT_NEAR(p[1], 1.0, 1e-9);
}

// Crossings close to each other (where extrema-based searches lose one) and
// shallow double crossings are all found, each once.
TEST(CurveIntersection, CloseCrossingsAreAllFound) {
    struct Case {
        const char* what;
        Evaluator a, b;
        std::vector<std::array<double, 2>> points;  // every crossing
    };
    // The second case's poles give y = x * x - eps, so it meets the line y = 0 at x = -0.01 and
    // 0.01, two shallow crossings 0.02 apart.
    const double eps = 1e-4;  // depth of the dip below the line
    Case cases[] = {
        {"four crossings, two pairs close together",
         Evaluator(ev09p1(MakeCurve(3, {0, 0, 0, .6537, .8672, 1, 1, 1},
                                    {{-2.736, 4.897, 0, 1},
                                     {3.17, -2.252, 0, 1},
                                     {-6.837, 7.058, 0, 1},
                                     {-5.593, -9.323, 0, 1},
                                     {-0.04341, -5.789, 0, 1}}))),
         Evaluator(ev09p1(
             MakeCurve(3, {0, 0, 0, 1, 1, 1}, {{4.552, 5.795, 0, 1}, {-5.583, -3.566, 0, 1}, {5.343, 6.58, 0, 1}}))),
         {{-0.16665, 1.45427}, {-0.16415, 1.44746}, {-0.30696, 1.31822}, {-0.30915, 1.31917}}},
        {"a parabola dipping just below a line",
         Evaluator(
             ev09p1(MakeCurve(3, {0, 0, 0, 1, 1, 1}, {{-1, 1 - eps, 0, 1}, {0, -1 - eps, 0, 1}, {1, 1 - eps, 0, 1}}))),
         Line(-2, 0, 0, 2, 0, 0),
         {{-std::sqrt(eps), 0}, {std::sqrt(eps), 0}}},
    };
    for (Case& c : cases) {
        double ta[8], tb[8], pts[24];
        const int n = EVC_intersect_curves(c.a.get(), c.b.get(), 8, ta, tb, pts);
        // Equal counts, together with a result near each listed point, make the match one to one:
        // the listed points lie much farther apart than 1e-5, so one result cannot stand for two
        // of them.
        ASSERT_EQ(n, static_cast<int>(c.points.size())) << c.what;
        for (const auto& x : c.points) {
            double nearest = INFINITY;
            for (int i = 0; i < n; ++i)
                nearest = std::min(nearest, std::hypot(pts[3 * i] - x[0], pts[3 * i + 1] - x[1]));
            EXPECT_LT(nearest, 1e-5) << c.what;
        }
        for (int i = 0; i < n; ++i) {
            double p[3], q[3];
            evcrve(c.a.get(), 0, ta[i], p);
            evcrve(c.b.get(), 0, tb[i], q);
            EXPECT_LT(Distance(p, q), 1e-9) << c.what;
            if (i > 0) {
                // The strict comparison also rejects the same crossing reported twice.
                EXPECT_LT(ta[i - 1], ta[i]) << c.what;  // ordered along a
            }
        }
    }
}

// Curves that share a stretch meet at its two ends only.
TEST(CurveIntersection, AnOverlapGivesItsEnds) {
    Evaluator a = Line(0, 0, 0, 10, 0, 0), b = Line(5, 0, 0, 15, 0, 0);
    double ta[8], tb[8], pts[24];
    // The lines share x from 5 to 10. The endless common points are reduced to the two ends of
    // that stretch, in order along a.
    ASSERT_EQ(EVC_intersect_curves(a.get(), b.get(), 8, ta, tb, pts), 2);
    EXPECT_NEAR(pts[0], 5, 1e-9);
    EXPECT_NEAR(pts[3], 10, 1e-9);
    // A cubic and a piece cut from its middle.
    Curve whole(RationalCubic());
    const double cut[2] = {0.4, 1.5};
    // c gets a copy because whole still holds its own data, from which em0941 cuts the piece. The
    // expected ta values are the cut limits, as the piece begins and ends at those parameters of
    // the whole curve.
    Evaluator c(ev09p1(BCEV_copy_bcurve_data(whole.get()))), piece(ev09p1(em0941(whole.get(), cut)));
    ASSERT_EQ(EVC_intersect_curves(c.get(), piece.get(), 8, ta, tb, pts), 2);
    EXPECT_NEAR(ta[0], 0.4, 1e-9);
    EXPECT_NEAR(ta[1], 1.5, 1e-9);
}

TEST(CurveApproach, SkewCurvesAndACrossing) {
    // Skew lines 2 apart in z; a circle that a line crosses; null input.
    Evaluator a = Line(-1, 0, 0, 3, 0, 0), b = Line(1, -2, 2, 1, 5, 2), circle = Circle(2),
              diameter = Line(-3, 0, 0, 3, 0, 0);
    double t[2], d = -1;
    // The feet are (1, 0, 0) and (1, 0, 2), so the distance is 2 with both feet inside their
    // segments.
    ASSERT_EQ(em0155b(a.get(), b.get(), t, &d), 0);
    EXPECT_NEAR(d, 2, 1e-9);
    double pa[3], pb[3];
    evcrve(a.get(), 0, t[0], pa), evcrve(b.get(), 0, t[1], pb);
    EXPECT_NEAR(pa[0], 1, 1e-9);
    EXPECT_NEAR(pb[1], 0, 1e-9);
    ASSERT_EQ(em0155b(diameter.get(), circle.get(), t, &d), 0);
    // Curves that meet must give a distance of exactly 0, not merely a small one.
    EXPECT_EQ(d, 0);
    evcrve(diameter.get(), 0, t[0], pa);
    EXPECT_NEAR(pa[0], -2, 1e-9);  // the first meeting along the line
    EXPECT_EQ(em0155b(nullptr, circle.get(), t, &d), -1);
}

TEST(CurveSurfaceIntersection, LineThroughAPlanarPatch) {
    // Bilinear patch in z = 1 over [0, 2] x [0, 3].
    auto* ku = static_cast<double*>(evallo(4 * sizeof(double), "ev"));
    auto* kv = static_cast<double*>(evallo(4 * sizeof(double), "ev"));
    const double k[4] = {0, 0, 1, 1};
    std::copy(k, k + 4, ku);
    std::copy(k, k + 4, kv);
    auto* block = static_cast<double*>(evallo(16 * sizeof(double), "ev"));
    auto** rows = static_cast<double**>(evallo(2 * sizeof(double*), "ev"));
    // Poles are x, y, z, weight. The first row of two has y = 0 and the second y = 3, so u runs
    // along x and v along y, and a row takes 8 doubles.
    const double pts[16] = {0, 0, 1, 1, 2, 0, 1, 1, 0, 3, 1, 1, 2, 3, 1, 1};
    std::copy(pts, pts + 16, block);
    rows[0] = block;
    rows[1] = block + 8;
    const int header[6] = {2, 2, 2, 2, 0, 0};
    BSURF_DATA* s = ev43p0(header, ku, kv, rows);
    ASSERT_TRUE(s);
    SURF surf{SURF_TYPE_BSURFACE, s, {0, 1, 0, 1, 1, 1}, 0, 0, 0};
    Evaluator line = Line(1, 1.5, -1, 1, 1.5, 3);
    double p[3], t, uv[2];
    // The line climbs from z = -1 to 3 and reaches z = 1 at t = 2 / 4. There x = 1 of 2 and y =
    // 1.5 of 3, so u and v are both 0.5.
    ASSERT_EQ(EVC_intersect_curve_surface(line.get(), &surf, nullptr, p, &t, uv), 0);
    EXPECT_NEAR(t, 0.5, 1e-9);
    EXPECT_NEAR(uv[0], 0.5, 1e-9);
    EXPECT_NEAR(uv[1], 0.5, 1e-9);
    // This line does cross the plane z = 1, but at (5, 5), outside the patch, so the result must
    // be 1: the patch's bounds count, not just its plane.
    Evaluator miss = Line(5, 5, -1, 5, 5, 3);
    EXPECT_EQ(EVC_intersect_curve_surface(miss.get(), &surf, nullptr, p, &t, uv), 1);
    ev4350(s);
}

}  // namespace
