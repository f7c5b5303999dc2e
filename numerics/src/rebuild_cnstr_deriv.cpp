// Constraint rows on first derivatives: tangent planes perpendicular to a
// normal, u or v derivatives parallel to a direction, derivatives along a
// parameter direction equal to a vector; and the tangent coordinates of a
// vector on a surface or a wall.
#include <cmath>
#include <cstring>

#include "calculus/bspline.h"
#include "calculus/evaluator.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "numerics/ffm_solvers.h"
#include "numerics/ffu_records.h"
#include "numerics/ffu_wall.h"
#include "numerics/rebuild.h"
#include "rebuild_cnstr.h"

namespace Orvo::Numerics::Rebuild {

namespace {

// The first derivative's z component of a boundary curve at its start or end.
bool CurveEndDerivativeZ(const BCURVE_DATA* curve, bool at_end, double* z) {
    double out[6];
    const double t = at_end ? curve->knots[curve->pole_count] : curve->knots[0];
    if (BCEV_evaluate(const_cast<BCURVE_DATA*>(curve), t, 1, out) != 0) return false;
    *z = out[5];
    return true;
}

// Whether the u row (row_v false) or the v row of a tangent-plane item at a
// corner stays: see the corner rule of the tangent-plane kind.
bool CornerRowStays(const CnstrContext& ctx, bool row_v, int u_side, int v_side) {
    const BNDRY_CURVE_INFO* bc = ctx.curves;
    // u row: the v-constant curve on the corner's v side, its end on the u side;
    // v row: the u-constant curve on the corner's u side, its end on the v side.
    const int family = row_v ? 0 : 1;
    const int side_of_curve = row_v ? u_side : v_side;
    const int end_side = row_v ? v_side : u_side;
    const int check_boundary = row_v ? 2 + v_side : u_side;  // crv_check of the corner's boundary
    if (!bc || !bc->end_flags[family] || bc->num_crvs[family] < 1) return false;
    const int index = side_of_curve == 0 ? 0 : bc->num_crvs[family] - 1;
    const std::int32_t* flags = bc->end_flags[family][index];
    const BCURVE_DATA* curve = bc->crvs[family] ? bc->crvs[family][index] : nullptr;
    if (ctx.bndry && ctx.bndry->crv_check[check_boundary] != 0 && flags && flags[end_side] != 0 && curve) {
        double z = 0.0;
        return CurveEndDerivativeZ(curve, end_side == 1, &z) && std::fabs(z) <= EQ_ask_number_tolerance();
    }
    return true;
}

}  // namespace

int TangentPlaneRows(CnstrContext& ctx) {
    static constexpr const char* kCall = "REBUILD_tangent_plane_rows";
    if (!ctx.Coupled()) return RDEBUG_REFUSE(kFailed, kCall, "tangent planes need the coupled layout");
    const FIT_CNSTR_DATA_INFO* L = ctx.lists;
    const double tol = EQ_ask_number_tolerance();
    for (int m = 0; m < L->num_normals; ++m) {
        const double n[3] = {L->normal_x[m], L->normal_y[m], L->normal_z[m]};
        if (n[0] == 0.0 && n[1] == 0.0 && n[2] == 0.0) continue;
        const double u = L->normal_u[m], v = L->normal_v[m];
        bool rows[2] = {ctx.nu() >= 4, ctx.nv() >= 4};
        const int u_side = std::fabs(u - ctx.FirstKnot(0)) < kOnParameter  ? 0
                           : std::fabs(u - ctx.LastKnot(0)) < kOnParameter ? 1
                                                                           : -1;
        const int v_side = std::fabs(v - ctx.FirstKnot(1)) < kOnParameter  ? 0
                           : std::fabs(v - ctx.LastKnot(1)) < kOnParameter ? 1
                                                                           : -1;
        if (u_side >= 0 && v_side >= 0) {
            rows[0] = rows[0] && CornerRowStays(ctx, false, u_side, v_side);
            rows[1] = rows[1] && CornerRowStays(ctx, true, u_side, v_side);
        }
        Basis bu, bv;
        if (ctx.MakeBasis(bu, 0, u, 1) != 0 || ctx.MakeBasis(bv, 1, v, 1) != 0) return kFailed;
        // The u row needs a free pole with N_i'(u) and N_j(v), the v row one with N_i(u) and N_j'(v).
        bool exists[2] = {false, false};
        for (int b = 0; b < bv.order; ++b)
            for (int a = 0; a < bu.order; ++a) {
                if (ctx.IsFixed(bu.first + a, bv.first + b)) continue;
                if (std::fabs(bu.values[1][a]) > tol && std::fabs(bv.values[0][b]) > tol) exists[0] = true;
                if (std::fabs(bu.values[0][a]) > tol && std::fabs(bv.values[1][b]) > tol) exists[1] = true;
            }
        // An iso curve through the point fixes the derivative along it already.
        if (ctx.OnIsoCurve(1, v)) rows[0] = false;
        if (ctx.OnIsoCurve(0, u)) rows[1] = false;
        for (int r = 0; r < 2; ++r) {
            if (!rows[r] || !exists[r]) continue;
            if (!ctx.pass->Begin()) return 0;
            for (int b = 0; b < bv.order; ++b)
                for (int a = 0; a < bu.order; ++a) {
                    const double d = r == 0 ? bu.values[1][a] * bv.values[0][b] : bu.values[0][a] * bv.values[1][b];
                    for (int c = 0; c < 3; ++c) ctx.pass->Coef(ctx.col(c, bu.first + a, bv.first + b), d * n[c]);
                }
            ctx.pass->Rhs(0, 0.0);
        }
    }
    return 0;
}

int TangentDirectionRows(CnstrContext& ctx) {
    static constexpr const char* kCall = "REBUILD_tangent_direction_rows";
    if (!ctx.Coupled()) return RDEBUG_REFUSE(kFailed, kCall, "tangent directions need the coupled layout");
    const FIT_CNSTR_DATA_INFO* L = ctx.lists;
    const double tol = EQ_ask_number_tolerance();
    for (int m = 0; m < L->num_tangents; ++m) {
        const int dir = L->tangent_dir ? L->tangent_dir[m] : -1;
        if (dir != 0 && dir != 1)
            return RDEBUG_REFUSE(kFailed, kCall, "tangent item %d constrains derivative %d", m, dir);
        const double t[3] = {L->tangent_x[m], L->tangent_y[m], L->tangent_z[m]};
        // The rows below state that the x and y components of S' x t vanish;
        // with t_z away from 0 the z component then vanishes too (t . (S' x t)
        // = 0). A direction in the xy plane would leave the pair incomplete, so
        // it adds no rows at all.
        if ((dir == 0 ? ctx.nu() : ctx.nv()) < 4 || !(std::fabs(t[2]) > tol)) continue;
        const double u = L->tangent_u[m], v = L->tangent_v[m];
        Basis bu, bv;
        if (int status = ctx.MakeBasis(bu, 0, u, dir == 0 ? 1 : 0)) return status;
        if (int status = ctx.MakeBasis(bv, 1, v, dir == 1 ? 1 : 0)) return status;
        bool exists = false;
        for (int b = 0; b < bv.order; ++b)
            for (int a = 0; a < bu.order; ++a) {
                const double fu = bu.values[dir == 0 ? 1 : 0][a], fv = bv.values[dir == 1 ? 1 : 0][b];
                if (!ctx.IsFixed(bu.first + a, bv.first + b) && std::fabs(fu) > tol && std::fabs(fv) > tol)
                    exists = true;
            }
        if (!exists) continue;
        if (dir == 0 ? ctx.OnIsoCurve(1, v) : ctx.OnIsoCurve(0, u)) continue;
        // Components x and y of S' x t, per coordinate of S': row one
        // (0, t_z, -t_y), row two (-t_z, 0, t_x). When the limit leaves room
        // for one row, row one goes alone.
        const double cross[2][3] = {{0, t[2], -t[1]}, {-t[2], 0, t[0]}};
        for (int k = 0; k < 2; ++k) {
            if (!ctx.pass->Begin()) return 0;
            for (int b = 0; b < bv.order; ++b)
                for (int a = 0; a < bu.order; ++a) {
                    const double d = bu.values[dir == 0 ? 1 : 0][a] * bv.values[dir == 1 ? 1 : 0][b];
                    for (int c = 0; c < 3; ++c) ctx.pass->Coef(ctx.col(c, bu.first + a, bv.first + b), d * cross[k][c]);
                }
            ctx.pass->Rhs(0, 0.0);
        }
    }
    return 0;
}

int ParameterDerivativeRows(CnstrContext& ctx) {
    static constexpr const char* kCall = "REBUILD_parameter_derivative_rows";
    if (!ctx.surface) return RDEBUG_REFUSE(kFailed, kCall, "no current surface");
    const FIT_CNSTR_DATA_INFO* L = ctx.lists;
    const double tol = EQ_ask_number_tolerance();
    SURF surf;
    FFU_BSURF_DATA_to_SURF(ctx.surface, &surf);
    for (int m = 0; m < L->num_derivs; ++m) {
        const int kind = L->deriv_kind ? L->deriv_kind[m] : 2;
        const double u = L->deriv_u[m], v = L->deriv_v[m];
        const double vec[3] = {L->deriv_x[m], L->deriv_y[m], L->deriv_z[m]};
        double a = 0.0, b = 0.0;
        if (kind == 0) {
            a = 1.0;
        } else if (kind == 1) {
            b = 1.0;
        } else if (kind == 2) {
            if (int status = REBUILD_tangent_coords(&surf, u, v, 0, nullptr, vec, &a, &b)) return status;
        } else {
            return RDEBUG_REFUSE(kFailed, kCall, "derivative item %d of kind %d", m, kind);
        }
        Basis bu, bv;
        if (ctx.MakeBasis(bu, 0, u, 1) != 0 || ctx.MakeBasis(bv, 1, v, 1) != 0) return kFailed;
        int pi[32 * 32], pj[32 * 32];
        double coef[32 * 32];
        int n = 0;
        bool exists = false;
        for (int jb = 0; jb < bv.order; ++jb)
            for (int ia = 0; ia < bu.order; ++ia) {
                pi[n] = bu.first + ia;
                pj[n] = bv.first + jb;
                coef[n] = a * bu.values[1][ia] * bv.values[0][jb] + b * bu.values[0][ia] * bv.values[1][jb];
                if (!ctx.IsFixed(pi[n], pj[n]) && std::fabs(coef[n]) > tol) exists = true;
                ++n;
            }
        if (!exists) continue;
        // An iso-u curve through the point fixes Sv there, an iso-v curve Su.
        const bool on_u = ctx.OnIsoCurve(0, u), on_v = ctx.OnIsoCurve(1, v);
        if ((on_u && a == 0.0) || (on_v && b == 0.0) || (on_u && on_v)) continue;
        if (!VectorRows(ctx, pi, pj, coef, n, vec)) return 0;
    }
    return 0;
}

}  // namespace Orvo::Numerics::Rebuild

