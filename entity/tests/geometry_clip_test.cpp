// Clipping of points, segments, polygons and boxes against the clip region: the
// outcodes and their tolerance, Liang-Barsky segments in both orientations,
// Sutherland-Hodgman polygons with their labels, a polygon whose result does not
// fit the caller's arrays, and boxes carried by a transform.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "entity/geometry_clip.h"
#include "testsupport/errors.h"
#include "testsupport/expect.h"
#include "testsupport/log.h"

using namespace Orvo::Geometry::Clip;
using Orvo::Math::Point3;
using testsupport::ExpectNear3;
using testsupport::RaisedText;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

MTX4_s Identity() { return {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}; }

TEST(ClipBounds, DefaultIsUnitBoxWithAllPlanesAndValidityReadsOnlyX) {
    const ClipBounds unit;
    EXPECT_EQ(unit.m_faceMask, 63);
    EXPECT_EQ(unit.m_box.min_x, 0.0);
    EXPECT_EQ(unit.m_box.max_z, 1.0);
    EXPECT_TRUE(unit.IsValid());
    EXPECT_TRUE(unit.IsClippingWithMultipleBounds());
    EXPECT_FALSE(ClipBounds(unit.m_box, 16).IsClippingWithMultipleBounds());
    EXPECT_FALSE(ClipBounds(unit.m_box, 64).IsValid());
    EXPECT_FALSE(ClipBounds(unit.m_box, -1).IsValid());
    EXPECT_FALSE(ClipBounds({1, 0, 0, 1, 0, 1}, 63).IsValid());
    // An inverted y extent passes the check, and then no point is visible: every
    // y lies beyond max y or below min y.
    const ClipBounds invertedY({0, 1, 1, 0, 0, 1}, 63);
    EXPECT_TRUE(invertedY.IsValid());
    int outcode = 0, status = 0;
    Clipper::ClipPoint(invertedY, {0.5, 0.5, 0.5}, outcode, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(outcode, 4 | 8);
}

TEST(ClipPoint, OutcodesOfActivePlanesWithinTolerance) {
    const struct {
        Point3 p;
        int mask;
        int outcode;
    } cases[] = {
        {{1 + 1e-11, 0.5, 0.5}, 63, 0},
        {{0.5, 1 + 1e-11, 0.5}, 63, 0},
        {{0.5, 0.5, 1 + 1e-11}, 63, 0},
        {{-1e-11, -1e-11, -1e-11}, 63, 0},
        {{1 + 1e-10, 1 + 1e-10, 1 + 1e-10}, 63, 0},  // exactly at the tolerance: not beyond
        {{-1e-10, -1e-10, -1e-10}, 63, 0},
        {{1.001, 0.5, 0.5}, 63, 1},
        {{-0.001, 0.5, 0.5}, 63, 2},
        {{0.5, 1.5, -0.5}, 63, 4 | 32},
        {{2, 2, 2}, 63, 1 | 4 | 16},
        {{2, 2, 2}, 4, 4},
        {{2, 2, 2}, 0, 0},
        {{0.5, 0.5, -1}, 31, 0},    // below min z with that plane switched off
        {{kNaN, 0.5, 0.5}, 63, 1},  // a coordinate that is not a number lies beyond the max plane
        {{0.5, 0.5, kNaN}, 63, 16},
    };
    for (const auto& c : cases) {
        int outcode = -1, status = -1;
        Clipper::ClipPoint(ClipBounds({0, 1, 0, 1, 0, 1}, c.mask), c.p, outcode, status);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(outcode, c.outcode) << c.p.x << " " << c.p.y << " " << c.p.z << " mask " << c.mask;
    }
    int outcode = 77, status = 0;
    Clipper::ClipPoint(ClipBounds({0, 1, 0, 1, 0, 1}, 99), {0.5, 0.5, 0.5}, outcode, status);
    EXPECT_EQ(status, 3);
    EXPECT_EQ(outcode, 77);
}

struct SegmentResult {
    CurvePoint start, end;
    int clipStatus = -1, enter = -1, exit = -1, status = -1;
};

SegmentResult Clip(const ClipBounds& bounds, Point3 a, double pa, Point3 b, double pb) {
    SegmentResult r;
    r.start = {pa, a};
    r.end = {pb, b};
    Clipper::ClipLineSegment(bounds, r.start, r.end, r.clipStatus, r.enter, r.exit, r.status);
    return r;
}

TEST(ClipLineSegment, CrossingSegmentGivesSameResultInBothOrientations) {
    const ClipBounds unit;
    const SegmentResult forward = Clip(unit, {-1, 0.5, 0.5}, 0.0, {2, 0.5, 0.5}, 3.0);
    EXPECT_EQ(forward.status, 0);
    EXPECT_EQ(forward.clipStatus, 6);
    EXPECT_EQ(forward.enter, 2);
    EXPECT_EQ(forward.exit, 1);
    ExpectNear3(forward.start.m_point.data(), 0, 0.5, 0.5, 1e-14);
    ExpectNear3(forward.end.m_point.data(), 1, 0.5, 0.5, 1e-14);
    EXPECT_NEAR(forward.start.m_param, 1.0, 1e-14);
    EXPECT_NEAR(forward.end.m_param, 2.0, 1e-14);

    const SegmentResult backward = Clip(unit, {2, 0.5, 0.5}, 3.0, {-1, 0.5, 0.5}, 0.0);
    EXPECT_EQ(backward.clipStatus, 6);
    EXPECT_EQ(backward.enter, 1);
    EXPECT_EQ(backward.exit, 2);
    EXPECT_EQ(backward.start.m_point.x, forward.end.m_point.x);
    EXPECT_EQ(backward.end.m_point.x, forward.start.m_point.x);
    EXPECT_EQ(backward.start.m_param, forward.end.m_param);
    EXPECT_EQ(backward.end.m_param, forward.start.m_param);
}

TEST(ClipLineSegment, SegmentAlongYGivesTheSameBitsInBothOrientations) {
    // Equal x: the work starts from the end of larger y either way, so both
    // orientations give the same points and parameters to the last bit.
    const SegmentResult up = Clip(ClipBounds(), {0.583, -1.19, 0.5}, 0.0, {0.583, 1.29, 0.5}, 1.0);
    const SegmentResult down = Clip(ClipBounds(), {0.583, 1.29, 0.5}, 1.0, {0.583, -1.19, 0.5}, 0.0);
    EXPECT_EQ(up.clipStatus, 6);
    EXPECT_EQ(down.clipStatus, 6);
    EXPECT_EQ(up.start.m_param, down.end.m_param);
    EXPECT_EQ(up.end.m_param, down.start.m_param);
    EXPECT_EQ(up.start.m_point.y, down.end.m_point.y);
    EXPECT_EQ(up.end.m_point.y, down.start.m_point.y);
}

TEST(ClipLineSegment, SlantedSegmentsGiveTheSameBitsInBothOrientations) {
    // The work starts from the end of larger x, at equal x from the end of larger
    // y: x falling as y rises, and equal x with y falling as z rises.
    const std::pair<Point3, Point3> segments[] = {{{1.37, -0.29, 0.41}, {-0.53, 1.11, 0.77}},
                                                  {{0.583, 1.37, -0.29}, {0.583, -0.53, 1.11}}};
    for (const auto& [a, b] : segments) {
        SCOPED_TRACE(a.x);
        const SegmentResult there = Clip(ClipBounds(), a, 0.3, b, 1.9);
        const SegmentResult back = Clip(ClipBounds(), b, 1.9, a, 0.3);
        EXPECT_EQ(there.clipStatus, 6);
        EXPECT_EQ(back.clipStatus, 6);
        EXPECT_EQ(there.enter, back.exit);
        EXPECT_EQ(there.exit, back.enter);
        EXPECT_EQ(there.start.m_param, back.end.m_param);
        EXPECT_EQ(there.end.m_param, back.start.m_param);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(there.start.m_point.data()[k], back.end.m_point.data()[k]) << k;
            EXPECT_EQ(there.end.m_point.data()[k], back.start.m_point.data()[k]) << k;
        }
    }
}

