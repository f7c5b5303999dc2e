// Preprocessing of the mesh rebuild's curve network: trimming, orientation,
// corner gaps, crossing tables and the final snap of curve ends (see
// surfaces/network_prep.h).
#include "surfaces/network_prep.h"

#include <array>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/memory.h"
#include "calculus/bspline.h"
#include "calculus/fitting.h"
#include "calculus/intersect.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "numerics/ffu_records.h"
#include "numerics/rebuild_bndry.h"
#include "owners.h"
#include "surfaces/mesh_rebuild.h"
#include "surfaces/network_rebuild.h"

namespace {

using Orvo::Math::Distance;
using Orvo::Math::Dot;
using Orvo::Math::Norm;
using Orvo::Surfaces::CurvePtr;
using Orvo::Surfaces::HandlePtr;

// Parameters this share of a range from an end are that end.
constexpr double kEndSnap = 1e-6;

void Range(const BCURVE_DATA* c, double& a, double& b) {
    double r[2];
    BCEV_ask_range(c, r);
    a = r[0];
    b = r[1];
}

// Point (and first derivative) at the start (start true) or end of the range.
bool EndValues(BCURVE_DATA* c, bool start, double out[6], int nderiv = 0) {
    double a, b;
    Range(c, a, b);
    return BCEV_evaluate(c, start ? a : b, nderiv, out) == 0;
}

// Pole i's position.
void PolePoint(const BCURVE_DATA* c, int i, double p[3]) {
    const double* q = c->poles + 4 * i;
    for (int k = 0; k < 3; ++k) p[k] = q[k] / q[3];
}

// Moves pole i to the position p, keeping its weight.
void MovePole(BCURVE_DATA* c, int i, const double p[3]) {
    double* q = c->poles + 4 * i;
    for (int k = 0; k < 3; ++k) q[k] = p[k] * q[3];
    c->span_cache = -1;
}

bool Reverse(BCURVE_DATA* c) { return bc_rev_dir(c) == 0; }

// Closest point of `point` on the curve (whole range, no extension).
bool ClosestOn(BCURVE_DATA* c, const double point[3], double closest[3]) {
    HandlePtr h(ev09p1(c));
    double t;
    return h && em015a(point, h.get(), 0, 0.0, 0, &t, closest) > 0;
}

// Applies a crossing's gap to the work record's tolerances: 222 beyond the
// intersection tolerance; otherwise a gap beyond the G0 tolerance or the
// interior gap raises that value to the intersection tolerance.
int GaugeCrossing(double gap, M_RAIL_INFO* info) {
    if (gap > info->intersection_tolerance) return 222;
    if (gap > info->g0_tolerance) info->g0_tolerance = info->intersection_tolerance;
    if (gap > info->interior_gap) info->interior_gap = info->intersection_tolerance;
    return 0;
}

// Parameter on `curve` at its closest approach to `other`, with the gap.
int Crossing(BCURVE_DATA* curve, BCURVE_DATA* other, double* t, double* gap) {
    HandlePtr hc(ev09p1(curve)), ho(ev09p1(other));
    double pair[2];
    if (!hc || !ho || em0155b(ho.get(), hc.get(), pair, gap) != 0) return -2;
    *t = pair[1];
    return 0;
}

// Cuts each curve of one family to its span between the first and last curve
// of the other (or from the crossing with a single one on, oriented like the
// family's first curve).
int TrimFamily(BCURVE_DATA** curves, int n, BCURVE_DATA** others, int m, M_RAIL_INFO* info) {
    double reference[3] = {0, 0, 0};
    for (int i = 0; i < n; ++i) {
        double t0, t1, gap, a;
        int status = Crossing(curves[i], others[0], &t0, &gap);
        if (status != 0) return RDEBUG_REFUSE(status, "M_RAIL_trim_crvs_to_net", "no closest approach of curve %d", i);
        if ((status = GaugeCrossing(gap, info)) != 0) return status;
        Range(curves[i], a, t1);
        int reverse = 0;
        if (m >= 2) {
            status = Crossing(curves[i], others[m - 1], &t1, &gap);
            if (status != 0) return status;
            if ((status = GaugeCrossing(gap, info)) != 0) return status;
        } else {
            double value[6];
            if (BCEV_evaluate(curves[i], t0, 1, value) != 0) return -2;
            if (i == 0)
                for (int k = 0; k < 3; ++k) reference[k] = value[3 + k];
            else
                reverse = Dot(value + 3, reference) < 0.0 ? 1 : 0;
        }
        const double pair[2] = {t0, t1};
        if ((status = M_RAIL_trim_crv_to_span(pair, reverse, &curves[i])) != 0) return status;
        // The rebuild works on [0, 1]: a curve's parameter is the fraction of its
        // range that the call-backs and maps of the rebuild read.
        if (BCEV_reparameterise(curves[i], 0.0, 1.0) != 0)
            return RDEBUG_REFUSE(-2, "M_RAIL_trim_crvs_to_net", "curve %d not mapped onto [0, 1]", i);
    }
    return 0;
}

}  // namespace

