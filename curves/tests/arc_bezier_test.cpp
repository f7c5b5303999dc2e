// Cubic Bezier pieces of arcs: a piece runs from the arc's point at the start
// of its range to the one at its end, leaves and arrives along the arc's
// tangents and stays within the radial error of the construction; the number of
// pieces follows the sweep; pieces without meeting tangents are not made.
#include <gtest/gtest.h>

#include <cmath>

#include "calculus/evaluator.h"
#include "calculus/records.h"
#include "curves/arc_bezier.h"
#include "numera/vector.h"

namespace {

using Orvo::Math::kTwoPi;

EVC_arc_s Arc(double a0, double a1, double radius) {
    EVC_arc_s arc{};
    arc.limits[0] = a0;
    arc.limits[1] = a1;
    arc.radius = radius;
    const double centre[3] = {1, -2, 3}, x[3] = {0, 1, 0}, y[3] = {0, 0, 1};
    for (int k = 0; k < 3; ++k) arc.centre[k] = centre[k], arc.x_axis[k] = x[k], arc.y_axis[k] = y[k];
    return arc;
}

// The Bezier point at u by de Casteljau on the four poles (weights 1).
void BezierAt(const BCURVE_DATA* b, double u, double out[3]) {
    double q[4][3];
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 3; ++k) q[i][k] = b->poles[4 * i + k];
    for (int level = 3; level > 0; --level)
        for (int i = 0; i < level; ++i)
            for (int k = 0; k < 3; ++k) q[i][k] = (1 - u) * q[i][k] + u * q[i + 1][k];
    for (int k = 0; k < 3; ++k) out[k] = q[0][k];
}

// Largest radial error of the piece over its range, in units of the radius; its
// ends and end tangents checked against the arc.
double CheckPiece(const EVC_arc_s& arc, const BCURVE_DATA* b, double a0, double a1) {
    EXPECT_EQ(b->order, 4);
    EXPECT_EQ(b->pole_count, 4);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(b->knots[i], i < 4 ? 0.0 : 1.0);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(b->poles[4 * i + 3], 1.0) << "weight " << i;
    for (int end = 0; end < 2; ++end) {
        const double t = end == 0 ? a0 : a1;
        const double c = std::cos(t), s = std::sin(t);
        double point[3], tangent[3];
        for (int k = 0; k < 3; ++k) {
            point[k] = arc.centre[k] + arc.radius * (c * arc.x_axis[k] + s * arc.y_axis[k]);
            tangent[k] = -s * arc.x_axis[k] + c * arc.y_axis[k];
        }
        const double* pole = b->poles + (end == 0 ? 0 : 12);
        const double* inner = b->poles + (end == 0 ? 4 : 8);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(pole[k], point[k], 1e-12);
        double handle[3] = {inner[0] - pole[0], inner[1] - pole[1], inner[2] - pole[2]}, cross[3];
        Orvo::Math::Cross(handle, tangent, cross);
        EXPECT_NEAR(Orvo::Math::Norm(cross), 0.0, 1e-12);
        EXPECT_GT(Orvo::Math::Dot(handle, tangent) * (end == 0 ? 1 : -1), 0.0);
    }
    double worst = 0.0;
    for (int i = 0; i <= 200; ++i) {
        double p[3];
        BezierAt(b, i / 200.0, p);
        const double d[3] = {p[0] - arc.centre[0], p[1] - arc.centre[1], p[2] - arc.centre[2]};
        worst = std::max(worst, std::fabs(Orvo::Math::Norm(d) - arc.radius) / arc.radius);
    }
    return worst;
}

TEST(ArcBezier, PiecesFollowTheSweep) {
    const double third = kTwoPi / 3;
    struct Case {
        double sweep;
        int pieces;
    };
    const Case cases[] = {{0.5, 1}, {third, 1}, {third + 1e-9, 2}, {2 * third, 2}, {2 * third + 1e-9, 3}, {kTwoPi, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sweep);
        const EVC_arc_s arc = Arc(0.3, 0.3 + c.sweep, 2.5);
        BCURVE_DATA* out[kArcBezierMostPieces] = {};
        ASSERT_EQ(curve_arc_to_mult_bc(&arc, out), c.pieces);
        for (int i = 0; i < c.pieces; ++i) {
            const double a0 = 0.3 + c.sweep * i / c.pieces, a1 = 0.3 + c.sweep * (i + 1) / c.pieces;
            // The construction's radial error: (4/27) sin^6(s/4) / cos^2(s/4) of the radius.
            const double q = (a1 - a0) / 4;
            const double bound = 4.0 / 27 * std::pow(std::sin(q), 6) / std::pow(std::cos(q), 2);
            EXPECT_LE(CheckPiece(arc, out[i], a0, a1), bound * 1.01 + 1e-15);
            ev0952(out[i]);
        }
    }
}

TEST(ArcBezier, PiecesWithoutMeetingTangentsAreNotMade) {
    const EVC_arc_s noRadius = Arc(0, 1, 0.0);
    const double range[2] = {0, 1};
    EXPECT_EQ(curve_arc_to_bcseg(&noRadius, range), nullptr);
    const EVC_arc_s arc = Arc(0, kTwoPi, 1.0);
    const double half[2] = {0, kTwoPi / 2};
    EXPECT_EQ(curve_arc_to_bcseg(&arc, half), nullptr) << "parallel end tangents";
    BCURVE_DATA* out[kArcBezierMostPieces] = {};
    EXPECT_EQ(curve_arc_to_mult_bc(&noRadius, out), 0);
    EXPECT_EQ(out[0], nullptr);
}

}  // namespace
