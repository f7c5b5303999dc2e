// One curve from curve entities joined end to end from a start point: a closed
// square starts where the start point is, running the way the direction says;
// an open chain is taken whole; refusals hand out nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "calculus/evaluator.h"
#include "docusolid/section_loops.h"
#include "numera/vector.h"

namespace {

// Runs SC_create_curve_from_wires on straight lines: a closed square, an open chain of three
// sides, and input it must refuse. The tests pass only tags, which Resolve turns into curves from
// g_lines, so SetUp has to install the resolver and fill the map before a call. WalkOf then reads
// the start, unit tangent, end and length of the result back through the evaluator, and ExpectAt
// compares them with the expected points.
constexpr double kTolerance = 1e-6;
constexpr double kAngle = 0.5;  // degrees

// The curve entities of the test: lines by tag, read through the curve resolver.
std::map<unsigned int, std::pair<Orvo::Math::Point3, Orvo::Math::Point3>> g_lines;
CALC_CURVE_struct_s* Resolve(unsigned int tag) {
    const auto found = g_lines.find(tag);
    if (found == g_lines.end()) return nullptr;
    return ev03p1(ev03p0(found->second.first.data(), found->second.second.data()));
}

class CurveFromWires : public ::testing::Test {
protected:
    void SetUp() override {
        EVC_set_curve_resolver(Resolve);
        // A 10 x 10 square, its sides given out of order and one reversed.
        g_lines = {{11, {{10, 0, 0}, {10, 10, 0}}}, {12, {{0, 0, 0}, {10, 0, 0}}}, {13, {{0, 10, 0}, {0, 0, 0}}},
                   {14, {{10, 10, 0}, {0, 10, 0}}}, {21, {{0, 0, 5}, {0, 10, 5}}}, {22, {{0, 10, 5}, {10, 10, 5}}},
                   {23, {{10, 0, 5}, {10, 10, 5}}}};
    }
    // The resolver is set through a global call, so it is taken back here; otherwise it would
    // still point to Resolve after the test.
    void TearDown() override { EVC_set_curve_resolver(nullptr); }
    // End to end the sides run 12, 11, 14, 13, so the function has to find the order itself.
    const tag_t square[4] = {11, 14, 12, 13};
    const tag_t hook[3] = {21, 23, 22};  // an open chain of three sides
};

struct Walk {
    double start[3], tangent[3], end[3], length;
};
Walk WalkOf(CALC_CURVE_struct_s* curve) {
    Walk r{};
    double range[2], d[6];
    evcrvp(curve, range);
    // Order 1 fills six values, the point and then the first derivative. The derivative is scaled
    // to unit length, so the speed of the parameter does not affect the comparison.
    EXPECT_EQ(evcrve(curve, 1, range[0], d), 0);
    std::copy(d, d + 3, r.start);
    Orvo::Math::Unit(d + 3, 1e-12, r.tangent);
    EXPECT_EQ(evcrve(curve, 0, range[1], r.end), 0);
    r.length = ev_crv_length(curve, range, 0.0);
    return r;
}

void ExpectAt(const double* p, double x, double y, double z, const char* what) {
    EXPECT_NEAR(p[0], x, 1e-9) << what;
    EXPECT_NEAR(p[1], y, 1e-9) << what;
    EXPECT_NEAR(p[2], z, 1e-9) << what;
}

TEST_F(CurveFromWires, AClosedChainStartsAtTheStartPointAlongTheDirection) {
    const struct {
        const char* what;
        double point[3], direction[3];
        // The expected tangent follows the side, not the direction given: (1, 0.2, 0) is about 11
        // degrees off the side, far more than kAngle, and still only picks the way round.
        double tangent[3];
    } cases[] = {
        {"inside the start side, along it", {4, 0, 0}, {1, 0.2, 0}, {1, 0, 0}},
        {"inside the start side, against it", {4, 0, 0}, {-1, 0, 0}, {-1, 0, 0}},
        {"at a corner", {0, 0, 0}, {1, 0, 0}, {1, 0, 0}},
    };
    for (const auto& c : cases) {
        CALC_CURVE_struct_s* curve = nullptr;
        ASSERT_EQ(SC_create_curve_from_wires(4, square, 12, c.point, c.direction, kTolerance, kAngle, &curve),
                  SC_LOOP_OK)
            << c.what;
        EVC_scoped_curve owner{curve};
        const Walk r = WalkOf(curve);
        ExpectAt(r.start, c.point[0], c.point[1], c.point[2], c.what);
        ExpectAt(r.end, c.point[0], c.point[1], c.point[2], c.what);
        ExpectAt(r.tangent, c.tangent[0], c.tangent[1], c.tangent[2], c.what);
        // A start at (4, 0, 0) splits side 12: 6 mm to its end, 30 mm over the other three sides
        // and 4 mm back make 40.
        EXPECT_NEAR(r.length, 40.0, 1e-6) << c.what;
        // Every point lies on a side of the square.
        double range[2];
        evcrvp(curve, range);
        for (int i = 0; i <= 64; ++i) {
            double p[3];
            evcrve(curve, 0, range[0] + (range[1] - range[0]) * i / 64, p);
            // Distance to the nearest of the lines x = 0, x = 10, y = 0 and y = 10. At (4, 0, 0)
            // it is min(min(4, 6), min(0, 10)) = 0.
            const double off = std::min(std::min(std::abs(p[0]), std::abs(p[0] - 10)),
                                        std::min(std::abs(p[1]), std::abs(p[1] - 10)));
            EXPECT_LT(off, kTolerance) << c.what << " at " << i;
        }
    }
}

TEST_F(CurveFromWires, AnOpenChainIsTakenWholeTheWayTheDirectionSays) {
    const double point[3] = {5, 10, 5}, direction[3] = {-1, 0, 0};
    CALC_CURVE_struct_s* curve = nullptr;
    ASSERT_EQ(SC_create_curve_from_wires(3, hook, 22, point, direction, kTolerance, kAngle, &curve), SC_LOOP_OK);
    EVC_scoped_curve owner{curve};
    const Walk r = WalkOf(curve);
    ExpectAt(r.start, 10, 0, 5, "starts at the end of the side given last");
    ExpectAt(r.end, 0, 0, 5, "ends at the other end");
    EXPECT_NEAR(r.length, 30.0, 1e-6);
}

TEST_F(CurveFromWires, RefusalsHandOutNothing) {
    // Side 12 runs along x, so a direction along z has no component on it and cannot pick a way
    // round.
    const double point[3] = {4, 0, 0}, along[3] = {1, 0, 0}, across[3] = {0, 0, 1};
    const double nan[3] = {std::nan(""), 0, 0};
    const struct {
        const char* what;
        tag_t start;
        const double* point;
        const double* direction;
        double tolerance;
        int status;
    } cases[] = {
        {"start curve not among the curves", 21, point, along, kTolerance, SC_LOOP_BAD_INPUT},
        {"direction across the start curve", 12, point, across, kTolerance, SC_LOOP_BAD_INPUT},
        {"tolerance zero", 12, point, along, 0.0, SC_LOOP_BAD_INPUT},
        {"point not a number", 12, nan, along, kTolerance, SC_LOOP_BAD_INPUT},
        {"no direction", 12, point, nullptr, kTolerance, SC_LOOP_BAD_INPUT},
    };
    for (const auto& c : cases) {
        // Any non-null address serves here, as it is never followed; it shows that a refusal
        // itself sets the curve to null.
        CALC_CURVE_struct_s* curve = reinterpret_cast<CALC_CURVE_struct_s*>(&g_lines);
        EXPECT_EQ(SC_create_curve_from_wires(4, square, c.start, c.point, c.direction, c.tolerance, kAngle, &curve),
                  c.status)
            << c.what;
        EXPECT_EQ(curve, nullptr) << c.what;
    }
}

}  // namespace
