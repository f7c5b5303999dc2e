// The surface rebuild: rebuilds of a known surface from its own boundary with
// position, tangent and curvature continuity (checked by sampling against the
// source), the driver's starting layout, records and refusals, and the
// ownership of the surfaces the iterations make. The termination and its
// phases are in rebuild_termination_test.cpp, the knot call-backs in
// rebuild_knots_test.cpp.
#include "numerics/rebuild.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "bedrock/memory.h"
#include "calculus/surface.h"
#include "numera/dgeom.h"
#include "numerics/cnstr_fit.h"
#include "numerics/ffm_records.h"
#include "numerics/ffu_records.h"
#include "numerics/rebuild_bndry.h"
#include "testsupport/fit_problem.h"
#include "testsupport/evaluator_memory.h"
#include "testsupport/records.h"
#include "../src/rebuild_driver.h"
#include "rebuild_fixture.h"

namespace {

using rebuildfixture::Source;
using testsupport::FitRecord;

TEST(Rebuild, MeetsTheBoundaryWithPositionTangentAndCurvature) {
    testsupport::MemoryBalance balance;
    auto source = Source(7);
    struct Case {
        int level;
        double position, angle, curvature;
    } const cases[] = {{0, 1e-3, 90, 1e9}, {1, 1e-3, 0.1, 1e9}, {2, 1e-3, 0.25, 0.055}};
    for (const Case& c : cases) {
        const double tol[3] = {1e-3, 0.1, 0.05};
        testsupport::RebuildProblem problem(source.get(), c.level, 60, tol);
        BSURF_DATA* out = nullptr;
        ASSERT_EQ(problem.Rebuild(&out), 0) << c.level;
        testsupport::Surface own(out);
        const auto d = testsupport::SampleSides(out, source.get(), 200);
        EXPECT_LE(d.position, c.position) << c.level;
        EXPECT_LE(d.angle, c.angle) << c.level;
        // Curvature along the whole side, within its tolerance 0.05 at the
        // data points (a little more between them).
        EXPECT_LE(d.curvature, c.curvature) << c.level;
    }
}

// A curvature rebuild returns success only when the sides meet curvature: the
// layout grows while they miss it, and where growth runs out the rebuild says
// the targets are unmet (the sides then do miss it).
TEST(Rebuild, CurvatureAlongTheSidesIsMetOrReportedUnmet) {
    testsupport::MemoryBalance balance;
    auto source = Source(7);
    struct Case {
        double curvature;
        int raise_degree, max_spans, status;
    } const cases[] = {{0.01, 0, 60, 0}, {0.002, 1, 8, REBUILD_TARGETS_UNMET}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.curvature << " " << c.max_spans);
        const double tol[3] = {1e-3, 0.1, c.curvature};
        testsupport::RebuildProblem problem(source.get(), 2, 60, tol);
        BSURF_DATA* out = nullptr;
        const int status = problem.Rebuild(&out, 0, c.raise_degree, 5, c.max_spans);
        ASSERT_NE(out, nullptr);
        testsupport::Surface own(out);
        EXPECT_EQ(status, c.status);
        // With raising, growth stops at the largest degree and the span limit.
        if (c.raise_degree) {
            const SRF_LAYOUT_INFO* l = problem.record.fit->layout;
            EXPECT_EQ(l->degree_u, 5);
            EXPECT_EQ(l->degree_v, 5);
            EXPECT_LE(l->num_poles_u - l->degree_u, c.max_spans);
            EXPECT_LE(l->num_poles_v - l->degree_v, c.max_spans);
        } else {
            // Without raising, growth adds poles only.
            EXPECT_EQ(problem.record.fit->layout->degree_u, 3);
            EXPECT_EQ(problem.record.fit->layout->degree_v, 3);
            EXPECT_GT(problem.record.fit->layout->num_poles_u, 4);
        }
        const double sampled = testsupport::SampleSides(out, source.get(), 200).curvature;
        if (status == 0)
            EXPECT_LE(sampled, 1.1 * c.curvature);
        else
            EXPECT_GT(sampled, c.curvature);
    }
}

TEST(Rebuild, EndPhaseRunsWithTheContinuityOption) {
    testsupport::MemoryBalance balance;
    auto source = Source(7);
    const double tol[3] = {1e-3, 0.1, 0.05};
    testsupport::RebuildProblem problem(source.get(), 1, 60, tol);
    BSURF_DATA* out = nullptr;
    const int status = problem.Rebuild(&out, 1);
    testsupport::Surface own(out);
    ASSERT_EQ(status, 0);
    // The end phase held the poles beside the corners: they are in the list.
    EXPECT_GE(problem.record.fit->cnstr_data->num_fixed, 8);
    EXPECT_GT(problem.record.fit->cnstr_data->num_curvatures, 0);
    const auto d = testsupport::SampleSides(out, source.get(), 200);
    EXPECT_LE(d.position, 1e-3);
    EXPECT_LE(d.angle, 0.1);
}

