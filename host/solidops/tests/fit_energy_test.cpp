// The smoothness matrix: symmetric positive semi-definite, zero exactly on
// planes parameterised linearly, the thin-plate integral on surfaces whose
// energy is known in closed form, band and full storage alike, the stretch of
// the first switch; the same energy along a curve; and its refusals.
#include "solidops/fit_energy.h"

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "calculus/bspline.h"
#include "numera/quadrature.h"
#include "numera/vector.h"
#include "testsupport/memory.h"
#include "testsupport/records.h"

namespace {

using testsupport::P4;

struct Weights {
    ENERGY_WEIGHT_INFO* w = get_default_fit_energy_weights();
    ~Weights() { free_fit_energy_weights(w); }
};

// Greville abscissa of pole i.
double Greville(const std::vector<double>& U, int order, int i) {
    double s = 0.0;
    for (int k = 1; k < order; ++k) s += U[i + k];
    return s / (order - 1);
}

const std::vector<double> kU = {0, 0, 0, 0, 0.3, 0.45, 1, 1.7, 2, 2, 2, 2};  // 8 poles, uneven on [0, 2]
const std::vector<double> kV = {1, 1, 1, 1.5, 2.5, 3, 3, 3};                 // 5 quadratic poles on [1, 3]

// A surface over kU (cubic) and kV (quadratic) with poles f(Greville u, Greville v).
template <class F>
testsupport::Surface SurfaceOf(F f, const std::vector<double>& ku = kU, const std::vector<double>& kv = kV, int ou = 4,
                               int ov = 3) {
    std::vector<P4> pts;
    const int nu = static_cast<int>(ku.size()) - ou, nv = static_cast<int>(kv.size()) - ov;
    for (int j = 0; j < nv; ++j)
        for (int i = 0; i < nu; ++i) {
            const auto p = f(Greville(ku, ou, i), Greville(kv, ov, j));
            pts.push_back({p[0], p[1], p[2], 1.0});
        }
    return testsupport::Surface(testsupport::MakeSurface(ou, ov, ku, kv, pts));
}

Eigen::MatrixXd Full(const BSURF_DATA* s, const ENERGY_WEIGHT_INFO* w, int k) {
    const int n = k * s->num_poles_u * s->num_poles_v;
    Eigen::MatrixXd M = Eigen::MatrixXd::Zero(n, n);
    std::vector<double*> rows(n);
    for (int i = 0; i < n; ++i) rows[i] = M.data() + static_cast<size_t>(i) * n;  // column-major: rows of M'
    EXPECT_EQ(setup_srf_full_smoothness_mat(s, w, n, k, rows.data()), 0);
    return M.transpose();
}

// x' M x per coordinate of the poles.
double Energy(const BSURF_DATA* s, const ENERGY_WEIGHT_INFO* w) {
    const Eigen::MatrixXd M = Full(s, w, 1);
    const int P = s->num_poles_u * s->num_poles_v;
    double e = 0.0;
    for (int c = 0; c < 3; ++c) {
        Eigen::VectorXd x(P);
        for (int j = 0; j < s->num_poles_v; ++j)
            for (int i = 0; i < s->num_poles_u; ++i) x[j * s->num_poles_u + i] = s->poles[j][4 * i + c];
        e += x.dot(M * x);
    }
    return e;
}

TEST(Smoothness, SymmetricPositiveSemiDefiniteAndZeroOnLinearPlanes) {
    testsupport::HostMemoryBalance balance;
    Weights w;
    w.w->term_weights[0] = 0.0;
    auto wavy = SurfaceOf([](double u, double v) { return std::array<double, 3>{u, v, std::sin(2 * u) * v}; });
    const Eigen::MatrixXd M = Full(wavy.get(), w.w, 1);
    EXPECT_LE((M - M.transpose()).cwiseAbs().maxCoeff(), 1e-12 * M.cwiseAbs().maxCoeff());
    Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> eig(M);
    EXPECT_GE(eig.eigenvalues().minCoeff(), -1e-10 * eig.eigenvalues().maxCoeff());
    EXPECT_GT(Energy(wavy.get(), w.w), 1e-3);

    // A tilted plane affine in (u, v): M x = 0 for each coordinate, not only x' M x.
    auto plane = SurfaceOf([](double u, double v) {
        return std::array<double, 3>{1 + 2 * u - v, 0.5 * u + 3 * v, 4 - u + 0.25 * v};
    });
    const Eigen::MatrixXd Mp = Full(plane.get(), w.w, 1);
    const int nu = plane->num_poles_u, P = nu * plane->num_poles_v;
    for (int c = 0; c < 3; ++c) {
        Eigen::VectorXd x(P);
        for (int j = 0; j < plane->num_poles_v; ++j)
            for (int i = 0; i < nu; ++i) x[j * nu + i] = plane->poles[j][4 * i + c];
        EXPECT_LE((Mp * x).cwiseAbs().maxCoeff(), 1e-10 * Mp.cwiseAbs().maxCoeff() * x.cwiseAbs().maxCoeff());
    }
    // The membrane terms see the plane.
    w.w->term_weights[0] = 1.0;
    EXPECT_GT(Energy(plane.get(), w.w), 1.0);
}

TEST(Smoothness, IntegralsOfKnownSurfaces) {
    // One bicubic span on [0, 1]^2 (normalised = own parameters).
    const std::vector<double> b = {0, 0, 0, 0, 1, 1, 1, 1};
    Weights w;
    struct Case {
        double weights[6];
        std::array<double, 3> (*f)(double, double);
        double energy;
    } cases[] = {
        // S = (u^2, 0, 0): |S_uu|^2 = 4.
        {{0, 0, 1, 0, 0, 0},
         [](double u, double) {
             return std::array<double, 3>{u * u, 0, 0};
         },
         4.0},
        // S = (0, u v, 0): 2 |S_uv|^2 = 2.
        {{0, 0, 0, 1, 0, 0},
         [](double u, double v) {
             return std::array<double, 3>{0, u * v, 0};
         },
         2.0},
        // S = (0, 0, v^3): |S_vv|^2 = 36 v^2 -> 12; |S_vvv|^2 = 36; |S_v|^2 = 9 v^4 -> 9/5.
        {{0, 0, 0, 0, 1, 0},
         [](double, double v) {
             return std::array<double, 3>{0, 0, v * v * v};
         },
         12.0},
        {{0, 0, 0, 0, 0, 1},
         [](double, double v) {
             return std::array<double, 3>{0, 0, v * v * v};
         },
         36.0},
        {{0, 1, 0, 0, 0, 0},
         [](double, double v) {
             return std::array<double, 3>{0, 0, v * v * v};
         },
         1.8},
    };
    for (const Case& c : cases) {
        // Poles of the polynomial by interpolation at 4 x 4 points (exact for cubics).
        std::vector<P4> pts;
        Eigen::Matrix4d B;
        const double t[4] = {0, 1.0 / 3, 2.0 / 3, 1};
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k) B(r, k) = testsupport::CoxDeBoor(b, k, 3, t[r], 1.0);
        const Eigen::Matrix4d Binv = B.inverse();
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i) {
                double p[3] = {0, 0, 0};
                for (int r = 0; r < 4; ++r)
                    for (int q = 0; q < 4; ++q) {
                        const auto v = c.f(t[r], t[q]);
                        for (int d = 0; d < 3; ++d) p[d] += Binv(i, r) * Binv(j, q) * v[d];
                    }
                pts.push_back({p[0], p[1], p[2], 1.0});
            }
        testsupport::Surface s(testsupport::MakeSurface(4, 4, b, b, pts));
        for (int k = 0; k < 6; ++k) w.w->term_weights[k] = c.weights[k];
        EXPECT_NEAR(Energy(s.get(), w.w), c.energy, 1e-9 * c.energy);
    }
}