int M_RAIL_trim_crv_to_span(const double pair[2], int reverse, BCURVE_DATA** curve) {
    constexpr const char* kCall = "M_RAIL_trim_crv_to_span";
    if (!pair || !curve || !*curve) return RDEBUG_REFUSE(-2, kCall, "null pair or curve");
    double a, b;
    Range(*curve, a, b);
    const double s = (b - a) * kEndSnap;
    double t0 = std::fmin(pair[0], pair[1]), t1 = std::fmax(pair[0], pair[1]);
    if (!(t0 >= a - s && t1 <= b + s))
        return RDEBUG_REFUSE(-2, kCall, "pair %g, %g outside the range [%g, %g]", pair[0], pair[1], a, b);
    for (double* t : {&t0, &t1}) {
        if (std::fabs(*t - a) < s)
            *t = a;
        else if (std::fabs(*t - b) < s)
            *t = b;
    }
    if (t1 > t0 && (t0 > a || t1 < b) && !(reverse && t0 <= a)) {
        // A reversed curve keeps the piece before the crossing and turns it round.
        const double piece_range[2] = {reverse ? a : t0, reverse ? t0 : t1};
        BCURVE_DATA* piece = em0941(*curve, piece_range);
        if (!piece) return RDEBUG_REFUSE(-2, kCall, "no piece [%g, %g]", piece_range[0], piece_range[1]);
        if (reverse && !Reverse(piece)) {
            ev0952(piece);
            return -2;
        }
        ev0952(*curve);
        *curve = piece;
    } else if (reverse && !Reverse(*curve)) {
        return -2;
    }
    return 0;
}

int M_RAIL_trim_crvs_to_net(BCURVE_DATA** rows, int nr, BCURVE_DATA** columns, int nc, M_RAIL_INFO* info) {
    if (!rows || !columns || !info || nr < 1 || nc < 1)
        return RDEBUG_REFUSE(-2, "M_RAIL_trim_crvs_to_net", "null arrays or record, %d rows, %d columns", nr, nc);
    for (int i = 0; i < nr; ++i)
        if (!rows[i]) return RDEBUG_REFUSE(-2, "M_RAIL_trim_crvs_to_net", "row %d missing", i);
    for (int j = 0; j < nc; ++j)
        if (!columns[j]) return RDEBUG_REFUSE(-2, "M_RAIL_trim_crvs_to_net", "column %d missing", j);
    const int status = TrimFamily(rows, nr, columns, nc, info);
    return status != 0 ? status : TrimFamily(columns, nc, rows, nr, info);
}

