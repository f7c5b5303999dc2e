// The constrained surface-fit problem of the mesh rebuild's curve network
// (see surfaces/network_fit.h): the set-up of the whole problem, its knots,
// boundary and interior points, curves, weights and functions. The
// constraints are set up in network_fit_constraints.cpp, the split into a
// column and a row problem in network_fit_split.cpp, the refit of the flagged
// curves in network_refit.cpp.
#include "surfaces/network_fit.h"

#include <cstring>
#include <vector>

#include "bedrock/debug.h"
#include "calculus/bspline.h"
#include "calculus/evaluator.h"
#include "numerics/cnstr_fit.h"
#include "numerics/ffm_records.h"
#include "numerics/ffu_records.h"
#include "numerics/rebuild.h"
#include "numerics/rebuild_bndry.h"
#include "network_fit_internal.h"
#include "owners.h"
#include "surfaces/mesh_rebuild.h"

namespace Orvo::Surfaces::NetworkFit {

bool EvalAt(BCURVE_DATA* curve, double t, int order, double position[3], double derivative[3]) {
    const double a = RangeStart(curve), b = RangeEnd(curve);
    if (!(b > a)) return false;
    double f = (t - a) / (b - a);
    double d[3] = {0, 0, 0};
    int status = 0;
    HandlePtr h(ev09p1(curve));
    REBUILD_eval_crv_cb(h.get(), &f, 1, order, position, order > 0 ? d : nullptr, &status);
    if (derivative) std::memcpy(derivative, d, sizeof d);
    return status == 0;
}

void AllocateSubRecords(CNSTR_FIT_INFO* problem) {
    problem->layout = Zeroed<SRF_LAYOUT_INFO>();
    problem->fit_data = Zeroed<FIT_DATA_INFO>();
    problem->weights = Zeroed<FIT_WEIGHT_INFO>();
    problem->fun_info = Zeroed<CNSTR_FIT_FUN_INFO>();
    problem->discont_info = Zeroed<CNSTR_FIT_DISCONT_INFO>();
    problem->bndry_data = Zeroed<BNDRY_DATA_INFO>();
    problem->cnstr_data = Zeroed<FIT_CNSTR_DATA_INFO>();
    problem->bndry_crvs = Zeroed<BNDRY_CURVE_INFO>();
}

void AllocateCurveSlots(BNDRY_CURVE_INFO* curves, int d, int n) {
    curves->num_crvs[d] = n;
    curves->crvs[d] = HostArray<BCURVE_DATA*>(n);
    curves->crv_params[d] = HostArray<double>(n);
    curves->crv_codes[d] = HostArray<std::int32_t>(n);
    curves->end_flags[d] = HostArray<std::int32_t*>(n);
}

void PutEndFlags(BNDRY_CURVE_INFO* curves, int d, int k, const std::int32_t flags[2]) {
    curves->end_flags[d][k] = HostArray<std::int32_t>(2);
    curves->end_flags[d][k][0] = flags[0];
    curves->end_flags[d][k][1] = flags[1];
}

int NodeCount(const DATA_PNT_LINK_LIST* n) {
    int k = 0;
    for (; n; n = n->next) ++k;
    return k;
}

void PutTolerances(const M_RAIL_INFO* info, DATA_POINT_INFO* set, int k) {
    set->coords[21][k] = info->g0_tolerance;
    set->coords[22][k] = info->g1_tolerance;
    set->coords[23][k] = info->g2_tolerance;
}

void CopyPoint(const DATA_POINT_INFO* from, int i, DATA_POINT_INFO* to, int k) {
    for (int r = 0; r < kRows; ++r) to->coords[r][k] = from->coords[r][i];
    for (int r = 0; r < kParams; ++r) to->params[r][k] = from->params[r][i];
}

DATA_POINT_INFO* Subset(const DATA_POINT_INFO* from, const std::vector<int>& keep) {
    if (keep.empty()) return nullptr;
    DATA_POINT_INFO* out = FFU_construct_data_point_info(kRows, kParams, static_cast<int>(keep.size()));
    for (std::size_t k = 0; k < keep.size(); ++k) CopyPoint(from, keep[k], out, static_cast<int>(k));
    return out;
}

}  // namespace Orvo::Surfaces::NetworkFit

