// The rebuild's knot call-backs: common knot vectors for new pole counts, or
// single knots where the last assessment found the largest boundary or
// interior deviation, kept a gap away from the knots there; and the iso-curve
// targets and corner poles kept in step with the layout.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "bedrock/debug.h"
#include "bedrock/memory.h"
#include "calculus/bspline.h"
#include "calculus/evaluator.h"
#include "numera/numbered.h"
#include "numerics/ffm_records.h"
#include "numerics/ffu_records.h"
#include "numerics/ffu_sampling.h"
#include "numerics/rebuild.h"
#include "numerics/rebuild_bndry.h"
#include "rebuild_internal.h"

namespace {

using namespace Orvo::Numerics::Rebuild;

// A candidate knot moves to this fraction of its span when it is too near an end.
constexpr double kKnotFraction = 0.3;
// Local insertion starts after this many knot updates.
constexpr int kCommonUpdates = 3;

// The knot vector of one direction: of the insert surface when given, else of the layout.
struct Knots {
    int degree = 0, count = 0;
    const double* knots = nullptr;
    int Interior() const { return count - 2 * degree - 2; }
    double First() const { return knots[degree]; }
    double Last() const { return knots[count - 1]; }
};
Knots KnotsOf(const CNSTR_FIT_INFO* fit, const BSURF_DATA* insert, int e) {
    Knots k;
    if (insert) {
        k.degree = (e == 0 ? insert->order_u : insert->order_v) - 1;
        k.count = e == 0 ? insert->num_knots_u : insert->num_knots_v;
        k.knots = e == 0 ? insert->knots_u : insert->knots_v;
    } else {
        const SRF_LAYOUT_INFO* l = fit->layout;
        k.degree = e == 0 ? l->degree_u : l->degree_v;
        k.count = e == 0 ? l->num_knots_u : l->num_knots_v;
        k.knots = e == 0 ? l->knots_u : l->knots_v;
    }
    return k;
}

// Inserts knot k (in span [lo, hi]) of direction e: into the layout (or the
// insert surface, whose knots the layout then copies), into the current
// surface, into the boundary point lists of the sides running along e (on
// both sides of k; they are refined on an insert surface only), and into the
// iso-curve targets running along e.
int InsertKnot(CNSTR_FIT_INFO* fit, int e, double k, double lo, double hi, void* bndry_info, BSURF_DATA* insert,
               BSURF_DATA* current) {
    static constexpr const char* kCall = "REBUILD knot insertion";
    SRF_LAYOUT_INFO* l = fit->layout;
    double*& knots = e == 0 ? l->knots_u : l->knots_v;
    std::int32_t& count = e == 0 ? l->num_knots_u : l->num_knots_v;
    const int degree = e == 0 ? l->degree_u : l->degree_v;
    const auto insert_into = [e, k](BSURF_DATA* s) {
        SURF surf;
        FFU_BSURF_DATA_to_SURF(s, &surf);
        return e == 0 ? bs_insert_u_knot(&surf, k, 1, 0.0) : bs_insert_v_knot(&surf, k, 1, 0.0);
    };
    if (!insert) {
        int merged_count = 0;
        double* merged = FFU_merge_two_knot_vectors(count, knots, 1, &k, &merged_count);
        if (!merged) return RDEBUG_REFUSE(kFailed, kCall, "knot %g not merged", k);
        evfree(knots, "ev");
        knots = merged;
        count = merged_count;
    } else {
        if (int status = insert_into(insert)) return status;
        const int n = e == 0 ? insert->num_knots_u : insert->num_knots_v;
        double* copy = FFU_copy_a_knot_vector(n, e == 0 ? insert->knots_u : insert->knots_v);
        if (!copy) return RDEBUG_REFUSE(kFailed, kCall, "no copy of the knots");
        evfree(knots, "ev");
        knots = copy;
        count = n;
    }
    (e == 0 ? l->num_poles_u : l->num_poles_v) = count - degree - 1;
    if (current && current != insert)
        if (int status = insert_into(current)) return status;
    if (bndry_info) {
        // Sides of constant u (0 and 2 of the boundary record) run along v.
        auto* info = static_cast<SRF_BNDRY_INFO*>(bndry_info);
        const double spans[2][2] = {{lo, k}, {k, hi}};
        for (int side = e == 1 ? 0 : 1; side < 4; side += 2)
            for (const auto& span : spans)
                if (int status = REBUILD_refine_bndry_pnt_list(insert, side, span[0], span[1], info, fit))
                    return status;
    }
    FIT_CNSTR_DATA_INFO* L = fit->cnstr_data;
    if (L) {
        // Curves of constant v run along u.
        BCURVE_DATA** targets = e == 0 ? L->iso_v_curves : L->iso_u_curves;
        const int n = e == 0 ? L->num_iso_v : L->num_iso_u;
        for (int m = 0; targets && m < n; ++m)
            if (targets[m] && BCEV_add_knot_to_bcurve_data(targets[m], k) != 0)
                return RDEBUG_REFUSE(kFailed, kCall, "knot %g not added to iso-curve target %d", k, m);
    }
    return 0;
}

// Finds the span of k in direction e, moves k away from the span's ends and
// inserts it when it then lies more than the gap from both. 1 inserted, 0 not,
// or a failure status (negative or passed on) through *status.
bool TryKnot(CNSTR_FIT_INFO* fit, int e, double k, double gap, void* bndry_info, BSURF_DATA* insert,
             BSURF_DATA* current, int* status) {
    *status = 0;
    const Knots kn = KnotsOf(fit, insert, e);
    if (!kn.knots || kn.count < 2 * (kn.degree + 1)) {
        *status = RDEBUG_REFUSE(kFailed, "REBUILD knot insertion", "no knot vector in direction %d", e);
        return false;
    }
    const int s = h0917x(k, kn.knots, kn.count, kn.degree + 1, kSpanTolerance * (kn.Last() - kn.First()));
    if (s < 0) {
        *status = RDEBUG_REFUSE(kFailed, "REBUILD knot insertion", "no span of %g", k);
        return false;
    }
    double lo = kn.knots[s], hi = kn.knots[s + 1];
    REBUILD_adjust_knot_location(&k, &lo, &hi, gap, kKnotFraction, kn.degree, kn.Interior(), kn.knots);
    if (!(gap < k - lo && gap < hi - k)) return false;
    *status = InsertKnot(fit, e, k, lo, hi, bndry_info, insert, current);
    return *status == 0;
}

bool FitRecords(const CNSTR_FIT_INFO* fit) { return fit && fit->layout && fit->discont_info && fit->bndry_data; }

// The boundaries whose highest level met is below the level asked, each with
// its failing level (the level above the highest met).
struct Failing {
    bool flagged[4];
    int level[4];
    explicit Failing(const CNSTR_FIT_INFO* fit) {
        const CNSTR_FIT_DISCONT_INFO* d = fit->discont_info;
        for (int b = 0; b < 4; ++b) {
            flagged[b] = d->level_met[b] < fit->bndry_data->continuity[b];
            level[b] = std::clamp(d->level_met[b] + 1, 0, 2);
        }
    }
    // One knot per flagged boundary at its largest deviation, boundaries 0, 2
    // (first-knot sides) then 1, 3. Two failing boundaries of one direction
    // whose worst points are closer than the gap share one knot: the worse
    // keeps it (the second on a tie).
    int Insert(CNSTR_FIT_INFO* fit, double gap, void* bndry_info, BSURF_DATA* insert, BSURF_DATA* current,
               bool* inserted) {
        const CNSTR_FIT_DISCONT_INFO* d = fit->discont_info;
        for (int first : {0, 2}) {
            const int second = first + 1;
            if (!flagged[first] || !flagged[second]) continue;
            const double pa = d->max_dev_param[first][level[first]], pb = d->max_dev_param[second][level[second]];
            if (std::fabs(pa - pb) >= gap) continue;
            if (d->max_dev[first][level[first]] > d->max_dev[second][level[second]])
                flagged[second] = false;
            else
                flagged[first] = false;
        }
        for (int b : {0, 2, 1, 3}) {
            if (!flagged[b]) continue;
            // Boundaries of constant u run along v and take v knots.
            const int e = b < 2 ? 1 : 0;
            int status = 0;
            if (TryKnot(fit, e, d->max_dev_param[b][level[b]], gap, bndry_info, insert, current, &status))
                *inserted = true;
            if (status != 0) return status;
        }
        return 0;
    }
};

}  // namespace