TEST(Rebuild, StartingComplexityStopsAtItsLimits) {
    testsupport::MemoryBalance balance;
    auto source = Source(7);
    // Tolerances no refit meets: 31 raises at most, the degree stops at its
    // maximum, the span limit cuts the pole count back.
    const double tight[3] = {1e-13, 0.1, 0.05};
    struct Case {
        int per_side, raise, max_degree, max_spans, degree, poles;
    } const cases[] = {{60, 1, 5, 10, 5, 15},
                       {60, 0, 5, 60, 3, 35},
                       {60, 0, 5, 10, 3, 35},  // the span limit comes with degree raising only
                       // Sets of 20 points allow no more than 20 poles: no failure there.
                       {20, 0, 5, 60, 3, 20}};
    for (const Case& c : cases) {
        testsupport::RebuildProblem problem(source.get(), 1, c.per_side, tight);
        const int n_sets[2] = {2, 2};
        DATA_POINT_INFO** sets[2] = {problem.Sets(0), problem.Sets(1)};
        const int raise[2] = {c.raise, c.raise}, deg[2] = {c.max_degree, c.max_degree};
        const int spans[2] = {c.max_spans, c.max_spans};
        // Fixed poles on the last index of a direction stay on its last index.
        const SRF_LAYOUT_INFO* l = problem.record.fit->layout;
        const int last_u = l->num_poles_u - 1, last_v = l->num_poles_v - 1;
        problem.record.Fixed({0, last_u, 1}, {last_v, 0, 1}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0});
        ASSERT_EQ(REBUILD_estimate_srf_complexity(n_sets, sets, raise, deg, spans, problem.record.fit), 0);
        const FIT_CNSTR_DATA_INFO* L = problem.record.fit->cnstr_data;
        EXPECT_EQ(L->fixed_j[0], l->num_poles_v - 1);
        EXPECT_EQ(L->fixed_i[1], l->num_poles_u - 1);
        EXPECT_EQ(L->fixed_i[0], 0);
        EXPECT_EQ(L->fixed_j[1], 0);
        EXPECT_EQ(L->fixed_i[2], 1);
        EXPECT_EQ(L->fixed_j[2], 1);
        EXPECT_EQ(l->degree_u, c.degree);
        EXPECT_EQ(l->degree_v, c.degree);
        EXPECT_EQ(l->num_poles_u, c.poles) << c.per_side << " " << c.raise;
        EXPECT_EQ(l->num_poles_v, c.poles);
    }
    // Points without a position tolerance (0, as points are built) fail no
    // set: the starting layout stays.
    {
        const double none[3] = {0.0, 0.1, 0.05};
        testsupport::RebuildProblem problem(source.get(), 1, 60, none);
        const int n_sets[2] = {2, 2};
        DATA_POINT_INFO** sets[2] = {problem.Sets(0), problem.Sets(1)};
        const int raise[2] = {1, 1}, deg[2] = {5, 5}, spans[2] = {60, 60};
        const SRF_LAYOUT_INFO* l = problem.record.fit->layout;
        const int before[4] = {l->degree_u, l->degree_v, l->num_poles_u, l->num_poles_v};
        ASSERT_EQ(REBUILD_estimate_srf_complexity(n_sets, sets, raise, deg, spans, problem.record.fit), 0);
        const int after[4] = {l->degree_u, l->degree_v, l->num_poles_u, l->num_poles_v};
        for (int k = 0; k < 4; ++k) EXPECT_EQ(after[k], before[k]) << k;
    }
    // A failure before the fits leaves the output as the caller gave it.
    const double tol[3] = {1e-3, 0.1, 0.05};
    testsupport::RebuildProblem problem(source.get(), 1, 10, tol);
    problem.record.fit->bndry_crvs->num_crvs[1] = 1;
    BSURF_DATA* out = source.get();
    EXPECT_EQ(problem.Rebuild(&out), -2);
    EXPECT_EQ(out, source.get());
    problem.record.fit->bndry_crvs->num_crvs[1] = 2;  // the record releases both
}

