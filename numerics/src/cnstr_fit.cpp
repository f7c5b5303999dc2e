// The constrained surface fit over its records: one fit through the
// constrained least-squares driver, the iterative fit with the caller's
// call-backs, the plain and continuity set-ups, the application and size check
// of a solution, and the release of the fit record.
#include "numerics/cnstr_fit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "bedrock/debug.h"
#include "bedrock/memory.h"
#include "band_store.h"
#include "calculus/evaluator.h"
#include "numerics/ffu_version.h"
#include "numerics/cnstr_fit_discont.h"
#include "numerics/ffm_solvers.h"
#include "numerics/ffu_records.h"
#include "solidops/fit_energy.h"

namespace {

// Status of this file's own refusals. Statuses from the functions it calls are passed on
// unchanged, so callers must test for nonzero rather than for 2.
constexpr int kFailed = 2;
// A point lies on a boundary when its parameter is within this of the knot end.
constexpr double kOnBoundary = 1e-6;
// Solutions beyond this multiple of the geometry's largest coordinate are refused.
constexpr double kSolutionSizeFactor = 100.0;
// From this fitting version on the size of a solution is checked.
constexpr int kSizeCheckVersion = 75;

void FreeHost(void* block) { SM_free(block); }

// Takes the pointer by reference and nulls it, so a record that is still in use does not keep the
// address of a freed array.
template <class T>
void FreeHostArray(T*& block) {
    SM_free(block);
    block = nullptr;
}

// A knot vector must hold order + pole count values: degree 3 with 10 poles needs 3 + 1 + 10 = 14.
// The set-up copies the layout's knots straight into a new surface, so a wrong count would overrun
// or underfill its arrays.
bool LayoutKnotsUsable(const SRF_LAYOUT_INFO* l) {
    return l->knots_u && l->knots_v && l->num_knots_u == l->degree_u + 1 + l->num_poles_u &&
           l->num_knots_v == l->degree_v + 1 + l->num_poles_v;
}

// A missing boundary record counts as no continuity. Any nonzero level on one of the four sides is
// enough.
bool AnyContinuity(const BNDRY_DATA_INFO* b) {
    return b && (b->continuity[0] != 0 || b->continuity[1] != 0 || b->continuity[2] != 0 || b->continuity[3] != 0);
}

// The largest coordinate the fit knows of its geometry (see the header).
double GeometrySize(const CNSTR_FIT_INFO* fit) {
    // Stays 0 when no finite, nonzero coordinate is found; the size check then has no measure and
    // accepts the solution.
    double m = 0.0;
    // Skips a null array and ignores infinities and NaN, so that one bad input value cannot lift
    // the size limit out of reach.
    const auto take = [&m](const double* v, int n) {
        for (int i = 0; v && i < n; ++i)
            if (std::isfinite(v[i])) m = std::max(m, std::fabs(v[i]));
    };
    if (fit->fit_data && fit->fit_data->points) {
        const DATA_POINT_INFO* p = fit->fit_data->points;
        // At most the first three rows are read, since a data point may carry further value rows
        // (normals, derivatives) that are not positions.
        for (int r = 0; r < std::min(p->num_coords, 3); ++r) take(p->coords[r], p->num_points);
    }
    if (const FIT_CNSTR_DATA_INFO* c = fit->cnstr_data) {
        for (const double* v : {c->fixed_x, c->fixed_y, c->fixed_z}) take(v, c->num_fixed);
        for (const double* v : {c->pnt_x, c->pnt_y, c->pnt_z}) take(v, c->num_pnts);
        for (int d = 0; d < 2; ++d) {
            BCURVE_DATA* const* curves = d == 0 ? c->iso_u_curves : c->iso_v_curves;
            const int n = d == 0 ? c->num_iso_u : c->num_iso_v;
            for (int k = 0; curves && k < n; ++k) {
                const BCURVE_DATA* q = curves[k];
                // Poles are stored as four doubles. The first three are taken as stored, and the
                // fourth, the weight, is no coordinate and is left out.
                for (int i = 0; q && i < q->pole_count; ++i)
                    for (int x = 0; x < 3; ++x) take(&q->poles[4 * i + x], 1);
            }
        }
    }
    if (fit->cnstr_data && fit->cnstr_data->ref_surface) {
        const BSURF_DATA* r = fit->cnstr_data->ref_surface;
        for (int j = 0; j < r->num_poles_v; ++j)
            for (int i = 0; i < r->num_poles_u; ++i)
                for (int x = 0; x < 3; ++x) take(r->poles[j] + 4 * i + x, 1);
    }
    return m;
}

// Reorders an interleaved coupled solution (3 (j nu + i) + c) into coordinate blocks.
void Deinterleave(double* solution, int P) {
    // The reordering needs a copy because targets overwrite values not yet moved. With P = 2, x0
    // y0 z0 x1 y1 z1 becomes x0 x1 y0 y1 z0 z1, the layout that the size check and the pole copy
    // index.
    Orvo::Memory::SMAlloc<double> alloc;
    double* copy = alloc.allocate(3 * static_cast<std::size_t>(P));
    std::memcpy(copy, solution, sizeof(double) * 3 * P);
    for (int p = 0; p < P; ++p)
        for (int c = 0; c < 3; ++c) solution[c * P + p] = copy[3 * p + c];
    alloc.deallocate(copy, 3 * static_cast<std::size_t>(P));
}

// The energy weights of the fit from its weights w0 .. w12 (w5 is not one of them).
ENERGY_WEIGHT_INFO* EnergyWeights(const FIT_WEIGHT_INFO* w, bool set_switch) {
    ENERGY_WEIGHT_INFO* e = get_default_fit_energy_weights();
    if (set_switch) e->first_switch = 1;
    if (w) {
        // Maps the six energy terms to their weights, stepping over w5; the six further values are
        // then w7 to w12. Without a weight record the defaults stay as they were made.
        const int term[6] = {0, 1, 2, 3, 4, 6};
        for (int k = 0; k < 6; ++k) e->term_weights[k] = w->w[term[k]];
        for (int k = 0; k < 6; ++k) e->further[k] = w->w[7 + k];
    }
    return e;
}

// The zeroed allocation leaves the weights and num_rhs at 0 for the set-up to fill. The system
// borrows the fit, the reference surface and the address of the caller's surface pointer, so all
// of these must outlive it.
SRF_FIT_SYSTEM_INFO* NewSystem(CNSTR_FIT_INFO* fit, BSURF_DATA** surface) {
    auto* s = static_cast<SRF_FIT_SYSTEM_INFO*>(SM_calloc(1, sizeof(SRF_FIT_SYSTEM_INFO)));
    s->fit_kind = 1;
    s->banded = 1;
    s->current_surface = surface;
    s->fit_info = fit;
    if (fit->cnstr_data) {
        s->ref_surface = fit->cnstr_data->ref_surface;
        s->use_ref_surface = fit->cnstr_data->use_ref_surface;
    }
    return s;
}

}  // namespace

