// The rebuild driver: the starting complexity of the layout (raised until the
// boundary sets refit within their tolerances), the records of the iterative
// fit's call-backs, and the ownership of everything the rebuild makes.
#include <algorithm>
#include <cmath>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/memory.h"
#include "calculus/bspline.h"
#include "calculus/evaluator.h"
#include "numera/vector.h"
#include "numerics/cnstr_fit.h"
#include "numerics/cnstr_fit_discont.h"
#include "numerics/ffm_records.h"
#include "numerics/ffu_records.h"
#include "numerics/ffu_sampling.h"
#include "numerics/rebuild.h"
#include "rebuild_driver.h"
#include "rebuild_internal.h"
#include "solidops/refit.h"

namespace {

namespace M = Orvo::Math;
using namespace Orvo::Numerics::Rebuild;

constexpr int kMaxIterations = 20;
constexpr int kMaxPhaseFits = 5;
constexpr int kMaxComplexityRaises = 31;
// A direction with more spans than this takes the fine gap factors of the knot insertion.
constexpr int kManySpans = 29;
// Value row of a point's position tolerance.
constexpr int kPositionTolerance = 21;
// A direction with more poles across it than this can take a curvature phase.
constexpr int kPhasePoles = 5;

template <class T>
T* HostZeroed(int count = 1) {
    return static_cast<T*>(SM_calloc(static_cast<std::size_t>(count), sizeof(T)));
}

// Whether every point of the set lies within its position tolerance of a
// curve of degree p and *n poles refitted through it. 1 yes, 0 no, 2 the set
// has too few points for *n poles (no refit possible), or a failure status.
// The knot vector keeps the layout's further knots of the direction
// (`further_count` of them); a layout of fewer knots than those grows to them.
// The set has two points or more (the estimate checks the end sets first).
int SetRefits(const DATA_POINT_INFO* set, int* n_poles, int p, int further_count, const double* further,
              CNSTR_FIT_INFO* fit, int* verdict) {
    static constexpr const char* kCall = "REBUILD_estimate_srf_complexity";
    int& n = *n_poles;
    *verdict = 0;
    if (set->num_points < n) {
        *verdict = 2;
        return 0;
    }
    // A scratch copy: the knot repair may add points, which are not the caller's.
    DATA_POINT_INFO* work = FFU_copy_data_point_info(set);
    if (!work) return RDEBUG_REFUSE(kFailed, kCall, "no copy of a boundary set");
    double* knots = FFU_select_a_knot_vector(work, work->num_points - 1, n - 1, p);
    int current = n + p + 1;
    int status = 0;
    if (knots && further_count > 0) {
        // The further knots first: every one of them stays.
        double* merged = FFU_merge_two_knot_vectors(further_count, further, current, knots, &current);
        evfree(knots, "ev");
        knots = merged;
        if (!merged) status = RDEBUG_REFUSE(kFailed, kCall, "the layout's %d further knots not merged", further_count);
        if (n + p + 1 < further_count) n = further_count - p - 1;
    }
    // The repair takes the merged vector down to the knots of n poles.
    const int count = n + p + 1;
    double* improved = knots ? FFU_copy_a_knot_vector(count, knots) : nullptr;
    BCURVE_DATA* curve = nullptr;
    if (status == 0 && !improved) {
        status = RDEBUG_REFUSE(kFailed, kCall, "no knot vector of %d poles, degree %d", n, p);
    } else if (status == 0 && (status = FFU_improve_common_knot_vector(nullptr, &work, 1, p, current, knots, count,
                                                                       further_count, further, improved)) == 0) {
        REFIT_INFO info{};
        info.points = work;
        info.num_points = work->num_points;
        info.order = p + 1;
        info.num_spans = n - p;
        info.knots = improved;
        if (REFITSRF_refit_curve(&info, &curve) != 0 || !curve)
            status = RDEBUG_REFUSE(kFailed, kCall, "no refit of %d poles, degree %d", n, p);
    }
    if (curve) {
        CALC_CURVE_struct_s* c = ev09p1(curve);
        std::vector<double> row(set->num_coords);
        double limits[2] = {0.0, 0.0};
        if (c) EVC_ask_curve_limits(c, limits);
        *verdict = 1;
        for (int i = 0; c && i < set->num_points && status == 0; ++i) {
            for (int r = 0; r < set->num_coords; ++r) row[r] = set->coords[r][i];
            const double tol = set->num_coords > kPositionTolerance ? row[kPositionTolerance] : 0.0;
            // The curve's point at the point's own parameter is no nearer than
            // its closest point: within the tolerance there, the point passes
            // without the search.
            const double t = set->params[0][i];
            double at[3];
            if (tol > 0.0 && t >= limits[0] && t <= limits[1] && evcrve(c, 0, t, at) == 0 &&
                M::Distance(at, row.data()) <= tol)
                continue;
            double distance = 0.0;
            status = CNSTR_FIT_compute_discont_at_common_pnt(CNSTR_FIT_MEASURE_POSITION, row.data(), c, t, nullptr, 0,
                                                             0, 0, nullptr, nullptr, fit, &distance);
            if (tol > 0.0 && distance > tol) *verdict = 0;
        }
        if (c) ev0951(c);
        ev0952(curve);
    }
    if (knots) evfree(knots, "ev");
    if (improved) evfree(improved, "ev");
    FFU_destruct_data_point_info(1, &work);
    return status;
}

void FreeSets(int count, DATA_POINT_INFO**& sets) {
    if (!sets) return;
    FFU_destruct_data_point_info(count, sets);
    SM_free(sets);
    sets = nullptr;
}

}  // namespace

