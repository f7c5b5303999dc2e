// 2D hull services: convex hull, openings and their classes, line and convex
// polygon intersection.
#include "numerics/hull2d.h"

#include <bedrock/memory.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <utility>
#include <vector>

#include "testsupport/memory.h"

using Orvo::Math::Point2;
using Orvo::Math::Vector2;

namespace {

using HullTest = testsupport::HostMemoryTest;

std::vector<int> Hull(const std::vector<double>& pts) {
    int* h = nullptr;
    const int n = HULL2D_find_hull(pts.data(), static_cast<int>(pts.size() / 2), &h);
    return testsupport::TakeHostArray(h, n);
}

TEST_F(HullTest, HullCases) {
    // Unit square corners and centre: upper-left, lower-left, lower-right, upper-right.
    EXPECT_EQ(Hull({1, 1, 0, 0, 0.5, 0.5, 1, 0, 0, 1}), (std::vector<int>{4, 1, 3, 0}));
    EXPECT_EQ(Hull({0, 0, 2, 2, 1, 1}), (std::vector<int>{0, 1}));  // collinear: the end points
    EXPECT_EQ(Hull({3, 4}), (std::vector<int>{0, 0}));
    EXPECT_EQ(Hull({3, 4, 1, 2}), (std::vector<int>{1, 0}));
    int* h = reinterpret_cast<int*>(1);
    EXPECT_EQ(HULL2D_find_hull(nullptr, 0, &h), 0);
    EXPECT_EQ(h, nullptr);

    // Points on a circle with interior noise: every circle point in order.
    std::vector<double> pts;
    for (int i = 0; i < 12; ++i) {
        pts.push_back(std::cos(i * M_PI / 6));
        pts.push_back(std::sin(i * M_PI / 6));
        pts.push_back(0.3 * std::cos(i * 1.7));
        pts.push_back(0.3 * std::sin(i * 2.3));
    }
    const std::vector<int> hull = Hull(pts);
    ASSERT_EQ(hull.size(), 12u);
    EXPECT_EQ(hull[0], 12);  // (-1, 0)
    for (std::size_t i = 0; i < hull.size(); ++i) {
        const int p = hull[i], q = hull[(i + 1) % 12], r = hull[(i + 2) % 12];
        const double cross = (pts[2 * q] - pts[2 * p]) * (pts[2 * r + 1] - pts[2 * q + 1]) -
                             (pts[2 * q + 1] - pts[2 * p + 1]) * (pts[2 * r] - pts[2 * q]);
        EXPECT_GT(cross, 0.0);  // strictly counter-clockwise
    }
}

TEST_F(HullTest, PointsThatAreNotNumbersHaveNoHull) {
    // A NaN coordinate has no order among the others: no hull rather than an
    // arbitrary one (or a sort running off its array).
    std::vector<double> pts;
    for (int i = 0; i < 40; ++i) pts.insert(pts.end(), {std::cos(0.3 * i), std::sin(0.7 * i)});
    for (double bad : {std::nan(""), HUGE_VAL}) {
        std::vector<double> p = pts;
        p[21] = bad;
        int* h = reinterpret_cast<int*>(&p);  // anything but null
        EXPECT_EQ(HULL2D_find_hull(p.data(), 40, &h), 0);
        EXPECT_EQ(h, nullptr);
    }
}

TEST_F(HullTest, Openings) {
    // A closed polyline around a square with a notch in the bottom edge between
    // points 1 and 5: one opening (1, 5).
    const std::vector<double> pts = {0, 0, 1, 0, 1.5, -0.0 + 0.5, 2, 0.5, 2.5, 0.0 + 0.5, 3, 0, 4, 0, 4, 4, 0, 4};
    // Points 2..4 lie above the bottom edge, i.e. inside: a pocket.
    int* h = nullptr;
    const int hc = HULL2D_find_hull(pts.data(), 9, &h);
    int count = -1;
    int* op = nullptr;
    HULL2D_find_openings(h, hc, pts.data(), 9, 1e-6, &count, &op);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(op[0], 1);
    EXPECT_EQ(op[1], 5);
    SM_free(op);
    SM_free(h);

    // A notch in the bottom and one in the top edge: two openings. The same
    // polyline started inside the bottom notch: the walk starts at the first
    // hull vertex and the bottom opening runs across the end of the array.
    const std::vector<double> notches = {0, 0, 1, 0, 2, 1, 3, 0, 4, 0, 4, 4, 3, 4, 2, 3, 1, 4, 0, 4};
    const std::vector<double> rotated = {2, 1, 3, 0, 4, 0, 4, 4, 3, 4, 2, 3, 1, 4, 0, 4, 0, 0, 1, 0};
    const std::pair<const std::vector<double>*, std::vector<int>> walks[] = {{&notches, {1, 3, 6, 8}},
                                                                             {&rotated, {4, 6, 9, 1}}};
    for (const auto& [poly, expected] : walks) {
        h = nullptr;
        const int c = HULL2D_find_hull(poly->data(), 10, &h);
        HULL2D_find_openings(h, c, poly->data(), 10, 1e-6, &count, &op);
        EXPECT_EQ(testsupport::TakeHostArray(op, 2 * count), expected);
        SM_free(h);
    }

    // A hull vertex given twice (the corner (4, 0) repeated): the walk steps
    // over the edge of no direction and goes on round the polyline.
    const std::vector<double> doubled = {0, 0, 1, 0, 2, 1, 3, 0, 4, 0, 4, 0, 4, 4, 3, 4, 2, 3, 1, 4, 0, 4};
    const int doubled_hull[5] = {0, 4, 5, 6, 10};
    HULL2D_find_openings(doubled_hull, 5, doubled.data(), 11, 1e-6, &count, &op);
    EXPECT_EQ(testsupport::TakeHostArray(op, 2 * count), (std::vector<int>{1, 3, 7, 9}));

    // Every point on a hull edge: no opening, null array.
    const std::vector<double> square = {0, 0, 1, 0, 2, 0, 2, 2, 1, 2, 0, 2};
    h = nullptr;
    const int sc = HULL2D_find_hull(square.data(), 6, &h);
    HULL2D_find_openings(h, sc, square.data(), 6, 1e-6, &count, &op);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(op, nullptr);
    SM_free(h);
}

TEST_F(HullTest, ClassifyOpenings) {
    // Short chord: class 1 and zero outputs.
    const std::vector<double> pts = {0, 0, 0.1, -0.5, 0.2, 0, 5, 5};
    double angle = 7;
    int ext[2];
    double turn[2] = {7, 7};
    EXPECT_EQ(HULL2D_classify_openings(0, 2, pts.data(), 4, 60, 0.5, 1, &angle, ext, turn), 1);
    EXPECT_EQ(angle, 0.0);
    EXPECT_EQ(turn[0], 0.0);
    EXPECT_EQ(turn[1], 0.0);
    EXPECT_EQ(ext[0], 0);
    EXPECT_EQ(ext[1], 2);
    // A chord longer than the step but shorter than 1 is walked: a shallow V
    // whose legs (56 and 304 degrees from the chord) are neither steep nor
    // undercut for an opening angle of 60.
    const std::vector<double> vee = {0, 0, 0.4, -0.6, 0.8, 0};
    EXPECT_EQ(HULL2D_classify_openings(0, 2, vee.data(), 3, 60, 0.5, 1, &angle, ext, turn), 2);
    // A straight opening never turns: both running extremes stay 0.
    const std::vector<double> straight = {0, 0, 1, 0};
    EXPECT_EQ(HULL2D_classify_openings(0, 1, straight.data(), 2, 60, 0.5, 1, &angle, ext, turn), 2);
    EXPECT_NEAR(turn[0], -90.0, 1e-9);
    EXPECT_NEAR(turn[1], 90.0, 1e-9);
    EXPECT_NEAR(angle, 180.0, 1e-9);
    // A chord exactly as long as the step is short too.
    angle = 7;
    EXPECT_EQ(HULL2D_classify_openings(0, 2, pts.data(), 4, 60, 0.2, 1, &angle, ext, turn), 1);
    EXPECT_EQ(angle, 0.0);
    EXPECT_EQ(turn[0], 0.0);

    // A rectangular pocket below a chord from (0,0) to (4,0): the walk turns
    // down (+90 about -z), along, and back up; the sides are at 90 degrees to
    // the chord, which the opening angle of 10 marks steep. Turning sums run
    // 90, 0, -90: maximum 90 after the first segment, minimum -90 at the end.
    const std::vector<double> pocket = {0, 0, 0, -2, 4, -2, 4, 0};
    EXPECT_EQ(HULL2D_classify_openings(0, 3, pocket.data(), 4, 10, 0.5, 1, &angle, ext, turn), 1);
    EXPECT_NEAR(turn[0], 0.0, 1e-9);
    EXPECT_NEAR(turn[1], 0.0, 1e-9);
    EXPECT_NEAR(angle, 0.0, 1e-9);
    EXPECT_EQ(ext[0], 0);
    EXPECT_EQ(ext[1], 3);

    // Steps shorter than the step length are skipped: a point 0.014 into the
    // pocket changes nothing.
    const std::vector<double> nicked = {0, 0, 0.01, -0.01, 0, -2, 4, -2, 4, 0};
    EXPECT_EQ(HULL2D_classify_openings(0, 4, nicked.data(), 5, 10, 0.5, 1, &angle, ext, turn), 1);
    EXPECT_NEAR(angle, 0.0, 1e-9);
    EXPECT_EQ(ext[1], 4);

    // An undercut pocket: the walk runs back against the chord.
    const std::vector<double> under = {0, 0, 1, -1, -1, -2, 5, -2, 4, 0};
    EXPECT_EQ(HULL2D_classify_openings(0, 4, under.data(), 5, 10, 0.5, 1, &angle, ext, turn), 0);

    // A side leaning 0.5 degrees back against the chord: within an angle
    // tolerance of 1 it is steep, with none it is an undercut.
    const double lean = 0.5 * M_PI / 180.0;
    const std::vector<double> leaning = {0, 0, -2 * std::sin(lean), -2 * std::cos(lean), 4, -2, 4, 0};
    EXPECT_EQ(HULL2D_classify_openings(0, 3, leaning.data(), 4, 10, 0.5, 1, &angle, ext, turn), 1);
    EXPECT_EQ(HULL2D_classify_openings(0, 3, leaning.data(), 4, 10, 0.5, 0, &angle, ext, turn), 0);

    // A shallow V: neither steep nor undercut.
    const std::vector<double> shallow = {0, 0, 2, -0.5, 4, 0};
    EXPECT_EQ(HULL2D_classify_openings(0, 2, shallow.data(), 3, 10, 0.5, 1, &angle, ext, turn), 2);
    // Its turning: down by a = atan(1/4) from the chord (the maximum, at the
    // first point), then up by 2a (the minimum -a, at the end).
    const double a = std::atan(0.25) * 180.0 / M_PI;
    EXPECT_NEAR(turn[0], a - 90.0, 1e-9);
    EXPECT_NEAR(turn[1], -a + 90.0, 1e-9);
    EXPECT_NEAR(angle, 180.0 - 2.0 * a, 1e-9);
    EXPECT_EQ(ext[0], 0);
    EXPECT_EQ(ext[1], 2);
}

TEST_F(HullTest, IntersectRays) {
    double t1 = 5, t2 = 5;
    Point2 X;
    EXPECT_TRUE(HULL2D_intersect_rays({0, 0}, {2, 0}, {1, -1}, {0, 4}, &t1, &t2, &X));
    EXPECT_DOUBLE_EQ(t1, 0.5);
    EXPECT_DOUBLE_EQ(t2, 0.25);
    EXPECT_DOUBLE_EQ(X.x, 1.0);
    EXPECT_DOUBLE_EQ(X.y, 0.0);
    EXPECT_FALSE(HULL2D_intersect_rays({0, 0}, {1, 0}, {0, 1}, {3, 0}, &t1, &t2, &X));
    EXPECT_EQ(t1, 0.0);
    EXPECT_EQ(t2, 0.0);
}

std::vector<Point2> Square(double x0, double y0, double s) {
    return {{x0, y0}, {x0 + s, y0}, {x0 + s, y0 + s}, {x0, y0 + s}};
}

int Collide(const std::vector<Point2>& P, const std::vector<Point2>& Q, std::vector<Point2>* out = nullptr) {
    int count = -1;
    Point2* v = nullptr;
    const int r = HULL2D_find_hull_collision(static_cast<int>(P.size()), P.data(), static_cast<int>(Q.size()), Q.data(),
                                             &count, &v);
    EXPECT_NE(v, nullptr);  // allocated in every case
    if (out) out->assign(v, v + count);
    SM_free(v);
    return r;
}

TEST_F(HullTest, ConvexPolygonCollision) {
    std::vector<Point2> poly;
    ASSERT_EQ(Collide(Square(0, 0, 2), Square(1, 1, 2), &poly), 1);
    ASSERT_EQ(poly.size(), 4u);
    double area = 0.0;
    for (std::size_t i = 0; i < poly.size(); ++i) {
        const Point2& p = poly[i];
        const Point2& q = poly[(i + 1) % poly.size()];
        area += p.x * q.y - q.x * p.y;
        EXPECT_GE(p.x, 1.0 - 1e-12);
        EXPECT_LE(p.x, 2.0 + 1e-12);
    }
    EXPECT_NEAR(area / 2, 1.0, 1e-12);  // the unit square [1,2]^2, counter-clockwise

    EXPECT_EQ(Collide(Square(1, 1, 1), Square(0, 0, 4)), 2);
    EXPECT_EQ(Collide(Square(0, 0, 4), Square(1, 1, 1)), 3);
    EXPECT_EQ(Collide(Square(0, 0, 1), Square(3, 3, 1)), 0);
}

double Area(const std::vector<Point2>& poly) {
    double twice = 0.0;
    for (std::size_t i = 0; i < poly.size(); ++i) {
        const Point2& p = poly[i];
        const Point2& q = poly[(i + 1) % poly.size()];
        twice += p.x * q.y - q.x * p.y;
    }
    return twice / 2;
}

// Area of the intersection of two convex counter-clockwise polygons by vertical
// slabs, independent of the clipping: between consecutive vertex abscissae each
// polygon's section is [low(x), high(x)] with linear ends, so the overlap
// min(high) - max(low) is linear between the points where the two highs or the
// two lows cross, and its positive part integrates exactly.
double SlabArea(const std::vector<Point2>& P, const std::vector<Point2>& Q) {
    // Lower and upper end of a convex polygon's section at x (empty: low > high).
    auto section = [](const std::vector<Point2>& poly, double x, double* low, double* high) {
        *low = INFINITY, *high = -INFINITY;
        for (std::size_t i = 0; i < poly.size(); ++i) {
            const Point2& a = poly[i];
            const Point2& b = poly[(i + 1) % poly.size()];
            if (x < std::min(a.x, b.x) || x > std::max(a.x, b.x)) continue;
            const double y = a.x == b.x ? a.y : a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x);
            *low = std::min({*low, y, a.x == b.x ? std::min(a.y, b.y) : y});
            *high = std::max({*high, y, a.x == b.x ? std::max(a.y, b.y) : y});
        }
    };
    auto overlap = [&](double x) {
        double lp, hp, lq, hq;
        section(P, x, &lp, &hp);
        section(Q, x, &lq, &hq);
        return std::min(hp, hq) - std::max(lp, lq);
    };
    std::vector<double> xs;
    for (const Point2& p : P) xs.push_back(p.x);
    for (const Point2& q : Q) xs.push_back(q.x);
    std::sort(xs.begin(), xs.end());
    double area = 0.0;
    for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
        const double x0 = xs[i], x1 = xs[i + 1];
        if (!(x1 > x0)) continue;
        // Inside the slab every end is linear; sample just inside its ends.
        const double e = (x1 - x0) * 1e-9;
        std::vector<double> cuts = {x0, x1};
        auto crossing = [&](auto end_of) {  // where the two polygons' ends of one kind meet
            const double a0 = end_of(P, x0 + e) - end_of(Q, x0 + e), a1 = end_of(P, x1 - e) - end_of(Q, x1 - e);
            if ((a0 < 0) != (a1 < 0) && std::isfinite(a0) && std::isfinite(a1))
                cuts.push_back(x0 + e + (x1 - x0 - 2 * e) * a0 / (a0 - a1));
        };
        crossing([&](const std::vector<Point2>& poly, double x) {
            double l, h;
            section(poly, x, &l, &h);
            return h;
        });
        crossing([&](const std::vector<Point2>& poly, double x) {
            double l, h;
            section(poly, x, &l, &h);
            return l;
        });
        std::sort(cuts.begin(), cuts.end());
        for (std::size_t c = 0; c + 1 < cuts.size(); ++c) {
            const double a = cuts[c], b = cuts[c + 1], ea = (b - a) * 1e-9;
            if (!(b > a)) continue;
            const double fa = overlap(a + ea), fb = overlap(b - ea);
            if (!std::isfinite(fa) || !std::isfinite(fb)) continue;
            if (fa >= 0 && fb >= 0)
                area += (b - a) * (fa + fb) / 2;
            else if (fa > 0)
                area += (b - a) * fa / (fa - fb) * fa / 2;
            else if (fb > 0)
                area += (b - a) * fb / (fb - fa) * fb / 2;
        }
    }
    return area;
}