// Outputs the caller does not want may be null. With no usable system nothing is written, which is
// why the driver below starts its sizes at 0 and refuses them if they stay so.
void CNSTR_FIT_ask_srf_fit_system_info(void* system, int* num_unknowns, int* bandwidth, int* num_rhs) {
    const auto* s = static_cast<const SRF_FIT_SYSTEM_INFO*>(system);
    if (!s || !s->fit_info || !s->fit_info->layout) return;
    const SRF_LAYOUT_INFO* l = s->fit_info->layout;
    const int P = l->num_poles_u * l->num_poles_v;
    if (num_rhs) *num_rhs = s->num_rhs;
    // A coupled system solves x, y and z of all P poles as one vector of 3 P unknowns. Otherwise
    // the coordinates share one matrix of P unknowns and differ in their right-hand sides.
    if (num_unknowns) *num_unknowns = s->num_rhs == 1 ? 3 * P : P;
    // Poles are numbered j nu + i, so neighbours in v lie nu apart. Degrees 3 and 3 with 10 x 10
    // poles give 3 + 4 * 10 + 2 = 45; with 4 x 4 poles the 21 is cut to P - 1 = 15.
    if (bandwidth) *bandwidth = std::min(P - 1, l->degree_u + (l->degree_v + 1) * l->num_poles_u + 2);
}

