// Frame completion, curve placement and the reparametrised surface window:
// frames must come out orthonormal and right-handed with the given rows kept,
// a turn must move a point about the origin given and a placement must carry
// local axes onto the frame rows, and a window must keep the geometry.
#include <gtest/gtest.h>

#include <cmath>

#include "calculus/bspline.h"
#include "calculus/surface.h"
#include "numera/vector.h"
#include "testsupport/records.h"

namespace {

using Orvo::Math::Cross;
using Orvo::Math::Dot;

void ExpectRightHandedOrthonormal(const double f[9]) {
    for (int r = 0; r < 3; ++r) EXPECT_NEAR(Dot(f + 3 * r, f + 3 * r), 1.0, 1e-12);
    EXPECT_NEAR(Dot(f, f + 3), 0.0, 1e-12);
    EXPECT_NEAR(Dot(f, f + 6), 0.0, 1e-12);
    EXPECT_NEAR(Dot(f + 3, f + 6), 0.0, 1e-12);
    double z[3];
    Cross(f, f + 3, z);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(z[c], f[6 + c], 1e-12);
}

TEST(FrameCompletion, KeepsGivenRowsAndCompletesTheRest) {
    struct Case {
        double in[9];
        double x[3], second[3];  // expected X, and the expected Y (Z given) or Z (X only)
        int second_row;
    };
    const double s = std::sqrt(0.5);
    const Case cases[] = {
        // Z given, not perpendicular: it is straightened against X
        {{2, 0, 0, 0, 0, 0, 0, 1, 1}, {1, 0, 0}, {0, s, s}, 2},
        // Y given
        {{0, 3, 0, 1, 0, 0, 0, 0, 0}, {0, 1, 0}, {1, 0, 0}, 1},
        // X alone, horizontal: Z horizontal, Y straight up
        {{1, 1, 0, 0, 0, 0, 0, 0, 0}, {s, s, 0}, {s, -s, 0}, 2},
        // X alone, vertical
        {{0, 0, 1, 0, 0, 0, 0, 0, 0}, {0, 0, 1}, {1, 0, 0}, 2},
    };
    for (const Case& c : cases) {
        double f[9];
        std::copy(c.in, c.in + 9, f);
        int st = -1;
        BSRF_get_a_mtx(f, &st);
        ASSERT_EQ(st, 0);
        ExpectRightHandedOrthonormal(f);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(f[k], c.x[k], 1e-12);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(f[3 * c.second_row + k], c.second[k], 1e-12);
    }
    // a horizontal X leaves Y vertical
    double f[9] = {0.3, -0.8, 0, 0, 0, 0, 0, 0, 0};
    int st = -1;
    BSRF_get_a_mtx(f, &st);
    EXPECT_EQ(st, 0);
    EXPECT_NEAR(std::fabs(f[5]), 1.0, 1e-12);

    double none[9] = {};
    BSRF_get_a_mtx(none, &st);
    EXPECT_EQ(st, 1);
    double parallel[9] = {1, 0, 0, 0, 0, 0, 2, 0, 0};
    BSRF_get_a_mtx(parallel, &st);
    EXPECT_EQ(st, 1);
    EXPECT_EQ(parallel[6], 2.0);  // left as it was
}

TEST(CurvePlacement, TurnsAboutTheOriginAndPlacesLocalAxesOnTheFrame) {
    testsupport::Curve arc(testsupport::QuarterCircle());  // (1,0,0) .. (0,1,0), rational
    const double turn[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};   // local x onto y: a quarter turn
    const double o[3] = {1, 0, 0};
    ASSERT_EQ(ev0940_x(0, 0, arc.get(), turn, o, 1.0), 0);
    double p[3];
    ASSERT_EQ(BCEV_evaluate(arc.get(), 0.0, 0, p), 0);  // (1,0,0) is the origin of the turn
    EXPECT_NEAR(p[0], 1, 1e-12);
    EXPECT_NEAR(p[1], 0, 1e-12);
    ASSERT_EQ(BCEV_evaluate(arc.get(), 1.0, 0, p), 0);  // (0,1,0) - o = (-1,1) turns to (-1,-1)
    EXPECT_NEAR(p[0], 0, 1e-12);
    EXPECT_NEAR(p[1], -1, 1e-12);
    // the arc stays an arc of radius 1, now about (1, -1)
    ASSERT_EQ(BCEV_evaluate(arc.get(), 0.5, 0, p), 0);
    EXPECT_NEAR(std::hypot(p[0] - 1, p[1] + 1), 1.0, 1e-12);

    testsupport::Curve b(testsupport::QuarterCircle());
    const double frame[9] = {0, 0, 1, 1, 0, 0, 0, 1, 0};  // x -> z, y -> x
    const double at[3] = {5, 6, 7};
    ASSERT_EQ(ev0940_x(1, 0, b.get(), frame, at, 2.0), 0);
    ASSERT_EQ(BCEV_evaluate(b.get(), 1.0, 0, p), 0);  // local (0,1,0) -> at + 2 x
    EXPECT_NEAR(p[0], 7, 1e-12);
    EXPECT_NEAR(p[1], 6, 1e-12);
    EXPECT_NEAR(p[2], 7, 1e-12);
    EXPECT_EQ(ev0940_x(2, 0, b.get(), frame, at, 1.0), 1);
    EXPECT_EQ(ev0940_x(1, 0, nullptr, frame, at, 1.0), 1);
}

TEST(SurfaceWindow, MapsTheRangeAndKeepsTheGeometryInANewRecord) {
    testsupport::Surface s(testsupport::RationalPatch({0, 0, 0, 0, 0.4, 1.1, 3, 3, 3, 3}));
    const double window[4] = {-1, 2, 10, 11};
    testsupport::Surface w(em4341(s.get(), window));
    ASSERT_TRUE(w);
    EXPECT_NE(w.get(), s.get());
    double box[4];
    BSRF_ask_box(w.get(), box);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(box[k], window[k]);
    for (double fu : {0.0, 0.13, 0.5, 0.77, 1.0})
        for (double fv : {0.0, 0.3, 1.0}) {
            SRF_VALUE a, b;
            const double uva[2] = {3 * fu, 2 * fv}, uvb[2] = {-1 + 3 * fu, 10 + fv};
            ASSERT_EQ(ev4300(s.get(), 0, uva, &a), 0);
            ASSERT_EQ(ev4300(w.get(), 0, uvb, &b), 0);
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(a.position[c], b.position[c], 1e-12);
        }
    const double reversed[4] = {1, 0, 0, 1};
    EXPECT_EQ(em4341(s.get(), reversed), nullptr);
    EXPECT_EQ(em4341(nullptr, window), nullptr);
}

}  // namespace
