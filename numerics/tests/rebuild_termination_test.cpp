// The rebuild's termination call-back: when it stops and with what status,
// how it grows the layout where targets fail, the curvature phases (their
// fixed poles, curvature targets and free-pole budgets, their saved surface
// and fall-back), the iso-curve targets restored once no phase runs, and the
// wall's normal curvature at a boundary point.
#include "numerics/rebuild.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "bedrock/memory.h"
#include "calculus/bspline.h"
#include "calculus/surface.h"
#include "numera/dgeom.h"
#include "numerics/cnstr_fit.h"
#include "numerics/ffm_records.h"
#include "numerics/ffu_records.h"
#include "numerics/rebuild_bndry.h"
#include "testsupport/fit_problem.h"
#include "testsupport/evaluator_memory.h"
#include "testsupport/records.h"
#include "rebuild_fixture.h"

namespace {

using rebuildfixture::Source;
using testsupport::FitRecord;

// A termination set-up over a rebuild problem of 6 x 6 poles with its data
// split onto the boundaries, and the surface of one fit.
class Termination : public ::testing::Test {
protected:
    Termination() : source(Source(6)), problem(source.get(), 1, 11, kTol) {
        fit = problem.record.fit;
        const auto k = testsupport::UniformKnots(6, 3);
        problem.record.Layout(3, 3, k, k);
        EXPECT_EQ(CNSTR_FIT_split_data_points(fit), 0);
        t.max_iterations = 20;
        t.max_end_phase_fits = t.max_inner_phase_fits = 5;
        for (int e = 0; e < 2; ++e) t.max_degree[e] = 5, t.max_spans[e] = 60;
        t.result = &out;
        surface = FFU_copy_a_BSURF_DATA(source.get());
        out = surface;  // as the iterative fit leaves them
        Met(true);
    }
    ~Termination() override {
        if (out != surface && surface) ev4350(surface);
        if (out) ev4350(out);
        if (t.saved_surface) ev4350(t.saved_surface);
    }
    // Every level met, or one level of one boundary failed.
    void Met(bool met, int failing_boundary = -1, int failing_level = 0) {
        CNSTR_FIT_DISCONT_INFO* d = fit->discont_info;
        d->interior_ok = 1;
        for (int b = 0; b < 4; ++b)
            for (int k = 0; k < 3; ++k) d->passed[b][k] = met || b != failing_boundary || k != failing_level ? 1 : 0;
    }
    int Run(int iteration) { return REBUILD_termination_for_rebuild(&t, iteration, &surface, fit, &stop); }
    // The rebuild stopped with the phase's saved surface as its result: the
    // current surface is gone and the record holds none.
    void ExpectTheSavedSurfaceIsTheResult(const BSURF_DATA* saved) {
        EXPECT_EQ(stop, 1);
        EXPECT_EQ(out, saved);
        EXPECT_EQ(surface, nullptr);
        EXPECT_EQ(t.saved_surface, nullptr);
    }
    // Frees the phase's saved surface, as a finished phase leaves none.
    void DropSurfaceSaved() {
        if (t.saved_surface) ev4350(t.saved_surface);
        t.saved_surface = nullptr;
    }

