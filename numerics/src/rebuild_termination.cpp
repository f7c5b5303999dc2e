// The rebuild's termination call-back: stop when every target is met (or at
// the iteration limit), grow the layout where targets failed, and run the
// curvature phases (fixed poles beside the corners and curvature targets at
// the ends of curves) with the last surface that met everything as fall-back.
#include <cmath>
#include <cstring>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/memory.h"
#include "calculus/bspline.h"
#include "calculus/evaluator.h"
#include "docutools/docutools.h"
#include "numera/dgeom.h"
#include "numera/tol.h"
#include "numerics/ffu_records.h"
#include "numerics/rebuild.h"
#include "rebuild_internal.h"

namespace {

using namespace Orvo::Numerics::Rebuild;

// A phase set-up leaves this many poles of a direction to the fit.
constexpr int kPhaseReservedPoles = 6;
constexpr int kPhasePoles = 5;

template <class T>
void FreeHost(T*& block) {
    if (block) SM_free(block);
    block = nullptr;
}
template <class T>
T* HostArray(const std::vector<T>& values) {
    if (values.empty()) return nullptr;
    auto* out = static_cast<T*>(SM_alloc(sizeof(T) * values.size()));
    std::memcpy(out, values.data(), sizeof(T) * values.size());
    return out;
}

// Everything met: the interior points, and each boundary at every level up to
// its continuity. Positions alone would let a side that misses its tangent or
// curvature targets end the rebuild as a success.
bool AllMet(const CNSTR_FIT_INFO* fit) {
    return fit->discont_info->interior_ok == 1 && BoundaryMet(fit, 0) && BoundaryMet(fit, 1) && BoundaryMet(fit, 2) &&
           BoundaryMet(fit, 3);
}

void DropSaved(REBUILD_TERMINATION_INFO* t) {
    if (t->saved_surface) ev4350(t->saved_surface);
    t->saved_surface = nullptr;
}

// The fixed-pole list, as vectors.
struct FixedPoles {
    std::vector<std::int32_t> i, j;
    std::vector<double> x, y, z;
    void Add(int pi, int pj, const double p[3]) {
        for (std::size_t k = 0; k < i.size(); ++k)
            if (i[k] == pi && j[k] == pj) return;  // one row per pole
        i.push_back(pi), j.push_back(pj), x.push_back(p[0]), y.push_back(p[1]), z.push_back(p[2]);
    }
    void AddPole(const BSURF_DATA* s, int pi, int pj) {
        const double* q = s->poles[pj] + 4 * pi;
        const double p[3] = {q[0] / q[3], q[1] / q[3], q[2] / q[3]};
        Add(pi, pj, p);
    }
    void Read(const FIT_CNSTR_DATA_INFO* L) {
        for (int k = 0; k < L->num_fixed; ++k) {
            i.push_back(L->fixed_i[k]), j.push_back(L->fixed_j[k]);
            x.push_back(L->fixed_x ? L->fixed_x[k] : 0.0), y.push_back(L->fixed_y ? L->fixed_y[k] : 0.0);
            z.push_back(L->fixed_z ? L->fixed_z[k] : 0.0);
        }
    }
    void Store(FIT_CNSTR_DATA_INFO* L) const {
        FreeHost(L->fixed_i), FreeHost(L->fixed_j), FreeHost(L->fixed_x), FreeHost(L->fixed_y), FreeHost(L->fixed_z);
        L->num_fixed = static_cast<std::int32_t>(i.size());
        L->fixed_i = HostArray(i), L->fixed_j = HostArray(j);
        L->fixed_x = HostArray(x), L->fixed_y = HostArray(y), L->fixed_z = HostArray(z);
    }
};

// The curvature-target list, as vectors.
struct CurvatureTargets {
    std::vector<std::int32_t> side;
    std::vector<double> u, v, nx, ny, nz, value;
    void Store(FIT_CNSTR_DATA_INFO* L) const {
        FreeHost(L->curvature_side), FreeHost(L->curvature_u), FreeHost(L->curvature_v);
        FreeHost(L->curvature_nx), FreeHost(L->curvature_ny), FreeHost(L->curvature_nz);
        FreeHost(L->curvature_value);
        L->num_curvatures = static_cast<std::int32_t>(side.size());
        L->curvature_side = HostArray(side), L->curvature_u = HostArray(u), L->curvature_v = HostArray(v);
        L->curvature_nx = HostArray(nx), L->curvature_ny = HostArray(ny), L->curvature_nz = HostArray(nz);
        L->curvature_value = HostArray(value);
    }
};

// Position of a boundary curve at its start or end.
bool CurveEnd(BCURVE_DATA* c, bool at_end, double p[3]) {
    double out[3];
    if (!c) return false;
    const double t = at_end ? c->knots[c->pole_count] : c->knots[c->order - 1];
    if (BCEV_evaluate(c, t, 0, out) != 0) return false;
    std::memcpy(p, out, sizeof out);
    return true;
}

double FirstKnot(const SRF_LAYOUT_INFO* l, int e) { return e == 0 ? l->knots_u[0] : l->knots_v[0]; }
double LastKnot(const SRF_LAYOUT_INFO* l, int e) {
    return e == 0 ? l->knots_u[l->num_knots_u - 1] : l->knots_v[l->num_knots_v - 1];
}

// Free poles of direction e left by a phase: the pole count less those the
// phase holds, less one per code-1 curve distributed along e inside the
// range, less one per surface point on a boundary crossing e at no such curve.
int PhaseBudget(const CNSTR_FIT_INFO* fit, int e) {
    const SRF_LAYOUT_INFO* l = fit->layout;
    const BNDRY_CURVE_INFO* bc = fit->bndry_crvs;
    const FIT_CNSTR_DATA_INFO* L = fit->cnstr_data;
    int budget = (e == 0 ? l->num_poles_u : l->num_poles_v) - kPhaseReservedPoles;
    const double a = FirstKnot(l, e), b = LastKnot(l, e);
    // Curves of constant u are distributed along u (direction 0 of the curve record).
    const auto* params = bc->crv_params[e];
    std::vector<double> inner;
    for (int k = 0; params && bc->crv_codes[e] && k < bc->num_crvs[e]; ++k)
        if (bc->crv_codes[e][k] == 1 && std::fabs(params[k] - a) > kOnParameter &&
            std::fabs(params[k] - b) > kOnParameter)
            inner.push_back(params[k]);
    budget -= static_cast<int>(inner.size());
    const int o = 1 - e;
    for (int m = 0; L && m < L->num_pnts; ++m) {
        const double pe = e == 0 ? L->pnt_u[m] : L->pnt_v[m], po = o == 0 ? L->pnt_u[m] : L->pnt_v[m];
        if (std::fabs(po - FirstKnot(l, o)) >= kOnParameter && std::fabs(po - LastKnot(l, o)) >= kOnParameter) continue;
        bool matched = false;
        for (double c : inner) matched = matched || std::fabs(c - pe) < kOnParameter;
        if (!matched) --budget;
    }
    return budget;
}

// Curvature targets at both ends of curve k of direction d (code 0 only).
int AddCurveTargets(CNSTR_FIT_INFO* fit, BSURF_DATA* surface, int d, int k, CurvatureTargets& out) {
    const BNDRY_CURVE_INFO* bc = fit->bndry_crvs;
    const SRF_LAYOUT_INFO* l = fit->layout;
    BCURVE_DATA* curve = bc->crvs[d] ? bc->crvs[d][k] : nullptr;
    if (!curve || !bc->crv_codes[d] || bc->crv_codes[d][k] != 0) return 0;
    if (PhaseBudget(fit, 1 - d) < 0) return 0;
    const auto* params = bc->crv_params[d];
    if (!params)
        return RDEBUG_REFUSE(kFailed, "REBUILD phase set-up", "no parameters of the curves of direction %d", d);
    const std::int32_t* flags = bc->end_flags[d] ? bc->end_flags[d][k] : nullptr;
    for (int end = 0; end < 2; ++end) {
        // A constant-u curve ends on the v boundaries (side 1), a constant-v curve on the u boundaries.
        const int side = d == 0 ? 1 : 0;
        const double u = d == 0 ? params[k] : (end == 0 ? FirstKnot(l, 0) : LastKnot(l, 0));
        const double v = d == 0 ? (end == 0 ? FirstKnot(l, 1) : LastKnot(l, 1)) : params[k];
        double dir[3] = {0, 0, 0}, value = 0.0;
        if (!flags || flags[end] == 0) {
            if (REBUILD_wall_normal_curvature(u, v, side == 1 ? 1 : 2, surface, fit, dir, &value) != 0) return kFailed;
        } else {
            CALC_CURVE_struct_s* c = ev09p1(curve);
            const double t = end == 0 ? curve->knots[curve->order - 1] : curve->knots[curve->pole_count];
            const int status = c ? CRV_PROPS_calc_curvature(c, t, &value, dir) : kFailed;
            if (c) ev0951(c);
            if (status != 0) return RDEBUG_REFUSE(kFailed, "REBUILD phase set-up", "no curvature of curve %d", k);
        }
        // The Boundary curvature rows take differences inward at the min
        // side and outward at the max side: the end's direction is negated.
        const double sign = end == 0 ? 1.0 : -1.0;
        out.side.push_back(side), out.u.push_back(u), out.v.push_back(v);
        out.nx.push_back(sign * dir[0]), out.ny.push_back(sign * dir[1]), out.nz.push_back(sign * dir[2]);
        out.value.push_back(value);
    }
    return 0;
}

// The curvature targets of the first and last curves (ends) or of the others.
int PhaseTargets(CNSTR_FIT_INFO* fit, BSURF_DATA* surface, bool ends) {
    CurvatureTargets targets;
    const BNDRY_CURVE_INFO* bc = fit->bndry_crvs;
    for (int d = 0; d < 2; ++d) {
        const int n = bc->num_crvs[d];
        for (int k = 0; k < n; ++k) {
            const bool end_curve = k == 0 || k == n - 1;
            if (end_curve != ends) continue;
            if (int status = AddCurveTargets(fit, surface, d, k, targets)) return status;
        }
    }
    targets.Store(fit->cnstr_data);
    return 0;
}

bool PhaseRecords(BSURF_DATA** surface, CNSTR_FIT_INFO* fit) {
    return surface && *surface && fit && fit->layout && fit->cnstr_data && fit->bndry_crvs && fit->bndry_data;
}

}  // namespace

