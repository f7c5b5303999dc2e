// Continuity of a rebuilt mesh surface with its walls (see continuity.h).
//
// The driver alternates constrained fits with measurements: a G1 phase that
// holds the boundary poles and lets the G1 term move the rows beside the
// sides, then a G2 phase that also holds those rows and lets the G2 term move
// the second rows. A fit that makes no progress shrinks the working tolerance
// and refines the surface; the best surface seen is kept throughout.
#include "surfaces/continuity.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/memory.h"
#include "calculus/bspline.h"
#include "calculus/evaluator.h"
#include "fit_common.h"
#include "calculus/surface.h"
#include "numera/bspline_basis.h"
#include "numera/dgeom.h"
#include "numerics/cnstr_fit.h"
#include "numerics/cnstr_fit_discont.h"
#include "numerics/ffu_records.h"
#include "numerics/rebuild.h"
#include "numerics/rebuild_bndry.h"
#include "solidops/fit_energy.h"
#include "surfaces/network_fit.h"

namespace {

// Work-record side of each fit side (the exchange is its own inverse).
constexpr int kWorkSide[4] = {0, 2, 1, 3};  // fit side -> work side
constexpr int kWorkingTolerance = 6;        // option holding the working tolerance
constexpr int kSmoothingWeight = 9;
constexpr int kG1Weight = 15, kG2Weight = 16;
// Data-point rows.
constexpr int kNormalRow = 3, kSuRow = 6, kSvRow = 9, kSuuRow = 12, kSvvRow = 15, kSuvRow = 18, kTolRow = 21;

// Start options of the fit (M_RAIL_init_fit_options). The fit's own energy
// keeps its system regular and decides nothing (the fairing of the change
// does): kDerivativeTermWeight on the derivative term w4, the working
// tolerance w6 that the driver shrinks, and the further energy values w7, w8.
// From fitting version 90 a layout above degree 6 takes the smoothing weight
// w9 kHighDegreeSmoothing instead of 1.
constexpr double kDerivativeTermWeight = 1e-8;
constexpr double kStartWorkingTolerance = 1e-8;
constexpr double kFurtherEnergyValues[2] = {1e-9, 1e-5};  // w7, w8
constexpr double kHighDegreeSmoothing = 1e-8;
// The working tolerance with the continuity poles fixed (the G2 phase).
constexpr double kHeldRowsWorkingTolerance = 1e-4;
// After a failed fit the working tolerance shrinks by this factor, down to its
// floor; below fitting version 55 by the older factor, to the older floor.
constexpr double kWorkingToleranceShrink = 0.25, kWorkingToleranceFloor = 1e-10;
constexpr double kOldWorkingToleranceShrink = 0.01, kOldWorkingToleranceFloor = 1e-12;
// A fit that improves a side's deviation by no more than this share makes no
// progress on it.
constexpr double kMinProgress = 0.01;
// Tolerances (position, tangent angle, curvature) of a side's check at a
// corner where the side has no boundary point, and the position tolerance held
// curves are held to when no side gives one.
constexpr double kDefaultSideTolerances[3] = {1e-6, 0.1, 1e-6};
constexpr double kDefaultHeldTolerance = 1e-6;
// The walls of a curvature corner agree when their normal curvatures along the
// corner's diagonal differ in magnitude by less than this, whatever the sides'
// own curvature tolerance.
constexpr double kCornerCurvatureTolerance = 1e-6;
// A knot within this share of a span's width from its ends does not split it.
constexpr double kSpanEndShare = 1e-9;
// Knots the refinements insert keep this share of the larger parameter range
// from the knots of their span.
constexpr double kKnotGapShare = 0.005;

using Orvo::Surfaces::FittingVersion;

template <class T>
T* Zeroed(int n = 1) {
    return static_cast<T*>(SM_calloc(n, sizeof(T)));
}

// Replaces the fixed-pole list by n empty entries.
void ResizeFixed(FIT_CNSTR_DATA_INFO* c, int n) {
    SM_free(c->fixed_i), SM_free(c->fixed_j), SM_free(c->fixed_x), SM_free(c->fixed_y), SM_free(c->fixed_z);
    c->num_fixed = n;
    c->fixed_i = n ? Zeroed<std::int32_t>(n) : nullptr;
    c->fixed_j = n ? Zeroed<std::int32_t>(n) : nullptr;
    c->fixed_x = n ? Zeroed<double>(n) : nullptr;
    c->fixed_y = n ? Zeroed<double>(n) : nullptr;
    c->fixed_z = n ? Zeroed<double>(n) : nullptr;
}

void SetFixed(FIT_CNSTR_DATA_INFO* c, int k, int i, int j, const double* pole) {
    c->fixed_i[k] = i, c->fixed_j[k] = j;
    c->fixed_x[k] = pole[0] / pole[3], c->fixed_y[k] = pole[1] / pole[3], c->fixed_z[k] = pole[2] / pole[3];
}

void EmptyIsoFamilies(FIT_CNSTR_DATA_INFO* c) {
    for (int d = 0; d < 2; ++d) {
        int& n = d == 0 ? c->num_iso_u : c->num_iso_v;
        BCURVE_DATA**& curves = d == 0 ? c->iso_u_curves : c->iso_v_curves;
        double*& params = d == 0 ? c->iso_u_params : c->iso_v_params;
        for (int k = 0; curves && k < n; ++k) ev0952(curves[k]);
        SM_free(curves), SM_free(params);
        curves = nullptr, params = nullptr, n = 0;
    }
}

// The (i, j) pole positions of a fixed list, in order, as the call-backs make them.
using PoleList = std::vector<std::pair<int, int>>;

void BoundaryPoles(int nu, int nv, PoleList& out) {
    for (int i = 0; i < nu; ++i) out.emplace_back(i, 0);
    for (int i = 0; i < nu; ++i) out.emplace_back(i, nv - 1);
    for (int j = 1; j < nv - 1; ++j) out.emplace_back(0, j), out.emplace_back(nu - 1, j);
}

// Rebuilds the list when its count changed; -2 when the count still differs.
int FillFixed(const BSURF_DATA* s, const PoleList& list, CNSTR_FIT_INFO* fit) {
    FIT_CNSTR_DATA_INFO* c = fit->cnstr_data;
    const int n = static_cast<int>(list.size());
    if (c->num_fixed != n) {
        ResizeFixed(c, n);
        for (int k = 0; k < n; ++k)
            SetFixed(c, k, list[k].first, list[k].second, s->poles[list[k].second] + 4 * list[k].first);
    }
    if (c->num_fixed != n) return RDEBUG_REFUSE(-2, "M_RAIL_fixed_poles", "%d fixed poles for %d", c->num_fixed, n);
    return 0;
}

bool Asks(const BNDRY_DATA_INFO* b, int side) {
    return b->continuity[side] > 0 || b->reserved[side] > 0;  // order or extra-derivative word
}

// Met up to the side's order?
bool SideMet(const CNSTR_FIT_DISCONT_INFO* a, const BNDRY_DATA_INFO* b, int side) {
    return b->continuity[side] <= 0 || a->level_met[side] >= b->continuity[side];
}
bool AllMet(const CNSTR_FIT_DISCONT_INFO* a, const BNDRY_DATA_INFO* b) {
    for (int s = 0; s < 4; ++s)
        if (!SideMet(a, b, s)) return false;
    return true;
}

// Largest distance between the interior curves the fit holds (its iso-curve
// constraints) and the surface's iso-curves at their parameters, sampled; the
// surface parameters of the worst sample go to worst_uv when given.
double HeldCurvesDeviation(const BSURF_DATA* s, const CNSTR_FIT_INFO* fit, double* worst_uv = nullptr) {
    const FIT_CNSTR_DATA_INFO* c = fit->cnstr_data;
    double worst = 0.0;
    for (int d = 0; d < 2; ++d) {
        const int n = d == 0 ? c->num_iso_u : c->num_iso_v;
        BCURVE_DATA* const* curves = d == 0 ? c->iso_u_curves : c->iso_v_curves;
        const double* params = d == 0 ? c->iso_u_params : c->iso_v_params;
        for (int k = 0; k < n; ++k) {
            if (!curves[k]) continue;
            const BCURVE_DATA* curve = curves[k];
            const double t0 = curve->knots[curve->order - 1], t1 = curve->knots[curve->pole_count];
            for (int m = 0; m <= 20; ++m) {
                double t = t0 + (t1 - t0) * m / 20.0, p[3];
                if (BCEV_evaluate(const_cast<BCURVE_DATA*>(curve), t, 0, p) != 0) return HUGE_VAL;
                const double uv[2] = {d == 0 ? params[k] : t, d == 0 ? t : params[k]};
                SRF_VALUE v;
                if (ev4300(s, 0, uv, &v) != 0) return HUGE_VAL;
                const double gap = std::hypot(p[0] - v.position[0], p[1] - v.position[1], p[2] - v.position[2]);
                if (gap > worst) {
                    worst = gap;
                    if (worst_uv) worst_uv[0] = uv[0], worst_uv[1] = uv[1];
                }
            }
        }
    }
    return worst;
}

// Fairing of the change a continuity fit makes: the thin-plate energy of
// S - R, R the fit's reference surface (the last surface kept). The boundary
// poles are fixed, so the change vanishes on the boundary and this energy is
// positive definite on what the fit may move: every free pole is decided,
// also those that the tangent term and the held curves leave free, and the
// surface bends as little as it must away from the surface it improves.
//
// Its weight is the smoothing weight (option 9) times kChangeFairing, made
// scale free: the energy's largest diagonal entry is set against the tangent
// term's, which is about the number of side points per pole along the side.
//
// Each fit fairs only its own change from the last kept surface, so repeated
// fits still converge to the tangent fit; they converge slowly where the
// fairing is strong against the tangent term. Every kept fit therefore halves
// the smoothing weight, down to a hundredth of its start: the first fits,
// which change the surface most, stay fair, and the later ones finish.
constexpr double kChangeFairing = 1e-4;
constexpr double kFairingShrink = 0.5, kFairingFloor = 1e-2;

// y = M x for a symmetric matrix held full (n columns) or as its upper band.
void SymmetricProduct(const LINEAR_SYSTEM_INFO* m, const double* x, double* y) {
    const int n = m->num_rows, w = m->num_columns;
    std::fill(y, y + n, 0.0);
    for (int i = 0; i < n; ++i) {
        if (w == n) {
            for (int j = 0; j < n; ++j) y[i] += m->matrix[i][j] * x[j];
            continue;
        }
        for (int k = 0; k < w && i + k < n; ++k) {
            const double a = m->matrix[i][k];
            y[i] += a * x[i + k];
            if (k > 0) y[i + k] += a * x[i];
        }
    }
}

int ChangeFairingTerm(void* problem, LINEAR_SYSTEM_INFO** system) {
    constexpr const char* kCall = "M_RAIL_change_fairing_term";
    auto* sys = static_cast<SRF_FIT_SYSTEM_INFO*>(problem);
    if (!sys || !system || !sys->fit_info || !sys->current_surface || !*sys->current_surface)
        return RDEBUG_REFUSE(2, kCall, "no fit system or surface");
    const CNSTR_FIT_INFO* fit = sys->fit_info;
    const BSURF_DATA* s = *sys->current_surface;
    const BSURF_DATA* r = sys->ref_surface ? sys->ref_surface : s;
    const double smoothing = fit->weights ? fit->weights->w[kSmoothingWeight] : 0.0;
    if (!(smoothing > 0.0)) return 0;
    if (r->num_poles_u != s->num_poles_u || r->num_poles_v != s->num_poles_v)
        return RDEBUG_REFUSE(2, kCall, "reference of %d x %d poles for %d x %d", r->num_poles_u, r->num_poles_v,
                             s->num_poles_u, s->num_poles_v);
    // The thin plate, stretched to the pole net, through the rebuild's own energy term.
    ENERGY_WEIGHT_INFO* own = sys->energy_weights;
    ENERGY_WEIGHT_INFO plate = own ? *own : ENERGY_WEIGHT_INFO{};
    plate.first_switch = 1;
    std::fill(plate.term_weights, plate.term_weights + 6, 0.0);
    plate.term_weights[2] = plate.term_weights[3] = plate.term_weights[4] = 1.0;
    sys->energy_weights = &plate;
    const int status = REBUILD_setup_deriv_energy_matrix(problem, system);
    sys->energy_weights = own;
    if (status != 0) return status;
    LINEAR_SYSTEM_INFO* t = *system;
    const int n = t->num_rows, w = t->num_columns, nu = s->num_poles_u, P = nu * s->num_poles_v;
    double largest = 0.0;
    for (int i = 0; i < n; ++i) largest = std::max(largest, t->matrix[i][w == n ? i : 0]);
    // Side points per pole along the sides asking for tangent continuity.
    double points = 0.0, poles = 0.0;
    if (const BNDRY_DATA_INFO* b = fit->bndry_data)
        for (int side = 0; side < 4; ++side)
            if (b->continuity[side] > 0 && b->bndry_points[side]) {
                points += b->bndry_points[side]->num_points;
                poles += side < 2 ? s->num_poles_v : s->num_poles_u;
            }
    if (!(largest > 0.0)) return 0;
    const double lambda = kChangeFairing * smoothing * (poles > 0.0 ? points / poles : 1.0) / largest;
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < w; ++k) t->matrix[i][k] *= lambda;
    // The right-hand side -lambda M R, R the reference poles in the unknowns' order.
    const bool coupled = sys->num_rhs == 1;
    std::vector<double> x(n), y(n);
    for (int q = 0; q < (coupled ? 1 : 3); ++q) {
        for (int j = 0; j < s->num_poles_v; ++j)
            for (int i = 0; i < nu; ++i) {
                const double* pole = r->poles[j] + 4 * i;
                const int p = j * nu + i;
                for (int c = 0; c < 3; ++c) {
                    if (!coupled && c != q) continue;
                    const int at = !coupled ? p : (sys->banded ? 3 * p + c : c * P + p);
                    x[at] = pole[c] / pole[3];
                }
            }
        SymmetricProduct(t, x.data(), y.data());
        for (int i = 0; i < n; ++i) t->rhs[q][i] = -y[i];
    }
    return 0;
}