// Sorts the data points into four boundary sets and an interior set in two passes, one to count
// and one to copy. If even one set exists already nothing is done, so later fits on the same
// record reuse the first split.
int CNSTR_FIT_split_data_points(CNSTR_FIT_INFO* fit) {
    if (!fit || !fit->bndry_data) return RDEBUG_REFUSE(kFailed, __func__, "no fit record or boundary data");
    BNDRY_DATA_INFO* b = fit->bndry_data;
    // Split whatever the continuity asked: the assessment measures positions on
    // the boundary sets and deviations on the interior set, which a fit of
    // position continuity needs as much as the others.
    if (b->bndry_points[0] || b->bndry_points[1] || b->bndry_points[2] || b->bndry_points[3] || b->interior_points)
        return 0;
    const SRF_LAYOUT_INFO* l = fit->layout;
    if (!l || !l->knots_u || !l->knots_v || l->num_knots_u < 2 || l->num_knots_v < 2)
        return RDEBUG_REFUSE(kFailed, __func__, "no knot vectors to split the points by");
    // Having no points is not a failure: a fit may rest on its constraints alone, and the sets
    // then stay null.
    const DATA_POINT_INFO* all = fit->fit_data ? fit->fit_data->points : nullptr;
    if (!all || all->num_points < 1 || all->num_params < 2) return 0;
    // Sides 0 and 1 are the first and last u knot, 2 and 3 the first and last v knot. The test
    // below relies on this order to choose the parameter row.
    const double ends[4] = {l->knots_u[0], l->knots_u[l->num_knots_u - 1], l->knots_v[0],
                            l->knots_v[l->num_knots_v - 1]};
    const auto on = [&](int boundary, int i) {
        const double t = all->params[boundary < 2 ? 0 : 1][i];
        return std::fabs(t - ends[boundary]) <= kOnBoundary;
    };
    int count[5] = {0, 0, 0, 0, 0};
    // The counting pass fixes the exact size of each set, so it must apply the same tests as the
    // copying pass; a difference would write past a set's end.
    for (int i = 0; i < all->num_points; ++i) {
        bool any = false;
        for (int k = 0; k < 4; ++k)
            if (on(k, i)) {
                // A corner point counts for both of its sides. At the first u and first v knot it
                // enters sets 0 and 2, so the counts can add up to more than the number of points.
                ++count[k];
                any = true;
            }
        if (!any) ++count[4];
    }
    // A set without points stays null rather than becoming an empty record, so readers of the sets
    // must expect null.
    DATA_POINT_INFO* sets[5] = {};
    for (int k = 0; k < 5; ++k)
        if (count[k] > 0) sets[k] = FFU_construct_data_point_info(all->num_coords, all->num_params, count[k]);
    int next[5] = {0, 0, 0, 0, 0};
    const auto copy = [&](int k, int i) {
        DATA_POINT_INFO* s = sets[k];
        for (int r = 0; r < all->num_coords; ++r) s->coords[r][next[k]] = all->coords[r][i];
        for (int r = 0; r < all->num_params; ++r) s->params[r][next[k]] = all->params[r][i];
        // Points without a flag array get flag 1 in their new set.
        s->flags[next[k]] = all->flags ? all->flags[i] : 1;
        ++next[k];
    };
    for (int i = 0; i < all->num_points; ++i) {
        bool any = false;
        for (int k = 0; k < 4; ++k)
            if (on(k, i)) {
                copy(k, i);
                any = true;
            }
        if (!any) copy(4, i);
    }
    // The sets now belong to the boundary record and are freed with it by
    // CNSTR_FIT_destruct_cnstr_fit_info.
    for (int k = 0; k < 4; ++k) b->bndry_points[k] = sets[k];
    b->interior_points = sets[4];
    return 0;
}