void REBUILD_clamp_layout_knots(SRF_LAYOUT_INFO* layout) {
    if (!layout) return;
    const double tol = EQ_ask_number_tolerance();
    for (int e = 0; e < 2; ++e) {
        double*& knots = e == 0 ? layout->knots_u : layout->knots_v;
        std::int32_t& count = e == 0 ? layout->num_knots_u : layout->num_knots_v;
        const int p = e == 0 ? layout->degree_u : layout->degree_v;
        if (!knots || count < 2) continue;
        int m = 1, m2 = 1;
        while (m < count && std::fabs(knots[m] - knots[0]) <= tol) ++m;
        while (m2 < count - m && std::fabs(knots[count - 1 - m2] - knots[count - 1]) <= tol) ++m2;
        // Each end group on its own: a vector whose groups differ keeps its interior knots.
        if (m - 1 >= p && m2 - 1 >= p) continue;
        std::vector<double> k;
        for (int r = 0; r <= p; ++r) k.push_back(knots[m - 1]);
        for (int r = m; r < count - m2; ++r) k.push_back(knots[r]);
        for (int r = 0; r <= p; ++r) k.push_back(knots[count - m2]);
        double* fresh = static_cast<double*>(evallo(sizeof(double) * k.size(), "ev"));
        std::memcpy(fresh, k.data(), sizeof(double) * k.size());
        evfree(knots, "ev");
        knots = fresh;
        count = static_cast<std::int32_t>(k.size());
    }
}