    static constexpr double kTol[3] = {1e-3, 0.1, 0.05};
    testsupport::MemoryBalance balance;
    testsupport::Surface source;
    testsupport::RebuildProblem problem;
    CNSTR_FIT_INFO* fit;
    REBUILD_TERMINATION_INFO t{};
    BSURF_DATA* surface = nullptr;
    BSURF_DATA* out = nullptr;
    int stop = 0;
};

TEST_F(Termination, StopsWhenMetAndAtTheLimitSaysWhetherTargetsWereMet) {
    EXPECT_EQ(Run(3), 0);
    EXPECT_EQ(stop, 1);
    EXPECT_EQ(surface, out) << "the met surface is the result";
    stop = 0;
    EXPECT_EQ(Run(20), 0);
    EXPECT_EQ(stop, 1);
    // The limit reached with a boundary unmet is no plain success.
    stop = 0;
    Met(false, 1);
    EXPECT_EQ(Run(20), REBUILD_TARGETS_UNMET);
    EXPECT_EQ(stop, 1);
    EXPECT_EQ(out, surface);
}

// Tangent and curvature count where the boundary asks for them: a curvature
// miss alone grows the layout (and is unmet at the limit); on a tangent
// boundary it is ignored.
TEST_F(Termination, ACurvatureMissCountsOnACurvatureBoundaryOnly) {
    fit->bndry_data->continuity[2] = 2;
    Met(false, 2, 2);
    const int before = fit->layout->num_poles_u;
    ASSERT_EQ(Run(1), 0);
    EXPECT_EQ(stop, 0);
    EXPECT_EQ(fit->layout->num_poles_u, before + 1);
    surface = out;
    EXPECT_EQ(Run(20), REBUILD_TARGETS_UNMET);
    fit->bndry_data->continuity[2] = 1;
    stop = 0;
    EXPECT_EQ(Run(3), 0);
    EXPECT_EQ(stop, 1);
}

TEST_F(Termination, GrowsTheFailingDirectionAndDropsTheSurfaceWithoutFreeingIt) {
    // Boundary 2 (v = first) failed: u grows, by one, two and three poles as
    // the iterations pass 5 and 10; the degree stays without raise_degree.
    Met(false, 2);
    const struct { int iteration, growth; } cases[] = {{1, 1}, {5, 1}, {6, 2}, {10, 2}, {11, 3}};
    for (const auto& c : cases) {
        const int before = fit->layout->num_poles_u, v = fit->layout->num_poles_v;
        surface = out;
        ASSERT_EQ(Run(c.iteration), 0) << c.iteration;
        EXPECT_EQ(stop, 0);
        EXPECT_EQ(fit->layout->num_poles_u, before + c.growth) << c.iteration;
        EXPECT_EQ(fit->layout->num_poles_v, v);
        EXPECT_EQ(fit->layout->degree_u, 3);
        // The next fit starts afresh; the output still holds a live surface.
        EXPECT_EQ(surface, nullptr);
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(out->num_poles_u, 6);
    }
}

TEST_F(Termination, InteriorMissesGrowVUnlessDirectionZeroHasFewSets) {
    fit->discont_info->interior_ok = 0;
    for (int few : {0, 1}) {
        t.few_first_sets = few;
        const int u = fit->layout->num_poles_u, v = fit->layout->num_poles_v;
        surface = out;
        ASSERT_EQ(Run(1), 0);
        EXPECT_EQ(fit->layout->num_poles_u, u + few);
        EXPECT_EQ(fit->layout->num_poles_v, v + 1 - few);
    }
}

TEST_F(Termination, ExhaustedGrowthWithTargetsUnmetIs444) {
    Met(false, 0);
    fit->discont_info->interior_ok = 0;  // v for the interior too
    t.raise_degree[1] = 1;
    t.max_degree[1] = 3;
    t.max_spans[1] = 3;  // 6 poles of degree 3 already exceed it once grown
    EXPECT_EQ(Run(2), REBUILD_TARGETS_UNMET);
    EXPECT_EQ(stop, 1);
    EXPECT_EQ(fit->layout->num_poles_v, 6) << "the added pole is taken back";
    EXPECT_EQ(surface, out);
}

TEST_F(Termination, EndPhaseSavesTheSurfaceAndFallsBackToItAtItsLimit) {
    t.end_phase.wanted = 1;
    ASSERT_EQ(Run(1), 0);
    EXPECT_EQ(stop, 0);
    EXPECT_EQ(t.end_phase.active, 1);
    EXPECT_EQ(t.end_phase_fits, 1);
    ASSERT_NE(t.saved_surface, nullptr);
    EXPECT_NE(t.saved_surface, surface);
    EXPECT_EQ(surface, out) << "a phase goes on from the current surface";
    // Poles beside the four corners along the four code-0 curves.
    const FIT_CNSTR_DATA_INFO* L = fit->cnstr_data;
    ASSERT_EQ(L->num_fixed, 8);
    EXPECT_EQ(L->fixed_i[0], 1);
    EXPECT_EQ(L->fixed_j[0], 0);
    EXPECT_EQ(L->fixed_i[1], 4);
    // Curvature targets at both ends of the four curves; an end's direction
    // is the negated wall normal (the rows difference outward there).
    ASSERT_EQ(L->num_curvatures, 8);
    EXPECT_EQ(L->curvature_side[0], 1);
    EXPECT_DOUBLE_EQ(L->curvature_nz[1], -problem.record.fit->bndry_data->bndry_points[3]->coords[5][0]);

    // A phase fit that misses after five phase fits: the saved surface is the result.
    Met(false, 3);
    t.end_phase_fits = 5;
    BSURF_DATA* saved = t.saved_surface;
    ASSERT_EQ(Run(6), 0);
    ExpectTheSavedSurfaceIsTheResult(saved);
}

// At the iteration limit a phase whose fit misses gives way to the surface
// saved when the phase began, which met every target: that is the result,
// with 0. (Stopping at once would hand on the missing surface and drop the
// one that met everything.)
TEST_F(Termination, AtTheIterationLimitAMissedPhaseFallsBackToItsSavedSurface) {
    t.end_phase.wanted = 1;
    ASSERT_EQ(Run(1), 0);
    ASSERT_EQ(t.end_phase.active, 1);
    BSURF_DATA* saved = t.saved_surface;
    ASSERT_NE(saved, nullptr);
    Met(false, 3);
    EXPECT_EQ(Run(20), 0);
    ExpectTheSavedSurfaceIsTheResult(saved);
}

TEST_F(Termination, AMissedPhaseResetsTheCornerTargetsAndInnerPhaseHoldsTheFrame) {
    t.end_phase.wanted = 1;
    ASSERT_EQ(Run(1), 0);
    Met(false, 3);
    ASSERT_EQ(Run(2), 0);
    EXPECT_EQ(t.end_phase.active, 0);
    EXPECT_EQ(t.saved_surface, nullptr);
    const FIT_CNSTR_DATA_INFO* L = fit->cnstr_data;
    // Four corner poles of the grown layout, no curvature targets.
    ASSERT_EQ(L->num_fixed, 4);
    EXPECT_EQ(L->num_curvatures, 0);
    const int nu = fit->layout->num_poles_u, nv = fit->layout->num_poles_v;
    const int corners[4][2] = {{0, 0}, {0, nv - 1}, {nu - 1, 0}, {nu - 1, nv - 1}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(L->fixed_i[k], corners[k][0]);
        EXPECT_EQ(L->fixed_j[k], corners[k][1]);
    }
    // Each at the corner where its two boundary curves meet: the source's corner pole.
    for (int k = 0; k < 4; ++k) {
        const double* q = source.get()->poles[corners[k][1] == 0 ? 0 : 5] + 4 * (corners[k][0] == 0 ? 0 : 5);
        EXPECT_NEAR(L->fixed_x[k], q[0], 1e-12) << k;
        EXPECT_NEAR(L->fixed_y[k], q[1], 1e-12) << k;
        EXPECT_NEAR(L->fixed_z[k], q[2], 1e-12) << k;
    }
    out = surface ? surface : out;

    // The inner phase holds the pole frame and the ring inside it.
    BSURF_DATA* s = FFU_copy_a_BSURF_DATA(source.get());
    ASSERT_EQ(REBUILD_setup_inner_phase(&s, fit), 0);
    EXPECT_EQ(L->num_fixed, 2 * (6 + 6) - 4 + 2 * (6 - 4) + 2 * (6 - 4) + 4);
    ev4350(s);
}

// A phase's curvature targets on the curves across a direction need a free
// pole budget there that is not negative: the pole count less 6, less one per
// code-1 curve along it strictly inside its range, less one per surface point
// on a boundary crossing it at no such curve. The end phase targets the first
// and last curves, the inner phase the others; each pole is held once however
// often a phase is set up.
TEST_F(Termination, PhaseTargetsNeedAFreePoleBudgetAcrossTheirCurves) {
    BNDRY_CURVE_INFO* bc = fit->bndry_crvs;
    FIT_CNSTR_DATA_INFO* L = fit->cnstr_data;
    // The first set-up: the poles beside the corners once, even when set up again.
    ASSERT_EQ(REBUILD_setup_end_phase(&surface, fit), 0);
    ASSERT_EQ(REBUILD_setup_end_phase(&surface, fit), 0);
    EXPECT_EQ(L->num_fixed, 8);
    // Constant-u curves (sides 1) first, then constant-v curves (sides 0).
    ASSERT_EQ(L->num_curvatures, 8);
    for (int k = 0; k < 8; ++k) EXPECT_EQ(L->curvature_side[k], k < 4 ? 1 : 0) << k;

    // A third curve of constant v between the two (its curve object is not read).
    BCURVE_DATA* curves[3] = {bc->crvs[1][0], bc->crvs[1][0], bc->crvs[1][1]};
    double params[3] = {0, 0.5, 1};
    std::int32_t codes[3] = {0, 1, 0};
    std::int32_t* flags[3] = {bc->end_flags[1][0], bc->end_flags[1][0], bc->end_flags[1][1]};
    struct Row {
        bool inner;
        int code;
        double at;
        int poles_v;
        std::vector<double> pu, pv;
        bool inner_phase;
        int targets;
    } const rows[] = {
        {true, 1, 0.5, 6, {}, {}, false, 4},            // v budget -1: no targets on constant-u curves
        {true, 1, 1e-7, 6, {}, {}, false, 8},           // on the end knot: not counted
        {false, 0, 0, 6, {0.0}, {0.4}, false, 4},       // a surface point on the side u = 0
        {false, 0, 0, 6, {1.0}, {0.4}, false, 4},       // on the side u = 1
        {false, 0, 0, 6, {0.5}, {0.4}, false, 8},       // inside: not counted
        {true, 1, 0.4, 7, {0.0}, {0.4}, false, 8},      // 7 - 6 - 1, the point at the curve: 0
        {true, 1, 0.4, 7, {0.0}, {0.7}, false, 4},      // the point at no such curve: -1
        {true, 0, 0.5, 6, {}, {}, false, 8},            // an inner code-0 curve: not the end phase's
        {true, 1, 1.0 - 1e-7, 6, {}, {}, false, 8},     // on the other end knot: not counted
        {true, 0, 0.5, 6, {}, {}, true, 2},             // the inner phase's, at both its ends
        {true, 1, 0.5, 6, {}, {}, true, 0},             // code 1: no targets
    };
    BCURVE_DATA** kept_curves = bc->crvs[1];
    double* kept_params = bc->crv_params[1];
    std::int32_t* kept_codes = bc->crv_codes[1];
    std::int32_t** kept_flags = bc->end_flags[1];
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.inner << " " << r.code << " " << r.at << " " << r.poles_v << " "
                                        << r.pu.size() << " " << r.inner_phase);
        if (r.inner) {
            params[1] = r.at, codes[1] = r.code;
            bc->crvs[1] = curves, bc->crv_params[1] = params, bc->crv_codes[1] = codes, bc->end_flags[1] = flags;
            bc->num_crvs[1] = 3;
        }
        std::vector<double> pu = r.pu, pv = r.pv;
        L->num_pnts = static_cast<int>(pu.size());
        L->pnt_u = pu.empty() ? nullptr : pu.data(), L->pnt_v = pv.empty() ? nullptr : pv.data();
        fit->layout->num_poles_v = r.poles_v;
        ASSERT_EQ(r.inner_phase ? REBUILD_setup_inner_phase(&surface, fit) : REBUILD_setup_end_phase(&surface, fit),
                  0);
        EXPECT_EQ(L->num_curvatures, r.targets);
        if (r.targets == 4) {
            for (int k = 0; k < 4; ++k) EXPECT_EQ(L->curvature_side[k], 0) << "only constant-v curves keep theirs";
        }
        if (r.inner_phase && r.targets > 0) {
            EXPECT_EQ(L->curvature_side[0], 0);
            EXPECT_DOUBLE_EQ(L->curvature_v[0], r.at);
            EXPECT_DOUBLE_EQ(L->curvature_v[1], r.at);
        }
        fit->layout->num_poles_v = 6;
        L->num_pnts = 0, L->pnt_u = L->pnt_v = nullptr;
        bc->crvs[1] = kept_curves, bc->crv_params[1] = kept_params, bc->crv_codes[1] = kept_codes;
        bc->end_flags[1] = kept_flags, bc->num_crvs[1] = 2;
    }
    // The first curve of constant v of code 1, curves without codes, and a
    // curve missing from its list get no targets; curves without their
    // parameters are refused.
    const auto targets = [&] {
        EXPECT_EQ(REBUILD_setup_end_phase(&surface, fit), 0);
        return L->num_curvatures;
    };
    kept_codes[0] = 1;
    EXPECT_EQ(targets(), 6);
    kept_codes[0] = 0;
    bc->crv_codes[1] = nullptr;
    EXPECT_EQ(targets(), 4);
    bc->crv_codes[1] = kept_codes;
    BCURVE_DATA* first = kept_curves[0];
    kept_curves[0] = nullptr;
    EXPECT_EQ(targets(), 6);
    kept_curves[0] = first;
    bc->crv_params[1] = nullptr;
    EXPECT_EQ(REBUILD_setup_end_phase(&surface, fit), -2);
    bc->crv_params[1] = kept_params;
}