void REBUILD_adjust_knot_location(double* knot, double* lo, double* hi, double gap, double fraction, int first_span,
                                  int span_count, const double* knots) {
    double& k = *knot;
    double &a = *lo, &b = *hi;
    const auto too_close = [&]() { return k - a < gap || b - k < gap; };
    if (k - a < gap)
        k = a + fraction * (b - a);
    else if (b - k < gap)
        k = a + (1.0 - fraction) * (b - a);
    if (too_close()) k = (a + b) / 2;
    if (too_close() && knots) {
        int widest = -1;
        double width = 0.0;
        for (int i = first_span; i < first_span + span_count + 1; ++i)
            if (knots[i + 1] - knots[i] > width) width = knots[i + 1] - knots[i], widest = i;
        if (widest >= 0) {
            a = knots[widest], b = knots[widest + 1];
            k = (a + b) / 2;
        }
    }
}

int REBUILD_srf_knot_insertion_max_discont(CNSTR_FIT_INFO* fit, double gap, void* bndry_info,
                                           BSURF_DATA* insert_surface, BSURF_DATA* current_surface) {
    if (!FitRecords(fit)) return RDEBUG_REFUSE(kFailed, __func__, "no fit record with layout, results and boundaries");
    Failing failing(fit);
    bool inserted = false;
    if (int status = failing.Insert(fit, gap, bndry_info, insert_surface, current_surface, &inserted)) return status;
    return inserted ? 0 : REBUILD_NOTHING_CHANGED;
}

