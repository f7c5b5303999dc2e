// The rebuild's constraint rows: rows that fill the system beside corner
// twists keep their fixing rows (and the fit holds the fixed poles), the
// boundary-curvature rows difference inward at the min side and outward at
// the max side (pinned on a cylinder), the blocked and row-by-row band solves
// agree, and corner rows leave covered corners out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "calculus/surface.h"
#include "numera/dgeom.h"
#include "numera/vector.h"
#include "numerics/cnstr_fit.h"
#include "numerics/ffm_records.h"
#include "numerics/ffm_solvers.h"
#include "numerics/ffu_records.h"
#include "numerics/ffu_wall.h"
#include "numerics/rebuild.h"
#include "solidops/fit_energy.h"
#include "testsupport/evaluator_memory.h"
#include "testsupport/fit_problem.h"
#include "testsupport/fitting.h"
#include "testsupport/kernel.h"
#include "testsupport/records.h"
#include "rebuild_fixture.h"

namespace {

using Orvo::Math::Cross;
using Orvo::Math::Dot;
using Orvo::Math::Norm;
using Orvo::Math::Unit;
using testsupport::FitRecord;

using rebuildfixture::Patch;
using testsupport::UnknownColumn;

TEST(RebuildRows, FixingRowsStayWhenTwistRowsFillTheSystem) {
    testsupport::MemoryBalance balance;
    auto source = Patch();
    const double tol[3] = {1e-3, 0.1, 0.05};
    testsupport::RebuildProblem problem(source.get(), 2, 8, tol);
    CNSTR_FIT_INFO* fit = problem.record.fit;
    problem.record.Layout(3, 3, {0, 0, 0, 0, 1, 1, 1, 1}, {0, 0, 0, 0, 1, 1, 1, 1});
    for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 2; ++b) fit->bndry_data->twist[a][b] = 1;
    problem.record.Fixed({1, 2}, {1, 2}, {0, 0}, {0, 0}, {0, 0});
    // Twenty surface points on the source: more rows than free unknowns.
    std::vector<double> pu, pv, px, py, pz;
    for (int m = 0; m < 20; ++m) {
        const double uv[2] = {0.1 + 0.2 * (m % 5), 0.12 + 0.25 * (m / 5)};
        SRF_VALUE val;
        ev4300(source.get(), SRF_REQ_ALL, uv, &val);
        pu.push_back(uv[0]), pv.push_back(uv[1]);
        px.push_back(val.position[0]), py.push_back(val.position[1]), pz.push_back(val.position[2]);
    }
    FIT_CNSTR_DATA_INFO* L = fit->cnstr_data;
    L->num_pnts = 20;
    L->pnt_u = testsupport::HostCopy(pu), L->pnt_v = testsupport::HostCopy(pv);
    L->pnt_x = testsupport::HostCopy(px), L->pnt_y = testsupport::HostCopy(py), L->pnt_z = testsupport::HostCopy(pz);

    BSURF_DATA* surface = FFU_copy_a_BSURF_DATA(source.get());
    SRF_FIT_SYSTEM_INFO* sys = nullptr;
    ASSERT_EQ(CNSTR_FIT_setup_fit_system(fit, &surface, &sys), 0);
    LINEAR_SYSTEM_INFO* C = nullptr;
    int n_fix = 0;
    ASSERT_EQ(REBUILD_setup_constraint_matrix(sys, &C, &n_fix), 0);
    ASSERT_NE(C, nullptr);
    EXPECT_EQ(n_fix, 6);
    EXPECT_GT(C->num_rows, C->num_columns) << "twist rows beyond the free unknowns";
    // The last six rows fix poles (1, 1) and (2, 2): one coefficient 1 each.
    for (int row = C->num_rows - 6; row < C->num_rows; ++row) {
        int ones = 0, others = 0;
        for (int k = 0; k < C->num_columns; ++k) (C->matrix[row][k] == 1.0 ? ones : others) += C->matrix[row][k] != 0.0;
        EXPECT_EQ(ones, 1) << row;
        EXPECT_EQ(others, 0) << row;
    }
    // Every row holds on the source (its data are the source's).
    for (double r : testsupport::ConstraintResiduals(C, sys, source.get())) EXPECT_NEAR(r, 0.0, 1e-8);
    FFU_destruct_linear_system(C);
    CNSTR_FIT_free_fit_system(&sys);

    // The fit holds the fixed poles although the rows outnumber the unknowns.
    ASSERT_EQ(CNSTR_FIT_cnstr_srf_fit(fit, &surface), 0);
    for (int p : {1, 2})
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(surface->poles[p][4 * p + c], source->poles[p][4 * p + c], 1e-9);
    // Fixed at a value the other rows contradict: the fit fails, or it holds
    // the fixed pole; it never drops the fixing rows and reports success.
    surface->poles[1][4 * 1 + 2] += 0.01;
    const double held = surface->poles[1][4 * 1 + 2];
    if (CNSTR_FIT_cnstr_srf_fit(fit, &surface) == 0) {
        EXPECT_NEAR(surface->poles[1][4 * 1 + 2], held, 1e-9);
    }
    ev4350(surface);
}

// A twist row at each corner of a G2 patch whatever its size: on the patch
// scaled by 1e6 (|Su + Sv| about 1e6, the diagonal's tangent coordinates
// about 1e-6) as on the patch itself, and each row holds on the source.
TEST(RebuildRows, TwistRowsAtEverySize) {
    testsupport::MemoryBalance balance;
    for (const double scale : {1.0, 1e6}) {
        SCOPED_TRACE(scale);
        auto source = Patch();
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i)
                for (int c = 0; c < 3; ++c) source->poles[j][4 * i + c] *= scale;
        const double tol[3] = {1e-3, 0.1, 0.05};
        testsupport::RebuildProblem problem(source.get(), 2, 8, tol);
        CNSTR_FIT_INFO* fit = problem.record.fit;
        problem.record.Layout(3, 3, {0, 0, 0, 0, 1, 1, 1, 1}, {0, 0, 0, 0, 1, 1, 1, 1});
        for (int a = 0; a < 2; ++a)
            for (int b = 0; b < 2; ++b) fit->bndry_data->twist[a][b] = 1;
        fit->bndry_data->no_bndry_rows = 1;  // the twist rows alone
        BSURF_DATA* surface = FFU_copy_a_BSURF_DATA(source.get());
        SRF_FIT_SYSTEM_INFO* sys = nullptr;
        ASSERT_EQ(CNSTR_FIT_setup_fit_system(fit, &surface, &sys), 0);
        LINEAR_SYSTEM_INFO* C = nullptr;
        int n_fix = -1;
        ASSERT_EQ(REBUILD_setup_constraint_matrix(sys, &C, &n_fix), 0);
        ASSERT_NE(C, nullptr);
        EXPECT_EQ(C->num_rows, 4);
        for (double r : testsupport::ConstraintResiduals(C, sys, source.get())) EXPECT_NEAR(r, 0.0, 1e-8 * scale);
        FFU_destruct_linear_system(C);
        CNSTR_FIT_free_fit_system(&sys);
        ev4350(surface);
    }
}

