// Tangent planes of cylinders, cones and planes at the surface point nearest to a
// point: worked cases, the surface properties on random points, and refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "numera/tangent_plane.h"
#include "numera/vector.h"
#include "testsupport/expect.h"

namespace {

using Orvo::Math::Cross;
using Orvo::Math::Dot;
using Orvo::Math::Norm;

struct Plane {
    double origin[3] = {7, 7, 7};
    double normal[3] = {7, 7, 7};
    int status = -1;
};

Plane Tangent(const double point[3], int mode, const double reference[3], const double data[8]) {
    Plane p;
    v6057(point, mode, reference, data, p.origin, p.normal, &p.status);
    return p;
}

TEST(TangentPlane, WorkedCases) {
    const double origin[3] = {0, 0, 0};
    const double cylinder[8] = {0, 0, 0, 0, 0, 3, 2, 0};  // radius 2 about Z
    const double outside[3] = {5, 0, 3};
    Plane p = Tangent(outside, V6057_CYLINDER, origin, cylinder);
    ASSERT_EQ(p.status, 0);
    testsupport::ExpectNear3(p.origin, 2, 0, 3, 1e-14);
    testsupport::ExpectNear3(p.normal, 1, 0, 0, 1e-14);

    // A point on the axis takes the side of the reference.
    const double onAxis[3] = {0, 0, -4};
    const double reference[3] = {0, 2, 1};
    p = Tangent(onAxis, V6057_CYLINDER, reference, cylinder);
    ASSERT_EQ(p.status, 0);
    testsupport::ExpectNear3(p.origin, 0, 2, -4, 1e-14);
    testsupport::ExpectNear3(p.normal, 0, 1, 0, 1e-14);

    // The cone of radius 1 at the origin opening at 45 degrees along Z: the
    // point (3, 0, 0) is nearest to (2, 0, 1).
    const double cone[8] = {0, 0, 0, 0, 0, 1, 1, 0.25 * Orvo::Math::kTwoPi / 2};
    const double beside[3] = {3, 0, 0};
    p = Tangent(beside, V6057_CONE_OR_PLANE, origin, cone);
    ASSERT_EQ(p.status, 0);
    testsupport::ExpectNear3(p.origin, 2, 0, 1, 1e-14);
    testsupport::ExpectNear3(p.normal, std::sqrt(0.5), 0, -std::sqrt(0.5), 1e-15);

    // Mode 2 without a cone's half-angle is the plane of the point and normal.
    const double plane[8] = {0, 0, 1, 0, 0, 2, 0, 0};
    const double above[3] = {1, 1, 5};
    p = Tangent(above, V6057_CONE_OR_PLANE, origin, plane);
    ASSERT_EQ(p.status, 0);
    testsupport::ExpectNear3(p.origin, 1, 1, 1, 1e-15);
    testsupport::ExpectNear3(p.normal, 0, 0, 1, 0);
}

// On random cylinders and cones: the origin lies on the surface, the normal is a
// unit vector perpendicular to the generator and to the circle there, and the
// point lies on the normal line through the origin.
TEST(TangentPlane, OriginOnTheSurfaceWithThePointOnItsNormalLine) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> value(-5, 5), radius(0.1, 4), angle(0.05, 1.4);
    for (int trial = 0; trial < 200; ++trial) {
        const bool cone = trial % 2 == 1;
        double data[8] = {value(random), value(random), value(random),  value(random),
                          value(random), value(random), radius(random), cone ? angle(random) : 0.0};
        const double point[3] = {value(random), value(random), value(random)};
        const Plane p = Tangent(point, cone ? V6057_CONE_OR_PLANE : V6057_CYLINDER, point, data);
        ASSERT_EQ(p.status, 0);
        const double length = Norm(data + 3);
        const double d[3] = {data[3] / length, data[4] / length, data[5] / length};
        const double v[3] = {p.origin[0] - data[0], p.origin[1] - data[1], p.origin[2] - data[2]};
        const double along = Dot(v, d);
        const double radial[3] = {v[0] - along * d[0], v[1] - along * d[1], v[2] - along * d[2]};
        // On the surface: the radius there is the radius at the base grown by the
        // half-angle (the nearest point may lie on the other nappe of a cone).
        EXPECT_NEAR(Norm(radial), std::fabs(data[6] + along * std::tan(data[7])), 1e-11);
        EXPECT_NEAR(Norm(p.normal), 1.0, 1e-14);
        const double w[3] = {point[0] - p.origin[0], point[1] - p.origin[1], point[2] - p.origin[2]};
        double c[3];
        Cross(w, p.normal, c);
        EXPECT_LE(Norm(c), 1e-11 * (1 + Norm(w)));
        // Perpendicular to the circle's tangent at the origin.
        double tangent[3];
        Cross(d, radial, tangent);
        EXPECT_LE(std::fabs(Dot(tangent, p.normal)), 1e-11 * (1 + Norm(tangent)));
    }
}

TEST(TangentPlane, RefusalsLeaveTheOutputs) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double point[3] = {1, 0, 0}, onAxis[3] = {0, 0, 5}, origin[3] = {0, 0, 0};
    const double good[8] = {0, 0, 0, 0, 0, 1, 1, 0};
    const double zeroDirection[8] = {0, 0, 0, 0, 0, 0, 1, 0};
    const double negativeRadius[8] = {0, 0, 0, 0, 0, 1, -1, 0};
    const double notFinite[8] = {0, 0, 0, 0, 0, 1, nan, 0};
    struct Case {
        const double* point;
        int mode;
        const double* reference;
        const double* data;
    } cases[] = {{point, V6057_CYLINDER, origin, zeroDirection},
                 {point, V6057_CYLINDER, origin, negativeRadius},
                 {point, V6057_CYLINDER, origin, notFinite},
                 {onAxis, V6057_CYLINDER, origin, good},
                 {point, 3, origin, good}};
    for (const Case& c : cases) {
        const Plane p = Tangent(c.point, c.mode, c.reference, c.data);
        EXPECT_EQ(p.status, 2);
        testsupport::ExpectNear3(p.origin, 7, 7, 7, 0);
        testsupport::ExpectNear3(p.normal, 7, 7, 7, 0);
    }
}

}  // namespace
