// The constrained surface fit: one fit of a patch to the boundary of a wall
// with position, tangent and curvature continuity (checked by sampling the
// fitted surface against the wall), the layouts and weights of the set-ups,
// the split of the data points, the size check of solutions, the iterative
// fit's out pointer and its limit, and the release of the record.
#include "numerics/cnstr_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "calculus/bspline.h"
#include "calculus/fit_records.h"
#include "calculus/surface.h"
#include "numerics/ffu_records.h"
#include "numerics/rebuild.h"
#include "solidops/fit_energy.h"
#include "numera/dgeom.h"
#include "numera/vector.h"
#include "numerics/cnstr_fit_discont.h"
#include "testsupport/evaluator_memory.h"
#include "testsupport/fit_problem.h"
#include "testsupport/fitting.h"
#include "testsupport/memory.h"
#include "testsupport/records.h"

namespace {

using testsupport::FitRecord;
namespace M = Orvo::Math;

// The wall: a bicubic polynomial sheet over [-0.5, 1.5]^2; the patch to fit
// is its part over [0, 1]^2.
testsupport::Surface Wall() {
    std::vector<testsupport::P4> pts;
    const std::vector<double> k = {-0.5, -0.5, -0.5, -0.5, 1.5, 1.5, 1.5, 1.5};
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            const double u = -0.5 + 2.0 * i / 3, v = -0.5 + 2.0 * j / 3;
            const double z = 0.4 * std::sin(2.0 * u) * std::cos(1.3 * v) + 0.2 * (i == 1 && j == 2 ? 1 : 0);
            pts.push_back({3 * u, 3 * v + 0.3 * u, z, 1.0});
        }
    return testsupport::Surface(testsupport::MakeSurface(4, 4, k, k, pts));
}

// Boundary points of the wall along the patch's four sides, `per_side` each.
DATA_POINT_INFO* BoundaryPoints(const BSURF_DATA* wall, int per_side) {
    const double tol[3] = {1e-4, 0.05, 0.05};
    std::vector<testsupport::WallPoint> pts;
    for (int s = 0; s < 4; ++s)
        for (int k = 0; k < per_side; ++k) {
            const double t = double(k) / (per_side - 1);
            const double u = s == 0 ? 0.0 : s == 1 ? 1.0 : t, v = s == 2 ? 0.0 : s == 3 ? 1.0 : t;
            pts.push_back(testsupport::PointOfWall(wall, u, v, u, v, tol));
        }
    return testsupport::FitPoints(pts);
}

// Largest distance, normal angle (degrees) and normal-curvature difference
// across the boundary between the fitted surface and the wall, sampled.
struct Deviation {
    double position = 0, angle = 0, curvature = 0;
};
Deviation Sample(const BSURF_DATA* fitted, const BSURF_DATA* wall) {
    Deviation d;
    for (int s = 0; s < 4; ++s)
        for (int k = 0; k <= 100; ++k) {
            const double t = k / 100.0;
            const double uv[2] = {s == 0 ? 0.0 : s == 1 ? 1.0 : t, s == 2 ? 0.0 : s == 3 ? 1.0 : t};
            SRF_VALUE a, b;
            ev4300(fitted, SRF_REQ_ALL, uv, &a);
            ev4300(wall, SRF_REQ_ALL, uv, &b);
            d.position = std::max(d.position, M::Distance(a.position, b.position));
            double c[3];
            M::Cross(a.normal, b.normal, c);
            d.angle = std::max(d.angle, std::asin(std::min(1.0, M::Norm(c))) * M::kDegreesPerRadian);
            // Normal curvature across the boundary (along the cross parameter).
            const double* dir = s < 2 ? b.su : b.sv;
            double ka = 0, kb = 0;
            DGEOM_srf_normal_curvature(a.su, a.sv, a.suu, a.suv, a.svv, a.normal, dir, &ka);
            DGEOM_srf_normal_curvature(b.su, b.sv, b.suu, b.suv, b.svv, b.normal, dir, &kb);
            d.curvature = std::max(d.curvature, std::fabs(ka - kb));
        }
    return d;
}

TEST(ConstrainedSurfaceFit, MeetsTheWallWithPositionTangentAndCurvature) {
    testsupport::MemoryBalance balance;
    auto wall = Wall();
    struct Case {
        int level;
        double position, angle, curvature;
    } cases[] = {{0, 1e-3, 90, 1e9}, {1, 1e-3, 0.05, 1e9}, {2, 1e-3, 0.05, 0.05}};
    for (const Case& c : cases) {
        FitRecord rec;
        const auto k = testsupport::UniformKnots(8, 3);
        rec.Layout(3, 3, k, k);
        rec.Weights(1e-5, 1.0, 1.0, 1.0);
        rec.fit->fit_data->points = BoundaryPoints(wall.get(), 40);
        for (int b = 0; b < 4; ++b) rec.fit->bndry_data->continuity[b] = c.level;
        BSURF_DATA* surface = nullptr;
        ASSERT_EQ(CNSTR_FIT_cnstr_srf_fit(rec.fit, &surface), 0) << c.level;
        testsupport::Surface own(surface);
        const Deviation d = Sample(surface, wall.get());
        EXPECT_LE(d.position, c.position) << c.level;
        EXPECT_LE(d.angle, c.angle) << c.level;
        EXPECT_LE(d.curvature, c.curvature) << c.level;
    }
}

// The rebuild's data term, counted, or failing with g_term_status; an apply
// call-back, counted, or failing with g_apply_status; a counted assessment.
int g_term_calls = 0, g_term_status = 0, g_term_fail_call = 0, g_apply_calls = 0, g_apply_status = 0,
    g_assess_calls = 0;
int CountedTerm(void* problem, LINEAR_SYSTEM_INFO** system) {
    if (++g_term_calls == g_term_fail_call) return 9;
    return g_term_status ? g_term_status : REBUILD_setup_banded_ls_matrix(problem, system);
}
int CountedApply(CNSTR_FIT_INFO* fit, double** solution, BSURF_DATA** surface) {
    ++g_apply_calls;
    return g_apply_status ? g_apply_status : CNSTR_FIT_apply_solution(fit, solution, surface);
}
int CountedAssess(BSURF_DATA*, CNSTR_FIT_INFO*) {
    ++g_assess_calls;
    return 0;
}