namespace {

using namespace Orvo::Surfaces::NetworkFit;
using Orvo::Surfaces::HandlePtr;

// Side of each fit boundary slot (slots: column 0, column nc - 1, row 0,
// row nr - 1).
constexpr int kSideOfSlot[4] = {0, 2, 1, 3};

// Copies one boundary node into point k of a 24 x 5 set at (u, v).
void PutNode(const DATA_PNT_LINK_LIST* node, double u, double v, const M_RAIL_INFO* info, DATA_POINT_INFO* set, int k) {
    const DATA_POINT_INFO* p = node->pnt;
    const int rows = p->num_coords < 21 ? p->num_coords : 21;
    for (int r = 0; r < rows; ++r) set->coords[r][k] = p->coords[r][0];
    PutTolerances(info, set, k);
    set->params[0][k] = u;
    set->params[1][k] = v;
    set->params[2][k] = p->num_params > 2 ? p->params[2][0] : node->par;
    for (int r = 3; r < kParams && r < p->num_params; ++r) set->params[r][k] = p->params[r][0];
}

// The samples of an interior curve without their ends, into points k ... of
// a 24 x 5 set: a column's at u = its position and v = the sample's unified
// parameter, a row's at u = the sample's fit parameter and v = its position.
// The number of points written.
int PutSamples(const DATA_POINT_INFO* s, bool column, double position, const M_RAIL_INFO* info, DATA_POINT_INFO* set,
               int k) {
    const int first = k;
    for (int p = 1; p < s->num_points - 1; ++p, ++k) {
        for (int c = 0; c < 3; ++c) set->coords[c][k] = s->coords[c][p];
        PutTolerances(info, set, k);
        set->params[0][k] = column ? position : s->params[0][p];
        set->params[1][k] = column ? s->params[1][p] : position;
        set->params[2][k] = s->num_params > 2 ? s->params[2][p] : s->params[0][p];
    }
    return k - first;
}

// Positions of the columns along the rows (u) and of the rows along the
// columns (v): the boundaries at the ends of row 0 / column 0, the interior
// curves at the boundary information's interior parameters (the work
// record's when those are absent).
std::vector<double> Positions(const M_RAIL_INFO* info, int direction) {
    const bool columns = direction == 1;
    const int n = columns ? info->column_count : info->row_count;
    const BCURVE_DATA* first = columns ? info->boundary_copies[1] : info->boundary_copies[0];
    const SRF_BNDRY_INFO* b = info->boundary_info;
    const double* interior = columns
                                 ? (b && b->interior_col_params ? b->interior_col_params : info->interior_column_params)
                                 : (b && b->interior_row_params ? b->interior_row_params : info->interior_row_params);
    std::vector<double> out(n, 0.0);
    out[0] = first ? RangeStart(first) : 0.0;
    out[n - 1] = first ? RangeEnd(first) : 1.0;
    for (int k = 1; k < n - 1; ++k) out[k] = interior ? interior[k - 1] : double(k) / (n - 1);
    return out;
}

// A knot vector with `poles` poles of degree `degree` from one with fewer:
// span-centre knots are added (widest span first), the rule by which the
// network rebuild later fills its curves up to the same pole count. Null when
// the vector has more poles than asked or no curve of it can be made.
double* KnotsForPoleCount(int degree, int count, const double* knots, int poles) {
    const int have = count - degree - 1;
    if (have > poles || have < degree + 1) return nullptr;
    BCURVE_DATA* c = FFU_create_empty_BCURVE_DATA(degree + 1, have, 0);
    if (!c) return nullptr;
    std::memcpy(c->knots, knots, sizeof(double) * count);
    if (poles > have) FFU_insert_span_ctr_knots_to_BCURVE(&c, poles - have);
    double* out = c && c->pole_count == poles ? FFU_copy_a_knot_vector(poles + degree + 1, c->knots) : nullptr;
    ev0952(c);
    return out;
}

// Refines a curve (in place) onto a knot vector that holds all of its knots,
// so that it can be held as an iso-curve of a surface with those knots. False
// when it cannot (another order or range, or knots the vector lacks).
bool OntoKnots(BCURVE_DATA* curve, int order, int count, const double* knots) {
    if (curve->order != order) return false;
    if (curve->pole_count + order == count) return true;
    BCURVE_DATA* frame = FFU_create_empty_BCURVE_DATA(order, count - order, 0);
    if (!frame) return false;
    std::memcpy(frame->knots, knots, sizeof(double) * count);
    const bool ok = BCEV_make_2bcs_compatible(frame, curve) == 0 && frame->pole_count + order == count;
    ev0952(frame);
    return ok;
}

}  // namespace

