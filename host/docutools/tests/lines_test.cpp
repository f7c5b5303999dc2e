// Intersection of two lines given by two points each: meeting, skew,
// parallel and degenerate lines.
#include "docutools/docutools.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Each row gives four points, two per line, and the expected answer: status 2 for lines that meet,
// 3 for skew, 1 for parallel, 0 for coincident points or NaN.
struct Case {
    const char* name;
    double p1[3], p2[3], p3[3], p4[3];
    int status;
    double point[3];
};

TEST(IntersectLineLine, MeetingSkewParallelAndDegenerateLines) {
    const double nan = NAN;
    // In the skew row the closest points are (3, 0, 0) and (3, 0, 2), so the expected point is
    // their middle, (3, 0, 1).
    const Case cases[] = {
        {"axes meet at the origin", {-1, 0, 0}, {1, 0, 0}, {0, 5, 0}, {0, 7, 0}, 2, {0, 0, 0}},
        {"meeting beyond both segments", {0, 0, 0}, {1, 1, 1}, {10, 0, 10}, {9, 1, 9}, 2, {5, 5, 5}},
        {"skew: middle of the closest approach", {0, 0, 0}, {1, 0, 0}, {3, -1, 2}, {3, 1, 2}, 3, {3, 0, 1}},
        {"parallel", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 1, 0}, 1, {0, 0, 0}},
        {"coincident points", {1, 1, 1}, {1, 1, 1}, {0, 0, 0}, {0, 1, 0}, 0, {0, 0, 0}},
        {"NaN", {0, 0, 0}, {1, 0, 0}, {nan, 0, 0}, {0, 1, 0}, 0, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        int status = -1;
        // Filled with 9 so that the rows expecting the origin pass only if the call writes the
        // point even without an intersection.
        double point[3] = {9, 9, 9};
        INTERSECT_line_line(c.p1, c.p2, c.p3, c.p4, &status, point);
        EXPECT_EQ(status, c.status) << c.name;
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(point[k], c.point[k], 1e-12) << c.name;
        int numbered = -1;
        double same[3];
        j0329(c.p1, c.p2, c.p3, c.p4, &numbered, same);
        EXPECT_EQ(numbered, status) << c.name;
    }
}

}  // namespace
