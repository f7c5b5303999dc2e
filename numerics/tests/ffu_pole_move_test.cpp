// Continuity-preserving pole moves: the end-derivative matrix against the
// evaluator's derivatives, and the derivative relations each move must keep.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "calculus/bspline.h"
#include "numerics/ffu_pole_move.h"
#include "testsupport/records.h"

using Orvo::Math::Point3;
using Orvo::Math::Vector3;
using testsupport::MakePolynomialCurve;

namespace {

struct D3 {
    double v[3];
};

// Derivative r from the matrix and four poles.
D3 deriv(const double m[4][4], int r, const Point3 p[4]) {
    D3 d{{0, 0, 0}};
    for (int j = 0; j < 4; ++j) {
        d.v[0] += m[r][j] * p[j].x;
        d.v[1] += m[r][j] * p[j].y;
        d.v[2] += m[r][j] * p[j].z;
    }
    return d;
}

Point3 pt(const double q[3]) { return {q[0], q[1], q[2]}; }

const std::vector<Point3> kPoles = {{0, 0, 0}, {1, 2, 0}, {3, 2.5, 1}, {4, 0, 2}, {6, -1, 2}, {7, 1, 0}, {9, 2, 1}};

}  // namespace

TEST(FfuMovePole, UniformCubicCoefficients) {
    BCURVE_DATA* c = MakePolynomialCurve(4, {0, 0, 0, 0, 1, 2, 3, 4, 4, 4, 4}, {kPoles.begin(), kPoles.end()});
    ASSERT_NE(c, nullptr);
    double m[4][4], r2 = -1, r3 = -1;
    FFU_move_pole_calc_coefficients(c, nullptr, 1, m, &r2, &r3);
    const double expect[3][4] = {{1, 0, 0, 0}, {-3, 3, 0, 0}, {6, -9, 3, 0}};
    for (int r = 0; r < 3; ++r)
        for (int j = 0; j < 4; ++j) EXPECT_DOUBLE_EQ(m[r][j], expect[r][j]) << r << "," << j;
    EXPECT_DOUBLE_EQ(r2, 1.0);
    EXPECT_DOUBLE_EQ(r3, 1.0 / 3.0);
    ev0952(c);
}

// The matrix times the end poles gives the evaluator's derivatives, taken along
// the parameter running inwards (odd derivatives change sign at the end).
TEST(FfuMovePole, MatrixGivesEndDerivativesOfCurvesAndSurfaceEdges) {
    const std::vector<double> knots = {0, 0, 0, 0, 0.3, 0.45, 0.8, 1.3, 1.3, 1.3, 1.3};
    BCURVE_DATA* c = MakePolynomialCurve(4, knots, kPoles);
    ASSERT_NE(c, nullptr);
    for (int end : {1, 2}) {
        double m[4][4], r2, r3;
        FFU_move_pole_calc_coefficients(c, nullptr, end, m, &r2, &r3);
        Point3 p[4];
        for (int j = 0; j < 4; ++j) p[j] = end == 1 ? kPoles[j] : kPoles[kPoles.size() - 1 - j];
        double out[12];
        ASSERT_EQ(BCEV_evaluate(c, end == 1 ? 0.0 : 1.3, 3, out), 0);
        for (int r = 0; r <= 3; ++r) {
            D3 d = deriv(m, r, p);
            double sign = (end == 2 && r % 2 == 1) ? -1.0 : 1.0;
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(d.v[k], sign * out[3 * r + k], 1e-9) << end << " " << r;
        }
    }

    // The same knot vector in v of a surface (ends 3 and 4), or in u (ends 1
    // and 2), gives the same matrix; the other direction is a linear one.
    double linear[4] = {0, 0, 1, 1};
    BSURF_DATA in_v{}, in_u{};
    in_v.order_u = in_u.order_v = 2;
    in_v.order_v = in_u.order_u = 4;
    in_v.num_knots_u = in_u.num_knots_v = 4;
    in_v.num_knots_v = in_u.num_knots_u = static_cast<int>(knots.size());
    in_v.knots_u = in_u.knots_v = linear;
    in_v.knots_v = in_u.knots_u = const_cast<double*>(knots.data());
    for (const auto& [s, first_end] : {std::pair{&in_v, 3}, std::pair{&in_u, 1}}) {
        for (int end : {1, 2}) {
            double mc[4][4], ms[4][4], r2c, r3c, r2s, r3s;
            FFU_move_pole_calc_coefficients(c, nullptr, end, mc, &r2c, &r3c);
            FFU_move_pole_calc_coefficients(nullptr, s, first_end + end - 1, ms, &r2s, &r3s);
            for (int r = 0; r < 4; ++r)
                for (int j = 0; j < 4; ++j) EXPECT_DOUBLE_EQ(ms[r][j], mc[r][j]) << first_end << " " << end;
            EXPECT_DOUBLE_EQ(r2s, r2c);
            EXPECT_DOUBLE_EQ(r3s, r3c);
        }
    }
    ev0952(c);
}

