// Arcs through three points: the circle, the side it faces, the alternate arc and
// the refusals.
#include <gtest/gtest.h>

#include <cmath>

#include "numera/mtx.h"
#include "numera/vector.h"
#include "numera/wcs.h"
#include "planar/skt_arc.h"

namespace {

double g_rows[9], g_data[6];
tag_t Maker(tag_t, const double rows[9], const double data[6]) {
    std::copy(rows, rows + 9, g_rows);
    std::copy(data, data + 6, g_data);
    return 42;
}

// The arc's point at an angle, in absolute coordinates.
void PointAt(double angle, double p[3]) {
    for (int i = 0; i < 3; ++i)
        p[i] = g_rows[i] * (g_data[2] + g_data[5] * std::cos(angle)) +
               g_rows[3 + i] * (g_data[3] + g_data[5] * std::sin(angle)) + g_rows[6 + i] * g_data[4];
}

void ExpectAt(double angle, const double q[3]) {
    double p[3];
    PointAt(angle, p);
    EXPECT_LT(Orvo::Math::Distance(p, q), 1e-12);
}

TEST(SketchArc, ThroughThreePoints) {
    const double start[3] = {5, 0, 1}, on[3] = {0, 5, 1}, end[3] = {-5, 0, 1};
    tag_t arc = 0;
    int result = -1;
    SKET_set_arc_maker(nullptr);
    EXPECT_EQ(skt126(1, start, on, end, false, &result, &arc), SKET_ERR_no_arc_maker);
    // A maker that makes no arc is no success either.
    SKET_set_arc_maker([](tag_t, const double*, const double*) -> tag_t { return NULL_TAG; });
    EXPECT_EQ(skt126(1, start, on, end, false, &result, &arc), SKET_ERR_no_arc_maker);
    EXPECT_EQ(arc, NULL_TAG);
    SKET_set_arc_maker(Maker);

    // Counter-clockwise seen from +Z: start to end through the top.
    EXPECT_EQ(skt126(1, start, on, end, false, &result, &arc), 0);
    EXPECT_EQ(arc, 42u);
    EXPECT_EQ(result, 0);
    EXPECT_NEAR(g_data[5], 5.0, 1e-12);
    EXPECT_NEAR(g_data[1], std::acos(-1.0), 1e-12);
    ExpectAt(g_data[0], start);
    ExpectAt(0.5 * (g_data[0] + g_data[1]), on);
    ExpectAt(g_data[1], end);
    EXPECT_GT(g_rows[8], 0.0);

    // Clockwise seen from +Z: the arc keeps facing +Z and runs from end to start.
    const double below[3] = {0, -5, 1};
    EXPECT_EQ(skt126(1, start, below, end, false, &result, &arc), 0);
    EXPECT_EQ(result, 2);
    EXPECT_GT(g_rows[8], 0.0);
    ExpectAt(g_data[0], end);
    ExpectAt(0.5 * (g_data[0] + g_data[1]), below);

    // The alternate arc is the rest of the circle.
    EXPECT_EQ(skt126(1, start, on, end, true, &result, &arc), 0);
    EXPECT_EQ(result, 2);
    ExpectAt(0.5 * (g_data[0] + g_data[1]), below);

    const double line[3] = {10, 0, 1};
    EXPECT_EQ(skt126(1, start, line, end, false, &result, &arc), SKET_ERR_collinear);
    EXPECT_EQ(arc, 0u);
}

}  // namespace
