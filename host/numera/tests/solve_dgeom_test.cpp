// Dense solvers, the root finder and the differential geometry of a helix, a
// circle and a sphere, against hand values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include "numera/dgeom.h"
#include "numera/solve.h"

// LAPACK's equilibration, factorisation and condition estimate: the reference
// the solver's judgement of singularity is compared with.
extern "C" {
void dgeequ_(const int* m, const int* n, const double* a, const int* lda, double* r, double* c, double* rowcnd,
             double* colcnd, double* amax, int* info);
void dgetrf_(const int* m, const int* n, double* a, const int* lda, int* ipiv, int* info);
void dgecon_(const char* norm, const int* n, const double* a, const int* lda, const double* anorm, double* rcond,
             double* work, int* iwork, int* info, std::size_t norm_length);
}

TEST(Solve, LuSolverSolvesSeveralRightHandSidesWithPivoting) {
    double a0[] = {0, 2, 1}, a1[] = {1, 1, 0}, a2[] = {2, 0, 3};  // needs a row swap
    double* a[] = {a0, a1, a2};
    // X = [[1, 2], [2, 0], [3, -1]]: B = A X.
    double b0[] = {7, -1}, b1[] = {3, 2}, b2[] = {11, 1};
    double* b[] = {b0, b1, b2};
    ASSERT_EQ(SOLVE_lu_solver(a, b, 3, 2), 0);
    const double x[3][2] = {{1, 2}, {2, 0}, {3, -1}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 2; ++j) EXPECT_NEAR(b[i][j], x[i][j], 1e-13);
    EXPECT_EQ(a[0], a0);  // the caller's row pointers stay in place
}

TEST(Solve, SingularAndBadSystemsAreRefusedWithoutTouchingTheRightHandSide) {
    double a0[] = {1, 2}, a1[] = {2, 4};
    double* a[] = {a0, a1};
    double b0[] = {1}, b1[] = {2};
    double* b[] = {b0, b1};
    EXPECT_EQ(SOLVE_lu_solver(a, b, 2, 1), 1);
    EXPECT_EQ(b0[0], 1.0);
    EXPECT_EQ(SOLVE_lu_solver(a, b, 0, 1), 2);
    EXPECT_EQ(SOLVE_lu_solver(nullptr, b, 2, 1), 2);
    double n0[] = {NAN, 0}, n1[] = {0, 1};
    double* an[] = {n0, n1};
    EXPECT_EQ(SOLVE_lu_solver(an, b, 2, 1), 1);
}

TEST(Solve, LuSolverOfOrderSevenSolvesAndRefusesEveryNonFiniteEntry) {
    // Order 7: rows taken four at a time and one by one, columns two at a time and
    // one alone. Diagonally dominant, column j in units of 10^(3j); x = (1, ..., 7) / 10^(3j).
    constexpr int n = 7;
    double rows[n][n], rhs[n][1];
    double* a[n];
    double* b[n];
    auto fill = [&] {
        for (int i = 0; i < n; ++i) {
            rhs[i][0] = 0;
            for (int j = 0; j < n; ++j) {
                const double unit = std::pow(10.0, 3 * j);
                rows[i][j] = (i == j ? 10.0 : 1.0 / (1 + i + 2 * j)) * unit;
                rhs[i][0] += rows[i][j] * (j + 1) / unit;
            }
            a[i] = rows[i];
            b[i] = rhs[i];
        }
    };
    fill();
    ASSERT_EQ(SOLVE_lu_solver(a, b, n, 1), 0);
    for (int j = 0; j < n; ++j) EXPECT_NEAR(rhs[j][0] * std::pow(10.0, 3 * j), j + 1.0, 1e-12 * (j + 1));
    const int places[][2] = {{0, 0}, {1, 4}, {2, 6}, {3, 5}, {5, 1}, {6, 6}};
    for (const auto& [i, j] : places)
        for (double bad : {NAN, INFINITY}) {
            fill();
            rows[i][j] = bad;
            double kept[n];
            for (int k = 0; k < n; ++k) kept[k] = rhs[k][0];
            EXPECT_EQ(SOLVE_lu_solver(a, b, n, 1), 1) << i << ", " << j << ": " << bad;
            for (int k = 0; k < n; ++k) EXPECT_EQ(rhs[k][0], kept[k]) << "the right-hand side is kept";
        }
}