// The solution is applied only after a solve that succeeded, and assessed only
// after it was applied; one call of the fit is one solve once a surface exists.
TEST(ConstrainedSurfaceFit, DriverAppliesAndAssessesOnlyAfterSuccess) {
    testsupport::MemoryBalance balance;
    auto wall = Wall();
    struct Case {
        int term_status, apply_status, applies, assesses;
    } cases[] = {{0, 0, 1, 1}, {7, 0, 0, 0}, {0, 5, 1, 0}};
    for (const Case& c : cases) {
        FitRecord rec;
        const auto k = testsupport::UniformKnots(6, 3);
        rec.Layout(3, 3, k, k);
        rec.Weights(1e-5, 1.0, 1.0, 1.0);
        rec.fit->fit_data->points = BoundaryPoints(wall.get(), 10);
        rec.fit->fun_info->term_a = CountedTerm;
        g_term_status = c.term_status;
        g_apply_status = c.apply_status;
        g_apply_calls = g_assess_calls = 0;
        BSURF_DATA* surface = nullptr;
        const int status = CNSTR_FIT_constrained_fitting(rec.fit, rec.fit->fun_info, CNSTR_FIT_setup_fit_system,
                                                         CountedApply, CountedAssess, CNSTR_FIT_free_fit_system,
                                                         &surface);
        testsupport::Surface own(surface);
        EXPECT_EQ(status == 0, c.term_status == 0 && c.apply_status == 0) << status;
        EXPECT_EQ(g_apply_calls, c.applies) << c.term_status << " " << c.apply_status;
        EXPECT_EQ(g_assess_calls, c.assesses) << c.term_status << " " << c.apply_status;
    }
    g_term_status = g_apply_status = 0;
    FitRecord rec;
    const auto k = testsupport::UniformKnots(8, 3);
    rec.Layout(3, 3, k, k);
    rec.Weights(1e-5, 1.0, 1.0, 1.0);
    rec.fit->fit_data->points = BoundaryPoints(wall.get(), 40);
    for (int b = 0; b < 4; ++b) rec.fit->bndry_data->continuity[b] = 2;
    rec.fit->fun_info->term_a = CountedTerm;
    BSURF_DATA* surface = nullptr;
    EXPECT_EQ(CNSTR_FIT_cnstr_srf_fit(nullptr, &surface), 2);
    EXPECT_EQ(CNSTR_FIT_cnstr_srf_fit(rec.fit, nullptr), 2);
    EXPECT_EQ(CNSTR_FIT_cnstr_srf_fit_for_continuity(nullptr, &surface), 2);
    EXPECT_EQ(CNSTR_FIT_cnstr_srf_fit_for_continuity(rec.fit, nullptr), 2);
    CNSTR_FIT_FUN_INFO* table = rec.fit->fun_info;
    rec.fit->fun_info = nullptr;
    EXPECT_EQ(CNSTR_FIT_cnstr_srf_fit(rec.fit, &surface), 2);
    EXPECT_EQ(CNSTR_FIT_cnstr_srf_fit_for_continuity(rec.fit, &surface), 2);
    rec.fit->fun_info = table;
    EXPECT_EQ(surface, nullptr);
    // A new surface asked for curvature is shaped by a fit to positions and
    // tangents first (two solves), whose failure is the call's; a given one is
    // fitted once.
    g_term_calls = 0;
    g_term_fail_call = 1;
    EXPECT_EQ(CNSTR_FIT_cnstr_srf_fit(rec.fit, &surface), 2);
    EXPECT_EQ(g_term_calls, 1);
    g_term_fail_call = 0;
    ev4350(surface);
    surface = nullptr;
    g_term_calls = 0;
    ASSERT_EQ(CNSTR_FIT_cnstr_srf_fit(rec.fit, &surface), 0);
    testsupport::Surface own(surface);
    EXPECT_EQ(g_term_calls, 2);
    g_term_calls = 0;
    ASSERT_EQ(CNSTR_FIT_cnstr_srf_fit(rec.fit, &surface), 0);
    EXPECT_EQ(g_term_calls, 1);
    // The continuity fit of the surface now given has no data term, and its
    // energy, tangent and curvature terms and corner rows all move with the
    // surface: nothing holds its place, the system is singular, and the call
    // reports the solver's failure with the surface untouched and unassessed.
    // With its corner poles fixed the same fit solves and keeps them.
    const auto poles = [&surface] {
        std::vector<double> all;
        for (int j = 0; j < surface->num_poles_v; ++j)
            all.insert(all.end(), surface->poles[j], surface->poles[j] + 4 * surface->num_poles_u);
        return all;
    };
    const std::vector<double> fitted = poles();
    rec.fit->discont_info->level_met[0] = 7;
    g_term_calls = 0;
    EXPECT_NE(CNSTR_FIT_cnstr_srf_fit_for_continuity(rec.fit, &surface), 0);
    EXPECT_GE(g_term_calls, 1);
    EXPECT_EQ(poles(), fitted);
    EXPECT_EQ(rec.fit->discont_info->level_met[0], 7);
    rec.Fixed({0, 7, 0, 7}, {0, 0, 7, 7}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0});
    ASSERT_EQ(CNSTR_FIT_cnstr_srf_fit_for_continuity(rec.fit, &surface), 0);
    const std::vector<double> continued = poles();
    for (int corner : {0, 7, 56, 63})
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(continued[4 * corner + c], fitted[4 * corner + c], 1e-9) << corner;
    EXPECT_NE(rec.fit->discont_info->level_met[0], 7);
    // The tangent and curvature terms keep the wall's continuity.
    const Deviation d = Sample(surface, wall.get());
    EXPECT_LE(d.angle, 0.05);
    EXPECT_LE(d.curvature, 0.05);
}