// Makes or checks the surface, splits the data points, then builds the system with its weights. A
// surface made here is handed to the caller before the split, so it remains the caller's to free
// if a later step fails.
int CNSTR_FIT_setup_fit_system(CNSTR_FIT_INFO* fit, BSURF_DATA** surface, SRF_FIT_SYSTEM_INFO** system) {
    if (!fit || !surface || !system || !fit->layout)
        return RDEBUG_REFUSE(kFailed, __func__, "no fit record, layout, surface pointer or output");
    *system = nullptr;
    const SRF_LAYOUT_INFO* l = fit->layout;
    const int ou = l->degree_u + 1, ov = l->degree_v + 1, nu = l->num_poles_u, nv = l->num_poles_v;
    if (!*surface) {
        // The knot vectors go into the new surface as they are: they must be
        // the order + pole count the record holds.
        if (!LayoutKnotsUsable(l))
            return RDEBUG_REFUSE(kFailed, __func__, "layout knots %d, %d for orders %d, %d and %d x %d poles",
                                 l->num_knots_u, l->num_knots_v, ou, ov, nu, nv);
        BSURF_DATA* s = FFU_create_empty_BSURF_DATA(ou, ov, nu, nv, l->closed_u, l->closed_v);
        if (!s) return RDEBUG_REFUSE(kFailed, __func__, "no surface of %d x %d poles", nu, nv);
        std::memcpy(s->knots_u, l->knots_u, sizeof(double) * l->num_knots_u);
        std::memcpy(s->knots_v, l->knots_v, sizeof(double) * l->num_knots_v);
        if (const FIT_CNSTR_DATA_INFO* c = fit->cnstr_data) {
            // Fixed poles are placed in the new surface at once, with weight 1, because the
            // solution is later multiplied by the weight each pole already has.
            for (int k = 0; k < c->num_fixed; ++k) {
                const int i = c->fixed_i[k], j = c->fixed_j[k];
                if (i < 0 || i >= nu || j < 0 || j >= nv) {
                    // The new surface has not been handed out yet, so it is freed here and the
                    // caller's pointer stays null.
                    ev4350(s);
                    return RDEBUG_REFUSE(kFailed, __func__, "fixed pole (%d, %d) outside %d x %d poles", i, j, nu, nv);
                }
                double* q = s->poles[j] + 4 * i;
                q[0] = c->fixed_x[k];
                q[1] = c->fixed_y[k];
                q[2] = c->fixed_z[k];
                q[3] = 1.0;
            }
        }
        *surface = s;
    } else {
        // A surface from an earlier fit is reused and must agree with the layout in closure,
        // orders and pole counts, since the solution is written back to its poles by index.
        const BSURF_DATA* s = *surface;
        if (s->closure_u != l->closed_u || s->closure_v != l->closed_v || s->order_u != ou || s->order_v != ov ||
            s->num_poles_u != nu || s->num_poles_v != nv)
            return RDEBUG_REFUSE(kFailed, __func__,
                                 "surface of %d x %d poles, orders %d, %d for the layout's %d x %d, %d, %d",
                                 s->num_poles_u, s->num_poles_v, s->order_u, s->order_v, nu, nv, ou, ov);
    }
    const FIT_CNSTR_DATA_INFO* c = fit->cnstr_data;
    const BNDRY_DATA_INFO* b = fit->bndry_data;
    const bool any_level_2 = b && (b->continuity[0] > 1 || b->continuity[1] > 1 || b->continuity[2] > 1 ||
                                   b->continuity[3] > 1);
    // Conditions on tangents, normals or curvatures mix x, y and z in one equation, so they call
    // for a single coupled system. Without them each coordinate can be solved as its own
    // right-hand side.
    const bool coupled = AnyContinuity(b) ||
                         (c && (c->num_normals != 0 || c->num_tangents != 0 || c->num_curvatures != 0));
    // Runs before the system is allocated, so a failed split leaves no system to release.
    if (int status = CNSTR_FIT_split_data_points(fit)) return status;
    SRF_FIT_SYSTEM_INFO* s = NewSystem(fit, surface);
    s->num_rhs = coupled ? 1 : 3;
    const double* w = fit->weights ? fit->weights->w : nullptr;
    if (w) {
        // Curvature continuity holds only with tangent continuity: boundaries
        // of level 2 keep the tangent term and the G1 corner rows too.
        s->g1_weight = AnyContinuity(b) ? w[15] : 0.0;
        s->g2_weight = any_level_2 ? w[16] : 0.0;
        s->data_weight = w[14];
        s->extra_weight = w[13];
    }
    s->energy_weights = EnergyWeights(fit->weights, true);
    *system = s;
    return 0;
}