TEST(FfuMovePole, LowOrdersAndShortKnotVectors) {
    // Order 2 with two poles: the knot vector has no third span; rows 2 and 3
    // are zero and every entry is finite.
    BCURVE_DATA* c = MakePolynomialCurve(2, {0, 0, 1, 1}, {{0, 0, 0}, {2, 0, 0}});
    ASSERT_NE(c, nullptr);
    double m[4][4], r2 = 5, r3 = 5;
    for (int end : {1, 2}) {
        FFU_move_pole_calc_coefficients(c, nullptr, end, m, &r2, &r3);
        EXPECT_DOUBLE_EQ(m[1][0], -1.0);  // -(k - 1) / h1 with h1 = 1
        for (int r = 2; r < 4; ++r)
            for (int j = 0; j < 4; ++j) EXPECT_EQ(m[r][j], 0.0);
        EXPECT_EQ(r2, 0.0);
        EXPECT_EQ(r3, 0.0);
    }
    Point3 p[4] = {{0, 0, 0}, {2, 0, 0}, {5, 5, 5}, {6, 6, 6}};
    double f[3] = {1.5, 0.7, 0.3}, q1[3], q2[3], q3[3];
    FFU_move_pole_c1(p, m, f, 2, true, true, q1, q2, q3);
    EXPECT_EQ(pt(q1).x, 3.0);
    EXPECT_EQ(pt(q2).x, 5.0);
    EXPECT_EQ(pt(q3).x, 6.0);
    ev0952(c);

    // A quadratic: row 3 is zero, yet the curvature pole moves as ratio2 says.
    BCURVE_DATA* q = MakePolynomialCurve(3, {0, 0, 0, 1, 2, 2, 2}, {kPoles.begin(), kPoles.begin() + 4});
    ASSERT_NE(q, nullptr);
    FFU_move_pole_calc_coefficients(q, nullptr, 1, m, &r2, &r3);
    EXPECT_EQ(m[3][2], 0.0);
    const double hl[2] = {r2 * 0.5, 0.0};
    Point3 qp[4] = {kPoles[0], kPoles[1], kPoles[2], kPoles[3]};
    FFU_move_pole_c2(qp, m, hl, 3, true, q2, q3);
    EXPECT_NEAR(q2[0], kPoles[2].x + 0.5 * (kPoles[1].x - kPoles[0].x), 1e-12);
    EXPECT_NEAR(q2[1], kPoles[2].y + 0.5 * (kPoles[1].y - kPoles[0].y), 1e-12);
    ev0952(q);

    double untouched[4][4];
    FFU_move_pole_calc_coefficients(nullptr, nullptr, 1, untouched, &r2, &r3);
    EXPECT_EQ(r2, 0.0);
    EXPECT_EQ(r3, 0.0);

    // A direction that is no B-spline (no knots, no order, fewer knots than
    // twice the order) gets the zero matrix and ratios 0.
    double cubic[8] = {0, 0, 0, 0, 1, 1, 1, 1};
    const struct {
        double* knots;
        int order, count;
    } broken[] = {{nullptr, 4, 8}, {cubic, 0, 8}, {cubic, 4, 7}};
    for (const auto& b : broken) {
        BSURF_DATA s{};
        s.order_u = b.order;
        s.num_knots_u = b.count;
        s.knots_u = b.knots;
        r2 = r3 = 5;
        FFU_move_pole_calc_coefficients(nullptr, &s, 1, m, &r2, &r3);
        for (int r = 0; r < 4; ++r)
            for (int j = 0; j < 4; ++j) EXPECT_EQ(m[r][j], 0.0) << b.order << " " << b.count << " " << r << j;
        EXPECT_EQ(r2, 0.0);
        EXPECT_EQ(r3, 0.0);
    }
}