struct SurfaceOwner {
    BSURF_DATA* s = nullptr;
    ~SurfaceOwner() { reset(nullptr); }
    void reset(BSURF_DATA* n) {
        if (s && s != n) ev4350(s);
        s = n;
    }
    BSURF_DATA* release() {
        BSURF_DATA* r = s;
        s = nullptr;
        return r;
    }
};

}  // namespace

void M_RAIL_describe_fit_surface(const BSURF_DATA* s, SRF_LAYOUT_INFO* l) {
    l->closed_u = s->closure_u, l->closed_v = s->closure_v;
    l->degree_u = s->order_u - 1, l->degree_v = s->order_v - 1;
    l->num_poles_u = s->num_poles_u, l->num_poles_v = s->num_poles_v;
    for (int d = 0; d < 2; ++d) {
        const int n = d == 0 ? s->num_knots_u : s->num_knots_v;
        int& count = d == 0 ? l->num_knots_u : l->num_knots_v;
        double*& knots = d == 0 ? l->knots_u : l->knots_v;
        if (count != n || !knots) {
            if (knots) evfree(knots, "ev");
            knots = static_cast<double*>(evallo(sizeof(double) * n, "ev"));
            count = n;
        }
        std::memcpy(knots, d == 0 ? s->knots_u : s->knots_v, sizeof(double) * n);
    }
}