using namespace Orvo::Numerics::Rebuild;

int REBUILD_tangent_coords(SURF* surface, double u, double v, int wall, const double* point, const double* vector,
                           double* a, double* b) {
    if (!vector || !a || !b) return RDEBUG_REFUSE(kFailed, __func__, "no vector or output");
    SRF_VALUE val{};
    if (surface) {
        const double uv[2] = {u, v};
        if (evsrfe(surface, SRF_REQ_SU | SRF_REQ_SV, uv, &val) != 0)
            return RDEBUG_REFUSE(kFailed, __func__, "surface not evaluated at (%g, %g)", u, v);
    } else {
        if (wall == 0 || !point) return RDEBUG_REFUSE(kFailed, __func__, "no surface, and no wall or point");
        double p[3] = {point[0], point[1], point[2]};
        int on_wall = 0;
        // Derivatives only: the tangent basis at the wall point nearest to the point.
        if (FFU_evaluate_from_wall(wall, p, 1, &val, &on_wall) != 0 || on_wall == 0)
            return RDEBUG_REFUSE(kFailed, __func__, "point not on the wall of body %d", wall);
    }
    LINEAR_SYSTEM_INFO* s = FFU_construct_linear_system(2, 2, 1);
    if (!s) return RDEBUG_REFUSE(kFailed, __func__, "no 2 x 2 system");
    namespace M = Orvo::Math;
    s->matrix[0][0] = M::Dot(val.su, val.su);
    s->matrix[0][1] = s->matrix[1][0] = M::Dot(val.su, val.sv);
    s->matrix[1][1] = M::Dot(val.sv, val.sv);
    s->rhs[0][0] = M::Dot(vector, val.su);
    s->rhs[0][1] = M::Dot(vector, val.sv);
    const int status = FFM_linear_system(s);
    if (status == 0) {
        *a = s->rhs[0][0];
        *b = s->rhs[0][1];
    } else {
        *a = *b = 0.0;
    }
    FFU_destruct_linear_system(s);
    return status;
}