// The twist switch: off without a G1 weight; with one, below fitting version
// 40 on whatever the continuities, from 40 on only when two adjacent
// boundaries both ask for continuity. A corner gets its row when one of its
// two boundaries asks for G2 (boundaries u min, u max, v min, v max) and its
// own twist flag is set, its data point has a wall normal (either way round)
// and a pole of its support is free; where both boundaries ask for G2 the
// first one's data point serves. A flat sheet's twist rows aim at 0. Without
// a current surface or a boundary's data points, or with a wall tag naming no
// body, the set-up fails; so it does, at the one corner (u max, v min), where
// the surface's diagonal Su + Sv is not above the length tolerance (the patch
// shrunk by 1e-6, the wall's derivatives of full size), where the diagonal has
// a wall metric I_w not above the number tolerance (1e-12: the wall's tangent
// plane almost across it), where the wall derivatives of a boundary without a
// wall body span no plane (1e-6 apart), and where the target overflows (a wall
// bent 1e308 along its normal). The twist rows alone (no boundary rows) in
// the separate layout fail too.
TEST(RebuildRows, TwistSwitchAndTheCornersItReaches) {
    testsupport::MemoryBalance balance;
    enum Change {
        kNone,
        kOneCorner,
        kZeroNormal,
        kTurnedNormal,
        kAllFixed,
        kNoSurface,
        kNoPoints,
        kZeroNormalSecond,
        kNoWallBody,
        kFlatSheet,
        kZeroDiagonal,
        kTinyWallMetric,
        kParallelWallDerivatives,
        kOverflowingTarget,
        kSeparateLayout
    };
    struct Case {
        double g1;  // 0: the record's G1 weight set to 0
        int version;
        int continuity[4];
        Change change;
        int status, rows;
    } const cases[] = {
        {0.0, 50, {2, 2, 2, 2}, kNone, 0, 0},          {1.0, 50, {2, 2, 2, 2}, kNone, 0, 4},
        {1.0, 50, {2, 2, 0, 0}, kNone, 0, 0},          {1.0, 30, {2, 2, 0, 0}, kNone, 0, 4},
        {1.0, 50, {2, 0, 2, 0}, kNone, 0, 3},          {1.0, 50, {2, 0, 1, 0}, kNone, 0, 2},
        {1.0, 50, {1, 0, 1, 0}, kNone, 0, 0},          {1.0, 50, {2, 2, 2, 2}, kOneCorner, 0, 1},
        {1.0, 50, {2, 2, 2, 2}, kZeroNormal, 0, 3},    {1.0, 50, {2, 2, 2, 2}, kTurnedNormal, 0, 4},
        {1.0, 50, {2, 2, 2, 2}, kAllFixed, 0, 16 * 3}, {1.0, 50, {2, 2, 2, 2}, kNoSurface, -2, 0},
        {1.0, 50, {2, 2, 2, 2}, kNoPoints, -2, 0},     {1.0, 50, {2, 2, 2, 2}, kZeroNormalSecond, 0, 4},
        {1.0, 50, {2, 2, 2, 2}, kNoWallBody, -2, 0},   {1.0, 50, {2, 2, 2, 2}, kFlatSheet, 0, 4},
        {1.0, 50, {2, 2, 2, 2}, kZeroDiagonal, -2, 0}, {1.0, 50, {2, 2, 2, 2}, kTinyWallMetric, -2, 0},
        {1.0, 50, {2, 2, 2, 2}, kParallelWallDerivatives, -2, 0},
        {1.0, 50, {2, 2, 2, 2}, kOverflowingTarget, -2, 0},
        {1.0, 50, {2, 2, 2, 2}, kSeparateLayout, -2, 0},
    };
    auto shaped = Patch();
    std::vector<testsupport::P4> plane;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) plane.push_back({double(i), double(j) + 0.1 * i, 0.0, 1.0});
    testsupport::Surface flat(testsupport::MakeSurface(4, 4, {0, 0, 0, 0, 1, 1, 1, 1}, {0, 0, 0, 0, 1, 1, 1, 1}, plane));
    auto tiny = Patch();
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            for (int c = 0; c < 3; ++c) tiny->poles[j][4 * i + c] *= 1e-6;
    // The shaped patch at the corner (u max, v min): its derivatives, and the
    // unit diagonal t with two unit vectors across it.
    SRF_VALUE at{};
    const double corner[2] = {1.0, 0.0};
    ev4300(shaped.get(), SRF_REQ_ALL, corner, &at);
    double t[3], e1[3], e2[3];
    for (int c = 0; c < 3; ++c) t[c] = at.su[c] + at.sv[c];
    Unit(t, 0.0, t);
    Cross(t, at.normal, e1);
    Unit(e1, 0.0, e1);
    Cross(t, e1, e2);
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.g1 << " version " << k.version << " continuity " << k.continuity[0]
                                        << k.continuity[1] << k.continuity[2] << k.continuity[3] << " change "
                                        << k.change);
        testsupport::FittingVersion version(k.version);
        const double tol[3] = {1e-3, 0.1, 0.05};
        const testsupport::Surface& source = k.change == kFlatSheet ? flat : k.change == kZeroDiagonal ? tiny : shaped;
        const bool one_corner = k.change == kOneCorner || k.change >= kZeroDiagonal;
        testsupport::RebuildProblem problem(source.get(), 2, 8, tol);
        CNSTR_FIT_INFO* fit = problem.record.fit;
        problem.record.Layout(3, 3, {0, 0, 0, 0, 1, 1, 1, 1}, {0, 0, 0, 0, 1, 1, 1, 1});
        // Every corner's flag, or only (u max, v min)'s.
        for (int a = 0; a < 2; ++a)
            for (int b = 0; b < 2; ++b) fit->bndry_data->twist[a][b] = !one_corner || (a == 1 && b == 0);
        fit->bndry_data->no_bndry_rows = 1;  // the twist rows alone
        if (k.change == kAllFixed) {
            std::vector<int> fi, fj;
            std::vector<double> x, y, z;
            for (int j = 0; j < 4; ++j)
                for (int i = 0; i < 4; ++i) {
                    const double* q = source->poles[j] + 4 * i;
                    fi.push_back(i), fj.push_back(j), x.push_back(q[0]), y.push_back(q[1]), z.push_back(q[2]);
                }
            problem.record.Fixed(fi, fj, x, y, z);
        }
        BSURF_DATA* surface = FFU_copy_a_BSURF_DATA(source.get());
        SRF_FIT_SYSTEM_INFO* sys = nullptr;
        ASSERT_EQ(CNSTR_FIT_setup_fit_system(fit, &surface, &sys), 0);
        for (int b = 0; b < 4; ++b) fit->bndry_data->continuity[b] = k.continuity[b];
        ASSERT_GT(sys->g1_weight, 0.0);
        if (k.g1 == 0.0) sys->g1_weight = 0.0;
        // The first point of u min lies at the corner (u min, v min).
        DATA_POINT_INFO* set = fit->bndry_data->bndry_points[0];
        const int points = set->num_points;
        if (k.change == kZeroNormal || k.change == kTurnedNormal)
            for (int r = 3; r < 6; ++r) set->coords[r][0] = k.change == kZeroNormal ? 0.0 : -set->coords[r][0];
        if (k.change == kNoPoints) set->num_points = 0;
        if (k.change == kZeroNormalSecond) {
            // The corner points of the second boundaries: v min at its first,
            // u max at its first, v max at its last, u min at its last corner.
            const int second[4][2] = {{2, 0}, {1, 0}, {3, -1}, {0, -1}};
            for (const auto& c : second) {
                DATA_POINT_INFO* b = fit->bndry_data->bndry_points[c[0]];
                for (int r = 3; r < 6; ++r) b->coords[r][c[1] < 0 ? b->num_points - 1 : 0] = 0.0;
            }
        }
        // The data point of (u max, v min): the last of v min.
        DATA_POINT_INFO* v_min = fit->bndry_data->bndry_points[2];
        const int last = v_min->num_points - 1;
        const auto put = [&](int row, const double x[3], double scale) {
            for (int c = 0; c < 3; ++c) v_min->coords[row + c][last] = scale * x[c];
        };
        if (k.change == kZeroDiagonal) put(6, at.su, 1.0), put(9, at.sv, 1.0), put(12, at.suu, 1.0);
        if (k.change == kTinyWallMetric) {
            // Su_w = e1 + 1e-6 t, Sv_w = e2: t's coordinates (1e-6, 0), I_w 1e-12.
            double su[3];
            for (int c = 0; c < 3; ++c) su[c] = e1[c] + 1e-6 * t[c];
            put(6, su, 1.0), put(9, e2, 1.0);
        }
        if (k.change == kParallelWallDerivatives) {
            double sv[3];
            for (int c = 0; c < 3; ++c) sv[c] = t[c] + 1e-6 * e1[c];
            put(6, t, 1.0), put(9, sv, 1.0);
        }
        if (k.change == kOverflowingTarget) {
            put(6, at.su, 0.5), put(9, at.sv, 0.5);
            for (int row : {12, 15, 18}) put(row, at.normal, 1e308);
        }
        // A wall tag that names no body: its tangent coordinates fail.
        if (k.change == kNoWallBody) fit->bndry_data->wall[0] = 987654;
        BSURF_DATA** current = sys->current_surface;
        BSURF_DATA* none = nullptr;
        if (k.change == kNoSurface) sys->current_surface = &none;
        if (k.change == kSeparateLayout) sys->num_rhs = 3;
        LINEAR_SYSTEM_INFO* C = nullptr;
        int n_fix = -1;
        EXPECT_EQ(REBUILD_setup_constraint_matrix(sys, &C, &n_fix), k.status);
        sys->num_rhs = 1;
        EXPECT_EQ(C ? C->num_rows : 0, k.rows);
        if (C) {
            for (double r : testsupport::ConstraintResiduals(C, sys, source.get())) EXPECT_NEAR(r, 0.0, 1e-8);
            FFU_destruct_linear_system(C);
        }
        set->num_points = points;
        sys->current_surface = current;
        CNSTR_FIT_free_fit_system(&sys);
        ev4350(surface);
    }
}