TEST(Smoothness, BandHoldsTheFullMatrixInterleaved) {
    Weights w;
    w.w->term_weights[0] = 0.3;
    w.w->term_weights[5] = 0.1;
    auto s = SurfaceOf([](double u, double v) { return std::array<double, 3>{u, v, u * v}; });
    const int nu = s->num_poles_u, P = nu * s->num_poles_v;
    for (int k : {1, 3}) {
        const Eigen::MatrixXd M = Full(s.get(), w.w, k);
        const int width = ask_srf_smoothness_bandwidth(s.get(), k);
        EXPECT_EQ(width, k * (2 * nu + 4));
        std::vector<double> block(static_cast<size_t>(k * P) * width, 0.0);
        std::vector<double*> rows(k * P);
        for (int r = 0; r < k * P; ++r) rows[r] = block.data() + static_cast<size_t>(r) * width;
        ASSERT_EQ(setup_srf_band_smoothness_mat(s.get(), w.w, k * P, k, width, rows.data()), 0);
        // Full index of interleaved unknown 3 I + c is c P + I.
        auto full = [&](int r) { return k == 1 ? r : (r % 3) * P + r / 3; };
        for (int r = 0; r < k * P; ++r)
            for (int l = 0; l < width && r + l < k * P; ++l)
                EXPECT_NEAR(rows[r][l], M(full(r), full(r + l)), 1e-12) << r << " " << l;
        EXPECT_EQ(setup_srf_band_smoothness_mat(s.get(), w.w, k * P, k, width - 1, rows.data()), 2);
    }
}