// What the driver and its steps cannot work on is refused (-2) with nothing
// made: a missing record, sub-record, limit or output, a direction of fewer
// than two sets or a missing set array, a boundary set of fewer than two
// points (the starting estimate's refusal ends the rebuild before any fit).
// The phase choice wants nothing without the records it reads.
TEST(Rebuild, RefusalsLeaveTheOutputAndTheLayoutAsGiven) {
    testsupport::MemoryBalance balance;
    auto source = Source(7);
    const double tol[3] = {1e-3, 0.1, 0.05};
    testsupport::RebuildProblem problem(source.get(), 1, 10, tol);
    CNSTR_FIT_INFO* fit = problem.record.fit;
    int n_sets[2] = {2, 2};
    DATA_POINT_INFO** sets[2] = {problem.Sets(0), problem.Sets(1)};
    const int raise[2] = {1, 1}, deg[2] = {5, 5}, spans[2] = {60, 60};
    BSURF_DATA* out = source.get();
    const SRF_LAYOUT_INFO* l = fit->layout;
    const int layout[4] = {l->degree_u, l->degree_v, l->num_poles_u, l->num_poles_v};
    const auto unchanged = [&] {
        EXPECT_EQ(out, source.get());
        const int now[4] = {l->degree_u, l->degree_v, l->num_poles_u, l->num_poles_v};
        for (int k = 0; k < 4; ++k) EXPECT_EQ(now[k], layout[k]) << k;
    };
    for (int arg = 0; arg < 7; ++arg) {
        SCOPED_TRACE(arg);
        EXPECT_EQ(REBUILD_rebuild_by_cnstr_srf_fit(arg == 0 ? nullptr : fit, arg == 1 ? nullptr : n_sets,
                                                   arg == 2 ? nullptr : sets, arg == 3 ? nullptr : raise,
                                                   arg == 4 ? nullptr : deg, arg == 5 ? nullptr : spans, 0,
                                                   arg == 6 ? nullptr : &out),
                  -2);
        unchanged();
    }
    void** subs[5] = {reinterpret_cast<void**>(&fit->layout), reinterpret_cast<void**>(&fit->cnstr_data),
                      reinterpret_cast<void**>(&fit->bndry_crvs), reinterpret_cast<void**>(&fit->discont_info),
                      reinterpret_cast<void**>(&fit->bndry_data)};
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        void* kept = *subs[k];
        *subs[k] = nullptr;
        EXPECT_EQ(problem.Rebuild(&out), -2);
        // The starting estimate reads the layout and the boundary curves.
        if (k == 0 || k == 2) {
            EXPECT_EQ(REBUILD_estimate_srf_complexity(n_sets, sets, raise, deg, spans, fit), -2);
        }
        *subs[k] = kept;
        unchanged();
    }
    EXPECT_EQ(REBUILD_estimate_srf_complexity(n_sets, sets, raise, deg, spans, nullptr), -2);
    for (int d = 0; d < 2; ++d) {
        SCOPED_TRACE(d);
        n_sets[d] = 1;
        EXPECT_EQ(REBUILD_rebuild_by_cnstr_srf_fit(fit, n_sets, sets, raise, deg, spans, 0, &out), -2);
        EXPECT_EQ(REBUILD_estimate_srf_complexity(n_sets, sets, raise, deg, spans, fit), -2);
        n_sets[d] = 2;
        DATA_POINT_INFO** kept = sets[d];
        sets[d] = nullptr;
        EXPECT_EQ(REBUILD_rebuild_by_cnstr_srf_fit(fit, n_sets, sets, raise, deg, spans, 0, &out), -2);
        EXPECT_EQ(REBUILD_estimate_srf_complexity(n_sets, sets, raise, deg, spans, fit), -2);
        sets[d] = kept;
        unchanged();
    }
    // A missing boundary set, or one of one point: the estimate refuses it before it changes
    // either direction, and no fit runs.
    const int points = sets[1][1]->num_points;
    sets[1][1]->num_points = 1;
    EXPECT_EQ(REBUILD_rebuild_by_cnstr_srf_fit(fit, n_sets, sets, raise, deg, spans, 0, &out), -2);
    EXPECT_EQ(REBUILD_estimate_srf_complexity(n_sets, sets, raise, deg, spans, fit), -2);
    sets[1][1]->num_points = points;
    unchanged();
    DATA_POINT_INFO* last = sets[1][1];
    sets[1][1] = nullptr;
    EXPECT_EQ(REBUILD_estimate_srf_complexity(n_sets, sets, raise, deg, spans, fit), -2);
    sets[1][1] = last;
    unchanged();

    int end = 9, inner = 9;
    REBUILD_select_refinement_phases(nullptr, 1, &end, &inner);
    EXPECT_EQ(end + inner, 0);
    // A direction of no curves or no codes wants no phase.
    {
        FitRecord rec;
        SRF_LAYOUT_INFO* pl = rec.fit->layout;
        pl->num_poles_u = pl->num_poles_v = 8;
        BNDRY_CURVE_INFO* bc = rec.fit->bndry_crvs;
        std::int32_t* kept[2] = {bc->crv_codes[0], bc->crv_codes[1]};
        const int counts[2] = {bc->num_crvs[0], bc->num_crvs[1]};
        std::int32_t zeros[4] = {0, 0, 0, 0};
        for (int d = 0; d < 2; ++d) {
            bc->crv_codes[d] = zeros + 1, bc->num_crvs[d] = 0;  // a code 0 before the (empty) list
            bc->crv_codes[1 - d] = nullptr, bc->num_crvs[1 - d] = 3;
            end = inner = 9;
            REBUILD_select_refinement_phases(rec.fit, 1, &end, &inner);
            EXPECT_EQ(end + inner, 0) << d;
        }
        for (int d = 0; d < 2; ++d) bc->crv_codes[d] = kept[d], bc->num_crvs[d] = counts[d];
    }
    for (int k : {0, 2}) {
        void* kept = *subs[k];
        *subs[k] = nullptr;
        end = inner = 9;
        REBUILD_select_refinement_phases(fit, 1, &end, &inner);
        EXPECT_EQ(end + inner, 0) << k;
        *subs[k] = kept;
    }
}