int M_RAIL_orient_crv_net(BCURVE_DATA** rows, int nr, BCURVE_DATA** columns, int nc, double g0_tolerance) {
    constexpr const char* kCall = "M_RAIL_orient_crv_net";
    if (!rows || !columns || nr < 2 || nc < 2) return RDEBUG_REFUSE(-2, kCall, "%d rows, %d columns", nr, nc);
    BCURVE_DATA *A = columns[0], *B = rows[0], *C = rows[nr - 1], *D = columns[nc - 1];
    auto meet = [&](BCURVE_DATA* p, bool p_start, BCURVE_DATA* q, bool q_start) {
        double x[3], y[3];
        return EndValues(p, p_start, x) && EndValues(q, q_start, y) && Distance(x, y) <= g0_tolerance;
    };
    if (!meet(A, true, B, true)) {
        if (meet(A, true, B, false)) {
            if (!Reverse(B)) return -2;
        } else if (meet(A, false, B, false)) {
            if (!Reverse(A) || !Reverse(B)) return -2;
        } else if (!Reverse(A)) {
            return -2;
        }
    }
    if (!meet(B, false, D, true)) {
        if (!meet(B, false, D, false)) return RDEBUG_REFUSE(-2, kCall, "row 0 ends on neither end of the last column");
        if (!Reverse(D)) return -2;
    }
    if (!meet(D, false, C, false)) {
        if (!meet(D, false, C, true))
            return RDEBUG_REFUSE(-2, kCall, "the last column ends on neither end of the last row");
        if (!Reverse(C)) return -2;
    }
    if (!meet(C, true, A, false)) return RDEBUG_REFUSE(-2, kCall, "the boundaries do not close into a loop");
    // Interior curves start on row 0 (columns) or column 0 (rows).
    auto orient_interior = [&](BCURVE_DATA** curves, int n, BCURVE_DATA* start_side) {
        for (int i = 1; i + 1 < n; ++i) {
            double first[3], closest[3];
            if (!EndValues(curves[i], true, first) || !ClosestOn(start_side, first, closest)) return false;
            if (Distance(first, closest) > g0_tolerance && !Reverse(curves[i])) return false;
        }
        return true;
    };
    if (!orient_interior(columns, nc, B) || !orient_interior(rows, nr, A))
        return RDEBUG_REFUSE(-2, kCall, "an interior curve not projected or reversed");
    return 0;
}

void M_RAIL_close_corner_gap(BCURVE_DATA* a, int end_a, BCURVE_DATA* b, int end_b) {
    if (!a || !b) return;
    double va[6], vb[6];
    if (!EndValues(a, end_a == 1, va, 1) || !EndValues(b, end_b == 1, vb, 1)) return;
    const double lt = EQ_ask_length_tolerance();
    const double g[3] = {vb[0] - va[0], vb[1] - va[1], vb[2] - va[2]};
    const double l = Norm(g), la = Norm(va + 3), lb = Norm(vb + 3);
    if (l <= lt || la <= lt || lb <= lt) return;
    // The curve whose end tangent lies more nearly along the gap is changed.
    const double ca = Dot(va + 3, g) / (l * la), cb = Dot(vb + 3, g) / (l * lb);
    double d = std::fabs(cb) - std::fabs(ca);
    int version = 0;
    BSRF_crvfit_qur_vers(&version);
    if (version > 89 && std::fabs(d) <= EQ_ask_number_tolerance()) d = EQ_ask_number_tolerance();
    BCURVE_DATA* c = d > 0 ? b : a;
    const int end = d > 0 ? end_b : end_a;
    const double* target = d > 0 ? va : vb;
    if (c->pole_count < 2) return;
    const int pole = end == 1 ? 0 : c->pole_count - 1;
    const int neighbour = end == 1 ? 1 : c->pole_count - 2;
    double p[3], q[3];
    PolePoint(c, pole, p);
    PolePoint(c, neighbour, q);
    double u[3] = {p[0] - q[0], p[1] - q[1], p[2] - q[2]};
    const double lu = Norm(u);
    if (lu <= lt) return;
    for (double& x : u) x /= lu;
    // Along the end leg by the gap's component on it: outward when the other
    // end lies ahead, inward when the curve overshoots it.
    const double to_target[3] = {target[0] - p[0], target[1] - p[1], target[2] - p[2]};
    const double s = Dot(to_target, u);
    const double moved[3] = {p[0] + s * u[0], p[1] + s * u[1], p[2] + s * u[2]};
    MovePole(c, pole, moved);
}

