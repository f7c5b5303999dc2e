// Refinement of the boundary data of the surface rebuild: after a knot
// interval of a side was refined in the surface, boundary points at the new
// knots join the side's point list and the fit's data-point sets.
//
// A surface knot e of the side's running parameter is carried onto the
// boundary curve by arc length: the length of the surface's boundary
// iso-curve up to e is located on the boundary curve. The list's nodes are
// compared, and new nodes made, in the boundary curve's normalised parameter,
// so every node of a list holds its place by one parameter.
#include <algorithm>
#include <cmath>
#include <memory>

#include "bedrock/debug.h"
#include "calculus/bspline.h"
#include "calculus/evaluator.h"
#include "calculus/surface.h"
#include "numera/tol.h"
#include "numerics/ffu_sampling.h"
#include "numerics/rebuild_bndry.h"

namespace {

constexpr int kFail = -2;
// A fit point lies on a side's line when its fixed parameter is this close.
constexpr double kOnLine = 1e-6;
// Value rows of fit points taken from a boundary node (position, normal and
// the five derivatives); the three tolerance rows after them are averaged.
constexpr int kNodeRows = 21;
constexpr int kToleranceRows = 3;

struct HandleFree {
    void operator()(CALC_CURVE_struct_s* c) const { ev0951(c); }
};
struct CurveFree {
    void operator()(BCURVE_DATA* c) const { ev0952(c); }
};

// The side's boundary u or v at the side's end of the surface's range: side 0
// u first, 1 v first, 2 u last, 3 v last.
bool SideIsU(int side) { return side == 0 || side == 2; }

// The fit's set of a side: the fit numbers them u first, u last, v first, v last.
int SetOfSide(int side) {
    static const int sets[4] = {0, 2, 1, 3};
    return sets[side];
}

// Whether the fit already holds a point of the side at surface parameter
// value (its own set when it has one, else the full set). The nodes are
// placed by the boundary curve's arc length and the fit points by surface
// parameter; where the surface's parameter is not proportional to arc length
// a knot may find no node near it and still have its fit point.
bool FitHasPointAt(const CNSTR_FIT_INFO* fit, int side, double value) {
    const DATA_POINT_INFO* set = fit->bndry_data ? fit->bndry_data->bndry_points[SetOfSide(side)] : nullptr;
    if (!set && fit->fit_data) set = fit->fit_data->points;
    const SRF_LAYOUT_INFO* layout = fit->layout;
    if (!set || set->num_params < 2 || !layout) return false;
    const bool u_side = SideIsU(side);
    const double* knots = u_side ? layout->knots_u : layout->knots_v;
    const int count = u_side ? layout->num_knots_u : layout->num_knots_v;
    if (!knots || count < 2) return false;
    const double fixed = side >= 2 ? knots[count - 1] : knots[0];
    const int fixed_row = u_side ? 0 : 1, running_row = 1 - fixed_row;
    for (int i = 0; i < set->num_points; ++i)
        if (std::fabs(set->params[fixed_row][i] - fixed) <= kOnLine &&
            std::fabs(set->params[running_row][i] - value) <= kOnLine)
            return true;
    return false;
}

}  // namespace

