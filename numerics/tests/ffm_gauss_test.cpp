// Gauss-Legendre nodes and weights, and Gram matrices of B-spline derivatives.
#include "numerics/ffm_solvers.h"

#include <bedrock/memory.h>
#include <gtest/gtest.h>
#include <numera/numbered.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

TEST(GaussLegendre, HandValuesAndExactness) {
    double x[8], w[8];
    ASSERT_EQ(FFM_compute_gauss_legendre_coefi(2.0, 5.0, 1, x, w), 0);
    EXPECT_DOUBLE_EQ(x[0], 3.5);
    EXPECT_DOUBLE_EQ(w[0], 3.0);

    ASSERT_EQ(FFM_compute_gauss_legendre_coefi(-1.0, 1.0, 2, x, w), 0);
    EXPECT_NEAR(x[0], -1.0 / std::sqrt(3.0), 1e-15);
    EXPECT_NEAR(x[1], 1.0 / std::sqrt(3.0), 1e-15);
    EXPECT_NEAR(w[0], 1.0, 1e-15);
    EXPECT_NEAR(w[1], 1.0, 1e-15);

    // n points integrate polynomials up to degree 2n-1 exactly.
    for (int n = 1; n <= 8; ++n) {
        ASSERT_EQ(FFM_compute_gauss_legendre_coefi(0.0, 2.0, n, x, w), 0);
        double sum = 0.0, poly = 0.0;
        for (int i = 0; i < n; ++i) {
            sum += w[i];
            poly += w[i] * std::pow(x[i], 2 * n - 1);
            if (i > 0) {
                EXPECT_LT(x[i - 1], x[i]);
            }
        }
        EXPECT_NEAR(sum, 2.0, 1e-14) << n;
        EXPECT_NEAR(poly, std::pow(2.0, 2 * n) / (2 * n), 1e-11 * std::pow(2.0, 2 * n)) << n;
    }
    EXPECT_EQ(FFM_compute_gauss_legendre_coefi(0.0, 1.0, 0, x, w), 2);
    EXPECT_EQ(FFM_compute_gauss_legendre_coefi(0.0, 1.0, 2, nullptr, w), 2);  // nowhere to write
    EXPECT_EQ(FFM_compute_gauss_legendre_coefi(0.0, 1.0, 2, x, nullptr), 2);
    // An interval ending at 0, and one of length 0 (every node at its end, no weight).
    ASSERT_EQ(FFM_compute_gauss_legendre_coefi(-1.0, 0.0, 2, x, w), 0);
    EXPECT_NEAR(x[0], -0.5 - 0.5 / std::sqrt(3.0), 1e-15);
    EXPECT_NEAR(x[1], -0.5 + 0.5 / std::sqrt(3.0), 1e-15);
    EXPECT_NEAR(w[0], 0.5, 1e-15);
    ASSERT_EQ(FFM_compute_gauss_legendre_coefi(3.0, 3.0, 2, x, w), 0);
    EXPECT_EQ(x[0], 3.0);
    EXPECT_EQ(x[1], 3.0);
    EXPECT_EQ(w[0], 0.0);
    EXPECT_EQ(w[1], 0.0);
    EXPECT_EQ(FFM_compute_gauss_legendre_coefi(0.0, std::nan(""), 2, x, w), 2);  // no interval
    EXPECT_EQ(FFM_compute_gauss_legendre_coefi(-HUGE_VAL, 1.0, 2, x, w), 2);
    EXPECT_EQ(FFM_compute_gauss_legendre_coefi(-1e308, 1e308, 2, x, w), 2);  // a length beyond the doubles
    ASSERT_EQ(FFM_compute_gauss_legendre_coefi(-8e307, 8e307, 3, x, w), 0);  // a huge one within them
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(std::isfinite(x[i]) && std::isfinite(w[i])) << i;
}

// Upper band of the Gram matrix by a fine midpoint rule over the basis values.
std::vector<std::vector<double>> MidpointGram(const std::vector<double>& knots, int poles, int p, int r) {
    std::vector<std::vector<double>> g(poles, std::vector<double>(p + 1, 0.0));
    const int steps = 20000;
    const double a = knots[p], b = knots[poles], h = (b - a) / steps;
    std::vector<double> d(r + 1), v(poles);
    for (int s = 0; s < steps; ++s) {
        const double t = a + (s + 0.5) * h;
        for (int i = 0; i < poles; ++i) {
            v[i] = 0.0;
            if (h0916(static_cast<int>(knots.size()), knots.data(), i, p + 1, t, r, d.data()) == 0) v[i] = d[r];
        }
        for (int i = 0; i < poles; ++i)
            for (int k = 0; k <= p && i + k < poles; ++k) g[i][k] += h * v[i] * v[i + k];
    }
    return g;
}

TEST(GramMatrix, LinearBasisFirstDerivatives) {
    // Uniform knots of spacing 2: interior diagonal 2/h, beside it -1/h.
    const std::vector<double> knots = {0, 0, 2, 4, 6, 8, 8};
    double** g = FFU_construct_matrix_ff(5, 2);
    for (int i = 0; i < 5; ++i) g[i][0] = g[i][1] = 7.0;  // the band is overwritten, not added to
    ASSERT_EQ(FFM_diff_gram_matrix_band_gq(knots.data(), 7, 5, 1, 1, g), 0);
    EXPECT_NEAR(g[0][0], 0.5, 1e-14);
    for (int i = 1; i < 4; ++i) EXPECT_NEAR(g[i][0], 1.0, 1e-14);
    EXPECT_NEAR(g[4][0], 0.5, 1e-14);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(g[i][1], -0.5, 1e-14);
    FFU_destruct_matrix_ff(g);
}