TEST(ConstrainedSurfaceFit, SetUpsChooseLayoutsAndWeights) {
    testsupport::MemoryBalance balance;
    struct Case {
        int boundary, continuity;            // the one boundary asking for continuity
        int normals, tangents, curvatures;  // items of the constraint lists
        int num_rhs;
        double g1, g2;
    } cases[] = {{2, 0, 0, 0, 0, 3, 0, 0},  {2, 0, 1, 0, 0, 1, 0, 0},  {2, 0, 0, 1, 0, 1, 0, 0},
                 {2, 0, 0, 0, 1, 1, 0, 0},  {2, 1, 0, 0, 0, 1, 15, 0}, {2, 2, 0, 0, 0, 1, 15, 16},
                 {0, 1, 0, 0, 0, 1, 15, 0}, {1, 1, 0, 0, 0, 1, 15, 0}, {3, 1, 0, 0, 0, 1, 15, 0},
                 {0, 2, 0, 0, 0, 1, 15, 16}, {1, 2, 0, 0, 0, 1, 15, 16}, {3, 2, 0, 0, 0, 1, 15, 16}};
    for (const Case& c : cases) {
        FitRecord rec;
        const auto k = testsupport::UniformKnots(6, 3);
        rec.Layout(3, 3, k, k);
        for (int i = 0; i < 17; ++i) rec.fit->weights->w[i] = i;
        rec.fit->bndry_data->continuity[c.boundary] = c.continuity;
        rec.fit->cnstr_data->num_normals = c.normals;
        rec.fit->cnstr_data->num_tangents = c.tangents;
        rec.fit->cnstr_data->num_curvatures = c.curvatures;
        rec.fit->cnstr_data->use_ref_surface = 1;
        rec.fit->cnstr_data->ref_surface =
            testsupport::MakeSurface(4, 4, k, k, std::vector<testsupport::P4>(36, {0, 0, 0, 1}));
        BSURF_DATA* surface = nullptr;
        SRF_FIT_SYSTEM_INFO* sys = nullptr;
        ASSERT_EQ(CNSTR_FIT_setup_fit_system(rec.fit, &surface, &sys), 0);
        testsupport::Surface own(surface);
        const std::string row = std::to_string(c.boundary) + " " + std::to_string(c.continuity);
        EXPECT_EQ(sys->num_rhs, c.num_rhs) << row;
        EXPECT_EQ(sys->g1_weight, c.g1) << row;
        EXPECT_EQ(sys->g2_weight, c.g2) << row;
        EXPECT_EQ(sys->data_weight, 14);
        EXPECT_EQ(sys->extra_weight, 13);
        EXPECT_EQ(sys->banded, 1);
        // The energy takes w0 - w4 and w6 (w5 is no term weight), the switch set.
        EXPECT_EQ(sys->energy_weights->first_switch, 1);
        const double terms[6] = {0, 1, 2, 3, 4, 6};
        for (int t = 0; t < 6; ++t) EXPECT_EQ(sys->energy_weights->term_weights[t], terms[t]);
        for (int t = 0; t < 6; ++t) EXPECT_EQ(sys->energy_weights->further[t], 7 + t);
        EXPECT_EQ(sys->ref_surface, rec.fit->cnstr_data->ref_surface);
        EXPECT_EQ(sys->use_ref_surface, 1);
        int n = 0, w = 0, r = 0;
        CNSTR_FIT_ask_srf_fit_system_info(sys, &n, &w, &r);
        EXPECT_EQ(n, c.num_rhs == 1 ? 108 : 36);
        EXPECT_EQ(r, c.num_rhs);
        CNSTR_FIT_free_fit_system(&sys);
        EXPECT_EQ(sys, nullptr);
        ASSERT_EQ(CNSTR_FIT_setup_continuity_system(rec.fit, &surface, &sys), 0);
        EXPECT_EQ(sys->num_rhs, 1);
        EXPECT_EQ(sys->data_weight, 0);
        EXPECT_EQ(sys->g1_weight, 15);
        EXPECT_EQ(sys->g2_weight, 16);
        EXPECT_EQ(sys->extra_weight, 13);
        EXPECT_EQ(sys->energy_weights->first_switch, 0);
        for (int t = 0; t < 6; ++t) EXPECT_EQ(sys->energy_weights->further[t], 7 + t);
        EXPECT_EQ(sys->ref_surface, rec.fit->cnstr_data->ref_surface);
        EXPECT_EQ(sys->use_ref_surface, 1);
        CNSTR_FIT_free_fit_system(&sys);
    }
    {
        // A record without weights or constraint lists sets up with none rather
        // than reading them.
        FitRecord rec;
        rec.Layout(3, 3, testsupport::UniformKnots(6, 3), testsupport::UniformKnots(6, 3));
        rec.fit->bndry_data->continuity[0] = 2;
        FIT_WEIGHT_INFO* weights = rec.fit->weights;
        rec.fit->weights = nullptr;
        FIT_CNSTR_DATA_INFO* lists = rec.fit->cnstr_data;
        rec.fit->cnstr_data = nullptr;
        BSURF_DATA* surface = nullptr;
        SRF_FIT_SYSTEM_INFO* sys = nullptr;
        ASSERT_EQ(CNSTR_FIT_setup_fit_system(rec.fit, &surface, &sys), 0);
        testsupport::Surface own(surface);
        EXPECT_EQ(sys->g1_weight, 0);
        EXPECT_EQ(sys->g2_weight, 0);
        EXPECT_EQ(sys->data_weight, 0);
        EXPECT_EQ(sys->ref_surface, nullptr);
        EXPECT_EQ(sys->use_ref_surface, 0);
        CNSTR_FIT_free_fit_system(&sys);
        ASSERT_EQ(CNSTR_FIT_setup_continuity_system(rec.fit, &surface, &sys), 0);
        EXPECT_EQ(sys->g1_weight, 0);
        EXPECT_EQ(sys->g2_weight, 0);
        EXPECT_EQ(sys->ref_surface, nullptr);
        CNSTR_FIT_free_fit_system(&sys);
        rec.fit->weights = weights;
        rec.fit->cnstr_data = lists;
    }
    // The size call-back of a 10 x 8 bicubic layout in the coupled layout.
    FitRecord rec;
    rec.Layout(3, 3, testsupport::UniformKnots(10, 3), testsupport::UniformKnots(8, 3));
    SRF_FIT_SYSTEM_INFO sys{};
    sys.num_rhs = 1;
    sys.fit_info = rec.fit;
    int n = 0, w = 0, r = 0;
    CNSTR_FIT_ask_srf_fit_system_info(&sys, &n, &w, &r);
    EXPECT_EQ(n, 240);
    EXPECT_EQ(w, 45);
    EXPECT_EQ(r, 1);
    // Nothing is written for a null record (nor for one without its fit
    // record or layout); a null output is skipped.
    SRF_FIT_SYSTEM_INFO no_fit{};
    no_fit.num_rhs = 3;
    SRF_LAYOUT_INFO* layout = rec.fit->layout;
    for (SRF_FIT_SYSTEM_INFO* unusable : {static_cast<SRF_FIT_SYSTEM_INFO*>(nullptr), &no_fit, &sys}) {
        rec.fit->layout = unusable == &sys ? nullptr : layout;
        n = w = r = -1;
        CNSTR_FIT_ask_srf_fit_system_info(unusable, &n, &w, &r);
        EXPECT_EQ(n, -1);
        EXPECT_EQ(w, -1);
        EXPECT_EQ(r, -1);
    }
    rec.fit->layout = layout;
    CNSTR_FIT_ask_srf_fit_system_info(&sys, nullptr, nullptr, nullptr);
}