// Every vertex of the intersection lies in both polygons, the polygon is
// convex and counter-clockwise, and it is no longer than N + M.
void ExpectSoundIntersection(const std::vector<Point2>& P, const std::vector<Point2>& Q, const std::vector<Point2>& I) {
    ASSERT_GE(I.size(), 3u);
    EXPECT_LE(I.size(), P.size() + Q.size());
    auto inside = [](const std::vector<Point2>& poly, const Point2& X) {
        for (std::size_t i = 0; i < poly.size(); ++i) {
            const Point2& a = poly[i];
            const Point2& b = poly[(i + 1) % poly.size()];
            if ((b.x - a.x) * (X.y - a.y) - (b.y - a.y) * (X.x - a.x) < -1e-9) return false;
        }
        return true;
    };
    for (std::size_t i = 0; i < I.size(); ++i) {
        EXPECT_TRUE(inside(P, I[i]) && inside(Q, I[i])) << "vertex " << i;
        const Point2& a = I[i];
        const Point2& b = I[(i + 1) % I.size()];
        const Point2& c = I[(i + 2) % I.size()];
        EXPECT_GT((b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x), 0.0) << "turn at " << i + 1;
    }
}

TEST_F(HullTest, CollisionOfTouchingPolygons) {
    // Polygons sharing a vertex, whose walk used to stop there.
    struct Case {
        std::vector<Point2> P, Q;
        double area;
    };
    const std::vector<Case> cases = {
        {{{0, 0}, {4, 0}, {2, 3}}, {{0, 0}, {4, 1}, {1, 3}}, 1782.0 / 455},  // about 3.92
        {{{0, 2}, {2, 0}, {3, 1}, {3, 4}, {1, 4}}, {{0, 4}, {0, 0}, {2, 0}, {4, 4}}, 8.0},
        {Square(0, 0, 2), {{0, 0}, {2, 0}, {1, 3}}, 8.0 / 3},  // a shared edge, the apex beyond
        {Square(0, 0, 2), {{1, 1}, {3, 1}, {3, 3}}, 0.5},      // corner on the diagonal
    };
    for (const Case& c : cases) {
        for (int swap = 0; swap < 2; ++swap) {
            const auto& P = swap ? c.Q : c.P;
            const auto& Q = swap ? c.P : c.Q;
            std::vector<Point2> poly;
            ASSERT_EQ(Collide(P, Q, &poly), 1);
            EXPECT_NEAR(Area(poly), c.area, 1e-12);
            EXPECT_NEAR(SlabArea(P, Q), c.area, 1e-9);
            ExpectSoundIntersection(P, Q, poly);
        }
    }

    // Contacts without area are no intersection; containment holds with
    // touching boundaries, also for a polygon without area.
    const std::vector<Point2> big = Square(0, 0, 2);
    const struct {
        std::vector<Point2> Q;
        int result;
    } contacts[] = {
        {Square(2, 0, 2), 0},           // shared edge
        {Square(2, 2, 2), 0},           // shared corner
        {{{1, 2}, {3, 3}, {1, 4}}, 0},  // a corner on an edge
        {big, 2},                       // identical
        {{{0, 0}, {2, 0}, {1, 1}}, 3},  // inside, an edge shared
        {{{0, 0}, {2, 0}, {1, 0}}, 3},  // inside, no area
    };
    for (const auto& c : contacts) {
        std::vector<Point2> poly;
        EXPECT_EQ(Collide(big, c.Q, &poly), c.result);
        EXPECT_TRUE(poly.empty());
    }
}