int REBUILD_refine_bndry_pnt_list(BSURF_DATA* surface, int side, double a, double b, SRF_BNDRY_INFO* info,
                                  CNSTR_FIT_INFO* fit) {
    if (!info || !surface || !info->pnt_lists) return 0;
    if (side < 0 || side > 3 || side >= info->num_lists)
        return RDEBUG_REFUSE(kFail, __func__, "side %d of %d lists", side, info->num_lists);
    if (!info->pnt_lists[side] || info->list_lengths[side] < 1) return 0;
    BCURVE_DATA* copy = info->crv_copies ? info->crv_copies[side] : nullptr;
    if (!copy) return RDEBUG_REFUSE(kFail, __func__, "no curve of side %d", side);
    std::unique_ptr<CALC_CURVE_struct_s, HandleFree> curve(ev09p1(copy));
    if (!curve) return RDEBUG_REFUSE(kFail, __func__, "curve of side %d not evaluable", side);
    const int wall = info->walls ? info->walls[side] : 0;

    // The surface's boundary of the side, and the surface parameters of the
    // side's line.
    const bool u_side = SideIsU(side);
    const bool last = side >= 2;
    const double u_end = last ? surface->knots_u[surface->num_poles_u] : surface->knots_u[surface->order_u - 1];
    const double v_end = last ? surface->knots_v[surface->num_poles_v] : surface->knots_v[surface->order_v - 1];
    std::unique_ptr<BCURVE_DATA, CurveFree> iso(em0918(surface, u_side ? 1 : 2, u_side ? u_end : v_end));
    std::unique_ptr<CALC_CURVE_struct_s, HandleFree> iso_curve(iso ? ev09p1(iso.get()) : nullptr);
    if (!iso_curve) return RDEBUG_REFUSE(kFail, __func__, "no boundary iso-curve of side %d", side);
    double crv_range[2], iso_range[2];
    evcrvp(curve.get(), crv_range);
    evcrvp(iso_curve.get(), iso_range);
    const double total = ev_crv_length(curve.get(), crv_range, 0.0);
    if (!(total > 0.0)) return RDEBUG_REFUSE(kFail, __func__, "boundary curve of side %d has no length", side);

    // The normalised boundary-curve parameter at the arc length of the
    // iso-curve from its start to e.
    auto on_curve = [&](double e, double* t) {
        const double upto[2] = {iso_range[0], e};
        const double s = ev_crv_length(iso_curve.get(), upto, 0.0);
        double error = 0.0;
        const double own = FFU_locate_pnt_on_crv_by_arclength(curve.get(), std::min(s, total), total, nullptr, &error);
        if (!(s >= 0.0) || !(error * error <= FFU_ARCLENGTH_CONVERGED2)) return false;
        *t = (own - crv_range[0]) / (crv_range[1] - crv_range[0]);
        return true;
    };
    double ta = 0.0, tb = 0.0;
    if (!on_curve(a, &ta) || !on_curve(b, &tb))
        return RDEBUG_REFUSE(kFail, __func__, "knots %g, %g not located on the curve of side %d", a, b, side);

    const double tol = EQ_ask_number_tolerance();
    DATA_PNT_LINK_LIST* node = info->pnt_lists[side];
    bool insert[2] = {false, false};
    for (int i = 0; i + 1 < info->list_lengths[side] && node && node->next; ++i, node = node->next) {
        const DATA_PNT_LINK_LIST* next = node->next;
        if (tb < node->par) break;
        const bool a_inside = node->par < ta, b_inside = tb < next->par;
        if (a_inside && b_inside) {
            insert[0] = insert[1] = true;
        } else if (std::fabs(node->par - ta) <= tol && b_inside) {
            insert[1] = true;
        } else if (a_inside && std::fabs(next->par - tb) <= tol) {
            insert[0] = true;
        }
        if (insert[0] || insert[1]) break;
    }
    const double values[2] = {a, b}, at[2] = {ta, tb};
    for (int k = 0; k < 2 && fit; ++k)
        if (insert[k] && FitHasPointAt(fit, side, values[k])) insert[k] = false;
    if (!insert[0] && !insert[1]) return 0;

    DATA_PNT_LINK_LIST* made[2] = {nullptr, nullptr};
    DATA_PNT_LINK_LIST* prev = node;
    DATA_PNT_LINK_LIST* next = node->next;
    for (int k = 0; k < 2; ++k) {
        if (!insert[k]) continue;
        const int status = REBUILD_construct_a_pnt(curve.get(), at[k], REBUILD_eval_crv_cb, wall, nullptr, 0, prev,
                                                   &made[k], next);
        if (status != 0) return status;
        DATA_POINT_INFO* pnt = made[k]->pnt;
        pnt->params[0][0] = u_side ? u_end : values[k];
        pnt->params[1][0] = u_side ? values[k] : v_end;
        ++info->list_lengths[side];
        prev = made[k];
    }
    if (!fit) return 0;
    const int flags[2] = {insert[0] ? 1 : 0, insert[1] ? 1 : 0};
    return REBUILD_insert_bndry_pnts_into_fit(side, values, flags, made, fit);
}

