// Constraint rows at the boundaries and corners of the rebuilt surface: the
// G1 and G2 corner rows against the walls' data points, the boundary
// curvature rows of the constraint lists, and the corner twist rows. Their
// coefficients and right-hand sides read the previous fit's surface, so the
// rows follow the fits.
//
// Knot factor of a cross direction (degree p, n poles, knots K): with
// clamped knots, a B-spline whose first pole differences d1 = P1 - P0 and
// d2 = P2 - P1 have d1 perpendicular to a unit normal n has normal curvature
// kappa at its start exactly when d2 . n = kappa |d1|^2 B / A, where
// A = (p - 1) (K[p+1] - K[1])^2 and B = p (K[p+1] - K[2]) (K[p+2] - K[2]); the
// end mirrors it with the differences taken inward.
#include <cmath>

#include "calculus/surface.h"
#include "numera/dgeom.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "numerics/ffu_records.h"
#include "numerics/rebuild.h"
#include "rebuild_cnstr.h"

namespace Orvo::Numerics::Rebuild {

namespace {

namespace M = Orvo::Math;

// A boundary: 0 u min, 1 u max, 2 v min, 3 v max. A u boundary runs along v.
struct Side {
    int b;
    int along() const { return b < 2 ? 1 : 0; }
    int cross() const { return b < 2 ? 0 : 1; }
    bool max() const { return b % 2 == 1; }
    // Pole at along index a, `step` rows inward.
    void Pole(const CnstrContext& ctx, int a, int step, int* i, int* j) const {
        const int n = cross() == 0 ? ctx.nu() : ctx.nv();
        const int c = max() ? n - 1 - step : step;
        *i = cross() == 0 ? c : a;
        *j = cross() == 0 ? a : c;
    }
    int CrossPoles(const CnstrContext& ctx) const { return cross() == 0 ? ctx.nu() : ctx.nv(); }
    int AlongPoles(const CnstrContext& ctx) const { return along() == 0 ? ctx.nu() : ctx.nv(); }
};

// The knot factor (A, B) of the cross direction at the side.
void KnotFactor(const CnstrContext& ctx, Side s, double* A, double* B) {
    const int dir = s.cross();
    const int p = dir == 0 ? ctx.layout->degree_u : ctx.layout->degree_v;
    const int n = dir == 0 ? ctx.nu() : ctx.nv();
    const double* K = dir == 0 ? ctx.layout->knots_u : ctx.layout->knots_v;
    if (!s.max()) {
        *A = (p - 1) * (K[p + 1] - K[1]) * (K[p + 1] - K[1]);
        *B = p * (K[p + 1] - K[2]) * (K[p + 2] - K[2]);
    } else {
        *A = (p - 1) * (K[n + p - 1] - K[n - 1]) * (K[n + p - 1] - K[n - 1]);
        *B = p * (K[n + p - 2] - K[n - 1]) * (K[n + p - 2] - K[n - 2]);
    }
}

// Cartesian pole k of a curve record.
void CurvePole(const BCURVE_DATA* c, int k, double out[3]) {
    for (int x = 0; x < 3; ++x) out[x] = c->poles[4 * k + x] / c->poles[4 * k + 3];
}

// The iso curve of the current surface across the side at along parameter t.
BCURVE_DATA* Across(const CnstrContext& ctx, Side s, double t) {
    return ctx.surface ? em0918(ctx.surface, s.cross() == 0 ? 2 : 1, t) : nullptr;
}

// Whether corner k (0 first, 1 second) of side s is covered for rows `step`
// rows inward; `point` is the corner's data point (-1 none).
bool Covered(const CnstrContext& ctx, Side s, int k, int step, int point) {
    const DATA_POINT_INFO* set = ctx.bndry->bndry_points[s.b];
    // A curve meeting the side at this corner whose end there is flagged.
    const BNDRY_CURVE_INFO* bc = ctx.curves;
    const int family = s.b < 2 ? 1 : 0;
    if (bc && bc->end_flags[family] && bc->num_crvs[family] > 0) {
        const std::int32_t* flags = bc->end_flags[family][k == 0 ? 0 : bc->num_crvs[family] - 1];
        if (flags && flags[s.max() ? 1 : 0] == 1) return true;
    }
    // An iso curve of the along direction through the corner.
    if (ctx.OnIsoCurve(s.along(), k == 0 ? ctx.FirstKnot(s.along()) : ctx.LastKnot(s.along()))) return true;
    int i, j;
    s.Pole(ctx, k == 0 ? 0 : s.AlongPoles(ctx) - 1, step, &i, &j);
    if (ctx.IsFixed(i, j)) return true;
    // No data at the corner, or no wall there (zero normal).
    return point < 0 || ZeroNormal(set, point);
}

void Corners(const CnstrContext& ctx, Side s, int* first, int* second) {
    const double first_knots[2] = {ctx.FirstKnot(0), ctx.FirstKnot(1)};
    const double last_knots[2] = {ctx.LastKnot(0), ctx.LastKnot(1)};
    REBUILD_find_corner_points(s.b < 2 ? 0 : 1, s.b % 2, first_knots, last_knots, ctx.bndry->bndry_points[s.b], first,
                               second);
}

// The rows of G1 (level 1, one step inward) or G2 (level 2, two steps) corners.
int CornerRows(CnstrContext& ctx, int level) {
    const char* call = level == 1 ? "REBUILD_g1_corner_rows" : "REBUILD_g2_corner_rows";
    const BNDRY_DATA_INFO* B = ctx.bndry;
    bool any = false;
    for (int b = 0; b < 4; ++b) any = any || B->continuity[b] >= level;
    if (!any) return 0;
    if (!ctx.Coupled()) return RDEBUG_REFUSE(kFailed, call, "corner rows need the coupled layout");
    if (level == 2 && !ctx.surface) return RDEBUG_REFUSE(kFailed, call, "no current surface");
    for (int b = 0; b < 4; ++b) {
        if (B->continuity[b] < level) continue;
        const Side s{b};
        const DATA_POINT_INFO* set = B->bndry_points[b];
        if (!FitSet(set)) return RDEBUG_REFUSE(kFailed, call, "boundary %d has no data points", b);
        if (s.CrossPoles(ctx) < level + 1)
            return RDEBUG_REFUSE(kFailed, call, "boundary %d has %d pole rows across", b, s.CrossPoles(ctx));
        int corner[2];
        Corners(ctx, s, &corner[0], &corner[1]);
        for (int k = 0; k < 2; ++k) {
            if (Covered(ctx, s, k, level, corner[k])) continue;
            const int p = corner[k];
            double n[3];
            Vector(set, kNormal, p, n);
            const double t = set->params[s.along()][p];
            double value = 0.0;
            if (level == 2) {
                double A = 0.0, Bk = 0.0;
                KnotFactor(ctx, s, &A, &Bk);
                if (Bk == 0.0 || A == 0.0)
                    return RDEBUG_REFUSE(kFailed, call, "knot factor (%g, %g) of boundary %d", A, Bk, b);
                BCURVE_DATA* iso = Across(ctx, s, t);
                if (!iso) return RDEBUG_REFUSE(kFailed, call, "no iso curve across boundary %d at %g", b, t);
                const int m = iso->pole_count;
                double p0[3], p1[3], d[3];
                CurvePole(iso, s.max() ? m - 1 : 0, p0);
                CurvePole(iso, s.max() ? m - 2 : 1, p1);
                ev0952(iso);
                for (int c = 0; c < 3; ++c) d[c] = p1[c] - p0[c];
                double kappa = 0.0;
                if (WallPoint(set, p).NormalCurvature(n, d, &kappa) != 0)
                    return RDEBUG_REFUSE(kFailed, call, "no wall curvature at corner %d of boundary %d", k, b);
                value = M::Dot(d, d) * kappa * Bk / A;
            }
            Basis along;
            if (ctx.MakeBasis(along, s.along(), t, 0) != 0) return kFailed;
            if (!ctx.pass->Begin()) return 0;
            for (int l = 0; l < along.order; ++l) {
                for (int step = level - 1; step <= level; ++step) {
                    int i, j;
                    s.Pole(ctx, along.first + l, step, &i, &j);
                    const double sign = step == level - 1 ? -1.0 : 1.0;
                    for (int c = 0; c < 3; ++c) ctx.pass->Coef(ctx.col(c, i, j), sign * along.values[0][l] * n[c]);
                }
            }
            ctx.pass->Rhs(0, value);
        }
    }
    return 0;
}

}  // namespace

int G1CornerRows(CnstrContext& ctx) { return CornerRows(ctx, 1); }
int G2CornerRows(CnstrContext& ctx) { return CornerRows(ctx, 2); }

int BoundaryCurvatureRows(CnstrContext& ctx) {
    static constexpr const char* kCall = "REBUILD_boundary_curvature_rows";
    if (!ctx.surface || !ctx.Coupled())
        return RDEBUG_REFUSE(kFailed, kCall, "boundary curvatures need the current surface and the coupled layout");
    const FIT_CNSTR_DATA_INFO* L = ctx.lists;
    const double ntol = EQ_ask_number_tolerance(), ltol = EQ_ask_length_tolerance();
    for (int m = 0; m < L->num_curvatures; ++m) {
        const double dir[3] = {L->curvature_nx[m], L->curvature_ny[m], L->curvature_nz[m]};
        if (dir[0] == 0.0 && dir[1] == 0.0 && dir[2] == 0.0) continue;
        const double u = L->curvature_u[m], v = L->curvature_v[m];
        const int cross = L->curvature_side[m] == 0 ? 0 : 1;  // side 0: a u boundary
        const double at = cross == 0 ? u : v;
        int b = -1;
        if (std::fabs(at - ctx.FirstKnot(cross)) < kOnParameter)
            b = cross == 0 ? 0 : 2;
        else if (std::fabs(at - ctx.LastKnot(cross)) < kOnParameter)
            b = cross == 0 ? 1 : 3;
        if (b < 0) return RDEBUG_REFUSE(kFailed, kCall, "curvature item %d at (%g, %g) on no boundary", m, u, v);
        const Side s{b};
        if (s.CrossPoles(ctx) < 3) return RDEBUG_REFUSE(kFailed, kCall, "boundary %d has fewer than 3 pole rows", b);
        const double t = cross == 0 ? v : u;
        Basis along;
        if (ctx.MakeBasis(along, s.along(), t, 0) != 0) return kFailed;
        // The rows act on the poles one and two steps in (n - 2 and n - 3 at the max side).
        const int inner = 1, outer = 2;
        bool exists = false;
        for (int step : {s.max() ? outer : inner, s.max() ? inner : outer}) {
            for (int l = 0; l < along.order && !exists; ++l) {
                int i, j;
                s.Pole(ctx, along.first + l, step, &i, &j);
                if (!ctx.IsFixed(i, j) && std::fabs(along.values[0][l]) > ntol) exists = true;
            }
        }
        if (!exists || ctx.OnIsoCurve(s.along(), t)) continue;
        BCURVE_DATA* iso = Across(ctx, s, t);
        if (!iso) return RDEBUG_REFUSE(kFailed, kCall, "no iso curve across boundary %d at %g", b, t);
        const int n = iso->pole_count;
        double q0[3], q1[3], q2[3], d1[3], d2[3];
        if (!s.max()) {
            CurvePole(iso, 0, q0), CurvePole(iso, 1, q1), CurvePole(iso, 2, q2);
            for (int c = 0; c < 3; ++c) d1[c] = q1[c] - q0[c], d2[c] = q2[c] - q1[c];
        } else {
            CurvePole(iso, n - 1, q0), CurvePole(iso, n - 2, q1), CurvePole(iso, n - 3, q2);
            for (int c = 0; c < 3; ++c) d1[c] = q0[c] - q1[c], d2[c] = q1[c] - q2[c];
        }
        ev0952(iso);
        double A = 0.0, Bk = 0.0;
        KnotFactor(ctx, s, &A, &Bk);
        if (Bk == 0.0 || A == 0.0)
            return RDEBUG_REFUSE(kFailed, kCall, "knot factor (%g, %g) of boundary %d", A, Bk, b);
        double mvec[3], tmp[3];
        M::Cross(d1, d2, tmp);
        M::Cross(tmp, d1, mvec);
        if (!(M::Norm(mvec) > ltol)) {
            SURF surf;
            FFU_BSURF_DATA_to_SURF(ctx.surface, &surf);
            const double uv[2] = {u, v};
            SRF_VALUE val;
            if (evsrfe(&surf, cross == 1 ? SRF_REQ_SU : SRF_REQ_SV, uv, &val) != 0)
                return RDEBUG_REFUSE(kFailed, kCall, "surface not evaluated at (%g, %g)", u, v);
            M::Cross(cross == 1 ? val.su : val.sv, d1, mvec);
            if (!(M::Norm(mvec) > ltol))
                return RDEBUG_REFUSE(kFailed, kCall, "no curvature direction at (%g, %g)", u, v);
        }
        // The direction: the item's, or where it is (nearly) zero the plane of
        // the pole differences, turned towards it. Unit in both cases: the
        // right-hand side assumes a unit direction.
        double e[3];
        if (std::fabs(dir[0]) <= ntol && std::fabs(dir[1]) <= ntol && std::fabs(dir[2]) <= ntol) {
            if (!M::Unit(mvec, 0.0, e)) return RDEBUG_REFUSE(kFailed, kCall, "curvature item %d has no direction", m);
            if (M::Dot(e, dir) < 0.0)
                for (double& x : e) x = -x;
        } else if (!M::Unit(dir, 0.0, e)) {
            return RDEBUG_REFUSE(kFailed, kCall, "curvature item %d has no direction", m);
        }
        if (!ctx.pass->Begin()) return 0;
        for (int l = 0; l < along.order; ++l) {
            int i1, j1, i2, j2;
            // Min side: (P2 - P1) . e; max side: (P(n-2) - P(n-3)) . e, outward.
            s.Pole(ctx, along.first + l, s.max() ? outer : inner, &i1, &j1);
            s.Pole(ctx, along.first + l, s.max() ? inner : outer, &i2, &j2);
            for (int c = 0; c < 3; ++c) {
                ctx.pass->Coef(ctx.col(c, i1, j1), -along.values[0][l] * e[c]);
                ctx.pass->Coef(ctx.col(c, i2, j2), along.values[0][l] * e[c]);
            }
        }
        ctx.pass->Rhs(0, M::Dot(d1, d1) * L->curvature_value[m] * Bk / A);
    }
    return 0;
}

int TwistRows(CnstrContext& ctx) {
    static constexpr const char* kCall = "REBUILD_twist_rows";
    if (!ctx.surface || !ctx.Coupled())
        return RDEBUG_REFUSE(kFailed, kCall, "twist rows need the current surface and the coupled layout");
    const BNDRY_DATA_INFO* B = ctx.bndry;
    const double ntol = EQ_ask_number_tolerance(), ltol = EQ_ask_length_tolerance();
    // Corners (u min, v min), (u max, v min), (u max, v max), (u min, v max)
    // with their boundaries, first and second.
    const int corner_sides[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const int boundaries[4][2] = {{0, 2}, {2, 1}, {1, 3}, {3, 0}};
    SURF surf;
    FFU_BSURF_DATA_to_SURF(ctx.surface, &surf);
    for (int k = 0; k < 4; ++k) {
        const int us = corner_sides[k][0], vs = corner_sides[k][1];
        const int b1 = boundaries[k][0], b2 = boundaries[k][1];
        if ((B->continuity[b1] < 2 && B->continuity[b2] < 2) || B->twist[us][vs] == 0) continue;
        const int b = B->continuity[b1] == 2 ? b1 : b2;
        const DATA_POINT_INFO* set = B->bndry_points[b];
        if (!FitSet(set)) return RDEBUG_REFUSE(kFailed, kCall, "boundary %d has no data points", b);
        // The corner is the first of b when it lies at the start of b's along direction.
        const bool first_corner = b < 2 ? vs == 0 : us == 0;
        const int p = first_corner ? 0 : set->num_points - 1;
        if (ZeroNormal(set, p)) continue;
        double nw[3], pos[3];
        Vector(set, kNormal, p, nw);
        Vector(set, kPosition, p, pos);
        const double uv[2] = {set->params[0][p], set->params[1][p]};
        SRF_VALUE val;
        if (evsrfe(&surf, SRF_REQ_SU | SRF_REQ_SV | SRF_REQ_NORMAL | SRF_REQ_SUU | SRF_REQ_SVV, uv, &val) != 0)
            return RDEBUG_REFUSE(kFailed, kCall, "surface not evaluated at (%g, %g)", uv[0], uv[1]);
        const double E = M::Dot(val.su, val.su), F = M::Dot(val.su, val.sv), G = M::Dot(val.sv, val.sv);
        const double Lc = M::Dot(val.normal, val.suu), M2 = M::Dot(val.normal, val.svv);
        double t[3];
        for (int c = 0; c < 3; ++c) t[c] = val.su[c] + val.sv[c];
        const double tl = M::Norm(t);
        if (!(tl > ltol)) return RDEBUG_REFUSE(kFailed, kCall, "no diagonal at corner %d", k);
        for (double& x : t) x /= tl;
        const WallPoint w(set, p);
        // Tangent coordinates on the wall: evaluated on the wall body when the
        // boundary has one, else from the wall derivatives its data point carries.
        double alpha = 0.0, beta = 0.0;
        if (B->wall[b] != 0) {
            if (int status = REBUILD_tangent_coords(nullptr, 0, 0, B->wall[b], pos, t, &alpha, &beta)) return status;
        } else {
            const double a11 = M::Dot(w.su, w.su), a12 = M::Dot(w.su, w.sv), a22 = M::Dot(w.sv, w.sv);
            const double det = a11 * a22 - a12 * a12;
            if (!(std::fabs(det) > ntol * (a11 * a22 + ntol)))
                return RDEBUG_REFUSE(kFailed, kCall, "wall derivatives at corner %d span no plane", k);
            const double r1 = M::Dot(t, w.su), r2 = M::Dot(t, w.sv);
            alpha = (a22 * r1 - a12 * r2) / det;
            beta = (a11 * r2 - a12 * r1) / det;
        }
        const double Iw = alpha * alpha * M::Dot(w.su, w.su) + 2 * alpha * beta * M::Dot(w.su, w.sv) +
                          beta * beta * M::Dot(w.sv, w.sv);
        if (!(std::fabs(Iw) > ntol)) return RDEBUG_REFUSE(kFailed, kCall, "wall metric %g at corner %d", Iw, k);
        const double IIw = alpha * alpha * M::Dot(nw, w.suu) + 2 * alpha * beta * M::Dot(nw, w.suv) +
                           beta * beta * M::Dot(nw, w.svv);
        const double kappa = M::Dot(nw, val.normal) >= 0.0 ? IIw / Iw : -IIw / Iw;
        double a = 0.0, bb = 0.0;
        if (int status = REBUILD_tangent_coords(&surf, uv[0], uv[1], 0, nullptr, t, &a, &bb)) return status;
        // The diagonal's coordinates are both 1 / |Su + Sv|, small on a large
        // surface but never zero there: only a target that cannot be computed
        // (no coordinates, or one overflowing) ends the set-up.
        const double target = (kappa * (E * a * a + 2 * F * a * bb + G * bb * bb) - Lc * a * a - M2 * bb * bb) /
                              (2 * a * bb);
        if (!std::isfinite(target))
            return RDEBUG_REFUSE(kFailed, kCall, "diagonal coordinates (%g, %g) at corner %d", a, bb, k);
        Basis bu, bv;
        if (ctx.MakeBasis(bu, 0, uv[0], 1) != 0 || ctx.MakeBasis(bv, 1, uv[1], 1) != 0) return kFailed;
        bool free_pole = false;
        for (int jb = 0; jb < bv.order; ++jb)
            for (int ia = 0; ia < bu.order; ++ia)
                if (!ctx.IsFixed(bu.first + ia, bv.first + jb)) free_pole = true;
        if (!free_pole) continue;
        ctx.pass->Begin(true);
        for (int jb = 0; jb < bv.order; ++jb)
            for (int ia = 0; ia < bu.order; ++ia) {
                const double d = bu.values[1][ia] * bv.values[1][jb];
                for (int c = 0; c < 3; ++c) ctx.pass->Coef(ctx.col(c, bu.first + ia, bv.first + jb), d * val.normal[c]);
            }
        ctx.pass->Rhs(0, target);
    }
    return 0;
}

}  // namespace Orvo::Numerics::Rebuild

void REBUILD_find_corner_points(int family, int side, const double first_knots[2], const double last_knots[2],
                                const DATA_POINT_INFO* points, int* first_index, int* second_index) {
    if (first_index) *first_index = -1;
    if (second_index) *second_index = -1;
    if (!points || !first_knots || !last_knots || !first_index || !second_index || points->num_params < 2) return;
    // Corners in (u, v): a u boundary (family 0) at u = first or last knot
    // from v first to v last; a v boundary likewise along u.
    double c1[2], c2[2];
    if (family == 0) {
        const double u = side == 0 ? first_knots[0] : last_knots[0];
        c1[0] = c2[0] = u;
        c1[1] = first_knots[1];
        c2[1] = last_knots[1];
    } else {
        const double v = side == 0 ? first_knots[1] : last_knots[1];
        c1[1] = c2[1] = v;
        c1[0] = first_knots[0];
        c2[0] = last_knots[0];
    }
    const auto at = [&](const double c[2], int i) {
        return std::fabs(points->params[0][i] - c[0]) < Orvo::Numerics::Rebuild::kOnParameter &&
               std::fabs(points->params[1][i] - c[1]) < Orvo::Numerics::Rebuild::kOnParameter;
    };
    for (int i = 0; i < points->num_points && (*first_index < 0 || *second_index < 0); ++i) {
        if (at(c1, i))
            *first_index = i;
        else if (at(c2, i))
            *second_index = i;
    }
}
