// Sample grids of evaluator surfaces, start parameters from them, and the
// projection of a point onto any evaluator surface (B-surface or kernel) from
// a start: Newton's method on the squared distance inside the parameter box,
// seeded again from every local minimum of the grid when the start does not
// lead to a foot.
#include <algorithm>
#include <cmath>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/memory.h"
#include "calculus/surface.h"
#include "numera/tol.h"
#include "numera/vector.h"

namespace {

using Orvo::Math::Dot;
using Orvo::Math::Norm;
using Orvo::Numera::kTinyLength;

// Samples per direction of a grid.
constexpr int kGrid = 16;
// Starts of the search without a start: every local minimum of the grid's
// distances (at most kMaxSeeds in all, nearest first) and the kNearestSeeds
// nearest samples.
constexpr int kNearestSeeds = 4;
constexpr int kMaxSeeds = 48;
// The Newton matrix [a b; b c] serves while a c - b^2 exceeds this fraction of
// a c (positive definite to working precision).
constexpr double kDefinite = 1e-14;
// Newton stops when a step moves (u, v) by at most this fraction of the box.
constexpr double kMovedConverged = 1e-14;
// Halvings of a step that would increase the distance, at most (then a step
// below the parameters' resolution is taken and the search ends).
constexpr int kHalvings = 50;
// An answer is a foot when the offset's component along Su and along Sv is at
// most kFootCosine of the offset (itself at least kOnSurface) plus kOnSurface.
constexpr double kFootCosine = 1e-7;
constexpr double kOnSurface = 1e-12;

bool Box(const SURF* s, double box[4]) {
    if (evsrfp(s, box) != 0) return false;
    return Orvo::Math::AllFinite(box, 4) && box[1] > box[0] && box[3] > box[2];
}

// Keeps a parameter in the box: closed directions wrap, open ones stop at the ends.
double Keep(double t, double lo, double hi, bool closed) {
    return closed ? Orvo::Math::WrapIntoPeriod(t, lo, hi - lo) : std::clamp(t, lo, hi);
}

// Newton's method on f(u, v) = |S(u, v) - P|^2 / 2 from (u, v). True when it
// settles on a foot (the error perpendicular to the surface) or on the box's
// boundary with the gradient pointing out of it.
bool Newton(const SURF* s, const double* P, const double box[4], double& u, double& v, SRF_VALUE& val) {
    const bool cu = s->closure_u == 1, cv = s->closure_v == 1;
    const double du = box[1] - box[0], dv = box[3] - box[2];
    for (int it = 0; it < 60; ++it) {
        const double uv[2] = {u, v};
        const int st = evsrfe(s, SRF_REQ_SUU | SRF_REQ_SU, uv, &val);
        if (st != 0 && st != 3) return false;
        const double r[3] = {val.position[0] - P[0], val.position[1] - P[1], val.position[2] - P[2]};
        const double gu = Dot(r, val.su), gv = Dot(r, val.sv);
        double a = Dot(val.su, val.su) + Dot(r, val.suu), b = Dot(val.su, val.sv) + Dot(r, val.suv),
               c = Dot(val.sv, val.sv) + Dot(r, val.svv);
        double det = a * c - b * b;
        if (!(a > 0 && det > kDefinite * a * c)) {
            // Not convex here: the Gauss-Newton step of the first derivatives alone.
            a = Dot(val.su, val.su);
            b = Dot(val.su, val.sv);
            c = Dot(val.sv, val.sv);
            det = a * c - b * b;
            if (!(det > kDefinite * std::max(a * c, kTinyLength))) return false;
        }
        double su = -(c * gu - b * gv) / det, sv = -(a * gv - b * gu) / det;
        // At most a quarter of the box per step, halved until the distance does
        // not grow (a step may not leave the basin it started in).
        const double scale = std::max({1.0, std::fabs(su) / (0.25 * du), std::fabs(sv) / (0.25 * dv)});
        su /= scale;
        sv /= scale;
        const double d2 = Dot(r, r);
        double nu = u, nv = v;
        for (int h = 0; h < kHalvings; ++h, su *= 0.5, sv *= 0.5) {
            nu = Keep(u + su, box[0], box[1], cu);
            nv = Keep(v + sv, box[2], box[3], cv);
            const double at[2] = {nu, nv};
            SRF_VALUE next;
            const int sn = evsrfe(s, 0, at, &next);
            if (sn != 0 && sn != 3) return false;
            const double rn[3] = {next.position[0] - P[0], next.position[1] - P[1], next.position[2] - P[2]};
            if (Dot(rn, rn) <= d2) break;
        }
        const double moved = std::fabs(nu - u) / du + std::fabs(nv - v) / dv;
        u = nu;
        v = nv;
        if (moved <= kMovedConverged) break;
    }
    const double uv[2] = {u, v};
    const int st = evsrfe(s, SRF_REQ_SU, uv, &val);
    if (st != 0 && st != 3) return false;
    const double r[3] = {val.position[0] - P[0], val.position[1] - P[1], val.position[2] - P[2]};
    const double rr = Norm(r);
    auto off = [&](const double* d, double t, double lo, double hi, bool closed) {
        const double len = Norm(d);
        const double g = len > 0 ? Dot(r, d) / len : 0.0;
        if (std::fabs(g) <= kFootCosine * std::max(rr, kOnSurface) + kOnSurface) return true;  // perpendicular
        // At an end of an open direction, a gradient pushing outwards is a boundary answer.
        return !closed && ((t <= lo && g > 0) || (t >= hi && g < 0));
    };
    return off(val.su, u, box[0], box[1], cu) && off(val.sv, v, box[2], box[3], cv);
}

}  // namespace