void M_RAIL_init_fit_options(FIT_WEIGHT_INFO* options, const SRF_LAYOUT_INFO* layout) {
    if (!options) return;
    double* w = options->w;
    std::fill(w, w + 17, 0.0);
    w[4] = kDerivativeTermWeight, w[kWorkingTolerance] = kStartWorkingTolerance;
    w[7] = kFurtherEnergyValues[0], w[8] = kFurtherEnergyValues[1];
    const bool high = layout && (layout->degree_u > 6 || layout->degree_v > 6);
    w[kSmoothingWeight] = FittingVersion() >= 90 && high ? kHighDegreeSmoothing : 1.0;
    w[14] = 1.0, w[kG1Weight] = 1.0, w[kG2Weight] = 1.0;
}

int M_RAIL_too_many_poles(const CNSTR_FIT_INFO* fit) {
    if (!fit || !fit->layout) return -2;
    const long long n = static_cast<long long>(fit->layout->num_poles_u) * fit->layout->num_poles_v;
    return n > M_RAIL_MAX_FIT_POLES ? -2 : 0;
}

void M_RAIL_copy_assessment(CNSTR_FIT_DISCONT_INFO* to, const CNSTR_FIT_DISCONT_INFO* from) {
    if (to && from && to != from) *to = *from;
}

int M_RAIL_fix_boundary_poles(BCURVE_DATA* const final_boundaries[4], int interior_column_count,
                              BCURVE_DATA* const* interior_columns, const double* interior_column_params,
                              const unsigned char* flags, CNSTR_FIT_INFO* fit) {
    constexpr const char* kCall = "M_RAIL_fix_boundary_poles";
    if (!final_boundaries || !fit || !fit->cnstr_data) return RDEBUG_REFUSE(-2, kCall, "null boundaries or fit");
    for (int s = 0; s < 4; ++s)
        if (!final_boundaries[s]) return RDEBUG_REFUSE(-2, kCall, "no boundary %d", s);
    const int p0 = final_boundaries[0]->pole_count, p1 = final_boundaries[1]->pole_count;
    if (final_boundaries[2]->pole_count != p0 || final_boundaries[3]->pole_count != p1 || p0 < 2 || p1 < 2)
        return RDEBUG_REFUSE(-2, kCall, "boundaries of %d/%d and %d/%d poles", p0, final_boundaries[2]->pole_count, p1,
                             final_boundaries[3]->pole_count);
    FIT_CNSTR_DATA_INFO* c = fit->cnstr_data;
    ResizeFixed(c, 2 * p0 + 2 * p1 - 4);
    int k = 0;
    for (int j = 0; j < p0; ++j) SetFixed(c, k++, 0, j, final_boundaries[0]->poles + 4 * j);
    for (int j = 0; j < p0; ++j) SetFixed(c, k++, p1 - 1, j, final_boundaries[2]->poles + 4 * j);
    for (int i = 1; i < p1 - 1; ++i) SetFixed(c, k++, i, 0, final_boundaries[1]->poles + 4 * i);
    for (int i = 1; i < p1 - 1; ++i) SetFixed(c, k++, i, p0 - 1, final_boundaries[3]->poles + 4 * i);
    EmptyIsoFamilies(c);
    int n = 0;
    for (int m = 0; m < interior_column_count; ++m) n += flags && flags[m] && interior_columns && interior_columns[m];
    if (n > 0) {
        c->iso_u_curves = Zeroed<BCURVE_DATA*>(n);
        c->iso_u_params = Zeroed<double>(n);
        for (int m = 0; m < interior_column_count; ++m) {
            if (!(flags[m] && interior_columns[m])) continue;
            c->iso_u_curves[c->num_iso_u] = FFU_copy_a_BCURVE_DATA(interior_columns[m]);
            c->iso_u_params[c->num_iso_u++] = interior_column_params ? interior_column_params[m] : 0.0;
        }
    }
    return 0;
}

int M_RAIL_set_boundary_point_params(const BSURF_DATA* s, SRF_BNDRY_INFO* b) {
    if (!s || !b || !b->pnt_lists || b->num_lists < 4)
        return RDEBUG_REFUSE(-2, "M_RAIL_set_boundary_point_params", "null surface or boundary record");
    for (int side = 0; side < 4; ++side) {
        // Sides 0, 2 run along v at the first / last u knot; 1, 3 along u.
        const bool along_u = side == 1 || side == 3;
        const double fixed = along_u ? s->knots_v[side == 1 ? 0 : s->num_knots_v - 1]
                                     : s->knots_u[side == 0 ? 0 : s->num_knots_u - 1];
        // The list's parameter is normalised on the side curve; the surface
        // runs over its own knot range along the side.
        const double* k = along_u ? s->knots_u : s->knots_v;
        const double a = k[0], z = k[(along_u ? s->num_knots_u : s->num_knots_v) - 1];
        for (DATA_PNT_LINK_LIST* n = b->pnt_lists[side]; n; n = n->next) {
            DATA_POINT_INFO* p = n->pnt;
            if (!p || p->num_params < 2) continue;
            const double t = a + n->par * (z - a);
            p->params[0][0] = along_u ? t : fixed;
            p->params[1][0] = along_u ? fixed : t;
        }
    }
    return 0;
}

int M_RAIL_fixed_boundary_poles_cb(BSURF_DATA* s, void*, CNSTR_FIT_INFO* fit) {
    if (!s || !fit || !fit->layout || !fit->cnstr_data)
        return RDEBUG_REFUSE(-2, "M_RAIL_fixed_boundary_poles_cb", "null input");
    M_RAIL_describe_fit_surface(s, fit->layout);
    PoleList list;
    BoundaryPoles(s->num_poles_u, s->num_poles_v, list);
    return FillFixed(s, list, fit);
}