DATA_PNT_LINK_LIST* M_RAIL_bndry_crossing_node(const M_RAIL_INFO* info, int side, int index) {
    if (!info || !info->boundary_info || !info->boundary_info->pnt_lists || side < 0 || side > 3) return nullptr;
    DATA_PNT_LINK_LIST* n = info->boundary_info->pnt_lists[side];
    if (!n || index < 0) return nullptr;
    const int crossings = side % 2 == 0 ? info->row_count - 2 : info->column_count - 2;
    if (index == 0) return n;
    if (index == crossings + 1) {
        while (n->next) n = n->next;
        return n;
    }
    for (int k = 0; n; n = n->next)
        if (n->kind == 1 && ++k == index) return n;
    return nullptr;
}

int M_RAIL_setup_fit_knots(const int flag_words[2], const int degrees[2], const int pole_counts[2],
                           const int knot_counts[2], double* const knot_vectors[2], CNSTR_FIT_INFO* problem) {
    if (!flag_words || !degrees || !pole_counts || !knot_counts || !knot_vectors || !problem || !problem->layout)
        return RDEBUG_REFUSE(-2, __func__, "null argument");
    SRF_LAYOUT_INFO* l = problem->layout;
    // A kept curve's knot vector may hold fewer poles than the direction
    // needs: span-centre knots fill it up.
    double* knots[2] = {nullptr, nullptr};
    for (int d = 0; d < 2; ++d) {
        knots[d] = knot_vectors[d] ? KnotsForPoleCount(degrees[d], knot_counts[d], knot_vectors[d], pole_counts[d])
                                   : nullptr;
        if (!knots[d]) {
            if (knots[0]) evfree(knots[0], "ev");
            return RDEBUG_REFUSE(-2, __func__, "direction %d: no knots or %d knots for %d poles of degree %d", d,
                                 knot_counts[d], pole_counts[d], degrees[d]);
        }
    }
    // Direction 0 (the rows) runs along u.
    l->closed_u = flag_words[0], l->closed_v = flag_words[1];
    l->degree_u = degrees[0], l->degree_v = degrees[1];
    l->num_poles_u = pole_counts[0], l->num_poles_v = pole_counts[1];
    l->num_knots_u = pole_counts[0] + degrees[0] + 1, l->num_knots_v = pole_counts[1] + degrees[1] + 1;
    l->knots_u = knots[0];
    l->knots_v = knots[1];
    return 0;
}

