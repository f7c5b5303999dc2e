// Preprocessing of the mesh rebuild's curve network: trimming, orientation,
// corner gaps, crossing tables and the final snap of curve ends (see
// surfaces/network_prep.h).
#include "surfaces/network_prep.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <numeric>
#include <tuple>
#include <utility>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/memory.h"
#include "calculus/bspline.h"
#include "calculus/intersect.h"
#include "calculus/surface.h"
#include "fit_common.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "numerics/ffu_records.h"
#include "numerics/rebuild_bndry.h"
#include "network_prep_internal.h"
#include "owners.h"
#include "surfaces/gordon.h"
#include "surfaces/mesh_rebuild.h"
#include "surfaces/network_rebuild.h"

namespace {

using Orvo::Math::Distance;
using Orvo::Math::Dot;
using Orvo::Math::Norm;
using Orvo::Surfaces::CurvePtr;
using Orvo::Surfaces::DenseSamples;
using Orvo::Surfaces::HandlePtr;
using Orvo::Surfaces::NetworkCurveTolerance;
using Orvo::Surfaces::Prep::Crossings;
using Orvo::Surfaces::Prep::IntersectionParams;
using Orvo::Surfaces::Prep::Range;

// Parameters this share of a range from an end are that end.
constexpr double kEndSnap = 1e-6;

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

int FindCrossings(BCURVE_DATA** rows, int nr, BCURVE_DATA** columns, int nc, const M_RAIL_INFO& info, Crossings& x) {
    constexpr const char* kCall = "M_RAIL_check_crv_net";
    x.nr = nr, x.nc = nc;
    x.on_row.assign(nr * nc, 0.0), x.on_column.assign(nr * nc, 0.0), x.gap.assign(nr * nc, 0.0);
    std::vector<HandlePtr> row_handles, column_handles;
    for (int i = 0; i < nr; ++i) row_handles.emplace_back(ev09p1(rows[i]));
    for (int j = 0; j < nc; ++j) column_handles.emplace_back(ev09p1(columns[j]));
    for (int i = 0; i < nr; ++i)
        for (int j = 0; j < nc; ++j) {
            double pair[2], gap;
            if (!row_handles[i] || !column_handles[j] ||
                em0155b(column_handles[j].get(), row_handles[i].get(), pair, &gap) != 0)
                return RDEBUG_REFUSE(-2, kCall, "no closest approach of row %d and column %d", i, j);
            if (gap > info.intersection_tolerance)
                return RDEBUG_REFUSE(222, kCall, "row %d and column %d pass %g apart (intersection tolerance %g)", i, j,
                                     gap, info.intersection_tolerance);
            x.Row(i, j) = pair[1], x.Column(i, j) = pair[0], x.gap[i * nc + j] = gap;
        }
    return 0;
}

bool IsClosed(BCURVE_DATA* c, double tolerance) {
    double p[3], q[3];
    return EndValues(c, true, p) && EndValues(c, false, q) && Distance(p, q) <= tolerance;
}

// One family seen along the other: per curve its parameter at each crossing
// (in the other family's given order), its range and whether it is closed.
struct FamilyView {
    int n = 0, m = 0;
    std::function<double&(int, int)> at;  // (curve, other) -> parameter on curve
    std::vector<double> a, b;
    std::vector<char> closed;
};

// Whether t lies at the seam of closed curve i.
bool AtSeam(const FamilyView& f, int i, double t) {
    const double s = (f.b[i] - f.a[i]) * kEndSnap;
    return f.closed[i] && (std::fabs(t - f.a[i]) < s || std::fabs(t - f.b[i]) < s);
}

// The order of the other family along curve `reference` of this one: by the
// parameter of their crossings on it; on a closed reference from its seam,
// the first curve crossing at the seam first and any later one last. The
// order runs the way that keeps the family's first given curve ahead of its
// last.
std::vector<int> OrderAlong(const FamilyView& f, int reference) {
    std::vector<double> key(f.m);
    bool seam_taken = false;
    for (int j = 0; j < f.m; ++j) {
        const double t = f.at(reference, j);
        if (AtSeam(f, reference, t)) {
            key[j] = seam_taken ? f.b[reference] : f.a[reference];
            seam_taken = true;
        } else {
            key[j] = t;
        }
    }
    std::vector<int> order(f.m);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int p, int q) { return key[p] < key[q]; });
    // The caller's sense is kept: the family's first given curve stays ahead of its last.
    if (std::find(order.begin(), order.end(), 0) > std::find(order.begin(), order.end(), f.m - 1))
        std::reverse(order.begin(), order.end());
    return order;
}