TEST(ClipLineSegment, TiesGoToTheFirstPlaneAndLeavingBeforeEnteringMisses) {
    // Entering through the edge where max x and max y meet: the first plane in
    // the order 1, 2, 4, ... names the entrance.
    SegmentResult r = Clip(ClipBounds(), {2, 2, 0.5}, 0.0, {0.5, 0.5, 0.5}, 1.0);
    EXPECT_EQ(r.clipStatus, 2);
    EXPECT_EQ(r.enter, 1);
    ExpectNear3(r.start.m_point.data(), 1, 1, 0.5, 1e-14);
    // Leaving through the edge where min x and min y meet: likewise for the exit.
    r = Clip(ClipBounds(), {0.5, 0.5, 0.5}, 0.0, {-1, -1, 0.5}, 1.0);
    EXPECT_EQ(r.clipStatus, 4);
    EXPECT_EQ(r.exit, 2);
    ExpectNear3(r.end.m_point.data(), 0, 0, 0.5, 1e-14);
    // Entering through max x after leaving through min y: the segment passes the
    // corner (1, 0) outside and is rejected unchanged.
    r = Clip(ClipBounds(), {2, 0.2, 0.5}, 0.0, {0.5, -1, 0.5}, 1.0);
    EXPECT_EQ(r.clipStatus, 1);
    EXPECT_EQ(r.start.m_point.x, 2.0);
    EXPECT_EQ(r.end.m_point.y, -1.0);
}