// Where an end of a curve is flagged the target there takes the boundary
// curve's own curvature (its principal normal as direction, negated at the
// curve's end); unflagged ends, and curves without flags, take the wall's.
TEST_F(Termination, FlaggedEndsTakeTheBoundaryCurvesOwnCurvature) {
    BNDRY_CURVE_INFO* bc = fit->bndry_crvs;
    const FIT_CNSTR_DATA_INFO* L = fit->cnstr_data;
    ASSERT_EQ(REBUILD_setup_end_phase(&surface, fit), 0);
    ASSERT_EQ(L->num_curvatures, 8);
    const std::vector<double> wall(L->curvature_value, L->curvature_value + 8);

    // Without a flag list the constant-v curves take the wall's again.
    std::int32_t** flags = bc->end_flags[1];
    bc->end_flags[1] = nullptr;
    ASSERT_EQ(REBUILD_setup_end_phase(&surface, fit), 0);
    for (int k = 0; k < 8; ++k) EXPECT_EQ(L->curvature_value[k], wall[k]) << k;
    bc->end_flags[1] = flags;

    // Both ends of the first constant-v curve (v = 0, bent along u): its
    // targets follow the four of the constant-u curves.
    flags[0][0] = flags[0][1] = 1;
    ASSERT_EQ(REBUILD_setup_end_phase(&surface, fit), 0);
    ASSERT_EQ(L->num_curvatures, 8);
    BCURVE_DATA* c = bc->crvs[1][0];
    for (int end = 0; end < 2; ++end) {
        SCOPED_TRACE(end);
        const double t = end == 0 ? c->knots[c->order - 1] : c->knots[c->pole_count];
        double d[9];
        ASSERT_EQ(BCEV_evaluate(c, t, 2, d), 0);
        const double* d1 = d + 3;
        const double* d2 = d + 6;
        const double cr[3] = {d1[1] * d2[2] - d1[2] * d2[1], d1[2] * d2[0] - d1[0] * d2[2],
                              d1[0] * d2[1] - d1[1] * d2[0]};
        const double speed = std::sqrt(d1[0] * d1[0] + d1[1] * d1[1] + d1[2] * d1[2]);
        const double kappa = std::sqrt(cr[0] * cr[0] + cr[1] * cr[1] + cr[2] * cr[2]) / (speed * speed * speed);
        // Principal normal: the second derivative less its part along the tangent.
        const double along = (d2[0] * d1[0] + d2[1] * d1[1] + d2[2] * d1[2]) / (speed * speed);
        double n[3] = {d2[0] - along * d1[0], d2[1] - along * d1[1], d2[2] - along * d1[2]};
        const double nn = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        const double sign = end == 0 ? 1.0 : -1.0;
        EXPECT_NEAR(L->curvature_value[4 + end], kappa, 1e-9);
        EXPECT_NEAR(L->curvature_nx[4 + end], sign * n[0] / nn, 1e-9);
        EXPECT_NEAR(L->curvature_ny[4 + end], sign * n[1] / nn, 1e-9);
        EXPECT_NEAR(L->curvature_nz[4 + end], sign * n[2] / nn, 1e-9);
    }
    // The other curves keep the wall's.
    for (int k : {0, 1, 2, 3, 6, 7}) EXPECT_EQ(L->curvature_value[k], wall[k]) << k;
    EXPECT_GT(std::fabs(L->curvature_value[4] - wall[4]), 1e-6) << "the curve's own, not the wall's";
    // A flagged end where the curve has no tangent gives no curvature: refused.
    BCURVE_DATA* stalled = FFU_copy_a_BCURVE_DATA(c);
    for (int q = 0; q < 4; ++q) stalled->poles[4 + q] = stalled->poles[q];  // second pole on the first
    bc->crvs[1][0] = stalled;
    EXPECT_EQ(REBUILD_setup_end_phase(&surface, fit), -2);
    bc->crvs[1][0] = c;
    ev0952(stalled);
    flags[0][0] = flags[0][1] = 0;
}