// Boundary sets of fewer points than the starting poles ask for allow no
// refit: the estimate keeps the layout. Further knots of the layout make a
// direction grow only when its knots are fewer than they are.
TEST(Rebuild, StartingComplexityKeepsLayoutsItCannotOrNeedNotGrow) {
    testsupport::MemoryBalance balance;
    auto source = Source(7);
    const double tight[3] = {1e-13, 0.1, 0.05};
    testsupport::RebuildProblem few(source.get(), 1, 3, tight);
    const int n_sets[2] = {2, 2}, raise[2] = {1, 1}, deg[2] = {5, 5}, spans[2] = {60, 60};
    DATA_POINT_INFO** sets[2] = {few.Sets(0), few.Sets(1)};
    const SRF_LAYOUT_INFO* l = few.record.fit->layout;
    ASSERT_EQ(REBUILD_estimate_srf_complexity(n_sets, sets, raise, deg, spans, few.record.fit), 0);
    EXPECT_EQ(l->num_poles_u, 4);
    EXPECT_EQ(l->num_poles_v, 4);
    EXPECT_EQ(l->degree_u, 3);
    EXPECT_EQ(l->degree_v, 3);

    const double loose[3] = {1.0, 0.1, 0.05};  // the starting layout meets it
    testsupport::RebuildProblem wide(source.get(), 1, 10, loose);
    SRF_LAYOUT_INFO* w = wide.record.fit->layout;
    const std::vector<double> further = {0, 0, 0, 0, 0.37, 1, 1, 1, 1};
    w->num_extra[1] = static_cast<int>(further.size());
    w->extra[1] = static_cast<double*>(evallo(sizeof(double) * further.size(), "ev"));
    std::copy(further.begin(), further.end(), w->extra[1]);
    w->num_poles_v = 7;  // 11 knots: more than the 9 further ones
    DATA_POINT_INFO** wide_sets[2] = {wide.Sets(0), wide.Sets(1)};
    const int none[2] = {0, 0};
    ASSERT_EQ(REBUILD_estimate_srf_complexity(n_sets, wide_sets, none, deg, spans, wide.record.fit), 0);
    EXPECT_EQ(w->num_poles_v, 7);
}

// A layout that already holds its knots in both directions keeps them (the
// knot update leaves them) and the rebuild goes on to its fits; an
// iso-curve target saved by the driver and the caller's sets come back as
// given, and everything the driver made is freed.
TEST(Rebuild, ALayoutWithItsKnotsKeepsThemAndTheCallersSetsStay) {
    testsupport::MemoryBalance balance;
    auto source = Source(7);
    const double loose[3] = {1.0, 0.1, 0.05};  // the starting layout meets it
    testsupport::RebuildProblem problem(source.get(), 0, 10, loose);
    const std::vector<double> knots = {0, 0, 0, 0, 0.3, 1, 1, 1, 1};
    problem.record.Layout(3, 3, knots, knots);
    // The target: the iso-curve u = 0.5 of a surface of that layout near the source.
    std::vector<testsupport::P4> pts;
    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 5; ++i) {
            const double u = i / 4.0, v = j / 4.0;
            pts.push_back({3 * u, 3 * v + 0.2 * u, 0.3 * u * v, 1.0});
        }
    const testsupport::Surface target(testsupport::MakeSurface(4, 4, knots, knots, pts));
    FIT_CNSTR_DATA_INFO* L = problem.record.fit->cnstr_data;
    L->iso_u_curves = testsupport::HostCopy(std::vector<BCURVE_DATA*>{em0918(target.get(), 1, 0.5)});
    L->iso_u_params = testsupport::HostCopy(std::vector<double>{0.5});
    L->num_iso_u = 1;
    const int iso_poles = L->iso_u_curves[0]->pole_count;
    std::vector<int> points;
    for (int d = 0; d < 2; ++d)
        for (int k = 0; k < 2; ++k) points.push_back(problem.Sets(d)[k]->num_points);
    BSURF_DATA* out = nullptr;
    ASSERT_EQ(problem.Rebuild(&out), 0);
    testsupport::Surface own(out);
    const SRF_LAYOUT_INFO* l = problem.record.fit->layout;
    ASSERT_EQ(l->num_knots_u, 9);
    ASSERT_EQ(l->num_knots_v, 9);
    for (int k = 0; k < 9; ++k) {
        EXPECT_EQ(l->knots_u[k], knots[k]) << k;
        EXPECT_EQ(l->knots_v[k], knots[k]) << k;
    }
    EXPECT_EQ(L->num_iso_u, 1);
    EXPECT_EQ(L->iso_u_curves[0]->pole_count, iso_poles);
    int n = 0;
    for (int d = 0; d < 2; ++d)
        for (int k = 0; k < 2; ++k) EXPECT_EQ(problem.Sets(d)[k]->num_points, points[n++]) << d << k;
}

// A set the common knot vectors cannot be made from (an inner set of two
// points under a layout of four poles) fails the knot update before any fit:
// the status is passed on and the output stays as given.
TEST(Rebuild, AFailedKnotUpdateEndsTheRebuildBeforeAnyFit) {
    testsupport::MemoryBalance balance;
    auto source = Source(7);
    const double loose[3] = {1.0, 0.1, 0.05};
    testsupport::RebuildProblem problem(source.get(), 0, 10, loose);
    DATA_POINT_INFO* inner = FFU_copy_data_point_info(problem.Sets(0)[0]);
    inner->num_points = 2;
    DATA_POINT_INFO* first[3] = {problem.Sets(0)[0], inner, problem.Sets(0)[1]};
    DATA_POINT_INFO** sets[2] = {first, problem.Sets(1)};
    const int n_sets[2] = {3, 2}, raise[2] = {0, 0}, deg[2] = {5, 5}, spans[2] = {60, 60};
    BSURF_DATA* out = source.get();
    EXPECT_EQ(REBUILD_rebuild_by_cnstr_srf_fit(problem.record.fit, n_sets, sets, raise, deg, spans, 0, &out), -2);
    EXPECT_EQ(out, source.get());
    FFU_destruct_data_point_info(1, &inner);
}