int M_RAIL_setup_fit_bndry_points(const M_RAIL_INFO* info, CNSTR_FIT_INFO* problem) {
    if (!info || !info->boundary_info || !info->boundary_info->pnt_lists || !problem || !problem->bndry_data ||
        !problem->fit_data)
        return RDEBUG_REFUSE(-2, __func__, "null record or no boundary information");
    const int nr = info->row_count, nc = info->column_count;
    const std::vector<double> u = Positions(info, 1), v = Positions(info, 0);
    BNDRY_DATA_INFO* bd = problem->bndry_data;
    int boundary_total = 0;
    for (int slot = 0; slot < 4; ++slot) {
        const int side = kSideOfSlot[slot];
        const DATA_PNT_LINK_LIST* head = info->boundary_info->pnt_lists[side];
        const int n = NodeCount(head);
        if (n < 2) return RDEBUG_REFUSE(-2, __func__, "side %d has %d boundary points", side, n);
        DATA_POINT_INFO* set = FFU_construct_data_point_info(kRows, kParams, n);
        bd->bndry_points[slot] = set;
        int k = 0;
        for (const DATA_PNT_LINK_LIST* node = head; node; node = node->next, ++k) {
            // Columns' sides run along v at u fixed, rows' sides along u.
            if (side % 2 == 0)
                PutNode(node, side == 0 ? u.front() : u.back(), node->par, info, set, k);
            else
                PutNode(node, node->par, side == 1 ? v.front() : v.back(), info, set, k);
        }
        boundary_total += n;
        bd->continuity[slot] = info->side_continuity[side];
        bd->wall[slot] = info->side_continuity[side] > 0 ? info->side_walls[side] : 0;
    }
    bd->relative_g2 = info->wall_check_mode;

    // Interior points: the samples of the flagged interior curves without their ends.
    int interior = 0;
    for (int j = 1; j < nc - 1; ++j) {
        const DATA_POINT_INFO* s = info->interior_column_samples ? info->interior_column_samples[j - 1] : nullptr;
        if (!info->column_rebuild || !info->column_rebuild[j] || !s || s->num_points < 3) continue;
        interior += s->num_points - 2;
    }
    for (int i = 1; i < nr - 1; ++i) {
        const DATA_POINT_INFO* s = info->interior_row_samples ? info->interior_row_samples[i - 1] : nullptr;
        if (!info->row_rebuild || !info->row_rebuild[i] || !s || s->num_points < 3) continue;
        interior += s->num_points - 2;
    }
    DATA_POINT_INFO* inner = FFU_construct_data_point_info(kRows, kParams, interior);
    bd->interior_points = inner;
    int k = 0;
    for (int j = 1; j < nc - 1; ++j) {
        const DATA_POINT_INFO* s = info->interior_column_samples ? info->interior_column_samples[j - 1] : nullptr;
        if (info->column_rebuild && info->column_rebuild[j] && s && s->num_points >= 3)
            k += PutSamples(s, true, u[j], info, inner, k);
    }
    for (int i = 1; i < nr - 1; ++i) {
        const DATA_POINT_INFO* s = info->interior_row_samples ? info->interior_row_samples[i - 1] : nullptr;
        if (info->row_rebuild && info->row_rebuild[i] && s && s->num_points >= 3)
            k += PutSamples(s, false, v[i], info, inner, k);
    }

    // All points: the columns' slots whole, the rows' slots without their
    // corners (the columns' ends), then the interior.
    DATA_POINT_INFO* all = FFU_construct_data_point_info(kRows, kParams, boundary_total - 4 + interior);
    FIT_DATA_INFO* fd = problem->fit_data;
    fd->num_coords = kRows, fd->num_params = kParams;
    fd->points = all;
    fd->bndry_info = info->boundary_info;
    int a = 0;
    for (int slot = 0; slot < 4; ++slot) {
        const DATA_POINT_INFO* set = bd->bndry_points[slot];
        const int skip = slot >= 2 ? 1 : 0;
        for (int p = skip; p < set->num_points - skip; ++p) CopyPoint(set, p, all, a++);
    }
    for (int p = 0; p < interior; ++p) CopyPoint(inner, p, all, a++);
    return 0;
}