int REBUILD_wall_normal_curvature(double u, double v, int kind, BSURF_DATA* surface, CNSTR_FIT_INFO* fit,
                                  double normal[3], double* curvature) {
    static constexpr const char* kCall = "REBUILD_wall_normal_curvature";
    if (!surface || !fit || !fit->bndry_data || !fit->layout || !normal || !curvature || (kind != 1 && kind != 2))
        return RDEBUG_REFUSE(kFailed, kCall, "no surface, fit record or output, or boundary kind %d", kind);
    const SRF_LAYOUT_INFO* l = fit->layout;
    // Kind 1: on a v boundary, along v (the iso-curve of constant u); kind 2 the other way.
    const int cross = kind == 1 ? 1 : 0;
    const double t = cross == 1 ? v : u, along = cross == 1 ? u : v;
    int set_index;
    bool first;
    if (std::fabs(t - FirstKnot(l, cross)) < kOnParameter)
        first = true;
    else if (std::fabs(t - LastKnot(l, cross)) < kOnParameter)
        first = false;
    else
        return RDEBUG_REFUSE(kFailed, kCall, "(%g, %g) on no boundary of kind %d", u, v, kind);
    set_index = (cross == 1 ? 2 : 0) + (first ? 0 : 1);
    BCURVE_DATA* iso = em0918(surface, cross == 1 ? 1 : 2, along);
    if (!iso || iso->pole_count < 2) {
        if (iso) ev0952(iso);
        return RDEBUG_REFUSE(kFailed, kCall, "no iso-curve at %g", along);
    }
    const int a = first ? 1 : iso->pole_count - 2, b = first ? 0 : iso->pole_count - 1;
    double D[3];
    for (int c = 0; c < 3; ++c)
        D[c] = iso->poles[4 * a + c] / iso->poles[4 * a + 3] - iso->poles[4 * b + c] / iso->poles[4 * b + 3];
    ev0952(iso);
    // A split problem holds a part of its parent's boundary points: the
    // parent's sets have every one, at the same surface parameters.
    const auto* split = static_cast<const CNSTR_FIT_SPLIT_INFO*>(fit->extra);
    const CNSTR_FIT_INFO* source = split && split->parent && split->parent->bndry_data ? split->parent : fit;
    const DATA_POINT_INFO* set = source->bndry_data->bndry_points[set_index];
    if (!FitSet(set)) return RDEBUG_REFUSE(kFailed, kCall, "no data points on boundary %d", set_index);
    const int row = cross == 1 ? 0 : 1;
    int p = -1;
    for (int k = 0; k < set->num_points && p < 0; ++k)
        if (std::fabs(set->params[row][k] - along) < kOnParameter) p = k;
    if (p < 0) return RDEBUG_REFUSE(kFailed, kCall, "no point of boundary %d at %g", set_index, along);
    Vector(set, kNormal, p, normal);
    *curvature = 0.0;
    if (ZeroNormal(set, p)) return 0;
    if (WallPoint(set, p).NormalCurvature(normal, D, curvature) != 0)
        return RDEBUG_REFUSE(kFailed, kCall, "no normal curvature of the wall at (%g, %g)", u, v);
    return 0;
}