// Unlike the plain set-up this one needs an existing surface, splits no points and is coupled in
// every case. The data weight keeps its zero, and the continuity weights are taken without looking
// at the sides' levels.
int CNSTR_FIT_setup_continuity_system(CNSTR_FIT_INFO* fit, BSURF_DATA** surface, SRF_FIT_SYSTEM_INFO** system) {
    if (!fit || !surface || !*surface || !system)
        return RDEBUG_REFUSE(kFailed, __func__, "no fit record, surface or output");
    SRF_FIT_SYSTEM_INFO* s = NewSystem(fit, surface);
    s->num_rhs = 1;
    if (fit->weights) {
        s->g1_weight = fit->weights->w[15];
        s->g2_weight = fit->weights->w[16];
        s->extra_weight = fit->weights->w[13];
    }
    s->energy_weights = EnergyWeights(fit->weights, false);
    *system = s;
    return 0;
}

// Expects the solution in coordinate blocks, so it must run after Deinterleave. It reads all 3 P
// values as one run from the given address.
int CNSTR_FIT_check_solution_size(CNSTR_FIT_INFO* fit, const double* solution) {
    if (!fit || !solution || !fit->layout) return RDEBUG_REFUSE(kFailed, __func__, "no fit record or solution");
    const double m = GeometrySize(fit);
    if (m == 0.0) return 0;
    const int n = 3 * fit->layout->num_poles_u * fit->layout->num_poles_v;
    // With a largest known coordinate of 2, values up to 200 in magnitude pass.
    const double limit = kSolutionSizeFactor * m;
    for (int k = 0; k < n; ++k) {
        // Written as a negated comparison so that NaN, for which each comparison is false, is
        // refused too.
        if (!(std::fabs(solution[k]) <= limit))
            return RDEBUG_REFUSE(kFailed, __func__, "solution value %d is %g, beyond %g", k, solution[k], limit);
    }
    return 0;
}

int CNSTR_FIT_copy_solution_to_poles(CNSTR_FIT_INFO* fit, const double* solution, BSURF_DATA* surface) {
    if (!fit || !fit->layout || !solution || !surface) return RDEBUG_REFUSE(kFailed, __func__, "missing argument");
    const int nu = fit->layout->num_poles_u, nv = fit->layout->num_poles_v, P = nu * nv;
    if (surface->num_poles_u != nu || surface->num_poles_v != nv)
        return RDEBUG_REFUSE(kFailed, __func__, "surface of %d x %d poles for a layout of %d x %d",
                             surface->num_poles_u, surface->num_poles_v, nu, nv);
    for (int j = 0; j < nv; ++j)
        for (int i = 0; i < nu; ++i) {
            double* q = surface->poles[j] + 4 * i;
            // Poles hold coordinates multiplied by their weight: a solved 2 at weight 0.5 is
            // stored as 1. For 4 x 3 poles, P = 12 and the y of pole (1, 2) is read at 12 + 2 * 4
            // + 1 = 21. The weight itself is not changed.
            for (int c = 0; c < 3; ++c) q[c] = solution[c * P + j * nu + i] * q[3];
        }
    return 0;
}

// The size check comes before the copy, so a refused solution leaves the surface's poles as they
// were. All three coordinates are read through solution[0], which requires the solution's rows to
// lie one after another in memory.
int CNSTR_FIT_apply_solution(CNSTR_FIT_INFO* fit, double** solution, BSURF_DATA** surface) {
    if (!fit || !solution || !surface || !*surface) return RDEBUG_REFUSE(kFailed, __func__, "missing argument");
    if (Orvo::Numerics::FittingVersion() >= kSizeCheckVersion && CNSTR_FIT_check_solution_size(fit, solution[0]) != 0)
        return kFailed;
    return CNSTR_FIT_copy_solution_to_poles(fit, solution[0], *surface);
}

// The discontinuity assessment is skipped if the interior deviation fails. Its verdict is dropped
// here: the caller gets the status alone.
int CNSTR_FIT_assess_fit(BSURF_DATA* surface, CNSTR_FIT_INFO* fit) {
    if (int status = CNSTR_FIT_compute_interior_deviation(surface, fit)) return status;
    int verdict = 0;
    return CNSTR_FIT_assess_bsrf_discont(surface, fit, &verdict);
}