TEST(ClipLineSegment, OneEndMovedTouchingRejectedAndInside) {
    const ClipBounds unit;
    // Only the start moves, in either orientation of the work.
    SegmentResult r = Clip(unit, {-1, 0.5, 0.5}, 0.0, {0.5, 0.5, 0.5}, 1.0);
    EXPECT_EQ(r.clipStatus, 2);
    EXPECT_EQ(r.enter, 2);
    EXPECT_EQ(r.exit, 0);
    ExpectNear3(r.start.m_point.data(), 0, 0.5, 0.5, 1e-14);
    EXPECT_NEAR(r.start.m_param, 2.0 / 3.0, 1e-14);
    r = Clip(unit, {0.5, 0.5, 0.5}, 0.0, {0.5, 0.5, 3.0}, 1.0);
    EXPECT_EQ(r.clipStatus, 4);
    EXPECT_EQ(r.exit, 16);
    ExpectNear3(r.end.m_point.data(), 0.5, 0.5, 1, 1e-14);
    EXPECT_NEAR(r.end.m_param, 0.2, 1e-14);

    r = Clip(unit, {0.5, 0.5, 0.5}, 0.0, {0.5, 0.5, -0.3}, 1.0);
    EXPECT_EQ(r.clipStatus, 4);
    EXPECT_EQ(r.exit, 32);
    ExpectNear3(r.end.m_point.data(), 0.5, 0.5, 0, 1e-14);
    EXPECT_NEAR(r.end.m_param, 0.625, 1e-14);

    // Through the corner (0, 0, 0.5) only.
    r = Clip(unit, {-1, 1, 0.5}, 0.0, {1, -1, 0.5}, 1.0);
    EXPECT_EQ(r.clipStatus, 8);
    ExpectNear3(r.start.m_point.data(), 0, 0, 0.5, 1e-12);
    ExpectNear3(r.end.m_point.data(), 0, 0, 0.5, 1e-12);

    // Wholly beyond max x, and passing by outside two planes: unchanged, and no
    // plane named.
    for (const auto& [a, b] : {std::pair<Point3, Point3>{{2, 0, 0}, {3, 1, 1}}, {{-1, 0.5, 0.5}, {0.5, 2.5, 0.5}}}) {
        r = Clip(unit, a, 0.0, b, 1.0);
        EXPECT_EQ(r.clipStatus, 1);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.enter, 0);
        EXPECT_EQ(r.exit, 0);
        EXPECT_EQ(r.start.m_point.x, a.x);
        EXPECT_EQ(r.end.m_point.y, b.y);
    }

    // Both ends visible, one of them beyond max x by less than the tolerance:
    // inside, nothing moved and no plane named.
    r = Clip(unit, {1 + 5e-11, 0.5, 0.5}, 0.0, {0.9, 0.5, 0.5}, 1.0);
    EXPECT_EQ(r.clipStatus, 0);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.enter, 0);
    EXPECT_EQ(r.exit, 0);
    EXPECT_EQ(r.start.m_point.x, 1 + 5e-11);
    EXPECT_EQ(r.start.m_param, 0.0);

    // With no active plane every segment is inside.
    r = Clip(ClipBounds({0, 1, 0, 1, 0, 1}, 0), {-5, -5, -5}, 0.0, {5, 5, 5}, 1.0);
    EXPECT_EQ(r.clipStatus, 0);
    EXPECT_EQ(r.start.m_point.x, -5.0);
}