TEST(ConstrainedSurfaceFit, SetUpRefusesSurfacesAndKnotsOfAnotherLayout) {
    testsupport::MemoryBalance balance;
    FitRecord rec;
    const auto k = testsupport::UniformKnots(6, 3);
    rec.Layout(3, 3, k, k);
    SRF_FIT_SYSTEM_INFO* sys = nullptr;
    // A given surface of 5 poles in v for a layout of 6.
    testsupport::Surface other(testsupport::MakeSurface(4, 4, k, testsupport::UniformKnots(5, 3),
                                                        std::vector<testsupport::P4>(30, {0, 0, 0, 1})));
    BSURF_DATA* given = other.get();
    EXPECT_EQ(CNSTR_FIT_setup_fit_system(rec.fit, &given, &sys), 2);
    EXPECT_EQ(sys, nullptr);
    // The fit refuses a missing record, table, set-up or apply call-back,
    // surface pointer, size or first term call-back, before any set-up.
    BSURF_DATA* unset = nullptr;
    CNSTR_FIT_FUN_INFO* table = rec.fit->fun_info;
    const auto fitting = [&](CNSTR_FIT_INFO* f, CNSTR_FIT_FUN_INFO* t, CNSTR_FIT_setup_fn_t setup,
                             CNSTR_FIT_apply_fn_t apply, BSURF_DATA** out) {
        return CNSTR_FIT_constrained_fitting(f, t, setup, apply, nullptr, CNSTR_FIT_free_fit_system, out);
    };
    EXPECT_EQ(fitting(nullptr, table, CNSTR_FIT_setup_fit_system, CNSTR_FIT_apply_solution, &unset), 2);
    EXPECT_EQ(fitting(rec.fit, nullptr, CNSTR_FIT_setup_fit_system, CNSTR_FIT_apply_solution, &unset), 2);
    EXPECT_EQ(fitting(rec.fit, table, nullptr, CNSTR_FIT_apply_solution, &unset), 2);
    EXPECT_EQ(fitting(rec.fit, table, CNSTR_FIT_setup_fit_system, nullptr, &unset), 2);
    EXPECT_EQ(fitting(rec.fit, table, CNSTR_FIT_setup_fit_system, CNSTR_FIT_apply_solution, nullptr), 2);
    CNSTR_FIT_FUN_INFO no_size = *table, no_term = *table;
    no_size.size_cb = nullptr;
    no_term.term_a = nullptr;
    EXPECT_EQ(fitting(rec.fit, &no_size, CNSTR_FIT_setup_fit_system, CNSTR_FIT_apply_solution, &unset), 2);
    EXPECT_EQ(fitting(rec.fit, &no_term, CNSTR_FIT_setup_fit_system, CNSTR_FIT_apply_solution, &unset), 2);
    EXPECT_EQ(unset, nullptr);
    // Freeing no system is no fault.
    SRF_FIT_SYSTEM_INFO* no_system = nullptr;
    CNSTR_FIT_free_fit_system(&no_system);
    CNSTR_FIT_free_fit_system(nullptr);
    // A given surface differing from the layout in one closure, order or pole count.
    BSURF_DATA* made = nullptr;
    ASSERT_EQ(CNSTR_FIT_setup_fit_system(rec.fit, &made, &sys), 0);
    CNSTR_FIT_free_fit_system(&sys);
    testsupport::Surface own_made(made);
    for (std::int32_t* field : {&made->closure_u, &made->closure_v, &made->order_u, &made->order_v,
                                &made->num_poles_u, &made->num_poles_v}) {
        *field += 1;
        EXPECT_EQ(CNSTR_FIT_setup_fit_system(rec.fit, &made, &sys), 2);
        EXPECT_EQ(sys, nullptr);
        *field -= 1;
    }
    // The continuity set-up needs the surface to exist (its terms read it).
    BSURF_DATA* no_surface = nullptr;
    EXPECT_EQ(CNSTR_FIT_setup_continuity_system(rec.fit, &no_surface, &sys), 2);
    EXPECT_EQ(CNSTR_FIT_setup_continuity_system(rec.fit, nullptr, &sys), 2);
    EXPECT_EQ(CNSTR_FIT_setup_continuity_system(nullptr, &made, &sys), 2);
    EXPECT_EQ(CNSTR_FIT_setup_continuity_system(rec.fit, &made, nullptr), 2);
    EXPECT_EQ(sys, nullptr);
    // A layout of no poles in u, its knot count consistent, makes no surface.
    FitRecord no_poles;
    no_poles.Layout(3, 3, {0, 0, 0, 0}, k);
    BSURF_DATA* not_made = nullptr;
    EXPECT_EQ(CNSTR_FIT_setup_fit_system(no_poles.fit, &not_made, &sys), 2);
    EXPECT_EQ(not_made, nullptr);
    // A new surface needs order + pole count knots in the layout.
    rec.fit->layout->num_knots_v -= 1;
    BSURF_DATA* none = nullptr;
    EXPECT_EQ(CNSTR_FIT_setup_fit_system(rec.fit, &none, &sys), 2);
    EXPECT_EQ(none, nullptr);
    rec.fit->layout->num_knots_v += 1;
    // A fixed pole outside the layout's 6 x 6 poles, on either side in either direction.
    const int outside[][2] = {{6, 0}, {-1, 0}, {0, 6}, {0, -1}};
    for (const auto& ij : outside) {
        rec.Fixed({ij[0]}, {ij[1]}, {1}, {1}, {1});
        EXPECT_EQ(CNSTR_FIT_setup_fit_system(rec.fit, &none, &sys), 2) << ij[0] << " " << ij[1];
        EXPECT_EQ(none, nullptr);
    }
    // Nothing to set up from or into.
    BSURF_DATA* empty = nullptr;
    EXPECT_EQ(CNSTR_FIT_setup_fit_system(nullptr, &empty, &sys), 2);
    EXPECT_EQ(CNSTR_FIT_setup_fit_system(rec.fit, nullptr, &sys), 2);
    EXPECT_EQ(CNSTR_FIT_setup_fit_system(rec.fit, &empty, nullptr), 2);
    SRF_LAYOUT_INFO* layout = rec.fit->layout;
    rec.fit->layout = nullptr;
    EXPECT_EQ(CNSTR_FIT_setup_fit_system(rec.fit, &empty, &sys), 2);
    rec.fit->layout = layout;
    EXPECT_EQ(empty, nullptr);
    EXPECT_EQ(sys, nullptr);
}