int REBUILD_reset_corner_targets(BSURF_DATA** surface, CNSTR_FIT_INFO* fit) {
    static constexpr const char* kCall = "REBUILD_reset_corner_targets";
    if (!fit || !fit->cnstr_data || !fit->layout || !fit->bndry_crvs)
        return RDEBUG_REFUSE(kFailed, kCall, "no fit record with lists, layout and boundary curves");
    (void)surface;
    FIT_CNSTR_DATA_INFO* L = fit->cnstr_data;
    CurvatureTargets().Store(L);
    if (L->num_fixed <= 0) return 0;
    const BNDRY_CURVE_INFO* bc = fit->bndry_crvs;
    if (bc->num_crvs[0] < 1 || bc->num_crvs[1] < 1 || !bc->crvs[0] || !bc->crvs[1])
        return RDEBUG_REFUSE(kFailed, kCall, "no boundary curves for the corners");
    // The corners in the layout the next fit uses.
    const int nu = fit->layout->num_poles_u, nv = fit->layout->num_poles_v;
    BCURVE_DATA* u0 = bc->crvs[0][0];
    BCURVE_DATA* u1 = bc->crvs[0][bc->num_crvs[0] - 1];
    BCURVE_DATA* v0 = bc->crvs[1][0];
    BCURVE_DATA* v1 = bc->crvs[1][bc->num_crvs[1] - 1];
    struct Corner {
        int i, j;
        BCURVE_DATA* a;
        bool a_end;
        BCURVE_DATA* b;
        bool b_end;
    } const corners[4] = {{0, 0, u0, false, v0, false},
                          {0, nv - 1, u0, true, v1, false},
                          {nu - 1, 0, u1, false, v0, true},
                          {nu - 1, nv - 1, u1, true, v1, true}};
    FixedPoles fixed;
    for (const Corner& c : corners) {
        double pa[3], pb[3];
        if (!c.a || !c.b || !CurveEnd(c.a, c.a_end, pa) || !CurveEnd(c.b, c.b_end, pb))
            return RDEBUG_REFUSE(kFailed, kCall, "corner (%d, %d) not evaluated", c.i, c.j);
        const double mid[3] = {(pa[0] + pb[0]) / 2, (pa[1] + pb[1]) / 2, (pa[2] + pb[2]) / 2};
        fixed.Add(c.i, c.j, mid);
    }
    fixed.Store(L);
    return 0;
}

