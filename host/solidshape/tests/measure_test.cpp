// Maximum distances, clearances and local minima of placed kernel bodies against
// closed forms: two spheres (d + r1 + r2), a block's far corner from a sphere,
// clearances between blocks along and against a direction.
#include "solidshape/measure.h"

#include <gtest/gtest.h>

#include <cmath>

#include "docutools/docutools.h"
#include "numera/vector.h"
#include "testsupport/kernel.h"

namespace {

using Orvo::Math::Distance;

// Host tags of the test's bodies (no host entities: only the kernel link).
constexpr tag_t kFirst = 7001, kSecond = 7002;

// Kernel bodies in millimetres of part length (the kernel works in metres).
int SphereAt(double x, double y, double z, double radius) {
    const TK_AXIS2_sf_s frame = testsupport::Frame(x * 1e-3, y * 1e-3, z * 1e-3);
    int body = 0;
    EXPECT_EQ(TK_BODY_create_solid_sphere(radius * 1e-3, &frame, &body), TK_ERROR_no_errors);
    return body;
}
int BlockAt(double x, double y, double z, double size) {
    const TK_AXIS2_sf_s frame = testsupport::Frame(x * 1e-3, y * 1e-3, z * 1e-3);
    int body = 0;
    EXPECT_EQ(TK_BODY_create_solid_block(size * 1e-3, size * 1e-3, size * 1e-3, &frame, &body), TK_ERROR_no_errors);
    return body;
}
MTX4_s Moved(double x, double y, double z) {
    MTX4_s m{{1, 0, 0, x, 0, 1, 0, y, 0, 0, 1, z, 0, 0, 0, 1}};
    return m;
}

class SingleMeasure : public ::testing::Test {
protected:
    void Link(int first, int second) {
        PX_set_ptag_of_zw_eid(kFirst, first);
        PX_set_ptag_of_zw_eid(kSecond, second);
    }
    void TearDown() override {
        PX_forget_zw_eid(kFirst);
        PX_forget_zw_eid(kSecond);
    }
    double p0[3], p1[3];
};

}  // namespace

TEST_F(SingleMeasure, MaximumDistanceOfTwoSpheresIsCentreDistancePlusRadii) {
    // The second sphere is moved by its matrix to (40, 30, 0): d = 50.
    Link(SphereAt(0, 0, 0, 10), SphereAt(0, 0, 0, 5));
    const MTX4_s move = Moved(40, 30, 0);
    ASSERT_EQ(JAUTL_SINGLE_MEASURE_ask_maximum_dist(kFirst, nullptr, nullptr, kSecond, nullptr, &move, true, p0, p1),
              0);
    EXPECT_NEAR(Distance(p0, p1), 65.0, 65.0 * 1e-9);
    // The ends lie on the line of centres, beyond each centre.
    EXPECT_NEAR(p0[0], -8.0, 1e-7);
    EXPECT_NEAR(p0[1], -6.0, 1e-7);
    EXPECT_NEAR(p1[0], 44.0, 1e-7);
    EXPECT_NEAR(p1[1], 33.0, 1e-7);
}

TEST_F(SingleMeasure, MaximumDistanceReachesABlocksFarCorner) {
    // Block [0, 20]^3 and a sphere of radius 5 at (100, 0, 0): the corner (0, 20, 20).
    Link(BlockAt(0, 0, 0, 20), SphereAt(100, 0, 0, 5));
    ASSERT_EQ(JAUTL_SINGLE_MEASURE_ask_maximum_dist(kFirst, nullptr, nullptr, kSecond, nullptr, nullptr, true, p0, p1),
              0);
    const double expected = std::sqrt(100.0 * 100.0 + 800.0) + 5.0;
    EXPECT_NEAR(Distance(p0, p1), expected, expected * 1e-9);
    EXPECT_NEAR(p0[0], 0.0, 1e-9);
    EXPECT_NEAR(std::fabs(p0[1]) + std::fabs(p0[2]), 40.0, 1e-9);
}

TEST_F(SingleMeasure, ClearanceAlongAndAgainstADirection) {
    // Block [0, 10]^3 and block [30, 40] x [5, 15] x [-3, 7]: 20 along +x.
    Link(BlockAt(0, 0, 0, 10), BlockAt(30, 5, -3, 10));
    const double x[3] = {1, 0, 0};
    ASSERT_EQ(JAUTL_SINGLE_MEASURE_ask_clearance_dist(1, kFirst, nullptr, kSecond, nullptr, true, x, p0, p1), 0);
    EXPECT_NEAR(p1[0] - p0[0], 20.0, 1e-9);
    EXPECT_NEAR(Distance(p0, p1), 20.0, 1e-9);
    ASSERT_EQ(JAUTL_SINGLE_MEASURE_ask_clearance_dist(3, kFirst, nullptr, kSecond, nullptr, true, x, p0, p1), 0);
    EXPECT_NEAR(Distance(p0, p1), 20.0, 1e-9);
    // Against +x the first block moves away: it never touches.
    EXPECT_EQ(JAUTL_SINGLE_MEASURE_ask_clearance_dist(2, kFirst, nullptr, kSecond, nullptr, true, x, p0, p1),
              PX_ERROR_no_result);
    // Along +z the blocks pass each other.
    const double z[3] = {0, 0, 1};
    EXPECT_EQ(JAUTL_SINGLE_MEASURE_ask_clearance_dist(3, kFirst, nullptr, kSecond, nullptr, true, z, p0, p1),
              PX_ERROR_no_result);
    // Bad input: an unknown type, a zero or non-finite vector, data given.
    const double zero[3] = {0, 0, 0}, nan3[3] = {NAN, 0, 0};
    EXPECT_NE(JAUTL_SINGLE_MEASURE_ask_clearance_dist(4, kFirst, nullptr, kSecond, nullptr, true, x, p0, p1), 0);
    EXPECT_NE(JAUTL_SINGLE_MEASURE_ask_clearance_dist(1, kFirst, nullptr, kSecond, nullptr, true, zero, p0, p1), 0);
    EXPECT_EQ(JAUTL_SINGLE_MEASURE_ask_clearance_dist(1, kFirst, nullptr, kSecond, nullptr, true, nan3, p0, p1),
              PX_ERROR_bad_value);
    EXPECT_EQ(JAUTL_SINGLE_MEASURE_ask_clearance_dist(1, kFirst, &x, kSecond, nullptr, true, x, p0, p1),
              PX_ERROR_bad_value);
}