class FfuMovePoleMoves : public ::testing::Test {
protected:
    void SetUp() override {
        BCURVE_DATA* c = MakePolynomialCurve(4, {0, 0, 0, 0, 0.3, 0.45, 0.8, 1.3, 1.3, 1.3, 1.3}, kPoles);
        FFU_move_pole_calc_coefficients(c, nullptr, 1, m, &r2, &r3);
        ev0952(c);
        for (int j = 0; j < 4; ++j) p[j] = kPoles[j];
    }
    void expect_derivs(const Point3 q[4], const double f, const double h, const double l) {
        D3 d1 = deriv(m, 1, p), d2 = deriv(m, 2, p), d3 = deriv(m, 3, p);
        D3 e1 = deriv(m, 1, q), e2 = deriv(m, 2, q), e3 = deriv(m, 3, q);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(e1.v[k], f * d1.v[k], 1e-9);
            EXPECT_NEAR(e2.v[k], f * f * d2.v[k] + h * d1.v[k], 1e-9);
            EXPECT_NEAR(e3.v[k], f * f * f * d3.v[k] + 3 * f * h * d2.v[k] + l * d1.v[k], 1e-8);
        }
    }
    double m[4][4], r2, r3;
    Point3 p[4];
};

TEST_F(FfuMovePoleMoves, EachDragKeepsTheReparameterisedDerivatives) {
    double a[3], b[3], c[3];
    {
        const double f[3] = {1.4, -0.8, 2.5};
        FFU_move_pole_c1(p, m, f, 4, true, true, a, b, c);
        Point3 q[4] = {p[0], pt(a), pt(b), pt(c)};
        expect_derivs(q, f[0], f[1], f[2]);
    }
    {
        const double hl[2] = {0.6, -1.1};
        FFU_move_pole_c2(p, m, hl, 4, true, b, c);
        Point3 q[4] = {p[0], p[1], pt(b), pt(c)};
        expect_derivs(q, 1.0, hl[0], hl[1]);
    }
    {
        FFU_move_pole_c3(p, m, 4, 0.9, c);
        Point3 q[4] = {p[0], p[1], p[2], pt(c)};
        expect_derivs(q, 1.0, 0.0, 0.9);
    }
}