TEST(Solve, LuSolverJudgesTheEquilibratedMatrix) {
    // Rows in units 1e16 apart: regular; a dependent twin is not.
    double a0[] = {1e-8, 2e-8, 0}, a1[] = {0, 1e8, 3e8}, a2[] = {1, 0, 1e-16};
    double* a[] = {a0, a1, a2};
    double b0[] = {3e-8}, b1[] = {4e8}, b2[] = {1 + 1e-16};  // x = (1, 1, 1)
    double* b[] = {b0, b1, b2};
    ASSERT_EQ(SOLVE_lu_solver(a, b, 3, 1), 0);
    for (double* x : b) EXPECT_NEAR(x[0], 1.0, 1e-14);
    // An unknown in units 1e16 times smaller: x = (1, 1e16).
    double c0[] = {1, 1e-16}, c1[] = {1, -1e-16};
    double* c[] = {c0, c1};
    double d0[] = {2}, d1[] = {0};
    double* d[] = {d0, d1};
    ASSERT_EQ(SOLVE_lu_solver(c, d, 2, 1), 0);
    EXPECT_NEAR(d0[0], 1.0, 1e-14);
    EXPECT_NEAR(d1[0], 1e16, 1e2);
    double s0[] = {1e-8, 2e-8}, s1[] = {1e8, 2e8};
    double* s[] = {s0, s1};
    EXPECT_EQ(SOLVE_lu_solver(s, b, 2, 1), 1);
}

// The last row dependent on the first three up to delta, in orders 8 and 7 (rows
// four at a time and one by one, columns two at a time and one alone), as they
// come and in graded units (equilibration must undo the grading): as delta
// shrinks the smallest pivot stays above the plain threshold while the
// reciprocal condition falls below it, and the solver refuses exactly where
// LAPACK's estimate (dgecon of the dgeequ-equilibrated matrix) is not above
// n * 1e-14. Cases within a factor of 1.6 of that bound are left out: there two
// estimates may honestly differ.
TEST(Solve, LuSolverRefusesByTheReciprocalConditionOfTheEquilibratedMatrix) {
    for (const auto& [n, graded] : {std::pair{8, false}, {7, false}, {8, true}, {7, true}}) {
        const double threshold = 1e-14 * n;
        for (double delta = 1e-9; delta > 1e-15; delta /= 3) {
            std::vector<double> rows(n * n), rhs(n, 1.0);
            for (int i = 0; i + 1 < n; ++i)
                for (int j = 0; j < n; ++j)
                    rows[i * n + j] = std::sin(6.5 * (i + 1) + 0.7 * j) + (i == j ? 0.5 : 0.0);
            for (int j = 0; j < n; ++j)
                rows[(n - 1) * n + j] = 0.1 * rows[j] + 0.3 * rows[n + j] + 0.7 * rows[2 * n + j] + (j == 4 ? delta : 0.0);
            if (graded)  // equations in units 1e4 apart, unknowns in units 1e3 apart
                for (int i = 0; i < n; ++i)
                    for (int j = 0; j < n; ++j) rows[i * n + j] *= std::pow(10.0, 4 * i - 3 * j);

            std::vector<double> e(n * n), r(n), c(n), work(4 * n);
            std::vector<int> pivots(n), iwork(n);
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < n; ++j) e[j * n + i] = rows[i * n + j];
            double rowcnd = 0, colcnd = 0, amax = 0, rcond = 0;
            int info = 0;
            dgeequ_(&n, &n, e.data(), &n, r.data(), c.data(), &rowcnd, &colcnd, &amax, &info);
            ASSERT_EQ(info, 0);
            double norm1 = 0;
            for (int j = 0; j < n; ++j) {
                double sum = 0;
                for (int i = 0; i < n; ++i) sum += std::fabs(e[j * n + i] *= r[i] * c[j]);
                norm1 = std::fmax(norm1, sum);
            }
            dgetrf_(&n, &n, e.data(), &n, pivots.data(), &info);
            dgecon_("1", &n, e.data(), &n, &norm1, &rcond, work.data(), iwork.data(), &info, 1);
            if (rcond < 1.6 * threshold && rcond > threshold / 1.6) continue;  // too near the bound to judge

            std::vector<double*> a(n), b(n);
            for (int i = 0; i < n; ++i) {
                a[i] = &rows[i * n];
                b[i] = &rhs[i];
            }
            EXPECT_EQ(SOLVE_lu_solver(a.data(), b.data(), n, 1), rcond > threshold ? 0 : 1)
                << "order " << n << (graded ? ", graded" : "") << ", delta " << delta << ", rcond " << rcond;
        }
    }
}