// A twist row on a boundary whose wall is a body: the diagonal t = (Su + Sv)
// / |Su + Sv| of the current surface at the corner (u max, v max) has its
// tangent coordinates on the body at the corner point's position (the last
// point of u max, on a cylinder of radius 50 about z), so that kappa is the
// cylinder's normal curvature along t, -cos^2 / 50 for the angle between t's
// tangent part and the circle, signed by the surface normal N against the
// cylinder's outward normal. The right-hand side is the N . Suv for which the
// surface's normal curvature along t is kappa: (kappa |Su + Sv|^2 - N . Suu
// - N . Svv) / 2, whichever way the corner point's own normal faces.
TEST(RebuildRows, TwistRowOnAWallBody) {
    testsupport::MemoryBalance balance;
    testsupport::FittingVersion version(100);
    const int cylinder = testsupport::TurnedCylinder(0.05, 0.1, 0.0);  // kernel lengths: 50 by 100 part lengths
    const double phi = 0.6;
    double pos[3] = {50 * std::cos(phi), 50 * std::sin(phi), 40};
    SRF_VALUE wall{};
    int on_wall = -1;
    ASSERT_EQ(FFU_evaluate_from_wall(cylinder, pos, 0, &wall, &on_wall), 0);
    ASSERT_EQ(on_wall, 1);
    auto source = Patch();
    const double corner[2] = {1.0, 1.0};
    SRF_VALUE s{};
    ev4300(source.get(), SRF_REQ_ALL, corner, &s);
    double t[3];
    for (int c = 0; c < 3; ++c) t[c] = s.su[c] + s.sv[c];
    const double diagonal2 = Dot(t, t);
    Unit(t, 0.0, t);
    const double circle[3] = {-std::sin(phi), std::cos(phi), 0}, radial[3] = {std::cos(phi), std::sin(phi), 0};
    const double tc = Dot(t, circle), tz = t[2];
    const double kappa = (Dot(s.normal, radial) >= 0.0 ? -1.0 : 1.0) * tc * tc / (tc * tc + tz * tz) / 50.0;
    const double target = (kappa * diagonal2 - Dot(s.normal, s.suu) - Dot(s.normal, s.svv)) / 2.0;
    for (const double facing : {1.0, -1.0}) {
        SCOPED_TRACE(facing);
        const double tol[3] = {1e-3, 0.1, 0.05};
        testsupport::RebuildProblem problem(source.get(), 2, 8, tol);
        CNSTR_FIT_INFO* fit = problem.record.fit;
        problem.record.Layout(3, 3, {0, 0, 0, 0, 1, 1, 1, 1}, {0, 0, 0, 0, 1, 1, 1, 1});
        fit->bndry_data->twist[1][1] = 1;
        fit->bndry_data->no_bndry_rows = 1;  // the twist row alone
        fit->bndry_data->wall[1] = cylinder;
        BSURF_DATA* surface = FFU_copy_a_BSURF_DATA(source.get());
        SRF_FIT_SYSTEM_INFO* sys = nullptr;
        ASSERT_EQ(CNSTR_FIT_setup_fit_system(fit, &surface, &sys), 0);
        // The corner point of u max (its last) carries the cylinder there.
        DATA_POINT_INFO* u_max = fit->bndry_data->bndry_points[1];
        const int last = u_max->num_points - 1;
        ASSERT_EQ(u_max->params[0][last], 1.0);
        ASSERT_EQ(u_max->params[1][last], 1.0);
        const double* rows[7] = {pos, wall.normal, wall.su, wall.sv, wall.suu, wall.svv, wall.suv};
        for (int r = 0; r < 7; ++r)
            for (int c = 0; c < 3; ++c) u_max->coords[3 * r + c][last] = (r == 1 ? facing : 1.0) * rows[r][c];
        LINEAR_SYSTEM_INFO* C = nullptr;
        int n_fix = -1;
        ASSERT_EQ(REBUILD_setup_constraint_matrix(sys, &C, &n_fix), 0);
        ASSERT_NE(C, nullptr);
        ASSERT_EQ(C->num_rows, 1);
        EXPECT_NEAR(C->rhs[0][0], target, 1e-9 * (1.0 + std::fabs(target)));
        FFU_destruct_linear_system(C);
        CNSTR_FIT_free_fit_system(&sys);
        ev4350(surface);
    }
}