TEST(ClipLineSegment, InvalidBoundsWriteNothing) {
    SegmentResult r = Clip(ClipBounds({0, 1, 0, 1, 0, 1}, 64), {-1, 0.5, 0.5}, 0.0, {2, 0.5, 0.5}, 1.0);
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.clipStatus, -1);
    EXPECT_EQ(r.enter, -1);
    EXPECT_EQ(r.start.m_point.x, -1.0);
}

// A polygon in the caller's arrays of 2n points and labels, with a guard after
// each array that must survive the clipping.
struct PolygonRun {
    std::vector<double> points;
    std::vector<int> labels;
    std::vector<double> outPoints;
    std::vector<int> outLabels;
    int outCount = -1, clipped = -1, status = -1;
    static constexpr double kGuard = 12345.0;

    PolygonRun(std::vector<double> p, std::vector<int> l) : points(std::move(p)), labels(std::move(l)) {
        const int n = static_cast<int>(labels.size());
        outPoints.assign(6 * n + 1, -1.0);
        outPoints.back() = kGuard;
        outLabels.assign(2 * n + 1, -99);
        outLabels.back() = static_cast<int>(kGuard);
    }
    int N() const { return static_cast<int>(labels.size()); }
    void Run(const ClipBounds& bounds, int newEdgeLabel = 0, int negate = 0) {
        Clipper::ClipPolygon(bounds, N(), points.data(), labels.data(), &outCount, outPoints.data(), outLabels.data(),
                             newEdgeLabel, negate, clipped, status);
        EXPECT_EQ(outPoints.back(), kGuard);
        EXPECT_EQ(outLabels.back(), static_cast<int>(kGuard));
    }
};

TEST(ClipPolygon, InsideOutsideAndNoPlanes) {
    const std::vector<double> inside = {0.1, 0.1, 0.5, 0.9, 0.1, 0.5, 0.5, 0.9, 0.5};
    PolygonRun run(inside, {7, 8, 9});
    run.Run(ClipBounds());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.outCount, 3);
    EXPECT_EQ(run.clipped, 0);
    EXPECT_EQ(std::vector<double>(run.outPoints.begin(), run.outPoints.begin() + 9), inside);
    EXPECT_EQ(std::vector<int>(run.outLabels.begin(), run.outLabels.begin() + 3), (std::vector<int>{7, 8, 9}));

    const std::vector<double> far = {5, 5, 5, 6, 5, 5, 5, 6, 5};
    PolygonRun outside(far, {1, 2, 3});
    outside.Run(ClipBounds());
    EXPECT_EQ(outside.status, 0);
    EXPECT_EQ(outside.outCount, 0);
    EXPECT_EQ(outside.clipped, 1);

    PolygonRun unclipped(far, {1, 2, 3});
    unclipped.Run(ClipBounds({0, 1, 0, 1, 0, 1}, 0));
    EXPECT_EQ(unclipped.outCount, 3);
    EXPECT_EQ(unclipped.clipped, 0);
    EXPECT_EQ(std::vector<double>(unclipped.outPoints.begin(), unclipped.outPoints.begin() + 9), far);
}

TEST(ClipPolygon, CutEdgesTakeTheirLabelsAndTheNewEdgeLabel) {
    // A square from x = 0.5 to 1.5 loses its right half to max x; the edges that
    // enter the region keep their label (negated on request), the edge along the
    // clip plane gets the new label.
    const std::vector<double> square = {0.5, 0.2, 0.5, 1.5, 0.2, 0.5, 1.5, 0.8, 0.5, 0.5, 0.8, 0.5};
    for (const int negate : {0, 1}) {
        PolygonRun run(square, {1, 2, 3, 4});
        run.Run(ClipBounds(), 9, negate);
        ASSERT_EQ(run.status, 0);
        ASSERT_EQ(run.outCount, 4);
        EXPECT_EQ(run.clipped, 1);
        const double expected[4][2] = {{0.5, 0.2}, {1, 0.2}, {1, 0.8}, {0.5, 0.8}};
        for (int i = 0; i < 4; ++i) ExpectNear3(&run.outPoints[3 * i], expected[i][0], expected[i][1], 0.5, 1e-14);
        EXPECT_EQ(std::vector<int>(run.outLabels.begin(), run.outLabels.begin() + 4),
                  (std::vector<int>{1, 9, negate ? -3 : 3, 4}));
        // A label that is negative already stays negative when negated.
        PolygonRun negative(square, {1, 2, -3, 4});
        negative.Run(ClipBounds(), 9, negate);
        ASSERT_EQ(negative.outCount, 4);
        EXPECT_EQ(negative.outLabels[2], -3);
    }
}