// The phases in turn: the end-curve phase first, then the inner-curve phase,
// each active after a fit that met everything and done after a phase fit
// that still meets it; a miss in the inner phase abandons it (targets reset,
// the end phase to be run again) unless its fit limit is reached, where its
// saved surface is the result.
TEST_F(Termination, PhasesFollowEachOtherAndAMissedInnerPhaseIsAbandoned) {
    t.end_phase.wanted = t.inner_phase.wanted = 1;
    ASSERT_EQ(Run(1), 0);
    EXPECT_EQ(t.end_phase.active, 1);
    EXPECT_EQ(t.inner_phase.active, 0);
    ASSERT_EQ(Run(2), 0);  // the end phase's fit met everything
    EXPECT_EQ(t.end_phase.done, 1);
    EXPECT_EQ(t.end_phase.active, 0);
    EXPECT_EQ(t.inner_phase.active, 1);
    EXPECT_EQ(t.reset_targets, 0);
    EXPECT_EQ(t.inner_phase_fits, 1);
    EXPECT_EQ(stop, 0);
    ASSERT_NE(t.saved_surface, nullptr);
    // The inner phase holds the pole frame and its ring: 6 x 6 poles.
    EXPECT_EQ(fit->cnstr_data->num_fixed, 2 * 12 - 4 + 2 * 2 + 2 * 2 + 4);

    // A miss: the inner phase is abandoned, the end phase is to run again,
    // the next fit starts from the corner targets.
    Met(false, 0);
    ASSERT_EQ(Run(3), 0);
    EXPECT_EQ(stop, 0);
    EXPECT_EQ(t.inner_phase.active, 0);
    EXPECT_EQ(t.inner_phase.done, 0);
    EXPECT_EQ(t.end_phase.done, 0);
    EXPECT_EQ(t.reset_targets, 1);
    EXPECT_EQ(t.saved_surface, nullptr);
    EXPECT_EQ(fit->cnstr_data->num_fixed, 4);
    out = surface ? surface : out;
    surface = out;

    // Met again: the end phase runs, then the inner phase; the inner phase's
    // met fit ends the rebuild with the current surface.
    Met(true);
    ASSERT_EQ(Run(4), 0);
    EXPECT_EQ(t.end_phase.active, 1);
    EXPECT_EQ(t.reset_targets, 0);
    ASSERT_EQ(Run(5), 0);
    EXPECT_EQ(t.inner_phase.active, 1);
    ASSERT_EQ(Run(6), 0);
    EXPECT_EQ(t.inner_phase.done, 1);
    EXPECT_EQ(t.inner_phase.active, 0);
    EXPECT_EQ(stop, 1);
    EXPECT_EQ(t.saved_surface, nullptr);
    EXPECT_EQ(surface, out);

    // An inner phase that misses at its fit limit: its saved surface is the result.
    stop = 0;
    t.end_phase.done = 1, t.inner_phase.done = 0;
    ASSERT_EQ(Run(7), 0);
    ASSERT_EQ(t.inner_phase.active, 1);
    BSURF_DATA* saved = t.saved_surface;
    Met(false, 2);
    t.inner_phase_fits = 5;
    ASSERT_EQ(Run(8), 0);
    ExpectTheSavedSurfaceIsTheResult(saved);
}

