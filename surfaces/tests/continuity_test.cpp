// Continuity of a surface with a wall beside it: the driver's fits bring a
// surface that only touches a curved wall to tangent and curvature
// continuity with it, checked by sampling the shared boundary; surfaces it
// cannot or need not refit come back with the right status.
#include "surfaces/continuity.h"

#include <gtest/gtest.h>

#include <Eigen/Dense>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "bedrock/memory.h"
#include "calculus/surface.h"
#include "numera/dgeom.h"
#include "numerics/cnstr_fit.h"
#include "numerics/cnstr_fit_discont.h"
#include "numerics/ffm_solvers.h"
#include "numerics/ffu_records.h"
#include "numerics/rebuild.h"
#include "testsupport/fit_problem.h"
#include "testsupport/fitting.h"
#include "testsupport/log.h"
#include "testsupport/kernel.h"
#include "testsupport/records.h"
#include "network_fixtures.h"
#include "surfaces/mesh_rebuild.h"

namespace {

using testsupport::P4;

// Pole row j of the wall and of the surface lies on z = f_j(x) = e_j + s_j x
// + c_j x^2 (y = j/3): the wall over x in [-1, 0], the surface over [0, 1].
// The surface's rows 0 and 3 (its sides v = 0, 1) continue the wall's; its
// inner rows leave the wall's from pole `bend` on, staying at the height of
// pole bend - 1: with bend 1 the surface meets the wall only in position
// (tangent and curvature only at the corners), with bend 2 in tangent too.
struct Row {
    double e, s, c;
};
constexpr Row kRows[4] = {{0.0, 0.25, 0.2}, {0.02, 0.3, 0.1}, {0.06, 0.4, -0.1}, {0.1, 0.35, 0.0}};

// Cubic Bezier ordinates of f over [x0, x0 + 1].
void RowPoles(const Row& r, double x0, double z[4]) {
    const double c0 = r.e + r.s * x0 + r.c * x0 * x0, c1 = r.s + 2 * r.c * x0, c2 = r.c;
    z[0] = c0, z[1] = c0 + c1 / 3, z[2] = c0 + 2 * c1 / 3 + c2 / 3, z[3] = c0 + c1 + c2;
}

BSURF_DATA* Bicubic(double x0, int bend) {
    std::vector<P4> poles;
    for (int j = 0; j < 4; ++j) {
        double z[4];
        RowPoles(kRows[j], x0, z);
        if (j == 1 || j == 2)
            for (int i = bend; i < 4; ++i) z[i] = z[bend - 1];
        for (int i = 0; i < 4; ++i) poles.push_back({x0 + i / 3.0, j / 3.0, z[i], 1.0});
    }
    const std::vector<double> k = testsupport::UniformKnots(4, 3);
    return testsupport::MakeSurface(4, 4, k, k, poles);
}
BSURF_DATA* Wall() { return Bicubic(-1.0, 4); }
BSURF_DATA* Base(int bend) { return Bicubic(0.0, bend); }

// The fit record of the surface against the wall along its side u = 0 (the
// fit's side 0), with the other sides held by their own points.
struct WallProblem {
    testsupport::FitRecord record;
    BSURF_DATA* wall;
    BSURF_DATA* surface;
    WallProblem(int order, BSURF_DATA* base, const double tolerances[3]) : wall(Wall()), surface(base) {
        CNSTR_FIT_INFO* f = record.fit;
        M_RAIL_describe_fit_surface(surface, f->layout);
        M_RAIL_init_fit_options(f->weights, f->layout);
        M_RAIL_init_continuity_fit_functions(f);
        std::vector<testsupport::WallPoint> points;
        const int n = 13;
        for (int k = 0; k < n; ++k) {
            const double t = double(k) / (n - 1);
            testsupport::WallPoint p = testsupport::PointOfWall(wall, 1.0, t, 0.0, t, tolerances);
            points.push_back(p);
            for (auto [u, v] : {std::pair{1.0, t}, std::pair{t, 0.0}, std::pair{t, 1.0}})
                points.push_back(testsupport::PointOfWall(surface, u, v, u, v, tolerances));
        }
        f->fit_data->points = testsupport::FitPoints(points);
        EXPECT_EQ(CNSTR_FIT_split_data_points(f), 0);
        f->bndry_data->continuity[0] = order;
    }
    ~WallProblem() {
        ev4350(wall);
        if (surface) ev4350(surface);
    }
    int Run(int raise = 1) {
        const int flags[2] = {raise, raise}, degrees[2] = {7, 7}, segments[2] = {20, 20};
        return M_RAIL_continuity_fit_loop(M_RAIL_fixed_boundary_poles_cb, nullptr, M_RAIL_fixed_continuity_poles_cb,
                                          nullptr, REBUILD_srf_complexity_elevation, nullptr, nullptr, nullptr,
                                          record.fit, flags, degrees, segments, &surface);
    }
};

struct Seam {
    double gap = 0, angle = 0, curvature = 0;
};

// Along the shared edge: the gap, the normal angle (degrees) and the
// difference of the normal curvatures across the edge (along x).
Seam SampleSeam(const BSURF_DATA* surface, const BSURF_DATA* wall) {
    Seam s;
    for (int k = 0; k <= 40; ++k) {
        const double t = k / 40.0, a[2] = {0.0, t}, b[2] = {1.0, t};
        SRF_VALUE va, vb;
        ev4300(surface, SRF_REQ_ALL, a, &va);
        ev4300(wall, SRF_REQ_ALL, b, &vb);
        double gap = 0, dot = 0;
        for (int c = 0; c < 3; ++c)
            gap += std::pow(va.position[c] - vb.position[c], 2), dot += va.normal[c] * vb.normal[c];
        s.gap = std::max(s.gap, std::sqrt(gap));
        s.angle = std::max(s.angle, std::acos(std::min(1.0, dot)) * 180.0 / M_PI);
        // Across the edge: the wall's normal times its tangent along the edge.
        const double across[3] = {vb.sv[1] * vb.normal[2] - vb.sv[2] * vb.normal[1],
                                  vb.sv[2] * vb.normal[0] - vb.sv[0] * vb.normal[2],
                                  vb.sv[0] * vb.normal[1] - vb.sv[1] * vb.normal[0]};
        double ka = 0, kb = 0;
        DGEOM_srf_normal_curvature(va.su, va.sv, va.suu, va.suv, va.svv, va.normal, across, &ka);
        DGEOM_srf_normal_curvature(vb.su, vb.sv, vb.suu, vb.suv, vb.svv, vb.normal, across, &kb);
        s.curvature = std::max(s.curvature, std::fabs(ka - kb));
    }
    return s;
}

// Largest distance of the surface's other three sides from the base's.
double OtherSidesMoved(const BSURF_DATA* surface, const BSURF_DATA* base) {
    double d = 0;
    for (int k = 0; k <= 20; ++k)
        for (auto [u, v] : {std::pair{1.0, k / 20.0}, std::pair{k / 20.0, 0.0}, std::pair{k / 20.0, 1.0}}) {
            const double uv[2] = {u, v};
            SRF_VALUE a, b;
            ev4300(surface, 0, uv, &a);
            ev4300(base, 0, uv, &b);
            double s = 0;
            for (int c = 0; c < 3; ++c) s += std::pow(a.position[c] - b.position[c], 2);
            d = std::max(d, std::sqrt(s));
        }
    return d;
}

TEST(SurfaceContinuity, ASurfaceBesideAWallIsBroughtToTangentAndCurvatureContinuity) {
    testsupport::FittingVersion version(90);
    const double tolerances[3] = {1e-5, 0.05, 0.01};
    // G1 from a surface that meets the wall in position, G2 from one in tangent.
    for (int order : {1, 2}) {
        SCOPED_TRACE(order);
        BSURF_DATA* base = Base(order);
        WallProblem problem(order, testsupport::CopySurface(base), tolerances);
        const Seam before = SampleSeam(problem.surface, problem.wall);
        ASSERT_GT(order == 1 ? before.angle : before.curvature, order == 1 ? 5.0 : 0.05);
        EXPECT_EQ(problem.Run(), 0);
        const Seam after = SampleSeam(problem.surface, problem.wall);
        EXPECT_LT(after.gap, tolerances[0]);
        EXPECT_LT(after.angle, tolerances[1]);
        if (order == 2) {
            EXPECT_LT(after.curvature, tolerances[2]);
        }
        EXPECT_LT(OtherSidesMoved(problem.surface, base), 1e-9);
        ev4350(base);
    }
}

// The assembled tangent fit of a refined surface that holds an interior
// curve of each family, as the mesh rebuild's fit does, against an
// independent reference: the null space of the constraints by SVD (Eigen),
// the reduced energy on it, and its minimiser. The fit's own energy barely
// touches the poles the tangent term leaves free, so without the fairing of
// the change they swing far beyond the held column, away from the wall; with
// it the reduced energy is well conditioned, the fit's constrained solve gives
// the unique minimiser, and the far side of the surface stays nearly put.
struct Assembled {
    Eigen::MatrixXd A, C;
    Eigen::VectorXd b, d, solution;
};

Assembled Assemble(CNSTR_FIT_INFO* fit, BSURF_DATA** surface) {
    Assembled out;
    SRF_FIT_SYSTEM_INFO* system = nullptr;
    EXPECT_EQ(CNSTR_FIT_setup_continuity_system(fit, surface, &system), 0);
    const CNSTR_FIT_FUN_INFO* f = fit->fun_info;
    LINEAR_SYSTEM_INFO *lsq = nullptr, *cnstr = nullptr;
    int n_fix = 0;
    EXPECT_EQ(FFM_setup_cnstr_lst_sqrs_sys(system, f->size_cb, f->term_a, f->term_b, f->cnstr_cb, f->term_c, &lsq,
                                           &n_fix, &cnstr),
              0);
    const int n = lsq->num_rows, w = lsq->num_columns;
    out.A = Eigen::MatrixXd::Zero(n, n);
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < w && (w == n ? k < n : i + k < n); ++k) {
            const int j = w == n ? k : i + k;
            out.A(i, j) = lsq->matrix[i][k];
            out.A(j, i) = lsq->matrix[i][k];
        }
    out.b = Eigen::Map<Eigen::VectorXd>(lsq->rhs[0], n);
    out.C.resize(cnstr->num_rows, n);
    out.d = Eigen::Map<Eigen::VectorXd>(cnstr->rhs[0], cnstr->num_rows);
    for (int r = 0; r < cnstr->num_rows; ++r)
        for (int j = 0; j < n; ++j) out.C(r, j) = cnstr->matrix[r][j];
    double** solution = FFU_construct_matrix_ff(1, n);
    EXPECT_EQ(FFM_solve_cnstr_lst_sqrs_sys(lsq, n_fix, cnstr, solution), 0);
    out.solution = Eigen::Map<Eigen::VectorXd>(solution[0], n);
    FFU_destruct_matrix_ff(solution);
    FFU_destruct_linear_system(lsq);
    FFU_destruct_linear_system(cnstr);
    CNSTR_FIT_free_fit_system(&system);
    return out;
}

