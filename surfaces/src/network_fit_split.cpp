// The split of the network's constrained-fit problem into a column problem
// and a row problem (see surfaces/network_fit.h), each of degree 1 across its
// curves, through the polylines of their ends.
#include "surfaces/network_fit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "bedrock/debug.h"
#include "numera/tol.h"
#include "numerics/ffm_records.h"
#include "numerics/ffu_records.h"
#include "network_fit_internal.h"

namespace {

using namespace Orvo::Surfaces::NetworkFit;

}  // namespace

int M_RAIL_make_polyline_crv(int count, const double* points, const double* params, BCURVE_DATA** out) {
    if (!out || !points || !params || count < 2) return RDEBUG_REFUSE(-2, __func__, "null argument or too few points");
    *out = nullptr;
    BCURVE_DATA* c = FFU_create_empty_BCURVE_DATA(2, count, 0);
    if (!c) return -2;
    c->knots[0] = params[0];
    for (int k = 0; k < count; ++k) c->knots[k + 1] = params[k];
    c->knots[count + 1] = params[count - 1];
    for (int k = 0; k < count; ++k) {
        for (int d = 0; d < 3; ++d) c->poles[4 * k + d] = points[3 * k + d];
        c->poles[4 * k + 3] = 1.0;
    }
    *out = c;
    return 0;
}