TEST_F(FfuMovePoleMoves, PlainDragsAndFlags) {
    double q[4][3];
    const Vector3 d{1, -2, 0.5};
    FFU_move_pole_c0(p, &d, 3, true, true, true, q[0], q[1], q[2], q[3]);
    for (int j = 0; j < 3; ++j) EXPECT_DOUBLE_EQ(q[j][1], p[j].y - 2);
    EXPECT_DOUBLE_EQ(q[3][1], p[3].y);  // order 3 leaves P3
    // The poles that follow the end pole: as many as the order reaches and the
    // flags ask for, each only when all earlier ones did.
    struct Case {
        int order;
        bool p1, p2, p3;
        int moved;  // poles 0 .. moved - 1 move
    };
    for (const Case& k : {Case{4, false, true, true, 1}, Case{2, true, true, true, 2}, Case{4, true, true, true, 4},
                          Case{4, true, false, true, 2}, Case{1, true, true, true, 1}, Case{4, true, true, false, 3}}) {
        FFU_move_pole_c0(p, &d, k.order, k.p1, k.p2, k.p3, q[0], q[1], q[2], q[3]);
        for (int j = 0; j < 4; ++j) EXPECT_DOUBLE_EQ(q[j][0], p[j].x + (j < k.moved ? 1 : 0)) << k.order << " " << j;
    }

    // ratio2 turns a fraction s of P1 - P0 into the h that moves P2 by exactly that.
    const double s = 0.35, hl[2] = {r2 * s, 0.0};
    FFU_move_pole_c2(p, m, hl, 4, false, q[2], q[3]);
    EXPECT_NEAR(q[2][0], p[2].x + s * (p[1].x - p[0].x), 1e-12);
    EXPECT_NEAR(q[2][1], p[2].y + s * (p[1].y - p[0].y), 1e-12);
    // Without G3, or below order 4 even with it, no new third pole is
    // computed: its output is the zero vector.
    for (const auto& [order, g3] : {std::pair{4, false}, std::pair{3, true}, std::pair{2, true}}) {
        for (int k = 0; k < 3; ++k) q[3][k] = 9.0;
        FFU_move_pole_c2(p, m, hl, order, g3, q[2], q[3]);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(q[3][k], 0.0) << order << " " << g3 << " " << k;
    }
    // Below order 3 the curvature pole does not move.
    FFU_move_pole_c2(p, m, hl, 2, true, q[2], q[3]);
    EXPECT_EQ(pt(q[2]).x, p[2].x);
    EXPECT_EQ(pt(q[2]).y, p[2].y);
    // A zero diagonal entry leaves its pole of a G3 drag where it was (no
    // division by zero): the last one P3, the third one P2 and P3.
    // The same for a tangent drag, and P3 of a third-pole drag.
    const double fhl_full[3] = {1.3, 0.4, 0.2};
    for (int r : {3, 2}) {
        double flat[4][4];
        std::copy(&m[0][0], &m[0][0] + 16, &flat[0][0]);
        flat[r][r] = 0.0;
        FFU_move_pole_c2(p, flat, hl, 4, true, q[2], q[3]);
        for (int j = r; j < 4; ++j)
            for (int k = 0; k < 3; ++k) EXPECT_EQ(q[j][k], p[j].data()[k]) << r << " " << j << " " << k;
        FFU_move_pole_c1(p, flat, fhl_full, 4, true, true, q[1], q[2], q[3]);
        for (int j = r; j < 4; ++j)
            for (int k = 0; k < 3; ++k) EXPECT_EQ(q[j][k], p[j].data()[k]) << "c1 " << r << " " << j << " " << k;
        if (r == 3) {
            FFU_move_pole_c3(p, flat, 4, 0.9, q[3]);
            for (int k = 0; k < 3; ++k) EXPECT_EQ(q[3][k], p[3].data()[k]) << "c3 " << k;
        }
    }

    // A tangent drag places P2 only for G2 and an order above 2, and P3 only
    // for G3 too and an order above 3; other poles keep their old places.
    double full[4][3];
    FFU_move_pole_c1(p, m, fhl_full, 4, true, true, full[1], full[2], full[3]);
    const struct {
        int order;
        bool g2, g3, p2_moves, p3_moves;
    } tangent[] = {{4, false, true, false, false}, {2, true, true, false, false},
                   {3, true, true, true, false},   {4, true, false, true, false}};
    for (const auto& t : tangent) {
        FFU_move_pole_c1(p, m, fhl_full, t.order, t.g2, t.g3, q[1], q[2], q[3]);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(q[2][k], t.p2_moves ? full[2][k] : p[2].data()[k]) << t.order << t.g2 << t.g3 << " " << k;
            EXPECT_EQ(q[3][k], t.p3_moves ? full[3][k] : p[3].data()[k]) << t.order << t.g2 << t.g3 << " " << k;
        }
    }

    FFU_move_pole_c3(p, m, 3, 5.0, q[3]);
    EXPECT_EQ(pt(q[3]).y, p[3].y);
}

