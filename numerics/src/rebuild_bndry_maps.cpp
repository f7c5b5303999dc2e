// Parameter maps of the surface rebuild: for the curves of one direction, the
// map from the common parameter [0, 1] to each curve's own parameter, so that
// the curves meet their cross curves at common parameters. Linear where they
// already do; otherwise fitted through the crossing parameters by the
// multi-curve refit of the surface constructions (reached through its hook),
// with the fairing raised until every map increases.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/memory.h"
#include "calculus/evaluator.h"
#include "numerics/curve_refit_hook.h"
#include "numerics/ffu_records.h"
#include "numerics/ffu_sampling.h"
#include "numerics/rebuild_bndry.h"

namespace {

constexpr int kFail = -2;
// Curves of one direction share parameters at their nodes within this.
constexpr double kNodeTolerance = 1e-4;
// Code the mesh-surface code gives the curves of a direction that is rebuilt.
constexpr int kRebuiltCode = 156;
// Points per segment between two nodes: the node and five at equal arc-length
// steps of a sixth of the segment.
constexpr int kPointsPerSegment = 6;
// Map fits: cubic, tolerance 1e-6, fairing of the second and third
// derivatives raised at each failed monotony test.
constexpr int kMapDegree = 3;
constexpr double kMapTolerance = 1e-6;
constexpr double kMapFairing[3][2] = {{0.001, 1e-12}, {1.0, 1.0}, {10.0, 10.0}};

double Node(double*** params, int k, int j) { return params[k][j][2]; }

// The linear map from the common parameter [0, 1] onto [a, b] at height `index`.
BCURVE_DATA* LinearMap(double a, double b, int index) {
    BCURVE_DATA* map = FFU_create_empty_BCURVE_DATA(2, 2, 0);
    if (!map) return nullptr;
    const double knots[4] = {0.0, 0.0, 1.0, 1.0};
    std::memcpy(map->knots, knots, sizeof knots);
    const double poles[8] = {a, double(index), 0.0, 1.0, b, double(index), 0.0, 1.0};
    std::memcpy(map->poles, poles, sizeof poles);
    return map;
}

void FreeMaps(int count, BCURVE_DATA** maps) {
    for (int k = 0; k < count; ++k) {
        ev0952(maps[k]);
        maps[k] = nullptr;
    }
}

bool Increasing(const BCURVE_DATA* map) {
    for (int i = 0; i + 1 < map->pole_count; ++i)
        if (!(map->poles[4 * (i + 1)] / map->poles[4 * (i + 1) + 3] > map->poles[4 * i] / map->poles[4 * i + 3]))
            return false;
    return true;
}

}  // namespace

int REBUILD_define_map_to_unify_constr_pars(CALC_CURVE_struct_s** curves, int count, const bool* refit,
                                            const int* codes, int n, double*** node_params, BCURVE_DATA** maps) {
    if (!curves || !refit || !codes || !node_params || !maps || count < 1 || n < 0)
        return RDEBUG_REFUSE(kFail, __func__, "null argument, %d curves or %d nodes", count, n);
    std::fill(maps, maps + count, nullptr);
    bool fit = false;
    for (int k = 0; k + 1 < count; ++k) {
        if (std::fabs(Node(node_params, k, 0) - Node(node_params, k + 1, 0)) > kNodeTolerance ||
            std::fabs(Node(node_params, k, n + 1) - Node(node_params, k + 1, n + 1)) > kNodeTolerance)
            return RDEBUG_REFUSE(kFail, __func__, "curves %d and %d do not share their ends", k, k + 1);
        for (int j = 1; j <= n; ++j) {
            if (std::fabs(Node(node_params, k, j) - Node(node_params, k + 1, j)) <= kNodeTolerance) continue;
            if (!refit[k] || !refit[k + 1])
                return RDEBUG_REFUSE(kFail, __func__, "node %d differs between curves %d and %d, not both refit", j, k,
                                     k + 1);
            fit = true;
        }
    }
    if (fit) return REBUILD_fit_maps_to_unify_constr_pars(curves, count, refit, codes, n, node_params, maps);

    const double a = Node(node_params, 0, 0), b = Node(node_params, 0, n + 1);
    for (int k = 0; k < count; ++k) {
        if (n < 1 && refit[k] && codes[k] == kRebuiltCode) continue;
        maps[k] = LinearMap(a, b, k);
        if (!maps[k]) {
            FreeMaps(count, maps);
            return RDEBUG_REFUSE(kFail, __func__, "no map of curve %d", k);
        }
    }
    return 0;
}