void REBUILD_save_fit_targets(CNSTR_FIT_INFO* fit, int saved_counts[2], BCURVE_DATA** saved[2], const int n_sets[2],
                              DATA_POINT_INFO** sets[2], DATA_POINT_INFO** copies[2]) {
    const FIT_CNSTR_DATA_INFO* L = fit ? fit->cnstr_data : nullptr;
    for (int d = 0; d < 2; ++d) {
        saved_counts[d] = L ? (d == 0 ? L->num_iso_u : L->num_iso_v) : 0;
        saved[d] = nullptr;
        BCURVE_DATA** targets = L ? (d == 0 ? L->iso_u_curves : L->iso_v_curves) : nullptr;
        if (saved_counts[d] > 0 && targets) {
            saved[d] = HostZeroed<BCURVE_DATA*>(saved_counts[d]);
            for (int k = 0; k < saved_counts[d]; ++k) saved[d][k] = FFU_copy_a_BCURVE_DATA(targets[k]);
        } else {
            saved_counts[d] = 0;
        }
        copies[d] = nullptr;
        if (n_sets[d] > 0 && sets[d]) {
            copies[d] = HostZeroed<DATA_POINT_INFO*>(n_sets[d]);
            for (int k = 0; k < n_sets[d]; ++k) copies[d][k] = FFU_copy_data_point_info(sets[d][k]);
        }
    }
}

void REBUILD_select_refinement_phases(CNSTR_FIT_INFO* fit, int continuity_option, int* end_phase, int* inner_phase) {
    *end_phase = *inner_phase = 0;
    if (continuity_option != 1 || !fit || !fit->layout || !fit->bndry_crvs) return;
    const SRF_LAYOUT_INFO* l = fit->layout;
    if (l->closed_u != 0 || l->closed_v != 0) return;
    const BNDRY_CURVE_INFO* bc = fit->bndry_crvs;
    for (int d = 0; d < 2; ++d) {
        const int across = d == 0 ? l->num_poles_v : l->num_poles_u;
        const int n = bc->num_crvs[d];
        const std::int32_t* codes = bc->crv_codes[d];
        if (across <= kPhasePoles || n < 1 || !codes) continue;
        if (codes[0] == 0 || codes[n - 1] == 0) *end_phase = 1;
        for (int k = 1; k < n - 1; ++k)
            if (codes[k] == 0) *inner_phase = 1;
    }
}