void M_RAIL_close_corner_gaps(BCURVE_DATA** rows, int nr, BCURVE_DATA** columns, int nc) {
    if (!rows || !columns || nr < 1 || nc < 1) return;
    M_RAIL_close_corner_gap(columns[0], 1, rows[0], 1);
    M_RAIL_close_corner_gap(rows[0], 0, columns[nc - 1], 1);
    M_RAIL_close_corner_gap(columns[nc - 1], 0, rows[nr - 1], 0);
    M_RAIL_close_corner_gap(rows[nr - 1], 1, columns[0], 0);
}

int M_RAIL_check_crv_net(int nr, BCURVE_DATA** rows, int nc, BCURVE_DATA** columns, M_RAIL_INFO* info) {
    int status = M_RAIL_trim_crvs_to_net(rows, nr, columns, nc, info);
    if (status != 0) return status;
    const double lt = EQ_ask_length_tolerance();
    for (BCURVE_DATA** family : {rows, columns}) {
        const int n = family == rows ? nr : nc;
        for (int i = 0; i < n; ++i) {
            HandlePtr h(ev09p1(family[i]));
            double r[2];
            BCEV_ask_range(family[i], r);
            const double length = h ? ev_crv_length(h.get(), r, 0.0) : -1.0;
            if (!(length > lt))
                return RDEBUG_REFUSE(-2, "M_RAIL_check_crv_net", "%s %d of length %g",
                                     family == rows ? "row" : "column", i, length);
        }
    }
    if ((status = M_RAIL_orient_crv_net(rows, nr, columns, nc, info->g0_tolerance)) != 0) return status;
    int version = 0;
    BSRF_crvfit_qur_vers(&version);
    if (version > 61) M_RAIL_close_corner_gaps(rows, nr, columns, nc);
    return 0;
}

int M_RAIL_intersect_crv_family(CALC_CURVE_struct_s** curves, int count, CALC_CURVE_struct_s** others, int other_count,
                                double intersection_tolerance, double* g0_tolerance, double* interior_gap,
                                double*** table) {
    constexpr const char* kCall = "M_RAIL_intersect_crv_family";
    if (!curves || !table || !g0_tolerance || !interior_gap || count < 1 || other_count < 0 ||
        (other_count > 0 && !others))
        return RDEBUG_REFUSE(-2, kCall, "null curves, table or tolerances");
    for (int i = 0; i < count; ++i) {
        double range[2];
        evcrvp(curves[i], range);
        table[i][0][2] = range[0];
        for (int j = 0; j < other_count; ++j) {
            double t[2], gap;
            if (em0155b(curves[i], others[j], t, &gap) != 0)
                return RDEBUG_REFUSE(-2, kCall, "no closest approach of curve %d and other curve %d", i, j);
            if (gap > intersection_tolerance) return 222;
            const bool boundary = i == 0 || i == count - 1;
            if (boundary && gap > *g0_tolerance) *g0_tolerance = intersection_tolerance;
            if (!boundary && gap > *interior_gap) *interior_gap = intersection_tolerance;
            table[i][j + 1][2] = t[0];
        }
        table[i][other_count + 1][2] = range[1];
    }
    return 0;
}

int M_RAIL_snap_crv_ends_to_boundary(M_RAIL_INFO* info) {
    constexpr const char* kCall = "M_RAIL_snap_crv_ends_to_boundary";
    if (!info) return RDEBUG_REFUSE(-2, kCall, "null record");
    BCURVE_DATA* const* side = info->final_boundaries;
    for (int s = 0; s < 4; ++s)
        if (!side[s]) return RDEBUG_REFUSE(-2, kCall, "final side %d missing", s);
    // Corners: the columns' ends onto the rows' ends.
    double p[3];
    const int last0 = side[0]->pole_count - 1, last2 = side[2]->pole_count - 1;
    if (!EndValues(side[1], true, p)) return -2;
    MovePole(side[0], 0, p);
    if (!EndValues(side[3], true, p)) return -2;
    MovePole(side[0], last0, p);
    if (!EndValues(side[1], false, p)) return -2;
    MovePole(side[2], 0, p);
    if (!EndValues(side[3], false, p)) return -2;
    MovePole(side[2], last2, p);
    // Interior curves: their ends onto the boundaries they run between.
    auto snap = [&](int n, BCURVE_DATA** curves, BCURVE_DATA* start_side, BCURVE_DATA* end_side) {
        for (int i = 0; i < n; ++i) {
            BCURVE_DATA* c = curves ? curves[i] : nullptr;
            if (!c) return false;
            double end[3], closest[3];
            if (!EndValues(c, true, end) || !ClosestOn(start_side, end, closest)) return false;
            MovePole(c, 0, closest);
            if (!EndValues(c, false, end) || !ClosestOn(end_side, end, closest)) return false;
            MovePole(c, c->pole_count - 1, closest);
        }
        return true;
    };
    if (!snap(info->interior_column_count, info->interior_columns, side[1], side[3]) ||
        !snap(info->interior_row_count, info->interior_rows, side[0], side[2]))
        return RDEBUG_REFUSE(-2, kCall, "an interior curve end not snapped");
    return 0;
}