int M_RAIL_fixed_continuity_poles_cb(BSURF_DATA* s, void*, CNSTR_FIT_INFO* fit) {
    if (!s || !fit || !fit->layout || !fit->cnstr_data || !fit->bndry_data || !fit->weights)
        return RDEBUG_REFUSE(-2, "M_RAIL_fixed_continuity_poles_cb", "null input");
    M_RAIL_describe_fit_surface(s, fit->layout);
    const BNDRY_DATA_INFO* b = fit->bndry_data;
    const int nu = s->num_poles_u, nv = s->num_poles_v;
    PoleList list;
    BoundaryPoles(nu, nv, list);
    // The row beside each asking side, its first two and last two poles free
    // (only the middle one of three; none of four or fewer).
    const auto beside = [&](int count, auto at) {
        if (count == 3) at(1);
        for (int k = 2; k <= count - 3; ++k) at(k);
    };
    for (int side = 0; side < 4; ++side) {
        if (!Asks(b, side)) continue;
        if (side < 2) {
            const int i = side == 0 ? 1 : nu - 2;
            beside(nv, [&](int j) { list.emplace_back(i, j); });
        } else {
            const int j = side == 2 ? 1 : nv - 2;
            beside(nu, [&](int i) { list.emplace_back(i, j); });
        }
    }
    // Twist poles next to the corners whose sides ask, with more than 3 poles across.
    for (int us = 0; us < 2; ++us)
        for (int vs = 2; vs < 4; ++vs) {
            const bool ask = (Asks(b, us) && nu > 3) || (Asks(b, vs) && nv > 3);
            if (ask) list.emplace_back(us == 0 ? 1 : nu - 2, vs == 2 ? 1 : nv - 2);
        }
    const FIT_CNSTR_DATA_INFO* c = fit->cnstr_data;
    if (FittingVersion() >= 50 && c->num_iso_u <= 0 && c->num_iso_v <= 0 && nu > 6 && nv > 6)
        for (int j = 3; j <= nv - 4; ++j)
            for (int i = 3; i <= nu - 4; ++i) list.emplace_back(i, j);
    fit->weights->w[kWorkingTolerance] = kHeldRowsWorkingTolerance;
    return FillFixed(s, list, fit);
}

namespace {

// Spans of the layout in one direction, as knot pairs.
struct Span {
    int direction;
    double lo, hi;
};

int SpanCount(const SRF_LAYOUT_INFO* l, int e) {
    return (e == 0 ? l->num_poles_u - l->degree_u : l->num_poles_v - l->degree_v);
}

// The layout's spans holding a side point that misses the level its side is
// working towards: the places where the surface lacks the freedom to bend
// into the wall. Each span is listed once.
int MissedSpans(BSURF_DATA* s, CNSTR_FIT_INFO* fit, std::vector<Span>& spans) {
    const BNDRY_DATA_INFO* b = fit->bndry_data;
    const CNSTR_FIT_DISCONT_INFO* a = fit->discont_info;
    const SRF_LAYOUT_INFO* l = fit->layout;
    for (int side = 0; side < 4; ++side) {
        const int level = a->level_met[side] + 1;
        if (level < 1 || level > 2 || level > b->continuity[side] || !b->bndry_points[side]) continue;
        std::vector<double> params(std::max(b->bndry_points[side]->num_points, 1));
        int n = 0;
        if (int status = CNSTR_FIT_bndry_miss_params(s, fit, side, level, params.data(), &n)) return status;
        // Sides of constant u run along v.
        const int e = side < 2 ? 1 : 0;
        const double* knots = e == 0 ? l->knots_u : l->knots_v;
        const int degree = e == 0 ? l->degree_u : l->degree_v, poles = e == 0 ? l->num_poles_u : l->num_poles_v;
        for (int k = 0; k < n; ++k) {
            const int i = Orvo::Math::FindSpan(poles - 1, degree, params[k], knots);
            const Span span{e, knots[i], knots[i + 1]};
            const bool listed = std::any_of(spans.begin(), spans.end(), [&](const Span& o) {
                return o.direction == e && o.lo == span.lo && o.hi == span.hi;
            });
            if (!listed && span.hi > span.lo) spans.push_back(span);
        }
    }
    return 0;
}

// Directions that the refinement call-back grows by degree, not by knots: a
// single span whose degree may still be raised.
void RaisedByDegree(const SRF_LAYOUT_INFO* l, const int raise_degree[2], const int max_degree[2], bool raised[2]) {
    for (int e = 0; e < 2; ++e)
        raised[e] = raise_degree[e] && SpanCount(l, e) == 1 && (e == 0 ? l->degree_u : l->degree_v) < max_degree[e];
}

// A knot at the centre of every listed span that the refinement left whole,
// in the directions not grown by degree, while the direction stays within
// its segment limit and the span is wide enough to keep the new knot the gap
// from its ends.
int SplitMissedSpans(const std::vector<Span>& spans, const bool raised[2], CNSTR_FIT_INFO* fit, double gap,
                     const int max_segments[2], SRF_BNDRY_INFO* boundary, BSURF_DATA* insert, BSURF_DATA* current) {
    for (const Span& span : spans) {
        const SRF_LAYOUT_INFO* l = fit->layout;
        const int e = span.direction;
        if (raised[e] || SpanCount(l, e) >= max_segments[e] || span.hi - span.lo <= 2.0 * gap) continue;
        const double* knots = e == 0 ? l->knots_u : l->knots_v;
        const int count = e == 0 ? l->num_knots_u : l->num_knots_v;
        const double inside = kSpanEndShare * (span.hi - span.lo);
        const bool split = std::any_of(knots, knots + count,
                                       [&](double k) { return k > span.lo + inside && k < span.hi - inside; });
        if (split) continue;
        const int status = REBUILD_srf_insert_knot(fit, e, 0.5 * (span.lo + span.hi), gap, boundary, insert, current);
        if (status != 0 && status != REBUILD_NOTHING_CHANGED) return status;
    }
    return 0;
}

// Held curves of both families against the free poles, per coordinate:
// every held curve gives one row per pole along it that is not on the
// boundary. While those rows outnumber the free poles the constraint pass
// must drop some of them and the fit leaves the held curves, so span-centre
// knots are added first where they free the most poles (a u knot frees a
// column but lengthens every held row by one pole, and the other way round),
// within the segment limits.
int MakeRoomForHeldCurves(BSURF_DATA* s, const FIT_CNSTR_DATA_INFO* c, const int max_segments[2]) {
    const int nu_curves = c->num_iso_u, nv_curves = c->num_iso_v;
    if (nu_curves <= 0 && nv_curves <= 0) return 0;
    for (;;) {
        const int nu = s->num_poles_u, nv = s->num_poles_v;
        const int rows = nu_curves * (nv - 2) + nv_curves * (nu - 2), free = (nu - 2) * (nv - 2);
        if (rows <= free) return 0;
        const int gain[2] = {(nv - 2) - nv_curves, (nu - 2) - nu_curves};
        const int spans[2] = {nu - s->order_u + 1, nv - s->order_v + 1};
        int e = gain[1] > gain[0] ? 1 : 0;
        if (spans[e] >= max_segments[e] || gain[e] <= 0) e = 1 - e;
        if (spans[e] >= max_segments[e] || gain[e] <= 0) return 0;
        if (FFU_insert_span_ctr_knots_to_BSURF(s, e == 0, 1) != 0)
            return RDEBUG_REFUSE(-2, "M_RAIL_continuity_fit_loop", "no knot inserted in direction %d", e);
    }
}

}  // namespace