int REBUILD_estimate_srf_complexity(const int n_sets[2], DATA_POINT_INFO** sets[2], const int raise_degree[2],
                                    const int max_degree[2], const int max_spans[2], CNSTR_FIT_INFO* fit) {
    static constexpr const char* kCall = "REBUILD_estimate_srf_complexity";
    if (!fit || !fit->layout || !fit->bndry_crvs)
        return RDEBUG_REFUSE(kFailed, kCall, "no fit record, layout or boundary curves");
    SRF_LAYOUT_INFO* l = fit->layout;
    const BNDRY_CURVE_INFO* bc = fit->bndry_crvs;
    // Both directions are checked before either changes the layout.
    for (int d = 0; d < 2; ++d) {
        const int count = n_sets[d];
        if (count < 2 || !sets[d]) return RDEBUG_REFUSE(kFailed, kCall, "direction %d has %d sets", d, count);
        for (const DATA_POINT_INFO* set : {sets[d][0], sets[d][count - 1]})
            if (!set || set->num_points < 2) return RDEBUG_REFUSE(kFailed, kCall, "an empty boundary set");
    }
    for (int d = 0; d < 2; ++d) {
        const int e = 1 - d;  // the sets of direction d are fitted along e
        int p = e == 0 ? l->degree_u : l->degree_v;
        int n = e == 0 ? l->num_poles_u : l->num_poles_v;
        const int count = n_sets[d];
        // Only the first and the last set are examined (their curves' codes 0).
        const int ends[2] = {0, count - 1};
        const int curve_ends[2] = {0, bc->num_crvs[d] - 1};
        bool done[2];
        for (int s = 0; s < 2; ++s)
            done[s] = !bc->crv_codes[d] || curve_ends[s] < 0 || bc->crv_codes[d][curve_ends[s]] != 0;
        for (int raises = 0; raises < kMaxComplexityRaises && !(done[0] && done[1]);) {
            bool raised = false;
            for (int s = 0; s < 2 && !raised; ++s) {
                if (done[s]) continue;
                int verdict = 0;
                const int further = l->extra[e] ? l->num_extra[e] : 0;
                if (int status = SetRefits(sets[d][ends[s]], &n, p, further, l->extra[e], fit, &verdict)) return status;
                if (verdict == 2) {
                    // Too few points for more poles: this set cannot ask for more.
                    done[0] = done[1] = true;
                    break;
                }
                if (verdict == 1) {
                    done[s] = true;
                    continue;
                }
                if (raise_degree[e] && p < max_degree[e]) ++p;
                ++n;
                ++raises;
                raised = true;
            }
        }
        if (raise_degree[e] && n - p > max_spans[e]) n = p + max_spans[e];
        (e == 0 ? l->degree_u : l->degree_v) = p;
        int& poles = e == 0 ? l->num_poles_u : l->num_poles_v;
        if (n != poles) {
            // Fixed poles on the old last index stay on the last index.
            FIT_CNSTR_DATA_INFO* L = fit->cnstr_data;
            std::int32_t* index = L ? (e == 0 ? L->fixed_i : L->fixed_j) : nullptr;
            for (int k = 0; index && k < L->num_fixed; ++k)
                if (index[k] == poles - 1) index[k] = n - 1;
            poles = n;
        }
    }
    return 0;
}