// The fits' own growth takes the caller's limits too: where the starting
// layout already meets the positions but the curvature is missed, the layout
// grows in the fits, raising the degree up to its maximum and no further.
TEST(Rebuild, GrowthInTheFitsRaisesTheDegreeUpToItsMaximum) {
    testsupport::MemoryBalance balance;
    auto source = Source(7);
    const double tol[3] = {1.0, 0.1, 0.002};  // positions met at once, curvature not
    testsupport::RebuildProblem problem(source.get(), 2, 60, tol);
    BSURF_DATA* out = nullptr;
    problem.Rebuild(&out, 0, 1, 4, 60);
    testsupport::Surface own(out);
    const SRF_LAYOUT_INFO* l = problem.record.fit->layout;
    EXPECT_EQ(std::max(l->degree_u, l->degree_v), 4);
    EXPECT_LE(std::min(l->degree_u, l->degree_v), 4);
}

// A curvature phase is wanted only with continuity option 1 on a surface open
// in u and v: the end-curve phase when the first or last curve of a direction
// with more than 5 poles across it has code 0, the inner-curve phase when
// another curve has (the curves of constant u lie across the v poles).
TEST(Rebuild, RefinementPhasesFollowTheOptionTheClosureAndTheCodes) {
    struct Case {
        int option, closed_u, closed_v, poles_u, poles_v;
        std::vector<int> codes0, codes1;
        int end, inner;
    } const cases[] = {
        {1, 0, 0, 8, 8, {0, 1, 1}, {1, 1, 1}, 1, 0}, {1, 0, 0, 8, 8, {1, 1, 0}, {1, 1, 1}, 1, 0},
        {1, 0, 0, 8, 8, {1, 0, 1}, {1, 1, 1}, 0, 1}, {1, 0, 0, 8, 8, {1, 1, 1}, {1, 0, 1}, 0, 1},
        {2, 0, 0, 8, 8, {0, 0, 0}, {0, 0, 0}, 0, 0}, {1, 1, 0, 8, 8, {0, 0, 0}, {0, 0, 0}, 0, 0},
        {1, 0, 1, 8, 8, {0, 0, 0}, {0, 0, 0}, 0, 0}, {1, 0, 0, 8, 5, {0, 0, 0}, {1, 1, 1}, 0, 0},
        {1, 0, 0, 8, 5, {1, 1, 1}, {0, 0, 0}, 1, 1}, {1, 0, 0, 5, 8, {1, 1, 1}, {0, 0, 0}, 0, 0},
        {1, 0, 0, 6, 6, {1, 1, 1}, {0, 1, 1}, 1, 0},
    };
    for (const Case& c : cases) {
        FitRecord rec;
        SRF_LAYOUT_INFO* l = rec.fit->layout;
        l->closed_u = c.closed_u, l->closed_v = c.closed_v;
        l->num_poles_u = c.poles_u, l->num_poles_v = c.poles_v;
        BNDRY_CURVE_INFO* bc = rec.fit->bndry_crvs;
        std::vector<std::int32_t> codes[2] = {{c.codes0.begin(), c.codes0.end()}, {c.codes1.begin(), c.codes1.end()}};
        std::int32_t* kept[2] = {bc->crv_codes[0], bc->crv_codes[1]};
        const int counts[2] = {bc->num_crvs[0], bc->num_crvs[1]};
        for (int d = 0; d < 2; ++d) bc->crv_codes[d] = codes[d].data(), bc->num_crvs[d] = 3;
        int end = 9, inner = 9;
        REBUILD_select_refinement_phases(rec.fit, c.option, &end, &inner);
        EXPECT_EQ(end, c.end) << c.option << c.closed_u << c.closed_v << c.poles_u << c.poles_v;
        EXPECT_EQ(inner, c.inner) << c.option << c.closed_u << c.closed_v << c.poles_u << c.poles_v;
        for (int d = 0; d < 2; ++d) bc->crv_codes[d] = kept[d], bc->num_crvs[d] = counts[d];
    }
}

// The driver's copies: the iso-curve targets of each direction that has them
// and every data-point set, as copies of their own; none where a direction
// has no targets (or no array of them) or no sets.
TEST(Rebuild, SavedTargetsAndSetsAreCopies) {
    testsupport::MemoryBalance balance;
    FitRecord rec;
    FIT_CNSTR_DATA_INFO* L = rec.fit->cnstr_data;
    testsupport::Surface source = Source(5);
    L->iso_u_curves = testsupport::HostCopy(std::vector<BCURVE_DATA*>{em0918(source.get(), 1, 0.5)});
    L->num_iso_u = 1;
    L->num_iso_v = 2;  // no array: nothing to save
    DATA_POINT_INFO* own[2] = {FFU_construct_data_point_info(3, 1, 4), FFU_construct_data_point_info(3, 1, 5)};
    DATA_POINT_INFO** sets[2] = {own, nullptr};
    const int n_sets[2] = {2, 0};
    int counts[2] = {9, 9};
    BCURVE_DATA** saved[2];
    DATA_POINT_INFO** copies[2];
    REBUILD_save_fit_targets(rec.fit, counts, saved, n_sets, sets, copies);
    EXPECT_EQ(counts[0], 1);
    EXPECT_EQ(counts[1], 0);
    ASSERT_NE(saved[0], nullptr);
    EXPECT_NE(saved[0][0], L->iso_u_curves[0]);
    EXPECT_EQ(saved[0][0]->pole_count, L->iso_u_curves[0]->pole_count);
    EXPECT_EQ(saved[1], nullptr);
    ASSERT_NE(copies[0], nullptr);
    for (int k = 0; k < 2; ++k) {
        EXPECT_NE(copies[0][k], own[k]);
        EXPECT_EQ(copies[0][k]->num_points, own[k]->num_points);
    }
    EXPECT_EQ(copies[1], nullptr);
    L->num_iso_v = 0;
    ev0952(saved[0][0]);
    SM_free(saved[0]);
    FFU_destruct_data_point_info(2, copies[0]);
    SM_free(copies[0]);
    // No count, nothing saved, whatever arrays there are; a count without
    // sets copies nothing.
    L->num_iso_u = 0;
    DATA_POINT_INFO** given[2] = {own, own};
    const int none[2] = {0, 2};
    DATA_POINT_INFO** no_sets[2] = {own, nullptr};
    REBUILD_save_fit_targets(rec.fit, counts, saved, none, given, copies);
    EXPECT_EQ(counts[0], 0);
    EXPECT_EQ(saved[0], nullptr);
    EXPECT_EQ(copies[0], nullptr);
    ASSERT_NE(copies[1], nullptr);
    FFU_destruct_data_point_info(2, copies[1]);
    SM_free(copies[1]);
    const int both[2] = {0, 2};
    REBUILD_save_fit_targets(rec.fit, counts, saved, both, no_sets, copies);
    EXPECT_EQ(copies[0], nullptr);
    EXPECT_EQ(copies[1], nullptr);
    L->num_iso_u = 1;
    FFU_destruct_data_point_info(2, own);
}