// A new surface starts at the origin with the fixed poles in their places.
TEST(ConstrainedSurfaceFit, NewSurfaceHoldsTheFixedPoles) {
    testsupport::MemoryBalance balance;
    FitRecord rec;
    const auto k = testsupport::UniformKnots(6, 3);
    rec.Layout(3, 3, k, k);
    rec.Fixed({2}, {1}, {1}, {2}, {3});
    BSURF_DATA* surface = nullptr;
    SRF_FIT_SYSTEM_INFO* sys = nullptr;
    ASSERT_EQ(CNSTR_FIT_setup_fit_system(rec.fit, &surface, &sys), 0);
    testsupport::Surface own(surface);
    const double* fixed = surface->poles[1] + 4 * 2;
    EXPECT_EQ(std::vector<double>(fixed, fixed + 4), (std::vector<double>{1, 2, 3, 1}));
    const double* other = surface->poles[1] + 4 * 1;
    EXPECT_EQ(std::vector<double>(other, other + 4), (std::vector<double>{0, 0, 0, 1}));
    CNSTR_FIT_free_fit_system(&sys);
    // The layout's orders, pole counts and closures, each in its own direction.
    FitRecord shaped;
    shaped.Layout(3, 2, testsupport::UniformKnots(6, 3), testsupport::UniformKnots(5, 2));
    shaped.fit->layout->closed_u = 1;
    BSURF_DATA* made = nullptr;
    ASSERT_EQ(CNSTR_FIT_setup_fit_system(shaped.fit, &made, &sys), 0);
    testsupport::Surface own_made(made);
    EXPECT_EQ(made->order_u, 4);
    EXPECT_EQ(made->order_v, 3);
    EXPECT_EQ(made->num_poles_u, 6);
    EXPECT_EQ(made->num_poles_v, 5);
    EXPECT_EQ(made->closure_u, 1);
    EXPECT_EQ(made->closure_v, 0);
    CNSTR_FIT_free_fit_system(&sys);
}

TEST(ConstrainedSurfaceFit, SplitsPointsOntoBoundariesOnce) {
    testsupport::MemoryBalance balance;
    FitRecord rec;
    const auto k = testsupport::UniformKnots(6, 3);
    rec.Layout(3, 3, k, k);
    const double tol[3] = {1e-3, 1, 1};
    rec.fit->fit_data->points = testsupport::FitPoints({{5e-7, 0.0, {1, 2, 3}, {}, {tol[0], tol[1], tol[2]}},
                                                        {0.5, 0.5, {4, 5, 6}, {}, {tol[0], tol[1], tol[2]}},
                                                        {1.0, 0.3, {7, 8, 9}, {}, {tol[0], tol[1], tol[2]}}});
    rec.fit->fit_data->points->flags[2] = 0;
    BNDRY_DATA_INFO* b = rec.fit->bndry_data;
    // Without any continuity too: position is assessed on the sets.
    ASSERT_EQ(CNSTR_FIT_split_data_points(rec.fit), 0);
    ASSERT_NE(b->bndry_points[0], nullptr);
    EXPECT_EQ(b->bndry_points[0]->num_points, 1);
    EXPECT_EQ(b->bndry_points[2]->num_points, 1);  // the corner point in both
    EXPECT_EQ(b->bndry_points[1]->num_points, 1);
    EXPECT_EQ(b->bndry_points[3], nullptr);
    ASSERT_NE(b->interior_points, nullptr);
    EXPECT_EQ(b->interior_points->num_points, 1);
    EXPECT_EQ(b->interior_points->coords[0][0], 4.0);
    EXPECT_EQ(b->bndry_points[1]->coords[21][0], 1e-3);  // every row copied
    EXPECT_EQ(b->bndry_points[1]->flags[0], 0);  // the point's flag with it
    EXPECT_EQ(b->interior_points->flags[0], 1);
    DATA_POINT_INFO* first = b->bndry_points[0];
    ASSERT_EQ(CNSTR_FIT_split_data_points(rec.fit), 0);
    EXPECT_EQ(b->bndry_points[0], first) << "split again";
}