TEST(ClipPolygon, PolygonTouchingACornerShrinksOntoIt) {
    // Touches the box at its corner (1, 1, 0.5) only: what is left lies there.
    PolygonRun run({1, 1, 0.5, 2, 1, 0.5, 2, 2, 0.5}, {1, 2, 3});
    run.Run(ClipBounds());
    EXPECT_EQ(run.status, 0);
    ASSERT_GE(run.outCount, 2);
    for (int i = 0; i < run.outCount; ++i) ExpectNear3(&run.outPoints[3 * i], 1, 1, 0.5, 1e-12);
}

// This triangle meets the unit box in a heptagon: one more vertex than the 2n = 6
// that the caller's arrays hold.
const std::vector<double> kHeptagonTriangle = {-0.5, 0.2, 0.5, 1.5, -0.3, 0.5, 0.6, 1.6, 0.5};

TEST(ClipPolygon, ResultLargerThanCallerArraysIsRefusedAndCheckedPolygonIsInside) {
    PolygonRun run(kHeptagonTriangle, {1, 2, 3});
    run.Run(ClipBounds());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.outCount, 0);
    EXPECT_EQ(run.clipped, 0);
    EXPECT_EQ(run.outPoints[0], -1.0);  // nothing written
    EXPECT_EQ(run.outLabels[0], -99);

    int inside = -1, status = -1;
    Clipper::IsPolygonClipped(3, kHeptagonTriangle.data(), ClipBounds().m_box, inside, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(inside, 1);

    // With each edge split in two the arrays hold 12: the heptagon comes out, with
    // the one edge midpoint that lies inside the box.
    std::vector<double> split;
    for (int i = 0; i < 3; ++i) {
        const double* a = &kHeptagonTriangle[3 * i];
        const double* b = &kHeptagonTriangle[3 * ((i + 1) % 3)];
        split.insert(split.end(), {a[0], a[1], a[2], (a[0] + b[0]) / 2, (a[1] + b[1]) / 2, 0.5});
    }
    PolygonRun halves(split, {1, 2, 3, 4, 5, 6});
    halves.Run(ClipBounds());
    ASSERT_EQ(halves.status, 0);
    ASSERT_EQ(halves.outCount, 8);
    const double expected[8][2] = {{0.0, 0.075},       {0.3, 0.0},         {1.0, 0.0},  {1.0, 0.755555556},
                                   {0.884210526, 1.0}, {0.128571429, 1.0}, {0.05, 0.9}, {0.0, 0.836363636}};
    for (int i = 0; i < 8; ++i) ExpectNear3(&halves.outPoints[3 * i], expected[i][0], expected[i][1], 0.5, 1e-8);
}