// The layout's further knots stay in every knot vector of their direction:
// the starting layout grows to hold them, and the common knot vector keeps them.
TEST(Rebuild, FurtherKnotsOfTheLayoutStay) {
    testsupport::MemoryBalance balance;
    auto source = Source(7);
    const double loose[3] = {1.0, 0.1, 0.05};  // a single span meets it
    const std::vector<double> further = {0, 0, 0, 0, 0.37, 1, 1, 1, 1};
    for (bool given : {false, true}) {
        SCOPED_TRACE(given);
        testsupport::RebuildProblem problem(source.get(), 1, 10, loose);
        SRF_LAYOUT_INFO* l = problem.record.fit->layout;
        if (given) {
            l->num_extra[1] = static_cast<int>(further.size());
            l->extra[1] = static_cast<double*>(evallo(sizeof(double) * further.size(), "ev"));
            std::copy(further.begin(), further.end(), l->extra[1]);
        }
        const int n_sets[2] = {2, 2}, raise[2] = {0, 0}, deg[2] = {5, 5}, spans[2] = {60, 60};
        DATA_POINT_INFO** sets[2] = {problem.Sets(0), problem.Sets(1)};
        ASSERT_EQ(REBUILD_estimate_srf_complexity(n_sets, sets, raise, deg, spans, problem.record.fit), 0);
        EXPECT_EQ(l->num_poles_u, 4);
        EXPECT_EQ(l->num_poles_v, given ? 5 : 4);

        REBUILD_KNOT_UPDATE_INFO update{};
        for (int d = 0; d < 2; ++d) {
            update.num_sets[d] = 2;
            update.sets[d] = sets[d];
            update.set_copies[d] = static_cast<DATA_POINT_INFO**>(SM_calloc(2, sizeof(DATA_POINT_INFO*)));
            for (int k = 0; k < 2; ++k) update.set_copies[d][k] = FFU_copy_data_point_info(sets[d][k]);
        }
        ASSERT_EQ(REBUILD_update_knot_vectors(&update, nullptr, problem.record.fit), 0);
        ASSERT_EQ(l->num_knots_v, l->num_poles_v + 4);
        const bool holds = std::any_of(l->knots_v, l->knots_v + l->num_knots_v,
                                       [](double k) { return std::fabs(k - 0.37) < 1e-12; });
        EXPECT_EQ(holds, given);
        for (int d = 0; d < 2; ++d) {
            FFU_destruct_data_point_info(2, update.set_copies[d]);
            SM_free(update.set_copies[d]);
        }
    }
}

// A sheet of 40 x 40 poles with waves along both directions: its sides start
// the rebuild at 26 spans of degree 3, where the degree's gap factors would
// leave no span room for a knot, and its tangent targets are missed near the
// corners first.
testsupport::Surface WavySheet() {
    constexpr int n = 40;
    const auto k = testsupport::UniformKnots(n, 3);
    std::vector<testsupport::P4> pts;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const double u = double(i) / (n - 1), v = double(j) / (n - 1);
            pts.push_back({100 * u + 5 * v, 100 * v + 3 * std::sin(2 * u),
                           10 * std::sin(3 * u + 1) * std::cos(2.5 * v) + 8 * v * v + 4 * u * v +
                               2 * std::sin(9 * u) * std::sin(7 * v),
                           1.0});
        }
    return testsupport::Surface(testsupport::MakeSurface(4, 4, k, k, pts));
}

// Narrowest and widest span of a clamped knot vector.
std::pair<double, double> SpanRange(const double* knots, int poles, int degree) {
    double lo = 1e300, hi = 0;
    for (int i = degree; i < poles; ++i) {
        const double w = knots[i + 1] - knots[i];
        if (w <= 0) continue;
        lo = std::min(lo, w), hi = std::max(hi, w);
    }
    return {lo, hi};
}