TEST(Smoothness, FirstSwitchStretchesToThePoleNet) {
    Weights w;
    w.w->term_weights[3] = w.w->term_weights[4] = 0.0;  // |S_xx|^2 alone
    // A 4 x 1 strip bending slightly along its length: a = 2, so the energy in
    // x is 1 / a^4 of the energy in the normalised parameter.
    auto strip = SurfaceOf([](double u, double v) {
        return std::array<double, 3>{2 * u, 0.5 * (v - 1), 1e-3 * u * u};
    });
    const double plain = Energy(strip.get(), w.w);
    w.w->first_switch = 1;
    EXPECT_NEAR(Energy(strip.get(), w.w) / plain, 1.0 / 16.0, 1e-4);
}

// The matrix of a curve, P x P or in three blocks (k = 3).
Eigen::MatrixXd CurveFull(const BCURVE_DATA* c, const ENERGY_WEIGHT_INFO* w, int k) {
    const int n = k * c->pole_count;
    Eigen::MatrixXd M = Eigen::MatrixXd::Zero(n, n);
    std::vector<double*> rows(n);
    for (int i = 0; i < n; ++i) rows[i] = M.data() + static_cast<size_t>(i) * n;
    EXPECT_EQ(setup_crv_full_smoothness_mat(c, w, n, k, rows.data()), 0);
    return M.transpose();
}

double CurveEnergy(const BCURVE_DATA* c, const ENERGY_WEIGHT_INFO* w) {
    const Eigen::MatrixXd M = CurveFull(c, w, 1);
    double e = 0.0;
    for (int q = 0; q < 3; ++q) {
        Eigen::VectorXd x(c->pole_count);
        for (int i = 0; i < c->pole_count; ++i) x[i] = c->poles[4 * i + q];
        e += x.dot(M * x);
    }
    return e;
}

