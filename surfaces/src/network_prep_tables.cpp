// The crossing tables of the mesh rebuild's curve network: each family's curves
// kept on common parameters or their close knots united, and the maps of both
// directions onto their common parameterisation (see surfaces/network_prep.h).
#include "surfaces/network_prep.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "bedrock/debug.h"
#include "calculus/bspline.h"
#include "calculus/evaluator.h"
#include "calculus/interpolation.h"
#include "fit_common.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "numerics/ffu_records.h"
#include "numerics/rebuild_bndry.h"
#include "network_fit_internal.h"
#include "network_prep_internal.h"
#include "owners.h"
#include "surfaces/mesh_rebuild.h"

namespace {

using Orvo::Math::Distance;
using Orvo::Surfaces::CurvePtr;
using Orvo::Surfaces::DenseSamples;
using Orvo::Surfaces::NetworkCurveTolerance;
using Orvo::Surfaces::Prep::Range;

// A curve kept instead of refitted must cross the other family where the
// direction's first curve does, within this share of the G0 tolerance.
constexpr double kCommonCrossingShare = 0.1;

// A direction whose curves need no new shape stays as it is: when every one
// of its curves crosses the other family where its first curve does (its
// point there within a share of the G0 tolerance of its own crossing), so
// that the curves already cross at common parameters, and every curve
// flagged for refitting is polynomial and of at most the direction's degree,
// the flags are cleared and a curve below the degree is raised to it. Where
// some curve crosses elsewhere the flags stay: the maps of the refit need all
// curves with crossings of their own refitted. Returns false when a curve
// cannot be evaluated or raised.
bool KeepCurvesOnCommonParameters(int n, BCURVE_DATA** curves, unsigned char* rebuild, double*** table, int m,
                                  int degree, double g0_tolerance) {
    if (!rebuild) return true;
    for (int k = 0; k < n; ++k) {
        BCURVE_DATA* c = curves[k];
        if (rebuild[k]) {
            if (c->order - 1 > degree) return true;
            for (int q = 0; q < c->pole_count; ++q)
                if (std::fabs(c->poles[4 * q + 3] - 1.0) > EQ_ask_number_tolerance()) return true;
        }
        for (int o = 1; o < m - 1; ++o) {
            double at_common[3], at_crossing[3];
            if (BCEV_evaluate(c, table[0][o][2], 0, at_common) != 0 ||
                BCEV_evaluate(c, table[k][o][2], 0, at_crossing) != 0)
                return false;
            if (Distance(at_common, at_crossing) > kCommonCrossingShare * g0_tolerance) return true;
        }
    }
    for (int k = 0; k < n; ++k) {
        if (!rebuild[k]) continue;
        // Raised to the direction's degree, which changes no point of it.
        if (curves[k]->order - 1 < degree) {
            BCURVE_DATA* raised = BCEV_elevate_degree(curves[k], degree - (curves[k]->order - 1));
            if (!raised) return false;
            ev0952(curves[k]);
            curves[k] = raised;
        }
        rebuild[k] = 0;
    }
    return true;
}

// Share of a curve's tolerance that moving its knots onto the family's
// common values may cost it.
constexpr double kKnotSnapShare = 0.05;

// One knot vector for a family: knots of its curves closer together than the
// knot tolerance (of the common range) are one knot, as the knot unions
// after it (the Gordon sum's among them) count them, so the family's union
// must not hold them apart. Each cluster of such values takes one value (one
// of `preferred`, the positions of the other family's curves along this one,
// where one lies in it, else the value most curves hold) and every curve's
// knots there move onto it. A curve keeps its knots where that would move it
// by more than kKnotSnapShare of its tolerance (measured densely at equal
// parameters, a bound of the distance) or raise a multiplicity beyond its
// degree. False when a curve cannot be evaluated.
bool UniteCloseKnots(int n, BCURVE_DATA** curves, const std::vector<double>& preferred, const M_RAIL_INFO& info) {
    if (n < 1) return true;
    double lo, hi;
    Range(curves[0], lo, hi);
    const double tolerance = Orvo::Numera::kKnotTolerance * (hi - lo);
    // Every interior value, with the number of curves holding it.
    std::vector<std::pair<double, int>> values;
    for (int k = 0; k < n; ++k) {
        const BCURVE_DATA* c = curves[k];
        for (int i = c->order; i < c->pole_count; ++i)
            if (c->knots[i] != c->knots[i - 1] || i == c->order) values.push_back({c->knots[i], 1});
    }
    std::sort(values.begin(), values.end());
    std::vector<std::pair<double, int>> distinct;
    for (const auto& v : values)
        if (!distinct.empty() && distinct.back().first == v.first)
            ++distinct.back().second;
        else
            distinct.push_back(v);
    // Clusters and the value each takes.
    std::vector<std::pair<double, double>> moves;  // from, to
    for (std::size_t i = 0; i < distinct.size();) {
        std::size_t e = i + 1;
        while (e < distinct.size() && distinct[e].first - distinct[e - 1].first <= tolerance) ++e;
        if (e - i > 1 || std::any_of(preferred.begin(), preferred.end(), [&](double x) {
                return x != distinct[i].first && std::fabs(x - distinct[i].first) <= tolerance;
            })) {
            const double first = distinct[i].first, last = distinct[e - 1].first;
            double to = distinct[i].first;
            int most = 0;
            for (std::size_t k = i; k < e; ++k)
                if (distinct[k].second > most) most = distinct[k].second, to = distinct[k].first;
            for (double x : preferred)
                if (x >= first - tolerance && x <= last + tolerance) {
                    to = x;
                    break;
                }
            for (std::size_t k = i; k < e; ++k)
                if (distinct[k].first != to) moves.push_back({distinct[k].first, to});
        }
        i = e;
    }
    if (moves.empty()) return true;
    for (int k = 0; k < n; ++k) {
        BCURVE_DATA* c = curves[k];
        CurvePtr moved(FFU_copy_a_BCURVE_DATA(c));
        if (!moved) return false;
        bool changed = false;
        for (int i = c->order; i < c->pole_count; ++i)
            for (const auto& [from, to] : moves)
                if (moved->knots[i] == from) moved->knots[i] = to, changed = true;
        if (!changed) continue;
        moved->span_cache = -1;
        bool usable = std::is_sorted(moved->knots, moved->knots + moved->pole_count + moved->order);
        for (int i = moved->order; usable && i < moved->pole_count; ++i)
            usable = std::count(moved->knots + moved->order, moved->knots + moved->pole_count, moved->knots[i]) <=
                     moved->order - 1;
        if (!usable) continue;
        // The move's cost, at equal parameters: the samples of a dense comparison.
        const int samples = DenseSamples(c->pole_count - c->order + 1);
        double worst = 0.0;
        for (int q = 0; q <= samples; ++q) {
            double p[3], r[3];
            const double t = lo + (hi - lo) * q / samples;
            if (BCEV_evaluate(c, t, 0, p) != 0 || BCEV_evaluate(moved.get(), t, 0, r) != 0) return false;
            worst = std::max(worst, Distance(p, r));
        }
        if (worst > kKnotSnapShare * NetworkCurveTolerance(info, k, n)) continue;
        std::copy(moved->knots, moved->knots + c->pole_count + c->order, c->knots);
        c->span_cache = -1;
    }
    return true;
}

// Maps of a refitted direction that keep each curve's own parameterisation
// as far as the crossings let them: crossing j takes the mean of the curves'
// fractions of their ranges there as its common parameter s_j, and curve k's
// map is the natural cubic spline through (s_j, t_kj) with its knots at the
// s_j (C2, so the curve carried onto s stays as smooth as it was and breaks
// only where the fit has knots anyway). A composed curve C_k(map_k(s)) then
// departs from C_k only as far as the map bends, and the refit onto the
// common parameters needs few knots beyond the curve's own. False where a
// map would not increase (its poles not increasing): the fitted maps stay.
bool InterpolatingMaps(int count, double*** table, int n, BCURVE_DATA** maps) {
    if (n < 1) return false;
    std::vector<double> common(n + 2, 0.0);
    for (int k = 0; k < count; ++k) {
        const double a = table[k][0][2], b = table[k][n + 1][2];
        if (!(b > a)) return false;
        for (int j = 0; j <= n + 1; ++j) common[j] += (table[k][j][2] - a) / (b - a) / count;
    }
    common.front() = 0.0, common.back() = 1.0;
    for (int j = 0; j <= n; ++j)
        if (!(common[j + 1] > common[j])) return false;
    std::vector<CurvePtr> made;
    for (int k = 0; k < count; ++k) {
        std::vector<double> points;
        for (int j = 0; j <= n + 1; ++j) points.insert(points.end(), {table[k][j][2], double(k), 0.0});
        const int sizes[6] = {3, 0, n + 2, 0, 0, 0};
        int status = 0;
        EVC_scoped_curve spline{BCRVFIT_interpolate_at_given_knots(sizes, points.data(), common.data(), nullptr,
                                                                   nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                                   nullptr, nullptr, &status)};
        const BCURVE_DATA* record = spline.curve ? EVC_ask_bcurve_data(spline.curve) : nullptr;
        if (!record) return false;
        made.emplace_back(FFU_copy_a_BCURVE_DATA(record));
        const BCURVE_DATA* map = made.back().get();
        if (!map) return false;
        for (int i = 0; i + 1 < map->pole_count; ++i)
            if (!(map->poles[4 * (i + 1)] > map->poles[4 * i])) return false;
    }
    for (int k = 0; k < count; ++k) {
        ev0952(maps[k]);
        maps[k] = made[k].release();
    }
    return true;
}

}  // namespace