namespace Orvo::Numerics::Rebuild {

DriverRecords MakeDriverRecords(CNSTR_FIT_INFO* fit, const DriverInputs& in) {
    DriverRecords r;
    r.cb = HostZeroed<ITERATIVE_CNSTR_FIT_CB_INFO>();
    r.term = HostZeroed<REBUILD_TERMINATION_INFO>();
    r.insert = HostZeroed<REBUILD_KNOT_INSERT_INFO>();
    r.update = HostZeroed<REBUILD_KNOT_UPDATE_INFO>();
    REBUILD_TERMINATION_INFO* term = r.term;
    REBUILD_KNOT_INSERT_INFO* insert = r.insert;
    REBUILD_KNOT_UPDATE_INFO* update = r.update;
    const int few_first = in.n_sets[0] < 3 ? 1 : 0;
    for (int e = 0; e < 2; ++e) {
        term->raise_degree[e] = insert->raise_degree[e] = in.raise_degree[e];
        term->max_degree[e] = insert->max_degree[e] = in.max_degree[e];
        term->max_spans[e] = insert->max_spans[e] = in.max_spans[e];
        term->num_saved[e] = in.saved_counts[e];
        term->saved[e] = in.saved[e];
        update->num_sets[e] = in.n_sets[e];
        update->sets[e] = in.sets[e];
        update->set_copies[e] = in.copies[e];
    }
    term->max_iterations = insert->max_iterations = kMaxIterations;
    term->max_end_phase_fits = term->max_inner_phase_fits = kMaxPhaseFits;
    REBUILD_select_refinement_phases(fit, in.continuity_option, &term->end_phase.wanted, &term->inner_phase.wanted);
    term->few_first_sets = update->few_first_sets = few_first;
    term->result = in.out;
    insert->call_counter = 1;
    insert->gap_factor = 0.05;
    insert->update = update;

    // Closer knots are allowed for higher degrees and many spans.
    const SRF_LAYOUT_INFO* l = fit->layout;
    const int pu = l->degree_u, pv = l->degree_v;
    if (pu > 4 || pv > 4) {
        insert->common_only = 1;
    } else if (pu == 4 || pv == 4) {
        insert->gap_late = 0.025, insert->gap_early = 0.04;
    } else if (pu == 3 || pv == 3) {
        insert->gap_late = 0.015, insert->gap_early = 0.02;
    } else {
        insert->gap_late = insert->gap_early = 0.01;
    }
    // Many spans take the fine factors; so does a layout whose spans the
    // degree's factors would leave no room in: a knot goes in only farther
    // than the gap from both ends of its span, and the gap (up to
    // max_iterations x the larger factor x gap_factor of the knot range)
    // reaching half the mean span would refuse every knot of an even layout,
    // so that each local insertion found nothing and the next fit repeated
    // the last one on the same layout.
    const double widest_gap = kMaxIterations * std::max(insert->gap_early, insert->gap_late) * insert->gap_factor;
    const auto no_room = [widest_gap](int poles, int degree) { return 2.0 * widest_gap * (poles - degree) >= 1.0; };
    if (l->num_poles_u - pu > kManySpans || l->num_poles_v - pv > kManySpans || no_room(l->num_poles_u, pu) ||
        no_room(l->num_poles_v, pv)) {
        insert->common_only = 0;
        insert->gap_late = 0.002, insert->gap_early = 0.005;
    }

    r.cb->fit_fn = CNSTR_FIT_cnstr_srf_fit;
    r.cb->term_data = term;
    r.cb->term_fn = REBUILD_termination_for_rebuild;
    r.cb->refine_data = insert;
    r.cb->refine_fn_1 = REBUILD_knot_insert_for_rebuild;
    r.cb->unused_1 = insert;
    r.cb->refine_fn_2 = REBUILD_add_knots_to_iso_crvs;
    return r;
}

void FreeDriverRecords(DriverRecords& records) {
    // The saved surface of a phase belongs to the termination record.
    if (records.term && records.term->saved_surface) ev4350(records.term->saved_surface);
    SM_free(records.cb);
    SM_free(records.term);
    SM_free(records.insert);
    SM_free(records.update);
    records = DriverRecords{};
}

}  // namespace Orvo::Numerics::Rebuild

int REBUILD_rebuild_by_cnstr_srf_fit(CNSTR_FIT_INFO* fit, const int n_sets[2], DATA_POINT_INFO** sets[2],
                                     const int raise_degree[2], const int max_degree[2], const int max_spans[2],
                                     int continuity_option, BSURF_DATA** out) {
    static constexpr const char* kCall = "REBUILD_rebuild_by_cnstr_srf_fit";
    if (!fit || !fit->layout || !fit->cnstr_data || !fit->bndry_crvs || !fit->discont_info || !fit->bndry_data ||
        !n_sets || !sets || !raise_degree || !max_degree || !max_spans || !out)
        return RDEBUG_REFUSE(kFailed, kCall, "no fit record with its sub-records, sets, limits or output");
    for (int d = 0; d < 2; ++d)
        if (n_sets[d] < 2 || !sets[d] || fit->bndry_crvs->num_crvs[d] < 2)
            return RDEBUG_REFUSE(kFailed, kCall, "direction %d has %d sets and %d curves (two of each needed)", d,
                                 n_sets[d], fit->bndry_crvs->num_crvs[d]);
    int saved_counts[2];
    BCURVE_DATA** saved[2];
    DATA_POINT_INFO** copies[2];
    REBUILD_save_fit_targets(fit, saved_counts, saved, n_sets, sets, copies);

    int status = REBUILD_estimate_srf_complexity(n_sets, sets, raise_degree, max_degree, max_spans, fit);
    if (status == 0) {
        const DriverInputs in{n_sets, sets, copies, saved_counts, saved, raise_degree, max_degree, max_spans,
                              continuity_option, out};
        DriverRecords records = MakeDriverRecords(fit, in);
        // Common knot vectors for the directions whose knots do not fit the
        // layout (the update record asks for no local insertion, so this never
        // reports that nothing changed).
        status = REBUILD_update_knot_vectors(records.update, nullptr, fit);
        if (status == 0) status = CNSTR_FIT_iterative_cnstr_fit(fit, records.cb, out);
        FreeDriverRecords(records);
    }
    for (int d = 0; d < 2; ++d) {
        for (int k = 0; saved[d] && k < saved_counts[d]; ++k) ev0952(saved[d][k]);
        if (saved[d]) SM_free(saved[d]);
        FreeSets(n_sets[d], copies[d]);
    }
    return status;
}