int M_RAIL_compute_intersection_params(int nr, BCURVE_DATA** rows, int nc, BCURVE_DATA** columns, double*** row_table,
                                       double*** column_table, M_RAIL_INFO* info) {
    constexpr const char* kCall = "M_RAIL_compute_intersection_params";
    if (!rows || !columns || !row_table || !column_table || !info || nr < 2 || nc < 2 || !info->row_rebuild ||
        !info->column_rebuild || !info->row_map_codes || !info->column_map_codes)
        return RDEBUG_REFUSE(-2, kCall, "null argument, or %d rows, %d columns", nr, nc);
    // Handles over the curves (which stay the caller's), freed on every path.
    struct Handles {
        std::vector<CALC_CURVE_struct_s*> h;
        ~Handles() {
            for (CALC_CURVE_struct_s* c : h) ev0951(c);
        }
    } row_handles, column_handles;
    for (int i = 0; i < nr; ++i) row_handles.h.push_back(ev09p1(rows[i]));
    for (int j = 0; j < nc; ++j) column_handles.h.push_back(ev09p1(columns[j]));
    for (auto* family : {&row_handles.h, &column_handles.h})
        for (CALC_CURVE_struct_s* c : *family)
            if (!c) return RDEBUG_REFUSE(-2, kCall, "a curve without an evaluator");
    CALC_CURVE_struct_s** r = row_handles.h.data();
    CALC_CURVE_struct_s** c = column_handles.h.data();
    int status = M_RAIL_intersect_crv_family(r, nr, c + 1, nc - 2, info->intersection_tolerance, &info->g0_tolerance,
                                             &info->interior_gap, row_table);
    if (status != 0) return status;
    status = M_RAIL_intersect_crv_family(c, nc, r + 1, nr - 2, info->intersection_tolerance, &info->g0_tolerance,
                                         &info->interior_gap, column_table);
    if (status != 0) return status;

    // Maps of each direction onto its common parameterisation.
    std::unique_ptr<bool[]> row_flags(new bool[nr]), column_flags(new bool[nc]);
    for (int i = 0; i < nr; ++i) row_flags[i] = info->row_rebuild[i] != 0;
    for (int j = 0; j < nc; ++j) column_flags[j] = info->column_rebuild[j] != 0;
    info->row_maps = static_cast<BCURVE_DATA**>(SM_calloc(nr, sizeof(BCURVE_DATA*)));
    info->column_maps = static_cast<BCURVE_DATA**>(SM_calloc(nc, sizeof(BCURVE_DATA*)));
    status = REBUILD_define_map_to_unify_constr_pars(r, nr, row_flags.get(), info->row_map_codes, nc - 2, row_table,
                                                     info->row_maps);
    if (status == 0)
        status = REBUILD_define_map_to_unify_constr_pars(c, nc, column_flags.get(), info->column_map_codes, nr - 2,
                                                         column_table, info->column_maps);
    return status;
}