TEST(SurfaceContinuity, TheTangentFitIsWellPosedAndStaysLocal) {
    testsupport::FittingVersion version(90);
    const double tolerances[3] = {1e-5, 0.05, 0.01};
    BSURF_DATA* base = Base(1);
    ASSERT_EQ(FFU_insert_span_ctr_knots_to_BSURF(base, 1, 3), 0);
    ASSERT_EQ(FFU_insert_span_ctr_knots_to_BSURF(base, 0, 3), 0);
    WallProblem problem(1, testsupport::CopySurface(base), tolerances);
    CNSTR_FIT_INFO* fit = problem.record.fit;
    M_RAIL_describe_fit_surface(problem.surface, fit->layout);
    FIT_CNSTR_DATA_INFO* c = fit->cnstr_data;
    c->num_iso_u = c->num_iso_v = 1;
    c->iso_u_curves = static_cast<BCURVE_DATA**>(SM_calloc(1, sizeof(BCURVE_DATA*)));
    c->iso_v_curves = static_cast<BCURVE_DATA**>(SM_calloc(1, sizeof(BCURVE_DATA*)));
    c->iso_u_params = static_cast<double*>(SM_calloc(1, sizeof(double)));
    c->iso_v_params = static_cast<double*>(SM_calloc(1, sizeof(double)));
    c->iso_u_params[0] = 0.5, c->iso_v_params[0] = 0.5;
    c->iso_u_curves[0] = em0918(base, 1, 0.5);
    c->iso_v_curves[0] = em0918(base, 2, 0.5);
    ASSERT_EQ(M_RAIL_fixed_boundary_poles_cb(problem.surface, nullptr, fit), 0);
    fit->weights->w[15] = 1.0, fit->weights->w[16] = 0.0;
    c->ref_surface = base;
    c->use_ref_surface = 1;
    const FFM_term_cb_t fairing = fit->fun_info->term_c;
    ASSERT_NE(fairing, nullptr);
    for (bool with_fairing : {false, true}) {
        SCOPED_TRACE(with_fairing);
        fit->fun_info->term_c = with_fairing ? fairing : nullptr;
        const Assembled s = Assemble(fit, &problem.surface);
        Eigen::JacobiSVD<Eigen::MatrixXd> svd(s.C, Eigen::ComputeFullU | Eigen::ComputeFullV);
        svd.setThreshold(1e-10);
        const int rank = static_cast<int>(svd.rank()), n = static_cast<int>(s.A.rows());
        ASSERT_GT(n - rank, 0);
        const Eigen::MatrixXd Z = svd.matrixV().rightCols(n - rank);
        const Eigen::VectorXd x0 = svd.solve(s.d);
        ASSERT_LT((s.C * x0 - s.d).norm(), 1e-9);  // consistent, also where rows repeat
        const Eigen::MatrixXd H = Z.transpose() * s.A * Z;
        const Eigen::VectorXd eig = Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd>(H).eigenvalues();
        // How far the poles beyond the held column move (the wall is at u = 0).
        double far = 0;
        const int nu = base->num_poles_u;
        for (int row = 0; row < base->num_poles_v; ++row)
            for (int col = nu / 2 + 1; col < nu; ++col)
                for (int q = 0; q < 3; ++q)
                    far = std::max(far,
                                   std::fabs(s.solution[3 * (row * nu + col) + q] - base->poles[row][4 * col + q]));
        if (!with_fairing) {
            EXPECT_GT(far, 0.1);  // the fault this fixture shows
            continue;
        }
        EXPECT_GT(eig.minCoeff() / eig.maxCoeff(), 1e-6);
        const Eigen::VectorXd reference = x0 - Z * H.ldlt().solve(Z.transpose() * (s.A * x0 + s.b));
        EXPECT_LT((s.solution - reference).lpNorm<Eigen::Infinity>(),
                  1e-8 * (1.0 + reference.lpNorm<Eigen::Infinity>()));
        EXPECT_LT((s.C * s.solution - s.d).lpNorm<Eigen::Infinity>(), 1e-9);
        EXPECT_LT(far, 0.02);
    }
    c->ref_surface = nullptr;
    ev4350(base);
}

}  // namespace