TEST_F(FfuMovePoleMoves, FactorsFromTargetsDragRatiosAndFits) {
    double f[3];
    const Point3 target{p[0].x + 1.5 * (p[1].x - p[0].x), p[0].y + 1.5 * (p[1].y - p[0].y),
                        p[0].z + 1.5 * (p[1].z - p[0].z)};
    FFU_move_pole_calc_factors(1, 4, false, false, 1, &p[0], &p[1], &p[2], &p[3], m, r2, r3, 0.0, &target, false, f);
    EXPECT_NEAR(f[0], 1.5, 1e-12);
    EXPECT_EQ(f[1], 0.0);
    EXPECT_EQ(f[2], 0.0);

    // Several rows use the drag ratio.
    Point3 rows0[2] = {p[0], p[0]}, rows1[2] = {p[1], p[1]}, rows2[2] = {p[2], p[2]}, rows3[2] = {p[3], p[3]};
    FFU_move_pole_calc_factors(2, 4, true, false, 2, rows0, rows1, rows2, rows3, m, r2, r3, 0.25, nullptr, false, f);
    EXPECT_NEAR(f[1], r2 * 0.25, 1e-12);
    FFU_move_pole_calc_factors(3, 4, true, true, 2, rows0, rows1, rows2, rows3, m, r2, r3, 0.25, nullptr, false, f);
    EXPECT_NEAR(f[2], r3 * 0.25, 1e-12);
    // One row without a target point: the drag ratio gives the factor, as for
    // several rows (f = 1 + ratio, h = ratio2 x ratio, l = ratio3 x ratio).
    const double by_ratio[3] = {1.25, r2 * 0.25, r3 * 0.25};
    for (int pole : {1, 2, 3}) {
        FFU_move_pole_calc_factors(pole, 4, true, true, 1, &p[0], &p[1], &p[2], &p[3], m, r2, r3, 0.25, nullptr, false,
                                   f);
        EXPECT_NEAR(f[pole - 1], by_ratio[pole - 1], 1e-12) << pole;
    }
    // P2 may be null: h is ratio2 times the drag ratio, for several rows and,
    // with no P2 to measure the target from, for one row too.
    const Point3 far_target{p[2].x + 5, p[2].y, p[2].z};
    for (int rows : {2, 1}) {
        f[0] = f[1] = f[2] = 7.0;
        FFU_move_pole_calc_factors(2, 4, true, false, rows, rows0, rows1, nullptr, rows3, m, r2, r3, 0.25, &far_target,
                                   false, f);
        EXPECT_EQ(f[0], 0.0) << rows;
        EXPECT_NEAR(f[1], r2 * 0.25, 1e-12) << rows;
        EXPECT_EQ(f[2], 0.0) << rows;
    }

    // Fitted h and l leave the residual of the moved P2 and P3 orthogonal to
    // their directions of motion (the least-squares condition).
    FFU_move_pole_calc_factors(1, 4, true, true, 1, &p[0], &p[1], &p[2], &p[3], m, r2, r3, 0.0, &target, true, f);
    double a[3], b[3], c[3];
    FFU_move_pole_c1(p, m, f, 4, true, true, a, b, c);
    D3 d1 = deriv(m, 1, p);
    double along2 = 0, along3 = 0;
    for (int k = 0; k < 3; ++k) {
        along2 += (p[2].data()[k] - b[k]) * d1.v[k];
        along3 += (p[3].data()[k] - c[k]) * d1.v[k];
    }
    EXPECT_NEAR(along2, 0.0, 1e-9);
    EXPECT_NEAR(along3, 0.0, 1e-9);
    // Without G3 only h is fitted: l stays 0 though P3 is given.
    FFU_move_pole_calc_factors(1, 4, true, false, 1, &p[0], &p[1], &p[2], &p[3], m, r2, r3, 0.0, &target, true, f);
    EXPECT_NE(f[1], 0.0);
    EXPECT_EQ(f[2], 0.0);

    // Dragging P2 with a fitted l: the target 0.3 (P1 - P0) beyond P2 gives h,
    // and the moved P3 is as near its old place as G3 lets it be.
    const Point3 target2{p[2].x + 0.3 * (p[1].x - p[0].x), p[2].y + 0.3 * (p[1].y - p[0].y),
                         p[2].z + 0.3 * (p[1].z - p[0].z)};
    FFU_move_pole_calc_factors(2, 4, true, true, 1, &p[0], &p[1], &p[2], &p[3], m, r2, r3, 0.0, &target2, true, f);
    EXPECT_NEAR(f[1], r2 * 0.3, 1e-12);
    const double hl[2] = {f[1], f[2]};
    FFU_move_pole_c2(p, m, hl, 4, true, b, c);
    along3 = 0;
    for (int k = 0; k < 3; ++k) along3 += (p[3].data()[k] - c[k]) * d1.v[k];
    EXPECT_NEAR(along3, 0.0, 1e-9);
    EXPECT_NE(f[2], 0.0);

    // The third pole of a cubic-less curve has nothing to carry: all three factors are 0.
    f[0] = f[1] = f[2] = 7.0;
    FFU_move_pole_calc_factors(3, 3, true, true, 1, &p[0], &p[1], &p[2], &p[3], m, r2, r3, 0.0, &target, false, f);
    EXPECT_EQ(f[0], 0.0);
    EXPECT_EQ(f[1], 0.0);
    EXPECT_EQ(f[2], 0.0);

    // Measured from the poles wherever they lie: the same drags of the poles
    // moved off the origin give the same factors.
    const Vector3 shift{3, -2, 5};
    Point3 moved[4];
    for (int j = 0; j < 4; ++j) moved[j] = {p[j].x + shift.x, p[j].y + shift.y, p[j].z + shift.z};
    auto off = [&](const Point3& q) { return Point3{q.x + shift.x, q.y + shift.y, q.z + shift.z}; };
    const Point3 moved_targets[3] = {off(target), off(target2),
                                     off({p[3].x + 0.4 * (p[1].x - p[0].x), p[3].y + 0.4 * (p[1].y - p[0].y),
                                          p[3].z + 0.4 * (p[1].z - p[0].z)})};
    const double by_target[3] = {1.5, r2 * 0.3, r3 * 0.4};
    for (int pole : {1, 2, 3}) {
        FFU_move_pole_calc_factors(pole, 4, true, true, 1, &moved[0], &moved[1], &moved[2], &moved[3], m, r2, r3, 0.0,
                                   &moved_targets[pole - 1], false, f);
        EXPECT_NEAR(f[pole - 1], by_target[pole - 1], 1e-12) << pole;
    }

    // A tangent of length 1e-6 is a tangent: only below 1e-10 is the ratio 0.
    Point3 short_tangent[4] = {p[0], {p[0].x + 1e-6, p[0].y, p[0].z}, p[2], p[3]};
    const Point3 short_target{p[0].x + 1.5e-6, p[0].y, p[0].z};
    FFU_move_pole_calc_factors(1, 4, false, false, 1, &short_tangent[0], &short_tangent[1], &short_tangent[2],
                               &short_tangent[3], m, r2, r3, 0.0, &short_target, false, f);
    EXPECT_NEAR(f[0], 1.5, 1e-9);

    // P1 on P0: no tangent, no direction; the factors stay finite.
    Point3 same[4] = {p[0], p[0], p[2], p[3]};
    FFU_move_pole_calc_factors(1, 4, true, true, 1, &same[0], &same[1], &same[2], &same[3], m, r2, r3, 0.0, &target,
                               true, f);
    EXPECT_EQ(f[0], 0.0);
    EXPECT_TRUE(std::isfinite(f[1]) && std::isfinite(f[2]));

    // A tangent too short for its square to stay a normal double (and so no
    // tangent: f = 0) and a far P2: the least-squares quotient overflows, and
    // the fitted h is 0, not infinite.
    Point3 tiny[4] = {{0, 0, 0}, {1e-155, 0, 0}, {1e200, 1e200, 0}, {0, 0, 0}};
    const Point3 beyond{1.5e-155, 0, 0};
    FFU_move_pole_calc_factors(1, 4, true, false, 1, &tiny[0], &tiny[1], &tiny[2], &tiny[3], m, r2, r3, 0.0, &beyond,
                               true, f);
    EXPECT_EQ(f[0], 0.0);
    EXPECT_EQ(f[1], 0.0);
}