// With the inner phase alone wanted, an abandoned inner phase starts again
// after the next fit that meets everything, with its own set-up (not the
// corner reset). A miss while no phase runs leaves the phases' flags.
TEST_F(Termination, AnAbandonedInnerPhaseStartsAgainWithItsOwnSetUp) {
    t.inner_phase.wanted = 1;
    ASSERT_EQ(Run(1), 0);
    ASSERT_EQ(t.inner_phase.active, 1);
    Met(false, 0);
    ASSERT_EQ(Run(2), 0);
    ASSERT_EQ(t.reset_targets, 1);
    out = surface ? surface : out;
    surface = out;
    Met(true);
    ASSERT_EQ(Run(3), 0);
    EXPECT_EQ(t.inner_phase.active, 1);
    EXPECT_EQ(t.reset_targets, 0);
    EXPECT_EQ(t.inner_phase_fits, 2);
    EXPECT_EQ(fit->cnstr_data->num_fixed, 2 * 12 - 4 + 2 * 2 + 2 * 2 + 4) << "the frame, not the corners";

    // No phase active: a miss only grows the layout.
    t.inner_phase.active = 0, t.inner_phase.done = 1, t.end_phase.done = 1;
    DropSurfaceSaved();
    Met(false, 2);
    ASSERT_EQ(Run(4), 0);
    EXPECT_EQ(t.end_phase.done, 1);
    EXPECT_EQ(t.inner_phase.done, 1);
    EXPECT_EQ(t.reset_targets, 0);
}

// At the iteration limit a missing fit gives way to a phase's saved surface
// only where a phase is active and has one; an active phase without one
// leaves the missing surface with 444. A phase at its fit limit with nothing
// saved stops with the current surface.
TEST_F(Termination, FallBacksNeedAnActivePhaseWithASavedSurface) {
    Met(false, 1);
    t.inner_phase.active = 1;
    t.saved_surface = FFU_copy_a_BSURF_DATA(source.get());
    BSURF_DATA* saved = t.saved_surface;
    EXPECT_EQ(Run(20), 0);
    ExpectTheSavedSurfaceIsTheResult(saved);
    surface = out;

    stop = 0;
    t.inner_phase.active = 0, t.end_phase.active = 1;
    EXPECT_EQ(Run(20), REBUILD_TARGETS_UNMET);
    EXPECT_EQ(out, surface);

    stop = 0;
    t.end_phase_fits = 5;
    BSURF_DATA* current = surface;
    EXPECT_EQ(Run(7), 0);
    EXPECT_EQ(stop, 1);
    EXPECT_EQ(surface, current) << "nothing saved: the current surface stays the result";
    EXPECT_EQ(out, current);
}

