// Bézier pieces of a loaded spline: spans against the record, cuts and halves
// against the piece itself, the stack, and points at normalised parameters.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "calculus/bezier_pieces.h"
#include "calculus/bspline.h"
#include "calculus/evaluator.h"
#include "testsupport/expect.h"
#include "testsupport/records.h"

namespace {

// Point of a rational Bézier piece at its curve parameter t (de Casteljau on the
// homogeneous points, then division by the weight).
std::array<double, 3> PiecePoint(const CALC_bezier_piece_s& piece, double t) {
    const double s = (t - piece.interval[0]) / (piece.interval[1] - piece.interval[0]);
    double w[BCEV_MAX_ORDER][4];
    for (int i = 0; i < piece.order; ++i)
        for (int d = 0; d < 4; ++d) w[i][d] = piece.poles[4 * i + d];
    for (int r = 1; r < piece.order; ++r)
        for (int i = 0; i < piece.order - r; ++i)
            for (int d = 0; d < 4; ++d) w[i][d] = (1 - s) * w[i][d] + s * w[i + 1][d];
    return {w[0][0] / w[0][3], w[0][1] / w[0][3], w[0][2] / w[0][3]};
}

}  // namespace

// Every span of a rational cubic with a double knot becomes a piece that runs
// as the record does; the repeated knot gives no piece, and spans outside the
// numbering are refused.
TEST(BezierPieces, SpansRunAsTheRecord) {
    testsupport::Curve record(testsupport::RationalCubic());
    CALC_spline_buffer_s buffer;
    buffer.curve = BCEV_copy_bcurve_data(record.get());
    int flag = 0, pieces = 0;
    CALC_bezier_piece_s piece;
    for (int span = record->order + 1; span <= record->pole_count + 1; ++span) {
        const int status = e0921(&buffer, span, &flag, &piece);
        const double t0 = record->knots[span - 2], t1 = record->knots[span - 1];
        if (t1 == t0) {
            EXPECT_EQ(status, 1) << span;
            continue;
        }
        ASSERT_EQ(status, 0) << span;
        ++pieces;
        EXPECT_EQ(piece.interval[0], t0);
        EXPECT_EQ(piece.interval[1], t1);
        for (double f : {0.0, 0.3, 1.0}) {
            const double t = t0 + f * (t1 - t0);
            const auto want = testsupport::ReferencePoint(record.get(), t);
            testsupport::ExpectNear3(PiecePoint(piece, t), want[0], want[1], want[2], 1e-12);
        }
    }
    EXPECT_GT(pieces, 1);
    EXPECT_EQ(e0921(&buffer, record->order, &flag, &piece), 2);
    EXPECT_EQ(e0921(&buffer, record->pole_count + 2, &flag, &piece), 2);
    CALC_free_spline_buffer(&buffer);
    EXPECT_EQ(e0921(&buffer, record->order + 1, &flag, &piece), 2);
}

// A cut keeps the curve over the sub-interval (its ends clamped to the piece);
// halves meet at the middle; the stack gives pieces back last first.
TEST(BezierPieces, CutsHalvesAndTheStack) {
    testsupport::Curve record(testsupport::QuarterCircle());
    CALC_spline_buffer_s buffer;
    buffer.curve = BCEV_copy_bcurve_data(record.get());
    int flag = 0;
    CALC_bezier_piece_s piece, cut, first, second;
    ASSERT_EQ(e0921(&buffer, record->order + 1, &flag, &piece), 0);
    const double t0 = piece.interval[0], t1 = piece.interval[1], span = t1 - t0;
    const double sub[2] = {t0 + 0.2 * span, t0 + 0.7 * span};
    ASSERT_EQ(em0912(&piece, sub, &cut), 0);
    EXPECT_EQ(cut.interval[0], sub[0]);
    for (double f : {0.0, 0.5, 1.0}) {
        const double t = sub[0] + f * (sub[1] - sub[0]);
        const auto want = PiecePoint(piece, t);
        testsupport::ExpectNear3(PiecePoint(cut, t), want[0], want[1], want[2], 1e-12);
    }
    const double beyond[2] = {t0 - 1.0, t0 + 0.5 * span};
    ASSERT_EQ(em0912(&piece, beyond, &cut), 0);
    EXPECT_EQ(cut.interval[0], t0);
    const double none[2] = {t1 + 1.0, t1 + 2.0};
    EXPECT_EQ(em0912(&piece, none, &cut), 1);

    em0924(&piece, &first, &second);
    EXPECT_EQ(first.interval[1], second.interval[0]);
    for (const auto& [half, t] : {std::pair{&first, t0 + 0.25 * span}, std::pair{&second, t0 + 0.75 * span}}) {
        const auto want = PiecePoint(piece, t);
        testsupport::ExpectNear3(PiecePoint(*half, t), want[0], want[1], want[2], 1e-12);
    }

    CALC_bezier_stack_s stack;
    for (int i = 0; i < 40; ++i) {
        first.interval[0] = i;
        wf258(&stack, &first);
    }
    for (int i = 39; i >= 0; --i) {
        ASSERT_EQ(wf268(&stack, &cut), 1);
        EXPECT_EQ(cut.interval[0], i);
    }
    EXPECT_EQ(wf268(&stack, &cut), 0);
    CALC_free_bezier_stack(&stack);
    CALC_free_spline_buffer(&buffer);
}