// Points are split only while none of the five sets exists; the knot vectors
// give the boundaries, and a missing one fails the split.
TEST(ConstrainedSurfaceFit, SplitNeedsKnotsAndNoSetsYet) {
    testsupport::MemoryBalance balance;
    const auto k = testsupport::UniformKnots(6, 3);
    const double tol[3] = {1e-3, 1, 1};
    const std::vector<testsupport::WallPoint> points = {{0.0, 0.5, {1, 2, 3}, {}, {tol[0], tol[1], tol[2]}},
                                                        {0.5, 0.5, {4, 5, 6}, {}, {tol[0], tol[1], tol[2]}}};
    EXPECT_EQ(CNSTR_FIT_split_data_points(nullptr), 2);
    for (int existing = 0; existing < 5; ++existing) {
        FitRecord rec;
        rec.Layout(3, 3, k, k);
        rec.fit->fit_data->points = testsupport::FitPoints(points);
        BNDRY_DATA_INFO* b = rec.fit->bndry_data;
        DATA_POINT_INFO*& set = existing < 4 ? b->bndry_points[existing] : b->interior_points;
        set = FFU_construct_data_point_info(24, 5, 1);
        DATA_POINT_INFO* kept = set;
        ASSERT_EQ(CNSTR_FIT_split_data_points(rec.fit), 0) << existing;
        EXPECT_EQ(set, kept) << existing;
        for (int other = 0; other < 5; ++other) {
            if (other != existing) {
                EXPECT_EQ(other < 4 ? b->bndry_points[other] : b->interior_points, nullptr) << existing << other;
            }
        }
    }
    // No layout, a knot vector missing or of fewer than two knots: 2, nothing split.
    for (int missing = 0; missing < 5; ++missing) {
        FitRecord rec;
        rec.Layout(3, 3, k, k);
        rec.fit->fit_data->points = testsupport::FitPoints(points);
        SRF_LAYOUT_INFO* l = rec.fit->layout;
        const SRF_LAYOUT_INFO kept = *l;
        switch (missing) {
        case 0: rec.fit->layout = nullptr; break;
        case 1: l->knots_u = nullptr; break;
        case 2: l->knots_v = nullptr; break;
        case 3: l->num_knots_u = 1; break;
        default: l->num_knots_v = 1;
        }
        EXPECT_EQ(CNSTR_FIT_split_data_points(rec.fit), 2) << missing;
        EXPECT_EQ(rec.fit->bndry_data->interior_points, nullptr) << missing;
        EXPECT_EQ(rec.fit->bndry_data->bndry_points[0], nullptr) << missing;
        rec.fit->layout = l;
        *l = kept;
    }
    // Without boundary data there is nowhere to split to; points without their
    // v row cannot be placed.
    {
        FitRecord rec;
        rec.Layout(3, 3, k, k);
        rec.fit->fit_data->points = testsupport::FitPoints(points);
        BNDRY_DATA_INFO* b = rec.fit->bndry_data;
        rec.fit->bndry_data = nullptr;
        EXPECT_EQ(CNSTR_FIT_split_data_points(rec.fit), 2);
        rec.fit->bndry_data = b;
        FFU_destruct_data_point_info(1, &rec.fit->fit_data->points);
        rec.fit->fit_data->points = FFU_construct_data_point_info(24, 1, 1);
        rec.fit->fit_data->points->params[0][0] = 0.0;
        ASSERT_EQ(CNSTR_FIT_split_data_points(rec.fit), 0);
        EXPECT_EQ(b->bndry_points[0], nullptr);
        EXPECT_EQ(b->interior_points, nullptr);
    }
}