TEST_F(HullTest, CollisionAgreesWithSlabAreas) {
    // Random convex polygons (hulls of random points) in general position and
    // with vertices snapped to a coarse grid, which makes contacts common.
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    auto polygon = [&](double cx, double cy, bool snap) {
        std::vector<double> pts;
        for (int i = 0; i < 8; ++i) {
            double x = cx + u(rng), y = cy + u(rng);
            if (snap) x = std::round(4 * x) / 4, y = std::round(4 * y) / 4;
            pts.push_back(x), pts.push_back(y);
        }
        std::vector<Point2> poly;
        for (int i : Hull(pts)) poly.push_back({pts[2 * i], pts[2 * i + 1]});
        return poly;
    };
    int crossing = 0;
    for (int trial = 0; trial < 400; ++trial) {
        const bool snap = trial % 2 == 1;
        const auto P = polygon(0, 0, snap);
        const auto Q = polygon(u(rng), u(rng), snap);
        if (P.size() < 3 || Q.size() < 3) continue;
        std::vector<Point2> poly;
        const int r = Collide(P, Q, &poly);
        const double reference = SlabArea(P, Q);
        SCOPED_TRACE(trial);
        if (r == 1) {
            ++crossing;
            EXPECT_NEAR(Area(poly), reference, 1e-9);
            ExpectSoundIntersection(P, Q, poly);
        } else if (r == 2) {
            EXPECT_NEAR(Area(P), reference, 1e-9);
        } else if (r == 3) {
            EXPECT_NEAR(Area(Q), reference, 1e-9);
        } else {
            EXPECT_NEAR(reference, 0.0, 1e-9);
        }
    }
    EXPECT_GT(crossing, 200);
}

}  // namespace