// The clipper's errors name its source and the lines the host's reports know
// them by, and the polygon clippers add their catch site to an error raised while
// they clip.
TEST(ClipPolygon, ErrorsNameTheirSourceLines) {
    PolygonRun two({0, 0, 0, 1, 1, 1}, {1, 2});
    int outCount = 0, clipped = 0, status = 0, inside = 0;
    BOX3_s slightlyInverted{0, 1, 0, 1, 0, 1};
    slightlyInverted.min_x = slightlyInverted.max_x + 5e-11;
    const MTX4_s identity{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    const struct {
        const char* what;
        std::function<void()> call;
        int line, catchLine;
    } cases[] = {
        {"too few points",
         [&] {
             Clipper::ClipPolygon(ClipBounds(), 1, two.points.data(), two.labels.data(), &outCount,
                                  two.outPoints.data(), two.outLabels.data(), 0, 0, clipped, status);
         },
         1108, 0},
        {"a mask beyond the six planes",
         [&] {
             two.Run(ClipBounds({0, 1, 0, 1, 0, 1}, 64));
         },
         1114, 0},
        {"a polygon of two points asked if clipped",
         [&] { Clipper::IsPolygonClipped(2, two.points.data(), ClipBounds().m_box, inside, status); }, 2668, 0},
        {"bounds refused while asked if clipped",
         [&] { Clipper::IsPolygonClipped(3, kHeptagonTriangle.data(), slightlyInverted, inside, status); }, 1114, 2701},
        {"an inverted box",
         [&] {
             Clipper::IsBoxClipped({1, 0, 0, 1, 0, 1}, ClipBounds(), identity);
         },
         2562, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.call();
            ADD_FAILURE() << "nothing raised";
        } catch (const Orvo::Error::Exception& e) {
            EXPECT_STREQ(e.File(), "Geometry_Clip");
            EXPECT_EQ(e.Line(), c.line);
            EXPECT_EQ(e.CatchLine(), c.catchLine);
        }
    }
}

TEST(ClipPolygon, InvalidInputRaises) {
    PolygonRun two({0, 0, 0, 1, 1, 1}, {1, 2});
    int outCount = 0, clipped = 0, status = 0;
    EXPECT_NE(RaisedText(1,
                         [&] {
                             Clipper::ClipPolygon(ClipBounds(), 1, two.points.data(), two.labels.data(), &outCount,
                                                  two.outPoints.data(), two.outLabels.data(), 0, 0, clipped, status);
                         })
                  .find("Invalid polygon"),
              std::string::npos);
    EXPECT_EQ(status, 1);
    EXPECT_NE(RaisedText(3,
                         [&] {
                             two.Run(ClipBounds({0, 1, 0, 1, 0, 1}, 64));
                         })
                  .find("Invalid clip plane mask"),
              std::string::npos);
    EXPECT_EQ(two.status, 3);

    // A null array, whichever it is, is refused like too few points.
    PolygonRun three(kHeptagonTriangle, {1, 2, 3});
    for (int which = 0; which < 5; ++which) {
        SCOPED_TRACE(which);
        status = -1;
        const std::string text = RaisedText(1, [&] {
            Clipper::ClipPolygon(ClipBounds(), 3, which == 0 ? nullptr : three.points.data(),
                                 which == 1 ? nullptr : three.labels.data(), which == 2 ? nullptr : &outCount,
                                 which == 3 ? nullptr : three.outPoints.data(),
                                 which == 4 ? nullptr : three.outLabels.data(), 0, 0, clipped, status);
        });
        EXPECT_NE(text.find("Invalid polygon"), std::string::npos) << text;
        EXPECT_EQ(status, 1);
    }

    int inside = -1;
    status = -1;
    EXPECT_NE(
        RaisedText(1, [&] { Clipper::IsPolygonClipped(2, two.points.data(), ClipBounds().m_box, inside, status); })
            .find("Invalid input"),
        std::string::npos);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(inside, 0);
    RaisedText(1, [&] { Clipper::IsPolygonClipped(3, nullptr, ClipBounds().m_box, inside, status); });
    RaisedText(1, [&] { Clipper::IsPolygonClipped(3, kHeptagonTriangle.data(), {1, 0, 0, 1, 0, 1}, inside, status); });
    // Min x above max x by less than the tolerance passes the input check, and
    // the clipping refuses the bounds.
    status = -1;
    EXPECT_NE(
        RaisedText(
            3,
            [&] {
                Clipper::IsPolygonClipped(3, kHeptagonTriangle.data(), {1 + 5e-11, 1, 0, 1, 0, 1}, inside, status);
            })
            .find("Invalid clip plane mask"),
        std::string::npos);
    EXPECT_EQ(status, 3);
    EXPECT_EQ(inside, 0);

    // A vertex count larger than any caller's arrays can be is refused before a
    // vertex is read (the arrays here hold three) or a buffer is taken.
    constexpr int kHuge = std::numeric_limits<int>::max();
    if (static_cast<double>(kHuge) * 3 * sizeof(double) > static_cast<double>(Orvo::Memory::LargestMeantBlock())) {
        status = -1;
        outCount = -1;
        EXPECT_NE(RaisedText(1,
                             [&] {
                                 Clipper::ClipPolygon(ClipBounds(), kHuge, three.points.data(), three.labels.data(),
                                                      &outCount, three.outPoints.data(), three.outLabels.data(), 0, 0,
                                                      clipped, status);
                             })
                      .find("Invalid polygon"),
                  std::string::npos);
        EXPECT_EQ(status, 1);
        EXPECT_EQ(outCount, -1);
        status = -1;
        inside = -1;
        EXPECT_NE(RaisedText(1,
                             [&] {
                                 Clipper::IsPolygonClipped(kHuge, kHeptagonTriangle.data(), ClipBounds().m_box, inside,
                                                           status);
                             })
                      .find("Invalid input"),
                  std::string::npos);
        EXPECT_EQ(status, 1);
    }
}

TEST(IsPolygonClipped, PolygonOutsideOrAroundTheBox) {
    int inside = -1, status = -1;
    const std::vector<double> far = {5, 5, 5, 6, 5, 5, 5, 6, 5};
    Clipper::IsPolygonClipped(3, far.data(), ClipBounds().m_box, inside, status);
    EXPECT_EQ(inside, 0);
    // A large triangle around the box's middle section.
    const std::vector<double> around = {-10, -10, 0.5, 10, -10, 0.5, 0, 10, 0.5};
    Clipper::IsPolygonClipped(3, around.data(), ClipBounds().m_box, inside, status);
    EXPECT_EQ(inside, 1);
}

TEST(IsBoxClipped, CornersCarriedByTheTransform) {
    const BOX3_s small = {0.2, 0.4, 0.2, 0.4, 0.2, 0.4};
    EXPECT_FALSE(Clipper::IsBoxClipped(small, ClipBounds(), Identity()));
    MTX4_s shift = Identity();
    shift.m[3] = 0.7;  // x + 0.7: the max-x corners leave the box
    EXPECT_TRUE(Clipper::IsBoxClipped(small, ClipBounds(), shift));
    EXPECT_FALSE(Clipper::IsBoxClipped(small, ClipBounds({0, 1, 0, 1, 0, 1}, 2), shift));
    // Homogeneous: w = 2 halves the shifted box back inside.
    MTX4_s halving = shift;
    halving.m[15] = 2.0;
    EXPECT_FALSE(Clipper::IsBoxClipped(small, ClipBounds(), halving));

    RaisedText(1, [&] { Clipper::IsBoxClipped({1, 0, 0, 1, 0, 1}, ClipBounds(), Identity()); });
    RaisedText(1, [&] { Clipper::IsBoxClipped(small, ClipBounds({0, 1, 0, 1, 0, 1}, 64), Identity()); });
}

TEST(ClipLineSegment, DegenerateResultsAreCheckedAtCheckingLevel) {
    // The touching segment's two ends coincide: no assertion is reported.
    const std::string log = testsupport::LogAt(1, [] { Clip(ClipBounds(), {-1, 1, 0.5}, 0.0, {1, -1, 0.5}, 1.0); });
    EXPECT_EQ(log.find("Assertion failed"), std::string::npos) << log;

    // A long segment that cuts the corner (0, 0) by 1e-4: its clipped part is
    // shorter in parameter than 1e-10, so it is degenerate, but its ends lie
    // 1.4e-4 apart, and that is reported.
    int clipStatus = -1;
    const std::string apart = testsupport::LogAt(1, [&] {
        clipStatus = Clip(ClipBounds(), {-1e6, 1e6 + 1e-4, 0.5}, 0.0, {1e6, -1e6 + 1e-4, 0.5}, 1.0).clipStatus;
    });
    EXPECT_EQ(clipStatus, 8);
    EXPECT_NE(apart.find("PNT3_is_equal( &endPt.m_point, &startPt.m_point, EQ_ask_systol )"), std::string::npos)
        << apart;
    EXPECT_NE(apart.find("Geometry_Clip, line 2231"), std::string::npos) << apart;
    // Without checking nothing is reported.
    const std::string quiet = testsupport::LogAt(0, [] {
        Clip(ClipBounds(), {-1e6, 1e6 + 1e-4, 0.5}, 0.0, {1e6, -1e6 + 1e-4, 0.5}, 1.0);
    });
    EXPECT_EQ(quiet.find("Assertion failed"), std::string::npos) << quiet;

    // A polygon is clipped one plane at a time: no pass reports bounds of several planes.
    const std::string polygon = testsupport::LogAt(1, [] {
        PolygonRun run({-0.5, 0.2, 0.5, 1.5, -0.3, 0.5, 0.6, 1.6, 0.5, 0.2, 0.9, 0.5}, {1, 2, 3, 4});
        run.Run(ClipBounds());
        EXPECT_EQ(run.status, 0);
    });
    EXPECT_EQ(polygon.find("Assertion failed"), std::string::npos) << polygon;
}

}  // namespace