// Local knot insertion must stay possible whatever the starting layout: with
// the gap of the degree's factors wider than half of every span, each
// insertion found nothing, the next fit repeated the last one and the layout
// grew by whole even rows (37 x 35 poles, 8 fits). The knots now go where the
// sides miss, and the rebuild meets every target with fewer poles.
TEST(Rebuild, KnotsGoWhereTheSidesMissAtEveryStartingLayout) {
    testsupport::MemoryBalance balance;
    auto source = WavySheet();
    const double tol[3] = {1e-2, 0.1, 0.05};
    testsupport::RebuildProblem problem(source.get(), 1, 100, tol);
    problem.record.Weights(1e-8, 1.0, 1.0, 1.0);
    BSURF_DATA* out = nullptr;
    ASSERT_EQ(problem.Rebuild(&out), 0);
    testsupport::Surface own(out);
    const auto d = testsupport::SampleSides(out, source.get(), 200);
    EXPECT_LE(d.position, tol[0]);
    EXPECT_LE(d.angle, tol[1]);
    // A knot inserted into a span leaves spans far narrower than the widest
    // (the common vectors alone keep them within about two thirds of it).
    const SRF_LAYOUT_INFO* l = problem.record.fit->layout;
    const auto u = SpanRange(l->knots_u, l->num_poles_u, l->degree_u);
    const auto v = SpanRange(l->knots_v, l->num_poles_v, l->degree_v);
    EXPECT_TRUE(u.first <= 0.25 * u.second || v.first <= 0.25 * v.second)
        << "u spans " << u.first << " to " << u.second << ", v spans " << v.first << " to " << v.second;
    EXPECT_LT(out->num_poles_u * out->num_poles_v, 37 * 35);
}

