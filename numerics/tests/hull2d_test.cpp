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

// The hull by brute force over the distinct points (exact on integer
// coordinates): a directed edge joins two points when every other point lies
// strictly on its left or on the closed segment between them; the walk along
// such edges from the leftmost point (the highest of those) gives the vertices
// counter-clockwise, with no point that lies between two others. All points
// at one place give that point twice, as one point does.
std::vector<Point2> BruteForceHull(const std::vector<double>& pts) {
    std::vector<Point2> p;
    for (std::size_t i = 0; i + 1 < pts.size(); i += 2) {
        const Point2 X{pts[i], pts[i + 1]};
        if (std::none_of(p.begin(), p.end(), [&](const Point2& Y) { return Y.x == X.x && Y.y == X.y; })) p.push_back(X);
    }
    if (p.empty()) return {};
    if (p.size() == 1) return {p[0], p[0]};
    auto is_edge = [&](std::size_t i, std::size_t j) {
        const Vector2 d{p[j].x - p[i].x, p[j].y - p[i].y};
        for (std::size_t r = 0; r < p.size(); ++r) {
            const Vector2 e{p[r].x - p[i].x, p[r].y - p[i].y};
            const double cross = d.x * e.y - d.y * e.x, along = d.x * e.x + d.y * e.y;
            if (cross > 0.0) continue;
            if (cross < 0.0 || along < 0.0 || along > d.x * d.x + d.y * d.y) return false;
        }
        return true;
    };
    std::size_t start = 0;
    for (std::size_t i = 1; i < p.size(); ++i)
        if (p[i].x < p[start].x || (p[i].x == p[start].x && p[i].y > p[start].y)) start = i;
    std::vector<Point2> hull;
    std::size_t at = start;
    do {
        hull.push_back(p[at]);
        std::size_t next = at;
        for (std::size_t j = 0; j < p.size() && next == at; ++j)
            if (j != at && is_edge(at, j)) next = j;
        if (next == at || hull.size() > p.size()) return {};  // no way on: the check below fails
        at = next;
    } while (at != start);
    return hull;
}

// Random points on small integer grids (many collinear and repeated points,
// sets on one line or at one place) against the brute-force hull.
TEST_F(HullTest, HullAgreesWithBruteForce) {
    std::mt19937 rng(29);
    for (int trial = 0; trial < 400; ++trial) {
        const int side = 1 + trial % 6, n = 1 + trial % 23;
        std::uniform_int_distribution<int> coord(0, side);
        const bool on_line = trial % 7 == 0;  // every point on the line y = 2x - 1 or x = 2
        std::vector<double> pts;
        for (int i = 0; i < n; ++i) {
            const double x = coord(rng);
            if (on_line && trial % 2 == 0)
                pts.insert(pts.end(), {x, 2 * x - 1});
            else if (on_line)
                pts.insert(pts.end(), {2.0, x});
            else
                pts.insert(pts.end(), {x, static_cast<double>(coord(rng))});
        }
        SCOPED_TRACE(testing::Message() << "trial " << trial << " of " << n << " points");
        const std::vector<int> hull = Hull(pts);
        std::vector<Point2> got;
        for (int i : hull) {
            ASSERT_GE(i, 0);
            ASSERT_LT(i, n);
            got.push_back({pts[2 * i], pts[2 * i + 1]});
        }
        const std::vector<Point2> expected = BruteForceHull(pts);
        ASSERT_EQ(got.size(), expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].x, expected[i].x) << "vertex " << i;
            EXPECT_EQ(got[i].y, expected[i].y) << "vertex " << i;
        }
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