int M_RAIL_continuity_fit_step(M_RAIL_fixed_poles_fn fixed_cb, void* fixed_word, M_RAIL_fixed_poles_fn continuity_cb,
                               void* continuity_word, BSURF_DATA* reference, CNSTR_FIT_INFO* fit,
                               BSURF_DATA** surface) {
    if (!fit || !surface || !*surface || !fit->bndry_data || !fit->discont_info || !fit->weights || !fit->cnstr_data)
        return RDEBUG_REFUSE(-2, "M_RAIL_continuity_fit_step", "null fit record or surface");
    const BNDRY_DATA_INFO* b = fit->bndry_data;
    const CNSTR_FIT_DISCONT_INFO* a = fit->discont_info;
    bool g1 = false, g2 = false;
    for (int s = 0; s < 4; ++s) g1 = g1 || (b->continuity[s] > 0 && a->level_met[s] < 1);
    for (int s = 0; s < 4; ++s) g2 = g2 || (b->continuity[s] == 2 && a->level_met[s] < 2);
    double* w = fit->weights->w;
    if (g1) {
        if (fixed_cb)
            if (int status = fixed_cb(*surface, fixed_word, fit)) return status;
        w[kG1Weight] = 1.0, w[kG2Weight] = 0.0;
    } else if (g2) {
        if (continuity_cb)
            if (int status = continuity_cb(*surface, continuity_word, fit)) return status;
        w[kG1Weight] = 0.0, w[kG2Weight] = 1.0;
    } else {
        return 0;
    }
    FIT_CNSTR_DATA_INFO* c = fit->cnstr_data;
    c->ref_surface = reference;
    c->use_ref_surface = 1;
    const int status = CNSTR_FIT_cnstr_srf_fit_for_continuity(fit, surface);
    c->ref_surface = nullptr;
    c->use_ref_surface = 0;
    return status;
}

int M_RAIL_continuity_fit_loop(M_RAIL_fixed_poles_fn fixed_cb, void* fixed_word, M_RAIL_fixed_poles_fn continuity_cb,
                               void* continuity_word, M_RAIL_refine_fn refine, SRF_BNDRY_INFO* boundary,
                               M_RAIL_extra_check_fn, void*, CNSTR_FIT_INFO* fit, const int raise_degree[2],
                               const int max_degree[2], const int max_segments[2], BSURF_DATA** surface) {
    constexpr const char* kCall = "M_RAIL_continuity_fit_loop";
    if (!refine || !surface || !*surface || !fit || !fit->bndry_data || !fit->discont_info || !fit->weights ||
        !fit->layout || !raise_degree || !max_degree || !max_segments)
        return RDEBUG_REFUSE(-2, kCall, "no refinement call-back, surface or fit record");
    const BNDRY_DATA_INFO* b = fit->bndry_data;
    CNSTR_FIT_DISCONT_INFO* a = fit->discont_info;
    int all = 0;
    if (int status = CNSTR_FIT_assess_bsrf_discont(*surface, fit, &all)) return status;
    if (all) return 0;
    if (M_RAIL_too_many_poles(fit) != 0) return M_RAIL_CONTINUITY_WARNING;
    for (int s = 0; s < 4; ++s)
        if (b->continuity[s] > 0 && a->level_met[s] < 0)
            return RDEBUG_REFUSE(-2, kCall, "side %d asks for continuity but misses its position", s);

    // The deviation a side is judged by: at the level it is working towards.
    const auto deviation = [&](int s) { return a->max_dev[s][std::clamp(a->level_met[s] + 1, 0, 2)]; };
    int levels[4];
    double deviations[4];
    for (int s = 0; s < 4; ++s) levels[s] = a->level_met[s], deviations[s] = deviation(s);
    // Room for the held curves first: the measurement refreshes the layout
    // and the held curves on the grown surface.
    if (int status = MakeRoomForHeldCurves(*surface, fit->cnstr_data, max_segments)) return status;
    if (int status = M_RAIL_measure_side_continuity(surface, raise_degree, max_degree, max_segments, fit))
        return status;

    SurfaceOwner reference, best;
    reference.reset(FFU_copy_a_BSURF_DATA(*surface));
    best.reset(FFU_copy_a_BSURF_DATA(*surface));
    if (!reference.s || !best.s) return RDEBUG_REFUSE(-2, kCall, "no copies of the surface");
    CNSTR_FIT_DISCONT_INFO saved;
    M_RAIL_copy_assessment(&saved, a);
    const double step = kKnotGapShare *
                        std::max((*surface)->knots_u[(*surface)->num_knots_u - 1] - (*surface)->knots_u[0],
                                 (*surface)->knots_v[(*surface)->num_knots_v - 1] - (*surface)->knots_v[0]);
    // Ends the loop with the best surface saved.
    const auto give_best = [&]() {
        ev4350(*surface);
        *surface = best.release();
        M_RAIL_copy_assessment(a, &saved);
        return M_RAIL_CONTINUITY_WARNING;
    };
    // The interior curves are held to the position tolerance of the sides.
    double held_tolerance = kDefaultHeldTolerance;
    for (int s = 0; s < 4; ++s)
        if (const DATA_POINT_INFO* set = b->bndry_points[s];
            set && set->num_points > 0 && set->coords[kTolRow][0] > 0.0)
            held_tolerance = set->coords[kTolRow][0];
    bool g2_phase = false;
    int failures = 0;
    const double smoothing_floor = fit->weights->w[kSmoothingWeight] * kFairingFloor;
    for (int iteration = 0; iteration < M_RAIL_CONTINUITY_ITERATIONS; ++iteration) {
        if (!g2_phase) {
            bool g1_everywhere = true;
            for (int s = 0; s < 4; ++s) g1_everywhere = g1_everywhere && (b->continuity[s] <= 0 || levels[s] >= 1);
            if (g1_everywhere) g2_phase = true, failures = 0;
        }
        if (M_RAIL_continuity_fit_step(fixed_cb, fixed_word, continuity_cb, continuity_word, reference.s, fit,
                                       surface) != 0)
            return give_best();
        // The fit may leave the interior curves it was asked to hold when it
        // cannot meet every constraint: such a surface is no progress.
        double held_uv[2] = {0.0, 0.0};
        const bool held = HeldCurvesDeviation(*surface, fit, held_uv) <= held_tolerance;
        if (held && AllMet(a, b)) return 0;

        // Progress, side by side in fit order; the first failing side decides.
        bool failed = !held;
        for (int s = 0; s < 4 && !failed; ++s) {
            const int level = a->level_met[s];
            if (level < levels[s]) {
                failed = g2_phase || level <= 0;
            } else if (level == levels[s] && level < b->continuity[s]) {
                const double current = deviation(s);
                const bool at_phase_level = g2_phase ? (b->continuity[s] == 2 && level == 1)
                                                     : (b->continuity[s] > 0 && level == 0);
                // A saved deviation of 0 with the level still missed: the
                // assessment measured nothing on the side, so progress cannot
                // be judged and the run fails (the caller keeps its surface).
                if (deviations[s] == 0.0)
                    return RDEBUG_REFUSE(M_RAIL_CONTINUITY_UNMEASURED, kCall,
                                         "side %d misses level %d with a deviation of 0", s, level + 1);
                if (at_phase_level && (deviations[s] - current) / deviations[s] <= kMinProgress) failed = true;
            }
        }
        failures = failed ? failures + 1 : 0;
        if (failures >= 3) return give_best();
        // A fit that left the held curves is not taken: its assessment is
        // replaced by the saved one, so the next step still works towards
        // the sides it met only by leaving the curves.
        if (!held) M_RAIL_copy_assessment(a, &saved);
        for (int s = 0; s < 4; ++s) levels[s] = a->level_met[s], deviations[s] = deviation(s);
        bool refine_now = failed;
        if (!failed) {
            reference.reset(FFU_copy_a_BSURF_DATA(*surface));
            best.reset(FFU_copy_a_BSURF_DATA(*surface));
            if (!reference.s || !best.s) return RDEBUG_REFUSE(-2, kCall, "no copies of the surface");
            M_RAIL_copy_assessment(&saved, a);
            double& smoothing = fit->weights->w[kSmoothingWeight];
            smoothing = std::max(smoothing * kFairingShrink, smoothing_floor);
            // Refine also when a direction whose sides ask has no more than
            // its order + 4 poles.
            const BSURF_DATA* cur = *surface;
            if (((b->continuity[2] > 0 || b->continuity[3] > 0) && cur->num_poles_u <= cur->order_u + 4) ||
                ((b->continuity[0] > 0 || b->continuity[1] > 0) && cur->num_poles_v <= cur->order_v + 4))
                refine_now = true;
        } else {
            double& tol = fit->weights->w[kWorkingTolerance];
            tol = FittingVersion() < 55 ? std::max(tol * kOldWorkingToleranceShrink, kOldWorkingToleranceFloor)
                                        : std::max(tol * kWorkingToleranceShrink, kWorkingToleranceFloor);
        }
        if (!held) {
            // The sides may be met while the held curves are not: the
            // directions have no freedom left between the held curves and
            // the side conditions. The held curves are this fit's interior
            // data, so the worst held point is refined like the worst
            // interior point of a rebuild: a knot at its u and at its v.
            a->max_interior_uv[0] = held_uv[0], a->max_interior_uv[1] = held_uv[1];
            const int status = REBUILD_srf_knot_insertion_max_data_dev(fit, step, boundary, reference.s, *surface);
            if (status != 0 && status != REBUILD_NOTHING_CHANGED) return give_best();
        }
        // A fit that made no progress has reached what the layout allows:
        // besides the refinement's knot at each failing side's worst point,
        // every span holding a missed side point is split.
        std::vector<Span> missed;
        if (failed && held)
            if (MissedSpans(*surface, fit, missed) != 0) return give_best();
        bool raised[2];
        RaisedByDegree(fit->layout, raise_degree, max_degree, raised);
        if (refine_now) {
            const int status = refine(fit, step, raise_degree, max_degree, max_segments, boundary, &reference.s,
                                      surface);
            if (status != 0 && status != REBUILD_NOTHING_CHANGED) return give_best();
            if (SplitMissedSpans(missed, raised, fit, step, max_segments, boundary, reference.s, *surface) != 0)
                return give_best();
        }
    }
    return give_best();
}