// A curve's energy is the surface energy's terms along x over the curve's
// normalised parameter: on C(s) = (s^3, s^2, s) over a range of length 3,
// |C_s|^2 -> 9/5 + 4/3 + 1, |C_ss|^2 -> 12 + 4, |C_sss|^2 -> 36; the terms
// across (w1, w3, w4) have nothing to act on. On an uneven cubic of several
// spans, against the integral of the evaluator's derivatives by Gauss points;
// zero on a straight line parameterised linearly; the coupled layout is three
// copies.
TEST(Smoothness, CurvesAlongTheirNormalisedParameter) {
    Weights w;
    testsupport::Curve bezier(testsupport::MakePolynomialCurve(
        4, {2, 2, 2, 2, 5, 5, 5, 5}, {{0, 0, 0}, {0, 0, 1.0 / 3}, {0, 1.0 / 3, 2.0 / 3}, {1, 1, 1}}));
    const struct {
        int term;
        double energy;
    } cases[] = {{0, 9.0 / 5 + 4.0 / 3 + 1}, {2, 16.0}, {5, 36.0}, {1, 0.0}, {3, 0.0}, {4, 0.0}};
    for (const auto& c : cases) {
        for (double& t : w.w->term_weights) t = 0.0;
        w.w->term_weights[c.term] = 1.0;
        EXPECT_NEAR(CurveEnergy(bezier.get(), w.w), c.energy, 1e-12 * (1 + c.energy)) << c.term;
    }
    // A unit segment of degree 1: |C_s|^2 = 1.
    testsupport::Curve segment(testsupport::MakePolynomialCurve(2, {0, 0, 1, 1}, {{0, 0, 0}, {0, 1, 0}}));
    EXPECT_NEAR(CurveEnergy(segment.get(), w.w), 0.0, 1e-15) << "w4 alone: nothing across a curve";
    w.w->term_weights[0] = 1.0;
    EXPECT_NEAR(CurveEnergy(segment.get(), w.w), 1.0, 1e-15);
    for (double& t : w.w->term_weights) t = 0.0;
    w.w->term_weights[2] = 1.0;
    testsupport::Curve wavy(testsupport::MakePolynomialCurve(
        4, kU, {{0, 0, 0}, {1, 2, 0}, {2, -1, 1}, {3, 0.5, 0}, {4, 3, -1}, {5, 0, 0}, {6, 1, 2}, {7, 0, 0}}));
    double reference = 0.0;
    for (std::size_t span = 3; span + 4 < kU.size(); ++span) {
        if (kU[span + 1] == kU[span]) continue;
        double nodes[5], weights[5];
        ASSERT_TRUE(Orvo::Math::GaussLegendre(kU[span], kU[span + 1], 5, nodes, weights));
        for (int g = 0; g < 5; ++g) {
            double d[9];
            ASSERT_EQ(BCEV_evaluate(wavy.get(), nodes[g], 2, d), 0);
            reference += weights[g] * (d[6] * d[6] + d[7] * d[7] + d[8] * d[8]);
        }
    }
    reference *= std::pow(2.0, 3);  // d/ds = 2 d/du, ds = du / 2 over the range [0, 2]
    EXPECT_NEAR(CurveEnergy(wavy.get(), w.w), reference, 1e-10 * reference);
    // A straight line linear in its parameter: poles at the Greville abscissae.
    std::vector<Orvo::Math::Point3> straight;
    for (int i = 0; i < 8; ++i) straight.push_back({Greville(kU, 4, i), 2 * Greville(kU, 4, i) - 1, 0.5});
    testsupport::Curve line(testsupport::MakePolynomialCurve(4, kU, straight));
    EXPECT_NEAR(CurveEnergy(line.get(), w.w), 0.0, 1e-10);
    const Eigen::MatrixXd M = CurveFull(wavy.get(), w.w, 1);
    EXPECT_GT(Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd>(M).eigenvalues().minCoeff(), -1e-9);
    const Eigen::MatrixXd M3 = CurveFull(wavy.get(), w.w, 3);
    const int P = wavy->pole_count;
    for (int c = 0; c < 3; ++c) EXPECT_EQ(M3.block(c * P, c * P, P, P), M) << c;
    EXPECT_EQ(M3.block(0, P, P, P).norm(), 0.0);
}

// Unknown counts other than k x poles, k other than 1 and 3, a record, the
// weights or the rows missing, a negative weight: refused (2), for a surface
// and for a curve alike.
TEST(Smoothness, Refusals) {
    Weights w;
    auto s = SurfaceOf([](double u, double v) { return std::array<double, 3>{u, v, 0}; });
    testsupport::Curve c(testsupport::MakePolynomialCurve(4, kU, std::vector<Orvo::Math::Point3>(8, {1, 2, 3})));
    const int P = s->num_poles_u * s->num_poles_v, Q = c->pole_count;
    std::vector<double> block(static_cast<size_t>(3 * P) * 3 * P);
    std::vector<double*> rows(3 * P);
    for (int r = 0; r < 3 * P; ++r) rows[r] = block.data() + static_cast<size_t>(r) * 3 * P;
    EXPECT_EQ(setup_srf_full_smoothness_mat(s.get(), w.w, 2 * P, 2, rows.data()), 2);
    EXPECT_EQ(setup_srf_full_smoothness_mat(s.get(), w.w, 3 * P - 1, 3, rows.data()), 2);
    EXPECT_EQ(setup_srf_full_smoothness_mat(nullptr, w.w, 3 * P, 3, rows.data()), 2);
    EXPECT_EQ(setup_crv_full_smoothness_mat(c.get(), w.w, 2 * Q, 2, rows.data()), 2);
    EXPECT_EQ(setup_crv_full_smoothness_mat(c.get(), w.w, 3 * Q - 1, 3, rows.data()), 2);
    EXPECT_EQ(setup_crv_full_smoothness_mat(nullptr, w.w, 3 * Q, 3, rows.data()), 2);
    EXPECT_EQ(setup_crv_full_smoothness_mat(c.get(), nullptr, 3 * Q, 3, rows.data()), 2);
    EXPECT_EQ(setup_crv_full_smoothness_mat(c.get(), w.w, 3 * Q, 3, nullptr), 2);
    w.w->term_weights[2] = -1.0;
    EXPECT_EQ(setup_srf_full_smoothness_mat(s.get(), w.w, 3 * P, 3, rows.data()), 2);
    EXPECT_EQ(setup_crv_full_smoothness_mat(c.get(), w.w, 3 * Q, 3, rows.data()), 2);
}

}  // namespace