// The poles the end phase holds beside the corners: along each first or last
// curve of code 0, where the layout has more than 5 poles along it.
TEST_F(Termination, EndPhaseHoldsThePolesBesideTheCornersOfItsCurves) {
    using Pole = std::pair<int, int>;
    BNDRY_CURVE_INFO* bc = fit->bndry_crvs;
    struct Row {
        int poles_u, poles_v;
        std::int32_t u_first, u_last, v_first, v_last;  // codes of the constant-u and constant-v curves
        std::vector<Pole> held;
    } const rows[] = {
        {6, 6, 1, 1, 0, 1, {{1, 0}, {4, 0}}},
        {6, 6, 1, 1, 1, 0, {{1, 5}, {4, 5}}},
        {6, 6, 0, 1, 1, 1, {{0, 1}, {0, 4}}},
        {6, 6, 1, 0, 1, 1, {{5, 1}, {5, 4}}},
        {5, 6, 0, 0, 0, 0, {{0, 1}, {0, 4}, {5, 1}, {5, 4}}},  // 5 poles along the constant-v curves
        {6, 5, 0, 0, 0, 0, {{1, 0}, {4, 0}, {1, 5}, {4, 5}}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.poles_u << r.poles_v << r.u_first << r.u_last << r.v_first << r.v_last);
        FIT_CNSTR_DATA_INFO* L = fit->cnstr_data;
        L->num_fixed = 0;
        bc->crv_codes[0][0] = r.u_first, bc->crv_codes[0][1] = r.u_last;
        bc->crv_codes[1][0] = r.v_first, bc->crv_codes[1][1] = r.v_last;
        fit->layout->num_poles_u = r.poles_u, fit->layout->num_poles_v = r.poles_v;
        ASSERT_EQ(REBUILD_setup_end_phase(&surface, fit), 0);
        std::vector<Pole> held;
        for (int k = 0; k < L->num_fixed; ++k) held.emplace_back(L->fixed_i[k], L->fixed_j[k]);
        std::vector<Pole> want = r.held;
        std::sort(held.begin(), held.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(held, want);
    }
    for (int d = 0; d < 2; ++d) bc->crv_codes[d][0] = bc->crv_codes[d][1] = 0;
    fit->layout->num_poles_u = fit->layout->num_poles_v = 6;
}

// The inner phase holds the pole frame, and the ring inside it where the
// surface has more than 5 poles one way and more than 4 the other; each pole
// once.
TEST_F(Termination, InnerPhaseHoldsTheFrameAndTheRingItHasRoomFor) {
    using Pole = std::pair<int, int>;
    struct Row {
        int nu, nv;
        bool ring_u, ring_v;  // the ring's columns 1 and nu - 2, its rows 1 and nv - 2
    } const rows[] = {{6, 6, true, true}, {7, 5, true, false}, {5, 7, false, true}, {5, 5, false, false},
                      {7, 4, false, false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.nu << " x " << r.nv);
        std::vector<testsupport::P4> pts;
        for (int j = 0; j < r.nv; ++j)
            for (int i = 0; i < r.nu; ++i) pts.push_back({double(i), double(j), 0.1 * i * j, 1.0});
        BSURF_DATA* s = testsupport::MakeSurface(4, 4, testsupport::UniformKnots(r.nu, 3),
                                                 testsupport::UniformKnots(r.nv, 3), pts);
        ASSERT_EQ(REBUILD_setup_inner_phase(&s, fit), 0);
        std::set<Pole> want;
        for (int i = 0; i < r.nu; ++i)
            for (int j = 0; j < r.nv; ++j) {
                const bool frame = i == 0 || j == 0 || i == r.nu - 1 || j == r.nv - 1;
                const bool column = (i == 1 || i == r.nu - 2) && j >= 1 && j <= r.nv - 2;
                const bool row = (j == 1 || j == r.nv - 2) && i >= 1 && i <= r.nu - 2;
                const bool corner = (i == 1 || i == r.nu - 2) && (j == 1 || j == r.nv - 2);
                if (frame || (r.ring_u && column) || (r.ring_v && row) || ((r.ring_u || r.ring_v) && corner))
                    want.insert({i, j});
            }
        const FIT_CNSTR_DATA_INFO* L = fit->cnstr_data;
        std::set<Pole> held;
        for (int k = 0; k < L->num_fixed; ++k) held.insert({L->fixed_i[k], L->fixed_j[k]});
        EXPECT_EQ(held, want);
        EXPECT_EQ(L->num_fixed, static_cast<int>(want.size())) << "each pole once";
        // The pole's own position, dehomogenised.
        for (int k = 0; k < L->num_fixed; ++k) {
            EXPECT_EQ(L->fixed_x[k], double(L->fixed_i[k]));
            EXPECT_EQ(L->fixed_y[k], double(L->fixed_j[k]));
        }
        ev4350(s);
    }
}

// Growth with degree raising: a step raises the degree while it is below
// its maximum; at the maximum a step that leaves more spans than allowed
// takes its pole back and the direction is exhausted; otherwise the second
// and third steps (not the first) clamp the knot vectors anew.
TEST_F(Termination, GrowthRaisesTheDegreeThenClampsOrRunsOut) {
    Met(false, 2);  // u grows
    t.raise_degree[0] = 1;
    SRF_LAYOUT_INFO* l = fit->layout;
    const auto leading = [&] {
        int m = 1;
        while (m < l->num_knots_u && l->knots_u[m] == l->knots_u[0]) ++m;
        return m;
    };
    struct Row {
        int degree, max_degree, max_spans, iteration;
        int poles_after, degree_after, leading_after, status, stop;
    } const rows[] = {
        {3, 5, 60, 1, 7, 4, 4, 0, 0},   // one step: the degree rises, the knots are left
        {3, 5, 60, 6, 8, 5, 4, 0, 0},   // two steps, both raising
        {4, 5, 60, 6, 8, 5, 6, 0, 0},   // the second step at the maximum clamps
        {5, 5, 60, 1, 7, 5, 4, 0, 0},   // the first step at the maximum does not
        {5, 5, 1, 1, 6, 5, 4, REBUILD_TARGETS_UNMET, 1},  // 7 - 5 spans > 1: taken back, exhausted
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.degree << " " << r.max_degree << " " << r.max_spans << " " << r.iteration);
        const auto k = testsupport::UniformKnots(6, 3);  // degree 3 knots: 4 at each end
        problem.record.Layout(3, 3, k, k);
        l->degree_u = r.degree;
        t.max_degree[0] = r.max_degree, t.max_spans[0] = r.max_spans;
        stop = 0;
        surface = out;
        EXPECT_EQ(Run(r.iteration), r.status);
        EXPECT_EQ(stop, r.stop);
        EXPECT_EQ(l->num_poles_u, r.poles_after);
        EXPECT_EQ(l->degree_u, r.degree_after);
        EXPECT_EQ(leading(), r.leading_after);
        if (!surface) surface = out;
    }
    t.max_degree[0] = 5, t.max_spans[0] = 60;
}