int REBUILD_srf_knot_insertion_max_data_dev(CNSTR_FIT_INFO* fit, double gap, void* bndry_info,
                                            BSURF_DATA* insert_surface, BSURF_DATA* current_surface) {
    if (!FitRecords(fit)) return RDEBUG_REFUSE(kFailed, __func__, "no fit record with layout, results and boundaries");
    bool inserted = false;
    for (int e = 0; e < 2; ++e) {
        const double k = fit->discont_info->max_interior_uv[e];
        const Knots kn = KnotsOf(fit, insert_surface, e);
        if (!kn.knots) return RDEBUG_REFUSE(kFailed, __func__, "no knot vector in direction %d", e);
        bool near = false;
        for (int i = 0; i < kn.count && !near; ++i) near = std::fabs(kn.knots[i] - k) < gap;
        if (near) continue;
        int status = 0;
        if (TryKnot(fit, e, k, gap, bndry_info, insert_surface, current_surface, &status)) inserted = true;
        if (status != 0) return status;
    }
    return inserted ? 0 : REBUILD_NOTHING_CHANGED;
}

int REBUILD_srf_insert_knot(CNSTR_FIT_INFO* fit, int direction, double knot, double gap, void* bndry_info,
                            BSURF_DATA* insert_surface, BSURF_DATA* current_surface) {
    if (!FitRecords(fit) || (direction != 0 && direction != 1))
        return RDEBUG_REFUSE(kFailed, __func__, "no fit record, or direction %d", direction);
    int status = 0;
    const bool inserted = TryKnot(fit, direction, knot, gap, bndry_info, insert_surface, current_surface, &status);
    if (status != 0) return status;
    return inserted ? 0 : REBUILD_NOTHING_CHANGED;
}