namespace {

// The boundary point of a fit side nearest to the side's start (end false) or end.
int CornerPoint(const DATA_POINT_INFO* set, int side, bool end) {
    if (!set || set->num_points < 1) return -1;
    const int row = side < 2 ? 1 : 0;  // running parameter
    int best = 0;
    for (int k = 1; k < set->num_points; ++k)
        if (end ? set->params[row][k] > set->params[row][best] : set->params[row][k] < set->params[row][best]) best = k;
    return best;
}

bool HasDerivatives(const DATA_POINT_INFO* set, int k) {
    for (int r = kSuRow; r < kTolRow; ++r)
        if (set->coords[r][k] != 0.0) return true;
    return false;
}

// Normal curvature of the wall data of point k along dir.
int WallCurvature(const DATA_POINT_INFO* set, int k, const double dir[3], double* kappa) {
    double rows[6][3];
    const int at[6] = {kSuRow, kSvRow, kSuuRow, kSuvRow, kSvvRow, kNormalRow};
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 3; ++c) rows[r][c] = set->coords[at[r] + c][k];
    return DGEOM_srf_normal_curvature(rows[0], rows[1], rows[2], rows[3], rows[4], rows[5], dir, kappa);
}

// Corner check of fit sides us (0, 1) and vs (2, 3): 1 when every test made passes.
int CornerWord(const BSURF_DATA* s, CNSTR_FIT_INFO* fit, int us, int vs, int* word) {
    const BNDRY_DATA_INFO* b = fit->bndry_data;
    *word = 0;
    if (!((b->continuity[us] == 2 || b->continuity[vs] == 2) && b->continuity[us] != 3 && b->continuity[vs] != 3))
        return 0;
    const double u = us == 0 ? s->knots_u[0] : s->knots_u[s->num_knots_u - 1];
    const double v = vs == 2 ? s->knots_v[0] : s->knots_v[s->num_knots_v - 1];
    const int sides[2] = {us, vs};
    int k[2];
    for (int m = 0; m < 2; ++m) k[m] = CornerPoint(b->bndry_points[sides[m]], sides[m], m == 0 ? vs == 3 : us == 1);
    if (b->wall[us] && b->wall[vs]) {
        for (int m = 0; m < 2; ++m)
            if (k[m] < 0 || !HasDerivatives(b->bndry_points[sides[m]], k[m])) return 0;
        SRF_VALUE value;
        const double uv[2] = {u, v};
        if (ev4300(s, SRF_REQ_ALL, uv, &value) != 0)
            return RDEBUG_REFUSE(-2, "M_RAIL_measure_side_continuity", "corner not evaluated");
        double dir[3], len = 0.0;
        for (int c = 0; c < 3; ++c) dir[c] = value.su[c] + value.sv[c], len += dir[c] * dir[c];
        len = std::sqrt(len);
        if (len == 0.0) return 0;
        for (double& d : dir) d /= len;
        double kappa[2];
        for (int m = 0; m < 2; ++m)
            if (WallCurvature(b->bndry_points[sides[m]], k[m], dir, &kappa[m]) != 0)
                return RDEBUG_REFUSE(-2, "M_RAIL_measure_side_continuity", "no wall curvature at a corner");
        if (!(std::fabs(std::fabs(kappa[0]) - std::fabs(kappa[1])) < kCornerCurvatureTolerance)) return 0;
    }
    for (int m = 0; m < 2; ++m) {
        const int side = sides[m];
        if (!b->wall[side]) continue;
        // The iso-curve of the side and the corner's parameter along it.
        BCURVE_DATA* iso = em0918(s, side < 2 ? 1 : 2, side < 2 ? u : v);
        if (!iso) return RDEBUG_REFUSE(-2, "M_RAIL_measure_side_continuity", "no iso-curve of side %d", side);
        const DATA_POINT_INFO* set = b->bndry_points[side];
        const int checks[3] = {1, 1, 1};
        double tolerances[3] = {kDefaultSideTolerances[0], kDefaultSideTolerances[1], kDefaultSideTolerances[2]};
        if (set && k[m] >= 0)
            for (int c = 0; c < 3; ++c) tolerances[c] = set->coords[kTolRow + c][k[m]];
        int met[3] = {0, 0, 0};
        double measures[3];
        const int status = REBUILD_check_crv_wall_continuity(iso, side < 2 ? v : u, b->wall[side], checks,
                                                             b->relative_g2, tolerances, met, measures);
        ev0952(iso);
        if (status != 0) return status;
        if (!(met[0] && met[1] && met[2])) return 0;
    }
    *word = 1;
    return 0;
}

}  // namespace

