// The frame of a line and a point: origin at the point's foot, Z along the line,
// X towards the point, or the perpendicular VEC3_ask_perpendicular chooses when
// the point lies on the line; a degenerate line is refused.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "bedrock/error.h"
#include "docutools/curve_frames.h"
#include "docutools/docutools.h"

namespace {

void ExpectNear(const double* got, const double* want, int n) {
    for (int k = 0; k < n; ++k) EXPECT_NEAR(got[k], want[k], 1e-12) << "value " << k;
}

TEST(FrameOfLineAndPoint, BothBranches) {
    struct Case {
        const char* name;
        double first[3], second[3], point[3];
        double axes[6], origin[3];
    };
    const Case cases[] = {
        // Off the line: X towards the point, Y = Z x X.
        {"off the line", {1, 1, 0}, {1, 1, 4}, {1, 5, 2}, {0, 1, 0, -1, 0, 0}, {1, 1, 2}},
        // Beyond the segment: the foot lies on the unbounded line.
        {"beyond the end", {0, 0, 0}, {2, 0, 0}, {7, 0, -3}, {0, 0, -1, 0, 1, 0}, {7, 0, 0}},
        // On the line: X = unit(Z x e_y) for Z = (-1, 0, 0) (y before z on ties).
        {"on the line", {0, 6, 0}, {-1, 6, 0}, {0, 6, 0}, {0, 0, -1, 0, -1, 0}, {0, 6, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double axes[6], origin[3];
        v6068(c.first, c.second, c.point, axes, origin);
        ExpectNear(axes, c.axes, 6);
        ExpectNear(origin, c.origin, 3);
    }
}

TEST(FrameOfLineAndPoint, RefusesDegenerateInput) {
    const double p[3] = {1, 2, 3}, q[3] = {4, 5, 6}, nan[3] = {std::numeric_limits<double>::quiet_NaN(), 0, 0};
    struct Case {
        const char* name;
        const double *first, *second, *point;
    };
    const Case cases[] = {{"line of length 0", p, p, q}, {"point not finite", p, q, nan}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double axes[6] = {9, 9, 9, 9, 9, 9}, origin[3] = {9, 9, 9};
        try {
            v6068(c.first, c.second, c.point, axes, origin);
            ADD_FAILURE() << "not refused";
        } catch (const Orvo::Error::Severe& e) {
            EXPECT_EQ(e.Code(), PX_ERROR_bad_value);
        }
        EXPECT_EQ(axes[0], 9);
        EXPECT_EQ(origin[0], 9);
    }
}

}  // namespace