int REBUILD_srf_complexity_elevation(CNSTR_FIT_INFO* fit, double gap, const int raise_degree[2],
                                     const int max_degree[2], const int max_spans[2], void* bndry_info,
                                     BSURF_DATA** surface, BSURF_DATA** second) {
    if (!FitRecords(fit) || !surface || !second || !raise_degree || !max_degree || !max_spans)
        return RDEBUG_REFUSE(kFailed, __func__, "no fit record, surface pointers or limits");
    Failing failing(fit);
    SRF_LAYOUT_INFO* l = fit->layout;
    bool changed = false;
    for (int e = 0; e < 2; ++e) {
        // u is refined for the boundaries of constant v (2, 3), v for 0, 1.
        const int b0 = e == 0 ? 2 : 0;
        if (!raise_degree[e] || !(failing.flagged[b0] || failing.flagged[b0 + 1])) continue;
        const Knots kn = KnotsOf(fit, *surface, e);
        const int poles = *surface ? (e == 0 ? (*surface)->num_poles_u : (*surface)->num_poles_v)
                                   : (e == 0 ? l->num_poles_u : l->num_poles_v);
        const int P = poles + 1;
        if (P > max_degree[e] + 1) {
            // No higher degree: knots follow while the span limit allows.
            if (P - kn.degree > max_spans[e]) failing.flagged[b0] = failing.flagged[b0 + 1] = false;
            continue;
        }
        // Degree elevation needs a single span of an actual surface. A change
        // made in the other direction already is still reported.
        if (kn.Interior() != 0 || !*surface) return changed ? 0 : REBUILD_NOTHING_CHANGED;
        int orders[2] = {(*surface)->order_u, (*surface)->order_v};
        ++orders[e];
        for (BSURF_DATA** s : {surface, second}) {
            if (!*s) continue;
            int error = 0;
            BSURF_DATA* raised = em4350(*s, orders, &error);
            if (!raised || error != 0) {
                if (raised) ev4350(raised);
                return RDEBUG_REFUSE(kFailed, __func__, "degree of direction %d not raised (%d)", e, error);
            }
            ev4350(*s);
            *s = raised;
        }
        double* knots = FFU_copy_a_knot_vector(2 * P, e == 0 ? (*surface)->knots_u : (*surface)->knots_v);
        if (!knots) return RDEBUG_REFUSE(kFailed, __func__, "no copy of the raised knots");
        double*& old = e == 0 ? l->knots_u : l->knots_v;
        if (old) evfree(old, "ev");
        old = knots;
        (e == 0 ? l->degree_u : l->degree_v) = P - 1;
        (e == 0 ? l->num_poles_u : l->num_poles_v) = P;
        (e == 0 ? l->num_knots_u : l->num_knots_v) = 2 * P;
        failing.flagged[b0] = failing.flagged[b0 + 1] = false;
        changed = true;
    }
    bool inserted = false;
    if (int status = failing.Insert(fit, gap, bndry_info, *surface, *second, &inserted)) return status;
    return changed || inserted ? 0 : REBUILD_NOTHING_CHANGED;
}

int REBUILD_update_knot_vectors(REBUILD_KNOT_UPDATE_INFO* update, BSURF_DATA** surface, CNSTR_FIT_INFO* fit) {
    if (!update || !fit || !fit->layout) return RDEBUG_REFUSE(kFailed, __func__, "no update record or fit record");
    if (update->local_insert) {
        if (!surface) return RDEBUG_REFUSE(kFailed, __func__, "local insertion without a surface pointer");
        void* info = fit->fit_data ? fit->fit_data->bndry_info : nullptr;
        int status = REBUILD_srf_knot_insertion_max_discont(fit, update->gap, info, update->insert_surface, *surface);
        if (status != REBUILD_NOTHING_CHANGED) return status;
        if (fit->discont_info->interior_ok == 1) return REBUILD_NOTHING_CHANGED;
        return REBUILD_srf_knot_insertion_max_data_dev(fit, update->gap, info, update->insert_surface, *surface);
    }
    SRF_LAYOUT_INFO* l = fit->layout;
    for (int e = 0; e < 2; ++e) {
        const int degree = e == 0 ? l->degree_u : l->degree_v;
        const int poles = e == 0 ? l->num_poles_u : l->num_poles_v;
        std::int32_t& count = e == 0 ? l->num_knots_u : l->num_knots_v;
        double*& knots = e == 0 ? l->knots_u : l->knots_v;
        if (count == degree + 1 + poles && knots) continue;
        // Curves of constant v run along u: their sets are direction 1.
        const int d = 1 - e;
        if (update->num_sets[d] < 1 || !update->sets[d] || !update->set_copies[d])
            return RDEBUG_REFUSE(kFailed, __func__, "no data-point sets along direction %d", e);
        const int wanted = degree + 1 + poles;
        auto* fresh = static_cast<double*>(evallo(sizeof(double) * wanted, "ev"));
        // The layout's further knots of the direction stay in its knot vector.
        const int further = l->extra[e] ? l->num_extra[e] : 0;
        if (FFU_compute_common_knot_vector(nullptr, update->sets[d], update->set_copies[d], update->num_sets[d], degree,
                                           wanted, further, l->extra[e], fresh) != 0) {
            evfree(fresh, "ev");
            return RDEBUG_REFUSE(kFailed, __func__, "no common knot vector of %d knots in direction %d", wanted, e);
        }
        if (knots) evfree(knots, "ev");
        knots = fresh;
        count = wanted;
    }
    return 0;
}