// The records the driver hands the iterative fit: its limits in the
// termination and knot-insertion records, the iteration and phase-fit limits,
// the phases the option wants, the few-first-sets switch (fewer than 3 sets in
// direction 0), the saved targets, the caller's sets and the driver's copies,
// the call-backs; the knot insertion's gap factors follow the degrees and
// the spans of the layout.
TEST(Rebuild, TheDriversRecordsCarryItsLimitsSetsAndCallBacks) {
    using namespace Orvo::Numerics::Rebuild;
    testsupport::MemoryBalance balance;
    struct Case {
        int degree_u, degree_v, poles_u, poles_v, common_only;
        double late, early;
    } const cases[] = {
        {5, 3, 8, 8, 1, 0, 0},          {3, 5, 8, 8, 1, 0, 0},         {4, 3, 8, 8, 0, 0.025, 0.04},
        {3, 4, 8, 8, 0, 0.025, 0.04},   {3, 2, 8, 8, 0, 0.015, 0.02},  {2, 3, 8, 8, 0, 0.015, 0.02},
        {2, 2, 8, 8, 0, 0.01, 0.01},    {3, 3, 40, 8, 0, 0.002, 0.005}, {3, 3, 8, 40, 0, 0.002, 0.005},
        {5, 5, 40, 8, 0, 0.002, 0.005}, {2, 2, 40, 8, 0, 0.002, 0.005}, {2, 2, 8, 40, 0, 0.002, 0.005},
        // 27 spans of degree 3 leave no room for the degree's gap: the fine factors.
        {3, 3, 30, 8, 0, 0.002, 0.005}, {3, 3, 8, 30, 0, 0.002, 0.005},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.degree_u << " " << c.degree_v << " " << c.poles_u << " " << c.poles_v);
        FitRecord rec;
        SRF_LAYOUT_INFO* l = rec.fit->layout;
        l->degree_u = c.degree_u, l->degree_v = c.degree_v, l->num_poles_u = c.poles_u, l->num_poles_v = c.poles_v;
        // The first curve of constant u has code 0: the end-curve phase is wanted.
        BNDRY_CURVE_INFO* bc = rec.fit->bndry_crvs;
        std::int32_t codes[3] = {0, 1, 1}, others[3] = {1, 1, 1};
        std::int32_t* kept[2] = {bc->crv_codes[0], bc->crv_codes[1]};
        const int counts[2] = {bc->num_crvs[0], bc->num_crvs[1]};
        bc->crv_codes[0] = codes, bc->crv_codes[1] = others, bc->num_crvs[0] = bc->num_crvs[1] = 3;

        int sentinel = 0;
        DATA_POINT_INFO** sets[2] = {reinterpret_cast<DATA_POINT_INFO**>(&sentinel),
                                     reinterpret_cast<DATA_POINT_INFO**>(&sentinel + 1)};
        DATA_POINT_INFO** copies[2] = {sets[1], sets[0]};
        BCURVE_DATA** saved[2] = {reinterpret_cast<BCURVE_DATA**>(&sentinel), nullptr};
        const int n_sets[2] = {2, 4}, saved_counts[2] = {1, 0};
        const int raise[2] = {1, 0}, max_degree[2] = {5, 4}, max_spans[2] = {9, 12};
        BSURF_DATA* out = nullptr;
        const DriverInputs in{n_sets, sets, copies, saved_counts, saved, raise, max_degree, max_spans, 1, &out};
        DriverRecords r = MakeDriverRecords(rec.fit, in);
        const REBUILD_TERMINATION_INFO* t = r.term;
        const REBUILD_KNOT_INSERT_INFO* k = r.insert;
        const REBUILD_KNOT_UPDATE_INFO* u = r.update;
        for (int e = 0; e < 2; ++e) {
            EXPECT_EQ(t->raise_degree[e], raise[e]);
            EXPECT_EQ(t->max_degree[e], max_degree[e]);
            EXPECT_EQ(t->max_spans[e], max_spans[e]);
            EXPECT_EQ(k->raise_degree[e], raise[e]);
            EXPECT_EQ(k->max_degree[e], max_degree[e]);
            EXPECT_EQ(k->max_spans[e], max_spans[e]);
            EXPECT_EQ(k->refine[e], 0);
            EXPECT_EQ(t->num_saved[e], saved_counts[e]);
            EXPECT_EQ(t->saved[e], saved[e]);
            EXPECT_EQ(u->num_sets[e], n_sets[e]);
            EXPECT_EQ(u->sets[e], sets[e]);
            EXPECT_EQ(u->set_copies[e], copies[e]);
        }
        EXPECT_EQ(t->max_iterations, 20);
        EXPECT_EQ(k->max_iterations, 20);
        EXPECT_EQ(t->end_phase_fits, 0);
        EXPECT_EQ(t->inner_phase_fits, 0);
        EXPECT_EQ(t->max_end_phase_fits, 5);
        EXPECT_EQ(t->max_inner_phase_fits, 5);
        EXPECT_EQ(t->end_phase.wanted, c.poles_v > 5 ? 1 : 0);
        EXPECT_EQ(t->inner_phase.wanted, 0);
        EXPECT_EQ(t->end_phase.active + t->end_phase.done + t->inner_phase.active + t->inner_phase.done, 0);
        EXPECT_EQ(t->reset_targets, 0);
        EXPECT_EQ(t->few_first_sets, 1);
        EXPECT_EQ(u->few_first_sets, 1);
        EXPECT_EQ(t->saved_surface, nullptr);
        EXPECT_EQ(t->result, &out);
        EXPECT_EQ(k->call_counter, 1);
        EXPECT_EQ(k->gap_factor, 0.05);
        EXPECT_EQ(k->common_only, c.common_only);
        EXPECT_EQ(k->gap_late, c.late);
        EXPECT_EQ(k->gap_early, c.early);
        EXPECT_EQ(k->update, u);
        EXPECT_EQ(u->local_insert, 0);
        EXPECT_EQ(u->gap, 0.0);
        EXPECT_EQ(u->insert_surface, nullptr);
        EXPECT_EQ(r.cb->fit_fn, &CNSTR_FIT_cnstr_srf_fit);
        EXPECT_EQ(r.cb->term_data, r.term);
        EXPECT_EQ(r.cb->term_fn, &REBUILD_termination_for_rebuild);
        EXPECT_EQ(r.cb->refine_data, r.insert);
        EXPECT_EQ(r.cb->refine_fn_1, &REBUILD_knot_insert_for_rebuild);
        EXPECT_EQ(r.cb->unused_1, r.insert);
        EXPECT_EQ(r.cb->refine_fn_2, &REBUILD_add_knots_to_iso_crvs);
        EXPECT_EQ(r.cb->discont_data, nullptr);
        EXPECT_EQ(r.cb->discont_fn_1, nullptr);
        EXPECT_EQ(r.cb->unused_2, nullptr);
        EXPECT_EQ(r.cb->discont_fn_2, nullptr);
        // A phase's saved surface goes with the records.
        auto surface = Source(4);
        r.term->saved_surface = FFU_copy_a_BSURF_DATA(surface.get());
        FreeDriverRecords(r);
        EXPECT_EQ(r.term, nullptr);

        // Three sets or more in direction 0 clear the switch.
        const int more_sets[2] = {3, 2};
        DriverInputs three = in;
        three.n_sets = more_sets;
        r = MakeDriverRecords(rec.fit, three);
        EXPECT_EQ(r.term->few_first_sets, 0);
        EXPECT_EQ(r.update->few_first_sets, 0);
        FreeDriverRecords(r);
        for (int d = 0; d < 2; ++d) bc->crv_codes[d] = kept[d], bc->num_crvs[d] = counts[d];
    }
}

TEST(Rebuild, ALaterFailureLeavesTheLastCompletedSurfaceInTheOutput) {
    testsupport::MemoryBalance balance;
    auto source = Source(7);
    // Positions no layout meets: the first fit's surface is dropped for a
    // grown layout, whose knots a set with its parameters out of order cannot
    // give (-2). The starting layout has its knots and the curves of that
    // direction are not boundaries the start examines, so the first fit runs.
    const double tight[3] = {1e-13, 0.1, 0.05};
    testsupport::RebuildProblem problem(source.get(), 0, 8, tight);
    const auto k = testsupport::UniformKnots(4, 3);
    problem.record.Layout(3, 3, k, k);
    std::int32_t* codes = problem.record.fit->bndry_crvs->crv_codes[0];
    codes[0] = codes[1] = 1;
    std::swap(problem.Sets(0)[0]->params[0][3], problem.Sets(0)[0]->params[0][4]);
    BSURF_DATA* out = nullptr;
    EXPECT_EQ(problem.Rebuild(&out), -2);
    ASSERT_NE(out, nullptr);
    testsupport::Surface own(out);
    EXPECT_EQ(BSRF_check_bsurf_data(out), 0) << "a live surface";
    EXPECT_LT(testsupport::SampleSides(out, source.get(), 50).position, 0.05);
}

}  // namespace