// Equations in units 1e4 apart and unknowns in units 1e3 apart, order 8 and 7:
// a diagonally dominant system is solved to full relative accuracy in every
// unknown; its last equation replaced by a combination of equations 0, 2 and 4
// (weights 1, 1/2 and 1/4 in each one's own units) is refused.
TEST(Solve, LuSolverJudgesGradedSystemsOfEveryShape) {
    for (const int n : {8, 7}) {
        std::vector<double> rows(n * n), rhs(n);
        auto entry = [&](int i, int j) {
            return (i == j ? 4.0 : 1.0 / (2 + i + j)) * std::pow(10.0, 4 * i) * std::pow(10.0, -3 * j);
        };
        for (int i = 0; i < n; ++i) {
            rhs[i] = 0;
            for (int j = 0; j < n; ++j) {
                rows[i * n + j] = entry(i, j);
                rhs[i] += entry(i, j) * (j + 1) * std::pow(10.0, 3 * j);  // x_j = (j + 1) 10^3j
            }
        }
        std::vector<double*> a(n), b(n);
        for (int i = 0; i < n; ++i) {
            a[i] = &rows[i * n];
            b[i] = &rhs[i];
        }
        ASSERT_EQ(SOLVE_lu_solver(a.data(), b.data(), n, 1), 0) << n;
        for (int j = 0; j < n; ++j) EXPECT_NEAR(rhs[j] / std::pow(10.0, 3 * j), j + 1.0, 1e-12 * (j + 1)) << n;

        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) rows[i * n + j] = entry(i, j);
        for (int j = 0; j < n; ++j)
            rows[(n - 1) * n + j] = std::pow(10.0, 4 * (n - 1)) *
                                    (entry(0, j) + 0.5 * entry(2, j) * 1e-8 + 0.25 * entry(4, j) * 1e-16);
        EXPECT_EQ(SOLVE_lu_solver(a.data(), b.data(), n, 1), 1) << n;
    }
}

TEST(Solve, LudcmpAndLubksbPair) {
    double a0[] = {1e-20, 1}, a1[] = {1, 1};
    double* a[] = {a0, a1};
    int indx[2];
    double d = 0;
    ASSERT_EQ(ludcmp_a(a, 2, indx, &d), 0);
    EXPECT_EQ(d, -1.0);
    double b[] = {1, 2};
    lubksb_a(a, 2, indx, b);
    EXPECT_NEAR(b[0], 1.0, 1e-12);
    EXPECT_NEAR(b[1], 1.0, 1e-12);

    // An unknown in units 1e16 times smaller, x = (1, 1e16), is no singularity;
    // the same columns made dependent are.
    double c0[] = {1, 1e-16}, c1[] = {1, -1e-16};
    double* c[] = {c0, c1};
    ASSERT_EQ(ludcmp_a(c, 2, indx, &d), 0);
    double x[] = {2, 0};
    lubksb_a(c, 2, indx, x);
    EXPECT_NEAR(x[0], 1.0, 1e-14);
    EXPECT_NEAR(x[1], 1e16, 1e2);
    double s0[] = {1, 1e-16}, s1[] = {2, 2e-16};
    double* s[] = {s0, s1};
    EXPECT_EQ(ludcmp_a(s, 2, indx, &d), 1);
}

TEST(Solve, FunctionRootBracketsAndConverges) {
    auto cubic = [](double x, void*) { return x * x * x - 2.0; };
    double root = 0;
    ASSERT_EQ(SOLVE_function_root(cubic, nullptr, 0.0, 2.0, 1e-12, &root), 0);
    EXPECT_NEAR(root, std::cbrt(2.0), 1e-11);
    EXPECT_EQ(SOLVE_function_root(cubic, nullptr, 2.0, 3.0, 1e-12, &root), 1);
    auto shifted = [](double x, void* data) { return std::cos(x) - *static_cast<double*>(data); };
    double c = 0.5;
    ASSERT_EQ(SOLVE_function_root(shifted, &c, 0.0, 3.0, 1e-13, &root), 0);
    EXPECT_NEAR(root, std::acos(0.5), 1e-12);
    auto nan_fn = [](double, void*) { return std::nan(""); };
    EXPECT_EQ(SOLVE_function_root(nan_fn, nullptr, 0.0, 1.0, 1e-9, &root), 2);
}