// Whether curve i runs against the order of the other family (`order`, the
// other family's curves first to last): decided by its crossings away from
// its seam, first against last; with fewer than two of them, by its two end
// crossings (never for a closed curve).
bool RunsAgainst(const FamilyView& f, int i, const std::vector<int>& order) {
    std::vector<double> t;
    for (int j : order)
        if (!AtSeam(f, i, f.at(i, j))) t.push_back(f.at(i, j));
    if (t.size() >= 2) return t.back() < t.front();
    if (f.closed[i]) return false;
    return f.at(i, order.back()) < f.at(i, order.front());
}


// Largest distance from `given` to `final_curve`, which stands for it over
// the common parameter that `map` carries onto given's own (null: the two
// ranges in proportion), with the foot on `final_curve` where it occurs;
// negative when a point is not evaluated or projected. Sampled densely (every
// span of both curves, so between any samples a refit was made from): at each
// common parameter s the point of `given` at map(s) is compared first with
// the point of `final_curve` at s (a bound of its distance to the final
// curve); only where that exceeds the tolerance is the nearest point searched,
// near s and then over the whole curve (a local search never finds a point
// nearer than the nearest, so one within the tolerance stands).
double Deviation(BCURVE_DATA* given, BCURVE_DATA* final_curve, BCURVE_DATA* map, double tolerance, double foot[3]) {
    HandlePtr h;
    const int spans = std::max(1, given->pole_count - given->order + 1) +
                      std::max(1, final_curve->pole_count - final_curve->order + 1);
    const int samples = DenseSamples(spans);
    double a, b, lo, hi;
    Range(given, a, b);
    Range(final_curve, lo, hi);
    double worst = -1.0;
    for (int k = 0; k <= samples; ++k) {
        const double s = lo + (hi - lo) * k / samples;
        double t = a + (b - a) * k / samples, p[3], q[3];
        if (map) {
            double at[3];
            if (BCEV_evaluate(map, s, 0, at) != 0) return -1.0;
            t = std::clamp(at[0], a, b);
        }
        if (BCEV_evaluate(given, t, 0, p) != 0 || BCEV_evaluate(final_curve, s, 0, q) != 0) return -1.0;
        double d = Distance(p, q);
        for (int whole = 0; whole < 2 && d > tolerance; ++whole) {
            if (!h && !(h = HandlePtr(ev09p1(final_curve)))) return -1.0;
            double found_t = s, found[3];
            if (!EVC_closest_on_range(em015a(p, h.get(), whole ? 0 : 1, s, 0, &found_t, found))) return -1.0;
            if (Distance(p, found) < d) d = Distance(p, found), std::copy(found, found + 3, q);
        }
        if (d > worst) worst = d, std::copy(q, q + 3, foot);
    }
    return worst;
}

// The largest miss of the network handed on: of a refitted curve from the
// curve it stands for, or of a row and a column from each other at their
// recorded crossing or along the surface made of them; `beyond` when some
// miss exceeds its tolerance.
class NetworkMiss {
public:
    double distance = 0.0;
    double point[3] = {0.0, 0.0, 0.0};
    bool beyond = false;
    char what[80] = "";
    void Curve(double d, const double at[3], double tolerance, bool row, int k) {
        if (Take(d, at, tolerance))
            std::snprintf(what, sizeof what, "%s %d leaves its curve", row ? "row" : "column", k);
    }
    void Crossing(double d, const double at[3], double tolerance, int i, int j) {
        if (Take(d, at, tolerance))
            std::snprintf(what, sizeof what, "row %d and column %d part at their crossing", i, j);
    }
    void Along(double d, const double at[3], double tolerance, bool row, int k) {
        if (Take(d, at, tolerance))
            std::snprintf(what, sizeof what, "%s %d parts from the surface along it", row ? "row" : "column", k);
    }

private:
    bool Take(double d, const double at[3], double tolerance) {
        beyond = beyond || d > tolerance;
        if (d <= distance) return false;
        distance = d;
        std::copy(at, at + 3, point);
        return true;
    }
};

