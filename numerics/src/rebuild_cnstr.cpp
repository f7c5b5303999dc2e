// The rebuild's constraint set-up: a count pass and a fill pass over the
// kinds in their fixed order, fixing rows last; and the kinds that pin
// positions: iso curves the surface must contain, surface points, fixed poles.
#include <cmath>
#include <cstring>

#include "numerics/ffu_version.h"
#include "numera/tol.h"
#include "numerics/ffu_records.h"
#include "numerics/rebuild.h"
#include "rebuild_cnstr.h"

namespace Orvo::Numerics::Rebuild {

namespace {

// From this fitting version the twist rows need two adjacent boundaries with continuity.
constexpr int kTwistAdjacentVersion = 40;
// Iso curves must carry the surface's knots of their direction to this
// fraction of the range.
constexpr double kIsoKnotTolerance = 1e-9;

}  // namespace

// Scans the iso parameters listed for one direction (0 for u, anything else for v) for one near t.
// A gap of exactly tol counts only when inclusive is set, and missing lists or a missing parameter
// array give false.
bool CnstrContext::OnIsoCurve(int direction, double t, double tol, bool inclusive) const {
    if (!lists) return false;
    const int n = direction == 0 ? lists->num_iso_u : lists->num_iso_v;
    const double* params = direction == 0 ? lists->iso_u_params : lists->iso_v_params;
    for (int k = 0; params && k < n; ++k) {
        const double gap = std::fabs(params[k] - t);
        if (gap < tol || (inclusive && gap == tol)) return true;
    }
    return false;
}

// Writes one vector equation, the sum of coef[l] times pole l equal to value. In the coupled
// layout each coordinate has its own columns, so this takes three rows with one right-hand side
// each; otherwise one row carries x, y and z as three right-hand sides. False means the pass
// refused a row, and coordinate rows begun before that one stay.
bool VectorRows(CnstrContext& ctx, const int* pole_i, const int* pole_j, const double* coef, int n,
                const double value[3]) {
    RowPass& pass = *ctx.pass;
    const int rows = ctx.Coupled() ? 3 : 1;
    for (int c = 0; c < rows; ++c) {
        if (!pass.Begin()) return false;
        for (int l = 0; l < n; ++l) pass.Coef(ctx.col(c, pole_i[l], pole_j[l]), coef[l]);
        if (ctx.Coupled()) {
            pass.Rhs(0, value[c]);
        } else {
            for (int q = 0; q < 3; ++q) pass.Rhs(q, value[q]);
        }
    }
    return true;
}

// Turns each iso curve into one vector equation per curve pole: for a curve at u = t, the poles of
// row a across u, weighted by the basis values at t, must equal curve pole a. For v the indices
// swap. A curve that does not match the layout ends the set-up with kFailed.
int IsoCurveRows(CnstrContext& ctx) {
    static constexpr const char* kCall = "REBUILD_iso_curve_rows";
    const FIT_CNSTR_DATA_INFO* L = ctx.lists;
    for (int d = 0; d < 2; ++d) {
        const int count = d == 0 ? L->num_iso_u : L->num_iso_v;
        for (int m = 0; m < count; ++m) {
            const BCURVE_DATA* q = (d == 0 ? L->iso_u_curves : L->iso_v_curves)[m];
            const double t = (d == 0 ? L->iso_u_params : L->iso_v_params)[m];
            // The curve runs in the other direction and must be a curve of the
            // surface's space there: same poles, order and knots, so that the
            // rows make the surface contain it.
            const int along = 1 - d;
            const int poles = along == 0 ? ctx.nu() : ctx.nv();
            const int order = (along == 0 ? ctx.layout->degree_u : ctx.layout->degree_v) + 1;
            const double* knots = along == 0 ? ctx.layout->knots_u : ctx.layout->knots_v;
            if (!q || q->pole_count != poles || q->order != order)
                return RDEBUG_REFUSE(kFailed, kCall, "iso curve %d of direction %d: %d poles of order %d for %d of %d",
                                     m, d, q ? q->pole_count : 0, q ? q->order : 0, poles, order);
            // The tolerance scales with the knot range, so knots running from 0 to 10 may differ
            // by 1e-8. The knots are compared by value, so a curve with the same spacing on a
            // shifted range is refused.
            const double range = knots[poles + order - 1] - knots[0];
            for (int k = 0; k < poles + order; ++k)
                if (std::fabs(q->knots[k] - knots[k]) > kIsoKnotTolerance * range)
                    return RDEBUG_REFUSE(kFailed, kCall, "iso curve %d of direction %d: knot %d is %g, not %g", m, d, k,
                                         q->knots[k], knots[k]);
            // The basis across the curve depends only on t, so one evaluation serves all poles of
            // the curve.
            Basis b;
            if (ctx.MakeBasis(b, d, t, 0) != 0) return kFailed;
            for (int a = 0; a < poles; ++a) {
                // Its end poles lie on a crossing iso curve at the knot end
                // already (one up to 1e-6 from it counts).
                if (a == 0 && ctx.OnIsoCurve(along, ctx.FirstKnot(along), kOnParameter, true)) continue;
                if (a == poles - 1 && ctx.OnIsoCurve(along, ctx.LastKnot(along), kOnParameter, true)) continue;
                int pi[32], pj[32];
                double coef[32];
                bool free_pole = false;
                for (int l = 0; l < b.order; ++l) {
                    pi[l] = d == 0 ? b.first + l : a;
                    pj[l] = d == 0 ? a : b.first + l;
                    coef[l] = b.values[0][l];
                    // Only a pole with a positive basis value at t can move the curve. At a
                    // clamped end a single value is 1 and the others 0, so if that one pole is
                    // fixed the equation has nothing left to solve for and is left out; the fixing
                    // rows decide the pole.
                    if (coef[l] > 0.0 && !ctx.IsFixed(pi[l], pj[l])) free_pole = true;
                }
                if (!free_pole) continue;
                const double w = q->poles[4 * a + 3];
                // Poles are stored multiplied by their weight, so a stored (2, 4, 6, 2) is the
                // position (1, 2, 3).
                const double value[3] = {q->poles[4 * a] / w, q->poles[4 * a + 1] / w, q->poles[4 * a + 2] / w};
                // A refused row ends this kind without an error.
                if (!VectorRows(ctx, pi, pj, coef, b.order, value)) return 0;
            }
        }
    }
    return 0;
}

// Writes one vector equation per listed point: the surface evaluated at (u, v) must equal the
// point. With a current surface its weights are held and the equation uses the rational basis;
// without one the plain tensor-product basis is used.
int SurfacePointRows(CnstrContext& ctx) {
    static constexpr const char* kCall = "REBUILD_surface_point_rows";
    const FIT_CNSTR_DATA_INFO* L = ctx.lists;
    const double tol = EQ_ask_number_tolerance();
    for (int m = 0; m < L->num_pnts; ++m) {
        const double u = L->pnt_u[m], v = L->pnt_v[m];
        // The rows of an iso curve already determine the surface along it, so a point there would
        // only repeat or contradict them.
        if (ctx.OnIsoCurve(0, u, tol) || ctx.OnIsoCurve(1, v, tol)) continue;
        Basis bu, bv;
        if (ctx.MakeBasis(bu, 0, u, 0) != 0 || ctx.MakeBasis(bv, 1, v, 0) != 0) return kFailed;
        int pi[32 * 32], pj[32 * 32];
        double coef[32 * 32];
        int n = 0;
        bool free_pole = false;
        double W = 0.0;
        for (int b = 0; b < bv.order; ++b)
            for (int a = 0; a < bu.order; ++a) {
                const int i = bu.first + a, j = bv.first + b;
                const double nn = bu.values[0][a] * bv.values[0][b];
                if (bu.values[0][a] > 0.0 && bv.values[0][b] > 0.0) {
                    if (!ctx.IsFixed(i, j)) free_pole = true;
                    // W is the denominator of the rational surface at (u, v). Without a surface
                    // every weight counts as 1.
                    W += nn * (ctx.surface ? ctx.surface->poles[j][4 * i + 3] : 1.0);
                }
                pi[n] = i;
                pj[n] = j;
                coef[n++] = nn;
            }
        if (!free_pole) continue;
        if (ctx.surface) {
            // Testing for "not greater" also refuses a sum that is not a number, before it is used
            // as a divisor.
            if (!(std::fabs(W) > tol))
                return RDEBUG_REFUSE(kFailed, kCall, "weighted basis sum %g at (%g, %g)", W, u, v);
            // Basis values 0.5 and 0.5 with weights 1 and 3 give W = 2 and coefficients 0.25 and
            // 0.75. The unknowns stay unweighted positions.
            for (int l = 0; l < n; ++l) coef[l] *= ctx.surface->poles[pj[l]][4 * pi[l] + 3] / W;
        }
        const double value[3] = {L->pnt_x[m], L->pnt_y[m], L->pnt_z[m]};
        if (!VectorRows(ctx, pi, pj, coef, n, value)) return 0;
    }
    return 0;
}

}  // namespace Orvo::Numerics::Rebuild