// What the termination and its services cannot work on is refused (-2) with
// nothing changed.
TEST_F(Termination, RefusesMissingRecordsAndPointsOffTheBoundaries) {
    // The termination call-back.
    int* no_stop = nullptr;
    EXPECT_EQ(REBUILD_termination_for_rebuild(nullptr, 1, &surface, fit, &stop), -2);
    EXPECT_EQ(REBUILD_termination_for_rebuild(&t, 1, nullptr, fit, &stop), -2);
    EXPECT_EQ(REBUILD_termination_for_rebuild(&t, 1, &surface, nullptr, &stop), -2);
    EXPECT_EQ(REBUILD_termination_for_rebuild(&t, 1, &surface, fit, no_stop), -2);
    void** subs[3] = {reinterpret_cast<void**>(&fit->discont_info), reinterpret_cast<void**>(&fit->layout),
                      reinterpret_cast<void**>(&fit->cnstr_data)};
    for (void** sub : subs) {
        void* kept = *sub;
        *sub = nullptr;
        EXPECT_EQ(Run(1), -2);
        *sub = kept;
    }
    BSURF_DATA** result = t.result;
    t.result = nullptr;
    EXPECT_EQ(Run(1), -2);
    t.result = result;
    EXPECT_EQ(stop, 0);
    EXPECT_EQ(surface, out);

    // The phase set-ups and the corner reset.
    BSURF_DATA* none = nullptr;
    EXPECT_EQ(REBUILD_setup_end_phase(nullptr, fit), -2);
    EXPECT_EQ(REBUILD_setup_end_phase(&none, fit), -2);
    EXPECT_EQ(REBUILD_setup_inner_phase(&none, fit), -2);
    EXPECT_EQ(REBUILD_setup_inner_phase(&surface, nullptr), -2);
    void** records[4] = {reinterpret_cast<void**>(&fit->layout), reinterpret_cast<void**>(&fit->cnstr_data),
                         reinterpret_cast<void**>(&fit->bndry_crvs), reinterpret_cast<void**>(&fit->bndry_data)};
    for (int k = 0; k < 4; ++k) {
        void* kept = *records[k];
        *records[k] = nullptr;
        EXPECT_EQ(REBUILD_setup_end_phase(&surface, fit), -2) << k;
        EXPECT_EQ(REBUILD_setup_inner_phase(&surface, fit), -2) << k;
        if (k < 3) {
            EXPECT_EQ(REBUILD_reset_corner_targets(&surface, fit), -2) << k;
        }
        *records[k] = kept;
    }
    EXPECT_EQ(REBUILD_reset_corner_targets(&surface, nullptr), -2);
    // The corners need a curve of each direction, each of which evaluates.
    FIT_CNSTR_DATA_INFO* L = fit->cnstr_data;
    problem.record.Fixed({0}, {0}, {0}, {0}, {0});
    BNDRY_CURVE_INFO* bc = fit->bndry_crvs;
    for (int d = 0; d < 2; ++d) {
        bc->num_crvs[d] = 0;
        EXPECT_EQ(REBUILD_reset_corner_targets(&surface, fit), -2) << d;
        bc->num_crvs[d] = 2;
        BCURVE_DATA** curves = bc->crvs[d];
        bc->crvs[d] = nullptr;
        EXPECT_EQ(REBUILD_reset_corner_targets(&surface, fit), -2) << d;
        bc->crvs[d] = curves;
        for (int k = 0; k < 2; ++k) {
            BCURVE_DATA* c = curves[k];
            curves[k] = nullptr;
            EXPECT_EQ(REBUILD_reset_corner_targets(&surface, fit), -2) << d << k;
            curves[k] = c;
        }
    }
    // An empty fixed-pole list stays empty.
    L->num_fixed = 0;
    EXPECT_EQ(REBUILD_reset_corner_targets(&surface, fit), 0);
    EXPECT_EQ(L->num_fixed, 0);

    // The wall's normal curvature: no surface, record or output, an unknown
    // kind, a point on no boundary, a boundary without points.
    double n[3], kappa = 7;
    EXPECT_EQ(REBUILD_wall_normal_curvature(0.5, 0, 1, nullptr, fit, n, &kappa), -2);
    EXPECT_EQ(REBUILD_wall_normal_curvature(0.5, 0, 1, surface, nullptr, n, &kappa), -2);
    EXPECT_EQ(REBUILD_wall_normal_curvature(0.5, 0, 1, surface, fit, nullptr, &kappa), -2);
    EXPECT_EQ(REBUILD_wall_normal_curvature(0.5, 0, 1, surface, fit, n, nullptr), -2);
    EXPECT_EQ(REBUILD_wall_normal_curvature(0.5, 0, 3, surface, fit, n, &kappa), -2);
    EXPECT_EQ(REBUILD_wall_normal_curvature(0, 0.5, 3, surface, fit, n, &kappa), -2);
    EXPECT_EQ(REBUILD_wall_normal_curvature(0.5, -1, 1, surface, fit, n, &kappa), -2);
    EXPECT_EQ(REBUILD_wall_normal_curvature(-1, 0.5, 2, surface, fit, n, &kappa), -2);
    for (void** sub : {reinterpret_cast<void**>(&fit->bndry_data), reinterpret_cast<void**>(&fit->layout)}) {
        void* kept = *sub;
        *sub = nullptr;
        EXPECT_EQ(REBUILD_wall_normal_curvature(0.5, 0, 1, surface, fit, n, &kappa), -2);
        *sub = kept;
    }
    DATA_POINT_INFO* set = fit->bndry_data->bndry_points[2];
    const int points = set->num_points;
    set->num_points = 0;
    EXPECT_EQ(REBUILD_wall_normal_curvature(0.5, 0, 1, surface, fit, n, &kappa), -2);
    set->num_points = points;
    // A set without the wall's rows.
    const int rows = set->num_coords;
    set->num_coords = 20;
    EXPECT_EQ(REBUILD_wall_normal_curvature(0.5, 0, 1, surface, fit, n, &kappa), -2);
    set->num_coords = rows;
    EXPECT_EQ(kappa, 7);
    // A phase set-up that fails ends the termination with its status.
    t.end_phase.wanted = 1;
    double* params = fit->bndry_crvs->crv_params[1];
    fit->bndry_crvs->crv_params[1] = nullptr;
    EXPECT_EQ(Run(1), -2);
    fit->bndry_crvs->crv_params[1] = params;
}