TEST_F(SingleMeasure, ClearanceOfCurvedFacesIsExactNotMeshDeep) {
    // Curved contacts land between mesh nodes: the answer must be the exact
    // travel, not the nodes' (deflection 2e-3 of the size).
    auto cylinderAt = [](double x, double y, double z, double radius, double height) {
        const TK_AXIS2_sf_s frame = testsupport::Frame(x * 1e-3, y * 1e-3, z * 1e-3);
        int body = 0;
        EXPECT_EQ(TK_BODY_create_solid_cyl(radius * 1e-3, height * 1e-3, &frame, &body), TK_ERROR_no_errors);
        return body;
    };
    struct Case {
        const char* what;
        int first, second, type;
        double direction[3];
        double travel;
        double start[3];  // the first side's contact point
    };
    // Spheres r 10 at 0 and r 40 at (100, 30, 0): touching when the centres are
    // 50 apart, (100 - t)^2 + 30^2 = 50^2, t = 60, contact 10 along (0.8, 0.6).
    // Cylinder r 10 (axis z, height 20) and sphere r 5 at (40, 7, 10):
    // (40 - t)^2 + 7^2 = 15^2. Sphere r 10 at (3, -4, 50) falling on a block's top z = 0.
    const double t = 40.0 - std::sqrt(15.0 * 15.0 - 49.0);
    const Case cases[] = {
        {"two spheres along +x", SphereAt(0, 0, 0, 10), SphereAt(100, 30, 0, 40), 1, {1, 0, 0}, 60.0, {8, 6, 0}},
        {"two spheres against -x", SphereAt(0, 0, 0, 10), SphereAt(100, 30, 0, 40), 2, {-1, 0, 0}, 60.0, {8, 6, 0}},
        {"two spheres, nearer way", SphereAt(0, 0, 0, 10), SphereAt(100, 30, 0, 40), 3, {-2, 0, 0}, 60.0, {8, 6, 0}},
        {"cylinder side to sphere",
         cylinderAt(0, 0, 0, 10, 20),
         SphereAt(40, 7, 10, 5),
         1,
         {1, 0, 0},
         t,
         {10.0 * (40.0 - t) / 15.0, 10.0 * 7.0 / 15.0, 10}},
        {"sphere onto a block", SphereAt(3, -4, 50, 10), BlockAt(-20, -20, -40, 40), 1, {0, 0, -1}, 40.0, {3, -4, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Link(c.first, c.second);
        ASSERT_EQ(JAUTL_SINGLE_MEASURE_ask_clearance_dist(c.type, kFirst, nullptr, kSecond, nullptr, true, c.direction,
                                                          p0, p1),
                  0);
        EXPECT_NEAR(Distance(p0, p1), c.travel, c.travel * 1e-9);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(p0[i], c.start[i], 1e-5);
        // The touching point is the start moved by the travel along the direction.
        const double n = std::sqrt(c.direction[0] * c.direction[0] + c.direction[1] * c.direction[1] +
                                   c.direction[2] * c.direction[2]);
        const double sense = c.type == 2 ? -1.0 : (c.type == 3 && c.direction[0] < 0 ? -1.0 : 1.0);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(p1[i], p0[i] + sense * c.travel * c.direction[i] / n, 1e-6);
    }
}

TEST_F(SingleMeasure, LocalMinimumStartsFromTheGuesses) {
    // Block [0, 10]^3 and block [30, 40] x [0, 10]^2: the global minimum is 20
    // between the facing sides; guesses beside the far sides give the local
    // closest approach of those sides, 40.
    Link(BlockAt(0, 0, 0, 10), BlockAt(30, 0, 0, 10));
    double result[7];
    int status = -1;
    s392(kFirst, kSecond, 0, 0, nullptr, nullptr, result, &status);
    ASSERT_EQ(status, 0);
    EXPECT_NEAR(result[0], 20.0, 1e-9);
    const double g0[3] = {-1, 5, 5}, g1[3] = {41, 5, 5};
    s392(kFirst, kSecond, 1, 1, g0, g1, result, &status);
    ASSERT_EQ(status, 0);
    EXPECT_NEAR(result[0], 40.0, 1e-9);
    EXPECT_NEAR(result[1], 0.0, 1e-9);
    EXPECT_NEAR(result[4], 40.0, 1e-9);
    // Two spheres: from any guesses the closest approach is on the line of centres.
    Link(SphereAt(0, 0, 0, 10), SphereAt(50, 0, 0, 5));
    const double h0[3] = {0, 10, 0}, h1[3] = {50, -5, 0};
    s392(kFirst, kSecond, 1, 1, h0, h1, result, &status);
    ASSERT_EQ(status, 0);
    EXPECT_NEAR(result[0], 35.0, 35.0 * 1e-9);
    EXPECT_NEAR(result[1], 10.0, 1e-6);
    EXPECT_NEAR(result[4], 45.0, 1e-6);
}