// The final curve of row (d 0) or column (d 1) k of a family of n.
BCURVE_DATA* FinalCurve(const M_RAIL_INFO& info, int d, int k, int n) {
    if (k == 0 || k == n - 1) return info.final_boundaries[d == 0 ? (k == 0 ? 1 : 3) : (k == 0 ? 0 : 2)];
    BCURVE_DATA** interior = d == 0 ? info.interior_rows : info.interior_columns;
    return interior ? interior[k - 1] : nullptr;
}

// Where a final curve of a family of n meets curve l of the other family of
// m: its range ends for the boundaries, else the recorded parameter.
double RecordedCrossing(const BCURVE_DATA* c, int l, int m, const double* params) {
    double range[2];
    BCEV_ask_range(c, range);
    return l == 0 ? range[0] : l == m - 1 ? range[1] : params[l - 1];
}

// Rows and columns that part at their recorded crossings by at most this
// share of their tolerance part by at most the tolerance along the surface:
// the surface blends the partings across the other family by interpolation,
// which overshoots its data by less than four times.
constexpr double kPartingShare = 0.25;

// How far the final rows and columns part along the Gordon surface a caller
// builds from them (every interior curve exact, M_RAIL_construct_gordon_surface):
// each curve against the surface's iso-curve at its recorded position, at
// dense samples. At the crossings they part as measured there; between them
// the surface blends those partings across the other family, and an
// interpolation overshoots its data. `miss` takes each curve's largest
// parting (at the surface's point). False when the surface cannot be built
// or a point not evaluated.
bool PartAlongSurface(const M_RAIL_INFO& info, NetworkMiss& miss) {
    const int nr = info.row_count, nc = info.column_count;
    std::vector<int> column_flags(std::max(nc - 2, 1), 1), row_flags(std::max(nr - 2, 1), 1);
    CRV_NETWORK_INFO network{};
    BSURF_DATA* made = nullptr;
    int status = M_RAIL_build_crv_network_info(
        info.final_boundaries, nc - 2, info.interior_columns, column_flags.data(), info.interior_column_params, nr - 2,
        info.interior_rows, row_flags.data(), info.interior_row_params, &network);
    if (status == 0) status = M_RAIL_construct_gordon_surface(&network, true, &made);
    M_RAIL_free_crv_network_info(&network, false);
    const Orvo::Surfaces::SurfacePtr surface(made);
    if (status != 0 || !surface) return false;
    // Rows run along u at their position v, columns along v at their position u.
    for (int d = 0; d < 2; ++d) {
        const int n = d == 0 ? nr : nc, m = d == 0 ? nc : nr;
        for (int k = 0; k < n; ++k) {
            BCURVE_DATA* c = FinalCurve(info, d, k, n);
            BCURVE_DATA* other = FinalCurve(info, 1 - d, 0, m);
            if (!c || !other) return false;
            const double at = RecordedCrossing(other, k, n,
                                               d == 0 ? info.interior_row_params : info.interior_column_params);
            const int samples = DenseSamples(c->pole_count - c->order + 1 + m);
            double lo, hi, worst = 0.0, worst_at[3] = {0, 0, 0};
            Range(c, lo, hi);
            for (int q = 0; q <= samples; ++q) {
                const double t = lo + (hi - lo) * q / samples;
                const double uv[2] = {d == 0 ? t : at, d == 0 ? at : t};
                double p[3];
                SRF_VALUE value;
                if (BCEV_evaluate(c, t, 0, p) != 0 || ev4300(surface.get(), 0, uv, &value) != 0) return false;
                const double gap = Distance(p, value.position);
                if (gap > worst) worst = gap, std::copy(value.position, value.position + 3, worst_at);
            }
            miss.Along(worst, worst_at, NetworkCurveTolerance(info, k, n), d == 0, k);
        }
    }
    return true;
}

}  // namespace