TEST(BezierPieces, PointAtNormalisedParameter) {
    testsupport::Evaluator curve(ev09p1(testsupport::PolynomialQuintic()));
    double range[2], p[3], q[3];
    evcrvp(curve.get(), range);
    ASSERT_EQ(e0900(curve.get(), 0.25, p), 0);
    evcrve(curve.get(), 0, range[0] + 0.25 * (range[1] - range[0]), q);
    for (int d = 0; d < 3; ++d) EXPECT_EQ(p[d], q[d]);
    EXPECT_NE(e0900(nullptr, 0.5, p), 0);
}

// Extension along the end polynomials: the extended record runs as the original
// evaluates beyond its range (which continues the same polynomials) and is
// unchanged inside it; closed records and t inside the range change nothing.
TEST(BezierPieces, ExtensionContinuesTheEndPolynomials) {
    for (BCURVE_DATA* make : {testsupport::RationalCubic(), testsupport::PolynomialQuintic()}) {
        testsupport::Curve original(make);
        testsupport::Evaluator beyond(ev09p1(BCEV_copy_bcurve_data(original.get())));
        double range[2];
        BCEV_ask_range(original.get(), range);
        const double span = range[1] - range[0];
        testsupport::Curve extended(BCEV_copy_bcurve_data(original.get()));
        ASSERT_EQ(BCEV_extend_to_parameter(extended.get(), range[1] + 0.3 * span), 0);
        ASSERT_EQ(BCEV_extend_to_parameter(extended.get(), range[0] - 0.05 * span), 0);
        double grown[2];
        BCEV_ask_range(extended.get(), grown);
        EXPECT_DOUBLE_EQ(grown[0], range[0] - 0.05 * span);
        EXPECT_DOUBLE_EQ(grown[1], range[1] + 0.3 * span);
        EXPECT_EQ(extended->pole_count, original->pole_count);  // the knots raised went again
        EXPECT_EQ(BCEV_check_bcurve_data(extended.get()), 0);
        for (int i = 0; i <= 50; ++i) {
            const double t = grown[0] + (grown[1] - grown[0]) * i / 50.0;
            double a[3], b[3];
            ASSERT_EQ(evcrve(beyond.get(), 0, t, a), 0);
            ASSERT_EQ(BCEV_evaluate(extended.get(), t, 0, b), 0);
            for (int d = 0; d < 3; ++d) EXPECT_NEAR(a[d], b[d], 1e-9) << t;
        }
        const int poles = extended->pole_count;
        EXPECT_EQ(BCEV_extend_to_parameter(extended.get(), range[0] + 0.5 * span), 0);
        EXPECT_EQ(extended->pole_count, poles);
        EXPECT_EQ(BCEV_extend_to_parameter(extended.get(), NAN), 1);
    }
}

// Far beyond its start the rational cubic's weight polynomial turns negative: the
// extension is refused and the record left as it was.
TEST(BezierPieces, ExtensionRefusedWhereAWeightTurnsNegative) {
    testsupport::Curve curve(testsupport::RationalCubic());
    testsupport::Curve before(BCEV_copy_bcurve_data(curve.get()));
    EXPECT_EQ(BCEV_extend_to_parameter(curve.get(), -0.4), 3);
    ASSERT_EQ(curve->pole_count, before->pole_count);
    EXPECT_EQ(testsupport::KnotsOf(curve.get()), testsupport::KnotsOf(before.get()));
    for (int i = 0; i < 4 * curve->pole_count; ++i) EXPECT_EQ(curve->poles[i], before->poles[i]) << i;
}

// The knots of the end that stays keep their values exactly, so the record stays
// valid whatever the parameter reached (no knot rounded past its neighbour).
TEST(BezierPieces, ExtensionLeavesTheOtherEndsKnotsAlone) {
    for (double t : {-0.251, -0.2509999999, 1.37, 7.0}) {
        testsupport::Curve curve(testsupport::MakePolynomialCurve(
            4, {0, 0, 0, 0, 1, 1, 1, 1}, {{0, 0, 0}, {10.0 / 3, 0, 0}, {20.0 / 3, 0, 0}, {10, 0, 0}}));
        ASSERT_EQ(BCEV_extend_to_parameter(curve.get(), t), 0) << t;
        EXPECT_EQ(BCEV_check_bcurve_data(curve.get()), 0) << t;
        const std::vector<double> knots = testsupport::KnotsOf(curve.get());
        EXPECT_EQ(t < 0 ? knots.back() : knots.front(), t < 0 ? 1.0 : 0.0) << t;
    }
}