int M_RAIL_measure_side_continuity(BSURF_DATA** surface, const int raise_degree[2], const int max_degree[2],
                                   const int max_segments[2], CNSTR_FIT_INFO* fit) {
    constexpr const char* kCall = "M_RAIL_measure_side_continuity";
    if (!surface || !*surface || !fit || !fit->bndry_data || !fit->layout || !fit->cnstr_data || !raise_degree ||
        !max_degree || !max_segments)
        return RDEBUG_REFUSE(-2, kCall, "null surface or fit record");
    BNDRY_DATA_INFO* b = fit->bndry_data;
    for (int us = 0; us < 2; ++us)
        for (int vs = 0; vs < 2; ++vs)
            if (int status = CornerWord(*surface, fit, us, vs + 2, &b->twist[us][vs])) return status;
    // Poles needed across the sides for the corner conditions: along u for
    // the v sides' corners, along v for the u sides'.
    const auto need = [](int a0, int a1, int b0, int b1) {
        if ((a0 && a1) || (b0 && b1)) return 4;
        return a0 || a1 || b0 || b1 ? 3 : 2;
    };
    const int required[2] = {need(b->twist[0][0], b->twist[1][0], b->twist[0][1], b->twist[1][1]),
                             need(b->twist[0][0], b->twist[0][1], b->twist[1][0], b->twist[1][1])};
    for (int d = 0; d < 2; ++d) {
        BSURF_DATA* s = *surface;
        const int poles = d == 0 ? s->num_poles_u : s->num_poles_v;
        int missing = required[d] - poles;
        if (missing <= 0) continue;
        if (!raise_degree[d]) {
            if (FFU_insert_span_ctr_knots_to_BSURF(s, d == 0, missing) != 0)
                return RDEBUG_REFUSE(-2, kCall, "no knots inserted in direction %d", d);
            continue;
        }
        const int order = d == 0 ? s->order_u : s->order_v;
        const int allowance = max_degree[d] - (order - 1);
        if (allowance < 0) return RDEBUG_REFUSE(-2, kCall, "degree above the maximum in direction %d", d);
        const int raise = std::min(allowance, missing);
        if (raise > 0) {
            if (poles != order) return RDEBUG_REFUSE(-2, kCall, "degree raised only on a single span");
            int orders[2] = {s->order_u, s->order_v}, error = 0;
            orders[d] += raise;
            BSURF_DATA* raised = em4350(s, orders, &error);
            if (!raised || error) {
                if (raised) ev4350(raised);
                return RDEBUG_REFUSE(-2, kCall, "degree not raised (%d)", error);
            }
            ev4350(s);
            *surface = s = raised;
            missing -= raise;
        }
        if (missing > 0) {
            const int interior = (d == 0 ? s->num_poles_u : s->num_poles_v) - (d == 0 ? s->order_u : s->order_v);
            const int allowed = max_segments[d] - interior - 1;
            if (allowed < 0) return RDEBUG_REFUSE(-2, kCall, "segment limit reached in direction %d", d);
            if (FFU_insert_span_ctr_knots_to_BSURF(s, d == 0, std::min(missing, allowed)) != 0)
                return RDEBUG_REFUSE(-2, kCall, "no knots inserted in direction %d", d);
        }
    }
    M_RAIL_describe_fit_surface(*surface, fit->layout);
    FIT_CNSTR_DATA_INFO* c = fit->cnstr_data;
    for (int d = 0; d < 2; ++d) {
        const int n = d == 0 ? c->num_iso_u : c->num_iso_v;
        BCURVE_DATA** curves = d == 0 ? c->iso_u_curves : c->iso_v_curves;
        const double* params = d == 0 ? c->iso_u_params : c->iso_v_params;
        for (int k = 0; k < n; ++k) {
            BCURVE_DATA* iso = em0918(*surface, d + 1, params[k]);
            if (!iso) return RDEBUG_REFUSE(-2, kCall, "no iso-curve at %g", params[k]);
            ev0952(curves[k]);
            curves[k] = iso;
        }
    }
    return 0;
}

int M_RAIL_setup_boundary_fit_data(M_RAIL_INFO* info, CNSTR_FIT_INFO* fit) {
    constexpr const char* kCall = "M_RAIL_setup_boundary_fit_data";
    if (!info || !info->boundary_info || !fit || !fit->layout || !fit->bndry_data || !fit->fit_data)
        return RDEBUG_REFUSE(-2, kCall, "null work record, boundary information or fit record");
    const SRF_BNDRY_INFO* bi = info->boundary_info;
    if (!bi->pnt_lists || bi->num_lists < 4)
        return RDEBUG_REFUSE(-2, kCall, "boundary information of %d lists", bi->num_lists);
    BNDRY_DATA_INFO* b = fit->bndry_data;
    const double tolerances[3] = {info->g0_tolerance, info->g1_tolerance, info->g2_tolerance};
    std::vector<std::pair<int, const DATA_PNT_LINK_LIST*>> all;
    for (int f = 0; f < 4; ++f) {
        const int w = kWorkSide[f];
        int n = 0;
        for (const DATA_PNT_LINK_LIST* p = bi->pnt_lists[w]; p; p = p->next) n += p->pnt != nullptr;
        FFU_destruct_data_point_info(1, &b->bndry_points[f]);
        b->bndry_points[f] = FFU_construct_data_point_info(24, 5, n);
        int k = 0;
        for (const DATA_PNT_LINK_LIST* p = bi->pnt_lists[w]; p; p = p->next) {
            if (!p->pnt) continue;
            DATA_POINT_INFO* set = b->bndry_points[f];
            for (int r = 0; r < std::min(p->pnt->num_coords, kTolRow); ++r) set->coords[r][k] = p->pnt->coords[r][0];
            for (int c = 0; c < 3; ++c) set->coords[kTolRow + c][k] = tolerances[c];
            // The surface parameters (set on the list by
            // M_RAIL_set_boundary_point_params), then the further values.
            for (int r = 0; r < std::min(p->pnt->num_params, 5); ++r) set->params[r][k] = p->pnt->params[r][0];
            set->flags[k] = 1;
            all.emplace_back(f, p);
            ++k;
        }
        b->continuity[f] = info->side_continuity[w];
        b->reserved[f] = info->side_extra_derivatives[w];
        b->wall[f] = info->side_continuity[w] > 0 ? info->side_walls[w] : 0;
        b->crv_check[f] = static_cast<std::int32_t>(info->wall_check_mode);
    }
    // The corner record: every side point in one set, and the boundary information.
    FIT_DATA_INFO* d = fit->fit_data;
    d->num_coords = 24, d->num_params = 5;
    FFU_destruct_data_point_info(1, &d->points);
    d->points = FFU_construct_data_point_info(24, 5, static_cast<int>(all.size()));
    std::vector<int> next(4, 0);
    for (std::size_t k = 0; k < all.size(); ++k) {
        const DATA_POINT_INFO* set = b->bndry_points[all[k].first];
        const int i = next[all[k].first]++;
        for (int r = 0; r < 24; ++r) d->points->coords[r][k] = set->coords[r][i];
        for (int r = 0; r < 5; ++r) d->points->params[r][k] = set->params[r][i];
        d->points->flags[k] = 1;
    }
    d->bndry_info = info->boundary_info;
    return 0;
}