int M_RAIL_check_crv_end_continuity(BCURVE_DATA* curve, int start_order, int end_order, int start_wall, int end_wall,
                                    int* start_met, int* end_met, const M_RAIL_INFO* info) {
    if (!curve || !start_met || !end_met || !info)
        return RDEBUG_REFUSE(-2, "M_RAIL_check_crv_end_continuity", "null argument");
    double a, b;
    Range(curve, a, b);
    const double tolerances[3] = {info->g0_tolerance, info->g1_tolerance, info->g2_tolerance};
    auto check = [&](double t, int order, int wall, int* met_flag) {
        if (*met_flag != 1 || order <= 0 || wall == 0) return 0;
        const int request[3] = {0, 1, order == 2 ? 1 : 0};
        int met[3] = {0, 0, 0};
        double values[3] = {0, 0, 0};
        const int status = REBUILD_check_crv_wall_continuity(curve, t, wall, request, info->wall_check_mode, tolerances,
                                                             met, values);
        if (status != 0) return status;
        if ((order == 1 && met[1] == 0) || (order == 2 && (met[1] == 0 || met[2] == 0))) *met_flag = 0;
        return 0;
    };
    const int status = check(a, start_order, start_wall, start_met);
    return status != 0 ? status : check(b, end_order, end_wall, end_met);
}

int M_RAIL_check_end_continuity(int nr, BCURVE_DATA** rows, int nc, BCURVE_DATA** columns, double*** row_table,
                                double*** column_table, const int start_sides[2], const int end_sides[2],
                                int (*row_flags)[2], int (*column_flags)[2], const M_RAIL_INFO* info) {
    if (!rows || !columns || !row_table || !column_table || !start_sides || !end_sides || !row_flags || !column_flags ||
        !info)
        return RDEBUG_REFUSE(-2, "M_RAIL_check_end_continuity", "null array or table");
    auto family = [&](int n, BCURVE_DATA** curves, int(*flags)[2], int start_side, int end_side) {
        for (int i = 0; i < n; ++i) {
            const int status = M_RAIL_check_crv_end_continuity(
                curves[i], info->side_continuity[start_side], info->side_continuity[end_side],
                info->side_walls[start_side], info->side_walls[end_side], &flags[i][0], &flags[i][1], info);
            if (status != 0) return status;
        }
        return 0;
    };
    const int status = family(nc, columns, column_flags, start_sides[1], end_sides[1]);
    return status != 0 ? status : family(nr, rows, row_flags, start_sides[0], end_sides[0]);
}