int REBUILD_fit_maps_to_unify_constr_pars(CALC_CURVE_struct_s** curves, int count, const bool* refit, const int* codes,
                                          int n, double*** node_params, BCURVE_DATA** maps) {
    if (!curves || !refit || !codes || !node_params || !maps || count < 1 || n < 1)
        return RDEBUG_REFUSE(kFail, __func__, "null argument, %d curves or %d nodes", count, n);
    std::fill(maps, maps + count, nullptr);
    const M_RAIL_multi_crvs_constr_refit_fn refit_curves = REBUILD_ask_multi_crvs_constr_refit();
    if (!refit_curves) return RDEBUG_REFUSE(kFail, __func__, "no multi-curve refit installed");

    const int per_curve = kPointsPerSegment * (n + 1) + 1;
    std::vector<DATA_POINT_INFO*> points(static_cast<std::size_t>(count), nullptr);
    struct Release {
        std::vector<DATA_POINT_INFO*>& p;
        ~Release() { FFU_destruct_data_point_info(static_cast<int>(p.size()), p.data()); }
    } release{points};

    // Each curve's nodes and the points between them at equal arc length, as
    // points (own parameter, index, 0) of the map.
    for (int k = 0; k < count; ++k) {
        CALC_CURVE_struct_s* curve = curves[k];
        if (!curve) return RDEBUG_REFUSE(kFail, __func__, "no curve %d", k);
        DATA_POINT_INFO* rec = points[k] = FFU_construct_data_point_info(3, 1, per_curve);
        if (!rec) return RDEBUG_REFUSE(kFail, __func__, "no point record");
        // The curve's arc-length table, measured once for all its points.
        ArclRepar table{curve, 0, 0, nullptr, nullptr};
        if (ev_fill_arclrepar(&table) != 0) return RDEBUG_REFUSE(kFail, __func__, "no arc length of curve %d", k);
        struct ReleaseTable {
            ArclRepar& t;
            ~ReleaseTable() {
                SM_free(t.params);
                SM_free(t.lengths);
            }
        } release_table{table};
        const double total = table.lengths[table.count - 1];
        int index = 0;
        auto put = [&](double t) {
            rec->coords[0][index] = t;
            rec->coords[1][index] = k;
            rec->coords[2][index] = 0.0;
            ++index;
        };
        for (int j = 0; j <= n; ++j) {
            const double t0 = Node(node_params, k, j), t1 = Node(node_params, k, j + 1);
            const double segment[2] = {t0, t1};
            const double length = ev_crv_length(curve, segment, 0.0);
            if (!(total > 0.0) || length < 0.0) return RDEBUG_REFUSE(kFail, __func__, "no arc length of curve %d", k);
            put(t0);
            // Each point a step of arc length beyond the one before.
            double previous = t0;
            for (int m = 1; m < kPointsPerSegment; ++m) {
                double t = previous;
                if (ev_cv_par_by_arcl2(&table, previous, length / kPointsPerSegment, &t) != 0)
                    return RDEBUG_REFUSE(kFail, __func__, "point %d of segment %d of curve %d not located", m, j, k);
                put(t);
                previous = t;
            }
        }
        put(Node(node_params, k, n + 1));
        const double unit[2] = {0.0, 1.0};
        if (FFU_get_PNT_data_parameters(unit, 0, rec) != 0)
            return RDEBUG_REFUSE(kFail, __func__, "points of curve %d not parameterised", k);
    }
    // One parameter per point index, the mean over the curves: the nodes then
    // share one common parameter each.
    for (int i = 0; i < per_curve; ++i) {
        double sum = 0.0;
        for (int k = 0; k < count; ++k) sum += points[k]->params[0][i];
        for (int k = 0; k < count; ++k) points[k]->params[0][i] = sum / count;
    }
    // Knots of the common parameter: clamped on [0, 1] (the range the points
    // were parameterised onto), the interior nodes' common parameters inside.
    std::vector<double> knots(static_cast<std::size_t>(n) + 8, 0.0);
    for (int i = 0; i < 4; ++i) knots[n + 4 + i] = 1.0;
    for (int j = 1; j <= n; ++j) knots[3 + j] = points[0]->params[0][kPointsPerSegment * j];

    std::vector<int> interp_counts(static_cast<std::size_t>(count), n), types(static_cast<std::size_t>(count), 0);
    std::vector<std::vector<Orvo::Math::Point3>> interp(static_cast<std::size_t>(count));
    std::vector<std::vector<double>> interp_at(static_cast<std::size_t>(count));
    std::vector<Orvo::Math::Point3*> interp_ptrs(static_cast<std::size_t>(count));
    std::vector<double*> interp_at_ptrs(static_cast<std::size_t>(count));
    std::vector<M_RAIL_end_vectors_s> ends(static_cast<std::size_t>(count));
    std::vector<std::array<int, 2>> pairs(static_cast<std::size_t>(count), {0, 0});
    std::vector<int*> pair_ptrs(static_cast<std::size_t>(count));
    std::vector<std::array<double, 3>> fits(static_cast<std::size_t>(count));
    std::vector<double*> fit_ptrs(static_cast<std::size_t>(count));
    std::vector<double> tolerances(static_cast<std::size_t>(count), kMapTolerance), deviations(count, 0.0);
    for (int k = 0; k < count; ++k) {
        const DATA_POINT_INFO* rec = points[k];
        auto at = [&](int i) { return Orvo::Math::Point3{rec->coords[0][i], rec->coords[1][i], 0.0}; };
        for (int j = 1; j <= n; ++j) {
            interp[k].push_back(at(kPointsPerSegment * j));
            interp_at[k].push_back(rec->params[0][kPointsPerSegment * j]);
        }
        interp_ptrs[k] = interp[k].data();
        interp_at_ptrs[k] = interp_at[k].data();
        const Orvo::Math::Point3 first = at(0), last = at(per_curve - 1);
        ends[k].start[0] = {first.x, first.y, first.z};
        ends[k].end[0] = {last.x, last.y, last.z};
        pair_ptrs[k] = pairs[k].data();
        fit_ptrs[k] = fits[k].data();
    }

    for (const auto& fairing : kMapFairing) {
        for (auto& f : fits) f = {0.0, fairing[0], fairing[1]};
        const int status = refit_curves(nullptr, points.data(), count, types.data(), kMapDegree, n + 4, n + 8,
                                        knots.data(), interp_counts.data(), interp_ptrs.data(), interp_at_ptrs.data(),
                                        ends.data(), pair_ptrs.data(), fit_ptrs.data(), tolerances.data(),
                                        deviations.data(), maps);
        if (status != 0) return status;
        if (std::all_of(maps, maps + count, [](const BCURVE_DATA* m) { return m && Increasing(m); })) return 0;
        FreeMaps(count, maps);
    }
    return RDEBUG_REFUSE(kFail, __func__, "no increasing maps after %d fits", 3);
}