// Frees the energy weights and the record, which are all the system owns; the fit, the surface and
// the reference surface are borrowed and stay. The pointer is nulled, so a second call does
// nothing.
void CNSTR_FIT_free_fit_system(SRF_FIT_SYSTEM_INFO** system) {
    if (!system || !*system) return;
    free_fit_energy_weights((*system)->energy_weights);
    SM_free(*system);
    *system = nullptr;
}

// Runs one fit: set-up, size query, solve, apply, assess. After a successful set-up each failure
// falls through to the common release at the end instead of returning early. The assessment may be
// null to skip it.
int CNSTR_FIT_constrained_fitting(CNSTR_FIT_INFO* fit, CNSTR_FIT_FUN_INFO* functions, CNSTR_FIT_setup_fn_t setup,
                                  CNSTR_FIT_apply_fn_t apply, CNSTR_FIT_assess_fn_t assess, CNSTR_FIT_free_fn_t free,
                                  BSURF_DATA** surface) {
    if (!fit || !functions || !setup || !apply || !surface || !functions->size_cb || !functions->term_a)
        return RDEBUG_REFUSE(kFailed, __func__, "no fit record, function table, size or first term call-back");
    SRF_FIT_SYSTEM_INFO* system = nullptr;
    if (int status = setup(fit, surface, &system)) return status;
    // Zero start values matter because the size call-back may return without writing them.
    int n = 0, bandwidth = 0, r = 0;
    functions->size_cb(system, &n, &bandwidth, &r);
    int status = 0;
    double** solution = n > 0 && r > 0 ? FFU_construct_matrix_ff(r, n) : nullptr;
    if (!solution) status = RDEBUG_REFUSE(kFailed, __func__, "no solution of %d x %d values", r, n);
    if (status == 0)
        status = FFM_cnstr_lst_sqrs_sys(system, functions->size_cb, functions->term_a, functions->term_b,
                                        functions->cnstr_cb, functions->term_c, solution);
    if (status == 0) {
        // A coupled banded solution arrives pole by pole, while apply expects coordinate blocks.
        // Here n is 3 P, so n / 3 is the pole count.
        if (system->num_rhs == 1 && system->banded) Deinterleave(solution[0], n / 3);
        status = apply(fit, solution, surface);
    }
    if (status == 0) {
        // The poles have just changed, so the surface is prepared for evaluation again before the
        // assessment evaluates it.
        FFU_init_bsrf_for_evaluation(*surface);
        if (assess) status = assess(*surface, fit);
    }
    FFU_destruct_matrix_ff(solution);
    if (free) free(&system);
    return status;
}

int CNSTR_FIT_cnstr_srf_fit(CNSTR_FIT_INFO* fit, BSURF_DATA** surface) {
    if (!fit || !surface || !fit->fun_info)
        return RDEBUG_REFUSE(kFailed, __func__, "no fit record, surface pointer or function table");
    BNDRY_DATA_INFO* b = fit->bndry_data;
    const bool curvature = b && (b->continuity[0] > 1 || b->continuity[1] > 1 || b->continuity[2] > 1 ||
                                 b->continuity[3] > 1);
    if (!*surface && curvature) {
        // The curvature rows and terms are linearised about the current
        // surface, which a new surface (all poles at the origin) cannot give:
        // a first fit to positions and tangents shapes it.
        std::int32_t levels[4];
        std::memcpy(levels, b->continuity, sizeof levels);
        // Sides of levels 2, 1, 0, 2 are fitted as 1, 1, 0, 1 in this first pass.
        for (std::int32_t& l : b->continuity) l = std::min<std::int32_t>(l, 1);
        // No assessment is passed, since this surface is just the starting shape for the full fit.
        const int status = CNSTR_FIT_constrained_fitting(fit, fit->fun_info, CNSTR_FIT_setup_fit_system,
                                                         CNSTR_FIT_apply_solution, nullptr, CNSTR_FIT_free_fit_system,
                                                         surface);
        // Restored before the status is tested, so that the caller's levels survive a failed first
        // fit as well.
        std::memcpy(b->continuity, levels, sizeof levels);
        if (status != 0) return status;
    }
    // After a first fit *surface is set, so the set-up now takes the surface it finds instead of
    // making one.
    return CNSTR_FIT_constrained_fitting(fit, fit->fun_info, CNSTR_FIT_setup_fit_system, CNSTR_FIT_apply_solution,
                                         CNSTR_FIT_assess_fit, CNSTR_FIT_free_fit_system, surface);
}