TEST(GramMatrix, AgreesWithFineQuadratureOnRepeatedKnots) {
    // A repeated interior knot (zero-length span) and an uneven knot vector.
    const std::vector<double> knots = {0, 0, 0, 0, 0.3, 0.3, 1.0, 1.7, 2, 2, 2, 2};
    const int p = 3, poles = 8;
    for (int r = 0; r <= 2; ++r) {
        double** g = FFU_construct_matrix_ff(poles, p + 1);
        ASSERT_EQ(FFM_diff_gram_matrix_band_gq(knots.data(), 12, poles, p, r, g), 0);
        const auto ref = MidpointGram(knots, poles, p, r);
        for (int i = 0; i < poles; ++i)
            for (int k = 0; k <= p && i + k < poles; ++k)
                EXPECT_NEAR(g[i][k], ref[i][k], 2e-5 * (1.0 + std::fabs(ref[i][k]))) << r << " " << i << " " << k;
        FFU_destruct_matrix_ff(g);
    }
    // A span shorter than 1e-15 is skipped like the zero-length one: the
    // derivatives across it (about 1/length) would otherwise swamp the matrix.
    const std::vector<double> repeated = {0, 0, 1, 1, 2, 2};
    const std::vector<double> near = {0, 0, 1, std::nextafter(std::nextafter(1.0, 2.0), 2.0), 2, 2};
    ASSERT_LT(near[3] - near[2], 1e-15);
    double** g_rep = FFU_construct_matrix_ff(4, 2);
    double** g_near = FFU_construct_matrix_ff(4, 2);
    ASSERT_EQ(FFM_diff_gram_matrix_band_gq(repeated.data(), 6, 4, 1, 1, g_rep), 0);
    ASSERT_EQ(FFM_diff_gram_matrix_band_gq(near.data(), 6, 4, 1, 1, g_near), 0);
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 2; ++k) EXPECT_NEAR(g_near[i][k], g_rep[i][k], 1e-12) << i << " " << k;
    FFU_destruct_matrix_ff(g_rep);
    FFU_destruct_matrix_ff(g_near);
}

TEST(GramMatrix, DegenerateArguments) {
    const std::vector<double> knots = {0, 0, 0, 1, 2, 2, 2};
    double** g = FFU_construct_matrix_ff(4, 3);
    g[1][1] = 9.0;
    ASSERT_EQ(FFM_diff_gram_matrix_band_gq(knots.data(), 7, 4, 2, 3, g), 0);  // r > degree
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 3; ++k) EXPECT_EQ(g[i][k], 0.0);
    g[1][1] = 9.0;
    EXPECT_EQ(FFM_diff_gram_matrix_band_gq(knots.data(), 6, 4, 2, 1, g), 2);  // wrong knot count
    EXPECT_EQ(g[1][1], 9.0);
    // Knots that decrease or are not numbers have no spans to integrate over.
    const std::vector<double> unsorted = {0, 0, 0, 2, 1, 2, 2};
    const std::vector<double> nan_knot = {0, 0, 0, std::nan(""), 2, 2, 2};
    EXPECT_EQ(FFM_diff_gram_matrix_band_gq(unsorted.data(), 7, 4, 2, 1, g), 2);
    EXPECT_EQ(FFM_diff_gram_matrix_band_gq(nan_knot.data(), 7, 4, 2, 1, g), 2);
    EXPECT_EQ(FFM_diff_gram_matrix_band_gq(nullptr, 7, 4, 2, 1, g), 2);
    EXPECT_EQ(FFM_diff_gram_matrix_band_gq(knots.data(), 7, 4, 2, 1, nullptr), 2);
    // A negative degree or derivative order, no poles: refused, the matrix untouched.
    g[1][1] = 9.0;
    EXPECT_EQ(FFM_diff_gram_matrix_band_gq(knots.data(), 4, 4, -1, 1, g), 2);
    EXPECT_EQ(FFM_diff_gram_matrix_band_gq(knots.data(), 7, 4, 2, -1, g), 2);
    EXPECT_EQ(FFM_diff_gram_matrix_band_gq(knots.data(), 3, 0, 2, 1, g), 2);
    EXPECT_EQ(g[1][1], 9.0);
    // What the basis evaluation refuses comes back as its status (1): fewer
    // poles than the order, an order above its limit of 32.
    const std::vector<double> short_knots = {0, 0, 0, 1, 1};
    EXPECT_EQ(FFM_diff_gram_matrix_band_gq(short_knots.data(), 5, 2, 2, 1, g), 1);
    std::vector<double> high(66, 0.0);
    std::fill(high.begin() + 33, high.end(), 1.0);
    double** wide = FFU_construct_matrix_ff(33, 33);
    EXPECT_EQ(FFM_diff_gram_matrix_band_gq(high.data(), 66, 33, 32, 1, wide), 1);
    FFU_destruct_matrix_ff(wide);
    FFU_destruct_matrix_ff(g);
}

}  // namespace