int M_RAIL_crv_net_preprocessor(int nr, BCURVE_DATA** rows, const int* row_codes, int nc, BCURVE_DATA** columns,
                                const int* column_codes, int target_degrees[2], M_RAIL_INFO* info) {
    constexpr const char* kCall = "M_RAIL_crv_net_preprocessor";
    if (!rows || !columns || !row_codes || !column_codes || !target_degrees || !info || nr < 2 || nc < 2 ||
        !info->row_rebuild || !info->column_rebuild)
        return RDEBUG_REFUSE(-2, kCall, "null argument or %d rows, %d columns", nr, nc);
    for (int i = 0; i < nr; ++i)
        if (!rows[i]) return RDEBUG_REFUSE(-2, kCall, "row %d missing", i);
    for (int j = 0; j < nc; ++j)
        if (!columns[j]) return RDEBUG_REFUSE(-2, kCall, "column %d missing", j);
    int status = M_RAIL_check_crv_net(nr, rows, nc, columns, info);
    if (status != 0) return status;

    // Interior arrays of the work record; every interior curve is processed.
    auto interior = [&](int n, const int* codes, BCURVE_DATA**& curves, DATA_POINT_INFO**& samples, double*& params) {
        if (n < 1) return 0;
        for (int k = 1; k <= n; ++k)
            if (codes[k] != M_RAIL_CODE_PROCESS)
                return RDEBUG_REFUSE(-2, kCall, "interior curve %d has code %d", k, codes[k]);
        if (!curves) curves = static_cast<BCURVE_DATA**>(SM_calloc(n, sizeof(BCURVE_DATA*)));
        if (!samples) samples = static_cast<DATA_POINT_INFO**>(SM_calloc(n, sizeof(DATA_POINT_INFO*)));
        if (!params) params = static_cast<double*>(SM_calloc(n, sizeof(double)));
        return 0;
    };
    info->interior_column_count = nc - 2, info->interior_row_count = nr - 2;
    if ((status = interior(nc - 2, column_codes, info->interior_columns, info->interior_column_samples,
                           info->interior_column_params)) != 0 ||
        (status = interior(nr - 2, row_codes, info->interior_rows, info->interior_row_samples,
                           info->interior_row_params)) != 0)
        return status;

    // Crossing tables: the rows' (nr x nc triples) and the columns' (nc x nr).
    std::vector<double> row_cells(3 * nr * nc, 0.0), column_cells(3 * nc * nr, 0.0);
    std::vector<double*> row_entries(nr * nc), column_entries(nc * nr);
    std::vector<double**> row_table(nr), column_table(nc);
    for (int i = 0; i < nr; ++i) {
        for (int j = 0; j < nc; ++j) row_entries[i * nc + j] = &row_cells[3 * (i * nc + j)];
        row_table[i] = &row_entries[i * nc];
    }
    for (int j = 0; j < nc; ++j) {
        for (int i = 0; i < nr; ++i) column_entries[j * nr + i] = &column_cells[3 * (j * nr + i)];
        column_table[j] = &column_entries[j * nr];
    }
    status = M_RAIL_compute_intersection_params(nr, rows, nc, columns, row_table.data(), column_table.data(), info);
    if (status != 0) return status;

    std::unique_ptr<bool[]> row_refit(new bool[nr]), column_refit(new bool[nc]);
    for (int i = 0; i < nr; ++i) row_refit[i] = info->row_rebuild[i] != 0;
    for (int j = 0; j < nc; ++j) column_refit[j] = info->column_rebuild[j] != 0;
    if ((status = REBUILD_review_rebuild_feasibility(nr, rows, row_refit.get(), nc, columns, column_refit.get())) != 0)
        return status;

    std::vector<std::array<int, 2>> row_flags(nr, {1, 1}), column_flags(nc, {1, 1});
    auto* row_pairs = reinterpret_cast<int(*)[2]>(row_flags.data());
    auto* column_pairs = reinterpret_cast<int(*)[2]>(column_flags.data());
    const int start_sides[2] = {0, 1}, end_sides[2] = {2, 3};
    status = M_RAIL_check_end_continuity(nr, rows, nc, columns, row_table.data(), column_table.data(), start_sides,
                                         end_sides, row_pairs, column_pairs, info);
    if (status != 0) return status;
    auto missed = [](int n, const std::vector<std::array<int, 2>>& flags, const int* codes) {
        for (int k = 0; k < n; ++k)
            if ((flags[k][0] == 0 || flags[k][1] == 0) && codes[k] != M_RAIL_CODE_NO_END_WARNING) return true;
        return false;
    };
    if (missed(nr, row_flags, row_codes) || missed(nc, column_flags, column_codes))
        M_RAIL_set_warning_flag(M_RAIL_WARNING_END_CONTINUITY);

    // The boundaries in side order, copied for the rebuild and into the record.
    BCURVE_DATA* const sides[4] = {columns[0], rows[0], columns[nc - 1], rows[nr - 1]};
    std::array<CurvePtr, 4> copies;
    BCURVE_DATA* copy_ptrs[4];
    for (int s = 0; s < 4; ++s) {
        copies[s].reset(FFU_copy_a_BCURVE_DATA(sides[s]));
        copy_ptrs[s] = copies[s].get();
        ev0952(info->boundary_copies[s]);
        info->boundary_copies[s] = FFU_copy_a_BCURVE_DATA(sides[s]);
        if (!copy_ptrs[s] || !info->boundary_copies[s]) return RDEBUG_REFUSE(-2, kCall, "side %d not copied", s);
    }
    int pole_counts[2] = {0, 0};
    status = M_RAIL_rebuild_crv_net(nr, rows, row_pairs, row_table.data(), nc, columns, column_pairs,
                                    column_table.data(), copy_ptrs, target_degrees, pole_counts, info);
    if (status != 0) return status;
    return M_RAIL_snap_crv_ends_to_boundary(info);
}