namespace {

using namespace Orvo::Numerics::Rebuild;

// The fixing rows of the fixed poles, after the others (no row limit).
int FixingRows(CnstrContext& ctx) {
    static constexpr const char* kCall = "REBUILD_fixing_rows";
    const FIT_CNSTR_DATA_INFO* L = ctx.lists;
    // Without fixed poles no surface is read: a set-up without a current
    // surface stands.
    if (!L || L->num_fixed <= 0) return 0;
    // The chosen surface must have the layout's pole counts, because the fixed indices address its
    // pole net directly.
    const BSURF_DATA* source = ctx.sys->use_ref_surface ? ctx.sys->ref_surface : ctx.surface;
    if (!source || source->num_poles_u != ctx.nu() || source->num_poles_v != ctx.nv())
        return RDEBUG_REFUSE(kFailed, kCall, "no %s surface of %d x %d poles for the fixed poles",
                             ctx.sys->use_ref_surface ? "reference" : "current", ctx.nu(), ctx.nv());
    RowPass& pass = *ctx.pass;
    for (int m = 0; m < L->num_fixed; ++m) {
        const int i = L->fixed_i[m], j = L->fixed_j[m];
        const double* q = source->poles[j] + 4 * i;
        const double value[3] = {q[0] / q[3], q[1] / q[3], q[2] / q[3]};
        // The rows written here must add up to the n_fix worked out by the set-up, or its final
        // row count check fails.
        for (int c = 0; c < (ctx.Coupled() ? 3 : 1); ++c) {
            pass.Begin(true);
            pass.Coef(ctx.col(c, i, j), 1.0);
            if (ctx.Coupled()) {
                pass.Rhs(0, value[c]);
            } else {
                for (int k = 0; k < 3; ++k) pass.Rhs(k, value[k]);
            }
        }
    }
    return 0;
}

// The kinds in their order, each under its condition.
int RunKinds(CnstrContext& ctx, bool twist) {
    // Runs once to count and once to fill, so every condition and every skip inside a kind must
    // come out the same both times. The order also matters at the row limit: earlier kinds claim
    // their rows first.
    const FIT_CNSTR_DATA_INFO* L = ctx.lists;
    const BNDRY_DATA_INFO* B = ctx.bndry;
    const bool boundary_rows = B && B->no_bndry_rows == 0;
    struct Step {
        bool on;
        int (*kind)(CnstrContext&);
    } const steps[] = {
        {L && (L->num_iso_u > 0 || L->num_iso_v > 0), IsoCurveRows},
        {L && L->num_pnts > 0, SurfacePointRows},
        {L && L->num_normals > 0, TangentPlaneRows},
        {L && L->num_tangents > 0, TangentDirectionRows},
        {L && L->num_curvatures > 0, BoundaryCurvatureRows},
        {ctx.sys->g1_weight > 0.0 && boundary_rows, G1CornerRows},
        {ctx.sys->g2_weight > 0.0 && boundary_rows, G2CornerRows},
        {L && L->num_derivs > 0, ParameterDerivativeRows},
        {twist, TwistRows},
    };
    for (const Step& s : steps) {
        if (!s.on) continue;
        if (int status = s.kind(ctx)) return status;
    }
    return 0;
}

}  // namespace

