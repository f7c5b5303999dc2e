// Curve trimming: a copy cut to two parameters of the curve, which keep their
// meaning, and the ranges it refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "calculus/evaluator.h"
#include "calculus/records.h"
#include "docutools/crvtrm.h"

namespace {

// Trims a cubic B-curve and a full circle with crvtrm_edit_curve and compares the piece with its
// source at equal parameters. Handle frees its curve when the scope ends, so source and piece each
// need their own, and two must not hold the same pointer.
struct Handle {
    CALC_CURVE_struct_s* curve;
    explicit Handle(CALC_CURVE_struct_s* c) : curve(c) {}
    ~Handle() { EVC_free(curve); }
};

// A cubic B-curve of five poles on [0, 2] (a knot at 1).
CALC_CURVE_struct_s* Cubic() {
    const int header[3] = {5, 4, 0};
    auto* knots = static_cast<double*>(evallo(9 * sizeof(double), "ev"));
    // Nine knots are five poles plus order four; fourfold end knots make the curve start and end
    // on its outer poles.
    const double k[9] = {0, 0, 0, 0, 1, 2, 2, 2, 2};
    for (int i = 0; i < 9; ++i) knots[i] = k[i];
    auto* poles = static_cast<double*>(evallo(20 * sizeof(double), "ev"));
    const double p[5][3] = {{0, 0, 0}, {1, 2, 0}, {2, -1, 1}, {3, 2, 0}, {4, 0, 0}};
    for (int i = 0; i < 5; ++i) {
        for (int d = 0; d < 3; ++d) poles[4 * i + d] = p[i][d];
        poles[4 * i + 3] = 1.0;
    }
    return ev09p1(ev091p(header, knots, poles));
}

CALC_CURVE_struct_s* Arc() {
    const double centre[3] = {0, 0, 0}, x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
    return ev05p1(ev05p0(0, 2 * std::numbers::pi, centre, 2, x, y));
}

TEST(CurveTrim, PieceKeepsTheCurvesParameters) {
    // The cut from 0.3 to 1.7 fits both ranges, [0, 2] and [0, 2 pi], and spans the cubic's inner
    // knot at 1, which is sampled too.
    for (CALC_CURVE_struct_s* made : {Cubic(), Arc()}) {
        Handle curve(made);
        Handle piece(crvtrm_edit_curve(curve.curve, 0.3, 1.7));
        ASSERT_NE(piece.curve, nullptr);
        double range[2];
        EVC_ask_curve_limits(piece.curve, range);
        EXPECT_NEAR(range[0], 0.3, 1e-14);
        EXPECT_NEAR(range[1], 1.7, 1e-14);
        for (const double t : {0.3, 1.0, 1.7}) {
            double a[3], b[3];
            EVC_evaluate(curve.curve, 0, t, a);
            EVC_evaluate(piece.curve, 0, t, b);
            for (int d = 0; d < 3; ++d) EXPECT_NEAR(a[d], b[d], 1e-12) << t;
        }
    }
}

TEST(CurveTrim, RefusesEmptyReversedOutsideAndNonFiniteRanges) {
    Handle curve(Cubic());
    EXPECT_EQ(crvtrm_edit_curve(nullptr, 0.2, 0.4), nullptr);
    EXPECT_EQ(crvtrm_edit_curve(curve.curve, 0.4, 0.4), nullptr);
    EXPECT_EQ(crvtrm_edit_curve(curve.curve, 0.6, 0.4), nullptr);
    EXPECT_EQ(crvtrm_edit_curve(curve.curve, -0.5, 0.4), nullptr);
    EXPECT_EQ(crvtrm_edit_curve(curve.curve, 0.5, 2.5), nullptr);
    // NaN compares false with every number, so a test for start beyond end alone would let it
    // through.
    EXPECT_EQ(crvtrm_edit_curve(curve.curve, 0.5, NAN), nullptr);
}

}  // namespace