namespace {

bool NearAny(double t, const double* values, int n) {
    const double tol = EQ_ask_number_tolerance();
    for (int k = 0; values && k < n; ++k)
        if (std::fabs(t - values[k]) <= tol) return true;
    return false;
}

// One split problem: own = 0 for the columns (u-constant curves, along v),
// 1 for the rows.
int MakeSplit(const CNSTR_FIT_INFO* parent, int own, CNSTR_FIT_INFO* out) {
    const int across = 1 - own;
    const SRF_LAYOUT_INFO& pl = *parent->layout;
    const BNDRY_CURVE_INFO& pc = *parent->bndry_crvs;
    const FIT_CNSTR_DATA_INFO& P = *parent->cnstr_data;
    const BNDRY_DATA_INFO& pb = *parent->bndry_data;
    const int n = pc.num_crvs[own];
    const double* pos = pc.crv_params[own];
    const double* pos_across = pc.crv_params[across];
    const int m = pc.num_crvs[across];
    AllocateSubRecords(out);
    auto* split = Zeroed<M_RAIL_SPLIT_INFO>();
    split->parent = const_cast<CNSTR_FIT_INFO*>(parent);
    out->extra = split;

    // Layout: the parent's knots along the own curves (v for the columns),
    // degree 1 across them over their positions.
    SRF_LAYOUT_INFO& l = *out->layout;
    l = SRF_LAYOUT_INFO{};
    l.closed_u = pl.closed_u, l.closed_v = pl.closed_v;
    std::vector<double> across_knots = {pos[0]};
    across_knots.insert(across_knots.end(), pos, pos + n);
    across_knots.push_back(pos[n - 1]);
    double* along_knots = FFU_copy_a_knot_vector(own == 0 ? pl.num_knots_v : pl.num_knots_u,
                                                 own == 0 ? pl.knots_v : pl.knots_u);
    double* linear = FFU_copy_a_knot_vector(n + 2, across_knots.data());
    if (own == 0) {
        l.degree_u = 1, l.num_poles_u = n, l.num_knots_u = n + 2, l.knots_u = linear;
        l.degree_v = pl.degree_v, l.num_poles_v = pl.num_poles_v, l.num_knots_v = pl.num_knots_v,
        l.knots_v = along_knots;
    } else {
        l.degree_v = 1, l.num_poles_v = n, l.num_knots_v = n + 2, l.knots_v = linear;
        l.degree_u = pl.degree_u, l.num_poles_u = pl.num_poles_u, l.num_knots_u = pl.num_knots_u,
        l.knots_u = along_knots;
    }

    // Curves: the own ones, across the polylines through their ends.
    BNDRY_CURVE_INFO& bc = *out->bndry_crvs;
    AllocateCurveSlots(&bc, own, n);
    std::vector<double> ends[2] = {std::vector<double>(3 * n), std::vector<double>(3 * n)};
    for (int k = 0; k < n; ++k) {
        BCURVE_DATA* c = pc.crvs[own][k];
        bc.crvs[own][k] = FFU_copy_a_BCURVE_DATA(c);
        bc.crv_params[own][k] = pos[k];
        bc.crv_codes[own][k] = pc.crv_codes[own][k];
        PutEndFlags(&bc, own, k, pc.end_flags[own][k]);
        if (!EvalAt(c, RangeStart(c), 0, &ends[0][3 * k], nullptr) ||
            !EvalAt(c, RangeEnd(c), 0, &ends[1][3 * k], nullptr))
            return RDEBUG_REFUSE(-2, "M_RAIL_split_cnstr_fit_info", "curve %d not evaluated", k);
    }
    AllocateCurveSlots(&bc, across, 2);
    for (int e = 0; e < 2; ++e) {
        if (int s = M_RAIL_make_polyline_crv(n, ends[e].data(), pos, &bc.crvs[across][e])) return s;
        bc.crv_params[across][e] = e == 0 ? pos_across[0] : pos_across[m - 1];
        bc.crv_codes[across][e] = 1;
        PutEndFlags(&bc, across, e, pc.end_flags[across][e == 0 ? 0 : m - 1]);
    }

    // Constraints.
    FIT_CNSTR_DATA_INFO& C = *out->cnstr_data;
    Lists L;
    const int own_iso = own == 0 ? P.num_iso_u : P.num_iso_v;
    const double* own_params = own == 0 ? P.iso_u_params : P.iso_v_params;
    BCURVE_DATA** own_curves = own == 0 ? P.iso_u_curves : P.iso_v_curves;
    for (int k = 0; k < own_iso; ++k) {
        L.iso_params[own].push_back(own_params[k]);
        L.iso_curves[own].push_back(FFU_copy_a_BCURVE_DATA(own_curves[k]));
    }
    for (int e = 0; e < 2; ++e) {
        L.iso_params[across].push_back(bc.crv_params[across][e]);
        L.iso_curves[across].push_back(FFU_copy_a_BCURVE_DATA(bc.crvs[across][e]));
    }
    const int last_across_parent = own == 0 ? pl.num_poles_u - 1 : pl.num_poles_v - 1;
    for (int k = 0; k < P.num_fixed; ++k) {
        int i = P.fixed_i[k], j = P.fixed_j[k];
        int& a = own == 0 ? i : j;
        a = a == last_across_parent ? n - 1 : a;
        L.fixed_i.push_back(i), L.fixed_j.push_back(j);
        const double p[3] = {P.fixed_x[k], P.fixed_y[k], P.fixed_z[k]};
        Push3(L.fixed, p);
    }
    const double* held_u = L.iso_params[0].data();
    const double* held_v = L.iso_params[1].data();
    const int n_held_u = static_cast<int>(L.iso_params[0].size()), n_held_v = static_cast<int>(L.iso_params[1].size());
    for (int k = 0; k < P.num_pnts; ++k) {
        if (NearAny(P.pnt_u[k], held_u, n_held_u) || NearAny(P.pnt_v[k], held_v, n_held_v)) continue;
        L.pnt_u.push_back(P.pnt_u[k]), L.pnt_v.push_back(P.pnt_v[k]);
        const double p[3] = {P.pnt_x[k], P.pnt_y[k], P.pnt_z[k]};
        Push3(L.pnt, p);
    }
    // Tangent planes at the ends of the own curves (on the polylines' lines).
    const double ends_across[2] = {bc.crv_params[across][0], bc.crv_params[across][1]};
    for (int k = 0; k < P.num_normals; ++k) {
        const double t = own == 0 ? P.normal_v[k] : P.normal_u[k];
        if (!NearAny(t, ends_across, 2)) continue;
        L.normal_u.push_back(P.normal_u[k]), L.normal_v.push_back(P.normal_v[k]);
        const double p[3] = {P.normal_x[k], P.normal_y[k], P.normal_z[k]};
        Push3(L.normal, p);
    }
    // Columns' derivatives are kind 1 (along v), rows' kind 0.
    for (int k = 0; k < P.num_derivs; ++k) {
        if (P.deriv_kind[k] != (own == 0 ? 1 : 0)) continue;
        L.deriv_kind.push_back(P.deriv_kind[k]);
        L.deriv_u.push_back(P.deriv_u[k]), L.deriv_v.push_back(P.deriv_v[k]);
        const double p[3] = {P.deriv_x[k], P.deriv_y[k], P.deriv_z[k]};
        Push3(L.deriv, p);
    }
    Store(L, &C);

    // Data: the own boundary slots whole, the slots across at the own
    // curves' positions (their corners once), the interior points on the own curves.
    BNDRY_DATA_INFO& b = *out->bndry_data;
    const int own_slots[2] = {own == 0 ? 0 : 2, own == 0 ? 1 : 3};
    const int across_slots[2] = {own == 0 ? 2 : 0, own == 0 ? 3 : 1};
    const int own_coord = own == 0 ? 0 : 1;  // the parameter that is an own curve's position
    for (int slot : own_slots) {
        std::vector<int> all;
        for (int k = 0; k < pb.bndry_points[slot]->num_points; ++k) all.push_back(k);
        b.bndry_points[slot] = Subset(pb.bndry_points[slot], all);
        b.continuity[slot] = 0;  // across the own curves the surface is of degree 1
        b.wall[slot] = 0;
    }
    for (int slot : across_slots) {
        std::vector<int> keep;
        const DATA_POINT_INFO* s = pb.bndry_points[slot];
        for (int k = 0; k < s->num_points; ++k)
            if (NearAny(s->params[own_coord][k], pos, n)) keep.push_back(k);
        b.bndry_points[slot] = Subset(s, keep);
        // The tangent term pulls the own curves' ends into the walls' tangent
        // planes (it reads only the derivative across the side, along the own
        // curves). The surface's normal along these sides, though, leans with
        // the polylines' chords whatever the poles, so no fit could meet a
        // wall's normal there: the tangent and curvature measures are left out
        // (tolerance 0), and a degree-1 direction asks for no curvature.
        b.continuity[slot] = std::min(pb.continuity[slot], 1);
        b.wall[slot] = pb.wall[slot];
        if (DATA_POINT_INFO* kept = b.bndry_points[slot])
            for (int k = 0; k < kept->num_points; ++k) kept->coords[22][k] = kept->coords[23][k] = 0.0;
    }
    b.relative_g2 = pb.relative_g2;
    std::vector<int> inner;
    for (int k = 0; pb.interior_points && k < pb.interior_points->num_points; ++k)
        if (NearAny(pb.interior_points->params[own_coord][k], pos, n)) inner.push_back(k);
    b.interior_points = Subset(pb.interior_points, inner);
    int total = static_cast<int>(inner.size());
    for (int slot = 0; slot < 4; ++slot) total += b.bndry_points[slot]->num_points;
    // Corners appear in the own slots and in the slots across: count them once.
    for (int slot : across_slots) total -= std::min(b.bndry_points[slot]->num_points, 2);
    DATA_POINT_INFO* all = FFU_construct_data_point_info(kRows, kParams, total);
    int a = 0;
    for (int slot : own_slots)
        for (int k = 0; k < b.bndry_points[slot]->num_points; ++k) CopyPoint(b.bndry_points[slot], k, all, a++);
    for (int slot : across_slots) {
        const DATA_POINT_INFO* s = b.bndry_points[slot];
        for (int k = 1; k < s->num_points - 1; ++k) CopyPoint(s, k, all, a++);
    }
    for (int k = 0; b.interior_points && k < b.interior_points->num_points; ++k)
        CopyPoint(b.interior_points, k, all, a++);
    out->fit_data->num_coords = kRows, out->fit_data->num_params = kParams;
    out->fit_data->points = all;
    out->fit_data->bndry_info = parent->fit_data->bndry_info;

    std::memcpy(out->weights->w, parent->weights->w, 14 * sizeof(double));
    out->weights->w[14] = out->weights->w[15] = out->weights->w[16] = 1.0;
    *out->fun_info = *parent->fun_info;
    return 0;
}

}  // namespace

int M_RAIL_split_cnstr_fit_info(CNSTR_FIT_INFO* problem) {
    if (!problem || !problem->extra || !problem->layout || !problem->bndry_crvs || !problem->cnstr_data ||
        !problem->bndry_data || !problem->fit_data || !problem->weights || !problem->fun_info ||
        !problem->bndry_crvs->crvs[0] || !problem->bndry_crvs->crvs[1])
        return RDEBUG_REFUSE(-2, __func__, "problem not set up");
    auto* split = static_cast<M_RAIL_SPLIT_INFO*>(problem->extra);
    split->mode = 1;
    for (int own = 0; own < 2; ++own) {
        CNSTR_FIT_INFO*& p = own == 0 ? split->columns : split->rows;
        p = Zeroed<CNSTR_FIT_INFO>();
        if (int s = MakeSplit(problem, own, p)) return s;
    }
    return 0;
}