namespace Orvo::Surfaces::Prep {

int IntersectionParams(int nr, BCURVE_DATA** rows, int nc, BCURVE_DATA** columns, double*** row_table,
                       double*** column_table, M_RAIL_INFO* info, Crossings* carried, const int* degrees) {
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
    int status = 0;
    if (carried) {
        // Each family against the other's interior curves, gauged as the search does.
        for (int d = 0; d < 2; ++d) {
            const int n = d == 0 ? nr : nc, m = d == 0 ? nc : nr;
            double*** table = d == 0 ? row_table : column_table;
            for (int k = 0; k < n; ++k) {
                double range[2];
                BCEV_ask_range(d == 0 ? rows[k] : columns[k], range);
                table[k][0][2] = range[0];
                table[k][m - 1][2] = range[1];
                const bool boundary = k == 0 || k == n - 1;
                for (int o = 1; o < m - 1; ++o) {
                    const double gap = d == 0 ? carried->Gap(k, o) : carried->Gap(o, k);
                    if (gap > info->intersection_tolerance) return 222;
                    if (boundary && gap > info->g0_tolerance) info->g0_tolerance = info->intersection_tolerance;
                    if (!boundary && gap > info->interior_gap) info->interior_gap = info->intersection_tolerance;
                    const double t = d == 0 ? carried->Row(k, o) : carried->Column(o, k);
                    table[k][o][2] = range[0] + (range[1] - range[0]) * t;
                }
            }
        }
    } else {
        status = M_RAIL_intersect_crv_family(r, nr, c + 1, nc - 2, info->intersection_tolerance, &info->g0_tolerance,
                                             &info->interior_gap, row_table);
        if (status != 0) return status;
        status = M_RAIL_intersect_crv_family(c, nc, r + 1, nr - 2, info->intersection_tolerance, &info->g0_tolerance,
                                             &info->interior_gap, column_table);
        if (status != 0) return status;
    }

    // Only where the caller gave the degree: a direction of degree mode 2 has
    // its degree and spans chosen by the refit.
    const bool keep_rows = degrees && info->settings && info->settings->row_degree_mode == 1;
    const bool keep_columns = degrees && info->settings && info->settings->column_degree_mode == 1;
    if (!KeepCurvesOnCommonParameters(nr, rows, keep_rows ? info->row_rebuild : nullptr, row_table, nc,
                                      keep_rows ? degrees[0] : 0, info->g0_tolerance) ||
        !KeepCurvesOnCommonParameters(nc, columns, keep_columns ? info->column_rebuild : nullptr, column_table, nr,
                                      keep_columns ? degrees[1] : 0, info->g0_tolerance))
        return RDEBUG_REFUSE(-2, kCall, "a curve not evaluated at its crossings or not raised");
    if (degrees) {
        // Each family on knots that the unions after it keep apart.
        for (int d = 0; d < 2; ++d) {
            const int n = d == 0 ? nr : nc, m = d == 0 ? nc : nr;
            double*** table = d == 0 ? row_table : column_table;
            std::vector<double> positions;
            for (int o = 1; o < m - 1; ++o) positions.push_back(table[0][o][2]);
            if (!UniteCloseKnots(n, d == 0 ? rows : columns, positions, *info))
                return RDEBUG_REFUSE(-2, kCall, "a curve not evaluated while its knots were united");
        }
        // Handles over the curves as they now are (a kept curve may be a raised copy).
        for (auto [handles, curves] : {std::pair{&row_handles.h, rows}, std::pair{&column_handles.h, columns}})
            for (std::size_t k = 0; k < handles->size(); ++k) {
                ev0951((*handles)[k]);
                if (!((*handles)[k] = ev09p1(curves[k])))
                    return RDEBUG_REFUSE(-2, kCall, "a curve without an evaluator");
            }
        r = row_handles.h.data(), c = column_handles.h.data();
    }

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
    if (status == 0 && Orvo::Surfaces::NetworkFit::RefitsOnCommonParameters(*info)) {
        for (int d = 0; d < 2; ++d) {
            const int n = d == 0 ? nr : nc, m = d == 0 ? nc : nr;
            BCURVE_DATA** maps = d == 0 ? info->row_maps : info->column_maps;
            if (maps[0] && maps[0]->order > 2) {
                InterpolatingMaps(n, d == 0 ? row_table : column_table, m - 2, maps);
            }
        }
    }
    return status;
}

}  // namespace Orvo::Surfaces::Prep

int M_RAIL_compute_intersection_params(int nr, BCURVE_DATA** rows, int nc, BCURVE_DATA** columns, double*** row_table,
                                       double*** column_table, M_RAIL_INFO* info) {
    return Orvo::Surfaces::Prep::IntersectionParams(nr, rows, nc, columns, row_table, column_table, info, nullptr,
                                                    nullptr);
}