int REBUILD_setup_constraint_matrix(void* problem, LINEAR_SYSTEM_INFO** system, int* n_fix) {
    auto* sys = static_cast<SRF_FIT_SYSTEM_INFO*>(problem);
    if (!sys || !sys->fit_info || !system || !n_fix)
        return RDEBUG_REFUSE(kFailed, __func__, "no record, fit, system pointer or n_fix");
    CNSTR_FIT_INFO* fit = sys->fit_info;
    const SRF_LAYOUT_INFO* layout = fit->layout;
    const BNDRY_DATA_INFO* B = fit->bndry_data;
    if (B && B->no_bndry_rows == 0 && (sys->g1_weight > 0.0 || sys->g2_weight > 0.0) && sys->num_rhs != 1)
        return RDEBUG_REFUSE(kFailed, __func__, "boundary rows need the coupled layout");
    // Each knot vector must hold poles plus order entries, so a cubic direction with 6 poles needs
    // 10. The iso curve rows find the last knot by that sum.
    if (!layout || !layout->knots_u || !layout->knots_v ||
        layout->num_knots_u != layout->degree_u + 1 + layout->num_poles_u ||
        layout->num_knots_v != layout->degree_v + 1 + layout->num_poles_v)
        return RDEBUG_REFUSE(kFailed, __func__, "no layout with its knot vectors");
    bool twist = false;
    if (sys->g1_weight > 0.0 && B) {
        if (Orvo::Numerics::FittingVersion() < kTwistAdjacentVersion) {
            twist = true;
        } else {
            // Adjacent pairs (u min, v min), (v min, u max), (u max, v max), (v max, u min).
            const int pairs[4][2] = {{0, 2}, {2, 1}, {1, 3}, {3, 0}};
            // Continuity on u min and u max alone gives no twist rows, since opposite sides share
            // no corner.
            for (const auto& p : pairs)
                if (B->continuity[p[0]] > 0 && B->continuity[p[1]] > 0) twist = true;
        }
    }
    const FIT_CNSTR_DATA_INFO* L = fit->cnstr_data;
    CnstrContext ctx{sys,
                     fit,
                     layout,
                     L,
                     B,
                     fit->bndry_crvs,
                     sys->current_surface ? *sys->current_surface : nullptr,
                     Columns(sys, layout->num_poles_u, layout->num_poles_v),
                     {},
                     nullptr};
    const int P = ctx.col.P();
    const int num_fixed = L ? std::max(L->num_fixed, 0) : 0;
    *n_fix = ctx.col.k * num_fixed;
    // The mask is indexed j * nu + i and must be complete before the first pass, as the kinds skip
    // rows by it. A pole listed twice sets one flag but still counts twice in n_fix and gets its
    // fixing rows twice.
    ctx.fixed.assign(P, 0);
    for (int m = 0; m < num_fixed; ++m) {
        const int i = L->fixed_i[m], j = L->fixed_j[m];
        if (i < 0 || i >= ctx.nu() || j < 0 || j >= ctx.nv())
            return RDEBUG_REFUSE(kFailed, __func__, "fixed pole (%d, %d) outside %d x %d poles", i, j, ctx.nu(),
                                 ctx.nv());
        ctx.fixed[j * ctx.nu() + i] = 1;
    }
    // General rows stop at the free unknowns, so that with the fixing rows the
    // system never has more rows than unknowns (corner twists aside).
    RowPass pass(ctx.col.k * (P - num_fixed));
    ctx.pass = &pass;
    if (int status = RunKinds(ctx, twist)) return status;
    // With col.k at 3, 16 poles and 4 of them fixed, the general rows stop at 36 and the fixing
    // rows add 12, which makes the 48 unknowns.
    const int general = pass.Rows();
    const int rows = general + *n_fix;
    // Having nothing to constrain is a success: n_fix is 0 and *system keeps the value the caller
    // gave it.
    if (rows == 0) return 0;
    LINEAR_SYSTEM_INFO* out = FFU_construct_linear_system(rows, ctx.col.Count(), sys->num_rhs);
    if (!out) return RDEBUG_REFUSE(kFailed, __func__, "no constraint system of %d rows", rows);
    pass.StartFill(out);
    int status = RunKinds(ctx, twist);
    if (status == 0) status = FixingRows(ctx);
    // The system was sized from the count pass, so a different total means the two passes took
    // different decisions.
    if (status == 0 && pass.Rows() != rows)
        status = RDEBUG_REFUSE(kFailed, __func__, "%d rows written of %d counted", pass.Rows(), rows);
    if (status != 0) {
        // A partly filled system is never handed out. Any failure of the fill pass is reported as
        // kFailed, while a failure of the count pass returns its own status.
        FFU_destruct_linear_system(out);
        *system = nullptr;
        return kFailed;
    }
    *system = out;
    return 0;
}
