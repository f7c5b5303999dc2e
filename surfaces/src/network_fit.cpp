// The constrained surface-fit problem of the mesh rebuild's curve network
// (see surfaces/network_fit.h).
#include "surfaces/network_fit.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/memory.h"
#include "calculus/fitting.h"
#include "calculus/evaluator.h"
#include "numera/tol.h"
#include "numerics/cnstr_fit.h"
#include "numerics/ffm_records.h"
#include "numerics/ffu_records.h"
#include "numerics/rebuild.h"
#include "numerics/rebuild_bndry.h"
#include "owners.h"
#include "surfaces/mesh_rebuild.h"

namespace {

using Orvo::Surfaces::HandlePtr;

// Side of each fit boundary slot (slots: column 0, column nc - 1, row 0,
// row nr - 1).
constexpr int kSideOfSlot[4] = {0, 2, 1, 3};
constexpr int kRows = 24, kParams = 5;
// Interior curve ends get tangent-plane constraints below this version; the
// legacy degeneracy test (z component only) below the second.
constexpr int kNoEndTangentVersion = 75, kLengthDegeneracyVersion = 61;
// Above this version the first and last curves of a direction with free ends
// keep their end derivatives too.
constexpr int kFreeEndDerivativeVersion = 60;

template <class T>
T* HostArray(int n) {
    return n > 0 ? static_cast<T*>(SM_calloc(n, sizeof(T))) : nullptr;
}
template <class T>
T* Zeroed() {
    return static_cast<T*>(SM_calloc(1, sizeof(T)));
}

int Version() {
    int v = 0;
    BSRF_crvfit_qur_vers(&v);
    return v;
}

double RangeStart(const BCURVE_DATA* c) { return c->knots[c->order - 1]; }
double RangeEnd(const BCURVE_DATA* c) { return c->knots[c->pole_count]; }

// Position and (order 1) first derivative of a curve at its own parameter t,
// through the rebuild's call-back, which reads a fraction of the range.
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

// Slope of a parameter map (x: the curve's own parameter over the common
// parameter) at its start or end; 1 without a map. The common parameter is
// the surface's, so a curve derivative times this slope is the surface's.
double MapSlope(BCURVE_DATA* map, bool at_end) {
    if (!map) return 1.0;
    double p[3], d[3];
    if (!EvalAt(map, at_end ? RangeEnd(map) : RangeStart(map), 1, p, d)) return 1.0;
    return d[0];
}

int NodeCount(const DATA_PNT_LINK_LIST* n) {
    int k = 0;
    for (; n; n = n->next) ++k;
    return k;
}

// Copies one boundary node into point k of a 24 x 5 set at (u, v).
void PutNode(const DATA_PNT_LINK_LIST* node, double u, double v, const M_RAIL_INFO* info, DATA_POINT_INFO* set,
             int k) {
    const DATA_POINT_INFO* p = node->pnt;
    const int rows = p->num_coords < 21 ? p->num_coords : 21;
    for (int r = 0; r < rows; ++r) set->coords[r][k] = p->coords[r][0];
    set->coords[21][k] = info->g0_tolerance;
    set->coords[22][k] = info->g1_tolerance;
    set->coords[23][k] = info->g2_tolerance;
    set->params[0][k] = u;
    set->params[1][k] = v;
    set->params[2][k] = p->num_params > 2 ? p->params[2][0] : node->par;
    for (int r = 3; r < kParams && r < p->num_params; ++r) set->params[r][k] = p->params[r][0];
}

void CopyPoint(const DATA_POINT_INFO* from, int i, DATA_POINT_INFO* to, int k) {
    for (int r = 0; r < kRows; ++r) to->coords[r][k] = from->coords[r][i];
    for (int r = 0; r < kParams; ++r) to->params[r][k] = from->params[r][i];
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
    const double* interior = columns ? (b && b->interior_col_params ? b->interior_col_params : info->interior_column_params)
                                     : (b && b->interior_row_params ? b->interior_row_params : info->interior_row_params);
    std::vector<double> out(n, 0.0);
    out[0] = first ? RangeStart(first) : 0.0;
    out[n - 1] = first ? RangeEnd(first) : 1.0;
    for (int k = 1; k < n - 1; ++k) out[k] = interior ? interior[k - 1] : double(k) / (n - 1);
    return out;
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
    for (int d = 0; d < 2; ++d)
        if (!knot_vectors[d] || knot_counts[d] != pole_counts[d] + degrees[d] + 1)
            return RDEBUG_REFUSE(-2, __func__, "direction %d: no knots or %d knots for %d poles of degree %d", d,
                                 knot_counts[d], pole_counts[d], degrees[d]);
    // Direction 0 (the rows) runs along u.
    l->closed_u = flag_words[0], l->closed_v = flag_words[1];
    l->degree_u = degrees[0], l->degree_v = degrees[1];
    l->num_poles_u = pole_counts[0], l->num_poles_v = pole_counts[1];
    l->num_knots_u = knot_counts[0], l->num_knots_v = knot_counts[1];
    l->knots_u = FFU_copy_a_knot_vector(knot_counts[0], knot_vectors[0]);
    l->knots_v = FFU_copy_a_knot_vector(knot_counts[1], knot_vectors[1]);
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
    auto put_samples = [&](const DATA_POINT_INFO* s, bool column, double position) {
        for (int p = 1; p < s->num_points - 1; ++p, ++k) {
            for (int c = 0; c < 3; ++c) inner->coords[c][k] = s->coords[c][p];
            inner->coords[21][k] = info->g0_tolerance;
            inner->coords[22][k] = info->g1_tolerance;
            inner->coords[23][k] = info->g2_tolerance;
            inner->params[0][k] = column ? position : s->params[0][p];
            inner->params[1][k] = column ? s->params[1][p] : position;
            inner->params[2][k] = s->num_params > 2 ? s->params[2][p] : s->params[0][p];
        }
    };
    for (int j = 1; j < nc - 1; ++j) {
        const DATA_POINT_INFO* s = info->interior_column_samples ? info->interior_column_samples[j - 1] : nullptr;
        if (info->column_rebuild && info->column_rebuild[j] && s && s->num_points >= 3) put_samples(s, true, u[j]);
    }
    for (int i = 1; i < nr - 1; ++i) {
        const DATA_POINT_INFO* s = info->interior_row_samples ? info->interior_row_samples[i - 1] : nullptr;
        if (info->row_rebuild && info->row_rebuild[i] && s && s->num_points >= 3) put_samples(s, false, v[i]);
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
        int (*flags)[2] = columns ? column_flags : row_flags;
        const unsigned char* rebuild = columns ? info->column_rebuild : info->row_rebuild;
        const std::vector<double> pos = Positions(info, columns ? 1 : 0);
        bc->num_crvs[d] = n;
        bc->crvs[d] = HostArray<BCURVE_DATA*>(n);
        bc->crv_params[d] = HostArray<double>(n);
        bc->crv_codes[d] = HostArray<std::int32_t>(n);
        bc->end_flags[d] = HostArray<std::int32_t*>(n);
        for (int k = 0; k < n; ++k) {
            if (!copies[k]) return RDEBUG_REFUSE(-2, __func__, "curve %d of direction %d missing", k, d);
            bc->crvs[d][k] = FFU_copy_a_BCURVE_DATA(copies[k]);
            bc->crv_params[d][k] = pos[k];
            bc->crv_codes[d][k] = rebuild && rebuild[k] ? 0 : 1;
            bc->end_flags[d][k] = HostArray<std::int32_t>(2);
            bc->end_flags[d][k][0] = flags[k][0];
            bc->end_flags[d][k][1] = flags[k][1];
        }
    }
    return 0;
}

namespace {

// Growing constraint lists, moved into the fit's record at the end.
struct Lists {
    std::vector<double> iso_params[2];
    std::vector<BCURVE_DATA*> iso_curves[2];
    std::vector<int> fixed_i, fixed_j;
    std::vector<double> fixed[3];
    std::vector<double> pnt_u, pnt_v, pnt[3];
    std::vector<double> normal_u, normal_v, normal[3];
    std::vector<int> deriv_kind;
    std::vector<double> deriv_u, deriv_v, deriv[3];
};

template <class T>
T* Host(const std::vector<T>& v) {
    T* out = HostArray<T>(static_cast<int>(v.size()));
    if (out) std::memcpy(out, v.data(), sizeof(T) * v.size());
    return out;
}

void Store(const Lists& L, FIT_CNSTR_DATA_INFO* c) {
    c->num_iso_u = static_cast<int>(L.iso_curves[0].size());
    c->num_iso_v = static_cast<int>(L.iso_curves[1].size());
    c->iso_u_params = Host(L.iso_params[0]);
    c->iso_v_params = Host(L.iso_params[1]);
    c->iso_u_curves = Host(L.iso_curves[0]);
    c->iso_v_curves = Host(L.iso_curves[1]);
    c->num_fixed = static_cast<int>(L.fixed_i.size());
    c->fixed_i = Host(L.fixed_i), c->fixed_j = Host(L.fixed_j);
    c->fixed_x = Host(L.fixed[0]), c->fixed_y = Host(L.fixed[1]), c->fixed_z = Host(L.fixed[2]);
    c->num_pnts = static_cast<int>(L.pnt_u.size());
    c->pnt_u = Host(L.pnt_u), c->pnt_v = Host(L.pnt_v);
    c->pnt_x = Host(L.pnt[0]), c->pnt_y = Host(L.pnt[1]), c->pnt_z = Host(L.pnt[2]);
    c->num_normals = static_cast<int>(L.normal_u.size());
    c->normal_u = Host(L.normal_u), c->normal_v = Host(L.normal_v);
    c->normal_x = Host(L.normal[0]), c->normal_y = Host(L.normal[1]), c->normal_z = Host(L.normal[2]);
    c->num_derivs = static_cast<int>(L.deriv_u.size());
    c->deriv_kind = Host(L.deriv_kind);
    c->deriv_u = Host(L.deriv_u), c->deriv_v = Host(L.deriv_v);
    c->deriv_x = Host(L.deriv[0]), c->deriv_y = Host(L.deriv[1]), c->deriv_z = Host(L.deriv[2]);
}

void Push3(std::vector<double> (&to)[3], const double p[3]) {
    for (int c = 0; c < 3; ++c) to[c].push_back(p[c]);
}

}  // namespace

int M_RAIL_setup_fit_constraints(double*** row_table, double*** column_table, const M_RAIL_INFO* info,
                                 CNSTR_FIT_INFO* problem) {
    if (!row_table || !column_table || !info || !problem || !problem->cnstr_data || !problem->bndry_crvs ||
        !problem->layout || !problem->bndry_crvs->crvs[0] || !problem->bndry_crvs->crvs[1])
        return RDEBUG_REFUSE(-2, __func__, "null argument or no curve sub-record");
    const int version = Version();
    const double tol = EQ_ask_number_tolerance();
    const int nr = info->row_count, nc = info->column_count;
    const BNDRY_CURVE_INFO* bc = problem->bndry_crvs;
    BCURVE_DATA** cols = bc->crvs[0];
    BCURVE_DATA** rows = bc->crvs[1];
    const double* u = bc->crv_params[0];  // column positions
    const double* v = bc->crv_params[1];  // row positions
    const int Pr = problem->layout->num_poles_u, Pc = problem->layout->num_poles_v;
    const std::int32_t* order = info->side_continuity;
    Lists L;

    // 1. The curves kept, as iso-curves at their positions.
    for (int d = 0; d < 2; ++d)
        for (int k = 0; k < bc->num_crvs[d]; ++k)
            if (bc->crv_codes[d][k] == 1) {
                L.iso_params[d].push_back(bc->crv_params[d][k]);
                L.iso_curves[d].push_back(FFU_copy_a_BCURVE_DATA(bc->crvs[d][k]));
            }
    Lists* cleanup = &L;
    auto fail = [&](const char* what) {
        for (auto& curves : cleanup->iso_curves)
            for (BCURVE_DATA* c : curves) ev0952(c);
        return RDEBUG_REFUSE(-2, "M_RAIL_setup_fit_constraints", "%s", what);
    };

    // 2. Corner poles at the mean of the two curve ends meeting there.
    struct Corner {
        int i, j;
        BCURVE_DATA* column;
        bool column_end;
        BCURVE_DATA* row;
        bool row_end;
    } const corners[4] = {{0, 0, cols[0], false, rows[0], false},
                          {0, Pc - 1, cols[0], true, rows[nr - 1], false},
                          {Pr - 1, 0, cols[nc - 1], false, rows[0], true},
                          {Pr - 1, Pc - 1, cols[nc - 1], true, rows[nr - 1], true}};
    for (const Corner& c : corners) {
        double a[3], b[3];
        if (!EvalAt(c.column, c.column_end ? RangeEnd(c.column) : RangeStart(c.column), 0, a, nullptr) ||
            !EvalAt(c.row, c.row_end ? RangeEnd(c.row) : RangeStart(c.row), 0, b, nullptr))
            return fail("corner not evaluated");
        L.fixed_i.push_back(c.i), L.fixed_j.push_back(c.j);
        const double m[3] = {0.5 * (a[0] + b[0]), 0.5 * (a[1] + b[1]), 0.5 * (a[2] + b[2])};
        Push3(L.fixed, m);
    }

    // 3. Points: the ends of the interior curves, then every interior crossing
    // (the mean of the column's and the row's point there).
    auto point = [&](BCURVE_DATA* c, double t, double pu, double pv) {
        double p[3];
        if (!EvalAt(c, t, 0, p, nullptr)) return false;
        L.pnt_u.push_back(pu), L.pnt_v.push_back(pv);
        Push3(L.pnt, p);
        return true;
    };
    for (int j = 1; j < nc - 1; ++j)
        if (!point(cols[j], RangeStart(cols[j]), u[j], v[0]) || !point(cols[j], RangeEnd(cols[j]), u[j], v[nr - 1]))
            return fail("interior column end not evaluated");
    for (int i = 1; i < nr - 1; ++i)
        if (!point(rows[i], RangeStart(rows[i]), u[0], v[i]) || !point(rows[i], RangeEnd(rows[i]), u[nc - 1], v[i]))
            return fail("interior row end not evaluated");
    for (int j = 1; j < nc - 1; ++j)
        for (int i = 1; i < nr - 1; ++i) {
            double a[3], b[3];
            if (!EvalAt(cols[j], column_table[j][i][2], 0, a, nullptr) ||
                !EvalAt(rows[i], row_table[i][j][2], 0, b, nullptr))
                return fail("crossing not evaluated");
            const double m[3] = {0.5 * (a[0] + b[0]), 0.5 * (a[1] + b[1]), 0.5 * (a[2] + b[2])};
            L.pnt_u.push_back(u[j]), L.pnt_v.push_back(v[i]);
            Push3(L.pnt, m);
        }

    // 4. Tangent planes of the walls. The boundary points of a side with a
    // wall carry the wall's unit normal in rows 3 .. 5; the fit holds the
    // surface's tangent plane to it (both derivatives normal to it).
    // Data of a boundary crossing: the side's own point where the side has an
    // order, else at its corners the point of the crossing side.
    auto normal_at = [&](int side, int index, double out[3]) {
        auto take = [&](int s, int k) {
            const DATA_PNT_LINK_LIST* n = M_RAIL_bndry_crossing_node(info, s, k);
            if (!n || !n->pnt || n->pnt->num_coords < 6) return false;
            for (int c = 0; c < 3; ++c) out[c] = n->pnt->coords[3 + c][0];
            return out[0] != 0.0 || out[1] != 0.0 || out[2] != 0.0;
        };
        const int last = side % 2 == 0 ? nr - 1 : nc - 1;  // crossings along the side
        if (order[side] > 0) return take(side, index);
        if (index != 0 && index != last) return false;
        // At a corner: the meeting side's end (rows' sides meet sides 0 and 2, columns' sides 1 and 3).
        const int meeting = side % 2 == 1 ? (index == 0 ? 0 : 2) : (index == 0 ? 1 : 3);
        const int other_last = meeting % 2 == 0 ? nr - 1 : nc - 1;
        return order[meeting] > 0 && take(meeting, side == 1 || side == 0 ? 0 : other_last);
    };
    auto add_normal = [&](double pu, double pv, const double n[3]) {
        L.normal_u.push_back(pu), L.normal_v.push_back(pv);
        Push3(L.normal, n);
    };
    // a. Corners (start, start), (end, start), (end, end), (start, end), from row 0 and row nr - 1.
    struct CornerTangent {
        int side, index;
        double pu, pv;
        int meets_a, meets_b;
    } const tangents[4] = {{1, 0, u[0], v[0], 0, 1},
                           {1, nc - 1, u[nc - 1], v[0], 2, 1},
                           {3, nc - 1, u[nc - 1], v[nr - 1], 2, 3},
                           {3, 0, u[0], v[nr - 1], 0, 3}};
    for (const CornerTangent& t : tangents) {
        double n[3];
        if ((order[t.meets_a] > 0 || order[t.meets_b] > 0) && normal_at(t.side, t.index, n)) add_normal(t.pu, t.pv, n);
    }
    // b. Interior curve ends that missed their continuity, or met it with a
    // degenerate end derivative.
    if (version < kNoEndTangentVersion) {
        auto degenerate = [&](BCURVE_DATA* c, bool at_end) {
            double p[3], d[3];
            if (!EvalAt(c, at_end ? RangeEnd(c) : RangeStart(c), 1, p, d)) return false;
            if (version < kLengthDegeneracyVersion) return std::fabs(d[2]) <= tol;  // the older test
            return d[0] * d[0] + d[1] * d[1] + d[2] * d[2] <= tol * tol;
        };
        for (int dir = 0; dir < 2; ++dir) {
            const bool columns = dir == 0;
            const int n = columns ? nc : nr;
            for (int k = 1; k < n - 1; ++k) {
                const std::int32_t* flags = bc->end_flags[dir][k];
                for (int e = 0; e < 2; ++e) {
                    // Columns end on rows 0 / nr - 1 (sides 1 / 3), rows on sides 0 / 2.
                    const int side = columns ? (e == 0 ? 1 : 3) : (e == 0 ? 0 : 2);
                    BCURVE_DATA* c = bc->crvs[dir][k];
                    const bool wanted = flags[e] == 0 || (flags[e] == 1 && order[side] > 0 && degenerate(c, e == 1));
                    double nrm[3];
                    if (!wanted || !normal_at(side, k, nrm)) continue;
                    if (columns)
                        add_normal(u[k], e == 0 ? v[0] : v[nr - 1], nrm);
                    else
                        add_normal(e == 0 ? u[0] : u[nc - 1], v[k], nrm);
                }
            }
        }
    }

    // 5. End derivatives of flagged curves, where the direction has poles to
    // spare. A curve's derivative is along its own parameter; its map (own
    // parameter over the common one) turns it into the surface's.
    for (int dir = 0; dir < 2; ++dir) {
        const bool columns = dir == 0;
        const int n = columns ? nc : nr, across = columns ? nr : nc;
        const int poles = columns ? Pc : Pr;
        if (poles <= across + 1) continue;
        BCURVE_DATA** maps = columns ? info->column_maps : info->row_maps;
        for (int k = 0; k < n; ++k) {
            if (bc->crv_codes[dir][k] != 0) continue;
            const int own = columns ? (k == 0 ? 0 : k == n - 1 ? 2 : -1) : (k == 0 ? 1 : k == n - 1 ? 3 : -1);
            for (int e = 0; e < 2; ++e) {
                const int side = columns ? (e == 0 ? 1 : 3) : (e == 0 ? 0 : 2);
                const bool met = order[side] > 0 && bc->end_flags[dir][k][e] == 1;
                const bool free_end = version > kFreeEndDerivativeVersion && own >= 0 && order[side] == 0 &&
                                      order[own] == 0;
                if (!met && !free_end) continue;
                BCURVE_DATA* c = bc->crvs[dir][k];
                double p[3], d[3];
                if (!EvalAt(c, e == 1 ? RangeEnd(c) : RangeStart(c), 1, p, d))
                    return fail("end derivative not evaluated");
                const double slope = MapSlope(maps ? maps[k] : nullptr, e == 1);
                for (double& x : d) x *= slope;
                L.deriv_kind.push_back(columns ? 1 : 0);
                L.deriv_u.push_back(columns ? u[k] : (e == 0 ? u[0] : u[nc - 1]));
                L.deriv_v.push_back(columns ? (e == 0 ? v[0] : v[nr - 1]) : v[k]);
                Push3(L.deriv, d);
            }
        }
    }
    Store(L, problem->cnstr_data);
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
    problem->layout = Zeroed<SRF_LAYOUT_INFO>();
    problem->fit_data = Zeroed<FIT_DATA_INFO>();
    problem->weights = Zeroed<FIT_WEIGHT_INFO>();
    problem->fun_info = Zeroed<CNSTR_FIT_FUN_INFO>();
    problem->discont_info = Zeroed<CNSTR_FIT_DISCONT_INFO>();
    problem->bndry_data = Zeroed<BNDRY_DATA_INFO>();
    problem->cnstr_data = Zeroed<FIT_CNSTR_DATA_INFO>();
    problem->bndry_crvs = Zeroed<BNDRY_CURVE_INFO>();
    problem->extra = Zeroed<M_RAIL_SPLIT_INFO>();
    if (int s = M_RAIL_setup_fit_knots(flag_words, degrees, pole_counts, knot_counts, knot_vectors, problem)) return s;
    if (int s = M_RAIL_setup_fit_bndry_points(info, problem)) return s;
    if (int s = M_RAIL_setup_fit_crv_info(row_copies, row_flags, column_copies, column_flags, info, problem)) return s;
    if (int s = M_RAIL_setup_fit_constraints(row_table, column_table, info, problem)) return s;
    M_RAIL_init_fit_weights(problem);
    M_RAIL_init_fit_functions(problem);
    return 0;
}