// Needs a surface to start from: its set-up refuses a null *surface, where the plain fit would
// create one.
int CNSTR_FIT_cnstr_srf_fit_for_continuity(CNSTR_FIT_INFO* fit, BSURF_DATA** surface) {
    if (!fit || !surface || !fit->fun_info)
        return RDEBUG_REFUSE(kFailed, __func__, "no fit record, surface pointer or function table");
    return CNSTR_FIT_constrained_fitting(fit, fit->fun_info, CNSTR_FIT_setup_continuity_system,
                                         CNSTR_FIT_apply_solution, CNSTR_FIT_assess_fit, CNSTR_FIT_free_fit_system,
                                         surface);
}

// Alternates a fit with the caller's call-backs until the termination call-back sets stop, a step
// fails or the limit is reached. After the first completed fit *out holds the latest fitted
// surface, also when a later step fails.
int CNSTR_FIT_iterative_cnstr_fit(CNSTR_FIT_INFO* fit, ITERATIVE_CNSTR_FIT_CB_INFO* cb, BSURF_DATA** out) {
    if (!fit || !cb || !out || !cb->fit_fn || !cb->term_fn || (!cb->discont_fn_1 && !cb->refine_fn_1))
        return RDEBUG_REFUSE(kFailed, __func__, "no fit record, call-backs or output, or a call-back missing");
    *out = nullptr;
    // The fits' bands are kept from one fit to the next.
    const Orvo::Numerics::BandStore::Scope bands;
    // Call-backs receive the address of this pointer and may replace the surface. They must not
    // free the old one, because *out still refers to it until the next fit succeeds and releases
    // it.
    BSURF_DATA* work = nullptr;
    // A working surface begun since the last completed fit is ours to free on failure.
    const auto fail = [&](int status) {
        // A working surface that is also *out belongs to the caller and is kept.
        if (work && work != *out) ev4350(work);
        return status;
    };
    int stop = 0;
    for (int iteration = 0;;) {
        if (iteration >= CNSTR_FIT_MAX_ITERATIONS)
            return RDEBUG_REFUSE(kFailed, __func__, "no stop after %d fits", iteration);
        if (int status = cb->fit_fn(fit, &work)) return fail(status);
        // A surface that a call-back dropped is superseded by this fit.
        if (*out && *out != work) ev4350(*out);
        *out = work;
        // Counted before the call-backs run, so they see 1 after the first fit.
        ++iteration;
        if (int status = cb->term_fn(cb->term_data, iteration, &work, fit, &stop)) return fail(status);
        // Stop 1 ends at once. Another nonzero value lets the four steps below run a last time and
        // ends after them, without a further fit.
        if (stop == 1) return 0;
        // Continuity steps come before refinement steps, and the order matters as each sees what
        // the previous ones did to the surface and the fit.
        const CNSTR_FIT_step_fn_t steps[4] = {cb->discont_fn_1, cb->discont_fn_2, cb->refine_fn_1, cb->refine_fn_2};
        void* const data[4] = {cb->discont_data, cb->discont_data, cb->refine_data, cb->refine_data};
        for (int k = 0; k < 4; ++k) {
            // The second of a pair runs only after the first.
            if (!steps[k] || (k % 2 == 1 && !steps[k - 1])) continue;
            if (int status = steps[k](data[k], iteration, &work, fit)) return fail(status);
        }
        if (stop != 0) return 0;
    }
}

// Meant for a record without sub-records: the pointers are overwritten and whatever they held is
// not freed. The member `extra` is not allocated here.
void CNSTR_FIT_construct_sub_records(CNSTR_FIT_INFO* fit) {
    if (!fit) return;
    const auto zeroed = [](auto*& p) {
        p = static_cast<std::remove_reference_t<decltype(p)>>(SM_calloc(1, sizeof(*p)));
    };
    zeroed(fit->layout);
    zeroed(fit->fit_data);
    zeroed(fit->weights);
    zeroed(fit->fun_info);
    zeroed(fit->discont_info);
    zeroed(fit->bndry_data);
    zeroed(fit->cnstr_data);
    zeroed(fit->bndry_crvs);
}