// Which factors a drag computes: each only where the order reaches its pole,
// its continuity is kept, the fit is asked for and the poles it needs are
// given; other poles and missing rows give none.
TEST_F(FfuMovePoleMoves, FactorsOnlyWhereTheirConditionsHold) {
    auto along = [&](const Point3& from, double s) {
        return Point3{from.x + s * (p[1].x - p[0].x), from.y + s * (p[1].y - p[0].y), from.z + s * (p[1].z - p[0].z)};
    };
    const Point3 targets[4] = {p[0], along(p[0], 1.5), along(p[2], 0.3), along(p[3], 0.4)};
    constexpr double kFitted = -1.0;  // a fitted value: finite and not 0
    struct Case {
        const char* what;
        int pole, order;
        bool g2, g3, fit, p2, p3;
        int rows;
        double f, h, l;
    };
    const double h2 = r2 * 0.3, l3 = r3 * 0.4;
    const Case cases[] = {
        {"tangent, all fitted", 1, 4, true, true, true, true, true, 1, 1.5, kFitted, kFitted},
        {"tangent, no fit", 1, 4, true, true, false, true, true, 1, 1.5, 0, 0},
        {"tangent, no G2", 1, 4, false, true, true, true, true, 1, 1.5, 0, 0},
        {"tangent, order 2", 1, 2, true, true, true, true, true, 1, 1.5, 0, 0},
        {"tangent, no P2", 1, 4, true, true, true, false, true, 1, 1.5, 0, 0},
        {"tangent, order 3", 1, 3, true, true, true, true, true, 1, 1.5, kFitted, 0},
        {"tangent, no P3", 1, 4, true, true, true, true, false, 1, 1.5, kFitted, 0},
        {"curvature, l fitted", 2, 4, true, true, true, true, true, 1, 0, h2, kFitted},
        {"curvature, no fit", 2, 4, true, true, false, true, true, 1, 0, h2, 0},
        {"curvature, no G3", 2, 4, true, false, true, true, true, 1, 0, h2, 0},
        {"curvature, order 3", 2, 3, true, true, true, true, true, 1, 0, h2, 0},
        {"curvature, no P3", 2, 4, true, true, true, true, false, 1, 0, h2, 0},
        {"curvature, no P2", 2, 4, true, true, true, false, true, 1, 0, r2 * 0.25, 0},
        {"third", 3, 4, true, true, false, true, true, 1, 0, 0, l3},
        {"third, order 3", 3, 3, true, true, false, true, true, 1, 0, 0, 0},
        {"third, no P3", 3, 4, true, true, false, true, false, 1, 0, 0, 0},
        {"the end pole", 0, 4, true, true, true, true, true, 1, 0, 0, 0},
        {"no such pole", 4, 4, true, true, true, true, true, 1, 0, 0, 0},
        {"no rows", 1, 4, true, true, true, true, true, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        double f[3] = {7.0, 7.0, 7.0};
        FFU_move_pole_calc_factors(c.pole, c.order, c.g2, c.g3, c.rows, &p[0], &p[1], c.p2 ? &p[2] : nullptr,
                                   c.p3 ? &p[3] : nullptr, m, r2, r3, 0.25, &targets[c.pole % 4], c.fit, f);
        const double expect[3] = {c.f, c.h, c.l};
        for (int k = 0; k < 3; ++k) {
            if (expect[k] == kFitted) {
                EXPECT_TRUE(std::isfinite(f[k]) && f[k] != 0.0) << c.what << " " << k << ": " << f[k];
            } else {
                EXPECT_NEAR(f[k], expect[k], 1e-12) << c.what << " " << k;
            }
        }
    }
    // Without its first two pole rows a drag has nothing to measure.
    for (int missing : {0, 1}) {
        double f[3] = {7.0, 7.0, 7.0};
        FFU_move_pole_calc_factors(1, 4, true, true, 1, missing == 0 ? nullptr : &p[0], missing == 1 ? nullptr : &p[1],
                                   &p[2], &p[3], m, r2, r3, 0.25, &targets[1], true, f);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(f[k], 0.0) << missing << " " << k;
    }
}