TEST(RebuildRows, BoundaryCurvatureDifferencesInwardAtMinAndOutwardAtMax) {
    testsupport::MemoryBalance balance;
    // A cylinder of radius 2 around the z axis: u runs round a quarter, v up.
    const std::vector<double> ku = {0, 0, 0, 0, 0.5, 1, 1, 1, 1}, kv = {0, 0, 0, 0, 1, 1, 1, 1};
    std::vector<testsupport::P4> pts;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 5; ++i) {
            const double a = M_PI / 2 * i / 4;
            pts.push_back({2 * std::cos(a), 2 * std::sin(a), double(j), 1.0});
        }
    testsupport::Surface cylinder(testsupport::MakeSurface(4, 4, ku, kv, pts));
    FitRecord rec;
    rec.Layout(3, 3, ku, kv);
    // Items at (u min, v = 0.5) and (u max, v = 0.5) along u, with the unit
    // normal N and the normal curvature there as direction and value, and the
    // max-side item once more with -N.
    std::vector<int> side;
    std::vector<double> iu, iv, nx, ny, nz, value;
    for (int k = 0; k < 3; ++k) {
        const double uv[2] = {k == 0 ? 0.0 : 1.0, 0.5};
        SRF_VALUE s;
        ev4300(cylinder.get(), SRF_REQ_ALL, uv, &s);
        double kappa = 0;
        ASSERT_EQ(DGEOM_srf_normal_curvature(s.su, s.sv, s.suu, s.suv, s.svv, s.normal, s.su, &kappa), 0);
        const double sign = k == 2 ? -1.0 : 1.0;
        side.push_back(0), iu.push_back(uv[0]), iv.push_back(uv[1]);
        nx.push_back(sign * s.normal[0]), ny.push_back(sign * s.normal[1]), nz.push_back(sign * s.normal[2]);
        value.push_back(kappa);
    }
    FIT_CNSTR_DATA_INFO* L = rec.fit->cnstr_data;
    L->num_curvatures = 3;
    L->curvature_side = testsupport::HostCopy(side);
    L->curvature_u = testsupport::HostCopy(iu), L->curvature_v = testsupport::HostCopy(iv);
    L->curvature_nx = testsupport::HostCopy(nx), L->curvature_ny = testsupport::HostCopy(ny);
    L->curvature_nz = testsupport::HostCopy(nz), L->curvature_value = testsupport::HostCopy(value);
    BSURF_DATA* surface = FFU_copy_a_BSURF_DATA(cylinder.get());
    SRF_FIT_SYSTEM_INFO* sys = nullptr;
    ASSERT_EQ(CNSTR_FIT_setup_fit_system(rec.fit, &surface, &sys), 0);
    LINEAR_SYSTEM_INFO* C = nullptr;
    int n_fix = 0;
    ASSERT_EQ(REBUILD_setup_constraint_matrix(sys, &C, &n_fix), 0);
    ASSERT_EQ(C->num_rows, 3);
    const auto r = testsupport::ConstraintResiduals(C, sys, cylinder.get());
    EXPECT_NEAR(r[0], 0.0, 1e-9) << "min side, N";
    EXPECT_GT(std::fabs(r[1]), 0.1) << "max side, N: the row differences outward";
    EXPECT_NEAR(r[2], 0.0, 1e-9) << "max side, -N";
    FFU_destruct_linear_system(C);
    CNSTR_FIT_free_fit_system(&sys);
    ev4350(surface);
}

}  // namespace

namespace {

// A 20 x 20-pole bicubic sheet with some shape over [0, 1]^2.
testsupport::Surface Sheet() {
    constexpr int kPoles = 20;
    const auto k = testsupport::UniformKnots(kPoles, 3);
    std::vector<testsupport::P4> pts;
    for (int j = 0; j < kPoles; ++j)
        for (int i = 0; i < kPoles; ++i) {
            const double u = double(i) / (kPoles - 1), v = double(j) / (kPoles - 1);
            pts.push_back({50 * u + 3 * v, 50 * v, 5 * std::sin(3 * u + 1) * std::cos(2.5 * v) + 4 * u * v, 1.0});
        }
    return testsupport::Surface(testsupport::MakeSurface(4, 4, k, k, pts));
}

}  // namespace

TEST(RebuildSolve, BlockedAndRowByRowBandAgreeOnARebuildFit) {
    // The system of a rebuild fit with tangent continuity on four sides and
    // the corner poles fixed (1200 unknowns in a band of 195): the blocked
    // band solve, which large fits take, gives the row-by-row solve's answer.
    testsupport::MemoryBalance balance;
    auto source = Sheet();
    const double tol[3] = {1e-2, 0.1, 0.05};
    testsupport::RebuildProblem problem(source.get(), 1, 30, tol);
    CNSTR_FIT_INFO* fit = problem.record.fit;
    const auto k = testsupport::UniformKnots(20, 3);
    problem.record.Layout(3, 3, k, k);
    problem.record.Weights(1e-6, 1.0, 1.0, 1.0);
    std::vector<int> fi, fj;
    std::vector<double> fx, fy, fz;
    for (int c = 0; c < 4; ++c) {
        const int i = c % 2 ? 19 : 0, j = c / 2 ? 19 : 0;
        fi.push_back(i), fj.push_back(j);
        fx.push_back(source->poles[j][4 * i]), fy.push_back(source->poles[j][4 * i + 1]);
        fz.push_back(source->poles[j][4 * i + 2]);
    }
    problem.record.Fixed(fi, fj, fx, fy, fz);
    BSURF_DATA* surface = FFU_copy_a_BSURF_DATA(source.get());
    SRF_FIT_SYSTEM_INFO* sys = nullptr;
    ASSERT_EQ(CNSTR_FIT_setup_fit_system(fit, &surface, &sys), 0);
    const CNSTR_FIT_FUN_INFO* f = fit->fun_info;
    LINEAR_SYSTEM_INFO* lsq = nullptr;
    LINEAR_SYSTEM_INFO* cnstr = nullptr;
    int n_fix = 0;
    ASSERT_EQ(FFM_setup_cnstr_lst_sqrs_sys(sys, f->size_cb, f->term_a, f->term_b, f->cnstr_cb, f->term_c, &lsq, &n_fix,
                                           &cnstr),
              0);
    ASSERT_NE(cnstr, nullptr);
    EXPECT_EQ(lsq->num_rows, 1200);
    EXPECT_LT(lsq->num_columns, lsq->num_rows) << "a band";
    auto copy = [](const LINEAR_SYSTEM_INFO* s) {
        LINEAR_SYSTEM_INFO* c = FFU_construct_linear_system(s->num_rows, s->num_columns, s->num_rhs);
        for (int i = 0; i < s->num_rows; ++i) {
            std::copy(s->matrix[i], s->matrix[i] + s->num_columns, c->matrix[i]);
            c->rhs[0][i] = s->rhs[0][i];
        }
        return c;
    };
    LINEAR_SYSTEM_INFO* twin = copy(lsq);
    // The driver's solve: fixed poles removed first, then (this size) blocked.
    LINEAR_SYSTEM_INFO* driven = copy(lsq);
    double** solution = FFU_construct_matrix_ff(1, lsq->num_rows);
    ASSERT_EQ(FFM_LEQP_sys_band(lsq, cnstr), 0);
    ASSERT_EQ(FFM_LEQP_sys_band_blocked(twin, cnstr), 0);
    ASSERT_EQ(FFM_solve_cnstr_lst_sqrs_sys(driven, n_fix, cnstr, solution), 0);
    double largest = 0.0, difference = 0.0, driven_difference = 0.0;
    for (int i = 0; i < lsq->num_rows; ++i) {
        largest = std::max(largest, std::fabs(lsq->rhs[0][i]));
        difference = std::max(difference, std::fabs(lsq->rhs[0][i] - twin->rhs[0][i]));
        driven_difference = std::max(driven_difference, std::fabs(lsq->rhs[0][i] - solution[0][i]));
    }
    EXPECT_GT(largest, 10.0);
    EXPECT_LE(difference, 1e-9 * largest) << cnstr->num_rows << " constraint rows";
    EXPECT_LE(driven_difference, 1e-9 * largest) << n_fix << " fixing rows";
    FFU_destruct_matrix_ff(solution);
    FFU_destruct_linear_system(driven);
    FFU_destruct_linear_system(twin);
    FFU_destruct_linear_system(lsq);
    FFU_destruct_linear_system(cnstr);
    CNSTR_FIT_free_fit_system(&sys);
    ev4350(surface);
}