void M_RAIL_init_continuity_fit_functions(CNSTR_FIT_INFO* fit) {
    if (!fit || !fit->fun_info) return;
    M_RAIL_init_fit_functions(fit);
    fit->fun_info->term_c = ChangeFairingTerm;
}

int M_RAIL_setup_continuity_fit(BSURF_DATA* surface, M_RAIL_INFO* info, CNSTR_FIT_INFO* fit) {
    if (!surface || !info || !fit) return RDEBUG_REFUSE(-2, "M_RAIL_setup_continuity_fit", "null input");
    CNSTR_FIT_construct_sub_records(fit);
    M_RAIL_describe_fit_surface(surface, fit->layout);
    // The continuity fit has no interior points: none can be missed (the
    // boundary assessment leaves this word alone, the max-error record reads it).
    fit->discont_info->interior_ok = 1;
    if (int status = M_RAIL_setup_boundary_fit_data(info, fit)) return status;
    M_RAIL_init_fit_options(fit->weights, fit->layout);
    M_RAIL_init_continuity_fit_functions(fit);
    // The fit-state words: all G1 and all G2 met, as the creator words.
    fit->bndry_crvs->creator_words[0] = info->all_g1_met;
    fit->bndry_crvs->creator_words[1] = info->all_g2_met;
    return 0;
}

namespace {

// The interior rows as the second family of iso-curve constraints (constant v).
int HoldInteriorRows(const M_RAIL_INFO* info, CNSTR_FIT_INFO* fit) {
    FIT_CNSTR_DATA_INFO* c = fit->cnstr_data;
    const int n = info->interior_row_count;
    if (n <= 0 || !info->interior_rows || !info->interior_row_params) return 0;
    c->iso_v_curves = Zeroed<BCURVE_DATA*>(n);
    c->iso_v_params = Zeroed<double>(n);
    for (int k = 0; k < n; ++k) {
        if (!info->interior_rows[k]) continue;
        BCURVE_DATA* copy = FFU_copy_a_BCURVE_DATA(info->interior_rows[k]);
        if (!copy) return RDEBUG_REFUSE(-2, "M_RAIL_maintain_surface_continuity", "interior row %d not copied", k);
        c->iso_v_curves[c->num_iso_v] = copy;
        c->iso_v_params[c->num_iso_v++] = info->interior_row_params[k];
    }
    return 0;
}

}  // namespace

int M_RAIL_maintain_surface_continuity(M_RAIL_INFO* info, BSURF_DATA** surface) {
    constexpr const char* kCall = "M_RAIL_maintain_surface_continuity";
    if (!info || !info->settings || !surface || !*surface || !info->boundary_info)
        return RDEBUG_REFUSE(-2, kCall, "null work record, settings, surface or boundary information");
    const REBUILD_data_s* set = info->settings;
    const int raise[2] = {set->row_degree_mode == 2, set->column_degree_mode == 2};
    const int max_degree[2] = {set->max_row_degree, set->max_column_degree};
    const int max_segments[2] = {set->max_row_segments, set->max_column_segments};
    if (int status = M_RAIL_set_boundary_point_params(*surface, info->boundary_info)) return status;

    struct Fit {
        CNSTR_FIT_INFO* fit = static_cast<CNSTR_FIT_INFO*>(SM_calloc(1, sizeof(CNSTR_FIT_INFO)));
        ~Fit() {
            // The boundary information is the work record's.
            if (fit->fit_data) fit->fit_data->bndry_info = nullptr;
            CNSTR_FIT_destruct_cnstr_fit_info(fit);
            SM_free(fit);
        }
    } owner;
    CNSTR_FIT_INFO* fit = owner.fit;
    if (int status = M_RAIL_setup_continuity_fit(*surface, info, fit)) return status;
    const FIT_CNSTR_DATA_INFO* c = fit->cnstr_data;
    if (c->num_iso_u < info->interior_column_count + 2 || c->num_iso_v < 2) {
        std::vector<unsigned char> flags(std::max(0, info->interior_column_count), 1);
        if (int status = M_RAIL_fix_boundary_poles(info->final_boundaries, info->interior_column_count,
                                                   info->interior_columns, info->interior_column_params, flags.data(),
                                                   fit))
            return status;
        // The interior rows are held like the columns: a fit that frees them
        // could move the surface off the rows the caller gave.
        if (int status = HoldInteriorRows(info, fit)) return status;
    }
    bool extra = false;
    for (int s = 0; s < 4; ++s) extra = extra || info->side_extra_derivatives[s] > 0;
    SurfaceOwner work;
    work.reset(FFU_copy_a_BSURF_DATA(*surface));
    if (!work.s) return RDEBUG_REFUSE(-2, kCall, "no copy of the surface");
    const int status = M_RAIL_continuity_fit_loop(extra ? nullptr : M_RAIL_fixed_boundary_poles_cb, nullptr,
                                                  M_RAIL_fixed_continuity_poles_cb, nullptr,
                                                  REBUILD_srf_complexity_elevation, info->boundary_info, nullptr,
                                                  nullptr, fit, raise, max_degree, max_segments, &work.s);
    if (status != 0 && status != M_RAIL_CONTINUITY_WARNING) return status;
    ev4350(*surface);
    *surface = work.release();
    if (status == M_RAIL_CONTINUITY_WARNING) {
        int orders[4];
        for (int f = 0; f < 4; ++f) orders[f] = fit->bndry_data->continuity[f];
        M_RAIL_update_max_error(*surface, fit->discont_info, orders, info);
    }
    return status;
}