SURF_PTS* em0159(const SURF* surface, int* count) {
    if (count) *count = 0;
    double box[4];
    if (!surface || !count || !Box(surface, box))
        return RDEBUG_REFUSE(nullptr, __func__, "no surface or count, or no finite non-empty uv box");
    std::vector<SURF_PTS> pts;
    for (int j = 0; j < kGrid; ++j)
        for (int i = 0; i < kGrid; ++i) {
            SURF_PTS p;
            p.uv[0] = box[0] + (box[1] - box[0]) * i / (kGrid - 1);
            p.uv[1] = box[2] + (box[3] - box[2]) * j / (kGrid - 1);
            SRF_VALUE val;
            if (evsrfe(surface, 0, p.uv, &val) != 0)
                return RDEBUG_REFUSE(nullptr, __func__, "surface not evaluated at (%g, %g)", p.uv[0], p.uv[1]);
            std::copy(val.position, val.position + 3, p.point);
            pts.push_back(p);
        }
    auto* out = static_cast<SURF_PTS*>(SM_alloc(sizeof(SURF_PTS) * pts.size()));
    std::copy(pts.begin(), pts.end(), out);
    *count = static_cast<int>(pts.size());
    return out;
}

int em0154(const double point[3], const SURF_PTS* table, int count, double uv[2]) {
    if (!point || !table || count < 1 || !uv)
        return RDEBUG_REFUSE(1, __func__, "no point, table or output, or %d entries", count);
    int best = -1;
    double bestd = INFINITY;
    for (int i = 0; i < count; ++i) {
        const double d[3] = {table[i].point[0] - point[0], table[i].point[1] - point[1], table[i].point[2] - point[2]};
        const double d2 = Dot(d, d);
        if (d2 < bestd) {
            bestd = d2;
            best = i;
        }
    }
    if (best < 0) return RDEBUG_REFUSE(1, __func__, "no finite entry");
    uv[0] = table[best].uv[0];
    uv[1] = table[best].uv[1];
    return 0;
}

int em0158ss(const SURF* surface, const double point[3], const double start_uv[2], double closest[3], double uv[2]) {
    if (!surface || !point || !closest || !uv || !std::isfinite(point[0]) || !std::isfinite(point[1]) ||
        !std::isfinite(point[2]))
        return RDEBUG_REFUSE(1, __func__, "no surface, point or outputs, or point not finite");
    if (surface->type != SURF_TYPE_KERNEL) return em0158(surface, point, start_uv, closest, uv);
    double box[4];
    if (!Box(surface, box)) return RDEBUG_REFUSE(1, __func__, "no finite non-empty uv box");
    SRF_VALUE val;
    double u = 0.5 * (box[0] + box[1]), v = 0.5 * (box[2] + box[3]);
    bool found = false;
    if (Orvo::Math::AllFinite(start_uv, 2)) {
        u = Keep(start_uv[0], box[0], box[1], surface->closure_u == 1);
        v = Keep(start_uv[1], box[2], box[3], surface->closure_v == 1);
        found = Newton(surface, point, box, u, v, val);
    }
    if (!found) {
        // From every local minimum of the sampled distance (each basin of the
        // grid, its sides and corners included, nearest first) and from the
        // nearest samples; the nearest foot wins.
        int n = 0;
        SURF_PTS* grid = em0159(surface, &n);
        if (!grid) return RDEBUG_REFUSE(1, __func__, "no sample grid of the surface");
        std::vector<double> d2(n);
        for (int i = 0; i < n; ++i) {
            const double d[3] = {grid[i].point[0] - point[0], grid[i].point[1] - point[1], grid[i].point[2] - point[2]};
            d2[i] = Dot(d, d);
        }
        std::vector<std::pair<double, int>> order, minima;
        for (int j = 0; j < kGrid; ++j)
            for (int i = 0; i < kGrid; ++i) {
                const int k = j * kGrid + i;
                order.emplace_back(d2[k], k);
                bool lowest = true;
                for (int dj = -1; dj <= 1 && lowest; ++dj)
                    for (int di = -1; di <= 1 && lowest; ++di) {
                        const int ii = i + di, jj = j + dj;
                        if ((di || dj) && ii >= 0 && jj >= 0 && ii < kGrid && jj < kGrid && d2[jj * kGrid + ii] < d2[k])
                            lowest = false;
                    }
                if (lowest) minima.emplace_back(d2[k], k);
            }
        std::sort(order.begin(), order.end());
        std::sort(minima.begin(), minima.end());
        for (int k = 0; k < std::min(n, kNearestSeeds); ++k) minima.push_back(order[k]);
        double bestd2 = INFINITY, bu = 0, bv = 0;
        for (int k = 0; k < std::min<int>(static_cast<int>(minima.size()), kMaxSeeds); ++k) {
            double tu = grid[minima[k].second].uv[0], tv = grid[minima[k].second].uv[1];
            SRF_VALUE tval;
            if (!Newton(surface, point, box, tu, tv, tval)) continue;
            const double d[3] = {tval.position[0] - point[0], tval.position[1] - point[1], tval.position[2] - point[2]};
            if (Dot(d, d) < bestd2) {
                bestd2 = Dot(d, d);
                bu = tu;
                bv = tv;
                found = true;
            }
        }
        SM_free(grid);
        if (!found) return RDEBUG_REFUSE(1, __func__, "no closest point from the grid");
        u = bu;
        v = bv;
    }
    const double at[2] = {u, v};
    if (evsrfe(surface, 0, at, &val) != 0) return RDEBUG_REFUSE(1, __func__, "surface not evaluated at (%g, %g)", u, v);
    std::copy(val.position, val.position + 3, closest);
    uv[0] = u;
    uv[1] = v;
    return 0;
}