// G1 and G2 corner rows of a rebuild of a 5 x 5 bicubic source from its own
// boundary (walls: the source): each of the four boundaries has a row at each
// corner unless the corner is covered, by a fixed pole one (G1) or two (G2)
// steps inward, by an iso curve through it, by a data point without wall
// data there, or by a boundary curve through it whose end there has the flag
// 1 (not another value); a flag 1 the set-up cannot reach (no curve record,
// no end flags of the family, none of the curve, no curve counted) covers
// nothing. Every row holds on the source.
TEST(RebuildRows, CornerRowsLeaveCoveredCornersOut) {
    testsupport::MemoryBalance balance;
    const std::vector<double> k5 = {0, 0, 0, 0, 0.5, 1, 1, 1, 1};
    std::vector<testsupport::P4> pts;
    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 5; ++i)
            pts.push_back({0.25 * i, 0.25 * j + 0.05 * i, 0.2 * std::sin(1.0 * i + 0.7 * j) + 0.05 * i * j, 1.0});
    testsupport::Surface source(testsupport::MakeSurface(4, 4, k5, k5, pts));
    enum Cover {
        kNothing,
        kOneIn,
        kTwoIn,
        kIsoAtFirstV,
        kNoWallAtCorner,
        kEndFlag,
        kEndFlagTwo,
        kNoCurveRecord,
        kNoFamilyFlags,
        kNoCurveFlags,
        kNoCurves
    };
    struct Case {
        int continuity;
        Cover cover;
        int corner_rows;  // G1 + G2 rows
    } cases[] = {
        {1, kNothing, 8},  {1, kOneIn, 6},    {1, kTwoIn, 8},      {1, kIsoAtFirstV, 6},  {1, kNoWallAtCorner, 7},
        {2, kNothing, 16}, {2, kOneIn, 14},   {2, kTwoIn, 12},     {2, kIsoAtFirstV, 12}, {2, kNoWallAtCorner, 14},
        {1, kEndFlag, 7},  {2, kEndFlag, 14}, {1, kEndFlagTwo, 8}, {2, kEndFlagTwo, 16},
        {1, kNoCurveRecord, 8}, {1, kNoFamilyFlags, 8}, {1, kNoCurveFlags, 8}, {1, kNoCurves, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "continuity " << c.continuity << " cover " << c.cover);
        // The same problem without boundary rows gives the rows of everything else.
        int general[2] = {0, 0};
        for (int pass = 0; pass < 2; ++pass) {
            const double tol[3] = {1e-3, 0.1, 0.05};
            testsupport::RebuildProblem problem(source.get(), c.continuity, 5, tol);
            CNSTR_FIT_INFO* fit = problem.record.fit;
            fit->bndry_data->no_bndry_rows = pass == 0 ? 1 : 0;
            problem.record.Layout(3, 3, k5, k5);
            // Covers of the corners of boundary u min (its poles (0, 0) and (0, 4)).
            // On five poles the pole two steps in from u min is also two steps
            // in from u max: fixing it covers the G2 corners of both.
            if (c.cover == kOneIn || c.cover == kTwoIn) {
                const int i = c.cover == kOneIn ? 1 : 2;
                const testsupport::P4 &a = pts[i], &b = pts[20 + i];
                problem.record.Fixed({i, i}, {0, 4}, {a.x, b.x}, {a.y, b.y}, {a.z, b.z});
            }
            // The v min curve (the first v-constant one) flagged at its start,
            // on u min: that corner of u min is covered by flag 1 only.
            if (c.cover == kEndFlag || c.cover >= kNoCurveRecord)
                fit->bndry_crvs->end_flags[1][0][0] = 1;
            if (c.cover == kEndFlagTwo) fit->bndry_crvs->end_flags[1][0][0] = 2;
            if (c.cover == kIsoAtFirstV) {
                FIT_CNSTR_DATA_INFO* L = fit->cnstr_data;
                L->num_iso_v = 1;
                L->iso_v_params = testsupport::HostCopy(std::vector<double>{0.0});
                L->iso_v_curves = testsupport::HostCopy(std::vector<BCURVE_DATA*>{em0918(source.get(), 2, 0.0)});
            }
            BSURF_DATA* surface = FFU_copy_a_BSURF_DATA(source.get());
            SRF_FIT_SYSTEM_INFO* sys = nullptr;
            ASSERT_EQ(CNSTR_FIT_setup_fit_system(fit, &surface, &sys), 0);
            if (pass == 1) {
                EXPECT_GT(sys->g1_weight, 0.0);
                EXPECT_TRUE(c.continuity < 2 || sys->g2_weight > 0.0);
            }
            if (c.cover == kNoWallAtCorner) {
                // The first point of boundary u min lies at its first corner.
                DATA_POINT_INFO* set = fit->bndry_data->bndry_points[0];
                ASSERT_NEAR(set->params[1][0], 0.0, 1e-12);
                for (int r = 3; r < 6; ++r) set->coords[r][0] = 0.0;
            }
            // (What is taken away goes back to the record after the set-up.)
            BNDRY_CURVE_INFO* curves = fit->bndry_crvs;
            std::int32_t** family_flags = curves->end_flags[1];
            std::int32_t* curve_flags = family_flags[0];
            const int count = curves->num_crvs[1];
            if (c.cover == kNoCurveRecord) fit->bndry_crvs = nullptr;
            if (c.cover == kNoFamilyFlags) curves->end_flags[1] = nullptr;
            if (c.cover == kNoCurveFlags) family_flags[0] = nullptr;
            if (c.cover == kNoCurves) curves->num_crvs[1] = 0;
            LINEAR_SYSTEM_INFO* C = nullptr;
            int n_fix = 0;
            const int status = REBUILD_setup_constraint_matrix(sys, &C, &n_fix);
            fit->bndry_crvs = curves;
            curves->end_flags[1] = family_flags;
            family_flags[0] = curve_flags;
            curves->num_crvs[1] = count;
            ASSERT_EQ(status, 0);
            general[pass] = C ? C->num_rows - n_fix : 0;
            if (C) {
                // (The start surface of an iso-curve target is not the source.)
                if (c.cover != kIsoAtFirstV) {
                    for (double r : testsupport::ConstraintResiduals(C, sys, source.get())) EXPECT_NEAR(r, 0.0, 1e-8);
                }
                FFU_destruct_linear_system(C);
            }
            CNSTR_FIT_free_fit_system(&sys);
            ev4350(surface);
        }
        EXPECT_EQ(general[1] - general[0], c.corner_rows) << general[0] << ' ' << general[1];
    }
}