// No points, no output or no memory for the hull: 0 vertices and a null
// array, nothing left allocated.
TEST_F(HullTest, HullRefusesWhatItCannotRead) {
    const std::vector<double> pts = {0, 0, 1, 0, 0, 1};
    struct Case {
        const char* what;
        const double* points;
        int n;
        bool output;
    } cases[] = {{"no points", nullptr, 3, true},
                 {"no output", pts.data(), 3, false},
                 {"zero points", pts.data(), 0, true},
                 {"negative count", pts.data(), -1, true}};
    for (const Case& c : cases) {
        int* h = reinterpret_cast<int*>(1);
        EXPECT_EQ(HULL2D_find_hull(c.points, c.n, c.output ? &h : nullptr), 0) << c.what;
        if (c.output) {
            EXPECT_EQ(h, nullptr) << c.what;
        }
    }
    for (int n : {1, 3}) {
        int* h = reinterpret_cast<int*>(1);
        SM_set_limit(1);
        EXPECT_EQ(HULL2D_find_hull(pts.data(), n, &h), 0) << n;
        SM_set_limit(0);
        EXPECT_EQ(h, nullptr) << n;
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
    // An opening that leaves the hull at a corner starts at that hull vertex;
    // one that comes back to the hull at the walk's first vertex (index 0
    // here) ends the walk there.
    const std::vector<double> corner = {0, 0, 2, 1, 4, 0, 4, 4, 0, 4};
    const std::vector<double> closing = {4, 0, 4, 4, 0, 4, 0, 0, 2, 1};
    // The notched polyline run clockwise, turned by 30 degrees, scaled by 1.5
    // and moved: distances from slanted hull edges, on either side of them.
    std::vector<double> clockwise;
    const double cs = 1.5 * std::cos(M_PI / 6), sn = 1.5 * std::sin(M_PI / 6);
    for (int i = 9; i >= 0; --i) {
        const double x = notches[2 * i], y = notches[2 * i + 1];
        clockwise.insert(clockwise.end(), {cs * x - sn * y + 0.25, sn * x + cs * y - 0.7});
    }
    // Every point at one place: no hull edge has a direction, no opening.
    const std::vector<double> one_place = {1, 2, 1, 2, 1, 2};
    struct Walk {
        const std::vector<double>* poly;
        double tolerance;
        std::vector<int> expected;
    } walks[] = {
        {&notches, 1e-6, {1, 3, 6, 8}},
        {&rotated, 1e-6, {4, 6, 9, 1}},
        {&corner, 1e-6, {0, 2}},
        {&closing, 1e-6, {3, 0}},
        {&clockwise, 1e-6, {1, 3, 6, 8}},
        {&one_place, 1e-6, {}},
        // Notches of depth 1 on hull edges of length 4: points within the
        // tolerance of an edge lie on it.
        {&notches, 0.99, {1, 3, 6, 8}},
        {&notches, 1.01, {}},
    };
    for (const Walk& w : walks) {
        h = nullptr;
        const int n = static_cast<int>(w.poly->size() / 2);
        const int c = HULL2D_find_hull(w.poly->data(), n, &h);
        HULL2D_find_openings(h, c, w.poly->data(), n, w.tolerance, &count, &op);
        EXPECT_EQ(testsupport::TakeHostArray(op, 2 * count), w.expected) << (w.poly - &notches) << " " << w.tolerance;
        if (w.expected.empty()) {
            EXPECT_EQ(op, nullptr);
        }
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

// Missing hull, points or outputs, no points or hull vertices, and no memory
// for the openings: nothing handed out, the outputs there cleared. Hull
// indices that name no point are passed over: with none left there is no walk.
TEST_F(HullTest, OpeningsRefuseWhatTheyCannotRead) {
    const std::vector<double> pts = {0, 0, 1, 0, 2, 1, 3, 0, 4, 0, 4, 4, 3, 4, 2, 3, 1, 4, 0, 4};
    const int hull[4] = {0, 4, 5, 9};
    const int stray[7] = {-1, 0, 4, 12, 5, 2000000000, 9};  // the same hull among indices of no point
    const int none[2] = {-3, 10};
    struct Case {
        const char* what;
        const int* hull;
        int hull_count;
        const double* points;
        int n;
        bool count_out, openings_out;
        int expected;  // openings handed out
    } cases[] = {
        {"no hull", nullptr, 4, pts.data(), 10, true, true, 0},
        {"no hull vertices", hull, 0, pts.data(), 10, true, true, 0},
        {"no points", hull, 4, nullptr, 10, true, true, 0},
        {"zero points", hull, 4, pts.data(), 0, true, true, 0},
        {"negative point count", hull, 4, pts.data(), -1, true, true, 0},
        {"no count output", hull, 4, pts.data(), 10, false, true, 0},
        {"no openings output", hull, 4, pts.data(), 10, true, false, 0},
        {"no index names a point", none, 2, pts.data(), 10, true, true, 0},
        {"stray indices", stray, 7, pts.data(), 10, true, true, 2},
        {"the plain hull", hull, 4, pts.data(), 10, true, true, 2},
    };
    for (const Case& c : cases) {
        int count = -1;
        int* op = reinterpret_cast<int*>(1);
        HULL2D_find_openings(c.hull, c.hull_count, c.points, c.n, 1e-6, c.count_out ? &count : nullptr,
                             c.openings_out ? &op : nullptr);
        if (c.count_out) {
            EXPECT_EQ(count, c.expected) << c.what;
        }
        if (!c.openings_out) continue;
        if (c.expected == 0) {
            EXPECT_EQ(op, nullptr) << c.what;
        } else {
            EXPECT_EQ(testsupport::TakeHostArray(op, 2 * count), (std::vector<int>{1, 3, 6, 8})) << c.what;
        }
    }
    int count = -1;
    int* op = reinterpret_cast<int*>(1);
    SM_set_limit(1);
    HULL2D_find_openings(hull, 4, pts.data(), 10, 1e-6, &count, &op);
    SM_set_limit(0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(op, nullptr);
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

// The classes and outputs do not depend on where the opening lies: the
// rectangular pocket and the shallow V turned by 30 degrees and moved give
// those found along the x axis. A last step shorter than the step length is
// not walked: one leaning back against the chord leaves the pocket steep. A
// pocket entered and left along the chord's line turns most at its inner
// corners: the extreme indices are the first point of the step that reaches
// the maximum and the end point of the step that reaches the minimum.
TEST_F(HullTest, ClassifyOpeningsTurnedAndShortLastStep) {
    const double cs = std::cos(M_PI / 6), sn = std::sin(M_PI / 6);
    auto turned = [&](const std::vector<double>& pts) {
        std::vector<double> out;
        for (std::size_t i = 0; i < pts.size(); i += 2)
            out.insert(out.end(), {cs * pts[i] - sn * pts[i + 1] + 3.0, sn * pts[i] + cs * pts[i + 1] - 1.0});
        return out;
    };
    const double a = std::atan(0.25) * 180.0 / M_PI;
    struct Case {
        const char* what;
        std::vector<double> pts;
        int cls;
        double turning0, turning1, angle;
        int ext0, ext1;
    } cases[] = {
        {"turned pocket", turned({0, 0, 0, -2, 4, -2, 4, 0}), 1, 0.0, 0.0, 0.0, 0, 3},
        {"turned shallow V", turned({0, 0, 2, -0.5, 4, 0}), 2, a - 90.0, 90.0 - a, 180.0 - 2.0 * a, 0, 2},
        {"short last step back", {0, 0, 0, -2, 4, -2, 4.2, -0.3, 4, 0}, 1, NAN, NAN, NAN, 0, -1},
        {"step-shaped pocket", {0, 0, 1, 0, 1, -2, 3, -2, 3, 0, 4, 0}, 1, 0.0, 0.0, 0.0, 1, 4},
    };
    for (const Case& c : cases) {
        const int n = static_cast<int>(c.pts.size() / 2);
        double angle = 7, turn[2] = {7, 7};
        int ext[2] = {-5, -5};
        EXPECT_EQ(HULL2D_classify_openings(0, n - 1, c.pts.data(), n, 10, 0.5, 1, &angle, ext, turn), c.cls) << c.what;
        if (std::isnan(c.angle)) continue;
        EXPECT_NEAR(turn[0], c.turning0, 1e-9) << c.what;
        EXPECT_NEAR(turn[1], c.turning1, 1e-9) << c.what;
        EXPECT_NEAR(angle, c.angle, 1e-9) << c.what;
        EXPECT_EQ(ext[0], c.ext0) << c.what;
        EXPECT_EQ(ext[1], c.ext1) << c.what;
    }
}

// Missing points or outputs and ends outside the points: class 1 with the
// outputs there as for a chord within the step (ends as given, zeros).
TEST_F(HullTest, ClassifyOpeningsRefusesWhatItCannotRead) {
    const std::vector<double> pts = {0, 0, 0, -2, 4, -2, 4, 0};
    struct Case {
        const char* what;
        int start, end;
        bool points, angle, extreme, turning;
        int n;
    } cases[] = {
        {"no points", 0, 3, false, true, true, true, 4},
        {"no angle output", 0, 3, true, false, true, true, 4},
        {"no extreme output", 0, 3, true, true, false, true, 4},
        {"no turning output", 0, 3, true, true, true, false, 4},
        {"zero points", 0, 0, true, true, true, true, 0},
        {"start below 0", -1, 3, true, true, true, true, 4},
        {"start past the points", 4, 3, true, true, true, true, 4},
        {"end below 0", 0, -1, true, true, true, true, 4},
        {"end past the points", 0, 4, true, true, true, true, 4},
    };
    for (const Case& c : cases) {
        double angle = 7, turn[2] = {7, 7};
        int ext[2] = {-5, -5};
        EXPECT_EQ(
            HULL2D_classify_openings(c.start, c.end, c.points ? pts.data() : nullptr, c.n, 10, 0.5, 1,
                                     c.angle ? &angle : nullptr, c.extreme ? ext : nullptr, c.turning ? turn : nullptr),
            1)
            << c.what;
        if (c.angle) {
            EXPECT_EQ(angle, 0.0) << c.what;
        }
        if (c.turning) {
            EXPECT_EQ(turn[0], 0.0) << c.what;
            EXPECT_EQ(turn[1], 0.0) << c.what;
        }
        if (c.extreme) {
            EXPECT_EQ(ext[0], c.start) << c.what;
            EXPECT_EQ(ext[1], c.end) << c.what;
        }
    }
}

TEST_F(HullTest, IntersectRays) {
    double t1 = 5, t2 = 5;
    Point2 X;
    // Lines at a small angle (e f - g^2 = 1e-4, within 0.001) count as parallel:
    // false, both parameters 0, the intersection output untouched.
    X = {7, 7};
    EXPECT_FALSE(HULL2D_intersect_rays({0, 0}, {1, 0}, {0, 1}, {1, 0.01}, &t1, &t2, &X));
    EXPECT_EQ(t1, 0.0);
    EXPECT_EQ(t2, 0.0);
    EXPECT_EQ(X.x, 7.0);
    EXPECT_EQ(X.y, 7.0);
    // The outputs may be left out.
    EXPECT_TRUE(HULL2D_intersect_rays({0, 0}, {2, 0}, {1, -1}, {0, 4}, nullptr, nullptr, nullptr));
    EXPECT_FALSE(HULL2D_intersect_rays({0, 0}, {1, 0}, {0, 1}, {3, 0}, nullptr, nullptr, nullptr));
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

    // Boundaries that touch meet: 1, with the intersection, also where it has
    // no area (its point, or the two ends of its segment) and where one polygon
    // lies inside the other; 2 and 3 need the boundaries apart.
    const std::vector<Point2> big = Square(0, 0, 2);
    const struct {
        const char* what;
        std::vector<Point2> Q;
        std::vector<Point2> contact;  // a polygon: compared by area; else the points
        double area;
    } contacts[] = {
        {"shared edge", Square(2, 0, 2), {{2, 0}, {2, 2}}, 0},
        {"shared corner", Square(2, 2, 2), {{2, 2}}, 0},
        {"a corner on an edge", {{1, 2}, {3, 3}, {1, 4}}, {{1, 2}}, 0},
        {"identical", big, {}, 4},
        {"inside, an edge shared", {{0, 0}, {2, 0}, {1, 1}}, {}, 1},
        {"inside, touching an edge", Square(0.5, 0, 1), {}, 1},
        {"inside, a corner on an edge", {{1, 0}, {1.5, 1}, {1, 1.5}}, {}, 0.375},
        {"inside, no area", {{1, 0}, {0, 0}, {2, 0}}, {{0, 0}, {2, 0}}, 0},
    };
    for (const auto& c : contacts) {
        for (int swap = 0; swap < 2; ++swap) {
            SCOPED_TRACE(testing::Message() << c.what << (swap ? ", swapped" : ""));
            std::vector<Point2> poly;
            EXPECT_EQ(Collide(swap ? c.Q : big, swap ? big : c.Q, &poly), 1);
            if (c.contact.empty()) {
                ExpectSoundIntersection(big, c.Q, poly);
                EXPECT_NEAR(Area(poly), c.area, 1e-12);
            } else {
                ASSERT_EQ(poly.size(), c.contact.size());
                for (std::size_t i = 0; i < poly.size(); ++i) {
                    EXPECT_NEAR(poly[i].x, c.contact[i].x, 1e-12) << i;
                    EXPECT_NEAR(poly[i].y, c.contact[i].y, 1e-12) << i;
                }
            }
        }
    }
    // Strictly inside, with the boundaries apart: containment, no vertices. An
    // outer polygon that repeats a vertex has an edge of no length, on which
    // every point lies: it still contains.
    const std::vector<Point2> repeating = {{0, 0}, {2, 0}, {2, 2}, {2, 2}, {0, 2}};
    for (const auto& outer : {big, repeating})
        for (const auto& inner : {Square(0.5, 0.5, 1), std::vector<Point2>{{0.5, 1}, {1.5, 1}, {1, 1}}}) {
            SCOPED_TRACE(outer.size());
            std::vector<Point2> poly;
            EXPECT_EQ(Collide(inner, outer, &poly), 2);
            EXPECT_TRUE(poly.empty());
            EXPECT_EQ(Collide(outer, inner, &poly), 3);
            EXPECT_TRUE(poly.empty());
        }
    // A polygon of one point or of coincident vertices has no edge to contain
    // anything strictly: inside the other it is that other's content, 2 or 3.
    for (const auto& point : {std::vector<Point2>{{1, 1}}, std::vector<Point2>{{1, 1}, {1, 1}, {1, 1}}}) {
        std::vector<Point2> poly;
        EXPECT_EQ(Collide(point, big, &poly), 2) << point.size();
        EXPECT_EQ(Collide(big, point, &poly), 3) << point.size();
        EXPECT_EQ(Collide(Square(3, 3, 1), point, &poly), 0) << point.size();
    }
    // A point beside the square, on each of its four sides, in line with the
    // square's middle: disjoint in either order.
    for (const Point2& beside : {Point2{1, 3}, Point2{1, -1}, Point2{-1, 1}, Point2{3, 1}}) {
        SCOPED_TRACE(testing::Message() << beside.x << " " << beside.y);
        std::vector<Point2> poly;
        EXPECT_EQ(Collide(big, {beside}, &poly), 0);
        EXPECT_TRUE(poly.empty());
        EXPECT_EQ(Collide({beside}, big, &poly), 0);
        EXPECT_TRUE(poly.empty());
    }
    // Polygons without area meet where their segments do: bounded by their
    // ends, not by their lines.
    const struct {
        const char* what;
        std::vector<Point2> P, Q;
        int result;
        std::vector<Point2> met;
    } segments[] = {
        {"crossing segments", {{0, 0}, {2, 2}}, {{0, 2}, {2, 0}}, 1, {{1, 1}}},
        {"overlapping on one line", {{0, 0}, {2, 0}}, {{1, 0}, {3, 0}}, 1, {{1, 0}, {2, 0}}},
        {"apart on one line", {{0, 0}, {1, 0}}, {{2, 0}, {3, 0}}, 0, {}},
        {"a segment short of another's line", {{0, 0}, {2, 0}}, {{1, 1}, {1, 3}}, 0, {}},
        {"a point on a segment", {{1, 0}}, {{0, 0}, {2, 0}}, 1, {{1, 0}}},
        {"a segment across the square", {{-1, 1}, {3, 1}}, big, 1, {{0, 1}, {2, 1}}},
        {"a segment beyond the square's corner", {{3, 0}, {3, 3}}, big, 0, {}},
    };
    for (const auto& c : segments) {
        for (int swap = 0; swap < 2; ++swap) {
            SCOPED_TRACE(testing::Message() << c.what << (swap ? ", swapped" : ""));
            std::vector<Point2> poly;
            EXPECT_EQ(Collide(swap ? c.Q : c.P, swap ? c.P : c.Q, &poly), c.result);
            ASSERT_EQ(poly.size(), c.met.size());
            for (std::size_t i = 0; i < poly.size(); ++i) {
                EXPECT_NEAR(poly[i].x, c.met[i].x, 1e-12) << i;
                EXPECT_NEAR(poly[i].y, c.met[i].y, 1e-12) << i;
            }
        }
    }
}

// The intersection drops the repeated vertices and those on the segment
// between their neighbours that a polygon brings along.
TEST_F(HullTest, CollisionDropsRepeatedAndStraightVertices) {
    const std::vector<Point2> P = {{0, 0}, {0, 0}, {0.5, 0}, {2, 0}, {2, 2}, {0, 2}};
    for (int swap = 0; swap < 2; ++swap) {
        std::vector<Point2> poly;
        ASSERT_EQ(swap ? Collide(Square(-1, -1, 2), P, &poly) : Collide(P, Square(-1, -1, 2), &poly), 1);
        EXPECT_EQ(poly.size(), 4u);
        EXPECT_NEAR(Area(poly), 1.0, 1e-12);
        ExpectSoundIntersection(P, Square(-1, -1, 2), poly);
    }
}

// A corner touching an edge where neither lies on a grid: the corner is on
// the edge only to within rounding, and still touches (1, the corner), far
// from the origin and in the negative quadrant alike.
TEST_F(HullTest, CollisionContactHoldsThroughRounding) {
    const double a = 0.3, side = 1.7;
    const double ux = side * std::cos(a), uy = side * std::sin(a), vx = -uy, vy = ux;
    // c + s u + t v
    auto at = [&](const Point2& c, double s, double t) { return Point2{c.x + s * ux + t * vx, c.y + s * uy + t * vy}; };
    for (const Point2 c : {Point2{0.1, 0.2}, Point2{-7.3, -5.1}}) {
        const std::vector<Point2> P = {c, at(c, 1, 0), at(c, 1, 1), at(c, 0, 1)};
        for (int k = 1; k < 13; ++k) {
            SCOPED_TRACE(testing::Message() << c.x << " " << k);
            // on the edge from P[1] to P[2], k/13 of the way, and a triangle beyond it
            const Point2 M = at(P[1], 0, k / 13.0);
            const std::vector<Point2> Q = {M, at(M, 0.5, -0.3), at(M, 0.5, 0.4)};
            std::vector<Point2> poly;
            ASSERT_EQ(Collide(P, Q, &poly), 1);
            ASSERT_EQ(poly.size(), 1u);
            EXPECT_NEAR(poly[0].x, M.x, 1e-12);
            EXPECT_NEAR(poly[0].y, M.y, 1e-12);
        }
        // A square beyond the edge from P[1] to P[2], its corners reckoned from
        // its far side: they meet P's corners to within rounding, and the two
        // squares share that edge (1, its two ends).
        for (double length : {0.7, 1.3, 2.9}) {
            SCOPED_TRACE(testing::Message() << c.x << " " << length);
            const Point2 d = at(c, 1 + length, 0);
            const std::vector<Point2> Q = {at(d, -length, 0), d, at(d, 0, 1), at(d, -length, 1)};
            std::vector<Point2> poly;
            ASSERT_EQ(Collide(P, Q, &poly), 1);
            ASSERT_EQ(poly.size(), 2u);
            const bool first_low = P[1].x < P[2].x;
            for (int i = 0; i < 2; ++i) {
                const Point2& want = P[first_low == (i == 0) ? 1 : 2];
                EXPECT_NEAR(poly[i].x, want.x, 1e-12) << i;
                EXPECT_NEAR(poly[i].y, want.y, 1e-12) << i;
            }
        }
    }
}

// Contact is reckoned relative to the polygons' size: a square 1e-9 short of
// an edge of a polygon reaching a million units away touches that edge (1,
// the square), where beside polygons of unit size it would lie inside (2, 3).
// Turned a quarter at a time, the far polygon reaches along each axis in each
// direction, so that each coordinate of either polygon sets the size in turn.
TEST_F(HullTest, CollisionContactIsRelativeToThePolygonsSize) {
    const double gap = 1e-9;
    const std::vector<Point2> far = {{-1e6, -1}, {2, -1}, {2, 2}, {-1e6, 2}};
    const std::vector<Point2> near = Square(1, 0, 1 - gap);  // its right side 1e-9 short of x = 2
    const std::vector<Point2> unit = Square(-2, -2, 4);
    for (int quarter = 0; quarter < 4; ++quarter) {
        // A quarter turn counter-clockwise, quarter times: orientation kept.
        auto turn = [quarter](std::vector<Point2> poly) {
            for (int q = 0; q < quarter; ++q)
                for (Point2& X : poly) X = Point2{-X.y, X.x};
            return poly;
        };
        const std::vector<Point2> P = turn(far), Q = turn(near), small = turn(unit);
        SCOPED_TRACE(quarter);
        // The square, up to the gap that counts as contact.
        std::vector<Point2> poly;
        EXPECT_EQ(Collide(Q, P, &poly), 1);
        EXPECT_NEAR(Area(poly), 1.0, 2 * gap);
        EXPECT_EQ(Collide(P, Q, &poly), 1);
        EXPECT_NEAR(Area(poly), 1.0, 2 * gap);
        // The same gap to a polygon of unit size: apart, so contained.
        EXPECT_EQ(Collide(Q, small), 2);
        EXPECT_EQ(Collide(small, Q), 3);
    }
}

// Null outputs or polygons, empty polygons and coordinates or edge vectors
// that are not finite: 0, nothing allocated, the outputs cleared; so too when
// no memory is left for the vertices.
TEST_F(HullTest, CollisionRefusesWhatItCannotRead) {
    const std::vector<Point2> P = Square(0, 0, 2), Q = Square(1, 1, 2);
    std::vector<Vector2> V(4), W(4);
    for (int i = 0; i < 4; ++i) V[i] = P[i] - P[(i + 3) % 4], W[i] = Q[i] - Q[(i + 3) % 4];
    Point2 sentinel{};
    struct Call {
        const char* what;
        bool count, vertices;
        const Point2* P;
        const Vector2* V;
        int N;
        const Point2* Q;
        const Vector2* W;
        int M;
    };
    const Call calls[] = {
        {"no count", false, true, P.data(), V.data(), 4, Q.data(), W.data(), 4},
        {"no vertices", true, false, P.data(), V.data(), 4, Q.data(), W.data(), 4},
        {"no P", true, true, nullptr, V.data(), 4, Q.data(), W.data(), 4},
        {"no V", true, true, P.data(), nullptr, 4, Q.data(), W.data(), 4},
        {"no Q", true, true, P.data(), V.data(), 4, nullptr, W.data(), 4},
        {"no W", true, true, P.data(), V.data(), 4, Q.data(), nullptr, 4},
        {"N 0", true, true, P.data(), V.data(), 0, Q.data(), W.data(), 4},
        {"M 0", true, true, P.data(), V.data(), 4, Q.data(), W.data(), 0},
    };
    for (const Call& c : calls) {
        int count = -1;
        Point2* out = &sentinel;
        EXPECT_EQ(HULL2D_find_hull_collision(c.N, c.P, c.V, c.M, c.Q, c.W, c.count ? &count : nullptr,
                                             c.vertices ? &out : nullptr),
                  0)
            << c.what;
        if (c.count) {
            EXPECT_EQ(count, 0) << c.what;
        }
        if (c.vertices) {
            EXPECT_EQ(out, nullptr) << c.what;
        }
    }
    // The form that computes the edge vectors (no P, no Q, N 0, M 0, N -1, M -1).
    for (int k = 0; k < 6; ++k) {
        int count = -1;
        Point2* out = &sentinel;
        EXPECT_EQ(HULL2D_find_hull_collision(k == 2 ? 0 : (k == 4 ? -1 : 4), k == 0 ? nullptr : P.data(),
                                             k == 3 ? 0 : (k == 5 ? -1 : 4), k == 1 ? nullptr : Q.data(), &count, &out),
                  0)
            << k;
        EXPECT_EQ(count, 0) << k;
        EXPECT_EQ(out, nullptr) << k;
    }
    int unused = -1;
    Point2* none = &sentinel;
    EXPECT_EQ(HULL2D_find_hull_collision(4, P.data(), 4, Q.data(), nullptr, &none), 0);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(HULL2D_find_hull_collision(4, P.data(), 4, Q.data(), &unused, nullptr), 0);
    EXPECT_EQ(unused, 0);
    // Each coordinate of a vertex or an edge vector of either polygon.
    for (int which = 0; which < 8; ++which) {
        std::vector<Point2> P2 = P, Q2 = Q;
        std::vector<Vector2> V2 = V, W2 = W;
        double* bad[8] = {&P2[1].x, &P2[1].y, &V2[1].x, &V2[1].y, &Q2[2].x, &Q2[2].y, &W2[2].x, &W2[2].y};
        *bad[which] = std::nan("");
        int count = -1;
        Point2* out = &sentinel;
        EXPECT_EQ(HULL2D_find_hull_collision(4, P2.data(), V2.data(), 4, Q2.data(), W2.data(), &count, &out), 0)
            << which;
        EXPECT_EQ(count, 0) << which;
        EXPECT_EQ(out, nullptr) << which;
    }
    // No memory for the vertices.
    SM_set_limit(1);
    int count = -1;
    Point2* out = &sentinel;
    EXPECT_EQ(HULL2D_find_hull_collision(4, P.data(), V.data(), 4, Q.data(), W.data(), &count, &out), 0);
    SM_set_limit(0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(out, nullptr);
}

// How far apart two convex counter-clockwise polygons are, independent of the
// clipping: the largest distance by which one polygon lies wholly outside the
// line of an edge of the other (separating axes). Positive: disjoint by that
// gap; zero: touching; negative: overlapping.
double Gap(const std::vector<Point2>& P, const std::vector<Point2>& Q) {
    double gap = -INFINITY;
    for (int pass = 0; pass < 2; ++pass) {
        const auto& X = pass ? Q : P;
        const auto& Y = pass ? P : Q;
        for (std::size_t i = 0; i < X.size(); ++i) {
            const Point2& a = X[i];
            const Point2& b = X[(i + 1) % X.size()];
            const double len = std::hypot(b.x - a.x, b.y - a.y);
            if (len == 0) continue;
            double outside = INFINITY;
            for (const Point2& y : Y)
                outside = std::min(outside, -((b.x - a.x) * (y.y - a.y) - (b.y - a.y) * (y.x - a.x)) / len);
            gap = std::max(gap, outside);
        }
    }
    return gap;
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
    int crossing = 0, touching = 0;
    for (int trial = 0; trial < 400; ++trial) {
        const bool snap = trial % 2 == 1;
        const auto P = polygon(0, 0, snap);
        const auto Q = polygon(u(rng), u(rng), snap);
        if (P.size() < 3 || Q.size() < 3) continue;
        std::vector<Point2> poly;
        const int r = Collide(P, Q, &poly);
        const double reference = SlabArea(P, Q);
        SCOPED_TRACE(trial);
        // Disjoint exactly when a gap separates them (snapped vertices touch
        // exactly: the gap is 0 without rounding).
        const double gap = Gap(P, Q);
        EXPECT_EQ(r == 0, gap > 1e-12) << gap;
        if (r == 1 && poly.size() <= 2) {
            ++touching;
            EXPECT_NEAR(gap, 0.0, 1e-12);
            EXPECT_NEAR(reference, 0.0, 1e-9);
        } else if (r == 1) {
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
    EXPECT_GT(touching, 0);
}

}  // namespace