int M_RAIL_setup_fit_crv_info(BCURVE_DATA** row_copies, int (*row_flags)[2], BCURVE_DATA** column_copies,
                              int (*column_flags)[2], const M_RAIL_INFO* info, CNSTR_FIT_INFO* problem) {
    if (!row_copies || !column_copies || !row_flags || !column_flags || !info || !problem || !problem->bndry_crvs)
        return RDEBUG_REFUSE(-2, __func__, "null argument");
    BNDRY_CURVE_INFO* bc = problem->bndry_crvs;
    // Index 0: the columns (u constant), 1: the rows.
    for (int d = 0; d < 2; ++d) {
        const bool columns = d == 0;
        const int n = columns ? info->column_count : info->row_count;
        BCURVE_DATA** copies = columns ? column_copies : row_copies;
        int(*flags)[2] = columns ? column_flags : row_flags;
        const unsigned char* rebuild = columns ? info->column_rebuild : info->row_rebuild;
        const std::vector<double> pos = Positions(info, columns ? 1 : 0);
        AllocateCurveSlots(bc, d, n);
        for (int k = 0; k < n; ++k) {
            if (!copies[k]) return RDEBUG_REFUSE(-2, __func__, "curve %d of direction %d missing", k, d);
            bc->crvs[d][k] = FFU_copy_a_BCURVE_DATA(copies[k]);
            // Columns run along v, rows along u.
            const SRF_LAYOUT_INFO* l = problem->layout;
            if (l && l->knots_u && l->knots_v && !(rebuild && rebuild[k]) &&
                !OntoKnots(bc->crvs[d][k], (columns ? l->degree_v : l->degree_u) + 1,
                           columns ? l->num_knots_v : l->num_knots_u, columns ? l->knots_v : l->knots_u))
                return RDEBUG_REFUSE(-2, __func__, "kept curve %d of direction %d not on the common knots", k, d);
            bc->crv_params[d][k] = pos[k];
            bc->crv_codes[d][k] = rebuild && rebuild[k] ? 0 : 1;
            PutEndFlags(bc, d, k, flags[k]);
        }
    }
    return 0;
}

void M_RAIL_init_fit_weights(CNSTR_FIT_INFO* problem) {
    if (!problem || !problem->weights) return;
    std::memcpy(problem->weights->w, M_RAIL_FIT_WEIGHTS, sizeof M_RAIL_FIT_WEIGHTS);
}

void M_RAIL_init_fit_functions(CNSTR_FIT_INFO* problem) {
    if (!problem || !problem->fun_info) return;
    *problem->fun_info = CNSTR_FIT_FUN_INFO{};
    problem->fun_info->size_cb = CNSTR_FIT_ask_srf_fit_system_info;
    problem->fun_info->term_a = REBUILD_setup_banded_ls_matrix;
    problem->fun_info->term_b = REBUILD_setup_deriv_energy_matrix;
    problem->fun_info->cnstr_cb = REBUILD_setup_constraint_matrix;
}

int M_RAIL_setup_cnstr_fit_info(const int flag_words[2], const int degrees[2], const int pole_counts[2],
                                const int knot_counts[2], double* const knot_vectors[2], BCURVE_DATA** row_copies,
                                int (*row_flags)[2], double*** row_table, BCURVE_DATA** column_copies,
                                int (*column_flags)[2], double*** column_table, M_RAIL_INFO* info,
                                CNSTR_FIT_INFO* problem) {
    if (!problem || !info || info->row_count < 2 || info->column_count < 2)
        return RDEBUG_REFUSE(-2, __func__, "null problem or record, or fewer than two rows or columns");
    AllocateSubRecords(problem);
    problem->extra = Zeroed<M_RAIL_SPLIT_INFO>();
    if (int s = M_RAIL_setup_fit_knots(flag_words, degrees, pole_counts, knot_counts, knot_vectors, problem)) return s;
    if (int s = M_RAIL_setup_fit_bndry_points(info, problem)) return s;
    if (int s = M_RAIL_setup_fit_crv_info(row_copies, row_flags, column_copies, column_flags, info, problem)) return s;
    if (int s = M_RAIL_setup_fit_constraints(row_table, column_table, info, problem)) return s;
    M_RAIL_init_fit_weights(problem);
    M_RAIL_init_fit_functions(problem);
    return 0;
}