// Corner rows by boundary: G1 rows on each boundary with continuity 1 or
// more, G2 rows on each with 2; a fixed pole one step in covers the first
// corner of u min (the row left is the second corner's, on the last v poles
// only), as does a corner data point without a wall normal at every fitting
// version. G1 rows need no current surface; G2 rows do, unless no boundary
// asks for G2, even where no corner gets a row (no point has a wall normal).
// A boundary without data points fails the set-up. A fit
// without constraint lists has every list empty: its corner rows stand.
TEST(RebuildRows, CornerRowsByBoundaryAndWithoutACurrentSurface) {
    testsupport::MemoryBalance balance;
    const std::vector<double> k5 = {0, 0, 0, 0, 0.5, 1, 1, 1, 1};
    std::vector<testsupport::P4> pts;
    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 5; ++i)
            pts.push_back({0.25 * i, 0.25 * j + 0.05 * i, 0.2 * std::sin(1.0 * i + 0.7 * j) + 0.05 * i * j, 1.0});
    testsupport::Surface source(testsupport::MakeSurface(4, 4, k5, k5, pts));
    enum Change { kNone, kNoSurface, kNoPoints, kFixedFirst, kNoWallOlder, kNoLists, kNoSurfaceNoWalls };
    struct Case {
        double g1, g2;
        int continuity[4];
        Change change;
        int status, rows;
    } const cases[] = {
        {1, 0, {1, 0, 0, 0}, kNoSurface, 0, 2},   {0, 1, {1, 1, 1, 1}, kNoSurface, 0, 0},
        {0, 1, {2, 0, 0, 0}, kNoSurface, -2, 0},  {1, 1, {2, 1, 0, 0}, kNone, 0, 6},
        {1, 0, {1, 0, 0, 0}, kNoPoints, -2, 0},   {1, 0, {1, 0, 0, 0}, kFixedFirst, 0, 1 + 3},
        {1, 0, {1, 0, 0, 0}, kNoWallOlder, 0, 1}, {1, 0, {1, 0, 0, 0}, kNoLists, 0, 2},
        {0, 1, {2, 0, 0, 0}, kNoSurfaceNoWalls, -2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.g1 << " " << c.g2 << " continuity " << c.continuity[0] << c.continuity[1]
                                        << c.continuity[2] << c.continuity[3] << " change " << c.change);
        // Version 50: no twist rows without two adjacent boundaries; an older
        // one counts a corner without a wall normal as it writes it (none).
        testsupport::FittingVersion version(c.change == kNoWallOlder ? 30 : 50);
        const double tol[3] = {1e-3, 0.1, 0.05};
        testsupport::RebuildProblem problem(source.get(), 2, 5, tol);
        CNSTR_FIT_INFO* fit = problem.record.fit;
        problem.record.Layout(3, 3, k5, k5);
        if (c.change == kFixedFirst) {
            const testsupport::P4& a = pts[1];
            problem.record.Fixed({1}, {0}, {a.x}, {a.y}, {a.z});
        }
        BSURF_DATA* surface = FFU_copy_a_BSURF_DATA(source.get());
        SRF_FIT_SYSTEM_INFO* sys = nullptr;
        ASSERT_EQ(CNSTR_FIT_setup_fit_system(fit, &surface, &sys), 0);
        for (int b = 0; b < 4; ++b) fit->bndry_data->continuity[b] = c.continuity[b];
        sys->g1_weight = c.g1;
        sys->g2_weight = c.g2;
        BSURF_DATA** current = sys->current_surface;
        BSURF_DATA* none = nullptr;
        if (c.change == kNoSurface) sys->current_surface = &none;
        DATA_POINT_INFO* set = fit->bndry_data->bndry_points[0];
        const int points = set->num_points;
        if (c.change == kNoPoints) set->num_points = 0;
        if (c.change == kNoWallOlder)
            for (int r = 3; r < 6; ++r) set->coords[r][0] = 0.0;
        if (c.change == kNoSurfaceNoWalls) {
            sys->current_surface = &none;
            for (int r = 3; r < 6; ++r)
                for (int k = 0; k < points; ++k) set->coords[r][k] = 0.0;
        }
        FIT_CNSTR_DATA_INFO* lists = fit->cnstr_data;
        if (c.change == kNoLists) fit->cnstr_data = nullptr;
        LINEAR_SYSTEM_INFO* C = nullptr;
        int n_fix = 0;
        EXPECT_EQ(REBUILD_setup_constraint_matrix(sys, &C, &n_fix), c.status);
        EXPECT_EQ(C ? C->num_rows : 0, c.rows);
        if (C) {
            for (double r : testsupport::ConstraintResiduals(C, sys, source.get())) EXPECT_NEAR(r, 0.0, 1e-8);
            if (c.change == kFixedFirst) {
                for (int j = 0; j < 4; ++j)
                    for (int i = 0; i < 5; ++i)
                        for (int x = 0; x < 3; ++x)
                            EXPECT_EQ(C->matrix[0][UnknownColumn(sys, 5, 5, x, i, j)], 0.0) << i << " " << j;
            }
            FFU_destruct_linear_system(C);
        }
        set->num_points = points;
        fit->cnstr_data = lists;
        sys->current_surface = current;
        CNSTR_FIT_free_fit_system(&sys);
        ev4350(surface);
    }
}

