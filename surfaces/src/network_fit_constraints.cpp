// The constraints of the network's constrained-fit problem (see
// surfaces/network_fit.h): the kept curves as iso-curves, the corner poles,
// points at the interior curves' ends and crossings, the walls' tangent
// planes and the end derivatives of the flagged curves.
#include "surfaces/network_fit.h"

#include <cmath>
#include <vector>

#include "bedrock/debug.h"
#include "calculus/evaluator.h"
#include "fit_common.h"
#include "numera/tol.h"
#include "numerics/ffm_records.h"
#include "numerics/ffu_records.h"
#include "network_fit_internal.h"
#include "surfaces/mesh_rebuild.h"

namespace Orvo::Surfaces::NetworkFit {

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

}  // namespace Orvo::Surfaces::NetworkFit

namespace {

using namespace Orvo::Surfaces::NetworkFit;

// Interior curve ends get tangent-plane constraints below this version; the
// legacy degeneracy test (z component only) below the second.
constexpr int kNoEndTangentVersion = 75, kLengthDegeneracyVersion = 61;
// Above this version the first and last curves of a direction with free ends
// keep their end derivatives too.
constexpr int kFreeEndDerivativeVersion = 60;


// Slope of a parameter map (x: the curve's own parameter over the common
// parameter) at its start or end; 1 without a map. The common parameter is
// the surface's, so a curve derivative times this slope is the surface's.
double MapSlope(BCURVE_DATA* map, bool at_end) {
    if (!map) return 1.0;
    double p[3], d[3];
    if (!EvalAt(map, at_end ? RangeEnd(map) : RangeStart(map), 1, p, d)) return 1.0;
    return d[0];
}

}  // namespace

int M_RAIL_setup_fit_constraints(double*** row_table, double*** column_table, const M_RAIL_INFO* info,
                                 CNSTR_FIT_INFO* problem) {
    if (!row_table || !column_table || !info || !problem || !problem->cnstr_data || !problem->bndry_crvs ||
        !problem->layout || !problem->bndry_crvs->crvs[0] || !problem->bndry_crvs->crvs[1])
        return RDEBUG_REFUSE(-2, __func__, "null argument or no curve sub-record");
    const int version = Orvo::Surfaces::FittingVersion();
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