namespace {

// Poles of a surface as one list, for "unchanged" checks.
std::vector<double> PolesOf(const BSURF_DATA* s) {
    return std::vector<double>(s->poles[0], s->poles[0] + 4 * s->num_poles_u * s->num_poles_v);
}

TEST(SurfaceContinuity, SurfacesNotRefittedComeBackWithTheirStatus) {
    testsupport::FittingVersion version(90);
    const double tolerances[3] = {1e-5, 0.05, 0.01};
    // Already G1 (the tangent-continuous base): 0, nothing fitted.
    {
        WallProblem problem(1, Base(2), tolerances);
        const std::vector<double> before = PolesOf(problem.surface);
        EXPECT_EQ(problem.Run(), 0);
        EXPECT_EQ(PolesOf(problem.surface), before);
    }
    // More than 1600 poles: 444 at once with the surface as it was.
    {
        BSURF_DATA* base = Base(1);
        ASSERT_EQ(FFU_insert_span_ctr_knots_to_BSURF(base, 1, 37), 0);
        ASSERT_EQ(FFU_insert_span_ctr_knots_to_BSURF(base, 0, 36), 0);
        ASSERT_EQ(base->num_poles_u * base->num_poles_v, 41 * 40);
        WallProblem problem(1, base, tolerances);
        const std::vector<double> before = PolesOf(problem.surface);
        EXPECT_EQ(problem.Run(), M_RAIL_CONTINUITY_WARNING);
        EXPECT_EQ(PolesOf(problem.surface), before);
    }
}

// A surface that holds no curve (a network without interior curves): the
// curvature fit of a surface with more than 6 poles each way holds its
// interior poles 3 .. count - 4 and reaches the wall with the second row.
TEST(SurfaceContinuity, ACurvatureFitHoldingNoCurveKeepsTheInteriorPoles) {
    testsupport::FittingVersion version(90);
    const double tolerances[3] = {1e-5, 0.05, 0.01};
    BSURF_DATA* base = Base(2);
    ASSERT_EQ(FFU_insert_span_ctr_knots_to_BSURF(base, 1, 3), 0);
    ASSERT_EQ(FFU_insert_span_ctr_knots_to_BSURF(base, 0, 3), 0);
    ASSERT_EQ(base->num_poles_u, 7);
    ASSERT_EQ(base->num_poles_v, 7);
    WallProblem problem(2, testsupport::CopySurface(base), tolerances);
    ASSERT_GT(SampleSeam(problem.surface, problem.wall).curvature, 0.05);
    EXPECT_EQ(problem.Run(), 0);
    EXPECT_LT(SampleSeam(problem.surface, problem.wall).curvature, tolerances[2]);
    ASSERT_EQ(problem.surface->num_poles_u, 7);
    ASSERT_EQ(problem.surface->num_poles_v, 7);
    for (int q = 0; q < 4; ++q) EXPECT_NEAR(problem.surface->poles[3][4 * 3 + q], base->poles[3][4 * 3 + q], 1e-9);
    ev4350(base);
}

// The poles the curvature fit holds, read from the fit's fixed-pole list of a
// surface whose pole (i, j) lies at (i, j, 0.1 i j) with weight 1 + (i + j) / 8
// (the targets are positions, not homogeneous values). Besides the boundary
// poles: the row beside each side that asks (by its order or by its
// extra-derivative word) less two poles at each end (the middle one of three,
// none of four); the twist pole of each corner one of whose sides asks and has
// more than 3 poles across; from fitting version 50, with no held curves and
// more than 6 poles each way, the poles 3 .. count - 4 both ways. Fit sides:
// 0 at u start (i = 0), 1 at u end, 2 at v start (j = 0), 3 at v end.
struct HeldPolesCase {
    const char* name;
    int nu, nv;
    int order[4];
    int extra[4];
    std::set<std::pair<int, int>> held;  // besides the boundary
    int version = 90;
    int held_u_curves = 0, held_v_curves = 0;
};

class ContinuityCallBackHolds : public ::testing::TestWithParam<HeldPolesCase> {};

TEST_P(ContinuityCallBackHolds, TheRowsBesideAskingSidesAndTheirTwistPoles) {
    const HeldPolesCase& c = GetParam();
    testsupport::FittingVersion version(c.version);
    std::vector<P4> poles;
    for (int j = 0; j < c.nv; ++j)
        for (int i = 0; i < c.nu; ++i) poles.push_back({double(i), double(j), 0.1 * i * j, 1.0 + (i + j) / 8.0});
    BSURF_DATA* s = testsupport::MakeSurface(2, 2, testsupport::UniformKnots(c.nu, 1),
                                             testsupport::UniformKnots(c.nv, 1), poles);
    testsupport::FitRecord record;
    CNSTR_FIT_INFO* fit = record.fit;
    for (int f = 0; f < 4; ++f) fit->bndry_data->continuity[f] = c.order[f], fit->bndry_data->reserved[f] = c.extra[f];
    FIT_CNSTR_DATA_INFO* k = fit->cnstr_data;
    const auto hold = [](int n, double*& params, BCURVE_DATA**& curves, BSURF_DATA* surface, int direction) {
        params = static_cast<double*>(SM_calloc(std::max(n, 1), sizeof(double)));
        curves = static_cast<BCURVE_DATA**>(SM_calloc(std::max(n, 1), sizeof(BCURVE_DATA*)));
        for (int m = 0; m < n; ++m) params[m] = 0.5, curves[m] = em0918(surface, direction, 0.5);
    };
    k->num_iso_u = c.held_u_curves, k->num_iso_v = c.held_v_curves;
    hold(c.held_u_curves, k->iso_u_params, k->iso_u_curves, s, 1);
    hold(c.held_v_curves, k->iso_v_params, k->iso_v_curves, s, 2);
    ASSERT_EQ(M_RAIL_fixed_continuity_poles_cb(s, nullptr, fit), 0);
    std::set<std::pair<int, int>> held;
    for (int n = 0; n < k->num_fixed; ++n) {
        const int i = k->fixed_i[n], j = k->fixed_j[n];
        ASSERT_TRUE(i >= 0 && i < c.nu && j >= 0 && j < c.nv) << i << ", " << j;
        EXPECT_NEAR(k->fixed_x[n], i, 1e-12);
        EXPECT_NEAR(k->fixed_y[n], j, 1e-12);
        EXPECT_NEAR(k->fixed_z[n], 0.1 * i * j, 1e-12);
        const bool boundary = i == 0 || j == 0 || i == c.nu - 1 || j == c.nv - 1;
        if (!boundary) held.insert({i, j});
    }
    EXPECT_EQ(held, c.held);
    // Every boundary pole is held, each once.
    int boundary = 0;
    for (int n = 0; n < k->num_fixed; ++n)
        boundary += k->fixed_i[n] == 0 || k->fixed_j[n] == 0 || k->fixed_i[n] == c.nu - 1 || k->fixed_j[n] == c.nv - 1;
    EXPECT_EQ(boundary, 2 * c.nu + 2 * c.nv - 4);
    EXPECT_EQ(fit->weights->w[6], 1e-4);  // the working tolerance of the held-rows fit
    // The fit's description of the surface is refreshed from it.
    EXPECT_EQ(fit->layout->num_poles_u, c.nu);
    EXPECT_EQ(fit->layout->num_poles_v, c.nv);
    ev4350(s);
}
INSTANTIATE_TEST_SUITE_P(
    SurfaceContinuity, ContinuityCallBackHolds,
    ::testing::Values(
        HeldPolesCase{"NoSideAsks", 6, 6, {0, 0, 0, 0}, {0, 0, 0, 0}, {}},
        HeldPolesCase{"USideByOrder", 6, 6, {1, 0, 0, 0}, {0, 0, 0, 0}, {{1, 1}, {1, 2}, {1, 3}, {1, 4}}},
        HeldPolesCase{"VSideByExtraWord", 6, 6, {0, 0, 0, 0}, {0, 0, 1, 0}, {{1, 1}, {2, 1}, {3, 1}, {4, 1}}},
        HeldPolesCase{"EndSides",
                      6,
                      6,
                      {0, 2, 0, 1},
                      {0, 0, 0, 0},
                      {{4, 2}, {4, 3}, {2, 4}, {3, 4}, {4, 1}, {4, 4}, {1, 4}}},
        // Rows of 5 and 6 poles: their middle one and two (no twist poles with
        // 3 poles across); rows of 3: the middle one; rows of 4: none, only the
        // twist poles.
        HeldPolesCase{"FivePolesAlong", 5, 3, {0, 0, 1, 0}, {0, 0, 0, 0}, {{2, 1}}},
        HeldPolesCase{"ThreePolesAlong", 6, 3, {0, 0, 1, 0}, {0, 0, 0, 0}, {{2, 1}, {3, 1}}},
        HeldPolesCase{"ThreeByThree", 3, 3, {1, 0, 0, 0}, {0, 0, 0, 0}, {{1, 1}}},
        HeldPolesCase{"FourPolesAlong", 5, 4, {1, 0, 0, 0}, {0, 0, 0, 0}, {{1, 1}, {1, 2}}},
        // Twist poles only where the asking side has more than 3 poles across.
        HeldPolesCase{"ThreePolesAcross", 3, 6, {1, 0, 0, 0}, {0, 0, 0, 0}, {{1, 2}, {1, 3}}},
        HeldPolesCase{"FourPolesAcross", 4, 6, {1, 0, 0, 0}, {0, 0, 0, 0}, {{1, 1}, {1, 2}, {1, 3}, {1, 4}}},
        // The interior from fitting version 50 on, when no curve is held.
        HeldPolesCase{"InteriorHeld",
                      8,
                      7,
                      {1, 0, 0, 0},
                      {0, 0, 0, 0},
                      {{1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {3, 3}, {4, 3}},
                      50},
        HeldPolesCase{"InteriorHeldSevenBySeven",
                      7,
                      7,
                      {0, 0, 0, 0},
                      {0, 0, 0, 0},
                      {{3, 3}}},
        HeldPolesCase{"InteriorFreeBeforeVersion50",
                      8,
                      7,
                      {1, 0, 0, 0},
                      {0, 0, 0, 0},
                      {{1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}},
                      49},
        HeldPolesCase{"InteriorFreeWithSixPolesAcross", 8, 6, {0, 0, 0, 0}, {0, 0, 0, 0}, {}},
        HeldPolesCase{"InteriorFreeWithACurveHeldInU", 7, 7, {0, 0, 0, 0}, {0, 0, 0, 0}, {}, 90, 1, 0},
        HeldPolesCase{"InteriorFreeWithACurveHeldInV", 7, 7, {0, 0, 0, 0}, {0, 0, 0, 0}, {}, 90, 0, 1}),
    [](const ::testing::TestParamInfo<HeldPolesCase>& i) { return i.param.name; });

TEST(SurfaceContinuity, TheFixedPoleCallBacksRefuseNullInput) {
    testsupport::FitRecord record;
    BSURF_DATA* s = Base(2);
    EXPECT_EQ(M_RAIL_fixed_continuity_poles_cb(nullptr, nullptr, record.fit), -2);
    EXPECT_EQ(M_RAIL_fixed_continuity_poles_cb(s, nullptr, nullptr), -2);
    EXPECT_EQ(M_RAIL_fixed_boundary_poles_cb(nullptr, nullptr, record.fit), -2);
    EXPECT_EQ(record.fit->cnstr_data->num_fixed, 0);
    ev4350(s);
}

// The call-back a fit step used, counted in its word.
int CountedBoundaryPoles(BSURF_DATA* s, void* word, CNSTR_FIT_INFO* fit) {
    ++*static_cast<int*>(word);
    return M_RAIL_fixed_boundary_poles_cb(s, nullptr, fit);
}
int CountedContinuityPoles(BSURF_DATA* s, void* word, CNSTR_FIT_INFO* fit) {
    ++*static_cast<int*>(word);
    return M_RAIL_fixed_continuity_poles_cb(s, nullptr, fit);
}

// One fit step works on the lowest level a side still misses: a side of
// positive order short of tangency takes the fixed-pole call-back and the G1
// term alone; once every such side is tangent, a curvature side short of
// curvature takes the continuity call-back and the G2 term alone; with every
// side at its order nothing is fitted (0, no call-back). The reference surface
// is set for the fit only.
TEST(SurfaceContinuity, AFitStepWorksOnTheLowestMissingLevel) {
    testsupport::FittingVersion version(90);
    const double tolerances[3] = {1e-5, 0.05, 0.01};
    struct Case {
        const char* name;
        int order[4], level[4];
        int fixed_calls, continuity_calls;
        double g1, g2;
    } const cases[] = {
        {"tangency missing", {2, 0, 0, 1}, {0, 0, 0, 1}, 1, 0, 1.0, 0.0},
        {"curvature missing", {2, 0, 0, 1}, {1, 0, 0, 1}, 0, 1, 0.0, 1.0},
        {"every side at its order", {2, 0, 0, 1}, {2, -1, -1, 1}, 0, 0, -1.0, -1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WallProblem problem(2, Base(1), tolerances);
        CNSTR_FIT_INFO* fit = problem.record.fit;
        for (int f = 0; f < 4; ++f)
            fit->bndry_data->continuity[f] = c.order[f], fit->discont_info->level_met[f] = c.level[f];
        fit->weights->w[15] = fit->weights->w[16] = -1.0;
        BSURF_DATA* reference = testsupport::CopySurface(problem.surface);
        const std::vector<double> before = PolesOf(problem.surface);
        int fixed = 0, continuity = 0;
        const int status = M_RAIL_continuity_fit_step(CountedBoundaryPoles, &fixed, CountedContinuityPoles, &continuity,
                                                      reference, fit, &problem.surface);
        EXPECT_EQ(fixed, c.fixed_calls);
        EXPECT_EQ(continuity, c.continuity_calls);
        EXPECT_EQ(fit->weights->w[15], c.g1);
        EXPECT_EQ(fit->weights->w[16], c.g2);
        if (c.fixed_calls + c.continuity_calls == 0) {
            EXPECT_EQ(status, 0);
            EXPECT_EQ(PolesOf(problem.surface), before);
        } else {
            EXPECT_NE(PolesOf(problem.surface), before);
        }
        EXPECT_EQ(fit->cnstr_data->ref_surface, nullptr);
        EXPECT_EQ(fit->cnstr_data->use_ref_surface, 0);
        ev4350(reference);
    }
}

// The refinement call-back of the mesh rebuild, keeping the working tolerance
// of the fit options at each call.
// Also whether the reference handed to it is the surface it refines.
std::vector<double> g_refined_at;
std::vector<bool> g_reference_is_current;
int RecordingRefine(CNSTR_FIT_INFO* fit, double step, const int raise[2], const int degrees[2], const int segments[2],
                    void* boundary, BSURF_DATA** reference, BSURF_DATA** surface) {
    g_refined_at.push_back(fit->weights->w[6]);
    g_reference_is_current.push_back(PolesOf(*reference) == PolesOf(*surface));
    return REBUILD_srf_complexity_elevation(fit, step, raise, degrees, segments, boundary, reference, surface);
}

// A tangency far tighter than a bicubic of one span can reach: every fit
// after the first makes no progress. Each failed fit shrinks the working
// tolerance before the refinement, by 0.01 down to 1e-12 below fitting version
// 55 and by 0.25 down to 1e-10 from version 55; the run stops after at most
// 21 fit steps (here, below version 55, all 21) with 444.
TEST(SurfaceContinuity, FailedFitsShrinkTheWorkingToleranceUntilTheRunStops) {
    const double tolerances[3] = {1e-9, 1e-9, 0.01};
    struct Case {
        int version;
        double shrink, floor;
    } const cases[] = {{54, 0.01, 1e-12}, {55, 0.25, 1e-10}, {90, 0.25, 1e-10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        testsupport::FittingVersion version(c.version);
        WallProblem problem(1, Base(1), tolerances);
        g_refined_at.clear();
        g_reference_is_current.clear();
        int steps = 0;
        const int flags[2] = {0, 0}, degrees[2] = {3, 3}, segments[2] = {1, 1};
        EXPECT_EQ(M_RAIL_continuity_fit_loop(CountedBoundaryPoles, &steps, M_RAIL_fixed_continuity_poles_cb, nullptr,
                                             RecordingRefine, nullptr, nullptr, nullptr, problem.record.fit, flags,
                                             degrees, segments, &problem.surface),
                  M_RAIL_CONTINUITY_WARNING);
        EXPECT_LE(steps, 21);
        if (c.version < 55) {
            EXPECT_EQ(steps, 21);
        }
        // From the start value 1e-8, each value is the one before it shrunk, or
        // the floor.
        std::vector<double> shrunk;
        for (double w : g_refined_at)
            if (w < 1e-8 && (shrunk.empty() || w != shrunk.back())) shrunk.push_back(w);
        ASSERT_GE(shrunk.size(), 2u);
        double expected = 1e-8;
        for (double w : shrunk) {
            expected = std::max(expected * c.shrink, c.floor);
            EXPECT_DOUBLE_EQ(w, expected);
        }
        EXPECT_DOUBLE_EQ(shrunk.back(), c.floor);
        // The first fit is kept: the refinement after it works against it.
        ASSERT_FALSE(g_reference_is_current.empty());
        EXPECT_TRUE(g_reference_is_current[0]);
        // The record holds the assessment of the best surface returned.
        const CNSTR_FIT_DISCONT_INFO left = *problem.record.fit->discont_info;
        int all = 0;
        ASSERT_EQ(CNSTR_FIT_assess_bsrf_discont(problem.surface, problem.record.fit, &all), 0);
        EXPECT_EQ(left.level_met[0], problem.record.fit->discont_info->level_met[0]);
        EXPECT_NEAR(left.max_dev[0][1], problem.record.fit->discont_info->max_dev[0][1],
                    1e-9 * problem.record.fit->discont_info->max_dev[0][1]);
    }
}

// A run that judges its fits: once every side is tangent the run works on
// curvature, and a curvature side that gains no more than 1% of its deviation
// is a failure (the working tolerance, 1e-4 from the continuity call-back, is
// shrunk before the refinement); fits that fail from the start do not end the
// run before three in a row.
TEST(SurfaceContinuity, FitsWithoutProgressAreFailuresOfTheirPhase) {
    testsupport::FittingVersion version(90);
    const int flags[2] = {0, 0}, degrees[2] = {3, 3}, segments[2] = {1, 1};
    {
        SCOPED_TRACE("curvature beyond reach of a tangent surface");
        const double tolerances[3] = {1e-5, 0.05, 1e-9};
        WallProblem problem(2, Base(2), tolerances);
        g_refined_at.clear();
        int tangent_steps = 0, curvature_steps = 0;
        EXPECT_EQ(M_RAIL_continuity_fit_loop(CountedBoundaryPoles, &tangent_steps, CountedContinuityPoles,
                                             &curvature_steps, RecordingRefine, nullptr, nullptr, nullptr,
                                             problem.record.fit, flags, degrees, segments, &problem.surface),
                  M_RAIL_CONTINUITY_WARNING);
        EXPECT_EQ(tangent_steps, 0);
        EXPECT_GT(curvature_steps, 0);
        EXPECT_NE(std::find(g_refined_at.begin(), g_refined_at.end(), 1e-4 * 0.25), g_refined_at.end());
    }
    {
        SCOPED_TRACE("tangency beyond reach, from the best surface of a run");
        const double tolerances[3] = {1e-9, 1e-9, 0.01};
        WallProblem first(1, Base(1), tolerances);
        int steps = 0;
        EXPECT_EQ(M_RAIL_continuity_fit_loop(CountedBoundaryPoles, &steps, M_RAIL_fixed_continuity_poles_cb, nullptr,
                                             RecordingRefine, nullptr, nullptr, nullptr, first.record.fit, flags,
                                             degrees, segments, &first.surface),
                  M_RAIL_CONTINUITY_WARNING);
        WallProblem again(1, testsupport::CopySurface(first.surface), tolerances);
        g_refined_at.clear();
        steps = 0;
        EXPECT_EQ(M_RAIL_continuity_fit_loop(CountedBoundaryPoles, &steps, M_RAIL_fixed_continuity_poles_cb, nullptr,
                                             RecordingRefine, nullptr, nullptr, nullptr, again.record.fit, flags,
                                             degrees, segments, &again.surface),
                  M_RAIL_CONTINUITY_WARNING);
        // The first fit failed: the working tolerance 1e-8 was shrunk.
        ASSERT_FALSE(g_refined_at.empty());
        EXPECT_EQ(g_refined_at[0], 1e-8 * 0.25);
        EXPECT_GE(steps, 3);
    }
}

// A fixed-pole call-back that leaves the fit no pole to move: every fit makes no
// progress on the tangent side, from the first on.
int FrozenPoles(BSURF_DATA* s, void* word, CNSTR_FIT_INFO* fit) {
    ++*static_cast<int*>(word);
    if (const int status = M_RAIL_fixed_boundary_poles_cb(s, nullptr, fit); status != 0) return status;
    std::vector<int> i, j;
    std::vector<double> x, y, z;
    for (int b = 0; b < s->num_poles_v; ++b)
        for (int a = 0; a < s->num_poles_u; ++a) {
            const double* pole = s->poles[b] + 4 * a;
            i.push_back(a), j.push_back(b);
            x.push_back(pole[0] / pole[3]), y.push_back(pole[1] / pole[3]), z.push_back(pole[2] / pole[3]);
        }
    testsupport::SetFixedPoles(fit->cnstr_data, i, j, x, y, z);
    return 0;
}

// Three failing fits in a row end the run, counted from the first fit: a run
// whose fits can move nothing makes exactly three fit steps and returns the
// surface it started from with 444.
TEST(SurfaceContinuity, ThreeFailingFitsFromTheFirstEndTheRun) {
    testsupport::FittingVersion version(90);
    const double tolerances[3] = {1e-9, 1e-9, 0.01};
    WallProblem problem(1, Base(1), tolerances);
    const std::vector<double> before = PolesOf(problem.surface);
    const int flags[2] = {0, 0}, degrees[2] = {3, 3}, segments[2] = {1, 1};
    int steps = 0;
    EXPECT_EQ(M_RAIL_continuity_fit_loop(FrozenPoles, &steps, M_RAIL_fixed_continuity_poles_cb, nullptr,
                                         REBUILD_srf_complexity_elevation, nullptr, nullptr, nullptr,
                                         problem.record.fit, flags, degrees, segments, &problem.surface),
              M_RAIL_CONTINUITY_WARNING);
    EXPECT_EQ(steps, 3);
    EXPECT_EQ(PolesOf(problem.surface), before);
}

// A side of positive order that misses even its position cannot be placed by
// the assessment: -2, the surface as it was; so is a run without a
// refinement call-back.
TEST(SurfaceContinuity, ASideOffItsWallOrNoRefinementIsRefused) {
    testsupport::FittingVersion version(90);
    const double tolerances[3] = {1e-5, 0.05, 0.01};
    BSURF_DATA* off = Base(1);
    for (int n = 0; n < off->num_poles_u * off->num_poles_v; ++n) off->poles[0][4 * n + 2] += 0.01;
    WallProblem problem(1, off, tolerances);
    const std::vector<double> before = PolesOf(problem.surface);
    EXPECT_EQ(problem.Run(), -2);
    EXPECT_EQ(PolesOf(problem.surface), before);

    WallProblem near(1, Base(1), tolerances);
    const int flags[2] = {1, 1}, degrees[2] = {7, 7}, segments[2] = {20, 20};
    EXPECT_EQ(M_RAIL_continuity_fit_loop(M_RAIL_fixed_boundary_poles_cb, nullptr, M_RAIL_fixed_continuity_poles_cb,
                                         nullptr, nullptr, nullptr, nullptr, nullptr, near.record.fit, flags, degrees,
                                         segments, &near.surface),
              -2);
}

// A curvature side whose wall points carry normals but no derivatives: the
// tangent level is measured and met, the curvature of none of its points can
// be, so the side misses curvature with a deviation of 0 before and after the
// first fit. No progress can be judged: 254, no surface given as met in part.
TEST(SurfaceContinuity, ASideMissingItsLevelWithADeviationOfZeroEndsWith254) {
    testsupport::FittingVersion version(90);
    const double tolerances[3] = {1e-5, 0.05, 0.01};
    WallProblem problem(2, Base(2), tolerances);
    DATA_POINT_INFO* side = problem.record.fit->bndry_data->bndry_points[0];
    ASSERT_NE(side, nullptr);
    for (int row = 6; row <= 20; ++row)  // first and second derivatives of the wall
        for (int i = 0; i < side->num_points; ++i) side->coords[row][i] = 0.0;
    EXPECT_EQ(problem.Run(), M_RAIL_CONTINUITY_UNMEASURED);
    const CNSTR_FIT_DISCONT_INFO* a = problem.record.fit->discont_info;
    EXPECT_EQ(a->level_met[0], 1);
    EXPECT_EQ(a->max_dev[0][2], 0.0);
}

}  // namespace

// ---------------------------------------------------------------------------
// The whole mesh rebuild against a kernel wall.

namespace {

using network_fixtures::Owned;
using network_fixtures::Saddle;

constexpr double kK = 0.02, kC = 0.005;  // network z = k (x² - y²); wall adds c x q(y)
const std::vector<double> kNetRows = {0, 2, 3.5, 6}, kNetColumns = {0, 1.5, 4, 6};

// Power coefficients -> Bezier ordinates of degree n: b_i = sum_{j <= i} C(i, j) / C(n, j) a_j.
std::vector<double> Ordinates(std::vector<double> a, int n) {
    a.resize(n + 1, 0.0);
    auto choose = [](int m, int k) {
        double c = 1;
        for (int i = 1; i <= k; ++i) c = c * (m - k + i) / i;
        return c;
    };
    std::vector<double> b(n + 1, 0.0);
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= i; ++j) b[i] += choose(i, j) / choose(n, j) * a[j];
    return b;
}

// The wall beside column 0 (x in [-3, 0], y in [0, 6]): z = k (x² - y²) + c x
// q(y), q(y) = y (y - 2)(y - 3.5)(y - 6). Its slope across the shared edge is
// c q(y), zero at every row, so the rows leave it tangentially and the surface
// must bend between them. A kernel sheet of degrees 2 x 4 (part millimetres,
// kernel metres); x = -3 + 3 s, y = 6 t.
double Q(double y) { return y * (y - 2) * (y - 3.5) * (y - 6); }
int WallSheet() {
    std::vector<double> q = {1};  // q(6 t) in powers of t
    for (double root : kNetRows) {
        std::vector<double> next(q.size() + 1, 0.0);
        for (std::size_t i = 0; i < q.size(); ++i) next[i + 1] += 6 * q[i], next[i] -= root * q[i];
        q = next;
    }
    const std::vector<double> A = Ordinates({9 * kK, -18 * kK, 9 * kK}, 2), X = Ordinates({-3, 3}, 2);
    const std::vector<double> B = Ordinates({0, 0, -36 * kK}, 4), Y = Ordinates({0, 6}, 4), Qo = Ordinates(q, 4);
    double poles[15 * 3];
    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 3; ++i) {
            double* p = poles + 3 * (3 * j + i);
            p[0] = 0.001 * X[i], p[1] = 0.001 * Y[j], p[2] = 0.001 * (A[i] + B[j] + kC * X[i] * Qo[j]);
        }
    return testsupport::BezierSheet(2, 4, poles);
}

// Closest point of the surface to p: distance and unit normal there.
double Closest(const BSURF_DATA* s, const double p[3], double normal[3]) {
    double closest[3], uv[2];
    if (BSRF_closest_point(s, p, nullptr, closest, uv) != 0) return 1e300;
    SRF_VALUE v;
    if (ev4300(s, SRF_REQ_ALL, uv, &v) != 0) return 1e300;
    std::copy(v.normal, v.normal + 3, normal);
    return std::sqrt(std::pow(p[0] - v.position[0], 2) + std::pow(p[1] - v.position[1], 2) +
                     std::pow(p[2] - v.position[2], 2));
}

// Along the wall: the largest gap between the wall's edge and the surface,
// and the largest angle (degrees) between their normals, at 49 points.
void MeasureEdge(const BSURF_DATA* s, double* gap, double* angle) {
    *gap = *angle = 0.0;
    for (int k = 0; k <= 48; ++k) {
        const double y = 6.0 * k / 48, p[3] = {0, y, -kK * y * y};
        double n[3];
        *gap = std::max(*gap, Closest(s, p, n));
        const double wall_n[3] = {-kC * Q(y), 2 * kK * y, 1};  // (-z_x, -z_y, 1) at x = 0
        const double len = std::sqrt(wall_n[0] * wall_n[0] + wall_n[1] * wall_n[1] + 1);
        const double dot = std::fabs(n[0] * wall_n[0] + n[1] * wall_n[1] + n[2] * wall_n[2]) / len;
        *angle = std::max(*angle, std::acos(std::min(1.0, dot)) * 180 / M_PI);
    }
}

// The largest distance from the interior rows and columns to the surface.
double InteriorCurvesGap(const BSURF_DATA* s) {
    double worst = 0;
    for (int family = 0; family < 2; ++family)
        for (double at : family == 0 ? std::vector<double>{kNetRows[1], kNetRows[2]}
                                     : std::vector<double>{kNetColumns[1], kNetColumns[2]})
            for (int k = 0; k <= 30; ++k) {
                const double t = 6.0 * k / 30, x = family == 0 ? t : at, y = family == 0 ? at : t;
                const double p[3] = {x, y, kK * (x * x - y * y)};
                double n[3];
                worst = std::max(worst, Closest(s, p, n));
            }
    return worst;
}

// The whole rebuild beside the wall, with either family refitted (the rows:
// the network fit then works across them in degree 1). Tangent continuity is
// reached: the edge lies on the wall's edge, the normals agree within the G1
// tolerance, measured independently of the fit's own points, and the interior
// curves stay on the surface; tighter tolerances (down to 0.02 degrees) take
// refinement within the driver's fits, also where the degree may be raised
// (within the segment limits). A tolerance that the driver's fits cannot
// reach gives 444, and only with a real miss, recorded as a tangent miss.
struct WallCase {
    const char* name;
    bool refit_rows;
    double g1_tolerance;  // degrees
    bool met;
    bool raise_degree = false;  // both directions in degree mode 2, up to degree 7
};

class MeshRebuildAgainstAWall : public ::testing::TestWithParam<WallCase> {};

TEST_P(MeshRebuildAgainstAWall, MeetsTheWallInTangent) {
    const WallCase& c = GetParam();
    testsupport::FittingVersion version(100);
    Owned net;
    for (double y : kNetRows) net.rows.push_back(Saddle({0, y}, {6, y}, kK));
    for (double x : kNetColumns) net.columns.push_back(Saddle({x, 0}, {x, 6}, kK));
    std::int32_t walls[4] = {0, 0, WallSheet(), 0};  // settings side 2: column 0
    REBUILD_data_s settings{};
    settings.walls = walls;
    settings.continuity[2] = 1;
    if (c.refit_rows) {
        settings.row_degree_mode = 1, settings.row_degree = 2;
    } else {
        settings.column_degree_mode = 1, settings.column_degree = 2;
    }
    settings.g0_tolerance = 1e-3, settings.g1_tolerance = c.g1_tolerance, settings.g2_tolerance = 1e-2;
    settings.intersection_tolerance = 1e-2, settings.interior_gap = 1e-3;
    settings.max_row_degree = 5, settings.max_column_degree = 5;
    settings.max_row_segments = 20, settings.max_column_segments = 20;
    if (c.raise_degree) {
        settings.row_degree_mode = settings.column_degree_mode = 2;
        settings.max_row_degree = settings.max_column_degree = 7;
    }
    int status = -1;
    REBUILD_max_error_s max_error{};
    BSURF_DATA* s = M_RAIL_rebuild_mesh_bsurf(4, net.rows.data(), 4, net.columns.data(), &settings, &max_error,
                                              &status);
    ASSERT_NE(s, nullptr) << status;
    double gap = 0, angle = 0;
    MeasureEdge(s, &gap, &angle);
    EXPECT_LT(gap, settings.g0_tolerance);
    if (c.met) {
        EXPECT_EQ(status, 0);
        EXPECT_LT(angle, settings.g1_tolerance);
    } else {
        EXPECT_EQ(status, 444);
        EXPECT_GT(angle, settings.g1_tolerance);
        EXPECT_EQ(max_error.valid, 1);
        EXPECT_EQ(max_error.level, 1);
        EXPECT_GT(max_error.deviation, settings.g1_tolerance);
    }
    EXPECT_LT(InteriorCurvesGap(s), settings.g0_tolerance);
    if (c.raise_degree) {
        // Degree mode 2 keeps the segment limits.
        EXPECT_LE(s->num_poles_u - s->order_u + 1, settings.max_row_segments);
        EXPECT_LE(s->num_poles_v - s->order_v + 1, settings.max_column_segments);
    }
    ev4350(s);
    TK_ENTITY_delete(1, &walls[2]);
}
INSTANTIATE_TEST_SUITE_P(SurfaceContinuity, MeshRebuildAgainstAWall,
                         ::testing::Values(WallCase{"Columns", false, 0.5, true}, WallCase{"Rows", true, 0.5, true},
                                           WallCase{"ColumnsTight", false, 0.05, true},
                                           WallCase{"RowsTight", true, 0.1, true},
                                           WallCase{"ColumnsVeryTight", false, 0.02, true},
                                           WallCase{"RowsVeryTight", true, 0.02, true},
                                           WallCase{"BeyondReach", false, 1e-4, false},
                                           WallCase{"DegreeRaisedVeryTight", false, 0.02, true, true},
                                           WallCase{"DegreeRaisedBeyondReach", false, 1e-4, false, true}),
                         [](const ::testing::TestParamInfo<WallCase>& i) { return i.param.name; });

}  // namespace