TEST(DifferentialGeometry, HelixCurvatureTorsionAndVariation) {
    // Helix (r cos t, r sin t, c t): curvature r / (r^2 + c^2), torsion c / (r^2 + c^2).
    const double r = 2.0, c = 0.5, t = 0.7;
    const double d1[3] = {-r * std::sin(t), r * std::cos(t), c};
    const double d2[3] = {-r * std::cos(t), -r * std::sin(t), 0};
    const double d3[3] = {r * std::sin(t), -r * std::cos(t), 0};
    EXPECT_NEAR(DGEOM_crv_curvature(d1, d2), r / (r * r + c * c), 1e-14);
    EXPECT_NEAR(DGEOM_crv_torsion(d1, d2, d3), c / (r * r + c * c), 1e-14);
    // The curvature vector of a helix turns: dK/ds = -kappa (kappa T - tau B)... its
    // length is kappa * sqrt(kappa^2 + tau^2) by Frenet.
    double v[3];
    ASSERT_EQ(DGEOM_crv_curvature_variation(d1, d2, d3, v), 0);
    const double k = r / (r * r + c * c), tau = c / (r * r + c * c);
    EXPECT_NEAR(std::hypot(v[0], v[1], v[2]), k * std::sqrt(k * k + tau * tau), 1e-13);
    const double zero[3] = {0, 0, 0};
    EXPECT_EQ(DGEOM_crv_curvature(zero, d2), 0.0);
    EXPECT_EQ(DGEOM_crv_curvature_variation(zero, d2, d3, v), 1);
    EXPECT_EQ(DGEOM_crv_torsion(d1, zero, d3), 0.0);
}

TEST(DifferentialGeometry, CurvatureVariationAgainstFiniteDifferences) {
    // C(t) = (t, t^2, t^3 / 3): compare with the difference of curvature vectors.
    auto kvec = [](double t, double out[3]) {
        const double d1[3] = {1, 2 * t, t * t}, d2[3] = {0, 2, 2 * t};
        const double v2 = d1[0] * d1[0] + d1[1] * d1[1] + d1[2] * d1[2];
        const double a[3] = {d1[1] * d2[2] - d1[2] * d2[1], d1[2] * d2[0] - d1[0] * d2[2],
                             d1[0] * d2[1] - d1[1] * d2[0]};
        const double k[3] = {a[1] * d1[2] - a[2] * d1[1], a[2] * d1[0] - a[0] * d1[2], a[0] * d1[1] - a[1] * d1[0]};
        for (int i = 0; i < 3; ++i) out[i] = k[i] / (v2 * v2);
    };
    const double t = 0.4, h = 1e-6;
    double kp[3], km[3];
    kvec(t + h, kp);
    kvec(t - h, km);
    const double d1[3] = {1, 2 * t, t * t}, d2[3] = {0, 2, 2 * t}, d3[3] = {0, 0, 2};
    const double speed = std::hypot(d1[0], d1[1], d1[2]);
    double v[3];
    ASSERT_EQ(DGEOM_crv_curvature_variation(d1, d2, d3, v), 0);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(v[i], (kp[i] - km[i]) / (2 * h) / speed, 1e-7);
}

TEST(DifferentialGeometry, NormalCurvatureOfSphereAndCylinder) {
    // Sphere of radius 2 at (u, v) = (0, 0) in (2 cos u cos v, 2 sin u cos v, 2 sin v):
    // normal curvature -1/2 in every direction against the outward normal.
    const double su[3] = {0, 2, 0}, sv[3] = {0, 0, 2}, suu[3] = {-2, 0, 0}, suv[3] = {0, 0, 0}, svv[3] = {-2, 0, 0};
    const double n[3] = {1, 0, 0};
    double k = 0;
    for (const double* d : {su, sv}) {
        ASSERT_EQ(DGEOM_srf_normal_curvature(su, sv, suu, suv, svv, n, d, &k), 0);
        EXPECT_NEAR(k, -0.5, 1e-14);
    }
    // Cylinder of radius 3 (3 cos u, 3 sin u, v) at u = 0: 0 along v, -1/3 along u, -1/6 at 45 degrees.
    const double cu[3] = {0, 3, 0}, cv[3] = {0, 0, 1}, cuu[3] = {-3, 0, 0}, zero[3] = {0, 0, 0};
    ASSERT_EQ(DGEOM_srf_normal_curvature(cu, cv, cuu, zero, zero, n, cv, &k), 0);
    EXPECT_NEAR(k, 0.0, 1e-15);
    const double diag[3] = {0, 1, 1};
    ASSERT_EQ(DGEOM_srf_normal_curvature(cu, cv, cuu, zero, zero, n, diag, &k), 0);
    EXPECT_NEAR(k, -1.0 / 6.0, 1e-14);
    EXPECT_EQ(DGEOM_srf_normal_curvature(cu, cu, cuu, zero, zero, n, diag, &k), 1);  // singular first form
    EXPECT_EQ(DGEOM_srf_normal_curvature(cu, cv, cuu, zero, zero, n, n, &k), 1);     // no tangent part
}