int REBUILD_setup_end_phase(BSURF_DATA** surface, CNSTR_FIT_INFO* fit) {
    if (!PhaseRecords(surface, fit)) return RDEBUG_REFUSE(kFailed, __func__, "no surface or fit records");
    const BSURF_DATA* s = *surface;
    const int nu = s->num_poles_u, nv = s->num_poles_v;
    const BNDRY_CURVE_INFO* bc = fit->bndry_crvs;
    const auto code = [bc](int d, bool last) {
        const int n = bc->num_crvs[d];
        return bc->crv_codes[d] && n > 0 ? bc->crv_codes[d][last ? n - 1 : 0] : 1;
    };
    FixedPoles fixed;
    fixed.Read(fit->cnstr_data);
    // Beside the corners, along the first and last curves of code 0.
    if (fit->layout->num_poles_u > kPhasePoles) {
        if (code(1, false) == 0) fixed.AddPole(s, 1, 0), fixed.AddPole(s, nu - 2, 0);
        if (code(1, true) == 0) fixed.AddPole(s, 1, nv - 1), fixed.AddPole(s, nu - 2, nv - 1);
    }
    if (fit->layout->num_poles_v > kPhasePoles) {
        if (code(0, false) == 0) fixed.AddPole(s, 0, 1), fixed.AddPole(s, 0, nv - 2);
        if (code(0, true) == 0) fixed.AddPole(s, nu - 1, 1), fixed.AddPole(s, nu - 1, nv - 2);
    }
    if (int status = PhaseTargets(fit, *surface, true)) return status;
    fixed.Store(fit->cnstr_data);
    return 0;
}

int REBUILD_setup_inner_phase(BSURF_DATA** surface, CNSTR_FIT_INFO* fit) {
    if (!PhaseRecords(surface, fit)) return RDEBUG_REFUSE(kFailed, __func__, "no surface or fit records");
    const BSURF_DATA* s = *surface;
    const int nu = s->num_poles_u, nv = s->num_poles_v;
    // The pole frame, and the ring inside it where the layout is large enough.
    FixedPoles fixed;
    for (int j = 0; j < nv; ++j) fixed.AddPole(s, 0, j), fixed.AddPole(s, nu - 1, j);
    for (int i = 1; i <= nu - 2; ++i) fixed.AddPole(s, i, 0), fixed.AddPole(s, i, nv - 1);
    const bool ring_u = nu > 5 && nv > 4, ring_v = nv > 5 && nu > 4;
    if (ring_u)
        for (int j = 2; j <= nv - 3; ++j) fixed.AddPole(s, 1, j), fixed.AddPole(s, nu - 2, j);
    if (ring_v)
        for (int i = 2; i <= nu - 3; ++i) fixed.AddPole(s, i, 1), fixed.AddPole(s, i, nv - 2);
    if (ring_u || ring_v) {
        fixed.AddPole(s, 1, 1), fixed.AddPole(s, 1, nv - 2);
        fixed.AddPole(s, nu - 2, 1), fixed.AddPole(s, nu - 2, nv - 2);
    }
    if (int status = PhaseTargets(fit, *surface, false)) return status;
    fixed.Store(fit->cnstr_data);
    return 0;
}