int M_RAIL_trim_crv_to_span(const double pair[2], int reverse, BCURVE_DATA** curve) {
    constexpr const char* kCall = "M_RAIL_trim_crv_to_span";
    if (!pair || !curve || !*curve) return RDEBUG_REFUSE(-2, kCall, "null pair or curve");
    double a, b;
    Range(*curve, a, b);
    // Both parameters inside the range as they are (a NaN is in no range).
    for (int k = 0; k < 2; ++k)
        if (!(pair[k] >= a && pair[k] <= b))
            return RDEBUG_REFUSE(-2, kCall, "pair %g, %g outside the range [%g, %g]", pair[0], pair[1], a, b);
    double t0 = std::min(pair[0], pair[1]), t1 = std::max(pair[0], pair[1]);
    const double s = (b - a) * kEndSnap;
    for (double* t : {&t0, &t1}) {
        if (std::fabs(*t - a) < s)
            *t = a;
        else if (std::fabs(*t - b) < s)
            *t = b;
    }
    // The piece kept: the span itself, or with `reverse` the part before the
    // crossing t0 (turned round below, so that it too starts at the crossing).
    // The whole curve is kept for a pair over the whole range, and on a closed
    // curve for a pair at its seam (the other family's first and last curves
    // cross it there: the span runs once round). Any other piece without
    // length is refused: the curve would shrink to a point.
    const bool at_seam = t0 == t1 && (t0 == a || t0 == b) && IsClosed(*curve, EQ_ask_length_tolerance());
    const bool whole = (t0 == a && t1 == b) || at_seam;
    const double lo = whole || reverse ? a : t0, hi = whole ? b : reverse ? t0 : t1;
    if (!(hi > lo))
        return RDEBUG_REFUSE(-2, kCall, "pair %g, %g%s keeps nothing of [%g, %g]", pair[0], pair[1],
                             reverse ? " reversed" : "", a, b);
    if (lo > a || hi < b) {
        const double piece_range[2] = {lo, hi};
        BCURVE_DATA* piece = em0941(*curve, piece_range);
        if (!piece) return RDEBUG_REFUSE(-2, kCall, "no piece [%g, %g]", lo, hi);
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

namespace {

// The loop orientation; every curve it reverses is marked in the flip lists.
int OrientNetwork(BCURVE_DATA** rows, int nr, BCURVE_DATA** columns, int nc, double g0_tolerance,
                  std::vector<char>& row_flips, std::vector<char>& column_flips) {
    constexpr const char* kCall = "M_RAIL_orient_crv_net";
    if (!rows || !columns || nr < 2 || nc < 2) return RDEBUG_REFUSE(-2, kCall, "%d rows, %d columns", nr, nc);
    row_flips.assign(nr, 0), column_flips.assign(nc, 0);
    BCURVE_DATA *A = columns[0], *B = rows[0], *C = rows[nr - 1], *D = columns[nc - 1];
    auto flip = [&](BCURVE_DATA* c) {
        if (!Reverse(c)) return false;
        for (int i = 0; i < nr; ++i) row_flips[i] ^= rows[i] == c ? 1 : 0;
        for (int j = 0; j < nc; ++j) column_flips[j] ^= columns[j] == c ? 1 : 0;
        return true;
    };
    auto meet = [&](BCURVE_DATA* p, bool p_start, BCURVE_DATA* q, bool q_start) {
        double x[3], y[3];
        return EndValues(p, p_start, x) && EndValues(q, q_start, y) && Distance(x, y) <= g0_tolerance;
    };
    if (!meet(A, true, B, true)) {
        if (meet(A, true, B, false)) {
            if (!flip(B)) return -2;
        } else if (meet(A, false, B, false)) {
            if (!flip(A) || !flip(B)) return -2;
        } else if (!flip(A)) {
            return -2;
        }
    }
    if (!meet(B, false, D, true)) {
        if (!meet(B, false, D, false)) return RDEBUG_REFUSE(-2, kCall, "row 0 ends on neither end of the last column");
        if (!flip(D)) return -2;
    }
    if (!meet(D, false, C, false)) {
        if (!meet(D, false, C, true))
            return RDEBUG_REFUSE(-2, kCall, "the last column ends on neither end of the last row");
        if (!flip(C)) return -2;
    }
    if (!meet(C, true, A, false)) return RDEBUG_REFUSE(-2, kCall, "the boundaries do not close into a loop");
    // Interior curves start on row 0 (columns) or column 0 (rows).
    auto orient_interior = [&](BCURVE_DATA** curves, int n, BCURVE_DATA* start_side) {
        for (int i = 1; i + 1 < n; ++i) {
            double first[3], closest[3];
            if (!EndValues(curves[i], true, first) || !ClosestOn(start_side, first, closest)) return false;
            if (Distance(first, closest) > g0_tolerance && !flip(curves[i])) return false;
        }
        return true;
    };
    if (!orient_interior(columns, nc, B) || !orient_interior(rows, nr, A))
        return RDEBUG_REFUSE(-2, kCall, "an interior curve not projected or reversed");
    return 0;
}

}  // namespace

int M_RAIL_orient_crv_net(BCURVE_DATA** rows, int nr, BCURVE_DATA** columns, int nc, double g0_tolerance) {
    std::vector<char> row_flips, column_flips;
    return OrientNetwork(rows, nr, columns, nc, g0_tolerance, row_flips, column_flips);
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
    if (Orvo::Surfaces::FittingVersion() > 89 && std::fabs(d) <= EQ_ask_number_tolerance())
        d = EQ_ask_number_tolerance();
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

namespace {

// Every row and column longer than the length tolerance.
int CheckLengths(int nr, BCURVE_DATA** rows, int nc, BCURVE_DATA** columns) {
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
    return 0;
}

template <typename T>
void Permute(T* values, const std::vector<int>& order) {
    if (!values) return;
    std::vector<T> copy(values, values + order.size());
    for (std::size_t k = 0; k < order.size(); ++k) values[k] = copy[order[k]];
}

// The network put in order from its crossings, found once (`x`, carried on
// to the crossing tables): each family sorted by where its curves cross the
// other family's first given curve (from the seam when that is closed), every
// curve turned to run the way the other family is ordered (decided by its
// crossings, which also tells the direction of a closed curve, whose ends
// cannot), the per-curve fields of the record permuted alike (`row_order`
// and `column_order` say where each curve came from); then trimmed to its
// span between the other family's first and last curves, mapped onto [0, 1],
// checked for length, oriented into a loop and the corner gaps closed.
int CheckNetwork(int nr, BCURVE_DATA** rows, int nc, BCURVE_DATA** columns, M_RAIL_INFO* info, Crossings& x,
                 std::vector<int>& row_order, std::vector<int>& column_order) {
    constexpr const char* kCall = "M_RAIL_check_crv_net";
    if (!rows || !columns || !info || nr < 2 || nc < 2)
        return RDEBUG_REFUSE(-2, kCall, "null arrays or record, %d rows, %d columns", nr, nc);
    for (int i = 0; i < nr; ++i)
        if (!rows[i]) return RDEBUG_REFUSE(-2, kCall, "row %d missing", i);
    for (int j = 0; j < nc; ++j)
        if (!columns[j]) return RDEBUG_REFUSE(-2, kCall, "column %d missing", j);
    int status = FindCrossings(rows, nr, columns, nc, *info, x);
    if (status != 0) return status;

    FamilyView row_view, column_view;
    row_view.n = nr, row_view.m = nc;
    row_view.at = [&x](int i, int j) -> double& { return x.Row(i, j); };
    column_view.n = nc, column_view.m = nr;
    column_view.at = [&x](int j, int i) -> double& { return x.Column(i, j); };
    for (auto [view, curves] : {std::pair{&row_view, rows}, std::pair{&column_view, columns}})
        for (int k = 0; k < view->n; ++k) {
            double a, b;
            Range(curves[k], a, b);
            view->a.push_back(a), view->b.push_back(b);
            view->closed.push_back(IsClosed(curves[k], info->g0_tolerance) ? 1 : 0);
        }
    column_order = OrderAlong(row_view, 0);
    row_order = OrderAlong(column_view, 0);
    for (auto [view, curves, order] :
         {std::tuple{&row_view, rows, &column_order}, std::tuple{&column_view, columns, &row_order}})
        for (int k = 0; k < view->n; ++k) {
            if (!RunsAgainst(*view, k, *order)) continue;
            if (!Reverse(curves[k])) return RDEBUG_REFUSE(-2, kCall, "curve not reversed");
            for (int o = 0; o < view->m; ++o) view->at(k, o) = view->a[k] + view->b[k] - view->at(k, o);
        }

    // Both families and the crossings in order.
    Permute(rows, row_order), Permute(columns, column_order);
    for (auto [order, n] : {std::pair{&row_order, nr}, std::pair{&column_order, nc}}) {
        const bool r = order == &row_order;
        Permute(r ? info->row_rebuild : info->column_rebuild, *order);
        Permute(r ? info->row_map_codes : info->column_map_codes, *order);
        Permute(r ? info->row_codes : info->column_codes, *order);
        FamilyView& v = r ? row_view : column_view;
        Permute(v.a.data(), *order), Permute(v.b.data(), *order), Permute(v.closed.data(), *order);
        (void)n;
    }
    Crossings sorted = x;
    for (int i = 0; i < nr; ++i)
        for (int j = 0; j < nc; ++j) {
            const int k = row_order[i] * nc + column_order[j];
            sorted.Row(i, j) = x.on_row[k], sorted.Column(i, j) = x.on_column[k], sorted.gap[i * nc + j] = x.gap[k];
        }
    x = std::move(sorted);

    // A closed curve crosses the other family's first curve at its start and
    // the last at its end when both lie on its seam.
    for (FamilyView* v : {&row_view, &column_view})
        for (int k = 0; k < v->n; ++k) {
            if (AtSeam(*v, k, v->at(k, 0))) v->at(k, 0) = v->a[k];
            if (AtSeam(*v, k, v->at(k, v->m - 1))) v->at(k, v->m - 1) = v->b[k];
        }

    // Trimmed between the boundaries of the other family, over [0, 1].
    for (FamilyView* v : {&row_view, &column_view}) {
        BCURVE_DATA** curves = v == &row_view ? rows : columns;
        for (int k = 0; k < v->n; ++k) {
            for (int o : {0, v->m - 1})
                if ((status = GaugeCrossing(v == &row_view ? x.Gap(k, o) : x.Gap(o, k), info)) != 0) return status;
            const double pair[2] = {v->at(k, 0), v->at(k, v->m - 1)};
            if ((status = M_RAIL_trim_crv_to_span(pair, 0, &curves[k])) != 0) return status;
            if (BCEV_reparameterise(curves[k], 0.0, 1.0) != 0)
                return RDEBUG_REFUSE(-2, kCall, "curve %d not mapped onto [0, 1]", k);
            // The piece's range as the cut saw it (ends snapped).
            const double a = v->a[k], b = v->b[k], s = (b - a) * kEndSnap;
            double lo = std::fmin(pair[0], pair[1]), hi = std::fmax(pair[0], pair[1]);
            lo = std::fabs(lo - a) < s ? a : (std::fabs(lo - b) < s ? b : lo);
            hi = std::fabs(hi - a) < s ? a : (std::fabs(hi - b) < s ? b : hi);
            if (!(hi > lo)) lo = a, hi = b;
            for (int o = 0; o < v->m; ++o) v->at(k, o) = std::clamp((v->at(k, o) - lo) / (hi - lo), 0.0, 1.0);
        }
    }
    if ((status = CheckLengths(nr, rows, nc, columns)) != 0) return status;
    std::vector<char> row_flips, column_flips;
    if ((status = OrientNetwork(rows, nr, columns, nc, info->g0_tolerance, row_flips, column_flips)) != 0)
        return status;
    for (int i = 0; i < nr; ++i)
        for (int j = 0; j < nc; ++j) {
            if (row_flips[i]) x.Row(i, j) = 1.0 - x.Row(i, j);
            if (column_flips[j]) x.Column(i, j) = 1.0 - x.Column(i, j);
        }
    if (Orvo::Surfaces::FittingVersion() > 61) M_RAIL_close_corner_gaps(rows, nr, columns, nc);
    return 0;
}

}  // namespace

int M_RAIL_check_crv_net(int nr, BCURVE_DATA** rows, int nc, BCURVE_DATA** columns, M_RAIL_INFO* info) {
    Crossings crossings;
    std::vector<int> row_order, column_order;
    return CheckNetwork(nr, rows, nc, columns, info, crossings, row_order, column_order);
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
    // The codes follow their curves when the network is put in order.
    std::vector<int> row_code_list(row_codes, row_codes + nr), column_code_list(column_codes, column_codes + nc);
    Crossings crossings;
    std::vector<int> row_order, column_order;
    int status = CheckNetwork(nr, rows, nc, columns, info, crossings, row_order, column_order);
    if (status != 0) return status;
    Permute(row_code_list.data(), row_order), Permute(column_code_list.data(), column_order);
    row_codes = row_code_list.data(), column_codes = column_code_list.data();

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
    status = IntersectionParams(nr, rows, nc, columns, row_table.data(), column_table.data(), info, &crossings,
                                target_degrees);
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
    if ((status = M_RAIL_snap_crv_ends_to_boundary(info)) != 0) return status;

    // The curves handed on stand for the caller's: none may leave its curve by
    // more than the G0 tolerance (interior curves: their gap), anywhere along
    // it, and every row and column must still meet at the crossing recorded
    // for them (the Gordon surface is built from both). A curve kept has only
    // gained knots and degree and had its ends moved onto the boundaries
    // within the gaps measured: only refitted ones can leave their curves.
    NetworkMiss miss;
    bool parted = false;
    for (int d = 0; d < 2; ++d) {
        const int n = d == 0 ? nr : nc;
        const unsigned char* refitted = d == 0 ? info->row_rebuild : info->column_rebuild;
        for (int k = 0; k < n; ++k) {
            if (!refitted[k]) continue;
            BCURVE_DATA* given = d == 0 ? rows[k] : columns[k];
            BCURVE_DATA* final_curve = FinalCurve(*info, d, k, n);
            const double tolerance = NetworkCurveTolerance(*info, k, n);
            double foot[3];
            BCURVE_DATA** maps = d == 0 ? info->row_maps : info->column_maps;
            const double deviation = final_curve
                                         ? Deviation(given, final_curve, maps ? maps[k] : nullptr, tolerance, foot)
                                         : -1.0;
            if (deviation < 0.0) return RDEBUG_REFUSE(-2, kCall, "%s %d not compared", d == 0 ? "row" : "column", k);
            miss.Curve(deviation, foot, tolerance, d == 0, k);
        }
    }
    for (int i = 0; i < nr; ++i)
        for (int j = 0; j < nc; ++j) {
            BCURVE_DATA *row = FinalCurve(*info, 0, i, nr), *column = FinalCurve(*info, 1, j, nc);
            double on_row[3], on_column[3];
            if (!row || !column ||
                BCEV_evaluate(row, RecordedCrossing(row, j, nc, info->interior_column_params), 0, on_row) != 0 ||
                BCEV_evaluate(column, RecordedCrossing(column, i, nr, info->interior_row_params), 0, on_column) != 0)
                return RDEBUG_REFUSE(-2, kCall, "row %d or column %d not evaluated at their crossing", i, j);
            const double middle[3] = {0.5 * (on_row[0] + on_column[0]), 0.5 * (on_row[1] + on_column[1]),
                                      0.5 * (on_row[2] + on_column[2])};
            const double tolerance = std::max(NetworkCurveTolerance(*info, i, nr), NetworkCurveTolerance(*info, j, nc));
            const double parting = Distance(on_row, on_column);
            miss.Crossing(parting, middle, tolerance, i, j);
            parted = parted || parting > kPartingShare * tolerance;
        }
    // Partings at the crossings grow between them: where they may pass the
    // tolerance along the surface, that is measured, so that the largest
    // parting is the one named.
    if (parted && !PartAlongSurface(*info, miss))
        return RDEBUG_REFUSE(-2, kCall, "the network's partings not measured along its surface");
    if (!miss.beyond) return 0;
    // The network is complete but misses: the refit of its curves met its
    // tolerances only in part, and the largest miss is the work record's
    // worst deviation (a position one).
    info->fit_warning = 1;
    if (!info->max_error_valid || info->max_error_level > 0 || miss.distance > info->max_error_deviation) {
        info->max_error_valid = 1;
        info->max_error_level = 0;
        info->max_error_deviation = miss.distance;
        std::copy(miss.point, miss.point + 3, info->max_error_point);
    }
    return RDEBUG_REFUSE(M_RAIL_NETWORK_MISSES_CURVES, kCall, "the network misses by %g at most: %s", miss.distance,
                         miss.what);
}