// Frees what the record holds but not the record itself, and clears it at the end, so a second
// call finds nothing left to free.
void CNSTR_FIT_destruct_cnstr_fit_info(CNSTR_FIT_INFO* fit) {
    if (!fit) return;
    if (SRF_LAYOUT_INFO* l = fit->layout) {
        // The layout's arrays are released by the evaluator's own function, not by SM_free, so
        // knots placed in a layout must come from the matching allocator.
        for (double* a : {l->extra[0], l->extra[1], l->knots_u, l->knots_v})
            if (a) evfree(a, "ev");
        FreeHost(l);
    }
    if (FIT_DATA_INFO* d = fit->fit_data) {
        FFU_destruct_data_point_info(1, &d->points);
        FreeHostArray(d->grid_counts);
        FreeHost(d);
    }
    if (BNDRY_DATA_INFO* b = fit->bndry_data) {
        FFU_destruct_data_point_info(4, b->bndry_points);
        FFU_destruct_data_point_info(1, &b->interior_points);
        FreeHost(b);
    }
    if (FIT_CNSTR_DATA_INFO* c = fit->cnstr_data) {
        ev4350(c->ref_surface);
        // The curves go before the arrays that point to them; the reverse order would read freed
        // memory.
        for (int k = 0; c->iso_u_curves && k < c->num_iso_u; ++k) ev0952(c->iso_u_curves[k]);
        for (int k = 0; c->iso_v_curves && k < c->num_iso_v; ++k) ev0952(c->iso_v_curves[k]);
        FreeHostArray(c->iso_u_curves);
        FreeHostArray(c->iso_v_curves);
        // The list holds the addresses of the members, so each array is freed and its member
        // nulled. A new array member of the record must be added here or it leaks.
        for (double** a :
             {&c->iso_u_params,    &c->iso_v_params,    &c->fixed_x,         &c->fixed_y,         &c->fixed_z,
              &c->pnt_u,           &c->pnt_v,           &c->pnt_x,           &c->pnt_y,           &c->pnt_z,
              &c->deriv_u,         &c->deriv_v,         &c->deriv_x,         &c->deriv_y,         &c->deriv_z,
              &c->normal_u,        &c->normal_v,        &c->normal_x,        &c->normal_y,        &c->normal_z,
              &c->extra_values[0], &c->extra_values[1], &c->extra_values[2], &c->extra_values[3], &c->extra_values[4],
              &c->extra_values[5], &c->tangent_u,       &c->tangent_v,       &c->tangent_x,       &c->tangent_y,
              &c->tangent_z,       &c->curvature_u,     &c->curvature_v,     &c->curvature_nx,    &c->curvature_ny,
              &c->curvature_nz,    &c->curvature_value})
            FreeHostArray(*a);
        for (std::int32_t** a :
             {&c->fixed_i, &c->fixed_j, &c->deriv_kind, &c->extra_kind, &c->tangent_dir, &c->curvature_side})
            FreeHostArray(*a);
        FreeHost(c);
    }
    if (BNDRY_CURVE_INFO* b = fit->bndry_crvs) {
        for (int d = 0; d < 2; ++d) {
            for (int k = 0; b->crvs[d] && k < b->num_crvs[d]; ++k) ev0952(b->crvs[d][k]);
            // The end flags are one block per curve under a pointer array, so the blocks are freed
            // first, while the array and the curve count can still be read.
            for (int k = 0; b->end_flags[d] && k < b->num_crvs[d]; ++k) SM_free(b->end_flags[d][k]);
            FreeHostArray(b->crvs[d]);
            FreeHostArray(b->crv_params[d]);
            FreeHostArray(b->crv_codes[d]);
            FreeHostArray(b->end_flags[d]);
        }
        FreeHost(b);
    }
    FreeHost(fit->extra);
    FreeHost(fit->discont_info);
    FreeHost(fit->fun_info);
    FreeHost(fit->weights);
    *fit = CNSTR_FIT_INFO{};
}