TEST(ConstrainedSurfaceFit, SolutionSizeIsCheckedFromVersion75AgainstAllTheGeometry) {
    testsupport::MemoryBalance balance;
    FitRecord rec;
    const auto k = testsupport::UniformKnots(4, 3);
    rec.Layout(3, 3, k, k);
    rec.fit->fit_data->points = testsupport::FitPoints({{0.5, 0.5, {1, -2, 0.5}, {}, {0, 0, 0}}});
    testsupport::Surface s(testsupport::MakeSurface(4, 4, k, k, std::vector<testsupport::P4>(16, {0, 0, 0, 1})));
    BSURF_DATA* surface = s.get();
    std::vector<double> big(48, 199.0);  // within 100 times the data range
    double* rows[1] = {big.data()};
    {
        testsupport::FittingVersion v(74);
        ASSERT_EQ(CNSTR_FIT_apply_solution(rec.fit, rows, &surface), 0);
        EXPECT_EQ(surface->poles[3][4 * 3 + 2], 199.0);
        std::vector<double> bigger(48, 2000.0);  // 1000 times
        rows[0] = bigger.data();
        ASSERT_EQ(CNSTR_FIT_apply_solution(rec.fit, rows, &surface), 0);
        rows[0] = big.data();
        ASSERT_EQ(CNSTR_FIT_apply_solution(rec.fit, rows, &surface), 0);
    }
    testsupport::FittingVersion v(75);
    std::vector<double> bigger(48, 2000.0);
    rows[0] = bigger.data();
    EXPECT_EQ(CNSTR_FIT_apply_solution(rec.fit, rows, &surface), 2);
    EXPECT_EQ(surface->poles[3][4 * 3 + 2], 199.0) << "poles changed by a refused solution";
    rows[0] = big.data();
    ASSERT_EQ(CNSTR_FIT_apply_solution(rec.fit, rows, &surface), 0) << "the data's largest coordinate is |-2|";
    std::vector<double> below(48, 199.0);  // the bound holds in absolute value
    below[47] = -2000.0;
    rows[0] = below.data();
    EXPECT_EQ(CNSTR_FIT_apply_solution(rec.fit, rows, &surface), 2);
    FIT_CNSTR_DATA_INFO* lists = rec.fit->cnstr_data;  // no constraint lists: the data alone bound
    rec.fit->cnstr_data = nullptr;
    EXPECT_EQ(CNSTR_FIT_apply_solution(rec.fit, rows, &surface), 2);
    rec.fit->cnstr_data = lists;
    EXPECT_EQ(CNSTR_FIT_check_solution_size(nullptr, below.data()), 2);
    EXPECT_EQ(CNSTR_FIT_check_solution_size(rec.fit, nullptr), 2);
    EXPECT_EQ(CNSTR_FIT_copy_solution_to_poles(nullptr, big.data(), surface), 2);
    EXPECT_EQ(CNSTR_FIT_copy_solution_to_poles(rec.fit, nullptr, surface), 2);
    EXPECT_EQ(CNSTR_FIT_copy_solution_to_poles(rec.fit, big.data(), nullptr), 2);
    EXPECT_EQ(CNSTR_FIT_apply_solution(nullptr, rows, &surface), 2);
    EXPECT_EQ(CNSTR_FIT_apply_solution(rec.fit, nullptr, &surface), 2);
    EXPECT_EQ(CNSTR_FIT_apply_solution(rec.fit, rows, nullptr), 2);
    BSURF_DATA* no_surface = nullptr;
    EXPECT_EQ(CNSTR_FIT_apply_solution(rec.fit, rows, &no_surface), 2);
    SRF_LAYOUT_INFO* layout = rec.fit->layout;
    rec.fit->layout = nullptr;
    EXPECT_EQ(CNSTR_FIT_check_solution_size(rec.fit, big.data()), 2);
    EXPECT_EQ(CNSTR_FIT_copy_solution_to_poles(rec.fit, big.data(), surface), 2);
    rec.fit->layout = layout;
    for (std::int32_t* count : {&surface->num_poles_u, &surface->num_poles_v}) {
        *count -= 1;  // a surface of another layout takes no solution of this one
        EXPECT_EQ(CNSTR_FIT_copy_solution_to_poles(rec.fit, big.data(), surface), 2);
        *count += 1;
    }
    EXPECT_EQ(surface->poles[3][4 * 3 + 2], 199.0);
    // Without data points, the constraint lists' positions bound the solution:
    // a fit driven by fixed poles alone is no failure.
    FFU_destruct_data_point_info(1, &rec.fit->fit_data->points);
    rec.fit->fit_data->points = nullptr;
    std::vector<double> any(48, 5.0);
    rows[0] = any.data();
    ASSERT_EQ(CNSTR_FIT_apply_solution(rec.fit, rows, &surface), 0);  // nothing known: no bound
    EXPECT_EQ(surface->poles[3][4 * 3 + 2], 5.0);
    rec.Fixed({0}, {0}, {50}, {0}, {0});
    std::vector<double> moderate(48, 4000.0);
    rows[0] = moderate.data();
    EXPECT_EQ(CNSTR_FIT_apply_solution(rec.fit, rows, &surface), 0);
    std::vector<double> far(48, 6000.0);
    rows[0] = far.data();
    EXPECT_EQ(CNSTR_FIT_apply_solution(rec.fit, rows, &surface), 2);
    // So do the reference surface's poles, in absolute value.
    rec.Fixed({}, {}, {}, {}, {});
    std::vector<testsupport::P4> ref(16, {0, 0, 0, 1});
    ref[9] = {0, -70, 0, 1};
    rec.fit->cnstr_data->ref_surface = testsupport::MakeSurface(4, 4, k, k, ref);
    EXPECT_EQ(CNSTR_FIT_apply_solution(rec.fit, rows, &surface), 0);
    std::vector<double> farther(48, 8000.0);
    rows[0] = farther.data();
    EXPECT_EQ(CNSTR_FIT_apply_solution(rec.fit, rows, &surface), 2);
    FIT_DATA_INFO* data = rec.fit->fit_data;  // nor does a record without its data sub-record
    rec.fit->fit_data = nullptr;
    EXPECT_EQ(CNSTR_FIT_apply_solution(rec.fit, rows, &surface), 2);
    rec.fit->fit_data = data;
    // A coordinate that is no number lifts no bound.
    rec.Fixed({1}, {1}, {std::numeric_limits<double>::infinity()}, {0}, {0});
    EXPECT_EQ(CNSTR_FIT_apply_solution(rec.fit, rows, &surface), 2);
}

// Iterative fits over counting call-backs: each fit makes a new surface
// when the working one is null; the termination drops the working surface
// every iteration (as the rebuild does between layouts) and stops at
// `stop_at` with `stop_flag`; the fit fails at `fail_at`.
struct Script {
    int fits = 0, terminations = 0, refinements = 0;
    int stop_at = 1000000, stop_flag = 1, fail_at = 1000000;
    bool drop = false;
    BSURF_DATA* last_completed = nullptr;
    std::string steps;  // the call-backs after each termination, in order
    int discont_status = 0;
};
Script* g_script = nullptr;
int ScriptFit(CNSTR_FIT_INFO*, BSURF_DATA** surface) {
    ++g_script->fits;
    if (!*surface) *surface = FFU_create_empty_BSURF_DATA(2, 2, 2, 2, 0, 0);
    if (g_script->fits == g_script->fail_at) return 7;
    g_script->last_completed = *surface;
    return 0;
}
int ScriptTerm(void*, int iteration, BSURF_DATA** surface, CNSTR_FIT_INFO*, int* stop) {
    ++g_script->terminations;
    if (iteration >= g_script->stop_at) *stop = g_script->stop_flag;
    if (g_script->drop && *stop == 0) *surface = nullptr;  // left to the out pointer
    return 0;
}
int ScriptRefine(void*, int, BSURF_DATA**, CNSTR_FIT_INFO*) {
    ++g_script->refinements;
    g_script->steps += "r";
    return 0;
}
int ScriptRefine2(void*, int, BSURF_DATA**, CNSTR_FIT_INFO*) {
    ++g_script->refinements;
    g_script->steps += "R";
    return 0;
}
int ScriptDiscont1(void*, int, BSURF_DATA**, CNSTR_FIT_INFO*) {
    g_script->steps += "d1";
    return 0;
}
int ScriptDiscont2(void*, int, BSURF_DATA**, CNSTR_FIT_INFO*) {
    g_script->steps += "d2";
    return g_script->discont_status;
}