int REBUILD_knot_insert_for_rebuild(void* data, int iteration, BSURF_DATA** surface, CNSTR_FIT_INFO* fit) {
    auto* r = static_cast<REBUILD_KNOT_INSERT_INFO*>(data);
    if (!r || !r->update || !FitRecords(fit)) return RDEBUG_REFUSE(kFailed, __func__, "no knot record or fit record");
    REBUILD_KNOT_UPDATE_INFO* u = r->update;
    RefineFlags(fit, u->few_first_sets, r->refine);
    if (!r->refine[0] && !r->refine[1]) return 0;
    SRF_LAYOUT_INFO* l = fit->layout;
    u->local_insert = r->call_counter > kCommonUpdates ? 1 : 0;
    // A flagged direction without knots has nothing to insert into, and a
    // single-span direction that may be raised (flagged or not) is grown by
    // its degree, for which the knot vectors are made anew.
    for (int e = 0; e < 2; ++e) {
        const int degree = e == 0 ? l->degree_u : l->degree_v;
        const int poles = e == 0 ? l->num_poles_u : l->num_poles_v;
        if ((r->refine[e] && !(e == 0 ? l->knots_u : l->knots_v)) || (r->raise_degree[e] && poles == degree + 1))
            u->local_insert = 0;
    }
    if (r->common_only) u->local_insert = 0;
    // The gap narrows linearly over the iterations, in the flagged direction's range (v when both).
    const int e = r->refine[1] ? 1 : 0;
    const double* knots = e == 0 ? l->knots_u : l->knots_v;
    const int count = e == 0 ? l->num_knots_u : l->num_knots_v;
    const double range = knots && count > 0 ? knots[count - 1] - knots[0] : 0.0;
    u->gap = ((r->max_iterations - iteration) * r->gap_early + iteration * r->gap_late) * range * r->gap_factor;
    const int status = REBUILD_update_knot_vectors(u, surface, fit);
    if (status == REBUILD_NOTHING_CHANGED) {
        // Nothing local to insert: common knot vectors from now on, for the pole counts of the knots.
        r->common_only = 1;
        l->num_poles_u = l->num_knots_u - l->degree_u - 1;
        l->num_poles_v = l->num_knots_v - l->degree_v - 1;
    } else if (status != 0) {
        return status;
    }
    ++r->call_counter;
    return 0;
}

int REBUILD_add_knots_to_iso_crvs(void* data, int iteration, BSURF_DATA** surface, CNSTR_FIT_INFO* fit) {
    (void)iteration, (void)surface;
    auto* r = static_cast<REBUILD_KNOT_INSERT_INFO*>(data);
    if (!r || !fit || !fit->layout || !fit->cnstr_data || (!r->refine[0] && !r->refine[1])) return 0;
    const SRF_LAYOUT_INFO* l = fit->layout;
    FIT_CNSTR_DATA_INFO* L = fit->cnstr_data;
    for (int e = 0; e < 2; ++e) {
        BCURVE_DATA** targets = e == 0 ? L->iso_v_curves : L->iso_u_curves;
        const int n = e == 0 ? L->num_iso_v : L->num_iso_u;
        if (n <= 0 || !targets || !targets[0]) continue;
        const int degree = e == 0 ? l->degree_u : l->degree_v;
        const int poles = e == 0 ? l->num_poles_u : l->num_poles_v;
        const double* knots = e == 0 ? l->knots_u : l->knots_v;
        for (int i = degree; knots && i <= poles; ++i) {
            const BCURVE_DATA* first = targets[0];
            bool has = false;
            if (first->pole_count >= first->order - 1)
                for (int j = first->order - 1; j <= first->pole_count && !has; ++j)
                    has = std::fabs(first->knots[j] - knots[i]) < kOnParameter;
            if (has) continue;
            for (int m = 0; m < n; ++m)
                if (targets[m]) BCEV_add_knot_to_bcurve_data(targets[m], knots[i]);
        }
    }
    // The corner poles that the corner reset puts first follow the grown
    // layout; a list that does not start with them is left as it is.
    if (L->num_fixed >= 4 && L->fixed_i && L->fixed_j) {
        const std::int32_t* i = L->fixed_i;
        const std::int32_t* j = L->fixed_j;
        const bool corners = i[0] == 0 && j[0] == 0 && i[1] == 0 && j[1] > 0 && i[2] > 0 && j[2] == 0 && i[3] == i[2] &&
                             j[3] == j[1];
        if (corners) {
            L->fixed_i[2] = L->fixed_i[3] = l->num_poles_u - 1;
            L->fixed_j[1] = L->fixed_j[3] = l->num_poles_v - 1;
        }
    }
    return 0;
}