TEST(DifferentialGeometry, SectionalVectorsOfASphereAndAGraph) {
    // Sphere R (cos u cos v, sin u cos v, sin v) at (0.3, 0.5): every normal section
    // is a great circle, C'' = -N / R (N outward) and C''' = -t / R^2.
    const double R = 2.0, u = 0.3, v = 0.5;
    const double cu = std::cos(u), su_ = std::sin(u), cv = std::cos(v), sv_ = std::sin(v);
    const double S[3] = {R * cu * cv, R * su_ * cv, R * sv_};
    const double Su[3] = {-R * su_ * cv, R * cu * cv, 0};
    const double Sv[3] = {-R * cu * sv_, -R * su_ * sv_, R * cv};
    const double Suu[3] = {-R * cu * cv, -R * su_ * cv, 0};
    const double Suv[3] = {R * su_ * sv_, -R * cu * sv_, 0};
    const double Svv[3] = {-R * cu * cv, -R * su_ * cv, -R * sv_};
    const double Suuu[3] = {R * su_ * cv, -R * cu * cv, 0};
    const double Suuv[3] = {R * cu * sv_, R * su_ * sv_, 0};
    const double Suvv[3] = {R * su_ * cv, -R * cu * cv, 0};
    const double Svvv[3] = {R * cu * sv_, R * su_ * sv_, -R * cv};
    const double T[3] = {Su[0] + 3 * Sv[0], Su[1] + 3 * Sv[1], Su[2] + 3 * Sv[2]};
    double g2[3], g3[3];
    ASSERT_EQ(DGEOM_compute_sectional_G2G3_vectors(Su, Sv, Suu, Suv, Svv, Suuu, Suuv, Suvv, Svvv, T, 2, g2, g3), 0);
    const double tl = std::hypot(T[0], T[1], T[2]);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(g2[i], -S[i] / (R * R), 1e-13);
        EXPECT_NEAR(g3[i], -T[i] / tl / (R * R), 1e-13);
    }
    // Graph z = x^3 + x y at the origin along (1, 1, 0): the section is the plane
    // curve z = w^2 / 2 + w^3 / (2 sqrt 2): kn = 1, kn' = 3 / sqrt 2.
    const double gu[3] = {1, 0, 0}, gv[3] = {0, 1, 0}, z0[3] = {0, 0, 0}, guv[3] = {0, 0, 1}, guuu[3] = {0, 0, 6};
    const double dir[3] = {1, 1, 0};
    ASSERT_EQ(DGEOM_compute_sectional_G2G3_vectors(gu, gv, z0, guv, z0, guuu, z0, z0, z0, dir, 2, g2, g3), 0);
    const double r = 1 / std::sqrt(2.0);
    EXPECT_NEAR(g2[2], 1.0, 1e-15);
    EXPECT_NEAR(g3[0], -r, 1e-15);
    EXPECT_NEAR(g3[1], -r, 1e-15);
    EXPECT_NEAR(g3[2], 3 * r, 1e-14);
    const double normal_dir[3] = {0, 0, 1};
    EXPECT_EQ(DGEOM_compute_sectional_G2G3_vectors(gu, gv, z0, guv, z0, guuu, z0, z0, z0, normal_dir, 2, g2, g3), 1);
    EXPECT_EQ(DGEOM_compute_sectional_G2G3_vectors(gu, gu, z0, guv, z0, guuu, z0, z0, z0, dir, 2, g2, g3), 1);
}
