// The constrained surface-fit problem of the mesh rebuild's curve network
// (see surfaces/network_fit.h).
#include "surfaces/network_fit.h"

#include <cmath>
#include <algorithm>
#include <cstring>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/memory.h"
#include "calculus/fitting.h"
#include "calculus/bspline.h"
#include "calculus/evaluator.h"
#include "numera/tol.h"
#include "numerics/cnstr_fit.h"
#include "numerics/ffm_records.h"
#include "numerics/ffu_records.h"
#include "numerics/ffu_sampling.h"
#include "numerics/rebuild.h"
#include "numerics/rebuild_bndry.h"
#include "owners.h"
#include "surfaces/mesh_rebuild.h"
#include "surfaces/network_rebuild.h"

namespace {

using Orvo::Surfaces::HandlePtr;
using Orvo::Surfaces::PointsPtr;
using Orvo::Surfaces::SurfacePtr;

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
void PutNode(const DATA_PNT_LINK_LIST* node, double u, double v, const M_RAIL_INFO* info, DATA_POINT_INFO* set, int k) {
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

// The samples of an interior curve without their ends, into points k ... of
// a 24 x 5 set: a column's at u = its position and v = the sample's unified
// parameter, a row's at u = the sample's fit parameter and v = its position.
// The number of points written.
int PutSamples(const DATA_POINT_INFO* s, bool column, double position, const M_RAIL_INFO* info, DATA_POINT_INFO* set,
               int k) {
    const int first = k;
    for (int p = 1; p < s->num_points - 1; ++p, ++k) {
        for (int c = 0; c < 3; ++c) set->coords[c][k] = s->coords[c][p];
        set->coords[21][k] = info->g0_tolerance;
        set->coords[22][k] = info->g1_tolerance;
        set->coords[23][k] = info->g2_tolerance;
        set->params[0][k] = column ? position : s->params[0][p];
        set->params[1][k] = column ? s->params[1][p] : position;
        set->params[2][k] = s->num_params > 2 ? s->params[2][p] : s->params[0][p];
    }
    return k - first;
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
        bc->num_crvs[d] = n;
        bc->crvs[d] = HostArray<BCURVE_DATA*>(n);
        bc->crv_params[d] = HostArray<double>(n);
        bc->crv_codes[d] = HostArray<std::int32_t>(n);
        bc->end_flags[d] = HostArray<std::int32_t*>(n);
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

// --- Refit of the flagged curves ---------------------------------------------------

int M_RAIL_param_bndry_points(int point_count, BCURVE_DATA* map, DATA_PNT_LINK_LIST* list, int* interior_count,
                              double** interior_params) {
    constexpr const char* kCall = "M_RAIL_param_bndry_points";
    if (!list || !interior_count || !interior_params) return RDEBUG_REFUSE(-2, kCall, "null list or output");
    const int n = NodeCount(list);
    if (n != point_count) return RDEBUG_REFUSE(-2, kCall, "%d points listed, %d counted", n, point_count);
    std::vector<DATA_PNT_LINK_LIST*> nodes;
    for (DATA_PNT_LINK_LIST* node = list; node; node = node->next) nodes.push_back(node);
    std::vector<double> fit(n);
    if (map && map->order > 2) {
        std::vector<double> own(n);
        for (int k = 0; k < n; ++k) own[k] = nodes[k]->pnt->params[2][0];
        if (int s = M_RAIL_locate_on_map(map, n, own.data(), fit.data())) return s;
    } else if (map) {
        for (int k = 0; k < n; ++k) fit[k] = nodes[k]->pnt->params[2][0];
    } else {
        PointsPtr chord(FFU_construct_data_point_info(3, 1, n));
        for (int k = 0; k < n; ++k)
            for (int c = 0; c < 3; ++c) chord->coords[c][k] = nodes[k]->pnt->coords[c][0];
        const double unit[2] = {0.0, 1.0};
        if (int s = FFU_get_PNT_data_parameters(unit, 0, chord.get())) return s;
        for (int k = 0; k < n; ++k) fit[k] = chord->params[0][k];
    }
    std::vector<double> crossings;
    for (int k = 0; k < n; ++k) {
        nodes[k]->par = fit[k];
        if (nodes[k]->kind == 1) crossings.push_back(fit[k]);
    }
    const int count = static_cast<int>(crossings.size());
    if (*interior_count < 1)
        *interior_count = count;
    else if (count != *interior_count)
        return RDEBUG_REFUSE(-2, kCall, "%d crossings on a side of %d interior curves", count, *interior_count);
    if (!*interior_params && count > 0) *interior_params = Host(crossings);
    return 0;
}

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

// Points `keep` of a set, in a new 24 x 5 set (null for none).
DATA_POINT_INFO* Subset(const DATA_POINT_INFO* from, const std::vector<int>& keep) {
    if (keep.empty()) return nullptr;
    DATA_POINT_INFO* out = FFU_construct_data_point_info(kRows, kParams, static_cast<int>(keep.size()));
    for (std::size_t k = 0; k < keep.size(); ++k) CopyPoint(from, keep[k], out, static_cast<int>(k));
    return out;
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
    out->layout = Zeroed<SRF_LAYOUT_INFO>();
    out->fit_data = Zeroed<FIT_DATA_INFO>();
    out->weights = Zeroed<FIT_WEIGHT_INFO>();
    out->fun_info = Zeroed<CNSTR_FIT_FUN_INFO>();
    out->discont_info = Zeroed<CNSTR_FIT_DISCONT_INFO>();
    out->bndry_data = Zeroed<BNDRY_DATA_INFO>();
    out->cnstr_data = Zeroed<FIT_CNSTR_DATA_INFO>();
    out->bndry_crvs = Zeroed<BNDRY_CURVE_INFO>();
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
    bc.num_crvs[own] = n;
    bc.crvs[own] = HostArray<BCURVE_DATA*>(n);
    bc.crv_params[own] = HostArray<double>(n);
    bc.crv_codes[own] = HostArray<std::int32_t>(n);
    bc.end_flags[own] = HostArray<std::int32_t*>(n);
    std::vector<double> ends[2] = {std::vector<double>(3 * n), std::vector<double>(3 * n)};
    for (int k = 0; k < n; ++k) {
        BCURVE_DATA* c = pc.crvs[own][k];
        bc.crvs[own][k] = FFU_copy_a_BCURVE_DATA(c);
        bc.crv_params[own][k] = pos[k];
        bc.crv_codes[own][k] = pc.crv_codes[own][k];
        bc.end_flags[own][k] = HostArray<std::int32_t>(2);
        bc.end_flags[own][k][0] = pc.end_flags[own][k][0];
        bc.end_flags[own][k][1] = pc.end_flags[own][k][1];
        if (!EvalAt(c, RangeStart(c), 0, &ends[0][3 * k], nullptr) ||
            !EvalAt(c, RangeEnd(c), 0, &ends[1][3 * k], nullptr))
            return RDEBUG_REFUSE(-2, "M_RAIL_split_cnstr_fit_info", "curve %d not evaluated", k);
    }
    bc.num_crvs[across] = 2;
    bc.crvs[across] = HostArray<BCURVE_DATA*>(2);
    bc.crv_params[across] = HostArray<double>(2);
    bc.crv_codes[across] = HostArray<std::int32_t>(2);
    bc.end_flags[across] = HostArray<std::int32_t*>(2);
    for (int e = 0; e < 2; ++e) {
        if (int s = M_RAIL_make_polyline_crv(n, ends[e].data(), pos, &bc.crvs[across][e])) return s;
        bc.crv_params[across][e] = e == 0 ? pos_across[0] : pos_across[m - 1];
        bc.crv_codes[across][e] = 1;
        bc.end_flags[across][e] = HostArray<std::int32_t>(2);
        const int parent_index = e == 0 ? 0 : m - 1;
        bc.end_flags[across][e][0] = pc.end_flags[across][parent_index][0];
        bc.end_flags[across][e][1] = pc.end_flags[across][parent_index][1];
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

void FreeProblem(CNSTR_FIT_INFO*& p) {
    if (!p) return;
    CNSTR_FIT_destruct_cnstr_fit_info(p);
    SM_free(p);
    p = nullptr;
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

int M_RAIL_extract_net_crvs(BSURF_DATA* const surfaces[2], int split_mode, BCURVE_DATA** row_copies,
                            BCURVE_DATA** column_copies, M_RAIL_INFO* info) {
    (void)split_mode;  // both split problems give curves of the same kind
    if (!surfaces || !row_copies || !column_copies || !info || info->row_count < 2 || info->column_count < 2)
        return RDEBUG_REFUSE(-2, __func__, "null argument");
    for (int dir = 0; dir < 2; ++dir) {
        const bool columns = dir == 0;
        const int n = columns ? info->column_count : info->row_count;
        BSURF_DATA* surface = surfaces[dir];
        BCURVE_DATA** copies = columns ? column_copies : row_copies;
        BCURVE_DATA**& interior = columns ? info->interior_columns : info->interior_rows;
        double*& params = columns ? info->interior_column_params : info->interior_row_params;
        const int sides[2] = {columns ? 0 : 1, columns ? 2 : 3};
        if (!interior && n > 2) interior = HostArray<BCURVE_DATA*>(n - 2);
        std::vector<BCURVE_DATA*> made(n, nullptr);
        // The interior parameters of the boundary information are the
        // curves' positions in both directions, kept curves included: the
        // base surface skins across them.
        const SRF_BNDRY_INFO* b = info->boundary_info;
        const double* from = b ? (columns ? b->interior_col_params : b->interior_row_params) : nullptr;
        if (n > 2 && !from && surface)
            return RDEBUG_REFUSE(-2, __func__, "no interior parameters in direction %d", dir);
        if (n > 2 && from) {
            if (!params) params = HostArray<double>(n - 2);
            std::memcpy(params, from, sizeof(double) * (n - 2));
        }
        if (surface) {
            // Columns are the iso-curves of constant u (direction 1), rows of constant v.
            const int iso = columns ? 1 : 2;
            const double* knots = columns ? surface->knots_u : surface->knots_v;
            const int count = columns ? surface->num_knots_u : surface->num_knots_v;
            made[0] = em0918(surface, iso, knots[0]);
            made[n - 1] = em0918(surface, iso, knots[count - 1]);
            for (int k = 1; k < n - 1; ++k) made[k] = em0918(surface, iso, params[k - 1]);
        } else {
            for (int k = 0; k < n; ++k) made[k] = copies[k] ? FFU_copy_a_BCURVE_DATA(copies[k]) : nullptr;
        }
        for (BCURVE_DATA* c : made)
            if (!c) {
                for (BCURVE_DATA* x : made) ev0952(x);
                return RDEBUG_REFUSE(-2, __func__, "a curve of direction %d not made", dir);
            }
        for (int e = 0; e < 2; ++e) {
            ev0952(info->final_boundaries[sides[e]]);
            info->final_boundaries[sides[e]] = made[e == 0 ? 0 : n - 1];
        }
        for (int k = 1; k < n - 1; ++k) {
            ev0952(interior[k - 1]);
            interior[k - 1] = made[k];
        }
    }
    return 0;
}

int M_RAIL_refit_flagged_crvs(int degrees[2], int pole_counts[2], int knot_counts[2], double* knot_vectors[2],
                              BCURVE_DATA** row_copies, int (*row_flags)[2], double*** row_table,
                              BCURVE_DATA** column_copies, int (*column_flags)[2], double*** column_table,
                              M_RAIL_INFO* info) {
    constexpr const char* kCall = "M_RAIL_refit_flagged_crvs";
    if (!degrees || !pole_counts || !knot_counts || !knot_vectors || !row_copies || !column_copies || !info ||
        !info->boundary_info || !info->settings || !row_copies[0] || !column_copies[0])
        return RDEBUG_REFUSE(-2, kCall, "null argument");
    const int nr = info->row_count, nc = info->column_count;
    const std::int32_t* order = info->side_continuity;
    const int g2 = (order[0] > 1 || order[1] > 1 || order[2] > 1 || order[3] > 1) ? 1 : 0;

    // Fit parameters of the boundary points; the crossings give the interior positions.
    SRF_BNDRY_INFO* b = info->boundary_info;
    BCURVE_DATA* side_maps[4] = {
        info->column_maps ? info->column_maps[0] : nullptr, info->row_maps ? info->row_maps[0] : nullptr,
        info->column_maps ? info->column_maps[nc - 1] : nullptr, info->row_maps ? info->row_maps[nr - 1] : nullptr};
    for (int side = 0; side < 4; ++side) {
        const bool columns_side = side % 2 == 0;  // runs along v, crossed by the rows
        int* count = columns_side ? &b->num_interior_rows : &b->num_interior_cols;
        double** params = columns_side ? &b->interior_row_params : &b->interior_col_params;
        const int points = b->list_lengths ? b->list_lengths[side] : 0;
        if (M_RAIL_param_bndry_points(points, side_maps[side], b->pnt_lists[side], count, params) != 0) return -2;
    }

    const int flag_words[2] = {row_copies[0]->closure, column_copies[0]->closure};
    CNSTR_FIT_INFO* problem = Zeroed<CNSTR_FIT_INFO>();
    struct Release {
        CNSTR_FIT_INFO*& p;
        ~Release() {
            if (!p) return;
            if (auto* s = static_cast<M_RAIL_SPLIT_INFO*>(p->extra)) {
                FreeProblem(s->columns);
                FreeProblem(s->rows);
            }
            FreeProblem(p);
        }
    } release{problem};
    if (int s = M_RAIL_setup_cnstr_fit_info(flag_words, degrees, pole_counts, knot_counts, knot_vectors, row_copies,
                                            row_flags, row_table, column_copies, column_flags, column_table, info,
                                            problem))
        return s;
    if (int s = M_RAIL_split_cnstr_fit_info(problem)) return s;
    auto* split = static_cast<M_RAIL_SPLIT_INFO*>(problem->extra);

    const REBUILD_data_s& settings = *info->settings;
    bool flagged[2] = {false, false};  // columns, rows
    for (int j = 0; j < nc; ++j) flagged[0] = flagged[0] || (info->column_rebuild && info->column_rebuild[j]);
    for (int i = 0; i < nr; ++i) flagged[1] = flagged[1] || (info->row_rebuild && info->row_rebuild[i]);

    SurfacePtr fitted[2];
    for (int own = 0; own < 2; ++own) {
        if (!flagged[own]) continue;
        CNSTR_FIT_INFO* p = own == 0 ? split->columns : split->rows;
        const bool columns = own == 0;
        const int n = columns ? nc : nr;
        const unsigned char* rebuild = columns ? info->column_rebuild : info->row_rebuild;
        DATA_POINT_INFO** samples = columns ? info->interior_column_samples : info->interior_row_samples;
        // The sets along the own curves: the boundary slot, the flagged
        // curves' samples (parameter 0 along the curve), the other slot; the
        // sets across: the split problem's slots there (on the polylines).
        const int own_slots[2] = {columns ? 0 : 2, columns ? 1 : 3};
        const int across_slots[2] = {columns ? 2 : 0, columns ? 3 : 1};
        const int along = columns ? 1 : 0;  // the parameter running along an own curve
        std::vector<PointsPtr> owned;
        std::vector<DATA_POINT_INFO*> lists[2];
        auto copy_with_along = [&](const DATA_POINT_INFO* from, int which) {
            std::vector<int> all;
            for (int k = 0; k < from->num_points; ++k) all.push_back(k);
            DATA_POINT_INFO* c = Subset(from, all);
            for (int k = 0; k < c->num_points; ++k) c->params[0][k] = c->params[which][k];
            owned.emplace_back(c);
            return c;
        };
        const std::vector<double> positions(p->bndry_crvs->crv_params[own], p->bndry_crvs->crv_params[own] + n);
        lists[own].push_back(copy_with_along(p->bndry_data->bndry_points[own_slots[0]], along));
        for (int k = 1; k < n - 1; ++k) {
            if (!rebuild || !rebuild[k] || !samples || !samples[k - 1]) continue;
            const DATA_POINT_INFO* s = samples[k - 1];
            DATA_POINT_INFO* set = FFU_construct_data_point_info(kRows, kParams, s->num_points);
            owned.emplace_back(set);
            for (int q = 0; q < s->num_points; ++q) {
                for (int c = 0; c < 3; ++c) set->coords[c][q] = s->coords[c][q];
                set->coords[21][q] = info->g0_tolerance;
                set->coords[22][q] = info->g1_tolerance;
                set->coords[23][q] = info->g2_tolerance;
                set->params[own == 0 ? 0 : 1][q] = positions[k];
                set->params[along][q] = s->params[1][q];
                set->params[2][q] = s->params[2][q];
            }
            for (int q = 0; q < s->num_points; ++q) set->params[0][q] = s->params[1][q];
            lists[own].push_back(set);
        }
        lists[own].push_back(copy_with_along(p->bndry_data->bndry_points[own_slots[1]], along));
        for (int slot : across_slots)
            lists[1 - own].push_back(copy_with_along(p->bndry_data->bndry_points[slot], 1 - along));

        const int mode2 = columns ? settings.column_degree_mode == 2 : settings.row_degree_mode == 2;
        const int max_degree = columns ? settings.max_column_degree : settings.max_row_degree;
        const int max_spans = columns ? settings.max_column_segments : settings.max_row_segments;
        // Direction 0 of the sets belongs to the u-constant curves (the columns), fitted along v.
        const int raise[2] = {own == 0 ? 0 : mode2, own == 0 ? mode2 : 0};
        const int degree[2] = {own == 0 ? 1 : max_degree, own == 0 ? max_degree : 1};
        const int spans[2] = {own == 0 ? n - 1 : max_spans, own == 0 ? max_spans : n - 1};
        const int n_sets[2] = {static_cast<int>(lists[0].size()), static_cast<int>(lists[1].size())};
        DATA_POINT_INFO** sets[2] = {lists[0].data(), lists[1].data()};
        BSURF_DATA* out = nullptr;
        const int status = REBUILD_rebuild_by_cnstr_srf_fit(p, n_sets, sets, raise, degree, spans, g2, &out);
        fitted[own].reset(out);
        if (status == REBUILD_TARGETS_UNMET && out) {
            info->fit_warning = 1;
            M_RAIL_update_max_error(out, p->discont_info, p->bndry_data->continuity, info);
        } else if (status != 0) {
            return status;
        } else if (!out) {
            return RDEBUG_REFUSE(-2, kCall, "no surface from the fit of direction %d", own);
        }
    }
    BSURF_DATA* const pair[2] = {fitted[0].get(), fitted[1].get()};
    return M_RAIL_extract_net_crvs(pair, split->mode, row_copies, column_copies, info);
}