// Knots a phase adds to the iso-curve targets stay while the phase runs; once
// no phase is active the targets come back as they were saved before the
// first fit (fresh copies, so the saved ones stay the driver's).
TEST_F(Termination, IsoCurveTargetsComeBackAsSavedOnceNoPhaseRuns) {
    // One target of constant u (saved from the source) and two of constant v
    // (saved from a surface of 7 x 7 poles); the current ones come from a
    // finer surface, as if knots had been added.
    testsupport::Surface finer(Source(9)), seven(Source(7));
    const BSURF_DATA* origin[2] = {source.get(), seven.get()};
    const std::vector<double> at[2] = {{0.5}, {0.3, 0.7}};
    FIT_CNSTR_DATA_INFO* L = fit->cnstr_data;
    std::vector<BCURVE_DATA*> saved[2], current[2];
    for (int e = 0; e < 2; ++e) {
        for (double c : at[e]) {
            saved[e].push_back(em0918(origin[e], e + 1, c));
            current[e].push_back(em0918(finer.get(), e + 1, c));
        }
        t.saved[e] = testsupport::HostCopy(saved[e]);
        t.num_saved[e] = static_cast<int>(saved[e].size());
    }
    L->iso_u_curves = testsupport::HostCopy(current[0]);
    L->iso_v_curves = testsupport::HostCopy(current[1]);
    L->num_iso_u = 1;
    L->num_iso_v = 2;

    t.end_phase.wanted = 1;
    ASSERT_EQ(Run(1), 0);  // everything met: the end-curve phase starts
    ASSERT_EQ(t.end_phase.active, 1);
    for (int e = 0; e < 2; ++e)
        for (std::size_t k = 0; k < at[e].size(); ++k)
            EXPECT_EQ((e == 0 ? L->iso_u_curves : L->iso_v_curves)[k]->pole_count, 9)
                << "the phase's knots stay while it runs";

    Met(false, 3);
    ASSERT_EQ(Run(2), 0);  // the phase fit misses: abandoned, no phase active
    ASSERT_EQ(t.end_phase.active, 0);
    for (int e = 0; e < 2; ++e)
        for (std::size_t k = 0; k < at[e].size(); ++k) {
            SCOPED_TRACE(testing::Message() << e << " " << k);
            const BCURVE_DATA* back = (e == 0 ? L->iso_u_curves : L->iso_v_curves)[k];
            const BCURVE_DATA* want = saved[e][k];
            EXPECT_NE(back, want);
            ASSERT_EQ(back->pole_count, want->pole_count);
            EXPECT_EQ(std::vector<double>(back->knots, back->knots + back->pole_count + back->order),
                      std::vector<double>(want->knots, want->knots + want->pole_count + want->order));
            EXPECT_EQ(back->poles[1], want->poles[1]);
        }
    out = surface ? surface : out;
    for (int e = 0; e < 2; ++e) {
        for (BCURVE_DATA* c : saved[e]) ev0952(c);
        SM_free(t.saved[e]);
        t.saved[e] = nullptr;
    }
}

// The wall's normal curvature at a boundary point, along the pole leg of the
// surface's iso-curve there, from the boundary set's derivatives; a split
// problem reads its parent's sets.
TEST_F(Termination, WallNormalCurvatureAtABoundaryPoint) {
    struct Case {
        double u, v;
        int kind;
    };
    for (Case c : {Case{0.3, 0.0, 1}, Case{0.7, 1.0, 1}, Case{0.0, 0.4, 2}, Case{1.0, 0.6, 2}}) {
        SCOPED_TRACE(testing::Message() << c.u << " " << c.v);
        double normal[3], kappa = 1.0;
        ASSERT_EQ(REBUILD_wall_normal_curvature(c.u, c.v, c.kind, surface, fit, normal, &kappa), 0);
        // The pole leg from the boundary inwards, and the source's own derivatives there.
        BCURVE_DATA* iso = em0918(surface, c.kind == 1 ? 1 : 2, c.kind == 1 ? c.u : c.v);
        const int n = iso->pole_count, a = (c.kind == 1 ? c.v : c.u) == 0.0 ? 1 : n - 2, b = a == 1 ? 0 : n - 1;
        double D[3];
        for (int x = 0; x < 3; ++x)
            D[x] = iso->poles[4 * a + x] / iso->poles[4 * a + 3] - iso->poles[4 * b + x] / iso->poles[4 * b + 3];
        ev0952(iso);
        SRF_VALUE w;
        const double uv[2] = {c.u, c.v};
        ev4300(source.get(), SRF_REQ_ALL, uv, &w);
        double expected = 0.0;
        ASSERT_EQ(DGEOM_srf_normal_curvature(w.su, w.sv, w.suu, w.suv, w.svv, w.normal, D, &expected), 0);
        EXPECT_NEAR(kappa, expected, 1e-9 * (1 + std::fabs(expected)));
        EXPECT_GT(std::fabs(expected), 1e-3) << "a curved wall";
        for (int x = 0; x < 3; ++x) EXPECT_NEAR(normal[x], w.normal[x], 1e-12);

        // A split problem without these points reads its parent's.
        FitRecord split;
        const auto k = testsupport::UniformKnots(6, 3);
        split.Layout(3, 3, k, k);
        double other = 0.0;
        EXPECT_EQ(REBUILD_wall_normal_curvature(c.u, c.v, c.kind, surface, split.fit, normal, &other), -2);
        auto* record = static_cast<CNSTR_FIT_SPLIT_INFO*>(SM_calloc(1, sizeof(CNSTR_FIT_SPLIT_INFO)));
        record->parent = fit;
        split.fit->extra = record;
        ASSERT_EQ(REBUILD_wall_normal_curvature(c.u, c.v, c.kind, surface, split.fit, normal, &other), 0);
        EXPECT_EQ(other, kappa);
    }
    double normal[3], kappa = 1.0;
    EXPECT_EQ(REBUILD_wall_normal_curvature(0.5, 0.5, 1, surface, fit, normal, &kappa), -2) << "on no boundary";
    EXPECT_EQ(REBUILD_wall_normal_curvature(0.35, 0.0, 1, surface, fit, normal, &kappa), -2) << "no point there";
    // A point without wall data: its zero normal and no curvature.
    DATA_POINT_INFO* set = fit->bndry_data->bndry_points[2];
    for (int p = 0; p < set->num_points; ++p)
        if (std::fabs(set->params[0][p] - 0.5) < 1e-9)
            for (int r = 3; r < 6; ++r) set->coords[r][p] = 0.0;
    ASSERT_EQ(REBUILD_wall_normal_curvature(0.5, 0.0, 1, surface, fit, normal, &kappa), 0);
    EXPECT_EQ(kappa, 0.0);
    EXPECT_EQ(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2], 0.0);
}

}  // namespace