namespace {

// A copy of `old` with a new point placed after point i for each flagged
// value that lies strictly between the running parameters of points i and
// i + 1 (both on the side's line when on_line_only). Null unless exactly one
// point per flagged value was placed: a value placed twice (a set that turns
// back along the side) leaves the set as it was, as does one not placed.
DATA_POINT_INFO* WithNewPoints(const DATA_POINT_INFO* old, int side, const double values[2], const int flags[2],
                               DATA_PNT_LINK_LIST* const nodes[2], const double fixed[2], bool on_line_only) {
    const int planned = (flags[0] ? 1 : 0) + (flags[1] ? 1 : 0);
    const int n = old->num_points;
    if (n < 2 || old->num_params < 2) return nullptr;
    DATA_POINT_INFO* rec = FFU_construct_data_point_info(old->num_coords, old->num_params, n + planned);
    if (!rec) return nullptr;
    const int fixed_row = SideIsU(side) ? 0 : 1, running_row = 1 - fixed_row;
    const double fixed_value = fixed[side >= 2 ? 1 : 0];
    auto on_line = [&](int i) { return std::fabs(old->params[fixed_row][i] - fixed_value) <= kOnLine; };
    int out = 0, placed = 0, times[2] = {0, 0};
    auto copy_point = [&](int i) {
        for (int r = 0; r < old->num_coords; ++r) rec->coords[r][out] = old->coords[r][i];
        for (int r = 0; r < old->num_params; ++r) rec->params[r][out] = old->params[r][i];
        rec->flags[out] = old->flags[i];
        ++out;
    };
    for (int i = 0; i < n; ++i) {
        copy_point(i);
        if (i + 1 >= n || (on_line_only && !(on_line(i) && on_line(i + 1)))) continue;
        const double lo = std::min(old->params[running_row][i], old->params[running_row][i + 1]);
        const double hi = std::max(old->params[running_row][i], old->params[running_row][i + 1]);
        for (int k = 0; k < 2; ++k) {
            if (!flags[k] || !(lo < values[k] && values[k] < hi)) continue;
            if (times[k]++ > 0) {
                FFU_destruct_data_point_info(1, &rec);
                return nullptr;
            }
            const DATA_POINT_INFO* src = nodes[k]->pnt;
            for (int r = 0; r < std::min(old->num_coords, kNodeRows); ++r)
                rec->coords[r][out] = r < src->num_coords ? src->coords[r][0] : 0.0;
            for (int r = kNodeRows; r < std::min(old->num_coords, kNodeRows + kToleranceRows); ++r)
                rec->coords[r][out] = 0.5 * (old->coords[r][i] + old->coords[r][i + 1]);
            rec->params[fixed_row][out] = fixed_value;
            rec->params[running_row][out] = values[k];
            if (old->num_params > 2) rec->params[2][out] = values[k];
            if (src->num_params == 5)
                for (int r = 3; r < std::min(old->num_params, 5); ++r) rec->params[r][out] = src->params[r][0];
            ++out;
            ++placed;
        }
    }
    if (placed != planned) {
        FFU_destruct_data_point_info(1, &rec);
        return nullptr;
    }
    return rec;
}

}  // namespace

int REBUILD_insert_bndry_pnts_into_fit(int side, const double values[2], const int flags[2],
                                       DATA_PNT_LINK_LIST* const nodes[2], CNSTR_FIT_INFO* fit) {
    if (!flags || (!flags[0] && !flags[1])) return 0;
    if (!values || !nodes || !fit || !fit->layout || !fit->fit_data || !fit->fit_data->points || !fit->bndry_data ||
        side < 0 || side > 3 || (flags[0] && !nodes[0]) || (flags[1] && !nodes[1]))
        return RDEBUG_REFUSE(kFail, __func__, "null argument or side %d", side);
    const SRF_LAYOUT_INFO* layout = fit->layout;
    const bool u_side = SideIsU(side);
    const double* knots = u_side ? layout->knots_u : layout->knots_v;
    const int count = u_side ? layout->num_knots_u : layout->num_knots_v;
    if (!knots || count < 2) return RDEBUG_REFUSE(kFail, __func__, "layout without knots");
    const double fixed[2] = {knots[0], knots[count - 1]};

    DATA_POINT_INFO*& full = fit->fit_data->points;
    DATA_POINT_INFO*& own = fit->bndry_data->bndry_points[SetOfSide(side)];
    DATA_POINT_INFO* new_full = WithNewPoints(full, side, values, flags, nodes, fixed, true);
    DATA_POINT_INFO* new_own = own ? WithNewPoints(own, side, values, flags, nodes, fixed, false) : nullptr;
    if (!new_full || (own && !new_own)) {
        // The boundary list has the new nodes, the fit could not take them:
        // said, rather than leaving the two to disagree unnoticed.
        FFU_destruct_data_point_info(1, &new_full);
        FFU_destruct_data_point_info(1, &new_own);
        return RDEBUG_REFUSE(kFail, __func__, "new points of side %d not placed between points of the side", side);
    }
    FFU_destruct_data_point_info(1, &full);
    full = new_full;
    if (own) {
        FFU_destruct_data_point_info(1, &own);
        own = new_own;
    }
    return 0;
}