// Boundary curvature items on a 5 x 5 bicubic sheet with some shape, one item
// per case. With the unit normal as direction (its opposite at a max side, where
// the row differences outward) and the sheet's normal curvature across the
// boundary as value, the row holds on the sheet at each side; with a direction
// within the number tolerance of 0 the row takes the cross curve's own normal
// turned to the direction's z and holds with the curve's curvature of that
// sign, also on a flat sheet, whose cross curves are straight (the normal then
// comes from the derivative along the boundary: the sheet's normal). A flat
// sheet's normal along x, y or z serves as direction, and a negative axis is
// taken as it is. No row for a zero direction, an item on an iso curve along
// the boundary, or one whose poles one and two steps in with a basis value
// there are fixed (though others of the support are free); -2 for an item on
// no boundary of its side, without a current surface, in the separate layout,
// or where the sheet has fallen onto a line.
TEST(RebuildRows, BoundaryCurvatureItemsOnEachSide) {
    testsupport::MemoryBalance balance;
    const std::vector<double> k5 = {0, 0, 0, 0, 0.5, 1, 1, 1, 1};
    std::vector<testsupport::P4> pts;
    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 5; ++i)
            pts.push_back({0.25 * i, 0.25 * j + 0.05 * i, 0.2 * std::sin(1.0 * i + 0.7 * j) + 0.05 * i * j, 1.0});
    const std::vector<double> uneven = {0, 0, 0, 0, 0.3, 1, 1, 1, 1};
    testsupport::Surface shaped(testsupport::MakeSurface(4, 4, k5, k5, pts));
    testsupport::Surface skewed(testsupport::MakeSurface(4, 4, uneven, k5, pts));
    for (auto& q : pts) q.z = 0.0;
    testsupport::Surface flat(testsupport::MakeSurface(4, 4, k5, k5, pts));
    // The flat sheet turned into the planes x = 0 and y = 0: a normal along one axis.
    std::vector<testsupport::P4> in_x, in_y;
    for (const auto& q : pts) in_x.push_back({0.0, q.y, q.x, 1.0}), in_y.push_back({q.x, 0.0, q.y, 1.0});
    testsupport::Surface flat_x(testsupport::MakeSurface(4, 4, k5, k5, in_x));
    testsupport::Surface flat_y(testsupport::MakeSurface(4, 4, k5, k5, in_y));
    // A sheet fallen onto the x axis: Su and Sv both along x.
    std::vector<testsupport::P4> on_x;
    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 5; ++i) on_x.push_back({0.25 * i + 0.25 * j, 0.0, 0.0, 1.0});
    testsupport::Surface line(testsupport::MakeSurface(4, 4, k5, k5, on_x));
    // A sheet straight along u (its u rows along x) whose v profile bends in z:
    // the curve across u min is straight, and the derivative along the
    // boundary turns with v.
    std::vector<testsupport::P4> straight_u;
    const double profile[5] = {0.4, 0.1, 0.0, 0.1, 0.4};
    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 5; ++i) straight_u.push_back({0.25 * i, 0.25 * j, profile[j], 1.0});
    testsupport::Surface ruled(testsupport::MakeSurface(4, 4, k5, k5, straight_u));
    // kMinusX .. kMinusZ: the negative axes, taken as they are (no component
    // within the number tolerance of 0 apart from those that are 0).
    enum Direction { kNormal, kTinyUp, kTinyDown, kZero, kMinusX, kMinusY, kMinusZ };
    enum Change {
        kNone,
        kIsoAlong,
        kFixedIn,
        kNoSurface,
        kSeparate,
        kFlat,
        kUnevenKnots,
        kFlatX,
        kFlatY,
        kDegenerate,
        kFixedAtCorner,
        kRuled
    };
    struct Case {
        int side;  // 0: a u boundary, 1: a v boundary
        double u, v;
        Direction direction;
        Change change;
        int status, rows;
    } const cases[] = {
        {0, 0.0, 0.3, kNormal, kNone, 0, 1},         {0, 1.0, 0.6, kNormal, kNone, 0, 1},
        {1, 0.7, 0.0, kNormal, kNone, 0, 1},         {1, 0.2, 1.0, kNormal, kNone, 0, 1},
        {0, 0.0, 0.3, kTinyUp, kNone, 0, 1},         {0, 0.0, 0.3, kTinyDown, kNone, 0, 1},
        {0, 0.0, 0.3, kZero, kNone, 0, 0},           {0, 0.0, 0.3, kNormal, kIsoAlong, 0, 5 * 3},
        {0, 0.0, 0.3, kNormal, kFixedIn, 0, 10 * 3}, {0, 0.5, 0.3, kNormal, kNone, -2, 0},
        {0, -0.5, 0.3, kNormal, kNone, -2, 0},       {1, 0.7, 0.5, kNormal, kNone, -2, 0},
        {0, 0.0, 0.3, kNormal, kNoSurface, -2, 0},   {0, 0.0, 0.3, kNormal, kSeparate, -2, 0},
        {0, 0.0, 0.3, kTinyUp, kFlat, 0, 1},         {0, 0.0, 0.3, kNormal, kUnevenKnots, 0, 1},
        {0, 1.0, 0.3, kNormal, kUnevenKnots, 0, 1}, {0, 0.0, 0.3, kNormal, kFlat, 0, 1},
        {0, 0.0, 0.3, kNormal, kFlatX, 0, 1},        {0, 0.0, 0.3, kNormal, kFlatY, 0, 1},
        {0, 0.0, 0.3, kMinusX, kNone, 0, 1},         {0, 0.0, 0.3, kMinusY, kNone, 0, 1},
        {0, 0.0, 0.3, kMinusZ, kNone, 0, 1},         {0, 0.0, 0.3, kTinyUp, kDegenerate, -2, 0},
        {0, 0.0, 0.0, kNormal, kFixedAtCorner, 0, 2 * 3}, {0, 0.0, 0.3, kZero, kNoSurface, -2, 0},
        {0, 0.0, 0.3, kTinyUp, kRuled, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "side " << c.side << " at (" << c.u << ", " << c.v << ") direction "
                                        << c.direction << " change " << c.change);
        FitRecord rec;
        rec.Layout(3, 3, c.change == kUnevenKnots ? uneven : k5, k5);
        const testsupport::Surface& sheet = c.change == kFlat          ? flat
                                            : c.change == kFlatX       ? flat_x
                                            : c.change == kFlatY       ? flat_y
                                            : c.change == kDegenerate  ? line
                                            : c.change == kUnevenKnots ? skewed
                                            : c.change == kRuled       ? ruled
                                                                       : shaped;
        // The sheet at the item: the normal, and the normal curvature across
        // the boundary and the curvature of the cross curve, with its normal.
        const double uv[2] = {c.u, c.v};
        SRF_VALUE s;
        ev4300(sheet.get(), SRF_REQ_ALL, uv, &s);
        const double* d1 = c.side == 0 ? s.su : s.sv;
        const double* d2 = c.side == 0 ? s.suu : s.svv;
        double kappa = 0.0;
        if (c.change != kDegenerate) {
            ASSERT_EQ(DGEOM_srf_normal_curvature(s.su, s.sv, s.suu, s.suv, s.svv, s.normal, d1, &kappa), 0);
        }
        const double l1 = std::sqrt(d1[0] * d1[0] + d1[1] * d1[1] + d1[2] * d1[2]);
        const double along = (d2[0] * d1[0] + d2[1] * d1[1] + d2[2] * d1[2]) / (l1 * l1);
        double bend[3], lb = 0.0;
        for (int x = 0; x < 3; ++x) bend[x] = d2[x] - along * d1[x], lb += bend[x] * bend[x];
        const double curve_kappa = std::sqrt(lb) / (l1 * l1);
        const bool max_side = (c.side == 0 ? c.u : c.v) == 1.0;
        double dir[3] = {0, 0, 0}, value = 0.0;
        if (c.direction == kNormal) {
            for (int x = 0; x < 3; ++x) dir[x] = (max_side ? -1.0 : 1.0) * s.normal[x];
            value = kappa;
        } else if (c.direction >= kMinusX) {
            dir[c.direction - kMinusX] = -1.0;
        } else if (c.direction != kZero) {
            dir[2] = c.direction == kTinyUp ? 1e-12 : -1e-12;
            value = (bend[2] >= 0.0) == (c.direction == kTinyUp) ? curve_kappa : -curve_kappa;
        }
        FIT_CNSTR_DATA_INFO* L = rec.fit->cnstr_data;
        L->num_curvatures = 1;
        L->curvature_side = testsupport::HostCopy(std::vector<int>{c.side});
        L->curvature_u = testsupport::HostCopy(std::vector<double>{c.u});
        L->curvature_v = testsupport::HostCopy(std::vector<double>{c.v});
        L->curvature_nx = testsupport::HostCopy(std::vector<double>{dir[0]});
        L->curvature_ny = testsupport::HostCopy(std::vector<double>{dir[1]});
        L->curvature_nz = testsupport::HostCopy(std::vector<double>{dir[2]});
        L->curvature_value = testsupport::HostCopy(std::vector<double>{value});
        if (c.change == kIsoAlong) {
            L->num_iso_v = 1;
            L->iso_v_params = testsupport::HostCopy(std::vector<double>{c.v});
            L->iso_v_curves = testsupport::HostCopy(std::vector<BCURVE_DATA*>{em0918(sheet.get(), 2, c.v)});
        }
        if (c.change == kFixedAtCorner) {
            // At v = 0 only the poles of v index 0 have a basis value: those
            // one and two steps in fixed, the item adds no row.
            const std::vector<double> zero = {0.0, 0.0};
            rec.Fixed({1, 2}, {0, 0}, zero, zero, zero);
        }
        if (c.change == kFixedIn) {
            // Every pole one and two steps in from u min: the fixing rows alone.
            std::vector<int> fi, fj;
            std::vector<double> zero;
            for (int i = 1; i <= 2; ++i)
                for (int j = 0; j < 5; ++j) fi.push_back(i), fj.push_back(j), zero.push_back(0.0);
            rec.Fixed(fi, fj, zero, zero, zero);
        }
        BSURF_DATA* surface = FFU_copy_a_BSURF_DATA(sheet.get());
        SRF_FIT_SYSTEM_INFO* sys = nullptr;
        ASSERT_EQ(CNSTR_FIT_setup_fit_system(rec.fit, &surface, &sys), 0);
        BSURF_DATA** current = sys->current_surface;
        BSURF_DATA* none = nullptr;
        if (c.change == kNoSurface) sys->current_surface = &none;
        if (c.change == kSeparate) sys->num_rhs = 3;
        LINEAR_SYSTEM_INFO* C = nullptr;
        int n_fix = 0;
        EXPECT_EQ(REBUILD_setup_constraint_matrix(sys, &C, &n_fix), c.status);
        EXPECT_EQ(C ? C->num_rows : 0, c.rows);
        if (C) {
            if ((c.change == kNone || c.change == kFlat || c.change == kFlatX || c.change == kFlatY ||
                 c.change == kUnevenKnots || c.change == kRuled) &&
                c.direction < kMinusX) {
                for (double r : testsupport::ConstraintResiduals(C, sys, sheet.get())) EXPECT_NEAR(r, 0.0, 1e-9);
            }
            // Where the direction is known to lie along one axis (an axis given,
            // or on the flat sheet the derivative along the boundary crossed with
            // the straight cross curve: the sheet's normal, z), the row's
            // coefficients lie in that coordinate's columns only.
            const int axis = c.direction >= kMinusX ? c.direction - kMinusX
                             : c.change == kFlat && c.direction == kTinyUp ? 2
                                                                            : -1;
            if (axis >= 0) {
                double in_axis = 0.0;
                for (int x = 0; x < 3; ++x)
                    for (int j = 0; j < 5; ++j)
                        for (int i = 0; i < 5; ++i) {
                            const double a = C->matrix[0][UnknownColumn(sys, 5, 5, x, i, j)];
                            if (x == axis)
                                in_axis += std::fabs(a);
                            else
                                EXPECT_EQ(a, 0.0) << x << " " << i << " " << j;
                        }
                EXPECT_GT(in_axis, 0.0);
            }
            // On the sheet straight along u the direction is Sv at the item's
            // (u, v) crossed with the straight cross curve (x), turned up: the
            // coefficients of each pole lie along it.
            if (c.change == kRuled) {
                double e[3];
                Cross(s.sv, std::vector<double>{1, 0, 0}.data(), e);
                Unit(e, 0.0, e);
                if (e[2] < 0.0)
                    for (double& x : e) x = -x;
                double size = 0.0;
                for (int j = 0; j < 5; ++j)
                    for (int i = 0; i < 5; ++i) {
                        double a[3], off[3];
                        for (int x = 0; x < 3; ++x) a[x] = C->matrix[0][UnknownColumn(sys, 5, 5, x, i, j)];
                        Cross(a, e, off);
                        EXPECT_NEAR(Norm(off), 0.0, 1e-12) << i << " " << j;
                        size += Norm(a);
                    }
                EXPECT_GT(size, 0.0);
            }
            FFU_destruct_linear_system(C);
        }
        sys->num_rhs = 1;
        sys->current_surface = current;
        CNSTR_FIT_free_fit_system(&sys);
        ev4350(surface);
    }
}