TEST(ConstrainedSurfaceFit, IterativeFitKeepsTheLastCompletedSurfaceAndStops) {
    testsupport::MemoryBalance balance;
    FitRecord rec;
    ITERATIVE_CNSTR_FIT_CB_INFO cb{};
    cb.fit_fn = ScriptFit;
    cb.term_fn = ScriptTerm;
    cb.refine_fn_1 = ScriptRefine;
    cb.refine_fn_2 = ScriptRefine2;
    BSURF_DATA* out = nullptr;
    {
        // Stop flag 1 at the third fit ends it there, before that iteration's refinements.
        Script s;
        s.stop_at = 3;
        g_script = &s;
        ASSERT_EQ(CNSTR_FIT_iterative_cnstr_fit(rec.fit, &cb, &out), 0);
        EXPECT_EQ(s.fits, 3);
        EXPECT_EQ(s.steps, "rRrR");
        ev4350(out);
    }
    {
        // Stop flag 2 at the third fit: that iteration's refinements run, no further fit.
        Script s;
        s.stop_at = 3;
        s.stop_flag = 2;
        g_script = &s;
        ASSERT_EQ(CNSTR_FIT_iterative_cnstr_fit(rec.fit, &cb, &out), 0);
        EXPECT_EQ(s.fits, 3);
        EXPECT_EQ(s.refinements, 6);
        ev4350(out);
    }
    {
        // A dropped working surface stays in the out pointer; when the next
        // fit fails, the out pointer still holds it (not a freed one), and the
        // surface begun by the failed fit is freed.
        Script s;
        s.drop = true;
        s.fail_at = 4;
        g_script = &s;
        EXPECT_EQ(CNSTR_FIT_iterative_cnstr_fit(rec.fit, &cb, &out), 7);
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(out, s.last_completed);
        EXPECT_EQ(out->num_poles_u, 2);  // alive
        ev4350(out);
    }
    {
        // A termination that never stops is cut off, the last surface kept.
        Script s;
        g_script = &s;
        EXPECT_EQ(CNSTR_FIT_iterative_cnstr_fit(rec.fit, &cb, &out), 2);
        EXPECT_EQ(s.fits, CNSTR_FIT_MAX_ITERATIONS);
        EXPECT_EQ(out, s.last_completed);
        ev4350(out);
    }
    {
        // The discontinuity call-backs run first, each pair in order; a
        // failing one ends the fit with its status, the surface kept.
        cb.discont_fn_1 = ScriptDiscont1;
        cb.discont_fn_2 = ScriptDiscont2;
        Script s;
        s.stop_at = 2;
        s.stop_flag = 2;
        g_script = &s;
        ASSERT_EQ(CNSTR_FIT_iterative_cnstr_fit(rec.fit, &cb, &out), 0);
        EXPECT_EQ(s.steps, "d1d2rRd1d2rR");
        ev4350(out);
        Script failing;
        failing.discont_status = 5;
        g_script = &failing;
        EXPECT_EQ(CNSTR_FIT_iterative_cnstr_fit(rec.fit, &cb, &out), 5);
        EXPECT_EQ(failing.steps, "d1d2");
        EXPECT_EQ(out, failing.last_completed);
        ev4350(out);
        // Without the first refinement the first discontinuity call-back
        // suffices, and the second refinement does not run.
        cb.refine_fn_1 = nullptr;
        Script only_discont;
        g_script = &only_discont;
        only_discont.stop_at = 2;
        only_discont.stop_flag = 2;
        EXPECT_EQ(CNSTR_FIT_iterative_cnstr_fit(rec.fit, &cb, &out), 0);
        EXPECT_EQ(only_discont.steps, "d1d2d1d2");
        ev4350(out);
        cb.discont_fn_1 = nullptr;
        cb.discont_fn_2 = nullptr;
    }
    EXPECT_EQ(CNSTR_FIT_iterative_cnstr_fit(rec.fit, &cb, &out), 2);
    // No record, call-backs or output, no fit or termination call-back: 2 before any fit.
    Script none;
    g_script = &none;
    cb.refine_fn_1 = ScriptRefine;
    EXPECT_EQ(CNSTR_FIT_iterative_cnstr_fit(nullptr, &cb, &out), 2);
    EXPECT_EQ(CNSTR_FIT_iterative_cnstr_fit(rec.fit, nullptr, &out), 2);
    EXPECT_EQ(CNSTR_FIT_iterative_cnstr_fit(rec.fit, &cb, nullptr), 2);
    ITERATIVE_CNSTR_FIT_CB_INFO no_fit = cb, no_term = cb;
    no_fit.fit_fn = nullptr;
    no_term.term_fn = nullptr;
    EXPECT_EQ(CNSTR_FIT_iterative_cnstr_fit(rec.fit, &no_fit, &out), 2);
    EXPECT_EQ(CNSTR_FIT_iterative_cnstr_fit(rec.fit, &no_term, &out), 2);
    EXPECT_EQ(none.fits, 0);
}

TEST(ConstrainedSurfaceFit, DestructorReleasesEverythingAndNullsEveryPointer) {
    testsupport::MemoryBalance balance;
    auto* fit = static_cast<CNSTR_FIT_INFO*>(SM_calloc(1, sizeof(CNSTR_FIT_INFO)));
    {
        testsupport::FitRecord rec;
        const auto k = testsupport::UniformKnots(5, 3);
        rec.Layout(3, 3, k, k);
        rec.Fixed({0, 1}, {0, 0}, {1, 2}, {0, 0}, {0, 0});
        rec.fit->fit_data->points = BoundaryPoints(Wall().get(), 5);
        rec.fit->bndry_data->continuity[0] = 1;
        ASSERT_EQ(CNSTR_FIT_split_data_points(rec.fit), 0);
        rec.fit->bndry_crvs->num_crvs[0] = 1;
        rec.fit->bndry_crvs->crvs[0] = static_cast<BCURVE_DATA**>(SM_calloc(1, sizeof(BCURVE_DATA*)));
        rec.fit->bndry_crvs->crvs[0][0] = BCEV_alloc_bcurve_data(4, 4, 0);
        rec.fit->extra = SM_calloc(1, 64);
        *fit = *rec.fit;
        *rec.fit = CNSTR_FIT_INFO{};  // the copy owns the sub-records now
    }
    CNSTR_FIT_destruct_cnstr_fit_info(fit);
    EXPECT_EQ(fit->layout, nullptr);
    EXPECT_EQ(fit->fit_data, nullptr);
    EXPECT_EQ(fit->bndry_data, nullptr);
    EXPECT_EQ(fit->cnstr_data, nullptr);
    EXPECT_EQ(fit->bndry_crvs, nullptr);
    EXPECT_EQ(fit->extra, nullptr);
    CNSTR_FIT_destruct_cnstr_fit_info(fit);  // a second call finds nothing to free
    SM_free(fit);
    CNSTR_FIT_construct_sub_records(nullptr);  // a null record is passed by
    CNSTR_FIT_destruct_cnstr_fit_info(nullptr);
}

}  // namespace