int REBUILD_termination_for_rebuild(void* data, int iteration, BSURF_DATA** surface, CNSTR_FIT_INFO* fit, int* stop) {
    static constexpr const char* kCall = "REBUILD_termination_for_rebuild";
    auto* t = static_cast<REBUILD_TERMINATION_INFO*>(data);
    if (!t || !surface || !fit || !fit->discont_info || !fit->layout || !fit->cnstr_data || !stop || !t->result)
        return RDEBUG_REFUSE(kFailed, kCall, "no termination record, surface pointer, fit record or stop flag");
    const bool met = AllMet(fit);
    // Gives the phase's saved surface (which met everything) as the result in
    // place of the current one.
    const auto fall_back = [&]() {
        *stop = 1;
        if (!t->saved_surface) return;  // nothing saved: the current surface stays the result
        // The output holds the current surface (the iterative fit put it there).
        if (*surface) ev4350(*surface);
        *surface = nullptr;
        *t->result = t->saved_surface;
        t->saved_surface = nullptr;
    };
    // The iteration limit stops the rebuild before any bookkeeping. A miss in
    // an active phase gives way to the surface saved when the phase began,
    // which met every target (0); any other miss leaves the last surface with
    // 444, never a plain success.
    if (iteration >= t->max_iterations) {
        *stop = 1;
        if (met) return 0;
        if ((t->end_phase.active || t->inner_phase.active) && t->saved_surface) {
            fall_back();
            return 0;
        }
        return REBUILD_TARGETS_UNMET;
    }
    if (!met) {
        if (t->end_phase.active) {
            if (t->end_phase_fits >= t->max_end_phase_fits) {
                fall_back();
                return 0;
            }
            DropSaved(t);
            t->end_phase.active = t->end_phase.done = 0;
            t->reset_targets = 1;
        } else if (t->inner_phase.active) {
            if (t->inner_phase_fits >= t->max_inner_phase_fits) {
                fall_back();
                return 0;
            }
            DropSaved(t);
            t->end_phase.done = 0;
            t->inner_phase.active = t->inner_phase.done = 0;
            t->reset_targets = 1;
        }
    } else {
        if (t->end_phase.active)
            t->end_phase.done = 1, t->end_phase.active = 0;
        else if (t->inner_phase.active)
            t->inner_phase.done = 1, t->inner_phase.active = 0;
        if (t->end_phase.wanted && !t->end_phase.done && !t->end_phase.active) {
            DropSaved(t);
            t->end_phase.active = 1;
            t->inner_phase.active = 0;
            t->reset_targets = 0;
        } else if (t->inner_phase.wanted && !t->inner_phase.done && !t->inner_phase.active) {
            DropSaved(t);
            t->inner_phase.active = 1;
            t->end_phase.active = 0;
            t->reset_targets = 0;
        } else {
            DropSaved(t);
            *stop = 1;
        }
    }
    const bool phase = t->end_phase.active || t->inner_phase.active;
    if (!phase) {
        // Knots added to the iso-curve targets during a phase do not stay.
        FIT_CNSTR_DATA_INFO* L = fit->cnstr_data;
        for (int e = 0; e < 2; ++e) {
            BCURVE_DATA** targets = e == 0 ? L->iso_u_curves : L->iso_v_curves;
            const int n = std::min(e == 0 ? L->num_iso_u : L->num_iso_v, t->num_saved[e]);
            for (int k = 0; targets && t->saved[e] && k < n; ++k) {
                ev0952(targets[k]);
                targets[k] = FFU_copy_a_BCURVE_DATA(t->saved[e][k]);
            }
        }
    }
    if (*stop) return 0;

    // Directions to refine: v for a failed u boundary, u for a failed v
    // boundary, and one of them for failed interior points.
    std::int32_t refine[2];
    RefineFlags(fit, t->few_first_sets, refine);
    if (refine[0] || refine[1]) {
        SRF_LAYOUT_INFO* l = fit->layout;
        const int k = iteration - t->end_phase_fits - t->inner_phase_fits;
        const int steps = 1 + (k > 5 ? 1 : 0) + (k > 10 ? 1 : 0);
        bool exhausted_all = true;
        for (int e = 0; e < 2; ++e) {
            if (!refine[e]) continue;
            std::int32_t& poles = e == 0 ? l->num_poles_u : l->num_poles_v;
            std::int32_t& degree = e == 0 ? l->degree_u : l->degree_v;
            bool exhausted = false;
            for (int s = 0; s < steps && !exhausted; ++s) {
                ++poles;
                if (!t->raise_degree[e]) continue;
                if (degree < t->max_degree[e]) {
                    ++degree;
                } else if (poles - degree > t->max_spans[e]) {
                    --poles;
                    exhausted = true;
                } else if (s > 0) {
                    REBUILD_clamp_layout_knots(l);
                }
            }
            if (!exhausted) exhausted_all = false;
        }
        if (exhausted_all) {
            *stop = 1;
            return met ? 0 : REBUILD_TARGETS_UNMET;
        }
    }

    int status = 0;
    if (t->reset_targets) {
        status = REBUILD_reset_corner_targets(surface, fit);
    } else if (t->end_phase.active) {
        status = REBUILD_setup_end_phase(surface, fit);
        ++t->end_phase_fits;
    } else if (t->inner_phase.active) {
        status = REBUILD_setup_inner_phase(surface, fit);
        ++t->inner_phase_fits;
    }
    if (status != 0) return status;
    if (phase) {
        DropSaved(t);
        t->saved_surface = FFU_copy_a_BSURF_DATA(*surface);
        if (!t->saved_surface) return RDEBUG_REFUSE(kFailed, kCall, "no copy of the surface");
    } else {
        // The next fit starts afresh on the grown layout. The surface is not
        // freed here: the iterative fit's output still holds it, and the fit
        // frees it once the next one completes (or keeps it if that fails).
        *surface = nullptr;
    }
    return 0;
}