// The corner points of a boundary's set over [0, 2] x [1, 3]: the index of a
// point within 1e-6 of the first corner in both parameters, and of one at the
// second corner; a corner seen again before both are found keeps its last
// index, and once both are found the scan stops. A corner not found gives -1,
// as do both without points or knots; without output pointers nothing is written.
TEST(RebuildRows, CornerPointsOfABoundarySet) {
    testsupport::MemoryBalance balance;
    const double first[2] = {0.0, 1.0}, last[2] = {2.0, 3.0};
    struct Case {
        int family, side;
        std::vector<double> u, v;
        int first, second;
    } const cases[] = {
        // u min: corners (0, 1) and (0, 3).
        {0, 0, {0.0, 0.0, 0.0}, {1.0, 2.0, 3.0}, 0, 2},
        {0, 0, {0.0, 0.0, 0.0, 0.0}, {1.0, 1.0 + 5e-7, 3.0, 1.0}, 1, 2},
        {0, 0, {0.0, 0.0}, {1.0 + 2e-6, 3.0}, -1, 1},
        {0, 0, {1e-6, 0.0}, {1.0, 3.0}, -1, 1},
        {0, 0, {-0.5, 0.0}, {1.0, 3.0}, -1, 1},
        {0, 0, {0.0, 0.0}, {0.5, 3.0}, -1, 1},
        {0, 0, {0.0, 0.0}, {3.0, 2.0}, -1, 0},
        // u max: (2, 1) and (2, 3); v min: (0, 1) and (2, 1); v max: (0, 3) and (2, 3).
        {0, 1, {2.0, 0.0, 2.0}, {3.0, 1.0, 1.0}, 2, 0},
        {1, 0, {2.0, 1.0, 0.0}, {1.0, 1.0, 1.0}, 2, 0},
        {1, 1, {0.0, 2.0, 2.0, 0.0}, {3.0, 3.0, 1.0, 3.0}, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "family " << c.family << " side " << c.side << " points " << c.u.size());
        const int n = static_cast<int>(c.u.size());
        DATA_POINT_INFO* set = FFU_construct_data_point_info(3, 2, n);
        for (int k = 0; k < n; ++k) set->params[0][k] = c.u[k], set->params[1][k] = c.v[k];
        int a = 7, b = 7;
        REBUILD_find_corner_points(c.family, c.side, first, last, set, &a, &b);
        EXPECT_EQ(a, c.first);
        EXPECT_EQ(b, c.second);
        FFU_destruct_data_point_info(1, &set);
    }
    // No points: both -1; no output pointers: nothing written.
    int a = 7, b = 7;
    REBUILD_find_corner_points(0, 0, first, last, nullptr, &a, &b);
    EXPECT_EQ(a, -1);
    EXPECT_EQ(b, -1);
    DATA_POINT_INFO* set = FFU_construct_data_point_info(3, 2, 1);
    REBUILD_find_corner_points(0, 0, first, last, set, nullptr, nullptr);
    // One output alone gets -1 and the scan does not run.
    a = b = 7;
    REBUILD_find_corner_points(0, 0, first, last, set, &a, nullptr);
    EXPECT_EQ(a, -1);
    REBUILD_find_corner_points(0, 0, first, last, set, nullptr, &b);
    EXPECT_EQ(b, -1);
    // A set without its v parameter row: no corner.
    DATA_POINT_INFO* u_only = FFU_construct_data_point_info(3, 1, 1);
    a = b = 7;
    REBUILD_find_corner_points(0, 0, first, last, u_only, &a, &b);
    EXPECT_EQ(a, -1);
    EXPECT_EQ(b, -1);
    FFU_destruct_data_point_info(1, &u_only);
    a = b = 7;
    REBUILD_find_corner_points(0, 0, nullptr, last, set, &a, &b);
    EXPECT_EQ(a, -1);
    REBUILD_find_corner_points(0, 0, first, nullptr, set, &a, &b);
    EXPECT_EQ(b, -1);
    FFU_destruct_data_point_info(1, &set);
}
